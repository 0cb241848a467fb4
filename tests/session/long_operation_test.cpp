// Long operations, attachment transfers and the picture gauge against the test catalogue server:
// the wait window while the server is slow, errors and exceptions during an operation, the
// keep-alive held off for the whole operation, and files that travel byte for byte.
#include "session/long_operation.h"

#include <QApplication>
#include <algorithm>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QShowEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

#include "common/demo_catalogue.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/window_thread.h"
#include "session/blob.h"
#include "session/wait_window.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Gives every client in these tests the same timing. Only the keep-alive period varies: sessions
// pass 0 except the keep-alive test, which passes its 7 ms interval.
ConnectionWaits testWaits(int keepAliveMs) {
  ConnectionWaits w;
  w.connectMs = 5000;
  w.ioMs = 2000;
  w.stepMs = 100;
  w.waitFactor = 10;  // a reply may take 10 s here
  w.keepAliveMs = keepAliveMs;
  return w;
}

// A file that cannot be opened reads as an empty string, so a missing result is seen as empty
// content rather than as a failure here.
std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

// A failed open is recorded as a fatal failure. ASSERT_TRUE returns only from this void helper, so
// the calling test goes on.
void writeFile(const QString& path, const std::string& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data.data(), static_cast<qint64>(data.size()));
}

// Byte i is (i * seed + i / 256) & 0xff, so different seeds give different files of the same
// length; with seed 7, byte 1 is 7 and byte 256 is 1793 & 0xff = 1, so a replaced attachment can
// be told from the first.
std::string pattern(int size, int seed) {
  std::string s;
  for (int i = 0; i < size; ++i) s += static_cast<char>((i * seed + i / 256) & 0xff);
  return s;
}

// Splits at '\n' only and keeps any '\r', which is why expected report lines end in "\r". A final
// newline adds no empty element: "a\n\nb" gives "a", "", "b", and empty text gives no lines.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    at = nl + 1;
  }
  return out;
}

// One connection to a fresh server. Errors reach the callback through the window-thread
// hand-back, as the session's owner wires it.
struct Session {
  // onWindowThread and windowUp are taken at the moment the callback runs. The tests expect both
  // to be true, meaning the error is reported while the wait window is still shown.
  struct Error {
    std::string text;
    bool onWindowThread, windowUp;
  };
  // The server is built first in the initializer list. The client is built in the body, once the
  // server's port is known.
  explicit Session(const std::vector<std::string>& args = {}, int keepAliveMs = 0) : server(args) {
    client = std::make_unique<TZuvaClient>(
        "127.0.0.1", server.port(), OnWindowThread([this](const std::string& t) {
          // Records the message, the thread it arrived on, and whether the wait window was visible
          // at that moment.
          errors.push_back({t, platform::onWindowThread(), TOknoProgresji::instance().isVisible()});
        }),
        testWaits(keepAliveMs));
  }
  // Declared before client, so the server is constructed first and destroyed last, after the
  // client that talks to it.
  TestServer server;
  std::vector<Error> errors;
  std::unique_ptr<TZuvaClient> client;
};

// What the wait window looked like each time it was shown.
struct ShowWatch : QObject {
  struct Shown {
    QString text;
    bool modal, message, gauge;
  };
  // Filters the singleton wait window only for the watcher's own lifetime. Each test row builds a
  // fresh watcher, so shown holds that row's shows alone.
  ShowWatch() { TOknoProgresji::instance().installEventFilter(this); }
  ~ShowWatch() override { TOknoProgresji::instance().removeEventFilter(this); }
  // Returns false so the Show event still reaches the window. The panels are read with isHidden,
  // which is their own hidden flag, not whether they are on screen yet.
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Show) {
      auto& w = TOknoProgresji::instance();
      shown.push_back({w.Panel1->text(), w.windowModality() == Qt::ApplicationModal,
                       !w.Panel1->isHidden(), !w.Gauge1->isHidden()});
    }
    return false;
  }
  std::vector<Shown> shown;
};

// The gauge's steps while a transfer runs behind the window (its reset to 0 of 1000 left out).
struct GaugeWatch {
  struct Step {
    int value, maximum;
    bool windowModal;
    bool operator==(const Step&) const = default;
  };
  // Each valueChanged appends one step. windowModal is true only for the gauge-only form: visible,
  // application-modal and with the message panel hidden.
  GaugeWatch() {
    auto& w = TOknoProgresji::instance();
    connection = QObject::connect(w.Gauge1, &QProgressBar::valueChanged, [this, &w](int v) {
      // Skips the reset to 0 of 1000, so steps lists only the moves a transfer makes.
      if (v == 0 && w.Gauge1->maximum() == 1000) return;
      steps.push_back({v, w.Gauge1->maximum(), w.isVisible() && w.windowModality() == Qt::ApplicationModal &&
                                                   w.Panel1->isHidden()});
    });
  }
  // Disconnects so that later gauge changes cannot push into the vector of a destroyed watcher.
  ~GaugeWatch() { QObject::disconnect(connection); }
  std::vector<Step> steps;
  QMetaObject::Connection connection;
};

struct PlainMessages {
  std::vector<std::string> texts;
  // Declared after texts, so texts exists when the sink starts and outlives it. While the sink is
  // alive, plain messages land here instead of being shown.
  platform::ScopedPlainMessageSink sink{[this](const std::string& text) { texts.push_back(text); }};
};

}  // namespace

TEST(LongOperations, ShowTheirMessageWhileTheServerIsSlowAndHandBackTheResult) {
  struct Row {
    const char* name;
    std::function<std::string(TZuvaClient&, const std::string& file)> run;
    std::string message, traceLine, result;
  };
  // Takes the number of the set from item 1 of the query's record, or -1 when no record comes
  // back.
  auto setOf = [](TZuvaClient& c) {
    ZuvaRecordPtr r = c.SendQuery("DOWOLNY");
    return r ? std::stoi(r->item(1)) : -1;
  };
  // Reads the first line of the report file only when the operation succeeded. Otherwise it
  // returns the fixed text the rows expect for a missing result.
  auto fileOr = [](bool ok, const std::string& file) {
    return ok ? lines(readFile(QString::fromStdString(file))).at(0) : std::string("brak wyniku");
  };
  // traceLine is compared with the server's last trace line after each row, which shows which
  // request the operation finally sent. result is the first report line, or the program's returned
  // text.
  const Row rows[] = {
      {"collection",
       [&](TZuvaClient& c, const std::string& f) { return fileOr(LongReportOfCollection(c, setOf(c), 1, f), f); },
       "Tworzenie zestawienia"_cp, "100 1 report=1", "Lista tytułów\r"_cp},
      {"collection with parameters",
       [&](TZuvaClient& c, const std::string& f) {
         return fileOr(LongReportOfCollection(c, setOf(c), 3, f, "od|1990|do|2000|"), f);
       },
       "Tworzenie zestawienia"_cp, "100 6 report=3", "Wydawnictwa z lat\r"_cp},
      {"records",
       [&](TZuvaClient& c, const std::string& f) { return fileOr(LongReportOfRecords(c, 1, "A1|A2|", f), f); },
       "Tworzenie zestawienia"_cp, "100 2 report=1", "Lista tytułów\r"_cp},
      {"records with parameters",
       [&](TZuvaClient& c, const std::string& f) {
         return fileOr(LongReportOfRecords(c, 3, "A1|A2|", f, "od|1990|do|2000|"), f);
       },
       "Tworzenie zestawienia"_cp, "100 7 report=3", "Wydawnictwa z lat\r"_cp},
      {"parameters alone",
       [&](TZuvaClient& c, const std::string& f) {
         return fileOr(LongReportWithParameters(c, 3, "od|1990|do|2000|", f), f);
       },
       "Tworzenie zestawienia"_cp, "100 3 report=3", "Wydawnictwa z lat\r"_cp},
      {"unknown report", [&](TZuvaClient& c, const std::string& f) { return fileOr(LongReportOfRecords(c, 99, "A1|", f), f); },
       "Tworzenie zestawienia"_cp, "100 2 report=99", "brak wyniku"},
      {"program", [](TZuvaClient& c, const std::string&) { return LongRunServerProgram(c, "PRZELICZ", "rok|2024|", "A1"); },
       "Trwa realizacja operacji"_cp, "201 X PRZELICZ", ""},
      {"unknown program", [](TZuvaClient& c, const std::string&) { return LongRunServerProgram(c, "BRAK", "", ""); },
       "Trwa realizacja operacji"_cp, "201 X BRAK", "Nieznany program \"BRAK\""},
  };
  // The --delay options slow the server for the leading codes that the report rows (100) and
  // program rows (201) leave in the trace, so every row meets a slow reply.
  Session s({"--delay", "100:300", "--delay", "201:300"});
  ASSERT_FALSE(s.client->Broken()) << s.client->ErrorText();
  QTemporaryDir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    ShowWatch watch;
    const std::string file = dir.filePath("wynik.txt").toStdString();
    // Deleting the file before each row means a failed report cannot read a file left by an
    // earlier row. The unknown-report row relies on this.
    QFile::remove(QString::fromStdString(file));
    EXPECT_EQ(r.run(*s.client, file), r.result);
    // Each operation shows the window exactly once: application-modal, with its message panel and
    // without the gauge. The window is hidden again when the result comes back.
    ASSERT_EQ(watch.shown.size(), 1u);
    EXPECT_EQ(watch.shown[0].text, platform::toQt(r.message));
    EXPECT_TRUE(watch.shown[0].modal);
    EXPECT_TRUE(watch.shown[0].message);
    EXPECT_FALSE(watch.shown[0].gauge);
    EXPECT_FALSE(TOknoProgresji::instance().isVisible());
    EXPECT_EQ(lines(s.server.trace()).back(), r.traceLine);
  }
  EXPECT_TRUE(s.errors.empty());
  EXPECT_FALSE(s.client->Broken());
}

TEST(LongOperations, AConnectionErrorDuringTheOperationIsShownOnTheWindowThread) {
  {
    // The server drops the connection in the middle of a report reply. The report returns false,
    // and the error is passed once to the session callback on the window thread while the wait
    // window is up.
    Session s({"--close-mid-reply", "100"});
    QTemporaryDir dir;
    EXPECT_FALSE(LongReportOfRecords(*s.client, 1, "A1|", dir.filePath("wynik.txt").toStdString()));
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(s.errors[0].text, s.client->ErrorText());
    EXPECT_FALSE(s.errors[0].text.empty());
    EXPECT_TRUE(s.errors[0].onWindowThread);
    EXPECT_TRUE(s.errors[0].windowUp);
  }
  {
    Session s({"--close-mid-reply", "201"});
    // For a server program, the error text is also the return value, so the caller sees the same
    // text the callback got.
    const std::string result = LongRunServerProgram(*s.client, "PRZELICZ", "", "");
    ASSERT_EQ(s.errors.size(), 1u);
    EXPECT_EQ(result, s.errors[0].text);
    EXPECT_EQ(result, "GETINTEGER: zerwane połączenie"_cp);
    EXPECT_TRUE(s.errors[0].onWindowThread);
    EXPECT_TRUE(s.errors[0].windowUp);
  }
}

TEST(LongOperations, AnExceptionInsideIsShownOnceAndTheCallerSeesNoResult) {
  // The session's callback raises on the worker when the connection fails mid-operation.
  struct Row {
    const char* name;
    std::string fault;
    std::function<std::string(TZuvaClient&, const QString& dir)> run;
    std::string result;
  };
  // Program and add return a fixed text when an exception ends the operation, while report and
  // fetch return false ("nie"). Each case closes the connection on the reply code that the
  // operation uses.
  const Row rows[] = {
      {"program", "201",
       [](TZuvaClient& c, const QString&) { return LongRunServerProgram(c, "PRZELICZ", "", ""); },
       "Operacja nie została wykonana"_cp},
      {"report", "100",
       [](TZuvaClient& c, const QString& d) {
         return std::string(LongReportOfRecords(c, 1, "A1|", (d + "/w.txt").toStdString()) ? "tak" : "nie");
       },
       "nie"},
      {"fetch", "220",
       [](TZuvaClient& c, const QString& d) {
         return std::string(FetchBlob(c, "A1", "okladka.jpg", (d + "/o.jpg").toStdString())
                                ? "tak" : "nie");
       },
       "nie"},
      {"add", "220",
       [](TZuvaClient& c, const QString& d) {
         writeFile(d + "/nowy.txt", "abc");
         return AddBlob(c, "A1", (d + "/nowy.txt").toStdString());
       },
       "Operacja nie została wykonana"_cp},
  };
  QTemporaryDir dir;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row gets its own server and client, since the dropped connection leaves a client that
    // cannot be reused.
    TestServer server({"--close-mid-reply", r.fault});
    TZuvaClient client(
        "127.0.0.1", server.port(),
        [](const std::string&) { throw std::runtime_error("Błąd obsługi połączenia"_cp); }, testWaits(0));
    ASSERT_FALSE(client.Broken());
    PlainMessages messages;
    // The exception raised by the error callback is caught inside the operation and shown once as
    // a plain message. The wait window is hidden afterwards.
    EXPECT_EQ(r.run(client, dir.path()), r.result);
    EXPECT_EQ(messages.texts, std::vector<std::string>{"Błąd obsługi połączenia"_cp});
    EXPECT_FALSE(TOknoProgresji::instance().isVisible());
    // Clears the throwing callback before the client is destroyed at the end of this iteration, so
    // reports made after the checks no longer raise.
    client.SetErrorCallback({});
  }
}

TEST(LongOperations, AnOperationCutShortByAnExceptionLeavesTheConnectionBrokenNotLocked) {
  Session s;
  QTemporaryDir dir;
  PlainMessages messages;
  // The exception leaves the download between two of its chunks: the reply is half read.
  EXPECT_FALSE(TOknoProgresji::instance().run_with_wait_window("x", *s.client, [&] {
    s.client->GetBlob("A1", "okladka.jpg", dir.filePath("o.jpg").toStdString(),
                      [](std::int64_t, std::int64_t) { throw std::runtime_error("przerwane"); });
  }));
  EXPECT_EQ(messages.texts, std::vector<std::string>{"przerwane"});
  // A half-read reply leaves the connection out of step with the server, so the client is expected
  // to be Broken with a fixed text rather than left in use.
  EXPECT_TRUE(s.client->Broken());
  EXPECT_EQ(s.client->ErrorText(), "Zerwane połączenie"_cp);
  // The window thread may use the connection again: it answers at once with the failure.
  EXPECT_EQ(s.client->ListBlobs("A1"), "Zerwane połączenie"_cp);
}

TEST(LongOperations, NoKeepAliveGoesOutWhileAnOperationRuns) {
  // Between its two requests the operation lets the window thread run until the keep-alive
  // timer has ticked. Whether the operation holds the connection or not, the tick sends nothing:
  // the worker may want the connection at any moment and never waits for the window thread.
  constexpr int kInterval = 7;
  // Identifies the keep-alive timer by its interval, which Session passed in through testWaits,
  // and counts its timer events.
  struct TickWatch : QObject {
    bool eventFilter(QObject* o, QEvent* e) override {
      if (e->type() == QEvent::Timer)
        if (auto* t = qobject_cast<QTimer*>(o); t && t->interval() == kInterval) ++ticks;
      return false;
    }
    int ticks = 0;
  };
  // held runs the operation through the overload that is given the client, and not held through
  // the one without it. Both must keep keep-alives off the wire.
  for (const bool held : {true, false}) {
    SCOPED_TRACE(held ? "held" : "not held");
    Session s({}, kInterval);
    TickWatch watch;
    bool ticked = false;
    const auto operation = [&] {
      s.client->ListBlobs("A1");
      // The filter is installed application-wide. Events are processed until the first tick or 20
      // s, whichever comes first.
      platform::runOnWindowThread([&] {
        qApp->installEventFilter(&watch);
        QElapsedTimer deadline;
        deadline.start();
        QTimer wake;  // only bounds the wait should the timer never tick
        wake.start(1000);
        while (watch.ticks == 0 && deadline.elapsed() < 20000)
          QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        qApp->removeEventFilter(&watch);
        ticked = watch.ticks > 0;
      });
      s.client->ListBlobs("A2");
    };
    auto& w = TOknoProgresji::instance();
    // The operation sends two list requests around the wait for a tick, so any keep-alive sent
    // while it runs would fall between them in the trace.
    ASSERT_TRUE(held ? w.run_with_wait_window("x", *s.client, operation) : w.run_with_wait_window("x", operation));
    EXPECT_TRUE(ticked);
    const auto trace = lines(s.server.trace());
    // Trace lines are matched exactly, including the trailing blank.
    const auto first = std::find(trace.begin(), trace.end(), "220 L A1 ");
    const auto second = std::find(trace.begin(), trace.end(), "220 L A2 ");
    ASSERT_NE(first, trace.end());
    ASSERT_NE(second, trace.end());
    // Counts trace lines equal to "30" between the two list requests; there must be none.
    const auto keepAlives = std::count(first, second, "30");
    EXPECT_EQ(keepAlives, 0);
    EXPECT_TRUE(s.errors.empty());
  }
}

TEST(TBlobChange, AnAttachmentIsUploadedReplacedAndFetchedBackByteForByte) {
  Session s;
  // Changes are accepted only after logging in; the next test shows the refusal without it.
  ASSERT_EQ(s.client->Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  QTemporaryDir dir;
  const std::string first = pattern(25000, 7), second = pattern(25000, 13);
  writeFile(dir.filePath("zalacznik.bin"), first);
  writeFile(dir.filePath("nowy.bin"), second);
  using Step = GaugeWatch::Step;

  {
    GaugeWatch gauge;
    EXPECT_EQ(AddBlob(*s.client, "A2", dir.filePath("zalacznik.bin").toStdString()), "");
    // 25000 bytes go in chunks of 10000, so the gauge moves to 10000, 20000 and then the full
    // 25000. Every step happens behind the modal gauge-only window.
    EXPECT_EQ(gauge.steps, (std::vector<Step>{{10000, 25000, true}, {20000, 25000, true}, {25000, 25000, true}}));
  }
  // The server names the upload itself; the local file name is not kept.
  EXPECT_EQ(s.client->ListBlobs("A2"), "plik1.bin");
  // Replacing addresses the attachment by its name without extension. The list still shows one
  // file under the same name.
  EXPECT_EQ(ReplaceBlob(*s.client, "A2", "plik1", dir.filePath("nowy.bin").toStdString()), "");
  EXPECT_EQ(s.client->ListBlobs("A2"), "plik1.bin");
  {
    GaugeWatch gauge;
    const QString down = dir.filePath("pobrany.bin");
    ASSERT_TRUE(FetchBlob(*s.client, "A2", "plik1.bin", down.toStdString()));
    // The fetched bytes equal the replacement, not the first upload.
    EXPECT_EQ(readFile(down), second);
    EXPECT_EQ(gauge.steps, (std::vector<Step>{{10000, 25000, true}, {20000, 25000, true}, {25000, 25000, true}}));
  }
  {
    // A file smaller than one chunk moves the gauge once, to its full width.
    GaugeWatch gauge;
    const QString down = dir.filePath("okladka.jpg");
    ASSERT_TRUE(FetchBlob(*s.client, "A1", "okladka.jpg", down.toStdString()));
    EXPECT_EQ(readFile(down).size(), 441u);
    EXPECT_EQ(gauge.steps, (std::vector<Step>{{441, 441, true}}));
  }
  EXPECT_FALSE(TOknoProgresji::instance().isVisible());
  EXPECT_TRUE(s.errors.empty());
}

TEST(TBlobChange, RefusalsAndFailuresComeBackToTheCaller) {
  Session s;  // not logged in: the server refuses changes
  QTemporaryDir dir;
  writeFile(dir.filePath("a.txt"), "abc");
  EXPECT_EQ(AddBlob(*s.client, "A1", dir.filePath("a.txt").toStdString()), "Brak uprawnień"_cp);
  // A record that does not exist is refused with a text naming it, before any file is sent.
  EXPECT_EQ(ReplaceBlob(*s.client, "A9999", "x", dir.filePath("a.txt").toStdString()),
            "Nie ma rekordu A9999"_cp);
  // A name the server does not have fails with an empty error text, and no local file is left
  // behind.
  const BlobFetch refused = FetchBlob(*s.client, "A1", "nie-ma.jpg", dir.filePath("b.jpg").toStdString());
  EXPECT_FALSE(refused.success);
  EXPECT_EQ(refused.errorText, "");
  EXPECT_FALSE(QFile::exists(dir.filePath("b.jpg")));
  const std::string unwritable = "/nie-ma-takiego-katalogu/b.jpg";
  // A local path that cannot be created fails with a local error text naming the path. The
  // connection stays usable.
  const BlobFetch unwritten = FetchBlob(*s.client, "A1", "okladka.jpg", unwritable);
  EXPECT_FALSE(unwritten.success);
  EXPECT_EQ(unwritten.errorText, "Nie można utworzyć pliku \""_cp + unwritable + "\"");
  EXPECT_FALSE(s.client->Broken());
  EXPECT_TRUE(s.errors.empty());
}

TEST(TransferProgress, APictureDownloadShowsTheNonModalGauge) {
  // A catalogue of our own with a picture of three chunks.
  const zuva_test::Catalogue cat;
  const std::string picture = pattern(25000, 11);
  writeFile(cat.file("pictures/duza.jpg"), picture);

  Session s({"--catalogue", cat.path()});
  auto& w = TOknoProgresji::instance();
  struct Seen {
    bool visible, modal, message;
    int value, maximum;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  // Calls transfer_progress as a fetch's progress callback would, and records the window state
  // right after each call. modal also counts any other active modal widget.
  const ProgressCallback gauge = [&](std::int64_t position, std::int64_t total) {
    EXPECT_TRUE(transfer_progress(w, position, total));
    seen.push_back({w.isVisible(), w.windowModality() != Qt::NonModal || QApplication::activeModalWidget() != nullptr,
                    w.Panel1->isVisible(), w.Gauge1->value(), w.Gauge1->maximum()});
  };
  QTemporaryDir dir;
  ASSERT_TRUE(s.client->FetchPicture("duza", dir.filePath("tmp.jpg").toStdString(), gauge));
  EXPECT_EQ(readFile(dir.filePath("tmp.jpg")), picture);
  ASSERT_EQ(seen.size(), 3u);
  // 25000 bytes arrive in three chunks. The first two show the gauge without its message panel and
  // without modality, at 10000 and 20000 of 25000.
  EXPECT_EQ(seen[0], (Seen{true, false, false, 10000, 25000}));
  EXPECT_EQ(seen[1], (Seen{true, false, false, 20000, 25000}));
  // The last call, at the full size, hides the window again.
  EXPECT_FALSE(seen[2].visible);
  // A picture of one chunk never shows it.
  seen.clear();
  // A picture of one chunk gets a single call at the end, so the window is never seen.
  ASSERT_TRUE(s.client->FetchPicture("okladka1", dir.filePath("tmp.jpg").toStdString(), gauge));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_FALSE(seen[0].visible);
}
