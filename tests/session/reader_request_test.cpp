// Reader-service texts: the pair encoding, the reply-value decoding, the op letter, the outcome
// messages and the loan-slip values; and request 38 itself against the test catalogue server.
#include "session/reader_request.h"

#include <QFileInfo>
#include <gtest/gtest.h>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Puts the readers file in the "demo" directory beside the test server program named by
// ZUVA_TEST_SERVER; each server test below passes it with "--readers".
std::string readersFile() {
  return QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/demo/readers.txt";
}

}  // namespace

// "%" is escaped before "&", so a typed "%26" goes out as "%2526" and decodes back to "%26" rather
// than to "&". Each pair starts with "&", and an empty value still gives "name=".
TEST(ReaderTexts, PairsEscapePercentThenAmpersand) {
  struct Case {
    const char* name;
    std::string value, pair;
  } cases[] = {
      {"nazwisko", "Kowalski", "&nazwisko=Kowalski"},
      {"nazwisko", "Kot & Syn", "&nazwisko=Kot %26 Syn"},
      {"haslo", "50%", "&haslo=50%25"},
      {"haslo", "%26", "&haslo=%2526"},  // a "%26" typed stays itself on the far side
      {"bar", "", "&bar="},
  };
  for (const Case& c : cases) EXPECT_EQ(reader_pair(c.name, c.value), c.pair) << c.value;
}

// A name matches only right after "&" and with its exact letter case, and the first pair of that
// name wins. So "ba" never matches "a", and a reply without a leading "&" yields "". A bad escape
// becomes "@". A lone "%", or one followed by a single character, uses up only the "%". Two
// characters that are not a hex pair are used up with it, as "%zz" and "%4z" show. The value also
// ends at an embedded NUL.
TEST(ReaderTexts, ReplyValuesAreDecoded) {
  struct Case {
    std::string reply;
    const char* name;
    std::string value;
  } cases[] = {
      {"&wynik=Z&karta=C01", "karta", "C01"},
      {"&nazwisko=Kot %26 Syn&x=1", "nazwisko", "Kot & Syn"},
      {"&a=%41%e6%25", "a", "A\xe6%"},
      {"&a=x%", "a", "x@"},          // a lone "%" at the end
      {"&a=x%4", "a", "x@4"},        // one character after "%": only the "%" is taken
      {"&a=%zzb", "a", "@b"},        // not hexadecimal: "@" for all three
      {"&a=%4z&b=2", "a", "@"},
      {"&Wynik=Z", "wynik", ""},     // letter case of names counts
      {"&a=1&a=2", "a", "1"},        // the first pair of a name wins
      {"&ba=1&a=2", "a", "2"},
      {std::string("&a=1\0b", 6), "a", "1"},
      {"&a=1", "b", ""},
      {"a=1", "a", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(reader_value(c.reply, c.name), c.value) << c.reply;
}

// reader_op finds "&op=" anywhere in the command and decodes its value. Only a value of exactly
// one character gives a letter: "%48" gives 'H', and an empty or longer value gives a space.
// reader_op_known accepts only some of the letters read: 'T' and 'x' are read but not known.
TEST(ReaderTexts, TheOpLetterAndWhichLettersACommandMayCarry) {
  struct Case {
    const char* command;
    char op;
    bool known;
  } cases[] = {
      {"&op=A", 'A', true},      {"&op=r&sn=1", 'r', true}, {"&sn=1&op=W", 'W', true},
      {"&op=AB", ' ', false},    {"&sn=1", ' ', false},     {"&op=", ' ', false},
      {"&op=T&sn=1", 'T', false}, {"&op=x", 'x', false},    {"&op=%48", 'H', true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(reader_op(c.command), c.op) << c.command;
    EXPECT_EQ(reader_op_known(reader_op(c.command)), c.known) << c.command;
  }
}

// R and r name the reserved copy from "sn". W and w do the same when "sn" is non-empty, and
// otherwise report an accepted order. T shows the decoded "ok" value. H, S and U give the general
// message. reader_succeeded needs "wynik" to be exactly "Z".
TEST(ReaderTexts, TheOutcomeOfEachOp) {
  struct Case {
    char op;
    const char* reply;
    std::string shown;
  } cases[] = {
      {'R', "&wynik=Z&sn=000100", "Zarezerwowano egzemplarz 000100"},
      {'r', "&wynik=Z&sn=7", "Zarezerwowano egzemplarz 7"},
      {'W', "&wynik=Z", "Zamówienie zostało przyjęte"_cp},
      {'w', "&wynik=Z&sn=", "Zamówienie zostało przyjęte"_cp},
      {'W', "&wynik=Z&sn=000103", "Zarezerwowano egzemplarz 000103"},
      {'T', "&wynik=Z&ok=Przed%26lu%25one", "Przed&lu%one"},
      {'H', "&wynik=Z&sn=1", "Operacja została wykonana"_cp},
      {'S', "&wynik=Z", "Operacja została wykonana"_cp},
      {'U', "&wynik=Z", "Operacja została wykonana"_cp},
  };
  for (const Case& c : cases) EXPECT_EQ(reader_outcome(c.op, c.reply), c.shown) << c.op << c.reply;
  EXPECT_TRUE(reader_succeeded("&wynik=Z"));
  EXPECT_FALSE(reader_succeeded("&wynik=ZZ"));
  EXPECT_FALSE(reader_succeeded(""));
}

// The copy's fourth item gives sygnatura and its fourteenth gives opis. The card number comes from
// the reply's "bar" pair, and sn from the reply, not from the copy.
TEST(ReaderTexts, LoanSlipValuesComeFromTheReplyTheCopyAndTheClock) {
  TZuvaRecord copy;
  copy.code = 6;
  copy.items = {"000100", "A1", "000100", "II-1000", "", "", "", "", "", "", "", "", "", "Pan Tadeusz"};
  std::tm now{};
  now.tm_year = 2026 - 1900;
  now.tm_mon = 0;
  now.tm_mday = 5;
  now.tm_hour = 7;
  now.tm_min = 8;
  now.tm_sec = 9;
  const LoanSlip s =
      loan_slip_values("C0001", "&wynik=Z&sn=000100&bar=2000000001&nazwisko=Kot %26 Syn", copy, now);
  EXPECT_EQ(s.id, "C0001");
  EXPECT_EQ(s.karta, "2000000001");
  EXPECT_EQ(s.nazwisko, "Kot & Syn");
  EXPECT_EQ(s.sn, "000100");
  EXPECT_EQ(s.sygnatura, "II-1000");
  EXPECT_EQ(s.opis, "Pan Tadeusz");
  // The stamp joins a four-digit year with a two-digit month, day and hour, then adds
  // ":minutes:seconds". tm_year counts from 1900 and tm_mon from zero, so tm_mon 0 shows as "01".
  EXPECT_EQ(s.stamp, "2026010507:08:09");
  // Last month, day, hour, minute and second, to check each two-digit field at its top value.
  now.tm_mon = 11;
  now.tm_mday = 31;
  now.tm_hour = 23;
  now.tm_min = 59;
  now.tm_sec = 59;
  EXPECT_EQ(slip_time_stamp(now), "2026123123:59:59");
}

// The request as the server sees it (its trace, passwords masked) and the reply as decoded.
TEST(ReaderRequest, TheServerGetsTheEscapedPairsAndTheReplyIsOneString) {
  TestServer server({"--readers", readersFile()});
  ASSERT_TRUE(server.started());
  // No error callback is given here; the broken-connection test below passes one to count reports.
  TZuvaClient client("127.0.0.1", server.port(), {}, zuva_test::serverWaits());
  ASSERT_FALSE(client.Broken());

  // Holds "&" and ",", so the trace check below sees the escaped "%26" as it reached the server.
  const std::string name = "Wiśniewska & Syn, Zofia"_cp;
  std::string reply = reader_request(
      client, reader_pair("op", "A") + reader_pair("nazwisko", name) + reader_pair("haslo", "zofia%3"));
  EXPECT_TRUE(reader_succeeded(reply)) << reply;
  EXPECT_EQ(reader_value(reply, "karta"), "C0003");
  EXPECT_EQ(reader_value(reply, "nazwisko"), name);

  reply = reader_request(client, reader_pair("op", "A") + reader_pair("bar", "2000000001") +
                                     reader_pair("haslo", "zle"));
  EXPECT_FALSE(reader_succeeded(reply));
  EXPECT_EQ(reader_value(reply, "err"), "Błędne hasło"_cp);
  EXPECT_FALSE(client.Broken());

  // The trace shows request 38 with "&client=ZUVA_TCP" put before the caller's pairs and each
  // password masked as "***". The search for "zofia" checks that no part of the password shows in
  // the trace.
  const std::string trace = server.trace();
  EXPECT_EQ(zuva_test::countLines(
                trace, "38 &client=ZUVA_TCP&op=A&nazwisko=Wiśniewska %26 Syn, Zofia&haslo=***"), 1)
      << trace;
  EXPECT_EQ(zuva_test::countLines(trace, "38 &client=ZUVA_TCP&op=A&bar=2000000001&haslo=***"), 1);
  EXPECT_EQ(trace.find("zofia"), std::string::npos);
}

// The empty reply of a broken connection comes with the connection's text, handed to the error
// callback once per request, as the other requests hand it.
TEST(ReaderRequest, ABrokenConnectionGivesTheEmptyReplyAndReportsItsText) {
  // "--close-mid-reply 38:3" has the server drop the connection after 3 bytes of its reply to
  // request 38.
  TestServer server({"--readers", readersFile(), "--close-mid-reply", "38:3"});
  ASSERT_TRUE(server.started());
  std::vector<std::string> reported;
  TZuvaClient client("127.0.0.1", server.port(), [&](const std::string& t) { reported.push_back(t); },
                     zuva_test::serverWaits());
  ASSERT_FALSE(client.Broken());
  EXPECT_EQ(reader_request(client, reader_pair("op", "A") + reader_pair("bar", "2000000001") +
                                       reader_pair("haslo", "anna01")),
            "");
  EXPECT_TRUE(client.Broken());
  ASSERT_FALSE(client.ErrorText().empty());
  EXPECT_EQ(reported, std::vector<std::string>{client.ErrorText()});
  // Once broken, a further request returns "" at once, yet the error text is still reported a
  // second time.
  EXPECT_EQ(reader_request(client, reader_pair("op", "A")), "");  // and nothing more is sent
  EXPECT_EQ(reported, std::vector<std::string>(2, client.ErrorText()));
  EXPECT_NE(server.trace().find("38: closed after 3 of"), std::string::npos) << server.trace();
}

// The test server serves a card's account lists only on a connection where the card was
// identified with its password.
TEST(ReaderRequest, AccountListsNeedTheCardIdentifiedOnTheConnection) {
  TestServer server({"--readers", readersFile()});
  ASSERT_TRUE(server.started());
  TZuvaClient client("127.0.0.1", server.port(), {}, zuva_test::serverWaits());
  TZuvaClient other("127.0.0.1", server.port(), {}, zuva_test::serverWaits());
  // Before the card is identified, a code-15 seek for " C0001" gets nothing. After op A with its
  // bar and password, item 9 holds a title. A second connection, or another card's key, still gets
  // nothing.
  EXPECT_EQ(client.Seek(15, 0, 1, " C0001", ""), nullptr);
  reader_request(client, reader_pair("op", "A") + reader_pair("bar", "2000000001") + reader_pair("haslo", "anna01"));
  ZuvaRecordPtr order = client.Seek(15, 0, 1, " C0001", "");
  ASSERT_NE(order, nullptr);
  EXPECT_NE(order->item(9).find("Balladyna"), std::string::npos) << order->item(9);
  EXPECT_EQ(other.Seek(15, 0, 1, " C0001", ""), nullptr);
  EXPECT_EQ(client.Seek(15, 0, 1, " C0002", ""), nullptr);
  EXPECT_FALSE(client.Broken() || other.Broken());
}
