// The ztabela tool over its library function: usage and failures, the listing of a small report,
// the report file's orientation, and the PDF output.
#include "printer/table_report_tool.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <sstream>
#include <gtest/gtest.h>

#include "common/file_size_limit.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"

namespace {

// The exit code and the two output streams of one run, kept apart so each test can check what went
// to standard output and what went to the error stream.
struct ToolRun {
  int code;
  std::string out, err;
};

// Calls the library function with in-memory streams instead of starting a process. The first
// element of args is already an option or a file, so the vector holds no program name.
ToolRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = printer::RunTableReportTool(args, out, err);
  return {code, out.str(), err.str()};
}

// A landscape report 500 units wide with no margins. It has a 40-unit header with a bold text and
// a box, a 30-unit line block with a field, a barcode placed after that text and a vertical line,
// and a footer whose page-number text is marked LAST.
const std::string kDescription =
    "[REPORT 500 LEFT=0 RIGHT=0 TOP=0 BOTTOM=0 ORIENTATION=LANDSCAPE]\n[HEADER 40]\n"
    "TEXT %0#_\"%1\" 0 0 FONT=Courier_New SIZE=20 BOLD\nBOX 0 0 500 40\n[LINE 30]\nTEXT &t 10 5\n"
    "BAR &k + 5 100 20 MODE=14\nV 400 0 30\n[FOOTER 20]\nTEXT #Strona_%P 0 0 LAST\n[END]\n";
// Two records in one line each. The first value holds a backslash and an escape byte, to show how
// the listing escapes them. The second record starts with "*", and its barcode value "x" is not
// numeric.
const std::string kRecords = "&t=a\\b\x1b" "2&k=96385074\n*&t=\xb9&k=x\n";

}  // namespace

// Every row writes nothing to standard output. Malformed command lines end with code 2 and the
// usage text; a missing file, a faulty description, a failed print or an unwritable PDF end with
// code 1.
TEST(TableReportTool, UsageAndFailures) {
  QTemporaryDir dir;
  const std::string bad = dir.filePath("bad.kwt").toStdString();
  // The description has no "[END]", so it cannot be built.
  zuva_test::writeBytes(bad, "[LINE 10]\nTEXT &a 0 0\n");
  const std::string narrow = dir.filePath("narrow.kwt").toStdString();
  // Width 0 with ALIGN=STANDARD builds, but printing then fails because the width is below 1.
  zuva_test::writeBytes(narrow, "[REPORT 0 ALIGN=STANDARD]\n[LINE 10]\nTEXT &a 0 0\n[END]\n&a=1\n");
  const std::string missing = dir.filePath("brak.kwt").toStdString();
  struct Row {
    std::vector<std::string> args;
    int code;
    std::string err;  // the beginning of the error output
  };
  // Options with bad values, an unknown option, and "--description" that uses up the only file
  // name all count as usage errors. "--description bad narrow" fails on the description file
  // before the records are read.
  for (const Row& r : std::vector<Row>{
           {{}, 2, "Użycie: ztabela"},
           {{"a", "b"}, 2, "Użycie: ztabela"},
           {{"--dpi", "x", narrow}, 2, "Użycie: ztabela"},
           {{"--page", "210", narrow}, 2, "Użycie: ztabela"},
           {{"--now", "2024", narrow}, 2, "Użycie: ztabela"},
           {{"--bogus", narrow}, 2, "Użycie: ztabela"},
           {{"--description", narrow}, 2, "Użycie: ztabela"},
           {{missing}, 1, "Brak pliku: " + missing},
           {{bad}, 1, "Błąd opisu zestawienia (spodziewane [END])"},
           {{"--description", bad, narrow}, 1, "Błąd opisu zestawienia (spodziewane [END])"},
           {{narrow}, 1, "Błąd druku: szerokość zestawienia mniejsza niż 1"},
           {{"--pdf", dir.filePath("brak/x.pdf").toStdString(), narrow}, 1, "Nie można zapisać pliku"},
       }) {
    const ToolRun result = run(r.args);
    EXPECT_EQ(result.code, r.code) << (r.args.empty() ? "" : r.args[0]);
    // Only the start is compared, because a message such as the one for an unwritable PDF may go
    // on after its fixed part.
    EXPECT_EQ(result.err.substr(0, r.err.size()), r.err) << result.err;
    EXPECT_EQ(result.out, "");
  }
}

TEST(TableReportTool, ListsTheDrawing) {
  QTemporaryDir dir;
  const std::string description = dir.filePath("opis.txt").toStdString();
  const std::string records = dir.filePath("rekordy.txt").toStdString();
  zuva_test::writeBytes(description, kDescription);
  zuva_test::writeBytes(records, kRecords);
  // "--fixed 10" measures 10 pixels a character. At 254 dpi, "--page 100x150" is 1000x1500 pixels.
  // "--now" fixes the clock. "--info" supplies the values the header reads as %0 and %1.
  const ToolRun result = run({"--fixed", "10", "--dpi", "254", "--page", "100x150", "--now", "20240307090502", "--info",
                          "&instytucja=Książnica&nalepka1=Dział", "--description", description, records});
  EXPECT_EQ(result.code, 0);
  // Direct printing keeps the paper's orientation; the refused EAN-8 value is shown when the
  // printout is done.
  EXPECT_EQ(result.out,
      "report width=500 align=FULL n=0 orientation=2 margins=0,0,0,0\n"
      "geometry ppi=254 page=1000x1500 scale=2.000000 left=0 top=0 lines=23\n"
      "message \"Błędne makrowyrażenie: \\\"\"\n"
      "page 1 section 1 number 1\n"
      "text 0 0 160 40 \"Courier New\" 40 bold \"Książnica \\\"Dział\"\n"
      "box 0 0 1000 80 2\n"
      "text 20 90 50 32 \"Arial\" 32 - \"a\\\\b\\x1B2\"\n"
      "barcode 14 \"96385074\" 70 90 200 40\n"
      "fill 70 90 73 130\n"
      "fill 76 90 79 130\n"
      "fill 88 90 91 130\n"
      "fill 94 90 100 130\n"
      "fill 103 90 106 130\n"
      "fill 109 90 121 130\n"
      "fill 124 90 136 130\n"
      "fill 139 90 142 130\n"
      "fill 145 90 151 130\n"
      "fill 154 90 163 130\n"
      "fill 166 90 169 130\n"
      "fill 171 90 174 130\n"
      "fill 177 90 180 130\n"
      "fill 186 90 195 130\n"
      "fill 198 90 207 130\n"
      "fill 213 90 216 130\n"
      "fill 219 90 222 130\n"
      "fill 231 90 234 130\n"
      "fill 240 90 243 130\n"
      "fill 246 90 255 130\n"
      "fill 261 90 264 130\n"
      "fill 267 90 270 130\n"
      "line 800 80 800 140 2\n"
      "text 20 150 10 32 \"Arial\" 32 - \"ą\"\n"
      "barcode 14 \"x\" 30 150 200 40\n"
      "line 800 140 800 200 2\n"
      "text 0 200 80 32 \"Arial\" 32 - \"Strona 1\"\n"
      "message \"Barcode must be numeric\"\n"
      "end pages=1\n"
  );
  // The load-time message comes first; the refused barcode is reported after the printout.
  EXPECT_EQ(result.err, "Błędne makrowyrażenie: \"\nBarcode must be numeric\n");

  // A report file turns the paper as its ORIENTATION says.
  const std::string report = dir.filePath("r.kwt").toStdString();
  // A report file is the description followed directly by the records.
  zuva_test::writeBytes(report, kDescription + kRecords);
  const ToolRun file = run({"--fixed", "10", "--dpi", "254", "--page", "100x150", report});
  EXPECT_EQ(file.code, 0);
  // Landscape turns the page to 1500x1000. Scale 1500/500 = 3. Lines = (1000 - 120 - 60) / 90 = 9.
  EXPECT_NE(file.out.find("\ngeometry ppi=254 page=1500x1000 scale=3.000000 left=0 top=0 lines=9\n"),
            std::string::npos)
      << file.out;
}

// A served description with a faulty line of 2 MB, and one whose value holds 40000 stray "%":
// one box each, a few kilobytes, with the count of the messages it leaves out.
TEST(TableReportTool, FaultyDescriptionsGiveOneBoundedBox) {
  QTemporaryDir dir;
  const std::string records = dir.filePath("rekordy.txt").toStdString();
  zuva_test::writeBytes(records, "&t=1\n");
  // Each "%x" after the literal "#a" is a faulty macro, which gives 40000 messages in one value.
  std::string percents = "#a";
  for (int i = 0; i < 40000; ++i) percents += "%x";
  struct Row {
    const char* name;
    std::string description;
    int code;
    std::string begins, ends;  // of the error output
  };
  // The 2 MB line lacks its coordinates, so the description fails with code 1 and its quote is cut
  // short with an ellipsis. The "%" value still builds and prints with code 0, and 39980 is 40000
  // less the messages the box keeps.
  for (const Row& r : std::vector<Row>{
           {"2 MB line", "[LINE 10]\nTEXT #" + std::string(2 << 20, 'a') + "\n[END]\n", 1,
            "Brak oczekiwanego parametru w \"TEXT #aaa", "aaa…\"\n"},
           {"40000 stray %", "[LINE 10]\nTEXT " + percents + " 0 0\n[END]\n", 0, "Błędne makrowyrażenie: %x%x",
            "\nDalszych komunikatów: 39980\n"},
       }) {
    SCOPED_TRACE(r.name);
    const std::string description = dir.filePath("opis.txt").toStdString();
    zuva_test::writeBytes(description, r.description);
    const ToolRun result = run({"--fixed", "10", "--dpi", "254", "--description", description, records});
    EXPECT_EQ(result.code, r.code);
    // Whatever the size of the description, the error output stays under 20 KiB.
    EXPECT_LT(result.err.size(), 20u << 10);
    EXPECT_TRUE(result.err.starts_with(r.begins)) << result.err.substr(0, 200);
    EXPECT_TRUE(result.err.ends_with(r.ends)) << result.err.substr(result.err.size() - std::min<std::size_t>(200, result.err.size()));
    // The listing names each box on a line of its own: one.
    std::size_t boxes = 0;
    // Counts the listing lines that start with "message ". Moving one past each hit keeps the
    // search from finding the same line again.
    for (std::size_t at = 0; (at = result.out.find("\nmessage ", at)) != std::string::npos; ++at) ++boxes;
    // A description that fails to build prints no listing, so its message appears only on the
    // error stream.
    EXPECT_EQ(boxes, r.code == 0 ? 1u : 0u) << result.out.substr(0, 400);
  }
}

TEST(TableReportTool, PrintsIntoPdf) {
  QTemporaryDir dir;
  const std::string pdf = dir.filePath("t.pdf").toStdString();
  // With "--pdf", the listing holds only its closing line; the drawing goes into the file.
  const ToolRun result = run({"--pdf", pdf, "--info", "&instytucja=Biblioteka Gminna", zuva_test::fixture("tabela.kwt")});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.out, "end pages=3\n");
  const auto texts = zuva_test::pdfPageTexts(pdf);
  ASSERT_EQ(texts.size(), 3u);
  // The institution from "--info" appears on the first page, and the page counter reaches 2 on the
  // second.
  EXPECT_NE(texts[0].find("Biblioteka Gminna"), std::string::npos);
  EXPECT_NE(texts[1].find("Strona 2"), std::string::npos);
}

// The printout replaces a PDF of that name only when it was printed and written whole: a print
// that fails and a disk that fills up (a file-size limit in a child process) leave the old file as
// it was, and nothing beside it.
TEST(TableReportTool, APdfIsReplacedOnlyByAWholeOne) {
  QTemporaryDir dir;
  const std::string pdf = dir.filePath("t.pdf").toStdString();
  const std::string narrow = dir.filePath("narrow.kwt").toStdString();
  zuva_test::writeBytes(narrow, "[REPORT 0 ALIGN=STANDARD]\n[LINE 10]\nTEXT &a 0 0\n[END]\n&a=1\n");
  // Any bytes will do; the test only checks that they survive byte for byte.
  const std::string old = "%PDF-1.4 poprzedni wydruk, który ma zostać\n";
  const std::vector<std::string> table = {"--pdf", pdf, zuva_test::fixture("tabela.kwt")};
  struct Row {
    const char* what;
    std::vector<std::string> args;
    rlim_t limit;  // 0: none
    std::string err;
  };
  for (const Row& r : std::vector<Row>{
           {"a print that fails", {"--pdf", pdf, narrow}, 0, "Błąd druku: szerokość zestawienia mniejsza niż 1"},
           {"a disk that fills up", table, 2000, "Nie można zapisać pliku " + pdf + ": "},
       }) {
    SCOPED_TRACE(r.what);
    // The old file is written again before each row, so each row checks its own failure against
    // the same bytes.
    zuva_test::writeBytes(pdf, old);
    std::string err;
    if (r.limit) {
      // The tool runs in a child process whose file-size limit is 2000 bytes, so writing the PDF
      // fails partway. The child hands back its code and error text as one string.
      const std::optional<std::string> child = zuva_test::inChildWithFileSizeLimit(r.limit, [&] {
        const ToolRun result = run(r.args);
        return std::to_string(result.code) + " " + result.err;
      });
      ASSERT_TRUE(child.has_value());
      // The child's string must begin with code 1 and a blank.
      EXPECT_EQ(child->rfind("1 ", 0), 0u) << *child;
      // Drops the "1 " so that only the error text is left to compare.
      err = child->substr(std::min<std::size_t>(2, child->size()));
    } else {
      const ToolRun result = run(r.args);
      EXPECT_EQ(result.code, 1);
      err = result.err;
    }
    EXPECT_EQ(err.rfind(r.err, 0), 0u) << err;
    EXPECT_EQ(zuva_test::readBytes(pdf), old);
    // Hidden files are listed too, so no temporary file may be left next to the PDF.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"narrow.kwt", "t.pdf"}));
  }
  // Written whole, it takes the old file's place.
  const ToolRun result = run(table);
  EXPECT_EQ(result.code, 0) << result.err;
  EXPECT_EQ(zuva_test::pdfPageTexts(pdf).size(), 3u);
  // The new file can be read by others.
  EXPECT_EQ(QFileInfo(QString::fromStdString(pdf)).permissions() & QFile::ReadOther, QFile::ReadOther);
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"narrow.kwt", "t.pdf"}));
}

TEST(TableReportTool, PreviewPagesAndSavingThroughTheExporters) {
  QTemporaryDir dir;
  const std::string fixture = zuva_test::fixture("tabela.kwt");
  // "--preview" lists the pages as the preview lays them out. Width 8 a character is used here.
  const std::vector<std::string> listing = {"--fixed", "8", "--now", "20240307090502", "--preview"};
  // Options come first, then the extra ones, then the report file, which the tool takes as its
  // last argument.
  const auto preview = [&](const std::string& file, std::vector<std::string> more = {}) {
    std::vector<std::string> args = listing;
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(file);
    return run(args);
  };
  // Collects each whole line that begins with start. A last line with no newline is not collected.
  const auto lines = [](const std::string& out, const std::string& start) {
    std::vector<std::string> found;
    for (std::size_t b = 0, e; (e = out.find('\n', b)) != std::string::npos; b = e + 1)
      if (out.compare(b, start.size(), start) == 0) found.push_back(out.substr(b, e - b));
    return found;
  };

  // The fixture's "*" after line 12 makes two sections; pages are drawn at scale 1 from the top.
  const ToolRun first = preview(fixture);
  ASSERT_EQ(first.code, 0) << first.err;
  EXPECT_EQ(lines(first.out, "preview"),
            (std::vector<std::string>{"preview width=1000 lines=100", "preview 1 section 1 page 1 lines 1-12 height 1620",
                                      "preview 2 section 2 page 1 lines 13-14 height 420"}));
  // A text whose value is empty is still listed, with its font and height.
  EXPECT_NE(first.out.find("\ntext 0 0 0 30 \"Arial\" 30 bold \"\"\n"), std::string::npos) << first.out;

  // Saved as a report file and previewed again: the same bytes and the same pages; CSV and the
  // page's bitmap beside it.
  const std::string kwt = dir.filePath("kopia.kwt").toStdString();
  EXPECT_EQ(run({"--save", kwt, fixture}).code, 0);
  // Saving as .kwt writes the report file back unchanged, and its preview is identical.
  EXPECT_EQ(zuva_test::readBytes(kwt), zuva_test::readBytes(fixture));
  EXPECT_EQ(preview(kwt).out, first.out);
  // The upper-case extension still selects CSV.
  const std::string csv = dir.filePath("tabela.CSV").toStdString();
  EXPECT_EQ(run({"--save", csv, fixture}).code, 0);
  // 58 bytes cover the two lines: 17 for the field names with CRLF, and 41 for the three quoted
  // values of the first record with commas and CRLF.
  EXPECT_EQ(zuva_test::readBytes(csv).substr(0, 58), "autor,tytul,rok\r\n\"Mickiewicz, Adam\",\"Pan Tadeusz\",\"1834\"\r\n");
  const std::string bmp = dir.filePath("strona.bmp").toStdString();
  EXPECT_EQ(run({"--save", bmp, fixture}).code, 0);
  // The bitmap has the size of the first preview page: 1000 wide and 1620 high.
  EXPECT_EQ(QImage(QString::fromStdString(bmp)).size(), QSize(1000, 1620));

  // A file that cannot be written, and a format nobody saves.
  const ToolRun failed = run({"--save", dir.filePath("brak/x.csv").toStdString(), fixture});
  EXPECT_EQ(failed.code, 1);
  EXPECT_EQ(failed.err.rfind("Błąd zapisu pliku ", 0), 0u) << failed.err;
  // An extension with no exporter counts as a usage error, code 2.
  EXPECT_EQ(run({"--save", dir.filePath("x.txt").toStdString(), fixture}).code, 2);

  // A width of 0 takes the printable width of the page at 96 pixels an inch (100 mm: 377); CONST n
  // gives pages of n lines.
  const std::string zero = dir.filePath("zero.kwt").toStdString();
  // Width 0, two lines a page, and CRLF line ends in the file.
  zuva_test::writeBytes(zero, "[REPORT 0 ALIGN=CONST 2]\r\n[LINE 20]\r\nTEXT &a 0 0\r\n[END]\r\n&a=1\r\n&a=2\r\n&a=3\r\n");
  // 100 mm at 96 ppi is 377.9 pixels, listed as 377. Three records at two a page leave one record
  // on page 2, which is 20 high.
  EXPECT_EQ(lines(preview(zero, {"--page", "100x150"}).out, "preview"),
            (std::vector<std::string>{"preview width=377 lines=2", "preview 1 section 1 page 1 lines 1-2 height 40",
                                      "preview 2 section 1 page 2 lines 3-3 height 20"}));
}
