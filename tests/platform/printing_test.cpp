// The printing layer on virtual printers: print commands into "PDF" (one file per command, asked
// for at each command, copies drawn per copy), virtual printers that write unasked, failures, and
// the selection of printers with their settings.
#include "platform/printing.h"

#include <QDir>
#include <QPainter>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/dialog_answer.h"
#include "common/pdf_tools.h"
#include "common/test_support.h"

using namespace platform;
using zuva_test::pdfInfo;
using zuva_test::pdfPageTexts;

namespace {

// A job that draws each text on a page of its own.
std::function<bool(JobPages&)> pages(std::vector<std::string> texts) {
  return [texts](JobPages& p) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      if (i > 0 && !p.NewPage()) return false;
      p.Painter().drawText(p.Resolution(), p.Resolution(), QString::fromUtf8(texts[i].c_str()));
    }
    return true;
  };
}

PrinterInfo virtualPrinter(const std::string& name, const std::string& folder) {
  return zuva_test::pdfFolderPrinter(name, folder);
}

class PrintingTest : public ::testing::Test {
 protected:
  std::string file(const std::string& name) const { return folder + "/" + name; }
  QStringList pdfs() const { return QDir(dir.path()).entryList({"*.pdf"}, QDir::Files, QDir::Name); }
  // A printer object over "Biuro" (a virtual printer, the default) and "PDF", whose file question
  // answers from `answers` in turn and counts how often it was asked.
  std::unique_ptr<Printer> makePrinter() {
    PrinterList list;
    list.printers = {virtualPrinter("Biuro", folder), pdfPrinter()};
    list.defaultIndex = 0;
    auto printer = std::make_unique<Printer>(list);
    printer->SetFileQuestion([this](const std::string& suggested) {
      suggestions.push_back(suggested);
      if (asked >= answers.size()) return std::string();
      return answers[asked++];
    });
    return printer;
  }
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString();
  std::vector<std::string> answers, suggestions;
  std::size_t asked = 0;
};

TEST_F(PrintingTest, APdfCommandWritesOneFileOfAllItsJobsAndAsksAgainForTheNext) {
  auto printer = makePrinter();
  ASSERT_TRUE(printer->SetPrinterIndex(printer->IndexOf("PDF")));
  answers = {file("one.pdf"), file("two.pdf")};
  printer->SetTitle("Zestawienie");
  {
    PrintCommand command(*printer);
    EXPECT_TRUE(command.Job(pages({"Strona A1", "Strona A2"})));
    printer->SetOrientation(2);  // the next job's pages are landscape
    EXPECT_TRUE(command.Job(pages({"Strona B1"})));
    EXPECT_EQ(command.Finish(), PrintResult::Printed);
  }
  EXPECT_EQ(pdfPageTexts(file("one.pdf")),
            (std::vector<std::string>{"Strona A1", "Strona A2", "Strona B1"}));
  const auto info = pdfInfo(file("one.pdf"));
  ASSERT_EQ(info.pages.size(), 3u);
  EXPECT_FALSE(info.pages[1].landscape());
  EXPECT_TRUE(info.pages[2].landscape());
  EXPECT_EQ(info.title, "Zestawienie");

  EXPECT_EQ(printJob(*printer, pages({"Druga"})), PrintResult::Printed);
  EXPECT_EQ(asked, 2u);  // asked at each command
  EXPECT_EQ(suggestions, (std::vector<std::string>{"Zestawienie.pdf", "Zestawienie.pdf"}));
  EXPECT_EQ(pdfPageTexts(file("two.pdf")), std::vector<std::string>{"Druga"});
}

TEST_F(PrintingTest, CopiesAreDrawnCollatedWhereTheDeviceMakesNone) {
  auto printer = makePrinter();
  printer->SetCopies(2);
  EXPECT_EQ(printJob(*printer, pages({"1", "2"})), PrintResult::Printed);  // the virtual "Biuro"
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  printer->SetCopies(2);  // another printer starts with one copy
  answers = {file("kopie.pdf")};
  EXPECT_EQ(printJob(*printer, pages({"1", "2"})), PrintResult::Printed);
  EXPECT_EQ(pdfPageTexts(file("Biuro-1.pdf")), (std::vector<std::string>{"1", "2", "1", "2"}));
  EXPECT_EQ(pdfPageTexts(file("kopie.pdf")), (std::vector<std::string>{"1", "2", "1", "2"}));
}

TEST_F(PrintingTest, ACancelledQuestionOrAFailurePrintsNothing) {
  auto printer = makePrinter();
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  bool drawn = false;
  const auto watch = [&](JobPages&) { return drawn = true; };
  // Cancelled: no file, nothing drawn, no message to show.
  {
    PrintCommand command(*printer);
    EXPECT_FALSE(command.Job(watch));
    EXPECT_FALSE(command.Job(watch));  // a cancelled command prints no more
    EXPECT_EQ(command.Finish(), PrintResult::Cancelled);
    EXPECT_EQ(command.Error(), "");
  }
  EXPECT_FALSE(drawn);
  EXPECT_EQ(asked, 0u);  // answered "" without counting
  EXPECT_EQ(suggestions.size(), 1u);
  // A file in a missing folder: the device cannot start.
  answers = {file("brak/x.pdf")};
  std::string error;
  EXPECT_EQ(printJob(*printer, watch, &error), PrintResult::Failed);
  EXPECT_EQ(error, "nie mo\xBFna zapisa\xE6 pliku " + file("brak/x.pdf"));
  EXPECT_FALSE(drawn);
  // A job that fails on its second page: nothing of the command is left, and the file that was
  // there under its name stays as it was.
  zuva_test::writeBytes(file("zly.pdf"), "stary");
  answers.push_back(file("zly.pdf"));
  {
    PrintCommand command(*printer);
    EXPECT_TRUE(command.Job(pages({"dobra"})));
    EXPECT_FALSE(command.Job([](JobPages& p) {
      p.Painter().drawText(100, 100, "zaczęta");
      return false;
    }));
    EXPECT_EQ(command.Finish(), PrintResult::Failed);
  }
  EXPECT_EQ(zuva_test::readBytes(file("zly.pdf")), "stary");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"zly.pdf"});
}

TEST_F(PrintingTest, TheDialogsFileIsTheNextCommandsAndIsNotKept) {
  auto printer = makePrinter();
  printer->ChooseListed("PDF");  // as the dialog's "Print to File (PDF)" gives it
  printer->SetPdfFile(file("z-dialogu.pdf"));
  answers = {file("zapytany.pdf")};
  EXPECT_EQ(printJob(*printer, pages({"pierwszy"})), PrintResult::Printed);
  EXPECT_EQ(asked, 0u);
  EXPECT_EQ(printJob(*printer, pages({"drugi"})), PrintResult::Printed);
  EXPECT_EQ(asked, 1u);
  EXPECT_EQ(pdfPageTexts(file("z-dialogu.pdf")), std::vector<std::string>{"pierwszy"});
  EXPECT_EQ(pdfPageTexts(file("zapytany.pdf")), std::vector<std::string>{"drugi"});
}

TEST_F(PrintingTest, PrintersKeepTheirIndexAndAnotherPrinterStartsWithItsDefaults) {
  auto printer = makePrinter();
  EXPECT_EQ(printer->PrinterIndex(), 0);
  EXPECT_EQ(printer->Current()->name, "Biuro");
  printer->SetOrientation(2);
  printer->Device().setPageSize(QPageSize(QPageSize::A5));
  printer->SetCopies(3);
  EXPECT_TRUE(printer->SetPrinterIndex(0));  // the current one keeps its settings
  EXPECT_EQ(printer->Orientation(), 2);
  EXPECT_FALSE(printer->SetPrinterIndex(2));
  EXPECT_FALSE(printer->SetOrientation(3));

  // The dialog's choice keeps what the dialog set; an unlisted printer is appended.
  printer->ChooseListed("Nowa");
  EXPECT_EQ(printer->Printers().size(), 3u);
  EXPECT_EQ(printer->PrinterIndex(), 2);
  EXPECT_EQ(printer->Orientation(), 2);
  EXPECT_EQ(printer->Copies(), 3);
  EXPECT_EQ(printer->Settings().pageSize.id(), QPageSize::A5);

  EXPECT_TRUE(printer->SetPrinterIndex(-1));  // the default, with its defaults
  const DeviceSettings s = printer->Settings();
  EXPECT_EQ(s.orientation, QPageLayout::Portrait);
  EXPECT_EQ(s.pageSize.id(), QPageSize::A4);
  EXPECT_EQ(s.copies, 1);

  Printer none(PrinterList{});
  EXPECT_EQ(none.Current(), nullptr);
  EXPECT_FALSE(none.SetOrientation(2));
  EXPECT_FALSE(none.RunPrintDialog());
  EXPECT_EQ(printJob(none, pages({"x"})), PrintResult::Failed);
}

// Qt's own dialog, accepted as it opens on "PDF": its "Print to File (PDF)" entry is "PDF", and the
// file in its field (the working folder and the title) is the next command's. Opened again for
// another job, it proposes that job's file, not the last one's.
TEST_F(PrintingTest, TheQtDialogsPrintToFileIsPdfWithItsFileField) {
  auto printer = makePrinter();
  printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  QString objectName, field;
  bool pageRanges = true;
  const auto accept = [&](QWidget* w) {
    auto* dialog = qobject_cast<QPrintDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    objectName = dialog->objectName();
    pageRanges = dialog->testOption(QAbstractPrintDialog::PrintPageRange);
    auto* edit = dialog->findChild<QLineEdit*>("filename");
    ASSERT_NE(edit, nullptr);
    field = edit->text();
    dialog->accept();
  };
  printer->SetTitle("Zestawienie");
  zuva_test::whenModalShown(accept);
  ASSERT_TRUE(printer->RunPrintDialog());
  EXPECT_EQ(objectName, "PrintDialog1");
  EXPECT_FALSE(pageRanges);
  EXPECT_EQ(field, QString::fromStdString(folder + "/Zestawienie.pdf"));
  EXPECT_EQ(printer->Current()->name, "PDF");
  EXPECT_EQ(printer->PdfFile(), folder + "/Zestawienie.pdf");
  EXPECT_EQ(printJob(*printer, pages({"Raz"})), PrintResult::Printed);

  printer->SetTitle("rewers");
  zuva_test::whenModalShown(accept);
  ASSERT_TRUE(printer->RunPrintDialog());
  EXPECT_EQ(field, QString::fromStdString(folder + "/rewers.pdf"));
  EXPECT_EQ(printer->PdfFile(), folder + "/rewers.pdf");

  zuva_test::whenModalShown([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_FALSE(printer->RunPrintDialog());
}

// A file typed into the dialog's field without ".pdf" gets it, as a file named in the save question
// does: "druga" writes "druga.pdf".
TEST_F(PrintingTest, AFileTypedWithoutItsSuffixInTheQtDialogGetsPdf) {
  auto printer = makePrinter();
  printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  printer->SetTitle("Zestawienie");
  zuva_test::Answer<QPrintDialog> answer([this](QPrintDialog& d) {
    auto* edit = d.findChild<QLineEdit*>("filename");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(file("druga")));
    d.accept();
  });
  ASSERT_TRUE(printer->RunPrintDialog());
  answer.expectAllAnswered();
  EXPECT_EQ(printer->PdfFile(), file("druga.pdf"));
  EXPECT_EQ(printJob(*printer, pages({"Raz", "Dwa"})), PrintResult::Printed);
  EXPECT_EQ(pdfs(), QStringList{"druga.pdf"});
  EXPECT_FALSE(QFile::exists(QString::fromStdString(file("druga"))));
  EXPECT_EQ(pdfPageTexts(file("druga.pdf")), (std::vector<std::string>{"Raz", "Dwa"}));
}

// The print button of Qt's dialog, as the user presses it (accept() alone skips the confirmation).
// A dialog that stays open after it (a question answered "No") is cancelled.
void pressPrint(QPrintDialog& d) {
  auto* buttons = d.findChild<QDialogButtonBox*>();
  ASSERT_NE(buttons, nullptr);
  buttons->button(QDialogButtonBox::Ok)->click();
}
void pressPrintOrCancel(QPrintDialog& d) {
  pressPrint(d);
  if (d.isVisible()) d.reject();
}

// A name typed without ".pdf" where that file exists, in the print dialog's field and in the
// "Zapisz wydruk" question: the replace question names the file that will be written; "Nie" keeps
// the file as it was (the dialog stays open and is then cancelled), "Tak" replaces it.
TEST_F(PrintingTest, ANameTypedWithoutPdfIsAskedAboutAsTheFileWritten) {
  struct Way {
    const char* what;
    bool printDialog;  // else the "Zapisz wydruk" question of a command no dialog came before
  };
  for (const Way way : {Way{"print dialog", true}, Way{"Zapisz wydruk", false}}) {
    for (const bool replace : {false, true}) {
      SCOPED_TRACE(std::string(way.what) + (replace ? ": Tak" : ": Nie"));
      auto printer = std::make_unique<Printer>(PrinterList{{pdfPrinter()}, 0});
      printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
      printer->SetFileQuestion(savePdfQuestion([this] { return folder + "/"; }));
      printer->SetTitle("Zestawienie");
      zuva_test::writeBytes(file("druga.pdf"), "stary wydruk");

      QString fieldAfterNo;
      zuva_test::DialogAnswer answer;
      const zuva_test::DialogMatch aboutPdf{"", QString::fromStdString(file("druga.pdf"))};
      const auto answerQuestion = [&](QMessageBox& box) {
        box.button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
      };
      if (way.printDialog) {
        answer.then<QPrintDialog>([&](QPrintDialog& d) {
          auto* field = d.findChild<QLineEdit*>("filename");
          ASSERT_NE(field, nullptr);
          field->setText(QString::fromStdString(file("druga")));
          pressPrint(d);
          if (!d.isVisible()) return;
          fieldAfterNo = field->text();
          d.reject();
        });
      } else {
        answer.then<QFileDialog>([&](QFileDialog& d) {
          auto* name = d.findChild<QLineEdit*>("fileNameEdit");
          ASSERT_NE(name, nullptr);
          name->setText("druga");
          static_cast<QDialog&>(d).accept();  // as the save button does
          if (d.isVisible()) d.reject();
        });
      }
      answer.then<QMessageBox>(answerQuestion, way.printDialog ? aboutPdf : zuva_test::DialogMatch{"", "druga.pdf"});
      answer.failOthers<QMessageBox>();

      PrintResult result = PrintResult::Cancelled;
      if (!way.printDialog || printer->RunPrintDialog()) result = printJob(*printer, pages({"Nowa"}));
      answer.expectAllAnswered();
      if (replace) {
        EXPECT_EQ(result, PrintResult::Printed);
        EXPECT_EQ(pdfPageTexts(file("druga.pdf")), std::vector<std::string>{"Nowa"});
      } else {
        EXPECT_EQ(result, PrintResult::Cancelled);
        EXPECT_EQ(zuva_test::readBytes(file("druga.pdf")), "stary wydruk");
        if (way.printDialog) {
          EXPECT_EQ(fieldAfterNo, QString::fromStdString(file("druga.pdf")));
        }
      }
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"druga.pdf"});
    }
  }
}

// A file of the typed name itself is not the one written: no question, and it stays; a name
// without a folder goes into the folder the field proposed; an empty field is said, not printed.
TEST_F(PrintingTest, OnlyTheFileWrittenIsAskedAbout) {
  auto printer = std::make_unique<Printer>(PrinterList{{pdfPrinter()}, 0});
  printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
  printer->SetTitle("Zestawienie");
  zuva_test::writeBytes(file("notatka"), "moja notatka");
  for (const std::string& typed : {file("notatka"), std::string("bez-folderu")}) {
    SCOPED_TRACE(typed);
    zuva_test::DialogAnswer answer;
    answer.then<QPrintDialog>([&](QPrintDialog& d) {
      d.findChild<QLineEdit*>("filename")->setText(QString::fromStdString(typed));
      pressPrintOrCancel(d);
    });
    answer.failOthers<QMessageBox>();
    ASSERT_TRUE(printer->RunPrintDialog());
    answer.expectAllAnswered();
    EXPECT_EQ(printJob(*printer, pages({typed})), PrintResult::Printed);
  }
  EXPECT_EQ(zuva_test::readBytes(file("notatka")), "moja notatka");
  EXPECT_EQ(pdfPageTexts(file("notatka.pdf")), std::vector<std::string>{file("notatka")});
  EXPECT_EQ(pdfPageTexts(file("bez-folderu.pdf")), std::vector<std::string>{"bez-folderu"});

  zuva_test::DialogAnswer answer;
  answer.then<QPrintDialog>([&](QPrintDialog& d) {
    d.findChild<QLineEdit*>("filename")->clear();
    pressPrintOrCancel(d);
  });
  answer.press<QMessageBox>("OK", {"", QString::fromUtf8("Podaj nazwę pliku wydruku")});
  EXPECT_FALSE(printer->RunPrintDialog());
  answer.expectAllAnswered();
}

// While the printer only chooses, the dialog shows no file field and asks about no file, however
// the proposed one is there already; "PDF" is chosen without a file for the next command.
TEST_F(PrintingTest, ADialogThatOnlyChoosesShowsAndAsksAboutNoFile) {
  auto printer = makePrinter();
  printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  printer->SetTitle("Zestawienie");
  zuva_test::writeBytes(file("Zestawienie.pdf"), "ostatni raport");
  std::vector<QString> shown;
  {
    ChoosingOnly choosing(*printer);
    zuva_test::DialogAnswer answer;
    answer.then<QPrintDialog>([&](QPrintDialog& d) {
      for (const char* name : {"lOutput", "filename", "fileBrowser"})
        for (QWidget* w : d.findChildren<QWidget*>(name))
          if (w->isVisible()) shown.push_back(w->objectName());
      pressPrintOrCancel(d);
    });
    answer.failOthers<QMessageBox>();
    ASSERT_TRUE(printer->RunPrintDialog());
    answer.expectAllAnswered();
  }
  EXPECT_EQ(shown, std::vector<QString>{});
  EXPECT_EQ(printer->Current()->name, "PDF");
  EXPECT_EQ(printer->PdfFile(), "");
  EXPECT_EQ(zuva_test::readBytes(file("Zestawienie.pdf")), "ostatni raport");
  EXPECT_FALSE(printer->ChoosesOnly());
}

// The busy cursor shows while a command draws, from its first job to its end, and not while the
// file question is asked; a failed job takes it away before its caller says why.
TEST_F(PrintingTest, TheBusyCursorShowsWhileACommandDraws) {
  const auto busy = [] { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; };
  auto printer = makePrinter();
  std::vector<bool> seen;
  const auto watch = [&](JobPages& p) {
    seen.push_back(busy());
    p.Painter().drawText(100, 100, "x");
    return p.NewPage() && (seen.push_back(busy()), true);
  };
  EXPECT_EQ(printJob(*printer, watch), PrintResult::Printed);  // the virtual "Biuro"
  EXPECT_EQ(seen, (std::vector<bool>{true, true}));
  EXPECT_FALSE(busy());

  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  bool busyAsked = true;
  printer->SetFileQuestion([&](const std::string&) {
    busyAsked = busy();
    return file("kursor.pdf");
  });
  seen.clear();
  {
    PrintCommand command(*printer);
    EXPECT_TRUE(command.Job(watch));
    EXPECT_TRUE(busy());  // between the jobs of one command
    EXPECT_TRUE(command.Job(watch));
    EXPECT_EQ(command.Finish(), PrintResult::Printed);
    EXPECT_FALSE(busy());
  }
  EXPECT_FALSE(busyAsked);
  EXPECT_EQ(seen, (std::vector<bool>{true, true, true, true}));

  printer->SetFileQuestion([&](const std::string&) { return file("zly.pdf"); });
  PrintCommand failing(*printer);
  EXPECT_FALSE(failing.Job([](JobPages&) { return false; }));
  EXPECT_FALSE(busy());
}

// What the user sees with the dialog's options opened: copies and collation, and no page range,
// page set or reversed order, which the print loop would not honour; each time it is opened.
TEST_F(PrintingTest, TheQtDialogOffersNoPageRangePageSetOrReverse) {
  auto printer = makePrinter();
  printer->SetPrintDialog(std::make_unique<QtPrintDialog>([this] { return folder + "/"; }));
  printer->SetPrinterIndex(printer->IndexOf("PDF"));
  printer->SetTitle("Zestawienie");
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> shown;
    bool copiesShown = false;
    zuva_test::whenModalShown([&](QWidget* w) {
      for (QPushButton* b : w->findChildren<QPushButton*>())
        if (b->text().contains("Options") || b->text().contains("Opcje")) b->click();
      QApplication::processEvents();
      auto* copies = w->findChild<QSpinBox*>("copies");
      copiesShown = copies && copies->isVisible();
      for (const std::string& name : QtPrintDialog::UnhonouredControls())
        for (QWidget* c : w->findChildren<QWidget*>(QString::fromStdString(name)))
          if (c->isVisible()) shown.push_back(name);
      static_cast<QDialog*>(w)->reject();
    });
    EXPECT_FALSE(printer->RunPrintDialog());
    EXPECT_TRUE(copiesShown) << "the options were not opened";
    EXPECT_EQ(shown, std::vector<std::string>{}) << round;
  }
  for (const char* name : {"printRange", "pagesLineEdit", "pageSetCombo", "reverse"})
    EXPECT_NE(std::find(QtPrintDialog::UnhonouredControls().begin(), QtPrintDialog::UnhonouredControls().end(), name),
              QtPrintDialog::UnhonouredControls().end());
}

}  // namespace
