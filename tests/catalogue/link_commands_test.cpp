// The link-command parser: which form each host recognises first, and how the arguments are taken
// apart.
#include "catalogue/link_commands.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace windows;
using platform::literals::operator""_cp;

namespace {

// Turns each kind into its name, so that a failed EXPECT_STREQ prints readable kinds instead of
// enum numbers; the "?" after the switch covers any value that is not a listed enumerator.
const char* kindName(LinkKind k) {
  switch (k) {
    case LinkKind::Select: return "Select";
    case LinkKind::CollectionInfo: return "CollectionInfo";
    case LinkKind::Toggle: return "Toggle";
    case LinkKind::ShowInLocal: return "ShowInLocal";
    case LinkKind::Query: return "Query";
    case LinkKind::Picture: return "Picture";
    case LinkKind::Attachment: return "Attachment";
    case LinkKind::Labels: return "Labels";
    case LinkKind::Program: return "Program";
    case LinkKind::Report: return "Report";
    case LinkKind::Operation: return "Operation";
    case LinkKind::Structure: return "Structure";
    case LinkKind::TabSwitch: return "TabSwitch";
    case LinkKind::Links: return "Links";
    case LinkKind::ReaderService: return "ReaderService";
    case LinkKind::Other: return "Other";
    case LinkKind::Ignored: return "Ignored";
  }
  return "?";
}

// One expected parse: the host, the command text, and the kind and two arguments the parser must
// give, with an argument the form does not use expected as an empty string.
struct Row {
  LinkHost host;
  std::string command;
  LinkKind kind;
  std::string arg1, arg2;
};

}  // namespace

// Each row fixes one host's reading of one command, and the same text can differ by host: "?" is
// CollectionInfo on the local tab but Other on the index tab, and "kolekcja|A13" is ShowInLocal on
// the index tab but a TabSwitch on the local tab. The forms are tried in a set order, so "&a=1|b"
// is a TabSwitch on the local tab yet ReaderService on the links record view, where "&" is checked
// before "|".
TEST(LinkCommands, EachHostRecognisesItsFormsInItsOwnOrder) {
  // Short aliases keep each table row on one line; the letter in the first column of a row names
  // the host it is parsed for.
  const auto I = LinkHost::IndexTab, L = LinkHost::LocalTab, V = LinkHost::LinksRecordView,
             M = LinkHost::LinksMenu, P = LinkHost::Picker, K = LinkHost::ImportWindow;
  const std::vector<Row> rows = {
      // whole-command forms
      {I, "!", LinkKind::Select, "", ""},
      {I, "!!", LinkKind::Other, "", ""},
      {I, "*", LinkKind::Toggle, "", ""},
      {I, "*x", LinkKind::Other, "", ""},
      {I, "?", LinkKind::Other, "", ""},
      {L, "?", LinkKind::CollectionInfo, "", ""},
      {L, "? ", LinkKind::Other, "", ""},
      {L, "*", LinkKind::Toggle, "", ""},
      // arguments counted by position
      {I, "kolekcja|A13", LinkKind::ShowInLocal, "A13", ""},
      {I, "kolekcja|         7", LinkKind::ShowInLocal, "         7", ""},
      {L, "kolekcja|A13", LinkKind::TabSwitch, "kolekcja", "A13"},  // no such form on the local tab
      {I, "zapytanie \"Autor\" RÓWNY \"Lem\" "_cp, LinkKind::Query, " \"Autor\" RÓWNY \"Lem\" "_cp, ""},
      {L, "zapytanie\"x\"", LinkKind::Other, "", ""},
      {I, "JPG okladka1", LinkKind::Picture, "okladka1", ""},
      {I, "JPG", LinkKind::Picture, "", ""},
      {I, "BLOBskan.pdf", LinkKind::Attachment, "skan.pdf", "pdf"},
      {L, "BLOBokladka.JPG", LinkKind::Attachment, "okladka.JPG", "JPG"},
      {I, "BLOB", LinkKind::Attachment, "", "LOB"},
      {I, "@gedit", LinkKind::Program, "gedit", ""},
      {I, "@/usr/bin/prog|/tmp/dir|x", LinkKind::Program, "/usr/bin/prog", "/tmp/dir|x"},
      {I, "RAPORT  Wydawnictwa z lat |od|1990|", LinkKind::Report, "Wydawnictwa z lat", "od|1990|"},
      {I, "RAPORTLista", LinkKind::Report, "Lista", ""},
      {I, "OPERACJA Powiąż|a|1|"_cp, LinkKind::Operation, "Powiąż"_cp, "a|1||"},
      {I, "OPERACJA WIAZANIE", LinkKind::Operation, "WIAZANIE", "|"},
      {I, "STRUKTURA A13 |czesci", LinkKind::Structure, "A13", "czesci"},
      {L, "STRUKTURA A13", LinkKind::Structure, "A13", "struktura"},
      // the tab switch: a "|" anywhere, once nothing earlier matched
      {I, "Autor|Mickiewicz, Adam", LinkKind::TabSwitch, "Autor", "Mickiewicz, Adam"},
      {I, "A|", LinkKind::TabSwitch, "A", ""},
      {I, "powiazania|x", LinkKind::TabSwitch, "powiazania", "x"},
      {L, "&a=1|b", LinkKind::TabSwitch, "&a=1", "b"},
      {I, "powiazania  czesci ", LinkKind::Links, "", "czesci"},
      {L, "powiazania", LinkKind::Links, "", "struktura"},
      {I, "&akcja=prolongata&egz=1", LinkKind::ReaderService, "", ""},
      {I, "jpg x", LinkKind::Other, "", ""},
      {I, "", LinkKind::Other, "", ""},
      // the links window's record view: "&" goes to the reader service before the other forms
      {V, "JPG p", LinkKind::Picture, "p", ""},
      {V, "RAPORTx|", LinkKind::Report, "x", ""},
      {V, "&a=1|b", LinkKind::ReaderService, "", ""},
      {V, "STRUKTURA A1", LinkKind::Ignored, "", ""},
      {V, "!", LinkKind::Ignored, "", ""},
      {V, "Autor|Lem", LinkKind::TabSwitch, "Autor", "Lem"},
      {M, "OPERACJAx", LinkKind::Operation, "x", "|"},
      {M, "JPG p", LinkKind::Ignored, "", ""},
      {P, "@prog", LinkKind::Program, "prog", ""},
      {P, "powiazania|x", LinkKind::TabSwitch, "powiazania", "x"},
      {P, "powiazania", LinkKind::Links, "", "struktura"},
      {P, "BLOBx.pdf", LinkKind::Ignored, "", ""},
      {K, "BLOBx.pdf", LinkKind::Attachment, "x.pdf", "pdf"},
      {K, "Autor|Lem", LinkKind::Ignored, "", ""},
  };
  // SCOPED_TRACE adds the command to any failure message so the failing row can be found, and each
  // row checks its kind and both arguments, so a right kind with wrong arguments still fails.
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    const LinkCommand c = ParseLinkCommand(r.command, r.host);
    EXPECT_STREQ(kindName(c.kind), kindName(r.kind));
    EXPECT_EQ(c.arg1, r.arg1);
    EXPECT_EQ(c.arg2, r.arg2);
  }
}

// "@prog|" has an empty folder after the "|" yet sets hasFolder, so the flag tells whether a "|"
// was present, not whether a folder was filled in.
TEST(LinkCommands, ProgramRemembersWhetherAFolderWasGiven) {
  EXPECT_FALSE(ParseLinkCommand("@prog", LinkHost::IndexTab).hasFolder);
  EXPECT_TRUE(ParseLinkCommand("@prog|", LinkHost::IndexTab).hasFolder);
}

// E is the single byte that separates codes from texts in a "BAR" command. In the second row the
// code after "a" is empty, so the pairs stop at ("001","a") and "b" and "003" are never read. In
// the first row the trailing "  " after the last separator also adds no pair. "BAR001" with no
// separator gives a pair with an empty text, and "BAR   " gives none.
TEST(LinkCommands, LabelPairsEndAtTheFirstEmptyCode) {
  const std::string E = "\x1b";
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const std::vector<std::pair<std::string, Pairs>> rows = {
      {"BAR  001" + E + "Pan Tadeusz" + E + "002" + E + "Lalka" + E + "  ",
       {{"001", "Pan Tadeusz"}, {"002", "Lalka"}}},
      {"BAR001" + E + "a" + E + E + "b" + E + "003" + E + "c" + E, {{"001", "a"}}},
      {"BAR001" + E + "bez końca"_cp, {{"001", "bez końca"_cp}}},
      {"BAR001", {{"001", ""}}},
      {"BAR   ", {}},
  };
  // Every row, including one with no pairs, must still parse as Labels on the index tab.
  for (const auto& [command, pairs] : rows) {
    SCOPED_TRACE(command);
    const LinkCommand c = ParseLinkCommand(command, LinkHost::IndexTab);
    EXPECT_EQ(c.kind, LinkKind::Labels);
    EXPECT_EQ(c.labels, pairs);
  }
}

// The extension keeps only letters and digits, so "a/b" gives "ab" and the case of "PDF" stays as
// it is. When nothing is left, as with "/..", the Polish letters or an empty string, the name
// falls back to "tmp.dat".
TEST(LinkCommands, TemporaryNamesKeepOnlyLettersAndDigits) {
  EXPECT_EQ(TemporaryFileName("jpg"), "tmp.jpg");
  EXPECT_EQ(TemporaryFileName("PDF"), "tmp.PDF");
  EXPECT_EQ(TemporaryFileName("/.."), "tmp.dat");
  EXPECT_EQ(TemporaryFileName("a/b"), "tmp.ab");
  EXPECT_EQ(TemporaryFileName("ółż"_cp), "tmp.dat");
  EXPECT_EQ(TemporaryFileName(""), "tmp.dat");
}
