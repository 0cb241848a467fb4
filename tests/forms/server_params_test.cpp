// Server parameter forms: the temporary files, the action script hung on the form's events (its
// lines shown, refreshed or filed as errors), the external-command hook, and runs without a script.
#include "forms/server_params.h"

#include <algorithm>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/message_capture.h"
#include "common/test_support.h"
#include "forms/capped_messages.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/my_record.h"

using namespace platform::literals;
using namespace forms;

namespace {

// Gives "<brak>" when the file cannot be opened, so a missing file is told apart from an empty
// one.
std::string readBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return "<brak>";
  const QByteArray b = f.readAll();
  return std::string(b.constData(), std::size_t(b.size()));
}

// Finds a field editor by its object name; the result is null if the form has no such field.
QLineEdit* edit(QWidget* dialog, const char* name) { return dialog->findChild<QLineEdit*>(name); }

// The modal widget is assumed to be the parameter window; this clicks the button that ends the
// dialog as executed.
void clickExecute(QWidget* dialog) {
  static_cast<TOknoParametrow*>(dialog)->executeButton()->click();
}

// Message boxes are recorded; the server forms' actions are the test's own.
class ServerForms : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // folder ends in a slash because the run joins file names straight onto it, as the "epr.tmp"
  // path in the write-failure message shows.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    folder = dir.path().toStdString() + "/";
  }
  std::vector<std::string> compiled;
  // The compiler stand-in notes the text it was given and builds fields B, C.1 and TEXT T.
  ScopedFormCompiler compiler{[this](const std::string& file, const ScriptMessageHook&) {
    compiled.push_back(readBytes(QString::fromStdString(file)));
    auto root = std::make_unique<my_formular>(0, 0);
    root->add<my_lineedit>(0, 0, 100, "B");
    root->add<my_lineedit>(0, 25, 100, "C.1");
    root->add<my_text>(0, 50, 200, 40, "T");
    return root;
  }};
  ScopedServerFormActions actions;
  QTemporaryDir dir;
  std::string folder;
};

// A catalogue that knows one configuration value and no index.
class OneValueSession : public script_session {
 public:
  // Every index lookup finds nothing, and ServerInfo answers only "wersja", so the script's CFG
  // reads one known value.
  bool IsZuva1() const override { return false; }
  session::ZuvaRecordPtr First(int, int, const std::string&) override { return nullptr; }
  session::ZuvaRecordPtr Next(const session::TZuvaRecord&, int, const std::string&) override { return nullptr; }
  session::ZuvaRecordPtr Last(int, int, const std::string&) override { return nullptr; }
  std::string RecordNumberToDisplay(const std::string& n) override { return n; }
  std::string DisplayToRecordNumber(const std::string& d) override { return d; }
  std::string ServerInfo(const std::string& name) override { return name == "wersja" ? "2010.01.01" : ""; }
};

// Sections and lines are split by bare CRs. By the test below, the CHANGE B part calls EXTERNAL
// with "kod " plus POLE, puts the answer in C.1, and files an error against field B.
const std::string kScript =
    "[SHOW T]\rBEGIN PRINT('linia z akcji') END\r"
    "[CHANGE B]\rBEGIN GRUPA('C') POLE = EXTERNAL('kod ' + POLE) BACK\r"
    "PRINT('C.1') PRINT('Zła wartość|B') END\r"_cp;

}  // namespace

// Run order: the description and the script are written to files, the form is built, SHOW T fills
// T, and typing into B runs the CHANGE actions before the window is executed.
TEST_F(ServerForms, ScriptRunsOnTheFormsEventsAndTheResultReplacesTheParameters) {
  std::vector<std::string> commands;
  const ScriptExternalHook external = [&](const std::string& command) {
    commands.push_back(command);
    return std::string("z hooka|1");
  };
  struct During {
    std::string text, c1;
    std::vector<std::pair<std::string, std::string>> errors;
  } during;
  zuva_test::whenModalShown([&](QWidget* w) {
    auto* d = static_cast<TOknoParametrow*>(w);
    during.text = platform::fromQt(w->findChild<QWidget*>("T")->property("plainText").toString());
    edit(w, "B")->setText("nowa");
    during.c1 = platform::fromQt(edit(w, "C.1")->text());
    for (const auto& e : d->live_root()->record()->errors)
      during.errors.emplace_back(e->message, e->fields);
    clickExecute(w);
  });
  std::string params = "A|1|";
  // The arguments are the title, folder, description, parameters (read and replaced), script,
  // session and external hook; true means the window was executed.
  ASSERT_TRUE(run_server_form("Parametry", folder, "BEGIN\rFIELD 'B'\rEND", params, kScript, nullptr, external));

  // Both texts went to their files, CR pieces as lines and the last piece without a line end.
  EXPECT_EQ(compiled, std::vector<std::string>{"BEGIN\r\nFIELD 'B'\r\nEND"});
  EXPECT_EQ(readBytes(dir.filePath("act.tmp")).substr(0, 38), "[SHOW T]\r\nBEGIN PRINT('linia z akcji')");
  EXPECT_EQ(server_form_actions().size(), 2u);

  EXPECT_EQ(during.text, "linia z akcji");
  EXPECT_EQ(commands, std::vector<std::string>{"kod "});
  EXPECT_EQ(during.c1, "z hooka|1");
  EXPECT_EQ(during.errors, (std::vector<std::pair<std::string, std::string>>{{"Zła wartość"_cp, "B"}}));
  EXPECT_TRUE(boxes.empty());  // record errors are never shown
  // Parameters are "name|value|" pairs, and a "|" inside a value becomes kParamEscape followed by
  // "1". So "z hooka|1" is stored as "z hooka", ESC, "1", "1".
  const std::string ESC1 = std::string(1, kParamEscape) + "1";
  EXPECT_EQ(params, "A|1|B|nowa|C.1|z hooka" + ESC1 + "1|");
}

TEST_F(ServerForms, TheScriptLooksUpInTheSessionItsWindowGaveForTheRunOnly) {
  OneValueSession catalogue;
  std::string text = "?";
  zuva_test::whenModalShown([&](QWidget* w) {
    text = platform::fromQt(w->findChild<QWidget*>("T")->property("plainText").toString());
    clickExecute(w);
  });
  std::string params;
  // The session passed here is reachable by the script only during this run.
  ASSERT_TRUE(run_server_form("P", folder, "F", params, "[SHOW T]\rBEGIN PRINT(CFG('wersja')) END\r", &catalogue, {}));
  EXPECT_EQ(text, "2010.01.01");
  // A callback given no session: the script has none to ask.
  session::my_record record;
  // Built with no session and no hook, the callback runs the created action for field T on a bare
  // record and returns one empty line.
  EXPECT_EQ(server_form_callback(nullptr, {})(nullptr, form_action::created, &record, "T"), StringList{""});
}

TEST_F(ServerForms, WithoutAScriptTheFormRunsWithoutCallbackAndKeepsTheActions) {
  // Given no commands, the script's EXTERNAL answers "".
  std::string external = "?";
  zuva_test::whenModalShown([&](QWidget* w) {
    edit(w, "B")->setText("nowa");
    external = platform::fromQt(edit(w, "C.1")->text());
    clickExecute(w);
  });
  std::string params;
  // With no hook, EXTERNAL answers "", so C.1 ends up empty.
  ASSERT_TRUE(run_server_form("P", folder, "F", params, kScript, nullptr, {}));
  EXPECT_EQ(external, "");
  ASSERT_EQ(server_form_actions().size(), 2u);
  const auto* first = server_form_actions().front().get();

  std::string text = "?", c1 = "?";
  zuva_test::whenModalShown([&](QWidget* w) {
    text = platform::fromQt(w->findChild<QWidget*>("T")->property("plainText").toString());
    edit(w, "B")->setText("nowa");
    c1 = platform::fromQt(edit(w, "C.1")->text());
    clickExecute(w);
  });
  params = "X|9|";
  // An empty script leaves the earlier actions in place: the same first object is still there, yet
  // this run shows nothing in T and changes nothing in C.1.
  ASSERT_TRUE(run_server_form("P", folder, "G", params, "", nullptr, {}));
  EXPECT_EQ(text, "");
  EXPECT_EQ(c1, "");
  EXPECT_EQ(params, "X|9|B|nowa|");
  EXPECT_EQ(server_form_actions().front().get(), first);
  // The description file holds exactly the text given, here "G".
  EXPECT_EQ(readBytes(dir.filePath("epr.tmp")), "G");

  // Cancelled: false and the parameters stay.
  zuva_test::whenModalShown([](QWidget* w) { w->close(); });
  // A closed window counts as cancelled: the call returns false and params keeps its earlier
  // value.
  EXPECT_FALSE(run_server_form("P", folder, "G", params, "", nullptr, {}));
  EXPECT_EQ(params, "X|9|B|nowa|");

}

TEST_F(ServerForms, FilteredRunGivesTheFormsPairsAndKeepsTheWholeResult) {
  zuva_test::whenModalShown([](QWidget* w) {
    edit(w, "B")->setText("b");
    clickExecute(w);
  });
  std::string result, params = "A|1|B|0|";
  // result gets only the pairs from the form's own fields, while params has B's value replaced in
  // place and A kept.
  run_server_form_filtered("P", folder, "F", result, params, "", nullptr, {});
  EXPECT_EQ(result, "B|b|");
  EXPECT_EQ(params, "A|1|B|b|");
}

TEST_F(ServerForms, AFolderThatCannotBeWrittenStopsTheRunWithAMessage) {
  const std::string missing = folder + "brak/";
  std::string params = "A|1|";
  // Writing epr.tmp into a folder that does not exist fails before any compile: one box names the
  // file and the parameters stay as they were.
  EXPECT_FALSE(run_server_form("P", missing, "F", params, "", nullptr, {}));
  EXPECT_EQ(params, "A|1|");
  EXPECT_EQ(boxes, std::vector<std::string>{"Błąd zapisu pliku \""_cp + missing + "epr.tmp\""});
  EXPECT_TRUE(compiled.empty());
}

// A server form whose description and actions are full of faults says so in one box each: the
// first messages and how many more there were, not one modal box per message.
TEST_F(ServerForms, ThousandsOfFaultsAreOneBoxForTheActionsAndOneForTheDescription) {
  const ScopedFormCompiler real({});
  // 20000 nameless FIELD lines and 20000 unclosed PRINT( lines give far more faults than one box
  // keeps.
  std::string form = "BEGIN\r", script = "[SHOW T]\rBEGIN\r";
  for (int i = 0; i < 20000; ++i) {
    form += "FIELD\r";
    script += "PRINT(\r";
  }
  form += "END\r";
  script += "END\r";
  bool shown = false;
  zuva_test::whenModalShown([&](QWidget* w) {
    shown = true;
    static_cast<QDialog*>(w)->reject();
  });
  std::string params;
  run_server_form("P", folder, form, params, script, nullptr, {});
  EXPECT_TRUE(shown);
  // One text lands in each capture list rather than one modal box per message.
  ASSERT_EQ(boxes.size(), 1u);
  ASSERT_EQ(plain.size(), 1u);
  for (const std::string& text : {boxes[0], plain[0]}) {
    const std::size_t more = text.find("\nDalszych komunikatów: "_cp);
    ASSERT_NE(more, std::string::npos) << text.substr(0, 200);
    // The kept messages are joined by line ends, so kKept messages hold kKept - 1 of them before
    // the count.
    EXPECT_EQ(std::count(text.begin(), text.begin() + std::ptrdiff_t(more), '\n'), int(CappedMessages::kKept) - 1);
    // 23 is the length of "\nDalszych komunikatów: " in CP1250, where "ó" is one byte: 1 + 8 + 1 +
    // 12 + 1.
    EXPECT_GT(std::stoi(text.substr(more + 23)), 10000) << text.substr(more);
  }
}

// The object gathers messages and hands them on as one text when it is destroyed, and nothing at
// all when none came.
TEST(CappedMessages, KeepsTheFirstAndCountsTheRest) {
  std::vector<std::string> shown;
  {
    CappedMessages messages([&](const std::string& t) { shown.push_back(t); });
  }
  EXPECT_TRUE(shown.empty());  // nothing said, nothing shown
  {
    CappedMessages messages([&](const std::string& t) { shown.push_back(t); });
    auto hook = messages.hook();
    hook("a");
    hook("b");
  }
  EXPECT_EQ(shown, std::vector<std::string>{"a\nb"});
  shown.clear();
  {
    CappedMessages messages([&](const std::string& t) { shown.push_back(t); });
    for (std::size_t i = 0; i < CappedMessages::kKept + 3; ++i) messages.add("x");
  }
  ASSERT_EQ(shown.size(), 1u);
  // kKept + 3 messages keep kKept and count 3. The tail checked is 24 characters: the 23 of the
  // count's prefix plus the single digit.
  EXPECT_EQ(shown[0].substr(shown[0].size() - 24), "\nDalszych komunikatów: 3"_cp);
}
