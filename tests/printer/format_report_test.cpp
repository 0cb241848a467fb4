// Formatted report text: directives, paragraphs and the joining of lines, read without widgets.
#include "printer/format_report.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

namespace printer {
// Lets gtest print a failing run as its CP1250 text in UTF-8, then its bold and italic flags and
// point size, so that mismatched run lists can be read.
void PrintTo(const FormatRun& r, std::ostream* os) {
  *os << "{\"" << platform::cp1250ToUtf8(r.text) << "\" b" << r.bold << " i" << r.italic << " " << r.pointSize << "}";
}
}  // namespace printer

using namespace printer;
using platform::literals::operator""_cp;

namespace {

// Builds an expected run; the size of 0 matches a run that comes before any font directive has set
// a size.
FormatRun run(const std::string& text, bool bold = false, bool italic = false, int size = 0) {
  FormatRun r;
  r.text = text;
  r.bold = bold;
  r.italic = italic;
  r.pointSize = size;
  return r;
}

}  // namespace

// Each line after the first is joined with a leading blank. So " o zaległości" takes bold and 12
// from the directive before it, and "-B" clears bold but keeps 12. "+I+B-B 1 4" leaves only italic
// with size 14, and "-I 0" clears italic and keeps 14.
TEST(FormatReport, FontDirectivesStyleTheTextThatFollows) {
  const FormatText t = ReadFormatText({
      "Zawiadomienie",
      "[CZCIONKA +B 12]",
      "o zaległości"_cp,
      "[CZCIONKA -B]",
      "w zwrocie",
      "[CZCIONKA +I+B-B 1 4]",  // tested in order: bold on, then off; the digits make 14
      "książek"_cp,
      "[CZCIONKA -I 0]",        // 0 keeps the size
      "do dnia",
  });
  EXPECT_TRUE(t.error.empty());
  ASSERT_EQ(t.paragraphs.size(), 1u);
  EXPECT_EQ(t.paragraphs[0].runs,
            (std::vector<FormatRun>{run("Zawiadomienie"), run(" o zaległości"_cp, true, false, 12),
                                    run(" w zwrocie", false, false, 12), run(" książek"_cp, false, true, 14),
                                    run(" do dnia", false, false, 14)}));
}

// The first paragraph directive only sets the indents, and the next two start new paragraphs,
// which gives three paragraphs. In the second one, "\x08" joins ", godz. 18" to the line before,
// and the empty line that follows leaves the trailing blank in "godz. 18 ".
TEST(FormatReport, ParagraphsJoinTheirLinesAndTakeTheirIndents) {
  const FormatText t = ReadFormatText({
      "[PARAGRAF 20 10 0]",  // at the start: no empty paragraph before it
      "Biblioteka Miejska",
      "uprzejmie przypomina",
      "o zwrocie",
      "[PARAGRAF -5 0 30]",
      "Termin: 2026-12-31",
      "\x08, godz. 18",  // joined without a blank
      "",                // an empty line still adds its blank
      "[PARAGRAF 0 0 0]",
      "\x08" "pierwszy wiersz akapitu bierze się w całości"_cp,
  });
  EXPECT_TRUE(t.error.empty());
  ASSERT_EQ(t.paragraphs.size(), 3u);
  EXPECT_EQ(t.paragraphs[0].text(), "Biblioteka Miejska uprzejmie przypomina o zwrocie");
  EXPECT_EQ(std::tie(t.paragraphs[0].firstIndent, t.paragraphs[0].leftIndent, t.paragraphs[0].rightIndent),
            std::make_tuple(20, 10, 0));
  EXPECT_EQ(t.paragraphs[1].text(), "Termin: 2026-12-31, godz. 18 ");
  EXPECT_EQ(std::tie(t.paragraphs[1].firstIndent, t.paragraphs[1].leftIndent, t.paragraphs[1].rightIndent),
            std::make_tuple(-5, 0, 30));
  EXPECT_EQ(t.paragraphs[2].text(), "\x08" "pierwszy wiersz akapitu bierze się w całości"_cp);
}

TEST(FormatReport, BadNumbersStopTheReadingAndKeepWhatWasRead) {
  struct Case {
    std::string line;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"[PARAGRAF 20 x 0]", "Błędna liczba w wierszu \"[PARAGRAF 20 x 0]\""},
      {"[PARAGRAF 20 10]", "Błędna liczba w wierszu \"[PARAGRAF 20 10]\""},  // the "]" is not read
      {"[PARAGRAF]", "Błędna liczba w wierszu \"[PARAGRAF]\""},
      {"[PARAGRAF 99999999999999999999 0 0]", "Za duża liczba w wierszu \"[PARAGRAF 99999999999999999999 0 0]\""},
      {"[PARAGRAF 0 0 32768]", "Za duża liczba w wierszu \"[PARAGRAF 0 0 32768]\""},
      {"[CZCIONKA +B 1639]", "Za duży rozmiar czcionki w wierszu \"[CZCIONKA +B 1639]\""},
      {"[CZCIONKA 2026-12-31]", "Za duży rozmiar czcionki w wierszu \"[CZCIONKA 2026-12-31]\""},
  };
  for (const Case& c : cases) {
    // Each bad directive comes after a bold run. The text read before it stays in the first
    // paragraph, and "dalej", which comes after the bad line, never reaches the last paragraph.
    const FormatText t = ReadFormatText({"Do czytelnika", "[CZCIONKA +B]", "Jan Kowalski", c.line, "dalej"});
    // The expected messages are written in UTF-8 and converted, because the reader reports its
    // errors in CP1250.
    EXPECT_EQ(t.error, platform::utf8ToCp1250(c.error)) << c.line;
    const std::string kept = t.paragraphs.front().text();
    EXPECT_EQ(kept, "Do czytelnika Jan Kowalski") << c.line;
    EXPECT_EQ(t.paragraphs.back().text().find("dalej"), std::string::npos) << c.line;
  }
  // The bounds themselves are numbers.
  const FormatText edge = ReadFormatText({"[PARAGRAF 32767 -32767 0]", "[CZCIONKA 1638]", "x"});
  EXPECT_TRUE(edge.error.empty());
  // The indent bounds 32767 and -32767 and the font size 1638 read without error, while the cases
  // above show that 32768 and 1639 give the "too large" errors.
  EXPECT_EQ(edge.paragraphs[0].runs, std::vector<FormatRun>{run("x", false, false, 1638)});
}

TEST(FormatReport, ReportLinesKeepEmptyLinesAndALastLineWithoutEnd) {
  // CR LF and a lone LF both end a line. Trailing blanks and empty lines stay, a final CR LF adds
  // no empty last line, and empty input gives no lines at all.
  EXPECT_EQ(SplitReportLines("a\r\n\r\nb\nc \r\n\nd"), (std::vector<std::string>{"a", "", "b", "c ", "", "d"}));
  EXPECT_EQ(SplitReportLines("a\r\n"), std::vector<std::string>{"a"});
  EXPECT_TRUE(SplitReportLines("").empty());
}
