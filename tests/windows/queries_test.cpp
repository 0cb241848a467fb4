// The query windows against the test catalogue server: the composite query and its window, the
// elementary window and its folding, the special questions with and without a parameter form, the
// filters window and the tab layer showing result sets. The queries themselves, their history and
// its release are tested without windows in tests/catalogue.
#include "catalogue/queries.h"
#include "windows/application.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "common/server_waits.h"
#include "common/demo_catalogue.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/queries/elementary_query.h"
#include "windows/queries/filter_window.h"
#include "catalogue/settings_loader.h"
#include "windows/tabs/tab_layer.h"
#include "windows/queries/compound_query.h"
#include "windows/common/query_feedback.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Converts a widget's text back to a std::string so it can be compared with the code-page literals
// written with _cp.
std::string text(const QString& s) { return platform::fromQt(s); }

// The queries (request 15) and the releases (request 6) the server has read so far.
std::vector<std::string> queries(const TestServer& server) { return zuva_test::requestLines(server.trace(), "15"); }
std::vector<std::string> releases(const TestServer& server) { return zuva_test::requestLines(server.trace(), "6"); }

using zuva_test::Catalogue;

// Each test gets a fresh Application from SetUp but starts its server itself through start(),
// because some tests pass their own catalogue or answer options; the tab-layer test skips start()
// and connects through the tabs instead.
class QueriesTest : public ::testing::Test {
 protected:
  // Starts the test server with the given options and makes a session on it the application's
  // current catalogue; errors the session reports are collected in errors rather than shown.
  void start(std::vector<std::string> args = {"--kind", "ZUVA3"}) {
    server = std::make_unique<TestServer>(args);
    ASSERT_TRUE(server->started());
    // The session is the current catalogue's, as the program's queries find it.
    app->AdoptCatalogue(std::make_unique<windows::Catalogue>(std::make_unique<session::zuva_files>(
        "127.0.0.1", server->port(), [this](const std::string& t) { errors.push_back(t); }, true,
        zuva_test::serverWaits(2000, 5))));
    // A raw pointer into the session owned by the current catalogue; it stays valid only until app
    // is reset in TearDown.
    files = app->Session();
    ASSERT_TRUE(files->Opened());
  }
  // Settings() is shared by every test, and several tests change querySort and specialCriteria, so
  // they are put back to a known state here; the working folder is the canonical temporary path
  // with a trailing slash.
  void SetUp() override {
    app = std::make_unique<Application>();
    Settings().workingFolder = QDir(tmp.path()).canonicalPath().toStdString() + "/";
    Settings().querySort = 0;
    Settings().specialCriteria.clear();
  }
  // Closing the catalogue with the application object releases the history's result sets.
  void TearDown() override {
    // The application is destroyed while the server is still running, so the releases sent when
    // the catalogue closes still reach it.
    app.reset();
    server.reset();
  }
  // The current catalogue, whose history the queries keep.
  windows::Catalogue& current() { return *app->CurrentCatalogue(); }
  QueryHistory& History() { return current().History(); }

  // Boxes as "E text" (errors) and "I text" (the others), the plain messages and the result
  // sets shown.
  std::vector<std::string> boxes, plain, errors;
  // Numbers of the result sets handed to feedback, one entry for each time a result set is shown.
  std::vector<std::int32_t> shown;
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { plain.push_back(t); }};
  // Every message box is answered with ID_OK at once, so no modal window blocks the test, and its
  // text is recorded with its kind.
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind kind, const std::string& t) {
    boxes.push_back((kind == session::MessageKind::Error ? "E " : "I ") + t);
    return session::ID_OK;
  }};
  WindowQueryFeedback feedback{[this](std::int32_t n) { shown.push_back(n); }};
  // Declared after the sinks and the feedback, so members are destroyed in the reverse order: app
  // and server go first, and messages produced while they close still land in the vectors.
  QTemporaryDir tmp;
  std::unique_ptr<TestServer> server;
  std::unique_ptr<Application> app;
  session::zuva_files* files = nullptr;  // the current catalogue's
};

// An elementary query on the author index, converted to the program's code page.
const std::string kLem = "\"Autor\" POCZĄTEK \"lem\""_cp;

}  // namespace

TEST(QueryText, PiecesOfTheQueries) {
  // With no earlier expression the result is just the number; otherwise the expression is
  // bracketed and joined to the number by the operator, for example "3+4", "7" and '/' give
  // "(3+4)/7".
  EXPECT_EQ(CombineWithResult("", "7", '*'), "7");
  EXPECT_EQ(CombineWithResult("3+4", "7", '/'), "(3+4)/7");

  // Quote, hash, ampersand, both brackets and the bar each get a backslash; a backslash already in
  // the text is left single, as "g\h" shows.
  EXPECT_EQ(EscapeAlternative("a\"b#c&d(e)f|g\\h"), "a\\\"b\\#c\\&d\\(e\\)f\\|g\\h");
  EXPECT_EQ(ModeWord(SearchMode::Rowny), " RÓWNY "_cp);
  EXPECT_EQ(ModeWord(SearchMode::Slowo), " SŁOWO "_cp);

  // The text is read as name|value pairs: a pair whose value is blank is dropped ("do|  |"), a
  // name is trimmed ("x " becomes "x") while a value keeps its spaces ("2005 "); if no pair is
  // left the result is empty.
  EXPECT_EQ(KeepFilledPairs("od|2005 |do|  |x |a\x1b" "1b|"), "od|2005 |x|a\x1b" "1b|");
  EXPECT_EQ(KeepFilledPairs("od||do| |"), "");
  // The prefix, the quoted name and then all the pairs as one quoted value, with the quotes inside
  // escaped.
  EXPECT_EQ(SpecialQueryText("SORTUJ \"\" ", "Nowe", "a|x\"y|"), "SORTUJ \"\" \"Nowe\" \"a|x\\\"y|\"");
  // The history line keeps only the values, each trimmed, quoted and followed by a space, after
  // the quoted name; with no values it is the quoted name alone.
  EXPECT_EQ(SpecialHistoryLine("Nowe", "a| x |b|y|"), "\"Nowe\"\"x\" \"y\" ");
  EXPECT_EQ(SpecialHistoryLine("Nowe", ""), "\"Nowe\"");
}

TEST(QueryText, FoldingAlternatives) {
  struct Case {
    std::vector<std::string> alternatives, expression;
    SearchMode mode;
    std::string op;
    // An empty result means folding must report false and leave both vectors exactly as given.
    std::vector<std::string> result;  // empty: nothing changes
  };
  const std::string P = " POCZĄTEK "_cp;
  // In order: two alternatives joined by LUB, each with its mode word; a blank alternative skipped
  // while the existing lines "(old" and ")" are joined, bracketed and combined with I, with the
  // brackets in the value escaped; OPRÓCZ with no expression starting from DOWOLNY; OPRÓCZ after a
  // bracketed expression; only blank alternatives, which fold nothing even when an expression
  // exists; and nothing at all.
  const std::vector<Case> cases = {
      {{"a", "b"}, {}, SearchMode::Poczatek, OperatorLub(), {P + "\"a\"  LUB " + P + "\"b\""}},
      {{"", "x(1)"}, {"(old", ")"}, SearchMode::Rowny, OperatorI(), {"((old))  I " + " RÓWNY \"x\\(1\\)\""_cp}},
      {{"x"}, {}, SearchMode::Wzorzec, OperatorOprocz(), {"DOWOLNY  OPRÓCZ  WZORZEC \"x\""_cp}},
      {{"x"}, {"E"}, SearchMode::Liczba, OperatorOprocz(), {"(E)  OPRÓCZ  LICZBA \"x\""_cp}},
      {{"", ""}, {"E"}, SearchMode::Slowo, OperatorLub(), {}},
      {{}, {}, SearchMode::Slowo, OperatorOprocz(), {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> alternatives = c.alternatives, expression = c.expression;
    const bool folded = FoldAlternatives(alternatives, expression, c.mode, c.op);
    if (c.result.empty()) {
      EXPECT_FALSE(folded);
      EXPECT_EQ(alternatives, c.alternatives);
      EXPECT_EQ(expression, c.expression);
    } else {
      EXPECT_TRUE(folded);
      EXPECT_TRUE(alternatives.empty());
      EXPECT_EQ(expression, c.result);
    }
  }
}

// The state gives one letter per filter: T and N enable the box, t and n disable it, the upper or
// lower t checks it, and any other letter, X here, leaves it unchecked and disabled.
TEST(QueryText, FilterStates) {
  const std::vector<session::zuva_filter> filters = {{"A", "1"}, {"B", "2"}, {"C", "3"}, {"D", "4"}, {"E", "5"}};
  const std::vector<FilterBox> boxes = FilterBoxes(filters, "TNtnX");
  ASSERT_EQ(boxes.size(), 5u);
  const bool checked[] = {true, false, true, false, false};
  const bool enabled[] = {true, true, false, false, false};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(boxes[i].checked, checked[i]) << i;
    EXPECT_EQ(boxes[i].enabled, enabled[i]) << i;
  }
  // Reading the boxes back gives the state again, except that the unknown X returns as n because
  // its box is unchecked and disabled.
  EXPECT_EQ(FilterState(boxes), "TNtnn");  // an unknown letter goes back as "n"
  // The number of boxes is the smaller of the filter count and the state's length, in both
  // directions.
  EXPECT_EQ(FilterBoxes(filters, "NT").size(), 2u);  // only as many as the state has letters
  EXPECT_EQ(FilterBoxes({filters[0]}, "NTT").size(), 1u);
}

TEST_F(QueriesTest, CompositeQueryRunsWithTheSortPrefixAndKeepsTheTextAlone) {
  start();
  // An empty expression only shows a plain message; nothing is sent to the server.
  RunCompositeQuery(feedback, current(), "", 0);
  EXPECT_EQ(plain, std::vector<std::string>{"Wypełnij pole wyrażenia wyszukiwawczego"_cp});
  EXPECT_TRUE(queries(*server).empty());

  ASSERT_TRUE(RunCompositeQuery(feedback, current(), kLem, 2));
  // querySort 2 selects the author index, so the query goes out with a SORTUJ "Autor" prefix; the
  // history line stores the text without the prefix, while lastQuery keeps the prefixed form.
  EXPECT_EQ(queries(*server), std::vector<std::string>{"SORTUJ \"Autor\" " + kLem});
  ASSERT_EQ(History().lines.size(), 1u);
  EXPECT_EQ(History().lines[0], History().numbers[0] + ". " + kLem);
  EXPECT_EQ(History().lastQuery, "SORTUJ \"Autor\" " + kLem);
  EXPECT_EQ(shown, std::vector<std::int32_t>{std::stoi(History().numbers[0])});

  // A failed combination leaves the history as it was.
  EXPECT_FALSE(RunCompositeQuery(feedback, current(), "(1)*99", 0));
  EXPECT_EQ(History().lines.size(), 1u);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(QueriesTest, CompositeWindowCombinesHistoryLinesAndRuns) {
  start();
  // Two queries are put into the history directly, so the window has two lines to combine; their
  // numbers a and b appear in the expected texts.
  const std::int32_t a = run_query(feedback, current(), kLem);
  add_to_history(current(), kLem, a);
  const std::int32_t b = run_query(feedback, current(), "\"Tytuł\" POCZĄTEK \"s\""_cp);
  add_to_history(current(), "\"Tytuł\" POCZĄTEK \"s\""_cp, b);
  // A sort set before the window opens, which lets the test see it preselected in the combo (index
  // 3) and then see the combo's choice stored back.
  Settings().querySort = 3;
  boxes.clear();

  TOknoZlozone& w = App()->OknoZlozone();
  // Text left from an earlier use, which the window must clear when it is shown; the first value
  // seen is empty.
  w.Edit1->setText("stary tekst");
  std::vector<std::string> seen;
  zuva_test::whenShown<TOknoZlozone>([&](TOknoZlozone& d) {
    seen.push_back(text(d.Edit1->text()));
    seen.push_back(std::to_string(d.ListBox1->count()) + " " + text(d.ListBox1->item(1)->text()));
    seen.push_back(std::to_string(d.GroupBox1->isVisible()) + " " + std::to_string(d.ComboBox1->count()) + " " +
                   std::to_string(d.ComboBox1->currentIndex()) + " " + text(d.ComboBox1->itemText(0)));
    // The double click is emitted directly: with the first item it replaces the text with a's
    // number, and after PoszerzRadio the second item is joined as "(a)+b".
    emit d.ListBox1->itemDoubleClicked(d.ListBox1->item(0));
    seen.push_back(text(d.Edit1->text()));
    d.PoszerzRadio->setChecked(true);
    emit d.ListBox1->itemDoubleClicked(d.ListBox1->item(1));
    seen.push_back(text(d.Edit1->text()));
    d.ComboBox1->setCurrentIndex(0);
    // setCurrentIndex alone does not emit activated, which only user interaction raises in Qt, so
    // the signal is emitted by hand to make the window take the sort choice, here index 0, which
    // gives the empty SORTUJ "" prefix.
    emit d.ComboBox1->activated(0);
    d.Button1->click();
  });
  App()->OknoZlozone().run(current(), feedback);
  const std::string sa = std::to_string(a), sb = std::to_string(b);
  EXPECT_EQ(seen, (std::vector<std::string>{"", "2 " + sb + ". \"Tytuł\" POCZĄTEK \"s\""_cp, "1 4 3 bez sortowania",
                                            sa, "(" + sa + ")+" + sb}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(Settings().querySort, 0);
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"\" (" + sa + ")+" + sb);
  ASSERT_EQ(History().lines.size(), 3u);
  EXPECT_EQ(History().lines[2], History().numbers[2] + ". (" + sa + ")+" + sb);
  // shown holds a single entry at the end although three queries have run.
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(QueriesTest, ElementaryQueryFoldsRunsAndRemembersItsExpressions) {
  start();
  ElementaryQuery q;
  // Begin names the index for the caption; Reset then clears both memos before the first run.
  q.Begin("Autor");
  EXPECT_EQ(q.Caption(), "Szukaj wg \"Autor\"");
  q.Reset();

  // Both memos empty: the index part and a blank go out (with the sort prefix); the server refuses.
  EXPECT_FALSE(q.Ok(feedback, current(), 0));
  // With both memos empty the index part and a blank still go out, and the server's syntax error
  // reaches the error box.
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"\" \"Autor\" ");
  EXPECT_EQ(boxes, std::vector<std::string>{"E Błąd składni zapytania"_cp});

  // Alternatives alone are folded with a bare LUB.
  q.alternatives = {"lem", "", "mrożek"_cp};
  // Sort index 1 selects "Tytuł"; the blank middle alternative is skipped and the other two are
  // joined by LUB, each with the default POCZĄTEK mode.
  ASSERT_TRUE(q.Ok(feedback, current(), 1));
  const std::string expression = " POCZĄTEK \"lem\" LUB POCZĄTEK \"mrożek\""_cp;
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"Tytuł\" \"Autor\" "_cp + expression);
  ASSERT_EQ(History().lines.size(), 1u);
  EXPECT_EQ(History().lines[0], History().numbers[0] + ". \"Autor\" " + expression);
  EXPECT_EQ(History().lastQuery, "SORTUJ \"Tytuł\" \"Autor\" "_cp + expression);
  EXPECT_EQ(shown.size(), 1u);

  // A blank expression does not become brackets around nothing.
  q.Reset();
  q.expression = {"   "};
  q.alternatives = {"lem"};
  ASSERT_TRUE(q.Ok(feedback, current(), 0));
  // A whitespace-only expression line is treated as no expression, so only the folded alternative
  // follows the index, with a doubled space and no brackets.
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"\" \"Autor\"  POCZĄTEK \"lem\""_cp);

  // "Poprzednie" walks back from the newest, and stops at the oldest.
  q.Begin("Autor");
  q.Reset();
  q.expression = {"pierwsza", "druga"};
  // Each Previous replaces only the first line with an earlier expression, newest first: the
  // blank-expression run, then the LUB query; a further call stays on the oldest.
  q.Previous();
  EXPECT_EQ(q.expression, (std::vector<std::string>{" POCZĄTEK \"lem\""_cp, "druga"}));
  q.Previous();
  EXPECT_EQ(q.expression.front(), expression);
  q.Previous();
  EXPECT_EQ(q.expression.front(), expression);
  EXPECT_EQ(q.Pointer(), -1);
}

TEST_F(QueriesTest, ElementaryWindowResetsOnShowingAndClosesOnSuccess) {
  start();
  session::zuva_criterium autor;
  autor.nam = "Autor";
  autor.typ = "INDEX";
  TOknoElementarne& w = App()->OknoElementarne();
  // Text left in the memo before showing, which the window must clear; the first memos seen are
  // both empty.
  w.Memo1->setPlainText("zostało");
  std::vector<std::string> seen;
  zuva_test::whenShown<TOknoElementarne>([&](TOknoElementarne& d) {
    seen.push_back(text(d.windowTitle()));
    seen.push_back(text(d.Memo1->toPlainText()) + "|" + text(d.Memo2->toPlainText()));
    seen.push_back(std::to_string(d.findChild<QRadioButton*>("PoczatekRadio")->isChecked()));
    d.Memo1->setPlainText("lem\nmro");
    d.ZawezButton->click();
    seen.push_back(text(d.Memo1->toPlainText()) + "|" + text(d.Memo2->toPlainText()));
    d.findChild<QRadioButton*>("RownyRadio")->setChecked(true);
    d.Memo1->setPlainText("Lem, Stanisław");
    d.OproczButton->click();
    seen.push_back(text(d.Memo2->toPlainText()));
    d.Button1->click();
  });
  App()->OknoElementarne().question(current(), autor.nam, feedback);
  const std::string first = " POCZĄTEK \"lem\"  I  POCZĄTEK \"mro\""_cp;
  const std::string second = "(" + first + ")  OPRÓCZ  RÓWNY \"Lem, Stanisław\""_cp;
  EXPECT_EQ(seen, (std::vector<std::string>{"Szukaj wg \"Autor\"", "|", "1", "|" + first, second}));
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"\" \"Autor\" " + second);
  EXPECT_EQ(shown.size(), 1u);
  // The expression the window ran is kept as the newest of its previous expressions.
  EXPECT_EQ(w.Logic().PreviousExpressions().back(), second);
}

TEST_F(QueriesTest, SpecialQuestionWithoutAFormAlwaysSendsTheEmptySort) {
  start();
  session::zuva_criterium nowe;
  nowe.nam = "Nowości"_cp;
  nowe.typ = "NOWE";
  // A criterion with no form parameter runs at once: only the quoted name follows the sort prefix,
  // which is empty here.
  App()->OknoElementarne().SpecialQuestion(current(), nowe, feedback);
  EXPECT_EQ(queries(*server), std::vector<std::string>{"SORTUJ \"\" \"Nowości\""_cp});
  ASSERT_EQ(History().lines.size(), 1u);
  EXPECT_EQ(History().lines[0], History().numbers[0] + ". \"Nowości\""_cp);
  EXPECT_EQ(History().lastQuery, "SORTUJ \"\" \"Nowości\""_cp);
  EXPECT_EQ(shown.size(), 1u);
}

TEST_F(QueriesTest, SpecialQuestionWithAFormSendsTheFilledValues) {
  start();
  // Any form script is compiled to this two-field form, whose line edits are named "od" and "do",
  // so the parameter window can be driven without a script.
  const forms::ScopedFormCompiler compiler([](const std::string&, const forms::ScriptMessageHook&) {
    auto root = std::make_unique<forms::my_formular>(0, 0);
    root->add<forms::my_lineedit>(0, 0, 100, "od");
    root->add<forms::my_lineedit>(0, 25, 100, "do");
    return root;
  });
  session::zuva_criterium nowe;
  nowe.nam = "Nowości"_cp;
  nowe.typ = "NOWE";
  nowe.par = "formularz";
  // Saved values fill the form when it opens: the form reads back "od|1999|", because the empty
  // "do" pair is dropped.
  Settings().specialCriteria = "od|1999|do||";
  Settings().querySort = 2;

  std::string values;
  int sortShown = -1;
  // Three answers for three openings: fill and run with a new sort, run with every value blank,
  // then cancel.
  zuva_test::AnswersOf<forms::TOknoParametrow> answers({
      [&](forms::TOknoParametrow& d) {
        values = forms::record_param_string(*d.live_root()->record());
        sortShown = d.sortGroup()->isVisible() ? d.sortCombo()->currentIndex() : -1;
        d.findChild<QLineEdit*>("od")->setText("2005 \"a\" ");
        d.sortCombo()->setCurrentIndex(1);
        d.executeButton()->click();
      },
      [&](forms::TOknoParametrow& d) {
        d.findChild<QLineEdit*>("od")->setText("  ");
        d.executeButton()->click();
      },
      [&](forms::TOknoParametrow& d) { d.reject(); },
  });
  App()->OknoElementarne().SpecialQuestion(current(), nowe, feedback);
  EXPECT_EQ(values, "od|1999|");
  EXPECT_EQ(sortShown, 2);
  EXPECT_EQ(Settings().querySort, 1);
  // The chosen sort and the filled pairs are saved for the next time, with the value kept
  // untrimmed.
  EXPECT_EQ(Settings().specialCriteria, "od|2005 \"a\" |");
  const std::string sent = "SORTUJ \"Tytuł\" \"Nowości\" \"od|2005 \\\"a\\\" |\""_cp;
  ASSERT_EQ(queries(*server), std::vector<std::string>{sent});
  ASSERT_EQ(History().lines.size(), 1u);
  // The history line keeps the trimmed value quoted after the name, as SpecialHistoryLine builds
  // it, while the sent query escapes the inner quotes.
  EXPECT_EQ(History().lines[0], History().numbers[0] + ". \"Nowości\"\"2005 \"a\"\" "_cp);
  EXPECT_EQ(History().lastQuery, sent);
  EXPECT_EQ(shown.size(), 1u);

  // Every value left empty: the query still runs with an empty quoted value.
  App()->OknoElementarne().SpecialQuestion(current(), nowe, feedback);
  // With no pair left the query still carries an empty quoted value, and the saved criteria become
  // empty.
  EXPECT_EQ(queries(*server).back(), "SORTUJ \"Tytuł\" \"Nowości\" \"\""_cp);
  EXPECT_EQ(History().lines.back(), History().numbers.back() + ". \"Nowości\""_cp);
  EXPECT_EQ(Settings().specialCriteria, "");

  // Cancelled: nothing is sent.
  App()->OknoElementarne().SpecialQuestion(current(), nowe, feedback);
  EXPECT_EQ(answers.shown(), 3u);
  // The cancelled third opening adds no query: still two in all.
  EXPECT_EQ(queries(*server).size(), 2u);
}

TEST_F(QueriesTest, FiltersWindowShowsTheStateAndSendsTheNewOne) {
  // The test catalogue is given four filters whose states cover T, t, an unknown X and N.
  zuva_test::Catalogue catalogue([](QJsonObject& o) {
    QJsonArray filters;
    const char* states[][2] = {{"A & B", "T"}, {"Dwa", "t"}, {"Trzy", "X"}, {"Cztery", "N"}};
    int id = 1;
    for (const auto& s : states) {
      QJsonObject f;
      f["id"] = QString::number(id++);
      f["nam"] = s[0];
      f["state"] = s[1];
      filters.append(f);
    }
    o["filters"] = filters;
  });
  start({"--kind", "ZUVA3", "--catalogue", catalogue.path()});
  std::vector<std::string> seen;
  zuva_test::whenShown<TOknoFiltrow>([&](TOknoFiltrow& d) {
    seen.push_back(text(d.windowTitle()));
    for (QCheckBox* b : d.Boxes())
      seen.push_back(text(b->text()) + " " + std::to_string(b->isChecked()) + std::to_string(b->isEnabled()) +
                     " " + std::to_string(b->y()) + " " +
                     std::to_string(b->width() == b->fontMetrics().horizontalAdvance(b->text().replace("&&", "&")) + 22));
    seen.push_back("Ustaw " + std::to_string(d.Button1->y()) + " " + std::to_string(d.pos().x()) + "," +
                   std::to_string(d.pos().y()));
    // Unchecking the first box and checking the fourth turns the state T t X N into NtnT: X
    // returns as n.
    d.Boxes()[0]->setChecked(false);
    d.Boxes()[3]->setChecked(true);
    d.Button1->click();
  });
  // The window opens at the given 40,50; after Ustaw it returns true and its boxes are removed.
  EXPECT_TRUE(App()->OknoFiltrow().choose(40, 50, *files));
  EXPECT_EQ(seen, (std::vector<std::string>{"Dostępne filtry"_cp, "A && B 11 0 1", "Dwa 10 18 1", "Trzy 00 36 1",
                                            "Cztery 01 54 1", "Ustaw 76 40,50"}));
  EXPECT_TRUE(App()->OknoFiltrow().Boxes().empty());
  EXPECT_NE(server->trace().find("202 S NtnT"), std::string::npos);
  EXPECT_TRUE(boxes.empty());

  // Closed without "Ustaw": nothing is sent.
  zuva_test::whenShown<TOknoFiltrow>([](TOknoFiltrow& d) { d.reject(); });
  EXPECT_FALSE(App()->OknoFiltrow().choose(0, 0, *files));
  // Each opening reads the state once, so there are two reads, and the rejected window sends no
  // further state.
  EXPECT_EQ(zuva_test::countLines(server->trace(), "202 G"), 2);
  EXPECT_EQ(server->trace().find("202 S", server->trace().find("202 S NtnT") + 1), std::string::npos);
}

TEST_F(QueriesTest, FiltersWindowFollowsAShortStateAndReportsFailures) {
  // The state is shorter than the filter list: only its letters show and go back.
  zuva_test::Catalogue catalogue([](QJsonObject& o) {
    // A third filter with an empty state, so the filter list is longer than the state.
    QJsonArray filters = o["filters"].toArray();
    QJsonObject f;
    f["id"] = "3";
    f["nam"] = "Bez stanu";
    f["state"] = "";
    filters.append(f);
    o["filters"] = filters;
  });
  start({"--kind", "ZUVA3", "--catalogue", catalogue.path(), "--answer-count", "202#4:0", "--answer-count",
         "202#5:0"});
  // Three filters are known but only two boxes appear, and the state sent back has just two
  // letters, "NT".
  ASSERT_EQ(files->Filters().size(), 3u);
  std::size_t count = 0;
  auto answer = [&](TOknoFiltrow& d) {
    count = d.Boxes().size();
    d.Boxes()[1]->setChecked(true);
    d.Button1->click();
  };
  zuva_test::whenShown<TOknoFiltrow>(answer);
  EXPECT_TRUE(App()->OknoFiltrow().choose(0, 0, *files));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(zuva_test::countLines(server->trace(), "202 S NT"), 1);

  // The server's answer to the new state is not what the protocol says: its text, and false.
  zuva_test::whenShown<TOknoFiltrow>(answer);
  // The second state sent gets an answer the protocol does not expect: its text appears in an
  // error box and choose returns false.
  EXPECT_FALSE(App()->OknoFiltrow().choose(0, 0, *files));
  EXPECT_EQ(boxes, std::vector<std::string>{"E Bład odpowiedzi"_cp});

  // A reading that fails: its text in the error box, no window.
  boxes.clear();
  // This time the reading of the state fails, so no window opens; the trace holds three reads in
  // all.
  EXPECT_FALSE(App()->OknoFiltrow().choose(0, 0, *files));
  EXPECT_EQ(boxes, std::vector<std::string>{"E Bład odpowiedzi"_cp});
  EXPECT_EQ(zuva_test::countLines(server->trace(), "202 G"), 3);
}

TEST_F(QueriesTest, TheTabLayerShowsResultsAndReleasesThemAtDisconnect) {
  // No start(): the tabs open their own connection, and their catalogue becomes the application's
  // current one, which History() then reads.
  server = std::make_unique<TestServer>(std::vector<std::string>{"--kind", "ZUVA3"});
  ASSERT_TRUE(server->started());
  QWidget window;
  MainWindowParts parts;
  parts.window = &window;
  // The widgets are children of window, which owns and deletes them after the tabs' scope has
  // closed.
  parts.pages = new QTabWidget(&window);
  parts.identifierBox = new QComboBox(&window);
  parts.identifierBox->setEditable(true);
  {
    Zakladki tabs(parts, *app);
    ASSERT_TRUE(tabs.PolaczZKatalogiem("127.0.0.1", server->port(), zuva_test::serverWaits()));
    session::zuva_files& s = *tabs.Session();
    // A query run with the feedback of these tabs shows its result set in their remote tab.
    WindowQueryFeedback tabsFeedback(tabs);
    // A query run with the tabs' feedback shows its result set as the remote collection in the
    // tabs, not through the fixture's feedback.
    ASSERT_TRUE(RunCompositeQuery(tabsFeedback, *tabs.CurrentCatalogue(), kLem, 0));
    const std::int32_t n = std::stoi(History().numbers[0]);
    EXPECT_EQ(s.RemoteCollection(), n);
    ASSERT_NE(tabs.CurrentSheet(), nullptr);
    EXPECT_EQ(tabs.CurrentSheet()->caption(), "Kolekcja zdalna");
    EXPECT_TRUE(shown.empty());  // nothing went through another feedback

    // Disconnecting releases the result set on the server and drops the current catalogue together
    // with its history.
    tabs.RozlaczKatalog();
    EXPECT_EQ(releases(*server), std::vector<std::string>{std::to_string(n)});
    EXPECT_EQ(app->CurrentCatalogue(), nullptr);  // the history went with its catalogue
  }
}
