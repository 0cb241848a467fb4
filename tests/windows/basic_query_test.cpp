// The basic query dialog: the rows' query parts and remembered values without widgets, the
// criterion memory in [KRYTERIA], and the dialog itself against the test catalogue server (its
// rows, the authority look-up, the parameter form, the filters, cancelling, scrolling), run from
// the main window's "Podstawowe" and across a restart of the program.
#include "windows/queries/basic_query.h"
#include "windows/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "common/demo_catalogue.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/form_engine.h"
#include "forms/form_fields.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/queries/filter_window.h"
#include "windows/lookups/authority_windows.h"
#include "catalogue/access_states.h"
#include "windows/main/main_window.h"
#include "catalogue/queries.h"
#include "catalogue/settings_loader.h"
#include "session/tcp_edytor.h"
#include "windows/tabs/tab_layer.h"

using namespace windows;
using namespace windows::nowe_kryteria;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

std::string text(const QString& s) { return platform::fromQt(s); }

session::zuva_criterium criterion(const std::string& nam, const std::string& typ, const std::string& par = "",
                                  const std::string& opt = "") {
  session::zuva_criterium c;
  c.nam = nam;
  c.typ = typ;
  c.par = par;
  c.opt = opt;
  return c;
}

// ---- without widgets --------------------------------------------------------------------------

TEST(BasicQueryRows, QueryPartsAndRememberedValuesOfEachRowKind) {
  const session::zuva_criterium autor = criterion("Autor", "INDEX");
  const session::zuva_criterium quoted = criterion("Rok \"wyd\"", "INDEX");
  const session::zuva_criterium lata = criterion("Lata wydania", "LATA", "{Parametry} Od: od");
  const session::zuva_criterium nowe = criterion("Nowości"_cp, "NOWE");
  struct Case {
    const session::zuva_criterium* c;
    std::string textOrValue;
    int mode;
    std::string part, saved;
  };
  const std::vector<Case> cases = {
      {&autor, "Prus", 1, "\"Autor\" SŁOWO \"Prus\""_cp, "C.1|Prus|C.2|SŁOWO|"_cp},
      {&autor, "", 3, "", "C.1||C.2|RÓWNY|"_cp},
      {&autor, "  ", 0, "\"Autor\" POCZĄTEK \"  \""_cp, "C.1|  |C.2|POCZĄTEK|"_cp},  // blanks are a text
      {&autor, "a\"b|c", 4, "\"Autor\" WZORZEC \"a\\\"b|c\"", "C.1|a\"b\\\\c|C.2|WZORZEC|"},
      {&quoted, "1990-2000", 2, "\"Rok \\\"wyd\\\"\" LICZBA \"1990-2000\"", "C.1|1990-2000|C.2|LICZBA|"},
      {&lata, "od|19\"90|do|2000|", 0, "\"Lata wydania\" \"od|19\\\"90|do|2000|\"", "od|19\"90|do|2000|"},
      {&lata, "", 0, "", ""},
      {&nowe, "||", 0, "\"Nowości\""_cp, "||"},
      {&nowe, "", 0, "", ""},
  };
  for (const Case& c : cases) {
    CriterionMemory memory;
    memory.remember("Inne", "x");
    memory.remember(c.c->nam, "stare");
    std::string part;
    if (c.c->typ == "INDEX") {
      IndexRow row(*c.c);
      row.text = c.textOrValue;
      row.mode = c.mode;
      EXPECT_EQ(row.saved_value(), c.saved);
      part = row.query_part(memory);
    } else {
      CriteriumRow row(*c.c);
      row.value = c.textOrValue;
      EXPECT_EQ(row.saved_value(), c.saved);
      part = row.query_part(memory);
    }
    EXPECT_EQ(part, c.part) << c.textOrValue;
    // Stored under the criterion's name, an empty value too, in its old place.
    EXPECT_EQ(memory.names(), (std::vector<std::string>{"Inne", c.c->nam}));
    EXPECT_EQ(memory.value(c.c->nam), c.saved) << c.textOrValue;
  }
}

TEST(BasicQueryRows, TheQueryTextJoinsThePartsAndPutsTheSortPrefixInFront) {
  const std::vector<std::string> keys = {"Tytuł"_cp, "Autor"};
  struct Case {
    std::vector<std::string> parts;
    std::vector<std::string> keys;
    int index;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{}, {}, 0, ""},  // no rows, no sort keys: nothing even on "Wykonaj"
      {{"", ""}, {}, 1, ""},
      {{}, keys, 0, "SORTUJ \"\" "},  // nothing filled still has the prefix, with its blank
      {{"\"A\" SŁOWO \"x\""_cp}, {}, 0, "\"A\" SŁOWO \"x\""_cp},
      {{"", "\"A\" RÓWNY \"x\""_cp, "", "\"N\"", "\"L\" \"od|1|\""}, {}, 0,
       "\"A\" RÓWNY \"x\" * \"N\" * \"L\" \"od|1|\""_cp},
      {{"\"N\""}, keys, 2, "SORTUJ \"Autor\" \"N\""},
      {{"\"N\""}, keys, 0, "SORTUJ \"\" \"N\""},
      {{"\"N\""}, keys, 5, "SORTUJ \"\" \"N\""},  // outside the list: "bez sortowania"
  };
  for (const Case& c : cases) EXPECT_EQ(ComposeQuery(c.parts, c.keys, c.index), c.text) << c.text;
}

TEST(BasicQueryRows, RowsOfAShowing) {
  const std::vector<session::zuva_criterium> criteria = {
      criterion("Autor", "INDEX"),       criterion("Ukryte", "INDEX", "", "N"),
      criterion("Nowe", "NOWE", "", "n"), criterion("Też ukryte"_cp, "NOWE", "", "xNy"),
      criterion("Lata", "LATA", "f"),    criterion("Małe"_cp, "index"),
  };
  auto kinds = [](const std::vector<ShownRow>& rows) {
    std::string out;
    for (const ShownRow& r : rows) out += (r.kind == RowKind::Filter ? "F" : r.kind == RowKind::Index ? "I" : "C") +
                                         (r.criterion ? ":" + r.criterion->nam : "") + " ";
    return out;
  };
  EXPECT_EQ(kinds(RowsOf(criteria, true)), "F I:Autor C:Nowe C:Lata C:Małe "_cp);
  EXPECT_EQ(kinds(RowsOf(criteria, false)), "I:Autor C:Nowe C:Lata C:Małe "_cp);
  EXPECT_TRUE(RowsOf({}, false).empty());
}

TEST(BasicQueryRows, RememberedIndexValuesComeBack) {
  struct Case {
    std::string saved, text;
    int mode;
  };
  const std::vector<Case> cases = {
      {"C.1|Prus|C.2|SŁOWO|"_cp, "Prus", 1},
      {"C.1|a\\\\b\\\\|C.2|LICZBA|", "a|b|", 2},             // a "|" of the text
      {" C.1 |  Prus Bolesław  | C.2 | RÓWNY |"_cp, "Prus Bolesław"_cp, 3},  // pieces trimmed
      {"C.2|WZORZEC|C.1|x|", "x", 4},
      {"C.1|x|C.2|NIEZNANY|", "x", 0},  // an unknown mode: the first
      {"C.1|x|", "x", 0},
      {"C.1|x", "x", 0},  // the last piece without its "|"
      {"", "", 0},
      {"od|1990|", "", 0},  // a criterion's value under an index's name
  };
  for (const Case& c : cases) {
    const RestoredIndexValue r = RestoreIndexValue(c.saved);
    EXPECT_EQ(r.text, c.text) << c.saved;
    EXPECT_EQ(r.mode, c.mode) << c.saved;
  }
  // Round trips: a "|" comes back; two typed backslashes come back as "|"; outer blanks are lost.
  const session::zuva_criterium autor = criterion("Autor", "INDEX");
  for (const auto& [typed, back] : std::vector<std::pair<std::string, std::string>>{
           {"a|b", "a|b"}, {"a\\\\b", "a|b"}, {"  Prus  ", "Prus"}, {"a\\b", "a\\b"}}) {
    CriterionMemory memory;
    IndexRow row(autor);
    row.text = typed;
    row.mode = 2;
    row.query_part(memory);
    const IndexRow again = IndexRow::Restore(autor, memory);
    EXPECT_EQ(again.text, back) << typed;
    EXPECT_EQ(again.mode, 2);
  }
}

TEST(BasicQueryRows, CriterionRowTextAndItsChoice) {
  const session::zuva_criterium form = criterion("Lata", "LATA", "{P} Od: od");
  const session::zuva_criterium plain = criterion("Nowe", "NOWE");
  struct Case {
    const session::zuva_criterium* c;
    std::string value, text;
  };
  const std::vector<Case> cases = {
      {&form, "", "nie wybrane"},
      {&plain, "", "nie wybrane"},
      {&plain, "||", "wybrane"},
      {&form, "od| 1990 |do||", "\"1990\" "},
      {&form, "od|1990|do|2000|", "\"1990\" \"2000\" "},
      {&form, "||", ""},
  };
  for (const Case& c : cases) {
    CriteriumRow row(*c.c);
    row.value = c.value;
    EXPECT_EQ(row.text(), c.text) << c.value;
    EXPECT_EQ(row.clear_shown(), !c.value.empty());
  }
  CriteriumRow row(form);
  row.value = "od|1|";
  row.form_result("");  // cancelled
  EXPECT_EQ(row.value, "od|1|");
  row.form_result(" od |1990 |do|  |");
  EXPECT_EQ(row.value, "od|1990 |");
  row.form_result("od| |do||");  // everything empty clears the row
  EXPECT_EQ(row.value, "");
  row.switch_on();
  EXPECT_EQ(row.value, "||");
  row.clear();
  EXPECT_EQ(row.value, "");
}

TEST(BasicQueryRows, FilterDescription) {
  const std::vector<session::zuva_filter> filters = {{"Tylko dostępne"_cp, "1"}, {"Książki"_cp, "2"}, {"C", "3"}};
  struct Case {
    std::string def, current, description;
  };
  const std::vector<Case> cases = {
      {"NNN", "NNN", ""},
      {"NNN", "TNN", "Tylko dostępne"_cp},
      {"NTN", "NNn", "NIE Książki NIE C"_cp},
      {"NNN", "tNx", "Tylko dostępne NIE C"_cp},  // lower-case "t" counts as "T"
      {"TT", "NNT", "NIE Tylko dostępne NIE Książki"_cp},  // a default shorter than the list
      {"TTTT", "NNNN", "NIE Tylko dostępne NIE Książki NIE C"_cp},  // states longer than the list
      {"", "TTT", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FilterDescription(filters, c.def, c.current), c.description) << c.current;
  EXPECT_EQ(FilterText(""), "domyślny"_cp);
  EXPECT_EQ(FilterText("NIE C"), "NIE C");
}

TEST(BasicQueryMemory, ReadsKeepsOrderAndWritesBack) {
  startup_test::Folder folder;
  startup_test::writeSettings(folder.file("a.ini"),
                              "[KRYTERIA]\nAutor=C.1|Prus|C.2|SŁOWO|\nNowości=||\nPuste=\nLata=od|1990|\n"
                              "[INNE]\nx=1\n");
  startup_test::writeSettings(folder.file("b.ini"), "[KRYTERIA]\nNowe=n\nautor=C.1|Lem|\n");
  CriterionMemory memory;
  {
    session::TMultiIniFile a(folder.file("a.ini"));
    memory.read(a);
  }
  EXPECT_EQ(memory.names(), (std::vector<std::string>{"Autor", "Nowości"_cp, "Lata"}));
  EXPECT_EQ(memory.value("Lata"), "od|1990|");
  EXPECT_EQ(memory.value("Brak"), "");
  {
    // A name read again gets its new value in its old place.
    session::TMultiIniFile b(folder.file("b.ini"));
    memory.read(b);
  }
  EXPECT_EQ(memory.names(), (std::vector<std::string>{"Autor", "Nowości"_cp, "Lata", "Nowe"}));
  EXPECT_EQ(memory.value("AUTOR"), "C.1|Lem|");
  memory.remember("Lata", "");
  {
    session::IniFile out(folder.file("c.ini"));
    memory.write(out);
    ASSERT_TRUE(out.UpdateFile());
  }
  EXPECT_EQ(startup_test::readBytes(folder.file("c.ini")),
            startup_test::crlf("[KRYTERIA]\nAutor=C.1|Lem|\nNowości=||\nLata=\nNowe=n\n"));
}

TEST(BasicQueryMemory, NamesCompareAsKeysAndManyStayQuick) {
  CriterionMemory memory;
  memory.remember("Miejsce wydania: Łódź"_cp, "1");
  memory.remember("MIEJSCE WYDANIA: ŁÓDŹ"_cp, "2");
  EXPECT_EQ(memory.names(), std::vector<std::string>{"Miejsce wydania: Łódź"_cp});
  EXPECT_EQ(memory.value("miejsce wydania: łódź"_cp), "2");
  // Every look-up is one step, however many criteria several servers have announced.
  constexpr int kMany = 50000;
  for (int i = 0; i < kMany; ++i) memory.remember("Kryterium " + std::to_string(i), std::to_string(i));
  for (int i = 0; i < kMany; i += 7) ASSERT_EQ(memory.value("KRYTERIUM " + std::to_string(i)), std::to_string(i));
  EXPECT_EQ(memory.names().size(), std::size_t(kMany) + 1);
}

// ---- the dialog against the test server -------------------------------------------------------

// The parameter form of "Lata wydania": a year that is not four digits is refused as it is left
// (the field emptied, an error filed on it, naming the server's version); an empty year is no
// bound.
const std::string kYearsAction =
    "[EXIT <nazwa>]\r"
    "BEGIN POZYCJA = NAZWA ZLY = 'N'\r"
    "IF MATCHES(POLE, '?\?\?\?') IF GE(POLE, '1000') ELSE ZLY = '' ENDIF ELSE ZLY = '' ENDIF\r"
    "IF MATCHES(POLE, '') ZLY = 'N' ENDIF\r"
    "IF ZLY POLE = '' PRINT(NAZWA) PRINT('Rok musi mieć cztery cyfry (' + CFG('wersja') + ')|' + NAZWA) ENDIF END\r"_cp;

QJsonObject obj(std::initializer_list<std::pair<const char*, QString>> values) {
  QJsonObject o;
  for (const auto& [k, v] : values) o[k] = v;
  return o;
}

// The demo catalogue with a criterion that has a parameter form and an action script, one that
// is hidden ("N"), one that is not ("n") and, when asked, more index criteria than a screen holds.
void addCriteria(QJsonObject& o, int more) {
  QJsonArray criteria = o["criteria"].toArray();
  QJsonObject lata = obj({{"nam", "Lata wydania"}, {"typ", "LATA"}, {"field", "year"},
                          {"par", "{Parametry} Od: od; Do: do"}, {"act", platform::toQt(kYearsAction)}});
  criteria.append(lata);
  criteria.append(obj({{"nam", "Ukryte"}, {"typ", "NOWE"}, {"opt", "N"}}));
  criteria.append(obj({{"nam", "Widoczne"}, {"typ", "NOWE"}, {"opt", "n"}}));
  for (int i = 1; i <= more; ++i)
    criteria.append(obj({{"nam", QString("Pole %1").arg(i)}, {"typ", "INDEX"}, {"field", "title"}}));
  o["criteria"] = criteria;
  // No server programs: the main window would hang them in the links window's menu, which
  // outlives it.
  o.remove("programs");
  // The second filter is on by default, so switching it off shows.
  QJsonArray filters = o["filters"].toArray();
  QJsonObject second = filters[1].toObject();
  second["state"] = "T";
  filters[1] = second;
  o["filters"] = filters;
}

// The form compiler stand-in: the parameter form has the fields "od" and "do".
std::unique_ptr<forms::my_formular> yearsForm(const std::string&, const forms::ScriptMessageHook&) {
  auto root = std::make_unique<forms::my_formular>(0, 0);
  root->add<forms::my_lineedit>(10, 10, 80, "od");
  root->add<forms::my_lineedit>(10, 35, 80, "do");
  return root;
}

// Runs fn on the modal window of type W when it shows; the returned flag tells whether it came.
template <typename W>
std::shared_ptr<bool> answer(std::function<void(W&)> fn) {
  auto came = std::make_shared<bool>(false);
  zuva_test::whenModalShown([fn, came](QWidget* w) {
    auto* d = qobject_cast<W*>(w);
    if (!d) {
      ADD_FAILURE() << "another window came: " << w->metaObject()->className();
      w->close();
      return;
    }
    *came = true;
    fn(*d);
  });
  return came;
}

// The control of that name that shows (an earlier form's controls may not be gone yet).
template <typename T>
T* shown(QWidget* parent, const char* name) {
  for (T* w : parent->findChildren<T*>(name))
    if (w->isVisible()) return w;
  ADD_FAILURE() << "no " << name << " shows";
  return nullptr;
}

template <typename T>
T* part(AnyItem* row, const char* name) {
  return row->findChild<T*>(name);
}

std::string rowTitle(AnyItem* row) { return text(row->title()); }

AnyItem* rowNamed(TOknoNoweKryteria& d, const std::string& title) {
  for (AnyItem* row : d.Rows())
    if (rowTitle(row) == title) return row;
  ADD_FAILURE() << "no row " << title;
  return nullptr;
}

class BasicQueryTest : public ::testing::Test {
 protected:
  void startServer(int more, std::vector<std::string> args = {}) {
    catalogue = std::make_unique<zuva_test::Catalogue>([more](QJsonObject& o) { addCriteria(o, more); });
    args.insert(args.end(), {"--catalogue", catalogue->path()});
    server = std::make_unique<TestServer>(args);
    ASSERT_TRUE(server->started());
  }
  void start(int more = 0, std::vector<std::string> args = {}) {
    startServer(more, std::move(args));
    ASSERT_TRUE(server->started());
    // The session is the current catalogue's, as the program's queries find it.
    app.AdoptCatalogue(std::make_unique<windows::Catalogue>(std::make_unique<session::zuva_files>(
        "127.0.0.1", server->port(), [this](const std::string& t) { errors.push_back(t); }, true,
        zuva_test::serverWaits(2000, 5))));
    files = app.Session();
    ASSERT_TRUE(files->Opened());
  }
  void SetUp() override {
    Settings().workingFolder = QDir(tmp.path()).canonicalPath().toStdString() + "/";
    // The pictures beside the program, as an installation has them.
    forms::form_settings().pictureFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    forms::SetPictureFolder(forms::form_settings().pictureFolder);
  }
  // zuva_tcp over a settings file of that text (the catalogue on the test server added), with
  // the pictures beside it.
  std::unique_ptr<TForm1> program(const std::string& utf8) {
    folder.CopyBitmaps();
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Demo\nip=127.0.0.1\nport=" +
                                    std::to_string(server->port()) + "\nuser=-\n" + utf8);
    return restart();
  }
  // zuva_tcp again over the settings file as the last run left it.
  std::unique_ptr<TForm1> restart() { return StartZuvaTcp(app, {}, folder.path); }
  // Closing the catalogue releases the history's result sets.
  void TearDown() override {
    window.reset();
    app.CloseCatalogue();
    files = nullptr;
    server.reset();
  }
  static TOknoNoweKryteria& dialog() { return App()->OknoNoweKryteria(); }
  std::vector<std::string> queries() const {
    std::vector<std::string> out;
    for (const QString& line : QString::fromUtf8(server->trace()).split('\n'))
      if (line.startsWith("15 ")) out.push_back(platform::fromQt(line.mid(3)));
    return out;
  }

  // Boxes as "E text" (errors) and "I text" (the others), and the plain messages.
  std::vector<std::string> boxes, plain, errors;
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind kind, const std::string& t) {
    boxes.push_back((kind == session::MessageKind::Error ? "E " : "I ") + t);
    return session::ID_OK;
  }};
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { plain.push_back(t); }};
  forms::ScopedFormCompiler compiler{yearsForm};
  forms::ScopedServerFormActions serverFormActions;
  QTemporaryDir tmp;
  startup_test::Folder folder;
  Application app;
  std::unique_ptr<TForm1> window;
  std::unique_ptr<zuva_test::Catalogue> catalogue;
  std::unique_ptr<TestServer> server;
  session::zuva_files* files = nullptr;  // the current catalogue's
};

TEST_F(BasicQueryTest, RowsFollowTheCriteriaAndTheMemoryAndCancellingKeepsBoth) {
  start();
  CriterionMemory& m = dialog().Memory();
  m.remember("Autor", "C.1| Prus |C.2|SŁOWO|"_cp);
  m.remember("Lata wydania", "od|1990|");
  m.remember("Nowości"_cp, "||");
  const CriterionMemory before = m;
  const int sortBefore = dialog().SortIndex();

  std::vector<std::string> seen;
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    seen.push_back(text(d.windowTitle()));
    int y = 0;
    for (AnyItem* row : d.Rows()) {
      std::string line = std::string(row->metaObject()->className()).substr(24) + " " + rowTitle(row) + " |" +
                         text(part<QLineEdit>(row, "Edit")->text()) + "|";
      if (auto* combo = part<QComboBox>(row, "ModeCombo")) line += " " + text(combo->currentText());
      if (auto* clear = part<QToolButton>(row, "ClearButton")) line += clear->isVisible() ? " x" : " -";
      if (part<QToolButton>(row, "KhwButton")) line += " khw";
      seen.push_back(line);
      EXPECT_EQ(row->geometry(), QRect(0, y, 410, 40)) << line;
      EXPECT_TRUE(row->font().bold());
      y += 40;
    }
    seen.push_back(d.GroupBox1->isVisible() ? text(d.ComboBox1->currentText()) + " of " +
                                                  std::to_string(d.ComboBox1->count())
                                            : "no sort");
    EXPECT_FALSE(d.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_EQ(d.ScrollBox1->viewport()->width(), 410);
    EXPECT_EQ(d.width(), 410);
    // Things changed, then the window is closed without "Wykonaj".
    part<QLineEdit>(d.Rows()[1], "Edit")->setText("Lem");
    d.ComboBox1->setCurrentIndex(2);
    part<QToolButton>(rowNamed(d, "Nowości"_cp), "ClearButton")->click();
    d.close();
  });
  EXPECT_EQ(App()->OknoNoweKryteria().BudujZapytanie(*files), "");
  EXPECT_TRUE(*came);
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "Dostępne kryteria"_cp,
                      "FilterItem Filtr |domyślny|"_cp,
                      "IndexItem Autor |Prus| początek słowa x"_cp,
                      "IndexItem Tytuł || początek pola -"_cp,
                      "IndexItem Hasło przedmiotowe || początek pola - khw"_cp,
                      "IndexItem Rok wydania || początek pola -"_cp,
                      "IndexItem Wydawca || początek pola -"_cp,
                      "CriteriumItem Nowości |wybrane| x"_cp,
                      "CriteriumItem Lata wydania |\"1990\" | x",
                      "CriteriumItem Widoczne |nie wybrane| -",
                      "bez sortowania of 4",
                  }));
  EXPECT_EQ(m.names(), before.names());
  EXPECT_EQ(m.values(), before.values());
  EXPECT_EQ(dialog().SortIndex(), sortBefore);
  EXPECT_TRUE(dialog().Rows().empty());  // the rows went with the showing
  EXPECT_TRUE(queries().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BasicQueryTest, AuthorityLookUpParameterFormAndFiltersFillTheRows) {
  start();
  Settings().querySort = 1;
  const int sharedSort = Settings().querySort;
  std::string during;
  std::vector<std::string> formValues;
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    // The authority look-up: a heading chosen in the subject file replaces the text.
    AnyItem* subjects = rowNamed(d, "Hasło przedmiotowe"_cp);
    part<QLineEdit>(subjects, "Edit")->setText("Fantastyka naukowa");
    auto khw = answer<TOknoKHWNowe>([](TOknoKHWNowe& k) {
      k.Timer1->setInterval(0);
      k.findChild<QPushButton*>("Button1")->click();
    });
    part<QToolButton>(subjects, "KhwButton")->click();
    EXPECT_TRUE(*khw);
    during += text(part<QLineEdit>(subjects, "Edit")->text()) + ";";
    part<QComboBox>(subjects, "ModeCombo")->setCurrentIndex(3);

    // The parameter form: filled, a bad year refused as it is left; then cancelled, the row
    // keeps its value (which the form began with).
    auto* lata = static_cast<CriteriumItem*>(rowNamed(d, "Lata wydania"));
    auto fill = answer<forms::TOknoParametrow>([&](forms::TOknoParametrow& p) {
      formValues.push_back(text(p.windowTitle()));
      auto* od = shown<QLineEdit>(&p, "od");
      auto* to = shown<QLineEdit>(&p, "do");
      // Leaving a field needs the focus inside the form's window.
      p.activateWindow();
      EXPECT_TRUE(zuva_test::waitFor([&p] { return p.isActiveWindow(); }));
      od->setFocus();
      od->setText("1990");
      to->setFocus();
      to->setText("20001");
      od->setFocus();
      for (const auto& e : p.live_root()->record()->errors) formValues.push_back(e->message + "@" + e->fields);
      p.executeButton()->click();
    });
    part<QToolButton>(lata, "SelectButton")->click();
    EXPECT_TRUE(*fill);
    during += text(lata->Edit->text()) + ";" + lata->Row().value + ";";
    auto cancel = answer<forms::TOknoParametrow>([&](forms::TOknoParametrow& p) {
      formValues.push_back(forms::record_param_string(*p.live_root()->record()));
      shown<QLineEdit>(&p, "od")->setText("1800");
      p.reject();
    });
    part<QToolButton>(lata, "SelectButton")->click();
    EXPECT_TRUE(*cancel);
    during += text(lata->Edit->text()) + ";" + lata->Row().value + ";";

    // A criterion without a form is switched on, then off and on again.
    AnyItem* nowe = rowNamed(d, "Nowości"_cp);
    part<QToolButton>(nowe, "SelectButton")->click();
    during += text(part<QLineEdit>(nowe, "Edit")->text()) + ";";
    part<QToolButton>(nowe, "ClearButton")->click();
    during += text(part<QLineEdit>(nowe, "Edit")->text()) + ";";
    part<QToolButton>(nowe, "SelectButton")->click();

    // A filter switched in the filters window shows in the filter row.
    AnyItem* filter = rowNamed(d, "Filtr");
    QPoint filtersAt;
    auto filters = answer<TOknoFiltrow>([&](TOknoFiltrow& f) {
      filtersAt = f.pos();
      f.Boxes()[1]->setChecked(false);
      f.Button1->click();
    });
    part<QToolButton>(filter, "SelectButton")->click();
    EXPECT_TRUE(*filters);
    EXPECT_EQ(filtersAt, part<QToolButton>(filter, "SelectButton")->mapToGlobal(QPoint(0, 0)));
    during += text(part<QLineEdit>(filter, "Edit")->text()) + ";";
    d.ComboBox1->setCurrentIndex(2);
    d.Button1->click();
  });
  const std::string query = App()->OknoNoweKryteria().BudujZapytanie(*files);
  EXPECT_TRUE(*came);
  // The form's script asked the catalogue the dialog works on for its version.
  EXPECT_EQ(formValues,
            (std::vector<std::string>{"Lata wydania", "Rok musi mieć cztery cyfry (2010.01.01)@do"_cp, "od|1990|"}));
  EXPECT_EQ(during, "FANT;\"1990\" ;od|1990|;\"1990\" ;od|1990|;wybrane;nie wybrane;NIE Tylko książki;"_cp);
  EXPECT_EQ(query, "SORTUJ \"Autor\" \"Hasło przedmiotowe\" RÓWNY \"FANT\" * \"Nowości\" * "
                   "\"Lata wydania\" \"od|1990|\""_cp);
  EXPECT_EQ(dialog().SortIndex(), 2);
  EXPECT_EQ(Settings().querySort, sharedSort);  // the other queries' sort choice is another one
  EXPECT_EQ(dialog().Memory().value("Hasło przedmiotowe"_cp), "C.1|FANT|C.2|RÓWNY|"_cp);
  EXPECT_EQ(dialog().Memory().value("Autor"), "C.1||C.2|POCZĄTEK|"_cp);  // an empty row is stored too
  EXPECT_EQ(dialog().Memory().value("Widoczne"), "");
  EXPECT_EQ(dialog().Memory().names().size(), 8u);
  EXPECT_TRUE(boxes.empty()) << boxes.front();
  EXPECT_TRUE(plain.empty()) << plain.front();

  // The default filter state is the one of the session's first showing; a new session reads it anew.
  auto filterText = [this] {
    std::string shownText;
    auto again = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
      shownText = text(part<QLineEdit>(rowNamed(d, "Filtr"), "Edit")->text());
      d.close();
    });
    App()->OknoNoweKryteria().BudujZapytanie(*files);
    EXPECT_TRUE(*again);
    return shownText;
  };
  EXPECT_EQ(filterText(), "NIE Tylko książki"_cp);
  dialog().forget_session();
  EXPECT_EQ(filterText(), "domyślny"_cp);
}

TEST_F(BasicQueryTest, APictureThatCannotBeLoadedLeavesAWorkingButton) {
  start();
  forms::form_settings().pictureFolder = tmp.path().toStdString() + "/brak/";
  dialog().Memory().remember("Autor", "C.1|Prus|");
  dialog().Memory().remember("Nowości"_cp, "||");
  std::vector<std::string> seen;
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    AnyItem* autor = rowNamed(d, "Autor");
    auto* clear = part<QToolButton>(autor, "ClearButton");
    seen.push_back(std::to_string(clear->icon().isNull()) +
                   std::to_string(part<QToolButton>(rowNamed(d, "Hasło przedmiotowe"_cp), "KhwButton")->icon().isNull()));
    clear->click();
    seen.push_back(text(part<QLineEdit>(autor, "Edit")->text()) + "|" + std::to_string(clear->isVisible()));
    AnyItem* nowe = rowNamed(d, "Nowości"_cp);
    part<QToolButton>(nowe, "ClearButton")->click();
    seen.push_back(text(part<QLineEdit>(nowe, "Edit")->text()));
    d.close();
  });
  App()->OknoNoweKryteria().BudujZapytanie(*files);
  EXPECT_TRUE(*came);
  EXPECT_EQ(seen, (std::vector<std::string>{"11", "|0", "nie wybrane"}));
  EXPECT_TRUE(plain.empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(BasicQueryTest, FilterStateErrorsAreShownAndTheDialogStillOpens) {
  // Both the default state and the current one fail to come.
  start(0, {"--answer-count", "202#1:0", "--answer-count", "202#2:0"});
  std::string shownText;
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    shownText = text(part<QLineEdit>(rowNamed(d, "Filtr"), "Edit")->text());
    d.close();
  });
  EXPECT_EQ(App()->OknoNoweKryteria().BudujZapytanie(*files), "");
  EXPECT_TRUE(*came);
  EXPECT_EQ(shownText, "domyślny"_cp);
  EXPECT_EQ(boxes, (std::vector<std::string>{"E Bład odpowiedzi"_cp, "E Bład odpowiedzi"_cp}));
}

// Fills the parameter form of "Lata wydania" with these years when it shows.
std::shared_ptr<bool> years(const std::string& from, const std::string& to) {
  return answer<forms::TOknoParametrow>([from, to](forms::TOknoParametrow& p) {
    shown<QLineEdit>(&p, "od")->setText(platform::toQt(from));
    shown<QLineEdit>(&p, "do")->setText(platform::toQt(to));
    p.executeButton()->click();
  });
}

TEST_F(BasicQueryTest, PodstawoweRunsTheConfirmedTextAndShowsTheSet) {
  startServer(0);
  window = program("");
  ASSERT_NE(window->Session(), nullptr);
  std::shared_ptr<bool> form;
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    AnyItem* title = rowNamed(d, "Tytuł"_cp);
    part<QLineEdit>(title, "Edit")->setText("pan");
    part<QComboBox>(title, "ModeCombo")->setCurrentIndex(1);
    form = years("1990", "2000");
    part<QToolButton>(rowNamed(d, "Lata wydania"), "SelectButton")->click();
    d.ComboBox1->setCurrentIndex(0);  // "bez sortowania"
    d.Button1->click();
  });
  window->Uproszczone1->trigger();
  ASSERT_TRUE(*came);
  EXPECT_TRUE(*form);
  const std::string query = "SORTUJ \"\" \"Tytuł\" SŁOWO \"pan\" * \"Lata wydania\" \"od|1990|do|2000|\""_cp;
  EXPECT_EQ(queries(), std::vector<std::string>{query});
  // "Pan Tadeusz" (1999) and "Moralność pani Dulskiej" (1991) have a title word beginning "pan".
  EXPECT_EQ(boxes, std::vector<std::string>{"I Kolekcja zdalna zawiera 2 rekordów"_cp});
  ASSERT_EQ(app.CurrentCatalogue()->History().lines.size(), 1u);
  EXPECT_EQ(app.CurrentCatalogue()->History().lines[0], app.CurrentCatalogue()->History().numbers[0] + ". " + OpisZapytania(query));
  EXPECT_EQ(app.CurrentCatalogue()->History().lastQuery, query);
  ASSERT_NE(window->Tabs().CurrentSheet(), nullptr);
  EXPECT_EQ(window->Tabs().CurrentSheet()->caption(), "Kolekcja zdalna");
  EXPECT_EQ(window->Session()->RemoteCollection(), std::stoi(app.CurrentCatalogue()->History().numbers[0]));
}

TEST_F(BasicQueryTest, NothingFilledWithSortKeysSendsTheBarePrefixAndShowsTheServersError) {
  startServer(0);
  window = program("");
  ASSERT_NE(window->Session(), nullptr);
  const std::string tabBefore = window->Tabs().CurrentSheet() ? window->Tabs().CurrentSheet()->caption() : "";
  auto came = answer<TOknoNoweKryteria>([](TOknoNoweKryteria& d) {
    d.ComboBox1->setCurrentIndex(0);  // "bez sortowania"
    d.Button1->click();
  });
  window->Uproszczone1->trigger();
  ASSERT_TRUE(*came);
  EXPECT_EQ(queries(), std::vector<std::string>{"SORTUJ \"\" "});
  EXPECT_EQ(boxes, std::vector<std::string>{"E Błąd składni zapytania"_cp});
  EXPECT_TRUE(app.CurrentCatalogue()->History().lines.empty());
  EXPECT_EQ(window->Tabs().CurrentSheet() ? window->Tabs().CurrentSheet()->caption() : "", tabBefore);
  EXPECT_TRUE(plain.empty());
}

TEST_F(BasicQueryTest, TheMemorySurvivesARestartAndOtherSectionsStayAsTheyWere) {
  startServer(0);
  const std::string others =
      "; ustawienia innych okien\n[Z3950]\nquestion=1\n\n[KDZ]\naktualizuj=lista.txt\n\n"
      "[KRYTERIA]\nStare kryterium=C.1|x|C.2|RÓWNY|\n\n[KONWERTER9]\nopis=nie ma\n";
  window = program(others);
  const std::string before = startup_test::readBytes(folder.file("ZUVA_TCP.INI"));
  auto came = answer<TOknoNoweKryteria>([](TOknoNoweKryteria& d) {
    AnyItem* autor = rowNamed(d, "Autor");
    part<QLineEdit>(autor, "Edit")->setText("Prus|Lem");
    part<QComboBox>(autor, "ModeCombo")->setCurrentIndex(3);
    part<QToolButton>(rowNamed(d, "Nowości"_cp), "SelectButton")->click();
    d.Button1->click();
  });
  window->Uproszczone1->trigger();
  ASSERT_TRUE(*came);
  ASSERT_TRUE(window->close());
  window.reset();

  const std::string after = startup_test::readBytes(folder.file("ZUVA_TCP.INI"));
  // [Z3950] is the Z39.50 window's, which writes its question back at exit; [KDZ] the import
  // window's, which writes its kept values back and leaves the rest as it was.
  EXPECT_NE(after.find(startup_test::crlf("; ustawienia innych okien\n[Z3950]\n")), std::string::npos) << after;
  EXPECT_NE(before.find(startup_test::crlf("\n[KDZ]\naktualizuj=lista.txt\n\n")), std::string::npos);
  EXPECT_NE(after.find(startup_test::crlf("\n[KDZ]\naktualizuj=lista.txt\nsortuj=0\nzapytanie=\n\n")),
            std::string::npos)
      << after;
  EXPECT_NE(after.find(startup_test::crlf("\n[KONWERTER9]\nopis=nie ma\n")), std::string::npos) << after;
  // The remembered values, in memory order: what the file had first, then the rows of the showing.
  const std::string section = startup_test::crlf(
      "[KRYTERIA]\nStare kryterium=C.1|x|C.2|RÓWNY|\nAutor=C.1|Prus\\\\Lem|C.2|RÓWNY|\n"
      "Tytuł=C.1||C.2|POCZĄTEK|\nHasło przedmiotowe=C.1||C.2|POCZĄTEK|\nRok wydania=C.1||C.2|POCZĄTEK|\n"
      "Wydawca=C.1||C.2|POCZĄTEK|\nNowości=||\nLata wydania=\nWidoczne=\n\n");
  EXPECT_NE(after.find(section), std::string::npos) << after;

  // The next run: a new program with an empty memory reads it back.
  dialog().Memory().clear();
  window = restart();
  std::vector<std::string> seen;
  came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    AnyItem* autor = rowNamed(d, "Autor");
    seen.push_back(text(part<QLineEdit>(autor, "Edit")->text()));
    seen.push_back(text(part<QComboBox>(autor, "ModeCombo")->currentText()));
    seen.push_back(text(part<QLineEdit>(rowNamed(d, "Nowości"_cp), "Edit")->text()));
    d.close();
  });
  window->Uproszczone1->trigger();
  ASSERT_TRUE(*came);
  EXPECT_EQ(seen, (std::vector<std::string>{"Prus|Lem", "pełne pole"_cp, "wybrane"}));
}

TEST_F(BasicQueryTest, MoreRowsThanTheScreenHoldsScrollAndFollowTheScale) {
  start(40);
  forms::form_settings().scale = 1.25;
  auto came = answer<TOknoNoweKryteria>([](TOknoNoweKryteria& d) {
    const QRect work = d.screen()->availableGeometry();
    const int panel = forms::scaled(48);
    EXPECT_LE(d.frameGeometry().height(), work.height() - panel);
    EXPECT_EQ(d.Rows().size(), 49u);
    EXPECT_EQ(d.Rows()[3]->geometry(), QRect(0, 150, 512, 50));  // 410 and 40 times 1.25
    EXPECT_EQ(d.ScrollBox1->viewport()->width(), 512);
    EXPECT_TRUE(d.ScrollBox1->verticalScrollBar()->isVisible());
    EXPECT_FALSE(d.ScrollBox1->horizontalScrollBar()->isVisible());
    EXPECT_EQ(d.ScrollBox1->height(), d.Panel1->y());
    EXPECT_EQ(d.Panel1->y() + d.Panel1->height(), d.height());
    EXPECT_EQ(d.width(), d.ScrollBox1->width());
    d.ScrollBox1->ensureWidgetVisible(d.Rows().back());
    EXPECT_EQ(d.ScrollBox1->verticalScrollBar()->value(), d.ScrollBox1->verticalScrollBar()->maximum());
    d.close();
  });
  EXPECT_EQ(App()->OknoNoweKryteria().BudujZapytanie(*files), "");
  EXPECT_TRUE(*came);
}

// Pictures of the dialog for people to look at: run under Xvfb with ZUVA_QUERY_SHOTS naming a
// folder, and the screen is saved there with the dialog filled, then with more rows than it holds.
TEST_F(BasicQueryTest, Screenshots) {
  const QByteArray folderName = qgetenv("ZUVA_QUERY_SHOTS");
  if (folderName.isEmpty()) GTEST_SKIP() << "ZUVA_QUERY_SHOTS not set";
  auto shoot = [&](const char* name) {
    return [name, folderName](TOknoNoweKryteria& d) {
      for (int i = 0; i < 20; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
      const QString file = QString::fromLocal8Bit(folderName) + "/" + name;
      EXPECT_TRUE(d.screen()->grabWindow(0).save(file)) << file.toStdString();
      d.close();
    };
  };
  start(0);
  CriterionMemory& m = dialog().Memory();
  m.remember("Autor", "C.1|Prus, Bolesław|C.2|SŁOWO|"_cp);
  m.remember("Hasło przedmiotowe"_cp, "C.1|Poezja polska|C.2|RÓWNY|"_cp);
  m.remember("Lata wydania", "od|1990|do|2000|");
  m.remember("Nowości"_cp, "||");
  auto came = answer<TOknoNoweKryteria>([&](TOknoNoweKryteria& d) {
    d.ComboBox1->setCurrentIndex(2);
    shoot("basic-query-filled.png")(d);
  });
  App()->OknoNoweKryteria().BudujZapytanie(*files);
  EXPECT_TRUE(*came);
  app.CloseCatalogue();
  server.reset();
  dialog().forget_session();
  start(40);
  came = answer<TOknoNoweKryteria>(shoot("basic-query-scrolling.png"));
  App()->OknoNoweKryteria().BudujZapytanie(*files);
  EXPECT_TRUE(*came);
}

}  // namespace
