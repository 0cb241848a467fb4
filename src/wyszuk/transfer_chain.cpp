#include "wyszuk/transfer_chain.h"

#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "windows/editor/converted_records.h"
#include "windows/editor/record_editor.h"
#include "session/text_utils.h"

namespace wyszuk {
namespace {

using platform::literals::operator""_cp;

}  // namespace

std::string TransferChain::Caption(const std::string& dokIdt) { return "#" + session::TrimBlanks(dokIdt); }

bool TransferChain::PrzeniesRekordy(windows::TOknoEdycji& editor, retrieval::RecordList& records) {
  retrieval::RecordList chain = std::move(records);
  records.clear();
  if (chain.empty()) return false;
  // Every record is checked before any opens: a check that cannot be made (the connection gone)
  // must not let a record the catalogue holds open again, nor leave half a chain behind, and the
  // open chain keeps its links.
  std::vector<std::string> found(chain.size());
  std::string parent;
  for (std::size_t i = 0; i < chain.size(); ++i) {
    if (!parent.empty()) chain[i]->SetValue("DOK_IDO", parent);
    std::string error;
    parent = windows::ZnajdzPrzeniesiony(editor, *chain[i], error);
    if (!error.empty()) {
      session::ShowError(error);
      return false;
    }
    found[i] = parent;
  }
  list_.clear();
  for (std::size_t i = 0; i < chain.size(); ++i) {
    session::my_record& record = *chain[i];
    const std::string v = record.GetValue("DOK_IDT");
    list_.insert(list_.begin(), v);
    if (found[i].empty()) {
      // The catalogue's single form is named by the empty text.
      if (!editor.check_import_form("")) return true;
      // Records without a DOK_IDT would share the caption "#": each gets one of its own.
      const std::string caption = session::TrimBlanks(v).empty() ? editor.import_caption() : Caption(v);
      editor.import_record(caption, "", record);
    }
    chain[i].reset();
  }
  if (!found.back().empty()) session::ShowError("Rekord został przeniesiony wcześniej"_cp);
  return true;
}

void TransferChain::PoZapisie(windows::TOknoEdycji& editor, const std::string& oldKey, const std::string& newId) {
  // The newest record (index 0) has no successor.
  for (std::size_t i = list_.size(); i-- > 1;) {
    const std::string saved = session::TrimBlanks(list_[i]);
    if (saved.empty() || "#" + saved != oldKey) continue;
    const std::string next = session::TrimBlanks(list_[i - 1]);
    if (!next.empty()) editor.UstawPoleRekordu(Caption(next), "DOK_IDO", newId);
    return;
  }
}

}  // namespace wyszuk
