#pragma once
// Small helpers of the retrieval tests: hex strings and canned byte connections.
#include <cstdint>
#include <string>
#include <string_view>

#include "retrieval/z3950_transport.h"

namespace zuva_test {

// "30 80 02" -> the bytes; blanks are ignored.
inline std::string hex(std::string_view text) {
  std::string out;
  int half = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10
            : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
    if (v < 0) continue;
    if (half < 0) {
      half = v;
    } else {
      out.push_back(char(half * 16 + v));
      half = -1;
    }
  }
  return out;
}

inline std::string toHex(std::string_view bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// A connection that answers from canned bytes and keeps what was written. When the canned bytes
// run out, a read fails with failText (as a socket's time-out would).
class CannedStream : public retrieval::ByteStream {
 public:
  explicit CannedStream(std::string input, std::string failText = "Brak odpowiedzi")
      : input_(std::move(input)), failText_(std::move(failText)) {}
  bool ReadExactly(std::size_t n, std::string& out) override {
    if (!error_.empty()) return false;
    const std::size_t have = std::min(n, input_.size() - pos_);
    out.append(input_, pos_, have);
    pos_ += have;
    if (have < n) error_ = failText_;
    return have == n;
  }
  bool WriteAll(std::string_view bytes) override {
    if (refuseWrites) {
      error_ = "zapis odrzucony";
      return false;
    }
    written += bytes;
    return true;
  }
  const std::string& error() const override { return error_; }
  std::size_t readPosition() const { return pos_; }

  std::string written;
  bool refuseWrites = false;

 private:
  std::string input_;
  std::size_t pos_ = 0;
  std::string failText_;
  std::string error_;
};

}  // namespace zuva_test
