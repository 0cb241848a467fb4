// The report text window offscreen: text and formatted results as the user sees them, "Drukuj"
// through the print dialog onto a virtual PDF printer, missing and empty result files.
#include "printer/report_text_window.h"

#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "printer/brevotan_printers.h"
#include "printer/card_window.h"
#include "session/message_boxes.h"

using namespace printer;
using platform::literals::operator""_cp;

namespace {

// A print dialog that counts each showing in the shared counter and always confirms, so a print
// goes straight on to the printer without any window appearing.
struct Confirm : platform::PrintDialog {
  explicit Confirm(int* shown) : shown(shown) {}
  bool exec(platform::Printer&) override { return ++*shown, true; }
  int* shown;
};

// Message boxes are recorded in UTF-8.
class ReportTextWindowTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // The capture is built for UTF-8, so the recorded boxes can be compared with plain UTF-8
  // literals even though the window's own text is in the code page.
  ReportTextWindowTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // The folder ends in a slash, so file names are appended to it directly; the folder printer
    // writes its PDFs here.
    folder = dir.path().toStdString() + "/";
    platform::PrinterList list;
    list.printers.push_back(zuva_test::pdfFolderPrinter("Biuro", folder));
    list.defaultIndex = 0;
    printerObject = std::make_unique<BrevotanDefaultPrinter>(list);
    // Every print made through this printer adds one to dialogs, which the tests read back after
    // clicking "Drukuj".
    printerObject->SetPrintDialog(std::make_unique<Confirm>(&dialogs));
  }
  // Shows a viewer; what the window held while shown is kept, then it is closed.
  template <class Show>
  void shown(Show show, const std::function<void(TOknoZestawienia&)>& whileShown = {}) {
    bool seen = false;
    // The hook must be set before show() runs, because show() blocks in the modal loop until the
    // window is rejected.
    zuva_test::whenModalShown([&](QWidget* w) {
      // Only the fixture's own window counts as seen; any other modal, such as a message box,
      // leaves seen false and fails the assertion below.
      seen = w == &window;
      if (whileShown) whileShown(window);
      static_cast<QDialog*>(w)->reject();
    });
    show();
    ASSERT_TRUE(seen);
  }
  // Writes the bytes unchanged, with no code page or line-end conversion, and returns the full
  // path.
  std::string file(const std::string& name, const std::string& bytes) {
    zuva_test::writeBytes(folder + name, bytes);
    return folder + name;
  }

  QTemporaryDir dir;
  std::string folder;
  int dialogs = 0;
  std::unique_ptr<BrevotanDefaultPrinter> printerObject;
  // Declared last, so it is destroyed before printerObject and dir.
  TOknoZestawienia window;
};

TEST_F(ReportTextWindowTest, TextGoesInAsPlainLinesAndPrintsUnderTheCaption) {
  // The text is stored in the code page, as Text() is read back through cp1250ToUtf8; the markup
  // and "&amp;" must stay literal in plain text.
  const std::string result = file("report7.tmp",
                                  "Lista wypożyczeń\r\n\r\n<b>1.</b> Kowalski &amp; syn\r\nostatni bez końca"_cp);
  shown([&] { PokazTekst(window, *printerObject, result, "Courier New"); },
        [&](TOknoZestawienia& w) {
          EXPECT_EQ(w.windowTitle(), "Zestawienie");
          // Four blocks, counting the empty second line.
          EXPECT_EQ(w.RichEdit1->document()->blockCount(), 4);
          EXPECT_EQ(w.RichEdit1->document()->defaultFont().family(), "Courier New");
          w.Button1->click();
        });
  // The CRLF line ends come back as single newlines.
  EXPECT_EQ(platform::cp1250ToUtf8(window.Text()),
            "Lista wypożyczeń\n\n<b>1.</b> Kowalski &amp; syn\nostatni bez końca");
  EXPECT_EQ(dialogs, 1);
  // Prints to the folder printer are numbered in order: this is the first, and the long text below
  // lands in Biuro-2.pdf.
  const std::string pdf = folder + "Biuro-1.pdf";
  EXPECT_EQ(zuva_test::pdfInfo(pdf).title, "Zestawienie");
  const std::vector<std::string> pages = zuva_test::pdfPageTexts(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Lista wypożyczeń"), std::string::npos) << pages[0];
  EXPECT_NE(pages[0].find("<b>1.</b> Kowalski &amp; syn"), std::string::npos) << pages[0];
  EXPECT_TRUE(boxes.empty());

  // A long text goes onto as many pages as it needs.
  std::string many;
  // Two hundred lines is more than fits on one printed page.
  for (int i = 1; i <= 200; ++i) many += "Pozycja " + std::to_string(i) + "\r\n";
  shown([&] { PokazTekst(window, *printerObject, file("long.tmp", many), ""); },
        [](TOknoZestawienia& w) { w.Button1->click(); });
  const std::vector<std::string> longPages = zuva_test::pdfPageTexts(folder + "Biuro-2.pdf");
  EXPECT_GT(longPages.size(), 1u);
  EXPECT_NE(longPages.back().find("Pozycja 200"), std::string::npos);
}

TEST_F(ReportTextWindowTest, FormattedTextShowsBoldRunsAndIndentedParagraphs) {
  const std::string result = file("report7.tmp",
                                  "[PARAGRAF 0 0 0]\r\n[CZCIONKA +B 14]\r\nUpomnienie\r\n[PARAGRAF 36 18 0]\r\n"
                                  "[CZCIONKA -B 10]\r\nProsimy o zwrot\r\nksiążki\r\n"_cp);
  shown([&] { PokazTekstSformatowany(window, *printerObject, result, ""); });
  QTextDocument* doc = window.RichEdit1->document();
  // Directive lines make no blocks of their own, and the two text lines after the second PARAGRAF
  // join into one block with a space.
  ASSERT_EQ(doc->blockCount(), 2);
  const QTextBlock first = doc->firstBlock();
  const QTextBlock second = first.next();
  EXPECT_EQ(first.text(), "Upomnienie");
  EXPECT_EQ(second.text(), QString::fromUtf8("Prosimy o zwrot książki"));
  EXPECT_EQ(first.begin().fragment().charFormat().fontWeight(), QFont::Bold);
  EXPECT_EQ(first.begin().fragment().charFormat().fontPointSize(), 14);
  EXPECT_EQ(second.begin().fragment().charFormat().fontWeight(), QFont::Normal);
  // Points are turned into device pixels at dpi/72 per point; at 96 dpi the left margin of 36+18
  // points is 72 px and the indent of -18 points is -24 px, a hanging indent.
  const double perPoint = window.RichEdit1->logicalDpiX() / 72.0;
  EXPECT_DOUBLE_EQ(second.blockFormat().leftMargin(), 54 * perPoint);
  EXPECT_DOUBLE_EQ(second.blockFormat().textIndent(), -18 * perPoint);
  EXPECT_TRUE(boxes.empty());

  // A failure is said, and what came before it is shown.
  shown([&] { PokazTekstSformatowany(window, *printerObject, file("bad.tmp", "Przed\r\n[PARAGRAF 1 a 2]\r\nPo\r\n"), ""); });
  // "a" is not a number, so the whole offending line is quoted and reading stops there, keeping
  // "Przed" already read.
  EXPECT_EQ(boxes, std::vector<std::string>{"SPEC_REPORT: Błędna liczba w wierszu \"[PARAGRAF 1 a 2]\""});
  EXPECT_EQ(window.Text(), "Przed\n");
}

TEST_F(ReportTextWindowTest, MissingAndEmptyResultFiles) {
  const std::string missing = folder + "nie-ma.tmp";
  // No modal appears for a missing file, so shown() is not used; each entry point says so once
  // under its own prefix.
  PokazTekst(window, *printerObject, missing, "");
  PokazTekstSformatowany(window, *printerObject, missing, "");
  EXPECT_EQ(PokazKarty(window, *printerObject, missing, folder), 0);
  // An empty card file gives its own message and also returns 0.
  EXPECT_EQ(PokazKarty(window, *printerObject, file("empty.tmp", ""), folder), 0);
  EXPECT_EQ(boxes, (std::vector<std::string>{"TEXT_REPORT: Brak pliku roboczego zestawienia",
                                             "SPEC_REPORT: Brak pliku roboczego zestawienia",
                                             "CARD_REPORT: Brak pliku roboczego zestawienia",
                                             "Pusta zawartość karty"}));
  EXPECT_FALSE(window.isVisible());
}

TEST_F(ReportTextWindowTest, CardsOpenInACardWindowOwnedByTheReportWindow) {
  const std::string result = file("report7.tmp", "[KARTA]\r\n[SYGNATURY]\r\n<L>II 123</X>\r\n[HASLO]\r\n"
                                                 "<L>Kowalski, Jan</X>\r\n[PARAGRAF]\r\n<A>Pan Tadeusz</X>");
  QWidget* parent = nullptr;
  // Records the card window's parent; PokazKarty returns the dialog's result, here Rejected.
  zuva_test::whenModalShown([&](QWidget* w) {
    parent = w->parentWidget();
    static_cast<QDialog*>(w)->reject();
  });
  EXPECT_EQ(PokazKarty(window, *printerObject, result, folder), int(QDialog::Rejected));
  EXPECT_EQ(parent, &window);
  EXPECT_TRUE(boxes.empty());
}

// A PDF print over an existing file in a child process whose files may not grow past 4 KB (the
// signal of that limit ignored, so writes fail as on a full disk): the print fails and says so once,
// the old file is left byte for byte and no part of the new one stays beside it.
TEST_F(ReportTextWindowTest, APdfPrintThatCannotBeWrittenWholeKeepsTheOldFile) {
  // A separate PDF printer whose file question always answers stary.pdf, so the print goes over
  // the existing file.
  BrevotanDefaultPrinter pdf(platform::PrinterList{{platform::pdfPrinter()}, 0});
  pdf.SetPrintDialog(std::make_unique<Confirm>(&dialogs));
  pdf.SetFileQuestion([this](const std::string&) { return folder + "stary.pdf"; });
  const std::string old = "%PDF-1.4 poprzedni wydruk, ktory ma zostac\n";
  zuva_test::writeBytes(folder + "stary.pdf", old);
  window.Clear({});
  // Three hundred lines give a PDF well past the 4096-byte limit set in the child.
  for (int i = 1; i <= 300; ++i) window.AddLine("Pozycja " + std::to_string(i) + " zestawienia wydawnictw");
  window.SetPrinter(&pdf);

  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  // The file size limit and the failure's message boxes stay in the child; its messages reach the
  // parent only through the pipe.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    // Ignoring SIGXFSZ makes writes past the limit fail with an error instead of killing the
    // process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 4096;
    // Exit codes 2 and 3 set a failed limit or a failed pipe write apart from success, which the
    // parent checks by exit status.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    window.Button1Click();
    std::string said;
    for (const std::string& box : boxes) said += box + "\n";
    const bool sent = write(channel[1], said.data(), said.size()) == ssize_t(said.size());
    _exit(sent ? 0 : 3);
  }
  // The parent closes its own write end, or the read loop below would never see end of file.
  close(channel[1]);
  std::string said;
  char buffer[4096];
  // Reads until end of file, which comes once the child exits and its write end closes.
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) said.append(buffer, std::size_t(n));
  close(channel[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

  EXPECT_EQ(said, "Błąd druku: nie można zapisać pliku " + folder +
                      "stary.pdf: zapis nie został dokończony, poprzedni plik pozostał bez zmian\n");
  const std::string kept = zuva_test::readBytes(folder + "stary.pdf");
  EXPECT_TRUE(kept == old) << kept.size() << " bytes";
  // Only the old file is in the folder: nothing partial was left beside it.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"stary.pdf"});

  // Without the limit the same print replaces it.
  window.Button1Click();
  // The parent's boxes are empty because the failure's messages were recorded only in the child's
  // memory.
  EXPECT_TRUE(boxes.empty());
  EXPECT_GT(zuva_test::pdfPageTexts(folder + "stary.pdf").size(), 1u);
}

}  // namespace
