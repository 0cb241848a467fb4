// "Szukaj" in wyszuk_tcp's destination list on every kind of catalogue server: the list walks the
// destination's first index (authors) and selects the first heading at or after the typed text.
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include "common/dialog_answer.h"
#include "common/test_server.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "window_fixture.h"
#include "windows/main/login_dialog.h"
#include "wyszuk/main_window.h"

using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// The fixture supplies window, startOver and the boxes list used below.
class DestinationSzukajTest : public wyszuk_test::WyszukWindowFixture {};

TEST_F(DestinationSzukajTest, SelectsTheFirstAuthorAtOrAfterTheTextOnEveryKind) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Mann", "Mann, Thomas"}, {"dąbr", "Dąbrowska, Maria"}, {"mick", "Mickiewicz, Adam"}};
  // Each kind gets its own server and a fresh window, so no state carries over from the kind
  // before.
  for (const char* kind : {"ZUVA1", "ZUVA2", "ZUVA3"}) {
    SCOPED_TRACE(kind);
    TestServer server({"--kind", kind});
    ASSERT_TRUE(server.started());
    // Registered before startOver because the login dialog appears while the window starts. The
    // handler types the password and confirms.
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
    startOver("[Z3950]\nlog=-\n[WYNIK1]\nnazwa=Katalog\nIP=127.0.0.1\nport=" + std::to_string(server.port()) +
              "\nuser=anna\n");
    forms::LMBrowser* browser = window->destinationBrowser();
    ASSERT_NE(browser, nullptr);
    for (const auto& [text, heading] : cases) {
      SCOPED_TRACE(text);
      window->Edit4->setText(QString::fromStdString(text));
      window->Button5->click();
      ASSERT_FALSE(browser->SelectedKey.empty());
      auto rows = browser->source()->rows(browser->SelectedKey);
      ASSERT_TRUE(rows && !rows->empty());
      // The selected key's first row is converted from Windows-1250 and need only contain the
      // heading; for example "dąbr" passes when the row holds "Dąbrowska, Maria".
      EXPECT_NE(platform::cp1250ToUtf8(rows->front()).find(heading), std::string::npos)
          << platform::cp1250ToUtf8(rows->front());
    }
    // The window is closed before boxes is checked, so any message shown while closing also fails
    // the test.
    window.reset();
    EXPECT_EQ(boxes, std::vector<std::string>{});
  }
}

}  // namespace
