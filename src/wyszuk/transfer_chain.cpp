#include "wyszuk/transfer_chain.h"

#include <QTabWidget>
#include <algorithm>
#include <optional>

#include "catalogue/chain_walker.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/tcp_edytor.h"
#include "session/text_utils.h"
#include "windows/common/errors_once.h"
#include "windows/editor/converted_records.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/record_ops.h"

namespace wyszuk {
namespace {

using platform::literals::operator""_cp;

windows::edit_sheet* sheetOf(windows::TOknoEdycji& editor, const std::string& caption) {
  for (int i = 0; i < editor.count(); ++i)
    if (editor.sheet(i)->openingKey() == caption) return editor.sheet(i);
  return nullptr;
}

}  // namespace

// --- the record editor as the chain sees it ---

std::string EditorChainEditor::Held(session::my_record& record, std::string& error) {
  return windows::ZnajdzPrzeniesiony(editor_, record, error);
}

// The catalogue's single form is named by the empty text.
bool EditorChainEditor::CanImport() { return editor_.check_import_form(""); }

std::string EditorChainEditor::ImportCaption() { return editor_.import_caption(); }

void EditorChainEditor::Import(const std::string& caption, const session::my_record& record) {
  editor_.import_record(caption, "", record);
}

bool EditorChainEditor::IsOpen(const std::string& caption) { return sheetOf(editor_, caption) != nullptr; }

void EditorChainEditor::Show(const std::string& caption) {
  windows::edit_sheet* sheet = sheetOf(editor_, caption);
  if (!sheet) return;
  editor_.pages()->setCurrentWidget(sheet);
  editor_.showNormal();
  editor_.raise();
  editor_.activateWindow();
}

void EditorChainEditor::SetOpenParent(const std::string& caption, const std::string& parentId) {
  editor_.UstawPoleRekordu(caption, windows::kParentField, parentId);
}

void EditorChainEditor::SetStoredParent(const std::string& id, const std::string& parentId, std::string& error) {
  // A connection failure is left to the chain, whose one message names the record too.
  session::TEdycja* edycja = editor_.EditClient();
  std::optional<windows::ScopedErrorRoutine> silence;
  if (edycja) silence.emplace(edycja->Client(), [](const std::string&) {});
  windows::set_record_parent(editor_, id, parentId, error);
}

void EditorChainEditor::Error(const std::string& text) { session::ShowError(text); }

void EditorChainEditor::Note(const std::string& text) { session::ShowNote(text); }

// --- the chains ---

std::string TransferChain::Caption(const std::string& dokIdt) { return "#" + session::TrimBlanks(dokIdt); }

bool TransferChain::PrzeniesRekordy(windows::TOknoEdycji& editor, retrieval::RecordList& records) {
  EditorChainEditor chainEditor(editor);
  return PrzeniesRekordy(chainEditor, records);
}

void TransferChain::PoZapisie(windows::TOknoEdycji& editor, const std::string& oldKey, const std::string& newId) {
  EditorChainEditor chainEditor(editor);
  PoZapisie(chainEditor, oldKey, newId);
}

void TransferChain::prune(ChainEditor& editor) {
  // A parent closed unsaved gives nothing any more; a child closed unsaved takes nothing.
  std::erase_if(links_, [&](const Link& l) {
    return !editor.IsOpen(l.parent) || (l.childId.empty() && !editor.IsOpen(l.child));
  });
}

// The chain taken as this program takes it: a record opens under "#" + its DOK_IDT and waits
// for its parent's save to get its parent; a record open already as a tab stands for itself.
class TransferChain::Steps : public windows::ChainSteps {
 public:
  Steps(TransferChain& chain, ChainEditor& editor) : chain_(chain), editor_(editor) {}

  std::string Held(session::my_record& record, std::string& error) override { return editor_.Held(record, error); }
  bool Opens(const session::my_record& record, const std::string& held) override {
    if (!held.empty()) return false;
    const std::string v = record.GetValue("DOK_IDT");
    return session::TrimBlanks(v).empty() || !editor_.IsOpen(Caption(v));
  }
  // Only a record the catalogue holds is named by the next one at once.
  std::string ParentForNext(const session::my_record&, const std::string& held, bool) override { return held; }
  bool CanImport() override { return editor_.CanImport(); }
  void Take(std::size_t index, session::my_record& record, const std::string& held, bool) override {
    if (index == 0) {
      // Every check passed: the new chain replaces the last one's list.
      chain_.prune(editor_);
      chain_.list_.clear();
    }
    const std::string v = record.GetValue("DOK_IDT");
    chain_.list_.insert(chain_.list_.begin(), v);
    const bool named = !session::TrimBlanks(v).empty();
    std::string tab;
    if (held.empty()) {
      if (named && editor_.IsOpen(Caption(v))) {
        // Open already as a tab of an earlier chain (the series of two books): that tab stands
        // for it, so the record is stored once and the earlier links stay.
        tab = Caption(v);
      } else {
        // Records without a DOK_IDT would share the caption "#": each gets one of its own.
        const std::string caption = named ? Caption(v) : editor_.ImportCaption();
        editor_.Import(caption, record);
        opened = true;
        if (named) tab = caption;
      }
      std::vector<Link>& links = chain_.links_;
      const bool linked = std::any_of(links.begin(), links.end(), [&](const Link& l) { return l.child == tab; });
      if (!previousTab_.empty() && !tab.empty() && !linked) links.push_back({previousTab_, tab, {}});
    }
    // The tab of the record before, when it is a chain tab: the parent of a record opened after it.
    previousTab_ = tab;
  }
  void Error(const std::string& text) override { editor_.Error(text); }

  bool opened = false;
  // The last record's chain tab.
  const std::string& lastTab() const { return previousTab_; }

 private:
  TransferChain& chain_;
  ChainEditor& editor_;
  std::string previousTab_;
};

bool TransferChain::PrzeniesRekordy(ChainEditor& editor, retrieval::RecordList& records) {
  // A check that cannot be made (the connection gone) must not let a record the catalogue holds
  // open again, nor leave half a chain behind: the open chains then keep their links.
  Steps steps(*this, editor);
  const windows::ChainWalk walk = windows::WalkChain(steps, records);
  if (!walk.taken) return false;
  if (!walk.held.back().empty()) editor.Error("Rekord został przeniesiony wcześniej"_cp);
  else if (!steps.opened) editor.Show(steps.lastTab());  // every record was open already: its tab says so
  return true;
}

void TransferChain::PoZapisie(ChainEditor& editor, const std::string& oldKey, const std::string& newId) {
  if (oldKey.empty() || newId.empty()) return;
  // A record whose parent's tab was closed unsaved is stored without the parent its chain gave it.
  for (const Link& l : links_)
    if (l.child == oldKey && l.childId.empty() && !editor.IsOpen(l.parent))
      editor.Note("Rekord nadrzędny \""_cp + l.parent +
                  "\" został zamknięty bez zapisania: rekord zapisano bez powiązania z nim"_cp);
  prune(editor);
  // The links this save settles leave the list before anything is stored: storing a parent
  // reports a record change of its own.
  std::vector<Link> settled;
  std::string waitingFor;
  for (auto it = links_.begin(); it != links_.end();) {
    if (it->parent == oldKey) {
      settled.push_back(std::move(*it));
      it = links_.erase(it);
      continue;
    }
    if (it->child == oldKey && it->childId.empty()) {
      it->childId = newId;
      waitingFor = it->parent;
    }
    ++it;
  }
  if (!waitingFor.empty())
    editor.Note("Rekord nadrzędny \""_cp + waitingFor +
                "\" nie jest jeszcze zapisany: powiązanie z nim zostanie dodane po jego zapisaniu"_cp);
  for (const Link& l : settled) {
    if (l.childId.empty()) {
      editor.SetOpenParent(l.child, newId);
      continue;
    }
    std::string error;
    editor.SetStoredParent(l.childId, newId, error);
    if (!error.empty())
      editor.Error("Nie udało się powiązać rekordu "_cp + session::TrimBlanks(l.childId) + " z rekordem nadrzędnym "_cp +
                   session::TrimBlanks(newId) + ": " + error);
  }
}

}  // namespace wyszuk
