// The report runner against the test catalogue server: what each scope sends, the parameter dialog
// and the report parameter memory, the result file, failed requests and the kinds of results.
#include "windows/reports/report_runner.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "common/message_capture.h"
#include "common/label_program.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/external_programs.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "printer/report_text_window.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "catalogue/settings_loader.h"
#include "windows/common/query_feedback.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Answers the modal windows as they come: parameter dialogs with the queued answers (rejected when
// none is left), the report text window by taking its text and closing it. Each is recorded:
// "Parametry <caption>" or "Zestawienie <text>" (UTF-8).
class Modals {
 public:
  using ParamAnswer = std::function<void(forms::TOknoParametrow&)>;
  explicit Modals(std::deque<ParamAnswer> answers = {}) : answers_(std::move(answers)) {
    answer_
        .every<forms::TOknoParametrow>([this](forms::TOknoParametrow& d) {
          seen_.push_back("Parametry " + d.windowTitle().toStdString());
          if (answers_.empty()) {
            d.reject();
            return;
          }
          ParamAnswer a = std::move(answers_.front());
          answers_.pop_front();
          a(d);
        })
        .every<printer::TOknoZestawienia>([this](printer::TOknoZestawienia& t) {
          seen_.push_back("Zestawienie " + platform::cp1250ToUtf8(t.Text()));
          t.reject();
        });
  }
  void add(ParamAnswer a) { answers_.push_back(std::move(a)); }
  std::vector<std::string> take() { return std::exchange(seen_, {}); }

 private:
  std::deque<ParamAnswer> answers_;
  std::vector<std::string> seen_;
  zuva_test::DialogAnswer answer_;  // last: goes first, before what its rules use
};

void setDo(forms::TOknoParametrow& d, const std::string& value) {
  d.findChild<QLineEdit*>("do")->setText(platform::toQt(value));
  d.executeButton()->click();
}

// The lines of the server's trace that begin with "100 ".
std::vector<std::string> reportLines(const TestServer& server) {
  std::vector<std::string> out;
  const std::string trace = server.trace();
  std::size_t start = 0;
  while (start < trace.size()) {
    std::size_t end = trace.find('\n', start);
    if (end == std::string::npos) end = trace.size();
    const std::string line = trace.substr(start, end - start);
    if (line.rfind("100 ", 0) == 0) out.push_back(line);
    start = end + 1;
  }
  return out;
}

// Message boxes and plain messages are recorded in UTF-8, and the parameter forms compiled by a
// stand-in.
struct RunnerFixture : zuva_test::MessageCapture<> {
  explicit RunnerFixture(const std::vector<std::string>& serverArgs = {})
      : MessageCapture(zuva_test::Texts::Utf8), server(serverArgs) {
    QDir().mkpath(dir.filePath("prog"));
    Settings().workingFolder = folder;
    Settings().programFolder = folder + "prog/";
    Settings().reportParameters = "a|1|od|1990|";
    Catalogue& c = app.OpenCatalogue("127.0.0.1", server.port(), zuva_test::serverWaits());
    c.MakeLocalCollection(folder, platform::showPlainMessage);
    files = c.Files();
    collection = c.LocalCollection();
  }
  ~RunnerFixture() { app.CloseCatalogue(); }
  const session::zuva_report& report(int id) const {
    for (const auto& r : files->Reports())
      if (r.id == id) return r;
    throw std::runtime_error("no report " + std::to_string(id));
  }
  std::string resultFile() const { return folder + "report" + std::to_string(collection->Number()) + ".tmp"; }
  void add(const std::string& display) { collection->Add(files->RecordNumberToId(files->DisplayToRecordNumber(display))); }

  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  TestServer server;
  Application app;
  session::zuva_files* files = nullptr;
  session::LMcollection* collection = nullptr;
};

}  // namespace

TEST(ReportRunner, EachScopeSendsItsRecordsIntoOneResultFile) {
  RunnerFixture fx;
  Modals modals;
  const session::zuva_report& titles = fx.report(1);  // TEXT, no form

  ZestawienieKolekcjiLokalnej(fx.app.State(), *fx.files, fx.collection, titles);
  ZestawienieKolekcjiZdalnej(fx.app.State(), *fx.files, titles);
  ZestawienieRekorduWyroznionego(fx.app.State(), *fx.files, titles, "");
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Kolekcja lokalna jest pusta", "Brak kolekcji zdalnej",
                                                "Żaden rekord nie został wyróżniony"}));
  EXPECT_TRUE(reportLines(fx.server).empty());
  fx.boxes.clear();

  // Another window's new collection does not rename the result file.
  auto other = session::LMcollection::Create(fx.folder);
  ASSERT_GT(session::lastCollectionNumber(), fx.collection->Number());

  fx.add("A5");
  fx.add("A1");
  ZestawienieKolekcjiLokalnej(fx.app.State(), *fx.files, fx.collection, titles);
  EXPECT_EQ(reportLines(fx.server),
            (std::vector<std::string>{"100 2 report=1 records=A1|A5|", "100 2 report=1"}));
  std::vector<std::string> seen = modals.take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].rfind("Zestawienie Lista tytułów\n\n1. ", 0), 0u) << seen[0];
  EXPECT_TRUE(QFile::exists(QString::fromStdString(fx.resultFile())));

  ZestawienieRekorduWyroznionego(fx.app.State(), *fx.files, titles, "A3");
  EXPECT_EQ(reportLines(fx.server).at(2), "100 2 report=1 records=A3");
  EXPECT_EQ(modals.take().size(), 1u);

  WindowQueryFeedback feedback;
  const std::int32_t set = run_query(feedback, *fx.app.CurrentCatalogue(), "\"Autor\" POCZĄTEK \"lem\""_cp);
  ASSERT_NE(set, 0);
  fx.boxes.clear();  // the query's own count
  fx.files->SetRemoteCollection(set);
  ZestawienieKolekcjiZdalnej(fx.app.State(), *fx.files, titles);
  EXPECT_EQ(reportLines(fx.server).back(), "100 1 report=1");
  seen = modals.take();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("Lem"), std::string::npos) << seen[0];
  // The third run overwrote the file of the first two: it holds the remote set's list.
  EXPECT_NE(zuva_test::readBytes(fx.resultFile()).find("Lem"), std::string::npos);
  EXPECT_EQ(QDir(QString::fromStdString(fx.folder)).entryList({"report*"}).size(), 1);

  EXPECT_TRUE(fx.boxes.empty()) << fx.boxes.front();
  EXPECT_EQ(Settings().reportParameters, "a|1|od|1990|");  // no form: the memory is left alone
}

TEST(ReportRunner, OnlyTheParametersOnlyRunKeepsTheDialogsResult) {
  RunnerFixture fx;
  Modals modals;
  const session::zuva_report& years = fx.report(3);  // TEXT with a form over od and do

  // Cancelled: nothing sent, no file, the memory as it was.
  ZestawienieBezRekordow(fx.app.State(), *fx.files, years);
  EXPECT_EQ(modals.take(), std::vector<std::string>{"Parametry Wydawnictwa z lat"});
  EXPECT_TRUE(reportLines(fx.server).empty());
  EXPECT_FALSE(QFile::exists(QString::fromStdString(fx.resultFile())));
  EXPECT_EQ(Settings().reportParameters, "a|1|od|1990|");

  modals.add([](forms::TOknoParametrow& d) { setDo(d, "2005"); });
  ZestawienieBezRekordow(fx.app.State(), *fx.files, years);
  EXPECT_EQ(reportLines(fx.server), std::vector<std::string>{"100 3 report=3"});
  std::vector<std::string> seen = modals.take();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], "Parametry Wydawnictwa z lat");
  EXPECT_EQ(seen[1].rfind("Zestawienie Wydawnictwa z lat\n\n1. ", 0), 0u) << seen[1];
  EXPECT_EQ(Settings().reportParameters, "a|1|od|1990|do|2005|");

  // A report whose form came as "win": its dialog runs in the other scopes too; the request carries
  // the filtered result, and the memory stays.
  session::zuva_report withWindow = fx.report(1);
  withWindow.par = fx.report(3).par;
  fx.add("A1");
  modals.add([](forms::TOknoParametrow& d) { setDo(d, "2000"); });
  ZestawienieKolekcjiLokalnej(fx.app.State(), *fx.files, fx.collection, withWindow);
  EXPECT_EQ(reportLines(fx.server).at(1), "100 7 report=1 records=A1| parameters=od|1990|do|2000|");
  EXPECT_EQ(modals.take().size(), 2u);
  EXPECT_EQ(Settings().reportParameters, "a|1|od|1990|do|2005|");
  // The highlighted record cancelled: nothing sent.
  ZestawienieRekorduWyroznionego(fx.app.State(), *fx.files, withWindow, "A1");
  EXPECT_EQ(modals.take(), std::vector<std::string>{"Parametry Lista tytułów"});
  EXPECT_EQ(reportLines(fx.server).size(), 3u);
  EXPECT_TRUE(fx.boxes.empty());
}

TEST(ReportRunner, AFailedRequestSaysWhyOnce) {
  {
    RunnerFixture fx({"--fail-files"});
    Modals modals;
    ZestawienieRekorduWyroznionego(fx.app.State(), *fx.files, fx.report(1), "A1");
    EXPECT_EQ(fx.boxes, std::vector<std::string>{"Nie udało się utworzyć zestawienia"});
    EXPECT_TRUE(modals.take().empty());
  }
  {
    // The result file cannot be made: the client's reason, not an old result.
    RunnerFixture fx;
    Modals modals;
    Settings().workingFolder = fx.folder + "nie ma/";
    ZestawienieRekorduWyroznionego(fx.app.State(), *fx.files, fx.report(1), "A1");
    ASSERT_EQ(fx.boxes.size(), 1u);
    EXPECT_EQ(fx.boxes[0], platform::cp1250ToUtf8(fx.files->Client().FileErrorText()));
    EXPECT_NE(fx.boxes[0], "Nie udało się utworzyć zestawienia");
    EXPECT_TRUE(modals.take().empty());
  }
  {
    // The connection breaks: the session's own message alone.
    RunnerFixture fx({"--close-mid-reply", "100"});
    Modals modals;
    fx.add("A1");
    ZestawienieKolekcjiLokalnej(fx.app.State(), *fx.files, fx.collection, fx.report(1));
    ASSERT_EQ(fx.boxes.size(), 1u);
    EXPECT_EQ(fx.boxes[0], platform::cp1250ToUtf8(fx.files->Client().ErrorText()));
    EXPECT_TRUE(modals.take().empty());
  }
}

TEST(ReportRunner, ResultsAreShownByTheirKind) {
  RunnerFixture fx;
  Modals modals;
  session::zuva_report r = fx.report(1);
  zuva_test::writeBytes(fx.folder + "wynik.csv", "a;b\r\n");

  r.lan = "XYZ";
  PokazWynikZestawienia(fx.app.State(), r, fx.folder + "wynik.csv");
  r.lan = "text";  // kinds compare exactly
  PokazWynikZestawienia(fx.app.State(), r, fx.folder + "wynik.csv");
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Nieznany typ zestawienia \"XYZ\"",
                                                "Nieznany typ zestawienia \"text\""}));
  EXPECT_TRUE(modals.take().empty());
}

TEST(ReportRunner, AFileReportProposesAPlainNameFromItsFirstPattern) {
  struct Case {
    std::string mask, name;
  };
  for (const Case& c : std::vector<Case>{{"Arkusz|*.xls", "raport.xls"},
                                         {"Arkusz", "raport"},
                                         {"Tekst|*.txt|", "raport.txt"},
                                         {"Tekst|*.txt;*.csv|CSV|*.csv", "raport.txt"},
                                         {"Plik|../../etc/*.conf", "raport.conf"},
                                         {"Plik|C:\\Dane\\*.csv", "raport.csv"},
                                         {"Plik|dane.csv", "dane.csv"}})
    EXPECT_EQ(DefaultResultName(c.mask), c.name) << c.mask;

  // No save dialog (no main window): a cancelled run.
  Application app;
  session::zuva_report r;
  r.lan = "PLIK";
  r.opt = "Arkusz|*.xls";
  EXPECT_EQ(PlikWynikowy(app.State(), r), "");
  std::vector<std::string> asked;
  app.State().SaveDialogForReports() = [&](const std::string& name, const std::string& mask) {
    asked = {name, mask};
    return std::string("/tmp/x.xls");
  };
  EXPECT_EQ(PlikWynikowy(app.State(), r), "/tmp/x.xls");
  EXPECT_EQ(asked, (std::vector<std::string>{"raport.xls", "Arkusz|*.xls"}));
}
