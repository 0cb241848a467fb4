// The authority-file windows against the test catalogue server: the hidden entry parameters, the
// item choice, the record identifiers behind a heading, both data sources, the exact look-up, and
// the search dialog and authority-file window driven as a librarian drives them.
#include "windows/lookups/authority_windows.h"
#include "windows/application.h"

#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::TZuvaRecord;
using session::ZuvaRecordPtr;
using zuva_test::TestServer;

namespace {

// Wraps the given item list in a fresh record, so a test can spell out a server entry item by
// item.
ZuvaRecordPtr entry(std::vector<std::string> items) {
  auto e = std::make_unique<TZuvaRecord>();
  e->items = std::move(items);
  return e;
}

// Processes events until the condition holds; false when it did not within five seconds.
template <typename Fn>
bool waitFor(Fn condition) {
  // Checks the condition before the deadline, so one that already holds returns true at once. Each
  // pass gives the event loop at most 20 ms, and the five seconds count from the call.
  QDeadlineTimer deadline(5000);
  while (!condition()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Converts through platform::fromQt so the field can be compared with plain and _cp literals
// alike.
std::string text(const QLineEdit* e) { return platform::fromQt(e->text()); }

struct Session {
  explicit Session(const std::string& kind) : server({"--kind", kind}) {
    pictures.values.browserPictureFolder = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/";
    files = std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true,
                                                  zuva_test::serverWaits());
  }
  // The destructor body runs before files and server are destroyed, so this check sees only the
  // plain messages collected up to that point. Gtest evaluates the streamed plain.front() only
  // when the check fails, that is, when the list is not empty.
  ~Session() { EXPECT_TRUE(plain.empty()) << plain.front(); }
  // Linear search by id over the connection's authority files; nullptr when no file has that id.
  const session::zuva_KHW* file(const std::string& id) const {
    for (const session::zuva_KHW& f : files->AuthorityFiles())
      if (f.id == id) return &f;
    return nullptr;
  }
  std::vector<std::string> plain;
  // Declared after plain, so the vector already exists when the sink starts appending every plain
  // message to it.
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { plain.push_back(t); }};
  forms::FormSettingsOwner pictures;
  TestServer server;
  std::unique_ptr<session::zuva_files> files;
};

}  // namespace

// Judging by the cases, a parameter is written as ESC, '&', name, '=' and value. The value ends at
// \x1A, at \r or at the end of the text. The first occurrence wins, and the name must match whole:
// "keys" does not answer for "key". Text without the ESC& marker finds nothing.
TEST(khw_row_parameter, FindsTheFirstValueOfTheName) {
  struct Case {
    std::string name, text;
    bool found;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"key", "Lem\x1B&key=LEM\x1A rest", true, "LEM"},
      {"key", "Lem\x1B&key=LEM\rnext line", true, "LEM"},
      {"key", "Lem\x1B&key=LEM", true, "LEM"},
      {"key", "\x1B&key=\x1A", true, ""},
      {"key", "a\x1B&key=1\x1A\x1B&key=2\x1A", true, "1"},
      {"key", "\x1B&keys=1\x1A\x1B&key=2\x1A", true, "2"},  // another name that begins alike
      {"open", "\x1B&open=A1|B2|\x1A", true, "A1|B2|"},
      {"key", "key=LEM &key=LEM", false, ""},
      {"full", "Lem\x1B&key=LEM\x1A", false, ""},
  };
  for (const Case& c : cases) {
    std::string value;
    // The value is compared only when a parameter was found, so what a miss leaves in it is not
    // part of the rule.
    EXPECT_EQ(row_parameter(c.name, c.text, value), c.found) << c.text;
    if (c.found) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

// Each index code gives a pair of item positions: 9 gives key 3 and content 4, 22 gives 4 and 5.
// ScaledHeight rounds halves to the even neighbour: 37.5 rises to 38, while 52.5 falls to 52.
TEST(khw_items, ChosenByTheIndexCodeAndScaledHalfToEven) {
  EXPECT_EQ(khw_items_of_code(9).key, 3);
  EXPECT_EQ(khw_items_of_code(9).content, 4);
  EXPECT_EQ(khw_items_of_code(22).key, 4);
  EXPECT_EQ(khw_items_of_code(22).content, 5);
  // Codes 40 and 51 share one item pair.
  for (int code : {40, 51}) {
    EXPECT_EQ(khw_items_of_code(code).key, 2);
    EXPECT_EQ(khw_items_of_code(code).content, 3);
  }
  EXPECT_EQ(KhwFileLogic::ScaledHeight(30, 1.25), 38);  // 37.5
  EXPECT_EQ(KhwFileLogic::ScaledHeight(30, 0.8), 24);
  EXPECT_EQ(KhwFileLogic::ScaledHeight(38, 0.8), 30);  // 30.4
  EXPECT_EQ(KhwFileLogic::ScaledHeight(42, 1.25), 52);  // 52.5
}

TEST(khw_record_ids, WalkTheRecordIndexWhileEntriesMatchTheHeading) {
  // Serves the list one entry at a time through both walk callbacks, which share one position. The
  // walk therefore sees the entries in list order whatever record the second callback is handed.
  // The naming callback wraps what it gets in angle brackets, so the expected ids show which ones
  // went through it.
  auto run = [](bool classic, int code, std::vector<ZuvaRecordPtr> list) {
    std::size_t at = 0;
    auto take = [&]() -> ZuvaRecordPtr {
      if (at >= list.size()) return nullptr;
      // Hands out a copy, so the list keeps its own entries and a repeated entry can be served
      // twice.
      return std::make_unique<TZuvaRecord>(*list[at++]);
    };
    return authority_record_ids(
        classic, "N", code, "Lem", [&] { return take(); }, [&](const TZuvaRecord&) { return take(); },
        [](const std::string& n) { return "<" + n + ">"; });
  };
  using V = std::vector<std::string>;
  std::vector<ZuvaRecordPtr> typed;
  // In this layout the second and third items give the id ("N" and "12" become "<N12>"), and the
  // sixth is compared with the heading "Lem".
  typed.push_back(entry({"k1", "N", "12", "", "", "Lem"}));
  typed.push_back(entry({"k2", "N", "13", "", "", "Lem"}));
  typed.push_back(entry({"k3", "A", "14", "", "", "Lem"}));  // another kind ends the walk
  typed.push_back(entry({"k4", "N", "15", "", "", "Lem"}));
  // Only N12 and N13 come back: the kind-A entry stops the walk before N15 is reached.
  EXPECT_EQ(run(false, 22, std::move(typed)), (V{"<N12>", "<N13>"}));

  std::vector<ZuvaRecordPtr> looping;  // a server that answers the same entry again
  looping.push_back(entry({"k1", "N", "12", "", "", "Lem"}));
  looping.push_back(entry({"k1", "N", "12", "", "", "Lem"}));
  // The same entry served twice appears once in the result.
  EXPECT_EQ(run(false, 22, std::move(looping)), (V{"<N12>"}));

  std::vector<ZuvaRecordPtr> classic;
  classic.push_back(entry({"k1", "N000007x", "Lem"}));
  classic.push_back(entry({"k2", "N000008", std::string(26, 'L')}));  // a long heading is skipped
  classic.push_back(entry({"k3", "N000009", "Lem"}));
  classic.push_back(entry({"k4", "N000010", "Lema"}));  // a short other heading ends the walk
  classic.push_back(entry({"k5", "N000011", "Lem"}));
  // Classic ids come back without the naming callback's brackets, and "N000007x" yields "N000007".
  // The 26-character heading is passed over without ending the walk. "Lema" ends it, so N000011
  // after it is never reached.
  EXPECT_EQ(run(true, 9, std::move(classic)), (V{"N000007", "N000009"}));

  std::vector<ZuvaRecordPtr> other;
  other.push_back(entry({"k1", "N000007", "Lem"}));
  // Even a matching heading gives no id when a classic file is walked with code 22.
  EXPECT_EQ(run(true, 22, std::move(other)), V{});  // a classic file over another index: none
}

// Parameterised by the server kind passed to --kind; the suite is instantiated for ZUVA1 and ZUVA3
// at its end.
class KhwSources : public ::testing::TestWithParam<const char*> {};

TEST_P(KhwSources, WalkSeekAndDescribeTheHeadings) {
  Session s(GetParam());
  ASSERT_TRUE(s.files->Opened()) << s.files->ErrorText();
  const session::zuva_KHW* names = s.file("N");
  ASSERT_NE(names, nullptr);
  // Two sources over the names file: one built from the file id, the other from the file's first
  // index with the items its index code selects.
  khw_tcp::KHWserwer search(*s.files, "N");
  khw_tcp_new::KHWserwer window(*s.files, names->indexes.front(), khw_items_of_code(names->indexes.front().tab));
  for (forms::LMserwer* source : {static_cast<forms::LMserwer*>(&search), static_cast<forms::LMserwer*>(&window)}) {
    std::vector<std::string> keys;
    // An empty key ends the walk in both directions; the size limit stops a source that never
    // returns an empty key.
    for (std::string k = source->first(); !k.empty(); k = source->next(k)) {
      keys.push_back(k);
      ASSERT_LT(keys.size(), 5000u);
    }
    // More than ten keys, so keys[3] and keys[2] below exist.
    ASSERT_GT(keys.size(), 10u);
    EXPECT_EQ(source->last(), keys.back());
    EXPECT_EQ(source->prior(keys[3]), keys[2]);
    EXPECT_EQ(source->prior(keys.front()), "");
    // An empty key has no successor and no rows, just as an unknown key has no rows.
    EXPECT_EQ(source->next(""), "");
    EXPECT_FALSE(source->rows("").has_value());
    EXPECT_FALSE(source->rows("no such key").has_value());
    auto rows = source->rows(keys.front());
    ASSERT_TRUE(rows.has_value());
    EXPECT_FALSE(rows->empty());
  }
  // On the demo data the prefix "Mick" lands on the entry whose heading is "Mickiewicz, Adam".
  const std::string key = search.Seek("Mick");
  std::string heading;
  ASSERT_TRUE(search.KeyItem(key, heading));
  EXPECT_EQ(heading, "Mickiewicz, Adam");
  // KeyItem reports failure for an empty key.
  EXPECT_FALSE(search.KeyItem("", heading));
  // The window source hands out the entry itself; its heading sits at the key item position chosen
  // for the index.
  const TZuvaRecord* e = window.Entry(window.Seek("Mick"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->item(window.Items().key), "Mickiewicz, Adam");
  EXPECT_EQ(search.Cursor().FormatId(), s.files->FormatIdOfType("KHW"));
  EXPECT_EQ(search.Cursor().Name(), "KHW");
}

TEST_P(KhwSources, ExactLookUpTakesOnlyTheWholeHeading) {
  Session s(GetParam());
  ASSERT_TRUE(s.files->Opened()) << s.files->ErrorText();
  // Classic (Zuva1) catalogues take the kind letter followed by a space, the others take it alone.
  const bool classic = s.files->Kind() == session::DatabaseKind::Zuva1;
  const std::string prefix = classic ? "N " : "N";
  const std::string value = khw_exact_lookup(*s.files, "KHW", prefix, "Mickiewicz, Adam");
  // The whole heading yields the entry's value, which carries the dates "1798-1855". A prefix of
  // the heading and an unknown file type "brak" both yield an empty string.
  EXPECT_NE(value.find("1798-1855"), std::string::npos) << value;
  EXPECT_EQ(khw_exact_lookup(*s.files, "KHW", prefix, "Mickiewicz"), "");
  EXPECT_EQ(khw_exact_lookup(*s.files, "brak", prefix, "Mickiewicz, Adam"), "");
}

INSTANTIATE_TEST_SUITE_P(Kinds, KhwSources, ::testing::Values("ZUVA1", "ZUVA3"));

// --- the search dialog ---

class KhwSearchDialog : public ::testing::Test {
 protected:
  // The fixture's session is built before SetUp, so a failed connection stops every test here at
  // once.
  void SetUp() override { ASSERT_TRUE(s.files->Opened()) << s.files->ErrorText(); }
  // Runs the dialog with a start text; fn sees it open and must close it.
  std::string run(const std::string& start, std::function<void(TOknoKHW*)> fn) {
    // Registered before the blocking call, so it runs once the dialog is shown modally. It calls
    // fn only for a TOknoKHW and then closes whatever is still visible, so run always returns.
    zuva_test::whenModalShown([fn](QWidget* w) {
      auto* d = qobject_cast<TOknoKHW*>(w);
      if (d) fn(d);
      if (w->isVisible()) w->close();
    });
    // The result is the dialog's answer: what the tests below expect back from OK, cancel or a
    // double click.
    return khw_search_dialog(*s.files, start, "N");
  }
  static std::string selectedHeading(TOknoKHW* d) {
    // Takes the selected key's first row and cuts it at the first ESC, where the entry's
    // parameters begin. The result is empty when the key has no rows.
    auto rows = d->browser()->source()->rows(d->browser()->SelectedKey);
    return rows && !rows->empty() ? rows->front().substr(0, rows->front().find('\x1B')) : std::string();
  }
  static void clickOk(QWidget* d) { d->findChild<QPushButton*>("Button1")->click(); }
  Session s{"ZUVA3"};
};

TEST_F(KhwSearchDialog, ReturnsTheSearchFieldOnOkAndNothingWhenCancelled) {
  EXPECT_EQ(run("Mick",
                [](TOknoKHW* d) {
                  EXPECT_EQ(d->objectName(), "TOknoKHW");
                  EXPECT_EQ(platform::fromQt(d->windowTitle()), "Szukaj");
                  EXPECT_EQ(platform::fromQt(d->findChild<QLabel*>("Label1")->text()),
                            "Podaj początkowy fragment szukanego hasła:"_cp);
                  EXPECT_EQ(text(d->Edit1), "Mick");
                  EXPECT_EQ(selectedHeading(d), "Mickiewicz, Adam");
                  EXPECT_EQ(d->browser()->cellHeight(), 25);
                  clickOk(d);
                }),
            "Mick");
  EXPECT_EQ(run("Mick", [](TOknoKHW* d) { d->reject(); }), "");
}

// The list's 25 pixels were meant for two lines of the original's screen font: in the list's own
// font the first two lines of an entry are whole inside its cell.
TEST_F(KhwSearchDialog, CellsShowTwoLinesInTheListsFont) {
  run("Mick", [](TOknoKHW* d) {
    forms::LMklatka* cell = nullptr;
    // The cell showing the selected key; the test stops here when no cell shows it.
    for (forms::LMklatka* c : d->browser()->cells())
      if (c->key() == d->browser()->SelectedKey) cell = c;
    ASSERT_NE(cell, nullptr);
    std::vector<int> bottoms;  // of each line, top to bottom
    std::map<int, int> lines;
    for (QLabel* label : cell->widget()->findChildren<QLabel*>())
      lines[label->y()] = std::max(lines[label->y()], label->geometry().bottom() + 1);
    for (const auto& [top, bottom] : lines) bottoms.push_back(bottom);
    ASSERT_GE(bottoms.size(), 2u);
    EXPECT_LE(bottoms[1], cell->viewport()->height());
    EXPECT_EQ(d->browser()->cellHeight(), 25);  // as given; drawn in the font's measure
    // The drawn height is ScaledCellHeight of 25 in the list panel's font, which may differ from
    // the 25 the browser was given.
    EXPECT_EQ(d->browser()->cellPixelHeight(), forms::ScaledCellHeight(25, d->Panel1->font()));
    d->reject();
  });
}

TEST_F(KhwSearchDialog, TypingClickingAndLinksMoveTheSelection) {
  EXPECT_EQ(run("", [](TOknoKHW* d) {
              d->Edit1->setText("Sienk");
              EXPECT_EQ(selectedHeading(d), "Sienkiewicz, Henryk");
              EXPECT_EQ(text(d->Edit1), "Sienk");  // the program's own selection leaves the field
              // A click on another cell puts its heading into the field.
              forms::LMklatka* other = nullptr;
              // Keeps the last non-empty cell that is not the selected one.
              for (forms::LMklatka* c : d->browser()->cells())
                if (!c->key().empty() && c->key() != d->browser()->SelectedKey) other = c;
              ASSERT_NE(other, nullptr);
              other->LMclick();
              EXPECT_EQ(text(d->Edit1), selectedHeading(d));
              // A link into this authority index selects its heading; one into another does not.
              d->browser()->source()->action(d->browser()->SelectedKey, "N|Prus");
              EXPECT_EQ(selectedHeading(d), "Prus, Bolesław"_cp);
              EXPECT_EQ(text(d->Edit1), "Prus, Bolesław"_cp);
              d->browser()->source()->action(d->browser()->SelectedKey, "H|Lem");
              d->browser()->source()->action(d->browser()->SelectedKey, "zapytanie\"Autor\" RÓWNY \"Lem\""_cp);
              EXPECT_EQ(selectedHeading(d), "Prus, Bolesław"_cp);
              clickOk(d);
            }),
            "Prus, Bolesław"_cp);
}

TEST_F(KhwSearchDialog, DoubleClickTakesTheHeadingAndUnknownStartStaysPut) {
  EXPECT_EQ(run("Reym",
                [](TOknoKHW* d) {
                  // HandOver with "*" stands for a double click: the dialog closes itself and
                  // answers with the selected heading, not the typed "Reym".
                  d->browser()->HandOver(d->browser()->SelectedKey, "*");
                  ASSERT_TRUE(waitFor([d] { return !d->isVisible(); }));
                }),
            "Reymont, Władysław Stanisław"_cp);
  // Past the last heading: nothing is found, the list stays where it was, the text stays typed.
  EXPECT_EQ(run("Żżż"_cp,
                [](TOknoKHW* d) {
                  EXPECT_EQ(text(d->Edit1), "Żżż"_cp);
                  // Nothing is selected, yet the first cell still shows a key, so the list was not
                  // emptied. OK then returns the typed text.
                  EXPECT_EQ(d->browser()->SelectedKey, "");
                  EXPECT_FALSE(d->browser()->cells().front()->key().empty());
                  clickOk(d);
                }),
            "Żżż"_cp);
}

TEST_F(KhwSearchDialog, PageKeysMoveTheList) {
  run("Mick", [](TOknoKHW* d) {
    // sendEvent delivers the key synchronously to the search field, so the list's new position can
    // be read on the next line.
    auto press = [d](int key) {
      QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(d->Edit1, &e);
    };
    const int top = d->browser()->cells().front()->y();
    press(Qt::Key_Down);
    // Down scrolls the cells by 10 pixels and Up scrolls them back. PageDown brings the bottom
    // cell to the top and PageUp returns it to the bottom.
    EXPECT_EQ(d->browser()->cells().front()->y(), top - 10);
    press(Qt::Key_Up);
    EXPECT_EQ(d->browser()->cells().front()->y(), top);
    const std::string bottom = d->browser()->cells().back()->key();
    ASSERT_FALSE(bottom.empty());
    press(Qt::Key_PageDown);
    EXPECT_EQ(d->browser()->cells().front()->key(), bottom);
    press(Qt::Key_PageUp);
    EXPECT_EQ(d->browser()->cells().back()->key(), bottom);
    EXPECT_EQ(text(d->Edit1), "Mick");  // the keys move the list, not the text
    d->reject();
  });
}

// --- the authority-file window ---

// The record calls the window is given are recorded, message boxes too, and the cell height starts at 30.
class KhwFileWindow : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  void SetUp() override { ASSERT_TRUE(s.files->Opened()) << s.files->ErrorText(); }
  KhwRecordCalls recordCalls() {
    KhwRecordCalls calls;
    // Reads editable each time the window asks, so changing it before a run decides whether the
    // record buttons are enabled. Every form name asked about is kept in forms.
    calls.has_form = [this](const std::string& form) {
      forms.push_back(form);
      return editable;
    };
    calls.open_record = [this](const std::string& f, const std::string& id) { done.push_back("open " + f + " " + id); };
    // Deletion is always reported as done.
    calls.delete_record = [this](const std::string& id) {
      done.push_back("delete " + id);
      return true;
    };
    calls.new_record = [this](const std::string& f) { done.push_back("new " + f); };
    calls.show_open_records = [this] { done.push_back("show"); };
    return calls;
  }
  std::string run(const session::zuva_KHW& file, char mode, const std::string& start,
                  std::function<void(TOknoKHWNowe*)> fn) {
    zuva_test::whenModalShown([fn](QWidget* w) {
      auto* d = qobject_cast<TOknoKHWNowe*>(w);
      if (d) {
        // With a zero interval the delayed search after typing runs at the next event processing.
        d->Timer1->setInterval(0);  // the test need not wait the half second
        fn(d);
      }
      if (w->isVisible()) w->close();
    });
    // Each run gets fresh callbacks that still write into this fixture's forms and done lists.
    return khw_file_dialog(*s.files, file, mode, start, recordCalls());
  }
  const session::zuva_KHW& subjects() {
    const session::zuva_KHW* f = s.file("H");
    EXPECT_NE(f, nullptr);
    return *f;
  }
  static void clickOk(QWidget* d) { d->findChild<QPushButton*>("Button1")->click(); }

  bool editable = true;
  std::vector<std::string> forms, done;
  ScopedKhwCellHeight cellHeight;
  Session s{"ZUVA3"};
};

TEST_F(KhwFileWindow, ModesReturnTheEntrysParameters) {
  struct Case {
    char mode;
    std::string start, found, result;
  };
  const std::vector<Case> cases = {
      {'K', "Fantastyka naukowa", "FANT", "FANT"},
      {'F', "Fantastyka naukowa", "Fantastyka naukowa (hasło główne)"_cp, "Fantastyka naukowa (hasło główne)"_cp},
      {'K', "Poezja polska", "Poezja polska", "Poezja polska"},  // no "key": the heading
      {'F', "Poezja polska", "", ""},                            // no "full": nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(subjects(), c.mode, c.start,
                  [&](TOknoKHWNowe* d) {
                    EXPECT_EQ(platform::fromQt(d->windowTitle()), subjects().nam);
                    EXPECT_EQ(text(d->Edit1), c.start);
                    EXPECT_EQ(text(d->Edit2), c.found);
                    EXPECT_TRUE(d->Edit2->isReadOnly());
                    // Opening with a start text selects at once, with no delayed search pending.
                    EXPECT_FALSE(d->Timer1->isActive());
                    clickOk(d);
                  }),
              c.result)
        << c.mode << " " << c.start;
  }
  // Closing otherwise gives nothing.
  EXPECT_EQ(run(subjects(), 'K', "Fantastyka naukowa", [](TOknoKHWNowe* d) { d->reject(); }), "");
}

TEST_F(KhwFileWindow, TypingWaitsForTheTimerAndSelectionFillsTheFields) {
  EXPECT_EQ(run(subjects(), 'K', "",
                [](TOknoKHWNowe* d) {
                  EXPECT_EQ(text(d->Edit2), "");
                  d->Edit1->setText("Poez");
                  // Typing only starts the timer. When it fires, the list is searched and the
                  // second field shows the found heading: "Poezja polska" has no key parameter, so
                  // its heading is shown.
                  EXPECT_TRUE(d->Timer1->isActive());
                  ASSERT_TRUE(waitFor([d] { return !d->Timer1->isActive(); }));
                  EXPECT_EQ(text(d->Edit1), "Poez");  // the program's own selection leaves the field
                  EXPECT_EQ(text(d->Edit2), "Poezja polska");
                  // A link into this index selects as typing does.
                  d->browser()->source()->action(d->browser()->SelectedKey, "H|Fantastyka naukowa");
                  EXPECT_EQ(text(d->Edit2), "FANT");
                  EXPECT_EQ(text(d->Edit1), "Poez");
                  // The open list holds the record ids behind the selected heading, each followed
                  // by '|'.
                  EXPECT_EQ(d->OpenList(), "H17| H18 |");
                  // The user's click puts the "find" text into the search field, without a new seek.
                  d->browser()->SelectKey(d->browser()->SelectedKey);
                  EXPECT_EQ(text(d->Edit1), "Fantastyka");
                  EXPECT_FALSE(d->Timer1->isActive());
                  // A double click closes with the found heading.
                  d->browser()->HandOver(d->browser()->SelectedKey, "*");
                  ASSERT_TRUE(waitFor([d] { return !d->isVisible(); }));
                }),
            "FANT");
}

TEST_F(KhwFileWindow, RecordButtonsActOnTheOpenListAndClose) {
  EXPECT_EQ(run(subjects(), 'K', "Fantastyka naukowa",
                [](TOknoKHWNowe* d) {
                  for (QToolButton* b : {d->OpenButton, d->DeleteButton, d->ShowOpenButton, d->AddButton})
                    EXPECT_TRUE(b->isEnabled());
                  EXPECT_EQ(platform::fromQt(d->OpenButton->toolTip()), "Otwórz rekord wzorcowy"_cp);
                  EXPECT_EQ(platform::fromQt(d->DeleteButton->toolTip()), "Usuń rekord wzorcowy"_cp);
                  EXPECT_EQ(platform::fromQt(d->ShowOpenButton->toolTip()), "Pokaż otwarte rekordy"_cp);
                  EXPECT_EQ(platform::fromQt(d->AddButton->toolTip()), "Dodaj rekord wzorcowy");
                  // Open asks the editor for form "H" and opens each id of the open list. The run
                  // then ends with an empty answer.
                  d->OpenButton->click();
                }),
            "");
  EXPECT_EQ(done, (std::vector<std::string>{"open H H17", "open H H18"}));
  EXPECT_EQ(forms.back(), "H");
  done.clear();
  run(subjects(), 'K', "Fantastyka naukowa", [](TOknoKHWNowe* d) { d->DeleteButton->click(); });
  run(subjects(), 'K', "", [](TOknoKHWNowe* d) { d->AddButton->click(); });
  run(subjects(), 'K', "", [](TOknoKHWNowe* d) { d->ShowOpenButton->click(); });
  // Delete removes each record behind the heading, Add starts a new record in the file's form, and
  // Show asks for the open records. No message box appears on the way.
  EXPECT_EQ(done, (std::vector<std::string>{"delete H17", "delete H18", "new H", "show"}));
  EXPECT_TRUE(boxes.empty());
}

TEST_F(KhwFileWindow, NoRecordBehindTheHeadingKeepsTheWindowOpen) {
  EXPECT_EQ(run(subjects(), 'K', "Poezja polska",
                [this](TOknoKHWNowe* d) {
                  // "Poezja polska" has no records behind it, so Open and Delete each show the box
                  // instead of calling back, and the window stays open for OK.
                  d->OpenButton->click();
                  d->DeleteButton->click();
                  EXPECT_TRUE(d->isVisible());
                  EXPECT_EQ(boxes, (std::vector<std::string>{"Nie wskazano rekordu", "Nie wskazano rekordu"}));
                  clickOk(d);
                }),
            "Poezja polska");
  EXPECT_TRUE(done.empty());
  // With no form to edit in, all four record buttons start disabled.
  editable = false;
  run(subjects(), 'K', "", [](TOknoKHWNowe* d) {
    for (QToolButton* b : {d->OpenButton, d->DeleteButton, d->ShowOpenButton, d->AddButton})
      EXPECT_FALSE(b->isEnabled());
    d->reject();
  });
}

TEST_F(KhwFileWindow, CellHeightKeepsWhatTheBrowserAccepts) {
  run(subjects(), 'K', "", [](TOknoKHWNowe* d) {
    EXPECT_EQ(platform::fromQt(d->SmallerButton->toolTip()), "Zmiejsz");
    EXPECT_EQ(platform::fromQt(d->LargerButton->toolTip()), "Powiększ"_cp);
    EXPECT_EQ(d->browser()->cellHeight(), 30);
    d->SmallerButton->click();  // 24 is refused
    EXPECT_EQ(d->browser()->cellHeight(), 30);
    // 30 × 1.25 = 37.5, which rounds to 38.
    d->LargerButton->click();
    EXPECT_EQ(d->browser()->cellHeight(), 38);
    d->reject();
  });
  // The accepted height is kept outside the window, so the next opening starts from it.
  EXPECT_EQ(KHWCellHeight(), 38);
  run(subjects(), 'K', "", [](TOknoKHWNowe* d) {
    EXPECT_EQ(d->browser()->cellHeight(), 38);  // kept for the next opening
    // 38 × 0.8 = 30.4, which rounds to 30.
    d->SmallerButton->click();
    EXPECT_EQ(d->browser()->cellHeight(), 30);
    // A taller list panel holds more cells once it is rebuilt.
    const int before = d->browser()->cellCount();
    d->resize(d->width(), d->height() + 200);
    EXPECT_GT(d->browser()->cellCount(), before);
    d->reject();
  });
  EXPECT_EQ(KHWCellHeight(), 30);
}

TEST_F(KhwFileWindow, TabsSwitchTheIndex) {
  // A two-index file under the subjects id: the subjects' first index on the first tab, the names'
  // first index on the second, each tab titled with its index's name.
  session::zuva_KHW both;
  both.nam = "Obie kartoteki";
  both.id = "H";
  both.indexes = {subjects().indexes.front(), s.file("N")->indexes.front()};
  both.indexes[0].nam = "Przedmiotowe";
  both.indexes[1].nam = "Osobowe";
  run(both, 'K', "", [](TOknoKHWNowe* d) {
    ASSERT_EQ(d->PageControl1->count(), 2);
    EXPECT_EQ(platform::fromQt(d->PageControl1->tabText(1)), "Osobowe");
    const std::string subjectsFirst = d->browser()->cells().front()->key();
    // Switching tabs reloads the list from the names index, starting at its first key, and typing
    // then searches that index.
    d->PageControl1->setCurrentIndex(1);
    const std::string namesFirst = d->browser()->cells().front()->key();
    EXPECT_NE(namesFirst, subjectsFirst);
    EXPECT_EQ(namesFirst, d->browser()->source()->first());
    d->Edit1->setText("Mick");
    ASSERT_TRUE(waitFor([d] { return !d->Timer1->isActive(); }));
    EXPECT_EQ(text(d->Edit2), "Mickiewicz, Adam");
    d->reject();
  });
}

TEST(KhwFileWindowClassic, TakesTheItemsOfTheFilesFirstIndex) {
  // khw_editor_calls below route the record buttons to this application's record editor.
  Application app;  // holds the record editor the window asks for the form
  Session s("ZUVA1");
  ASSERT_TRUE(s.files->Opened()) << s.files->ErrorText();
  const session::zuva_KHW* subjects = s.file("H");
  ASSERT_NE(subjects, nullptr);
  // Index code 9 selects key item 3 and content item 4, the pair checked for that code near the
  // top of the file.
  ASSERT_EQ(subjects->indexes.front().tab, 9);
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<TOknoKHWNowe*>(w);
    if (d) {
      EXPECT_EQ(text(d->Edit2), "FANT");
      EXPECT_EQ(d->OpenList(), "H17| H18 |");
      d->findChild<QPushButton*>("Button1")->click();
    }
    if (w->isVisible()) w->close();
  });
  // The same entry as on the ZUVA3 server gives the same key and open list through the classic
  // items.
  EXPECT_EQ(khw_file_dialog(*s.files, *subjects, 'K', "Fantastyka naukowa", khw_editor_calls(app)), "FANT");
}
