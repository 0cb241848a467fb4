/*
 * Checks the session text helpers table by table: each test lists inputs beside the results it
 * expects and loops over them, so a new case is one more row. SplitOff and SplitOffTrim consume
 * the string passed to them, so one variable is cut again and again until it is empty. The
 * bar-list, cut and pair tests cover the same splitting under different rules for a trailing bar,
 * a missing separator and blanks. Failure messages carry the input and the options, so a failing
 * row can be told from the rest.
 */
#include "session/text_utils.h"

#include <QDate>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage.h"

using namespace platform::literals;
using namespace session;

namespace {

TEST(TextUtils, TrimAndSplit) {
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  // TrimBlanks takes off spaces only, so tabs at either end stay.
  EXPECT_EQ(TrimBlanks("\ta\t"), "\ta\t");
  EXPECT_EQ(TrimBlanks("   "), "");

  // Each call returns the trimmed piece before the first separator and leaves the untrimmed rest
  // in t, so three calls empty it.
  std::string t = " a | b |c";
  EXPECT_EQ(SplitOff(t, "|"), "a");
  EXPECT_EQ(t, " b |c");
  EXPECT_EQ(SplitOff(t, "|"), "b");
  EXPECT_EQ(SplitOff(t, "|"), "c");
  EXPECT_EQ(t, "");

  // With no separator present, the whole text, trimmed, is returned and the string is emptied.
  std::string u = "  whole text ";
  EXPECT_EQ(SplitOff(u, ";"), "whole text");
  EXPECT_EQ(u, "");

  // A two-byte separator is matched and removed as a whole, so none of it stays on the rest.
  std::string w = "ab||cd";
  EXPECT_EQ(SplitOff(w, "||"), "ab");
  EXPECT_EQ(w, "cd");

  // opts picks the ends of the piece to trim: empty trims neither, L the left, R the right, LR
  // both; the rest after ';' is the same every time.
  struct Row { std::string opts, piece; };
  for (const Row& r : std::vector<Row>{{"", "  x  "}, {"L", "x  "}, {"R", "  x"}, {"LR", "x"}}) {
    std::string v = "  x  ;rest";
    EXPECT_EQ(SplitOffTrim(v, ";", r.opts), r.piece) << r.opts;
    EXPECT_EQ(v, "rest");
  }

  // The separator goes in only between two non-empty parts, so an empty side yields the other side
  // alone.
  EXPECT_EQ(JoinNonEmpty("a", ", ", "b"), "a, b");
  EXPECT_EQ(JoinNonEmpty("", ", ", "b"), "b");
  EXPECT_EQ(JoinNonEmpty("a", ", ", ""), "a");
  EXPECT_EQ(JoinNonEmpty("", ", ", ""), "");
}

// The trims and case changes the libraries share: each blank set takes off its own bytes only,
// and ASCII case changes leave the Polish letters of CP1250 alone where the system's upper-casing
// changes them.
TEST(TextUtils, TrimAndCaseFamily) {
  // both, left and right are the results expected from Trim (and TrimView), TrimLeft and TrimRight
  // for the same text and blank set.
  struct Row {
    std::string text;
    Blanks blanks;
    std::string both, left, right;
  };
  // Each set is also given outer bytes it does not cover: Space stops at tabs, SpaceOrTab at
  // newlines, so '\n a\n ' loses only its last space.
  const std::vector<Row> rows = {
      {"  a b  ", Blanks::Space, "a b", "a b  ", "  a b"},
      {"\t a \t", Blanks::Space, "\t a \t", "\t a \t", "\t a \t"},
      {"\t a \t", Blanks::SpaceOrTab, "a", "a \t", "\t a"},
      {"\n a\n ", Blanks::SpaceOrTab, "\n a\n", "\n a\n ", "\n a\n"},
      {"\n a\n ", Blanks::SpaceOrNewline, "a", "a\n ", "\n a"},
      {"\r\x01 a\x1b ", Blanks::Controls, "a", "a\x1b ", "\r\x01 a"},
      {"\xA0" "a\xA0", Blanks::Controls, "\xA0" "a\xA0", "\xA0" "a\xA0", "\xA0" "a\xA0"},  // no-break space stays
      {"   ", Blanks::Space, "", "", ""},
      {"", Blanks::Controls, "", "", ""},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(Trim(r.text, r.blanks), r.both);
    EXPECT_EQ(TrimView(r.text, r.blanks), r.both);
    EXPECT_EQ(TrimLeft(r.text, r.blanks), r.left);
    EXPECT_EQ(TrimRight(r.text, r.blanks), r.right);
  }
  // UpperAscii and LowerAscii change only the letters a to z and A to Z, so every Polish letter
  // keeps its case, while UpperCp1250 raises those too; digits stay in all three.
  const std::string polish = "Zażółć gęślą jaźń ŁÓDŹ 1a"_cp;
  EXPECT_EQ(UpperAscii(polish), "ZAżółć GęśLą JAźń ŁÓDŹ 1A"_cp);
  EXPECT_EQ(LowerAscii(polish), "zażółć gęślą jaźń ŁÓdŹ 1a"_cp);
  EXPECT_EQ(UpperAscii('q'), 'Q');
  EXPECT_EQ(UpperAscii('\xB9'), '\xB9');  // ą
  EXPECT_EQ(UpperCp1250(polish), "ZAŻÓŁĆ GĘŚLĄ JAŹŃ ŁÓDŹ 1A"_cp);
}

TEST(TextUtils, BarLists) {
  using Pieces = std::vector<std::string>;
  struct Row {
    std::string text;
    BarList kind;
    BarTrim trim;
    Pieces pieces;
  };
  // Pieces treats each bar as a separator, so n bars give n+1 pieces, the last maybe empty;
  // Terminated treats each bar as ending a piece, so a trailing bar adds nothing and empty text
  // gives no pieces.
  const BarList P = BarList::Pieces, T = BarList::Terminated;
  // Blanks trims spaces from every piece, so a last piece of two spaces becomes empty.
  const BarTrim keep = BarTrim::Keep, blanks = BarTrim::Blanks;
  const std::vector<Row> rows = {
      {"", P, keep, {""}},
      {"", T, keep, {}},
      {"a", P, keep, {"a"}},
      {"a", T, keep, {"a"}},
      {"a|b|", P, keep, {"a", "b", ""}},
      {"a|b|", T, keep, {"a", "b"}},
      {"a|b", T, keep, {"a", "b"}},  // the last bar may be missing
      {"|", P, keep, {"", ""}},
      {"|", T, keep, {""}},
      {"a||b||", T, keep, {"a", "", "b", ""}},
      {" a | b |", T, keep, {" a ", " b "}},
      {" a | b |", T, blanks, {"a", "b"}},
      {" a | b |  ", P, blanks, {"a", "b", ""}},
      {"\ta\t|", T, blanks, {"\ta\t"}},  // blanks only
  };
  for (const Row& r : rows)
    EXPECT_EQ(SplitBars(r.text, r.kind, r.trim), r.pieces)
        << '"' << r.text << "\" " << (r.kind == P ? "Pieces" : "Terminated") << (r.trim == blanks ? " trimmed" : "");

  using Pair = std::pair<std::string, std::string>;
  // SplitAtBar cuts at the first bar only, keeps blanks, and gives an empty second half when no
  // bar is found.
  EXPECT_EQ(SplitAtBar(" a | b|c "), (Pair{" a ", " b|c "}));
  EXPECT_EQ(SplitAtBar("a|"), (Pair{"a", ""}));
  EXPECT_EQ(SplitAtBar("|"), (Pair{"", ""}));
  EXPECT_EQ(SplitAtBar(" a "), (Pair{" a ", ""}));

  // CutAt tells a missing separator from an empty rest, which SplitAtBar does not.
  struct CutRow {
    std::string text, separator;
    std::optional<Pair> cut;
  };
  // nullopt means the separator is absent, also in empty text; 'a|b||c' cut at '||' gives 'a|b'
  // and 'c', since a single bar does not match.
  const std::vector<CutRow> cuts = {
      {" a | b|c ", "|", Pair{" a ", " b|c "}},
      {"a|", "|", Pair{"a", ""}},
      {"|a", "|", Pair{"", "a"}},
      {"a", "|", std::nullopt},
      {"", "|", std::nullopt},
      {"a|b||c", "||", Pair{"a|b", "c"}},
      {"a|b", "||", std::nullopt},
  };
  for (const CutRow& r : cuts) EXPECT_EQ(CutAt(r.text, r.separator), r.cut) << '"' << r.text << "\" at " << r.separator;

  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct PairRow {
    std::string text;
    BarTrim trim;
    LoneName lone;
    Pairs pairs;
  };
  // EmptyValue pairs a trailing name with an empty value; Dropped keeps such a name only when its
  // bar follows, as 'a|1|b|' shows.
  const LoneName empty = LoneName::EmptyValue, dropped = LoneName::Dropped;
  const std::vector<PairRow> pairRows = {
      {"a|1|b|2|", keep, empty, {{"a", "1"}, {"b", "2"}}},
      {"a|1|b|2", keep, empty, {{"a", "1"}, {"b", "2"}}},  // the last value's bar may be missing
      {"a|1|b|2", keep, dropped, {{"a", "1"}, {"b", "2"}}},
      {"a|1|b", keep, empty, {{"a", "1"}, {"b", ""}}},
      {"a|1|b", keep, dropped, {{"a", "1"}}},  // a name without its bar is no pair
      {"a|1|b|", keep, dropped, {{"a", "1"}, {"b", ""}}},
      {"a", keep, dropped, {}},
      {" a | 1 |", blanks, empty, {{"a", "1"}}},
      {" a | 1 |", keep, empty, {{" a ", " 1 "}}},
      {" a | 1 | ", blanks, dropped, {{"a", "1"}}},
      {"", keep, empty, {}},
      {"", keep, dropped, {}},
  };
  for (const PairRow& r : pairRows)
    EXPECT_EQ(BarPairs(r.text, r.trim, r.lone), r.pairs)
        << '"' << r.text << '"' << (r.trim == blanks ? " trimmed" : "") << (r.lone == dropped ? " dropping" : "");
}

TEST(TextUtils, WildMatch) {
  struct Row { std::string text, pattern; bool match; };
  // '*' matches any run, even empty, '?' exactly one byte, and a backslash makes the next one
  // literal, while a trailing backslash matches itself; matching is case-sensitive and must cover
  // the whole text, so '*abd' must retry past the first 'ab' of 'abcabd', and '24?' fails on
  // '2451'.
  const std::vector<Row> rows = {
      {"*", "\\*", true},     {"a", "\\*", false},   {"", "\\*", false},
      {"", "?", false},       {"a", "?", true},      {"", "*", true},
      {"abc", "a*c", true},   {"abc", "a*b", false}, {"ABC", "abc", false},
      {"a\\", "a\\", true},   {"200a", "2*", true},  {"x?y", "x\\?y", true},
      {"xay", "x\\?y", false}, {"aXbXc", "*X*X*", true}, {"aaab", "*a?b", true},
      {"abcabd", "*abd", true}, {"245", "24?", true}, {"2451", "24?", false},
  };
  for (const auto& r : rows) EXPECT_EQ(WildMatch(r.text, r.pattern), r.match) << r.text << " ~ " << r.pattern;
}

TEST(TextUtils, Masks) {
  // Each A takes the next input byte and other mask bytes are copied; output stops at the first A
  // with no input left, so '1234' keeps the '-' after '34' and empty input keeps only '('.
  EXPECT_EQ(ApplyMask("123456", "AA-AA-AA"), "12-34-56");
  EXPECT_EQ(ApplyMask("1234", "AA-AA-AA"), "12-34-");
  EXPECT_EQ(ApplyMask("123456", "A\\A"), "13");
  EXPECT_EQ(ApplyMask("", "(AA)"), "(");
  // ApplyMaskRight walks mask and input from their ends: '1234' fills the last four A's and keeps
  // the '-' before them, and 'A\\A' on '12345' gives '35'.
  EXPECT_EQ(ApplyMaskRight("123456", "AA-AA-AA"), "12-34-56");
  EXPECT_EQ(ApplyMaskRight("1234", "AA-AA-AA"), "-12-34");
  EXPECT_EQ(ApplyMaskRight("12345", "A\\A"), "35");
}

TEST(TextUtils, DatesAndPercentEncoding) {
  EXPECT_EQ(DateAfterDays(0), QDate::currentDate().toString("yyyyMMdd").toStdString());
  EXPECT_EQ(DateAfterDays(14), QDate::currentDate().addDays(14).toString("yyyyMMdd").toStdString());
  // PercentEncode keeps ASCII letters and digits and writes each other byte as '%' and two
  // upper-case hex digits.
  EXPECT_EQ(PercentEncode("a b"), "a%20b");
  EXPECT_EQ(PercentEncode("ą"_cp), "%B9");
  EXPECT_EQ(PercentEncode("Az09&="), "Az09%26%3D");
}

TEST(TextUtils, TildeEscapes) {
  struct Row { std::string in, out; };
  // A tilde at the end or an escape cut short yields nothing, as 'ab~', 'x~:' and '~0' show, and
  // '~x' gives plain 'x'.
  const std::vector<Row> rows = {
      {"~:a", "ä"_cp},   {"~0e", "é"_cp}, {"~x", "x"},       {"ab~", "ab"},
      {"~9C", "Ç"_cp},   {"~:i", "ő"_cp}, {"~^Gx", "Ax"},   {"~^z", ""},
      {"~5zab", "ab"},   {"a~D", "a\""},  {"~0", ""},       {"x~:", "x"},
      {"~~", ""},        {"M~:uller", "Müller"_cp}, {"~0q", ""}, {"~:A~:O", "ÄÖ"_cp},
  };
  for (const auto& r : rows) EXPECT_EQ(DecodeTildeEscapes(r.in), r.out) << r.in;
}

TEST(TextUtils, CompressRanges) {
  struct Row { std::string in, out; };
  // Entries that differ only in one number rising by one fold into 'first - last', whatever their
  // input order; leading zeros go only in folded ranges ('A01;A03' stays), empty entries vanish,
  // and each entry ends with the separator.
  const std::vector<Row> rows = {
      {"inw 1;inw 2;inw 3;inw 5", "inw 1 - inw 3;inw 5;"},
      {"A01;A02;A03", "A1 - A3;"},
      {"A01;A03", "A01;A03;"},
      {"x;;y", "x;y;"},
      {"", ""},
      {"12/1;12/2;13/1", "12/1 - 12/2;13/1;"},
      {"3;1;2", "1 - 3;"},
      {"K.1 s.7;K.2 s.7", "K.1 s.7 - K.2 s.7;"},
  };
  for (const auto& r : rows) EXPECT_EQ(CompressRanges(r.in, ";"), r.out) << r.in;
}

}  // namespace
