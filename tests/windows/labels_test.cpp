// The printout configuration values of the current catalogue and the program's label output
// against the test server: the captions come from the server, the files from the settings.
#include "windows/reports/labels.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

#include "common/message_capture.h"
#include "common/label_program.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "common/wait_watch.h"
#include "platform/window_exposure.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/application.h"
#include "catalogue/printout_values.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;

namespace {

// Opens a client on the local test server's port with a callback that ignores its text, the given
// flag and the test's server waits; the callers check `Opened()` before using it.
std::unique_ptr<session::zuva_files> connect(const zuva_test::TestServer& server) {
  return std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {},
                                               true, zuva_test::serverWaits());
}

}  // namespace

// The three captions are empty with no catalogue, come from the server while one is adopted, and
// are empty again once it is closed.
TEST(PrintoutValues, ComeFromTheCurrentCataloguesServer) {
  Application app;
  const PrintoutValues none = printout_values(app.Session());
  // Joining the three fields checks that all of them are empty with one comparison.
  EXPECT_EQ(none.instytucja + none.nalepka1 + none.nalepka2, "");

  zuva_test::TestServer server({"--kind", "ZUVA3"});
  ASSERT_TRUE(server.started());
  auto files = connect(server);
  ASSERT_TRUE(files->Opened());
  app.AdoptCatalogue(std::make_unique<Catalogue>(std::move(files)));
  // The values are read before the catalogue closes and compared only afterwards, so `closed` is
  // taken from the same application without a catalogue.
  const PrintoutValues demo = printout_values(app.Session());
  app.CloseCatalogue();
  const PrintoutValues closed = printout_values(app.Session());
  EXPECT_EQ(closed.instytucja + closed.nalepka1 + closed.nalepka2, "");
  EXPECT_EQ(demo.instytucja, "Miejska Biblioteka Publiczna w Łodzi"_cp);
  EXPECT_EQ(demo.nalepka1, "Biblioteka \"Pod Żółtą Lipą\""_cp);
  EXPECT_EQ(demo.nalepka2, "ul. Świętego Mikołaja 5"_cp);
}

TEST(Labels, ALabelReportGoesToTheProgramsLabelsFileWithTheCataloguesCaptions) {
  zuva_test::MessageCapture<> shown;
  const std::vector<std::string>& boxes = shown.boxes;
  zuva_test::TestServer server({"--kind", "ZUVA3"});
  ASSERT_TRUE(server.started());
  auto files = connect(server);
  ASSERT_TRUE(files->Opened());
  Application app;
  app.AdoptCatalogue(std::make_unique<Catalogue>(std::move(files)));
  QTemporaryDir dir;
  // The expected label call starts with this folder string, so it must be the canonical path and
  // not the temporary directory's raw path.
  const std::string folder = QDir(dir.path()).canonicalPath().toStdString();
  Settings().labelsFile = folder + "/NAKLEJKI.DAT";
  Settings().labelProgram = zuva_test::labelProgram();
  zuva_test::writeBytes(folder + "/report1.tmp", "A1|Pan Tadeusz\r\nA2|Lalka\r\n");

  AppendLabelFile(app.State(), folder + "/report1.tmp");
  app.CloseCatalogue();

  EXPECT_EQ(zuva_test::readBytes(folder + "/NAKLEJKI.DAT"), "A1|Pan Tadeusz\r\nA2|Lalka\r\n");
  // One start for the whole report.
  EXPECT_EQ(zuva_test::waitForLabelCalls(folder, 1),
            std::vector<std::string>{folder + "\n[NAKLEJKI.DAT]\n[Biblioteka \"Pod Żółtą Lipą\"]\n"
                                              "[ul. Świętego Mikołaja 5]\nEND\n"});
  EXPECT_TRUE(boxes.empty());
}

// Another program holds the labels file: the wait before "Błąd otwarcia pliku naklejek nr 11"
// (its real step of 500 ms, two tries here) keeps the window thread turning: the timers tick and
// a window asked to repaint is painted during it.
TEST(Labels, TheWaitForALabelsFileAnotherProgramHoldsKeepsTheWindowsPainted) {
  zuva_test::MessageCapture<> shown;
  Application app;
  QTemporaryDir dir;
  const std::string file = QDir(dir.path()).canonicalPath().toStdString() + "/NAKLEJKI.DAT";
  Settings().labelsFile = file;
  Settings().labelProgram.clear();
  // Two retries, which the lower bound on the elapsed time below counts on.
  Settings().labelRetries = 2;
  // An exclusive, non-blocking lock taken as another program would hold it; the assertion makes
  // sure the lock was really taken before the wait is measured.
  const int other = ::open(file.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

  QWidget window;
  window.resize(300, 200);
  window.show();
  // Waits up to 1000 ms for the window to be on screen, so that only paints made during the wait
  // are counted.
  platform::waitUntilExposed(&window, 1000);
  zuva_test::PaintCount paints(&window);
  QTimer repaint;
  QObject::connect(&repaint, &QTimer::timeout, &window, [&window] { window.update(); });
  // Asks for a repaint every 50 ms; over at least 2 × 500 ms that is about 20 requests, of which
  // at least 5 must be painted.
  repaint.start(50);

  zuva_test::TickWatch ticks;
  QElapsedTimer clock;
  clock.start();
  AddLabel(app.State(), "B1", "nowa");
  EXPECT_GE(clock.elapsed(), 2 * printer::LabelOutput{}.retryWaitMs);
  // A gap below 300 ms shows the loop turned within each 500 ms step instead of blocking through
  // it.
  EXPECT_LT(ticks.maxGap(), 300);
  EXPECT_GE(paints.count, 5);
  EXPECT_EQ(shown.boxes, std::vector<std::string>{"Błąd otwarcia pliku naklejek nr 11"_cp});
  // The wait leaves no override cursor behind after the message.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  ::close(other);
  // The failed open writes nothing: label B1 never reaches the file.
  EXPECT_EQ(zuva_test::readBytes(file), "");
}
