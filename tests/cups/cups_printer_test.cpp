// The printing layer against a real CUPS daemon: cupsd runs as a child in a folder of its own
// under /tmp (no root needed) with raw queues that accept jobs but are disabled, so no filter or
// backend runs and a job stays in the spool folder where the test reads it.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "common/pdf_tools.h"
#include "common/test_support.h"
#include "platform/codepage.h"
#include "printer/brevotan_printers.h"

using platform::literals::operator""_cp;
using zuva_test::readBytes;

namespace {

const char* const kCupsd = "/usr/sbin/cupsd";

bool run(const QString& program, const QStringList& args, std::string* output = nullptr) {
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  const bool ok = p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  if (output) *output = p.readAll().toStdString();
  return ok;
}

bool canConnect(const std::string& socketPath) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// Waits, for at most ten seconds, until ready() holds.
bool poll(const std::function<bool()>& ready) {
  QElapsedTimer t;
  t.start();
  while (!ready()) {
    if (t.elapsed() > 10000) return false;
    QThread::msleep(10);
  }
  return true;
}

// An IPP attribute's value in a job's control file: the bytes after the value tag, the name and
// the value's length.
std::string ippValue(const std::string& control, char tag, const std::string& name) {
  const std::string key = std::string(1, tag) + char(0) + char(name.size()) + name;
  const std::size_t at = control.find(key);
  if (at == std::string::npos || at + key.size() + 2 > control.size()) return {};
  const std::size_t length = (std::size_t((unsigned char)control[at + key.size()]) << 8) |
                             (unsigned char)control[at + key.size() + 1];
  return control.substr(at + key.size() + 2, length);
}

// The daemon: its folder, configuration and process.
class CupsDaemon {
 public:
  ~CupsDaemon() {
    Stop();
    if (!folder.empty()) QDir(QString::fromStdString(folder)).removeRecursively();
  }

  // Sets the environment of this process (before any printer call: libcups keeps the server it
  // first used), writes the configuration and starts cupsd. "" or why it did not start.
  std::string Start() {
    char folderName[] = "/tmp/zcups-XXXXXX";
    if (!::mkdtemp(folderName)) return "no folder under /tmp";
    folder = folderName;
    socket = folder + "/cups.sock";
    ::setenv("CUPS_SERVER", socket.c_str(), 1);
    ::setenv("HOME", folder.c_str(), 1);
    ::unsetenv("LPDEST");
    ::unsetenv("PRINTER");
    for (const char* sub : {"/spool", "/spool/tmp", "/cache", "/state", "/log"})
      QDir().mkpath(QString::fromStdString(folder + sub));

    // Anyone on the socket may administer: the socket is in our own folder.
    write("cupsd.conf", "Listen " + socket +
                            "\nBrowsing No\nWebInterface No\nLogLevel warn\nDefaultAuthType None\n"
                            "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                            "<Location /admin>\nOrder allow,deny\nAllow all\n</Location>\n");
    std::string files = "ServerRoot " + folder + "\nPrintcap " + folder + "/printcap\nRequestRoot " + folder +
                        "/spool\nTempDir " + folder + "/spool/tmp\nCacheDir " + folder + "/cache\nStateDir " +
                        folder + "/state\nErrorLog " + folder + "/log/error_log\nAccessLog " + folder +
                        "/log/access_log\nPageLog " + folder + "/log/page_log\nFileDevice Yes\n";
    // Administration (lpadmin) is allowed to the running user's group.
    const passwd* user = ::getpwuid(::getuid());
    const group* grp = ::getgrgid(::getgid());
    if (!user || !grp) return "the running user has no name";
    files += std::string("SystemGroup ") + grp->gr_name + "\n";
    if (::getuid() != 0) files += std::string("User ") + user->pw_name + "\nGroup " + grp->gr_name + "\n";
    write("cups-files.conf", files);

    daemon_.setProcessChannelMode(QProcess::ForwardedChannels);
    daemon_.start(kCupsd, {"-f", "-c", QString::fromStdString(folder + "/cupsd.conf"), "-s",
                           QString::fromStdString(folder + "/cups-files.conf")});
    if (!daemon_.waitForStarted(10000)) return "cupsd did not start";
    if (!poll([&] { return daemon_.state() != QProcess::Running || canConnect(socket); }) ||
        daemon_.state() != QProcess::Running)
      return "cupsd does not answer: " + readBytes(folder + "/log/error_log");
    return {};
  }

  // A raw queue that accepts jobs but stays disabled.
  bool AddQueue(const std::string& name) {
    std::string out;
    const bool ok = run("lpadmin", {"-p", QString::fromStdString(name), "-v", "file:///dev/null", "-m", "raw"}, &out) &&
                    run("cupsaccept", {QString::fromStdString(name)}, &out);
    if (!ok) ADD_FAILURE() << name << ": " << out;
    return ok;
  }

  // Stops the daemon by its pid and waits for it: it writes its jobs' control files then.
  void Stop() {
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(10000)) {
      daemon_.kill();
      daemon_.waitForFinished(10000);
    }
  }

  std::string folder, socket;

 private:
  void write(const std::string& name, const std::string& text) {
    QFile f(QString::fromStdString(folder + "/" + name));
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), qint64(text.size()));
  }
  QProcess daemon_;
};

class CupsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFile::exists(kCupsd)) GTEST_SKIP() << kCupsd << " is missing (Debian package cups-daemon)";
    const std::string failure = cups.Start();
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(cups.AddQueue("Biuro") && cups.AddQueue("Rewersy") && cups.AddQueue("pdf"));
    std::string out;
    ASSERT_TRUE(run("lpadmin", {"-d", "Biuro"}, &out)) << out;
  }
  CupsDaemon cups;
};

// One scenario: libcups keeps talking to the daemon it first found, so a process gets one daemon.
TEST_F(CupsTest, TheQueuesAndPdfAreListedAndASavedBlockPrintsWithCopiesIntoItsQueue) {
  const platform::PrinterList list = platform::systemPrinters();
  std::vector<std::string> names;
  for (const auto& p : list.printers) names.push_back(p.name);
  // The queue "pdf" is left out: "PDF" is ours.
  EXPECT_EQ(names, (std::vector<std::string>{"Biuro", "Rewersy", "PDF"}));
  EXPECT_EQ(list.defaultIndex, 0);
  EXPECT_EQ(list.printers[1].kind, platform::PrinterInfo::Kind::Queue);
  EXPECT_EQ(list.printers[1].port, "");

  const std::string settings = cups.folder + "/rewersy.prs";
  {
    printer::BrevotanDefaultPrinter first(platform::systemPrinters());
    ASSERT_TRUE(first.SetPrinterIndex(first.IndexOf("Rewersy")));
    first.SetOrientation(2);
    first.CaptureEnv("Rewersy", first.PrinterIndex(), settings);
    ASSERT_EQ(first.SaveEnvToFile("Rewersy", settings), "");
  }
  printer::BrevotanDefaultPrinter object(platform::systemPrinters());
  int asked = 0;
  const std::string pdf = cups.folder + "/najpierw.pdf";
  object.SetFileQuestion([&](const std::string&) {
    ++asked;
    return pdf;
  });
  EXPECT_EQ(object.Current()->name, "Biuro");
  // First a command into "PDF": the queue's job after it must not go into that file.
  ASSERT_TRUE(object.SetPrinterIndex(object.IndexOf("PDF")));
  ASSERT_EQ(platform::printJob(object, [](platform::JobPages&) { return true; }), platform::PrintResult::Printed);
  ASSERT_TRUE(printer::select_saved_printer(object, "Rewersy", settings));
  EXPECT_EQ(object.Current()->name, "Rewersy");
  EXPECT_EQ(object.Orientation(), 2);

  const std::string title = "Rewers nr 7 – żółć"_cp;
  object.SetTitle(title);
  object.SetCopies(2);
  std::string error;
  const auto result = platform::printJob(
      object,
      [](platform::JobPages& pages) {
        pages.Painter().drawText(pages.Resolution(), pages.Resolution(), QString::fromUtf8("Strona 1 Zażółć"));
        if (!pages.NewPage()) return false;
        pages.Painter().drawText(pages.Resolution(), pages.Resolution(), QString::fromUtf8("Strona 2 gęślą jaźń"));
        return true;
      },
      &error);
  ASSERT_EQ(result, platform::PrintResult::Printed) << error;

  std::string queue;
  EXPECT_TRUE(poll([&] { return run("lpstat", {"-o", "Rewersy"}, &queue) && !queue.empty(); })) << queue;
  const std::string data = cups.folder + "/spool/d00001-001";
  ASSERT_TRUE(QFile::exists(QString::fromStdString(data)));
  const auto info = zuva_test::pdfInfo(data);
  ASSERT_EQ(info.pages.size(), 2u);  // CUPS makes the copies
  EXPECT_TRUE(info.pages[0].landscape() && info.pages[1].landscape());
  EXPECT_EQ(info.title, "Rewers nr 7 – żółć");
  EXPECT_EQ(zuva_test::pdfPageTexts(data), (std::vector<std::string>{"Strona 1 Zażółć", "Strona 2 gęślą jaźń"}));

  EXPECT_EQ(asked, 1);
  EXPECT_EQ(zuva_test::pdfInfo(pdf).pages.size(), 1u);

  cups.Stop();
  const std::string control = readBytes(cups.folder + "/spool/c00001");
  EXPECT_EQ(ippValue(control, '\x21', "copies"), std::string("\0\0\0\2", 4));
  EXPECT_EQ(ippValue(control, '\x42', "job-name"), "Rewers nr 7 – żółć");
}

}  // namespace
