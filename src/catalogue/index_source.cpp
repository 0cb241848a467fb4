/*
 * Serves a list browser from one of the session's index cursors. The navigation methods move that
 * cursor and return its current key, and rows splits the current entry's display item into lines.
 * Actions go to the owner callback. Methods taking a key first put the cursor on it through
 * contains, so every call may leave the cursor somewhere else. When there is no cursor, every
 * method that needs one returns empty.
 */
#include "catalogue/index_source.h"

#include <cstddef>

#include "session/record_id.h"

namespace windows {

namespace {

// A number outside the session's indexes gives null, and the source is then empty.
session::zuva_order* sessionCursor(session::zuva_files& files, int indexNumber) {
  const auto& indexes = files.Indexes();
  if (indexNumber < 0 || static_cast<std::size_t>(indexNumber) >= indexes.size()) return nullptr;
  return indexes[static_cast<std::size_t>(indexNumber)].get();
}

}  // namespace

zuva_serwer::zuva_serwer(session::zuva_files& files, OwnerCallback owner, int indexNumber)
    : zuva_serwer(files, std::move(owner), sessionCursor(files, indexNumber)) {}

zuva_serwer::zuva_serwer(session::zuva_files& files, OwnerCallback owner, session::zuva_order* cursor)
    : files_(files), cursor_(cursor), owner_(std::move(owner)) {}

std::string zuva_serwer::keyOf(const session::TZuvaRecord* entry) const {
  // The entry pointer only signals success; the key is read from the cursor the move has just
  // placed.
  return entry ? cursor_->CurrentKey() : std::string();
}

std::string zuva_serwer::first() {
  if (!cursor_) return {};
  return keyOf(cursor_->First());
}

std::string zuva_serwer::last() {
  if (!cursor_) return {};
  return keyOf(cursor_->Last());
}

std::string zuva_serwer::next(const std::string& key) {
  // contains puts the cursor on key first, so Next steps from that entry and not from wherever the
  // cursor was.
  if (!contains(key)) return {};
  return keyOf(cursor_->Next());
}

std::string zuva_serwer::prior(const std::string& key) {
  if (!contains(key)) return {};
  return keyOf(cursor_->Prev());
}

std::optional<std::vector<std::string>> zuva_serwer::rows(const std::string& key) {
  if (!contains(key)) return std::nullopt;
  const session::TZuvaRecord* entry = cursor_->Current();
  std::vector<std::string> lines;
  // Reads the item at data position 0 of the entry that Find left current.
  session::SplitLines(lines, entry->item(cursor_->DataItemPosition(0)));
  return lines;
}

void zuva_serwer::action(const std::string& key, const std::string& command) {
  if (!owner_) return;
  if (command == "!" || command == "*") {
    // Selection and double click pass the record number in display form; an entry without a record
    // number sends nothing.
    const std::string n = record_number(key);
    if (n.empty()) return;
    owner_(command[0], files_.RecordNumberToDisplay(n), key);
    return;
  }
  owner_('L', command, key);
}

// No entry is ever shown checked.
bool zuva_serwer::checked(const std::string&, const std::string&) { return false; }

bool zuva_serwer::readable() { return !files_.Client().Broken(); }

void zuva_serwer::sayUnreadable() { files_.Client().SayIfBroken(); }

std::string zuva_serwer::locate(const std::string& displayId) {
  if (!cursor_) return {};
  // Whether GoToText matched is not tested; the key returned is wherever the cursor ends up.
  cursor_->GoToText(files_.DisplayToRecordNumber(displayId));
  return cursor_->CurrentKey();
}

std::string zuva_serwer::record_number(const std::string& key) {
  if (!contains(key)) return {};
  return files_.DisplayKey(cursor_->Current());
}

std::string zuva_serwer::other_neighbour(const std::string& key) {
  const std::string n = record_number(key);
  // Example: with keys k1, k2 and k3, where k1 and k2 belong to record 5 and k3 to record 7, the
  // walk from k1 passes k2 and returns k3. Each step finds its key again.
  for (std::string k = next(key); !k.empty(); k = next(k)) {
    if (record_number(k) != n) return k;
  }
  // Only when no following entry belongs to another record is the index walked backwards.
  for (std::string k = prior(key); !k.empty(); k = prior(k)) {
    if (record_number(k) != n) return k;
  }
  return {};
}

bool zuva_serwer::contains(const std::string& key) {
  return cursor_ && cursor_->Find(key);
}

std::string zuva_serwer::search(const std::string& text) {
  if (!cursor_) return {};
  return keyOf(cursor_->Seek(text));
}

}  // namespace windows
