// Converter libraries: which converter a conversion picks, what loading makes of each settings
// section (with real libraries built for the tests), and a conversion through the host table.
#include "retrieval/kdz_dll.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QElapsedTimer>

#include <fstream>
#include <iterator>

#include "platform/codepage.h"
#include "retrieval/marc_reader.h"
#include "session/multi_ini.h"

using namespace retrieval;
using platform::literals::operator""_cp;

namespace {

// The test libraries' folder comes from the build, and kProgramFolder is everything in front of
// its last '/': "/b/tests/conv" gives "/b/tests".
const std::string kDir = ZUVA_TEST_CONVERTERS;            // the test libraries
const std::string kProgramFolder = kDir.substr(0, kDir.rfind('/'));  // their parent

// A settings file in a folder of its own; the text is UTF-8 here and CP1250 on disk.
class Settings {
 public:
  // The text is converted to CP1250 and written in binary mode, so no line ends are translated.
  // The unnamed ofstream is closed at the end of the statement, so the file is complete before
  // anything reads it.
  explicit Settings(const std::string& utf8) {
    file_ = folder() + "ZUVA_TCP.INI";
    std::ofstream(file_, std::ios::binary) << platform::utf8ToCp1250(utf8);
  }
  std::string folder() const { return dir_.path().toStdString() + "/"; }
  const std::string& file() const { return file_; }

 private:
  // The folder and the settings file in it are removed when the Settings object dies, so it must
  // outlive every load made from it.
  QTemporaryDir dir_;
  std::string file_;
};

// A converter list together with every message its loading sent, in the order they were sent.
struct Loaded {
  ConverterList list;
  std::vector<std::string> messages;
};

// The result is allocated on the heap because the message lambda keeps a raw pointer to it, and
// returning the unique_ptr keeps that address valid.
std::unique_ptr<Loaded> load(const Settings& settings) {
  auto loaded = std::make_unique<Loaded>();
  session::TMultiIniFile ini(settings.file());
  Loaded* l = loaded.get();
  l->list.LoadConverters(ini, [l](const std::string& t) { l->messages.push_back(t); }, kProgramFolder);
  return loaded;
}

// The rows show how kinds match. An empty kind matches only an empty one. Otherwise a match needs
// any letter of the requested kind among the declared ones: "XB" matches "AB" through B, while
// "XA" does not match "B". Letters are compared case-sensitively, so "ab" does not match "AB".
TEST(KindsMatch, RequestedAgainstDeclared) {
  struct Row {
    const char* requested;
    const char* declared;
    bool match;
  };
  const Row rows[] = {
      {"", "", true},    {"U", "", false},  {"", "U", false},  {"U", "U", true},
      {"A", "AB", true}, {"B", "AB", true}, {"C", "AB", false}, {"XA", "B", false},
      {"XB", "AB", true}, {"ab", "AB", false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(KindsMatch(r.requested, r.declared), r.match) << r.requested << " / " << r.declared;
}

// Four sections with overlapping kinds, so the order of the sections decides which converter is
// picked.
TEST(FindConverter, FirstMatchInSettingsOrder) {
  Settings s("[KONWERTER1]\ndll=" + kDir + "/kdz_test_full.so\nz=U\ndo=AB\n"
             "[KONWERTER2]\ndll=" + kDir + "/kdz_test_full.so\nz=U\ndo=\n"
             "[KONWERTER3]\ndll=" + kDir + "/kdz_test_full.so\nz=UC\ndo=C\n"
             "[KONWERTER4]\ndll=" + kDir + "/kdz_test_full.so\nz=\ndo=\n");
  auto l = load(s);
  ASSERT_EQ(l->list.converters().size(), 4u);
  struct Row {
    const char* source;
    const char* target;
    const char* section;  // nullptr: none
  };
  // Traced against the sections, "C" to "DC" passes KONWERTER1 (z=U, no C) and KONWERTER2, then
  // matches KONWERTER3 (z=UC, do=C). "U" to "D" matches no section: KONWERTER3 accepts U but
  // declares only C. "" to "" matches only KONWERTER4, which is empty on both sides.
  const Row rows[] = {
      {"U", "A", "KONWERTER1"}, {"U", "", "KONWERTER2"},  {"X", "A", nullptr},
      {"U", "BA", "KONWERTER1"}, {"XU", "B", "KONWERTER1"}, {"C", "DC", "KONWERTER3"},
      {"U", "D", nullptr},       {"", "", "KONWERTER4"},    {"", "A", nullptr},
  };
  for (const Row& r : rows) {
    const dll_converter* c = l->list.FindConverter(r.source, r.target);
    SCOPED_TRACE(std::string(r.source) + " -> " + r.target);
    if (!r.section) {
      EXPECT_EQ(c, nullptr);
    } else {
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->section, r.section);
    }
  }
}

// Each section shows one loading rule. Sections not named KONWERTER... (MOJKONWERTER) and one with
// an empty dll are passed over without a message. The Windows name usmarc.dll is refused although
// a real library lies there. %INI% and %BIBLIOTEKI% expand to the settings folder and to the
// [GLOBAL] folder. A backslash in a relative name becomes '/', and a library without initialize is
// dropped.
TEST(LoadConverters, EachSectionByItsRules) {
  Settings s("");
  // A copy of the whole library beside the settings, for %INI%; a text file that is no library;
  // a real library under a Windows name in the program folder stays refused.
  QTemporaryDir programDir;
  const std::string pf = programDir.path().toStdString() + "/";
  ASSERT_TRUE(QFile::copy(QString::fromStdString(kDir + "/kdz_test_full.so"),
                          QString::fromStdString(s.folder() + "kopia.so")));
  ASSERT_TRUE(QFile::copy(QString::fromStdString(kDir + "/kdz_test_full.so"),
                          QString::fromStdString(pf + "usmarc.dll")));
  QDir().mkpath(QString::fromStdString(pf + "test_converters"));
  for (const char* name : {"kdz_test_full.so", "kdz_test_no_translate.so", "kdz_test_no_initialize.so"})
    ASSERT_TRUE(QFile::copy(QString::fromStdString(kDir + "/" + name),
                            QString::fromStdString(pf + "test_converters/" + name)));
  // The file exists but is text, so the loader fails on it and its reason is reported.
  std::ofstream(s.folder() + "tekst.so") << "[KONWERTER1]\ndll=tekst.so\n";
  // An included file's sections count in the place of the section that names the file.
  std::ofstream(s.folder() + "dolaczony.ini") << "[_DOLACZONY]\ndll=%INI%kopia.so\nz=D\n";
  const std::string full = kDir + "/kdz_test_full.so";
  {
    std::ofstream out(s.file(), std::ios::binary);
    out << platform::utf8ToCp1250(
        "[GLOBAL]\nBIBLIOTEKI=" + kDir + "/\n"
        "[KONWERTER1]\ndll=%INI%kopia.so\nz=U\ndo=AB\nklucz=pierwszy wpis\n"
        "[PLIK KONWERTER|dolaczony.ini]\n"
        "[MOJKONWERTER]\ndll=" + full + "\n"
        "[KONWERTER_PUSTY]\ndll=\nz=U\n"
        "[KONWERTER_BRAK]\ndll=%INI%brak.so\n"
        "[KONWERTER_TEKST]\ndll=%INI%tekst.so\n"
        "[KONWERTER_WIN]\ndll=usmarc.dll\nz=U\n"
        "[KONWERTERY]\ndll=%BIBLIOTEKI%kdz_test_full.so\nz=U\ndo=\nklucz=drugi\n"
        "[KONWERTER_BEZ_TRANSLATE]\ndll=test_converters\\kdz_test_no_translate.so\nz=X\n"
        "[KONWERTER_BEZ_INITIALIZE]\ndll=test_converters/kdz_test_no_initialize.so\nz=Y\n"
        "[KONWERTER_WZGLEDNY]\ndll=test_converters/kdz_test_full.so\nz=Ż\nklucz=trzeci\n");
  }
  session::TMultiIniFile ini(s.file());
  ConverterList list;
  std::vector<std::string> messages;
  // The program folder given here is pf, so relative dll names resolve inside programDir and not
  // beside the test libraries.
  list.LoadConverters(ini, [&](const std::string& t) { messages.push_back(t); }, pf);

  // A file that is there and does not load: the loader's reason on a line of its own.
  const std::string notLoaded = "Brak modułu "_cp + s.folder() + "tekst.so\n";
  // The fourth message is the tekst.so failure. It begins with the fixed prefix and a newline, and
  // the loader's own reason follows. The reason is checked only for being there, then replaced, so
  // the whole sequence can be compared exactly.
  ASSERT_GT(messages.size(), 3u);
  EXPECT_EQ(messages[3].rfind(notLoaded, 0), 0u) << messages[3];
  EXPECT_GT(messages[3].size(), notLoaded.size());
  messages[3] = "(the reason)";
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "initialize|" + s.file() + "|KONWERTER1|pierwszy wpis|host",
                          "initialize|" + s.file() + "|KONWERTER_DOLACZONY||host",
                          "Brak modułu "_cp + s.folder() + "brak.so",
                          "(the reason)",
                          "Brak modułu "_cp + pf + "usmarc.dll",
                          "initialize|" + s.file() + "|KONWERTERY|drugi|host",
                          "initialize|" + s.file() + "|KONWERTER_BEZ_TRANSLATE||host",
                          "Brak funkcji initialize w module "_cp + pf + "test_converters/kdz_test_no_initialize.so",
                          "initialize|" + s.file() + "|KONWERTER_WZGLEDNY|trzeci|host",
                      }));
  std::vector<dll_converter> c = list.converters();
  // Five sections are kept: KONWERTER1, the included _DOLACZONY (renamed KONWERTER_DOLACZONY),
  // KONWERTERY, KONWERTER_BEZ_TRANSLATE and KONWERTER_WZGLEDNY.
  ASSERT_EQ(c.size(), 5u);
  EXPECT_EQ(c[0].section, "KONWERTER1");
  EXPECT_EQ(c[0].path, s.folder() + "kopia.so");
  EXPECT_EQ(c[0].z, "U");
  EXPECT_EQ(c[0].do_, "AB");
  EXPECT_EQ(c[1].section, "KONWERTER_DOLACZONY");
  EXPECT_EQ(c[1].z, "D");
  // With the included converter removed, indices 1 to 3 follow the remaining sections of the main
  // file.
  c.erase(c.begin() + 1);
  EXPECT_EQ(c[1].section, "KONWERTERY");
  EXPECT_EQ(c[1].path, full);
  EXPECT_EQ(c[1].do_, "");
  EXPECT_EQ(c[2].section, "KONWERTER_BEZ_TRANSLATE");
  EXPECT_EQ(c[2].path, pf + "test_converters/kdz_test_no_translate.so");
  EXPECT_EQ(c[2].translate, nullptr);
  EXPECT_EQ(c[3].section, "KONWERTER_WZGLEDNY");
  // The Ż of the settings file is kept as its CP1250 byte.
  EXPECT_EQ(c[3].z, "Ż"_cp);
  for (int i : {0, 1, 3}) EXPECT_NE(c[i].translate, nullptr) << i;

  // A converter without translate is never called; the caller's routine says why.
  messages.clear();
  // The output starts with one record so the test can show that a failed Translate empties it,
  // while the input keeps its single record.
  RecordList input, output;
  input.push_back(std::make_unique<session::my_record>());
  output.push_back(std::make_unique<session::my_record>());
  EXPECT_FALSE(Translate(c[2], input, output, [&](const std::string& t) { messages.push_back(t); }));
  EXPECT_TRUE(output.empty());
  EXPECT_EQ(input.size(), 1u);
  EXPECT_EQ(messages, std::vector<std::string>{"Brak funkcji translate w module "_cp + c[2].path});
}

// The full test library appends an "A" and a "B" record for each input record, so two inputs give
// four outputs in the order A, B, A, B.
TEST(Translate, RecordsMadeThroughTheHostTableComeBackAsChanges) {
  Settings s("[KONWERTER1]\ndll=" + kDir + "/kdz_test_full.so\nz=U\ndo=AB\n");
  auto l = load(s);
  ASSERT_EQ(l->list.converters().size(), 1u);

  RecordList input, output;
  for (const char* title : {"Lalka", "Faraon"}) {
    auto r = std::make_unique<session::my_record>();
    r->identifier = "U";
    r->AddField("L.1", "00000nam");
    r->AddField("245Z.1.1.1.1", std::string("^a") + title);
    // The value is eight bytes with a zero byte inside. It must survive the byte-based host calls
    // without being cut at the zero.
    r->AddField("500Z.1.1.1.1", std::string("z\0bajtem", 8));
    input.push_back(std::move(r));
  }
  std::vector<std::string> messages;
  ASSERT_TRUE(Translate(l->list.converters()[0], input, output,
                        [&](const std::string& t) { messages.push_back(t); }));
  EXPECT_EQ(messages, std::vector<std::string>{"translate|2"});
  ASSERT_EQ(output.size(), 4u);
  for (std::size_t i = 0; i < 2; ++i) {
    const session::my_record& a = *output[2 * i];
    const session::my_record& b = *output[2 * i + 1];
    EXPECT_EQ(a.identifier, "A");
    // The four fields of "A" are the three copied fields plus ZRODLO, which holds the input's kind
    // "U".
    ASSERT_EQ(a.fields.size(), 4u);
    for (std::size_t f = 0; f < 3; ++f) {
      EXPECT_EQ(a.fields[f]->name, input[i]->fields[f]->name);
      EXPECT_EQ(a.fields[f]->value, input[i]->fields[f]->value);
    }
    EXPECT_EQ(a.GetValue("500Z.1.1.1.1").size(), 8u);
    EXPECT_EQ(a.GetValue("ZRODLO"), "U");
    EXPECT_EQ(b.identifier, "B");
    EXPECT_EQ(b.GetValue("TYTUL"), input[i]->GetValue("245Z.1.1.1.1"));
    EXPECT_EQ(b.GetValue("BIN"), std::string("x\0y", 3));
    for (const session::my_record* r : {&a, &b}) {
      // Records made through the host table are new, so every field has an empty loaded value and
      // counts as a change.
      EXPECT_TRUE(r->Modified());
      for (const auto& f : r->fields) EXPECT_EQ(f->loaded, "") << f->name;
    }
  }
  // The input is untouched and both lists are freed here, by the caller.
  EXPECT_EQ(input[1]->GetValue("245Z.1.1.1.1"), "^aFaraon");
  EXPECT_FALSE(input[0]->Modified());
}

// One record of 40000 fields, each copied by the library through set_value_bytes by name.
TEST(Translate, ARecordOfManyFieldsIsCopiedInLinearTime) {
  Settings s("[KONWERTER1]\ndll=" + kDir + "/kdz_test_full.so\nz=U\ndo=AB\n");
  auto l = load(s);
  ASSERT_EQ(l->list.converters().size(), 1u);
  RecordList input, output;
  auto r = std::make_unique<session::my_record>();
  r->identifier = "U";
  constexpr int kFields = 40000;
  for (int i = 0; i < kFields; ++i) r->AddField("9" + std::to_string(i) + "Z.1.1.1.1", "^awartość");
  input.push_back(std::move(r));
  QElapsedTimer took;
  took.start();
  ASSERT_TRUE(Translate(l->list.converters()[0], input, output, [](const std::string&) {}));
  // Every field set by name: a look-up through all the fields each time would take minutes.
  EXPECT_LT(took.elapsed(), 10000);
  ASSERT_EQ(output.size(), 2u);
  // The copy has 40001 fields, the 40000 copied ones plus ZRODLO. The last name is "9" + "39999",
  // that is "939999Z.1.1.1.1".
  EXPECT_EQ(output[0]->fields.size(), std::size_t(kFields) + 1);
  EXPECT_EQ(output[0]->GetValue("939999Z.1.1.1.1"), "^awartość");
}

// The library checks size against sizeof(kdz_host) before reporting "host", so the table must
// report exactly that size. The list handle passed in here is the RecordList's address.
TEST(HostTable, GuardsWhatALibraryMightGetWrong) {
  const kdz_host& h = HostTable();
  EXPECT_EQ(h.size, sizeof(kdz_host));
  RecordList list;
  auto* l = reinterpret_cast<kdz_list*>(&list);
  EXPECT_EQ(h.list_count(l), 0u);
  EXPECT_EQ(h.list_record(l, 0), nullptr);
  kdz_record* r = h.list_append(l);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(h.list_record(l, 0), r);
  EXPECT_EQ(h.list_record(l, 1), nullptr);
  EXPECT_STREQ(h.record_kind(r), "");
  EXPECT_EQ(h.field_name(r, 0), nullptr);
  EXPECT_EQ(h.field_value(r, 0), nullptr);
  EXPECT_STREQ(h.get_value(r, "TYTUL"), "");
  // An empty value adds no field. A null name or value, and a null kind, change nothing, so only
  // TYTUL remains.
  h.set_value(r, "TYTUL", "");  // an empty value adds no field
  EXPECT_EQ(h.field_count(r), 0u);
  h.set_value(r, "TYTUL", "Lalka");
  h.set_value(r, "AUTOR", nullptr);
  h.set_value(r, nullptr, "x");
  h.record_set_kind(r, nullptr);
  ASSERT_EQ(h.field_count(r), 1u);
  EXPECT_STREQ(h.field_name(r, 0), "TYTUL");
  // Length starts at 99 so the test can see that a missing field resets it to 0.
  std::size_t length = 99;
  EXPECT_STREQ(h.get_value_bytes(r, "AUTOR", &length), "");
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(h.field_value_bytes(r, 1, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // Setting a field that was loaded with a value makes it a change even with the same value.
  list[0]->AddField("ROK", "1890");
  h.set_value(r, "ROK", "1890");
  EXPECT_EQ(list[0]->FindField("ROK")->loaded, "");
  // Null lists are answered with an empty count and no record instead of being dereferenced.
  EXPECT_EQ(h.list_count(nullptr), 0u);
  EXPECT_EQ(h.list_append(nullptr), nullptr);
}

}  // namespace

#ifdef ZUVA_SAMPLE_CONVERTER
// The sample library of tools/ over a MARC file as a Z39.50 target would send it.
TEST(SampleConverter, MarcRecordsBecomeBooksOfTheDemoForm) {
  Settings s(std::string("[KONWERTER1]\ndll=") + ZUVA_SAMPLE_CONVERTER + "\nz=U\ndo=AB\n");
  auto l = load(s);
  ASSERT_EQ(l->list.converters().size(), 1u);
  EXPECT_TRUE(l->messages.empty());
  std::ifstream in(std::string(ZUVA_FIXTURES) + "/marc/polish_ala.mrc", std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Two records are split from the file and each is read on its own with the same state.
  const MarcReaderState state;  // ALA text, 1XX under "100", kind "U"
  RecordList input, output;
  for (std::string_view text : SplitMarcFile(data)) input.push_back(ReadIso2709(text, state));
  ASSERT_EQ(input.size(), 2u);  // a book, then an authority record without 245

  std::vector<std::string> messages;
  ASSERT_TRUE(Translate(l->list.converters()[0], input, output,
                        [&](const std::string& t) { messages.push_back(t); }));
  // The authority record still yields an output record, with an empty TYTUL, and its lack of field
  // 245 is reported once through the message routine.
  EXPECT_EQ(messages, std::vector<std::string>{"Rekord MARC nie ma pola 245 (tytułu)"_cp});
  ASSERT_EQ(output.size(), 2u);
  const session::my_record& book = *output[0];
  EXPECT_EQ(book.identifier, "A");
  std::vector<std::pair<std::string, std::string>> fields;
  // Values come back in CP1250 and are converted to UTF-8, so they can be compared in order with
  // the UTF-8 literals below.
  for (const auto& f : book.fields) fields.emplace_back(f->name, platform::cp1250ToUtf8(f->value));
  EXPECT_EQ(fields, (std::vector<std::pair<std::string, std::string>>{
                        {"AUTOR", "Żółkiewski, Stanisław"},
                        {"TYTUL", "Zażółć gęślą jaźń : ĄĆĘŁŃÓŚŹŻ / Łucja Ćwik."},
                        {"MIEJSCE", "Kraków"},
                        {"H.1", "Język polski"},
                        {"H.2", "Ortografia"},
                        {"JEZYK", "pol"}}));
  EXPECT_TRUE(book.Modified());
  EXPECT_EQ(output[1]->identifier, "A");
  EXPECT_EQ(output[1]->GetValue("TYTUL"), "");
}
#endif
