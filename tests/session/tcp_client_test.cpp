// TZuvaClient against the test catalogue server: login, scrambling, the request catalogue, the
// keep-alive and the faults of a server that misbehaves.
#include "session/tcp_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

#include "common/file_size_limit.h"
#include "common/silent_relay.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

ConnectionWaits testWaits(int keepAliveMs = 0) {
  ConnectionWaits w;
  w.connectMs = 5000;
  w.ioMs = 2000;
  w.stepMs = 100;
  w.waitFactor = 10;  // a reply may take 10 s here
  w.keepAliveMs = keepAliveMs;
  return w;
}

// Processes events until cond holds or the deadline passes.
bool waitUntil(const std::function<bool()>& cond, int ms = 15000) {
  QElapsedTimer t;
  t.start();
  while (!cond()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

int countLines(const std::string& trace, const std::string& start) {
  int n = 0;
  std::size_t at = 0;
  while (at < trace.size()) {
    std::size_t nl = trace.find('\n', at);
    if (nl == std::string::npos) nl = trace.size();
    if (trace.compare(at, start.size(), start) == 0) ++n;
    at = nl + 1;
  }
  return n;
}

std::string readFile(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  return f.readAll().toStdString();
}

void writeFile(const QString& path, const std::string& data) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(data.data(), static_cast<qint64>(data.size()));
}

// One connection to a fresh server, collecting what reaches the error callback.
struct Fixture {
  explicit Fixture(const std::vector<std::string>& args = {}, int keepAliveMs = 0,
                   ConnectionWaits waits = testWaits())
      : server(args) {
    waits.keepAliveMs = keepAliveMs;
    client = std::make_unique<TZuvaClient>(
        "127.0.0.1", server.port(), [this](const std::string& t) { errors.push_back(t); }, waits);
  }
  TestServer server;
  std::vector<std::string> errors;
  std::unique_ptr<TZuvaClient> client;
};

std::string allStringBytes() {
  std::string s;
  for (int b = 1; b < 256; ++b) s += static_cast<char>(b);
  return s;
}

std::string hexOf(const std::string& s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

}  // namespace

TEST(TZuvaClient, ConnectReadsTheInformationString) {
  Fixture f;
  ASSERT_TRUE(f.server.started());
  auto& c = *f.client;
  ASSERT_FALSE(c.Broken()) << c.ErrorText();
  EXPECT_EQ(c.InfoString().substr(0, 5), "ZUVA3");
  EXPECT_EQ(c.ServerInfo("wersja"), "2010.01.01");
  EXPECT_EQ(c.ServerInfo("formularze"), "A|Książka|B|Artykuł|"_cp);
  EXPECT_EQ(c.ServerInfo("edycja"), "1");
  EXPECT_EQ(c.ServerInfo("Edycja"), "");  // names compare exactly
  EXPECT_EQ(c.ServerInfo("brak"), "");
  EXPECT_NE(c.ServerInfo("struktura").find("{x={nam=Autor}{tab=21}{ind=5}{pre=A}}"), std::string::npos);
  EXPECT_TRUE(f.errors.empty());
  f.client.reset();  // the closing request goes out
  EXPECT_TRUE(waitUntil([&] { return f.server.trace().find("\n0\n") != std::string::npos; }));
}

TEST(TZuvaClient, MessageOfTheInformationStringReachesTheCallback) {
  Fixture f({"--message", "Serwer zostanie wyłączony o 18:00"});
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_EQ(f.errors[0], "Serwer zostanie wyłączony o 18:00"_cp);
}

TEST(TZuvaClient, ServerInfoTakesTheFirstOccurrenceUpToTheNextAmpersand) {
  // The client reads whatever the server sends; a repeated name is taken at its first place.
  Fixture f({"--message", "pierwszy&message=drugi"});
  EXPECT_EQ(f.client->ServerInfo("message"), "pierwszy");
  EXPECT_EQ(f.client->ServerInfo("struktura").substr(0, 6), "{blob=");
}

TEST(TZuvaClient, LoginAcceptedRefusedAndWithoutTheRight) {
  struct Row {
    std::string user, password, right, result;
    bool loggedIn, keyed;
  } rows[] = {
      {"anna", "Tajne-hasło1"_cp, "modyfikowanie", "", true, true},
      {"anna", "Tajne-hasło2"_cp, "modyfikowanie", "Błędne hasło"_cp, false, false},
      {"nikt", "x", "modyfikowanie", "Błędna nazwa użytkownika"_cp, false, false},
      {"jan", "Zażółć gęślą jaźń"_cp, "modyfikowanie", "Brak uprawnień"_cp, false, true},
      {"jan", "Zażółć gęślą jaźń"_cp, "", "", true, true},
  };
  for (const auto& r : rows) {
    Fixture f;
    auto& c = *f.client;
    EXPECT_EQ(c.Login(r.user, r.password, r.right), r.result) << r.user;
    EXPECT_EQ(c.LoggedIn(), r.loggedIn) << r.user;
    EXPECT_EQ(!c.SessionKey().empty(), r.keyed) << r.user;
    EXPECT_FALSE(c.Broken()) << c.ErrorText();
    // The session goes on, scrambled when keyed, and the information string came again.
    EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");
    EXPECT_EQ(c.InfoString().substr(0, 5), "ZUVA3");
    if (r.loggedIn) {
      EXPECT_EQ(c.UserName(), r.user);
      EXPECT_EQ(c.Rights(), r.user == "anna" ? "modyfikowanie administrowanie" : "przeglądanie"_cp);
      EXPECT_EQ(c.Profile(), r.user == "anna" ? "Katalogowanie" : "");
    }
  }
}

TEST(TZuvaClient, LogoutDropsTheKeyAndLoginWorksAgain) {
  Fixture f;
  auto& c = *f.client;
  ASSERT_EQ(c.Login("ewa", "ewa-haslo", "modyfikowanie"), "");
  c.Logout();
  EXPECT_FALSE(c.LoggedIn());
  EXPECT_EQ(c.SessionKey(), "");
  EXPECT_EQ(c.Profile(), "");
  EXPECT_EQ(c.Challenge(), 0);
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");
  EXPECT_EQ(c.Login("ewa", "ewa-haslo", "modyfikowanie"), "");
  EXPECT_FALSE(c.Broken()) << c.ErrorText();
}

TEST(TZuvaClient, PasswordChangeUnderTheSessionKey) {
  Fixture f;
  auto& c = *f.client;
  ASSERT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  EXPECT_EQ(c.ChangePassword("Nowe-hasło-ąę"_cp), "");
  c.Logout();
  EXPECT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "Błędne hasło"_cp);
  EXPECT_EQ(c.Login("anna", "Nowe-hasło-ąę"_cp, "modyfikowanie"), "");
  // Logged out, the change goes with challenge 0 and the server refuses it.
  c.Logout();
  EXPECT_EQ(c.ChangePassword("x"), "Użytkownik nie jest zalogowany"_cp);
}

TEST(TZuvaClient, EveryByteSurvivesScrambledStringsAndChunks) {
  std::string rising = "5858", falling = "5858";
  for (int b = 1; b < 256; ++b) rising += hexOf(std::string(1, static_cast<char>(b)));
  for (int b = 255; b >= 1; --b) falling += hexOf(std::string(1, static_cast<char>(b)));
  const std::string keys[] = {rising, falling, "5858ff", "585801", "5858", "414243"};
  std::string file;
  for (int i = 0; i < 25000; ++i) file += static_cast<char>((i * 7 + i / 256) & 0xff);
  for (int b = 0; b < 256; ++b) file[static_cast<std::size_t>(b)] = static_cast<char>(b);
  QTemporaryDir dir;
  const QString up = dir.filePath("wszystkie.bin"), down = dir.filePath("pobrany.bin");
  writeFile(up, file);

  for (const auto& key : keys) {
    Fixture f({"--key", key});
    auto& c = *f.client;
    ASSERT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
    EXPECT_EQ(hexOf(c.SessionKey()), key);
    // A string of every non-zero byte goes out and comes back in an answer.
    const std::string all = allStringBytes();
    EXPECT_EQ(c.ProgramParameters(all), "Nieznany program \""_cp + all + "\"");

    std::vector<std::pair<std::int64_t, std::int64_t>> sent, received;
    EXPECT_EQ(c.ReplaceBlob("A2", "wszystkie", up.toStdString(),
                            [&](std::int64_t a, std::int64_t b) { sent.emplace_back(a, b); }),
              "");
    ASSERT_TRUE(c.GetBlob("A2", "wszystkie.bin", down.toStdString(),
                          [&](std::int64_t a, std::int64_t b) { received.emplace_back(a, b); }));
    EXPECT_EQ(readFile(down), file) << key;
    using P = std::pair<std::int64_t, std::int64_t>;
    EXPECT_EQ(sent, (std::vector<P>{{0, 25000}, {10000, 25000}, {20000, 25000}, {25000, 25000}}));
    EXPECT_EQ(received, (std::vector<P>{{10000, 25000}, {20000, 25000}, {25000, 25000}}));
    EXPECT_FALSE(c.Broken()) << c.ErrorText();
  }
}

TEST(TZuvaClient, TheTraceHoldsNoPasswordOrKey) {
  const std::string key = "5858713753"; // "XXq7S"
  Fixture f({"--key", key});
  auto& c = *f.client;
  ASSERT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  ASSERT_EQ(c.ChangePassword("Sekret-2"), "");
  c.Logout();
  const std::string trace = f.server.trace();
  EXPECT_NE(trace.find("129"), std::string::npos);
  for (const std::string secret : {"Tajne", "Sekret", "q7S"}) EXPECT_EQ(trace.find(secret), std::string::npos) << secret;
}

TEST(TZuvaClient, TableReportsComeAsReportFilesOrderedByYear) {
  Fixture f({"--more-reports"});
  auto& c = *f.client;
  QTemporaryDir dir;
  const QString file = dir.filePath("raport.tmp");
  ASSERT_TRUE(c.ReportWithParameters(10, "od|1600|do|1910|", file.toStdString()));
  const std::string text = readFile(file);
  const std::size_t end = text.find("\r\n[END]\r\n");
  ASSERT_NE(end, std::string::npos);
  EXPECT_EQ(text.rfind("[REPORT 1000 ", 0), 0u);  // the description comes first, without comments
  std::vector<std::string> lines;
  for (std::size_t b = end + 9, e; (e = text.find("\r\n", b)) != std::string::npos; b = e + 2)
    lines.push_back(text.substr(b, e - b));
  ASSERT_GT(lines.size(), 3u);
  // Ordered by year; a "*" closes each decade; an "&" inside a value is ESC "1".
  int previous = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t at = lines[i].find("&rok=");
    ASSERT_NE(at, std::string::npos) << lines[i];
    const int year = std::stoi(lines[i].substr(at + 5, 4));
    EXPECT_GE(year, std::max(previous, 1600));
    EXPECT_LE(year, 1910);
    if (i > 0) EXPECT_EQ(lines[i - 1][0] == '*', year / 10 != previous / 10) << lines[i - 1];
    previous = year;
  }
  EXPECT_EQ(lines.back()[0], '*');
  const std::string esc1 = "\x1b" "1";
  const auto line = [&](const std::string& id) {
    for (const std::string& l : lines)
      if (l.size() >= id.size() + 4 && l.compare(l.size() - id.size() - 4, std::string::npos, "&id=" + id) == 0) return l;
    return std::string();
  };
  EXPECT_NE(line("A95").find("&tytul=Mr. William Shakespeares Comedies, Histories, " + esc1 + " Tragedies&rok=1623"),
            std::string::npos);
  EXPECT_NE(line("A30").find("&wydawca=Harper " + esc1 + " Brothers&id="), std::string::npos);
}

TEST(TZuvaClient, EachRequestOfTheCatalogueIsAnsweredAndParsed) {
  Fixture f;
  auto& c = *f.client;
  QTemporaryDir dir;

  // Queries and the result set's index.
  auto set = c.SendQuery("\"Autor\" POCZĄTEK \"Sienkiewicz\""_cp);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->count(), 2);
  EXPECT_EQ(set->item(1), "1");
  EXPECT_EQ(set->item(2), "4");  // his three novels and the series "Trylogia"
  auto bad = c.SendQuery("\"Autor\" POCZĄTEK"_cp);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->count(), 1);
  EXPECT_EQ(bad->item(1), "Błąd składni zapytania"_cp);
  auto first = c.Seek(99, 1, 1, "", "");
  ASSERT_TRUE(first);
  EXPECT_EQ(first->code, 99);
  EXPECT_EQ(first->item(2), "A2");
  EXPECT_NE(first->item(3).find("Quo vadis"), std::string::npos);
  auto second = c.Next(99, 1, 1, first->item(1), "");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->item(2), "A3");
  EXPECT_FALSE(c.Next(99, 1, 1, c.Last(99, 1, 1, "")->item(1), ""));
  EXPECT_EQ(c.Prior(99, 1, 1, second->item(1), "")->item(2), "A2");

  // A tab listing: first, seek by typed text, find by key, last.
  auto a = c.Seek(21, 1, 5, "A", "");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->count(), 7);
  EXPECT_EQ(a->item(2) + a->item(3), "B1");  // Bralczyk comes first, Brückner second
  EXPECT_EQ(c.Next(21, 0, 5, a->item(1), "A")->item(6), "Brückner, Aleksander"_cp);
  auto lem = c.Seek(21, 1, 5, "A", "lem");
  ASSERT_TRUE(lem);
  EXPECT_EQ(lem->item(6), "Lem, Stanisław"_cp);
  auto again = c.Find(21, 2, 5, lem->item(1));
  ASSERT_TRUE(again);
  EXPECT_NE(again->item(7).find("Solaris"), std::string::npos);
  auto last = c.Last(21, 0, 5, "A");
  ASSERT_TRUE(last);
  EXPECT_EQ(last->item(6), "Żurowska, Łucja"_cp);
  EXPECT_FALSE(c.Next(21, 0, 5, last->item(1), "A"));
  EXPECT_FALSE(c.ReleaseCollection(std::stoi(set->item(1))));
  EXPECT_FALSE(c.Seek(99, 1, 1, "", ""));  // the set is gone

  // Reports into files.
  set = c.SendQuery("\"Autor\" POCZĄTEK \"Lem\""_cp);
  ASSERT_TRUE(set);
  const int n = std::stoi(set->item(1));
  const QString list = dir.filePath("lista.txt");
  ASSERT_TRUE(c.ReportOfCollection(n, 1, list.toStdString()));
  EXPECT_NE(readFile(list).find("Lem, Stanisław. Solaris"_cp), std::string::npos);
  ASSERT_TRUE(c.ReportOfCollection(n, 0, list.toStdString()));
  EXPECT_EQ(readFile(list), "A13\r\nA14\r\n");
  ASSERT_TRUE(c.ReportOfCollection(n, 3, list.toStdString(), "od|2001|do|2010|"));
  EXPECT_EQ(readFile(list).find("Cyberiada"), std::string::npos);
  EXPECT_NE(readFile(list).find("Solaris"), std::string::npos);
  ASSERT_TRUE(c.ReportOfRecords(2, "A1|A5|", list.toStdString()));
  EXPECT_EQ(countLines(readFile(list), "[KARTA]"), 2);
  ASSERT_TRUE(c.ReportOfRecords(3, "A1|A5|", list.toStdString(), "od|2000|do|2010|"));
  EXPECT_NE(readFile(list).find("Lalka"), std::string::npos);
  EXPECT_EQ(readFile(list).find("Pan Tadeusz"), std::string::npos);
  ASSERT_TRUE(c.ReportWithParameters(3, "od|1990|do|1990|", list.toStdString()));
  EXPECT_NE(readFile(list).find("Nad Niemnem"), std::string::npos);
  EXPECT_FALSE(c.ReportOfCollection(n, 77, list.toStdString()));  // the server fails: -1

  // A picture.
  const QString jpg = dir.filePath("tmp.jpg");
  std::vector<std::int64_t> totals;
  ASSERT_TRUE(c.FetchPicture("okladka1", jpg.toStdString(), [&](std::int64_t, std::int64_t t) { totals.push_back(t); }));
  EXPECT_EQ(readFile(jpg), readFile(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/pictures/okladka1.jpg"));
  EXPECT_EQ(totals, std::vector<std::int64_t>{static_cast<std::int64_t>(readFile(jpg).size())});

  // Programs and filters.
  std::string result = "niezmieniony";
  c.RunServerProgram("PRZELICZ", "", "@1", result);
  EXPECT_EQ(result, "");
  EXPECT_EQ(c.ProgramParameters("PRZELICZ"), "rok|2024|");
  std::string err, states;
  c.GetFilters(err, states);
  EXPECT_EQ(err, "");
  EXPECT_EQ(states, "NN");
  EXPECT_EQ(c.SetFilters("TN"), "");
  EXPECT_EQ(c.SetFilters("T"), "Błędny stan filtrów"_cp);
  c.GetFilters(err, states);
  EXPECT_EQ(states, "TN");

  // Attachments: reading is open, changing needs the right, which the server checks.
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");
  EXPECT_EQ(c.BlobNames("A1"), "okładka|spis treści"_cp);
  const QString pdf = dir.filePath("spis.pdfx");
  writeFile(pdf, "%PDF-1.4 spis");
  EXPECT_EQ(c.AddBlob("A1", pdf.toStdString()), "Brak uprawnień"_cp);
  ASSERT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  EXPECT_EQ(c.AddBlob("A1", pdf.toStdString()), "");
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg|plik1.pdf");
  EXPECT_EQ(c.DeleteBlob("A1", "plik1.pdf"), "");
  EXPECT_EQ(c.DeleteBlob("A1", "plik1.pdf"), "Nie ma załącznika plik1.pdf"_cp);
  EXPECT_FALSE(c.Broken()) << c.ErrorText();
  EXPECT_TRUE(f.errors.empty());
}

TEST(TZuvaClient, BlobExtensionKeepsAtMostThreeCharacters) {
  EXPECT_EQ(TZuvaClient::BlobExtension("/tmp/okladka.jpeg"), "jpe");
  EXPECT_EQ(TZuvaClient::BlobExtension("spis.pdf"), "pdf");
  EXPECT_EQ(TZuvaClient::BlobExtension("C:\\dane.x\\plik"), "");
  EXPECT_EQ(TZuvaClient::BlobExtension("plik"), "");
}

TEST(TZuvaClient, KeepAliveChoosesTheRequestByKindAndVersion) {
  struct Row {
    std::string kind, version;
    bool ping;
  } rows[] = {
      {"ZUVA1", "2005.12.11", false}, {"ZUVA1", "2005.12.12", true},
      {"ZUVA2", "2006.04.24", false}, {"ZUVA2", "2006.04.25", true},
      {"ZUVA3", "2010.01.01", false},
  };
  for (const auto& r : rows) {
    Fixture f({"--kind", r.kind, "--wersja", r.version}, 20);
    ASSERT_FALSE(f.client->Broken());
    const std::string after = r.ping ? "254 " : "30";
    // The Hello's 30 comes first; the keep-alive adds another line.
    const bool seen = waitUntil([&] { return countLines(f.server.trace(), after) >= (r.ping ? 1 : 2); });
    EXPECT_TRUE(seen) << r.kind << " " << r.version;
    EXPECT_EQ(countLines(f.server.trace(), "254"), r.ping ? countLines(f.server.trace(), "254") : 0);
    EXPECT_FALSE(f.client->Broken()) << f.client->ErrorText();
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.client->InfoString().substr(0, 5), r.kind);  // the keep-alive's 30 replaces nothing
  }
}

TEST(TZuvaClient, KeepAliveFaultsReachTheCallback) {
  struct Row {
    std::string count, text;
    bool broken;
  } rows[] = {{"51", "PING: Zła postać odpowiedzi (51)"_cp, true},
              {"0", "PING: Zła wielkość odpowiedzi"_cp, false}};
  for (const auto& r : rows) {
    Fixture f({"--kind", "ZUVA1", "--answer-count", "254#1:" + r.count}, 20);
    ASSERT_TRUE(waitUntil([&] { return !f.errors.empty(); }));
    EXPECT_EQ(f.errors[0], r.text);
    EXPECT_EQ(f.client->Broken(), r.broken);
  }
}

TEST(TZuvaClient, WorkerRequestsAndKeepAliveNeverInterleave) {
  // The keep-alive fires every few milliseconds on this (the window) thread while a worker runs
  // operations of many requests; any interleaving would put the stream out of step.
  // Slow "next" replies keep each operation open across many keep-alive intervals.
  Fixture f({"--kind", "ZUVA1", "--wersja", "2010.01.01", "--delay", "56:2"}, 2);
  auto& c = *f.client;
  ASSERT_FALSE(c.Broken());
  std::atomic<bool> done{false};
  std::atomic<int> good{0};
  std::thread worker([&] {
    for (int op = 0; op < 20; ++op) {
      LMSocket::Hold hold(c);
      auto e = c.Seek(2, 0, 2, "", "");
      for (int i = 0; e && i < 10; ++i) e = c.Next(2, 0, 2, e->item(1), "");
      if (e) ++good;
    }
    for (int i = 0; i < 100; ++i)  // single requests outside a held operation
      if (c.Find(2, 0, 2, "nie ma takiego klucza") == nullptr && !c.Broken()) ++good;
    done = true;
  });
  waitUntil([&] { return done.load(); }, 60000);
  worker.join();
  EXPECT_FALSE(c.Broken()) << c.ErrorText();
  EXPECT_EQ(good.load(), 120);
  // Let at least one keep-alive run after the worker, then check that none fell inside an operation.
  ASSERT_TRUE(waitUntil([&] { return countLines(f.server.trace(), "254") > 0; }));
  const std::string trace = f.server.trace();
  std::size_t at = 0;
  int inOperation = -1;
  while ((at = trace.find('\n', at)) != std::string::npos && at + 1 < trace.size()) {
    ++at;
    if (trace.compare(at, 3, "55 ") == 0) {
      inOperation = 0;
    } else if (trace.compare(at, 3, "56 ") == 0 && inOperation >= 0) {
      if (++inOperation == 10) inOperation = -1;
    } else if (trace.compare(at, 4, "254 ") == 0) {
      EXPECT_EQ(inOperation, -1) << "a keep-alive inside an operation";
    }
  }
  EXPECT_TRUE(f.errors.empty());
}

TEST(TZuvaClient, ConnectionClosedMidReplyBreaksTheSession) {
  struct Row {
    std::string fault;
    std::function<void(TZuvaClient&)> request;
    std::string text;
  } rows[] = {
      {"220", [](TZuvaClient& c) { EXPECT_EQ(c.ListBlobs("A13"), "GETLONG: zerwane połączenie"_cp); },
       "GETLONG: zerwane połączenie"_cp},
      {"55:2", [](TZuvaClient& c) { EXPECT_FALSE(c.Seek(21, 0, 5, "A", "")); },
       "GETINTEGER: zerwane połączenie"_cp},
      {"100:6", [](TZuvaClient& c) { EXPECT_FALSE(c.ReportWithParameters(1, "", "/tmp/nie-uzywany")); },
       "GETINTEGER: zerwane połączenie"_cp},
      {"128:4", [](TZuvaClient& c) { EXPECT_EQ(c.Login("anna", "x", ""), "GETLONG: zerwane połączenie"_cp); },
       "GETLONG: zerwane połączenie"_cp},
  };
  for (const auto& r : rows) {
    Fixture f({"--close-mid-reply", r.fault});
    auto& c = *f.client;
    r.request(c);
    EXPECT_TRUE(c.Broken()) << r.fault;
    EXPECT_EQ(c.ErrorText(), r.text);
    ASSERT_FALSE(f.errors.empty()) << r.fault;
    EXPECT_EQ(f.errors.back(), r.text);
    // Later requests do nothing and return empty results.
    EXPECT_FALSE(c.Seek(21, 0, 5, "A", ""));
    EXPECT_FALSE(c.SendQuery("DOWOLNY"));
    EXPECT_EQ(c.ListBlobs("A1"), r.text);
    EXPECT_FALSE(c.FetchPicture("okladka1", "/tmp/nie-uzywany.jpg"));
    std::string err, states;
    c.GetFilters(err, states);
    EXPECT_EQ(err, r.text);
    EXPECT_EQ(c.AnswerCount(), 0);
    EXPECT_EQ(c.ErrorText(), r.text);
  }
}

TEST(TZuvaClient, HelloCutShortLeavesAnEmptyInformationString) {
  Fixture f({"--close-mid-reply", "30#1:10"});
  EXPECT_TRUE(f.client->Broken());
  EXPECT_EQ(f.client->InfoString(), "");
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_EQ(f.errors[0], "GETLONG: zerwane połączenie"_cp);
}

TEST(TZuvaClient, BadCountsOfAnswersAndEntries) {
  {
    Fixture f({"--answer-count", "220:51"});
    EXPECT_EQ(f.client->ListBlobs("A1"), "Zła postać odpowiedzi (51)"_cp);
    EXPECT_TRUE(f.client->Broken());
    EXPECT_EQ(f.errors, std::vector<std::string>{"Zła postać odpowiedzi (51)"_cp});
  }
  {
    Fixture f({"--answer-count", "202:-1"});
    std::string err, states;
    f.client->GetFilters(err, states);
    EXPECT_EQ(err, "Zła postać odpowiedzi (-1)"_cp);
  }
  {
    Fixture f({"--answer-count", "220:0"});
    EXPECT_EQ(f.client->ListBlobs("A1"), "Bład odpowiedzi"_cp);
    EXPECT_FALSE(f.client->Broken());
  }
  for (const std::string count : {"0", "51"}) {
    Fixture f({"--answer-count", "55#1:" + count});
    EXPECT_FALSE(f.client->Seek(21, 0, 5, "A", ""));
    EXPECT_FALSE(f.client->Broken());
    EXPECT_TRUE(f.client->Seek(21, 0, 5, "A", ""));  // still in step
  }
}

TEST(TZuvaClient, AGarbledReplyIsAFailureNeverNoEntry) {
  // One reply replaced by as many bytes of garbage, the connection kept open: whatever count the
  // garbage reads as, the bytes behind it show the reply is not "no entry".
  TestServer server;
  ASSERT_TRUE(server.started());
  struct Row {
    const char* name;
    std::function<bool(TZuvaClient&)> request;  // true when it gave something
  } rows[] = {
      {"an index entry", [](TZuvaClient& c) { return c.Seek(21, 0, 5, "A", "") != nullptr; }},
      {"a query", [](TZuvaClient& c) { return c.SendQuery("DOWOLNY") != nullptr; }},
      {"the filters", [](TZuvaClient& c) {
         std::string err, states;
         c.GetFilters(err, states);
         return !states.empty();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zuva_test::SilentRelay relay(server.port());
    std::vector<std::string> errors;
    TZuvaClient c("127.0.0.1", relay.port(), [&errors](const std::string& t) { errors.push_back(t); }, testWaits());
    ASSERT_FALSE(c.Broken());
    relay.Garble();
    EXPECT_FALSE(r.request(c));
    EXPECT_TRUE(c.Broken());
    EXPECT_EQ(c.ErrorText(), "Zła postać odpowiedzi (-1)"_cp);
    EXPECT_EQ(errors, std::vector<std::string>{"Zła postać odpowiedzi (-1)"_cp});
  }
  // The same relay unspoilt: the entry reads as ever.
  {
    zuva_test::SilentRelay relay(server.port());
    TZuvaClient c("127.0.0.1", relay.port(), {}, testWaits());
    ASSERT_TRUE(c.Seek(21, 0, 5, "A", ""));
  }
}

TEST(TZuvaClient, BytesBehindAWholeReplyAreAFailureNeverTheNextReply) {
  // Garbage that arrives once a reply has been read whole belongs to no request: the next one,
  // whatever its kind, is not sent on the connection out of step and says it broke, once.
  TestServer server;
  ASSERT_TRUE(server.started());
  QTemporaryDir dir;
  const std::string picture = dir.filePath("tmp.jpg").toStdString();
  struct Row {
    const char* name;
    std::function<bool(TZuvaClient&)> request;  // true when it gave what the server has
  } rows[] = {
      {"an index entry", [](TZuvaClient& c) { return c.Seek(21, 0, 5, "A", "") != nullptr; }},
      {"a query", [](TZuvaClient& c) { return c.SendQuery("DOWOLNY") != nullptr; }},
      {"an answer", [](TZuvaClient& c) { return c.ListBlobs("A1") == "okladka.jpg"; }},
      {"a download", [&picture](TZuvaClient& c) { return c.FetchPicture("okladka1", picture); }},
      {"the keep-alive", [](TZuvaClient& c) {
         c.KeepAlive();
         return !c.Broken();
       }},
  };
  const std::string stray = "Zła postać odpowiedzi (nadmiarowe dane)"_cp;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    zuva_test::SilentRelay relay(server.port());
    std::vector<std::string> errors;
    TZuvaClient c("127.0.0.1", relay.port(), [&errors](const std::string& t) { errors.push_back(t); }, testWaits());
    ASSERT_TRUE(r.request(c));
    relay.LateGarbage();
    const int requests = countLines(server.trace(), "");
    EXPECT_FALSE(r.request(c));
    EXPECT_TRUE(c.Broken());
    EXPECT_EQ(c.ErrorText(), stray);
    EXPECT_EQ(errors, std::vector<std::string>{stray});
    EXPECT_EQ(countLines(server.trace(), ""), requests) << server.trace();
  }
  // Garbage in the same write as the reply: an answer or an entry with bytes behind its end.
  const std::pair<const char*, std::function<bool(TZuvaClient&)>> trailed[] = {
      {"an answer", [](TZuvaClient& c) { return c.ListBlobs("A1") == "okladka.jpg"; }},
      {"an index entry", [](TZuvaClient& c) { return c.Seek(21, 0, 5, "A", "") != nullptr; }},
  };
  for (const auto& [name, request] : trailed) {
    SCOPED_TRACE(std::string("trailed: ") + name);
    zuva_test::SilentRelay relay(server.port());
    std::vector<std::string> errors;
    TZuvaClient c("127.0.0.1", relay.port(), [&errors](const std::string& t) { errors.push_back(t); }, testWaits());
    relay.Trail();
    EXPECT_FALSE(request(c));
    EXPECT_TRUE(c.Broken());
    EXPECT_EQ(c.ErrorText().rfind("Zła postać odpowiedzi ("_cp, 0), 0u) << c.ErrorText();
    EXPECT_EQ(errors, std::vector<std::string>{c.ErrorText()});
  }
}

TEST(TZuvaClient, ARunnerTakesTheWindowThreadsRequestsAndARefusalLeavesTheConnectionBroken) {
  Fixture f;
  TZuvaClient& c = *f.client;
  int ran = 0;
  c.SetRequestRunner([&ran](const std::function<void()>& request) {
    ++ran;
    std::thread worker(request);  // elsewhere, as behind a wait window
    worker.join();
  });
  EXPECT_TRUE(c.Seek(21, 0, 5, "A", ""));
  std::string err, states;
  c.GetFilters(err, states);
  EXPECT_EQ(ran, 2);
  EXPECT_FALSE(c.Broken());
  // A runner may run the request in place: it is not asked again for it.
  c.SetRequestRunner([&ran](const std::function<void()>& request) {
    ++ran;
    request();
  });
  EXPECT_TRUE(c.Seek(21, 0, 5, "A", ""));
  EXPECT_EQ(ran, 3);
  // A runner that refuses: the request gives the empty result of a failed connection.
  c.SetRequestRunner([&ran](const std::function<void()>&) { ++ran; });
  EXPECT_FALSE(c.Seek(21, 0, 5, "A", ""));
  EXPECT_TRUE(c.Broken());
  EXPECT_EQ(ran, 4);
  c.SetRequestRunner({});
}

TEST(TZuvaClient, ServerFailedDownloadAndSlowServer) {
  {
    Fixture f({"--fail-files"});
    QTemporaryDir dir;
    EXPECT_FALSE(f.client->FetchPicture("okladka1", dir.filePath("tmp.jpg").toStdString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("tmp.jpg")));
    EXPECT_FALSE(f.client->Broken());
    EXPECT_TRUE(f.errors.empty());
    EXPECT_EQ(f.client->ListBlobs("A1"), "okladka.jpg");
  }
  {
    ConnectionWaits w = testWaits();
    w.stepMs = 20;
    w.waitFactor = 2;  // 20 steps
    Fixture f({"--delay", "220:3000"}, 0, w);
    EXPECT_EQ(f.client->ListBlobs("A1"), "Przekroczony czas oczekiwania"_cp);
    EXPECT_EQ(f.errors, std::vector<std::string>{"Przekroczony czas oczekiwania"_cp});
  }
}

TEST(TZuvaClient, DownloadIntoAFileThatCannotBeCreatedFails) {
  Fixture f;
  auto& c = *f.client;
  const std::string target = "/nie-ma-takiego-katalogu/okladka.jpg";
  EXPECT_FALSE(c.GetBlob("A1", "okladka.jpg", target));
  EXPECT_EQ(c.FileErrorText(), "Nie można utworzyć pliku \""_cp + target + "\"");
  EXPECT_FALSE(c.Broken());
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");  // the chunks were read: still in step
}

TEST(TZuvaClient, ADownloadThatCannotBeWrittenWholeKeepsTheOldFile) {
  Fixture f;
  auto& c = *f.client;
  QTemporaryDir dir;
  const std::string target = dir.filePath("okladka.jpg").toStdString();
  zuva_test::writeBytes(target, "poprzednia okładka");
  {
    const zuva_test::ScopedFileSizeLimit full(8);  // as on a full disk
    ASSERT_TRUE(full.set());
    EXPECT_FALSE(c.GetBlob("A1", "okladka.jpg", target));
  }
  EXPECT_EQ(c.FileErrorText(), "Błąd zapisu pliku \""_cp + target + "\"");
  EXPECT_EQ(zuva_test::readBytes(target), "poprzednia okładka");
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"okladka.jpg"});
  EXPECT_FALSE(c.Broken());
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");  // still in step
}

TEST(TZuvaClient, UploadOfAFileThatCannotBeOpenedSendsNothing) {
  Fixture f;
  auto& c = *f.client;
  ASSERT_EQ(c.Login("anna", "Tajne-hasło1"_cp, "modyfikowanie"), "");
  const std::string missing = "/nie-ma-takiego-katalogu/spis.pdf";
  EXPECT_EQ(c.AddBlob("A1", missing), "Nie można otworzyć pliku \""_cp + missing + "\"");
  EXPECT_EQ(c.ReplaceBlob("A1", "okładka"_cp, missing), "Nie można otworzyć pliku \""_cp + missing + "\"");
  EXPECT_EQ(f.server.trace().find("220 A"), std::string::npos);
  EXPECT_EQ(f.server.trace().find("220 S"), std::string::npos);
  EXPECT_EQ(c.ListBlobs("A1"), "okladka.jpg");
  EXPECT_FALSE(c.Broken());
}

// Replies that never end: many long strings in one answer or entry are bounded together, and a
// download stops where its announced size ends.
TEST(TZuvaClient, OversizedRepliesAndEndlessDownloadsBreakTheConnection) {
  zuva_test::Watchdog watchdog(90, "oversized replies");
  ConnectionWaits w = testWaits();
  w.maxReplyBytes = 512u * 1024u;  // 50 strings of 256 KiB go past it, each alone does not
  QTemporaryDir dir;
  const QString picture = dir.filePath("tmp.jpg");
  struct Row {
    std::vector<std::string> fault;
    std::function<void(TZuvaClient&)> request;
    std::string text;
  } rows[] = {
      {{"--big-strings", "220:50:262144"},
       [](TZuvaClient& c) { EXPECT_EQ(c.ListBlobs("A1"), "Przekroczenie wielkości komunikatu"_cp); },
       "Przekroczenie wielkości komunikatu"_cp},
      {{"--big-strings", "55:50:262144"}, [](TZuvaClient& c) { EXPECT_FALSE(c.Seek(21, 0, 5, "A", "")); },
       "Przekroczenie wielkości komunikatu"_cp},
      {{"--endless-file", "120"},
       [&](TZuvaClient& c) { EXPECT_FALSE(c.FetchPicture("okladka1", picture.toStdString())); },
       "Zła postać odpowiedzi (100000)"_cp},
  };
  for (const auto& r : rows) {
    Fixture f(r.fault, 0, w);
    r.request(*f.client);
    EXPECT_TRUE(f.client->Broken()) << r.fault[1];
    EXPECT_EQ(f.client->ErrorText(), r.text) << r.fault[1];
    EXPECT_EQ(f.errors, std::vector<std::string>{r.text}) << r.fault[1];
  }
  EXPECT_FALSE(QFile::exists(picture));  // no half file is left behind
  // Below the bound the same answer is read whole.
  ConnectionWaits roomy = testWaits();
  Fixture f({"--big-strings", "220:3:262144"}, 0, roomy);
  EXPECT_EQ(f.client->ListBlobs("A1"), "Bład odpowiedzi"_cp);  // three answers, not one
  EXPECT_FALSE(f.client->Broken());
}

// A failure inside a request, or inside an operation holding the connection, reaches the callback
// only once the connection is free again, so whatever the callback shows (a message box with its
// event loop) can never start a request in the middle of another.
TEST(TZuvaClient, FailuresReachTheCallbackOnlyWithTheConnectionFree) {
  TestServer server({"--close-mid-reply", "55#2"});
  std::vector<std::pair<std::string, bool>> seen;  // text, connection held when it came
  TZuvaClient* client = nullptr;
  TZuvaClient c("127.0.0.1", server.port(),
                [&](const std::string& t) { seen.emplace_back(t, client->HeldHere()); }, testWaits());
  client = &c;
  {
    LMSocket::Hold hold(c);
    EXPECT_TRUE(c.Seek(21, 0, 5, "A", ""));
    EXPECT_FALSE(c.Seek(21, 0, 5, "A", ""));
    EXPECT_FALSE(c.Next(21, 0, 5, "A", ""));  // the same text again: still once
    EXPECT_TRUE(seen.empty());
  }
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, bool>>{{"GETLONG: zerwane połączenie"_cp, false}}));
  // Outside an operation each request ends before its text goes out.
  EXPECT_FALSE(c.Seek(21, 0, 5, "A", ""));
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_FALSE(seen.back().second);
}

// A closing program bounds its last requests: a server that never answers the release of a
// result set keeps it for about the bound, not for an hour.
TEST(TZuvaClient, LimitedWaitsEndTheReleaseOfASilentServer) {
  zuva_test::Watchdog watchdog(20, "release against a silent server");
  ConnectionWaits w = testWaits();
  w.waitFactor = 360;  // an hour's wait unless bounded
  Fixture f({"--silent", "6"}, 0, w);
  QElapsedTimer t;
  t.start();
  f.client->LimitWaits(1000);
  EXPECT_FALSE(f.client->ReleaseCollection(1));
  EXPECT_EQ(f.client->ErrorText(), "Przekroczony czas oczekiwania"_cp);
  f.client.reset();  // and closes at once
  EXPECT_LT(t.elapsed(), 5000);
}
