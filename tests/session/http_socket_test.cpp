// The download of the list of source servers: the request's exact bytes and the reply's faults
// against a scripted loopback peer, and a large list and a missing path against a real HTTP
// server. In every failure the old list file stays as it was.
#include "session/http_socket.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "common/file_size_limit.h"
#include "common/http_server.h"
#include "common/raw_peer.h"
#include "common/test_support.h"
#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::drain;
using zuva_test::RawPeer;
using zuva_test::readBytes;
using zuva_test::recvN;
using zuva_test::sendAll;
using zuva_test::writeBytes;

namespace {

ConnectionWaits shortWaits() {
  ConnectionWaits w;
  w.connectMs = 2000;
  w.ioMs = 50;
  w.stepMs = 20;
  w.waitFactor = 5;  // a reply is awaited for 50 steps
  return w;
}

bool anyBody(const std::string&) { return true; }

// Takes the whole request, up to its zero byte, so the peer's close leaves nothing unread.
void readRequest(int fd) {
  char c;
  while (::recv(fd, &c, 1, 0) > 0 && c != '\0') {
  }
}

const std::string kOld = "[KDZ_KATALOG1]\r\nnazwa=Stara lista\r\n";

struct ListFolder {
  QTemporaryDir dir;
  std::string file = QDir(dir.path()).filePath("lista.ini").toStdString();
  ListFolder() { writeBytes(file, kOld); }
};

std::string reply(const std::string& body, const std::string& headers = "") {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n" + headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// A list of n sources with Polish captions, in Windows-1250.
std::string bigList(int n) {
  std::string s;
  for (int i = 0; i < n; ++i)
    s += "[KDZ_KATALOG" + std::to_string(i) + "]\r\nnazwa=Biblioteka Łódź–Żółć nr "_cp + std::to_string(i) +
         "\r\nip=10.0.0." + std::to_string(i % 250) + "\r\nport=8000\r\n";
  return s;
}

}  // namespace

TEST(ListDownload, TheRequestIsTheGetLineTheHostAndAZeroByte) {
  struct Row {
    std::string address;
    std::string request;
  } rows[] = {
      {"http://127.0.0.1/p", std::string("GET /p HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + '\0'},
      {"127.0.0.1/listy/zuva.ini", std::string("GET /listy/zuva.ini HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + '\0'},
      // No "/": the path is empty (a real server then answers 400).
      {"127.0.0.1", std::string("GET  HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n") + '\0'},
  };
  for (const Row& r : rows) {
    ListFolder folder;
    const std::string body = "[KDZ_KATALOG9]\r\nnazwa=Nowa\r\n";
    std::string got;
    {
      RawPeer peer([&](int fd) {
        got = recvN(fd, r.request.size());
        sendAll(fd, reply(body));
        // Anything more the client sends shows up here.
        char c;
        while (::recv(fd, &c, 1, 0) > 0) got += c;
      });
      EXPECT_EQ(PobierzListeKatalogow(r.address, folder.file, peer.port(), anyBody, shortWaits()), "") << r.address;
    }
    EXPECT_EQ(got, r.request) << r.address;
    EXPECT_EQ(readBytes(folder.file), body);
  }
  const ListAddress a = SplitListAddress("http://h/p/q");
  EXPECT_EQ(a.host, "h");
  EXPECT_EQ(a.path, "/p/q");
}

TEST(ListDownload, AReplyThatIsNotAWholeListLeavesTheOldFile) {
  const std::string body = "[KDZ_KATALOG2]\r\nnazwa=Druga\r\n";
  const std::string ok = "HTTP/1.1 200 OK\r\n";
  struct Row {
    const char* what;
    std::string sent;  // then the peer closes
    std::string error;
  } rows[] = {
      {"a header line over the buffer", ok + "X-Long: " + std::string(50000, 'a') + "\r\n\r\n",
       "Przekroczenie wielkości komunikatu"_cp},
      {"a body cut short", ok + "Content-Length: 100\r\n\r\n" + body, "READSIZE: zerwane połączenie"_cp},
      {"headers cut short", ok + "Content-Len", "READLN: zerwane połączenie"_cp},
      {"no Content-Length", ok + "\r\n" + body, "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp},
      {"a length that is no number", ok + "Content-Length: 12a\r\n\r\n" + body,
       "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp},
      {"a negative length", ok + "Content-Length: -1\r\n\r\n" + body,
       "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp},
      {"a length over 16 MiB", ok + "Content-Length: 16777217\r\n\r\n" + body,
       "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp},
      {"two lengths that differ",
       ok + "Content-Length: " + std::to_string(body.size()) + "\r\nContent-Length: 5\r\n\r\n" + body,
       "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp},
      {"a status other than 200", "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found",
       "Serwer HTTP odpowiedział: HTTP/1.1 404 Not Found"_cp},
      {"a status line that is no HTTP", "200 OK\r\nContent-Length: 2\r\n\r\nok",
       "Serwer HTTP odpowiedział: 200 OK"_cp},
  };
  for (const Row& r : rows) {
    ListFolder folder;
    RawPeer peer([&](int fd) {
      readRequest(fd);
      sendAll(fd, r.sent);
    });
    EXPECT_EQ(platform::cp1250ToUtf8(PobierzListeKatalogow("127.0.0.1/l", folder.file, peer.port(), anyBody, shortWaits())),
              platform::cp1250ToUtf8(r.error))
        << r.what;
    EXPECT_EQ(readBytes(folder.file), kOld) << r.what;
  }
}

TEST(ListDownload, TheBodyIsCheckedReadInFullAndWrittenWhole) {
  // A body three times the buffer, sent at once with its headers: the bytes that came with the
  // headers come first. The length's name in any letter case.
  const std::string big = bigList(2500);
  ASSERT_GT(big.size(), 120000u);
  {
    ListFolder folder;
    RawPeer peer([&](int fd) {
      readRequest(fd);
      sendAll(fd, "HTTP/1.0 200 OK\r\ncontent-LENGTH:   " + std::to_string(big.size()) + " \r\n\r\n" + big);
      drain(fd);
    });
    EXPECT_EQ(PobierzListeKatalogow("127.0.0.1/l", folder.file, peer.port(), anyBody, shortWaits()), "");
    EXPECT_TRUE(readBytes(folder.file) == big);
  }
  // A body the caller refuses, a connection refused, a file that cannot be made.
  {
    ListFolder folder;
    RawPeer peer([&](int fd) {
      readRequest(fd);
      sendAll(fd, reply("[KONWERTER1]\r\nplik=zly.so\r\n"));
      drain(fd);
    });
    std::string checked;
    EXPECT_EQ(PobierzListeKatalogow(
                  "127.0.0.1/l", folder.file, peer.port(),
                  [&](const std::string& body) {
                    checked = body;
                    return false;
                  },
                  shortWaits()),
              "Pobrany plik nie jest listą katalogów źródłowych"_cp);
    EXPECT_EQ(checked, "[KONWERTER1]\r\nplik=zly.so\r\n");
    EXPECT_EQ(readBytes(folder.file), kOld);
  }
  int deadPort;
  {
    RawPeer peer([](int) {});
    deadPort = peer.port();
    THttpSocket first("127.0.0.1", deadPort, shortWaits());  // lets the peer's accept return
  }
  ListFolder folder;
  EXPECT_EQ(PobierzListeKatalogow("127.0.0.1/l", folder.file, deadPort, anyBody, shortWaits()),
            "Brak połączenia z serwerem 127.0.0.1/"_cp + std::to_string(deadPort));
  EXPECT_EQ(readBytes(folder.file), kOld);
  const std::string nowhere = QDir(folder.dir.path()).filePath("brak/lista.ini").toStdString();
  RawPeer peer([&](int fd) {
    readRequest(fd);
    sendAll(fd, reply(kOld));
    drain(fd);
  });
  EXPECT_EQ(PobierzListeKatalogow("127.0.0.1/l", nowhere, peer.port(), anyBody, shortWaits()),
            "Nie można zmienić zawartości pliku \""_cp + nowhere + "\"");
  // A list that does not fit on the disk (a file-size limit) leaves the old list as it was.
  RawPeer full([&](int fd) {
    readRequest(fd);
    sendAll(fd, reply(kOld + "[KATALOG9]\r\nnazwa=Nowy\r\n"));
    drain(fd);
  });
  {
    const zuva_test::ScopedFileSizeLimit limit(4);
    ASSERT_TRUE(limit.set());
    EXPECT_EQ(PobierzListeKatalogow("127.0.0.1/l", folder.file, full.port(), anyBody, shortWaits()),
              "Wystąpił błąd przy zapisie pliku \""_cp + folder.file + "\"");
  }
  EXPECT_EQ(readBytes(folder.file), kOld);
}

TEST(ListDownload, FromARealHttpServer) {
  if (!zuva_test::PythonHttpServer::Available()) GTEST_SKIP() << "python3 is not installed";
  QTemporaryDir served;
  const std::string big = bigList(2500);
  writeBytes(QDir(served.path()).filePath("lista.ini").toStdString(), big);
  zuva_test::PythonHttpServer server(served.path().toStdString());
  ASSERT_TRUE(server.started());

  ListFolder folder;
  // A missing path: the server's status line, the old file.
  EXPECT_EQ(PobierzListeKatalogow("http://127.0.0.1/brak.ini", folder.file, server.port(), anyBody, shortWaits()),
            "Serwer HTTP odpowiedział: HTTP/1.0 404 File not found"_cp);
  EXPECT_EQ(readBytes(folder.file), kOld);
  // The list, byte for byte.
  EXPECT_EQ(PobierzListeKatalogow("http://127.0.0.1/lista.ini", folder.file, server.port(), anyBody, shortWaits()), "");
  EXPECT_TRUE(readBytes(folder.file) == big);
}
