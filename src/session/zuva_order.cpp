/*
 * Implements the index cursor. Each move records the format it was made in, sends one request
 * through the client and keeps the returned entry as the current one, so Find can tell whether the
 * entry it holds still matches. GoToText first empties the cursor. It then uses the index code to
 * choose how a typed text becomes a key, and in some cases the result of a first request gives the
 * key for a second.
 */
#include "session/zuva_order.h"

#include "session/record_id.h"
#include "session/text_utils.h"

namespace session {

namespace {

// Characters from the 1-based position `from`, at most `count` of them.
std::string copyOf(const std::string& text, std::size_t from, std::size_t count = std::string::npos) {
  // Position 0, or any position past the end, gives an empty string: copyOf("w123", 2, 10) is
  // "123" and copyOf("w", 2, 10) is empty.
  if (from < 1 || from > text.size()) return {};
  return text.substr(from - 1, count);
}

// Only the leading run of zeros changes: "0012" becomes "  12", "0000" becomes four blanks and
// "1002" stays as it is.
std::string leadingZerosToBlanks(std::string text) {
  for (char& c : text) {
    if (c != '0') break;
    c = ' ';
  }
  return text;
}

}  // namespace

zuva_order::zuva_order(TZuvaClient* client, std::string name, int indexCode, std::int32_t subType,
                       std::string prefix, std::string authorityFile)
    : name_(std::move(name)),
      client_(client),
      code_(static_cast<unsigned char>(indexCode)),
      subType_(subType),
      prefix_(std::move(prefix)),
      authorityFile_(std::move(authorityFile)) {}

std::string zuva_order::CurrentKey() const { return current_ ? current_->item(1) : std::string(); }

// The passed entry replaces the current one even when it is null, so a move that finds nothing
// leaves the cursor empty.
const TZuvaRecord* zuva_order::take(ZuvaRecordPtr entry) {
  current_ = std::move(entry);
  return current_.get();
}

ZuvaRecordPtr zuva_order::seekBy(int code, std::int32_t format, std::int32_t subType,
                                 const std::string& prefix) {
  return client_->Seek(code, format, subType, prefix, "");
}

const TZuvaRecord* zuva_order::First() {
  lastFetchFormat_ = formatId_;
  current_.reset();
  return take(client_->Seek(code_, formatId_, subType_, prefix_, ""));
}

const TZuvaRecord* zuva_order::Last() {
  lastFetchFormat_ = formatId_;
  current_.reset();
  return take(client_->Last(code_, formatId_, subType_, prefix_));
}

const TZuvaRecord* zuva_order::Seek(const std::string& key) {
  lastFetchFormat_ = formatId_;
  current_.reset();
  return take(client_->Seek(code_, formatId_, subType_, prefix_, key));
}

const TZuvaRecord* zuva_order::Next() {
  // After a move past either end the cursor is empty, so further Next or Prev calls return null
  // without sending a request.
  if (!current_) return nullptr;
  lastFetchFormat_ = formatId_;
  return take(client_->Next(code_, formatId_, subType_, current_->item(1), prefix_));
}

const TZuvaRecord* zuva_order::Prev() {
  if (!current_) return nullptr;
  lastFetchFormat_ = formatId_;
  return take(client_->Prior(code_, formatId_, subType_, current_->item(1), prefix_));
}

bool zuva_order::Find(const std::string& key) {
  if (key.empty()) return false;
  // The same key with the format unchanged since the last request counts as found without a
  // request; after SetFormatId the same key is fetched again.
  if (current_ && current_->item(1) == key && formatId_ == lastFetchFormat_) return true;
  lastFetchFormat_ = formatId_;
  ZuvaRecordPtr found = client_->Find(code_, formatId_, subType_, key);
  // A miss keeps the previous current entry, unlike the moves, which clear it.
  if (!found) return false;
  current_ = std::move(found);
  return true;
}

void zuva_order::GoToText(const std::string& text) {
  current_.reset();
  lastFetchFormat_ = formatId_;
  // The trimmed text gives the leading letter and the 1-based positions used below; some cases
  // still pass the untrimmed text.
  const std::string t = TrimBlanks(text);
  const char lead = t.empty() ? '\0' : t.front();
  switch (code_) {
    case 1: case 2: case 3: case 5: case 6: case 7: case 13: {
      // The record's entry in this index, found through the record, then taken in our format.
      ZuvaRecordPtr e = seekBy(code_, 0, 1, text);
      // The first lookup uses format 0 and sub-type 1; its item 1 is the key that is then found in
      // the cursor's own format and sub-type.
      if (e) current_ = client_->Find(code_, formatId_, subType_, e->item(1));
      break;
    }
    case 4: {
      // The record's entries of every key type follow each other; ours has the tab's prefix.
      ZuvaRecordPtr e = seekBy(code_, formatId_, 1, text);
      while (e && e->item(3) != prefix_) e = client_->Next(code_, formatId_, 1, e->item(1), text);
      current_ = std::move(e);
      break;
    }
    case 21:
      current_ = seekBy(code_, formatId_, 4, text + "X" + prefix_);
      break;
    case 40:
      if (lead == 'd') {
        // For "d 7": positions 2..5 give " 7", blanks become zeros to give "07", and left padding
        // gives "0007".
        std::string date = copyOf(t, 2, 4);
        for (char& c : date)
          if (c == ' ') c = '0';
        date.insert(0, 4 - date.size(), '0');
        current_ = seekBy(code_, formatId_, 2, date);
      }
      break;
    case 41:
      if (lead == 'w') {
        ZuvaRecordPtr e = client_->Find(code_, formatId_, subType_, copyOf(t, 2, 10));
        // Only the first character of item 3 is compared with the whole prefix.
        if (e && e->item(3).substr(0, 1) == prefix_) current_ = std::move(e);
      }
      break;
    case 42:
      if (lead == 'w' && subType_ == 5) {
        ZuvaRecordPtr e = client_->Find(41, 0, 1, copyOf(t, 2, 10));
        if (e) {
          const std::string& x = e->item(3);
          // With item 3 equal to "ABCDEFGHI", the key is the prefix, then "A", then "FGHI", then
          // "BCDE".
          current_ = seekBy(code_, formatId_, subType_, prefix_ + copyOf(x, 1, 1) + copyOf(x, 6, 4) + copyOf(x, 2, 4));
        }
      }
      break;
    case 50:
      if (lead == 'c')
        current_ = seekBy(code_, formatId_, 2,
                          leadingZerosToBlanks(copyOf(t, 2, 4)) + leadingZerosToBlanks(copyOf(t, 6, 5)));
      break;
    case 51:
      if (lead == 'z') current_ = client_->Find(code_, formatId_, subType_, copyOf(t, 2));
      break;
    case 52:
      if (lead == 'r' || lead == 'p') current_ = seekBy(code_, formatId_, 1, copyOf(t, 2));
      break;
    case 80: {
      ZuvaRecordPtr e = seekBy(code_, 0, 1, text);
      if (e && e->item(4).substr(0, 1) == prefix_) current_ = client_->Find(code_, formatId_, subType_, e->item(1));
      break;
    }
    case 99:
      current_ = seekBy(code_, formatId_, subType_, text);
      break;
    default:
      break;
  }
}

int zuva_order::DataItemPosition(int defaultItem) const { return session::DataItemPosition(code_, defaultItem); }

}  // namespace session
