// The editor's host commands: the index look-ups over a table of entries, the font and file
// dialogs through stand-ins, the script files, the dispatcher without a login, and the record,
// login and session commands against the test server.
#include "windows/host/host_commands.h"
#include "windows/application.h"

#include <QFileInfo>
#include <QFontDialog>
#include <QTabWidget>
#include <QTemporaryDir>

#include <map>

#include "common/label_program.h"
#include "common/test_support.h"
#include "session/text_utils.h"
#include "editing_session.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::MessageKind;
using session::TZuvaRecord;
using session::ZuvaRecordPtr;
using zuva_test::Box;
using zuva_test::EditingSession;

namespace {

using Items = std::vector<std::string>;

// Index entries per (code, sub-type), ordered by their key (item 1); every call is logged.
class TableIndex : public HostIndex {
 public:
  explicit TableIndex(session::DatabaseKind kind) : kind_(kind) {}
  // Each entry's list is sorted again after every add, so the look-ups below can scan it in order;
  // the string vectors sort by their first string first.
  void add(int code, int sub, Items items) {
    auto& list = table_[{code, sub}];
    list.push_back(std::move(items));
    std::sort(list.begin(), list.end());
  }
  session::DatabaseKind Kind() const override { return kind_; }
  // Every string is at or after "", so this gives the first entry whose first string carries the
  // prefix, or nullptr.
  ZuvaRecordPtr First(int code, std::int32_t sub, const std::string& prefix, std::int32_t) override {
    log.push_back("First " + std::to_string(code) + "/" + std::to_string(sub) + " " + prefix);
    return find(code, sub, prefix, "", false);
  }
  // It finds the first entry at or after prefix plus key; with P001, P003 and Q001, Seek P 002
  // looks from "P002", skips P001 and gives P003.
  ZuvaRecordPtr Seek(int code, std::int32_t sub, const std::string& prefix, const std::string& key,
                     std::int32_t) override {
    log.push_back("Seek " + std::to_string(code) + "/" + std::to_string(sub) + " " + prefix + " " + key);
    return find(code, sub, prefix, prefix + key, false);
  }
  // The whole list is scanned and the last matching entry kept, so the result is the prefix's last
  // entry, or nullptr when none carries it.
  ZuvaRecordPtr Last(int code, std::int32_t sub, const std::string& prefix, std::int32_t) override {
    log.push_back("Last " + std::to_string(code) + "/" + std::to_string(sub) + " " + prefix);
    ZuvaRecordPtr last;
    for (const Items& e : table_[{code, sub}])
      if (e[0].rfind(prefix, 0) == 0) last = entry(code, e);
    return last;
  }
  // Unlike the other look-ups, Next is not logged; it gives the first entry strictly after the one
  // it starts from.
  ZuvaRecordPtr Next(std::int32_t sub, const TZuvaRecord* from, const std::string& prefix,
                     std::int32_t) override {
    return find(from->code, sub, prefix, from->item(1), true);
  }
  ZuvaRecordPtr Prev(std::int32_t sub, const TZuvaRecord* from, const std::string& prefix,
                     std::int32_t) override {
    // The entry before is the last one below the starting entry's key that still carries the
    // prefix.
    log.push_back("Prev " + std::to_string(sub) + " " + prefix);
    ZuvaRecordPtr before;
    for (const Items& e : table_[{from->code, sub}])
      if (e[0] < from->item(1) && e[0].rfind(prefix, 0) == 0) before = entry(from->code, e);
    return before;
  }
  // Look-ups in the order they were made; ELByDatabaseKind compares this order.
  std::vector<std::string> log;

 private:
  static ZuvaRecordPtr entry(int code, const Items& items) {
    auto r = std::make_unique<TZuvaRecord>();
    r->code = code;
    r->items = items;
    return r;
  }
  // table_'s operator[] adds an empty list for an unknown pair, which scans to nothing and returns
  // nullptr.
  ZuvaRecordPtr find(int code, int sub, const std::string& prefix, const std::string& from, bool after) {
    for (const Items& e : table_[{code, sub}])
      if (e[0].rfind(prefix, 0) == 0 && (after ? e[0] > from : e[0] >= from)) return entry(code, e);
    return nullptr;
  }
  session::DatabaseKind kind_;
  std::map<std::pair<int, int>, std::vector<Items>> table_;
};

using session::DatabaseKind;

// Message boxes and plain messages of a test that runs without a server; nothing remembered by
// earlier commands.
class Boxes : public ::testing::Test, protected zuva_test::MessageCapture<Box> {
 protected:
  void SetUp() override {
    // The fixture expects a fresh application, with no catalogue files and no editing client.
    ASSERT_EQ(windows::CurrentFiles(), nullptr);
    ASSERT_EQ(App()->OknoEdycji().EditClient(), nullptr);
  }
  std::string run(const std::string& command) {
    return host_command(App()->State(), *App(), *App(), App()->OknoEdycji(), command);
  }
  windows::Application app;
};

}  // namespace

// --- look-ups ---

TEST(HostLookups, ED) {
  TableIndex index(DatabaseKind::Zuva1);
  index.add(6, 3, {"P001", "", "P001", "", "", "jeden"});
  index.add(6, 3, {"P003", "", "P003", "", "", "trzy"});
  index.add(6, 3, {"Q001", "", "Q001", "", "", "inny"});
  struct Row {
    const char* command;
    const char* result;
  } rows[] = {
      {"EDP|001", "P001|jeden"},  // exact
      {"EDP|002", "P001|jeden"},  // the entry found is another heading: the one before it
      {"EDP|000", "P001|jeden"},  // another heading with nothing before it: itself
      {"EDP|009", "P003|trzy"},   // nothing at or after the key: the prefix's last
      {"EDR|1", ""},              // an empty prefix
      {"EDP001", ""},             // no "|": nothing
  };
  // In the table, "EDP|002" finds P003, a different heading, so P001 before it is given; "EDP|000"
  // finds P001 with nothing before it.
  for (const Row& row : rows) EXPECT_EQ(command_ED(index, row.command), row.result) << row.command;
  index.log.clear();
  // A command without "|" is turned down before any index call, so the log stays empty.
  command_ED(index, "EDP001");
  EXPECT_TRUE(index.log.empty());
}

TEST(HostLookups, CompactForm) {
  const std::pair<const char*, std::string> rows[] = {
      {"x.1.12", std::string("1") + char(60) + "   "},
      {"abc", "     "},
      {"9..3", "03   "},
      {"a.1.2.3.4.5.6", "123456"},
      {"", "     "},
  };
  // Results shorter than five characters are padded on the right with blanks, as the empty and
  // "abc" rows show; the six-part row gives six.
  for (const auto& [text, compact] : rows) EXPECT_EQ(compact_form(text), compact) << text;
}

TEST(HostLookups, ELByDatabaseKind) {
  TableIndex classic(DatabaseKind::Zuva1);
  classic.add(6, 3, {"P1", "", "P1", "", "", "a"});
  classic.add(6, 3, {"P2", "", "P2", "", "", "b"});
  // On Zuva1, EL gives the last entry of the prefix, here P2.
  EXPECT_EQ(command_EL(classic, "ELP"), "P2|b");

  TableIndex zuva2(DatabaseKind::Zuva2);
  zuva2.add(21, 5, {"KOD1", "X", "ab", "x.1.12"});
  zuva2.add(21, 2, {"Xab   12   1<   ", "", "", "", "", "znaleziony"});
  // The blank before "|" is dropped from the code, and the second look-up's prefix is built from
  // the kind entry found first and the number given, as the logged prefix shows.
  EXPECT_EQ(command_EL(zuva2, "ELKOD |12"), "znaleziony");
  EXPECT_EQ(zuva2.log, (std::vector<std::string>{"Last 21/5 KOD", "First 21/2 Xab   12   1<   "}));
  EXPECT_EQ(command_EL(zuva2, "EL123456789012345678|1"), "");
  // The code passed to Last is cut to its first 15 characters.
  EXPECT_EQ(zuva2.log.at(2), "Last 21/5 123456789012345");  // at most 15 characters of code

  TableIndex zuva3(DatabaseKind::Zuva3);
  zuva3.add(21, 5, {"KOD1", "X", "ab", "x.1.12"});
  zuva3.add(21, 2, {"Xab|7.1.12", "", "", "", "", "trzeci"});
  EXPECT_EQ(command_EL(zuva3, "ELKOD|7"), "trzeci");
  TableIndex empty(DatabaseKind::Zuva3);
  EXPECT_EQ(command_EL(empty, "ELKOD|7"), "");
  // Only the first look-up is made when no kind entry is found.
  EXPECT_EQ(empty.log.size(), 1u);  // no kind entry: nothing more is asked
}

TEST(HostLookups, LOnBothKindsOfServer) {
  TableIndex letters(DatabaseKind::Zuva3);
  letters.add(22, 2, {"ABcd1", "", "", "pierwszy"});
  letters.add(22, 2, {"ABcd2", "", "", "ostatni"});
  // With and without "|" between the parts, L gives the prefix's last entry.
  EXPECT_EQ(command_L(letters, "LAB|cd"), "ostatni");
  EXPECT_EQ(command_L(letters, "LABc"), "ostatni");
  EXPECT_EQ(command_L(letters, "LZZ|"), "");

  TableIndex classic(DatabaseKind::Zuva1);
  classic.add(6, 3, {"P1", "dwa", "trzy"});
  // Blanks around the parts are dropped, and item numbers count from 1: item 3 of {"P1", "dwa",
  // "trzy"} is "trzy".
  const std::pair<const char*, const char*> rows[] = {
      {"L 6 | 3 | P | 3 ", "trzy"},
      {"L6|3|P|2", "dwa"},
      {"L6|3|P|9", ""},   // an item the entry does not have
      {"L6|x|P|3", ""},   // not a number
      {"L6|3|P", ""},     // no item number
      {"L7|3|P|3", ""},   // no such entry
  };
  for (const auto& [command, result] : rows) EXPECT_EQ(command_L(classic, command), result) << command;
}

TEST(HostLookups, SListsEveryEntryOfThePrefix) {
  TableIndex index(DatabaseKind::Zuva3);
  index.add(8, 1, {"101eng", "eng  ", "angielski  "});
  index.add(8, 1, {"101pol", "pol", "polski"});
  index.add(8, 1, {"102xx", "xx", "inny"});
  // The second and third strings of each entry with the prefix are listed with their blanks
  // trimmed, each followed by "|"; the entry 102xx falls outside the prefix.
  EXPECT_EQ(command_S(index, "S101"), "eng|angielski|pol|polski|");
  EXPECT_EQ(command_S(index, "S999"), "");
}

// --- fonts, dialogs and files ---

TEST(HostFonts, FontTextIsReadPartByPart) {
  struct Row {
    const char* text;
    const char* result;
  } rows[] = {
      {"Times New Roman/238/12/BI", "Times New Roman/238/12/BI"},
      {"Arial/ x / 9 /I", "Arial/1/9/I"},  // a character set that is no number stays
      {"Courier", "Courier/1/10/"},
      {"Verdana/204", "Verdana/204/10/"},
  };
  // A text is name, character set, size and style joined by "/"; missing parts default to 1, 10
  // and an empty style.
  for (const Row& row : rows) {
    FontChoice font;
    apply_font_text(font, row.text);
    EXPECT_EQ(font_text(font), row.result) << row.text;
  }
}

TEST_F(Boxes, TheFontDialogRemembersItsFont) {
  std::vector<std::string> shown;
  bool accept = true;
  const ScopedHostDialogs dialogs({}, [&](FontChoice& font) {
    shown.push_back(font_text(font));
    font.size = 14;
    return accept;
  });
  // The stub sees the font from the command and raises its size to 14, which comes back as the
  // answer.
  EXPECT_EQ(run("DF|Arial/238/12/B"), "Arial/238/14/B");
  // The text between DF and "|" is ignored, and an empty font text opens the dialog on the font
  // remembered from the last call.
  EXPECT_EQ(run("DFanything|"), "Arial/238/14/B");  // empty: the last font again
  accept = false;
  // A declined dialog answers empty, but it was still shown the remembered font, as the last entry
  // of shown records.
  EXPECT_EQ(run("DF|"), "");
  EXPECT_EQ(shown, (std::vector<std::string>{"Arial/238/12/B", "Arial/238/14/B", "Arial/238/14/B"}));
}

TEST_F(Boxes, TheRealFontDialogGivesTheFontItOpenedOnBack) {
  // "Times New Roman" is an alias here; a plain OK keeps the name, the size and the style.
  for (const char* text : {"Times New Roman/238/14/B", "Courier New/238/10/I", "Arial/238/8/BI"}) {
    bool came = false;
    zuva_test::whenModalShown([&](QWidget* w) {
      auto* dialog = qobject_cast<QFontDialog*>(w);
      came = dialog != nullptr;
      // Accepting at once leaves the font as the dialog opened it, so the command must give its
      // own text back.
      static_cast<QDialog*>(w)->accept();
    });
    EXPECT_EQ(run(std::string("DF|") + text), text);
    EXPECT_TRUE(came) << "no font dialog came";
  }
}

TEST_F(Boxes, FileDialogsGetNameExtensionFilterAndFolder) {
  std::vector<FileDialogRequest> requests;
  std::optional<std::string> choice = std::string("/tmp/wybrany.txt");
  const ScopedHostDialogs dialogs([&](const FileDialogRequest& r) {
    requests.push_back(r);
    return choice;
  }, {});
  // The extension of the given name becomes the default suffix, and each description and pattern
  // pair becomes one filter with ";" replaced by a blank.
  EXPECT_EQ(run("DOx|dane.txt|Pliki tekstowe|*.txt;*.csv|Wszystkie|*.*"), "/tmp/wybrany.txt");
  choice.reset();
  // A name without an extension gives no suffix, and without any pairs there is no filter; a
  // cancelled dialog answers empty.
  EXPECT_EQ(run("DS|raport"), "");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].save);
  EXPECT_EQ(requests[0].fileName, "dane.txt");
  EXPECT_EQ(requests[0].defaultSuffix, "txt");
  EXPECT_EQ(requests[0].filter, "Pliki tekstowe (*.txt *.csv);;Wszystkie (*.*)");
  EXPECT_EQ(requests[0].folder, App()->OknoEdycji().workingFolder());
  EXPECT_TRUE(requests[1].save);
  EXPECT_EQ(requests[1].defaultSuffix, "");
  EXPECT_EQ(requests[1].filter, "");
}

TEST(HostFiles, ScriptNamesStayInTheWorkingFolderUnlessTheUserChoseThem) {
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"dane.txt", "/w/dane.txt"},
      {"dane/a.txt", "/w/dane/a.txt"},
      {"wyniki\\a.txt", "/w/wyniki/a.txt"},
      {".\\wyniki\\rok\\a.txt", "/w/wyniki/rok/a.txt"},
      {"../../etc/passwd", ""},
      {"dane/../../a.txt", ""},
      {"..", ""},
      {"C:\\Dane\\plik.txt", ""},
      {"C:plik.txt", ""},
      {"\\\\serwer\\plik.txt", ""},
      {"/tmp/x", ""},
      {"/tmp/x/", ""},
      {"dane/", ""},
      {"", ""},
  };
  // Backslashes become "/", and a leading ".\" is dropped; a name with "..", a root, a drive, a
  // server, a trailing "/" or no text at all gives an empty path.
  for (const auto& [name, path] : rows) EXPECT_EQ(script_file_path(name, "/w/"), path) << name;
}

TEST_F(Boxes, FilesChosenByTheUserAreReadAndWrittenLineByLine) {
  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/plik.txt";
  const ScopedHostDialogs dialogs([&](const FileDialogRequest&) { return std::optional<std::string>(path); }, {});
  ASSERT_EQ(run("DS|plik.txt"), path);

  zuva_test::writeBytes(path, "a|b\r\nc\r\n");
  // Each line read is followed by "|", and a "|" inside a line is escaped with a backslash.
  EXPECT_EQ(run("FO|" + path), "a\\|b|c|");
  zuva_test::writeBytes(path, "x\ny\rz\r\n\r\nw");
  // CR LF, LF and CR each end a line, an empty line is kept, and a last line without an ending is
  // still read.
  EXPECT_EQ(run("FO|" + path), "x|y|z||w|");

  // Writing reverses the escape, ends every line with CR LF and answers empty on success.
  EXPECT_EQ(run("FS|" + path + "|a\\|b|c|"), "");
  EXPECT_EQ(zuva_test::readBytes(path), "a|b\r\nc\r\n");
  EXPECT_EQ(run("FS|" + path + "|  x  | y\\ |z"), "");
  EXPECT_EQ(zuva_test::readBytes(path), "x\r\ny|z\r\n");
  EXPECT_TRUE(boxes.empty());
}

TEST_F(Boxes, FileErrorsAreShown) {
  // Opening a missing file shows the name in an error box and answers empty.
  EXPECT_EQ(run("FO|brak-takiego-pliku.txt"), "");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Brak pliku \"brak-takiego-pliku.txt\""}}));
  boxes.clear();

  QTemporaryDir dir;
  const std::string path = dir.path().toStdString() + "/nie-ma/plik.txt";
  const ScopedHostDialogs dialogs([&](const FileDialogRequest&) { return std::optional<std::string>(path); }, {});
  ASSERT_EQ(run("DS|plik.txt"), path);
  // A write into a folder that does not exist answers with the error text and shows it inside
  // quotes.
  const std::string error = run("FS|" + path + "|tekst|");
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Błąd zapisu \""_cp + error + "\""}}));
}

// --- the dispatcher without a login ---

TEST_F(Boxes, CommandsWithoutALogin) {
  const std::string notAvailable = "Operacja niedostępna z tego programu"_cp;
  const std::string label = "Przed wydrukiem naklejki trzeba wypełnić identyfikator!"_cp;
  struct Row {
    std::string command;
    std::string result;
    std::vector<Box> boxes;
  } rows[] = {
      {"", "", {}},
      {"Q", "", {}},
      {"DX|tekst", "", {}},
      {"EX", "", {}},
      {"DE|Zły rok"_cp, "", {{MessageKind::Error, "Zły rok"_cp}}},
      {"DEcokolwiek|a|b", "", {{MessageKind::Error, "a|b"}}},
      {"DM|Uwaga", "", {{MessageKind::Info, "Uwaga"}}},
      {"DW|Uwaga", "", {{MessageKind::Note, "Uwaga"}}},
      {"B|tekst", "", {{MessageKind::Error, label}}},
      {"B", "", {{MessageKind::Error, label}}},
      {"Aa|TYTUL=x", notAvailable, {{MessageKind::Error, notAvailable}}},
      {"Na|TYTUL=x", "", {{MessageKind::Error, notAvailable}}},
      {"OA1", notAvailable, {{MessageKind::Error, notAvailable}}},
      {"V123", "** 123 **", {}},
      {"V", "", {}},
      {"R1", "1", {}},
      {"Zdomyślna"_cp, "domyślna"_cp, {}},
      {"UN", "", {}},
      {"EDP|1", "", {}},
      {"S101", "", {}},
  };
  // The boxes are cleared before each row; of the commands that need a login, A and O answer with
  // the refusal they show, while N shows it and answers empty.
  for (const Row& row : rows) {
    boxes.clear();
    EXPECT_EQ(run(row.command), row.result) << row.command;
    EXPECT_EQ(boxes, row.boxes) << row.command;
  }
  EXPECT_TRUE(plain.empty());
}

TEST_F(Boxes, DQAnswersEmptyForTakAndNForNie) {
  answer = session::ID_YES;
  // A Yes answer to DQ gives an empty text, and No gives "N".
  EXPECT_EQ(run("DQ|Czy zapisać?"_cp), "");
  answer = session::ID_NO;
  EXPECT_EQ(run("DQ|Czy zapisać?"_cp), "N");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::YesNo, "Czy zapisać?"_cp},
                                     {MessageKind::YesNo, "Czy zapisać?"_cp}}));
}

TEST_F(Boxes, LabelsListsAndTreesGoToTheirWindows) {
  QTemporaryDir dir;
  Settings().labelsFile = dir.filePath("NAKLEJKI.DAT").toStdString();
  EXPECT_EQ(run("BA1|Pan Tadeusz"), "");
  // B appends one line, the identifier and the text joined by "|", ending in CR LF.
  EXPECT_EQ(zuva_test::readBytes(dir.filePath("NAKLEJKI.DAT").toStdString()), "A1|Pan Tadeusz\r\n");
  // A single item or node is taken without showing the choice window.
  EXPECT_EQ(run("DL|a\x01" "A"), "a");
  EXPECT_EQ(run("DT||a|A"), "a");
  EXPECT_TRUE(boxes.empty());
  EXPECT_TRUE(plain.empty());
}

// --- against the server ---

namespace {
// The same dispatcher as in Boxes, but over the logged-in session and the forms loaded by
// EditingSession.
class HostSession : public EditingSession {
 protected:
  std::string run(const std::string& command) {
    return host_command(App()->State(), *App(), *App(), App()->OknoEdycji(), command);
  }
};
}  // namespace

TEST_F(HostSession, AOpensANewRecordFromTheTemplateWithTheGivenValues) {
  // Values are separated by CR, and a "*" before a name gives its field flag 1.
  EXPECT_EQ(run("Aa|TYTUL=Lalka\r*ROK=1890\rNOWE=tak"), "");
  TOknoEdycji& w = App()->OknoEdycji();
  ASSERT_EQ(w.count(), 1);
  EXPECT_EQ(w.pages()->tabText(0), "Nowy \"A\"");
  const session::my_record& r = w.active()->record();
  EXPECT_EQ(r.GetValue("TYTUL"), "Lalka");
  EXPECT_EQ(r.GetFlag("TYTUL"), 0);
  EXPECT_EQ(r.GetValue("ROK"), "1890");
  EXPECT_EQ(r.GetFlag("ROK"), 1);
  EXPECT_EQ(r.GetValue("NOWE"), "tak");
  EXPECT_EQ(r.GetValue("JEZYK"), "pol");  // the template's
  // An unknown command and an unknown form answer empty and open no tab, so the count stays 1.
  EXPECT_EQ(run("C|TYTUL=x"), "");         // no such command
  EXPECT_EQ(run("AC|TYTUL=x"), "");        // no such form
  EXPECT_EQ(w.count(), 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HostSession, NStoresTheRecordAtOnceAndReturnsItsIdentifier) {
  // N saves without opening a tab; the identifier it answers is read back through another
  // connection.
  const std::string id = run("NA|AUTOR=Prus, Bolesław\rTYTUL=Lalka\rROK=1890"_cp);
  ASSERT_EQ(id.substr(0, 1), "A");
  EXPECT_EQ(App()->OknoEdycji().count(), 0);
  auto stored = serverCopy(id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Lalka");

  EXPECT_EQ(run("NA|ROK=12"), "");
  // A rejected record opens no tab and gives one box: the heading and each field's error, joined
  // by CR LF.
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Rekord zawiera błędy i nie został zapisany\r\n"
                                      "Tytuł jest wymagany\r\n"
                                      "Rok wydania musi mieć cztery cyfry"_cp}}));
  EXPECT_EQ(App()->OknoEdycji().count(), 0);

  // A refusal that names no field is said once.
  boxes.clear();
  EXPECT_EQ(run("NA|DOK_IDO=9999"), "");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Nie ma rekordu nadrzędnego 9999"_cp}}));
}

TEST_F(HostSession, BAddsOneLabelAndStartsTheLabelProgramWithTheCataloguesCaptions) {
  // The canonical path is used because the label program's call is compared as plain text,
  // starting with the folder.
  const std::string folder = QDir(QString::fromStdString(workFolder)).canonicalPath().toStdString();
  Settings().labelsFile = folder + "/NAKLEJKI.DAT";
  Settings().labelProgram = zuva_test::labelProgram();
  EXPECT_EQ(run("BA1|Pan Tadeusz"), "");
  EXPECT_EQ(zuva_test::readBytes(folder + "/NAKLEJKI.DAT"), "A1|Pan Tadeusz\r\n");
  EXPECT_EQ(zuva_test::waitForLabelCalls(folder, 1),
            std::vector<std::string>{folder + "\n[NAKLEJKI.DAT]\n[Biblioteka \"Pod Żółtą Lipą\"]\n"
                                              "[ul. Świętego Mikołaja 5]\nEND\n"});
  EXPECT_TRUE(boxes.empty());
}

TEST_F(HostSession, OOpensARecordAndTheRecentListsFollow) {
  EXPECT_EQ(run("HO"), "");
  EXPECT_EQ(run("OA1"), "");
  EXPECT_EQ(run("OB1"), "");
  EXPECT_EQ(App()->OknoEdycji().count(), 2);
  EXPECT_EQ(run("HO"), "A1|B1|");
  EXPECT_EQ(run("HZ"), "");
  App()->OknoEdycji().active()->record().SetValue("UWAGI", "nowa uwaga");
  App()->OknoEdycji().save_record();
  // After the active record is saved, HZ lists B1, so the tab opened last is the active one.
  EXPECT_EQ(run("HZ"), "B1|");
  EXPECT_EQ(run("OA999"), "");
  EXPECT_EQ(boxes.back(), (Box{MessageKind::Error, "Nie ma rekordu A999"}));
}

TEST_F(HostSession, LoginDataAndSessionLookUps) {
  EXPECT_EQ(run("UN"), "anna");
  EXPECT_EQ(run("UR"), "modyfikowanie administrowanie");
  EXPECT_EQ(run("UP"), "Katalogowanie");
  EXPECT_EQ(run("UX"), "");
  const std::string languages = run("S101");
  // The walk goes from the prefix's first entry until the server has no next one.
  EXPECT_EQ(languages.rfind("pol|polski|", 0), 0u) << languages;
  // An even count of "|" means every entry gave a code and a name.
  EXPECT_EQ(std::count(languages.begin(), languages.end(), '|') % 2, 0);
  EXPECT_EQ(languages.back(), '|');
  EXPECT_EQ(run("VA1"), "** A1 **");  // the demo server has no "referencja" format
  EXPECT_EQ(run("VA1|brak"), "** A1 **");
  EXPECT_EQ(run("V|brak"), "");
  EXPECT_FALSE(run("IKHW|N|Mickiewicz, Adam").empty());
  // A name that is only part of the heading finds nothing, and so does an unknown authority file.
  EXPECT_EQ(run("IKHW|N|Mickiewicz"), "");
  EXPECT_EQ(run("Ibrak|N|Mickiewicz, Adam"), "");
}

TEST_F(HostSession, AuthorityFilesAreFoundByIdOrByIndexPrefix) {
  const session::zuva_KHW* names = find_authority_file(*db, "KHWN");
  ASSERT_NE(names, nullptr);
  EXPECT_EQ(names->id, "N");
  ASSERT_FALSE(names->indexes.empty());
  // The first index's prefix, with its blanks trimmed, leads to the same file as the id with the
  // KHW start.
  EXPECT_EQ(find_authority_file(*db, session::TrimBlanks(names->indexes[0].pre)), names);
  EXPECT_EQ(find_authority_file(*db, "KHWQ"), nullptr);
  EXPECT_EQ(find_authority_file(*db, "Q"), nullptr);
}

// FS keeps a script's subfolders inside the working folder, so files of the same name in two
// folders stay two files; names that would leave it are refused.
TEST_F(HostSession, FOAndFSKeepSubfoldersAndRefuseNamesOutsideTheWorkingFolder) {
  EXPECT_EQ(run("FS|dane/a.txt|pierwszy|"), "");
  EXPECT_EQ(run("FS|wyniki\\a.txt|drugi|"), "");
  EXPECT_EQ(zuva_test::readBytes(workFolder + "dane/a.txt"), "pierwszy\r\n");
  EXPECT_EQ(zuva_test::readBytes(workFolder + "wyniki/a.txt"), "drugi\r\n");
  EXPECT_EQ(run("FO|dane\\a.txt"), "pierwszy|");
  EXPECT_EQ(run("FO|wyniki/a.txt"), "drugi|");
  EXPECT_TRUE(boxes.empty());

  const std::string refused = "Nieprawidłowa nazwa pliku"_cp;
  // Each refused name is checked for both writing and reading: FS answers with the refusal and
  // shows it inside quotes, while FO shows it bare and answers empty.
  for (const std::string name : {"../a.txt", "/tmp/a.txt", "C:\\a.txt"}) {
    boxes.clear();
    EXPECT_EQ(run("FS|" + name + "|x|"), refused) << name;
    EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, "Błąd zapisu \""_cp + refused + "\""}})) << name;
    boxes.clear();
    EXPECT_EQ(run("FO|" + name), "") << name;
    EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error, refused}})) << name;
  }
  // The refused write must not have made a file above the working folder.
  EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(workFolder + "../a.txt")));
}
