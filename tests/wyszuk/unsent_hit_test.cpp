// A hit that is no MARC record (Zebra sends its text records as SUTRS whatever syntax is asked
// for) is a record the target never sent: Pobierz and Konwertuj say so once and open nothing, on a
// letter-typed and on a classic destination, while a MARC hit of the same target still opens.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "common/test_server.h"
#include "common/test_support.h"
#include "common/zebra_server.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_query.h"
#include "windows/main/login_dialog.h"
#include "window_fixture.h"

using zuva_test::TestServer;

namespace {

class WyszukUnsentHitTest : public wyszuk_test::WyszukWindowFixture {
 protected:
  void start(const TestServer& server, bool classic, int zebraPort) {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<windows::TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(QString::fromStdString("Tajne-hasło1"));
      d->Button1->click();
      if (d->isVisible()) d->reject();
    });
    startOver("[Z3950]\nlog=-\n[ŹRÓDŁO1]\nnazwa=Zebra\nip=127.0.0.1\nport=" + std::to_string(zebraPort) +
              "\nbaza=sutrs\nv=2\n[WYNIK1]\nnazwa=Katalog\nIP=127.0.0.1\nport=" + std::to_string(server.port()) +
              "\nuser=anna\n[KONWERTER1]\ndll=" + std::string(ZUVA_TEST_CONVERTERS) +
              "/kdz_test_full.so\nz=U\ndo=" + (classic ? "" : "AB") + "\n");
    ASSERT_FALSE(window->EditButtons->isHidden());
  }
  // The hits of database for the word, in any index; the first one selected.
  void search(int zebraPort, const std::string& database, const std::string& word) {
    retrieval::Z3950Client& client = window->client();
    ASSERT_TRUE(client.Connect("127.0.0.1", zebraPort, "", ""));
    ASSERT_EQ(client.Search(database, retrieval::EncodeTerm(word, {1016}), 7, 7), "");
    window->PokazWyniki();
    ASSERT_NE(window->resultsBrowser(), nullptr);
    window->resultsBrowser()->SelectKey("1");
    ASSERT_EQ(window->resultsBrowser()->SelectedKey, "1");
  }
};

TEST_F(WyszukUnsentHitTest, ASutrsHitIsSaidNotSentAndOpensNothing) {
  if (!zuva_test::ZebraServer::available()) GTEST_SKIP() << "zebrasrv is not installed";
  zuva_test::Watchdog watchdog(120, "a SUTRS hit taken over");
  zuva_test::ZebraServer zebra({zuva_test::fixture("marc/polish_utf8.mrc")});
  ASSERT_TRUE(zebra.started()) << zebra.log();
  struct Row {
    const char* name;
    std::vector<std::string> serverArgs;
    bool classic;
    std::function<QAbstractButton*(wyszuk::TForm1&)> button;
  };
  const std::vector<Row> rows = {
      {"Pobierz", {"--marc-form"}, false, [](wyszuk::TForm1& w) { return w.PobierzButton; }},
      {"Konwertuj", {"--marc-form"}, false, [](wyszuk::TForm1& w) { return w.KonwertujButton; }},
      {"Konwertuj, classic", {"--kind", "ZUVA1"}, true, [](wyszuk::TForm1& w) { return w.KonwertujButton; }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TestServer server(row.serverArgs);
    ASSERT_TRUE(server.started());
    start(server, row.classic, zebra.port());
    search(zebra.port(), "sutrs", "kot");
    QAbstractButton* button = row.button(*window);
    ASSERT_TRUE(button->isEnabled());
    boxes.clear();
    plain.clear();
    button->click();
    // The converter is not called: it would say "translate|1".
    EXPECT_EQ(plain, std::vector<std::string>{"Rekord nie został przesłany przez serwis Z39.50"});
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(editor().count(), 0);

    // A MARC hit of the same target is taken over by the same button.
    plain.clear();
    search(zebra.port(), "utf8", "Mickiewicz");
    button->click();
    EXPECT_EQ(std::count(plain.begin(), plain.end(), "Rekord nie został przesłany przez serwis Z39.50"), 0);
    EXPECT_GE(editor().count(), 1);
    TearDown();
  }
}

}  // namespace
