/*
 * Checks the display markup helpers: splitting a line into text and command pieces, the byte
 * escapes used inside arguments, and reading the colour, number, factor, style, link and object
 * arguments of commands. The value-reading helpers leave their output argument unchanged when they
 * give false, which the tests check with sentinel values.
 */
#include "forms/display_markup.h"

#include <gtest/gtest.h>

using namespace forms;

namespace {

// ESC opens a command, whose letter is the byte after it, and SUB closes the command's argument.
const std::string ESC = "\x1B";
const std::string SUB = "\x1A";

// T builds a text piece and C builds a command piece with its letter and argument; letter 0 stands
// for a command that has no letter.
MarkupPiece T(std::string s) { return {false, 0, std::move(s)}; }
MarkupPiece C(char letter, std::string arg) { return {true, letter, std::move(arg)}; }

struct ParseRow {
  const char* name;
  std::string line;
  std::vector<MarkupPiece> pieces;
};

TEST(DisplayMarkupParse, TableOfLines) {
  const std::vector<ParseRow> rows = {
      {"plain text", "Tytuł & autor", {T("Tytuł & autor")}},
      {"empty line", "", {}},
      {"text command text", "a" + ESC + "CR" + SUB + "b", {T("a"), C('C', "R"), T("b")}},
      {"new line has no argument", ESC + "/" + SUB + "x", {C('/', ""), T("x")}},
      {"missing SUB runs to the end", ESC + "LA||shown text", {C('L', "A||shown text")}},
      {"two commands back to back", ESC + "SB" + SUB + ESC + "X12" + SUB,
       {C('S', "B"), C('X', "12")}},
      {"ESC at the very end", "abc" + ESC, {T("abc"), C(0, "")}},
      {"ESC directly followed by SUB", ESC + SUB + "z", {C(0, ""), T("z")}},
      {"unknown letter kept for the renderer", ESC + "Qxyz" + SUB, {C('Q', "xyz")}},
      {"raw escapes inside an argument", ESC + "Ia||" + ESC + "\x01" + ESC + "\x05" + SUB,
       {C('I', "a||" + ESC + "\x01" + ESC + "\x05")}},
  };
  for (const ParseRow& r : rows) EXPECT_EQ(ParseMarkupLine(r.line), r.pieces) << r.name;
}

// Each ESC followed by a byte from 1 to 5 gives one of the bytes that may not appear raw in a
// line.
TEST(DisplayMarkupEscapes, EachEscapeGivesItsByte) {
  struct Row {
    std::string in, out;
  };
  const std::vector<Row> rows = {
      {ESC + "\x01", std::string(1, '\0')}, {ESC + "\x02", "\x1A"}, {ESC + "\x03", "\x1B"},
      {ESC + "\x04", "\x0D"},               {ESC + "\x05", "|"},
      // ordinary bytes after the last escape are kept, however few
      {"ab" + ESC + "\x02" + "x", "ab\x1Ax"},
      // a byte outside the table stands for itself; a lone ESC at the end is dropped
      {ESC + "Z", "Z"}, {"q" + ESC, "q"}, {"", ""},
  };
  for (const Row& r : rows) EXPECT_EQ(UnescapeMarkupBytes(r.in), r.out) << r.in;
}

TEST(DisplayMarkupEscapes, EveryByteSurvivesARoundTrip) {
  std::string all;
  for (int i = 0; i < 256; ++i) all.push_back(char(i));
  const std::string escaped = EscapeMarkupBytes(all);
  // The escaped form holds no NUL, SUB, CR or '|', so any byte string can sit in a command
  // argument; ESC itself may still appear in it, as the escape lead.
  for (char c : std::string("\x00\x1A\x0D|", 4)) EXPECT_EQ(escaped.find(c), std::string::npos);
  EXPECT_EQ(UnescapeMarkupBytes(escaped), all);
}

TEST(DisplayMarkupArguments, Colours) {
  struct Row {
    std::string arg;
    bool changes;
    std::uint32_t colour;
  };
  // A '$' value is read as hex of at most six digits, and the letter names give values with blue
  // in the high byte and red in the low byte, so "R" and "$FF" give the same value. Names are
  // uppercase only, so "b" is refused.
  const std::vector<Row> rows = {
      {"$FF", true, 0x0000FF},     {"$00ff00", true, 0x00FF00}, {"0", true, 0},
      {"B", true, 0xFF0000},       {"Blue", true, 0xFF0000},    {"G", true, 0x008000},
      {"L", true, 0x00FF00},       {"R", true, 0x0000FF},       {"Y", true, 0x00FFFF},
      {"x", false, 0},             {"", false, 0},              {"$", false, 0},
      {"$GG", false, 0},           {"$123456789", false, 0},    {"b", false, 0},
  };
  for (const Row& r : rows) {
    // The sentinel shows that a refused argument leaves the colour as it was.
    std::uint32_t c = 0xABCDEF;
    EXPECT_EQ(ParseMarkupColour(r.arg, c), r.changes) << r.arg;
    EXPECT_EQ(c, r.changes ? r.colour : 0xABCDEFu) << r.arg;
  }
}

TEST(DisplayMarkupArguments, IntegersAndFactors) {
  struct IntRow {
    std::string arg;
    bool ok;
    int value;
  };
  // A leading sign or space is allowed but a trailing space is not, '$' reads hex, and a value too
  // large for int is refused.
  for (const IntRow& r : std::vector<IntRow>{{"12", true, 12},
                                             {" -7", true, -7},
                                             {"+3", true, 3},
                                             {"$10", true, 16},
                                             {"", false, 0},
                                             {"12a", false, 0},
                                             {"1 ", false, 0},
                                             {"-", false, 0},
                                             {"99999999999", false, 0}}) {
    int v = -1;
    EXPECT_EQ(ParseMarkupInteger(r.arg, v), r.ok) << r.arg;
    if (r.ok) {
      EXPECT_EQ(v, r.value) << r.arg;
    }
  }
  struct FactorRow {
    std::string arg;
    bool ok;
    double value;
  };
  // Only positive decimals with a point are taken: a comma, zero, a negative number or an exponent
  // is refused, and the factor stays 1.0.
  for (const FactorRow& r : std::vector<FactorRow>{{"2", true, 2.0},
                                                   {"1.5", true, 1.5},
                                                   {".5", true, 0.5},
                                                   {"1,5", false, 0},
                                                   {"0", false, 0},
                                                   {"-1", false, 0},
                                                   {"abc", false, 0},
                                                   {"", false, 0},
                                                   {"1e3", false, 0}}) {
    double f = 1.0;
    EXPECT_EQ(ParseMarkupFactor(r.arg, f), r.ok) << r.arg;
    EXPECT_DOUBLE_EQ(f, r.ok ? r.value : 1.0) << r.arg;
  }
}

TEST(DisplayMarkupArguments, StylesLinksAndObjects) {
  EXPECT_EQ(ParseMarkupStyle(""), (MarkupStyle{false, false}));
  EXPECT_EQ(ParseMarkupStyle("BI"), (MarkupStyle{true, true}));
  EXPECT_EQ(ParseMarkupStyle("xI"), (MarkupStyle{false, true}));

  MarkupLink l = SplitMarkupLink("JPG 12||zobacz");
  EXPECT_EQ(l.action, "JPG 12");
  EXPECT_EQ(l.shown, "zobacz");
  // Without "||", the whole argument is the action and the text after the first '|' is what is
  // shown.
  l = SplitMarkupLink("Autorzy|Mickiewicz|Adam");
  EXPECT_EQ(l.action, "Autorzy|Mickiewicz|Adam");
  EXPECT_EQ(l.shown, "Mickiewicz|Adam");
  l = SplitMarkupLink("powiazania");
  EXPECT_EQ(l.action, "powiazania");
  EXPECT_EQ(l.shown, "powiazania");

  MarkupObject o = SplitMarkupObject("kolekcja|7||kolekcja.bmp", true);
  EXPECT_EQ(o.action, "kolekcja|7");
  EXPECT_EQ(o.data, "kolekcja.bmp");
  o = SplitMarkupObject("foto.bmp", true);
  EXPECT_EQ(o.action, "foto.bmp");
  // With false, nothing is split and the whole argument is the data.
  o = SplitMarkupObject("rawbytes", false);
  EXPECT_EQ(o.action, "");
  EXPECT_EQ(o.data, "rawbytes");
}

}  // namespace
