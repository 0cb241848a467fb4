// The menu "Zapytanie" of wyszuk_tcp through its real window and dialogs, against yaz-ztest (its log
// shows each query as PQF): the simplified query in each search character set, the attribute form,
// the compound query over the history, the failures of a search and of a connection, the queries
// offered again (after a restart too), and the compound query window on its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <sstream>

#include "common/startup_test_util.h"
#include "common/free_port.h"
#include "common/test_support.h"
#include "common/yaz_ztest.h"
#include "common/zebra_server.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "retrieval/z3950_query.h"
#include "session/message_boxes.h"
#include "windows/application.h"
#include "wyszuk/main_window.h"
#include "wyszuk/z3950_compound_query.h"

using namespace wyszuk;
using platform::literals::operator""_cp;
using startup_test::Folder;
using startup_test::writeSettings;

namespace {

QString qt(const std::string& utf8) { return QString::fromStdString(utf8); }

// Answers the modal dialogs that come, in turn, each with its step; counts those that came, so a
// test sees a dialog that never showed. The wait window of a search is left alone.
class Dialogs {
 public:
  using Step = std::function<void(QWidget*)>;
  // The constructor arms the hook at once, so it is in place before the menu action that opens the
  // first modal dialog is triggered.
  explicit Dialogs(std::vector<std::pair<std::string, Step>> steps) : steps_(std::move(steps)) { arm(); }
  // The number of dialogs that reached their step; a caller compares it with the number of steps
  // given to catch a dialog that never showed.
  std::size_t shown() const { return *shown_; }

 private:
  // Registers a handler for the next modal dialog and registers again after each answered one;
  // once the count reaches the number of steps it registers nothing more.
  void arm() {
    if (*shown_ >= steps_.size()) return;
    // The counter is bumped before the step runs, so index i stays right even when the step closes
    // the dialog; the shared_ptr copy in the capture keeps the counter alive inside the handler.
    zuva_test::whenModalShown([this, shown = shown_](QWidget* w) {
      const std::size_t i = (*shown)++;
      // A dialog with the wrong title fails here, but its step still runs so the test does not
      // hang on an open modal.
      EXPECT_EQ(w->windowTitle().toStdString(), steps_[i].first);
      steps_[i].second(w);
      arm();
    });
  }
  std::vector<std::pair<std::string, Step>> steps_;
  // Shared between the object and each registered handler; it starts at zero, meaning no dialog
  // has shown yet.
  std::shared_ptr<std::size_t> shown_ = std::make_shared<std::size_t>(0);
};

template <class W>
W* child(QWidget* w, const char* name) {
  // The search is by object name among all descendants; the form's variables (such as "A.1",
  // "Q.1") are found this way.
  W* found = w->findChild<W*>(name);
  // A missing child is a non-fatal failure, and the null is returned, so every caller checks it
  // before use.
  EXPECT_NE(found, nullptr) << name;
  return found;
}

// The execute button of the parameter form's single instance is pressed; the widget argument is
// not used and only matches the Step signature.
void confirm(QWidget*) { forms::TOknoParametrow::instance().executeButton()->click(); }

// The simplified form answered with a text (UTF-8); the text it offered is kept.
std::pair<std::string, Dialogs::Step> simpleAnswer(const std::string& text, QString* offered = nullptr) {
  // The field is read before it is overwritten, so the offered text is what the form filled in on
  // its own, that is, the query the program offered again.
  return {"Zapytanie uproszczone", [text, offered](QWidget* d) {
            QLineEdit* a1 = child<QLineEdit>(d, "A.1");
            if (!a1) return;
            if (offered) *offered = a1->text();
            a1->setText(qt(text));
            confirm(d);
          }};
}

// Chooses the item of a form COMBO whose caption begins with the text, as the user does.
void choose(QWidget* dialog, const char* variable, const std::string& caption) {
  auto* combo = child<QComboBox>(dialog, variable);
  if (!combo) return;
  // A prefix match lets a caller name an item by its code alone, for example "[1003:", without the
  // rest of the caption.
  for (int i = 0; i < combo->count(); ++i)
    if (combo->itemText(i).startsWith(qt(caption))) {
      combo->setCurrentIndex(i);
      // QComboBox emits activated only on user interaction, never on setCurrentIndex, so it is
      // emitted here to reach the code that reacts to the user's choice.
      emit combo->activated(i);
      return;
    }
  // With no matching item the combo is left unchanged and the test goes on with a non-fatal
  // failure.
  ADD_FAILURE() << variable << " has no " << caption;
}

// The "@attr type=value" pairs of a PQF line, whatever their order.
std::set<std::string> attributesOf(const std::string& line) {
  // A set is used so the order of the attributes and any repeats do not matter; "@attr 1=4 @attr
  // 3=1 x" gives {"1=4", "3=1"}.
  std::set<std::string> out;
  std::istringstream words(line);
  std::string w;
  while (words >> w)
    if (w == "@attr" && words >> w) out.insert(w);
  return out;
}

class WyszukQueryTest : public ::testing::Test {
 protected:
  // The window is destroyed first, while the application object and the target it may still talk
  // to are alive.
  void TearDown() override { window.reset(); }
  // False means yaz-ztest is not installed, so the test skips; otherwise the result tells whether
  // the server really started.
  bool startTarget() {
    if (!zuva_test::YazZtest::available()) return false;
    target = std::make_unique<zuva_test::YazZtest>();
    return target->started();
  }
  // The program over one source on that port, with the display format of kind U and no destination.
  void start(int port, const std::string& baza = "Default", const std::string& z3950 = "") {
    // The extra z3950 lines go inside the [Z3950] section, after log=-; the program reads this INI
    // from the folder at start.
    writeSettings(folder.file("WYSZUK_TCP.INI"),
                  "[ŹRÓDŁO1]\nnazwa=Ztest\nip=127.0.0.1\nport=" + std::to_string(port) + "\nbaza=" + baza +
                      "\nv=0\nq=0\n[Z3950]\nlog=-\n" + z3950 + "[ŚCIEŻKI]\nbmp=" + ZUVA_SOURCE_DIR + "/src/forms/bitmaps/\n" + "[FORMAT1]\nnazwa=Opis\nU=" +
                      zuva_test::fixture("z3950/U.scr") + "\n");
    window = StartWyszukTcp(app, {}, folder.path);
  }
  // The program over the two book databases of the Zebra target: "ala" shown as ALA, "utf8" shown
  // and searched as UTF-8.
  void startOnBooks(int port) {
    // Both sources share the address and port and differ only in database and flags, so the source
    // menu switches between the two databases of one server.
    const std::string common = "ip=127.0.0.1\nport=" + std::to_string(port) + "\n";
    writeSettings(folder.file("WYSZUK_TCP.INI"),
                  "[ŹRÓDŁO1]\nnazwa=Biblioteka demonstracyjna (MARC-8)\n" + common + "baza=ala\nv=1\n"
                  "[ŹRÓDŁO2]\nnazwa=Biblioteka demonstracyjna (UTF-8)\n" + common + "baza=utf8\nv=2\nq=2\n"
                  "[Z3950]\nlog=-\n[ŚCIEŻKI]\nbmp=" + ZUVA_SOURCE_DIR + "/src/forms/bitmaps/\n"
                  "[FORMAT1]\nnazwa=Opis\nU=" + zuva_test::fixture("z3950/U.scr") + "\n");
    window = StartWyszukTcp(app, {}, folder.path);
  }
  std::string hitsText() const {
    std::string out;
    // The texts of every label in Panel5 are joined one per line, so a test can look for a word
    // anywhere in the shown hits.
    for (QLabel* l : window->Panel5->findChildren<QLabel*>()) out += l->text().toStdString() + "\n";
    return out;
  }
  void restart() {
    // The window is closed before it is destroyed, and the new one starts over the same folder, so
    // whatever the first window saved there is what the second one offers.
    window->close();
    window.reset();
    window = StartWyszukTcp(app, {}, folder.path);
  }
  // Runs a menu entry of "Zapytanie" with its dialogs answered.
  void run(const char* entry, std::vector<std::pair<std::string, Dialogs::Step>> steps) {
    // The count is taken before the steps are moved into Dialogs, which leaves the vector empty.
    const std::size_t expected = steps.size();
    Dialogs dialogs(std::move(steps));
    QAction* action = window->ZapytanieMenu->findChild<QAction*>(entry);
    // ASSERT returns from this helper only; the test goes on, but the missing entry has already
    // failed it.
    ASSERT_NE(action, nullptr) << entry;
    action->trigger();
    // Modal dialogs run in nested event loops inside trigger(), so every dialog has come and gone
    // by the time trigger returns.
    EXPECT_EQ(dialogs.shown(), expected) << entry << ": dialogs shown";
    // After each entry, whether it succeeds, fails or is cancelled, no busy cursor may be left on.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << entry << ": the cursor";
  }
  std::vector<std::string> historyLines() const {
    std::vector<std::string> out;
    // The history lives in the list of the compound query window, one item per query that was
    // sent.
    for (int i = 0; i < window->OknoZlozone->historia->count(); ++i)
      out.push_back(window->OknoZlozone->historia->item(i)->text().toStdString());
    return out;
  }
  std::string lastSearch() {
    // An empty string means the target has logged no search yet.
    const auto lines = target->logLines("Search ");
    return lines.empty() ? std::string() : lines.back();
  }

  std::vector<std::string> plain, boxes;
  std::vector<bool> cursorAtMessage;  // whether the busy cursor was on at each plain message
  // Each plain message is turned from CP1250 to UTF-8, so the tests compare it with their UTF-8
  // literals, and the cursor state at that moment is kept beside it.
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) {
    plain.push_back(platform::cp1250ToUtf8(t));
    cursorAtMessage.push_back(QApplication::overrideCursor() != nullptr);
  }};
  // Each message box is recorded and answered with OK at once, so no box waits for a user.
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind, const std::string& t) {
    boxes.push_back(platform::cp1250ToUtf8(t));
    return session::ID_OK;
  }};
  Folder folder;
  windows::Application app;
  std::unique_ptr<zuva_test::YazZtest> target;
  std::unique_ptr<TForm1> window;
};

TEST_F(WyszukQueryTest, ASimplifiedQueryInEachSearchCharacterSet) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  start(target->port());
  // The log shows the term's bytes as they came.
  const std::string cases[] = {"Łódź"_cp, "\"{888}{834}od{834}z\"", "Łódź"};
  for (int choice = 0; choice < 3; ++choice) {
    // The same query is sent once in each search character set; only the term's bytes in the log
    // change.
    window->RadioGroup2->button(choice)->click();
    run("Uproszczone1", {simpleAnswer("!Łódź")});
    ASSERT_TRUE(target->waitForLog("@attr 1=4 @attr 3=1 @attr 4=2 " + cases[choice] + "\n")) << target->log();
    // Edit3 shows the number of hits of the last search, so an empty field would mean no result
    // arrived.
    EXPECT_FALSE(window->Edit3->text().isEmpty());
    EXPECT_NE(window->resultsBrowser(), nullptr);
  }
  EXPECT_EQ(plain, std::vector<std::string>{});
  // The history keeps the text as written.
  EXPECT_EQ(historyLines(), (std::vector<std::string>{"1. !Łódź", "2. !Łódź", "3. !Łódź"}));
}

TEST_F(WyszukQueryTest, SimplifiedQueriesAreSentWholeOrSaidAndKeptOut) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  start(target->port());
  struct Row {
    const char* text;
    // The number of slashes tells apart a sent query from one refused before sending.
    const char* pqf;      // what the target logs after the attribute set; empty: nothing sent
    const char* message;  // the plain message, if any
  };
  // A query with no prefix gets the same attributes as "@", and a leading operator with no left
  // operand is dropped, as "*@5" shows.
  const std::vector<Row> rows = {
      {"@Mickiewicz*!Pan Tadeusz",
       "@and @attr 1=1003 @attr 4=2 Mickiewicz @attr 1=4 @attr 3=1 @attr 4=2 \"Pan Tadeusz\"", ""},
      {"Mickiewicz", "@attr 1=1003 @attr 4=2 Mickiewicz", ""},
      {"Mickiewicz+!Pan Tadeusz", "@or @attr 1=1003 @attr 4=2 Mickiewicz @attr 1=4 @attr 3=1 @attr 4=2 \"Pan Tadeusz\"",
       ""},
      {"*@5", "@attr 1=1003 @attr 4=2 5", ""},
      {"", "", "Nie podano szukanego tekstu"},
      {"   ", "", "Nie podano szukanego tekstu"},
      {"*+/", "", "Nie podano szukanego tekstu"},
      {"@+!", "", "Nie podano szukanego tekstu"},
      // An "and not" without its left operand would search for what was to be left out.
      {"/@Kot", "", "Niekompletne wyrażenie wyszukiwawcze"},
      {"@Kot * / @Pies", "", "Niekompletne wyrażenie wyszukiwawcze"},
      {"@Kot*(/@Pies)", "", "Niekompletne wyrażenie wyszukiwawcze"},
      {"@Kot/@Pies", "@not @attr 1=1003 @attr 4=2 Kot @attr 1=1003 @attr 4=2 Pies", ""},
  };
  // The expected history grows only when a row's query was sent, numbered from 1 in send order.
  std::vector<std::string> history;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    plain.clear();
    // The number of searches before this row, so a refused row can show the target got nothing
    // new.
    const std::size_t searches = target->logLines("Search ").size();
    bool focused = false;
    run("Uproszczone1", {{"Zapytanie uproszczone", [&](QWidget* d) {
                            QLineEdit* a1 = child<QLineEdit>(d, "A.1");
                            if (!a1) return;
                            // The query is typed into its field at once.
                            focused = d->focusWidget() == a1;
                            a1->setText(qt(r.text));
                            confirm(d);
                          }}});
    EXPECT_TRUE(focused);
    // An empty pqf means the row must be refused with its message.
    if (*r.pqf) {
      EXPECT_EQ(plain, std::vector<std::string>{});
      ASSERT_TRUE(target->waitForLog(std::string(r.pqf) + "\n")) << target->log();
      // The logged search carries the attribute set before the PQF, so the whole line is checked
      // and not just its end.
      EXPECT_NE(lastSearch().find(std::string("RPN @attrset Bib-1 ") + r.pqf), std::string::npos) << lastSearch();
      EXPECT_NE(window->resultsBrowser(), nullptr);
      history.push_back(std::to_string(history.size() + 1) + ". " + r.text);
    } else {
      EXPECT_EQ(plain, std::vector<std::string>{r.message});
      EXPECT_EQ(target->logLines("Search ").size(), searches) << "nothing sent";
      // The hits of the query before stay.
      EXPECT_NE(window->resultsBrowser(), nullptr);
    }
    EXPECT_EQ(historyLines(), history);
  }
  // The target never dropped a connection over a query it could not read: only the client closes.
  EXPECT_EQ(target->logLines("Connection closed by").size(), target->logLines("Connection closed by client").size())
      << target->log();
}

TEST_F(WyszukQueryTest, WithoutASourceEveryQuerySaysSo) {
  // The INI names no source, so no entry reaches a dialog: run() is given no steps and expects
  // none to show.
  writeSettings(folder.file("WYSZUK_TCP.INI"), "[Z3950]\nlog=-\n");
  window = StartWyszukTcp(app, {}, folder.path);
  ASSERT_EQ(window->source(), nullptr);
  for (const char* entry : {"Zaawansowane1", "Uproszczone1", "Zlozone1"}) {
    plain.clear();
    run(entry, {});
    EXPECT_EQ(plain, std::vector<std::string>{"Najpierw należy wybrać źródło!"}) << entry;
  }
  EXPECT_EQ(historyLines(), std::vector<std::string>{});
}

TEST_F(WyszukQueryTest, TheAttributeFormAndACompoundQueryOverTheHistory) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  start(target->port());
  run("Zaawansowane1", {{"Zapytanie Z39.50", [](QWidget* d) {
                           // Q.1 holds the use attribute, Q.2 the relation (type 2) and Q.4 the
                           // structure (type 4), as the attributes checked below show.
                           choose(d, "Q.1", "[1003:");
                           choose(d, "Q.2", "[3:");
                           choose(d, "Q.4", "[1:");
                           if (auto* l1 = child<QLineEdit>(d, "L.1")) l1->setText("Kowalski\\32Jan");
                           confirm(d);
                         }}});
  // The escape typed in L.1 arrives as a space inside the quoted term.
  ASSERT_TRUE(target->waitForLog("\"Kowalski Jan\"")) << target->log();
  EXPECT_EQ(attributesOf(lastSearch()), (std::set<std::string>{"1=1003", "2=3", "4=1"})) << lastSearch();
  run("Uproszczone1", {simpleAnswer("@6")});
  run("Uproszczone1", {simpleAnswer("@7")});
  // Waiting for the second search keeps the compound query from starting before both history lines
  // exist.
  ASSERT_TRUE(target->waitForLog("@attr 4=2 7\n"));
  EXPECT_EQ(window->Edit3->text(), "7");

  run("Zlozone1", {{"Zapytanie złożone", [](QWidget* d) {
                      auto* w = qobject_cast<TOknoZlozone*>(d);
                      ASSERT_NE(w, nullptr);
                      EXPECT_EQ(w->Edit1->text(), "");
                      // The compound text names history lines by number: 1 is the attribute query,
                      // 2 is "@6" and 3 is "@7"; "*" binds before "+", so this is 1 or (2 and 3).
                      w->Edit1->setText("1+2*3");
                      w->Button1->click();
                    }}});
  ASSERT_TRUE(target->waitForLog("@attr 4=2 6 @attr 1=1003 @attr 4=2 7\n")) << target->log();
  // 19 is the length of "RPN @attrset Bib-1 ", so pqf starts with the query itself.
  const std::string pqf = lastSearch().substr(lastSearch().find("RPN @attrset Bib-1 ") + 19);
  // rfind with position 0 tests only a match at the start.
  EXPECT_EQ(pqf.rfind("@or @attr", 0), 0u) << pqf;
  EXPECT_NE(pqf.find("\"Kowalski Jan\" @and @attr 1=1003 @attr 4=2 6 @attr 1=1003 @attr 4=2 7"), std::string::npos) << pqf;
  EXPECT_EQ(historyLines(), (std::vector<std::string>{"1. Zaawansowane \"1003\" \"3\" \"1\" \"Kowalski\\32Jan\" ",
                                                      "2. @6", "3. @7", "4. 1+2*3"}));
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukQueryTest, FailuresAreSaidWithANormalCursorAndNoHits) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  {
    SCOPED_TRACE("an unknown database");
    // The source names a database the target does not have, so the search fails after connecting.
    start(target->port(), "Nieznana");
    run("Uproszczone1", {simpleAnswer("@5")});
    ASSERT_EQ(plain.size(), 1u);
    EXPECT_EQ(plain[0].rfind("Błąd", 0), 0u) << plain[0];
    EXPECT_EQ(window->resultsBrowser(), nullptr);
    EXPECT_EQ(window->Edit3->text(), "");
    // The window is dropped before the next start, which writes the INI again and makes a new one.
    window.reset();
  }
  SCOPED_TRACE("a refused connection");
  plain.clear();
  cursorAtMessage.clear();
  start(target->port());
  // A first search that works shows that the later failure clears hits that were there.
  run("Uproszczone1", {simpleAnswer("@5")});
  ASSERT_NE(window->resultsBrowser(), nullptr);
  ASSERT_EQ(window->Edit3->text(), "5");
  // With the target stopped the next connection is refused.
  target->stop();
  run("Uproszczone1", {simpleAnswer("@6")});
  ASSERT_EQ(plain.size(), 1u);
  const std::string first = "Błąd połączenia z serwisem Z39.50\n";
  EXPECT_EQ(plain[0].rfind(first, 0), 0u) << plain[0];
  // The first line is fixed; what follows it comes from the failed connection.
  EXPECT_GT(plain[0].size(), first.size()) << "the connection's own text on the second line";
  EXPECT_EQ(cursorAtMessage, std::vector<bool>{false});
  EXPECT_EQ(window->resultsBrowser(), nullptr);
  EXPECT_EQ(window->Edit3->text(), "");
  // Nothing ran, so nothing went into the history.
  EXPECT_EQ(historyLines(), std::vector<std::string>{"1. @5"});
}

TEST_F(WyszukQueryTest, TheLastQueriesAreOfferedAgainAfterARestart) {
  if (!startTarget()) GTEST_SKIP() << "yaz-ztest is not available";
  start(target->port());
  run("Uproszczone1", {simpleAnswer("@5")});
  ASSERT_NE(window->resultsBrowser(), nullptr);
  QString offered;
  // This form is offered the last simplified query, "@5", and this text is typed over it.
  run("Uproszczone1", {simpleAnswer("!a|b*@c", &offered)});
  EXPECT_EQ(offered, "@5");
  run("Zaawansowane1", {{"Zapytanie Z39.50", [](QWidget* d) {
                           choose(d, "Q.1", "Tytuł");
                           choose(d, "Q.5", "[1:");
                           if (auto* l1 = child<QLineEdit>(d, "L.1")) l1->setText("Pan Tadeusz");
                           confirm(d);
                         }}});
  // A cancelled query asks nothing and keeps the hits.
  ASSERT_NE(window->resultsBrowser(), nullptr);
  const std::size_t searches = target->logLines("Search ").size();
  // Rejecting the form cancels it before anything is sent, so the search count must not move.
  run("Uproszczone1", {{"Zapytanie uproszczone", [](QWidget* d) { static_cast<QDialog*>(d)->reject(); }}});
  EXPECT_NE(window->resultsBrowser(), nullptr);
  EXPECT_EQ(target->logLines("Search ").size(), searches);

  restart();
  // After the restart the form offers the last simplified query that was sent; the cancelled one
  // was never kept.
  run("Uproszczone1", {simpleAnswer("@5", &offered)});
  EXPECT_EQ(offered, "!a|b*@c") << "offered again whole";
  QString title, truncation, text;
  // Each field is read and the form rejected, so the reopened form's own values are checked
  // without a search.
  run("Zaawansowane1", {{"Zapytanie Z39.50", [&](QWidget* d) {
                           if (auto* q1 = child<QComboBox>(d, "Q.1")) title = q1->currentText();
                           if (auto* q5 = child<QComboBox>(d, "Q.5")) truncation = q5->currentText();
                           if (auto* l1 = child<QLineEdit>(d, "L.1")) text = l1->text();
                           static_cast<QDialog*>(d)->reject();
                         }}});
  EXPECT_EQ(title.toStdString(), "Tytuł [4:Title]");
  EXPECT_EQ(truncation.toStdString(), "[1:right runcation]");
  EXPECT_EQ(text, "Pan Tadeusz");
  EXPECT_EQ(plain, std::vector<std::string>{});
}

TEST_F(WyszukQueryTest, TheCompoundWindowSaysTheFirstErrorOnceAndKeepsItsText) {
  TOknoZlozone w;
  // Each term is encoded with the attributes of its prefix, as the main window would, so the
  // expected encoding can be built from the same pieces.
  const std::string a = retrieval::EncodeTerm("a", *retrieval::PrefixAttributes('@'));
  const std::string b = retrieval::EncodeTerm("b", *retrieval::PrefixAttributes('!'));
  w.DodajDoHistorii(a, "@a");
  w.DodajDoHistorii(b, "!b");
  // The same query may stand twice in the history; it keeps three lines.
  w.DodajDoHistorii(a, "@a");
  // The old text must be cleared when the window opens, as the step checks first.
  w.Edit1->setText("stare");
  std::vector<std::string> seen;
  Dialogs dialogs({{"Zapytanie złożone", [&](QWidget* d) {
                      ASSERT_EQ(d, &w);
                      EXPECT_EQ(w.Edit1->text(), "");
                      // "4" names a line beyond the three in the history, and "1*(2" lacks its
                      // closing parenthesis; each is said, the window stays open and the text
                      // stays for editing.
                      for (const char* text : {"4", "1*(2"}) {
                        w.Edit1->setText(text);
                        w.Button1->click();
                        EXPECT_TRUE(w.isVisible()) << text;
                        EXPECT_EQ(w.Edit1->text(), text);
                      }
                      // The messages are taken here, before the valid query, to show that each
                      // error was said once.
                      seen = plain;
                      // A double click joins the line's number with the operator chosen.
                      w.Edit1->setText("1");
                      w.ZawezRadio->click();
                      emit w.historia->itemDoubleClicked(w.historia->item(1));
                      EXPECT_EQ(w.Edit1->text(), "(1)*2");
                      w.PoszerzRadio->click();
                      emit w.historia->itemDoubleClicked(w.historia->item(2));
                      EXPECT_EQ(w.Edit1->text(), "((1)*2)+3");
                      w.Button1->click();
                    }}});
  const std::string encoding = w.Wykonaj();
  EXPECT_EQ(dialogs.shown(), 1u);
  EXPECT_EQ(seen, (std::vector<std::string>{"Zły numer pytania \"4\"", "Spodziewany znak \")\""}));
  EXPECT_EQ(encoding, retrieval::EncodeOr(retrieval::EncodeAnd(a + b) + a));
  EXPECT_EQ(w.Tekst(), "((1)*2)+3");
  // The history gets the query from the main window once it is sent.
  EXPECT_EQ(w.history().size(), 3u);
  // Cancelled: nothing returned.
  Dialogs cancel({{"Zapytanie złożone", [](QWidget* d) { static_cast<QDialog*>(d)->reject(); }}});
  // A rejected window returns an empty encoding and leaves the history as it was.
  EXPECT_EQ(w.Wykonaj(), "");
  EXPECT_EQ(w.history().size(), 3u);
}

TEST_F(WyszukQueryTest, PolishBooksFromZebraInBothCharacterSets) {
  if (!zuva_test::ZebraServer::available()) GTEST_SKIP() << "zebrasrv is not installed";
  // The watchdog bounds the whole test at 90 seconds in case the server or a search hangs.
  zuva_test::Watchdog watchdog(90, "the Zebra books");
  zuva_test::ZebraServer zebra({zuva_test::fixture("marc/polish_utf8.mrc")});
  ASSERT_TRUE(zebra.started()) << zebra.log();
  startOnBooks(zebra.port());
  const std::vector<std::string> words = {"księgach", "Wrocław", "Ossolińskich"};
  for (int source = 0; source < 2; ++source) {
    SCOPED_TRACE(source == 0 ? "MARC-8" : "UTF-8");
    // The source menu's actions follow the INI order: 0 is the "ala" database, 1 the "utf8" one.
    window->ZrodloMenu->actions()[source]->trigger();
    run("Uproszczone1", {simpleAnswer("@Mickiewicz*!Pan Tadeusz")});
    // The record has both the author and "Pan Tadeusz" as its title, so exactly one hit comes
    // back.
    EXPECT_EQ(window->Edit3->text(), "1");
    for (const std::string& w : words) EXPECT_NE(hitsText().find(w), std::string::npos) << w << "\n" << hitsText();
    // One to one shows the bytes as they came: the letters go wrong.
    window->RadioGroup1->button(0)->click();
    for (const std::string& w : words) EXPECT_EQ(hitsText().find(w), std::string::npos) << w << "\n" << hitsText();
    EXPECT_NE(hitsText().find("Mickiewicz, Adam"), std::string::npos) << hitsText();

    // Position 1 of the title: "Pan Tadeusz", never "Tadeusz".
    run("Uproszczone1", {simpleAnswer("!Tadeusz")});
    // The "!" prefix asks for the term at the start of the title field, and the title begins with
    // "Pan".
    EXPECT_EQ(window->Edit3->text(), "0");
    // A name in UTF-8 finds the UTF-8 record only.
    window->RadioGroup2->button(2)->click();
    run("Uproszczone1", {simpleAnswer("@Żółkiewski")});
    // Only the database stored as UTF-8 matches UTF-8 bytes, so the "ala" source finds nothing.
    EXPECT_EQ(window->Edit3->text(), source == 0 ? "0" : "1");
  }
  // Not one of the searches, including those with no hits, gave a message.
  EXPECT_EQ(plain, std::vector<std::string>{});
}

}  // namespace
