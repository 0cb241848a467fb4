// The pickers' logic without widgets: reading structure rows, tree texts and list items; the kind
// check and the index a tab-switch link names on both kinds of database; the order-list picker's
// data source; the reference text of a record. The picker windows are tested in tests/windows.
#include "catalogue/pickers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/order_list_source.h"
#include "common/catalogue_fixture.h"
#include "platform/codepage.h"
#include "session/text_utils.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::ServedCatalogue;

namespace {

// The shape of a parsed tree: each node as "caption=value" under its parent's index.
std::vector<std::string> shape(const std::vector<PickerNode>& nodes) {
  std::vector<std::string> out;
  for (const PickerNode& n : nodes) out.push_back(std::to_string(n.parent) + ":" + n.caption + "=" + n.value);
  return out;
}

}  // namespace

// ---- reading texts ----

TEST(PickerText, StructureRowsNestUnderTheirOpenNode) {
  struct Case {
    std::vector<std::string> rows;
    std::vector<std::string> tree;
  };
  const std::vector<Case> cases = {
      {{"+A|1", "-B|2", "/", "-C|3"}, {"-1:A=1", "0:B=2", "-1:C=3"}},
      // Without "|" the caption is the whole rest; empty lines and other kinds are skipped.
      {{"+Rozdział", "", "xobce|9", "-Strona|12|b", "+W|", "-G|g", "/", "/", "-K|k"},
       {"-1:Rozdział=", "0:Strona=12|b", "0:W=", "2:G=g", "-1:K=k"}},
      // A "/" at the top ends the rows; an unclosed node keeps what follows.
      {{"-A|1", "/", "-B|2"}, {"-1:A=1"}},
      {{"+A|1", "-B|2"}, {"-1:A=1", "0:B=2"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(shape(ParseStructureRows(c.rows)), c.tree);
}

TEST(PickerText, TreeTextGivesDepthValueAndCaption) {
  const TreeChoice t = ParseTreeChoice("|| Literatura\r |821| Polska \r  |821-1|Poezja\r |830|Niemiecka\r|900|Historia",
                                       "830");
  EXPECT_EQ(shape(t.nodes), (std::vector<std::string>{"-1: Literatura=", "0: Polska =821", "1:Poezja=821-1",
                                                      "0:Niemiecka=830", "-1:Historia=900"}));
  EXPECT_EQ(t.choosable, 4);
  EXPECT_EQ(t.lastValue, "900");
  EXPECT_EQ(t.defaultNode, 3);

  // A jump of two levels hangs under the line before; lines without "|" are skipped; reading ends.
  const TreeChoice bad = ParseTreeChoice("|a|A\r   |b|B\rbez kreski\r\r |c|C", "");
  EXPECT_EQ(shape(bad.nodes), (std::vector<std::string>{"-1:A=a", "0:B=b", "0:C=c"}));
  EXPECT_EQ(bad.defaultNode, -1);
  EXPECT_EQ(ParseTreeChoice("", "x").choosable, 0);
}

TEST(PickerText, ListItemsArePairsOfValueAndView) {
  const auto items = ParseListChoice(" a \x01Pierwszy\r  drugi wiersz \x01" "b\x01" "B\x01");
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].value, "a");
  EXPECT_EQ(items[0].lines, (std::vector<std::string>{"Pierwszy", "drugi wiersz"}));
  EXPECT_EQ(items[1].value, "b");
  EXPECT_EQ(items[1].lines, std::vector<std::string>{"B"});
  EXPECT_TRUE(ParseListChoice("").empty());
  EXPECT_EQ(ParseListChoice("sam").size(), 1u);  // a value without a view

  EXPECT_EQ(CellIndexOf("*12", '*'), 12);
  for (const char* text : {"*", "!3", "*1a", "* 1", "*99999999999"}) EXPECT_FALSE(CellIndexOf(text, '*')) << text;
}

// ---- over the test catalogue server ----

// A letter-typed database takes the kind letter asked for (a blank asks for none) and finds a
// tab-switch link's index by its prefix; a classic one takes any record and finds the index by its
// name in any letter case.
TEST(PickerLookups, KindCheckAndLinkedIndexOnBothKindsOfDatabase) {
  {
    ServedCatalogue letters;
    ASSERT_TRUE(letters.files().Opened());
    const session::zuva_files& f = letters.files();
    EXPECT_TRUE(KindAcceptable(f, 'A', "A13"));
    EXPECT_FALSE(KindAcceptable(f, 'A', "B5"));
    EXPECT_FALSE(KindAcceptable(f, 'A', ""));
    EXPECT_TRUE(KindAcceptable(f, ' ', "B5"));
    const int titles = IndexOfLinkName(f, "T");
    ASSERT_GE(titles, 0);
    EXPECT_EQ(f.Indexes()[std::size_t(titles)]->Prefix(), "T");
    EXPECT_EQ(IndexOfLinkName(f, "Nie ma"), -1);
    EXPECT_EQ(IndexOfLinkName(f, f.Indexes()[std::size_t(titles)]->Name()), -1);  // not by its name
  }
  ServedCatalogue classic({"--kind", "ZUVA1"});
  ASSERT_TRUE(classic.files().Opened());
  const session::zuva_files& f = classic.files();
  EXPECT_TRUE(KindAcceptable(f, '1', "1001"));
  EXPECT_TRUE(KindAcceptable(f, 'A', ""));
  const int titles = IndexOfLinkName(f, "TYTUŁ"_cp);
  ASSERT_GE(titles, 0);
  EXPECT_EQ(IndexOfLinkName(f, "tytuł"_cp), titles);
  EXPECT_EQ(session::UpperCp1250(f.Indexes()[std::size_t(titles)]->Name()), "TYTUŁ"_cp);
  EXPECT_EQ(IndexOfLinkName(f, "Nie ma"), -1);
}

TEST(PickerLookups, OrderListSourceShowsEachListOnce) {
  ServedCatalogue served;
  zam_server z(served.files());
  std::vector<std::string> forwards, backwards;
  for (std::string k = z.first(); !k.empty() && forwards.size() < 20; k = z.next(k)) forwards.push_back(z.rows(k)->at(0));
  for (std::string k = z.last(); !k.empty() && backwards.size() < 20; k = z.prior(k)) backwards.insert(backwards.begin(), z.rows(k)->at(0));
  const std::vector<std::string> lists = {"Dary 2010", "Prenumerata 2009", "Prenumerata 2010", "Zamówienie 1/2009"_cp};
  EXPECT_EQ(forwards, lists);
  EXPECT_EQ(backwards, lists);
  EXPECT_FALSE(z.rows(""));
  EXPECT_EQ(z.next(""), "");
}

TEST(PickerLookups, ReferenceText) {
  ServedCatalogue served;
  session::zuva_files& f = served.files();
  EXPECT_EQ(reference_text(f, "A1", "referencja"), "** A1 **");
  EXPECT_EQ(reference_text(f, "", "prezentacja"), "");
  EXPECT_EQ(reference_text(f, "A1", "prezentacja"), "Mickiewicz, Adam. Pan Tadeusz, czyli Ostatni zajazd na Litwie. 1999");
  EXPECT_EQ(reference_text(f, "A9999", "prezentacja"), "");
}
