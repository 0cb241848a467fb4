// The record editor against the test catalogue server, driven through its entry calls and its
// window's commands: opening, changing and saving records, new records from templates, refused
// saves and checks, releasing locks, broken connections and the end of an editing session.
#include "windows/record_editor.h"

#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

#include <deque>
#include <sstream>

#include "common/test_server.h"
#include "forms/actions.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/edit_forms_setup.h"

using namespace windows;
using platform::literals::operator""_cp;
using session::my_record;
using session::MessageKind;
using zuva_test::TestServer;

namespace {

session::ConnectionWaits testWaits() {
  session::ConnectionWaits w;
  w.connectMs = 5000;
  w.ioMs = 2000;
  w.stepMs = 100;
  w.waitFactor = 10;
  w.keepAliveMs = 0;
  return w;
}

// Extra actions a test hangs on the forms after the server's own.
std::string& extraActions() {
  static std::string text;
  return text;
}

// The real compiler and loader; the loader appends the extra actions to every action file.
void installCompilers() {
  InstallEditCompilers();
  if (extraActions().empty()) return;
  SetActionLoader([](const std::string& file, const session::ErrorCallback& hook) {
    forms::action_list actions = forms::load_action_file(file, hook);
    std::istringstream extra(extraActions());
    for (auto& a : forms::load_actions(extra, "extra", hook)) actions.push_back(std::move(a));
    return MakeActionList(std::move(actions));
  });
}

struct Box {
  MessageKind kind;
  std::string text;
  bool operator==(const Box& o) const { return kind == o.kind && text == o.text; }
};
void PrintTo(const Box& b, std::ostream* os) {
  *os << int(b.kind) << ":" << platform::cp1250ToUtf8(b.text);
}

// A logged-in editing session over a fresh server, the editor loaded with its forms; boxes are
// recorded and answered from a queue (OK, or Tak for questions, when it is empty).
class Editor : public ::testing::Test {
 protected:
  explicit Editor(std::vector<std::string> serverArgs = {}) : server(std::move(serverArgs)) {}

  void SetUp() override {
    ASSERT_TRUE(server.started());
    session::setMessageBoxHook([this](MessageKind kind, const std::string& text) {
      boxes.push_back({kind, text});
      if (!answers.empty()) {
        const int a = answers.front();
        answers.pop_front();
        return a;
      }
      return kind == MessageKind::Error || kind == MessageKind::Info || kind == MessageKind::Note
                 ? session::ID_OK
                 : session::ID_YES;
    });
    platform::setPlainMessageSink([this](const std::string& t) { plain.push_back(t); });
    db = std::make_unique<session::zuva_files>(
        "127.0.0.1", server.port(), [this](const std::string& t) { connectionErrors.push_back(t); },
        true, testWaits());
    ASSERT_TRUE(db->Opened());
    session::SetCurrentSession(db.get());
    ASSERT_EQ(LoginForEditing(db->Client(), "anna", "Tajne-hasło1"_cp), "");
    installCompilers();
    load_forms(QDir(work.path()).absolutePath().toStdString() + "/",
               [this](const std::string& o, const std::string& n) { changes.emplace_back(o, n); });
  }

  void TearDown() override {
    TOknoEdycji& w = TOknoEdycji::instance();
    answers.assign(64, session::ID_NO);
    while (w.count() > 0) {
      const int before = w.count();
      w.close_record();
      if (w.count() == before) break;
    }
    end_edit_session();
    session::SetCurrentSession(nullptr);
    db.reset();
    session::setMessageBoxHook({});
    platform::setPlainMessageSink({});
    SetFormCompiler({});
    SetActionLoader({});
    extraActions().clear();
  }

  TOknoEdycji& window() { return TOknoEdycji::instance(); }
  edit_sheet* sheet() { return window().active(); }
  QLineEdit* edit(const char* name) { return sheet()->findChild<QLineEdit*>(name); }
  void click(const char* button) {
    auto* b = window().findChild<QToolButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }
  // A record as another connection of the server sees it now (opened and released again).
  std::unique_ptr<my_record> serverCopy(const std::string& id) {
    session::TZuvaClient other("127.0.0.1", server.port(), {}, testWaits());
    TEdycja edycja(other);
    std::string result;
    edycja.login_with_right("ewa", "ewa-haslo", result);
    auto r = edycja.edit_request_open(id);
    if (r) edycja.edit_request_close(id);
    return r;
  }
  std::vector<std::string> memoLines(QPlainTextEdit* memo) {
    std::vector<std::string> out;
    for (const QString& l : memo->toPlainText().split('\n')) out.push_back(platform::fromQt(l));
    return out;
  }

  TestServer server;
  QTemporaryDir work;
  std::unique_ptr<session::zuva_files> db;
  std::vector<Box> boxes;
  std::deque<int> answers;
  std::vector<std::string> plain, connectionErrors;
  std::vector<std::pair<std::string, std::string>> changes;
};

}  // namespace

TEST_F(Editor, OpenChangeAndSaveAnExistingRecord) {
  EXPECT_TRUE(has_form("a"));
  EXPECT_FALSE(has_form("C"));
  open_record_of_form("A", "A1");
  ASSERT_EQ(window().count(), 1);
  EXPECT_TRUE(window().isVisible());
  EXPECT_EQ(window().pages()->tabText(0), "Rekord \"A1\"");
  EXPECT_EQ(edit("DOK_ID")->text(), "A1");
  edit("SYGNATURA")->setText("II-2001");

  click("ZapiszButton");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Info, "Rekord został zapisany.\n\rA1"_cp}}));
  EXPECT_EQ(window().count(), 0);
  EXPECT_FALSE(window().isVisible());
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"A1", "A1"}}));
  EXPECT_EQ(window().recentlyOpened(), std::vector<std::string>{"A1"});
  EXPECT_EQ(window().recentlySaved(), std::vector<std::string>{"A1"});
  auto stored = serverCopy("A1");  // the save released the lock, so another user may open it
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("SYGNATURA"), "II-2001");
}

TEST_F(Editor, NewRecordFromATemplateGetsItsIdentifierFromTheServer) {
  my_record given;
  given.AddField("AUTOR", "Prus, Bolesław"_cp);
  given.AddField("TYTUL", "Lalka");
  given.AddField("ROK", "1890");
  given.AddField("DOK_TYP", "X");  // read-only in the template: the value comes, the flag stays
  new_record_of_form("A", &given);
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(window().pages()->tabText(0), "Nowy \"A\"");
  EXPECT_EQ(sheet()->key(), "A");
  EXPECT_EQ(platform::fromQt(edit("AUTOR")->text()), "Prus, Bolesław"_cp);
  EXPECT_EQ(sheet()->record().GetValue("TYTUL"), "Lalka");
  EXPECT_EQ(sheet()->record().GetValue("JEZYK"), "pol");  // from the template
  EXPECT_EQ(sheet()->record().GetFlag("DOK_TYP"), 1);
  ASSERT_EQ(given.fields.size(), 4u);  // the caller's record is left alone

  window().save_record();
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0].first, "");
  const std::string id = changes[0].second;
  EXPECT_EQ(id.substr(0, 1), "A");
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Info, "Rekord został zapisany.\n\r"_cp + id}}));
  EXPECT_EQ(window().count(), 0);
  auto stored = serverCopy(id);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->GetValue("TYTUL"), "Lalka");
  EXPECT_EQ(stored->GetValue("AUTOR"), "Prus, Bolesław"_cp);
}

TEST_F(Editor, RefusedSaveKeepsTheTabTheEditsAndShowsEachErrorOnItsLine) {
  open_record_of_form("A", "A1");
  edit("ISBN")->setText("123");
  edit("E.1")->setText("zle");
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Rekord zawiera błędy i nie został zapisany"_cp}}));
  EXPECT_TRUE(changes.empty());
  EXPECT_FALSE(sheet()->errorsMemo()->isHidden());
  EXPECT_EQ(memoLines(sheet()->errorsMemo()),
            (std::vector<std::string>{
                "Błędny numer ISBN"_cp,
                "Egzemplarz: numer inwentarzowy (6 cyfr), filia (G lub C) i rok wpływu"_cp}));
  EXPECT_EQ(edit("ISBN")->text(), "123");
  EXPECT_EQ(sheet()->record().GetValue("ISBN"), "123");
  EXPECT_EQ(sheet()->record().GetValue("E.1"), "zle");

  // Mended and saved again, the errors go with the tab.
  edit("ISBN")->setText("8304049752");
  edit("E.1")->setText("000100 G 1999");
  window().save_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_EQ(serverCopy("A1")->GetValue("ISBN"), "8304049752");
}

TEST_F(Editor, AnErrorMessageIsCutAtItsFirstEscape) {
  // A copy of A1 as a new record: the server names the duplicate after an ESC.
  auto a1 = serverCopy("A1");
  ASSERT_NE(a1, nullptr);
  my_record given;
  for (const char* name : {"AUTOR", "TYTUL", "ROK"}) given.AddField(name, a1->GetValue(name));
  new_record_of_form("A", &given);
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  ASSERT_EQ(sheet()->record().errors.size(), 1u);
  EXPECT_NE(sheet()->record().errors[0]->message.find('\x1b'), std::string::npos);
  EXPECT_EQ(memoLines(sheet()->errorsMemo()),
            std::vector<std::string>{"Taki rekord już jest w katalogu"_cp});

  // "Usuń" on a new record's tab closes it without a question or a request.
  boxes.clear();
  const std::string before = server.trace();
  window().delete_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(server.trace(), before);
}

TEST_F(Editor, ClosingWithoutSavingReleasesTheLock) {
  open_record_of_form("A", "A2");
  EXPECT_EQ(serverCopy("A2"), nullptr);  // locked while the tab is open
  edit("MIEJSCE")->setText(platform::toQt("Tarnów"_cp));

  answers = {session::ID_CANCEL};  // "Zrezygnuj": nothing happens
  window().close_record();
  ASSERT_EQ(window().count(), 1);
  EXPECT_EQ(boxes.back().kind, MessageKind::YesNoCancel);
  EXPECT_EQ(boxes.back().text, "Rekord \"A2\" był poprawiany.\r\rCzy zapisać zmiany?"_cp);

  answers = {session::ID_NO};  // "Nie": released unsaved
  window().close_record();
  EXPECT_EQ(window().count(), 0);
  EXPECT_NE(server.trace().find("200 X A2"), std::string::npos);
  auto stored = serverCopy("A2");
  ASSERT_NE(stored, nullptr);
  EXPECT_NE(stored->GetValue("MIEJSCE"), "Tarnów"_cp);
  EXPECT_TRUE(changes.empty());
}

TEST_F(Editor, ASaveOnABrokenConnectionLosesNoEditAndSaysSo) {
  open_record_of_form("A", "A3");
  edit("SYGNATURA")->setText("III-77");
  server.stop();
  window().save_record();
  ASSERT_EQ(window().count(), 1);
  ASSERT_TRUE(db->Client().Broken());
  const std::string broken = db->Client().ErrorText();
  ASSERT_FALSE(broken.empty());
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), (Box{MessageKind::Error, broken}));
  EXPECT_EQ(memoLines(sheet()->errorsMemo()), std::vector<std::string>{broken});
  EXPECT_EQ(sheet()->record().GetValue("SYGNATURA"), "III-77");
  EXPECT_EQ(edit("SYGNATURA")->text(), "III-77");
  EXPECT_TRUE(changes.empty());
  EXPECT_EQ(sheet()->key(), "A3");
}

TEST_F(Editor, TheSessionCannotEndWhileRecordsAreOpen) {
  open_record_of_form("A", "A1");
  EXPECT_FALSE(end_edit_session());
  EXPECT_EQ(boxes, (std::vector<Box>{{MessageKind::Error,
                                      "Najpierw należy zamknąć otwarte rekordy!"_cp}}));
  EXPECT_NE(CurrentEditClient(), nullptr);
  EXPECT_TRUE(has_form("A"));

  window().close_record();
  EXPECT_TRUE(end_edit_session());
  EXPECT_EQ(CurrentEditClient(), nullptr);
  EXPECT_FALSE(has_form("A"));
  EXPECT_TRUE(window().newRecordMenu()->actions().isEmpty());
  open_record_of_form("A", "A1");  // logged out: nothing happens
  EXPECT_EQ(window().count(), 0);
}
