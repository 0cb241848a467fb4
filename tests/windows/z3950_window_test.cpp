// The Z39.50 window through its settings file and its real window, against yaz-ztest: the source
// menu and the settings it writes back, the query dialog loop, the search behind the wait window
// with its failures, the hits through a display program, and the cell-height buttons.
#include "windows/queries/z3950_window.h"

#include <gtest/gtest.h>

#include <QActionGroup>
#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/marc_state.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

// Message boxes and plain messages are recorded in UTF-8.
class Z3950WindowTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  Z3950WindowTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  void TearDown() override { App()->OknoZ3950().hide(); }
  Application app;
  // Loads a settings file of that text (UTF-8) through the settings loader.
  void load(const std::string& utf8) {
    writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    // The list's buttons come from the program's folder; here from the source tree.
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
  }
  bool startTarget() {
    if (!zuva_test::YazZtest::available()) return false;
    target = std::make_unique<zuva_test::YazZtest>();
    return target->started();
  }
  // A target section on the test target (or another port) with the display format of kind U.
  std::string targetSettings(const std::string& question, int port = 0, const std::string& baza = "Default") {
    return "[Z3950]\nquestion=" + question + "\nlog=%INI%z3950.log\n"
           "[Z3950_KATALOG1]\nnazwa=Ztest\nip=127.0.0.1\nport=" +
           std::to_string(port ? port : target->port()) + "\nbaza=" + baza + "\nv=0\nq=0\n"
           "[Z3950_FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") + "\n";
  }
  // Runs the query: each answer step gets the dialog in turn; fails when a dialog did not come.
  void query(std::vector<std::function<void(QWidget*)>> steps) {
    auto shown = std::make_shared<std::size_t>(0);
    std::function<void()> arm;
    arm = [&, shown] {
      if (*shown >= steps.size()) return;
      zuva_test::whenModalShown([&, shown](QWidget* w) {
        const std::size_t i = (*shown)++;
        EXPECT_EQ(w, &forms::TOknoParametrow::instance());
        EXPECT_EQ(w->windowTitle(), "Zapytanie Z39.50");
        steps[i](w);
        arm();
      });
    };
    arm();
    App()->OknoZ3950().ZapytanieClick();
    EXPECT_EQ(*shown, steps.size()) << "dialogs shown";
  }
  static QLineEdit* edit(QWidget* dialog, const std::string& name) {
    for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
      if (e->objectName() == QString::fromStdString(name)) return e;
    return nullptr;
  }
  static void confirm(QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); }
  // The text of every cell of the result list.
  std::string listText() {
    std::string out;
    for (QLabel* l : App()->OknoZ3950().resultPanel()->findChildren<QLabel*>()) out += l->text().toStdString() + "\n";
    return out;
  }

  Folder folder;
  std::unique_ptr<zuva_test::YazZtest> target;
};

TEST_F(Z3950WindowTest, SourceMenuCaptionAndTheQuestionWrittenBack) {
  load("[Z3950]\nźródło=Z3950_KATALOG2\nquestion=Q.1|!|T.1|Lalka|\n"
       "[Z3950_GRUPA1]\nnazwa=Polskie\n[Z3950_KATALOG1a]\nip=z.example\n"
       "[Z3950_KATALOG2]\nnazwa=Druga\nport=dużo\nv=5\n[KATALOG1]\nnazwa=Katalog\n");
  TOknoZ3950& w = App()->OknoZ3950();
  ASSERT_TRUE(Settings().z3950Sources);
  // The group holds the section that continues its name; the next source is back at the top.
  const QList<QAction*> top = w.sourceMenu()->actions();
  ASSERT_EQ(top.size(), 2);
  ASSERT_NE(top[0]->menu(), nullptr);
  EXPECT_EQ(top[0]->text(), "Polskie");
  ASSERT_EQ(top[0]->menu()->actions().size(), 1);
  EXPECT_EQ(top[0]->menu()->actions()[0]->text(), "bez nazwy");
  EXPECT_EQ(top[1]->text(), "Druga");
  ASSERT_NE(w.CurrentSource(), nullptr);
  EXPECT_EQ(w.CurrentSource()->section, "Z3950_KATALOG2");
  EXPECT_EQ(w.CurrentSource()->port, 230);
  EXPECT_EQ(w.CurrentSource()->baza, "default");
  EXPECT_EQ(w.question(), "Q.1|!|T.1|Lalka|");

  // Showing clicks the current source: its name in the caption; a choice index outside the group
  // leaves the group as it was.
  w.presentationGroup()->button(1)->click();
  App()->OknoZ3950().Pokaz();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Import Z39.50: Druga"));
  EXPECT_EQ(w.presentationGroup()->checkedId(), 1);
  EXPECT_EQ(w.searchGroup()->checkedId(), 2);
  EXPECT_FALSE(w.convertButton()->isEnabled());
  // No catalogue to take records: no Pobierz, and 1XX fields under "100".
  EXPECT_FALSE(w.fetchButton()->isEnabled());
  EXPECT_FALSE(w.marcState().keep1xx);
  EXPECT_TRUE(boxes.empty());

  top[0]->menu()->actions()[0]->trigger();
  EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Import Z39.50: bez nazwy"));
  ASSERT_TRUE(App()->State().SaveSettings());
  session::IniFile written(Settings().settingsFile);
  EXPECT_EQ(written.ReadString("Z3950", "źródło"_cp, ""), "Z3950_KATALOG1a");
  EXPECT_EQ(written.ReadString("Z3950", "question", ""), "Q.1|!|T.1|Lalka|");

  // The catalogue's closing closes the window.
  w.catalogueClosed();
  EXPECT_FALSE(w.isVisible());
}

TEST_F(Z3950WindowTest, WithoutSourcesNothingIsAvailable) {
  // No sources at all, or groups with nothing in them: the question is not read.
  for (const char* text : {"[Z3950]\nquestion=Q.1|!|\n", "[Z3950]\nquestion=Q.1|!|\n[Z3950_GRUPA1]\nnazwa=Puste\n"}) {
    boxes.clear();
    load(text);
    EXPECT_FALSE(Settings().z3950Sources) << text;
    EXPECT_FALSE(App()->OknoZ3950().Available());
    EXPECT_EQ(App()->OknoZ3950().question(), kDefaultZ3950Question);
    App()->OknoZ3950().Pokaz();
    EXPECT_FALSE(App()->OknoZ3950().isVisible());
    EXPECT_EQ(boxes, (std::vector<std::string>{"Import Z39.50 nie jest dostępny"}));
  }
}

TEST_F(Z3950WindowTest, ThirtyHitsThroughTheDisplayProgram) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  load(targetSettings("Q.1|@|Q.2|!|T.1|30|T.2|kot|E|1*2|"));
  TOknoZ3950& w = App()->OknoZ3950();
  App()->OknoZ3950().Pokaz();
  query({confirm});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_EQ(w.hitCount()->text(), "30");
  ASSERT_NE(w.browser(), nullptr);
  EXPECT_NE(listText().find("Tytuł: "), std::string::npos) << listText();
  // Both rows reached the target as one query.
  EXPECT_TRUE(target->waitForLog("@and @attr 1=1003 @attr 4=2 30 @attr 1=4 @attr 3=1 @attr 4=2 kot"))
      << target->log();
  // The answer is the question of the next query (and of the settings file).
  EXPECT_EQ(w.question().rfind("Q.1|@|Q.2|!|T.1|30|T.2|kot|E|1*2|", 0), 0u) << w.question();

  // "+" and "-" scale the cells, halves to even; a resize of the panel lays the list out again.
  w.plusButton()->click();
  EXPECT_EQ(w.browser()->cellHeight(), 112);
  w.minusButton()->click();
  EXPECT_EQ(w.browser()->cellHeight(), 90);
  const int cells = w.browser()->cellCount();
  w.resize(w.width(), w.height() + 400);
  EXPECT_TRUE(zuva_test::waitFor([&] { return w.browser()->cellCount() > cells; }));
  // The exchange log named in the settings holds the session.
  EXPECT_NE(zuva_test::readBytes(folder.file("z3950.log")), "<missing>");
}

TEST_F(Z3950WindowTest, TheDisplayProgramAsksTheCatalogueTheRecordsGoTo) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  zuva_test::TestServer server;
  ASSERT_TRUE(server.started());
  app.AdoptCatalogue(std::make_unique<Catalogue>(std::make_unique<session::zuva_files>(
      "127.0.0.1", server.port(), [](const std::string&) {}, true, zuva_test::serverWaits())));
  ASSERT_TRUE(app.Session()->Opened());
  zuva_test::writeBytes(folder.file("wersja.scr"), "BEGIN PRINT('Katalog ' + CFG('wersja')) END\r\n");
  load("[Z3950]\nquestion=Q.1|@|T.1|5|\n[Z3950_KATALOG1]\nnazwa=Ztest\nip=127.0.0.1\nport=" +
       std::to_string(target->port()) + "\nbaza=Default\nv=0\nq=0\n"
       "[Z3950_FORMAT1]\nnazwa=Wersja\nU=" + folder.file("wersja.scr") + "\n");
  App()->OknoZ3950().Pokaz();
  query({confirm});
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  ASSERT_NE(App()->OknoZ3950().browser(), nullptr);
  EXPECT_NE(listText().find("Katalog 2010.01.01"), std::string::npos) << listText();
  app.CloseCatalogue();
}

TEST_F(Z3950WindowTest, AFaultyExpressionAsksAgainWithTheAnswerKept) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  load(targetSettings("Q.1|@|T.1|5|E|1*(2|"));
  App()->OknoZ3950().Pokaz();
  QString kept;
  query({confirm, [&](QWidget* d) {
           QLineEdit* e = edit(d, "E");
           ASSERT_NE(e, nullptr);
           kept = e->text();
           e->setText("1");
           confirm(d);
         }});
  EXPECT_EQ(boxes, (std::vector<std::string>{"Spodziewany znak \")\""}));
  EXPECT_EQ(kept, "1*(2");
  EXPECT_EQ(App()->OknoZ3950().hitCount()->text(), "5");
}

TEST_F(Z3950WindowTest, ACancelledQuerySendsNothing) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  load(targetSettings("Q.1|@|T.1|5|"));
  App()->OknoZ3950().Pokaz();
  query({[](QWidget* d) { static_cast<QDialog*>(d)->reject(); }});
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(App()->OknoZ3950().browser(), nullptr);
  EXPECT_EQ(target->log().find("Init"), std::string::npos) << target->log();
}

TEST_F(Z3950WindowTest, FailedSearchesShowTheirTextAndNoList) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  // First hits, so that a failure shows it leaves none behind.
  load(targetSettings("Q.1|@|T.1|5|"));
  App()->OknoZ3950().Pokaz();
  query({confirm});
  ASSERT_NE(App()->OknoZ3950().browser(), nullptr);

  load(targetSettings("Q.1|@|T.1|5|", 0, "Nieznana"));
  App()->OknoZ3950().Pokaz();
  query({confirm});
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Błąd", 0), 0u) << boxes[0];
  EXPECT_EQ(App()->OknoZ3950().browser(), nullptr);
  EXPECT_EQ(App()->OknoZ3950().hitCount()->text(), "");

  // A port nobody listens on.
  const int port = target->port();
  target->stop();
  boxes.clear();
  load(targetSettings("Q.1|@|T.1|5|", port));
  App()->OknoZ3950().Pokaz();
  query({confirm});
  // The reason below the text, so the box says what happened.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Błąd połączenia z serwisem Z39.50\npołączenie odrzucone"}));
  EXPECT_EQ(App()->OknoZ3950().browser(), nullptr);
}

}  // namespace
