#pragma once
// Converted records taken into a classic catalogue as a chain, each the parent of the next, by one
// rule for both programs: no half chain. Every record is first checked for a duplicate on the
// catalogue, in order, each given as its parent (DOK_IDO) what the record before it stands as; a
// check that cannot be made (the connection gone) is said once and nothing opens, and neither does
// anything when the form to open the records with is missing. Only then are the records taken in
// order. What the programs do differently (how an opened record is named, whether a record open
// as a tab already is found, which links wait for a save) is the ChainSteps they give; the walker
// reaches the catalogue and the editor only through it, so it runs headless over a fake.
// Both programs keep one rule for a record that an earlier chain opened and whose tab is still
// open (the series two books share): it is not opened twice; its tab stands for it, as the next
// record's parent, and takes the parent the walk gave it.
#include <cstddef>
#include <string>
#include <vector>

#include "retrieval/kdz_dll.h"

namespace session {
class my_record;
}

namespace windows {

// A classic server's field that holds a record's parent record number.
inline constexpr const char* kParentField = "DOK_IDO";

// Where a record taken over came from: the source's name and the record's identifier there (its
// DOK_IDT, or its record number on a source catalogue server). Two records of one origin are one
// record; a record without an identifier has no origin (empty) and is never taken for another.
std::string ChainOrigin(const std::string& source, const std::string& idInSource);

// What the walker asks of the catalogue and the record editor.
class ChainSteps {
 public:
  virtual ~ChainSteps() = default;
  // The record the catalogue holds like this one (record-number form), empty when it holds none.
  // A check that cannot be made sets error (the connection's text) and says nothing itself.
  virtual std::string Held(session::my_record& record, std::string& error) = 0;
  // The open tab (its opening key) that an earlier chain opened for this very record, a record the
  // catalogue does not hold; empty when there is none.
  virtual std::string OpenTab(const session::my_record& record) = 0;
  // What the next record gets as its parent for this one (asked once a record, in order): held,
  // or for a record open already (tab) or to open (opens) what it stands as in the editor. Empty
  // leaves the next record's own parent as it is.
  virtual std::string ParentForNext(const session::my_record& record, const std::string& held, const std::string& tab,
                                    bool opens) = 0;
  // Whether the form the records open with is there; when it is not, it has said so.
  virtual bool CanImport() = 0;
  // Once every check passed: record index of the chain, in order, as the check found it (held, or
  // the open tab standing for it). A record that opens is opened here.
  virtual void Take(std::size_t index, session::my_record& record, const std::string& held, const std::string& tab,
                    bool opens) = 0;
  // The parent the walk gave a record whose open tab stands for it (before its Take): the tab's
  // record takes it, as a record opened with it would have it.
  virtual void SetTabParent(const std::string& tab, const std::string& parent) = 0;
  // The error box.
  virtual void Error(const std::string& text) = 0;
};

// What a walk found.
struct ChainWalk {
  // False when it stopped before taking any record (a check that could not be made, said in the
  // error box, or a missing form, said by CanImport); nothing was opened then.
  bool taken = false;
  // Per record in order, what the catalogue holds like it (empty: nothing).
  std::vector<std::string> held;
  // Per record in order, the open tab that stands for it (empty: none).
  std::vector<std::string> tabs;
  // How many records were to open.
  int opens = 0;
};

// Walks the records as one chain; records is left empty, each record freed once taken (or once
// the walk stopped). No records: nothing is asked (taken false).
ChainWalk WalkChain(ChainSteps& steps, retrieval::RecordList& records);

}  // namespace windows
