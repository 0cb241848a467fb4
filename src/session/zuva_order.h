#pragma once
// zuva_order: a cursor over one server index. It holds the entry it stands on and moves first,
// last, next, prior, to a key, to an exact key, or to where a typed text points. The index is never
// held whole: each move is one index request (or a few, for typed text). Moves on a broken
// connection find nothing; the error goes to the session's error callback.
#include <cstdint>
#include <string>

#include "session/tcp_client.h"

namespace session {

class zuva_order {
 public:
  // The client is the session's and is not owned. The index code is kept in one byte.
  zuva_order(TZuvaClient* client, std::string name, int indexCode, std::int32_t subType,
             std::string prefix, std::string authorityFile = {});
  zuva_order(const zuva_order&) = delete;
  zuva_order& operator=(const zuva_order&) = delete;

  const std::string& Name() const { return name_; }
  int IndexCode() const { return code_; }
  std::int32_t SubType() const { return subType_; }
  // The remote-collection cursor follows the current result set through its sub-type.
  void SetSubType(std::int32_t subType) { subType_ = subType; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& AuthorityFile() const { return authorityFile_; }
  std::int32_t FormatId() const { return formatId_; }
  void SetFormatId(std::int32_t id) { formatId_ = id; }
  std::int32_t LastFetchFormat() const { return lastFetchFormat_; }

  // The entry the cursor stands on (owned by the cursor), or none.
  const TZuvaRecord* Current() const { return current_.get(); }
  // Item 1 of the current entry; empty without one.
  std::string CurrentKey() const;

  // Each move returns the new current entry, or none when there is nothing there.
  const TZuvaRecord* First();
  const TZuvaRecord* Last();
  // The entry at which the key stands in the index.
  const TZuvaRecord* Seek(const std::string& key);
  // Nothing is sent without a current entry.
  const TZuvaRecord* Next();
  const TZuvaRecord* Prev();
  // The entry with exactly this key. Sends nothing when the cursor already stands on it and the
  // format has not changed since; a key not found leaves the current entry as it was.
  bool Find(const std::string& key);
  void Clear() { current_.reset(); }
  // Positions on the record or value a typed text names, by the rules of the index code; indexes
  // without such rules, and texts those rules do not accept, leave the cursor empty.
  void GoToText(const std::string& text);
  // The item holding the display text of this index's entries.
  int DataItemPosition(int defaultItem) const;

 private:
  const TZuvaRecord* take(ZuvaRecordPtr entry);
  ZuvaRecordPtr seekBy(int code, std::int32_t format, std::int32_t subType, const std::string& prefix);

  std::string name_;
  TZuvaClient* client_;
  unsigned char code_;
  std::int32_t subType_;
  std::string prefix_;
  ZuvaRecordPtr current_;
  std::int32_t formatId_ = 0;
  std::string authorityFile_;
  std::int32_t lastFetchFormat_ = 0;
};

}  // namespace session
