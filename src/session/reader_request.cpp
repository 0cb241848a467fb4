/*
 * Builds and parses the "&name=value" strings of reader requests, escaping "%" and "&" on the way
 * out and decoding "%XX" on the way in. reader_request sends request 38 and returns the reply,
 * which reader_succeeded, reader_outcome and loan_slip_values then read through reader_value.
 * Texts that may carry a secret are wiped with forget_secret once they have been handed over.
 */
#include "session/reader_request.h"

#include <cstdio>
#include <cstring>

#include "platform/codepage.h"

namespace session {

using platform::literals::operator""_cp;

namespace {

int hexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::string reader_pair(const std::string& name, const std::string& value) {
  std::string out = "&" + name + "=";
  out.reserve(out.size() + value.size() + 8);
  // "%" first, then "&": the "%" of a written "%26" is never written again.
  for (char c : value) {
    if (c == '%') out += "%25";
    else if (c == '&') out += "%26";
    else out += c;
  }
  return out;
}

std::string reader_value(const std::string& reply, const std::string& name) {
  const std::string tag = "&" + name + "=";
  const std::size_t at = reply.find(tag);
  if (at == std::string::npos) return {};
  std::size_t i = at + tag.size();
  std::size_t end = i;
  while (end < reply.size() && reply[end] != '&' && reply[end] != '\0') ++end;
  std::string out;
  out.reserve(end - i);
  while (i < end) {
    const char c = reply[i];
    if (c != '%') {
      out += c;
      ++i;
      continue;
    }
    // For example, "ab%4" gives "ab@4": the lone "%" becomes "@" and the "4" is copied on its own.
    if (end - i < 3) {  // fewer than two characters follow
      out += '@';
      ++i;
      continue;
    }
    const int hi = hexDigit(static_cast<unsigned char>(reply[i + 1]));
    const int lo = hexDigit(static_cast<unsigned char>(reply[i + 2]));
    // "%41" gives 'A'; "%zz" gives a single "@" and consumes all three characters.
    out += hi < 0 || lo < 0 ? '@' : static_cast<char>(hi * 16 + lo);
    i += 3;
  }
  return out;
}

char reader_op(const std::string& command) {
  const std::string op = reader_value(command, "op");
  // A missing op, or one longer than a character, comes back as ' '.
  return op.size() == 1 ? op[0] : ' ';
}

// The '\0' test is needed because strchr would find the string's terminator and report '\0' as
// known.
bool reader_op_known(char op) { return op != '\0' && std::strchr("AHRrSUWw", op) != nullptr; }

std::string reader_request(TZuvaClient& client, const std::string& pairs) {
  client.ResetRequest();
  client.PutByte(38);
  std::string text = "&client=ZUVA_TCP" + pairs;
  client.PutString(text);
  // The request may hold a password, so the copy is wiped as soon as the client has taken it.
  forget_secret(text);
  client.Send();
  std::string reply = client.GetString();
  client.EnableKeepAlive();
  if (client.Broken()) {
    // On a broken connection the reply is overwritten and emptied before the error is reported.
    forget_secret(reply);
    // As every other request does, the connection's text goes to the owner's error routine.
    if (const ErrorCallback& report = client.GetErrorCallback()) report(client.ErrorText());
  }
  return reply;
}

bool reader_succeeded(const std::string& reply) { return reader_value(reply, "wynik") == "Z"; }

std::string reader_outcome(char op, const std::string& reply) {
  switch (op) {
    case 'R':
    case 'r':
      return "Zarezerwowano egzemplarz "_cp + reader_value(reply, "sn");
    case 'T':
      return reader_value(reply, "ok");
    case 'W':
    case 'w': {
      const std::string sn = reader_value(reply, "sn");
      return sn.empty() ? "Zamówienie zostało przyjęte"_cp : "Zarezerwowano egzemplarz "_cp + sn;
    }
    default:
      return "Operacja została wykonana"_cp;
  }
}

std::string slip_time_stamp(const std::tm& now) {
  char text[96];
  // Date and time run together with no separator, e.g. "20261215" + "01:02:03".
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d:%02d:%02d", now.tm_year + 1900, now.tm_mon + 1,
                now.tm_mday, now.tm_hour, now.tm_min, now.tm_sec);
  return text;
}

LoanSlip loan_slip_values(const std::string& card, const std::string& reply, const TZuvaRecord& copy,
                          const std::tm& now) {
  LoanSlip slip;
  slip.id = card;
  slip.karta = reader_value(reply, "bar");
  slip.nazwisko = reader_value(reply, "nazwisko");
  slip.sn = reader_value(reply, "sn");
  slip.sygnatura = copy.item(4);
  slip.opis = copy.item(14);
  slip.stamp = slip_time_stamp(now);
  return slip;
}

void forget_secret(std::string& text) {
  // Writing through volatile keeps the zeroing from being dropped as a dead store before clear().
  volatile char* p = text.data();
  for (std::size_t i = 0; i < text.size(); ++i) p[i] = 0;
  text.clear();
}

}  // namespace session
