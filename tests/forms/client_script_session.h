/*
 * Tests reach the test server through this session: the three record walks go to the client's
 * Seek, Next and Last with a zero and, for Seek, an empty string filled in, and ServerInfo is
 * passed through unchanged. The kind is read once at construction and then picks the rules both
 * number conversions follow. Only a reference to the client is held, so the client must outlive
 * the session.
 */
#pragma once
// A script session straight over one TZuvaClient, for running record scripts against the test
// server. The kind of database is the information string's first word; record numbers are
// converted by the rules of each kind.
#include <string>

#include "forms/script_session.h"
#include "session/tcp_client.h"

namespace zuva_test {

class ClientScriptSession : public forms::script_session {
 public:
  // InfoString is cut at its first '&'; with no '&' in it, find gives npos and the kind is the
  // whole string.
  explicit ClientScriptSession(session::TZuvaClient& client)
      : client_(client), kind_(client.InfoString().substr(0, client.InfoString().find('&'))) {}

  bool IsZuva1() const override { return kind_ == "ZUVA1"; }

  session::ZuvaRecordPtr First(int code, int subType, const std::string& prefix) override {
    return client_.Seek(code, 0, subType, prefix, "");
  }
  session::ZuvaRecordPtr Next(const session::TZuvaRecord& entry, int subType,
                              const std::string& prefix) override {
    // The walk goes on from the given entry, using its code and its item 1 as the place to
    // continue from.
    return client_.Next(entry.code, 0, subType, entry.item(1), prefix);
  }
  session::ZuvaRecordPtr Last(int code, int subType, const std::string& prefix) override {
    return client_.Last(code, 0, subType, prefix);
  }

  std::string RecordNumberToDisplay(const std::string& number) override {
    // A ZUVA1 number loses its leading spaces; an all-blank number gives an empty string, because
    // find_first_not_of gives npos and min clamps it to the size.
    if (kind_ == "ZUVA1") return number.substr(std::min(number.find_first_not_of(' '), number.size()));
    if (kind_ == "ZUVA2") {
      // The first character is a prefix kept as it is, and the next at most five characters are
      // the coded number; a number of one character or less decodes from "", which gives -1 and so
      // an empty display.
      long long n = decodeBase75(number.size() > 1 ? number.substr(1, 5) : "");
      return n < 0 ? std::string() : number.substr(0, 1) + std::to_string(n);
    }
    return number;
  }
  std::string DisplayToRecordNumber(const std::string& display) override {
    // A ZUVA1 display is left-padded with spaces to ten characters, the width
    // RecordNumberToDisplay strips.
    if (kind_ == "ZUVA1")
      return display.size() >= 10 ? display : std::string(10 - display.size(), ' ') + display;
    if (kind_ == "ZUVA2") {
      // Input too short to hold a prefix and a digit, or whose tail std::stoll cannot read, falls
      // back to this fixed number.
      if (display.size() < 2) return "     1";
      try {
        return display.substr(0, 1) + encodeBase75(std::stoll(display.substr(1)));
      } catch (const std::exception&) {
        return "     1";
      }
    }
    return display;
  }

  std::string ServerInfo(const std::string& name) override { return client_.ServerInfo(name); }

 private:
  // Traced for 100: the last character is 100 % 75 + 48 = 73, q = 1 is below 91 and gives 1 + 32 =
  // 33 in front, and the result is padded to "   !I". A code longer than five characters gives an
  // empty string.
  static std::string encodeBase75(long long n) {
    std::string s(1, static_cast<char>(n % 75 + 48));
    for (long long q = n / 75; q > 0;) {
      if (q < 91) {
        s.insert(s.begin(), static_cast<char>(q + 32));
        break;
      }
      s.insert(s.begin(), static_cast<char>((q - 91) % 75 + 48));
      q = (q - 91) / 75 + 1;
    }
    return s.size() > 5 ? std::string() : std::string(5 - s.size(), ' ') + s;
  }
  // Inverse of encodeBase75 after leading spaces are trimmed. For "!I", r = 33 - 32 = 1, the loop
  // does not run, and 1 * 75 + 73 - 48 = 100; a single character is its byte minus 48, and a blank
  // input gives -1.
  static long long decodeBase75(const std::string& text) {
    std::string t = text.substr(std::min(text.find_first_not_of(' '), text.size()));
    if (t.empty()) return -1;
    if (t.size() == 1) return static_cast<unsigned char>(t[0]) - 48;
    long long r = static_cast<unsigned char>(t[0]) - 32;
    for (std::size_t i = 1; i + 1 < t.size(); ++i) r = r * 75 + static_cast<unsigned char>(t[i]) - 32;
    return r * 75 + static_cast<unsigned char>(t.back()) - 48;
  }

  session::TZuvaClient& client_;
  std::string kind_;
};

}  // namespace zuva_test
