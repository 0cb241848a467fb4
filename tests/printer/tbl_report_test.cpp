// The table report: reading descriptions and report files, the expansions, and the layout drawn on
// the recording device with a fixed-width measurer (10 pixels a character), barcodes read back by
// a scanner.
#include "printer/tbl_report.h"

#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "forms/capped_messages.h"
#include "platform/codepage.h"
#include "printer/brevotan_printers.h"
#include "printer/recording_device.h"
#include "session/message_boxes.h"

using platform::literals::operator""_cp;
using printer::Alignment;
using printer::RecordedItem;
using printer::RecordingDevice;
using printer::tbl_report;
using Lines = std::vector<std::string>;

namespace {

// Ends with the closing bracket, so it completes a "[REPORT n" line.
const std::string kNoMargins = " LEFT=0 RIGHT=0 TOP=0 BOTTOM=0]";

// Lets %D and %T expand to 07.03.2024 and 09:05:02.
QDateTime fixedClock() { return QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)); }

std::unique_ptr<tbl_report> make(const Lines& description, const Lines& data = {}) {
  // The three values are the ones the expansions read as %0, %1 and %2.
  auto report = std::make_unique<tbl_report>("Zestawienie", description, data,
                                             printer::TableReportValues{"Biblioteka Gminna"_cp, "Etykieta 1", "E2"},
                                             fixedClock);
  // The record count is set after construction, as the fixture test also does, and print_pages is
  // called only after it.
  report->line_count = int(data.size());
  return report;
}

// The texts of each page.
std::vector<Lines> printTexts(tbl_report& report, RecordingDevice& device) {
  // print_pages returns an error text, which must be empty. The measurer counts 10 pixels a
  // character.
  EXPECT_EQ(printer::print_pages(report, device, std::make_shared<printer::FixedReportMeasurer>(10)), "");
  std::vector<Lines> pages;
  for (const auto& page : device.Pages()) pages.push_back(page.Texts());
  return pages;
}

std::vector<Lines> printTexts(tbl_report& report) {
  // A page 1000 pixels square at 254 ppi, which is 10 pixels a millimetre.
  RecordingDevice device(1000, 1000, 254);
  return printTexts(report, device);
}

// Returns the first text item with exactly this text, searching pages in order, or null if there
// is none.
const RecordedItem* findText(const RecordingDevice& device, const std::string& text) {
  for (const auto& page : device.Pages())
    for (const auto& item : page.items)
      if (item.kind == RecordedItem::Kind::Text && item.text == text) return &item;
  return nullptr;
}

// The one box that gathers these messages (none when there are none).
Lines oneBox(const Lines& messages) {
  // The messages are joined with newlines, as the report gathers one reading's messages into a
  // single box.
  if (messages.empty()) return {};
  std::string text;
  for (const std::string& m : messages) text += (text.empty() ? "" : "\n") + m;
  return {text};
}

// Message boxes are recorded in UTF-8.
class TblReportTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // The boxes shown during a test are collected in the boxes member as UTF-8.
  TblReportTest() : MessageCapture(zuva_test::Texts::Utf8) {}
};

}  // namespace

TEST(TblReportLines, SplitAtLineEnds) {
  struct Row {
    std::string bytes;
    Lines lines;
  };
  // LF and CRLF both end a line. A final line end adds no empty line, but inner empty lines stay.
  // A lone CR stays inside its line, and empty input gives no lines.
  for (const Row& r : std::vector<Row>{
           {"", {}},
           {"a", {"a"}},
           {"a\n", {"a"}},
           {"a\r\nb\r\n", {"a", "b"}},
           {"a\n\nb", {"a", "", "b"}},
           {"a\r\n\r\n", {"a", ""}},
           {"x\ry\n", {"x\ry"}},
       })
    EXPECT_EQ(printer::SplitTextLines(r.bytes), r.lines) << r.bytes;
}

TEST_F(TblReportTest, DescriptionFailures) {
  struct Row {
    Lines description;
    bool built;
    Lines shown;
  };
  const std::string endExpected = "Błąd opisu zestawienia (spodziewane [END])";
  // A missing "[END]" fails, while "[KONIEC]" builds yet still shows the message. A "[REPORT]"
  // with no width shows two messages in one box. A faulty MODE and the unknown "XYZ" pass without
  // a box.
  for (const Row& r : std::vector<Row>{
           {{"[LINE 50]", "TEXT &t 0 0", "[END]"}, true, {}},
           {{"[LINE 50]", "TEXT &t 0 0"}, false, {endExpected}},
           {{"[REPORT 100]"}, false, {endExpected}},
           {{}, false, {endExpected}},
           {{"[LINE 50]", "TEXT &t 0 0", "[KONIEC]"}, true, {endExpected}},
           {{"[REPORT 1x0]", "[END]"}, false, {"Błąd opisu zestawienia: \"[REPORT 1x0]\""}},
           {{"[REPORT]", "[END]"},
            false,
            {"Brak oczekiwanego parametru w \"[REPORT\"", "Błąd opisu zestawienia: \"[REPORT]\""}},
           {{"[REPORT 100 ALIGN=CONST x]", "[END]"}, false, {"Błąd opisu zestawienia: \"[REPORT 100 ALIGN=CONST x]\""}},
           {{"[HEADER a]", "[END]"}, false, {"Błąd opisu zestawienia: \"[HEADER a]\""}},
           {{"[LINE 5]", "BOX + 0 1 1", "[END]"}, false, {"Błąd opisu zestawienia: \"BOX + 0 1 1\""}},
           {{"[LINE 5]", "TEXT #a + + SIZE=1x", "[END]"}, false, {"Błąd opisu zestawienia: \"TEXT #a + + SIZE=1x\""}},
           {{"[LINE 5]", "TEXT #a 0 0 JUST 5 h", "[END]"}, false, {"Błąd opisu zestawienia: \"TEXT #a 0 0 JUST 5 h\""}},
           {{"[LINE 5]", "TEXT #a 0 0 LIMIT", "[END]"},
            false,
            {"Brak oczekiwanego parametru w \"TEXT #a 0 0 LIMIT\"", "Błąd opisu zestawienia: \"TEXT #a 0 0 LIMIT\""}},
           // The missing word is the last one, which is a number here: shown once, then built.
           {{"[LINE 5]", "H 1 2", "[END]"}, true, {"Brak oczekiwanego parametru w \"H 1 2\""}},
           {{"[LINE 5]", "BAR &k 0 0 10 10 MODE=x", "XYZ 1 q", "[END]"}, true, {}},
       }) {
    // Cleared for each row, so each row's box is checked alone.
    boxes.clear();
    auto report = make(r.description);
    EXPECT_EQ(report->Built(), r.built) << r.description.size() << " " << (r.shown.empty() ? "" : r.shown[0]);
    EXPECT_EQ(boxes, oneBox(r.shown));
  }
}

TEST_F(TblReportTest, ReportLineOptions) {
  // With no "[REPORT]" line, the width is 0, the alignment FULL, the margins the defaults, the
  // orientation 0, and there is no header or footer.
  auto plain = make({"[LINE 5]", "[END]"});
  EXPECT_EQ(plain->width(), 0);
  EXPECT_EQ(plain->alignment, Alignment::FULL);
  EXPECT_EQ(plain->margins, printer::ReportMargins{});
  EXPECT_EQ(plain->orientation, 0);
  EXPECT_EQ(plain->header_height, 0);
  EXPECT_EQ(plain->footer_height, 0);

  // Words are read whatever their case. LEFT=25 gives 2.5 and BOTTOM=3 gives 0.3. TOP=x and the
  // absent RIGHT stay at 1.0 and 0.5, and no box is shown.
  auto report = make({"[REPORT 700 ALIGN=const 20 ORIENTATION=landscape LEFT=25 TOP=x BOTTOM=3]", "[END]"});
  EXPECT_EQ(report->width(), 700);
  EXPECT_EQ(report->alignment, Alignment::CONST);
  EXPECT_EQ(report->const_count, 20);
  EXPECT_EQ(report->orientation, 2);
  EXPECT_EQ(report->margins, (printer::ReportMargins{2.5f, 0.5f, 1.0f, 0.3f}));
  EXPECT_EQ(make({"[REPORT 7 ALIGN=STANDARD ORIENTATION=PORTRAIT]", "[END]"})->alignment, Alignment::STANDARD);
  // An unknown alignment word gives FULL.
  EXPECT_EQ(make({"[REPORT 7 ALIGN=WIDE ORIENTATION=PORTRAIT]", "[END]"})->alignment, Alignment::FULL);
  EXPECT_EQ(make({"[REPORT 7 ORIENTATION=PORTRAIT]", "[END]"})->orientation, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TblReportTest, ReportFiles) {
  QTemporaryDir dir;
  const std::string path = dir.filePath("r.kwt").toStdString();
  const printer::TableReportValues values;
  // After the first "[END]", every line is data, including the empty one and a second "[END]". The
  // last record has no line end.
  zuva_test::writeBytes(path, "[LINE 5]\r\nTEXT &a 0 0\r\n[END]\r\n&a=1\r\n\r\n[END]\r\n*&a=3");
  tbl_report crlf("t", path, values);
  EXPECT_TRUE(crlf.Built());
  EXPECT_EQ(crlf.Description(), (Lines{"[LINE 5]", "TEXT &a 0 0", "[END]"}));
  EXPECT_EQ(crlf.Data(), (Lines{"&a=1", "", "[END]", "*&a=3"}));
  // ends_page counts records from 1. Record 4 starts with "*", and any number past the last record
  // also ends a page.
  EXPECT_FALSE(crlf.ends_page(1));
  EXPECT_FALSE(crlf.ends_page(2));
  EXPECT_TRUE(crlf.ends_page(4));
  EXPECT_TRUE(crlf.ends_page(5));

  zuva_test::writeBytes(path, "[LINE 5]\nTEXT &a 0 0\n[END]\n&a=1\n");
  tbl_report lf("t", path, values);
  // A final LF adds no empty record.
  EXPECT_EQ(lf.Data(), Lines{"&a=1"});

  // Without "[END]" the whole file is the description.
  zuva_test::writeBytes(path, "[LINE 5]\nTEXT &a 0 0\n[KONIEC]\n&a=1\n");
  tbl_report none("t", path, values);
  EXPECT_TRUE(none.Data().empty());
  EXPECT_EQ(none.Description().size(), 4u);
  EXPECT_EQ(boxes, Lines{"Błąd opisu zestawienia (spodziewane [END])"});

  boxes.clear();
  const std::string missing = dir.filePath("brak.kwt").toStdString();
  // The report-file constructor and the constructor that takes data lines plus a description path
  // each show their own box for the missing file and do not build.
  tbl_report absent("t", missing, values);
  tbl_report noDescription("t", Lines{"&a=1"}, missing, values);
  EXPECT_FALSE(absent.Built());
  EXPECT_FALSE(noDescription.Built());
  EXPECT_EQ(boxes, (Lines{"Brak pliku: " + missing, "Brak pliku: " + missing}));

  // A description file without "[END]" plus records given as lines: the data comes from those
  // lines.
  zuva_test::writeBytes(path, "[LINE 5]\nTEXT &a 0 0\n[END]");
  tbl_report fromDescription("t", Lines{"&a=1", "&a=2"}, path, values);
  EXPECT_TRUE(fromDescription.Built());
  EXPECT_EQ(fromDescription.Data().size(), 2u);
}

TEST_F(TblReportTest, Expansions) {
  auto report = make({"[LINE 5]", "[END]"});
  // The escape byte followed by "1" reads back as "&", so a value can carry an ampersand.
  const std::string data = "&autor=Mickiewicz&tytul=Pan Tadeusz&rok=1834&uwagi=A\x1b" "1B";
  struct Row {
    std::string value, expected;
  };
  // "&name" gives the field's value, and an unknown field gives nothing. "#" starts literal text
  // up to the next macro, where "_" becomes a blank and "%%" a percent sign. The results are in
  // CP1250 and are converted for the comparison.
  for (const Row& r : std::vector<Row>{
           {"&tytul#_(&rok#)", "Pan Tadeusz (1834)"},
           {"&brak", ""},
           {"&uwagi", "A&B"},
           {"#100%%", "100%"},
           {"%0%1%2", "Biblioteka GminnaEtykieta 1E2"},
           {"#%0#_%1#_%2", "Biblioteka Gminna Etykieta 1 E2"},
           {"%D#_%T", "07.03.2024 09:05:02"},
           {"", ""},
       })
    EXPECT_EQ(platform::cp1250ToUtf8(report->ExpandText(r.value, data)), r.expected) << r.value;
  EXPECT_TRUE(boxes.empty());

  struct Bad {
    std::string value, expected;
    Lines shown;
  };
  // After a faulty "%" macro, expansion goes on only if the next character starts another macro
  // ("&rok" here). Otherwise the rest of the value is reported again and dropped. A value that
  // does not start with a macro sign gives nothing.
  for (const Bad& r : std::vector<Bad>{
           {"#a%X&rok", "a1834", {"Błędne makrowyrażenie: %X&rok"}},
           {"#a%Xb&rok", "a", {"Błędne makrowyrażenie: %Xb&rok", "Błędne makrowyrażenie: b&rok"}},
           {"#a%", "a", {"Błędne makrowyrażenie: %"}},
           {"tytul", "", {"Błędne makrowyrażenie: tytul"}},
           {"#a%Qxyz", "a", {"Błędne makrowyrażenie: %Qxyz", "Błędne makrowyrażenie: xyz"}},
       }) {
    boxes.clear();
    EXPECT_EQ(report->ExpandText(r.value, data), r.expected) << r.value;
    EXPECT_EQ(boxes, oneBox(r.shown));
  }
}

TEST_F(TblReportTest, BadMacrosShownOnceAtLoad) {
  Lines data;
  for (int i = 1; i <= 500; ++i) data.push_back("&n=" + std::to_string(i));
  // 500 records, yet each faulty macro is reported once, while the description is read. The WHEN
  // value %Y is reported before the text's own %Z.
  auto report = make({"[REPORT 1000" + kNoMargins, "[HEADER 10]", "TEXT #H%X 0 0", "[LINE 10]",
                      "TEXT &n%Z 0 0 WHEN %Y", "TEXT #x% 0 0", "[FOOTER 10]", "TEXT bad 0 0", "[END]"},
                     data);
  EXPECT_EQ(boxes, oneBox({"Błędne makrowyrażenie: %X", "Błędne makrowyrażenie: %Y", "Błędne makrowyrażenie: %Z",
                           "Błędne makrowyrażenie: %", "Błędne makrowyrażenie: bad"}));
  boxes.clear();
  const auto pages = printTexts(*report);
  EXPECT_TRUE(boxes.empty());
  ASSERT_FALSE(pages.empty());
  // The WHEN word expands to nothing: the line's first text is hidden, the second drawn.
  EXPECT_EQ(pages[0][0], "H");
  EXPECT_EQ(pages[0][1], "x");
}

// A description from the server may be any size: a faulty line of megabytes, a value of tens of
// thousands of faults. Its reading shows one box that quotes only the beginning of what it names,
// keeps the first messages and counts the rest.
TEST_F(TblReportTest, FaultsOfHugeDescriptionsInOneBoundedBox) {
  // The "#" plus 2 MiB of "a" forms one word with no coordinates after it.
  const std::string longWord = "#" + std::string(2 << 20, 'a');
  std::string percents = "#a";
  for (int i = 0; i < 40000; ++i) percents += "%x";
  // The quote is the line's first 200 characters ("TEXT " plus 195) followed by an ellipsis.
  const std::string quotedLine = "\"TEXT " + longWord.substr(0, 195) + "…\"";
  // The quoted value starts at the first faulty macro: 200 characters, or 100 "%x", then the
  // ellipsis.
  const std::string quotedValue = percents.substr(2, 200) + "…";
  struct Row {
    const char* name;
    Lines description;
    bool built;
    std::string begins;   // the box's first line
    std::size_t more;     // the count of the messages left out
  };
  // The missing word stops the reading after one message, so nothing is counted. The stray "%"
  // build but overflow the box, and two such values on one line add up to 80000.
  for (const Row& r : std::vector<Row>{
           {"a 2 MB line with a missing word", {"[LINE 10]", "TEXT " + longWord, "[END]"}, false,
            "Brak oczekiwanego parametru w " + quotedLine, 0},
           {"40000 stray %", {"[LINE 10]", "TEXT " + percents + " 0 0", "[END]"}, true,
            "Błędne makrowyrażenie: " + quotedValue, 40000 - forms::CappedMessages::kKept},
           {"40000 stray % in two values of one line",
            {"[LINE 10]", "TEXT " + percents + " 0 0 WHEN " + percents, "[END]"}, true,
            "Błędne makrowyrażenie: " + quotedValue, 80000 - forms::CappedMessages::kKept},
       }) {
    SCOPED_TRACE(r.name);
    boxes.clear();
    auto report = make(r.description, {"&t=1"});
    EXPECT_EQ(report->Built(), r.built);
    ASSERT_EQ(boxes.size(), 1u);
    const std::string& box = boxes[0];
    // The box stays under 20 KiB however many faults there are.
    EXPECT_LT(box.size(), 20u << 10);
    EXPECT_EQ(box.substr(0, box.find('\n')), r.begins);
    const std::string count = "\nDalszych komunikatów: " + std::to_string(r.more);
    if (r.more > 0)
      EXPECT_TRUE(box.ends_with(count)) << box.substr(box.size() - 100);
    else
      EXPECT_EQ(box.find("Dalszych"), std::string::npos);
  }
  boxes.clear();
  // Expanding the value directly is capped in the same way, and the expansion keeps only the
  // literal "a".
  EXPECT_EQ(platform::cp1250ToUtf8(make({"[LINE 10]", "[END]"})->ExpandText(percents, "")), "a");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0].ends_with("\nDalszych komunikatów: " + std::to_string(40000 - forms::CappedMessages::kKept)));
}

TEST_F(TblReportTest, LineBlockAloneOneRecordAPage) {
  auto report = make({"[LINE 50]", "TEXT &t 0 0", "[END]"}, {"&t=a", "&t=b", "&t=c"});
  RecordingDevice device(1000, 1000, 254);
  // At scale 16 a line is 50·16 = 800 pixels, the whole space between the margins, so each record
  // fills a page.
  EXPECT_EQ(printTexts(*report, device), (std::vector<Lines>{{"a"}, {"b"}, {"c"}}));
  // Width 0: scaled from the heights, 800 pixels between the margins for 50 units.
  EXPECT_FLOAT_EQ(report->scale, 16.0f);
  // Without a header or a footer, each page holds only its record's text.
  for (const auto& page : device.Pages()) EXPECT_EQ(page.items.size(), 1u);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TblReportTest, PageQualifiersOverSections) {
  // 2 lines a page; record 2 ends its section.
  auto report = make({"[REPORT 1000" + kNoMargins, "[HEADER 100]", "TEXT #first%P 0 0 FIRST", "TEXT #h%P 0 50",
                      "[LINE 300]", "TEXT &n 0 0 OTHER", "[FOOTER 100]", "TEXT #last 0 0 LAST",
                      "TEXT #nolast 0 20 NOLAST", "TEXT #nofirst 0 40 NOFIRST", "TEXT #other 0 60 OTHER", "[END]"},
                     {"&n=1", "*&n=2", "&n=3", "&n=4", "&n=5"});
  // Scale 1 and (1000 - 100 - 100) / 300 give two lines a page. Record 2 closes section 1 on page
  // 1. Section 2 starts over at %P 1 and takes pages 2 and 3. The footer texts shown depend on
  // each page's place in its section, as the expected lists show.
  EXPECT_EQ(printTexts(*report),
            (std::vector<Lines>{{"first1", "h1", "1", "2", "last", "nofirst"},
                                {"first1", "h1", "3", "4", "nolast", "nofirst", "other"},
                                {"h2", "5", "last", "nofirst"}}));
}

TEST_F(TblReportTest, ElementsPlacedAndMeasured) {
  auto report = make({"[REPORT 1000" + kNoMargins, "[LINE 100]", "TEXT &autor 10 5", "TEXT #,_ + +",
                      "TEXT #abcd 500 20 RIGHT", "TEXT #abcd 500 40 CENTER", "TEXT #abcdefghij 0 60 LIMIT 60",
                      "TEXT #a 0 0 FONT=Times_New_Roman SIZE=20 BOLD", "TEXT #b 0 0", "XYZ 1 2",
                      "TEXT #aa_bb_cc 600 0 JUST 50 40", "TEXT &brak 0 80 WHEN &brak", "TEXT #bez 0 80 EXCEPT &brak",
                      "[END]"},
                     {"&autor=Mickiewicz"});
  RecordingDevice device(1000, 1000, 254);
  // "+ +" places ", " after the 100-pixel "Mickiewicz" at (110, 5). LIMIT 60 cuts ten characters
  // to six ("abc..."). The unknown XYZ line is skipped. JUST 50 wraps "aa bb cc" after 50 pixels.
  // WHEN with an empty value hides its text, and EXCEPT shows it.
  EXPECT_EQ(printTexts(*report, device),
            (std::vector<Lines>{{"Mickiewicz", ", ", "abcd", "abcd", "abc...", "a", "b", "aa bb", "cc", "bez"}}));
  const auto at = [&](const std::string& t) {
    const RecordedItem* item = findText(device, t);
    return item ? std::make_pair(item->x1, item->y1) : std::make_pair(-1, -1);
  };
  EXPECT_EQ(at(", "), std::make_pair(110, 5));
  // findText finds the first "abcd", the RIGHT one; the CENTER one is item 3.
  EXPECT_EQ(at("abcd").first, 460);  // RIGHT: ends at 500
  // 500 less half of the 40-pixel width gives 480.
  EXPECT_EQ(device.Pages()[0].items[3].x1, 480);  // CENTER: centred on 500
  EXPECT_EQ(at("aa bb"), std::make_pair(600, 0));
  // The second JUST line is one font height, 16, below the first.
  EXPECT_EQ(at("cc"), std::make_pair(600, 16));
  const RecordedItem* a = findText(device, "a");
  const RecordedItem* b = findText(device, "b");
  ASSERT_TRUE(a && b);
  // "_" in FONT stands for a blank, and SIZE=20 gives a 20-pixel font at scale 1.
  EXPECT_EQ(a->font, (printer::ReportFont{"Times New Roman", 20, true, false}));
  EXPECT_EQ(b->font.name, "Arial");  // the block's starting font
  EXPECT_EQ(b->font.pixelHeight, 16);
  EXPECT_FALSE(b->font.bold);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TblReportTest, BoxesAndLinesRoundHalvesToEven) {
  // Scale 0.5: 2.5 rounds to 2, 3.5 to 4, 1.5 to 2 and 0.5 to 0.
  auto report = make({"[REPORT 2000" + kNoMargins, "[LINE 100]", "BOX 5 7 3 9 BOLD", "V 5 7 3", "H 7 5 1", "[END]"},
                     {"&a=1"});
  RecordingDevice device(1000, 1000, 254);
  printTexts(*report, device);
  ASSERT_EQ(device.Pages().size(), 1u);
  const auto& items = device.Pages()[0].items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].kind, RecordedItem::Kind::Box);
  // Starts and lengths are scaled and rounded each on their own. The box's x2 = 2 + round(1.5) = 4
  // and y2 = 4 + round(4.5) = 8. The pen is 1 even with BOLD at this scale.
  EXPECT_EQ((std::array{items[0].x1, items[0].y1, items[0].x2, items[0].y2, items[0].pen}),
            (std::array{2, 4, 4, 8, 1}));
  EXPECT_EQ(items[1].kind, RecordedItem::Kind::Line);
  // V 5 7 3 goes from y 4 down by round(1.5) = 2, to 6.
  EXPECT_EQ((std::array{items[1].x1, items[1].y1, items[1].x2, items[1].y2, items[1].pen}),
            (std::array{2, 4, 2, 6, 1}));
  // H 7 5 1 has length round(0.5) = 0, so it starts and ends at x 4.
  EXPECT_EQ((std::array{items[2].x1, items[2].y1, items[2].x2, items[2].y2, items[2].pen}),
            (std::array{4, 2, 4, 2, 1}));
}

TEST_F(TblReportTest, ConstPagesAndSections) {
  const Lines description{"[REPORT 1000 ALIGN=CONST 20" + kNoMargins, "[HEADER 10]", "TEXT #H%P#_&n 0 0",
                          "[LINE 10]", "TEXT &n 0 0", "[FOOTER 10]", "TEXT #F%P#_&n 0 0", "[END]"};
  Lines data;
  for (int i = 1; i <= 45; ++i) data.push_back("&n=" + std::to_string(i));
  // Gives each page's first text, its count of record texts, and its last text.
  auto summary = [](const std::vector<Lines>& pages) {
    Lines out;
    for (const Lines& p : pages) out.push_back(p.front() + "|" + std::to_string(p.size() - 2) + "|" + p.back());
    return out;
  };
  auto report = make(description, data);
  EXPECT_TRUE(boxes.empty());
  // 10 for the header, 20·10 for the lines and 10 for the footer.
  EXPECT_EQ(report->height(), 220);
  // The header and footer expand &n from the page's first and last record.
  EXPECT_EQ(summary(printTexts(*report)), (Lines{"H1 1|20|F1 20", "H2 21|20|F2 40", "H3 41|5|F3 45"}));

  // A forced break: section 2's header and footer show its own records.
  data[4] = "*" + data[4];
  auto broken = make(description, data);
  EXPECT_EQ(summary(printTexts(*broken)),
            (Lines{"H1 1|5|F1 5", "H1 6|20|F1 25", "H2 26|20|F2 45"}));
}

TEST_F(TblReportTest, NoDataLines) {
  auto report = make({"[REPORT 1000" + kNoMargins, "[HEADER 10]", "TEXT #H&n 0 0", "[LINE 10]", "TEXT &n 0 0",
                      "[FOOTER 10]", "TEXT #F&n 0 0", "[END]"});
  // Without records, one page is still printed with the header and footer, and &n expands to
  // nothing.
  EXPECT_EQ(printTexts(*report), (std::vector<Lines>{{"H", "F"}}));
}

namespace {

// Pages drawn into an image, for the scanner.
class ImagePages : public printer::ReportPages {
 public:
  // 10000 dots a metre is 254 dpi, which matches Resolution.
  ImagePages() : image_(1000, 1000, QImage::Format_RGB32) {
    image_.fill(Qt::white);
    image_.setDotsPerMeterX(10000);
    image_.setDotsPerMeterY(10000);
  }
  // The painter starts on first use, so a report that draws nothing leaves the image untouched.
  QPainter& Painter() override {
    if (!painter_.isActive()) painter_.begin(&image_);
    return painter_;
  }
  int Resolution() const override { return 254; }
  int PageWidth() const override { return image_.width(); }
  int PageHeight() const override { return image_.height(); }
  bool NewPage() override { return false; }
  QString save(const QTemporaryDir& dir) {
    // The painter is ended first so that everything drawn is in the saved image.
    painter_.end();
    const QString path = dir.filePath("p.png");
    image_.save(path);
    return path;
  }

 private:
  QImage image_;
  QPainter painter_;
};

std::string scan(const QString& png) {
  QProcess p;
  // "-q" leaves only the decoded lines in "TYPE:data" form. The option lowers the minimum length
  // of interleaved 2 of 5 to 2, so short codes are read.
  p.start(QStandardPaths::findExecutable("zbarimg"), {"-q", "-Si25.min-length=2", png});
  p.waitForFinished(30000);
  return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString();
}

// Megabytes of text in a field or a literal: only what the page can show (a character at least a
// pixel wide, or the lines of a JUST block) is kept and measured; what shows stays as it was.
TEST_F(TblReportTest, TextPastThePageIsCutBeforeItIsMeasured) {
  // 10 MiB, both as a field value and as a literal.
  const std::string big(10 * 1024 * 1024, 'x');
  auto report = make({"[REPORT 1000" + kNoMargins, "[LINE 100]", "TEXT &opis 0 0", "TEXT &opis 0 20 LIMIT 60",
                      "TEXT &opis 0 40 JUST 48 50", "TEXT #" + big + " 0 60 RIGHT", "[END]"},
                     {"&opis=" + big});
  RecordingDevice device(1000, 1000, 254);
  const auto pages = printTexts(*report, device);
  ASSERT_EQ(pages.size(), 1u);
  ASSERT_EQ(pages[0].size(), 6u);
  // One character more than the page is pixels wide.
  EXPECT_EQ(pages[0][0], std::string(1001, 'x'));  // the page is 1000 pixels wide
  // LIMIT gives the same cut as for a short value.
  EXPECT_EQ(pages[0][1], "xxx...");
  // A word wider than a JUST block: as it shows for a word of a few characters too many.
  auto small = make({"[REPORT 1000" + kNoMargins, "[LINE 100]", "TEXT &opis 0 40 JUST 48 50", "[END]"},
                    {"&opis=" + std::string(30, 'x')});
  const auto smallPages = printTexts(*small);
  ASSERT_EQ(smallPages.size(), 1u);
  // The JUST lines match those of a 30-character word.
  EXPECT_EQ(Lines(pages[0].begin() + 2, pages[0].begin() + 5), smallPages[0]);
  EXPECT_EQ(pages[0][5], std::string(1001, 'x'));
}

}  // namespace

TEST_F(TblReportTest, ModuleBarcodeLeadsOddTextWithZero) {
  // 144 modules in 288 pixels: module k is filled from 2 (k + 1) to 2 (k + 2).
  auto report = make({"[REPORT 1000" + kNoMargins, "[LINE 100]", "BAR &kod 0 0 288 80", "BAR &brak 0 0 288 80",
                      "[END]"},
                     {"&kod=12345"});
  RecordingDevice device(1000, 1000, 254);
  printTexts(*report, device);
  std::string modules(144, '0');
  for (const auto& item : device.Pages().at(0).items) {
    ASSERT_EQ(item.kind, RecordedItem::Kind::Fill);
    EXPECT_EQ(item.x2 - item.x1, 2);
    EXPECT_EQ(std::make_pair(item.y1, item.y2), std::make_pair(0, 80));
    ASSERT_EQ(item.x1 % 2, 0);
    // Fill x1 = 2(k + 1), so module k is x1/2 - 1.
    modules.at(std::size_t(item.x1 / 2 - 1)) = '1';
  }
  // The runs, narrow or wide, are the encoder's own pattern of "012345".
  std::string runs;
  for (std::size_t i = 0; i < modules.size();) {
    std::size_t e = i;
    while (e < modules.size() && modules[e] == modules[i]) ++e;
    const std::size_t n = e - i;
    // Narrow and wide bars span 2 and 6 modules, spaces 3 and 7. They are written as the pattern
    // characters, and any other length gives "?".
    runs += modules[i] == '1' ? (n == 2 ? '5' : n == 6 ? '6' : '?') : (n == 3 ? '0' : n == 7 ? '1' : '?');
    i = e;
  }
  printer::TBarcode encoder;
  encoder.SetTyp(printer::bcCode_2_5_interleaved);
  encoder.SetText("012345");
  EXPECT_EQ(runs, encoder.MakePattern());

  if (QStandardPaths::findExecutable("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  QTemporaryDir dir;
  // 576 pixels for the 144 modules makes each module 4 pixels wide, for the scanner.
  auto drawn = make({"[REPORT 1000" + kNoMargins, "[LINE 300]", "BAR &kod 50 20 576 150", "[END]"},
                    {"&kod=12345"});
  ImagePages pages;
  ASSERT_EQ(printer::print_pages(*drawn, pages, std::make_shared<printer::FixedReportMeasurer>(10)), "");
  EXPECT_EQ(scan(pages.save(dir)), "I2/5:012345");
}

TEST_F(TblReportTest, EncoderBarcodes) {
  if (QStandardPaths::findExecutable("zbarimg").isEmpty()) GTEST_SKIP() << "zbarimg is not installed";
  QTemporaryDir dir;
  struct Row {
    Lines elements;
    std::string data, decoded;
  };
  // Each MODE number is checked by the symbology the scanner reports. Five digits again gain a
  // leading zero.
  for (const Row& r : std::vector<Row>{
           {{"BAR &kod 100 50 400 150 MODE=15"}, "&kod=5901234123457", "EAN-13:5901234123457"},
           {{"BAR &kod 100 50 400 150 MODE=1"}, "&kod=12345", "I2/5:012345"},
           // MODE=0 keeps the symbology of the element before.
           {{"BAR &a 100 50 400 150 MODE=1", "BAR &b 100 300 400 150 MODE=0"},
            "&a=1234&b=567890",
            "I2/5:1234\nI2/5:567890"},
           // "+": after the text, on its line.
           {{"TEXT #Kod: 100 50", "BAR &kod + + 400 150 MODE=4"}, "&kod=AB12", "CODE-39:AB12"},
       }) {
    // Each row's elements go between a fresh report line and "[END]".
    Lines description{"[REPORT 1000" + kNoMargins, "[LINE 600]"};
    description.insert(description.end(), r.elements.begin(), r.elements.end());
    description.push_back("[END]");
    auto report = make(description, {r.data});
    ImagePages pages;
    ASSERT_EQ(printer::print_pages(*report, pages, std::make_shared<printer::FixedReportMeasurer>(10)), "");
    std::string decoded = scan(pages.save(dir));
    if (decoded.find('\n') != std::string::npos) {  // the scanner's order is its own
      Lines l = printer::SplitTextLines(decoded);
      // Two decoded lines are sorted so that the comparison does not depend on the scanner's
      // order.
      std::sort(l.begin(), l.end());
      decoded = l[0] + "\n" + l[1];
    }
    EXPECT_EQ(decoded, r.decoded) << r.elements[0];
  }
  EXPECT_TRUE(boxes.empty());
}

TEST_F(TblReportTest, BarcodePlacementAndRefusal) {
  auto report = make({"[REPORT 1000" + kNoMargins, "[LINE 600]", "TEXT #Kod: 100 50", "BAR &kod + + 400 150 MODE=4",
                      "BAR #12a 0 300 400 150 MODE=15", "[END]"},
                     {"&kod=AB12"});
  RecordingDevice device(1000, 1000, 254);
  printTexts(*report, device);
  int left = INT_MAX, top = INT_MAX, bottom = 0;
  for (const auto& item : device.Pages().at(0).items)
    if (item.kind == RecordedItem::Kind::Fill) {
      left = std::min(left, item.x1), top = std::min(top, item.y1), bottom = std::max(bottom, item.y2);
    }
  // "Kod:" is 4 characters of 10 pixels starting at 100, so the barcode starts at 140.
  EXPECT_EQ(left, 140);  // the text's end
  EXPECT_EQ(top, 50);
  // The refused EAN-13 value would start at 300, so nothing may reach past 50 + 150.
  EXPECT_LE(bottom, 200);  // nothing of the refused symbol
  ASSERT_EQ(boxes.size(), 1u);
  // The encoder keeps the last element's symbology even though its value was refused.
  EXPECT_EQ(report->Barcode().Typ(), printer::bcCodeEAN13);
}

// A barcode refused on every record of a printout of many pages: one box when the printout is
// done, quoting the start of each refused value, with the count of the rest.
TEST_F(TblReportTest, RefusedBarcodesOfAPrintoutInOneBoundedBox) {
  Lines data;
  // 300 records, each refused by Codabar for its "x" characters.
  for (int i = 0; i < 300; ++i) data.push_back("&kod=" + std::string(5000, 'x'));
  auto report = make({"[REPORT 1000" + kNoMargins, "[LINE 100]", "BAR &kod 0 0 400 50 MODE=13", "[END]"}, data);
  RecordingDevice device(1000, 1000, 254);
  printTexts(*report, device);
  // At scale 1 a line is 100 pixels, so the printout spreads over many pages, yet there is one
  // box.
  EXPECT_GT(device.Pages().size(), 10u);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_LT(boxes[0].size(), 20u << 10);
  EXPECT_TRUE(boxes[0].starts_with("Codabar: niedozwolony znak <xxx")) << boxes[0].substr(0, 100);
  EXPECT_TRUE(boxes[0].ends_with("\nDalszych komunikatów: " + std::to_string(300 - forms::CappedMessages::kKept)));
  // The next printout has its own box.
  boxes.clear();
  // The same report printed again shows a fresh box.
  printTexts(*report, device);
  EXPECT_EQ(boxes.size(), 1u);
}

// The realistic report file on a virtual PDF printer: each record's fields in order, the pages
// numbered within their sections, the forced break after record 12.
TEST_F(TblReportTest, FixturePrintedOnAVirtualPdfPrinter) {
  QTemporaryDir dir;
  // A printer that writes PDF files into the temporary folder, named after the printer with a
  // running number.
  const platform::PrinterInfo info = zuva_test::pdfFolderPrinter("Wirtualna", dir.path().toStdString());
  printer::BrevotanDefaultPrinter object(platform::PrinterList{{info}, 0});
  tbl_report report("Nowości"_cp, zuva_test::fixture("tabela.kwt"),
                    {"Biblioteka Gminna"_cp, "Filia nr 2", ""}, fixedClock);
  ASSERT_TRUE(report.Built());
  // The record count is set after construction, as make() does.
  report.line_count = int(report.Data().size());
  EXPECT_EQ(printer::print_report(report, object), platform::PrintResult::Printed);
  EXPECT_TRUE(boxes.empty());

  const std::string file = info.folder + "/Wirtualna-1.pdf";
  const auto pdf = zuva_test::pdfInfo(file);
  ASSERT_TRUE(pdf.read);
  EXPECT_EQ(pdf.pages.size(), 3u);
  const auto texts = zuva_test::pdfPageTexts(file);
  ASSERT_EQ(texts.size(), 3u);
  std::string all;
  for (const std::string& t : texts) all += t + "\n";
  const Lines inOrder{"07.03.2024", "Biblioteka Gminna", "Wykaz nowości", "Strona 1", "Mickiewicz, Adam",
                      "Pan Tadeusz", "1834", "Treny & fraszki", "Wyspiański, Stanisław", "Wesele", "1901",
                      "Konopnicka, Maria", "Strona 2", "Dyliżans", "Koniec zestawienia", "Filia nr 2",
                      "Strona 1", "Krzyżacy", "Bałucki, Michał", "Dom otwarty", "1883", "Koniec zestawienia"};
  std::size_t at = 0;
  // Each text must follow the previous one across the pages joined in order, which checks the
  // order of fields, pages and sections together.
  for (const std::string& t : inOrder) {
    const std::size_t found = all.find(t, at);
    ASSERT_NE(found, std::string::npos) << t << " after " << at << " in\n" << all;
    at = found + t.size();
  }
  EXPECT_EQ(texts[0].find("Koniec zestawienia"), std::string::npos);  // LAST only on a section's last page
}
