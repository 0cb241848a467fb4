/*
 * Checks Z3950Client against a scripted target. ClientTest builds the client on a ScriptedFactory
 * over target, whose answers deque supplies the BER responses in order and whose requests list
 * keeps each request the client sent, as decoded elements. A test queues the response PDUs, drives
 * the client, then inspects requests by APDU tag (20 Init, 22 search, 24 present, 35 scan). The
 * cases cover connecting, searching, fetching records a window at a time, position keys, scan, the
 * SearchZ3950 flow, and the exchange log BerTransport writes.
 */
#include "retrieval/z3950_client.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <climits>
#include <deque>
#include <fstream>
#include <sys/stat.h>

#include "common/scripted_z3950.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/ber_test_support.h"
#include "retrieval/exchange_log.h"
#include "retrieval/z3950_query.h"
#include "retrieval/z3950_search.h"

using namespace platform::literals;
using namespace retrieval;
using zuva_test::hex;

namespace {

// Primitive and constructed context-class elements; nested cons calls build the response trees
// below.
std::string ctx(int tag, std::string_view v) { return Encode(kContext, false, tag, v); }
std::string cons(int tag, std::string_view v) { return Encode(kContext, true, tag, v); }

// An Init response (tag 21) holding protocolVersion (3), options (4) and result (12); a test can
// pass other option bytes to see which options the client keeps.
std::string initResponse(const char* options = "00 E9 A2") {
  return cons(21, ctx(3, hex("00 E0")) + ctx(4, hex(options)) + ctx(12, hex("01")));
}
// A search response (23) holding resultCount, numberOfRecordsReturned 0 and searchStatus true.
std::string searchResponse(int32_t count) {
  return cons(23, ctx(23, IntToBer(count)) + ctx(24, hex("00")) + ctx(22, hex("01")));
}
// The position n follows "nam" so each fetched record can be told apart. The stated length 26 is
// exact only for one-digit n (8 + 1 + 17 + 1).
std::string marcRecord(int n) { return "00026nam" + std::to_string(n) + std::string(17, ' ') + "\x1D"; }
// A presentResponse of records; an empty text stands for a surrogate diagnostic.
std::string presentResponse(const std::vector<std::string>& records) {
  // Each entry is a NamePlusRecord for database Default. A record is an EXTERNAL carrying the MARC
  // syntax OID and the text as octets; a surrogate diagnostic goes under tag 2.
  // numberOfRecordsReturned equals the number of entries, and presentStatus is 0.
  std::string list;
  for (const std::string& r : records) {
    std::string rec = r.empty()
        ? cons(2, Encode(kUniversal, true, 16, Encode(kUniversal, false, 6, hex("2A"))))
        : cons(1, Encode(kUniversal, true, 8,
                         Encode(kUniversal, false, 6, EncodeOid("1.2.840.10003.5.10")) + ctx(1, r)));
    list += Encode(kUniversal, true, 16, ctx(0, "Default") + cons(1, rec));
  }
  return cons(25, ctx(24, IntToBer(int32_t(records.size()))) + ctx(27, hex("00")) + cons(28, list));
}

using zuva_test::ScriptedTransport;
using zuva_test::Target;

class ClientTest : public ::testing::Test {
 protected:
  // target is declared before client, so it is built first and can be handed to the factory.
  ClientTest()
      : client(zuva_test::ScriptedFactory(target)) {}

  // Connects and searches a result set of count records.
  void searchOf(int32_t count) {
    target.answers = {initResponse(), searchResponse(count)};
    ASSERT_TRUE(client.Connect("host", 210, "", ""));
    ASSERT_EQ(client.Search("Default", EncodeTerm("kot", {4}), 7, 7), "");
    // Clearing requests here leaves presents() seeing only what follows the search.
    target.requests.clear();
  }
  // start and count of each present request sent since the search.
  std::vector<std::pair<int, int>> presents() const {
    std::vector<std::pair<int, int>> out;
    for (const DataElement& r : target.requests)
      if (r.tag == 24) out.push_back({BerToInt(r.child(30)->value), BerToInt(r.child(29)->value)});
    return out;
  }
  std::vector<std::string> records(int from, int n) {
    std::vector<std::string> out;
    // The texts the client should return for positions from to from + n - 1.
    for (int i = 0; i < n; ++i) out.push_back(marcRecord(from + i));
    return out;
  }

  // The client's own messages go to the plain message dialog as they stand.
  std::vector<std::string> messages;
  platform::ScopedPlainMessageSink sink{[this](const std::string& m) { messages.push_back(m); }};
  Target target;
  Z3950Client client;
};

using P = std::vector<std::pair<int, int>>;

TEST_F(ClientTest, ConnectReportsFailureWithItsText) {
  // refuse makes the scripted connection fail, and its text becomes the client's error unchanged.
  target.refuse = "Nie można połączyć z serwerem"_cp;
  EXPECT_FALSE(client.Connect("nikt", 210, "", ""));
  EXPECT_EQ(client.error(), "Nie można połączyć z serwerem"_cp);

  target.refuse.clear();  // the target takes the connection but never answers the Init
  EXPECT_FALSE(client.Connect("host", 210, "jan", "x"));
  EXPECT_EQ(client.error(), "Brak odpowiedzi w zadanym czasie"_cp);
  // The Init request (20) was still sent even though no answer came.
  EXPECT_EQ(target.requests.at(0).tag, 20);

  target.answers = {cons(21, ctx(3, hex("00 E0")))};  // an initResponse without its options
  EXPECT_FALSE(client.Connect("host", 210, "", ""));
  EXPECT_EQ(client.error(), "Błędna struktura odpowiedzi"_cp);
}

TEST_F(ClientTest, ConnectSendsInitAndKeepsTheTargetsOptions) {
  target.answers = {initResponse("00 E8 A2")};
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  // Child 7 is idAuthentication, which is left out when there is no user.
  EXPECT_FALSE(target.requests.at(0).child(7));  // no user: no identification
  EXPECT_TRUE(client.options().test(kOptSearch));
  EXPECT_FALSE(client.options().test(kOptScan));
  EXPECT_EQ(client.error(), "");
  // A new connection for every search: the old options do not survive a failed one.
  target.answers = {cons(48, "")};
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  EXPECT_TRUE(client.options().none());
  EXPECT_EQ(target.connects, 2);
}

TEST_F(ClientTest, SearchResultsAndFailures) {
  searchOf(12);
  EXPECT_EQ(client.count(), 12);
  // Keys are positions in the result set as decimal text, 1 through count.
  EXPECT_EQ(client.FirstKey(), "1");
  EXPECT_EQ(client.LastKey(), "12");

  // searchStatus false with a diagnostic: its text comes back after "Błąd - ", and count and keys
  // are reset.
  target.answers = {cons(23, ctx(23, IntToBer(0)) + ctx(24, hex("01")) + ctx(22, hex("00")) +
                             cons(130, Encode(kUniversal, false, 26, "Unsupported use")))};
  EXPECT_EQ(client.Search("Default", EncodeTerm("x", {9999}), 7, 7), "Błąd - Unsupported use"_cp);
  EXPECT_EQ(client.count(), 0);
  EXPECT_EQ(client.FirstKey(), "");
  EXPECT_EQ(client.LastKey(), "");

  searchOf(5);
  // No answer is queued, so the exchange breaks.
  EXPECT_EQ(client.Search("Default", EncodeTerm("x", {4}), 7, 7), "Przerwane połączenie"_cp);
  EXPECT_EQ(client.count(), 5);  // a broken exchange changes nothing

  // A search response with only resultCount is malformed, and count drops to 0.
  target.answers = {initResponse(), cons(23, ctx(23, IntToBer(5)))};
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  EXPECT_EQ(client.Search("Default", EncodeTerm("x", {4}), 7, 7), "Błędna struktura odpowiedzi"_cp);
  EXPECT_EQ(client.count(), 0);
}

// The search both programs run: the text the user is shown for each way it ends.
TEST_F(ClientTest, TheSearchFlowSaysHowItEnded) {
  const std::string refused = "Błąd połączenia z serwisem Z39.50"_cp;
  struct Case {
    const char* what;
    std::string refuse;
    std::deque<std::string> answers;
    bool connected;
    std::string error;
  } cases[] = {
      {"hits", "", {initResponse(), searchResponse(3)}, true, ""},
      {"a refused connection, with its reason", "Nie można połączyć z serwerem"_cp, {}, false,
       refused + "\nNie można połączyć z serwerem"_cp},
      {"an unanswered Init", "", {}, false, refused + "\nBrak odpowiedzi w zadanym czasie"_cp},
      {"a refused search: the target's text alone", "",
       {initResponse(), cons(23, ctx(23, IntToBer(0)) + ctx(24, hex("01")) + ctx(22, hex("00")) +
                                     cons(130, Encode(kUniversal, false, 26, "Unsupported use")))},
       true, "Błąd - Unsupported use"_cp},
      {"a search left unanswered", "", {initResponse()}, true,
       "Przerwane połączenie\nBrak odpowiedzi w zadanym czasie"_cp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    target.refuse = c.refuse;
    target.answers = c.answers;
    target.requests.clear();
    // error starts non-empty, which shows that SearchZ3950 overwrites it in every case, with an
    // empty text on success.
    std::string error = "an earlier search's text";
    EXPECT_EQ(SearchZ3950(client, {"host", 210, "jan", "x", "Default"}, EncodeTerm("kot", {4}), error), c.connected);
    EXPECT_EQ(error, c.error);
    if (c.connected) {
      // requests[0] is the Init, so the searchRequest comes second.
      EXPECT_EQ(target.requests.at(1).tag, 22);  // the searchRequest
    }
  }
}

TEST_F(ClientTest, RecordsAreFetchedAWindowAtATime) {
  searchOf(3);
  target.answers = {presentResponse(records(1, 3))};
  // A miss sends one present and keeps every record it returns, so record(3) is already held.
  EXPECT_EQ(client.FetchRecord(1), marcRecord(1));
  EXPECT_EQ(client.record(3), marcRecord(3));
  EXPECT_EQ(presents(), (P{{1, 3}}));
  EXPECT_EQ(client.FetchRecord(2), marcRecord(2));  // held: nothing more is sent
  EXPECT_EQ(presents(), (P{{1, 3}}));

  searchOf(30);
  target.answers = {presentResponse(records(3, 7)), presentResponse(records(10, 8))};
  client.Present(3, 7);
  EXPECT_EQ(client.FetchRecord(10), marcRecord(10));
  EXPECT_EQ(presents(), (P{{3, 7}, {10, 8}}));
  EXPECT_FALSE(client.fetched(18));

  // Held records at the far end of the window are not asked for again.
  target.answers = {presentResponse(records(19, 7))};
  client.Present(19, 7);
  target.answers = {presentResponse(records(26, 1))};
  // Only position 26 is needed from the single record queued.
  client.FetchRecord(26);  // window 19..33 clipped to 30; 19..25 held
  // 26..30 is 5 records: the request starts after the held 19..25 and stops at the result set's
  // end.
  EXPECT_EQ(presents().back(), (std::pair{26, 5}));
}

TEST_F(ClientTest, PresentEdgeCases) {
  searchOf(0);
  EXPECT_EQ(client.FetchRecord(1), "");
  EXPECT_EQ(client.FetchRecord(0), "");
  EXPECT_TRUE(presents().empty());  // an empty result set sends no Present

  searchOf(3);
  // Five entries come back for a three-record set; the empty text becomes a surrogate diagnostic.
  target.answers = {presentResponse({marcRecord(1), "", marcRecord(3), marcRecord(4), marcRecord(5)})};
  client.FetchRecord(1);
  EXPECT_EQ(client.record(2), "00000");  // a surrogate counts as fetched
  EXPECT_FALSE(client.fetched(4));       // nothing beyond the result set is kept
  client.FetchRecord(2);
  EXPECT_EQ(presents().size(), 1u);

  searchOf(20);
  // A present response with a diagnostic and no records list is malformed: the record stays empty
  // and one message is shown.
  target.answers = {cons(25, ctx(24, hex("01")) + cons(130, Encode(kUniversal, false, 26, "x")))};
  EXPECT_EQ(client.FetchRecord(10), "");
  EXPECT_EQ(messages, (std::vector<std::string>{"Błędna struktura odpowiedzi"_cp}));
  messages.clear();
  // The target stops answering: the positions stay empty, and that is said once for the
  // connection, not once per record.
  EXPECT_EQ(client.FetchRecord(10), "");
  EXPECT_EQ(messages, (std::vector<std::string>{"Rekordy nie zostały pobrane: Brak odpowiedzi w zadanym czasie"_cp}));
  messages.clear();
  EXPECT_EQ(client.FetchRecord(11), "");
  EXPECT_TRUE(messages.empty());
  // After the timeout the client is unusable, which is why the fetch of 11 says nothing.
  EXPECT_FALSE(client.usable());
  EXPECT_FALSE(client.fetched(10));
}

TEST_F(ClientTest, HugeHitCountStaysSparse) {
  // With count INT32_MAX the window for the last position is moved back to end there: start
  // INT32_MAX - 7, 8 records. records(0, 8) makes its last entry marcRecord(7).
  searchOf(INT32_MAX);
  EXPECT_EQ(client.LastKey(), "2147483647");
  // There is no key after the last position.
  EXPECT_EQ(client.NextKey("2147483647"), "");
  target.answers = {presentResponse(records(0, 8))};
  EXPECT_EQ(client.FetchRecord(INT32_MAX), marcRecord(7));
  EXPECT_EQ(presents(), (P{{INT32_MAX - 7, 8}}));
}

TEST_F(ClientTest, Keys) {
  searchOf(5);
  const std::pair<const char*, const char*> next[] = {
      {"1", "2"}, {"4", "5"}, {"5", ""}, {"", ""}, {"x", ""}, {"0", "1"}, {"99999999999", ""}};
  for (auto [k, n] : next) EXPECT_EQ(client.NextKey(k), n) << k;
  const std::pair<const char*, const char*> prior[] = {
      {"2", "1"}, {"5", "4"}, {"1", ""}, {"", ""}, {"-3", ""}, {"2x", ""}};
  for (auto [k, p] : prior) EXPECT_EQ(client.PriorKey(k), p) << k;
}

TEST_F(ClientTest, Scan) {
  target.answers = {initResponse(),
                    cons(36, ctx(4, hex("05")) + ctx(5, hex("01")) +
                                 cons(7, cons(1, cons(1, ctx(45, "Kowalski")))))};
  ASSERT_TRUE(client.Connect("host", 210, "", ""));
  const std::string apt = EncodeAttributesPlusTerm("Kow", *PrefixAttributes('@'));
  // terms starts non-empty to show that Scan replaces it.
  std::vector<std::string> terms{"stare"};
  EXPECT_EQ(client.Scan("Default", apt, 20, terms), "");
  EXPECT_EQ(terms, (std::vector<std::string>{"Kowalski"}));
  const DataElement& request = target.requests.back();
  EXPECT_EQ(request.tag, 35);
  // Child 102 holds the attributes plus term, and child 6 the number of terms asked for.
  EXPECT_EQ(request.child(102)->child(45)->value, "Kow");
  EXPECT_EQ(BerToInt(request.child(6)->value), 20);

  // With no answer left, Scan returns the failure text and empties terms.
  EXPECT_EQ(client.Scan("Default", apt, 20, terms), "Przerwane połączenie"_cp);
  EXPECT_TRUE(terms.empty());
}

// The exchange log over a byte connection: each request, then each response, as raw bytes.
TEST(Z3950Log, HoldsTheExchangeWithThePasswordMasked) {
  QTemporaryDir dir;
  const std::string log = dir.path().toStdString() + "/Z3950.log";
  const std::string answer = initResponse();
  // The stream is owned by the transport the factory builds; the raw pointer is kept only to read
  // what was written.
  auto* stream = new zuva_test::CannedStream(answer);
  Z3950Client client([&](const std::string&, int, std::string&) {
    return std::make_unique<BerTransport>(std::unique_ptr<ByteStream>(stream), BerLimits{}, log);
  });
  ASSERT_TRUE(client.Connect("host", 210, "jan", "tajne"));

  std::ifstream in(log, std::ios::binary);
  const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The log holds the Init request's log_copy, with the password masked, followed by the response
  // bytes as received.
  EXPECT_EQ(logged, EncodeInitRequest("jan", "tajne").log_copy + answer);
  // The masked copy keeps the size, so the log is exactly the bytes sent plus the bytes received.
  EXPECT_EQ(logged.size(), stream->written.size() + answer.size());
  EXPECT_EQ(logged.find("tajne"), std::string::npos);
  EXPECT_NE(stream->written.find("tajne"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // created readable by its owner only

  // A log file that is already there keeps the mode its owner gave it.
  ASSERT_EQ(::chmod(log.c_str(), 0644), 0);
  EXPECT_TRUE(AppendToLog(log, "abc"));
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // AppendToLog adds to the end of the file rather than replacing it.
  EXPECT_EQ(std::size_t(st.st_size), logged.size() + 3);
}

TEST(Z3950Log, FailuresBreakTheConnection) {
  // No log named: nothing is written anywhere and the exchange goes on.
  {
    BerTransport quiet(std::make_unique<zuva_test::CannedStream>(initResponse()));
    EXPECT_TRUE(quiet.SendPdu("x", "x"));
    EXPECT_TRUE(quiet.ReceivePdu());
  }

  QTemporaryDir dir;
  // The brak directory does not exist inside the temporary directory, so writing the log fails on
  // the first send.
  const std::string log = dir.path().toStdString() + "/brak/Z3950.log";
  BerTransport t(std::make_unique<zuva_test::CannedStream>(initResponse()), BerLimits{}, log);
  EXPECT_FALSE(t.SendPdu("x", "x"));
  EXPECT_TRUE(t.broken());
  EXPECT_EQ(t.error(), "Błąd zapisu pliku protokołu Z39.50: "_cp + log);
  EXPECT_FALSE(t.ReceivePdu());  // broken for good

  auto stream = std::make_unique<zuva_test::CannedStream>("");
  // A stream that refuses writes makes SendPdu fail with the stream's own error text.
  stream->refuseWrites = true;
  BerTransport refused(std::move(stream));
  EXPECT_FALSE(refused.SendPdu("x", "x"));
  EXPECT_EQ(refused.error(), "zapis odrzucony");

  // A response over the size limit breaks the connection as a broken peer.
  BerTransport big(std::make_unique<zuva_test::CannedStream>(hex("B9 84 00 02 00 00")));
  EXPECT_FALSE(big.ReceivePdu());
  EXPECT_TRUE(big.broken());
  EXPECT_EQ(big.error(), "Błędna struktura odpowiedzi"_cp);
}

}  // namespace
