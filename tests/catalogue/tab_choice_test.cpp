// The tab layer's choice of formats, criteria and tabs, without widgets.
#include "catalogue/tab_choice.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace windows;
using platform::literals::operator""_cp;

namespace {

// Names in offered order, so a case can compare the whole list including duplicates.
std::vector<std::string> names(const FormatChoice& choice) {
  std::vector<std::string> out;
  for (const session::zuva_format* f : choice.formats) out.push_back(f->nam);
  return out;
}

}  // namespace

TEST(TabChoice, OffersAndChoosesFormatsCriteriaAndTabs) {
  // Formats 1, 3 and 5 are the presentation kind, two of them named "Krótki". Format 6 is the
  // later of the two tree formats and is the one TreeFormat is expected to give.
  const std::vector<session::zuva_format> formats = {
      {1, "Pełny"_cp, "prezentacja"}, {2, "Drzewo"_cp, "drzewo"},      {3, "Krótki"_cp, "prezentacja"},
      {4, "Wydruk", "wydruk"},        {5, "Krótki"_cp, "prezentacja"}, {6, "Drzewo 2", "drzewo"},
  };
  // Only the criterion whose last field is "AN" is expected to be left out of Criteria().
  const std::vector<session::zuva_criterium> criteria = {
      {"Autor", "", "", "", "", ""}, {"Ukryte", "", "", "", "", "AN"}, {"Tytuł"_cp, "", "", "", "", "T"}};
  const std::vector<std::string> indexes = {"Autorzy", "Tytuły"_cp};
  const std::vector<std::string> allTabs = {"Autorzy", "Tytuły"_cp, "Kolekcja lokalna"};
  // format is a position among formats 1, 3 and 5. tab -1 means no tab is chosen.
  struct Case {
    const char* what;
    std::vector<std::string> indexes;
    bool local;
    std::optional<TabChoice::Shown> shown;
    int format;  // position among the presentation formats
    std::vector<std::string> tabs;
    int tab;
  } cases[] = {
      {"a new connection starts at the first", indexes, true, std::nullopt, 0, allTabs, 0},
      {"a rebuild with nothing shown starts at the first", indexes, true, TabChoice::Shown{"", ""}, 0, allTabs,
       0},
      {"a rebuild keeps the tab, letter case aside, and the last format of the name", indexes, true,
       TabChoice::Shown{"TYTUŁY"_cp, "Krótki"_cp}, 2, allTabs, 1},
      {"the local tab is found by its caption too", indexes, true, TabChoice::Shown{"kolekcja LOKALNA", "Pełny"_cp},
       0, allTabs, 2},
      {"names no longer there give the first", indexes, true, TabChoice::Shown{"Hasła"_cp, "Krótki opis"_cp}, 0,
       allTabs, 0},
      {"no local collection, no local tab", indexes, false, std::nullopt, 0, indexes, 0},
      {"no index, no tab at all", {}, true, TabChoice::Shown{"Kolekcja lokalna", ""}, 0, {}, -1},
  };
  // Formats, tree format and criteria are expected to be the same whatever the indexes, local flag
  // or shown names. Only the chosen format and tabs differ.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TabChoice choice(formats, criteria, c.indexes, c.local, c.shown);
    EXPECT_EQ(names(choice.Formats()), (std::vector<std::string>{"Pełny"_cp, "Krótki"_cp, "Krótki"_cp}));
    EXPECT_EQ(choice.Formats().chosen, c.format);
    EXPECT_EQ(choice.TreeFormat(), std::optional<std::int32_t>(6));
    ASSERT_EQ(choice.Criteria().size(), 2u);
    EXPECT_EQ(choice.Criteria()[0]->nam, "Autor");
    EXPECT_EQ(choice.Criteria()[1]->nam, "Tytuł"_cp);
    EXPECT_EQ(choice.Tabs(), c.tabs);
    // The local tab is expected only with a local collection and at least one index.
    EXPECT_EQ(choice.LocalTab(), c.local && !c.indexes.empty());
    EXPECT_EQ(choice.ChosenTab(), c.tab);
  }
}

// Here the shown format "Wydruk" exists but is not presentation kind, so nothing is chosen: -1.
TEST(TabChoice, AServerWithoutPresentationOrTreeFormatsHasNeither) {
  const std::vector<session::zuva_format> formats = {{4, "Wydruk", "wydruk"}};
  const TabChoice choice(formats, {}, {"Autorzy"}, true, TabChoice::Shown{"Autorzy", "Wydruk"});
  EXPECT_TRUE(choice.Formats().formats.empty());
  EXPECT_EQ(choice.Formats().chosen, -1);
  EXPECT_EQ(choice.TreeFormat(), std::nullopt);
  EXPECT_TRUE(choice.Criteria().empty());
  // The import window's rule: the first presentation format, whatever was shown elsewhere.
  const std::vector<session::zuva_format> two = {{7, "A", "prezentacja"}, {8, "B", "prezentacja"}};
  // With no shown name the first format is chosen, and "B" picks its own position, 1.
  EXPECT_EQ(TabChoice::PresentationFormats(two, std::nullopt).chosen, 0);
  EXPECT_EQ(TabChoice::PresentationFormats(two, std::string("B")).chosen, 1);
}
