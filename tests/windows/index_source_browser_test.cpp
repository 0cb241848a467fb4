// The index data source of pickers under a list browser, against the test catalogue server: the
// browser scrolls the index and hands selection and double click to the source's owner.
#include "catalogue/index_source.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QWidget>
#include <memory>
#include <tuple>

#include "common/server_waits.h"
#include "common/index_source_fixture.h"
#include "common/test_server.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"

using namespace session;
using platform::literals::operator""_cp;
using windows::zuva_serwer;
using zuva_test::TestServer;
using zuva_test::Call;
using zuva_test::Fixture;

TEST(zuva_serwer, ABrowserScrollsTheIndexAndSelectsThroughTheOwner) {
  Fixture fx("ZUVA3");
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Tytuł"_cp));
  std::vector<std::string> keys;
  for (std::string k = s.first(); keys.size() < 12 && !k.empty(); k = s.next(k)) keys.push_back(k);
  QWidget panel;
  panel.resize(300, 200);
  {
    const platform::ScopedPlainMessageSink quiet([](const std::string&) {});  // the navigation bitmaps are not here
    forms::LMBrowser b(&panel, &s, 30);
    auto shown = [&] {
      std::vector<std::string> out;
      for (auto* c : b.cells()) out.push_back(c->key());
      return out;
    };
    const auto start = shown();
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front(), keys.front());
    const std::string lastKey = s.last();
    b.ToEnd();
    EXPECT_EQ(shown().back(), lastKey);
    EXPECT_EQ(shown()[shown().size() - 2], s.prior(lastKey));
    b.ToHome();
    EXPECT_EQ(shown(), start);
    b.SelectKey(keys[3]);
    b.HandOver(keys[3], "*");
    QCoreApplication::sendPostedEvents();
  }
  ASSERT_EQ(fx.calls.size(), 2u);
  EXPECT_EQ(fx.calls[0], (Call{'!', fx.display(s, keys[3]), keys[3]}));
  EXPECT_EQ(std::get<0>(fx.calls[1]), '*');
}
