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

// The children a note names at most; the rest are counted.
constexpr int kNamedChildren = 10;

}  // namespace

// --- the record editor as the chain sees it ---

std::string EditorChainEditor::Held(session::my_record& record, std::string& error) {
  return windows::ZnajdzPrzeniesiony(editor_, record, error);
}

// The catalogue's single form is named by the empty text.
bool EditorChainEditor::CanImport() { return editor_.check_import_form(""); }

std::string EditorChainEditor::ImportCaption() { return editor_.import_caption(); }

void EditorChainEditor::Import(const std::string& caption, const session::my_record& record,
                               const std::string& origin) {
  editor_.import_record(caption, "", record, origin);
}

std::string EditorChainEditor::TabOf(const std::string& origin) { return editor_.imported_tab(origin); }

std::string EditorChainEditor::StoredTab(const std::string& id) {
  // A classic catalogue's identifier is its record number without the leading blanks.
  const std::string wanted = session::TrimBlanks(id);
  for (int i = 0; i < editor_.count(); ++i) {
    const windows::edit_sheet* sheet = editor_.sheet(i);
    if (!sheet->isNew() && session::TrimBlanks(sheet->key()) == wanted) return sheet->openingKey();
  }
  return {};
}

bool EditorChainEditor::IsOpen(const std::string& caption) {
  for (int i = 0; i < editor_.count(); ++i)
    if (editor_.sheet(i)->openingKey() == caption) return true;
  return false;
}

void EditorChainEditor::Show(const std::string& caption) { editor_.show_tab(caption); }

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

bool TransferChain::PrzeniesRekordy(windows::TOknoEdycji& editor, retrieval::RecordList& records,
                                    const std::string& source) {
  EditorChainEditor chainEditor(editor);
  return PrzeniesRekordy(chainEditor, records, source);
}

void TransferChain::PoZapisie(windows::TOknoEdycji& editor, const std::string& oldKey, const std::string& newId) {
  EditorChainEditor chainEditor(editor);
  PoZapisie(chainEditor, oldKey, newId);
}

void TransferChain::PoZamknieciu(windows::TOknoEdycji& editor, const std::string& caption) {
  EditorChainEditor chainEditor(editor);
  PoZamknieciu(chainEditor, caption);
}

void TransferChain::prune(ChainEditor& editor) {
  // A child closed unsaved takes nothing.
  std::erase_if(links_, [&](const Link& l) { return l.childId.empty() && !editor.IsOpen(l.child); });
  // A parent closed unsaved gives nothing any more: its children, open or stored, are named.
  std::vector<std::string> gone;
  for (const Link& l : links_)
    if (!editor.IsOpen(l.parent) && std::find(gone.begin(), gone.end(), l.parent) == gone.end())
      gone.push_back(l.parent);
  for (const std::string& parent : gone) {
    std::string children;
    int named = 0, more = 0;
    for (const Link& l : links_) {
      if (l.parent != parent) continue;
      if (named == kNamedChildren) {
        ++more;
        continue;
      }
      children += (named++ ? ", " : "") + (l.childId.empty() ? l.child : session::TrimBlanks(l.childId));
    }
    if (more > 0) children += " (i " + std::to_string(more) + " innych)";
    editor.Note("Rekord nadrzędny \""_cp + parent +
                "\" został zamknięty bez zapisania: bez powiązania z nim pozostają rekordy: "_cp + children);
  }
  std::erase_if(links_, [&](const Link& l) { return !editor.IsOpen(l.parent); });
}

// The chain taken as this program takes it: a record opens under "#" + its DOK_IDT and waits
// for its parent's save to get its parent; a record of the same source open already as a tab
// stands for itself.
class TransferChain::Steps : public windows::ChainSteps {
 public:
  Steps(TransferChain& chain, ChainEditor& editor, const std::string& source)
      : chain_(chain), editor_(editor), source_(source) {}

  std::string Held(session::my_record& record, std::string& error) override { return editor_.Held(record, error); }
  std::string OpenTab(const session::my_record& record) override { return editor_.TabOf(origin(record)); }
  // Only a record the catalogue holds is named by the next one at once.
  std::string ParentForNext(const session::my_record&, const std::string& held, const std::string&, bool) override {
    return held;
  }
  bool CanImport() override { return editor_.CanImport(); }
  void SetTabParent(const std::string& tab, const std::string& parent) override {
    // The parent the catalogue holds replaces one the tab waited for.
    std::erase_if(chain_.links_, [&](const Link& l) { return l.child == tab && l.childId.empty(); });
    editor_.SetOpenParent(tab, parent);
  }
  void Take(std::size_t index, session::my_record& record, const std::string& held, const std::string& open,
            bool opens) override {
    if (index == 0) {
      // Every check passed: the new chain replaces the last one's list.
      chain_.prune(editor_);
      chain_.list_.clear();
    }
    const std::string v = record.GetValue("DOK_IDT");
    chain_.list_.insert(chain_.list_.begin(), v);
    std::string tab = open;
    if (opens) {
      // Records without a DOK_IDT would share the caption "#": each gets one of its own, as does a
      // record whose caption a record of another source holds.
      const std::string from = origin(record);
      const std::string caption = from.empty() ? editor_.ImportCaption() : freeCaption(v);
      editor_.Import(caption, record, from);
      opened = true;
      if (!from.empty()) tab = caption;
    }
    if (held.empty()) {
      std::vector<Link>& links = chain_.links_;
      const bool linked =
          std::any_of(links.begin(), links.end(), [&](const Link& l) { return l.child == tab && l.childId.empty(); });
      if (!previousTab_.empty() && !tab.empty() && !linked) links.push_back({previousTab_, tab, {}});
    }
    // The tab of the record before, when it is a chain tab: the parent of a record opened after it.
    previousTab_ = held.empty() ? tab : std::string();
  }
  void Error(const std::string& text) override { editor_.Error(text); }

  bool opened = false;

 private:
  std::string origin(const session::my_record& record) const {
    return windows::ChainOrigin(source_, record.GetValue("DOK_IDT"));
  }
  // "#" + DOK_IDT, or when a tab of that caption is open (another source's record), the first of
  // "#" + DOK_IDT + " (2)", " (3)" and on that is free.
  std::string freeCaption(const std::string& dokIdt) {
    const std::string base = Caption(dokIdt);
    std::string caption = base;
    for (int n = 2; editor_.IsOpen(caption); ++n) caption = base + " (" + std::to_string(n) + ")";
    return caption;
  }

  TransferChain& chain_;
  ChainEditor& editor_;
  const std::string& source_;
  std::string previousTab_;
};

bool TransferChain::PrzeniesRekordy(ChainEditor& editor, retrieval::RecordList& records, const std::string& source) {
  // A check that cannot be made (the connection gone) must not let a record the catalogue holds
  // open again, nor leave half a chain behind: the open chains then keep their links.
  Steps steps(*this, editor, source);
  const windows::ChainWalk walk = windows::WalkChain(steps, records);
  if (!walk.taken) return false;
  if (!walk.held.back().empty()) editor.Error("Rekord został przeniesiony wcześniej"_cp);
  else if (!steps.opened) editor.Show(walk.tabs.back());  // every record was open already: its tab says so
  return true;
}

void TransferChain::PoZamknieciu(ChainEditor& editor, const std::string& caption) {
  if (caption.empty()) return;
  prune(editor);
}

void TransferChain::PoZapisie(ChainEditor& editor, const std::string& oldKey, const std::string& newId) {
  if (oldKey.empty() || newId.empty()) return;
  // A record whose parent's tab was closed unsaved is stored without the parent its chain gave it
  // (said when that tab closed, or here).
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
    // A stored child open again in this program's own tab takes its parent there (the catalogue
    // would refuse the record this program holds locked) and is stored with it from that tab.
    const std::string tab = editor.StoredTab(l.childId);
    if (!tab.empty()) {
      editor.SetOpenParent(tab, newId);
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
