// bench_descriptors [GROUPS]: the session's descriptor reading over a large descriptor text. A local
// test catalogue server is started over the demo catalogue with GROUPS reports, programs and
// filters added (3000 of each by default, about 1.3 MB of descriptors); the session connects once
// and then reads its descriptors again several times. Prints the descriptor text's size and the
// minimum, median and maximum seconds of a reading.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "session/zuva_files.h"

// At least one group: a non-numeric argument gives atoi 0, which becomes 1. Without an argument
// the count is 3000.
int main(int argc, char** argv) {
  const int groups = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3000;
  QCoreApplication app(argc, argv);
  const QString demo = QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/";
  // The temporary directory and everything written into it go away when dir is destroyed at the
  // end of main.
  QTemporaryDir dir;
  {
    QFile in(demo + "catalogue.json");
    if (!in.open(QIODevice::ReadOnly)) return 1;
    // The demo catalogue's three lists are replaced, not extended. That is why the reading is
    // later expected to give exactly groups reports.
    QJsonObject cat = QJsonDocument::fromJson(in.readAll()).object();
    QJsonArray reports, programs, filters;
    // A 100-character filler puts bulk into every name, which is what makes the descriptor text
    // large.
    const QString filler(100, QChar('x'));
    for (int i = 0; i < groups; ++i) {
      reports.append(QJsonObject{{"id", i}, {"nam", QString("Raport %1 %2").arg(i).arg(filler)}, {"lan", "TEXT"}});
      programs.append(QJsonObject{{"id", QString("P%1").arg(i)}, {"nam", QString("Program %1 %2").arg(i).arg(filler)},
                                  {"opt", "S"}, {"cal", QString("PROG%1|A").arg(i)}});
      filters.append(QJsonObject{{"id", QString("F%1").arg(i)}, {"nam", QString("Filtr %1 %2").arg(i).arg(filler)},
                                 {"state", "N"}});
    }
    cat["reports"] = reports;
    cat["programs"] = programs;
    cat["filters"] = filters;
    QFile out(dir.filePath("catalogue.json"));
    if (!out.open(QIODevice::WriteOnly)) return 1;
    out.write(QJsonDocument(cat).toJson());
  }
  // The server's other inputs are copied unchanged from the demo.
  for (const char* name : {"records.txt", "authority.txt", "lookups.json", "users.txt"})
    QFile::copy(demo + name, dir.filePath(name));
  QDir(dir.path()).mkpath("attachments");
  for (const QString& a : QDir(demo + "attachments").entryList(QDir::Files))
    QFile::copy(demo + "attachments/" + a, dir.filePath("attachments/" + a));

  QProcess server;
  // Port 0 lets the server pick a free port. It announces the port on a line "listening on N",
  // which is read below.
  server.start("python3", {QString(ZUVA_SOURCE_DIR) + "/tests/server/server.py", "--port", "0", "--users",
                           dir.filePath("users.txt"), "--catalogue", dir.path()});
  int port = 0;
  // Each wait allows 120 s for more output. The loop ends when a port is found or when no output
  // comes within the wait.
  while (port == 0 && server.waitForReadyRead(120000))
    while (server.canReadLine()) {
      const QByteArray line = server.readLine().trimmed();
      // 13 is the length of "listening on ", so mid(13) is the port number.
      if (line.startsWith("listening on ")) port = line.mid(13).toInt();
    }
  if (port == 0) {
    std::fprintf(stderr, "the test server did not start: %s\n", server.readAllStandardError().constData());
    return 1;
  }
  std::vector<double> seconds;
  std::size_t size = 0;
  {
    session::zuva_files files("127.0.0.1", port, [](const std::string& e) { std::fprintf(stderr, "%s\n", e.c_str()); },
                              false);
    if (!files.Opened()) return 1;
    // The size is taken once, from the text the client holds after connecting.
    size = files.Client().InfoString().size();
    for (int round = 0; round < 7; ++round) {
      const auto t0 = std::chrono::steady_clock::now();
      files.LoadDescriptors();
      seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      // Each reading must yield exactly groups reports; otherwise the timing is not reported.
      if (files.Reports().size() != std::size_t(groups)) {
        std::fprintf(stderr, "read %zu reports\n", files.Reports().size());
        return 1;
      }
    }
  }
  server.terminate();
  server.waitForFinished(5000);
  // With seven sorted readings, front is the minimum, index 7 / 2 = 3 is the median, and back is
  // the maximum.
  std::sort(seconds.begin(), seconds.end());
  std::printf("descriptors: %zu bytes, %d reports, programs and filters each\n", size, groups);
  std::printf("reading them: %.4f / %.4f / %.4f s (min / median / max)\n", seconds.front(),
              seconds[seconds.size() / 2], seconds.back());
  return 0;
}
