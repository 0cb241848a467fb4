// The main window's data sources against the test catalogue server: index and collection rows with
// their check marks and pictures, and what every link command of a row does, seen through a tab
// layer that records what it is asked to do.
#include "windows/tabs/tab_sources.h"
#include "catalogue/catalogue.h"
#include "catalogue/link_commands.h"
#include "windows/common/server_picture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/resource.h>
#include <functional>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

#include "common/file_size_limit.h"
#include "common/message_capture.h"
#include "common/label_program.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "forms/external_programs.h"
#include "forms/form_compiler.h"
#include "session/tcp_edytor.h"
#include "forms/form_fields.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/report_text_window.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "windows/links/links_window.h"
#include "windows/reports/report_runner.h"
#include "windows/services/reader_services.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

const std::string ESC = "\x1b";

// The tab layer, recording each call as one line.
class FakeHost : public TabsHost {
 public:
  void PushIdentifier(const std::string& id) override { calls.push_back("push " + id); }
  void UstawBiezacyRekord(const std::string& key, const std::string& n) override {
    calls.push_back("select " + key + " " + n);
  }
  void ShowCurrentAt(const std::string& key) override { calls.push_back("current " + key); }
  void ActivateLocalTab() override { calls.push_back("local tab"); }
  void ShowLocalAt(const std::string& key, bool select) override {
    calls.push_back("local at " + key + (select ? " selected" : ""));
  }
  session::LMcollection* LocalCollection() override { return collection; }
  void OdswiezPrzegladarki() override { calls.push_back("checks"); }
  void OdswiezZakladki(const std::string& oldId, const std::string& newId) override {
    calls.push_back("refresh " + oldId + ">" + newId);
  }
  void PokazWZakladce(const std::string& caption, const std::string& key) override {
    calls.push_back("tab " + caption + "|" + key);
  }
  void PokazKolekcjeZdalna(std::int32_t n) override { calls.push_back("remote " + std::to_string(n)); }
  Catalogue* CurrentCatalogue() const override { return nullptr; }  // no history kept here
  // The links window and the reader services are the application object's, as in the program.
  void ShowLinks(const std::string& n, const std::string& kind) override {
    if (Application* app = App(); app && catalogue) app->OknoPowiazan().ShowLinks(*catalogue, n, kind);
  }
  bool ReaderAction(session::zuva_files& files, const std::string& command) override {
    return App() && App()->Readers().reader_action_dialog(files, command);
  }
  RunState& State() override { return App()->State(); }

  std::vector<std::string> take() { return std::exchange(calls, {}); }

  std::vector<std::string> calls;
  session::LMcollection* collection = nullptr;
  Catalogue* catalogue = nullptr;  // the fixture's, over its session
};

std::string readFile(const std::string& path) { return zuva_test::readBytes(path); }

// Waits (bounded) for a stand-in program's output, which it renames into place when complete.
std::string waitForOutput(const QString& path) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    if (QFile::exists(path)) return readFile(path.toStdString());
    QThread::msleep(10);
  }
  return "<none>";
}

// A stand-in program: writes its working folder and each argument on a line, then END.
void writeProgram(const QString& path, const QString& out) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(QString("#!/bin/sh\npwd > '" + out + ".part'\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" +
                  out + ".part'; done\necho END >> '" + out + ".part'\nmv '" + out + ".part' '" + out + "'\n")
              .toUtf8());
  f.close();
  f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

void confirm(forms::TOknoParametrow& d) { d.executeButton()->click(); }

// Message boxes and plain messages are recorded, and the texts of the parameter forms the real
// compiler is given.
struct Fixture : zuva_test::MessageCapture<> {
  explicit Fixture(const std::string& kind, const std::vector<std::string>& extra = {})
      : server([&] {
          std::vector<std::string> args = {"--kind", kind};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {
    QDir().mkpath(dir.filePath("prog dir"));
    Settings().workingFolder = folder;
    Settings().programFolder = folder + "prog dir/";
    catalogue = std::make_unique<Catalogue>(std::make_unique<session::zuva_files>(
        "127.0.0.1", server.port(), [](const std::string&) {}, true, zuva_test::serverWaits()));
    files = catalogue->Files();
    host.catalogue = catalogue.get();
    collection = session::LMcollection::Create(folder);
    local = std::make_unique<coll_serwer>(*files, *collection, host);
    host.collection = &local->Collection();
  }
  int indexNumber(const std::string& name) const {
    const auto& list = files->Indexes();
    for (std::size_t i = 0; i < list.size(); ++i)
      if (list[i]->Name() == name) return static_cast<int>(i);
    return -1;
  }
  std::string idKey(const std::string& display) const {
    return std::to_string(files->RecordNumberToId(files->DisplayToRecordNumber(display)));
  }

  std::vector<std::string> compiled;
  // The parameter forms the real compiler makes, with the texts it was given.
  forms::ScopedFormCompiler compiler{[this](const std::string& file, const forms::ScriptMessageHook& hook) {
    compiled.push_back(readFile(file));
    return forms::compile_form(file, hook);
  }};
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  TestServer server;
  Application app;
  std::unique_ptr<Catalogue> catalogue;
  session::zuva_files* files = nullptr;  // the catalogue's
  FakeHost host;
  std::unique_ptr<session::LMcollection> collection;
  std::unique_ptr<coll_serwer> local;
};

}  // namespace

TEST(MasterSerwer, IndexRowsCarryTheCollectionCheckMark) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.search("lem");
  auto rows = s.rows(key);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 2u);
  EXPECT_NE(rows->front().find("Lem, Stanisław"_cp), std::string::npos);
  EXPECT_EQ(rows->back(), ESC + "?kolekcja|A13||kolekcja.bmp");
  EXPECT_FALSE(s.rows("ANIE MA TAKIEGO"));

  EXPECT_FALSE(s.checked(key, "kolekcja|A13"));
  fx.local->Collection().Add(fx.files->RecordNumberToId("A13"));
  EXPECT_TRUE(s.checked(key, "kolekcja|A13"));
  EXPECT_FALSE(s.checked(key, "inne|A13"));
  EXPECT_FALSE(s.checked(key, "kolekcja|"));
  EXPECT_EQ(s.authority_letter(), "A");  // a letter-typed tab: its whole prefix

  Fixture classic("ZUVA1");
  master_serwer c(*classic.files, classic.indexNumber("Autor"), classic.host);
  EXPECT_EQ(c.authority_letter(), "");  // CFG_HELP_N is empty on the demo server
}

TEST(MasterSerwer, BrowsersScrollOverBothSources) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Tytuł"_cp), fx.host);
  for (const char* d : {"A1", "A5", "A13"}) fx.local->Collection().Add(fx.files->RecordNumberToId(d));
  // An id the server no longer returns keeps its row with the collection picture alone.
  const int gone = fx.files->RecordNumberToId("A999");
  fx.local->Collection().Add(gone);
  QWidget panel;
  panel.resize(300, 200);
  auto keysShown = [](forms::LMBrowser& b) {
    std::vector<std::string> out;
    for (auto* c : b.cells()) out.push_back(c->key());
    return out;
  };
  {
    forms::LMBrowser b(&panel, &s, 30);
    const auto start = keysShown(b);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.front(), s.first());
    b.ToEnd();
    EXPECT_EQ(keysShown(b).back(), s.last());
    b.ToHome();
    EXPECT_EQ(keysShown(b), start);
  }
  {
    forms::LMBrowser b(&panel, fx.local.get(), 30);
    const auto shown = keysShown(b);
    ASSERT_GE(shown.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(shown.begin(), shown.begin() + 4),
              (std::vector<std::string>{fx.idKey("A1"), fx.idKey("A5"), fx.idKey("A13"), std::to_string(gone)}));
  }
  auto rows = fx.local->rows(fx.idKey("A5"));
  ASSERT_TRUE(rows);
  EXPECT_NE(rows->front().find("Lalka"), std::string::npos);
  EXPECT_EQ(rows->back(), ESC + "B?||kolekcja.bmp");
  EXPECT_EQ(*fx.local->rows(std::to_string(gone)), std::vector<std::string>{ESC + "B?||kolekcja.bmp"});
  EXPECT_FALSE(fx.local->rows("abc"));
  EXPECT_EQ(fx.local->next(fx.idKey("A13")), std::to_string(gone));
  EXPECT_EQ(fx.local->prior(fx.idKey("A1")), "");
  EXPECT_EQ(fx.local->locate("A5"), fx.idKey("A5"));
  EXPECT_EQ(fx.local->locate("A6"), "");
}

TEST(MasterSerwer, SelectionDoubleClickAndTheCheckMarkMoveTheCollectionAndTheTabs) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.search("lem");
  const std::string id = fx.idKey("A13");
  fx.local->Collection().Add(fx.files->RecordNumberToId("A1"));

  s.action(key, "!");
  s.action("ANIE MA TAKIEGO", "!");  // gone: nothing to push
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"push A13"});

  s.action(key, "kolekcja|A13");  // outside the collection: only the tab
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"local tab"});

  s.action(key, "*");
  EXPECT_TRUE(fx.local->Collection().Contains(std::stoi(id)));
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local at " + id, "checks"}));
  s.action(key, "kolekcja|A13");
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local tab", "local at " + id + " selected"}));
  s.action(key, "*");
  EXPECT_FALSE(fx.local->Collection().Contains(std::stoi(id)));
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local at " + fx.idKey("A1"), "checks"}));
  s.action("ANIE MA TAKIEGO", "*");
  EXPECT_TRUE(fx.host.take().empty());

  // The local tab: its own "!", "?" and "*" (the neighbour is shown after the removal).
  fx.local->Collection().Add(std::stoi(id));
  fx.local->action(id, "!");
  fx.local->action(id, "?");
  fx.local->action(id, "*");
  EXPECT_EQ(fx.plain, std::vector<std::string>{"Kolekcja zawiera 2 rekordów"_cp});
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"push A13", "local at " + fx.idKey("A1"), "checks"}));
  fx.local->action(fx.idKey("A1"), "*");  // the last one: no neighbour
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local at ", "checks"}));
  EXPECT_EQ(fx.local->Collection().Count(), 0);
}

TEST(MasterSerwer, QueryLinkShowsTheResultOrTheServersError) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.search("lem");
  s.action(key, "zapytanie\"Autor\" RÓWNY \"Lem, Stanisław\""_cp);
  const auto calls = fx.host.take();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].rfind("remote ", 0), 0u);
  EXPECT_NE(calls[0], "remote 0");
  EXPECT_TRUE(fx.boxes.empty());
  EXPECT_FALSE(s.queryReply);

  s.action(key, "zapytanie(\"Autor\" RÓWNY"_cp);
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Błąd składni zapytania"_cp});
  EXPECT_TRUE(fx.host.take().empty());
}

TEST(MasterSerwer, PicturesAndAttachmentsLandInTheWorkingFolder) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string mickiewicz = s.locate("A1");
  const std::string picture = readFile(std::string(ZUVA_SOURCE_DIR) + "/tests/server/demo/pictures/okladka1.jpg");
  // The viewer is closed whenever it shows; the transfer windows in between are left alone.
  std::vector<QString> titles;
  zuva_test::DialogAnswer viewer;
  viewer.every<forms::Tjpg_form>([&](forms::Tjpg_form& form) {
    titles.push_back(form.windowTitle());
    form.reject();
  });

  s.action(mickiewicz, "JPG okladka1");
  EXPECT_EQ(readFile(fx.folder + "tmp.jpg"), picture);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Plik " + fx.dir.filePath("tmp.jpg"));
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"select " + mickiewicz + " A1"});
  EXPECT_FALSE(QFile::exists("tmp.jpg") && QDir::currentPath() != fx.dir.path());

  // The attachment of the index row's record; a ".jpg" goes to the viewer.
  QFile::remove(fx.dir.filePath("tmp.jpg"));
  s.action(mickiewicz, "BLOBokladka.jpg");
  EXPECT_EQ(readFile(fx.folder + "tmp.jpg"), readFile(std::string(ZUVA_SOURCE_DIR) + "/tests/server/demo/attachments/A1-okladka.jpg"));
  EXPECT_EQ(titles.size(), 2u);
  s.action("ANIE MA TAKIEGO", "BLOBokladka.jpg");  // no record: nothing fetched, nothing selected
  fx.host.take();

  // On the local tab only "jpg" is a picture: "JPG" goes to the external program.
  QDir().mkpath(fx.dir.filePath("bin"));
  writeProgram(fx.dir.filePath("bin/przegladarka"), fx.dir.filePath("opened.txt"));
  const platform::ScopedSlot<forms::file_program_table> programs(fx.host.State().FilePrograms(), {});
  forms::add_file_program(fx.host.State().FilePrograms(), "*.JPG", fx.dir.filePath("bin/przegladarka").toStdString());
  fx.local->Collection().Add(fx.files->RecordNumberToId("A5"));
  fx.local->Collection().Add(fx.files->RecordNumberToId("A1"));
  fx.local->action(fx.idKey("A5"), "BLOBskan.JPG");
  EXPECT_EQ(waitForOutput(fx.dir.filePath("opened.txt")),
            fx.dir.filePath("bin").toStdString() + "\n[" + fx.folder + "tmp.JPG]\nEND\n");
  EXPECT_EQ(titles.size(), 2u);
  fx.local->action(fx.idKey("A1"), "BLOBokladka.jpg");
  EXPECT_EQ(titles.size(), 3u);
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"select " + fx.idKey("A5") + " A5",
                                                      "select " + fx.idKey("A1") + " A1"}));
}

TEST(MasterSerwer, ProgramLinkRunsTheNamedProgramWithTheProgramFolder) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");
  QDir().mkpath(fx.dir.filePath("praca"));
  writeProgram(fx.dir.filePath("pokaz"), fx.dir.filePath("with.txt"));
  s.action(key, "@" + fx.folder + "pokaz|" + fx.folder + "praca");
  EXPECT_EQ(waitForOutput(fx.dir.filePath("with.txt")),
            fx.folder + "praca\n[" + fx.folder + "prog dir/]\nEND\n");

  writeProgram(fx.dir.filePath("pokaz2"), fx.dir.filePath("without.txt"));
  fx.local->Collection().Add(fx.files->RecordNumberToId("A1"));
  fx.local->action(fx.idKey("A1"), "@" + fx.folder + "pokaz2");
  EXPECT_EQ(waitForOutput(fx.dir.filePath("without.txt")),
            QDir::currentPath().toStdString() + "\n[" + fx.folder + "prog dir/]\nEND\n");
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"select " + key + " A1", "select " + fx.idKey("A1") + " A1"}));
}

TEST(MasterSerwer, ReportLinkMergesTheRememberedValuesBeforeTheDialog) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");
  Settings().reportParameters = "a|1|od|1990|b|2|";
  std::string before;
  QString caption;
  // The result goes to the report text window, which is read and closed as it shows.
  std::vector<std::string> shownReports;
  zuva_test::DialogAnswer viewer;
  viewer.every<printer::TOknoZestawienia>([&](printer::TOknoZestawienia& w) {
    shownReports.push_back(w.windowTitle().toStdString() + ": " + w.Text());
    w.reject();
  });
  zuva_test::AnswersOf<forms::TOknoParametrow> answers({[&](forms::TOknoParametrow& d) {
    before = Settings().reportParameters;
    caption = d.windowTitle();
    d.findChild<QLineEdit*>("do")->setText("2010");
    confirm(d);
  }});
  s.action(key, "RAPORT Wydawnictwa z lat|od|2000|");
  EXPECT_EQ(answers.shown(), 1u);
  EXPECT_EQ(before, "a|1|od|2000|b|2|");
  EXPECT_EQ(caption, "Wydawnictwa z lat");
  EXPECT_EQ(Settings().reportParameters, "a|1|od|2000|b|2|do|2010|");
  // The form description went through params.tmp in the working folder.
  const std::string yearsForm = "BEGIN\r\nLABEL 'Od roku' ON 8, 12\r\nFIELD 'od' LIMIT 4 ON 70, 8, 60\r\nLABEL 'Do roku' ON 8, 40\r\n"
    "FIELD 'do' LIMIT 4 ON 70, 36, 60\r\nEND\r\n";
  EXPECT_EQ(fx.compiled, std::vector<std::string>{yearsForm});
  EXPECT_EQ(readFile(fx.folder + "params.tmp"), yearsForm);
  // The report with the dialog's values (request 100 3), shown as text.
  EXPECT_EQ(zuva_test::countLines(fx.server.trace(), "100 3 report=3"), 1);
  ASSERT_EQ(shownReports.size(), 1u);
  EXPECT_EQ(shownReports[0].rfind("Zestawienie: Wydawnictwa z lat\n\n1. ", 0), 0u) << shownReports[0];
  EXPECT_EQ(shownReports[0].find("(1990)"), std::string::npos);  // the years asked for
  EXPECT_TRUE(fx.plain.empty());
  EXPECT_TRUE(fx.boxes.empty());
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"select " + key + " A1"});

  // A report without a parameter form, or one the server does not have: nothing happens.
  s.action(key, "RAPORT Lista tytułów|a|9|"_cp);
  s.action(key, "RAPORT Nie ma takiego|a|9|");
  EXPECT_EQ(answers.shown(), 1u);
  EXPECT_EQ(Settings().reportParameters, "a|1|od|2000|b|2|do|2010|");

  // Cancelled: the merge stays, the dialog's empty result does not replace it.
  zuva_test::AnswersOf<forms::TOknoParametrow> cancel({[](forms::TOknoParametrow& d) { d.reject(); }});
  s.action(key, "RAPORT Wydawnictwa z lat|a|5|");
  EXPECT_EQ(Settings().reportParameters, "a|5|od|2000|b|2|do|2010|");
}

// A parameter form that cannot be written (a full disk) ends the report with a message: the form
// left in params.tmp by an earlier report is not run, and nothing is asked of the server.
TEST(MasterSerwer, AReportWhoseFormCannotBeWrittenStopsWithAMessage) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");
  const std::string earlier = "BEGIN\r\nFIELD 'inne' LIMIT 4 ON 70, 8, 60\r\nEND\r\n";
  zuva_test::writeBytes(fx.folder + "params.tmp", earlier);
  zuva_test::DialogAnswer dialogs;
  int shown = 0;
  dialogs.every<forms::TOknoParametrow>([&](forms::TOknoParametrow& d) {
    ++shown;
    d.reject();
  });
  {
    const zuva_test::ScopedFileSizeLimit full(8);
    ASSERT_TRUE(full.set());
    s.action(key, "RAPORT Wydawnictwa z lat|od|2000|");
  }
  ASSERT_EQ(fx.boxes.size(), 1u);
  EXPECT_EQ(fx.boxes[0], "Błąd zapisu pliku \""_cp + fx.folder + "params.tmp\": " +
                             platform::utf8ToCp1250(std::strerror(EFBIG)));
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(fx.compiled.empty());
  EXPECT_EQ(readFile(fx.folder + "params.tmp"), earlier);
  EXPECT_EQ(zuva_test::countLines(fx.server.trace(), "100 3"), 0);
}

TEST(MasterSerwer, OperationLinkRunsAProgramWithoutTargets) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");

  s.action(key, "OPERACJA PRZELICZ|rok|2020|");  // offered only with target letters
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Operacja nie jest dostępna"_cp});
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"select " + key + " A1"});
  fx.boxes.clear();

  // The program changes a record: only a cataloguer may run it.
  session::TEdycja edycja(fx.files->Client());
  std::string login;
  edycja.login_with_right("anna", "Tajne-hasło1"_cp, login);
  std::string values;
  zuva_test::AnswersOf<forms::TOknoParametrow> answers({[&](forms::TOknoParametrow& d) {
    values = forms::record_param_string(*d.live_root()->record());
    d.findChild<QLineEdit*>("NADRZEDNY")->setText("A2");
    confirm(d);
  }});
  s.action(key, "OPERACJA Powiąż z rekordem nadrzędnym|REKORD|A1|"_cp);
  EXPECT_EQ(answers.shown(), 1u);
  EXPECT_TRUE(fx.boxes.empty());
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"select " + key + " A1", "current " + key}));
  const std::string trace = fx.server.trace();
  EXPECT_EQ(zuva_test::countLines(trace, "201 D WIAZANIE"), 1);
  EXPECT_EQ(zuva_test::countLines(trace, "201 X WIAZANIE"), 1);
  EXPECT_NE(values.find("REKORD|A1|"), std::string::npos);
  EXPECT_NE(trace.find("201 X WIAZANIE parameters=REKORD|A1|NADRZEDNY|A2| target="), std::string::npos) << trace;
  // The temporary form went to the working folder.
  EXPECT_TRUE(QFile::exists(fx.dir.filePath("epr.tmp")));
  EXPECT_FALSE(QFile::exists(fx.dir.filePath("prog dir/epr.tmp")));
}

// A refusal shows the server's text and the dialog again with the values as they stood; a
// connection that breaks during the run says so once and shows no dialog again.
TEST(MasterSerwer, OperationErrorShowsTheTextAndTheDialogAgain) {
  Fixture fx("ZUVA3", {"--close-mid-reply", "201#4"});
  // The session's error routine as the program's: the error box.
  auto files = std::make_unique<session::zuva_files>(
      "127.0.0.1", fx.server.port(), [](const std::string& t) { session::ShowError(t); }, true,
      zuva_test::serverWaits());
  coll_serwer local(*files, *fx.collection, fx.host);
  const int a1 = files->RecordNumberToId(files->DisplayToRecordNumber("A1"));
  ASSERT_TRUE(fx.collection->Add(a1));
  auto fill = [](forms::TOknoParametrow& d) {
    d.findChild<QLineEdit*>("REKORD")->setText("A1");
    d.findChild<QLineEdit*>("NADRZEDNY")->setText("A3");
    confirm(d);
  };
  std::string second;
  {
    // Not logged in for editing: the linking program refuses (201 D, then 201 X).
    zuva_test::AnswersOf<forms::TOknoParametrow> answers({fill, [&](forms::TOknoParametrow& d) {
                                                            second = d.findChild<QLineEdit*>("NADRZEDNY")->text().toStdString();
                                                            d.reject();
                                                          }});
    local.action(std::to_string(a1), "OPERACJA Powiąż z rekordem nadrzędnym|"_cp);
    EXPECT_EQ(answers.shown(), 2u);
  }
  EXPECT_EQ(second, "A3");  // the values as they stood
  ASSERT_EQ(fx.boxes.size(), 1u);
  EXPECT_FALSE(fx.boxes[0].empty());
  EXPECT_FALSE(files->Client().Broken());
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"select " + std::to_string(a1) + " A1"});  // no refresh
  fx.boxes.clear();

  // The second run's 201 X breaks mid-reply.
  {
    zuva_test::AnswersOf<forms::TOknoParametrow> answers({fill});
    local.action(std::to_string(a1), "OPERACJA Powiąż z rekordem nadrzędnym|"_cp);
    EXPECT_EQ(answers.shown(), 1u);
  }
  ASSERT_TRUE(files->Client().Broken());
  EXPECT_EQ(fx.boxes, std::vector<std::string>{files->Client().ErrorText()});
  EXPECT_EQ(fx.host.take(), std::vector<std::string>{"select " + std::to_string(a1) + " A1"});
}

// On a connection already broken, every command that needs the server says the connection's text
// once and opens nothing (no dialog, no links window, no viewer), on both tabs; so do the report
// entries of the menus.
TEST(MasterSerwer, CommandsThatNeedTheServerOpenNothingOnABrokenConnection) {
  Fixture fx("ZUVA3");
  // The session's error routine as the program's: the error box.
  auto files = std::make_unique<session::zuva_files>(
      "127.0.0.1", fx.server.port(), [](const std::string& t) { session::ShowError(t); }, true,
      zuva_test::serverWaits());
  master_serwer s(*files, fx.indexNumber("Autor"), fx.host);
  coll_serwer local(*files, *fx.collection, fx.host);
  const std::string key = s.locate("A1");
  const int a1 = files->RecordNumberToId(files->DisplayToRecordNumber("A1"));
  ASSERT_TRUE(fx.collection->Add(a1));
  fx.server.stop();
  s.first();  // finds the connection broken, and says so
  ASSERT_TRUE(files->Client().Broken());
  const std::string text = files->Client().ErrorText();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(fx.boxes, std::vector<std::string>{text});
  fx.boxes.clear();

  zuva_test::NoDialogs none;
  for (const char* command : {"JPG 1", "BLOBskan.jpg", "RAPORT Wydawnictwa z lat|od|2000|",
                              "OPERACJA Powiąż z rekordem nadrzędnym|", "STRUKTURA A1", "powiazania",
                              "&op=R&sn=000100"}) {
    for (const bool onLocal : {false, true}) {
      SCOPED_TRACE(std::string(command) + (onLocal ? " on the local tab" : " on an index tab"));
      if (onLocal) local.action(std::to_string(a1), platform::utf8ToCp1250(command));
      else s.action(key, platform::utf8ToCp1250(command));
      EXPECT_EQ(fx.boxes, std::vector<std::string>{text});
      fx.boxes.clear();
    }
  }
  for (const session::zuva_report& report : files->Reports()) {
    SCOPED_TRACE(report.nam);
    ZestawienieBezRekordow(App()->State(), *files, report);
    ZestawienieRekorduWyroznionego(App()->State(), *files, report, "A1");
    EXPECT_EQ(fx.boxes, std::vector<std::string>(2, text));
    fx.boxes.clear();
  }
  EXPECT_FALSE(App()->OknoPowiazan().isVisible());
  EXPECT_TRUE(fx.plain.empty());
  none.expectAllAnswered();
}

TEST(MasterSerwer, TabSwitchesLinksAndReaderRequests) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");
  fx.local->Collection().Add(fx.files->RecordNumberToId("A1"));
  const std::string id = fx.idKey("A1");

  s.action(key, "A|Mickiewicz");                 // an index prefix becomes the index's name
  s.action(key, "Autor|Lem");
  s.action(key, "powiazania|x");                 // "|" makes these tab switches
  fx.local->action(id, "A|Mickiewicz");          // no mapping on the local tab
  fx.local->action(id, "&a=1|b");
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"tab Autor|Mickiewicz", "tab Autor|Lem", "tab powiazania|x",
                                                      "tab A|Mickiewicz", "tab &a=1|b"}));

  // The links window and the reader services are reached through their entry points.
  s.action(key, "powiazania");
  s.action("ANIE MA TAKIEGO", "powiazania");  // no record: nothing
  s.action(key, "STRUKTURA A13|czesci");
  s.action(key, "&akcja=rezerwacja");
  // The demo server has a format for "struktura" links but none for "czesci".
  EXPECT_EQ(fx.plain, std::vector<std::string>{"Niedostępne dla tej wersji serwera"_cp});
  // A reader-service command without an op letter is refused before anything is asked or sent.
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Błąd serwera: zły kod operacji"_cp});
  fx.boxes.clear();
  // Not confirmed by the reader service: no refresh.
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"select " + key + " A1", "select " + key + " A1",
                                                      "select " + key + " A1"}));
  fx.plain.clear();

  // Labels go to the labels file; any other text is shown.
  Settings().labelsFile = fx.folder + "NAKLEJKI.DAT";
  s.action(key, "BAR001" + ESC + "Pan Tadeusz" + ESC);
  s.action(key, "nieznane polecenie");
  EXPECT_EQ(readFile(Settings().labelsFile), "001|Pan Tadeusz\r\n");
  EXPECT_EQ(fx.plain, std::vector<std::string>{"nieznane polecenie"});

  Fixture classic("ZUVA1");
  master_serwer c(*classic.files, classic.indexNumber("Autor"), classic.host);
  c.action(c.first(), "A|Mickiewicz");  // classic databases keep the tab text
  EXPECT_EQ(classic.host.take(), std::vector<std::string>{"tab A|Mickiewicz"});
}

TEST(MasterSerwer, BarLinksAddALabelPerPairAndStartTheLabelProgramForEach) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.locate("A1");
  ASSERT_TRUE(QDir().mkpath(fx.dir.filePath("naklejki")));
  // The captions are the current catalogue's: a second connection to the same server.
  Application& app = fx.app;
  app.AdoptCatalogue(std::make_unique<Catalogue>(std::make_unique<session::zuva_files>(
      "127.0.0.1", fx.server.port(), [](const std::string&) {}, true, zuva_test::serverWaits())));
  ASSERT_NE(app.Session(), nullptr);
  ASSERT_TRUE(app.Session()->Opened());
  const std::string labels = QDir(fx.dir.filePath("naklejki")).canonicalPath().toStdString();
  Settings().labelsFile = labels + "/NAKLEJKI.DAT";
  Settings().labelProgram = zuva_test::labelProgram();

  s.action(key, "BAR001" + ESC + "Pan Tadeusz" + ESC + "002" + ESC + "Lalka" + ESC);
  EXPECT_EQ(readFile(Settings().labelsFile), "001|Pan Tadeusz\r\n002|Lalka\r\n");
  // The demo server's captions, a double quote in one of them, arrive as one argument each.
  const std::string call =
      labels + "\n[NAKLEJKI.DAT]\n[Biblioteka \"Pod Żółtą Lipą\"]\n[ul. Świętego Mikołaja 5]\nEND\n";
  EXPECT_EQ(zuva_test::waitForLabelCalls(labels, 2), (std::vector<std::string>{call, call}));

  // Without a program the line is added and nothing starts; a missing one is reported.
  Settings().labelProgram = "";
  s.action(key, "BAR003" + ESC + "Quo vadis" + ESC);
  Settings().labelProgram = "nie_ma_programu_naklejek";
  s.action(key, "BAR004" + ESC + "Faraon" + ESC);
  EXPECT_EQ(readFile(Settings().labelsFile),
            "001|Pan Tadeusz\r\n002|Lalka\r\n003|Quo vadis\r\n004|Faraon\r\n");
  EXPECT_EQ(fx.boxes, std::vector<std::string>{"Błąd uruchomienia programu \"nie_ma_programu_naklejek\""_cp});
  EXPECT_EQ(zuva_test::labelCalls(labels).size(), 2u);
}

TEST(Parameters, MergingKeepsTheBaseAndReplacesByName) {
  const std::vector<std::tuple<std::string, std::string, std::string>> rows = {
      {"a|1|b|2|", "b|3|", "a|1|b|3|"},
      {"a|1|b|2|", "c|3|", "a|1|b|2|c|3|"},
      {"a|1|b|2|a|9|", "a|5|", "a|5|b|2|a|9|"},   // the first pair of that name only
      {" a | 1 |b|2|", " b | 3 |a|4|", " a |4|b|3|"},  // names compared trimmed, values trimmed
      {"", "a|1|", "a|1|"},
      {"a|1|", "", "a|1|"},
      {"a|1", "b|2|", "a|1|b|2|"},                // a base without its last "|"
      {"a|1|b", "b|2|", "a|1|b|2"},               // a base's last name without its value
      {"a|1|b", "c|3|", "a|1|b||c|3|"},
      {"a|", "c|3|", "a||c|3|"},
      {"||", "c|3|", "||c|3|"},                   // confirmed without values
      {"a|1|", "b", "a|1|b||"},                   // a name without its value
      {"a|1|b|2|", "b|3|a| 4 ", "a|4|b|3|"},       // changes without their last "|"
      {"a|x\x1b" "1y|", "a|z|", "a|z|"},
  };
  for (const auto& [base, changes, merged] : rows) {
    SCOPED_TRACE(base + " + " + changes);
    EXPECT_EQ(PolaczParametry(base, changes), merged);
  }
}

TEST(Parameters, FormTextIsWrittenTrimmedLineByLine) {
  QTemporaryDir dir;
  Application app;
  Settings().workingFolder = dir.path().toStdString() + "/";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"  {Parametry} \r Od: od \r", "{Parametry}\r\nOd: od\r\n"},
      {"a\r\rb", "a\r\n\r\nb\r\n"},
      {"", ""},
      {"jeden", "jeden\r\n"},
  };
  for (const auto& [text, file] : rows) {
    SCOPED_TRACE(text);
    const std::string path = ZapiszParametry(text, Settings().workingFolder);
    EXPECT_EQ(path, dir.path().toStdString() + "/params.tmp");
    EXPECT_EQ(readFile(path), file);
  }
}

// An attachment transfer whose server drops the reply while the list is resized: the rebuild
// waits for the transfer, the failure is shown once and the gauge is gone.
TEST(MasterSerwer, AResizeDuringATransferWaitsForItAndTheFailureIsShownOnce) {
  zuva_test::Watchdog watchdog(30, "resize during a transfer");
  Fixture fx("ZUVA3", {"--delay", "220:1500", "--close-mid-reply", "220"});
  fx.files->Client().SetErrorCallback(session::OnWindowThread(session::ShowError));
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string mickiewicz = s.locate("A1");
  QWidget panel;
  panel.resize(300, 200);
  forms::LMBrowser b(&panel, &s, 30);
  const int cells = b.cellCount();
  bool duringWorker = false;
  QTimer::singleShot(300, [&] {
    duringWorker = session::WorkerRunning();
    panel.resize(300, 500);
    b.Rebuild();  // as the host's resize handler does
  });
  s.action(mickiewicz, "BLOBokladka.jpg");
  EXPECT_TRUE(duringWorker);
  EXPECT_EQ(b.cellCount(), cells);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  EXPECT_GT(b.cellCount(), cells);
  ASSERT_EQ(fx.boxes.size(), 1u);
  EXPECT_NE(fx.boxes[0].find("zerwane"), std::string::npos) << fx.boxes[0];
  EXPECT_FALSE(session::TOknoProgresji::instance().isVisible());
}

// A picture download runs behind the wait window's gauge, which is painted while the picture comes;
// however it ends (cut off half way, or a stream that never reaches its end), the gauge goes away.
TEST(MasterSerwer, ThePictureGaugeGoesAwayWhenTheDownloadFails) {
  zuva_test::Watchdog watchdog(30, "picture downloads that fail");
  struct Row {
    std::string fault, text;
  } rows[] = {{"120:5000", "zerwane"}, {"120", "Zła postać odpowiedzi (100000)"_cp}};
  for (const Row& r : rows) {
    Fixture fx("ZUVA3", {"--endless-file", r.fault});
    fx.files->Client().SetErrorCallback(session::OnWindowThread(session::ShowError));
    auto& gauge = session::TOknoProgresji::instance();
    gauge.Gauge1->setRange(0, 1);
    zuva_test::PaintCount paints(gauge.Gauge1);
    EXPECT_FALSE(ShowServerPicture(fx.files->Client(), "okladka1", Settings().workingFolder));
    // The gauge was up and painted during the transfer (the first chunk of a long file), and is
    // gone now.
    EXPECT_GT(gauge.Gauge1->maximum(), 1) << r.fault;
    EXPECT_GT(paints.count, 0) << r.fault;
    EXPECT_FALSE(gauge.isVisible()) << r.fault;
    ASSERT_EQ(fx.boxes.size(), 1u) << r.fault;
    EXPECT_NE(fx.boxes[0].find(r.text), std::string::npos) << fx.boxes[0];
  }
}

// Writing the collection file fails (the file may not grow): the click reports the system's
// text once, and the mark shows what the file holds.
TEST(MasterSerwer, ACollectionFileThatCannotGrowIsReportedOnce) {
  Fixture fx("ZUVA3");
  master_serwer s(*fx.files, fx.indexNumber("Autor"), fx.host);
  const std::string key = s.search("lem");
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit none = old;
  none.rlim_cur = 0;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
  s.action(key, "*");
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldSignal);
  ASSERT_EQ(fx.boxes.size(), 1u);
  EXPECT_EQ(fx.boxes[0], platform::utf8ToCp1250(std::strerror(EFBIG)));
  EXPECT_FALSE(s.checked(key, "kolekcja|A13"));
  EXPECT_FALSE(fx.local->Collection().Contains(fx.files->RecordNumberToId("A13")));
  // The next click works again and reports nothing.
  s.action(key, "*");
  EXPECT_TRUE(s.checked(key, "kolekcja|A13"));
  EXPECT_EQ(fx.boxes.size(), 1u);
}
