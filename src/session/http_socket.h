#pragma once
// THttpSocket: the connection over which the import window downloads the list of source servers
// from an HTTP server. It is a plain LMSocket (the request is written with its string writer, so
// it ends with a zero byte) with two readers of its own over the 50000-byte buffer: header lines
// and a body of a given length. Like every connection it never throws: a failure breaks it with a
// Polish text and the readers then return what they have collected.
#include <cstddef>
#include <functional>
#include <string>

#include "session/lm_socket.h"

namespace session {

// The largest list the download accepts.
constexpr std::size_t kMaxListBytes = 16u * 1024u * 1024u;

class THttpSocket : public LMSocket {
 public:
  // Connects at once (no keep-alive: the connection lives for one download).
  THttpSocket(const std::string& host, int port, ConnectionWaits waits = {});
  ~THttpSocket() override;

  // The next line without its LF and without any CR. A line that would pass the end of the
  // buffer breaks the connection with "Przekroczenie wielkości komunikatu".
  std::string readln();
  // Exactly n bytes, the bytes already in the buffer first; a body longer than the buffer is read
  // through it piece by piece.
  std::string readsize(std::size_t n);
};

// The host and the path of a list address: without a leading "http://", the host up to the first
// "/" and the path from it on (empty when there is none).
struct ListAddress {
  std::string host;
  std::string path;
};
ListAddress SplitListAddress(const std::string& address);

// Downloads the list of source servers from address (on the given port: 80 for the window) and
// replaces file with it. Only the whole body of a 200 reply whose Content-Length is within
// kMaxListBytes replaces the file, and only when isList accepts it; the file is written beside
// itself and then renamed over the old one, so in every failure the old file stays as it was.
// Runs on a worker: it touches only its own connection and the file. Returns the error text, empty
// when the file has been replaced.
std::string PobierzListeKatalogow(const std::string& address, const std::string& file, int port,
                                  const std::function<bool(const std::string& body)>& isList,
                                  const ConnectionWaits& waits = {});

}  // namespace session
