// "Aktualizacja" of the import window: which downloaded texts may become the list of sources,
// and the real window asking, downloading behind the wait window and building its source menu
// again from the settings that include the list (against a real HTTP server and a scripted peer).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <deque>

#include "common/http_server.h"
#include "common/message_capture.h"
#include "common/raw_peer.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/wait_window.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "catalogue/kdz_logic.h"
#include "windows/import/kdz_window.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;
using zuva_test::readBytes;
using zuva_test::writeBytes;

namespace {

TEST(KdzSourceList, OnlySourcesInTheFormTheIncludeReadsAreAList) {
  // Each text under an include without a prefix (it must name KDZ_ sections) and under the
  // prefix "KDZ_" (it must name KATALOG and GRUPA sections).
  struct Row {
    const char* name;
    std::string text;
    bool plainInclude, prefixedInclude;
  };
  const std::vector<Row> rows = {
      {"KDZ form", "[KDZ_GRUPA1]\r\nnazwa=G\r\n\r\n; komentarz\r\n[KDZ_KATALOG1a]\r\nnazwa=A\r\nip=10.0.0.1\r\n", true, false},
      {"KATALOG form", "  [ GRUPA1 ]\nnazwa=G\n[KATALOG1a]\n  ;\nnazwa=A", false, true},
      // A catalogue of the main window's "&Katalog" under an include without a prefix.
      {"KATALOG form with a login", "[KATALOG7]\nnazwa=Obcy\nuser=demo\n", false, true},
      {"groups only", "[KDZ_GRUPA1]\nnazwa=G\n", false, false},
      {"groups only, KATALOG form", "[GRUPA1]\nnazwa=G\n", false, false},
      {"empty", "", false, false},
      {"comments only", "; nic\r\n\r\n", false, false},
      {"not text", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false, false},
      {"html", "<html><body>[KDZ_KATALOG1]</body></html>\n", false, false},
      {"a converter besides", "[KDZ_KATALOG1]\nnazwa=A\n[KONWERTER1]\nplik=zly.so\n", false, false},
      {"programs besides", "[KDZ_KATALOG1]\n[PLIKI]\n*.txt=sh\n", false, false},
      {"an include besides", "[KDZ_KATALOG1]\n[PLIK |/etc/inny.ini]\n", false, false},
      {"macros besides", "[KATALOG1]\n[GLOBAL]\nINI=/tmp/\n", false, false},
      {"lower case", "[kdz_katalog1]\nnazwa=A\n", false, false},  // the menu would not read it
      {"two forms mixed", "[KDZ_KATALOG1]\nnazwa=A\n[KATALOG2]\nnazwa=B\n", false, false},
      {"a key outside a section", "nazwa=A\n[KDZ_KATALOG1]\n", false, false},
      {"a line of no kind", "[KDZ_KATALOG1]\n<html>\n", false, false},
      {"blanks before a section", "[KDZ_KATALOG1]\n\t[KONWERTER1]\n", false, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(IsKdzSourceList(r.text, ""), r.plainInclude);
    EXPECT_EQ(IsKdzSourceList(r.text, "KDZ_"), r.prefixedInclude);
  }
}

// The import window alone, over a settings file that includes the list file.
class KdzUpdateTest : public ::testing::Test, protected zuva_test::MessageCapture<zuva_test::Box> {
 protected:
  KdzUpdateTest() : MessageCapture(zuva_test::Texts::Utf8) {}
  // include: the PLIK section's name after "PLIK "; kdz: lines of [KDZ] (UTF-8).
  void read(const std::string& include, const std::string& kdz) {
    writeSettings(settingsFile, "[KDZ]\nźródło=KDZ_KATALOG1\n" + kdz + "[PLIK " + include + "]\n");
    session::TMultiIniFile ini(settingsFile);
    w.CzytajUstawienia(ini);
  }
  // "Aktualizacja", answered with answer.
  void update(int answer) {
    boxes.clear();
    waitShown.texts.clear();
    answers.push_back(answer);
    ASSERT_TRUE(w.updateItem()->isEnabled());
    w.updateItem()->trigger();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0].kind, session::MessageKind::YesNo);
    EXPECT_EQ(boxes[0].text, "Czy chcesz zaktualizować listę katalogów źródłowych?");
  }
  // The source menu, one line an item, nested items indented.
  static std::string menuText(QMenu* menu, const std::string& indent = "") {
    std::string out;
    for (QAction* a : menu->actions()) {
      out += indent + platform::cp1250ToUtf8(platform::fromQt(a->text())) + "\n";
      if (a->menu()) out += menuText(a->menu(), indent + "  ");
    }
    return out;
  }

  // The wait window's message each time it is shown (the filter goes with the object).
  struct WaitShown : QObject {
    WaitShown() { session::TOknoProgresji::instance().installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Show) texts.push_back(session::TOknoProgresji::instance().Panel1->text().toStdString());
      return false;
    }
    std::vector<std::string> texts;
  } waitShown;

  Folder folder;
  std::string settingsFile = folder.file("ZUVA_TCP.INI");
  std::string listFile = folder.file("lista.ini");
  Application app;
  TOknoKDZ& w = app.OknoKDZ();
};

// A large list with Polish captions: a group of two, then n sources.
std::string bigList(int n) {
  std::string s = "[KDZ_GRUPA1]\r\nnazwa=Biblioteki &łódzkie\r\n[KDZ_KATALOG1a]\r\nnazwa=Miejska\r\n"
                  "[KDZ_KATALOG1b]\r\nnazwa=Wojewódzka\r\n"_cp;
  for (int i = 2; i < n + 2; ++i)
    s += "[KDZ_KATALOG" + std::to_string(i) + "]\r\nnazwa=Źródło "_cp + std::to_string(i) +
         "\r\nip=10.0." + std::to_string(i / 250) + "." + std::to_string(i % 250) + "\r\nport=8000\r\n";
  return s;
}

TEST_F(KdzUpdateTest, ALargeListFromAnHttpServerBecomesTheSourceMenu) {
  if (!zuva_test::PythonHttpServer::Available()) GTEST_SKIP() << "python3 is not installed";
  QTemporaryDir served;
  const std::string servedFile = QDir(served.path()).filePath("zuva.ini").toStdString();
  const std::string big = bigList(2500);
  ASSERT_GT(big.size(), 120000u);
  writeBytes(servedFile, big);
  zuva_test::PythonHttpServer server(served.path().toStdString());
  ASSERT_TRUE(server.started());

  // Enabled only with both the address and the file.
  read("%INI%lista.ini", "brevotan=http://127.0.0.1/zuva.ini\n");
  EXPECT_FALSE(w.updateItem()->isEnabled());
  read("%INI%lista.ini", "aktualizuj=%INI%lista.ini\n");
  EXPECT_FALSE(w.updateItem()->isEnabled());
  writeBytes(listFile, "[KDZ_KATALOG1]\r\nnazwa=Stara\r\n");
  read("%INI%lista.ini", "brevotan=http://127.0.0.1/zuva.ini\naktualizuj=%INI%lista.ini\n");
  w.SetListPort(server.port());
  w.show();
  ASSERT_NE(w.currentSource(), nullptr);
  EXPECT_EQ(menuText(w.sourceMenu()), "Stara\n");

  // "Nie": nothing happens.
  update(session::ID_NO);
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(waitShown.texts.empty());
  EXPECT_NE(w.currentSource(), nullptr);

  // "Tak": behind the wait window; the menu comes from the new file, no source is current.
  update(session::ID_YES);
  EXPECT_EQ(boxes.size(), 1u) << boxes.back().text;
  EXPECT_EQ(waitShown.texts, std::vector<std::string>{"Trwa pobieranie danych"});
  EXPECT_TRUE(readBytes(listFile) == big);
  EXPECT_EQ(w.currentSource(), nullptr);
  const std::string menu = menuText(w.sourceMenu());
  EXPECT_EQ(menu.substr(0, menu.find("Źródło 3\n")),
            "Biblioteki &łódzkie\n  Miejska\n  Wojewódzka\nŹródło 2\n");
  EXPECT_EQ(w.sourceMenu()->actions().size(), 2501);
  ASSERT_EQ(w.settings()->sources.size(), 2502u);
  EXPECT_EQ(w.settings()->sources.back()->ip, "10.0.10.1");
  EXPECT_EQ(w.settings()->sources[1]->fullName, "Biblioteki łódzkie. Wojewódzka"_cp);

  // A path the server does not have: its status line, and the list and the menu stay.
  QFile::remove(QString::fromStdString(servedFile));
  update(session::ID_YES);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].kind, session::MessageKind::Error);
  EXPECT_EQ(boxes[1].text, "Lista katalogów źródłowych \"http://127.0.0.1/zuva.ini\", pobieranie:\n"
                           "Serwer HTTP odpowiedział: HTTP/1.0 404 File not found");
  EXPECT_TRUE(readBytes(listFile) == big);
  EXPECT_EQ(menuText(w.sourceMenu()), menu);
  EXPECT_TRUE(plain.empty());
}

TEST_F(KdzUpdateTest, OnlyAListOfSourcesIsTakenAndIncludedWithItsPrefix) {
  const std::string old = "[KATALOG1]\r\nnazwa=Stara\r\n";
  writeBytes(listFile, old);
  read("KDZ_|%INI%lista.ini", "brevotan=127.0.0.1/lista.ini\naktualizuj=%INI%lista.ini\n");
  EXPECT_EQ(menuText(w.sourceMenu()), "Stara\n");
  auto download = [&](const std::string& body) {
    zuva_test::RawPeer peer([&](int fd) {
      char c;
      while (::recv(fd, &c, 1, 0) > 0 && c != '\0') {
      }
      zuva_test::sendAll(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
      zuva_test::drain(fd);
    });
    w.SetListPort(peer.port());
    update(session::ID_YES);
  };

  // Named by the list's address.
  const std::string notAList = "Lista katalogów źródłowych \"127.0.0.1/lista.ini\", pobieranie:\n"
                               "Pobrany plik nie jest listą katalogów źródłowych";

  // Settings of its own in the body: refused, the old list and menu stay.
  download("[KATALOG2]\r\nnazwa=Nowa\r\n[KONWERTER1]\r\nplik=/tmp/zly.so\r\n");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].kind, session::MessageKind::Error);
  EXPECT_EQ(boxes[1].text, notAList);
  EXPECT_EQ(readBytes(listFile), old);
  EXPECT_EQ(menuText(w.sourceMenu()), "Stara\n");
  ASSERT_NE(w.currentSource(), nullptr);

  // Groups alone would leave no source: refused, the old list and menu stay.
  download("[GRUPA1]\r\nnazwa=Pusta\r\n");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, notAList);
  EXPECT_EQ(readBytes(listFile), old);
  EXPECT_EQ(menuText(w.sourceMenu()), "Stara\n");
  // The form the include does not read as sources: refused.
  download("[KDZ_KATALOG2]\r\nnazwa=Nowa\r\n");
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(readBytes(listFile), old);

  // KATALOG and GRUPA sections, read through the prefix as the window's own.
  download("[GRUPA1]\r\nnazwa=Grupa\r\n[KATALOG1a]\r\nnazwa=Pierwsza\r\nport=8100\r\n[KATALOG2]\r\nnazwa=Druga\r\n");
  EXPECT_EQ(boxes.size(), 1u) << boxes.back().text;
  EXPECT_EQ(menuText(w.sourceMenu()), "Grupa\n  Pierwsza\nDruga\n");
  EXPECT_EQ(w.currentSource(), nullptr);
  ASSERT_EQ(w.settings()->sources.size(), 2u);
  EXPECT_EQ(w.settings()->sources[0]->section, "KDZ_KATALOG1a");
  EXPECT_EQ(w.settings()->sources[0]->port, 8100);
  EXPECT_TRUE(plain.empty());
}

TEST_F(KdzUpdateTest, AServerThatNeverAnswersIsGivenUpOrBrokenOffAndTheListStays) {
  const std::string old = "[KATALOG1]\r\nnazwa=Stara\r\n";
  writeBytes(listFile, old);
  read("KDZ_|%INI%lista.ini", "brevotan=127.0.0.1/lista.ini\naktualizuj=%INI%lista.ini\n");
  struct Row {
    const char* name;
    int replyMs;
    int breakOffMs;
    std::string text;
  };
  for (const Row& row : {Row{"given up", 1500, 0, "Przekroczony czas oczekiwania"},
                         Row{"broken off", 60000, 300, "Oczekiwanie przerwane przez użytkownika"}}) {
    SCOPED_TRACE(row.name);
    // Accepts, takes the request and then a byte now and then, never a whole reply.
    zuva_test::RawPeer peer([](int fd) {
      zuva_test::sendAll(fd, "HTTP/1.1 200 OK\r\n");
      zuva_test::drain(fd);
    });
    w.SetListPort(peer.port());
    session::ConnectionWaits waits;
    waits.replyMs = row.replyMs;
    w.SetListWaits(waits);
    zuva_test::TickWatch watchdog;
    QElapsedTimer took;
    took.start();
    std::unique_ptr<zuva_test::BreakOff> breakOff =
        row.breakOffMs ? std::make_unique<zuva_test::BreakOff>(row.breakOffMs) : nullptr;
    update(session::ID_YES);
    if (breakOff) {
      EXPECT_TRUE(breakOff->shown);
      EXPECT_LT(breakOff->sinceClick(), 2000);
    }
    EXPECT_LT(took.elapsed(), 5000);
    EXPECT_LT(watchdog.maxGap(), 1000);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].kind, session::MessageKind::Error);
    EXPECT_NE(boxes[1].text.find(row.text), std::string::npos) << boxes[1].text;
    EXPECT_EQ(readBytes(listFile), old);
    EXPECT_EQ(menuText(w.sourceMenu()), "Stara\n");
  }
}

}  // namespace
