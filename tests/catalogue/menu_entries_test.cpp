// The "&Katalog" menu's tree over settings files, without widgets: group nesting, several
// catalogues, included files and the key lookup of catalogue sections.
#include "catalogue/menu_entries.h"

#include <gtest/gtest.h>

#include "common/startup_test_util.h"
#include "platform/codepage.h"
#include "session/multi_ini.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

// The tree in one line: sections in order, a group's entries in brackets after its name.
std::string shape(const std::vector<CatalogueEntry>& entries) {
  std::string out;
  for (const CatalogueEntry& e : entries) {
    if (!out.empty()) out += ' ';
    out += e.section;
    if (e.group) out += "(" + shape(e.children) + ")";
  }
  return out;
}

std::vector<CatalogueEntry> menuOf(const Folder& folder, const std::string& utf8) {
  writeSettings(folder.file("ZUVA_TCP.INI"), utf8);
  session::TMultiIniFile ini(folder.file("ZUVA_TCP.INI"));
  return WczytajMenuKatalogow(ini);
}

TEST(CatalogueMenuTree, GroupsHoldTheSectionsThatContinueTheirNames) {
  struct Row {
    std::vector<std::string> sections;
    std::string shape;
  };
  const std::vector<Row> rows = {
      {{"KATALOG1", "GRUPA2", "KATALOG2A", "KATALOG3"}, "KATALOG1 GRUPA2(KATALOG2A) KATALOG3"},
      // Another prefix ends the group; the same prefix later does not join it again.
      {{"GRUPA1", "KATALOG1A", "KATALOG2", "KATALOG1B"}, "GRUPA1(KATALOG1A) KATALOG2 KATALOG1B"},
      // Nested groups: a section that leaves the inner group is looked at again one level up.
      {{"GRUPA1", "KATALOG1A", "GRUPA12", "KATALOG12A", "KATALOG1B", "GRUPA3", "KATALOG3X"},
       "GRUPA1(KATALOG1A GRUPA12(KATALOG12A) KATALOG1B) GRUPA3(KATALOG3X)"},
      // Other sections between them do not end a group.
      {{"GRUPA1", "KOLEKCJA", "KATALOG1A", "LISTA", "KATALOG1B"}, "GRUPA1(KATALOG1A KATALOG1B)"},
      // An empty group, and a group directly inside a group.
      {{"GRUPA1", "GRUPA2", "GRUPA21", "KATALOG21A"}, "GRUPA1() GRUPA2(GRUPA21(KATALOG21A))"},
      // Names compare with their case: "Katalog" and "grupa" are other sections.
      {{"Katalog1", "grupa1", "KATALOG2"}, "KATALOG2"},
      {{"Z3950_KATALOG1", "KDZ_GRUPA1", "TCP"}, ""},
  };
  for (const Row& row : rows) {
    Folder folder;
    std::string text;
    for (const std::string& n : row.sections) text += "[" + n + "]\nnazwa=x\n";
    EXPECT_EQ(shape(menuOf(folder, text)), row.shape) << row.shape;
  }
}

TEST(CatalogueMenuTree, CatalogueValuesTheirDefaultsAndIncludedFiles) {
  Folder folder;
  writeSettings(folder.file("katalogi.ini"),
                "[5]\nnazwa=Filia &5\nip=10.0.0.5\nport=8105\n"
                "[6]\nport=abc\n");
  const auto menu = menuOf(folder,
                           "; katalogi\n"
                           "[KATALOG1]\nNAZWA=Biblioteka &Główna\nIP=192.168.1.2\nPort=9000\nuser=kowalski\n"
                           "[KATALOG2]\nnazwa=\nuser=-\n"
                           "[PLIK KATALOG|katalogi.ini]\n"
                           "[GRUPA9]\n");
  ASSERT_EQ(shape(menu), "KATALOG1 KATALOG2 KATALOG5 KATALOG6 GRUPA9()");
  EXPECT_EQ(menu[0].caption, "Biblioteka &Główna"_cp);
  EXPECT_EQ(menu[0].ip, "192.168.1.2");
  EXPECT_EQ(menu[0].port, 9000);
  EXPECT_EQ(menu[0].user, "kowalski");
  // An empty value counts as missing.
  EXPECT_EQ(menu[1].caption, "Bez nazwy");
  EXPECT_EQ(menu[1].ip, "127.0.0.1");
  EXPECT_EQ(menu[1].port, 8000);
  EXPECT_EQ(menu[1].user, "-");
  // Sections of an included file, read through the file that holds them.
  EXPECT_EQ(menu[2].caption, "Filia &5");
  EXPECT_EQ(menu[2].ip, "10.0.0.5");
  EXPECT_EQ(menu[2].port, 8105);
  EXPECT_EQ(menu[3].port, 8000);  // not a number
  EXPECT_EQ(menu[4].caption, "Bez nazwy");
  EXPECT_EQ(FirstCatalogue(menu), &menu[0]);
}

TEST(CatalogueMenuTree, FirstCatalogueOnlyWhenTheMenuBeginsWithOne) {
  Folder a, b, c;
  EXPECT_EQ(FirstCatalogue(menuOf(a, "[LISTA]\nwysokość=30\n")), nullptr);
  EXPECT_EQ(FirstCatalogue(menuOf(b, "[GRUPA1]\n[KATALOG2]\n")), nullptr);      // empty group
  EXPECT_EQ(FirstCatalogue(menuOf(c, "[GRUPA1]\n[KATALOG1A]\n")), nullptr);     // full group
}

TEST(CatalogueMenuTree, KeyLookupOfSectionLines) {
  const std::vector<std::string> lines = {"nazwaX=1", "NAZWA=Kat=alog", "port=12a", "ip=$1F",
                                          "user=0x10", "neg=-5", "big=99999999999"};
  EXPECT_EQ(WartoscKlucza(lines, "nazwa", "d"), "Kat=alog");
  EXPECT_EQ(WartoscKlucza(lines, "nazw", "d"), "d");
  EXPECT_EQ(WartoscKlucza(lines, "brak", "d"), "d");
  EXPECT_EQ(WartoscKluczaInt(lines, "port", 8000), 8000);
  EXPECT_EQ(WartoscKluczaInt(lines, "ip", 0), 31);
  EXPECT_EQ(WartoscKluczaInt(lines, "user", 0), 16);
  EXPECT_EQ(WartoscKluczaInt(lines, "neg", 0), -5);
  EXPECT_EQ(WartoscKluczaInt(lines, "big", 7), 7);
  EXPECT_EQ(UsunAmpersand("&Biblioteka && Filia"), "Biblioteka && Filia");
  EXPECT_EQ(UsunAmpersand("Bez"), "Bez");
}

}  // namespace
