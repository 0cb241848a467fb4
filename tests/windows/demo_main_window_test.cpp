// The demo catalogue as a librarian meets it through the main window, offscreen: "Szukaj" on the
// index tabs of every kind of server, linking a record to its parent with the server's own
// program and its parameter form, and records (the demo's own, and books taken over from its
// Z39.50 targets) that reopen in their forms unchanged.
#include "windows/main/main_window.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPrintDialog>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTreeWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>

#include "common/message_capture.h"
#include "common/pdf_tools.h"
#include "common/zebra_server.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/report_text_window.h"
#include "retrieval/kdz_dll.h"
#include "retrieval/marc_reader.h"
#include "session/coder.h"
#include "session/multi_ini.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "windows/application.h"
#include "windows/editor/record_editor.h"
#include "windows/import/kdz_window.h"
#include "windows/links/link_choice.h"
#include "windows/lookups/picker_windows.h"
#include "windows/main/login_dialog.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/z3950_window.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using zuva_test::TestServer;

namespace {

// Under a display server (ZUVA_SHOT set to a file-name prefix) the window is photographed.
void photograph(QWidget* w, const std::string& name) {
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

struct DemoWindow : zuva_test::MessageCapture<> {
  // extraSettings: more settings sections (UTF-8).
  explicit DemoWindow(const std::vector<std::string>& args, const std::string& extraSettings = "")
      : MessageCapture(zuva_test::Texts::Utf8), server(args) {
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Demo\nip=127.0.0.1\nport=" +
                                    std::to_string(server.port()) + "\nuser=anna\n" + extraSettings);
    folder.CopyBitmaps();
    window = StartZuvaTcp(app, {}, folder.path);
  }
  // The tab of that caption made current; false when there is none.
  bool showTab(const std::string& caption) {
    for (int i = 0; i < window->PageControl1->count(); ++i)
      if (window->PageControl1->tabText(i) == QString::fromStdString(caption)) {
        window->PageControl1->setCurrentIndex(i);
        return true;
      }
    return false;
  }
  // "Szukaj" with the text in the search field; the selected row of the current tab.
  std::string search(const std::string& text) {
    window->Edit1->setText(QString::fromStdString(text));
    window->Button2->click();
    my_sheet* sheet = window->Tabs().CurrentSheet();
    if (sheet == nullptr || sheet->browser() == nullptr || sheet->browser()->SelectedKey.empty()) return "";
    auto rows = sheet->server()->rows(sheet->browser()->SelectedKey);
    return rows && !rows->empty() ? platform::cp1250ToUtf8(rows->front()) : "";
  }
  void login() {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
    window->LoginButton->click();
  }
  TestServer server;
  Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
};

// Typed text -> the row "Szukaj" selects: the first heading at or after the text, compared in
// capitals and without diacritics, on the letter-typed kinds and on the classic one alike.
TEST(DemoSzukaj, SelectsTheFirstHeadingAtOrAfterTheTextOnEveryKind) {
  struct Case {
    const char* tab;
    const char* text;
    const char* heading;  // the selected row holds it
  };
  const std::vector<Case> cases = {
      {"Autor", "Mann", "Mann, Thomas"},
      {"Autor", "dąbr", "Dąbrowska, Maria"},
      {"Autor", "mick", "Mickiewicz, Adam"},
      {"Tytuł", "pan t", "Pan Tadeusz"},
      {"Tytuł", "Lalka", "Lalka"},
  };
  for (const char* kind : {"ZUVA1", "ZUVA2", "ZUVA3"}) {
    SCOPED_TRACE(kind);
    DemoWindow demo({"--kind", kind});
    ASSERT_TRUE(demo.server.started());
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.tab) + " " + c.text);
      ASSERT_TRUE(demo.showTab(c.tab));
      const std::string row = demo.search(c.text);
      EXPECT_NE(row.find(c.heading), std::string::npos) << row;
    }
    const std::string trace = demo.server.trace();
    EXPECT_NE(trace.find("55 "), std::string::npos);
    EXPECT_EQ(demo.boxes, std::vector<std::string>{});
  }
}

// The import window's "Szukaj" over the source catalogue, on the classic kind and a letter-typed
// one: the first heading at or after the text in the chosen index.
TEST(DemoSzukaj, TheImportWindowFindsInTheSourceCatalogueOnEveryKind) {
  struct Case {
    const char* index;
    const char* text;
    const char* heading;
  };
  const std::vector<Case> cases = {
      {"Autor", "m", "Miodek, Jan"}, {"Autor", "wój", "Wójcicka, Ewa"}, {"Tytuł", "p", "Poland in maps"}};
  for (const char* kind : {"ZUVA1", "ZUVA3"}) {
    SCOPED_TRACE(kind);
    TestServer source({"--kind", kind, "--catalogue", std::string(ZUVA_SOURCE_DIR) + "/tests/server/source_catalogue"});
    ASSERT_TRUE(source.started());
    DemoWindow demo({"--kind", kind}, "[KDZ]\nźródło=KDZ_KATALOG1a\n[KDZ_GRUPA1]\nnazwa=Inne biblioteki\n"
                                      "[KDZ_KATALOG1a]\nnazwa=Pedagogiczna\nip=127.0.0.1\nport=" +
                                          std::to_string(source.port()) + "\n");
    demo.answers.push_back(session::ID_YES);  // connect to the remembered source
    demo.window->SystemyZUVA1->trigger();
    TOknoKDZ& kdz = demo.app.OknoKDZ();
    ASSERT_NE(kdz.sourceSession(), nullptr);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.index) + " " + c.text);
      QAction* index = nullptr;
      for (QAction* a : kdz.indexMenu()->actions())
        if (a->text() == QString::fromUtf8(c.index)) index = a;
      ASSERT_NE(index, nullptr);
      index->trigger();
      kdz.searchField()->setText(QString::fromUtf8(c.text));
      kdz.searchButton()->click();
      ASSERT_NE(kdz.browser(), nullptr);
      ASSERT_FALSE(kdz.browser()->SelectedKey.empty());
      auto rows = kdz.browser()->source()->rows(kdz.browser()->SelectedKey);
      ASSERT_TRUE(rows && !rows->empty());
      EXPECT_NE(platform::cp1250ToUtf8(rows->front()).find(c.heading), std::string::npos)
          << platform::cp1250ToUtf8(rows->front());
    }
    kdz.close();
    EXPECT_EQ(demo.boxes, std::vector<std::string>{"Połączyć z \"Inne biblioteki. Pedagogiczna\"?"});
  }
}

// "Powiąż z rekordem nadrzędnym" of the Operacja menu: the server's form asks for the record and
// its parent; the server then holds the link, and a refusal says why and brings the form back.
TEST(DemoLinking, TheOperationMenuLinksARecordToItsParent) {
  DemoWindow demo({"--kind", "ZUVA3"});
  ASSERT_TRUE(demo.server.started());
  demo.login();
  QAction* link = nullptr;
  for (QAction* a : demo.window->OperacjaMenu->actions())
    if (a->text() == QString::fromUtf8("Powiąż z rekordem nadrzędnym")) link = a;
  ASSERT_NE(link, nullptr);

  std::vector<std::string> captions;
  zuva_test::AnswersOf<forms::TOknoParametrow> answers(
      {[&](forms::TOknoParametrow& d) {
         captions.push_back(d.windowTitle().toStdString());
         d.findChild<QLineEdit*>("REKORD")->setText("A7");
         d.findChild<QLineEdit*>("NADRZEDNY")->setText("A999");
         d.executeButton()->click();
       },
       [&](forms::TOknoParametrow& d) {
         // The refusal was shown and the values stand as they were typed.
         EXPECT_EQ(d.findChild<QLineEdit*>("NADRZEDNY")->text(), "A999");
         d.findChild<QLineEdit*>("NADRZEDNY")->setText("A1");
         d.executeButton()->click();
       }});
  link->trigger();
  EXPECT_EQ(answers.shown(), 2u);
  EXPECT_EQ(captions, std::vector<std::string>{"Powiąż z rekordem nadrzędnym"});
  EXPECT_EQ(demo.plain, std::vector<std::string>{"Nie ma rekordu A999"});
  EXPECT_NE(demo.server.trace().find("201 X WIAZANIE parameters=REKORD|A7|NADRZEDNY|A1| target="), std::string::npos);

  // The server's structure of A1 now holds A7.
  session::zuva_files files("127.0.0.1", demo.server.port(), [](const std::string&) {}, false, zuva_test::serverWaits());
  ASSERT_TRUE(files.Opened());
  session::ZuvaRecordPtr child = files.Seek(21, 2, "A1", "", 1);
  ASSERT_NE(child, nullptr);
  EXPECT_EQ(files.DisplayKey(child.get()), "A7");
}

// "Powiąż z nadrzędnym" in a book's full view, clicked in the main window: the form comes with the
// book, the series "Trylogia" is typed as the parent, and the server's record of the book then
// names the series as its parent, on the classic kind and a letter-typed one.
TEST(DemoLinking, TheFullViewLinksABookToItsSeries) {
  for (const char* kind : {"ZUVA1", "ZUVA3"}) {
    SCOPED_TRACE(kind);
    const bool classic = std::string(kind) == "ZUVA1";
    const std::string book = classic ? "3" : "A3", series = classic ? "205" : "A205";
    DemoWindow demo({"--kind", kind});
    ASSERT_TRUE(demo.server.started());
    demo.login();
    for (QAction* a : demo.window->FormatMenu->actions())
      if (a->text() == QString::fromUtf8("Pełny")) a->trigger();
    ASSERT_TRUE(demo.showTab("Tytuł"));
    EXPECT_NE(demo.search("Ogniem").find("Ogniem i mieczem"), std::string::npos);
    my_sheet* sheet = demo.window->Tabs().CurrentSheet();
    ASSERT_NE(sheet->browser(), nullptr);

    const std::string action = "OPERACJA Powiąż z rekordem nadrzędnym|REKORD|"_cp + book;
    forms::LMlink* link = nullptr;
    for (forms::LMklatka* cell : sheet->browser()->cells())
      if (cell->key() == sheet->browser()->SelectedKey)
        for (forms::LMlink* l : cell->findChildren<forms::LMlink*>())
          if (l->action == action) link = l;
    ASSERT_NE(link, nullptr) << "no \"Powiąż z nadrzędnym\" in the book's full view";
    EXPECT_EQ(link->text(), QString::fromUtf8("Powiąż z nadrzędnym"));

    std::string shownBook;
    zuva_test::AnswersOf<forms::TOknoParametrow> answers({[&](forms::TOknoParametrow& d) {
      shownBook = d.findChild<QLineEdit*>("REKORD")->text().toStdString();
      d.findChild<QLineEdit*>("NADRZEDNY")->setText(QString::fromStdString(series));
      photograph(&d, std::string("series-form-") + kind);
      d.executeButton()->click();
    }});
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), link->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(link, &press);
    ASSERT_TRUE(zuva_test::waitFor([&] { return answers.shown() == 1u; }));
    // The form's fields go once the event loop comes round again, as the program's main loop
    // does: the next form of the run (the next test's) then finds only its own.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shownBook, book);
    EXPECT_EQ(demo.plain, std::vector<std::string>{});
    EXPECT_EQ(demo.boxes, std::vector<std::string>{});

    // The book as the server holds it: its parent field names the series; the series' structure
    // holds the book.
    session::zuva_files files("127.0.0.1", demo.server.port(), [](const std::string&) {}, true,
                              zuva_test::serverWaits());
    ASSERT_TRUE(files.Opened());
    session::TEdycja edycja(files.Client());
    std::string login;
    edycja.login_with_right("anna", "Tajne-hasło1"_cp, login);
    ASSERT_EQ(login, "");
    const std::string bookNumber = files.DisplayToRecordNumber(book);
    std::unique_ptr<session::my_record> stored = edycja.edit_request_open(bookNumber);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->GetValue("TYTUL"), "Ogniem i mieczem");
    EXPECT_EQ(stored->GetValue("DOK_IDO"), files.DisplayToRecordNumber(series));
    edycja.edit_request_close(bookNumber, platform::showPlainMessage);
    session::ZuvaRecordPtr child = files.Seek(classic ? 1 : 21, 2, files.DisplayToRecordNumber(series), "", 1);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(files.DisplayKey(child.get()), files.DisplayToRecordNumber(book));
  }
}

// The linking program's record field hands its text to the record picker; the picker's "powiazania"
// link opens the link choice window over it, whose "Idź do" hands a record back into the form.
TEST(DemoLinking, TheFormsPickerAndTheLinkChoiceWindowFillTheParent) {
  DemoWindow demo({"--kind", "ZUVA3", "--format", "5:spis"});
  ASSERT_TRUE(demo.server.started());
  demo.login();
  QAction* link = nullptr;
  for (QAction* a : demo.window->OperacjaMenu->actions())
    if (a->text() == QString::fromUtf8("Powiąż z rekordem nadrzędnym")) link = a;
  ASSERT_NE(link, nullptr);
  TWyborPowiazan& links = demo.app.WyborPowiazan();
  bool pickerShown = false;
  zuva_test::AnswersOf<TSmallBrowser> picker({[&](TSmallBrowser& p) {
    pickerShown = true;
    const std::string key = p.Source()->search("Mickiewicz");
    p.Source()->action(key, "powiazania");
    ASSERT_TRUE(links.isVisible());
    photograph(&p, "record-picker");
    photograph(&links, "link-choice");
    links.Edit1->setText("A5");
    links.IdzButton->click();  // takes A5 and closes the picker
    if (p.isVisible()) p.reject();
  }});
  zuva_test::AnswersOf<forms::TOknoParametrow> answers({[&](forms::TOknoParametrow& d) {
    d.findChild<QLineEdit*>("NADRZEDNY")->setText("A1");
    photograph(&d, "linking-form");
    auto* lookup = d.findChild<QToolButton*>("REKORD_lookup");
    ASSERT_NE(lookup, nullptr);
    lookup->click();
    EXPECT_EQ(d.findChild<QLineEdit*>("REKORD")->text(), "A5");
    d.executeButton()->click();
  }});
  link->trigger();
  EXPECT_TRUE(pickerShown);
  EXPECT_EQ(answers.shown(), 1u);
  EXPECT_NE(demo.server.trace().find("201 X WIAZANIE parameters=NADRZEDNY|A1|REKORD|A5| target="), std::string::npos)
      << demo.server.trace();
  EXPECT_EQ(demo.plain, std::vector<std::string>{});
}

// The parent field of the linking program's form opens the structure picker: the tree of the
// selected record in the demo's structure format, whose top node hands back the record itself.
TEST(DemoLinking, TheParentFieldOpensTheStructurePicker) {
  DemoWindow demo({"--kind", "ZUVA3", "--format", "5:spis"});
  ASSERT_TRUE(demo.server.started());
  demo.login();
  QAction* link = nullptr;
  for (QAction* a : demo.window->OperacjaMenu->actions())
    if (a->text() == QString::fromUtf8("Powiąż z rekordem nadrzędnym")) link = a;
  ASSERT_NE(link, nullptr);
  std::string chosen;
  zuva_test::AnswersOf<TSmallBrowser> picker({[&](TSmallBrowser& p) {
    EXPECT_TRUE(p.StructureTree->isVisible());
    const std::string key = p.Source()->search("Sienkiewicz");
    ASSERT_FALSE(key.empty());
    p.Browser()->ShowAt(key);
    p.Browser()->SelectKey(key);
    ASSERT_GE(p.StructureTree->topLevelItemCount(), 1);
    ASSERT_FALSE(p.StructureValues().empty());
    chosen = p.StructureValues()[0];
    photograph(&p, "structure-picker");
    p.StructureTree->setCurrentItem(p.StructureTree->topLevelItem(0));
    p.OKButton->click();
    if (p.isVisible()) p.reject();
  }});
  zuva_test::AnswersOf<forms::TOknoParametrow> answers({[&](forms::TOknoParametrow& d) {
    d.findChild<QLineEdit*>("REKORD")->setText("A7");
    auto* lookup = d.findChild<QToolButton*>("NADRZEDNY_lookup");
    ASSERT_NE(lookup, nullptr);
    lookup->click();
    EXPECT_EQ(d.findChild<QLineEdit*>("NADRZEDNY")->text().toStdString(), chosen);
    d.executeButton()->click();
  }});
  link->trigger();
  EXPECT_EQ(picker.shown(), 1u);
  EXPECT_EQ(answers.shown(), 1u);
  EXPECT_FALSE(chosen.empty());
  EXPECT_NE(chosen, "A7");
  EXPECT_NE(demo.server.trace().find("201 X WIAZANIE parameters=REKORD|A7|NADRZEDNY|" + chosen + "| target="),
            std::string::npos);
  EXPECT_EQ(demo.plain, std::vector<std::string>{});
}

// The MARC form "U" of records taken over from Z39.50 targets: a record whose 260 names no year is
// refused with the year's error on the form's own year field, and saved once a year is typed there.
TEST(DemoMarcForm, AYearTypedIntoItsOwnFieldSavesARecordWithoutOne) {
  TestServer server({"--kind", "ZUVA3", "--marc-form"});
  ASSERT_TRUE(server.started());
  session::zuva_files files("127.0.0.1", server.port(), [](const std::string&) {}, true, zuva_test::serverWaits());
  ASSERT_TRUE(files.Opened());
  session::TEdycja edycja(files.Client());
  std::string login;
  edycja.login_with_right("anna", "Tajne-hasło1"_cp, login);
  ASSERT_EQ(login, "");
  std::unique_ptr<session::my_record> record = edycja.edit_request_new("U");
  ASSERT_NE(record, nullptr);
  record->SetValue("100Z.1.1.1.1", "^aKowalski, Jan");
  record->SetValue("245Z.1.1.1.1", "^aKot w butach");
  record->SetValue("260Z.1.1.1.1", "^aWarszawa ^bNasza Księgarnia"_cp);
  std::string key = "U";
  edycja.edit_request_save(key, *record);
  ASSERT_EQ(record->errors.size(), 1u);
  EXPECT_EQ(record->errors[0]->fields, "ROK");
  EXPECT_EQ(key, "U");

  record->errors.clear();
  record->SetValue("ROK", "1975");
  edycja.edit_request_save(key, *record);
  EXPECT_TRUE(record->errors.empty());
  ASSERT_NE(key, "U");
  std::unique_ptr<session::my_record> stored = edycja.edit_request_open(key);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("ROK"), "1975");
  EXPECT_EQ(stored->GetValue("TYTUL"), "Kot w butach");
  edycja.edit_request_close(key, platform::showPlainMessage);
}

}  // namespace

namespace {

// The parameter of "Lista tytułów" run over the highlighted record, from the report menu.
QAction* titleListOfTheHighlightedRecord(TForm1& window) {
  QMenu* menu = window.ZestawienieMenu;
  QAction* found = nullptr;
  for (const char* caption : {"Zestawienia", "Lista tytułów", "Wyróżniony rekord"}) {
    found = nullptr;
    for (QAction* a : menu ? menu->actions() : QList<QAction*>())
      if (a->text() == QString::fromUtf8(caption)) found = a;
    if (!found) return nullptr;
    menu = found->menu();
  }
  return found;
}

}  // namespace

// The demo's work folder over two runs of the program, as scripts/demo keeps it: "Lista tytułów"
// printed in the first run through the print dialog into "PDF", into the file the dialog proposes
// in the work folder, is there in the second run; printing it again there, the dialog asks before
// replacing it, and "Nie" keeps the first run's printout as it was.
TEST(DemoWorkFolder, APrintoutOfTheFirstRunIsThereInTheNext) {
  TestServer server({"--kind", "ZUVA3"});
  ASSERT_TRUE(server.started());
  Folder work;
  const std::string pdf = work.file("Zestawienie.pdf");
  std::string printed;
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    zuva_test::MessageCapture<> messages(zuva_test::Texts::Utf8);
    // The settings as scripts/demo writes them: the work folder named by its full path.
    startup_test::writeSettings(work.file("ZUVA_TCP.INI"),
                                "[KATALOG1]\nnazwa=Katalog demonstracyjny\nip=127.0.0.1\nport=" +
                                    std::to_string(server.port()) + "\nuser=demo\n[KOLEKCJA]\nścieżka=" +
                                    work.path.substr(0, work.path.size() - 1) + "\n");
    Application app;
    // The program's own printer object with the one printer "PDF", whatever queues this machine has.
    auto printerObject = std::make_unique<printer::BrevotanDefaultPrinter>(
        platform::PrinterList{{platform::pdfPrinter()}, 0});
    printerObject->SetPrintDialog(
        std::make_unique<platform::QtPrintDialog>([] { return Settings().workingFolder; }));
    app.SetPrinter(std::move(printerObject));
    std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, work.path);
    ASSERT_NE(window->Session(), nullptr);
    window->ComboBox1->setEditText("A1");
    QAction* report = titleListOfTheHighlightedRecord(*window);
    ASSERT_NE(report, nullptr);

    QString proposed;
    bool replaceAsked = false;
    zuva_test::AnswersOf<printer::TOknoZestawienia> reportWindow({[&](printer::TOknoZestawienia& w) {
      zuva_test::whenShown<QPrintDialog>([&](QPrintDialog& d) {
        proposed = d.findChild<QLineEdit*>("filename")->text();
        if (run == 2) {
          zuva_test::whenShown<QMessageBox>([&](QMessageBox& question) {
            replaceAsked = question.text().contains(QString::fromStdString(pdf));
            question.button(QMessageBox::No)->click();
          });
        }
        // "Drukuj" of the dialog: it checks the file field before it closes.
        auto* buttons = d.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        ASSERT_NE(buttons->button(QDialogButtonBox::Ok), nullptr);
        buttons->button(QDialogButtonBox::Ok)->click();
        if (d.isVisible()) d.reject();  // the replacement refused: the dialog stays, and is cancelled
      });
      w.Button1->click();
      w.reject();
    }});
    report->trigger();
    EXPECT_EQ(reportWindow.shown(), 1u);
    EXPECT_EQ(proposed.toStdString(), pdf);
    if (run == 1) {
      printed = zuva_test::readBytes(pdf);
      const std::vector<std::string> pages = zuva_test::pdfPageTexts(pdf);
      ASSERT_EQ(pages.size(), 1u);
      EXPECT_NE(pages[0].find("Lista tytułów"), std::string::npos) << pages[0];
    } else {
      EXPECT_TRUE(replaceAsked);
      EXPECT_EQ(zuva_test::readBytes(pdf), printed);
    }
    EXPECT_EQ(messages.boxes, std::vector<std::string>{});
    window->close();
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Between the runs the printout stays where it was written.
    EXPECT_EQ(zuva_test::readBytes(pdf), printed);
  }
}

namespace {

// The demo's records, by kind letter and number, as its records.txt holds them.
std::vector<std::pair<char, int>> demoRecords() {
  std::ifstream in(std::string(ZUVA_SOURCE_DIR) + "/tests/server/demo/records.txt");
  std::vector<std::pair<char, int>> out;
  const std::regex head(R"(\[([A-Z])(\d+)\]\s*)");
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, head)) out.emplace_back(m[1].str()[0], std::stoi(m[2].str()));
  return out;
}

// Opens the record in the editor with its form and closes it with nothing typed: the caption of
// the tab when the editor asked whether to save it (or could not open it), else empty.
std::string askedOnClosing(DemoWindow& demo, const std::string& form, const std::string& identifier) {
  TOknoEdycji& editor = demo.app.OknoEdycji();
  demo.boxes.clear();
  editor.open_record_of_form(form, identifier);
  if (editor.count() != 1) return identifier + ": not opened " + (demo.boxes.empty() ? "" : demo.boxes.back());
  const std::string caption = platform::cp1250ToUtf8(editor.active()->caption());
  demo.answer = session::ID_NO;
  editor.close_record();
  demo.answer = session::ID_OK;
  if (editor.count() != 0) return caption + ": not closed";
  return demo.boxes.empty() ? std::string() : caption + ": " + demo.boxes.front();
}

// A MARC record as the demo's Z39.50 windows read it (UTF-8 shown as UTF-8).
std::unique_ptr<session::my_record> readAsTheDemoDoes(std::string_view text) {
  retrieval::MarcReaderState state;
  state.charset = &session::utf_to_win();
  return retrieval::ReadIso2709(text, state, [](const std::string&) {});
}

// idzebra's sample MARC records, which the demo's Zebra target serves and yaz-ztest serves too;
// empty when idzebra's examples are not installed.
std::string zebraSampleRecords() {
  const QString sample = "/usr/share/doc/idzebra-2.0/examples/marc21/sample-marc.gz";
  if (!QFile::exists(sample)) return "";
  QProcess gunzip;
  gunzip.start("gzip", {"-dc", sample});
  if (!gunzip.waitForFinished(20000)) return "";
  return gunzip.readAllStandardOutput().toStdString();
}

// The MARC records of the demo's Z39.50 targets (idzebra's sample records and the Polish books of
// tests/fixtures); only bibliographic ones (kind "U"). Empty without idzebra's examples.
std::vector<std::string> demoMarcRecords() {
  std::vector<std::string> out;
  std::vector<std::string> files = {zebraSampleRecords()};
  if (files[0].empty()) return out;
  for (const char* name : {"marc/polish_utf8.mrc", "marc/books_utf8.mrc"}) {
    std::ifstream in(zuva_test::fixture(name), std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  for (const std::string& data : files)
    for (std::string_view text : retrieval::SplitMarcFile(data))
      if (readAsTheDemoDoes(text)->identifier == "U") out.emplace_back(text);
  return out;
}

// Saves the editor's active tab; refused for want of a year (the targets' records often carry
// none), it is saved again with a year typed into the form's year field "ROK". The new record's
// identifier, or empty when the server refused it (the refusal in refusal; the tab is then closed
// unsaved).
std::string saveTaken(DemoWindow& demo, std::string& refusal) {
  TOknoEdycji& editor = demo.app.OknoEdycji();
  const std::size_t saved = editor.recentlySaved().size();
  editor.save_record();
  if (editor.count() == 1 && editor.active()->errorsMemo()->toPlainText() == "Rok wydania jest wymagany") {
    if (auto* year = editor.active()->findChild<QLineEdit*>("ROK")) year->setText("1990");
    editor.save_record();
  }
  if (editor.count() == 0) return editor.recentlySaved().size() > saved ? editor.recentlySaved().back() : "";
  refusal = editor.active()->errorsMemo()->toPlainText().toStdString();
  demo.answer = session::ID_NO;
  editor.close_record();
  demo.answer = session::ID_OK;
  return "";
}

// Every record of the demo opened in its form and closed with nothing typed asks nothing: each
// value the catalogue holds is one its form can show as it is (the language list of the book and
// article forms holds every language the records have).
void everyRecordReopensUnchanged(const std::string& kind) {
  const auto records = demoRecords();
  ASSERT_GT(records.size(), 200u);
  const bool classic = kind == "ZUVA1";
  DemoWindow demo({"--kind", kind, "--marc-form"});
  ASSERT_TRUE(demo.server.started());
  demo.login();
  session::zuva_files* files = demo.app.Session();
  ASSERT_NE(files, nullptr);
  std::vector<std::string> asked;
  for (const auto& [letter, number] : records) {
    // A classic server numbers the articles from 1001, and has one form for every record.
    const std::string shown = classic ? std::to_string(letter == 'B' ? 1000 + number : number)
                                      : letter + std::to_string(number);
    const std::string said =
        askedOnClosing(demo, classic ? "" : std::string(1, letter), files->DisplayToRecordNumber(shown));
    if (!said.empty()) asked.push_back(said);
  }
  EXPECT_EQ(asked, std::vector<std::string>{});
  demo.app.OknoEdycji().end_edit_session();
}

}  // namespace

TEST(DemoRecords, EveryRecordOpensInItsFormAndClosesWithoutAQuestion) { everyRecordReopensUnchanged("ZUVA3"); }

TEST(DemoRecords, EveryRecordOpensInTheClassicFormAndClosesWithoutAQuestion) {
  everyRecordReopensUnchanged("ZUVA1");
}

// A book taken over from the demo's Zebra target with "Pobierz" into the MARC form "U" and saved
// is a book of the catalogue in the language its MARC record names; opened again in the book form
// and closed with nothing typed, it asks nothing.
TEST(DemoMarcForm, ABookTakenFromTheZ3950TargetReopensUnchanged) {
  if (!zuva_test::ZebraServer::available()) GTEST_SKIP() << "zebrasrv is not installed";
  zuva_test::Watchdog watchdog(120, "a book taken from Zebra");
  // The demo's Default database: idzebra's sample records, where installed, and the Polish book.
  QTemporaryDir dir;
  std::vector<std::string> files = {zuva_test::fixture("marc/polish_utf8.mrc")};
  if (const std::string sample = zebraSampleRecords(); !sample.empty()) {
    QFile f(dir.filePath("sample.mrc"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(sample.data(), qint64(sample.size()));
    files.push_back(dir.filePath("sample.mrc").toStdString());
  }
  zuva_test::ZebraServer zebra(files);
  ASSERT_TRUE(zebra.started()) << zebra.log();
  struct Case {
    const char* database;
    const char* question;  // the query form's answer
    const char* language;  // the stored book's
    const char* shown;     // what its form shows for it
  };
  std::vector<Case> cases = {{"Default", "Q.1|!|T.1|Zażółć|", "pol", "polski"},
                             {"utf8", "Q.1|@|T.1|Mickiewicz|", "pol", "polski"}};
  // "Computer processing of dynamic images from an Anger scintillation camera", the first hit.
  if (files.size() > 1) cases.push_back({"Default", "Q.1|!|T.1|computer|", "eng", "angielski"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.question);
    DemoWindow demo({"--kind", "ZUVA3", "--marc-form"},
                    "[Z3950]\nquestion=" + std::string(c.question) + "\n[Z3950_KATALOG1]\nnazwa=Zebra\n"
                    "ip=127.0.0.1\nport=" + std::to_string(zebra.port()) + "\nbaza=" + c.database + "\nv=2\nq=2\n"
                    "[Z3950_FORMAT1]\nnazwa=Opis\nU=" + ZUVA_SOURCE_DIR + "/tests/server/demo/z3950/U.scr\n");
    ASSERT_TRUE(demo.server.started());
    demo.login();
    TOknoZ3950& z = demo.app.OknoZ3950();
    z.Pokaz();
    zuva_test::whenModalShown([](QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); });
    z.ZapytanieClick();
    ASSERT_NE(z.browser(), nullptr) << (demo.boxes.empty() ? std::string() : demo.boxes.back());
    ASSERT_FALSE(z.browser()->cells().empty());
    z.browser()->cells().front()->LMclick();
    ASSERT_TRUE(z.fetchButton()->isEnabled());
    z.fetchButton()->click();
    TOknoEdycji& editor = demo.app.OknoEdycji();
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(editor.active()->formName(), "U");
    std::string refusal;
    const std::string book = saveTaken(demo, refusal);
    ASSERT_FALSE(book.empty()) << refusal;

    editor.open_record_of_form("A", book);
    ASSERT_EQ(editor.count(), 1);
    EXPECT_EQ(editor.active()->record().GetValue("JEZYK"), c.language);
    auto* language = editor.active()->findChild<QComboBox*>("JEZYK");
    ASSERT_NE(language, nullptr);
    EXPECT_EQ(language->currentText(), QString::fromUtf8(c.shown));
    EXPECT_FALSE(editor.active()->record().Modified());
    demo.boxes.clear();
    demo.answer = session::ID_CANCEL;
    editor.close_record();
    demo.answer = session::ID_OK;
    EXPECT_EQ(editor.count(), 0);
    EXPECT_EQ(demo.boxes, std::vector<std::string>{});
    z.hide();
    editor.end_edit_session();
  }
}

#ifdef ZUVA_SAMPLE_CONVERTER
// Every bibliographic record of the demo's Z39.50 targets, taken over as "Pobierz" takes it (a new
// record of the MARC form "U") and as "Konwertuj" does through the sample converter (a book of
// the book form), saved, then opened again in the book form and closed with nothing typed: no
// question. The languages the targets' records name are the ones the book form lists, or none.
TEST(DemoMarcForm, EveryRecordOfTheTargetsTakenOverReopensUnchanged) {
  const auto marc = demoMarcRecords();
  if (marc.empty()) GTEST_SKIP() << "idzebra's examples are not installed";
  ASSERT_GT(marc.size(), 20u);
  zuva_test::Watchdog watchdog(280, "the records of the targets taken over");
  std::vector<std::string> asked, refused;
  std::set<std::string> languages;
  for (const bool converted : {false, true}) {
    SCOPED_TRACE(converted ? "Konwertuj" : "Pobierz");
    DemoWindow demo({"--kind", "ZUVA3", "--marc-form"});  // a fresh catalogue: each book is new to it
    ASSERT_TRUE(demo.server.started());
    demo.login();
    TOknoEdycji& editor = demo.app.OknoEdycji();
    startup_test::writeSettings(demo.folder.file("KONWERTER.INI"),
                                std::string("[KONWERTER1]\ndll=") + ZUVA_SAMPLE_CONVERTER + "\nz=U\ndo=AB\n");
    session::TMultiIniFile ini(demo.folder.file("KONWERTER.INI"));
    retrieval::ConverterList converters;
    converters.LoadConverters(ini, [](const std::string&) {}, "/");
    ASSERT_EQ(converters.converters().size(), 1u);
    int saved = 0;
    for (const std::string& text : marc) {
      const auto record = readAsTheDemoDoes(text);
      const std::string title = platform::cp1250ToUtf8(record->GetValue("245Z.1.1.1.1")).substr(0, 40);
      if (converted) {
        retrieval::RecordList input, output;
        input.push_back(readAsTheDemoDoes(text));
        ASSERT_TRUE(retrieval::Translate(converters.converters()[0], input, output, [](const std::string&) {}));
        ASSERT_EQ(output.size(), 1u);
        editor.import_record("#" + output[0]->identifier, output[0]->identifier, *output[0]);
      } else {
        editor.new_record_of_form("U", record.get());
      }
      ASSERT_EQ(editor.count(), 1) << title;
      std::string refusal;
      const std::string book = saveTaken(demo, refusal);
      if (book.empty()) {
        // The same book twice among the targets' records: the catalogue has it already.
        if (refusal.rfind("Taki rekord już jest", 0) != 0) refused.push_back(title + ": " + refusal);
        continue;
      }
      ++saved;
      const std::string said = askedOnClosing(demo, "A", book);
      if (!said.empty()) asked.push_back(title + ": " + said);
      std::unique_ptr<session::my_record> stored = editor.EditClient()->edit_request_open(book);
      ASSERT_NE(stored, nullptr);
      languages.insert(stored->GetValue("JEZYK"));
      editor.EditClient()->edit_request_close(book, platform::showPlainMessage);
    }
    EXPECT_GT(saved, 20);
    editor.end_edit_session();
  }
  EXPECT_EQ(asked, std::vector<std::string>{});
  EXPECT_EQ(refused, std::vector<std::string>{});
  // English, Polish and ancient Greek; a record whose 008 names none has none.
  EXPECT_EQ(languages, (std::set<std::string>{"", "eng", "grc", "pol"}));
}
#endif
