// bench_startup [--records N] [--rounds R] [--pages P] [--trace FILE]: the program's start against a bare Qt main
// window, in one run, on the offscreen platform, each a process of its own timed from its start to
// its end. A local test catalogue server is started first (over N made-up books with --records,
// else the demo catalogue). Then, R times in turn after one warm-up of each: a process that shows
// a bare QMainWindow maximised and ends once it is painted, and a process that starts as zuva_tcp
// does (settings file, connection, descriptors, tabs) and ends once the first row of its first tab
// is painted. Then one more start turns P pages on the first tab, each until its rows are painted,
// and reports the process's memory. Prints the minimum, median and maximum of each, and, last, the
// ratio of the medians program/bare. With --trace FILE the server writes its request trace there,
// one line per request; each start of the program ends with its closing request, "0".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "forms/lm_browser.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "windows/application.h"
#include "windows/main/main_window.h"
#include "windows/tabs/tab_layer.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Notes the paint events of the widgets it is asked about.
class PaintWatch : public QObject {
 public:
  std::function<bool(QObject*)> wanted;
  bool painted = false;
  bool eventFilter(QObject* o, QEvent* e) override {
    if (e->type() == QEvent::Paint && !painted && wanted && wanted(o)) painted = true;
    return false;
  }
};

// Runs the event loop until the watch has seen its paint; false after 60 s.
bool untilPainted(PaintWatch& watch) {
  QElapsedTimer clock;
  clock.start();
  while (!watch.painted) {
    if (clock.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

// A cell of the current tab's browser.
bool isCurrentCell(QObject* o, windows::TForm1* window) {
  auto* cell = dynamic_cast<forms::LMklatka*>(o);
  if (!cell || !window) return false;
  windows::my_sheet* sheet = window->Tabs().CurrentSheet();
  return sheet && sheet->panel() && cell->parentWidget() == sheet->panel();
}

std::string statusValue(const char* key) {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(key, 0) == 0) {
      std::string value = line.substr(std::string(key).size());
      value.erase(0, value.find_first_not_of(" \t"));
      return value.substr(0, value.find(' '));
    }
  return "?";
}

struct Spread {
  std::vector<double> v;
  double median() const {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s.empty() ? 0 : s[s.size() / 2];
  }
  void print(const char* what) const {
    std::printf("%s: %.1f / %.1f / %.1f ms (min / median / max)\n", what,
                *std::min_element(v.begin(), v.end()), median(), *std::max_element(v.begin(), v.end()));
  }
};

// The child processes. Each ends with status 0 once it has seen its paint.
int runBare(int argc, char** argv) {
  QApplication qapp(argc, argv);
  PaintWatch watch;
  QMainWindow w;
  watch.wanted = [&w](QObject* o) { return o == &w; };
  qapp.installEventFilter(&watch);
  if (QScreen* screen = QGuiApplication::primaryScreen()) w.setGeometry(screen->availableGeometry());
  w.showMaximized();
  return untilPainted(watch) ? 0 : 1;
}

int runProgram(int argc, char** argv, const std::string& folder, int pages) {
  QApplication qapp(argc, argv);
  QApplication::setApplicationName("ZUVA_TCP");
  platform::setPlainMessageSink([](const std::string& t) { std::fprintf(stderr, "message: %s\n", t.c_str()); });
  session::setMessageBoxHook([](session::MessageKind, const std::string& t) {
    std::fprintf(stderr, "message box: %s\n", t.c_str());
    return session::ID_OK;
  });
  PaintWatch watch;
  windows::TForm1* shown = nullptr;
  watch.wanted = [&shown](QObject* o) { return isCurrentCell(o, shown); };
  qapp.installEventFilter(&watch);
  windows::Application application;
  auto window = windows::StartZuvaTcp(application, {}, folder);
  shown = window.get();
  if (!untilPainted(watch)) {
    std::fprintf(stderr, "the first page was not painted\n");
    return 1;
  }
  if (pages > 0) {
    Spread page;
    for (int p = 0; p < pages; ++p) {
      watch.painted = false;
      const Clock::time_point p0 = Clock::now();
      window->Tabs().KlawiszPrzegladarki(Qt::Key_PageDown);
      if (!untilPainted(watch)) return 1;
      page.v.push_back(ms(p0, Clock::now()));
    }
    page.print("page down on the first tab");
    std::printf("memory: %s kB resident, %s kB at most\n", statusValue("VmRSS:").c_str(),
                statusValue("VmHWM:").c_str());
    std::fflush(stdout);
  }
  // Ends as the program does when its main window closes: the settings are written back.
  window->close();
  return 0;
}

// Runs this program with the arguments; the milliseconds from its start to its end, or -1 when
// it failed.
double timedRun(const QStringList& args, bool forward) {
  QProcess child;
  if (forward) child.setProcessChannelMode(QProcess::ForwardedOutputChannel);
  const Clock::time_point t0 = Clock::now();
  child.start(QCoreApplication::applicationFilePath(), args);
  if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    std::fprintf(stderr, "%s failed: %s\n", args.join(' ').toLocal8Bit().constData(),
                 child.readAllStandardError().constData());
    return -1;
  }
  return ms(t0, Clock::now());
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  if (argc >= 2 && std::string(argv[1]) == "--bare") return runBare(argc, argv);
  if (argc >= 4 && std::string(argv[1]) == "--program")
    return runProgram(argc, argv, argv[2], std::atoi(argv[3]));

  long records = 0;
  int rounds = 7, pages = 20;
  QString trace;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--records" && i + 1 < argc) records = std::atol(argv[++i]);
    else if (a == "--rounds" && i + 1 < argc) rounds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--pages" && i + 1 < argc) pages = std::max(0, std::atoi(argv[++i]));
    else if (a == "--trace" && i + 1 < argc) trace = QString::fromLocal8Bit(argv[++i]);
    else {
      std::fprintf(stderr, "usage: bench_startup [--records N] [--rounds R] [--pages P] [--trace FILE]\n");
      return 2;
    }
  }
  QCoreApplication qapp(argc, argv);

  // The catalogue server.
  const QString source = ZUVA_SOURCE_DIR;
  QProcess server;
  QStringList serverArgs{source + "/tests/server/server.py", "--port", "0", "--users",
                         source + "/tests/server/demo/users.txt"};
  if (records > 0) serverArgs << "--generate" << QString::number(records);
  if (!trace.isEmpty()) serverArgs << "--trace" << trace;
  const Clock::time_point loadStart = Clock::now();
  server.start("python3", serverArgs);
  int port = 0;
  while (port == 0 && server.waitForReadyRead(600000)) {
    while (server.canReadLine()) {
      const QByteArray line = server.readLine().trimmed();
      if (line.startsWith("listening on ")) port = line.mid(13).toInt();
    }
  }
  if (port == 0) {
    std::fprintf(stderr, "the test server did not start: %s\n", server.readAllStandardError().constData());
    return 1;
  }
  std::printf("server: %s, ready after %.0f ms\n",
              records > 0 ? (std::to_string(records) + " made-up records").c_str() : "demo catalogue",
              ms(loadStart, Clock::now()));
  std::fflush(stdout);

  // The program's folder: settings (CP1250, CR LF) and the pictures installed beside the program.
  QTemporaryDir dir;
  const std::string folder = QDir(dir.path()).canonicalPath().toStdString() + "/";
  {
    std::ofstream ini(folder + "ZUVA_TCP.INI", std::ios::binary);
    ini << "[KOLEKCJA]\r\n\x9C" "cie\xBF" "ka=.\\\r\n[KATALOG1]\r\nnazwa=&Katalog\r\nip=127.0.0.1\r\nport="
        << port << "\r\n";
  }
  const QDir bin(QCoreApplication::applicationDirPath());
  for (const QString& name : bin.entryList({"*.bmp"}))
    QFile::copy(bin.filePath(name), QString::fromStdString(folder + name.toStdString()));

  const QStringList bareArgs{"--bare"};
  const QStringList programArgs{"--program", QString::fromStdString(folder), "0"};
  Spread bare, program;
  for (int round = -1; round < rounds; ++round) {
    const double b = timedRun(bareArgs, false), p = timedRun(programArgs, false);
    if (b < 0 || p < 0) return 1;
    if (round < 0) continue;
    bare.v.push_back(b);
    program.v.push_back(p);
  }
  if (pages > 0 && timedRun({"--program", QString::fromStdString(folder), QString::number(pages)}, true) < 0)
    return 1;
  server.terminate();
  server.waitForFinished(5000);
  bare.print("bare main window, painted");
  program.print("program start, first page painted");
  std::vector<double> ratios;
  for (std::size_t i = 0; i < bare.v.size(); ++i) ratios.push_back(program.v[i] / bare.v[i]);
  std::sort(ratios.begin(), ratios.end());
  std::printf("paired ratios program/bare: %.2f / %.2f / %.2f (min / median / max)\n", ratios.front(),
              ratios[ratios.size() / 2], ratios.back());
  std::printf("ratio program/bare: %.2f\n", program.median() / bare.median());
  return 0;
}
