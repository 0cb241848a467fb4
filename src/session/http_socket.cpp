/*
 * Downloads the source-server list with a single HTTP/1.1 GET and writes it in place of a file.
 * PobierzListeKatalogow splits the address, connects a THttpSocket with keep-alive off and sends
 * the request. It then reads the status and header lines with readln and accepts only a 200 status
 * with one consistent Content-Length. Next it reads that many body bytes with readsize and passes
 * them to isList, and replaceFile writes them. Both readers work in the LMSocket read buffer and
 * return what they have once the socket is broken.
 */
#include "session/http_socket.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/text_utils.h"

namespace session {

using namespace platform::literals;

namespace {

// A copy of the waits with keep-alive off, since one connection serves a single download.
ConnectionWaits withoutKeepAlive(ConnectionWaits waits) {
  waits.keepAliveMs = 0;
  return waits;
}


bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    // Each byte goes through unsigned char because tolower of a negative char is undefined.
    const auto a = static_cast<unsigned char>(text[i]);
    const auto b = static_cast<unsigned char>(prefix[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

// A status line of success: "HTTP/", a version, a blank and the code 200 (then a blank or the end).
bool isSuccess(std::string_view status) {
  // "HTTP/1.1 200 OK" and "HTTP/1.0 200" pass, while "HTTP/1.1 2000" and "HTTP/1.1 404" fail;
  // extra blanks before the code are skipped.
  if (status.rfind("HTTP/", 0) != 0) return false;
  const std::size_t blank = status.find(' ');
  if (blank == std::string_view::npos) return false;
  std::string_view code = status.substr(blank + 1);
  while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
  return code.rfind("200", 0) == 0 && (code.size() == 3 || code[3] == ' ');
}

// The body length of a "Content-Length:" value: digits only, at most kMaxListBytes.
std::optional<std::size_t> bodyLength(std::string_view value) {
  value = TrimView(value, Blanks::SpaceOrTab);
  // Nine digits at most keep n below 10^9, so the sum cannot overflow even a 32-bit size_t.
  if (value.empty() || value.size() > 9) return std::nullopt;
  std::size_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  if (n > kMaxListBytes) return std::nullopt;
  return n;
}

// Ends the request however the download ends.
class RequestScope {
 public:
  // The request state is reset on entry, and keep-alive is enabled again on every way out,
  // including the early returns inside the request block.
  explicit RequestScope(LMSocket& s) : s_(s) { s_.ResetRequest(); }
  ~RequestScope() { s_.EnableKeepAlive(); }
  RequestScope(const RequestScope&) = delete;
  RequestScope& operator=(const RequestScope&) = delete;

 private:
  LMSocket& s_;
};

std::string quoted(const std::string& file) { return "\"" + file + "\""; }

// The body written whole in place of the file: "" or the error text.
std::string replaceFile(const std::string& file, const std::string& body) {
  // A file that could not be created and a write that failed get different texts.
  const platform::FileWrite written = platform::replaceWhole(file, body);
  if (written.outcome == platform::FileWrite::Outcome::NotCreated)
    return "Nie można zmienić zawartości pliku "_cp + quoted(file);
  if (!written) return "Wystąpił błąd przy zapisie pliku "_cp + quoted(file);
  return {};
}

}  // namespace

THttpSocket::THttpSocket(const std::string& host, int port, ConnectionWaits waits)
    : LMSocket(host, port, withoutKeepAlive(waits)) {}

THttpSocket::~THttpSocket() { StopKeepAlive(); }

std::string THttpSocket::readln() {
  static const std::string closed = "READLN: zerwane połączenie"_cp;
  static const std::string prefix = "READLN: "_cp;
  std::string line;
  if (Broken()) return line;
  for (;;) {
    // The unread bytes are the fill count less the bytes already read, with the read position
    // counting from 1.
    const int unread = FillCount() - (ReadPosition() - 1);
    const unsigned char* p = BufferPointer(Side::Read);
    const unsigned char* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(unread)));
    const int take = lf ? static_cast<int>(lf - p) : unread;
    // Every CR is dropped, not only one just before the LF.
    for (int i = 0; i < take; ++i)
      if (p[i] != '\r') line += static_cast<char>(p[i]);
    if (lf) {
      // The LF is skipped as well.
      Skip(take + 1);
      return line;
    }
    Skip(take);
    // The line goes on behind the data there: read more behind it, while the buffer has room.
    if (FillCount() >= kBufferSize) {
      SetBroken("Przekroczenie wielkości komunikatu"_cp);
      return line;
    }
    // When ReadMore fails, the connection is left broken and the partial line comes back.
    if (!ReadMore(closed, prefix)) return line;
  }
}

std::string THttpSocket::readsize(std::size_t n) {
  static const std::string closed = "READSIZE: zerwane połączenie"_cp;
  static const std::string prefix = "READSIZE: "_cp;
  std::string body;
  while (!Broken() && body.size() < n) {
    const auto unread = static_cast<std::size_t>(FillCount() - (ReadPosition() - 1));
    // Takes what is buffered, but never more than the body still needs.
    const std::size_t take = std::min(unread, n - body.size());
    body.append(reinterpret_cast<const char*>(BufferPointer(Side::Read)), take);
    Skip(static_cast<int>(take));
    // Stops once the body is whole, without reading further.
    if (body.size() == n) break;
    // The buffer is used up: its data goes and reading starts again at its beginning.
    CompactBuffer();
    if (!ReadMore(closed, prefix)) break;
  }
  return body;
}

ListAddress SplitListAddress(const std::string& address) {
  std::string rest = address.rfind("http://", 0) == 0 ? address.substr(7) : address;
  const std::size_t slash = rest.find('/');
  // "host/a/b" gives "host" and "/a/b", while "host" alone gives an empty path.
  if (slash == std::string::npos) return {rest, ""};
  return {rest.substr(0, slash), rest.substr(slash)};
}

std::string PobierzListeKatalogow(const std::string& address, const std::string& file, int port,
                                  const std::function<bool(const std::string& body)>& isList,
                                  const ConnectionWaits& waits) {
  const ListAddress where = SplitListAddress(address);
  THttpSocket http(where.host, port, waits);
  // The constructor connects, so a failed connection shows up here.
  if (http.Broken()) return http.ErrorText();
  std::string status;
  std::optional<std::size_t> length;
  bool lengthValid = true;
  std::string body;
  {
    RequestScope request(http);
    // The request carries only the Host header, so the body's end must come from Content-Length.
    http.PutString("GET " + where.path + " HTTP/1.1\r\nHost: " + where.host + "\r\n\r\n");
    http.Send();
    status = http.readln();
    // The header lines end at an empty line (an empty status line ends them at once).
    while (!status.empty() && !http.Broken()) {
      const std::string line = http.readln();
      if (line.empty() || http.Broken()) break;
      if (!startsWithNoCase(line, "Content-Length:")) continue;
      // 15 is the length of "Content-Length:".
      const std::optional<std::size_t> n = bodyLength(std::string_view(line).substr(15));
      // Two lengths that differ leave the body's end unknown.
      if (!n || (length && *length != *n)) lengthValid = false;
      // The same value repeated keeps lengthValid, while a malformed value clears it.
      length = n;
    }
    // A broken connection is reported before the status and length checks.
    if (http.Broken()) return http.ErrorText();
    if (!isSuccess(status)) return "Serwer HTTP odpowiedział: "_cp + status;
    // Covers a missing Content-Length, a malformed value and two differing values.
    if (!length || !lengthValid) return "Nieprawidłowa długość odpowiedzi serwera HTTP"_cp;
    body = http.readsize(*length);
  }
  // readsize may have stopped early on a break, so the body is checked only after this.
  if (http.Broken()) return http.ErrorText();
  // An empty isList rejects every body.
  if (!isList || !isList(body)) return "Pobrany plik nie jest listą katalogów źródłowych"_cp;
  return replaceFile(file, body);
}

}  // namespace session
