#pragma once
// The local collection: the user's own set of chosen records, kept as a bitmap in a file of its
// own in the working folder while a catalogue is open. File "n.KOL": blocks of 32 bytes, block k
// holding the ids k*256 .. k*256+255, id k*256+b being bit (b mod 8) of byte (b div 8); a block
// past the end of the file holds no ids.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace session {

// The number of the collection file most recently made (or tried); report result files are named
// with it. 0 before the first.
std::int64_t lastCollectionNumber();

// Headless runs replace the pause between two tries of making a collection file (by default a
// real sleep) and the reaction to a working folder where none can be made (by default the text
// goes to the caller's show routine, then the program ends); empty functions mean the defaults.
// Puts a retry wait and a failure reaction in place while it lives and the ones before them back
// at its end, so guards nest.
class ScopedCollectionReactions {
 public:
  ScopedCollectionReactions(std::function<void(int milliseconds)> wait,
                            std::function<void(const std::string& message)> reaction);
  ~ScopedCollectionReactions();
  ScopedCollectionReactions(const ScopedCollectionReactions&) = delete;
  ScopedCollectionReactions& operator=(const ScopedCollectionReactions&) = delete;

 private:
  std::function<void(int)> savedWait_;
  std::function<void(const std::string&)> savedReaction_;
};

class LMcollection {
 public:
  // Makes a new empty collection file in the folder (the working folder; empty: the current
  // folder): its number is one above the highest "*.KOL" name there, and it is created
  // exclusively, so two programs sharing the folder never share a file. Up to four tries, 500 ms
  // apart, under one program-wide lock. Returns nullptr when every try failed, with the last
  // system error text in *error.
  static std::unique_ptr<LMcollection> Create(const std::string& folder, std::string* error = nullptr);
  // Closes the file and deletes it.
  ~LMcollection();
  LMcollection(const LMcollection&) = delete;
  LMcollection& operator=(const LMcollection&) = delete;

  const std::string& FileName() const { return name_; }  // "n.KOL"
  const std::string& Path() const { return path_; }       // folder and name
  std::int64_t Number() const { return number_; }

  // Ids are non-negative; 0 also stands for "none" in the walking results.
  // The writes return false (with ErrorText()) on a disk error or a negative id.
  bool Clear();
  bool Add(int id);     // the file first grows by empty blocks up to the id's block
  bool Remove(int id);  // nothing to do when the id's block does not exist
  bool Contains(int id) const;
  int First() const;      // lowest id; 0 when empty
  int Last() const;       // highest id; 0 when empty
  int Next(int id) const;  // lowest id above id; 0 when none
  int Prev(int id) const;  // highest id below id; 0 when none
  std::int64_t Count() const;

  // Set by a failed read or write of the file and kept.
  bool Failed() const { return failed_; }
  const std::string& ErrorText() const { return errorText_; }
  // The system's text of the first failure since the last call (empty when there was none), so
  // an operation that touched the file many times reports its failure once.
  std::string TakeError();

 private:
  LMcollection(int fd, std::string name, std::string path, std::int64_t number);
  bool readBlocks(std::int64_t first, std::int64_t count, unsigned char* out) const;
  bool writeBlock(std::int64_t block, const unsigned char* data);
  void fail(const std::string& what) const;
  // The first non-empty block from `from` on (forward) or down from `from` (backward); -1 when
  // there is none.
  std::int64_t scanForward(std::int64_t from, unsigned char* block) const;
  std::int64_t scanBackward(std::int64_t from, unsigned char* block) const;

  int fd_;
  std::string name_, path_;
  std::int64_t number_;
  std::int64_t blocks_ = 0;  // the file's length in blocks; only this object writes it
  mutable bool failed_ = false;
  mutable std::string unreported_;
  mutable std::string errorText_;
};

// Makes the connection's local collection in the folder. When none can be made, the failure reaction gets
// "Brak dostępu do folderu roboczego" (by default it goes to show, then the program ends) and,
// should the reaction return, nullptr comes back. The windows pass the plain message dialog.
std::unique_ptr<LMcollection> NewCollectionOrStop(const std::string& folder,
                                                  const std::function<void(const std::string&)>& show);

}  // namespace session
