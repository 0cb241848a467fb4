// Reports run from the main window's report menu against the test catalogue server, offscreen:
// each kind of result as the user meets it (the report text window and its printing, catalogue
// cards, labels for the label program, a file saved and opened with its program).
#include "windows/main/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTest>
#include "windows/tabs/tab_layer.h"
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

#include "common/label_program.h"
#include "common/menu_entry.h"
#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/startup_test_util.h"
#include "common/test_server.h"
#include "forms/external_programs.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/report_preview_window.h"
#include "printer/tbl_report.h"
#include "printer/brevotan_printers.h"
#include "printer/card_window.h"
#include "printer/report_text_window.h"
#include "session/message_boxes.h"
#include "common/test_support.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using zuva_test::TestServer;

namespace {

struct Confirm : platform::PrintDialog {
  bool exec(platform::Printer&) override { return true; }
};

// Message boxes and plain messages are recorded in UTF-8, the parameter forms are the server's
// own through the real compiler, and the external-program table is the test's own.
class ReportMenusTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  ReportMenusTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void SetUp() override {
    platform::PrinterList list;
    list.printers.push_back(zuva_test::pdfFolderPrinter("Biuro", folder.path));
    list.defaultIndex = 0;
    auto object = std::make_unique<printer::BrevotanDefaultPrinter>(list);
    object->SetPrintDialog(std::make_unique<Confirm>());
    app.SetPrinter(std::move(object));
    QDir().mkpath(QString::fromStdString(folder.file("bin")));
    QFile::copy(QString::fromStdString(zuva_test::labelProgram()), QString::fromStdString(folder.file("bin/program")));
  }
  // Under a display server (ZUVA_SHOT set to a file-name prefix) the window is photographed.
  static void photograph(QWidget* w, const std::string& name) {
    if (const QByteArray shot = qgetenv("ZUVA_SHOT"); !shot.isEmpty()) {
      QApplication::processEvents();
      EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(shot) + QString::fromStdString("-" + name + ".png")));
      // On a real display the whole screen too: the window over the ones it came from.
      QScreen* screen = QGuiApplication::primaryScreen();
      if (QGuiApplication::platformName() != "offscreen" && screen != nullptr) {
        EXPECT_TRUE(screen->grabWindow(0).save(QString::fromLocal8Bit(shot) + QString::fromStdString("-" + name + "-screen.png")));
      }
    }
  }
  void TearDown() override { window.reset(); }
  void start(const std::vector<std::string>& serverArgs = {}) {
    server = std::make_unique<TestServer>(serverArgs);
    ASSERT_TRUE(server->started());
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog\nip=127.0.0.1\nport=" +
                                    std::to_string(server->port()) + "\nuser=anna\n[NAKLEJKI]\nprogram=" +
                                    folder.file("bin/program") + "\n");
    folder.CopyBitmaps();
    window = StartZuvaTcp(app, {}, folder.path);
    ASSERT_NE(window->Session(), nullptr);
  }
  // Runs the entry over the highlighted record; show answers the modal window that comes.
  void run(const std::vector<std::string>& path, const std::string& id, std::function<void(QWidget*)> show) {
    window->ComboBox1->setEditText(platform::toQt(id));
    QAction* a = zuva_test::menuEntry(window->ZestawienieMenu, path);
    ASSERT_NE(a, nullptr) << path.front();
    bool shown = false;
    if (show) {
      zuva_test::whenModalShown([&](QWidget* w) {
        shown = true;
        show(w);
        if (w->isVisible()) static_cast<QDialog*>(w)->reject();
      });
    }
    a->trigger();
    EXPECT_EQ(shown, bool(show));
  }

  Folder folder;
  Application app;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<TForm1> window;
};

TEST_F(ReportMenusTest, TextResultsShowInTheReportWindowAndPrint) {
  start();
  std::string text;
  run({"Zestawienia", "Lista tytułów", "Wyróżniony rekord"}, "A1", [&](QWidget* w) {
    auto* report = qobject_cast<printer::TOknoZestawienia*>(w);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(report->windowTitle(), "Zestawienie");
    text = platform::cp1250ToUtf8(report->Text());
    report->Button1->click();
  });
  EXPECT_EQ(text.rfind("Lista tytułów\n\n1. ", 0), 0u) << text;
  EXPECT_EQ(zuva_test::countLines(server->trace(), "100 2 report=1 records=A1"), 1);
  const std::vector<std::string> pages = zuva_test::pdfPageTexts(folder.file("Biuro-1.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_NE(pages[0].find("Lista tytułów"), std::string::npos) << pages[0];
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(ReportMenusTest, CardResultsOpenTheCardWindow) {
  start();
  QWidget* owner = nullptr;
  run({"Karty", "Karty katalogowe", "Wyróżniony rekord"}, "A1", [&](QWidget* w) {
    EXPECT_NE(qobject_cast<printer::TKarta3*>(w), nullptr) << w->metaObject()->className();
    owner = w->parentWidget();
  });
  EXPECT_EQ(owner, &app.State().ReportTextWindow());
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

// The demo's record with the long contents note: its one card runs past the ten pages of a
// preview batch, so "Ciąg dalszy" comes out from under "Zakończ".
TEST_F(ReportMenusTest, ALongCardOfTheDemoContinuesPastTheFirstTenPages) {
  start();
  bool shown = false;
  run({"Karty", "Karty katalogowe", "Wyróżniony rekord"}, "A155", [&](QWidget* w) {
    auto* card = qobject_cast<printer::TKarta3*>(w);
    ASSERT_NE(card, nullptr) << w->metaObject()->className();
    shown = true;
    EXPECT_GT(card->PageCount(), 10);
    EXPECT_TRUE(card->Button8->isVisible());
    EXPECT_TRUE(card->Button8->isEnabled());
    photograph(card, "long-card");
  });
  EXPECT_TRUE(shown);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

// The demo's "Karty centralne" on a book held in two branches: the card window shows a central
// card whose branch cells hold the lending library and the reading room.
TEST_F(ReportMenusTest, TheDemosCentralCardShowsTheBranchesThatHoldACopy) {
  start({"--more-reports"});
  std::vector<std::string> branches;
  bool central = false;
  run({"Karty", "Karty centralne", "Wyróżniony rekord"}, "A2", [&](QWidget* w) {
    auto* card = qobject_cast<printer::TKarta3*>(w);
    ASSERT_NE(card, nullptr) << w->metaObject()->className();
    central = card->Laid().central;
    for (const printer::TLiniaKarty& l : card->Laid().lines)
      if (l.kind == 'F') branches.push_back(l.text);
    ASSERT_FALSE(card->Images().empty());
    EXPECT_FALSE(card->Images().front()->pixmap().isNull());
    photograph(card, "central-card");
  });
  EXPECT_TRUE(central);
  ASSERT_EQ(branches.size(), 2u);
  EXPECT_NE(branches[0].find('G'), std::string::npos) << branches[0];
  EXPECT_NE(branches[1].find('C'), std::string::npos) << branches[1];
  EXPECT_EQ(zuva_test::countLines(server->trace(), "100 2 report=15 records=A2"), 1) << server->trace();
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(ReportMenusTest, LabelResultsGoToTheLabelProgram) {
  start();
  run({"Etykiety", "Etykiety grzbietowe", "Wyróżniony rekord"}, "A1", nullptr);
  const std::string labels = zuva_test::readBytes(Settings().labelsFile);
  ASSERT_GE(labels.size(), 5u);
  EXPECT_EQ(labels.substr(labels.size() - 5), "|A1\r\n") << labels;
  EXPECT_EQ(zuva_test::waitForLabelCalls(folder.path, 1).size(), 1u);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(ReportMenusTest, FileResultsAreSavedWhereTheUserSaysAndOpened) {
  start();
  // The external-program table as [PLIKI] fills it at the program's start.
  app.State().FilePrograms() = {};
  forms::add_file_program(app.State().FilePrograms(), "*.csv", folder.file("bin/program"));
  std::string proposed;
  QStringList filters;
  run({"Zestawienia", "Wykaz w pliku CSV", "Wyróżniony rekord"}, "A1", [&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    proposed = name->text().toStdString();
    filters = dialog->nameFilters();
    name->setText(QString::fromStdString(folder.file("wykaz.csv")));  // typed: selectFile skips a focused field
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(proposed, "raport.csv");
  EXPECT_EQ(filters, QStringList{"Plik CSV (*.csv)"});
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});
  const std::vector<std::string> calls = zuva_test::waitForLabelCalls(folder.file("bin"), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], folder.file("bin") + "\n[" + folder.file("wykaz.csv") + "]\nEND\n");
  EXPECT_NE(zuva_test::readBytes(folder.file("wykaz.csv")).find("Wykaz w pliku CSV"), std::string::npos);
  EXPECT_EQ(boxes, std::vector<std::string>{});
  EXPECT_EQ(plain, std::vector<std::string>{});

  // A name typed without an extension takes the filter's.
  run({"Zestawienia", "Wykaz w pliku CSV", "Wyróżniony rekord"}, "A1", [&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(name, nullptr);
    name->setText(QString::fromStdString(folder.file("drugi")));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(zuva_test::waitForLabelCalls(folder.file("bin"), 2).size(), 2u);
  EXPECT_NE(zuva_test::readBytes(folder.file("drugi.csv")).find("Wykaz w pliku CSV"), std::string::npos);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(folder.file("drugi"))));
  EXPECT_EQ(boxes, std::vector<std::string>{});

  // Cancelled: nothing is asked of the server.
  run({"Zestawienia", "Wykaz w pliku CSV", "Wyróżniony rekord"}, "A1",
      [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(zuva_test::countLines(server->trace(), "100 2 report=5"), 2);
}

// The report button on the left (the CSV list's icon) does what the menu entry does: clicked with
// the mouse it offers the three scopes, and the chosen one asks for the file and runs the report.
TEST_F(ReportMenusTest, TheReportButtonRunsItsReportAsTheMenuEntryDoes) {
  start({"--more-reports"});
  window->resize(900, 600);
  window->show();
  QApplication::processEvents();
  ZestButton* button = nullptr;
  for (ZestButton* b : window->ReportsPanel->findChildren<ZestButton*>())
    if (platform::fromQt(b->toolTip()) == "Wykaz w pliku CSV") button = b;
  ASSERT_NE(button, nullptr);
  ASSERT_TRUE(button->isVisible());
  // The button is where the user sees it: nothing covers its centre.
  const QPoint centre = button->rect().center();
  EXPECT_EQ(window->childAt(button->mapTo(window.get(), centre)), button);
  window->ComboBox1->setEditText("A1");
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, centre);
  ASSERT_TRUE(zuva_test::waitFor([&] { return window->ZestDlaMenu->isVisible(); }));
  QAction* record = nullptr;
  for (QAction* a : window->ZestDlaMenu->actions())
    if (platform::fromQt(a->text()) == "Wyróżniony rekord"_cp) record = a;
  ASSERT_NE(record, nullptr);
  bool asked = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    asked = qobject_cast<QFileDialog*>(w) != nullptr;
    static_cast<QDialog*>(w)->reject();
  });
  window->ZestDlaMenu->hide();
  record->trigger();
  EXPECT_TRUE(asked);
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(ReportMenusTest, FormattedTableAndUnknownResults) {
  start({"--more-reports"});
  std::vector<std::pair<std::string, double>> paragraphs;  // text and left margin
  bool boldTitle = false;
  run({"Pisma", "Upomnienie o zwrocie", "Wyróżniony rekord"}, "A1", [&](QWidget* w) {
    auto* report = qobject_cast<printer::TOknoZestawienia*>(w);
    ASSERT_NE(report, nullptr);
    w->resize(700, 420);
    QTextDocument* doc = report->RichEdit1->document();
    boldTitle = doc->firstBlock().begin().fragment().charFormat().fontWeight() == QFont::Bold;
    for (QTextBlock b = doc->firstBlock(); b.isValid(); b = b.next())
      paragraphs.emplace_back(b.text().toStdString(), b.blockFormat().leftMargin());
    photograph(w, "format");
  });
  EXPECT_TRUE(boldTitle);
  ASSERT_EQ(paragraphs.size(), 3u);
  EXPECT_EQ(paragraphs[0].first, "Biblioteka Miejska, ul. Długa 5");
  EXPECT_EQ(paragraphs[1].first, "Uprzejmie przypominamy, że minął termin zwrotu wypożyczonych książek:");
  EXPECT_EQ(paragraphs[2].first.rfind("1. ", 0), 0u) << paragraphs[2].first;
  EXPECT_EQ(paragraphs[2].first.back(), ')');  // the year joined to the title
  EXPECT_EQ(paragraphs[0].second, 0);
  EXPECT_GT(paragraphs[2].second, paragraphs[1].second);
  EXPECT_GT(paragraphs[1].second, 0);

  run({"Pisma", "Zestawienie nieznane", "Wyróżniony rekord"}, "A1", nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Nieznany typ zestawienia \"XYZ\""});
  boxes.clear();

  // A table report with parameters: the years typed into the server's form, then the preview
  // window with the books of those years.
  run({"Zestawienia", "Tabela wydawnictw z lat"}, "", [](QWidget* w) {
    auto* d = qobject_cast<forms::TOknoParametrow*>(w);
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->findChild<QLineEdit*>("od"), nullptr);
    d->findChild<QLineEdit*>("od")->setText("1950");
    d->findChild<QLineEdit*>("do")->setText("1990");
    d->executeButton()->click();
  });
  printer::TForm2& preview = app.ReportPreview();
  EXPECT_TRUE(preview.isVisible());
  EXPECT_EQ(zuva_test::countLines(server->trace(), "100 3 report=10"), 1);
  const auto* table = dynamic_cast<const printer::tbl_report*>(preview.Logic().Report());
  ASSERT_NE(table, nullptr);
  ASSERT_FALSE(table->Data().empty());
  for (const std::string& line : table->Data()) {
    const std::size_t at = line.find("&rok=");
    ASSERT_NE(at, std::string::npos) << line;
    const int year = std::stoi(line.substr(at + 5, 4));
    EXPECT_TRUE(year >= 1950 && year <= 1990) << line;
  }
  photograph(&preview, "tabela");
  preview.close();
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

TEST_F(ReportMenusTest, AReportWithAnActionScriptWritesItBesideItsForm) {
  start({"--more-reports"});
  run({"Wypożyczenia", "Zawiadomienie o rezerwacji"}, "", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(zuva_test::readBytes(folder.file("act.tmp")), "[SHOW do]\r\nBEGIN END\r\n");
  EXPECT_EQ(zuva_test::readBytes(folder.file("epr.tmp")),
            "BEGIN\r\n  LABEL 'Od roku' ON 8, 12\r\n  FIELD 'od' LIMIT 4 ON 70, 8, 60\r\n"
            "  LABEL 'Do roku' ON 8, 40\r\n  FIELD 'do' LIMIT 4 ON 70, 36, 60\r\nEND");
  EXPECT_EQ(zuva_test::countLines(server->trace(), "100 3 report=14"), 0);
}

}  // namespace
