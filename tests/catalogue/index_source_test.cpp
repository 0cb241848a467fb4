// The index data source of pickers against the test catalogue server: walking an index through the
// data-source operations, the owner callback for selection, double click and links, positioning,
// and skipping the entries of one record.
#include "catalogue/index_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

#include "common/server_waits.h"
#include "common/index_source_fixture.h"
#include "common/test_server.h"
#include "platform/codepage.h"
#include "session/zuva_files.h"

using namespace session;
using platform::literals::operator""_cp;
using windows::zuva_serwer;
using zuva_test::TestServer;
using zuva_test::Call;
using zuva_test::Fixture;

TEST(zuva_serwer, WalksTheSessionsIndexBothWays) {
  Fixture fx("ZUVA3");
  ASSERT_TRUE(fx.files->Opened()) << fx.files->ErrorText();
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Autor"));
  std::vector<std::string> forwards, backwards;
  for (std::string k = s.first(); !k.empty(); k = s.next(k)) {
    forwards.push_back(k);
    ASSERT_LT(forwards.size(), 1000u);
  }
  for (std::string k = s.last(); !k.empty(); k = s.prior(k)) {
    backwards.push_back(k);
    ASSERT_LT(backwards.size(), 1000u);
  }
  std::reverse(backwards.begin(), backwards.end());
  EXPECT_EQ(forwards.size(), 212u);  // one author entry per record of the demo catalogue
  EXPECT_EQ(forwards, backwards);
  EXPECT_TRUE(std::is_sorted(forwards.begin(), forwards.end()));
  EXPECT_EQ(fx.display(s, forwards.front()), "B1");

  // Random access by key, whatever the cursor stood on.
  EXPECT_EQ(s.next(forwards[5]), forwards[6]);
  EXPECT_EQ(s.prior(forwards[100]), forwards[99]);
  EXPECT_EQ(s.prior(forwards.front()), "");
  EXPECT_EQ(s.next(forwards.back()), "");
  auto rows = s.rows(forwards.front());
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, std::vector<std::string>{"Bralczyk, Jerzy : Bralczyk, Jerzy. O języku polskiej polityki. 2004"_cp});
  EXPECT_TRUE(s.contains(forwards[3]));
  EXPECT_FALSE(s.checked(forwards[3], "x"));

  // The empty key and keys the index does not hold have nothing around them.
  for (const std::string& k : {std::string(), std::string("ANIE MA TAKIEGO AUTORA")}) {
    SCOPED_TRACE(k);
    EXPECT_EQ(s.next(k), "");
    EXPECT_EQ(s.prior(k), "");
    EXPECT_FALSE(s.rows(k));
    EXPECT_FALSE(s.contains(k));
    EXPECT_EQ(s.record_number(k), "");
  }

  EXPECT_EQ(fx.display(s, s.search("lem")), "A13");
  EXPECT_EQ(s.search("żzz"_cp), "");
}

TEST(zuva_serwer, HandsSelectionDoubleClickAndLinksToTheOwner) {
  Fixture fx("ZUVA3");
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Autor"));
  const std::string key = s.search("lem");
  ASSERT_FALSE(key.empty());
  s.action(key, "!");
  s.action(key, "*");
  s.action(key, "JPG okladka.jpg");
  s.action(key, "Autor|Lem, Stanisław"_cp);
  s.action("ANIE MA TAKIEGO AUTORA", "!");  // gone from the server: nothing to select
  s.action("", "*");
  s.action("ANIE MA TAKIEGO AUTORA", "BLOBskan.pdf");  // links go on regardless
  EXPECT_EQ(fx.calls, (std::vector<Call>{{'!', "A13", key},
                                         {'*', "A13", key},
                                         {'L', "JPG okladka.jpg", key},
                                         {'L', "Autor|Lem, Stanisław"_cp, key},
                                         {'L', "BLOBskan.pdf", "ANIE MA TAKIEGO AUTORA"}}));

  zuva_serwer silent(*fx.files, nullptr, fx.indexNumber("Autor"));
  silent.action(key, "!");
  silent.action(key, "JPG x");  // no owner: nothing happens
}

TEST(zuva_serwer, LocatesARecordByItsDisplayIdentifier) {
  Fixture fx("ZUVA3");
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Autor"));
  const std::string key = s.locate("A13");
  EXPECT_EQ(fx.display(s, key), "A13");
  auto rows = s.rows(key);
  ASSERT_TRUE(rows);
  EXPECT_NE(rows->front().find("Lem, Stanisław"_cp), std::string::npos);
  EXPECT_EQ(s.locate("A999999"), "");
  EXPECT_EQ(s.locate(""), "");
}

TEST(zuva_serwer, OtherNeighbourSkipsTheEntriesOfOneRecord) {
  Fixture fx("ZUVA1");
  // The inventory index lists each copy: a record's copies follow each other.
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Inwentarz"));
  const std::string last = s.last();
  const std::string beforeLast = s.prior(last);
  const std::string third = s.prior(beforeLast);
  ASSERT_EQ(fx.display(s, last), "123456");
  ASSERT_EQ(fx.display(s, beforeLast), "123456");
  ASSERT_EQ(fx.display(s, third), "7000");
  EXPECT_EQ(s.other_neighbour(last), third);        // none follows: the first one before
  EXPECT_EQ(s.other_neighbour(beforeLast), third);

  const std::string first = s.first();  // record 1, then two copies of record 2
  const std::string second = s.next(first);
  const std::string copy2 = s.next(second);
  ASSERT_EQ(fx.display(s, first), "1");
  ASSERT_EQ(fx.display(s, second), "2");
  ASSERT_EQ(fx.display(s, copy2), "2");
  EXPECT_EQ(s.other_neighbour(first), second);
  const std::string after = s.other_neighbour(second);
  EXPECT_GT(after, copy2);
  EXPECT_NE(fx.display(s, after), "2");
  EXPECT_EQ(s.other_neighbour("nie ma"), s.other_neighbour(""));
}

TEST(zuva_serwer, WorksOverTheCallersCursor) {
  Fixture fx("ZUVA2");
  auto set = fx.files->Client().SendQuery("\"Autor\" POCZĄTEK \"Tyrmand\""_cp);
  ASSERT_TRUE(set);
  ASSERT_EQ(set->item(2), "1");  // one record found
  zuva_order remote(&fx.files->Client(), "Kolekcja zdalna", 99, std::stoi(set->item(1)), "");
  {
    zuva_serwer s(*fx.files, fx.recorder(), &remote);
    const std::string only = s.first();
    ASSERT_FALSE(only.empty());
    EXPECT_EQ(s.last(), only);
    EXPECT_EQ(s.other_neighbour(only), "");  // a single record: no other one anywhere
    s.action(only, "*");
    ASSERT_EQ(fx.calls.size(), 1u);
    EXPECT_EQ(std::get<1>(fx.calls[0]), fx.files->RecordNumberToDisplay(s.record_number(only)));
    EXPECT_NE(std::get<1>(fx.calls[0]), only);  // the identifier, never the raw key
  }
  EXPECT_EQ(remote.Name(), "Kolekcja zdalna");  // the cursor outlives the source
}

TEST(zuva_serwer, CutsTheDisplayItemIntoLines) {
  Fixture fx("ZUVA3");
  zuva_serwer s(*fx.files, fx.recorder(), fx.indexNumber("Autor"));
  s.Cursor()->SetFormatId(9);  // the export format: one line per field
  auto rows = s.rows(s.search("lem"));
  ASSERT_TRUE(rows);
  ASSERT_GE(rows->size(), 5u);
  EXPECT_EQ(rows->front(), "[DOKUMENT A13]");

  // An index whose entries carry no display item: one empty line each.
  zuva_order formats(&fx.files->Client(), "formaty", 11, 1, "");
  zuva_serwer f(*fx.files, fx.recorder(), &formats);
  auto blank = f.rows(f.first());
  ASSERT_TRUE(blank);
  EXPECT_EQ(*blank, std::vector<std::string>{""});
}

TEST(zuva_serwer, AnIndexNumberTheSessionLacksGivesAnEmptySource) {
  Fixture fx("ZUVA3");
  for (int n : {-1, 1000}) {
    zuva_serwer s(*fx.files, fx.recorder(), n);
    EXPECT_EQ(s.Cursor(), nullptr);
    EXPECT_EQ(s.first(), "");
    EXPECT_EQ(s.last(), "");
    EXPECT_EQ(s.search("a"), "");
    EXPECT_EQ(s.locate("A13"), "");
    EXPECT_FALSE(s.rows("x"));
    s.action("x", "L");
  }
  EXPECT_EQ(fx.calls.size(), 2u);  // links still reach the owner
}
