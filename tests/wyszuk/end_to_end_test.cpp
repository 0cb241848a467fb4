// wyszuk_tcp from end to end, as a librarian uses it: a book found in a Z39.50 target (zebrasrv,
// a MARC-8 and a UTF-8 database), taken over into a letter-typed catalogue as it stands, converted
// into a classic catalogue as a chain of its series and itself, and opened there again; then a
// second book of the same series, whose series the catalogue now holds. Everything goes through
// the main window as the program builds it from its settings file, with the real dialogs
// answered, on servers of the test's own.
#include <gtest/gtest.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <cstdlib>
#include <map>
#include <memory>

#include "common/startup_test_util.h"
#include "common/dialog_answer.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/zebra_server.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "windows/application.h"
#include "windows/main/login_dialog.h"
#include "windows/editor/record_editor.h"
#include "wyszuk/main_window.h"

using platform::literals::operator""_cp;
using zuva_test::DialogAnswer;
using zuva_test::TestServer;

namespace {

QString qt(const std::string& utf8) { return QString::fromStdString(utf8); }
// Identifiers come padded in one form and bare in another.
std::string trim(const std::string& id) { return QString::fromStdString(id).trimmed().toStdString(); }

// Logs in as anna (the name comes preset from the destination's settings).
void logIn(DialogAnswer& answers) {
  answers.then<windows::TOknoLogowania>([](windows::TOknoLogowania& d) {
    EXPECT_EQ(d.Edit1->text().toStdString(), "anna");
    d.Edit2->setText(qt("Tajne-hasło1"));
    d.Button1->click();
  });
}

// The information box after a save, answered.
void saved(DialogAnswer& answers) { answers.press<session::TOknoKomunikatu>("Akceptacja", {"Komunikat", qt("Rekord został zapisany.")}); }

// A record as another connection of that server sees it: its fields as "NAME=value" lines.
std::map<std::string, std::string> serverCopy(const TestServer& server, const std::string& id) {
  session::TZuvaClient other("127.0.0.1", server.port(), {}, zuva_test::serverWaits(2000, 10));
  session::TEdycja edycja(other);
  std::string result;
  edycja.login_with_right("ewa", "ewa-haslo", result);
  std::map<std::string, std::string> out;
  if (auto r = edycja.edit_request_open(id)) {
    edycja.edit_request_close(id, platform::showPlainMessage);
    for (const auto& f : r->fields)
      if (!f->value.empty()) out[f->name] = f->value;
  }
  return out;
}

// What a tab's live form shows: the texts of its controls, one a line, in UTF-8.
std::string shownTexts(QWidget* sheet) {
  std::string out;
  for (QLineEdit* e : sheet->findChildren<QLineEdit*>()) out += e->objectName().toStdString() + "=" + e->text().toStdString() + "\n";
  for (QTextEdit* e : sheet->findChildren<QTextEdit*>()) out += e->objectName().toStdString() + "=" + e->toPlainText().toStdString() + "\n";
  for (QPlainTextEdit* e : sheet->findChildren<QPlainTextEdit*>())
    out += e->objectName().toStdString() + "=" + e->toPlainText().toStdString() + "\n";
  return out;
}

std::string shownField(QWidget* sheet, const char* name) {
  auto* e = sheet->findChild<QLineEdit*>(name);
  return e ? e->text().toStdString() : "<no " + std::string(name) + ">";
}

class WyszukEndToEndTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (window) window->close();
    window.reset();
  }
  windows::TOknoEdycji& editor() { return windows::App()->OknoEdycji(); }
  // The tabs as their opening keys (CP1250).
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (int i = 0; i < editor().count(); ++i) out.push_back(editor().sheet(i)->openingKey());
    return out;
  }
  windows::edit_sheet* tab(const std::string& key) {
    for (int i = 0; i < editor().count(); ++i)
      if (editor().sheet(i)->openingKey() == key) return editor().sheet(i);
    return nullptr;
  }
  // Saves a tab as the user does (the tab made current, "Zapisz"); the identifier it got.
  std::string save(const std::string& key) {
    windows::edit_sheet* s = tab(key);
    if (!s) return "<no tab " + platform::cp1250ToUtf8(key) + ">";
    editor().pages()->setCurrentWidget(s);
    DialogAnswer answers;
    saved(answers);
    const std::size_t before = editor().recentlySaved().size();
    editor().save_record();
    answers.expectAllAnswered();
    return editor().recentlySaved().size() > before ? editor().recentlySaved().back() : "<not saved>";
  }
  // "Uproszczone" with the text (UTF-8); the hits come beside the destination.
  void simpleQuery(const std::string& text) {
    DialogAnswer answers;
    answers.then<forms::TOknoParametrow>(
        [text](forms::TOknoParametrow& d) {
          QLineEdit* a1 = d.findChild<QLineEdit*>("A.1");
          ASSERT_NE(a1, nullptr);
          a1->setText(qt(text));
          d.executeButton()->click();
        },
        {"Zapytanie uproszczone", ""});
    QAction* entry = window->ZapytanieMenu->findChild<QAction*>("Uproszczone1");
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    answers.expectAllAnswered();
  }
  // Clicks the first hit, as the user picks it.
  void pickFirstHit() {
    forms::LMBrowser* hits = window->resultsBrowser();
    ASSERT_NE(hits, nullptr);
    ASSERT_FALSE(hits->cells().empty());
    hits->cells().front()->LMclick();
    ASSERT_EQ(hits->SelectedKey, "1");
  }
  std::string hitsText() const {
    std::string out;
    for (QLabel* l : window->Panel5->findChildren<QLabel*>()) out += l->text().toStdString() + "\n";
    return out;
  }
  std::string history() const { return trim(window->History2->currentText().toStdString()); }
  void screenshot(QWidget* w, const std::string& name) {
    const char* folder = std::getenv("ZUVA_SCREENSHOTS");
    if (!folder || !*folder) return;
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(QString::fromLocal8Bit(folder) + "/" + qt(name))) << name;
  }

  startup_test::Folder folder;
  windows::Application app;
  std::unique_ptr<wyszuk::TForm1> window;
};

// What one run stored: the record taken over as it stands, the series and the two books.
struct Stored {
  std::map<std::string, std::string> marc, series, book, second;
};

TEST_F(WyszukEndToEndTest, FindTakeOverConvertAndOpenInBothCharacterSets) {
  if (!zuva_test::ZebraServer::available()) GTEST_SKIP() << "zebrasrv is not installed";
  zuva_test::Watchdog watchdog(100, "wyszuk_tcp from end to end");
  zuva_test::ZebraServer zebra({zuva_test::fixture("marc/polish_utf8.mrc")});
  ASSERT_TRUE(zebra.started()) << zebra.log();

  struct Run {
    const char* name;
    int source;        // the position of the source in "Źródło"
    int presentation;  // the presentation its settings give: ALA, UTF-8
  };
  const Run runs[] = {{"MARC-8 shown as ALA", 0, 1}, {"UTF-8 shown as UTF-8", 1, 2}};
  std::vector<Stored> stored;
  for (const Run& run : runs) {
    SCOPED_TRACE(run.name);
    // Fresh catalogues for each run: the same records are stored again.
    TestServer marcCatalogue({"--marc-form"});
    TestServer classic({"--kind", "ZUVA1"});
    ASSERT_TRUE(marcCatalogue.started());
    ASSERT_TRUE(classic.started());
    const std::string z = "ip=127.0.0.1\nport=" + std::to_string(zebra.port()) + "\n";
    startup_test::writeSettings(
        folder.file("WYSZUK_TCP.INI"),
        "[ŹRÓDŁO1]\nnazwa=Biblioteka (MARC-8)\n" + z + "baza=ala\nv=1\n"
        "[ŹRÓDŁO2]\nnazwa=Biblioteka (UTF-8)\n" + z + "baza=utf8\nv=2\nq=2\n"
        "[Z3950]\nlog=-\nsource=" + std::to_string(run.source) + "\n"
        "[ŚCIEŻKI]\nbmp=" + ZUVA_SOURCE_DIR + "/src/forms/bitmaps/\n"
        "[FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") + "\n"
        "[WYNIK1]\nnazwa=Katalog MARC\nIP=127.0.0.1\nport=" + std::to_string(marcCatalogue.port()) + "\nuser=anna\n"
        "[WYNIK2]\nnazwa=Katalog klasyczny\nIP=127.0.0.1\nport=" + std::to_string(classic.port()) + "\nuser=anna\n"
        "[KONWERTER1]\ndll=" + ZUVA_SAMPLE_CONVERTER + "\nz=U\ndo=A\n"
        "[KONWERTER2]\ndll=" + ZUVA_SAMPLE_CLASSIC_CONVERTER + "\nz=U\ndo=\n");
    {
      DialogAnswer answers;
      answers.failOthers();
      logIn(answers);
      window = wyszuk::StartWyszukTcp(app, {}, folder.path);
      answers.expectAllAnswered();
    }
    ASSERT_EQ(window->RadioGroup1->checkedId(), run.presentation);
    DialogAnswer unexpected;
    unexpected.failOthers();
    Stored s;

    // (1) The simplified query finds the book; its text reads right in the program.
    simpleQuery("@Mickiewicz*!Pan Tadeusz");
    EXPECT_EQ(window->Edit3->text(), "1");
    EXPECT_NE(hitsText().find("księgach"), std::string::npos) << hitsText();
    pickFirstHit();

    // (2) Pobierz: a new record of the form "U"; saved, it is stored, the browser goes to it and
    // its identifier tops the history.
    ASSERT_TRUE(window->PobierzButton->isEnabled());
    window->PobierzButton->click();
    ASSERT_EQ(editor().count(), 1);
    EXPECT_EQ(editor().sheet(0)->formName(), "U");
    const std::string marcId = save(editor().sheet(0)->openingKey());
    ASSERT_EQ(editor().count(), 0) << marcId;
    EXPECT_EQ(history(), trim(marcId));
    EXPECT_FALSE(window->destinationBrowser()->SelectedKey.empty());
    s.marc = serverCopy(marcCatalogue, marcId);
    EXPECT_EQ(platform::cp1250ToUtf8(s.marc["AUTOR"]), "Mickiewicz, Adam");

    // (3) The classic catalogue, after its login: Konwertuj opens the series, then the book.
    {
      DialogAnswer answers;
      logIn(answers);
      window->WynikMenu->actions()[1]->trigger();
      answers.expectAllAnswered();
    }
    EXPECT_FALSE(window->PobierzButton->isEnabled());
    ASSERT_TRUE(window->KonwertujButton->isEnabled());
    screenshot(window.get(), std::string("wyszuk_hits_") + (run.source ? "utf8" : "marc8") + ".png");
    window->KonwertujButton->click();
    const std::string seriesKey = "#SERIA:Biblioteka Narodowa", bookKey = "#pl000201";
    ASSERT_EQ(tabs(), (std::vector<std::string>{seriesKey, bookKey}));
    editor().show();
    screenshot(&editor(), std::string("wyszuk_chain_") + (run.source ? "utf8" : "marc8") + ".png");

    // (4) Saved in order, the book gets the series as its parent.
    const std::string seriesId = save(seriesKey);
    ASSERT_EQ(tabs(), std::vector<std::string>{bookKey}) << seriesId;
    EXPECT_EQ(trim(shownField(tab(bookKey), "DOK_IDO")), trim(seriesId));
    screenshot(&editor(), std::string("wyszuk_chain_linked_") + (run.source ? "utf8" : "marc8") + ".png");
    const std::string bookId = save(bookKey);
    ASSERT_EQ(editor().count(), 0) << bookId;
    s.series = serverCopy(classic, seriesId);
    s.book = serverCopy(classic, bookId);
    EXPECT_EQ(trim(s.book["DOK_IDO"]), trim(seriesId));
    EXPECT_EQ(s.series["DOK_IDO"], "");

    // (5) "Otwórz rekord" on the book, which the browser shows now.
    EXPECT_EQ(history(), trim(bookId));
    window->OtworzButton->click();
    ASSERT_EQ(editor().count(), 1);
    const std::string shown = shownTexts(editor().sheet(0));
    for (const char* word : {"Mickiewicz, Adam", "księgach", "Wrocław", "Ossolińskich"})
      EXPECT_NE(shown.find(word), std::string::npos) << word << "\n" << shown;
    EXPECT_EQ(trim(shownField(editor().sheet(0), "DOK_IDO")), trim(seriesId));
    editor().close_record();
    ASSERT_EQ(editor().count(), 0);

    // A second book of the series: the series is found, only the book opens, under it.
    simpleQuery("!Kordian");
    ASSERT_EQ(window->Edit3->text(), "1");
    pickFirstHit();
    window->KonwertujButton->click();
    ASSERT_EQ(tabs(), std::vector<std::string>{"#pl000204"});
    EXPECT_EQ(trim(editor().sheet(0)->record().GetValue("DOK_IDO")), trim(seriesId));
    s.second = serverCopy(classic, save("#pl000204"));
    EXPECT_EQ(trim(s.second["DOK_IDO"]), trim(seriesId));
    unexpected.expectAllAnswered();
    stored.push_back(s);
    window->close();
    window.reset();
  }
  ASSERT_EQ(stored.size(), 2u);
  // Both character sets store the same bytes.
  EXPECT_EQ(stored[0].marc, stored[1].marc);
  EXPECT_EQ(stored[0].series, stored[1].series);
  EXPECT_EQ(stored[0].book, stored[1].book);
  EXPECT_EQ(stored[0].second, stored[1].second);
  // The title statement keeps its punctuation, saved from the MARC form and converted alike.
  const std::string title =
      "Pan Tadeusz, czyli Ostatni zajazd na Litwie : historia szlachecka z roku 1811 i 1812 we dwunastu "
      "księgach wierszem / Adam Mickiewicz.";
  EXPECT_EQ(platform::cp1250ToUtf8(stored[0].book["TYTUL"]), title);
  EXPECT_EQ(platform::cp1250ToUtf8(stored[0].marc["TYTUL"]), title);
  EXPECT_EQ(stored[0].book["ROK"], "1999");
  EXPECT_EQ(stored[0].book["JEZYK"], "pol");
  EXPECT_EQ(stored[0].second["ISBN"], "83-04-04510-4");
}

}  // namespace
