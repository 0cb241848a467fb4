// The database session against the test catalogue server: what it lists for each database kind
// (checked against the demo catalogue's own description), the fallbacks of servers that send no
// descriptor text, the group reader and the session's index moves.
#include "session/zuva_files.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "platform/codepage.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Every session built in this file takes these waits, so the server fixture sets the time limits
// of its connections in one place.
ConnectionWaits testWaits() { return zuva_test::serverWaits(); }

// The catalogue server is started by the member initialiser before the constructor body runs, so
// its port is already known when the session is made.
struct Session {
  explicit Session(const std::vector<std::string>& args, bool load = true) : server(args) {
    files = std::make_unique<zuva_files>("127.0.0.1", server.port(),
                                         [this](const std::string& t) { errors.push_back(t); }, load, testWaits());
  }
  // Declared before files, so it is built first and destroyed last; the session is therefore torn
  // down while the server still answers.
  TestServer server;
  // Every text the session hands to its error callback lands here; being declared before files, it
  // still exists while the session is destroyed.
  std::vector<std::string> errors;
  std::unique_ptr<zuva_files> files;
};

// Opening is only checked with EXPECT, since ASSERT cannot be used in a function that returns a
// value; an unreadable file then gives an empty object, and the comparisons fail instead of
// crashing.
QJsonObject demoCatalogue() {
  QFile f(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/catalogue.json");
  EXPECT_TRUE(f.open(QIODevice::ReadOnly));
  return QJsonDocument::fromJson(f.readAll()).object();
}

// A fixture value as the descriptors carry it: a list of lines (a form) joined with CR.
std::string cp(const QJsonValue& v) {
  // The lines of a form are joined with CR, so ["BEGIN", "END"] becomes "BEGIN\rEND", the shape
  // that report 3 of the classic fallback shows further down.
  if (v.isArray()) {
    QStringList lines;
    for (const QJsonValue& line : v.toArray()) lines << line.toString();
    return platform::fromQt(lines.join('\r'));
  }
  // JSON numbers go through toInt and to_string, so an id of 9 compares as "9"; a missing key
  // gives an undefined value whose text is empty.
  return v.isDouble() ? std::to_string(v.toInt()) : platform::fromQt(v.toString());
}

// One index cursor as "name code/sub-type/prefix/authority file".
std::string describe(const zuva_order& o) {
  // With an empty prefix and authority file the slashes stand together, as in "autor 2/2//".
  return o.Name() + " " + std::to_string(o.IndexCode()) + "/" + std::to_string(o.SubType()) + "/" + o.Prefix() +
         "/" + o.AuthorityFile();
}

// Keeps the session's own order of indexes, so the comparisons below also check order.
std::vector<std::string> indexList(const zuva_files& f) {
  std::vector<std::string> out;
  for (const auto& o : f.Indexes()) out.push_back(describe(*o));
  return out;
}

// The index list the demo catalogue announces for a kind, worked out from its description.
std::vector<std::string> announcedIndexes(const QJsonObject& cat, const std::string& kind) {
  // Builds the expected list in the order the session is held to: plain tabs first, then special
  // tabs, then the remote collection.
  std::vector<std::string> out;
  // On a ZUVA1 server only tabs with these letters get an index; each letter maps to its fixed
  // index code.
  const std::map<std::string, int> classic{{"A", 2}, {"T", 3}, {"H", 13}, {"W", 7}};
  for (const auto& t : cat["tabs"].toArray()) {
    const std::string pre = cp(t.toObject()["pre"]);
    const std::string nam = cp(t.toObject()["nam"]);
    // On the letter-typed kinds every tab is index 21, sub-type 5, keyed by its letter; on ZUVA1 a
    // tab with prefix "T" named "Tytuł" becomes "Tytuł 3/2//" with no prefix, and a letter missing
    // from the map is dropped.
    if (kind != "ZUVA1") out.push_back(nam + " 21/5/" + pre + "/");
    else if (classic.count(pre)) out.push_back(nam + " " + std::to_string(classic.at(pre)) + "/2//");
  }
  for (const auto& t : cat["special_tabs"].toArray()) {
    const QJsonObject o = t.toObject();
    // A special tab with no "kinds" key is listed for every kind; one whose kinds text does not
    // contain the kind name is left out.
    if (o.contains("kinds") && cp(o["kinds"]).find(kind) == std::string::npos) continue;
    // The expected entry always ends in "/", so special tabs are expected to carry no authority
    // file.
    out.push_back(cp(o["nam"]) + " " + cp(o["tab"]) + "/" + cp(o["ind"]) + "/" + cp(o["pre"]) + "/");
  }
  // The remote collection, code 99 with sub-type 0, always closes the list.
  out.push_back("Kolekcja zdalna 99/0//");
  return out;
}

// Maps each element through fn and keeps its order, so two lists compare element by element once
// both sides are flattened to the same text.
template <typename T, typename Fn>
std::vector<std::string> names(const std::vector<T>& list, Fn fn) {
  std::vector<std::string> out;
  for (const auto& x : list) out.push_back(fn(x));
  return out;
}

// Each array element is read as an object; an element that is not an object becomes an empty
// object and yields empty fields.
std::vector<std::string> jsonNames(const QJsonArray& array, const std::function<std::string(const QJsonObject&)>& fn) {
  std::vector<std::string> out;
  for (const auto& v : array) out.push_back(fn(v.toObject()));
  return out;
}

}  // namespace

// The parameter is the value passed to the server's --kind.
class SessionOfEachKind : public ::testing::TestWithParam<const char*> {};

TEST_P(SessionOfEachKind, ListsExactlyWhatTheServerAnnounced) {
  const std::string kind = GetParam();
  Session s({"--kind", kind});
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  EXPECT_EQ(f.ErrorText(), "");
  // The kind's last digit minus one gives the enum value: "ZUVA1" gives 0 and "ZUVA3" gives 2.
  EXPECT_EQ(static_cast<int>(f.Kind()), kind.back() - '1');
  // A freshly opened session reports edition 1, presentation format 0 and remote collection 0.
  EXPECT_EQ(f.Edition(), 1);
  EXPECT_EQ(f.PresentationFormat(), 0);
  EXPECT_EQ(f.RemoteCollection(), 0);
  const QJsonObject cat = demoCatalogue();

  EXPECT_EQ(indexList(f), announcedIndexes(cat, kind));
  // No index cursor has a format until one is set.
  for (const auto& o : f.Indexes()) EXPECT_EQ(o->FormatId(), 0);

  EXPECT_EQ(names(f.Criteria(), [](const zuva_criterium& c) { return c.nam + "|" + c.typ + "|" + c.khw; }),
            jsonNames(cat["criteria"].toArray(), [](const QJsonObject& o) {
              return cp(o["nam"]) + "|" + cp(o["typ"]) + "|" + cp(o["khw"]);
            }));
  EXPECT_EQ(f.ResultSortOrders(), jsonNames(cat["sorts"].toArray(), [](const QJsonObject& o) { return cp(o["nam"]); }));
  EXPECT_EQ(f.ComponentSortOrders(),
            jsonNames(cat["subsorts"].toArray(), [](const QJsonObject& o) { return cp(o["nam"]); }));
  EXPECT_EQ(names(f.Formats(), [](const zuva_format& x) { return std::to_string(x.id) + "|" + x.nam + "|" + x.typ; }),
            jsonNames(cat["formats"].toArray(), [](const QJsonObject& o) {
              return cp(o["id"]) + "|" + cp(o["nam"]) + "|" + cp(o["typ"]);
            }));
  // The expected side derives noParameterForm from the "par" text: "bez" when it is empty, "z"
  // otherwise.
  EXPECT_EQ(names(f.Reports(),
                  [](const zuva_report& r) {
                    return std::to_string(r.id) + "|" + r.nam + "|" + r.fat + "|" + r.lan + "|" + r.ico + "|" + r.par +
                           "|" + r.opt + "|" + (r.noParameterForm ? "bez" : "z");
                  }),
            jsonNames(cat["reports"].toArray(), [](const QJsonObject& o) {
              return cp(o["id"]) + "|" + cp(o["nam"]) + "|" + cp(o["fat"]) + "|" + cp(o["lan"]) + "|" + cp(o["ico"]) +
                     "|" + cp(o["par"]) + "|" + cp(o["opt"]) + "|" + (cp(o["par"]).empty() ? "bez" : "z");
            }));
  EXPECT_EQ(names(f.Programs(), [](const zuva_programm& p) { return p.nam + "|" + p.id + "|" + p.opt + "|" + p.cal; }),
            jsonNames(cat["programs"].toArray(), [](const QJsonObject& o) {
              return cp(o["nam"]) + "|" + cp(o["id"]) + "|" + cp(o["opt"]) + "|" + cp(o["cal"]);
            }));
  EXPECT_EQ(names(f.Filters(), [](const zuva_filter& x) { return x.nam + "|" + x.id; }),
            jsonNames(cat["filters"].toArray(), [](const QJsonObject& o) { return cp(o["nam"]) + "|" + cp(o["id"]); }));
  // Each demo authority file is expected to carry exactly one index, "Hasło". Its code depends on
  // the kind: 9 on ZUVA1 and 22 on the others. The sub-type is always 2, and the prefix is the
  // file's own.
  const int authorityCode = kind == "ZUVA1" ? 9 : 22;
  EXPECT_EQ(names(f.AuthorityFiles(),
                  [](const zuva_KHW& w) {
                    std::string s = w.id + "|" + w.nam;
                    for (const auto& x : w.indexes)
                      s += "|" + x.nam + " " + std::to_string(x.tab) + "/" + std::to_string(x.ind) + "/" + x.pre;
                    return s;
                  }),
            jsonNames(cat["authority"].toArray(), [&](const QJsonObject& o) {
              return cp(o["id"]) + "|" + cp(o["nam"]) + "|" + "Hasło"_cp + " " + std::to_string(authorityCode) +
                     "/2/" + cp(o["pre"]);
            }));

  // The type lookup is case-sensitive and answers 0 when no format has that type.
  EXPECT_EQ(f.FormatIdOfType("export"), 9);
  EXPECT_EQ(f.FormatIdOfType("Export"), 0);
  // FormatById gives a pointer into the session's format list, or nullptr for an id that no format
  // has, such as 7.
  ASSERT_NE(f.FormatById(2), nullptr);
  EXPECT_EQ(f.FormatById(2)->nam, "Pełny"_cp);
  EXPECT_EQ(f.FormatById(7), nullptr);
  ASSERT_NE(f.ProgramByCall("WIAZANIE"), nullptr);  // cal "WIAZANIE|NADRZEDNY"
  EXPECT_EQ(f.ProgramByCall("WIAZANIE")->id, "WIAZANIE");
  // Only a whole first part of the call text matches; a shorter prefix such as "WIAZ" finds
  // nothing.
  EXPECT_EQ(f.ProgramByCall("WIAZ"), nullptr);
  EXPECT_EQ(f.ProgramByCall("PRZELICZ")->id, "PRZELICZ");

  // The presentation format set on the session is passed on to every index cursor it holds.
  f.SetPresentationFormat(2);
  EXPECT_EQ(f.PresentationFormat(), 2);
  for (const auto& o : f.Indexes()) EXPECT_EQ(o->FormatId(), 2);
  f.LoadDescriptors();  // a reload builds the same lists again
  EXPECT_EQ(indexList(f), announcedIndexes(cat, kind));
  // The error callback was never called through opening, the lookups and the reload.
  EXPECT_TRUE(s.errors.empty());
}

// The test runs once for each kind of database the server can play.
INSTANTIATE_TEST_SUITE_P(Kinds, SessionOfEachKind, ::testing::Values("ZUVA1", "ZUVA2", "ZUVA3"));

TEST(zuva_files, FallsBackOnTheDescriptorIndexesOfAClassicServer) {
  // With --no-struktura the server sends no descriptor text, as the InfoString check shows, so
  // every list below comes from the fallback walks.
  Session s({"--kind", "ZUVA1", "--no-struktura"});
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  EXPECT_EQ(f.Client().InfoString().find("&struktura="), std::string::npos);
  // The fixed list with the search-key types of index 8 ("051") between "tytuł" and "impreza".
  EXPECT_EQ(indexList(f), (std::vector<std::string>{
                              "autor 2/2//", "tytuł 3/2//"_cp, "ISBN 4/2/I/", "UKD 4/2/U/", "impreza 13/2//",
                              "wydawca 7/2//", "identyfikator 6/3//", "sygnatura 6/4//", "numer 1/1//",
                              "Kolekcja zdalna 99/0//"}));
  // Criteria from index 98 (the index criteria only), formats from 11, reports from 97.
  EXPECT_EQ(names(f.Criteria(), [](const zuva_criterium& c) { return c.nam + "|" + c.typ + "|" + c.khw; }),
            (std::vector<std::string>{"Autor|INDEX|", "Tytuł|INDEX|"_cp, "Hasło przedmiotowe|INDEX|H"_cp,
                                      "Rok wydania|INDEX|", "Wydawca|INDEX|"}));
  EXPECT_EQ(names(f.Formats(), [](const zuva_format& x) { return std::to_string(x.id) + "|" + x.typ + "|" + x.nam; }),
            (std::vector<std::string>{"1|prezentacja|Krótki"_cp, "2|prezentacja|Pełny"_cp, "3|KHW|Karta",
                                      "4|struktura|struktura", "9|export|Eksport"}));
  // Report 3's parameter form keeps its lines joined with CR, as the server sent them.
  EXPECT_EQ(names(f.Reports(),
                  [](const zuva_report& r) {
                    return std::to_string(r.id) + "|" + r.nam + "|" + r.lan + "|" + r.par + "|" + r.opt + "|" + r.fat;
                  }),
            (std::vector<std::string>{"1|Lista tytułów|TEXT|||"_cp, "2|Karty katalogowe|KARTA|||",
                                      "3|Wydawnictwa z lat|TEXT|BEGIN\r  LABEL 'Od roku' ON 8, 12\r  FIELD 'od' LIMIT 4 ON 70, 8, 60\r"
                                      "  LABEL 'Do roku' ON 8, 40\r  FIELD 'do' LIMIT 4 ON 70, 36, 60\rEND||",
                                      "4|Etykiety grzbietowe|ETYKIETA|||", "5|Wykaz w pliku CSV|PLIK||Plik CSV|*.csv|"}));
  // The fallback fills only indexes, criteria, formats and reports; every other list stays empty.
  EXPECT_TRUE(f.Programs().empty());
  EXPECT_TRUE(f.Filters().empty());
  EXPECT_TRUE(f.AuthorityFiles().empty());
  EXPECT_TRUE(f.ResultSortOrders().empty());
  EXPECT_TRUE(f.ComponentSortOrders().empty());
  // Every fallback walk asks in format 0, from the first entry to the end.
  const std::string trace = s.server.trace();
  EXPECT_NE(trace.find("55 8/0/1 '051' ''"), std::string::npos);
  EXPECT_NE(trace.find("55 11/0/1 '' ''"), std::string::npos);
  EXPECT_NE(trace.find("56 97/0/1 '00005' ''"), std::string::npos);
}

TEST(zuva_files, FallsBackOnTheTabIndexOfALetterTypedServer) {
  // Both letter-typed kinds fall back on the same list, built from index 21, sub-type 5, with one
  // letter per tab.
  for (const char* kind : {"ZUVA2", "ZUVA3"}) {
    Session s({"--kind", kind, "--no-struktura"});
    auto& f = *s.files;
    ASSERT_TRUE(f.Opened()) << f.ErrorText();
    EXPECT_EQ(indexList(f), (std::vector<std::string>{"Autor 21/5/A/", "Tytuł 21/5/T/"_cp,
                                                      "Hasło przedmiotowe 21/5/H/"_cp, "Rok wydania 21/5/R/",
                                                      "Wydawca 21/5/W/", "Kolekcja zdalna 99/0//"}))
        << kind;
    // The fallback gives the same counts of formats and reports as on the classic server.
    EXPECT_EQ(f.Formats().size(), 5u);
    EXPECT_EQ(f.Reports().size(), 5u);
    EXPECT_TRUE(f.AuthorityFiles().empty());
  }
}

TEST(zuva_files, DescriptorsOfAServerOfOurOwnMaking) {
  // A small catalogue whose descriptors hold the cases the demo does not: a report whose form
  // stands in "win", a program called with arguments, numbers that are not numbers.
  QTemporaryDir dir;
  QFile json(dir.filePath("catalogue.json"));
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  // Here the edition is not a number, the special tab's code and sub-type are "300" and "pięć",
  // and the format ids are "abc" and 70000; the checks below read all of these back as 0.
  json.write(R"({"config": {"wersja": "2010.01.01", "edycja": "x", "rekordy": "K", "formularze": "K|Karta|"},
    "tabs": [{"nam": "Autor", "pre": "A", "field": "author"}],
    "special_tabs": [{"nam": "Zła", "tab": "300", "ind": "pięć", "pre": "Z", "khw": "N"}],
    "criteria": [], "formats": [{"id": "abc", "nam": "Bez numeru", "typ": "prezentacja"},
                                 {"id": 70000, "nam": "Za duży", "typ": "prezentacja"}],
    "reports": [{"id": 7, "nam": "Z oknem", "lan": "TEXT", "win": "okno"}],
    "programs": [{"id": "P1", "nam": "Łącz", "opt": "S", "cal": "LACZ|A|B", "par": "formularz"}],
    "authority": []})");
  json.close();
  QFile records(dir.filePath("records.txt"));
  ASSERT_TRUE(records.open(QIODevice::WriteOnly));
  // The escaped bytes end their own literal because a hex escape runs on over hex digits and would
  // otherwise swallow the "a" that follows.
  records.write("[K1]\nauthor: Prus, Boles\xc5\x82" "aw\ntitle: Lalka\nyear: 1890\n");
  records.close();

  Session s({"--catalogue", dir.path().toStdString()});
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  // An edition that is not a number reads as 0.
  EXPECT_EQ(f.Edition(), 0);
  EXPECT_EQ(indexList(f), (std::vector<std::string>{"Autor 21/5/A/", "Zła 0/0/Z/N"_cp}));  // no criteria: no remote tab
  // Both formats are kept even though neither id reads as a usable number; each gets id 0.
  ASSERT_EQ(f.Formats().size(), 2u);
  EXPECT_EQ(f.Formats()[0].id, 0);
  EXPECT_EQ(f.Formats()[1].id, 0);
  ASSERT_EQ(f.Reports().size(), 1u);
  // The report's "win" value stands in par when par is missing, and such a report still counts as
  // having no parameter form.
  EXPECT_EQ(f.Reports()[0].par, "okno");
  EXPECT_TRUE(f.Reports()[0].noParameterForm);
  ASSERT_NE(f.ProgramByCall("LACZ"), nullptr);
  EXPECT_EQ(f.ProgramByCall("LACZ")->par, "formularz");
  // A call with its arguments attached resolves to the same program as the bare name, while a
  // cut-off name matches nothing.
  EXPECT_EQ(f.ProgramByCall("LACZ|A"), f.ProgramByCall("LACZ"));
  EXPECT_EQ(f.ProgramByCall("LAC"), nullptr);
}

TEST(zuva_files, ReadsAMegabyteOfDescriptorsInOnePass) {
  // Thousands of groups of several names, each kind read in its own pass over the text: a reader
  // that copied the text per group would take hours here.
  QJsonObject cat = demoCatalogue();
  QJsonArray reports, programs, filters;
  const QString filler(100, QChar('x'));
  // There are 3000 entries for each of three lists, each name padded with 100 x. About 9000 names
  // of some 110 characters already give close to a megabyte, before the other fields are counted.
  for (int i = 0; i < 3000; ++i) {
    reports.append(QJsonObject{{"id", i}, {"nam", QString("Raport %1 %2").arg(i).arg(filler)}, {"lan", "TEXT"}});
    programs.append(QJsonObject{{"id", QString("P%1").arg(i)}, {"nam", QString("Program %1 %2").arg(i).arg(filler)},
                                {"opt", "S"}, {"cal", QString("PROG%1|A").arg(i)}});
    filters.append(QJsonObject{{"id", QString("F%1").arg(i)}, {"nam", QString("Filtr %1 %2").arg(i).arg(filler)},
                               {"state", "N"}});
  }
  // Only the reports, programs and filters of the demo are replaced, so every other list stays as
  // the demo has it.
  cat["reports"] = reports;
  cat["programs"] = programs;
  cat["filters"] = filters;
  QTemporaryDir dir;
  QFile json(dir.filePath("catalogue.json"));
  ASSERT_TRUE(json.open(QIODevice::WriteOnly));
  json.write(QJsonDocument(cat).toJson());
  json.close();
  // The demo's other files are copied beside the new catalogue, so the directory differs from the
  // demo only in its descriptors.
  for (const char* name : {"records.txt", "authority.txt", "lookups.json"})
    ASSERT_TRUE(QFile::copy(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/" + name, dir.filePath(name)));
  ASSERT_TRUE(QDir(dir.path()).mkpath("attachments"));
  for (const QString& a : QDir(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/attachments").entryList(QDir::Files))
    QFile::copy(QString(ZUVA_SOURCE_DIR) + "/tests/server/demo/attachments/" + a, dir.filePath("attachments/" + a));

  // The clock brackets only the session's construction, which starts the server, connects and
  // reads all the descriptors.
  const auto start = std::chrono::steady_clock::now();
  Session s({"--catalogue", dir.path().toStdString()});
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  const std::string info = f.Client().InfoString();
  // Counts the characters from "&struktura=" to the end of the info string, which is the
  // descriptor text the session received.
  EXPECT_GT(info.size() - info.find("&struktura="), 1'000'000u);
  ASSERT_EQ(f.Reports().size(), 3000u);
  ASSERT_EQ(f.Programs().size(), 3000u);
  ASSERT_EQ(f.Filters().size(), 3000u);
  // The last report and a program from the middle keep their place and fields, so the single pass
  // neither drops nor reorders groups.
  EXPECT_EQ(f.Reports()[2999].id, 2999);
  EXPECT_EQ(f.Reports()[2999].nam, "Raport 2999 " + std::string(100, 'x'));
  EXPECT_EQ(f.Programs()[1234].cal, "PROG1234|A");
  EXPECT_EQ(f.Filters()[0].id, "F0");
  // The formats come through unchanged from the demo.
  EXPECT_EQ(f.Formats().size(), size_t(cat["formats"].toArray().size()));
  // The server start and the connection included; far below what the old reader needed.
  EXPECT_LT(seconds, 20.0);
}

TEST(zuva_files, ConnectionFailureLeavesTheSessionClosed) {
  int port = 0;
  {
    // This server is destroyed at the end of the block, so its port number is kept but the server
    // behind it is gone.
    TestServer gone;
    port = gone.port();
  }
  std::vector<std::string> errors;
  zuva_files f("127.0.0.1", port, [&](const std::string& t) { errors.push_back(t); }, true, testWaits());
  EXPECT_FALSE(f.Opened());
  // The error text names the host and the port, joined with a slash.
  EXPECT_EQ(f.ErrorText(), "Brak połączenia z serwerem 127.0.0.1/"_cp + std::to_string(port));
  EXPECT_TRUE(f.Indexes().empty());
}

TEST(zuva_files, SessionMovesWalkAnIndexWithoutACursor) {
  Session s({"--kind", "ZUVA2"});
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened());
  // First takes the index code, sub-type, prefix and format. Each later move is given the entry to
  // start from, together with the sub-type, prefix and format again.
  auto first = f.First(21, 5, "A", 1);
  ASSERT_TRUE(first);
  // The display key puts the record letter before the number, right-aligned in five places;
  // RecordNumberToDisplay drops the blanks, so "B    1" shows as "B1".
  EXPECT_EQ(f.DisplayKey(first.get()), "B    1");
  EXPECT_EQ(f.RecordNumberToDisplay(f.DisplayKey(first.get())), "B1");
  auto second = f.Next(5, first.get(), "A", 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->item(6), "Brückner, Aleksander"_cp);
  auto back = f.Prev(5, second.get(), "A", 1);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->item(1), first->item(1));
  auto last = f.Last(21, 5, "A", 0);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->item(6), "Żurowska, Łucja"_cp);
  // Moving past the last entry, or from no entry at all, gives nothing in either direction.
  EXPECT_FALSE(f.Next(5, last.get(), "A", 0));
  EXPECT_FALSE(f.Next(5, nullptr, "A", 0));
  EXPECT_FALSE(f.Prev(5, nullptr, "A", 0));
  // Typed text lands on the first entry at or after it, here record A13.
  auto lem = f.Seek(21, 5, "A", "lem", 2);
  ASSERT_TRUE(lem);
  EXPECT_EQ(f.RecordNumberToDisplay(f.DisplayKey(lem.get())), "A13");
  // The letters come from the server's "rekordy": A and B, so A13 is id 26 and B3 is id 7.
  EXPECT_EQ(f.RecordNumberToId(f.DisplayKey(lem.get())), 26);
  // The reverse conversion pads the number to five places after the letter.
  EXPECT_EQ(f.IdToRecordNumber(7), "B    3");
  // Six digits do not fit the five places after the letter, so the number is written in a shorter
  // form that keeps the key six characters wide.
  EXPECT_EQ(f.DisplayToRecordNumber("A123456"), "A  5g6");
}

TEST(zuva_files, BrowsesAGeneratedCatalogueInKeyOrder) {
  // 10,000 made-up books (--generate): every step of the author index is found by bisection on
  // the server, and the walk sees the keys in order, forwards and backwards, from any key.
  Session s({"--generate", "10000"});
  auto& f = *s.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  std::vector<std::string> keys;
  auto e = f.First(21, 5, "A", 0);
  // The walk stops after 100 entries or where Next gives nothing; the size check then proves that
  // the generated catalogue holds at least 100 entries.
  for (int i = 0; e && i < 100; ++i, e = f.Next(5, e.get(), "A", 0)) keys.push_back(e->item(1));
  ASSERT_EQ(keys.size(), 100u);
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
  // Sorted with no two equal neighbours means the keys strictly rise.
  EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
  for (std::size_t i = 99; i > 80; --i) {
    // The entry from Seek is a temporary that lives until the end of the full expression, so
    // handing its pointer to Prev is valid for that one call.
    auto back = f.Prev(5, f.Seek(21, 5, "A", keys[i], 0).get(), "A", 0);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->item(1), keys[i - 1]);
  }
  auto nowak = f.Seek(21, 5, "A", "nowak", 0);
  ASSERT_TRUE(nowak);
  // Typed lower-case text still lands on the entry whose heading starts with "Nowak".
  EXPECT_EQ(nowak->item(6).substr(0, 5), "Nowak");
  auto before = f.Prev(5, nowak.get(), "A", 0);
  ASSERT_TRUE(before);
  EXPECT_LT(before->item(1), "ANOWAK");
  auto last = f.Last(21, 5, "A", 0);
  ASSERT_TRUE(last);
  EXPECT_FALSE(f.Next(5, last.get(), "A", 0));
  // Seeking the last entry's exact key lands on that entry, not past it.
  EXPECT_EQ(f.Seek(21, 5, "A", last->item(1), 0)->item(1), last->item(1));
}

TEST(TakeGroup, ReadsGroupsInOrderAndPutsTheSkippedOnesBack) {
  // The text mixes junk between groups, nested braces and an unclosed "{w" at the end, so each
  // case of the reader is met.
  std::string text = "{x={nam=A}{tab=21}}junk{q={nam=Q}}{x={nam=B}{pre={in}}}{w";
  EXPECT_EQ(TakeGroup(text, "q"), "{nam=Q}");
  // Taking a group removes it along with the stray text skipped before it, and puts the groups
  // passed over back in their order.
  EXPECT_EQ(text, "{x={nam=A}{tab=21}}{x={nam=B}{pre={in}}}{w");
  std::string x1 = TakeGroup(text, "x");
  EXPECT_EQ(x1, "{nam=A}{tab=21}");
  // The reader works on a taken value too, so sub-groups come out of a group through the same
  // call.
  EXPECT_EQ(TakeGroup(x1, "tab"), "21");
  EXPECT_EQ(TakeGroup(x1, "pre"), "");  // a missing sub-group reads as empty
  std::string x2 = TakeGroup(text, "x");
  EXPECT_EQ(TakeGroup(x2, "pre"), "{in}");  // braces nest
  // Once both x groups are taken, another request for x gives an empty value.
  EXPECT_EQ(TakeGroup(text, "x"), "");
  EXPECT_EQ(text, "{w=}");  // a group never closed runs to the end; without "=" its value is empty

  std::string unclosed = "{a=1}{b={c=2}";
  // The outer group runs to the end of the text, so its value holds the inner group whole.
  EXPECT_EQ(TakeGroup(unclosed, "b"), "{c=2}");
  std::string noEquals = "{tab}{tab=5}";
  // A group without "=" still matches its name and is taken with an empty value, so the second
  // call reaches the next tab group and its 5.
  EXPECT_EQ(TakeGroup(noEquals, "tab"), "");
  EXPECT_EQ(TakeGroup(noEquals, "tab"), "5");
}
