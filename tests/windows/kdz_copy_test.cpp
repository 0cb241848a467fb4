// Copying records from a source server into the record editor: the code mapping, the export
// reader and the copy predicate headless, the code dictionary read from a test server, and the
// copies themselves between two test servers (the local one logged in): the classic chain with
// its parent links, duplicates, missing and malformed records and inconsistent links, and the
// letter-typed copy of a record's chain on the local templates; then the choice of a converter and
// conversions through a test converter library that renames a field and splits the chosen record
// into a parent and a child.
#include "windows/application.h"
#include "windows/import/kdz_copy.h"

#include <QApplication>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>

#include "common/demo_catalogue.h"
#include "editing_session.h"
#include "catalogue/settings_loader.h"
#include "session/multi_ini.h"
#include "session/tcp_edytor.h"
#include "windows/common/editor_calls.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "windows/editor/converted_records.h"
#include "windows/editor/record_editor.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::DatabaseKind;
using session::my_record;
using zuva_test::Box;
using zuva_test::MessageCapture;
using zuva_test::TestServer;

namespace {

// The converter list of a settings text (UTF-8, CP1250 on disk); "@" in it stands for the test
// converter libraries' folder.
std::unique_ptr<retrieval::ConverterList> converters(std::string utf8) {
  const std::string dir = ZUVA_TEST_CONVERTERS;
  for (std::size_t at; (at = utf8.find('@')) != std::string::npos;) utf8.replace(at, 1, dir);
  QTemporaryDir folder;
  const std::string file = folder.path().toStdString() + "/ZUVA_TCP.INI";
  std::ofstream(file, std::ios::binary) << platform::utf8ToCp1250(utf8);
  auto list = std::make_unique<retrieval::ConverterList>();
  session::TMultiIniFile ini(file);
  list->LoadConverters(ini, [](const std::string& t) { ADD_FAILURE() << t; }, dir);
  return list;
}

// The split library for a record kind pair, with the keys of its own section (UTF-8 lines).
std::unique_ptr<retrieval::ConverterList> splitConverter(const std::string& z, const std::string& to,
                                                         const std::string& keys = "") {
  return converters("[KONWERTER1]\ndll=@/kdz_test_split.so\nz=" + z + "\ndo=" + to + "\n" + keys);
}

std::string sourceCatalogue() {
  return QFileInfo(ZUVA_TEST_SERVER).absolutePath().toStdString() + "/source_catalogue";
}

// Each error of a record as "message @ patterns".
std::vector<std::string> notes(const my_record& r) {
  std::vector<std::string> out;
  for (const auto& e : r.errors) out.push_back(e->message + " @ " + e->fields);
  return out;
}

// The copy of the application object's windows: into its record editor, for its current
// catalogue, with its settings' converters.
KdzCopy copyOf(Application& app) {
  return KdzCopy(app, [&app] { return app.Session(); }, app.Settings());
}

// ---- headless ----

TEST(NajblizszyKod, MapsToTheExactKeyOrTheLastLongestCommonBeginning) {
  KdzDictionary d;
  for (const char* code : {"pol", "plk", "eng"}) d.add(std::string("101_") + code, code);
  d.add("102_a", "a");
  d.add("DOK_A1", "A1");
  d.add("DOK_A2", "A2");
  d.add("DOK_B", "B");
  struct Row {
    std::string prefix, source, result, note;  // note empty: none
  };
  const std::vector<Row> rows = {
      {"101", "pol", "pol", ""},
      {"101", "POL", "pol", ""},  // keys compare without regard to letter case
      {"101", "pl", "plk", "Kod języka \"pl\" zastąpiono kodem \"plk\""},
      {"101", "en", "eng", "Kod języka \"en\" zastąpiono kodem \"eng\""},
      {"101", "xyz", "eng", "Kod języka \"xyz\" zastąpiono kodem \"eng\""},  // nothing in common: the last
      {"101", "PL", "eng", "Kod języka \"PL\" zastąpiono kodem \"eng\""},    // the beginning counts case
      {"DOK", "A", "A2", "Kod języka \"A\" zastąpiono kodem \"A2\""},        // a tie: the later code
      {"KON", "K", "", "Kod języka \"K\" zastąpiono kodem \"\""},            // no key of the prefix
      {"101", "", "", ""},  // an empty value stays empty: it shares its beginning with every code
  };
  for (const Row& row : rows) {
    my_record r;
    EXPECT_EQ(NajblizszyKod(d, row.prefix, row.source, r, "Kod języka"_cp, "JEZ_JEZYK.1"), row.result) << row.source;
    if (row.note.empty()) {
      EXPECT_TRUE(r.errors.empty()) << row.source;
    } else {
      EXPECT_EQ(notes(r), std::vector<std::string>{platform::utf8ToCp1250(row.note) + " @ JEZ_JEZYK.1"}) << row.source;
    }
  }
}

TEST(KdzExport, ReadsSectionsKeyValueLinesAndRefusesOtherTexts) {
  using Fields = std::vector<std::pair<std::string, std::string>>;
  std::vector<KdzExportSection> s;
  // Classic: one section; blanks and line feeds around lines go, a line without "=" and empty
  // lines are passed over, a value keeps its further "=".
  ASSERT_TRUE(ReadExport("  [DOKUMENT 12] \r\n AUTOR=Kot, Jan \n\rbez znaku\r\rWZOR=a=b\r[DOKUMENT 13]\rROK=1999\r", false, s));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].identifier, "12");
  EXPECT_EQ(s[0].fields, (Fields{{"AUTOR", "Kot, Jan"}, {"WZOR", "a=b"}, {"ROK", "1999"}}));

  // Letter-typed: a section per "[DOKUMENT" line, the identifier between the tenth and the last
  // character.
  ASSERT_TRUE(ReadExport("[DOKUMENT A6]\rTYTUL=Dzieje\r[DOKUMENT  A29 ]\r[DOKUMENT B2]\rROK=2002\rNUMER=2", true, s));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].identifier, "A6");
  EXPECT_EQ(s[0].fields, (Fields{{"TYTUL", "Dzieje"}}));
  EXPECT_EQ(s[1].identifier, "A29");
  EXPECT_TRUE(s[1].fields.empty());
  EXPECT_EQ(s[2].identifier, "B2");
  EXPECT_EQ(s[2].fields, (Fields{{"ROK", "2002"}, {"NUMER", "2"}}));

  for (const std::string& text : {std::string(), std::string("AUTOR=Kot\r[DOKUMENT 1]"), std::string("\r[DOKUMENT 1]"),
                                   std::string("[dokument 1]\rA=1")})
    for (bool letterTyped : {false, true}) {
      EXPECT_FALSE(ReadExport(text, letterTyped, s)) << text;
      EXPECT_TRUE(s.empty());
    }
}

TEST(KdzCanCopy, NeedsAnExportFormatTheSameKindOfCatalogueAndTheForm) {
  const auto Z1 = DatabaseKind::Zuva1, Z2 = DatabaseKind::Zuva2, Z3 = DatabaseKind::Zuva3;
  struct Row {
    DatabaseKind local, source;
    bool exportFormat;
    std::string forms;  // the forms the editor holds, each followed by "|"
    std::string id;
    bool can;
  };
  const std::vector<Row> rows = {
      {Z1, Z1, true, "|", "12", true},
      {Z1, Z1, false, "|", "12", false},
      {Z1, Z1, true, "A|", "12", false},  // no classic form
      {Z1, Z3, true, "|A|", "A12", false},
      {Z3, Z1, true, "|A|", "12", false},
      {Z3, Z3, true, "A|B|", "B2", true},
      {Z3, Z2, true, "A|B|", "A  2", true},  // both letter-typed
      {Z3, Z3, true, "A|", "B2", false},
      {Z3, Z3, true, "a|", "A2", false},  // the form's name is exact
      {Z3, Z3, false, "A|", "A2", false},
      {Z3, Z3, true, "|", "", false},
  };
  for (const Row& r : rows) {
    auto held = [&r](const std::string& form) { return r.forms.find(form + "|") == 0 || r.forms.find("|" + form + "|") != std::string::npos; };
    EXPECT_EQ(KdzCanCopy(r.local, r.source, r.exportFormat, r.id, held), r.can)
        << int(r.local) << int(r.source) << r.exportFormat << " " << r.forms << " " << r.id;
  }
}

TEST(KdzCanConvert, TheConverterOfTheSourceKindAndTheLocalKinds) {
  const auto list = converters(
      "[KONWERTER1]\ndll=@/kdz_test_split.so\nz=A\ndo=B\n"
      "[KONWERTER2]\ndll=@/kdz_test_split.so\nz=\ndo=AB\n"
      "[KONWERTER3]\ndll=@/kdz_test_split.so\nz=C\ndo=\n"
      "[KONWERTER4]\ndll=@/kdz_test_split.so\nz=S\ndo=A\n"
      "[KONWERTER5]\ndll=@/kdz_test_split.so\nz=\ndo=\n");
  ASSERT_EQ(list->converters().size(), 5u);
  const auto Z1 = DatabaseKind::Zuva1, Z2 = DatabaseKind::Zuva2, Z3 = DatabaseKind::Zuva3;
  struct Row {
    DatabaseKind local;
    std::string rekordy;
    DatabaseKind source;
    bool exportFormat;
    std::string id;
    std::string converter;  // the section of the converter chosen; empty: none
  };
  const std::vector<Row> rows = {
      {Z3, "AB", Z3, true, "A12", "KONWERTER1"},
      {Z3, "AB", Z3, false, "A12", "KONWERTER1"},  // found, but the source has no export format
      {Z3, "AB", Z3, true, "B3", ""},
      {Z3, "AB", Z2, true, "S5", "KONWERTER4"},  // a converter reading "S" comes first
      {Z3, "B", Z3, true, "S5", "KONWERTER2"},   // none reads "S" into B: the empty source kind
      {Z3, "C", Z3, true, "S5", ""},
      {Z3, "B", Z3, true, "X5", ""},             // only "S" falls back
      {Z3, "AB", Z1, true, "12", "KONWERTER2"},  // a classic source: the empty source kind
      {Z3, "AB", Z3, true, "", ""},              // a letter-typed record without an identifier
      {Z1, "AB", Z3, true, "C7", "KONWERTER3"},  // a classic catalogue: the empty target kinds
      {Z1, "", Z3, true, "A7", ""},
      {Z1, "", Z3, true, "S7", "KONWERTER5"},
      {Z1, "", Z1, true, "12", "KONWERTER5"},
      {Z1, "", Z1, false, "12", "KONWERTER5"},
  };
  for (const Row& r : rows) {
    const retrieval::dll_converter* c = KdzConverterFor(*list, r.local, r.rekordy, r.source, r.id);
    EXPECT_EQ(c ? c->section : std::string(), r.converter) << int(r.local) << r.rekordy << int(r.source) << r.id;
    EXPECT_EQ(KdzCanConvert(*list, r.local, r.rekordy, r.source, r.exportFormat, r.id),
              r.exportFormat && !r.converter.empty())
        << int(r.local) << r.rekordy << int(r.source) << r.id;
  }
  // No converters at all.
  EXPECT_FALSE(KdzCanConvert(retrieval::ConverterList{}, Z1, "", Z1, true, "12"));
}

// ---- the dictionary from a server ----

TEST(KdzDictionaryFromServer, RecordTypesWithAndWithoutSubtypesAndCountriesOnlyWithKraj) {
  // The test's catalogue: book types A1 and A2 ("A22"); articles without subtypes.
  zuva_test::Catalogue cat([](QJsonObject& o) {
    QJsonObject d = o["dictionary"].toObject();
    d["A22"] = QJsonArray{QJsonArray{"1", "powieść"}, QJsonArray{"2", "poradnik"}};
    o["dictionary"] = d;
  });
  TestServer server({"--kind", "ZUVA1", "--catalogue", cat.path()});
  ASSERT_TRUE(server.started());
  session::zuva_files local("127.0.0.1", server.port(), {}, true);
  ASSERT_TRUE(local.Opened());
  Application app;
  KdzCopy copy = copyOf(app);
  copy.ReadDictionary(local);
  const std::vector<std::string>& keys = copy.Dictionary().keys();
  auto keysOf = [&keys](const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& k : keys)
      if (k.rfind(prefix, 0) == 0) out.push_back(k);
    return out;
  };
  EXPECT_EQ(keysOf("DOK_"), (std::vector<std::string>{"DOK_A1", "DOK_A2", "DOK_B"}));
  EXPECT_EQ(copy.Dictionary().codes()[0], "A1");
  EXPECT_EQ(keysOf("051_"), (std::vector<std::string>{"051_I", "051_U"}));
  EXPECT_EQ(keysOf("102_").size(), 3u);
  EXPECT_EQ(keysOf("KON_").size(), 3u);
  EXPECT_EQ(keysOf("101_").front(), "101_pol");
  EXPECT_TRUE(keysOf("KRA_").empty());
  // The order: record types, 051, 101, 102, KRA, KON.
  EXPECT_EQ(keys.back(), "KON_Z");

  copy.SetKraj(true);
  copy.CzytajSlowniki(local);  // behind the wait window this time
  EXPECT_EQ(keysOf("KRA_").size(), 7u);
  EXPECT_EQ(keysOf("DOK_").size(), 3u);  // loaded anew, not added to
  EXPECT_EQ(keys.back(), "KON_Z");
}

// ---- two classic servers ----

class ClassicCopy : public zuva_test::EditingSession {
 protected:
  // Records 1 and 3 are each other's parent, 1001 is its own; 2's parent is missing; 4's export
  // is broken. 6 > 7 > 1002 is a work, its volume and the volume's part (an article); 8 has the data
  // of the local record 17 and 9 under it; 10 holds codes the local dictionaries lack.
  explicit ClassicCopy(std::vector<std::string> sourceArgs = {"--kind", "ZUVA1", "--catalogue", sourceCatalogue(),
                                                              "--parents", "1=3,3=1,1001=1001", "--broken-export", "4",
                                                              "--missing-parent", "2=77"})
      : EditingSession({"--kind", "ZUVA1"}), source(std::move(sourceArgs)) {}
  void SetUp() override {
    EditingSession::SetUp();
    ASSERT_TRUE(source.started());
    // The tab refresh's part that matters here: a saved parent's tab caption becomes its identifier.
    App()->OknoEdycji().load_forms(*app.CurrentCatalogue(), workFolder, [this](const std::string& o, const std::string& n) {
      changes.emplace_back(o, n);
      PodmienDokIdo(App()->OknoEdycji(), o, n);
    });
    files = std::make_unique<session::zuva_files>("127.0.0.1", source.port(), session::ErrorCallback{}, true);
    ASSERT_TRUE(files->Opened());
    copy.CzytajSlowniki(*db);
  }
  void TearDown() override {
    files.reset();
    EditingSession::TearDown();
  }
  TOknoEdycji& editor() { return App()->OknoEdycji(); }
  void copyRecord(const std::string& display) { copy.Copy(*files, files->DisplayToRecordNumber(display)); }
  // Each open tab as its caption "=" its DOK_IDO.
  std::vector<std::string> tabs() {
    std::vector<std::string> out;
    for (int i = 0; i < editor().count(); ++i)
      out.push_back(editor().sheet(i)->openingKey() + "=" + editor().sheet(i)->record().GetValue("DOK_IDO"));
    return out;
  }
  std::vector<Box> errorBoxes(std::initializer_list<const char*> utf8) {
    std::vector<Box> out;
    for (const char* t : utf8) out.push_back({session::MessageKind::Error, platform::utf8ToCp1250(t)});
    return out;
  }

  TestServer source;
  std::unique_ptr<session::zuva_files> files;
  KdzCopy copy = copyOf(*App());
};

TEST_F(ClassicCopy, AChainOfThreeOpensTopDownAndIsStoredWithItsLinks) {
  copyRecord("1002");
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=ZUVA #2"}));
  // Each record set as changed: the form, the record type mapped silently, the key types.
  my_record& part = editor().sheet(2)->record();
  EXPECT_EQ(part.GetValue("DOK_TYP"), "B");
  EXPECT_EQ(part.GetValue("CZASOPISMO"), "Dzieje książki na Śląsku"_cp);
  EXPECT_EQ(part.GetValue("KLU_TYP.1"), "U");
  EXPECT_EQ(editor().sheet(0)->record().GetValue("KON_RODZAJ.1"), "K");
  EXPECT_TRUE(editor().sheet(0)->record().Modified());
  EXPECT_EQ(editor().sheet(0)->record().GetValue("WYD_KRAJ.1"), "PL");  // not mapped, but exact

  // Saved in order, each child names its parent's new identifier.
  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  ASSERT_EQ(changes.size(), 3u);
  std::vector<std::unique_ptr<my_record>> stored;
  for (const auto& [caption, id] : changes) stored.push_back(serverCopy(id));
  ASSERT_TRUE(stored[0] && stored[1] && stored[2]);
  EXPECT_EQ(stored[0]->GetValue("TYTUL"), "Dzieje książki na Śląsku : materiały konferencji"_cp);
  EXPECT_EQ(stored[0]->GetValue("DOK_IDO"), "");
  EXPECT_EQ(stored[1]->GetValue("DOK_IDO"), changes[0].second);
  EXPECT_EQ(stored[2]->GetValue("DOK_IDO"), changes[1].second);
  // The article stays an article; the local server keeps the coded fields.
  EXPECT_EQ(stored[2]->GetValue("DOK_TYP"), "B");
  EXPECT_GT(std::stoi(changes[2].second), 1000);
  EXPECT_EQ(stored[0]->GetValue("KON_RODZAJ.1"), "K");
  EXPECT_EQ(stored[1]->GetValue("KLU_TYP.1"), "I");
}

// The source's 1001 put under the volume 7 beside the part 1002.
class ClassicSeries : public ClassicCopy {
 protected:
  ClassicSeries() : ClassicCopy({"--kind", "ZUVA1", "--catalogue", sourceCatalogue(), "--parents", "1001=7"}) {}
};

TEST_F(ClassicSeries, TwoRecordsUnderOneVolumeOpenTheVolumeOnce) {
  copyRecord("1002");
  copyRecord("1001");
  // The work and its volume are the tabs the first copy opened; the volume copied on its own
  // opens nothing, its tab comes forward, and the one word is of its parts left behind.
  copyRecord("7");
  EXPECT_EQ(boxes,
            (std::vector<Box>{{session::MessageKind::Note, "Istnieją rekordy podrzędne, które nie są przenoszone"_cp}}));
  ASSERT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=ZUVA #2", "ZUVA #4=ZUVA #2"}));
  EXPECT_EQ(editor().active(), editor().sheet(1));

  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  ASSERT_EQ(changes.size(), 4u);
  const std::string volume = changes[1].second;
  EXPECT_EQ(serverCopy(volume)->GetValue("DOK_IDO"), changes[0].second);
  for (std::size_t i = 2; i < 4; ++i) {
    const std::unique_ptr<my_record> stored = serverCopy(changes[i].second);
    ASSERT_NE(stored, nullptr) << changes[i].second;
    EXPECT_EQ(stored->GetValue("DOK_IDO"), volume) << stored->GetValue("TYTUL");
  }
}

TEST_F(ClassicCopy, SubordinatesDuplicatesAndMissingRecords) {
  // A record with subordinates: the warning, then its chain without them.
  copyRecord("7");
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Note, "Istnieją rekordy podrzędne, które nie są przenoszone"_cp}}));
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1"}));
  answers.assign(4, session::ID_NO);
  while (editor().count() > 0) editor().close_record();

  // A parent the local server holds: one tab, its parent link the local record's number.
  boxes.clear();
  copyRecord("9");
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=" + db->DisplayToRecordNumber("17")}));
  answers.assign(4, session::ID_NO);
  editor().close_record();

  // A chosen record the local server holds (it has a subordinate on the source).
  boxes.clear();
  copyRecord("8");
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Note, "Istnieją rekordy podrzędne, które nie są przenoszone"_cp},
                                     {session::MessageKind::Error, "Rekord został przeniesiony wcześniej"_cp}}));
  EXPECT_EQ(editor().count(), 0);

  // A parent the source does not hold: the record alone, at the top.
  boxes.clear();
  copyRecord("2");
  EXPECT_EQ(boxes, errorBoxes({"Brak rekordu źródłowego 77"}));
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1="}));
  answers.assign(4, session::ID_NO);
  editor().close_record();

  // A malformed export, and a record the source does not hold (gone since it was browsed):
  // nothing opens, and neither is said to have been copied before.
  boxes.clear();
  copyRecord("4");
  copy.Copy(*files, "       404");
  EXPECT_EQ(boxes, errorBoxes({"Zła budowa formatu eksportu", "Brak rekordu źródłowego 404"}));
  EXPECT_EQ(editor().count(), 0);
}

TEST_F(ClassicCopy, LinksInACircleStopTheCopyWithOneMessage) {
  // Each of them is a subordinate of another one too: the warning comes first.
  for (const char* display : {"1", "3", "1001"}) {
    boxes.clear();
    copyRecord(display);
    EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Note, "Istnieją rekordy podrzędne, które nie są przenoszone"_cp},
                                       {session::MessageKind::Error, "Wykryto niespójność bazy"_cp}}))
        << display;
    EXPECT_EQ(editor().count(), 0);
  }
}

TEST_F(ClassicCopy, ReplacedCodesAreNotedAtTheirFields) {
  // The language list is pol, eng, ..., por, swe: "pl" has one character in common with pol and
  // with por, and the later one wins.
  copyRecord("10");
  ASSERT_EQ(editor().count(), 1);
  edit_sheet* sheet = editor().sheet(0);
  my_record& r = sheet->record();
  EXPECT_EQ(r.GetValue("JEZ_JEZYK.1"), "por");
  EXPECT_EQ(r.GetValue("JEZ_JEZYK.2"), "eng");
  EXPECT_EQ(r.GetValue("KLU_TYP.1"), "U");
  EXPECT_EQ(r.GetValue("WYD_KRAJ.1"), "POL");  // kraj is off: copied as it stands
  const std::vector<std::string> got = notes(r);
  // The local server's verdict on the unmapped country comes first, the notes after it.
  const std::vector<std::string> expected = {"Nieznany kod kraju \"POL\" @ WYD_KRAJ.1"_cp,
                                             "Kod języka \"pl\" zastąpiono kodem \"por\" @ JEZ_JEZYK.1"_cp,
                                             "Kod języka \"en\" zastąpiono kodem \"eng\" @ JEZ_JEZYK.2"_cp};
  EXPECT_EQ(got, expected);
  EXPECT_NE(sheet->errorsMemo()->toPlainText().toStdString().find("Kod języka \"pl\" zastąpiono kodem \"por\""),
            std::string::npos)
      << sheet->errorsMemo()->toPlainText().toStdString();
  answers.assign(4, session::ID_NO);
  editor().close_record();

  // With kraj the countries are mapped too.
  copy.SetKraj(true);
  copy.CzytajSlowniki(*db);
  copyRecord("10");
  ASSERT_EQ(editor().count(), 1);
  EXPECT_EQ(editor().sheet(0)->record().GetValue("WYD_KRAJ.1"), "PL");
  EXPECT_EQ(notes(editor().sheet(0)->record()).back(), "Kod kraju wydania \"POL\" zastąpiono kodem \"PL\" @ WYD_KRAJ.1"_cp);
}

TEST_F(ClassicCopy, ImportCaptionsNeverRepeat) {
  for (const char* caption : {"ZUVA #1", "ZUVA #2", "ZUVA #3"}) {
    my_record r;
    r.SetValue("TYTUL", caption);
    App()->OknoEdycji().import_record(caption, "", r);
  }
  editor().pages()->setCurrentIndex(0);
  answers.assign(1, session::ID_NO);
  editor().close_record();
  ASSERT_EQ(editor().count(), 2);
  copyRecord("7");
  std::set<std::string> captions;
  for (int i = 0; i < editor().count(); ++i) captions.insert(editor().sheet(i)->openingKey());
  EXPECT_EQ(captions.size(), 4u);
  EXPECT_EQ(tabs().back(), "ZUVA #5=ZUVA #4");
}

// Saves a picture of the editor with three copied records, one with its code notes, when
// ZUVA_KDZ_COPY_SHOT names a file.
TEST_F(ClassicCopy, Screenshot) {
  const QByteArray path = qgetenv("ZUVA_KDZ_COPY_SHOT");
  if (path.isEmpty()) GTEST_SKIP() << "ZUVA_KDZ_COPY_SHOT not set";
  copyRecord("7");
  copyRecord("10");
  ASSERT_EQ(editor().count(), 3);
  editor().resize(1100, 700);
  QApplication::processEvents();
  ASSERT_TRUE(editor().grab().save(QString::fromLocal8Bit(path)));
}

// Converting between the two classic servers with the split library (no kinds either side).
TEST_F(ClassicCopy, ConvertingOpensTheConvertersChainOverLocalRecordsItFinds) {
  const auto split = splitConverter("", "");
  copy.Convert(*files, files->DisplayToRecordNumber("1002"), *split);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=ZUVA #2", "ZUVA #4=ZUVA #3"}));
  // The fields as the source has them (no code mapping), UKD renamed; the child the library split off.
  my_record& part = editor().sheet(2)->record();
  EXPECT_EQ(part.GetValue("UWAGI"), "655.1(438)");
  EXPECT_EQ(part.FindField("UKD"), nullptr);
  EXPECT_EQ(part.GetValue("DOK_TYP"), "B");
  EXPECT_EQ(editor().sheet(3)->record().GetValue("CZASOPISMO"), "Drukarnia Baumannów we Wrocławiu"_cp);

  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  ASSERT_EQ(changes.size(), 4u);
  std::vector<std::unique_ptr<my_record>> stored;
  for (const auto& [caption, id] : changes) stored.push_back(serverCopy(id));
  for (std::size_t i = 0; i < stored.size(); ++i) ASSERT_TRUE(stored[i]) << i;
  EXPECT_EQ(stored[0]->GetValue("DOK_IDO"), "");
  for (std::size_t i = 1; i < stored.size(); ++i) EXPECT_EQ(stored[i]->GetValue("DOK_IDO"), changes[i - 1].second) << i;
  EXPECT_EQ(stored[3]->GetValue("TYTUL"), "Wstep");
  EXPECT_GT(std::stoi(changes[3].second), 1000);  // an article

  // A converted record the local server holds (8, as its 17) stands as its child's parent.
  boxes.clear();
  copy.Convert(*files, files->DisplayToRecordNumber("9"), *split);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=" + db->DisplayToRecordNumber("17"), "ZUVA #2=ZUVA #1"}));
}

TEST_F(ClassicCopy, ConvertingReportsAndStops) {
  // The library's message in the error box; the first record keeps the parent the library gave
  // it; a parent the source lacks is reported and the rest converted.
  const auto speaking = splitConverter("", "", "komunikat=Uwaga: rekord bez hasła\nnadrzedny=17\n");
  copy.Convert(*files, files->DisplayToRecordNumber("2"), *speaking);
  EXPECT_EQ(boxes, errorBoxes({"Brak rekordu źródłowego 77", "Uwaga: rekord bez hasła"}));
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=17", "ZUVA #2=ZUVA #1"}));
  answers.assign(4, session::ID_NO);
  while (editor().count() > 0) editor().close_record();

  // Links in a circle: the library is not called (it would speak).
  boxes.clear();
  copy.Convert(*files, files->DisplayToRecordNumber("1"), *speaking);
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Note, "Istnieją rekordy podrzędne, które nie są przenoszone"_cp},
                                     {session::MessageKind::Error, "Wykryto niespójność bazy"_cp}}));
  // A malformed export is left out: with nothing left the library is not called and nothing more
  // is said; a record the source does not hold the same.
  boxes.clear();
  copy.Convert(*files, files->DisplayToRecordNumber("4"), *speaking);
  EXPECT_EQ(boxes, errorBoxes({"Zła budowa formatu eksportu"}));
  boxes.clear();
  copy.Convert(*files, "       404", *speaking);
  EXPECT_EQ(boxes, errorBoxes({"Brak rekordu źródłowego 404"}));
  EXPECT_EQ(editor().count(), 0);
  // No converter from a classic source into a classic catalogue.
  boxes.clear();
  copy.Convert(*files, files->DisplayToRecordNumber("2"), *splitConverter("", "AB"));
  EXPECT_EQ(boxes, errorBoxes({"Nie ma konwertera dla wskazanego rekordu"}));
  EXPECT_EQ(editor().count(), 0);
}

class ClassicBrokenVolume : public ClassicCopy {
 protected:
  ClassicBrokenVolume() : ClassicCopy({"--kind", "ZUVA1", "--catalogue", sourceCatalogue(), "--broken-export", "7"}) {}
};

TEST_F(ClassicBrokenVolume, ARecordOfTheChainNotInTheExportFormatIsLeftOut) {
  copy.Convert(*files, files->DisplayToRecordNumber("1002"), *splitConverter("", ""));
  EXPECT_EQ(boxes, errorBoxes({"Zła budowa formatu eksportu"}));
  EXPECT_EQ(tabs(), (std::vector<std::string>{"ZUVA #1=", "ZUVA #2=ZUVA #1", "ZUVA #3=ZUVA #2"}));
  EXPECT_EQ(editor().sheet(1)->record().GetValue("TYTUL"), "Drukarnia Baumannów we Wrocławiu"_cp);
  answers.assign(8, session::ID_NO);
  while (editor().count() > 0) editor().close_record();
}

// ---- two letter-typed servers ----

class LetterTypedCopy : public zuva_test::EditingSession {
 protected:
  explicit LetterTypedCopy(std::vector<std::string> localArgs = {}) : EditingSession(std::move(localArgs)) {}
  void SetUp() override {
    EditingSession::SetUp();
    ASSERT_TRUE(source.started());
    files = std::make_unique<session::zuva_files>("127.0.0.1", source.port(), session::ErrorCallback{}, true);
    ASSERT_TRUE(files->Opened());
  }
  void TearDown() override {
    files.reset();
    EditingSession::TearDown();
  }
  TOknoEdycji& editor() { return App()->OknoEdycji(); }

  TestServer source{{"--catalogue", sourceCatalogue(), "--broken-export", "A10"}};
  std::unique_ptr<session::zuva_files> files;
  KdzCopy copy = copyOf(*App());
};

TEST_F(LetterTypedCopy, TheChainOpensOnTheLocalTemplatesAndIsStoredAsNewRecords) {
  copy.Copy(*files, "B2");
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_EQ(editor().count(), 3);
  const std::vector<std::string> captions = {"#A6", "#A7", "#B2"};
  for (int i = 0; i < 3; ++i) {
    edit_sheet* s = editor().sheet(i);
    EXPECT_EQ(s->openingKey(), captions[i]);
    EXPECT_EQ(s->key(), captions[i].substr(1, 1));  // the form name, never the identifier
    // The template's fields and the section's, no parent link.
    EXPECT_NE(s->record().FindField("UWAGI"), nullptr);
    EXPECT_EQ(s->record().GetValue("DOK_IDO"), "");
  }
  EXPECT_NE(editor().sheet(0)->record().FindField("E.1"), nullptr);
  EXPECT_EQ(editor().sheet(0)->record().GetValue("TYTUL"), "Dzieje książki na Śląsku : materiały konferencji"_cp);
  EXPECT_EQ(editor().sheet(2)->record().GetValue("NUMER"), "2");

  const std::unique_ptr<my_record> localA6 = serverCopy("A6");
  ASSERT_TRUE(localA6);
  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  ASSERT_EQ(changes.size(), 3u);
  for (const auto& [caption, id] : changes) {
    EXPECT_NE(id, caption.substr(1)) << caption;
    ASSERT_TRUE(serverCopy(id)) << id;
  }
  EXPECT_EQ(serverCopy(changes[2].second)->GetValue("CZASOPISMO"), "Dzieje książki na Śląsku"_cp);
  // The local record that bears the source's identifier is as it was.
  EXPECT_EQ(serverCopy("A6")->GetValue("TYTUL"), localA6->GetValue("TYTUL"));
  EXPECT_EQ(serverCopy("A6")->GetValue("AUTOR"), "Orzeszkowa, Eliza");
}

TEST_F(LetterTypedCopy, MissingAndMalformedExportsOpenNothing) {
  copy.Copy(*files, "A10");
  copy.Copy(*files, "A404");
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Error, "Zła budowa formatu eksportu"_cp},
                                     {session::MessageKind::Error, "Brak rekordu źródłowego A404"_cp}}));
  EXPECT_EQ(editor().count(), 0);
}

TEST_F(LetterTypedCopy, ConvertingOpensEachRecordOnTheTemplateItsKindNames) {
  const auto split = splitConverter("AB", "AB");
  copy.Convert(*files, "B2", *split);
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  ASSERT_EQ(editor().count(), 4);
  const std::vector<std::string> captions = {"#A6", "#A7", "#B2", "#B"};
  for (int i = 0; i < 4; ++i) {
    edit_sheet* s = editor().sheet(i);
    EXPECT_EQ(s->openingKey(), captions[i]);
    EXPECT_EQ(s->key(), captions[i].substr(1, 1));  // the form name, never the identifier
    EXPECT_NE(s->record().FindField("UWAGI"), nullptr);  // the template's fields
  }
  // UKD renamed; the template's UKD stays empty.
  EXPECT_EQ(editor().sheet(0)->record().GetValue("UWAGI"), "002(438)");
  EXPECT_EQ(editor().sheet(0)->record().GetValue("UKD"), "");
  EXPECT_NE(editor().sheet(0)->record().FindField("E.1"), nullptr);
  EXPECT_EQ(editor().sheet(3)->record().GetValue("CZASOPISMO"), "Drukarnia Baumannów we Wrocławiu"_cp);

  // Saved as new records: the local A6 the first kind text names is as it was.
  const std::unique_ptr<my_record> localA6 = serverCopy("A6");
  ASSERT_TRUE(localA6);
  editor().save_all();
  ASSERT_EQ(editor().count(), 0) << (boxes.empty() ? "" : boxes.back().text);
  ASSERT_EQ(changes.size(), 4u);
  for (const auto& [caption, id] : changes) {
    EXPECT_NE(id, caption.substr(1)) << caption;
    ASSERT_TRUE(serverCopy(id)) << id;
  }
  EXPECT_EQ(serverCopy(changes[0].second)->GetValue("UWAGI"), "002(438)");
  EXPECT_EQ(serverCopy("A6")->GetValue("TYTUL"), localA6->GetValue("TYTUL"));
  EXPECT_EQ(serverCopy("A6")->GetValue("UWAGI"), localA6->GetValue("UWAGI"));

  // A record of a kind no converter reads, a missing and a malformed record.
  boxes.clear();
  copy.Convert(*files, "B2", *splitConverter("A", "AB"));
  copy.Convert(*files, "A404", *split);
  copy.Convert(*files, "A10", *split);
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Error, "Nie ma konwertera dla wskazanego rekordu"},
                                     {session::MessageKind::Error, "Brak rekordu źródłowego A404"_cp},
                                     {session::MessageKind::Error, "Zła budowa formatu eksportu"_cp}}));
  EXPECT_EQ(editor().count(), 0);
}

// A local catalogue with the article form only.
std::string articlesOnly() {
  static zuva_test::Catalogue cat([](QJsonObject& o) {
    QJsonObject config = o["config"].toObject();
    config["formularze"] = "B|Artykuł|";
    o["config"] = config;
  });
  return cat.path();
}

class LetterTypedWithoutBookForm : public LetterTypedCopy {
 protected:
  LetterTypedWithoutBookForm() : LetterTypedCopy({"--catalogue", articlesOnly()}) {}
};

TEST_F(LetterTypedWithoutBookForm, ASectionWithoutAFormStopsTheChain) {
  // The article itself could be copied, but the chain begins with a book.
  EXPECT_TRUE(KdzCanCopy(db->Kind(), files->Kind(), true, "B2",
                         [](const std::string& f) { return App()->OknoEdycji().import_form(f) != nullptr; }));
  copy.Copy(*files, "B2");
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Error, "Brak formularza edycji \"A\""}}));
  EXPECT_EQ(editor().count(), 0);
}

// A local catalogue with the book form only.
std::string booksOnly() {
  static zuva_test::Catalogue cat([](QJsonObject& o) {
    QJsonObject config = o["config"].toObject();
    config["formularze"] = "A|Książka|";
    o["config"] = config;
  });
  return cat.path();
}

class LetterTypedWithoutArticleForm : public LetterTypedCopy {
 protected:
  LetterTypedWithoutArticleForm() : LetterTypedCopy({"--catalogue", booksOnly()}) {}
};

TEST_F(LetterTypedWithoutArticleForm, AConvertedRecordWithoutAFormStopsTheChain) {
  // The books open; the article stops the chain, and its child after it does not open.
  copy.Convert(*files, "B2", *splitConverter("AB", "AB"));
  EXPECT_EQ(boxes, (std::vector<Box>{{session::MessageKind::Error, "Brak formularza edycji \"B\""}}));
  ASSERT_EQ(editor().count(), 2);
  EXPECT_EQ(editor().sheet(1)->openingKey(), "#A7");
}

}  // namespace

namespace {

// ---- what the copy asks of the record editor (a fake editor, no application object) ----

// A record editor that writes down each call of the copy, with the parent link (DOK_IDO) of a
// record it is given. The duplicate check answers the local record number held names for its
// call (counted from 1), or fails at failedCheck; the form check fails from missingFormAt on
// (without a word: the real one's box is the editor's); the chain of converted records opens
// chainOpened and is stopped when chainStopped says so. EditClient gives edit (a real editing
// client where a template is asked for).
class FakeEditor : public EditorCalls {
 public:
  std::vector<std::string> calls;
  std::map<int, std::string> held;
  int failedCheck = 0;
  int missingFormAt = 0;
  int chainOpened = 0;
  bool chainStopped = false;
  session::TEdycja* edit = nullptr;
  std::map<std::string, std::string> open;  // origin -> caption of the imported records

  bool has_form(const std::string& f) override { return note("has_form " + f, true); }
  bool holds_import_form(const std::string& f) override { return note("holds_import_form " + f, true); }
  bool check_import_form(const std::string& f) override {
    ++formChecks_;
    return note("check_import_form [" + f + "]", missingFormAt == 0 || formChecks_ < missingFormAt);
  }
  void open_record_of_form(const std::string& f, const std::string& id) override { note("open_record_of_form " + f + " " + id); }
  void new_record_of_form(const std::string& f, const my_record*) override { note("new_record_of_form " + f); }
  void import_record(const std::string& caption, const std::string& f, const my_record& r,
                     const std::string& origin) override {
    // A record on a local template carries the template's fields (UWAGI) besides the section's.
    note("import_record " + caption + " [" + f + "] DOK_IDO=" + r.GetValue("DOK_IDO") +
         (r.FindField("UWAGI") ? " +template" : ""));
    if (!origin.empty()) open[origin] = caption;
  }
  // The tabs stay open: asked without a word.
  std::string imported_tab(const std::string& origin) override {
    const auto it = open.find(origin);
    return it == open.end() ? std::string() : it->second;
  }
  void UstawPoleRekordu(const std::string& key, const std::string& field, const std::string& value) override {
    note("UstawPoleRekordu " + key + " " + field + "=" + value);
  }
  void show_tab(const std::string& key) override { note("show_tab " + key); }
  std::string import_caption() override {
    note("import_caption");
    return "ZUVA #" + std::to_string(++captions_);
  }
  void show_open_records() override { note("show_open_records"); }
  session::TEdycja* EditClient() override { return note("EditClient", edit); }
  std::string ZnajdzPrzeniesiony(my_record& r, std::string& error) override {
    ++checks_;
    note("ZnajdzPrzeniesiony DOK_IDO=" + r.GetValue("DOK_IDO"));
    error = checks_ == failedCheck ? "Zerwane połączenie"_cp : "";
    const auto it = held.find(checks_);
    return error.empty() && it != held.end() ? it->second : std::string();
  }
  void OtworzRekordy(retrieval::RecordList& records) override { note("OtworzRekordy " + std::to_string(records.size())); }
  void PrzeniesDoEdytora(retrieval::RecordList& records, const std::string&) override {
    note("PrzeniesDoEdytora " + std::to_string(records.size()));
  }
  int OtworzLancuch(retrieval::RecordList& records, bool& stopped, const std::string&) override {
    note("OtworzLancuch " + std::to_string(records.size()));
    records.clear();
    stopped = chainStopped;
    return chainOpened;
  }
  bool delete_record(const std::string& id) override { return note("delete_record " + id, false); }
  void create_linked_record(const std::string& parent, std::string& made) override {
    note("create_linked_record " + parent);
    made.clear();
  }
  void set_record_parent(const std::string& n, const std::string& parent, std::string& error) override {
    note("set_record_parent " + n + " " + parent);
    error.clear();
  }

 private:
  template <class T = bool>
  T note(std::string call, T result = {}) {
    calls.push_back(std::move(call));
    return result;
  }
  int formChecks_ = 0;
  int checks_ = 0;
  int captions_ = 0;
};

// A copy into the fake editor; no local catalogue (a copy asks nothing of it) and the default
// settings.
struct FakeCopy {
  FakeEditor editor;
  ProgramSettings settings;
  MessageCapture<Box> shown;
  KdzCopy copy{editor, [] { return static_cast<session::zuva_files*>(nullptr); }, settings};
};

Box errorBox(const char* utf8) { return {session::MessageKind::Error, platform::utf8ToCp1250(utf8)}; }

TEST(KdzCopyAsksTheEditor, AClassicChainTopDownEachCheckedThenOpenedUnderTheOneAbove) {
  // The source's 1002 is a part of the volume 7 of the work 6.
  TestServer source({"--kind", "ZUVA1", "--catalogue", sourceCatalogue()});
  ASSERT_TRUE(source.started());
  session::zuva_files files("127.0.0.1", source.port(), {}, true);
  ASSERT_TRUE(files.Opened());
  const std::string held = "        17";
  struct Row {
    const char* name;
    std::map<int, std::string> held;
    int failedCheck;
    int missingFormAt;
    std::vector<std::string> calls;
    std::vector<Box> boxes;
  };
  const std::vector<std::string> opensFirst = {"ZnajdzPrzeniesiony DOK_IDO=", "check_import_form []", "import_caption",
                                               "import_record ZUVA #1 [] DOK_IDO="};
  auto then = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Row> rows = {
      {"none held: three tabs, each under the tab above", {}, 0, 0,
       then(opensFirst, {"ZnajdzPrzeniesiony DOK_IDO=ZUVA #1", "check_import_form []", "import_caption",
                         "import_record ZUVA #2 [] DOK_IDO=ZUVA #1", "ZnajdzPrzeniesiony DOK_IDO=ZUVA #2",
                         "check_import_form []", "import_caption", "import_record ZUVA #3 [] DOK_IDO=ZUVA #2"}),
       {}},
      {"the volume held: not opened, the part under the local record", {{2, held}}, 0, 0,
       then(opensFirst, {"ZnajdzPrzeniesiony DOK_IDO=ZUVA #1", "ZnajdzPrzeniesiony DOK_IDO=" + held,
                         "check_import_form []", "import_caption", "import_record ZUVA #2 [] DOK_IDO=" + held}),
       {}},
      {"every record held: nothing opens and the copy says so", {{1, "         5"}, {2, "         6"}, {3, held}}, 0, 0,
       {"ZnajdzPrzeniesiony DOK_IDO=", "ZnajdzPrzeniesiony DOK_IDO=         5", "ZnajdzPrzeniesiony DOK_IDO=         6"},
       {errorBox("Rekord został przeniesiony wcześniej")}},
      {"a check that cannot be made stops the chain, naming the local catalogue", {}, 2, 0,
       then(opensFirst, {"ZnajdzPrzeniesiony DOK_IDO=ZUVA #1"}),
       {errorBox("Katalog lokalny, sprawdzanie rekordu:\nZerwane połączenie")}},
      {"the first check failing: nothing opens, one box", {}, 1, 0, {"ZnajdzPrzeniesiony DOK_IDO="},
       {errorBox("Katalog lokalny, sprawdzanie rekordu:\nZerwane połączenie")}},
      {"no form: the chain stops before its first tab, no further word", {}, 0, 1,
       {"ZnajdzPrzeniesiony DOK_IDO=", "check_import_form []"}, {}},
      {"no form for the second: the part never names a tab that did not open", {}, 0, 2,
       then(opensFirst, {"ZnajdzPrzeniesiony DOK_IDO=ZUVA #1", "check_import_form []"}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopy c;
    c.editor.held = row.held;
    c.editor.failedCheck = row.failedCheck;
    c.editor.missingFormAt = row.missingFormAt;
    c.copy.Copy(files, files.DisplayToRecordNumber("1002"));
    EXPECT_EQ(c.editor.calls, row.calls);
    EXPECT_EQ(c.shown.boxes, row.boxes);
  }
}

TEST(KdzCopyAsksTheEditor, ALetterTypedChainEachSectionOnTheLocalTemplateOfItsKind) {
  // The source's article B2 comes with its chain of books A6 and A7; the local server gives the
  // templates to a client of its own.
  TestServer source({"--catalogue", sourceCatalogue()});
  TestServer local;
  ASSERT_TRUE(source.started());
  ASSERT_TRUE(local.started());
  session::zuva_files files("127.0.0.1", source.port(), {}, true);
  ASSERT_TRUE(files.Opened());
  session::TZuvaClient client("127.0.0.1", local.port(), {});
  session::TEdycja edit(client);
  std::string login;
  edit.login_with_right("ewa", "ewa-haslo", login);
  ASSERT_EQ(login, "");
  const std::vector<std::string> book6 = {"check_import_form [A]", "EditClient", "import_record #A6 [A] DOK_IDO= +template"};
  const std::vector<std::string> book7 = {"check_import_form [A]", "EditClient", "import_record #A7 [A] DOK_IDO= +template"};
  struct Row {
    const char* name;
    int missingFormAt;
    std::vector<std::string> calls;
  };
  auto join = [](std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  const std::vector<Row> rows = {
      {"every section opens under # and its identifier, with the form its first letter names", 0,
       join({book6, book7, {"check_import_form [B]", "EditClient", "import_record #B2 [B] DOK_IDO= +template"}})},
      {"the article's form missing stops the chain there", 3, join({book6, book7, {"check_import_form [B]"}})},
      {"the first book's form missing: nothing asked further", 1, {"check_import_form [A]"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopy c;
    c.editor.missingFormAt = row.missingFormAt;
    c.editor.edit = &edit;
    c.copy.Copy(files, "B2");
    EXPECT_EQ(c.editor.calls, row.calls);
    EXPECT_TRUE(c.shown.boxes.empty()) << c.shown.boxes.front().text;
  }
}

TEST(KdzCopyAsksTheEditor, ConvertedRecordsIntoAClassicCatalogueGoAsOneChain) {
  struct Row {
    const char* name;
    int opened;
    bool stopped;
    std::vector<Box> boxes;
  };
  const std::vector<Row> rows = {
      {"records opened: nothing more to say", 2, false, {}},
      {"none opened, none missing: every record is one the catalogue holds", 0, false,
       {errorBox("Rekord został przeniesiony wcześniej")}},
      {"the chain stopped (its message shown): no second word", 0, true, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeCopy c;
    c.editor.chainOpened = row.opened;
    c.editor.chainStopped = row.stopped;
    retrieval::RecordList output;
    output.push_back(std::make_unique<my_record>());
    output.push_back(std::make_unique<my_record>());
    c.copy.OpenConverted(output, false, "zrodlo");
    EXPECT_TRUE(output.empty());
    EXPECT_EQ(c.editor.calls, (std::vector<std::string>{"OtworzLancuch 2"}));
    EXPECT_EQ(c.shown.boxes, row.boxes);
  }
}

// ---- a request the source did not answer is not a missing record ----

TEST(KdzSourceFetch, AFailedRequestIsToldFromAMissingRecord) {
  struct Row {
    const char* name;
    std::vector<std::string> faults;  // the source's switches; its index requests are counted from 1
    bool exportFetch;                 // FetchExport of the record, else the chain walk from it
    const char* record;
    std::vector<std::string> chain;   // the records walked (display identifiers)
    std::string missing;              // the record the source lacks
    bool found;                       // the export's entry came
    bool failed;
  };
  const std::vector<Row> rows = {
      {"a whole chain", {}, false, "1002", {"1002", "7", "6"}, "", false, false},
      {"a parent the source lacks", {"--missing-parent", "2=77"}, false, "2", {"2"}, "77", false, false},
      {"a record the source lacks", {}, false, "404", {}, "404", false, false},
      {"the parent's request cut off", {"--close-mid-reply", "55#2"}, false, "1002", {"1002"}, "", false, true},
      {"the first request never answered", {"--silent", "55#1"}, false, "1002", {}, "", false, true},
      {"an export", {}, true, "7", {}, "", true, false},
      {"an export the source lacks", {}, true, "404", {}, "", false, false},
      {"an export cut off", {"--close-mid-reply", "55#1"}, true, "7", {}, "", false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<std::string> args = {"--kind", "ZUVA1", "--catalogue", sourceCatalogue()};
    args.insert(args.end(), row.faults.begin(), row.faults.end());
    TestServer server(args);
    ASSERT_TRUE(server.started());
    session::ConnectionWaits waits;
    waits.replyMs = 1000;
    waits.keepAliveMs = 0;
    // Without descriptors the session sends no index request of its own.
    session::zuva_files source("127.0.0.1", server.port(), session::ErrorCallback{}, false, waits);
    ASSERT_TRUE(source.Opened());
    const std::string number = source.DisplayToRecordNumber(row.record);
    if (row.exportFetch) {
      const KdzSourceRecord fetched = KdzCopy::FetchExport(source, 1, number);
      EXPECT_EQ(fetched.found, row.found);
      EXPECT_EQ(fetched.failed, row.failed);
      continue;
    }
    const KdzChain chain = KdzCopy::WalkChain(source, number);
    std::vector<std::string> walked;
    for (const std::string& n : chain.numbers) walked.push_back(source.RecordNumberToDisplay(n));
    EXPECT_EQ(walked, row.chain);
    EXPECT_EQ(session::TrimBlanks(chain.missing), row.missing);
    EXPECT_EQ(chain.failed, row.failed);
    EXPECT_FALSE(chain.cycle);
  }
}

}  // namespace
