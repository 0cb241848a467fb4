// libFuzzer target: the protocol client's reply readers over a connection that feeds arbitrary
// bytes. A loopback peer answers the greeting of each new client and then answers its one
// request with the input (the first input byte chooses the request; request 0 takes the input as
// the greeting's answer itself), ends its side and waits for the client to go.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "session/tcp_client.h"

namespace {

std::mutex g_mutex;
std::string g_reply;
bool g_replyIsGreeting = false;
int g_port = 0;
QTemporaryDir* g_folder;

// Waits up to ms for bytes from the client and reads what is there; false when it closed.
bool takeRequest(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  if (::poll(&p, 1, ms) <= 0) return true;
  char buf[4096];
  return ::recv(fd, buf, sizeof buf, 0) > 0;
}

void sendAll(int fd, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += std::size_t(n);
  }
}

void servePeer(int listener) {
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::string reply;
    bool greeting;
    {
      std::lock_guard lock(g_mutex);
      reply = g_reply;
      greeting = g_replyIsGreeting;
    }
    takeRequest(fd, 2000);  // the greeting
    if (greeting) {
      sendAll(fd, reply);
    } else {
      sendAll(fd, std::string("&serwer=fuzz&wersja=1", 22));
      takeRequest(fd, 2000);
      sendAll(fd, reply);
    }
    ::shutdown(fd, SHUT_WR);
    while (takeRequest(fd, 2000)) {
    }
    // Closed at once, without a lingering end: the runs make many connections.
    linger off{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &off, sizeof off);
    ::close(fd);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  static QCoreApplication app(*argc, *argv);
  g_folder = new QTemporaryDir;
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(listener, 4) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    __builtin_trap();
  g_port = ntohs(a.sin_port);
  std::thread(servePeer, listener).detach();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const int request = data[0] % 12;
  {
    std::lock_guard lock(g_mutex);
    g_reply.assign(reinterpret_cast<const char*>(data) + 1, size - 1);
    g_replyIsGreeting = request == 0;
  }
  session::ConnectionWaits waits;
  waits.connectMs = 2000;
  waits.ioMs = 2000;
  waits.stepMs = 50;
  waits.waitFactor = 4;
  waits.keepAliveMs = 0;
  session::TZuvaClient client("127.0.0.1", g_port, [](const std::string&) {}, waits);
  const std::string file = g_folder->path().toStdString() + "/plik.tmp";
  std::string a, b;
  switch (request) {
    case 0: client.ServerInfo("message"); break;
    case 1: client.SendQuery("\"Autor\" POCZĄTEK \"Kowalski\""); break;
    case 2: client.Seek(1, 2, 0, "kot", "A"); break;
    case 3: client.Login("jan", "tajne", "E"); break;
    case 4: client.RunServerProgram("PRZELICZ", "rok|2024|", "", a); break;
    case 5: client.GetFilters(a, b); break;
    case 6: client.ListBlobs("A1"); break;
    case 7: client.GetBlob("A1", "okładka", file); break;
    case 8: client.ReportWithParameters(3, "od|2000|do|2010|", file); break;
    case 9: client.ProgramParameters("PRZELICZ"); break;
    case 10: client.SetFilters("NT"); break;
    case 11: client.ChangePassword("nowe"); break;
  }
  return 0;
}
