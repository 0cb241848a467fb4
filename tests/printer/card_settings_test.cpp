/*
 * Checks how the card settings file is read: a missing file gives the defaults, each section and
 * key pair sets one field, names match in any case, and hand-edited numbers are clamped into
 * range. The fixture writes UTF-8 test text, converted to CP1250, into a fresh temporary directory
 * under kCardSettingsFileName, then calls ReadCardSettingsFile with that directory's path. Each
 * expectation starts from a default CardSettings and changes only what its row names, so every
 * other field is also checked to keep its default.
 */
#include "printer/card_settings.h"

#include "platform/codepage.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace printer;
using platform::literals::operator""_cp;

namespace {

class CardSettingsFile : public ::testing::Test {
 protected:
  // Writes "Zuva_kar.ini" (the text given in UTF-8, stored in CP1250) and reads it back.
  CardSettings read(const std::string& utf8) {
    // Truncate makes each call replace the file written by the previous row, since one test loops
    // over many rows in the same directory.
    QFile file(dir.filePath(kCardSettingsFileName));
    // The test text is UTF-8, so keys such as Szerokość can be written plainly and still reach the
    // reader as CP1250 bytes.
    const std::string bytes = platform::utf8ToCp1250(utf8);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), qint64(bytes.size()));
    file.close();
    // The reader is given the directory, not the file, and finds the settings file by name inside
    // it.
    return ReadCardSettingsFile(dir.path().toStdString());
  }

  // Empty at the start of each test, which MissingFileGivesTheDefaults relies on when it reads
  // without writing anything.
  QTemporaryDir dir;
};

TEST_F(CardSettingsFile, MissingFileGivesTheDefaults) {
  const CardSettings s = ReadCardSettingsFile(dir.path().toStdString());
  // Comparing against a value-initialised CardSettings and then spelling out each field pins the
  // defaults themselves, so a changed initialiser fails here rather than passing both sides.
  EXPECT_EQ(s, CardSettings{});
  EXPECT_EQ(s.cardWidth, 110);
  EXPECT_EQ(s.cardHeight, 75);
  EXPECT_EQ(s.marginLeft, 3);
  EXPECT_EQ(s.marginRight, 3);
  EXPECT_EQ(s.marginTop, 3);
  EXPECT_EQ(s.marginBottom, 0);
  EXPECT_EQ(s.callNumberMargin, 15);
  EXPECT_TRUE(s.landscape);
  EXPECT_EQ(s.copies, 1);
  EXPECT_EQ(s.branchColumns, 4);
  EXPECT_EQ(s.branchRows, 1);
  EXPECT_EQ(s.branchRowHeight, 6);
  EXPECT_EQ(s.headingFont, (CardFont{"Times New Roman", 14, 238, false, true, false}));
  EXPECT_EQ(s.branchFont, (CardFont{"Courier New", 8, 238, false, false, false}));
}

// Each row writes a file holding one section with one key, so a key that set the wrong field, or
// that another section also set, shows up as a difference from the single expected change. The
// last rows expect no change at all: near-miss spellings, with or without Polish letters, must be
// ignored rather than matched loosely.
TEST_F(CardSettingsFile, EachKeyReachesItsField) {
  struct Row {
    std::string section, key, value;
    std::function<void(CardSettings&)> expect;  // what the key changes in the defaults
  };
  const std::vector<Row> rows = {
      {"Marginesy", "Dolny", "7", [](CardSettings& s) { s.marginBottom = 7; }},
      {"Marginesy", "Górny", "8", [](CardSettings& s) { s.marginTop = 8; }},
      {"Marginesy", "Prawy", "9", [](CardSettings& s) { s.marginRight = 9; }},
      {"Marginesy", "Lewy", "10", [](CardSettings& s) { s.marginLeft = 10; }},
      {"Marginesy", "Prawy Sygnatury", "20", [](CardSettings& s) { s.callNumberMargin = 20; }},
      {"Wymiary Karty", "Szerokość", "120", [](CardSettings& s) { s.cardWidth = 120; }},
      {"Wymiary Karty", "Wysokość", "80", [](CardSettings& s) { s.cardHeight = 80; }},
      {"Liczba Kart Do Druku", "Liczba", "3", [](CardSettings& s) { s.copies = 3; }},
      {"Marginesy Wydruku", "Górny", "5", [](CardSettings& s) { s.printOffsetTop = 5; }},
      {"Marginesy Wydruku", "Lewy", "12", [](CardSettings& s) { s.printOffsetLeft = 12; }},
      {"Sposób Wydruku", "Poziomo", "0", [](CardSettings& s) { s.landscape = false; }},
      {"Hasło", "Drukowac", "0", [](CardSettings& s) { s.printHeading = false; }},
      {"Sygnatury", "Drukowac", "0", [](CardSettings& s) { s.printCallNumbers = false; }},
      {"UKD", "Drukowac", "0", [](CardSettings& s) { s.printUdc = false; }},
      {"Inwentarz", "Drukowac", "0", [](CardSettings& s) { s.printInventory = false; }},
      // Every font key once, every font section once.
      {"Hasło", "Nazwa Czcionki", "Łódź Sans", [](CardSettings& s) { s.headingFont.name = "Łódź Sans"_cp; }},
      {"Sygnatury", "Wielkosc Czcionki", "9", [](CardSettings& s) { s.callNumberFont.size = 9; }},
      {"Paragraf", "Skrypt", "0", [](CardSettings& s) { s.paragraphFont.charset = 0; }},
      {"UKD", "Podkreślenie", "1", [](CardSettings& s) { s.udcFont.underline = true; }},
      {"Inwentarz", "Pogrubienie", "1", [](CardSettings& s) { s.inventoryFont.bold = true; }},
      {"Filie", "Pochylenie", "1", [](CardSettings& s) { s.branchFont.italic = true; }},
      {"Filie", "Liczba kolumn", "2", [](CardSettings& s) { s.branchColumns = 2; }},
      {"Filie", "Liczba wierszy", "3", [](CardSettings& s) { s.branchRows = 3; }},
      {"Filie", "Wysokosc wierszy", "8", [](CardSettings& s) { s.branchRowHeight = 8; }},
      {"Sygnatura", "Podkreslenie", "0", [](CardSettings& s) { s.callNumberUnderline = false; }},
      // Names compare without regard to case, Polish letters included.
      {"FILIE", "LICZBA KOLUMN", "5", [](CardSettings& s) { s.branchColumns = 5; }},
      {"HASŁO", "drukowac", "0", [](CardSettings& s) { s.printHeading = false; }},
      {"sposób wydruku", "POZIOMO", "0", [](CardSettings& s) { s.landscape = false; }},
      // A boolean is any integer, non-zero meaning true; anything else keeps the default.
      {"Paragraf", "Pochylenie", "2", [](CardSettings& s) { s.paragraphFont.italic = true; }},
      {"Sposób Wydruku", "Poziomo", "tak", [](CardSettings&) {}},
      // Each key has one spelling: the font sections' "Podkreślenie" is not the call-number
      // underline's "Podkreslenie", and the other way round.
      {"Sygnatura", "Podkreślenie", "0", [](CardSettings&) {}},
      {"Hasło", "Podkreslenie", "1", [](CardSettings&) {}},
      {"Wymiary Karty", "Szerokosc", "120", [](CardSettings&) {}},
      {"Haslo", "Drukowac", "0", [](CardSettings&) {}},
      {"Filie", "Wysokość wierszy", "8", [](CardSettings&) {}},
  };
  for (const Row& row : rows) {
    CardSettings expected;
    // The row's lambda applies its change to a default, e.g. marginBottom = 7 for Marginesy/Dolny,
    // giving the whole struct that a file with that one key should produce.
    row.expect(expected);
    EXPECT_EQ(read("[" + row.section + "]\r\n" + row.key + "=" + row.value + "\r\n"), expected)
        << row.section << "/" << row.key;
  }
}

// From the rows: branch columns and rows are held to 1..6 (0 and -3 give 1, 100000 gives 6),
// copies to at least 1 (0 and -2147483648 give 1), width to 80..200 mm (0 and 79 give 80, 1001
// gives 200) and height to 20..99 mm (-5 gives 20, 100 and 1000 give 99).
TEST_F(CardSettingsFile, HandEditedValuesAreBroughtIntoRange) {
  struct Row {
    std::string text;
    int columns, copies, width, height, rows;
  };
  const std::vector<Row> rows = {
      {"[Filie]\nLiczba kolumn=0\nLiczba wierszy=0\n", 1, 1, 110, 75, 1},
      {"[Filie]\nLiczba kolumn=100000\nLiczba wierszy=100000\n[Liczba Kart Do Druku]\nLiczba=-2147483648\n", 6, 1, 110, 75,
       6},
      {"[Filie]\nLiczba kolumn=-3\n[Liczba Kart Do Druku]\nLiczba=0\n", 1, 1, 110, 75, 1},
      {"[Wymiary Karty]\nSzerokość=0\nWysokość=-5\n", 4, 1, 80, 20, 1},
      {"[Wymiary Karty]\nSzerokość=1001\nWysokość=1000\n", 4, 1, 200, 99, 1},
      {"[Wymiary Karty]\nSzerokość=79\nWysokość=100\n", 4, 1, 80, 99, 1},
      {"[Wymiary Karty]\nSzerokość=200\nWysokość=20\n", 4, 1, 200, 20, 1},
  };
  for (const Row& row : rows) {
    const CardSettings s = read(row.text);
    EXPECT_EQ(s.branchColumns, row.columns) << row.text;
    EXPECT_EQ(s.copies, row.copies) << row.text;
    EXPECT_EQ(s.cardWidth, row.width) << row.text;
    EXPECT_EQ(s.cardHeight, row.height) << row.text;
    EXPECT_EQ(s.branchRows, row.rows) << row.text;
  }
  // The other values the dialog bounds: to its limits.
  const CardSettings s = read(
      "[Marginesy]\nGórny=-2147483648\nLewy=99\nPrawy Sygnatury=21\n[Filie]\nWysokosc wierszy=100000\n"
      "[Marginesy Wydruku]\nLewy=-1\nGórny=2147483647\n");
  // From this one file: marginTop has a floor of 0 (INT_MIN gives 0), marginLeft a ceiling of 50
  // (99 gives 50), callNumberMargin a ceiling of 20 (21 gives 20), branchRowHeight a ceiling of
  // 10, printOffsetLeft a floor of 0 and printOffsetTop a ceiling of 300 (INT_MAX gives 300).
  EXPECT_EQ(s.marginTop, 0);
  EXPECT_EQ(s.marginLeft, 50);
  EXPECT_EQ(s.callNumberMargin, 20);
  EXPECT_EQ(s.branchRowHeight, 10);
  EXPECT_EQ(s.printOffsetLeft, 0);
  EXPECT_EQ(s.printOffsetTop, 300);
}

// A font size typed into the file is held to what the font dialog offers, 1 to 512 pt, in every
// font section; the other values of the font stay.
TEST_F(CardSettingsFile, HandEditedFontSizesAreBroughtIntoRange) {
  struct Row {
    std::string section, value;
    // A pointer to the CardSettings member that holds the section's font, so one loop can check
    // six different font fields.
    CardFont CardSettings::*font;
    int size;
  };
  const std::vector<Row> rows = {
      {"Paragraf", "2000000000", &CardSettings::paragraphFont, 512},
      {"Paragraf", "50000", &CardSettings::paragraphFont, 512},
      {"Paragraf", "513", &CardSettings::paragraphFont, 512},
      {"Paragraf", "512", &CardSettings::paragraphFont, 512},
      {"Hasło", "0", &CardSettings::headingFont, 1},
      {"Sygnatury", "-2147483648", &CardSettings::callNumberFont, 1},
      {"UKD", "1", &CardSettings::udcFont, 1},
      {"Inwentarz", "99999", &CardSettings::inventoryFont, 512},
      {"Filie", "-3", &CardSettings::branchFont, 1},
  };
  for (const Row& row : rows) {
    // Bold is set beside the size, so a clamp that rebuilt the font from its defaults would lose
    // the bold and fail.
    const CardSettings s = read("[" + row.section + "]\nWielkosc Czcionki=" + row.value + "\nPogrubienie=1\n");
    // The expected font starts from that section's default, so only size and bold may differ from
    // it.
    CardFont expected = CardSettings{}.*row.font;
    expected.size = row.size;
    expected.bold = true;
    EXPECT_EQ(s.*row.font, expected) << row.section << " " << row.value;
  }
}

}  // namespace
