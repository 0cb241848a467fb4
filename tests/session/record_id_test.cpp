// Record identifiers: the base-75 form, the conversions of each database kind (round trips,
// largest numbers, bad input) and the item layout of index entries.
#include "session/record_id.h"

#include <gtest/gtest.h>

#include <limits>

using namespace session;

namespace {

// The largest 32-bit id, used as the upper limit in each kind's rows.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

struct Base75Row {
  std::int64_t number;
  const char* text;
};

}  // namespace

// Each form is right-aligned in five characters. The rows hold the last value of each width and
// the first of the next (74/75 and 6824/6825).
TEST(Base75, EncodesAndDecodesBack) {
  const Base75Row rows[] = {
      {0, "    0"},       {1, "    1"},       {74, "    z"},        {75, "   !0"},
      {6824, "   zz"},    {6825, "  !00"},    {123456, "  5g6"},   {2147483647, "ca8aF"},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(EncodeBase75(r.number), r.text) << r.number;
    EXPECT_EQ(DecodeBase75(r.text), r.number) << r.text;
  }
  // Every number round-trips, across each boundary where the form grows by a character.
  for (std::int64_t n = 0; n < 600000; n += (n < 20000 ? 1 : 97)) {
    const std::string text = EncodeBase75(n);
    ASSERT_EQ(text.size(), 5u) << n;
    ASSERT_EQ(DecodeBase75(text), n) << n;
  }
}

// EncodeBase75 refuses, with "", any number needing a sixth character and any negative one.
// DecodeBase75 refuses any value above the 32-bit maximum, which "ca8aF" encodes; "ca8aG" is one
// more.
TEST(Base75, FiveCharactersReachPast32BitsAndAreCutThere) {
  EXPECT_EQ(EncodeBase75(2886138074), "zzzzz");  // the largest five-character form
  EXPECT_EQ(EncodeBase75(2886138075), "");       // would need six
  EXPECT_EQ(EncodeBase75(-1), "");
  EXPECT_EQ(DecodeBase75("zzzzz"), std::nullopt);  // beyond the protocol's integers
  EXPECT_EQ(DecodeBase75("ca8aG"), std::nullopt);  // 2^31
}

// Refused texts include empty or blank text, gaps inside or after digits, six characters, and
// characters below '0' or above 'z'. Shorter valid forms still decode.
TEST(Base75, BadTextIsAConversionError) {
  for (const char* bad : {"", "     ", " ", "!", "  ! ", "a b", "!00000", "\x1f" "0", "0~", "\x7f"})
    EXPECT_EQ(DecodeBase75(bad), std::nullopt) << '"' << bad << '"';
  EXPECT_EQ(DecodeBase75("z"), 74);   // one character stays valid
  EXPECT_EQ(DecodeBase75("0"), 0);
  EXPECT_EQ(DecodeBase75("   !0"), 75);
}

// The value runs from "rekordy=" to the next "&" or the end, and is cut to 255 characters. With no
// such key, the result is "".
TEST(RecordKindLetters, ReadsAtMost255CharactersUpToTheNextAmpersand) {
  EXPECT_EQ(RecordKindLetters("ZUVA3&wersja=1&rekordy=AB&formularze=A|x|"), "AB");
  EXPECT_EQ(RecordKindLetters("ZUVA3&rekordy=ABC"), "ABC");
  EXPECT_EQ(RecordKindLetters("ZUVA3&wersja=1"), "");
  EXPECT_EQ(RecordKindLetters("ZUVA3&rekordy=" + std::string(300, 'Q')).size(), 255u);
}

// Only an exact upper-case "ZUVA1", "ZUVA2" or "ZUVA3" prefix is recognised.
TEST(DatabaseKind, ComesFromTheFirstFiveCharacters) {
  EXPECT_EQ(DatabaseKindOf("ZUVA1&x=1"), DatabaseKind::Zuva1);
  EXPECT_EQ(DatabaseKindOf("ZUVA2"), DatabaseKind::Zuva2);
  EXPECT_EQ(DatabaseKindOf("ZUVA3&struktura="), DatabaseKind::Zuva3);
  EXPECT_EQ(DatabaseKindOf("ZUVA4"), std::nullopt);
  EXPECT_EQ(DatabaseKindOf("zuva1"), std::nullopt);
  EXPECT_EQ(DatabaseKindOf(""), std::nullopt);
}

namespace {

struct IdRow {
  DatabaseKind kind;
  const char* letters;
  std::int32_t id;
  const char* recordNumber;
  const char* display;
};

}  // namespace

// ZUVA1 writes the decimal id right-aligned in ten characters and displays it trimmed. ZUVA2 and
// ZUVA3 split the id into number*letterCount+letterIndex. With "AB", 7 is 3*2+1, giving "B" and 3,
// and 150 is 75*2+0, giving "A" and 75. ZUVA2 writes the number in five-character base 75 and
// displays it in decimal. ZUVA3 writes it in decimal for both forms.
TEST(RecordIds, EveryFormRoundTrips) {
  using K = DatabaseKind;
  const IdRow rows[] = {
      {K::Zuva1, "AB", 42, "        42", "42"},
      {K::Zuva1, "AB", 1, "         1", "1"},
      {K::Zuva1, "", kMax, "2147483647", "2147483647"},
      {K::Zuva2, "AB", 7, "B    3", "B3"},
      {K::Zuva2, "AB", 1, "B    0", "B0"},
      {K::Zuva2, "AB", 150, "A   !0", "A75"},
      {K::Zuva2, "ABC", 3 * 123456 + 2, "C  5g6", "C123456"},
      {K::Zuva3, "AB", 7, "B3", "B3"},
      {K::Zuva3, "AB", 26, "A13", "A13"},
      {K::Zuva3, "AB", kMax, "B1073741823", "B1073741823"},
      {K::Zuva3, "A", kMax, "A2147483647", "A2147483647"},
  };
  for (const auto& r : rows) {
    const RecordIds ids(r.kind, r.letters);
    SCOPED_TRACE(std::string(r.recordNumber));
    EXPECT_EQ(ids.IdToRecordNumber(r.id), r.recordNumber);
    EXPECT_EQ(ids.RecordNumberToId(r.recordNumber), r.id);
    EXPECT_EQ(ids.RecordNumberToDisplay(r.recordNumber), r.display);
    EXPECT_EQ(ids.DisplayToRecordNumber(r.display), r.recordNumber);
  }
  // The largest ZUVA2 id: letter B, number 1073741823 in base 75.
  const RecordIds zuva2(DatabaseKind::Zuva2, "AB");
  // kMax is odd, so with two letters it takes index 1 ('B') and the number kMax/2.
  const std::string largest = zuva2.IdToRecordNumber(kMax);
  EXPECT_EQ(largest, "B" + EncodeBase75(kMax / 2));
  EXPECT_EQ(zuva2.RecordNumberToId(largest), kMax);
  EXPECT_EQ(zuva2.DisplayToRecordNumber(zuva2.RecordNumberToDisplay(largest)), largest);
}

TEST(RecordIds, BadInputGivesTheConversionErrorOfEachFunction) {
  const RecordIds z1(DatabaseKind::Zuva1, "AB");
  const RecordIds z2(DatabaseKind::Zuva2, "AB");
  const RecordIds z3(DatabaseKind::Zuva3, "AB");
  const RecordIds noLetters(DatabaseKind::Zuva3, "");

  struct ToId {
    const RecordIds* ids;
    const char* recordNumber;
  };
  const ToId zeroIds[] = {
      {&z1, ""},           {&z1, "     "},       {&z1, "  12x"},         {&z1, "9999999999"},
      {&z1, "2147483648"}, {&z1, "-5"},          {&z2, "C    3"},        {&z2, "A"},
      {&z2, "A     "},     {&z2, "Azzzzz"},      {&z2, "A ~"},           {&z3, "X5"},
      {&z3, "A"},          {&z3, "A12x"},        {&z3, "A2147483648"},   {&z3, "B1073741824"},
      {&noLetters, "A1"},
  };
  // Any failure gives id 0, including an overflow in number*letterCount+letterIndex. With "AB",
  // "B1073741824" gives 2*1073741824+1, which is past 32 bits.
  for (const auto& r : zeroIds) EXPECT_EQ(r.ids->RecordNumberToId(r.recordNumber), 0) << '"' << r.recordNumber << '"';
  // A ZUVA3 number that fits in 32 bits can still make an id that does not.
  EXPECT_EQ(z3.RecordNumberToId("A2147483647"), 0);

  // Negative ids give "" for every kind. Zero gives ZUVA1 a form but ZUVA2 nothing. With no
  // letters, ZUVA3 cannot form a number.
  EXPECT_EQ(z1.IdToRecordNumber(-1), "");
  EXPECT_EQ(z1.IdToRecordNumber(0), "         0");
  EXPECT_EQ(z2.IdToRecordNumber(0), "");
  EXPECT_EQ(z3.IdToRecordNumber(-7), "");
  EXPECT_EQ(noLetters.IdToRecordNumber(7), "");

  for (const char* bad : {"A", "A     ", "", "Azzzzz", "A!"}) EXPECT_EQ(z2.RecordNumberToDisplay(bad), "") << bad;
  // Display text that is bad or too large gives "     1" rather than "".
  for (const char* bad : {"A", "", "Axy", "A-3", "A99999999999", "A2147483648"})
    EXPECT_EQ(z2.DisplayToRecordNumber(bad), "     1") << bad;

  // ZUVA3 forms are the same for storage and display, so both directions return the text as given.
  EXPECT_EQ(z1.DisplayToRecordNumber("12345678901"), "12345678901");  // longer than the form: unchanged
  EXPECT_EQ(z1.RecordNumberToDisplay("        42"), "42");
  EXPECT_EQ(z3.RecordNumberToDisplay("Q7"), "Q7");
  EXPECT_EQ(z3.DisplayToRecordNumber("Q7"), "Q7");
}

TEST(DataItemPosition, FollowsTheIndexCodeModulo128) {
  const std::pair<int, int> rows[] = {
      {1, 7},  {13, 7},  {16, 7},  {17, 7},  {21, 7},  {2, 6},   {3, 6},   {18, 6},  {4, 5},
      {7, 5},  {6, 14},  {9, 4},   {41, 4},  {42, 4},  {15, 9},  {19, 8},  {70, 8},  {40, 3},
      {50, 3}, {51, 3},  {52, 3},  {53, 3},  {82, 3},  {99, 3},  {80, 12}, {81, 10}, {129, 7},
      {149, 7}, {227, 3}, {5, -1}, {0, -1},  {100, -1}, {200, -1}, {255, -1},
  };
  // The code is taken modulo 128, so 129, 149 and 227 behave like 1, 21 and 99. Codes without a
  // position give -1 here.
  for (const auto& [code, item] : rows) EXPECT_EQ(DataItemPosition(code, -1), item) << code;
}

TEST(DisplayKey, TakesTheRecordNumberItemOfEachIndexCode) {
  auto entry = [](std::int32_t code) {
    TZuvaRecord e;
    e.code = code;
    e.items = {"key", "        42/000100", "3rd", "4th"};
    return e;
  };
  const RecordIds z1(DatabaseKind::Zuva1, "AB");
  const std::pair<int, std::string> rows[] = {
      {1, "        42/000100"}, {2, "        42/000100"}, {4, "        42/000100"}, {40, "        42/000100"},
      {82, "        42/000100"}, {6, "        42"},        {7, "        42"},        {13, "        42"},
      {15, "3rd"},             {16, "4th"},               {21, "        42/0001003rd"},
      {5, ""},                 {22, ""},                  {129, ""},
  };
  // Most codes give the second item whole. Codes 6, 7 and 13 keep it up to "/", 15 and 16 take the
  // third and fourth items, and 21 joins the second and third. Codes with no key, and a null
  // entry, give "".
  for (const auto& [code, key] : rows) {
    const TZuvaRecord e = entry(code);
    EXPECT_EQ(z1.DisplayKey(&e), key) << code;
  }
  EXPECT_EQ(z1.DisplayKey(nullptr), "");

  // The result set's entries hold a record number of the form's own length.
  struct SetRow {
    DatabaseKind kind;
    const char* item2;
    const char* key;
  };
  const SetRow setRows[] = {
      {DatabaseKind::Zuva1, "        42", "        42"}, {DatabaseKind::Zuva1, "42", ""},
      {DatabaseKind::Zuva2, "A   !0", "A   !0"},         {DatabaseKind::Zuva2, "A75", ""},
      {DatabaseKind::Zuva3, "A75", "A75"},               {DatabaseKind::Zuva3, "A   !0", "A   !0"},
  };
  // For code 99, the second item is taken only at the kind's own record-number length. That is ten
  // characters for ZUVA1 and six for ZUVA2, while ZUVA3 accepts both widths tested.
  for (const auto& r : setRows) {
    TZuvaRecord e;
    e.code = 99;
    e.items = {"000001", r.item2, "opis"};
    EXPECT_EQ(RecordIds(r.kind, "AB").DisplayKey(&e), r.key) << r.item2;
  }
}

// Splits on '\r' and appends to the list without clearing it. A trailing separator or empty text
// still adds an empty last piece.
TEST(SplitLines, AppendsEveryPieceIncludingTheLast) {
  std::vector<std::string> list{"before"};
  SplitLines(list, "a\rb\r");
  EXPECT_EQ(list, (std::vector<std::string>{"before", "a", "b", ""}));
  list.clear();
  SplitLines(list, "");
  EXPECT_EQ(list, (std::vector<std::string>{""}));
  list.clear();
  SplitLines(list, "\r\rx");
  EXPECT_EQ(list, (std::vector<std::string>{"", "", "x"}));
}
