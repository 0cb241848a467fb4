// The main window's rules without widgets: query descriptions, new-record entries, the form of
// "Otwórz", what each access state shows, and the button strip's scrolling.
#include "catalogue/access_states.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace windows;
using platform::literals::operator""_cp;

// Each case pairs a raw query with its description. A quote loses the blank before it and its
// inner padding, while runs of blanks between words stay, as in "I  ROK". A leading SORTUJ part is
// dropped, and a code|caption list shows only the captions, each followed by a blank.
TEST(OpisZapytania, DropsTheSortPartTrimsAndShowsValueListCaptions) {
  struct Case {
    std::string query, description;
  } cases[] = {
      {"TYTUL RÓWNY \"Pan Tadeusz\""_cp, "TYTUL RÓWNY\"Pan Tadeusz\""_cp},
      {"  AUTOR RÓWNY \" Mickiewicz \"  I  ROK OD \"1990\"  "_cp, "AUTOR RÓWNY\"Mickiewicz\"I  ROK OD\"1990\""_cp},
      {"SORTUJ \"TYTUL\" AUTOR RÓWNY \"Prus\""_cp, "AUTOR RÓWNY\"Prus\""_cp},
      {"JEZYK RÓWNY \"pol|polski|ang|angielski|\""_cp, "JEZYK RÓWNY\"polski angielski \""_cp},
      {"JEZYK RÓWNY \"pol|polski|ang|\""_cp, "JEZYK RÓWNY\"polski \""_cp},  // a code without its caption
      // Not a list of pairs: taken as it stands.
      {"TEKST RÓWNY \"a|b\""_cp, "TEKST RÓWNY\"a|b\""_cp},
      {"", ""},
      // An unclosed quote keeps what follows it.
      {"TYTUL \"Lalka", "TYTUL\"Lalka\""},
  };
  // The query is streamed into any failure message so the cases can be told apart.
  for (const Case& c : cases) EXPECT_EQ(OpisZapytania(c.query), c.description) << c.query;
}

TEST(NewRecordEntries, ReadsFormularzeElseRekordyInPairs) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(NewRecordEntries("&wersja=2009.01.01&formularze=A|Książka|B|Artykuł|&rekordy=X|Y|"_cp),
            (Entries{{"A", "Książka"_cp}, {"B", "Artykuł"_cp}}));
  // Without formularze the rekordy list is read, and a value ends at the next '&', so
  // "Inny&blob=T" gives the caption "Inny".
  EXPECT_EQ(NewRecordEntries("&rekordy=X|Inny&blob=T"), (Entries{{"X", "Inny"}}));
  // An odd number of pieces gives the last entry an empty caption.
  EXPECT_EQ(NewRecordEntries("&formularze=A|Książka|B"_cp), (Entries{{"A", "Książka"_cp}, {"B", ""}}));
  // An empty formularze value counts as absent, so rekordy is read instead.
  EXPECT_EQ(NewRecordEntries("&formularze=&rekordy=X|Y|"), (Entries{{"X", "Y"}}));
  // With neither key present there are no entries.
  EXPECT_EQ(NewRecordEntries("&wersja=1"), Entries{});
}

TEST(FormLetterOf, ClassicIdentifiersStartingWithABlankOrDigitHaveNoForm) {
  EXPECT_EQ(FormLetterOf("A17", false), "A");
  EXPECT_EQ(FormLetterOf("117", false), "1");
  // With the second argument true, an identifier starting with a blank or a digit has no form
  // letter, whereas with false "117" still gives "1".
  EXPECT_EQ(FormLetterOf("      1017", true), "");
  EXPECT_EQ(FormLetterOf("1017", true), "");
  EXPECT_EQ(FormLetterOf("K12", true), "K");
  EXPECT_EQ(FormLetterOf("", false), "");
}

TEST(AccessViewOf, EachStateShowsItsOwnButtonsAndMenus) {
  const AccessView none = AccessViewOf(kSearchOnly, "2009.01.01", true, true);
  EXPECT_FALSE(none.editButtons || none.loginMenu || none.recordMenu || none.operationMenu);

  const AccessView out = AccessViewOf(kLoggedOut, "2009.01.01", true, true);
  EXPECT_TRUE(out.editButtons && out.loginMenu);
  EXPECT_FALSE(out.logoutEnabled || out.recordMenu || out.operationMenu || out.recordButtons ||
               out.linkButton || out.blobButton || out.importButton);

  // The typed login state shows the blob button but neither the link nor the import button, the
  // reverse of the classic state below.
  const AccessView typed = AccessViewOf(kLoggedInTyped, "2001.01.01", true, false);
  EXPECT_TRUE(typed.logoutEnabled && typed.recordMenu && typed.recordButtons && typed.blobButton &&
              typed.operationMenu);
  EXPECT_FALSE(typed.linkButton || typed.importButton);

  const AccessView classicOld = AccessViewOf(kLoggedInClassic, "2003.09.01", false, true);
  EXPECT_TRUE(classicOld.linkButton && classicOld.importButton && classicOld.recordMenu);
  EXPECT_FALSE(classicOld.operationMenu || classicOld.blobButton);
  // The classic state's operation menu appears with "2003.10.24" and false, false, but not with
  // "2003.09.01" and false, true.
  EXPECT_TRUE(AccessViewOf(kLoggedInClassic, "2003.10.24", false, false).operationMenu);
}

TEST(StripScrolling, ArrowsMoveTenPixelsWithinTheStrip) {
  // The left arrow adds ten pixels and stops at zero, so -30 gives -20 and -4 gives 0.
  EXPECT_EQ(StripAfterLeftArrow(0), 0);
  EXPECT_EQ(StripAfterLeftArrow(-4), 0);
  EXPECT_EQ(StripAfterLeftArrow(-30), -20);
  // The right arrow moves by ten only while there is strip left to show. From 0, with 300 against
  // 200, it gives -10; at -100 the right end already shows; with 150 against 200 it stays at 0.
  EXPECT_EQ(StripAfterRightArrow(0, 300, 200), -10);
  EXPECT_EQ(StripAfterRightArrow(-100, 300, 200), -100);  // its right end already shows
  EXPECT_EQ(StripAfterRightArrow(0, 150, 200), 0);
}
