/*
 * Two index servers for the tab layer. master_serwer adds a collection marker line to the base
 * server's rows, and reports that marker checked when the record is in the host's local
 * collection. coll_serwer browses a local collection of its own by decimal ids and fetches each
 * record's display lines from the session. The two meet through the "kolekcja|" name: rows writes
 * it with the cursor's display key, and checked reads that key back to an id. Both hand an
 * action's command text to the plain message dialog.
 */
#include "windows/master_tcp.h"

#include <cstdlib>

#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/record_id.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"

namespace windows {

namespace {

constexpr char kEsc = '\x1b';

// A collection key as an id: 0 for anything but a positive decimal number.
int keyId(const std::string& key) {
  // Example: "12" gives 12, while "0", "-3" or text that does not decode give 0, which every
  // caller here treats as no key.
  const auto id = session::DecodeDecimal(key);
  return id && *id > 0 ? *id : 0;
}

}  // namespace

// ---- master_serwer ----

master_serwer::master_serwer(session::zuva_files& files, int indexNumber, TabsHost& host)
    : zuva_serwer(files, nullptr, indexNumber), files_(files), host_(host) {}

std::optional<std::vector<std::string>> master_serwer::rows(const std::string& key) {
  auto lines = zuva_serwer::rows(key);
  // A key with no rows passes through unchanged, without the marker line.
  if (!lines) return lines;
  // The marker carries the display key of the cursor's current record, which checked later turns
  // back into an id.
  const std::string n = files_.DisplayKey(Cursor()->Current());
  lines->push_back(std::string(1, kEsc) + "?kolekcja|" + n + "||kolekcja.bmp");
  return lines;
}

bool master_serwer::checked(const std::string&, const std::string& name) {
  // Only names starting with "kolekcja" can be checked; without a '|' the number is empty and the
  // id lookup decides.
  if (name.rfind("kolekcja", 0) != 0) return false;
  const auto bar = name.find('|');
  const std::string n = bar == std::string::npos ? std::string() : name.substr(bar + 1);
  const int id = files_.RecordNumberToId(n);
  session::LMcollection* c = host_.LocalCollection();
  // False while the host has no local collection.
  return id >= 1 && c && c->Contains(id);
}

void master_serwer::action(const std::string&, const std::string& command) {
  platform::showPlainMessage(command);
}

std::string master_serwer::authority_letter() { return {}; }

void master_serwer::run_query() { queryReply = files_.Client().SendQuery(queryText); }

// ---- coll_serwer ----

coll_serwer::coll_serwer(session::zuva_files& files, TabsHost& host)
    : files_(files), host_(host), collection_(session::NewCollectionOrStop()) {
  // Without a local collection the process ends here with status 1.
  if (!collection_) std::exit(1);
}

coll_serwer::~coll_serwer() = default;

std::string coll_serwer::first() {
  const int id = collection_->First();
  // A zero id from the collection becomes the empty key.
  return id ? std::to_string(id) : std::string();
}

std::string coll_serwer::last() {
  const int id = collection_->Last();
  return id ? std::to_string(id) : std::string();
}

std::string coll_serwer::next(const std::string& key) {
  const int id = keyId(key);
  // An unusable key and a zero neighbour both give the empty key.
  const int n = id ? collection_->Next(id) : 0;
  return n ? std::to_string(n) : std::string();
}

std::string coll_serwer::prior(const std::string& key) {
  const int id = keyId(key);
  const int n = id ? collection_->Prev(id) : 0;
  return n ? std::to_string(n) : std::string();
}

std::optional<std::vector<std::string>> coll_serwer::rows(const std::string& key) {
  const int id = keyId(key);
  if (!id) return std::nullopt;
  std::vector<std::string> lines;
  const bool typed = files_.Kind() != session::DatabaseKind::Zuva1;
  std::string n = typed ? files_.IdToRecordNumber(id) : key;
  // Classic identifiers are right-aligned to ten characters: "42" becomes eight spaces followed by
  // "42".
  if (!typed && n.size() < 10) n.insert(0, 10 - n.size(), ' ');
  // With the session closed, or no record found, the row holds only the marker line.
  if (files_.Opened()) {
    session::ZuvaRecordPtr entry = files_.First(typed ? 21 : 1, 1, n, files_.PresentationFormat());
    if (entry) session::SplitLines(lines, entry->item(7));
  }
  lines.push_back(std::string(1, kEsc) + "B?||kolekcja.bmp");
  return lines;
}

void coll_serwer::action(const std::string&, const std::string& command) {
  platform::showPlainMessage(command);
}

std::string coll_serwer::locate(const std::string& displayId) {
  const int id = files_.RecordNumberToId(files_.DisplayToRecordNumber(displayId));
  // Empty unless the display id resolves to an id of at least 1 that this collection holds.
  return id >= 1 && collection_->Contains(id) ? std::to_string(id) : std::string();
}

}  // namespace windows
