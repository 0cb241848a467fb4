#pragma once
// Reader services on the catalogue connection: request 38 carries "&client=ZUVA_TCP" and pairs
// "&name=value", and the server answers one string of such pairs. The texts hold readers' names,
// cards and passwords: nothing here writes them anywhere.
#include <ctime>
#include <string>

#include "session/tcp_client.h"

namespace session {

// One pair: "&" + name + "=" + the value with every "%" written "%25" and then every "&" "%26".
std::string reader_pair(const std::string& name, const std::string& value);

// The decoded value of the first pair "&name=" of a reply (letter case counts); empty when there
// is none. "%" and two hexadecimal digits give that character; "%" and two other characters give
// "@" for all three; a "%" with fewer than two characters behind it gives "@" for itself.
std::string reader_value(const std::string& reply, const std::string& name);

// The operation letter of a command (its op value); a blank when the value is not one character.
char reader_op(const std::string& command);
// The letters a server's command may carry into the identification dialog (A, H, R, r, S, U, W, w).
bool reader_op_known(char op);

// Request 38 with "&client=ZUVA_TCP" + pairs; the reply string, empty when the connection is broken
// (before, during or after the request), whose text then goes to the client's error callback.
// A reply of 50000 bytes or more breaks the connection.
std::string reader_request(TZuvaClient& client, const std::string& pairs);

// True when the reply says the operation succeeded (wynik "Z").
bool reader_succeeded(const std::string& reply);

// The text shown after a successful command, by the command's op letter.
std::string reader_outcome(char op, const std::string& reply);

// The values of a loan slip, in the order the slip printer takes them.
struct LoanSlip {
  std::string id;         // the reader's card number
  std::string karta;      // the reader's barcode from the reply
  std::string nazwisko;   // the reader's name from the reply
  std::string sn;         // the copy's inventory number
  std::string sygnatura;  // the copy's call number (item 4 of its inventory entry)
  std::string opis;       // the copy's description (item 14)
  std::string stamp;      // YYYYMMDD followed directly by HH:MM:SS
};
// The slip of a reservation: the card, the reservation's reply, the copy's inventory entry and the
// moment (local time) the slip is made.
LoanSlip loan_slip_values(const std::string& card, const std::string& reply, const TZuvaRecord& copy,
                          const std::tm& now);
// The time stamp of a moment: "20261215" + "01:02:03".
std::string slip_time_stamp(const std::tm& now);

// Overwrites a text that held a secret and empties it.
void forget_secret(std::string& text);

}  // namespace session
