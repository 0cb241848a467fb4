// The lookup of a query row (Scan): a target without the service, a refused connection, and
// through the real window and dialog against zebrasrv (UTF-8 both ways) and yaz-ztest (the
// window's hits survive a scan).
#include <gtest/gtest.h>

#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "common/message_capture.h"
#include "common/scripted_z3950.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "common/zebra_server.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/ala_coder.h"
#include "retrieval/ber.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/lookups/picker_windows.h"
#include "catalogue/settings_loader.h"
#include "windows/queries/z3950_window.h"

using namespace windows;
using platform::literals::operator""_cp;
using retrieval::Encode;
using retrieval::kContext;

namespace {


// Message boxes and plain messages are recorded in UTF-8.
class BoxesAndMessages : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  BoxesAndMessages() : MessageCapture(zuva_test::Texts::Utf8) {}
  void TearDown() override { App()->OknoZ3950().hide(); }
  Application app;
};

// A window stand-in over a scripted target.
class ScriptedHost : public Z3950ScanHost {
 public:
  explicit ScriptedHost(zuva_test::Target& t) : target(t) { source.baza = "Default"; }
  const ZrodloZ3950* CurrentSource() const override { return &source; }
  SearchCharset SearchChoice() const override { return SearchCharset::OneToOne; }
  std::unique_ptr<retrieval::Z3950Client> NewScanClient() const override {
    return std::make_unique<retrieval::Z3950Client>(zuva_test::ScriptedFactory(target));
  }
  std::string ChooseTerm(const std::string& items) const override {
    return App()->OknoListy().chooseFromList(items, std::string());
  }
  // ALA, as a window starts.
  const session::converter& PresentationCharset() const override { return retrieval::ala_to_win(); }
  zuva_test::Target& target;
  ZrodloZ3950 source;
};

// An initResponse whose options name search and present but not scan.
std::string initWithoutScan() {
  auto ctx = [](int tag, const std::string& v) { return Encode(kContext, false, tag, v); };
  return Encode(kContext, true, 21,
                ctx(3, std::string("\x00\xE0", 2)) + ctx(4, std::string("\x00\xC0\x00", 3)) +
                    ctx(12, std::string("\x01", 1)));
}

using ScanTest = BoxesAndMessages;

TEST_F(ScanTest, ATargetWithoutScanOrAConnectionThatFailsLeavesTheRow) {
  zuva_test::Target target;
  ScriptedHost host(target);
  session::my_record record;
  record.AddField("Q.2", "!");
  record.AddField("T.2", "kot");

  target.answers = {initWithoutScan()};
  EXPECT_FALSE(SkanujHasla(&host, forms::form_action::command, &record, "T.2"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Serwer nie realizuje usługi SCAN"}));
  EXPECT_EQ(record.GetValue("T.2"), "kot");
  ASSERT_EQ(target.requests.size(), 1u);  // the Init, and no scan request
  EXPECT_EQ(target.requests[0].tag, 20);

  // A connection that fails says so with its reason and changes nothing; other events and names
  // do nothing.
  boxes.clear();
  target.refuse = "Nie można połączyć"_cp;
  EXPECT_FALSE(SkanujHasla(&host, forms::form_action::command, &record, "T.2"));
  EXPECT_EQ(boxes, (std::vector<std::string>{"Błąd połączenia z serwisem Z39.50\nNie można połączyć"}));
  boxes.clear();
  EXPECT_FALSE(SkanujHasla(&host, forms::form_action::leave, &record, "T.2"));
  EXPECT_FALSE(SkanujHasla(&host, forms::form_action::command, &record, "E"));
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(target.connects, 2);
  EXPECT_EQ(record.GetValue("T.2"), "kot");
}

// An initResponse with scan, and a scanResponse of the given terms.
std::string initWithScan() {
  auto ctx = [](int tag, const std::string& v) { return Encode(kContext, false, tag, v); };
  return Encode(kContext, true, 21,
                ctx(3, std::string("\x00\xE0", 2)) + ctx(4, std::string("\x00\xE9\x00", 3)) +
                    ctx(12, std::string("\x01", 1)));
}
std::string scanResponse(const std::vector<std::string>& terms) {
  std::string list;
  for (const std::string& t : terms) list += Encode(kContext, true, 1, Encode(kContext, false, 45, t));
  return Encode(kContext, true, 36,
                Encode(kContext, false, 4, std::string("\x00", 1)) +
                    Encode(kContext, true, 7, Encode(kContext, true, 1, list)));
}

TEST_F(ScanTest, ASingleTermIsTakenWithoutTheListWindow) {
  zuva_test::Target target;
  ScriptedHost host(target);
  session::my_record record;
  record.AddField("Q.3", "&");
  record.AddField("T.3", "hist");
  target.answers = {initWithScan(), scanResponse({"historia"})};
  zuva_test::DialogAnswer noList;
  noList.failOthers<TOknoListy>();
  const auto answer = SkanujHasla(&host, forms::form_action::command, &record, "T.3");
  EXPECT_EQ(answer, (forms::StringList{"T.3"}));
  EXPECT_EQ(record.GetValue("T.3"), "historia");
  EXPECT_TRUE(boxes.empty());
  // The scan request carried the row's term under its prefix's attributes, 20 terms.
  ASSERT_EQ(target.requests.size(), 2u);
  EXPECT_EQ(target.requests[1].tag, 35);
}

// Through the window against a target of the settings: the dialog is answered step by step.
class WindowScanTest : public BoxesAndMessages {
 protected:
  void load(int port, const std::string& question, int choices) {
    const std::string c = std::to_string(choices);
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[Z3950]\nquestion=" + question + "\n[Z3950_KATALOG1]\nnazwa=Cel\nip=127.0.0.1\nport=" +
                                    std::to_string(port) + "\nbaza=Default\nv=" + c + "\nq=" + c +
                                    "\n[Z3950_FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") + "\n");
    App()->State().LoadSettings(folder.file("ZUVA_TCP.INI"), folder.path);
    // The list's buttons come from the program's folder; here from the source tree.
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
    App()->OknoZ3950().Pokaz();
  }
  // Runs the query with one step in the dialog, then confirms or cancels it.
  void query(const std::function<void(QWidget*)>& step, bool confirm) {
    bool shown = false;
    zuva_test::whenModalShown([&](QWidget* d) {
      shown = true;
      step(d);
      auto& dialog = forms::TOknoParametrow::instance();
      if (confirm) dialog.executeButton()->click();
      else dialog.reject();
    });
    App()->OknoZ3950().ZapytanieClick();
    EXPECT_TRUE(shown);
  }
  static QString rowText(QWidget* d, const char* name) {
    QLineEdit* e = d->findChild<QLineEdit*>(name);
    return e ? e->text() : "<none>";
  }
  static void lookup(QWidget* d, const char* button) {
    QToolButton* b = d->findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }
  std::string listText() {
    std::string out;
    for (QLabel* l : App()->OknoZ3950().resultPanel()->findChildren<QLabel*>()) out += l->text().toStdString() + "\n";
    return out;
  }
  startup_test::Folder folder;
};

TEST_F(WindowScanTest, ZebraTermsInUtf8FillTheRowAndFindTheRecord) {
  if (!zuva_test::ZebraServer::available()) GTEST_SKIP() << "zebrasrv is not installed";
  zuva_test::Watchdog watchdog(60, "the Zebra scan");
  zuva_test::ZebraServer zebra({zuva_test::fixture("marc/polish_utf8.mrc")});
  ASSERT_TRUE(zebra.started()) << zebra.log();
  // "UTF-8" for both choices: the terms come back as Windows text and go out as UTF-8.
  load(zebra.port(), "Q.1|@|Q.2|!|T.2|j|E|2|", 2);
  std::vector<std::string> terms;
  QString filled;
  query(
      [&](QWidget* d) {
        auto& list = App()->OknoListy();
        zuva_test::whenModalShown([&](QWidget*) {
          for (TListCell* cell : list.Browser()->Cells())
            for (QLabel* l : cell->findChildren<QLabel*>()) terms.push_back(l->text().toStdString());
          const auto at = std::find(terms.begin(), terms.end(), "Zażółć");
          if (at == terms.end()) list.reject();
          else list.Browser()->Click("*" + std::to_string(at - terms.begin()));
        });
        lookup(d, "T.2_lookup");
        filled = rowText(d, "T.2");
      },
      true);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  // The terms come in the target's order from the one asked for, in Windows text.
  ASSERT_GE(terms.size(), 2u);
  EXPECT_NE(std::find(terms.begin(), terms.end(), "jaźń"), terms.end());
  EXPECT_EQ(filled, QString::fromUtf8("Zażółć"));
  EXPECT_EQ(App()->OknoZ3950().hitCount()->text(), "1");
  EXPECT_NE(listText().find("Zażółć gęślą jaźń"), std::string::npos) << listText();

}

TEST_F(WindowScanTest, TheHitsOfTheWindowSurviveAScan) {
  if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not installed";
  zuva_test::Watchdog watchdog(60, "the scan between searches");
  zuva_test::YazZtest target({"kot", "koza", "kura"});
  ASSERT_TRUE(target.started()) << target.log();
  load(target.port(), "Q.1|!|T.1|30|", 0);
  query([](QWidget*) {}, true);
  ASSERT_EQ(App()->OknoZ3950().hitCount()->text(), "30");
  ASSERT_NE(App()->OknoZ3950().browser(), nullptr);

  // A lookup in the next query, which is then cancelled.
  query([&](QWidget* d) {
    d->findChild<QLineEdit*>("T.1")->setText("kot");
    zuva_test::whenModalShown([](QWidget*) { App()->OknoListy().Browser()->Click("*2"); });
    lookup(d, "T.1_lookup");
    EXPECT_EQ(rowText(d, "T.1"), "KURA");
  }, false);
  // The records not fetched yet still come from the result set of the search.
  App()->OknoZ3950().browser()->ToEnd();
  EXPECT_NE(listText().find("Tytuł"), std::string::npos) << listText();
  EXPECT_TRUE(plain.empty()) << plain.front();
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(target.waitForLog("Default 23+8")) << target.log();
}

}  // namespace

namespace {

// Pictures of the query dialog, a lookup's term list and the window with hits, saved into the
// folder named by ZUVA_SCREENSHOTS (run under a real display server, such as Xvfb).
TEST_F(WindowScanTest, Screenshots) {
  const char* out = std::getenv("ZUVA_SCREENSHOTS");
  if (!out || !*out) GTEST_SKIP() << "ZUVA_SCREENSHOTS names no folder";
  if (!zuva_test::YazZtest::available()) GTEST_SKIP() << "yaz-ztest is not installed";
  zuva_test::YazZtest target({"kot", "kotek", "koza", "kozioł", "kura", "kurczak"});
  ASSERT_TRUE(target.started()) << target.log();
  load(target.port(), "Q.1|@|Q.2|!|T.1|30|T.2|kot|E|1+2|", 0);
  const QString folder = QString::fromLocal8Bit(out) + "/";
  auto save = [&](QWidget* w, const char* name) {
    QApplication::processEvents();
    EXPECT_TRUE(w->grab().save(folder + name)) << name;
  };
  query([&](QWidget* d) {
    save(d, "z3950_query_dialog.png");
    zuva_test::whenModalShown([&](QWidget* list) {
      save(list, "z3950_lookup_terms.png");
      App()->OknoListy().Browser()->Click("*1");
    });
    lookup(d, "T.2_lookup");
    d->findChild<QLineEdit*>("T.2")->setText("kot");
  }, true);
  ASSERT_NE(App()->OknoZ3950().browser(), nullptr);
  App()->OknoZ3950().resize(900, 640);
  zuva_test::waitFor([] { return false; });
  save(&App()->OknoZ3950(), "z3950_window_hits.png");
}

}  // namespace
