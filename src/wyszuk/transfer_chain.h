#pragma once
// The chain of converted records taken over into a classic catalogue. Each record names its place
// in the chain by DOK_IDT; a record the catalogue holds already is not opened but becomes the
// parent (DOK_IDO) of the next one, and every other record opens in the editor under "#" + its
// DOK_IDT. When a record of the chain is saved, the next one gets the saved record's identifier
// as its parent. The chain reaches the catalogue only through the entry calls of the record editor
// it is given.
#include <string>
#include <vector>

#include "retrieval/kdz_dll.h"

namespace windows {
class TOknoEdycji;
}

namespace wyszuk {

class TransferChain {
 public:
  // Empties the transfer list (a chain whose tabs are gone with their catalogue).
  void Clear() { list_.clear(); }

  // Takes the records over in order as a new chain into the editor; records is left empty. The catalogue checks
  // every record for a duplicate first: a check that cannot be made shows the connection's text
  // in the error box, opens nothing and keeps the list of the chain before (false). Otherwise the
  // list is the new chain's (true). A record without a DOK_IDT still opens, under an import
  // caption of its own, but no record is linked to it or across it. A record whose form the
  // editor lacks stops the chain (its message shown). When the last record was one the catalogue
  // holds, the error box says so. No records: nothing changes (false).
  bool PrzeniesRekordy(windows::TOknoEdycji& editor, retrieval::RecordList& records);

  // The editor's record change: a record saved from a tab of the chain (oldKey its caption) gives
  // the record transferred right after it newId as its parent.
  void PoZapisie(windows::TOknoEdycji& editor, const std::string& oldKey, const std::string& newId);

  // The DOK_IDT values of the last transfer, the last transferred record first.
  const std::vector<std::string>& list() const { return list_; }

  // "#" + the DOK_IDT value trimmed of blanks: a chain tab's caption.
  static std::string Caption(const std::string& dokIdt);

 private:
  std::vector<std::string> list_;
};

}  // namespace wyszuk
