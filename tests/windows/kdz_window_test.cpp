// The import window for other catalogue servers: its settings read without widgets (the source
// menu's walk, the remembered source, the values written back), and the real window opened from
// the main window against two test servers, the local catalogue and a source library: connecting,
// browsing, the query on the source, copying attachments onto the highlighted local record, and
// the window closing with its connection.
#include "windows/import/kdz_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <deque>

#include "common/message_capture.h"
#include "common/free_port.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/raw_peer.h"
#include "common/silent_relay.h"
#include "common/wait_watch.h"
#include "forms/lm_browser.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/tcp_client.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/queries/basic_query.h"
#include "windows/queries/filter_window.h"
#include "windows/links/link_choice.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"
#include "catalogue/queries.h"
#include "windows/editor/record_editor.h"
#include "catalogue/settings_loader.h"
#include "catalogue/index_source.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;
using zuva_test::TestServer;
using zuva_test::waitFor;

namespace {

// ---- the settings, headless ----

struct SettingsFile {
  Folder folder;
  std::unique_ptr<KdzSettings> read(const std::string& utf8) {
    writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
    session::TMultiIniFile ini(folder.file("ZUVA_TCP.INI"));
    return ReadKdzSettings(ini);
  }
};

// A node as one line: its section, caption, and a source's full name and server.
std::string describe(const KdzMenuNode& n) {
  std::string s = n.section + " \"" + platform::cp1250ToUtf8(n.caption) + "\"";
  if (!n.group) s += " = " + platform::cp1250ToUtf8(n.fullName) + " @ " + n.ip + ":" + std::to_string(n.port);
  return s;
}
void flatten(const std::vector<KdzMenuNode>& nodes, const std::string& indent, std::vector<std::string>& out) {
  for (const KdzMenuNode& n : nodes) {
    out.push_back(indent + describe(n));
    flatten(n.children, indent + "  ", out);
  }
}

TEST(KdzSettings, TheSourceMenuNestsGroupsByTheirNames) {
  SettingsFile s;
  auto read = s.read(
      "[KDZ_GRUPA1]\nnazwa=Biblioteki &publiczne\n"
      "[KDZ_GRUPA1A]\nNAZWA=Łódź\n"
      "[KDZ_KATALOG1A1]\nNazwa=Miejska\nIP=10.0.0.1\nPort=8001\n"
      "[KATALOG1]\nnazwa=nie stąd\n"
      "[KDZ_KATALOG1B]\nnazwa=Wojewódzka\nport=abc\n"
      "[KDZ_KATALOG2]\n"
      "[KDZ_GRUPA2]\n");
  std::vector<std::string> lines;
  flatten(read->menu, "", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "KDZ_GRUPA1 \"Biblioteki &publiczne\"",
                       "  KDZ_GRUPA1A \"Łódź\"",
                       "    KDZ_KATALOG1A1 \"Miejska\" = Biblioteki publiczne. Łódź. Miejska @ 10.0.0.1:8001",
                       "  KDZ_KATALOG1B \"Wojewódzka\" = Biblioteki publiczne. Wojewódzka @ 127.0.0.1:8000",
                       "KDZ_KATALOG2 \"Bez nazwy\" = Bez nazwy @ 127.0.0.1:8000",
                       "KDZ_GRUPA2 \"Bez nazwy\"",
                   }));
  ASSERT_EQ(read->sources.size(), 3u);
  EXPECT_EQ(read->sources[1]->section, "KDZ_KATALOG1B");
}

TEST(KdzSettings, TheRememberedSourceAndTheKeptValues) {
  SettingsFile s;
  setenv("ZUVA_TEST_LISTY", "/listy", 1);
  const std::string sources = "[KDZ_KATALOG1]\nnazwa=A\n[KDZ_GRUPA2]\nnazwa=G\n[KDZ_KATALOG2x]\nnazwa=B\n";
  auto read = s.read("[KDZ]\nźródło=KDZ_KATALOG2x\nsortuj=7\nzapytanie=Q|1|\nbrevotan=http://h/p\n"
                     "aktualizuj=%ZUVA_TEST_LISTY%/lista.ini\nkraj=1\n" + sources);
  ASSERT_NE(read->current, nullptr);
  EXPECT_EQ(read->current->section, "KDZ_KATALOG2x");  // inside a group
  EXPECT_EQ(read->sortuj, 7);
  EXPECT_EQ(read->zapytanie, "Q|1|");
  EXPECT_EQ(read->listFile, "/listy/lista.ini");
  EXPECT_TRUE(read->kraj);
  EXPECT_TRUE(read->UpdateAvailable());

  // A remembered name that no source has chooses none (not the first one), and the defaults.
  read = s.read("[KDZ]\nźródło=KDZ_KATALOG9\nbrevotan=h/p\n" + sources);
  EXPECT_EQ(read->current, nullptr);
  EXPECT_EQ(read->sortuj, 0);
  EXPECT_FALSE(read->kraj);
  EXPECT_FALSE(read->UpdateAvailable());

  // Written back: źródło only with a current source.
  session::IniFile ini(s.folder.file("ZUVA_TCP.INI"));
  WriteKdzSettings(ini, "", 3, "z");
  EXPECT_EQ(ini.ReadString("KDZ", "źródło"_cp, ""), "KDZ_KATALOG9");
  EXPECT_EQ(ini.ReadInteger("KDZ", "sortuj", 0), 3);
  WriteKdzSettings(ini, "KDZ_KATALOG1", 3, "z");
  EXPECT_EQ(ini.ReadString("KDZ", "źródło"_cp, ""), "KDZ_KATALOG1");
}

// ---- the window against two servers ----

std::string sourceCatalogue() {
  return QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/source_catalogue";
}

using zuva_test::Box;

void clickWidget(QWidget* target) {
  QWidget* top = target->window();
  QWindow* handle = top->windowHandle();
  ASSERT_NE(handle, nullptr);
  const QPoint local = target->rect().center();
  const QPointF pos = target->mapTo(top, local);
  const QPointF global = target->mapToGlobal(local);
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, pos, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

// A source gone quiet as the user meets it: given up once the reply wait has passed, or broken
// off with "Przerwij" after breakOffMs; text is what the one box then says.
struct QuietSource {
  const char* name;
  int replyMs;
  int breakOffMs;
  std::string text;
};
const QuietSource kGivenUp{"given up", 1500, 0, "Przekroczony czas oczekiwania"};
const QuietSource kBrokenOff{"broken off", 60000, 300, "Oczekiwanie przerwane przez użytkownika"};

// Runs the click that waits on the quiet source: broken off within 2 s of the wait when the case
// breaks off, over within 5 s either way, and the window thread responsive throughout.
void waitOnQuietSource(const QuietSource& quiet, const std::function<void()>& click) {
  zuva_test::TickWatch watchdog;
  QElapsedTimer took;
  took.start();
  std::unique_ptr<zuva_test::BreakOff> breakOff =
      quiet.breakOffMs ? std::make_unique<zuva_test::BreakOff>(quiet.breakOffMs) : nullptr;
  click();
  if (breakOff) {
    EXPECT_TRUE(breakOff->shown);
    EXPECT_LT(breakOff->sinceClick(), 2000);
  }
  EXPECT_LT(took.elapsed(), 5000);
  EXPECT_LT(watchdog.maxGap(), 1000);
}

class KdzWindowTest : public ::testing::Test, protected zuva_test::MessageCapture<Box> {
 protected:
  explicit KdzWindowTest(std::vector<std::string> localArgs = {}, std::vector<std::string> sourceArgs = {})
      : MessageCapture(zuva_test::Texts::Utf8),
        local(std::move(localArgs)),
        source(withSourceCatalogue(std::move(sourceArgs))) {}
  static std::vector<std::string> withSourceCatalogue(std::vector<std::string> args) {
    args.insert(args.begin(), {"--catalogue", sourceCatalogue()});
    return args;
  }

  void SetUp() override {
    ASSERT_TRUE(local.started() && source.started());
  }
  void TearDown() override { window.reset(); }
  std::string settingsText() const {
    return "[KOLEKCJA]\nścieżka=.\\\n"
           "[KATALOG1]\nnazwa=Lokalny\nip=127.0.0.1\nport=" + std::to_string(local.port()) + "\nuser=anna\n"
           "[KATALOG2]\nnazwa=Drugi\nip=127.0.0.1\nport=" + std::to_string(local.port()) + "\nuser=anna\n"
           "[KDZ]\nźródło=KDZ_KATALOG1a\nsortuj=3\n"
           "[KDZ_GRUPA1]\nnazwa=Serwery &testowe\n"
           "[KDZ_KATALOG1a]\nnazwa=Pedagogiczna\nip=127.0.0.1\nport=" + std::to_string(source.port()) + "\n"
           "[KDZ_KATALOG1b]\nnazwa=Nieosiągalna\nip=127.0.0.1\nport=" + std::to_string(deadPort) + "\n" +
           extraSources;
  }
  void start() {
    folder.CopyBitmaps();
    writeSettings(folder.file("ZUVA_TCP.INI"), settingsText());
    window = StartZuvaTcp(app, {}, folder.path);
  }
  TOknoKDZ& kdz() { return app.OknoKDZ(); }
  // The item of a menu (at any depth) whose object name or text is name.
  static QAction* item(QMenu* menu, const std::string& name) {
    for (QAction* a : menu->actions()) {
      if (a->objectName().toStdString() == name || platform::fromQt(a->text()) == name) return a;
      if (a->menu())
        if (QAction* inner = item(a->menu(), name)) return inner;
    }
    return nullptr;
  }
  // Opens the window from the main window's menu, answering the question to connect.
  void openConnected() {
    answers.push_back(session::ID_YES);
    window->SystemyZUVA1->trigger();
    ASSERT_NE(kdz().sourceSession(), nullptr);
  }
  void loginLocally() {
    zuva_test::whenModalShown([](QWidget* w) {
      auto* d = qobject_cast<TOknoLogowania*>(w);
      ASSERT_NE(d, nullptr);
      d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
      d->Button1->click();
    });
    window->LoginButton->click();
    ASSERT_TRUE(window->LogoutButton->isEnabled());
  }
  // The texts of the list's cells, one label a line.
  std::string listText() {
    std::string out;
    for (QLabel* l : kdz().browserPanel()->findChildren<QLabel*>())
      if (!l->text().isEmpty()) out += l->text().toStdString() + "\n";
    return out;
  }
  forms::LMlink* link(const std::string& action) {
    for (forms::LMklatka* cell : kdz().browser()->cells())
      for (forms::LMlink* l : cell->findChildren<forms::LMlink*>())
        if (l->action == action) {
          cell->ensureWidgetVisible(l);
          return l;
        }
    return nullptr;
  }
  // The "Pełny" format, then the search field's text in the index of that name.
  void showFull(const std::string& index, const std::string& text) {
    item(kdz().indexMenu(), index)->trigger();
    item(kdz().formatMenu(), "Pełny"_cp)->trigger();
    kdz().searchField()->setText(platform::toQt(platform::utf8ToCp1250(text)));
    kdz().searchButton()->click();
  }
  bool traceEndsWithClose() {
    const std::string t = source.trace();
    return t.size() >= 2 && t.compare(t.size() - 2, 2, "0\n") == 0;
  }

  TestServer local;
  TestServer source;
  int deadPort = zuva_test::freeLoopbackPort();
  Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
  std::string extraSources;  // more source sections (UTF-8)
};

TEST_F(KdzWindowTest, OpensFromBothEntriesAskingForTheRememberedSource) {
  start();
  ASSERT_TRUE(window->SystemyZUVA1->isEnabled());
  ASSERT_TRUE(window->SystemyZUVA2->isEnabled());
  TOknoKDZ& w = kdz();
  EXPECT_EQ(w.settingsFile(), folder.file("ZUVA_TCP.INI"));

  // "Nie": shown, not connected.
  answers.push_back(session::ID_NO);
  window->SystemyZUVA1->trigger();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, session::MessageKind::YesNo);
  EXPECT_EQ(boxes[0].text, "Połączyć z \"Serwery testowe. Pedagogiczna\"?");
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "Nie połączony");
  EXPECT_EQ(w.sourceSession(), nullptr);
  EXPECT_FALSE(w.indexMenu()->menuAction()->isVisible());
  EXPECT_FALSE(w.formatMenu()->menuAction()->isVisible());
  EXPECT_FALSE(w.queryItem()->isVisible());
  w.close();

  // "Tak" from the import button's menu: connected under the full name with the three menus.
  boxes.clear();
  answers.push_back(session::ID_YES);
  window->SystemyZUVA2->trigger();
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_NE(w.sourceSession(), nullptr);
  EXPECT_EQ(w.sourceSession()->Port(), source.port());
  EXPECT_NE(w.sourceSession(), window->Session());
  EXPECT_EQ(CurrentFiles(), window->Session());
  EXPECT_EQ(w.windowTitle(), "Serwery testowe. Pedagogiczna");
  EXPECT_TRUE(w.indexMenu()->menuAction()->isVisible());
  EXPECT_TRUE(w.formatMenu()->menuAction()->isVisible());
  EXPECT_TRUE(w.queryItem()->isVisible());
  std::vector<std::string> indexes, formats;
  for (QAction* a : w.indexMenu()->actions()) indexes.push_back(platform::fromQt(a->text()));
  for (QAction* a : w.formatMenu()->actions()) formats.push_back(platform::fromQt(a->text()));
  EXPECT_EQ(indexes.back(), "Kolekcja zdalna");
  EXPECT_EQ(indexes.size(), w.sourceSession()->Indexes().size());
  EXPECT_EQ(formats, (std::vector<std::string>{"Krótki"_cp, "Pełny"_cp}));
  EXPECT_EQ(w.sourceSession()->PresentationFormat(), 1);
  // The list shows the source's own records from the first index.
  EXPECT_NE(listText().find("Gombrowicz"), std::string::npos) << listText();
  EXPECT_EQ(listText().find("Mickiewicz"), std::string::npos);
  EXPECT_EQ(w.browser()->cellHeight(), 90);
  // Shown again while connected: no question.
  w.Pokaz();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(plain.empty());
}

TEST_F(KdzWindowTest, ASourceThatFailsShowsOneErrorAndKeepsTheRememberedOne) {
  // A server that breaks off its information reply: the session's error routine reports that
  // failure while it connects, and it is not shown a second time.
  TestServer breaking({"--catalogue", sourceCatalogue(), "--close-mid-reply", "30"});
  ASSERT_TRUE(breaking.started());
  extraSources = "[KDZ_KATALOG2]\nnazwa=Przerywa\nport=" + std::to_string(breaking.port()) + "\n";
  start();
  openConnected();
  TOknoKDZ& w = kdz();
  for (const char* section : {"KDZ_KATALOG1b", "KDZ_KATALOG2"}) {
    boxes.clear();
    item(w.sourceMenu(), section)->trigger();
    ASSERT_EQ(boxes.size(), 1u) << section << ": " << boxes.back().text;
    EXPECT_EQ(boxes[0].kind, session::MessageKind::Error) << section;
    EXPECT_EQ(w.windowTitle(), "Nie połączony");
    EXPECT_EQ(w.sourceSession(), nullptr);
    EXPECT_EQ(w.currentSource(), nullptr);
    EXPECT_FALSE(w.indexMenu()->menuAction()->isVisible());
    EXPECT_FALSE(w.queryItem()->isVisible());
  }
  // The first source's connection ended with the first choice.
  EXPECT_TRUE(waitFor([&] { return traceEndsWithClose(); }));

  // The exit leaves the remembered source in the file as it was, and writes the kept values.
  EXPECT_TRUE(window->close());
  session::IniFile written(folder.file("ZUVA_TCP.INI"));
  EXPECT_EQ(written.ReadString("KDZ", "źródło"_cp, ""), "KDZ_KATALOG1a");
  EXPECT_EQ(written.ReadInteger("KDZ", "sortuj", 0), 3);
  EXPECT_TRUE(written.ValueExists("KDZ", "zapytanie"));
}

TEST_F(KdzWindowTest, ASourceThatNeverAnswersIsGivenUpOrBrokenOffAndTheNextConnectWorks) {
  // Two sources that accept and never answer the hello.
  zuva_test::RawPeer silent1([](int fd) { zuva_test::drain(fd); });
  zuva_test::RawPeer silent2([](int fd) { zuva_test::drain(fd); });
  extraSources = "[KDZ_KATALOG3]\nnazwa=Milczy\nport=" + std::to_string(silent1.port()) +
                 "\n[KDZ_KATALOG4]\nnazwa=Milczy też\nport=" + std::to_string(silent2.port()) + "\n";
  start();
  TOknoKDZ& w = kdz();
  answers.push_back(session::ID_NO);
  window->SystemyZUVA1->trigger();
  for (const auto& [section, quiet] : {std::pair{"KDZ_KATALOG3", kGivenUp}, std::pair{"KDZ_KATALOG4", kBrokenOff}}) {
    SCOPED_TRACE(section);
    session::ConnectionWaits waits;
    waits.replyMs = quiet.replyMs;
    w.SetSourceWaits(waits);
    boxes.clear();
    waitOnQuietSource(quiet, [&w, section = section] { item(w.sourceMenu(), section)->trigger(); });
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, session::MessageKind::Error);
    EXPECT_NE(boxes[0].text.find(quiet.text), std::string::npos) << boxes[0].text;
    EXPECT_EQ(w.windowTitle(), "Nie połączony");
    EXPECT_EQ(w.sourceSession(), nullptr);
    EXPECT_TRUE(w.isVisible());
  }
  // A source that answers is connected to afterwards.
  boxes.clear();
  w.SetSourceWaits({});
  item(w.sourceMenu(), "KDZ_KATALOG1a")->trigger();
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_NE(w.sourceSession(), nullptr);
  EXPECT_EQ(w.windowTitle(), "Serwery testowe. Pedagogiczna");
}

TEST_F(KdzWindowTest, AnIndexSwitchDropsTheSelectionAndPobierzSendsNothing) {
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  ASSERT_FALSE(w.browser()->cells().empty());
  w.browser()->cells().front()->LMclick();
  ASSERT_TRUE(w.fetchButton()->isEnabled());
  // Another index: nothing is selected in it, and the buttons say so.
  item(w.indexMenu(), "Tytuł"_cp)->trigger();
  EXPECT_FALSE(w.fetchButton()->isEnabled());
  EXPECT_FALSE(w.convertButton()->isEnabled());
  const std::string before = source.trace();
  w.fetchButton()->click();
  EXPECT_EQ(source.trace(), before);
  EXPECT_EQ(App()->OknoEdycji().count(), 0);
}

TEST_F(KdzWindowTest, BrowsingAndTheQueryGoOnlyToTheSource) {
  start();
  set_last_query(*app.CurrentCatalogue(), "\"Autor\" RÓWNY \"Prus\""_cp);
  openConnected();
  TOknoKDZ& w = kdz();

  // Another index, the full format, a search: the selected entry is the one found.
  showFull("Tytuł"_cp, "Solaris");
  ASSERT_FALSE(w.browser()->SelectedKey.empty());
  EXPECT_EQ(w.dataSource()->Cursor()->Name(), "Tytuł"_cp);
  EXPECT_EQ(w.dataSource()->Cursor()->FormatId(), 2);
  // The format is the shown cursor's only.
  EXPECT_EQ(w.sourceSession()->Indexes().front()->FormatId(), 1);
  EXPECT_NE(listText().find("Lem, Stanisław"), std::string::npos) << listText();
  EXPECT_NE(link("powiazania"), nullptr);

  // "+" and "-" scale the cells, rounding half to even.
  w.plusButton()->click();
  EXPECT_EQ(w.browser()->cellHeight(), 112);
  w.minusButton()->click();
  EXPECT_EQ(w.browser()->cellHeight(), 90);

  // The query through the basic query dialog: its count, then the set in "Kolekcja zdalna".
  bool came = false;
  zuva_test::whenModalShown([&came](QWidget* dialog) {
    auto* d = qobject_cast<TOknoNoweKryteria*>(dialog);
    ASSERT_NE(d, nullptr);
    came = true;
    for (nowe_kryteria::AnyItem* row : d->Rows())
      if (row->title() == "Autor")
        if (auto* edit = row->findChild<QLineEdit*>("Edit")) edit->setText("Lem");
    d->Button1->click();
  });
  boxes.clear();
  w.ZapytanieClick();
  ASSERT_TRUE(came);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, session::MessageKind::Info);
  EXPECT_EQ(boxes[0].text, "Kolekcja zdalna zawiera 1 rekordów");
  EXPECT_EQ(w.dataSource()->Cursor()->Name(), "Kolekcja zdalna");
  EXPECT_GT(w.dataSource()->Cursor()->SubType(), 0);
  EXPECT_NE(listText().find("Solaris"), std::string::npos);
  EXPECT_EQ(listText().find("Ferdydurke"), std::string::npos);

  // The main window's query state is its own; nothing went to the local server.
  EXPECT_EQ(app.CurrentCatalogue()->History().lastQuery, "\"Autor\" RÓWNY \"Prus\""_cp);
  EXPECT_TRUE(app.CurrentCatalogue()->History().lines.empty());
  // (The main window's own list may have fetched its rows meanwhile.)
  const QString localTrace = QString::fromStdString(local.trace());
  EXPECT_FALSE(localTrace.contains("\n15 ")) << localTrace.toStdString();
  EXPECT_FALSE(localTrace.contains("solaris", Qt::CaseInsensitive));
  const std::string traced = source.trace();
  EXPECT_TRUE(QString::fromStdString(traced).contains("solaris", Qt::CaseInsensitive));
  EXPECT_NE(traced.find("\n15 "), std::string::npos) << traced;
  EXPECT_NE(traced.find("\n55 "), std::string::npos);
  EXPECT_TRUE(plain.empty());
}

TEST_F(KdzWindowTest, AttachmentsGoIntoTheHighlightedLocalRecordsSlots) {
  start();
  loginLocally();
  window->ComboBox1->addItem("A1");
  window->ComboBox1->setCurrentIndex(0);
  openConnected();
  TOknoKDZ& w = kdz();
  showFull("Tytuł"_cp, "O krasnoludkach");
  forms::LMlink* blob = link("BLOBokladka.jpg");
  ASSERT_NE(blob, nullptr) << listText();
  clickWidget(blob);
  ASSERT_TRUE(waitFor([&] { return w.blobMenu()->isVisible(); }));
  std::vector<std::string> slotNames;
  for (QAction* a : w.copyMenu()->actions()) slotNames.push_back(platform::cp1250ToUtf8(platform::fromQt(a->text())));
  EXPECT_EQ(slotNames, (std::vector<std::string>{"okładka", "spis treści"}));
  ASSERT_NE(qobject_cast<KdzBlobJako*>(w.copyMenu()->actions()[0]), nullptr);
  EXPECT_EQ(qobject_cast<KdzBlobJako*>(w.copyMenu()->actions()[0])->localId, "A1");

  boxes.clear();
  w.copyMenu()->actions()[0]->trigger();
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  // The local server gives back the source's bytes under the slot.
  const std::string expected = zuva_test::readBytes(sourceCatalogue() + "/attachments/A1-okladka.jpg");
  session::TZuvaClient check("127.0.0.1", local.port(), {});
  const std::string got = folder.file("check.jpg");
  ASSERT_TRUE(check.GetBlob("A1", "okładka.jpg"_cp, got));
  EXPECT_EQ(zuva_test::readBytes(got), expected);
  EXPECT_NE(source.trace().find("220 G A1 okladka.jpg"), std::string::npos);

  // "Pobierz plik": the source's file in the working folder, shown in the picture viewer.
  // (The wait window of the transfer comes first.)
  {
    zuva_test::Answer<forms::Tjpg_form> viewer([](forms::Tjpg_form& shown) { shown.close(); });
    w.fetchFileItem()->trigger();
  }
  EXPECT_EQ(zuva_test::readBytes(folder.file("tmp.jpg")), expected);
}

class KdzClassicLocal : public KdzWindowTest {
 protected:
  KdzClassicLocal() : KdzWindowTest({"--kind", "ZUVA1"}) {}
};

TEST_F(KdzClassicLocal, AFileWithoutSlotsIsAddedToTheRecord) {
  start();
  loginLocally();
  window->ComboBox1->addItem("2");
  window->ComboBox1->setCurrentIndex(0);
  openConnected();
  TOknoKDZ& w = kdz();
  showFull("Tytuł"_cp, "Ludzie");
  forms::LMlink* blob = link("BLOBspis.txt");
  ASSERT_NE(blob, nullptr) << listText();
  clickWidget(blob);
  ASSERT_TRUE(waitFor([&] { return w.blobMenu()->isVisible(); }));
  ASSERT_EQ(w.copyMenu()->actions().size(), 1);
  auto* add = qobject_cast<KdzBlobDodaj*>(w.copyMenu()->actions()[0]);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(platform::fromQt(add->text()), "załącznik do rekordu"_cp);
  boxes.clear();
  add->trigger();
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  session::TZuvaClient check("127.0.0.1", local.port(), {});
  EXPECT_EQ(check.ListBlobs("2"), "plik1.txt");
}

TEST_F(KdzWindowTest, TheLinkChoiceWindowAndTheWindowCloseWithTheirConnection) {
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  TWyborPowiazan& links = App()->WyborPowiazan();
  auto openLinks = [&](bool copyOffered) {
    showFull("Tytuł"_cp, "Solaris");
    forms::LMlink* l = link("powiazania");
    ASSERT_NE(l, nullptr);
    clickWidget(l);
    ASSERT_TRUE(waitFor([&] { return links.isVisible(); }));
    EXPECT_EQ(links.Logic().CurrentMode(), LinkChoiceLogic::Mode::Import);
    EXPECT_EQ(links.Logic().Session(), w.sourceSession());
    // Copying is offered while logged in (the editor holds the form); converting is not (there
    // is no converter).
    EXPECT_EQ(links.PobierzButton->isEnabled(), copyOffered);
    EXPECT_FALSE(links.KonwertujButton->isEnabled());
  };

  // Choosing a source again frees the session the link choice window shows: it goes first.
  openLinks(true);
  item(w.sourceMenu(), "KDZ_KATALOG1a")->trigger();
  EXPECT_FALSE(links.isVisible());
  EXPECT_EQ(links.Logic().Session(), nullptr);
  ASSERT_NE(w.sourceSession(), nullptr);

  // Logout closes both windows and the source's connection.
  openLinks(true);
  window->LogoutButton->click();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(links.isVisible());
  EXPECT_EQ(w.sourceSession(), nullptr);
  EXPECT_TRUE(waitFor([&] { return traceEndsWithClose(); }));

  // So does choosing another catalogue.
  openConnected();
  openLinks(false);
  item(window->KatalogMenu, "KATALOG2")->trigger();
  EXPECT_FALSE(w.isVisible());
  EXPECT_FALSE(links.isVisible());
  EXPECT_EQ(w.sourceSession(), nullptr);
  EXPECT_TRUE(waitFor([&] { return traceEndsWithClose(); }));
  // The source chosen last is still the window's.
  ASSERT_NE(w.currentSource(), nullptr);
  EXPECT_EQ(w.currentSource()->section, "KDZ_KATALOG1a");
}

}  // namespace

namespace {

TEST_F(KdzWindowTest, TheLinkChoiceWindowCopiesTheRecordItNames) {
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  TWyborPowiazan& links = App()->WyborPowiazan();
  showFull("Tytuł"_cp, "Solaris");
  EXPECT_TRUE(w.fetchButton()->isEnabled());
  forms::LMlink* l = link("powiazania");
  ASSERT_NE(l, nullptr);
  clickWidget(l);
  ASSERT_TRUE(waitFor([&] { return links.isVisible(); }));
  ASSERT_TRUE(links.PobierzButton->isEnabled());
  // The identifier as the window shows it, another record of the source: its chain comes over.
  links.Edit1->setText("B2");
  boxes.clear();
  links.PobierzButton->click();
  TOknoEdycji& editor = App()->OknoEdycji();
  std::vector<std::string> captions;
  for (int i = 0; i < editor.count(); ++i) captions.push_back(editor.sheet(i)->openingKey());
  EXPECT_EQ(captions, (std::vector<std::string>{"#A6", "#A7", "#B2"}));
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  answers.assign(8, session::ID_NO);
  while (editor.count() > 0) {
    const int before = editor.count();
    editor.close_record();
    if (editor.count() == before) break;
  }
}

TEST_F(KdzWindowTest, ConvertingFollowsTheConverterOfTheRecordsKind) {
  // A converter of books into the local kinds.
  extraSources = "[KONWERTER1]\ndll=" + std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_split.so\nz=A\ndo=AB\n";
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  EXPECT_FALSE(w.convertButton()->isEnabled());
  // An article: no converter reads it.
  showFull("Tytuł"_cp, "O nazwach");
  EXPECT_TRUE(w.fetchButton()->isEnabled());
  EXPECT_FALSE(w.convertButton()->isEnabled());
  // A book: converted from the button, split into the book and an article.
  showFull("Tytuł"_cp, "Solaris");
  ASSERT_TRUE(w.convertButton()->isEnabled());
  boxes.clear();
  clickWidget(w.convertButton());
  TOknoEdycji& editor = App()->OknoEdycji();
  auto captions = [&editor] {
    std::vector<std::string> out;
    for (int i = 0; i < editor.count(); ++i) out.push_back(editor.sheet(i)->openingKey());
    return out;
  };
  EXPECT_EQ(captions(), (std::vector<std::string>{"#A4", "#B"}));
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;

  // In the link choice window: a node of a kind no converter reads, then a book.
  TWyborPowiazan& links = App()->WyborPowiazan();
  forms::LMlink* l = link("powiazania");
  ASSERT_NE(l, nullptr);
  clickWidget(l);
  ASSERT_TRUE(waitFor([&] { return links.isVisible(); }));
  ASSERT_TRUE(links.KonwertujButton->isEnabled());
  links.Edit1->setText("B2");
  links.KonwertujButton->click();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes.back().kind, session::MessageKind::Error);
  EXPECT_EQ(boxes.back().text, "Nie ma konwertera dla wskazanego rekordu");
  EXPECT_EQ(editor.count(), 2);
  links.Edit1->setText("A5");
  links.KonwertujButton->click();
  EXPECT_EQ(captions(), (std::vector<std::string>{"#A4", "#B", "#A5", "#B"}));
  EXPECT_EQ(boxes.size(), 1u);
  answers.assign(16, session::ID_NO);
  while (editor.count() > 0) {
    const int before = editor.count();
    editor.close_record();
    if (editor.count() == before) break;
  }
}

class KdzClassicCopy : public KdzWindowTest {
 protected:
  KdzClassicCopy() : KdzWindowTest({"--kind", "ZUVA1"}, {"--kind", "ZUVA1"}) {}
};

TEST_F(KdzClassicCopy, ARecordWithItsParentsIsCopiedAndSavedFromTheEditor) {
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  // The record types came with the window: articles stay articles.
  EXPECT_FALSE(w.copier().Dictionary().keys().empty());
  EXPECT_FALSE(w.fetchButton()->isEnabled());
  showFull("Tytuł"_cp, "Drukarnia");
  ASSERT_TRUE(w.fetchButton()->isEnabled());
  boxes.clear();
  clickWidget(w.fetchButton());
  TOknoEdycji& editor = App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 3) << (boxes.empty() ? "" : boxes.back().text);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_TRUE(editor.isVisible());

  auto* saveAll = editor.findChild<QToolButton*>("ZapiszWszystkieButton");
  ASSERT_NE(saveAll, nullptr);
  saveAll->click();
  ASSERT_EQ(editor.count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  // Each save told its new identifier, parent first.
  std::vector<std::string> ids;
  for (const Box& b : boxes)
    if (b.kind == session::MessageKind::Info) ids.push_back(b.text.substr(b.text.rfind('\r') + 1));
  ASSERT_EQ(ids.size(), 3u);

  // The local main index gives each record's parent.
  session::zuva_files check("127.0.0.1", local.port(), {}, true);
  ASSERT_TRUE(check.Opened());
  std::vector<std::string> parents;
  for (const std::string& id : ids) {
    session::ZuvaRecordPtr entry = check.First(1, 1, check.DisplayToRecordNumber(id), 0);
    ASSERT_TRUE(entry) << id;
    parents.push_back(session::TrimBlanks(entry->item(3)));
  }
  EXPECT_EQ(parents, (std::vector<std::string>{"0", ids[0], ids[1]}));
  // The part of the volume is an article.
  EXPECT_GT(std::stoi(ids[2]), 1000);
}

TEST_F(KdzClassicCopy, ADuplicateCheckThatCannotBeMadeOpensNothing) {
  start();
  loginLocally();
  openConnected();
  TOknoKDZ& w = kdz();
  showFull("Tytuł"_cp, "Drukarnia");
  ASSERT_TRUE(w.fetchButton()->isEnabled());
  // The local catalogue goes away: unchecked, a record might be one it holds already.
  local.stop();
  boxes.clear();
  clickWidget(w.fetchButton());
  EXPECT_EQ(App()->OknoEdycji().count(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, session::MessageKind::Error);
  // The local catalogue failed, not the source.
  EXPECT_EQ(boxes[0].text.rfind("Katalog lokalny, sprawdzanie rekordu:\n", 0), 0u) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find("zerwane po"), std::string::npos) << boxes[0].text;
}

}  // namespace

// ---- a source that stops answering ----

namespace {

// Notes whether the wait window was up offering "Przerwij" while it lives.
class WaitOffered {
 public:
  WaitOffered() {
    timer_.setInterval(10);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      session::TOknoProgresji& w = session::TOknoProgresji::instance();
      if (w.isVisible() && w.Running() && w.PrzerwijButton->isVisible() && w.PrzerwijButton->isEnabled()) offered = true;
    });
    timer_.start();
  }
  bool offered = false;

 private:
  QTimer timer_;
};

// The same source library behind a relay that the test silences: the source "Milknie".
template <class Base>
class SilencedSource : public Base {
 protected:
  void start() {
    this->extraSources += "[KDZ_KATALOG5]\nnazwa=Milknie\nport=" + std::to_string(relay.port()) + "\n";
    Base::start();
    this->loginLocally();
    this->answers.push_back(session::ID_NO);
    this->window->SystemyZUVA1->trigger();
  }
  // Connects to "Milknie" (through a live relay) with the waits of one reply.
  void connectSilencing(int replyMs, int keepAliveMs = -1) {
    session::ConnectionWaits waits;
    waits.replyMs = replyMs;
    waits.keepAliveMs = keepAliveMs;
    this->kdz().SetSourceWaits(waits);
    relay.Resume();
    this->boxes.clear();
    this->item(this->kdz().sourceMenu(), "KDZ_KATALOG5")->trigger();
    ASSERT_NE(this->kdz().sourceSession(), nullptr);
    ASSERT_TRUE(this->boxes.empty()) << this->boxes.front().text;
  }
  // The one message of a failure of "Milknie" in a step.
  static std::string failure(const std::string& step, const std::string& text) {
    return "Katalog źródłowy \"Milknie\", " + step + ":\n" + text + "\nNależy ponownie wybrać źródło.";
  }
  // The window after a reported failure: unconnected, nothing opened, and nothing more said.
  void expectLetGo() {
    TOknoKDZ& w = this->kdz();
    EXPECT_EQ(w.sourceSession(), nullptr);
    EXPECT_EQ(w.windowTitle(), "Nie połączony");
    EXPECT_FALSE(w.fetchButton()->isEnabled());
    EXPECT_EQ(App()->OknoEdycji().count(), 0);
    const std::size_t shown = this->boxes.size();
    QTest::qWait(300);
    EXPECT_EQ(this->boxes.size(), shown);
  }
  void closeTabs() {
    TOknoEdycji& editor = App()->OknoEdycji();
    this->answers.assign(16, session::ID_NO);
    while (editor.count() > 0) {
      const int before = editor.count();
      editor.close_record();
      if (editor.count() == before) break;
    }
  }
  // Pobierz on the record of that title while the source goes quiet, broken off and then given up,
  // each time followed by the same copy from the live source, which opens tabs tabs.
  void copyWhileSilenced(const std::string& title, int tabs) {
    for (const QuietSource& quiet : {kBrokenOff, kGivenUp}) {
      SCOPED_TRACE(quiet.name);
      TOknoKDZ& w = this->kdz();
      connectSilencing(quiet.replyMs);
      this->showFull("Tytuł"_cp, title);
      ASSERT_TRUE(w.fetchButton()->isEnabled());
      relay.Silence();
      {
        WaitOffered wait;
        waitOnQuietSource(quiet, [&w] { clickWidget(w.fetchButton()); });
        EXPECT_TRUE(wait.offered);
      }
      ASSERT_EQ(this->boxes.size(), 1u) << this->boxes.back().text;
      EXPECT_EQ(this->boxes[0], (Box{session::MessageKind::Error, failure("pobieranie rekordu", quiet.text)}));
      expectLetGo();
      EXPECT_TRUE(this->plain.empty());

      // Chosen again, the live source copies the record.
      connectSilencing(60000);
      this->showFull("Tytuł"_cp, title);
      ASSERT_TRUE(w.fetchButton()->isEnabled());
      clickWidget(w.fetchButton());
      EXPECT_EQ(App()->OknoEdycji().count(), tabs);
      EXPECT_TRUE(this->boxes.empty()) << this->boxes.front().text;
      closeTabs();
    }
  }

  zuva_test::SilentRelay relay{this->source.port()};
};

using LetterTypedSilence = SilencedSource<KdzWindowTest>;
using ClassicSilence = SilencedSource<KdzClassicCopy>;

TEST_F(LetterTypedSilence, ACopyFromASourceGoneQuietIsBrokenOffOrGivenUpWithOneMessage) {
  start();
  copyWhileSilenced("Solaris", 1);
}

TEST_F(ClassicSilence, ACopyFromASourceGoneQuietIsBrokenOffOrGivenUpWithOneMessage) {
  start();
  copyWhileSilenced("Drukarnia", 3);
}

TEST_F(LetterTypedSilence, AnIndexSwitchOnASourceGoneQuietKeepsTheProgramAnswering) {
  start();
  TOknoKDZ& w = kdz();
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    connectSilencing(60000);
    relay.Silence();
    waitOnQuietSource(kBrokenOff, [&w] { item(w.indexMenu(), "Tytuł"_cp)->trigger(); });
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    EXPECT_EQ(boxes[0], (Box{session::MessageKind::Error,
                             failure("przeglądanie", "Oczekiwanie przerwane przez użytkownika")}));
    expectLetGo();
    // The live source switches its index.
    connectSilencing(60000);
    item(w.indexMenu(), "Tytuł"_cp)->trigger();
    EXPECT_EQ(w.dataSource()->Cursor()->Name(), "Tytuł"_cp);
    EXPECT_NE(listText().find("Drukarnia"), std::string::npos) << listText();
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  }
}

TEST_F(LetterTypedSilence, TheLinkChoiceWindowOnASourceGoneQuietIsBrokenOffWithOneMessage) {
  start();
  TOknoKDZ& w = kdz();
  TWyborPowiazan& links = App()->WyborPowiazan();
  auto openLinks = [&] {
    forms::LMlink* l = link("powiazania");
    ASSERT_NE(l, nullptr);
    clickWidget(l);
  };
  // Opening the window on the record, and a click on a node of the window once open.
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened ? "a node clicked" : "opening");
    connectSilencing(60000);
    showFull("Tytuł"_cp, "Solaris");
    if (opened) {
      openLinks();
      ASSERT_TRUE(waitFor([&] { return links.isVisible(); }));
      ASSERT_FALSE(links.Logic().Nodes().empty());
      ASSERT_TRUE(boxes.empty()) << boxes.front().text;
    }
    relay.Silence();
    waitOnQuietSource(kBrokenOff, [&] {
      if (opened) {
        QTreeWidgetItem* node = links.ItemOf(links.Logic().Nodes().front());
        ASSERT_NE(node, nullptr);
        QTest::mouseClick(links.Powiazania->viewport(), Qt::LeftButton, {},
                          links.Powiazania->visualItemRect(node).center());
      } else {
        openLinks();
      }
      ASSERT_TRUE(waitFor([&] { return !boxes.empty(); }));
    });
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    EXPECT_EQ(boxes[0], (Box{session::MessageKind::Error,
                             failure("przeglądanie", "Oczekiwanie przerwane przez użytkownika")}));
    EXPECT_FALSE(links.isVisible());
    EXPECT_EQ(links.Logic().Session(), nullptr);
    expectLetGo();
    EXPECT_FALSE(links.isVisible());
    EXPECT_TRUE(plain.empty());
  }
  // The live source: the window opens on the record's links and shows it.
  connectSilencing(60000);
  showFull("Tytuł"_cp, "Solaris");
  openLinks();
  ASSERT_TRUE(waitFor([&] { return links.isVisible(); }));
  EXPECT_EQ(links.Logic().Session(), w.sourceSession());
  EXPECT_FALSE(links.Logic().Nodes().empty());
  EXPECT_FALSE(links.Logic().Lines().empty());
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  links.CloseWindow();
}

TEST_F(LetterTypedSilence, AnAttachmentFromASourceGoneQuietIsBrokenOffWithOneMessage) {
  start();
  window->ComboBox1->addItem("A1");
  window->ComboBox1->setCurrentIndex(0);
  TOknoKDZ& w = kdz();
  auto openBlobMenu = [&] {
    showFull("Tytuł"_cp, "O krasnoludkach");
    forms::LMlink* blob = link("BLOBokladka.jpg");
    ASSERT_NE(blob, nullptr) << listText();
    clickWidget(blob);
    ASSERT_TRUE(waitFor([&] { return w.blobMenu()->isVisible(); }));
    ASSERT_FALSE(w.copyMenu()->actions().empty());
  };
  auto viewerShown = [] {
    for (QWidget* t : QApplication::topLevelWidgets())
      if (qobject_cast<forms::Tjpg_form*>(t) && t->isVisible()) return true;
    return false;
  };
  // "Pobierz plik", then "Skopiuj plik" into the highlighted local record's slot.
  for (const bool copy : {false, true}) {
    SCOPED_TRACE(copy ? "Skopiuj plik" : "Pobierz plik");
    connectSilencing(60000);
    openBlobMenu();
    QAction* action = copy ? w.copyMenu()->actions()[0] : w.fetchFileItem();
    const std::size_t localBefore = local.trace().size();
    relay.Silence();
    {
      WaitOffered wait;
      waitOnQuietSource(kBrokenOff, [action] { action->trigger(); });
      EXPECT_TRUE(wait.offered);
    }
    w.blobMenu()->hide();
    ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
    EXPECT_EQ(boxes[0], (Box{session::MessageKind::Error,
                             failure("pobieranie pliku", "Oczekiwanie przerwane przez użytkownika")}));
    expectLetGo();
    EXPECT_TRUE(plain.empty());
    EXPECT_FALSE(viewerShown());
    // Nothing went into the local record.
    const std::string sent = local.trace().substr(localBefore);
    EXPECT_EQ(sent.find("220 S"), std::string::npos) << sent;
    EXPECT_EQ(sent.find("220 A"), std::string::npos) << sent;
  }
  // The live source: the file arrives and is shown.
  connectSilencing(60000);
  openBlobMenu();
  {
    zuva_test::Answer<forms::Tjpg_form> viewer([](forms::Tjpg_form& shown) { shown.close(); });
    w.fetchFileItem()->trigger();
  }
  w.blobMenu()->hide();
  EXPECT_EQ(zuva_test::readBytes(folder.file("tmp.jpg")),
            zuva_test::readBytes(sourceCatalogue() + "/attachments/A1-okladka.jpg"));
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
}

TEST_F(LetterTypedSilence, AKeepAliveThatFailsSaysSoAtTheNextAction) {
  start();
  TOknoKDZ& w = kdz();
  connectSilencing(1000, 200);
  relay.Silence();
  zuva_test::TickWatch watchdog;
  // Given up quietly: the window only shows it is not connected.
  ASSERT_TRUE(waitFor([&] { return w.windowTitle() == "Nie połączony"; }));
  EXPECT_LT(watchdog.maxGap(), 1000);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_FALSE(w.keepAliveTimer()->isActive());
  // The next action says why, once, and the source must be chosen again.
  w.searchField()->setText("Solaris");
  w.searchButton()->click();
  ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
  EXPECT_EQ(boxes[0], (Box{session::MessageKind::Error,
                           failure("podtrzymanie połączenia", "Przekroczony czas oczekiwania")}));
  expectLetGo();
  // A live source keeps its connection alive.
  connectSilencing(1000, 200);
  auto requests = [this] {
    const std::string t = source.trace();
    return std::count(t.begin(), t.end(), '\n');
  };
  const auto before = requests();
  ASSERT_TRUE(waitFor([&] { return requests() > before + 1; })) << source.trace();
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(w.windowTitle(), "Milknie");
}

// ---- every request to the source behind the breakable wait, one reply spoilt ----

// How the source spoils the reply the action waits for: it goes quiet (and the user breaks the
// wait off), cuts the reply off halfway, or sends garbage of the reply's length; or garbage came
// late, behind the whole reply before, and waits unread when the action asks.
enum class Spoil { Silent, Cut, Garbled, Late };

struct SpoiltReply {
  const char* name;
  Spoil spoil;
  std::string text;  // a part of what the one box says of it (UTF-8; empty: any)
};

const SpoiltReply kSpoilt[] = {
    {"silent, broken off", Spoil::Silent, "Oczekiwanie przerwane przez użytkownika"},
    {"cut", Spoil::Cut, "zerwane połączenie"},
    {"garbled", Spoil::Garbled, "Zła postać odpowiedzi (-1)"},
    {"late garbage", Spoil::Late, "Zła postać odpowiedzi (nadmiarowe dane)"},
};

class SpoiltSource : public LetterTypedSilence {
 protected:
  void start() {
    // A converter of the source's books, for Konwertuj.
    extraSources = "[KONWERTER1]\ndll=" + std::string(ZUVA_TEST_CONVERTERS) + "/kdz_test_split.so\nz=A\ndo=AB\n";
    LetterTypedSilence::start();
  }
  void spoil(Spoil how) {
    if (how == Spoil::Silent) relay.Silence();
    else if (how == Spoil::Cut) relay.Cut();
    else if (how == Spoil::Garbled) relay.Garble();
    else relay.LateGarbage();
  }
  // The action, over within moments, the window thread ticking throughout; a quiet source's wait
  // broken off with "Przerwij".
  void waitThrough(Spoil how, const std::function<void()>& action) {
    const QuietSource quiet{"", 60000, how == Spoil::Silent ? 300 : 0, ""};
    WaitOffered wait;
    waitOnQuietSource(quiet, action);
    if (how == Spoil::Silent) EXPECT_TRUE(wait.offered);
  }
  // The one box: the source, the step and what went wrong, and that the source must be chosen again.
  void expectOneBox(const std::string& step, const SpoiltReply& reply) {
    ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? std::string("(none)") : boxes.back().text);
    EXPECT_EQ(boxes[0].kind, session::MessageKind::Error);
    const std::string& text = boxes[0].text;
    const std::string head = "Katalog źródłowy \"Milknie\", " + step + ":\n";
    EXPECT_EQ(text.rfind(head, 0), 0u) << text;
    const std::string tail = "\nNależy ponownie wybrać źródło.";
    EXPECT_TRUE(text.size() > tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0) << text;
    EXPECT_NE(text.find(reply.text), std::string::npos) << text;
    EXPECT_TRUE(plain.empty());
    expectLetGo();
  }
  // The query dialog opened on the live source; inside runs while it is up, and the failure must
  // have closed it.
  void inQueryDialog(Spoil how, const std::function<void(TOknoNoweKryteria&)>& inside) {
    bool came = false;
    zuva_test::whenShown<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
      came = true;
      inside(d);
      if (d.isVisible()) {
        ADD_FAILURE() << "the query dialog stayed open on a failed source";
        d.reject();
      }
    });
    waitThrough(how, [this] { kdz().ZapytanieClick(); });
    EXPECT_TRUE(came);
  }
  template <class Row>
  static Row* rowOf(TOknoNoweKryteria& d, const char* title) {
    for (nowe_kryteria::AnyItem* row : d.Rows())
      if (auto* r = qobject_cast<Row*>(row); r && (!title || row->title() == QString::fromUtf8(title))) return r;
    return nullptr;
  }
};

TEST_F(SpoiltSource, EveryRequestOfTheWindowIsBreakableAndAFailureSaysOneThingAndOpensNothing) {
  start();
  TOknoKDZ& w = kdz();
  struct Action {
    const char* name;
    const char* step;
    std::function<void(Spoil)> run;
  };
  const std::vector<Action> actions = {
      {"Indeks", "przeglądanie",
       [&](Spoil how) {
         spoil(how);
         waitThrough(how, [&w] { item(w.indexMenu(), "Tytuł"_cp)->trigger(); });
       }},
      {"Zapytanie", "kryteria zapytania",
       [&](Spoil how) {
         spoil(how);
         waitThrough(how, [&w] { w.ZapytanieClick(); });
       }},
      {"Filtr", "filtr zapytania",
       [&](Spoil how) {
         inQueryDialog(how, [&](TOknoNoweKryteria& d) {
           auto* filters = rowOf<nowe_kryteria::FilterItem>(d, nullptr);
           ASSERT_NE(filters, nullptr);
           spoil(how);
           filters->SelectButton->click();
         });
       }},
      {"Hasło przedmiotowe", "wybór hasła z kartoteki",
       [&](Spoil how) {
         inQueryDialog(how, [&](TOknoNoweKryteria& d) {
           auto* subject = rowOf<nowe_kryteria::IndexItem>(d, "Hasło przedmiotowe");
           ASSERT_TRUE(subject && subject->KhwButton);
           subject->Edit->setText("Fantastyka");
           spoil(how);
           subject->KhwButton->click();
         });
       }},
      {"Pobierz", "pobieranie rekordu",
       [&](Spoil how) {
         showFull("Tytuł"_cp, "Solaris");
         ASSERT_TRUE(w.fetchButton()->isEnabled());
         spoil(how);
         waitThrough(how, [&w] { clickWidget(w.fetchButton()); });
       }},
      {"Konwertuj", "pobieranie rekordu",
       [&](Spoil how) {
         showFull("Tytuł"_cp, "Solaris");
         ASSERT_TRUE(w.convertButton()->isEnabled());
         spoil(how);
         waitThrough(how, [&w] { clickWidget(w.convertButton()); });
       }},
  };
  for (const Action& action : actions)
    for (const SpoiltReply& reply : kSpoilt) {
      SCOPED_TRACE(std::string(action.name) + ", " + reply.name);
      connectSilencing(60000);
      {
        // No window opens after the failure (nor instead of the wait).
        zuva_test::NoDialogs none;
        action.run(reply.spoil);
      }
      expectOneBox(action.step, reply);
    }
  // The live source: the dialog opens, its filters and the subject's authority window too.
  connectSilencing(60000);
  inQueryDialog(Spoil::Cut, [&](TOknoNoweKryteria& d) {
    zuva_test::Answer<TOknoFiltrow> filters([](TOknoFiltrow& f) {
      EXPECT_FALSE(f.Boxes().empty());
      f.reject();
    });
    rowOf<nowe_kryteria::FilterItem>(d, nullptr)->SelectButton->click();
    filters.expectAllAnswered();
    zuva_test::Answer<TOknoKHWNowe> authority([](TOknoKHWNowe& a) { a.reject(); });
    rowOf<nowe_kryteria::IndexItem>(d, "Hasło przedmiotowe")->KhwButton->click();
    authority.expectAllAnswered();
    d.reject();
  });
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(w.windowTitle(), "Milknie");
}

TEST_F(ClassicSilence, AGarbledParentEntryIsAFailureOfTheCopyNeverAChildWithoutItsParent) {
  start();
  TOknoKDZ& w = kdz();
  connectSilencing(60000);
  showFull("Tytuł"_cp, "Drukarnia");
  ASSERT_TRUE(w.fetchButton()->isEnabled());
  // The subordinates, the chosen record's entry, then its parent's, which comes garbled.
  relay.Garble(2);
  clickWidget(w.fetchButton());
  ASSERT_EQ(boxes.size(), 1u) << boxes.back().text;
  EXPECT_EQ(boxes[0], (Box{session::MessageKind::Error, failure("pobieranie rekordu", "Zła postać odpowiedzi (-1)")}));
  expectLetGo();
}

TEST_F(SpoiltSource, AKeepAliveShowsNothingTakesNoInputAndIsReportedAtTheNextAction) {
  start();
  TOknoKDZ& w = kdz();
  for (const SpoiltReply& reply : kSpoilt) {
    SCOPED_TRACE(reply.name);
    connectSilencing(1000, 200);
    window->Edit1->clear();
    window->activateWindow();
    window->Edit1->setFocus();
    // Keys typed into the main window's search field all the while the keep-alive waits.
    QString typed;
    QTimer typer;
    typer.setInterval(50);
    QObject::connect(&typer, &QTimer::timeout, [&] {
      QTest::keyClick(window->Edit1, Qt::Key_Z);
      typed += 'z';
    });
    zuva_test::TickWatch watchdog;
    {
      zuva_test::NoDialogs none;
      WaitOffered wait;
      typer.start();
      spoil(reply.spoil);
      ASSERT_TRUE(waitFor([&] { return w.windowTitle() == "Nie połączony"; }));
      typer.stop();
      EXPECT_FALSE(wait.offered);
      EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
    }
    EXPECT_LT(watchdog.maxGap(), 1000);
    EXPECT_FALSE(typed.isEmpty());
    EXPECT_EQ(window->Edit1->text(), typed);
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    // The next action in the window says why, once.
    w.searchField()->setText("Solaris");
    w.searchButton()->click();
    expectOneBox("podtrzymanie połączenia", {reply.name, reply.spoil, ""});
  }
}

}  // namespace
