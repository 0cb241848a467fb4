// Index cursors against the test catalogue server: whole-index walks in both directions, seek,
// exact find without needless requests, and positioning from typed text by index code.
#include "session/zuva_order.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "session/zuva_files.h"

using namespace session;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

ConnectionWaits testWaits() { return zuva_test::serverWaits(); }

struct Fixture {
  explicit Fixture(const std::string& kind) : server({"--kind", kind}) {
    files = std::make_unique<zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true, testWaits());
  }
  TestServer server;
  std::unique_ptr<zuva_files> files;
  TZuvaClient* client() { return &files->Client(); }
  int linesStarting(const std::string& start) {
    const std::string t = server.trace();
    int n = 0;
    for (std::size_t at = 0; at < t.size();) {
      std::size_t nl = t.find('\n', at);
      if (nl == std::string::npos) nl = t.size();
      if (t.compare(at, start.size(), start) == 0) ++n;
      at = nl + 1;
    }
    return n;
  }
};

std::string display(const zuva_files& f, const TZuvaRecord* e) {
  return e ? f.RecordNumberToDisplay(f.DisplayKey(e)) : "(none)";
}

}  // namespace

class WholeIndex : public ::testing::TestWithParam<const char*> {};

// Forwards from the first entry equals backwards from the last, reversed, on every announced
// index of the database; the walks also reach every record where the index holds one per record.
TEST_P(WholeIndex, WalkingForwardsEqualsWalkingBackwardsReversed) {
  Fixture fx(GetParam());
  auto& f = *fx.files;
  ASSERT_TRUE(f.Opened()) << f.ErrorText();
  int walked = 0;
  for (const auto& index : f.Indexes()) {
    if (index->IndexCode() == 99) continue;  // no result set yet
    SCOPED_TRACE(index->Name());
    std::vector<std::string> forwards, backwards;
    for (const TZuvaRecord* e = index->First(); e; e = index->Next()) {
      forwards.push_back(e->item(1));
      ASSERT_LT(forwards.size(), 1000u);
    }
    for (const TZuvaRecord* e = index->Last(); e; e = index->Prev()) {
      backwards.push_back(e->item(1));
      ASSERT_LT(backwards.size(), 1000u);
    }
    std::reverse(backwards.begin(), backwards.end());
    ASSERT_FALSE(forwards.empty());
    EXPECT_EQ(forwards, backwards);
    EXPECT_TRUE(std::is_sorted(forwards.begin(), forwards.end()));
    EXPECT_EQ(index->Current(), nullptr);  // walked off the start
    ++walked;
    if (index->Name() == "Autor" || index->Name() == "Data wydania") {
      EXPECT_EQ(forwards.size(), 212u);  // one entry per record of the demo catalogue
    }
  }
  EXPECT_GE(walked, 9);
}

INSTANTIATE_TEST_SUITE_P(Kinds, WholeIndex, ::testing::Values("ZUVA1", "ZUVA2", "ZUVA3"));

TEST(zuva_order, SeekLandsAtTheEntryWhereTheKeyStands) {
  Fixture fx("ZUVA3");
  zuva_order authors(fx.client(), "Autor", 21, 5, "A");
  authors.SetFormatId(1);
  const TZuvaRecord* lem = authors.Seek("lem");  // typed text: the first entry at or after it
  ASSERT_TRUE(lem);
  EXPECT_EQ(lem->item(6), "Lem, Stanisław"_cp);
  EXPECT_EQ(display(*fx.files, lem), "A13");
  const std::string key = authors.CurrentKey();
  authors.Next();
  EXPECT_EQ(display(*fx.files, authors.Current()), "A14");
  ASSERT_TRUE(authors.Seek(key));  // an entry's own key lands on that entry
  EXPECT_EQ(authors.CurrentKey(), key);
  EXPECT_EQ(authors.Seek("lemz")->item(6), "Lindgren, Astrid");  // between keys: the next one
  EXPECT_EQ(authors.Seek("żzz"_cp), nullptr);                    // past the end: nothing
  EXPECT_EQ(authors.CurrentKey(), "");
  EXPECT_EQ(authors.Seek("")->item(6), "Bralczyk, Jerzy");  // the empty key is the first entry
  EXPECT_EQ(authors.LastFetchFormat(), 1);

  zuva_order years(fx.client(), "Data wydania", 40, 2, "");
  EXPECT_EQ(years.Seek("1900")->item(3), "1900  Freud, Sigmund. Die Traumdeutung");
}

TEST(zuva_order, FindSendsNothingWhileTheEntryAndFormatStand) {
  Fixture fx("ZUVA3");
  zuva_order titles(fx.client(), "Tytuł"_cp, 21, 5, "T");
  EXPECT_FALSE(titles.Next());  // no entry: nothing sent
  EXPECT_FALSE(titles.Prev());
  EXPECT_EQ(fx.linesStarting("56 ") + fx.linesStarting("58 "), 0);
  const std::string key = titles.First()->item(1);
  EXPECT_FALSE(titles.Find(""));
  EXPECT_TRUE(titles.Find(key));
  EXPECT_TRUE(titles.Find(key));
  EXPECT_EQ(fx.linesStarting("50 "), 0);
  titles.SetFormatId(2);
  EXPECT_TRUE(titles.Find(key));  // the format changed: asked again, in the new format
  EXPECT_EQ(fx.linesStarting("50 21/2/5"), 1);
  EXPECT_NE(titles.Current()->item(7).find("\x1bL"), std::string::npos);  // the full format's links
  EXPECT_TRUE(titles.Find(key));
  EXPECT_EQ(fx.linesStarting("50 "), 1);
  titles.Next();
  const std::string next = titles.CurrentKey();
  EXPECT_FALSE(titles.Find("nie ma takiego klucza"));
  EXPECT_EQ(titles.CurrentKey(), next);  // a key not found leaves the entry as it was
  titles.Clear();
  EXPECT_EQ(titles.Current(), nullptr);
}

namespace {

struct GoRow {
  int code;
  int subType;
  const char* prefix;
  const char* text;
  const char* expected;  // the display identifier of the record landed on, or "(none)"
  const char* request;   // a line the trace must hold, or ""
};

void runGoToText(Fixture& fx, const std::vector<GoRow>& rows) {
  for (const auto& r : rows) {
    SCOPED_TRACE(std::to_string(r.code) + " \"" + r.text + "\"");
    zuva_order cursor(fx.client(), "t", r.code, r.subType, r.prefix);
    cursor.SetFormatId(1);
    cursor.Seek("");  // a previous entry never survives positioning
    cursor.GoToText(r.text);
    EXPECT_EQ(display(*fx.files, cursor.Current()), r.expected);
    EXPECT_EQ(cursor.LastFetchFormat(), 1);
    if (*r.request) {
      EXPECT_NE(fx.server.trace().find(r.request), std::string::npos) << r.request;
    }
    if (cursor.Current() && r.code != 99) {
      // The browser moves on from here in the cursor's own listing.
      const std::string key = cursor.CurrentKey();
      if (cursor.Next()) {
        EXPECT_GT(cursor.CurrentKey(), key);
      }
    }
  }
}

}  // namespace

TEST(zuva_order, GoToTextFollowsTheRulesOfALetterTypedServer) {
  Fixture fx("ZUVA3");
  runGoToText(fx, {
      {21, 5, "A", "  A13 ", "A13", "55 21/1/4 '  A13 XA' ''"},
      {21, 5, "T", "A2", "A2", "55 21/1/4 'A2XT' ''"},
      {40, 2, "", "d1999", "A147", "55 40/1/2 '1999' ''"},  // the first title of 1999
      {40, 2, "", "d 99", "A191", "55 40/1/2 '0099' ''"},  // blanks become 0, padded in front: the earliest year
      {40, 2, "", "x1999", "(none)", ""},
      {41, 2, "G", "w0000000103", "A2", "50 41/1/2 '0000000103'"},
      {41, 2, "G", "w0000000104", "(none)", ""},  // the reading room's copy: not this tab's
      {41, 2, "C", "w0000000104", "A2", ""},
      {42, 5, "", "w0000000104", "A2", "55 42/1/5 'C20020104' ''"},
      {42, 1, "", "w0000000104", "(none)", ""},
      {50, 2, "", "c200400003", "B1", "55 50/1/2 '2004    3' ''"},
      {50, 2, "", "c201200007", "B5", ""},
      {51, 1, "", "z0201896834", "A169", "50 51/1/1 '0201896834'"},
      {51, 1, "", "z123", "(none)", ""},
      {52, 1, "", "pII-1007", "A2", "55 52/1/1 'II-1007' ''"},
      {52, 1, "", "rII-1000", "A1", ""},
      {52, 1, "", "sII-1000", "(none)", ""},
      {80, 2, "8", "A13", "A13", "55 80/0/1 'A13' ''"},
      {80, 2, "0", "A13", "(none)", ""},
      {9, 2, "H", "A13", "(none)", ""},
  });
}

TEST(zuva_order, GoToTextFollowsTheRulesOfAClassicServer) {
  Fixture fx("ZUVA1");
  runGoToText(fx, {
      {2, 2, "", "        13", "13", "55 2/0/1 '        13' ''"},
      {3, 2, "", "        14", "14", "50 3/1/2"},
      {13, 2, "", "         1", "1", ""},
      {7, 2, "", "        18", "18", ""},
      {1, 1, "", "        42", "42", ""},
      {6, 4, "", "         5", "5", ""},
      {6, 3, "", "         5", "5", ""},
      {4, 2, "U", "       169", "169", "56 4/1/1"},  // the record's ISBN key comes first; UDC is the tab's
      {4, 2, "I", "       169", "169", ""},
      {4, 2, "I", "         1", "(none)", ""},  // no ISBN: the record's keys run out
      {2, 2, "", "      9999", "(none)", ""},
  });
}

TEST(zuva_order, GoToTextOnTheResultSetFindsTheRecordsEntry) {
  Fixture fx("ZUVA2");
  auto set = fx.client()->SendQuery("\"Autor\" POCZĄTEK \"Sienkiewicz\""_cp);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->count(), 2);
  zuva_order remote(fx.client(), "Kolekcja zdalna", 99, std::stoi(set->item(1)), "");
  remote.GoToText(fx.files->DisplayToRecordNumber("A3"));
  ASSERT_TRUE(remote.Current());
  EXPECT_EQ(fx.files->DisplayKey(remote.Current()), "A    3");
  EXPECT_EQ(remote.DataItemPosition(0), 3);
  EXPECT_NE(remote.Current()->item(3).find("Ogniem i mieczem"), std::string::npos);
}
