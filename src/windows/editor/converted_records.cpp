#include "windows/editor/converted_records.h"

#include "catalogue/chain_walker.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "session/zuva_files.h"
#include "windows/common/errors_once.h"
#include "windows/editor/record_editor.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

constexpr char kEsc = '\x1b';

// The text as a pattern that matches only itself.
std::string literalPattern(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The display identifier an error names after ESC "D" (up to a further ESC, if any); found is
// false when the message names none.
std::string namedDuplicate(const std::string& message, bool& found) {
  const std::size_t at = message.find(std::string{kEsc, 'D'});
  found = at != std::string::npos;
  if (!found) return {};
  const std::string rest = message.substr(at + 2);
  return rest.substr(0, rest.find(kEsc));
}

}  // namespace

std::string ZnajdzPrzeniesiony(TOknoEdycji& editor, session::my_record& record, std::string& error) {
  error.clear();
  TEdycja* edycja = editor.EditClient();
  const session::zuva_files* files = editor.catalogue() ? editor.catalogue()->Files() : nullptr;
  if (!edycja || !files) {
    error = "Brak połączenia z serwerem"_cp;
    return {};
  }
  {
    platform::Hourglass wait;
    // A connection failure is left to the caller alone.
    const ScopedErrorRoutine silence(edycja->Client(), [](const std::string&) {});
    edycja->edit_request_check("", record);
  }
  // No reply: answer 1 reads as the connection's text then.
  if (edycja->AnswerCount() == 0) {
    error = edycja->Answer(1);
    return {};
  }
  std::string display;
  int named = 0;
  for (const auto& error : record.errors) {
    bool found = false;
    std::string id = namedDuplicate(error->message, found);
    if (!found) continue;
    ++named;
    display = std::move(id);
  }
  if (named != 1 || display.empty()) return {};
  return files->DisplayToRecordNumber(display);
}

void OtworzRekordy(TOknoEdycji& editor, retrieval::RecordList& records) {
  retrieval::RecordList list = std::move(records);
  records.clear();
  for (std::unique_ptr<session::my_record>& record : list) {
    const std::string kind = record->identifier;
    const std::string formText = kind.substr(0, 1);
    if (!editor.check_import_form(formText)) return;
    editor.import_record("#" + kind, formText, *record);
    record.reset();
  }
}

namespace {

// The chain into a classic catalogue as this program takes it: a record the catalogue lacks opens
// under an import caption of its own, which its child names as its parent until it is saved; a
// record of the same source open already as a tab stands for itself under its caption.
class ConvertedChain : public ChainSteps {
 public:
  ConvertedChain(TOknoEdycji& editor, const std::string& source)
      : editor_(editor), source_(source), tabs_(editor.count()) {
    // The captions in use now; a record planned to open takes its caption as its tab will.
    for (int i = 0; i < editor.count(); ++i) {
      inUse_.push_back(editor.sheet(i)->openingKey());
      inUse_.push_back(editor.sheet(i)->record().GetValue(kParentField));
    }
  }

  std::string Held(session::my_record& record, std::string& error) override {
    return ZnajdzPrzeniesiony(editor_, record, error);
  }
  std::string OpenTab(const session::my_record& record) override { return editor_.imported_tab(origin(record)); }
  // The caption is chosen at the check, as the editor would choose it with the earlier records of
  // the chain open, so that the next record is checked naming its parent as it will be opened.
  std::string ParentForNext(const session::my_record& record, const std::string& held, const std::string& tab,
                            bool opens) override {
    if (!opens) return held.empty() ? tab : held;
    std::string caption = import_caption(tabs_++, inUse_);
    inUse_.push_back(caption);
    inUse_.push_back(record.GetValue(kParentField));
    captions_.push_back(caption);
    return caption;
  }
  // The catalogue's single form is named by the empty text.
  bool CanImport() override { return editor_.check_import_form(""); }
  void SetTabParent(const std::string& tab, const std::string& parent) override {
    editor_.UstawPoleRekordu(tab, kParentField, parent);
  }
  void Take(std::size_t, session::my_record& record, const std::string&, const std::string&, bool opens) override {
    if (opens) editor_.import_record(captions_[opened_++], "", record, origin(record));
  }
  // Only the catalogue's connection fails a check: the text names it, apart from the source's.
  void Error(const std::string& text) override {
    session::ShowError("Katalog lokalny, sprawdzanie rekordu:\n"_cp + text);
  }

 private:
  std::string origin(const session::my_record& record) const {
    return ChainOrigin(source_, record.GetValue("DOK_IDT"));
  }

  TOknoEdycji& editor_;
  const std::string& source_;
  int tabs_;
  std::vector<std::string> inUse_;
  std::vector<std::string> captions_;
  std::size_t opened_ = 0;
};

}  // namespace

int OtworzLancuch(TOknoEdycji& editor, retrieval::RecordList& records, bool& stopped, const std::string& source) {
  const bool given = !records.empty();
  ConvertedChain steps(editor, source);
  const ChainWalk walk = WalkChain(steps, records);
  stopped = given && !walk.taken;
  if (!walk.taken) return 0;
  int taken = walk.opens;
  for (const std::string& tab : walk.tabs) taken += !tab.empty();
  // Every record was open already: the last one's tab says so.
  if (walk.opens == 0 && !walk.tabs.back().empty()) editor.show_tab(walk.tabs.back());
  return taken;
}

void PrzeniesDoEdytora(TOknoEdycji& editor, retrieval::RecordList& records, const std::string& source) {
  const bool given = !records.empty();
  bool stopped = false;
  const int taken = OtworzLancuch(editor, records, stopped, source);
  if (given && taken == 0 && !stopped) session::ShowError("Rekord został przeniesiony wcześniej"_cp);
}

void PodmienDokIdo(TOknoEdycji& editor, const std::string& oldId, const std::string& newId) {
  if (oldId.rfind(kImportCaptionPrefix, 0) != 0) return;
  editor.replace_field_value("DOK_IDO", literalPattern(oldId), newId);
}

}  // namespace windows
