// The report file and the CSV table of a table report: their bytes, saving through the preview's
// "Zapisz" and opening the saved file again, write failures; the report-file preview (missing
// file, no data lines, width 0); and direct printing without a preview.
#include "printer/report_file.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/brevotan_printers.h"
#include "printer/report_preview_window.h"
#include "session/message_boxes.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

// Split into two literals because "\x1b1" would read the 1 as part of the hex escape. In the data,
// ESC followed by "1" shows as "&" in the CSV and in the printed text.
const std::string ESC1 = "\x1b"
                         "1";

class ReportFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // One virtual PDF printer writing into the temporary folder. The preview window is given a
    // lambda returning that folder for saving.
    printerObject = std::make_unique<BrevotanDefaultPrinter>(
        platform::PrinterList{{zuva_test::pdfFolderPrinter("Wirtualna", folder)}, 0});
    window = std::make_unique<TForm2>(*printerObject, [this] { return folder + "/"; });
  }
  void TearDown() override {
    // The window goes before the printer object it was built from.
    window.reset();
    printerObject.reset();
  }
  std::string path(const std::string& name) const { return folder + "/" + name; }

  // Every preview page of the report shown, as images, from "|<" through ">>".
  std::vector<QImage> pages() {
    std::vector<QImage> out;
    // With no report loaded there are no pages.
    if (!window->Logic().Report()) return out;
    window->render_page(1, 1);
    // copy() keeps each stored page from changing when the next page is rendered.
    out.push_back(window->Logic().Image().copy());
    // The loop relies on Button3 being hidden on the last page.
    while (window->Button3->isVisible()) {
      window->Button3->click();
      out.push_back(window->Logic().Image().copy());
    }
    return out;
  }

  QTemporaryDir dir;
  // Declared after dir, so the directory exists when folder is initialised from its path.
  std::string folder = dir.path().toStdString();
  std::vector<std::string> boxes;  // message boxes and plain messages, in UTF-8
  // Every box is answered with OK.
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind, const std::string& text) {
    boxes.push_back(platform::cp1250ToUtf8(text));
    return session::ID_OK;
  }};
  // Plain messages go into the same list as the boxes.
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { boxes.push_back(platform::cp1250ToUtf8(t)); }};
  std::unique_ptr<BrevotanDefaultPrinter> printerObject;
  std::unique_ptr<TForm2> window;
};

TEST(ReportFileBytes, CsvColumnsValuesAndTheReportFile) {
  const std::vector<std::string> description = {
      "[REPORT 1000]", "[HEADER 50]",     "TEXT &naglowek 0 0",   "[LINE 40]",
      "TEXT &autor 0 0 LIMIT 300",        "BAR &kod 400 0 100 30", "TEXT   &tytul#_/_&rok 310 0 BOLD",
      "TEXT #stale 600 0",                "[FOOTER 20]",           "TEXT &stopka 0 0",
      "[END]"};
  // The columns are the & fields of the line block in order; "&tytul#_/_&rok" gives two of them.
  // The BAR field, the # constant and the header and footer fields give none.
  EXPECT_EQ(CsvColumns(description), (std::vector<std::string>{"autor", "tytul", "rok"}));
  const std::vector<std::string> data = {
      "&autor=Prus, Bolesław&tytul=Lalka&rok=1890"_cp,
      "&tytul=Comedies, Histories, " + ESC1 + " Tragedies&autor=Shakespeare&rok=1623",  // any order
      "&autor=Milne&tytul=Kubuś \"Puchatek\""_cp,                                     // no rok
      "*&autor=Fredro&tytul=Zemsta&rok=1838",
  };
  // The header row is unquoted and every value is quoted, keeping commas inside the quotes. Double
  // quotes become single quotes and ESC "1" becomes "&". A missing field is empty, the leading "*"
  // of a break line is dropped, and every row ends in CRLF.
  EXPECT_EQ(CsvBytes(description, data),
            "autor,tytul,rok\r\n"
            "\"Prus, Bolesław\",\"Lalka\",\"1890\"\r\n"_cp
            "\"Shakespeare\",\"Comedies, Histories, & Tragedies\",\"1623\"\r\n"
            "\"Milne\",\"Kubuś 'Puchatek'\",\"\"\r\n"_cp
            "\"Fredro\",\"Zemsta\",\"1838\"\r\n");
  // Without a line block: no columns, one empty line per data line.
  EXPECT_EQ(CsvBytes({"[HEADER 10]", "TEXT &a 0 0", "[END]"}, {"&a=1", "&a=2"}), "\r\n\r\n\r\n");

  // The report file: the description through "[END]", then the data lines.
  EXPECT_EQ(ReportFileBytes({"[LINE 10]", "TEXT &a 0 0", "[END]", "stray"}, {"&a=1", "*&a=2"}),
            "[LINE 10]\r\nTEXT &a 0 0\r\n[END]\r\n&a=1\r\n*&a=2\r\n");
}

TEST_F(ReportFileTest, SavedReportFileOpensAgainWithTheSamePagesAndExportsCsv) {
  // 230 lines with a forced break: several preview pages in two sections.
  std::string bytes = "[REPORT 600]\r\n[HEADER 40]\r\nTEXT #Strona_%P 0 0\r\n[LINE 20]\r\nTEXT &n 0 0\r\n"
                      "TEXT &t 200 0\r\n[FOOTER 20]\r\nTEXT #koniec 0 0 LAST\r\n[END]\r\n";
  for (int i = 1; i <= 230; ++i)
    bytes += std::string(i == 120 ? "*" : "") + "&n=" + std::to_string(i) + "&t=A" + ESC1 + "B\r\n";
  zuva_test::writeBytes(path("in.kwt"), bytes);
  ASSERT_TRUE(preview_report_file(*window, "Wykaz", path("in.kwt")));
  EXPECT_EQ(window->windowTitle().toStdString(), "Wykaz");
  EXPECT_TRUE(window->Button1->isVisible());
  EXPECT_TRUE(window->Button4->isVisible());
  const std::vector<QImage> first = pages();
  // Preview pages hold 100 lines. The break after 120 splits the second page, and page numbering
  // starts again at 121.
  EXPECT_EQ(first.size(), 4u);  // 1-100, 101-120, 121-220, 221-230

  // "Zapisz" offers the bitmap, the report file and CSV, in that order.
  std::vector<std::string> offered;
  // Each answer is a path and a filter index: 2 is the report file and 3 is CSV, by their order in
  // the offer. The hook hands the answers out one per click.
  std::vector<TForm2::SaveChoice> answers = {{path("out.kwt"), 2}, {path("out.csv"), 3}};
  window->SetSaveQuestion([&](const std::vector<std::string>& filters) {
    offered = filters;
    TForm2::SaveChoice choice = answers.front();
    answers.erase(answers.begin());
    return std::optional<TForm2::SaveChoice>(choice);
  });
  window->Button4->click();
  EXPECT_EQ(offered, (std::vector<std::string>{"Mapę bitową (BMP) (*.bmp)"_cp, "Zestawienie ZUVA (KWT) (*.kwt)",
                                               "Tabela tekstowa (CSV) (*.csv)"}));
  // The saved report file is byte for byte the file that was opened.
  EXPECT_EQ(zuva_test::readBytes(path("out.kwt")), bytes);
  window->Button4->click();
  const std::string csv = zuva_test::readBytes(path("out.csv"));
  // The CSV header comes from the line block's fields, and ESC "1" is written as "&".
  EXPECT_EQ(csv.rfind("n,t\r\n\"1\",\"A&B\"\r\n\"2\",\"A&B\"\r\n", 0), 0u);
  EXPECT_NE(csv.find("\r\n\"120\",\"A&B\"\r\n\"121\""), std::string::npos);

  ASSERT_TRUE(preview_report_file(*window, "Wykaz", path("out.kwt")));
  const std::vector<QImage> again = pages();
  ASSERT_EQ(again.size(), first.size());
  // Reopening the saved file gives pixel-identical pages.
  for (std::size_t k = 0; k < first.size(); ++k) EXPECT_TRUE(again[k] == first[k]) << "page " << k + 1;
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportFileTest, AFileThatCannotBeWrittenShowsWhyAndLeavesNoFile) {
  zuva_test::writeBytes(path("in.kwt"), "[LINE 20]\r\nTEXT &a 0 0\r\n[END]\r\n&a=1\r\n");
  ASSERT_TRUE(preview_report_file(*window, "Wykaz", path("in.kwt")));
  // An empty file named plik, so no path under plik/ can be created.
  zuva_test::writeBytes(path("plik"), "");  // a file where a folder should be
  for (int index : {2, 3}) {
    boxes.clear();
    const std::string target = path("plik/raport") + (index == 2 ? ".kwt" : ".csv");
    // Calls Save with the index and path the question hook would have returned.
    window->Logic().Save(index, target);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Błąd zapisu pliku " + target + ": ", 0), 0u) << boxes[0];
    // Text after the prefix means the system's reason was appended.
    EXPECT_GT(boxes[0].size(), ("Błąd zapisu pliku " + target + ": ").size());  // the reason
    EXPECT_FALSE(QFile::exists(QString::fromStdString(target)));
  }
  // No partial or stray files were left beside the two that were written.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).join(",").toStdString(), "in.kwt,plik");
}

TEST_F(ReportFileTest, MissingFileNoDataLinesAndAWidthOfZero) {
  EXPECT_FALSE(preview_report_file(*window, "Wykaz", path("brak.kwt")));
  // The missing-file message names the full path.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Brak pliku: " + path("brak.kwt")}));
  // The window is not shown when the file is missing.
  EXPECT_FALSE(window->isVisible());

  // No data lines: one page with the header and the footer, their fields empty.
  boxes.clear();
  zuva_test::writeBytes(path("pusty.kwt"),
                        "[REPORT 300]\r\n[HEADER 40]\r\nTEXT #Naglowek_&a 0 0 SIZE=30\r\n[LINE 20]\r\nTEXT &a 0 0\r\n"
                        "[FOOTER 40]\r\nTEXT #Stopka 0 0 SIZE=30\r\n[END]\r\n");
  ASSERT_TRUE(preview_report_file(*window, "Pusty", path("pusty.kwt")));
  EXPECT_EQ(pages().size(), 1u);
  const QImage& empty = window->Logic().Image();
  // 300 wide from [REPORT 300], and 40 + 40 high for header and footer with no lines.
  EXPECT_EQ(empty.size(), QSize(300, 80));
  const auto inked = [](const QImage& image, int y0, int y1) {
    for (int y = y0; y < y1 && y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y) != QColor(Qt::white)) return true;
    return false;
  };
  // Both the header band and the footer band carry ink.
  EXPECT_TRUE(inked(empty, 0, 40));
  EXPECT_TRUE(inked(empty, 40, 80));

  // Width 0: the image is as wide as the printer's printable page at screen resolution, and the
  // text stands on it.
  zuva_test::writeBytes(path("zero.kwt"), "[REPORT 0]\r\n[LINE 40]\r\nTEXT &a 20 0 SIZE=30\r\n[END]\r\n&a=Tekst\r\n");
  ASSERT_TRUE(preview_report_file(*window, "Zero", path("zero.kwt")));
  // The expected width is derived the same way: the printer's printable rectangle at the window's
  // logical dpi.
  const int expected = printerObject->Device().pageLayout().paintRectPixels(window->logicalDpiX()).width();
  EXPECT_GT(expected, 300);
  EXPECT_EQ(window->Logic().Image().width(), expected);
  EXPECT_TRUE(inked(window->Logic().Image(), 0, 40));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(ReportFileTest, DirectPrintingPrintsWithoutPreviewAndKeepsThePaper) {
  // The description asks for landscape orientation.
  zuva_test::writeBytes(path("opis.txt"),
                        "[REPORT 500 ORIENTATION=LANDSCAPE]\r\n[LINE 40]\r\nTEXT #Czytelnik:_&kto#_%1 0 0 SIZE=20\r\n"
                        "[END]\r\n");
  TableReportSetup setup;
  setup.values.caption1 = "Biblioteka";
  // caption1 from the setup fills %1, and ESC "1" in the data line prints as "&".
  EXPECT_EQ(print_report_direct(*printerObject, "rewers", path("opis.txt"), {"&kto=Jan " + ESC1 + " Anna"},
                                "", "Wirtualna", setup),
            platform::PrintResult::Printed);
  const std::string pdf = path("Wirtualna-1.pdf");
  const zuva_test::PdfInfo info = zuva_test::pdfInfo(pdf);
  ASSERT_EQ(info.pages.size(), 1u);
  // The PDF page stays portrait despite the landscape request in the description.
  EXPECT_FALSE(info.pages[0].landscape());
  EXPECT_EQ(info.title, "rewers");
  EXPECT_EQ(zuva_test::pdfPageTexts(pdf), (std::vector<std::string>{"Czytelnik: Jan & Anna Biblioteka"}));
  EXPECT_FALSE(window->isVisible());

  // No data lines: nothing at all.
  EXPECT_EQ(print_report_direct(*printerObject, "rewers", path("opis.txt"), {}, "", "Wirtualna"),
            platform::PrintResult::Cancelled);
  // A description file that is missing: its name, nothing printed.
  EXPECT_EQ(print_report_direct(*printerObject, "rewers", path("brak.txt"), {"&kto=A"}, "", "Wirtualna"),
            platform::PrintResult::Failed);
  // Only the missing-file message was recorded; the call with no data lines added none.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Brak pliku: " + path("brak.txt")}));

  // No printer installed.
  boxes.clear();
  // An empty printer list, so no printer is installed.
  BrevotanDefaultPrinter none(platform::PrinterList{});
  EXPECT_EQ(print_report_direct(none, "rewers", path("opis.txt"), {"&kto=A"}, "", "Kwity"),
            platform::PrintResult::Failed);
  // The message names the printer that was asked for.
  EXPECT_EQ(boxes, (std::vector<std::string>{"W systemie brak drukarki \"Kwity\""}));
  // Only the first job's PDF exists; none of the failed or cancelled calls wrote a file.
  EXPECT_EQ(QDir(dir.path()).entryList({"*.pdf"}).size(), 1);
}

}  // namespace
