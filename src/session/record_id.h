#pragma once
// Record identifiers in their three forms: the record number the server stores and sends, the
// display identifier users see and type, and the integer id kept in local collections. Also the
// item layout of index entries by index code. Conversions never throw: a text that cannot be
// converted gives 0, the empty text or "     1", as each function says.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "session/tcp_client.h"

namespace session {

// The database kinds, from the first five characters of the server's information string.
enum class DatabaseKind : unsigned char {
  Zuva1 = 0,  // numbers, right-aligned in 10 characters
  Zuva2 = 1,  // kind letter + base-75 number of 5 characters
  Zuva3 = 2,  // kind letter + decimal number
};

// The kind named by the start of an information string; none for any other start.
std::optional<DatabaseKind> DatabaseKindOf(std::string_view info);

// The base-75 form of n, blank-padded in front to 5 characters; empty when n is negative or
// needs more than 5 characters.
std::string EncodeBase75(std::int64_t n);
// The number of a base-75 text (leading blanks skipped). None for an empty or blank text, a
// character outside the form's alphabet, more than 5 significant characters, or a value beyond
// the protocol's 32-bit integers.
std::optional<std::int32_t> DecodeBase75(std::string_view text);

// A decimal number of 1 to 10 digits, blanks around it allowed; none for anything else and for
// values beyond the 32-bit integers.
std::optional<std::int32_t> DecodeDecimal(std::string_view text);

// The record-kind letters of an information string: at most 255 characters behind the first
// "&rekordy=", cut at the next "&"; empty when absent.
std::string RecordKindLetters(std::string_view info);

// The conversions between record numbers, display identifiers and integer ids of one database.
class RecordIds {
 public:
  RecordIds(DatabaseKind kind, std::string letters) : kind_(kind), letters_(std::move(letters)) {}

  DatabaseKind Kind() const { return kind_; }
  const std::string& Letters() const { return letters_; }

  // 0 when the record number cannot be converted (unknown letter, bad number, an id beyond 32 bits).
  std::int32_t RecordNumberToId(std::string_view recordNumber) const;
  // Empty when the id cannot be written (negative; on letter-typed databases also 0 or no letters).
  std::string IdToRecordNumber(std::int32_t id) const;
  // Empty on a conversion error (ZUVA2).
  std::string RecordNumberToDisplay(std::string_view recordNumber) const;
  // "     1" for a one-character text or a conversion error (ZUVA2).
  std::string DisplayToRecordNumber(std::string_view display) const;
  // The record number of the record an index entry stands for; empty for none.
  std::string DisplayKey(const TZuvaRecord* entry) const;

 private:
  DatabaseKind kind_;
  std::string letters_;
};

// The item that holds an entry's display text for an index code (taken modulo 128); the
// caller's default for codes without one.
int DataItemPosition(int indexCode, int defaultItem);

// Appends the CR-separated lines of text; the piece after the last CR is always appended.
void SplitLines(std::vector<std::string>& list, std::string_view text);

}  // namespace session
