#pragma once
// The chains of converted records taken over into a classic catalogue. Each record names its place
// in the chain by DOK_IDT, unique within its source; a record the catalogue holds already is not
// opened but becomes the parent (DOK_IDO) of the next one, a record of the same source open
// already as a tab (of an earlier chain, such as the series two books share) is not opened twice
// but stands for itself and takes the parent the catalogue check found, and every other record
// opens in the editor under "#" + its DOK_IDT (a caption taken by a record of another source gets
// a number after it). Every link between two tabs is kept until the parent is saved, whichever
// chain made it and however many chains came since: then the child gets the saved record's
// identifier as its parent, in its tab, or, when the child was saved first, in the tab it is open
// in again or else on the catalogue itself (the cataloguer was told at the child's save that its
// parent would follow). A parent closed unsaved ends its links, and the cataloguer is told which
// records stay without it. The chain reaches the catalogue and the editor only through the
// ChainEditor it is given, so it runs headless over a fake one.
#include <string>
#include <vector>

#include "retrieval/kdz_dll.h"

namespace session {
class my_record;
}
namespace windows {
class TOknoEdycji;
}

namespace wyszuk {

// What the chain asks of the record editor and its catalogue.
class ChainEditor {
 public:
  virtual ~ChainEditor() = default;
  // The identifier (record-number form) of the record the catalogue holds like this one; empty
  // when it holds none. A check that cannot be made leaves error set (the one report of it).
  virtual std::string Held(session::my_record& record, std::string& error) = 0;
  // Whether the catalogue's single form is there to import into (when not, it has said so).
  virtual bool CanImport() = 0;
  // A caption of its own for a record without a DOK_IDT.
  virtual std::string ImportCaption() = 0;
  // Opens the record in a new tab under the caption; origin is where it came from (ChainOrigin).
  virtual void Import(const std::string& caption, const session::my_record& record, const std::string& origin) = 0;
  // The caption of the open tab of an imported record of that origin; empty when none.
  virtual std::string TabOf(const std::string& origin) = 0;
  // The caption of the tab the stored record (identifier) is open in; empty when none.
  virtual std::string StoredTab(const std::string& id) = 0;
  // Whether a tab opened under the caption is open; Show brings it to the front.
  virtual bool IsOpen(const std::string& caption) = 0;
  virtual void Show(const std::string& caption) = 0;
  // The parent of the record open under the caption.
  virtual void SetOpenParent(const std::string& caption, const std::string& parentId) = 0;
  // The parent of a stored record, on the catalogue; error empty on success.
  virtual void SetStoredParent(const std::string& id, const std::string& parentId, std::string& error) = 0;
  // The error box, and a note to the cataloguer.
  virtual void Error(const std::string& text) = 0;
  virtual void Note(const std::string& text) = 0;
};

// The ChainEditor of the record editor and its catalogue: the error box and the note box.
class EditorChainEditor : public ChainEditor {
 public:
  explicit EditorChainEditor(windows::TOknoEdycji& editor) : editor_(editor) {}
  std::string Held(session::my_record& record, std::string& error) override;
  bool CanImport() override;
  std::string ImportCaption() override;
  void Import(const std::string& caption, const session::my_record& record, const std::string& origin) override;
  std::string TabOf(const std::string& origin) override;
  std::string StoredTab(const std::string& id) override;
  bool IsOpen(const std::string& caption) override;
  void Show(const std::string& caption) override;
  void SetOpenParent(const std::string& caption, const std::string& parentId) override;
  void SetStoredParent(const std::string& id, const std::string& parentId, std::string& error) override;
  void Error(const std::string& text) override;
  void Note(const std::string& text) override;

 private:
  windows::TOknoEdycji& editor_;
};

class TransferChain {
 public:
  // Forgets every chain (their tabs are gone with their catalogue).
  void Clear() {
    list_.clear();
    links_.clear();
  }

  // Takes the records over in order as a new chain into the editor (by the walker's rule, WalkChain);
  // records is left empty. source names the source they came from (a record is the same record
  // only from the same source). The catalogue checks every record for a duplicate first: a check that
  // cannot be made shows the connection's text in the error box, and a missing form says so; either
  // opens nothing and keeps every chain as it was (false). Otherwise the list is the new chain's
  // (true). A record without a DOK_IDT still opens, under an import caption of its own, but no
  // record is linked to it or across it. When the last record was one the catalogue holds, the
  // error box says so; when every record was held or open already, the last one's tab is shown.
  // No records: nothing changes (false).
  bool PrzeniesRekordy(ChainEditor& editor, retrieval::RecordList& records, const std::string& source = {});
  bool PrzeniesRekordy(windows::TOknoEdycji& editor, retrieval::RecordList& records, const std::string& source = {});

  // The editor's record change: a record saved from a tab of a chain (oldKey its caption, newId
  // its identifier) becomes the parent of every record linked to it; a record saved before its
  // parent is remembered, and the note says so. Other changes (and deletes) link nothing.
  void PoZapisie(ChainEditor& editor, const std::string& oldKey, const std::string& newId);
  void PoZapisie(windows::TOknoEdycji& editor, const std::string& oldKey, const std::string& newId);
  // A tab closed unsaved (its caption): a child takes nothing any more; a parent's children waiting
  // for it, open or stored, lose their link and the note names them.
  void PoZamknieciu(ChainEditor& editor, const std::string& caption);
  void PoZamknieciu(windows::TOknoEdycji& editor, const std::string& caption);

  // The DOK_IDT values of the last transfer, the last transferred record first.
  const std::vector<std::string>& list() const { return list_; }

  // A link waiting for its parent's save: the parent's tab, and the child's tab, or, once the
  // child is stored, its identifier.
  struct Link {
    std::string parent;
    std::string child;
    std::string childId;
    bool operator==(const Link&) const = default;
  };
  const std::vector<Link>& links() const { return links_; }

  // "#" + the DOK_IDT value trimmed of blanks: a chain tab's caption.
  static std::string Caption(const std::string& dokIdt);

 private:
  class Steps;  // the walk of PrzeniesRekordy

  // Drops the links whose tabs are gone unsaved; the children of a parent gone are named in a note.
  void prune(ChainEditor& editor);

  std::vector<std::string> list_;
  std::vector<Link> links_;
};

}  // namespace wyszuk
