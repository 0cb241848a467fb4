// A hit the target sends as no MARC record (SUTRS here) is a record it never sent: Pobierz and
// Konwertuj of the Z39.50 window say so in one error box and open nothing, while a MARC hit of the
// same target opens. Clicked through the real window over a logged-in editing session.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "common/startup_test_util.h"
#include "common/test_support.h"
#include "common/z3950_target.h"
#include "editing_session.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/z3950_window.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::Box;

namespace {

class Z3950UnsentHitTest : public zuva_test::EditingSession {
 protected:
  Z3950UnsentHitTest() : EditingSession({"--marc-form"}) {}

  void SetUp() override {
    EditingSession::SetUp();
    ASSERT_TRUE(target.started());
    startup_test::writeSettings(
        folder.file("ZUVA_TCP.INI"),
        "[Z3950]\nquestion=Q.1|@|T.1|kot|\n[Z3950_KATALOG1]\nnazwa=Skrypt\nip=127.0.0.1\nport=" +
            std::to_string(target.port()) + "\nbaza=Default\nv=0\nq=0\n[KONWERTER1]\ndll=" +
            std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_full.so\nz=U\ndo=AB\n");
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
  }
  void TearDown() override {
    App()->OknoZ3950().hide();
    EditingSession::TearDown();
  }
  TOknoZ3950& w() { return App()->OknoZ3950(); }
  // The query as it stands; the first hit is then the current one.
  void search() {
    w().Pokaz();
    zuva_test::whenModalShown([](QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); });
    w().ZapytanieClick();
    ASSERT_NE(w().browser(), nullptr);
  }

  zuva_test::Z3950Target target{3};
  startup_test::Folder folder;
};

TEST_F(Z3950UnsentHitTest, ASutrsHitIsSaidNotSentAndOpensNothing) {
  struct Row {
    const char* name;
    std::function<QToolButton*(TOknoZ3950&)> button;
  };
  const std::vector<Row> rows = {
      {"Pobierz", [](TOknoZ3950& z) { return z.fetchButton(); }},
      {"Konwertuj", [](TOknoZ3950& z) { return z.convertButton(); }},
  };
  const Box unsent{session::MessageKind::Error, "Rekord nie został przesłany przez serwis Z39.50"_cp};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    zuva_test::Z3950Target::Script sutrs;
    sutrs.sutrs = true;
    target.setScript(sutrs);
    search();
    QToolButton* button = row.button(w());
    ASSERT_TRUE(button->isEnabled());
    boxes.clear();
    plain.clear();
    button->click();
    // The converter is not called: it would say "translate|1" in a box of its own.
    EXPECT_EQ(boxes, std::vector<Box>{unsent});
    EXPECT_EQ(plain, std::vector<std::string>{});
    EXPECT_EQ(App()->OknoEdycji().count(), 0);

    // A MARC hit of the same target is taken over by the same button.
    target.setScript({});
    search();
    boxes.clear();
    button->click();
    EXPECT_EQ(std::count(boxes.begin(), boxes.end(), unsent), 0);
    EXPECT_GE(App()->OknoEdycji().count(), 1);
    answers.assign(64, session::ID_NO);
    while (App()->OknoEdycji().count() > 0) App()->OknoEdycji().close_record();
  }
}

}  // namespace
