/*
 * Checks the ISO 2709 reader by building records with true lengths, patching chosen bytes and
 * reading them through read(). read() runs both ReadIso2709 and detail::ReadIso2709Reference and
 * requires them to agree on field lines, identifier and messages. Each stored line is named by
 * tag, letter and dotted position, such as 245Z.1.1.1.1, and a leading L.1 line holds the leader
 * as the reader wrote it back. The tests cover storage by field form, occurrence numbering and its
 * limits, kind letters, broken lengths and directories, ALA and UTF-8 letters, and cutting a file
 * into records. The saved fuzz corpus is replayed at the end.
 */
#include "retrieval/marc_reader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "common/test_support.h"
#include "fuzz/marc_fuzz_input.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/ala_coder.h"
#include "retrieval/ber_test_support.h"
#include "retrieval/marc_test_support.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::fieldLines;
using zuva_test::hex;
using zuva_test::marcRecord;
using Lines = std::vector<std::string>;

namespace {

// The state keeps only a pointer to charset, so the converter must outlive every read made with
// this state; defaultKind stays as a fresh MarcReaderState sets it.
MarcReaderState stateWith(const session::converter& charset, bool keep1xx = false) {
  MarcReaderState s;
  s.charset = &charset;
  s.keep1xx = keep1xx;
  return s;
}

// Reads a record the fast way and the reference way, which must agree; messages are collected.
struct Read {
  // Only the fast reader's record is returned; the reference reader's record is compared and then
  // dropped.
  std::unique_ptr<session::my_record> record;
  Lines messages;
};
// The two readers get separate message lists, so a difference in the count or order of messages
// fails just as differing fields do. EXPECT rather than ASSERT lets the caller's own checks still
// run. Both results are dereferenced, so each reader must return a record even for empty or
// unreadable text.
Read read(std::string_view text, const MarcReaderState& state) {
  Read r;
  r.record = ReadIso2709(text, state, [&](const std::string& m) { r.messages.push_back(m); });
  Lines again;
  const auto reference =
      detail::ReadIso2709Reference(text, state, [&](const std::string& m) { again.push_back(m); });
  EXPECT_EQ(fieldLines(*reference), fieldLines(*r.record));
  EXPECT_EQ(reference->identifier, r.record->identifier);
  EXPECT_EQ(again, r.messages);
  return r;
}

// The lines of a record without its leader.
Lines fieldsOf(const session::my_record& r) {
  Lines lines = fieldLines(r);
  // rfind at position 0 is a prefix test; a record with no fields has no L.1 line and passes
  // through unchanged.
  if (!lines.empty() && lines[0].rfind("L.1=", 0) == 0) lines.erase(lines.begin());
  return lines;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // Binary mode keeps record terminators and CR/LF bytes as they are; a file that cannot be opened
  // gives an empty string.
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MarcReader, ReadsARecordFieldByField) {
  const MarcReaderState state = stateWith(ala_to_win());
  const std::string text = marcRecord({{"001", "abc123"},
                                       {"245", "10\x1F" "aKot\x1F" "cAla"},
                                       {"650", " 4\x1F" "aKoty"},
                                       {"650", " 4\x1F" "aPsy\x1Fxhistoria"}});
  Read r = read(text, state);
  // Length 121 = base 73 (24-byte leader + four 12-byte entries + directory terminator) + 47 data
  // bytes (7 + 13 + 9 + 18) + record terminator. The 001 keeps its text, data fields split into
  // indicator lines A and B and subfield text Z, and the second 650 is occurrence 2 in the fourth
  // place of the name.
  EXPECT_EQ(fieldLines(*r.record),
            (Lines{"L.1=00121nam a2200073 i 4500", "001Z.1.1.1.1=abc123", "245A.1.1.1.1=1",
                   "245B.1.1.1.1=0", "245Z.1.1.1.1=^aKot ^cAla", "650B.1.1.1.1=4",
                   "650Z.1.1.1.1=^aKoty", "650B.1.1.2.1=4", "650Z.1.1.2.1=^aPsy ^xhistoria"}));
  // Leader/06 here is 'a', not 'z', so the state's default kind applies, which stateWith leaves at
  // 'U'.
  EXPECT_EQ(r.record->identifier, "U");
  EXPECT_TRUE(r.messages.empty());
  // Stored as SetValue stores: nothing counts as loaded.
  EXPECT_EQ(r.record->fields[1]->loaded, "");
}

// Calls StoreMarcField directly with one field's bytes, each row starting with \x1E. Data tags
// (245, 500) give A and B for non-blank indicators and a Z text with delimiters shown as ^. The
// 00X tags keep their control text: a delimiter drops out together with the byte after it. A row
// whose result is empty stores no line.
TEST(MarcReader, StoresFieldTextsByTheirForm) {
  struct Row {
    const char* tag;
    std::string text;
    Lines fields;
  };
  const Row rows[] = {
      {"245", "\x1E" "10\x1F" "aKot\x1F" "cAla", {"245A.1.1.1.1=1", "245B.1.1.1.1=0", "245Z.1.1.1.1=^aKot ^cAla"}},
      // Every delimiter after a blank: the pair becomes " ^".
      {"245", "\x1E  \x1F" "aKot \x1F" "cAla", {"245Z.1.1.1.1=^aKot ^cAla"}},
      // One delimiter without a blank: every delimiter becomes " ^", blanks kept.
      {"245", "\x1E  \x1F" "aKot \x1F" "cAla\x1F" "d1", {"245Z.1.1.1.1=^aKot  ^cAla ^d1"}},
      // No delimiter after the indicators: leading blanks go.
      {"500", "\x1E" "1   Uwaga\x1F" "bx", {"500A.1.1.1.1=1", "500Z.1.1.1.1=Uwaga ^bx"}},
      {"500", "\x1E" "1 ", {"500A.1.1.1.1=1"}},
      {"500", "\x1E" "12   ", {"500A.1.1.1.1=1", "500B.1.1.1.1=2"}},
      {"500", "\x1E" "1", {}},
      {"500", "", {}},
      {"001", "\x1E" "abc123", {"001Z.1.1.1.1=abc123"}},
      {"007", "\x1E  \x1F" "a123", {"007Z.1.1.1.1=123"}},
      {"008", "\x1E" "ab\x1F" "xcd\x1F", {"008Z.1.1.1.1=abcd"}},
      {"003", "\x1E" "x\x1Fy", {"003Z.1.1.1.1=x"}},
      {"003", "\x1E\x1F" "ab", {"003Z.1.1.1.1=b"}},
      {"005", "\x1E \x1F" "a1", {"005Z.1.1.1.1= 1"}},
      {"006", "\x1E" "10\x1F" "a1", {"006Z.1.1.1.1=101"}},
      {"009", "\x1E\x1F" "a", {}},
  };
  const MarcReaderState state = stateWith(plain_converter());
  for (const Row& row : rows) {
    session::my_record record;
    // '\x1F' is the subfield delimiter the texts use; the message hook is ignored because only the
    // stored lines are checked.
    StoreMarcField(record, row.tag, row.text, '\x1F', state, [](const std::string&) {});
    EXPECT_EQ(fieldLines(record), row.fields) << row.tag << " " << row.text;
  }
}

// With keep1xx false every 1XX field is stored under tag 100, and an R line names its real tag.
// Occurrences count stored fields only: the blank 650 stores nothing, so the next 650 is still
// occurrence 1.
TEST(MarcReader, NumbersOccurrencesAndAppliesThe1xxRule) {
  const std::string text = marcRecord({{"100", "1 \x1F" "aKowalski"},
                                       {"650", "  "},  // stores nothing: the next is still 1
                                       {"650", " 4\x1F" "aA"},
                                       {"110", "  \x1F" "aPAN"},
                                       {"650", " 4\x1F" "aB"}});
  // The 110 replaces the 100's Z line and adds 100R=110. The 100's A line stays because the 110's
  // blank indicators write no A of their own.
  Read merged = read(text, stateWith(plain_converter(), false));
  // The second 1XX overwrites the first; the first's indicator stays.
  EXPECT_EQ(fieldsOf(*merged.record),
            (Lines{"100R.1.1.1.1=110", "100A.1.1.1.1=1", "100Z.1.1.1.1=^aPAN", "650B.1.1.1.1=4",
                   "650Z.1.1.1.1=^aA", "650B.1.1.2.1=4", "650Z.1.1.2.1=^aB"}));
  // keep1xx true stores each 1XX under its own tag, so the 110 keeps its place among the 650s.
  Read kept = read(text, stateWith(plain_converter(), true));
  EXPECT_EQ(fieldsOf(*kept.record),
            (Lines{"100A.1.1.1.1=1", "100Z.1.1.1.1=^aKowalski", "650B.1.1.1.1=4",
                   "650Z.1.1.1.1=^aA", "110Z.1.1.1.1=^aPAN", "650B.1.1.2.1=4",
                   "650Z.1.1.2.1=^aB"}));

  // One 1XX tag twice under its own tag: the second overwrites the first as well.
  Read twice = read(marcRecord({{"100", "1 \x1F" "aA"}, {"100", "  \x1F" "aB"}}),
                    stateWith(plain_converter(), true));
  // The second 100 has blank indicators, so the first one's A line survives and only Z is
  // overwritten.
  EXPECT_EQ(fieldsOf(*twice.record), (Lines{"100A.1.1.1.1=1", "100Z.1.1.1.1=^aB"}));

  // A tag with a wildcard counts the fields its pattern reaches, as MaxIndex does.
  Read wild = read(marcRecord({{"345", "10\x1F" "aA"}, {"3*5", "  \x1F" "aB"}, {"345", "  \x1F" "aC"}}),
                   stateWith(plain_converter()));
  // The 3*5 field is occurrence 2 because its pattern reaches the 345 before it. The last 345 is
  // occurrence 2 as well, since a field named 3*5 is not counted as a 345.
  EXPECT_EQ(fieldsOf(*wild.record),
            (Lines{"345A.1.1.1.1=1", "345B.1.1.1.1=0", "345Z.1.1.1.1=^aA", "3*5Z.1.1.2.1=^aB",
                   "345Z.1.1.2.1=^aC"}));
}

// 201 copies of one 650: 200 occurrences are stored with one message, leaving the leader plus a B
// and a Z line for each stored occurrence, 1 + 400 lines.
TEST(MarcReader, LimitsOccurrencesAndDirectoryEntries) {
  std::vector<zuva_test::MarcField> many(201, {"650", " 4\x1F" "ax"});
  Read r = read(marcRecord(many), stateWith(plain_converter()));
  EXPECT_EQ(r.messages, Lines{"Za duża liczba wystąpień pola 650"_cp});
  EXPECT_EQ(r.record->GetValue("650Z.1.1.200.1"), "^ax");
  EXPECT_EQ(r.record->FindField("650Z.1.1.201.1"), nullptr);
  EXPECT_EQ(r.record->fields.size(), 1u + 2 * 200);

  std::vector<zuva_test::MarcField> fields;
  // 2001 fields with tags cycling through 200..999, blank indicators, so one Z line each. Only
  // 2000 directory entries are read. Tag 599 sits at i = 399, 1199 and 1999, so its third
  // occurrence is the 2000th entry and is kept. Tag 600 sits at 400, 1200 and 2000, so its third
  // is the 2001st entry and is dropped.
  for (int i = 0; i < 2001; ++i) fields.push_back({std::to_string(200 + i % 800), "  \x1F" "ax"});
  r = read(marcRecord(fields), stateWith(plain_converter()));
  EXPECT_EQ(r.messages, Lines{"Za dużo pól - błąd struktury pliku!"_cp});
  EXPECT_EQ(r.record->fields.size(), 1u + 2000);
  EXPECT_EQ(r.record->GetValue("599Z.1.1.3.1"), "^ax");
  EXPECT_EQ(r.record->FindField("600Z.1.1.3.1"), nullptr);  // the 2001st entry
}

// 200 occurrences already bring the message. With no hook passed, ReadIso2709 sends it to the
// plain message dialog, which the scoped sink captures.
TEST(MarcReader, MessagesGoToThePlainDialogWithoutAHook) {
  Lines shown;
  {
    // The sink is installed only inside this block, so the message must arrive before the block
    // ends.
    const platform::ScopedPlainMessageSink sink([&](const std::string& t) { shown.push_back(t); });
    std::vector<zuva_test::MarcField> many(200, {"650", " 4\x1F" "ax"});
    ReadIso2709(marcRecord(many), stateWith(plain_converter()));
  }
  EXPECT_EQ(shown, Lines{"Za duża liczba wystąpień pola 650"_cp});
}

TEST(MarcReader, KindLetterComesFromTheLeader) {
  struct Row {
    const char* leader5to11;
    char kind;
  };
  // With leader/06 'z', leader/07 'x' or 'u' gives C, and 'n' or a blank gives A. A capital Z, or
  // any other type of record, falls back to the state's default, 'B' here.
  const Row rows[] = {{"nzx  22", 'C'}, {"nzu  22", 'C'}, {"nzn  22", 'A'}, {"nz   22", 'A'},
                      {"nam  22", 'B'}, {"nZx  22", 'B'}, {"ncm a22", 'B'}};
  MarcReaderState state = stateWith(plain_converter());
  state.defaultKind = 'B';
  for (const Row& row : rows) {
    // The second argument replaces leader/05 to leader/11 of the built record.
    Read r = read(marcRecord({{"001", "x1"}}, row.leader5to11), state);
    EXPECT_EQ(r.record->identifier, std::string(1, row.kind)) << row.leader5to11;
    // RecordKindLetter gives from the stored L.1 the same letter the reader put in the identifier.
    EXPECT_EQ(RecordKindLetter(*r.record, state), row.kind) << row.leader5to11;
  }
  session::my_record noLeader;
  EXPECT_EQ(RecordKindLetter(noLeader, state), 'B');
  // A 5-byte leader ends before leader/06, so its 'z' at position 4 has no effect and the default
  // applies.
  noLeader.SetValue("L.1", "0000z");
  EXPECT_EQ(RecordKindLetter(noLeader, state), 'B');
}

TEST(MarcReader, NonPositiveLengthGivesAnEmptyRecord) {
  const MarcReaderState state = stateWith(ala_to_win());
  // Texts whose first five bytes do not give a positive length, including one with leading blanks,
  // yield a record with no lines at all (not even L.1) and an empty identifier.
  for (const char* text : {"00000", "", "0", "0000", "-1234", "  526nam a2200025 i 4500\x1E\x1D"}) {
    Read r = read(text, state);
    EXPECT_TRUE(r.record->fields.empty()) << text;
    EXPECT_EQ(r.record->identifier, "") << text;
  }
}

TEST(MarcReader, LeaderNumbersAreWrittenAgain) {
  const MarcReaderState state = stateWith(plain_converter());
  struct Row {
    std::string text, leader;
  };
  // The L.1 line holds the length and base address written back as numbers, with any part of the
  // leader that is there kept in place. For "1", the length becomes 00001 and the base 00000
  // follows directly. The last row has no directory entries, so only the leader line remains.
  const Row rows[] = {
      // Not digits: read anyway, written back as numbers; a negative base reads no entries.
      {"abcdenam a22  181 i 4500", "545673nam a22-175819 i 4500"},
      {"00010nam", "00010nam00000"},
      {"1", "0000100000"},
      {"00526nam a2200025 i 4500\x1E\x1D", "00526nam a2200025 i 4500"},
  };
  for (const Row& row : rows) {
    Read r = read(row.text, state);
    EXPECT_EQ(fieldLines(*r.record), Lines{"L.1=" + row.leader}) << row.text;
    // Once the leader has been read, the default kind is set even when no field follows.
    EXPECT_EQ(r.record->identifier, "U");
  }
}

// Patches the 0-based position of a text.
std::string patched(std::string text, std::size_t pos, std::string_view with) {
  // Overwrites with.size() bytes starting at pos, so the text keeps its length as long as the
  // patch fits inside it.
  return text.replace(pos, with.size(), with);
}

TEST(MarcReader, WrongLengthsGiveTheTextsTheRulesGive) {
  const MarcReaderState state = stateWith(plain_converter());
  const std::string good = marcRecord({{"001", "abc123"}, {"245", "10\x1F" "aKot"}});
  // These checks pin the offsets the rows patch: base 00049 at leader/12 (24 + two entries +
  // terminator), and the 245 entry at 36, with its length 0008 at 39 and its start at 43. The 001
  // length sits at 27.
  ASSERT_EQ(good.substr(12, 5), "00049");
  ASSERT_EQ(good.substr(36, 7), "2450008");
  struct Row {
    const char* what;
    std::string text;
    Lines fields;
    Lines messages = {};
  };
  // The record is 65 bytes, with data from 49: 001 at 49..55 and 245 at 56..63. Cutting at 60
  // leaves the 245 only "10\x1Fa", which reads as A=1, B=0, Z=^a. A length running past the data
  // is cut at the end of the text, so the 245 keeps the terminators. Erasing the directory
  // terminator shifts the data one byte left under the same base.
  const Row rows[] = {
      {"field past the data", patched(good, 39, "9999"),
       {"001Z.1.1.1.1=abc123", "245A.1.1.1.1=1", "245B.1.1.1.1=0", "245Z.1.1.1.1=^aKot\x1E\x1D"}},
      {"directory without its terminator", std::string(good).erase(48, 1),
       {"001Z.1.1.1.1=bc123\x1E", "245A.1.1.1.1=0", "245B.1.1.1.1=\x1F", "245Z.1.1.1.1=aKot\x1E"}},
      {"base address short of the directory", patched(good, 12, "00037"), {"001Z.1.1.1.1=450008"}},
      {"entries out of range", patched(good, 12, "99999"), {},
       {"Za dużo pól - błąd struktury pliku!"_cp}},
      {"negative length", patched(good, 27, "-001"),
       {"245A.1.1.1.1=a", "245B.1.1.1.1=b", "245Z.1.1.1.1=c123\x1E"}},
      {"record cut in the data", good.substr(0, 60), {"001Z.1.1.1.1=abc123", "245A.1.1.1.1=1", "245B.1.1.1.1=0", "245Z.1.1.1.1=^a"}},
      {"record cut in the directory", good.substr(0, 40), {}},
  };
  for (const Row& row : rows) {
    Read r = read(row.text, state);
    EXPECT_EQ(fieldsOf(*r.record), row.fields) << row.what;
    EXPECT_EQ(r.messages, row.messages) << row.what;
  }
}

// A record whose directory lists the fields in their order while their data is stored in the
// order given (indexes into fields).
std::string marcRecordStoredAs(const std::vector<zuva_test::MarcField>& fields,
                               const std::vector<std::size_t>& stored) {
  // Start offsets are given out in storage order, while entries are written in field order, so
  // entry i points wherever field i's bytes landed.
  std::vector<std::size_t> start(fields.size());
  std::string data;
  for (std::size_t i : stored) {
    start[i] = data.size();
    data += fields[i].second + "\x1E";
  }
  std::string directory;
  char buf[32];
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // The length counts the field terminator; it takes four digits and the start five, as in
    // marcRecord.
    std::snprintf(buf, sizeof buf, "%04zu%05zu", fields[i].second.size() + 1, start[i]);
    directory += fields[i].first + buf;
  }
  // 24-byte leader, 12 bytes per entry and one directory terminator.
  const std::size_t base = 24 + directory.size() + 1;
  std::snprintf(buf, sizeof buf, "%05zunam a22%05zu i 4500", base + data.size() + 1, base);
  return buf + directory + "\x1E" + data + "\x1D";
}

TEST(MarcReader, ReadsFieldsAtTheirStartingPositions) {
  const std::vector<zuva_test::MarcField> fields = {{"001", "abc123"},
                                                    {"245", "10\x1F" "aKot\x1F" "cAla"},
                                                    {"650", " 4\x1F" "aKoty"},
                                                    {"650", " 4\x1F" "aPsy"}};
  const MarcReaderState state = stateWith(plain_converter());
  // The lines read from the plainly ordered record are what every storage order must reproduce.
  const Lines inOrder = fieldLines(*read(marcRecord(fields), state).record);
  for (const std::vector<std::size_t>& stored :
       {std::vector<std::size_t>{0, 1, 2, 3}, {3, 2, 1, 0}, {1, 3, 0, 2}}) {
    const std::string text = marcRecordStoredAs(fields, stored);
    // The fields come out in directory order with identical lines, so the reader has to follow
    // each entry's starting position rather than the data order.
    EXPECT_EQ(fieldLines(*read(text, state).record), inOrder) << hex(text);
  }
  EXPECT_EQ(read(marcRecordStoredAs(fields, {3, 2, 1, 0}), state).record->GetValue("245Z.1.1.1.1"),
            "^aKot ^cAla");
}

TEST(MarcReader, AnUnsoundDirectoryReadsTheFieldsBackToBack) {
  const MarcReaderState state = stateWith(plain_converter());
  // The 245 data first, then the 001 data: read back to back, each field takes the other's bytes.
  const std::string text = marcRecordStoredAs({{"001", "abc123"}, {"245", "10\x1F" "aKot"}}, {1, 0});
  // The 001 entry says length 7 at offset 8 and the 245 says length 8 at offset 0, matching the
  // data order 245, 001.
  ASSERT_EQ(text.substr(24, 24), "001000700008245000800000");
  const Lines backToBack = {"001Z.1.1.1.1=10Ko", "245A.1.1.1.1=\x1E", "245B.1.1.1.1=a",
                            "245Z.1.1.1.1=bc123"};
  struct Row {
    const char* what;
    std::string text;
  };
  // Each row spoils the directory or the record's end in a different way. Every row must fall back
  // to the same back-to-back reading, in which field lengths are taken from the data in order and
  // starting positions are ignored.
  const Row rows[] = {
      {"starting position past the data", patched(text, 43, "99999")},
      {"starting position not in digits", patched(text, 43, "0000x")},
      {"length not in digits", patched(text, 27, "001-")},
      {"base address not after the directory", patched(text, 12, "00050")},
      {"last field cut short", text.substr(0, text.size() - 2)},
  };
  for (const Row& row : rows) EXPECT_EQ(fieldsOf(*read(row.text, state).record), backToBack) << row.what;
}

// Reads every prefix from empty to the whole file under each of three converters. The only checks
// are the reader/reference agreement in read(), so any prefix must read without failing.
TEST(MarcReader, StaysInsideEveryPrefixOfARecord) {
  const std::string text = readFile(zuva_test::fixture("marc/polish_ala.mrc"));
  for (const session::converter* charset :
       {static_cast<const session::converter*>(&ala_to_win()), &plain_converter(),
        static_cast<const session::converter*>(&session::utf_to_win())})
    for (std::size_t n = 0; n <= text.size(); ++n) read(std::string(text, 0, n), stateWith(*charset));
}

// One row per letter: its bytes in the record, the letter it must read as.
struct Letter {
  // A blank-separated hex text that hex() turns into raw bytes.
  const char* bytes;
  const char* utf8;
};
const Letter kAla[] = {
    {"F1 61", "ą"}, {"E2 63", "ć"}, {"F1 65", "ę"}, {"B1", "ł"},    {"E2 6E", "ń"}, {"E2 6F", "ó"},
    {"E2 73", "ś"}, {"E2 7A", "ź"}, {"E7 7A", "ż"}, {"F1 41", "Ą"}, {"E2 43", "Ć"}, {"F1 45", "Ę"},
    {"A1", "Ł"},    {"E2 4E", "Ń"}, {"E2 4F", "Ó"}, {"E2 53", "Ś"}, {"E2 5A", "Ź"}, {"E7 5A", "Ż"},
    {"E2 65", "é"}, {"E8 75", "ü"}, {"E9 63", "č"}, {"E8 6F", "ö"},
};
const Letter kUtf8[] = {
    {"C4 85", "ą"}, {"C4 87", "ć"}, {"C4 99", "ę"}, {"C5 82", "ł"}, {"C5 84", "ń"}, {"C3 B3", "ó"},
    {"C5 9B", "ś"}, {"C5 BA", "ź"}, {"C5 BC", "ż"}, {"C4 84", "Ą"}, {"C4 86", "Ć"}, {"C4 98", "Ę"},
    {"C5 81", "Ł"}, {"C5 83", "Ń"}, {"C3 93", "Ó"}, {"C5 9A", "Ś"}, {"C5 B9", "Ź"}, {"C5 BB", "Ż"},
    {"C3 A9", "é"}, {"C3 BC", "ü"}, {"C4 8D", "č"}, {"C3 B6", "ö"},
};

// One record holds all the letters, one 650 each, so occurrence i + 1 belongs to letter i. The
// trailing x must survive, showing that nothing after the letter was consumed. The expected text
// is the letter in code page 1250.
void expectLetters(const session::converter& charset, const Letter* letters, std::size_t count) {
  std::vector<zuva_test::MarcField> fields;
  for (std::size_t i = 0; i < count; ++i)
    fields.push_back({"650", " 4\x1F" "a" + hex(letters[i].bytes) + "x"});
  Read r = read(marcRecord(fields), stateWith(charset));
  for (std::size_t i = 0; i < count; ++i)
    EXPECT_EQ(r.record->GetValue("650Z.1.1." + std::to_string(i + 1) + ".1"),
              "^a" + platform::utf8ToCp1250(letters[i].utf8) + "x")
        << letters[i].bytes;
}

TEST(MarcReader, AlaLettersReadExactly) { expectLetters(ala_to_win(), kAla, std::size(kAla)); }

TEST(MarcReader, Utf8LettersReadExactly) { expectLetters(session::utf_to_win(), kUtf8, std::size(kUtf8)); }

TEST(MarcReader, AlaEscapeCutOffAtTheEndOfAField) {
  // A converter made with 5 gives the expected text for a lone \xE2 byte.
  const session::converter cp852(5);
  // Two fields end right after an \xE2, and the 650 has an 'a' after it that it can combine with.
  Read r = read(marcRecord({{"245", "10\x1F" "aKot\xE2"}, {"500", "  \x1F" "a\xE2"}, {"650", " 4\x1F" "a\xE2" "a"}}),
                stateWith(ala_to_win()));
  // The escape never takes the terminator that follows it in the record.
  EXPECT_EQ(r.record->GetValue("245Z.1.1.1.1"), "^aKot" + cp852.Convert("\xE2"));
  EXPECT_EQ(r.record->GetValue("500Z.1.1.1.1"), "^a" + cp852.Convert("\xE2"));
  // Followed by 'a', the same byte combines into á.
  EXPECT_EQ(r.record->GetValue("650Z.1.1.1.1"), "^a" + "á"_cp);
}

// The same two records stored in ALA and in UTF-8 must give identical lines and kinds.
TEST(MarcReader, AlaAndUtf8FilesGiveTheSameFields) {
  const std::string ala = readFile(zuva_test::fixture("marc/polish_ala.mrc"));
  const std::string utf = readFile(zuva_test::fixture("marc/polish_utf8.mrc"));
  const std::vector<std::string_view> alaRecords = SplitMarcFile(ala);
  const std::vector<std::string_view> utfRecords = SplitMarcFile(utf);
  ASSERT_EQ(alaRecords.size(), 2u);
  ASSERT_EQ(utfRecords.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    Read a = read(alaRecords[i], stateWith(ala_to_win()));
    Read u = read(utfRecords[i], stateWith(session::utf_to_win()));
    EXPECT_EQ(fieldsOf(*a.record), fieldsOf(*u.record));
    EXPECT_EQ(a.record->identifier, u.record->identifier);
  }
  Read bib = read(alaRecords[0], stateWith(ala_to_win()));
  EXPECT_EQ(bib.record->GetValue("100Z.1.1.1.1"), "^aŻółkiewski, Stanisław ^d1938-"_cp);
  EXPECT_EQ(bib.record->GetValue("245Z.1.1.1.1"),
            "^aZażółć gęślą jaźń : ^bĄĆĘŁŃÓŚŹŻ ^cŁucja Ćwik."_cp);
  EXPECT_EQ(bib.record->GetValue("650Z.1.1.2.1"), "^aOrtografia");
  Read aut = read(alaRecords[1], stateWith(ala_to_win()));
  // The second record reads as kind A, and its 150 is stored under 100 with an R line, so the 1XX
  // rule covers it as well.
  EXPECT_EQ(aut.record->identifier, "A");
  EXPECT_EQ(fieldsOf(*aut.record),
            (Lines{"001Z.1.1.1.1=a0001", "100R.1.1.1.1=150", "100Z.1.1.1.1=^aŹródła historyczne"_cp}));
}

TEST(MarcReader, AFreshStateReadsAlaWith1xxUnder100AndKindU) {
  const MarcReaderState fresh;
  EXPECT_EQ(fresh.charset, &ala_to_win());
  EXPECT_FALSE(fresh.keep1xx);
  EXPECT_EQ(fresh.defaultKind, 'U');
  // Every display program slot of a fresh state starts null.
  for (const forms::script_program* p : fresh.displayPrograms) EXPECT_EQ(p, nullptr);
}

// SplitMarcFile cuts after each 0x1D and drops the line ends and stray bytes between records. Runs
// of terminators and the leading NUL with CR/LF give no empty records. An inner newline stays, and
// trailing bytes with no terminator still form a last record.
TEST(MarcFile, CutsAfterEveryRecordTerminator) {
  struct Row {
    std::string data;
    Lines records;
  };
  const Row rows[] = {
      {"", {}},
      {"abc\x1D" "def\x1D", {"abc\x1D", "def\x1D"}},
      {"abc\x1D\r\n" "def\x1D\n", {"abc\x1D", "def\x1D"}},
      {std::string("\0\r\nabc\x1D\x1D\n\x1D", 10), {"abc\x1D"}},
      {"abc\x1D" "tail", {"abc\x1D", "tail"}},
      {"abc\x1D\r\n", {"abc\x1D"}},
      {"a\nb\x1D", {"a\nb\x1D"}},
      // Records far longer than a block, after one that leaves unread bytes to carry over.
      {"ab\x1D" + std::string(5000, 'x') + "\x1D" + std::string(3000, 'y'),
       {"ab\x1D", std::string(5000, 'x') + "\x1D", std::string(3000, 'y')}},
  };
  for (const Row& row : rows) {
    Lines got;
    for (std::string_view r : SplitMarcFile(row.data)) got.emplace_back(r);
    EXPECT_EQ(got, row.records) << zuva_test::toHex(row.data);
    // Read as a stream, in blocks small enough to cut records and runs of line ends apart.
    for (std::size_t block : {1, 2, 3, 7, 1 << 20}) {
      std::istringstream in(row.data);
      // MarcRecordStream must give the same records as SplitMarcFile for every block size,
      // including records that span many blocks.
      MarcRecordStream stream(in, block);
      Lines streamed;
      for (std::string_view r; stream.Next(r);) streamed.emplace_back(r);
      // Reaching the end of the istringstream does not count as a failure.
      EXPECT_FALSE(stream.failed());
      EXPECT_EQ(streamed, row.records) << zuva_test::toHex(row.data) << " block " << block;
    }
  }
}

}  // namespace

namespace {

// Replays every saved input of the reader's fuzz target, under every compiler.
TEST(MarcReader, FuzzCorpusReplays) {
  // ZUVA_SOURCE_DIR is a build-time macro, so the corpus is read straight from the source tree.
  const std::filesystem::path dir = std::string(ZUVA_SOURCE_DIR) + "/tests/fuzz/corpus/marc";
  int files = 0;
  Lines shown;
  // Installed before any input runs, so a message that reaches the plain dialog instead of
  // RunMarcInput's hook lands in shown and fails the test.
  const platform::ScopedPlainMessageSink sink([&](const std::string& t) { shown.push_back(t); });
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string data = readFile(entry.path().string());
    // RunMarcInput must report success for each saved input.
    EXPECT_TRUE(zuva_fuzz::RunMarcInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()))
        << entry.path();
    ++files;
  }
  EXPECT_TRUE(shown.empty());  // every message went to the hook
  // std::filesystem::directory_iterator throws if the directory is missing, and this check keeps
  // an empty directory from passing silently.
  EXPECT_GT(files, 0);
}

}  // namespace
