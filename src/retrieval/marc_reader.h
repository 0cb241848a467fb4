#pragma once
// ISO 2709 exchange records (USMARC) read into a my_record. Each field value is named by a path:
// tag + "A.1.1." + n + ".1" and tag + "B.1.1." + n + ".1" for the indicators, tag + "Z.1.1." + n +
// ".1" for the text with its subfields as "^a... ^b...", "L.1" for the leader, n counting the
// occurrences of the tag from 1. Records are only read, never written.
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/marc_state.h"
#include "session/my_record.h"

namespace retrieval {

// Receives one message text (CP1250). When empty the reader shows the plain message dialog.
using MarcMessageHook = std::function<void(const std::string&)>;

constexpr char kMarcFieldTerminator = '\x1E';
constexpr char kMarcRecordTerminator = '\x1D';
constexpr char kMarcSubfieldDelimiter = '\x1F';
// Directory entries read at most; the rest of a longer directory is passed over.
constexpr int kMarcMaxFields = 2000;
// Occurrences of one tag kept at most; the last one kept is announced.
constexpr int kMarcMaxOccurrences = 200;

// Whether a text is an ISO 2709 record at all: a leader's 24 characters, the first five the digits
// of a record length above 0. A hit the target sent in another syntax (SUTRS, XML, a surrogate
// diagnostic, all kept as "00000") is none, nor is the empty text of a record never fetched.
bool IsIso2709Record(std::string_view text);

// Reads one record text through the given state. Never fails: a malformed text gives a record
// with what could be read, and nothing outside the text is ever read. The record's identifier
// (its kind text) is its kind letter, or empty when the record length is not positive.
std::unique_ptr<session::my_record> ReadIso2709(std::string_view text,
                                                const MarcReaderState& state,
                                                const MarcMessageHook& message = {});

// Stores one field text (its leading terminator included, its own terminator left out) under
// its tag, numbering it after the occurrences of the tag already in the record.
void StoreMarcField(session::my_record& record, std::string_view tag, std::string_view text,
                    char delimiter, const MarcReaderState& state,
                    const MarcMessageHook& message = {});

// "C" or "A" for an authority leader (leader/06 "z"; "C" when leader/07 is "u" or "x"), else the
// state's default kind letter (also for a leader shorter than 8 characters or none).
char RecordKindLetter(const session::my_record& record, const MarcReaderState& state);

// Cuts a file of records into record texts after every record terminator (which stays with its
// piece). CR, LF and NUL bytes at the start of a piece are dropped; a piece that is then empty or
// only the terminator is no record. Bytes after the last terminator are one more record text.
// The leader's record length is not used.
std::vector<std::string_view> SplitMarcFile(std::string_view data);

// Cuts a stream of records by the same rules as SplitMarcFile, reading it a block at a time, so
// that a large file never has to be held whole.
class MarcRecordStream {
 public:
  // The default block holds the longest record ISO 2709 can describe, and is small enough to stay
  // in the processor's cache between reading it and cutting it up.
  explicit MarcRecordStream(std::istream& in, std::size_t block = std::size_t(1) << 17);
  // The next record text, valid until the next call. False at the end of the input, and when
  // reading fails (failed() is then true).
  bool Next(std::string_view& record);
  bool failed() const { return failed_; }

 private:
  // Keeps the unread bytes and reads one more block after them; false when nothing more came.
  bool fill();

  std::istream& in_;
  std::size_t block_;
  // The bytes read and not yet dropped are buf_[0 .. size_); the buffer is never zero-filled.
  std::unique_ptr<char[]> buf_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;  // the first byte not yet handed out
  bool failed_ = false;
};

namespace detail {
// ReadIso2709 numbering every occurrence through my_record::MaxIndex alone; the reader must give
// the same record. Kept for the tests and the fuzz target.
std::unique_ptr<session::my_record> ReadIso2709Reference(std::string_view text,
                                                         const MarcReaderState& state,
                                                         const MarcMessageHook& message = {});
}  // namespace detail

}  // namespace retrieval
