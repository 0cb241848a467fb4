// wyszuk_tcp keeps Alt with a letter out of its fields as zuva_tcp does, and types the Polish
// letters of AltGr: its main window, its login and its query windows, offscreen.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/test_server.h"
#include "common/typing_keys.h"
#include "windows/main/login_dialog.h"
#include "window_fixture.h"

namespace {

class WyszukAltLetters : public wyszuk_test::WyszukWindowFixture {};

TEST_F(WyszukAltLetters, NoWindowTypesThemAndEveryWindowTypesPolishLetters) {
  zuva_test::TestServer server;
  ASSERT_TRUE(server.started());
  std::vector<std::vector<std::string>> tried;
  zuva_test::checkDialog(
      "Logowanie",
      [&] {
        startOver("[ŹRÓDŁO1]\nnazwa=Biblioteka\nip=127.0.0.1\nport=9\n[Z3950]\nlog=-\nsource=0\n[WYNIK1]\nnazwa=Katalog\n"
                  "IP=127.0.0.1\nport=" + std::to_string(server.port()) + "\nuser=anna\n");
      },
      tried, [](QWidget* w) {
        auto* d = qobject_cast<windows::TOknoLogowania*>(w);
        ASSERT_NE(d, nullptr);
        d->Edit2->setText(QString::fromUtf8("Tajne-hasło1"));
        d->Button1->click();
      });
  ASSERT_NE(window, nullptr);
  tried.push_back(zuva_test::checkFields(window.get(), "TForm1"));
  for (const char* query : {"Zaawansowane1", "Uproszczone1", "Zlozone1"}) {
    auto* action = window->findChild<QAction*>(query);
    ASSERT_NE(action, nullptr) << query;
    zuva_test::checkDialog(query, [action] { action->trigger(); }, tried);
  }
  zuva_test::expectFieldsInEach(tried);
  EXPECT_EQ(boxes, std::vector<std::string>{});
}

}  // namespace
