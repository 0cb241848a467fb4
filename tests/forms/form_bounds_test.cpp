// Forms from the server are outside input: event chains that never end, forms that multiply into
// millions of controls, coordinates beyond any screen, and hosts that close the form from inside
// an element's handler must all end cleanly.
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QToolButton>
#include <gtest/gtest.h>

#include <sstream>

#include "form_test_host.h"
#include "forms/actions.h"
#include "forms/form_compiler.h"
#include "forms/form_containers.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/my_record.h"

using namespace forms;
using namespace platform::literals;
using form_test::Host;
namespace A = forms::form_action;

namespace {

using Lines = std::vector<std::string>;

// Plain dialogs of the test land here.
struct PlainMessages {
  Lines texts;
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { texts.push_back(t); }};
};

void settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// The server form host runs the action scripts: a change action that changes and refreshes its
// own field runs once per change, while the changes it causes in other fields run theirs.
TEST(FormEvents, ChangeActionRefreshingItsOwnFieldRunsOnce) {
  std::istringstream script(
      "[CHANGE A.1]\nBEGIN GRUPA('A') POLE = POLE + 'x' BACK GRUPA('B') POLE = 'b' BACK "
      "PRINT('A.1') PRINT('B.1') END\n"
      "[CHANGE B.1]\nBEGIN GRUPA('C') POLE = POLE + 'c' BACK END\n");
  server_form_actions() = load_actions(script, "akcje", {});
  ASSERT_EQ(server_form_actions().size(), 2u);

  QWidget window;
  session::my_record record;
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "A.1");
  form.add<my_lineedit>(0, 25, 100, "B.1");
  // The callback refreshes fields on the root it is given as user data.
  static my_editor* live = nullptr;
  auto callback = [](void*, unsigned char action, session::my_record* r, const std::string& name) {
    return server_form_callback(nullptr, {})(live, action, r, name);
  };
  auto root = std::make_unique<my_editor>(&window, &record, callback, nullptr);
  live = root.get();
  form.build(live, 0, 0, "");
  auto* a = window.findChild<QLineEdit*>("A.1");
  ASSERT_NE(a, nullptr);
  a->setText("t");  // typed

  EXPECT_EQ(record.GetValue("A.1"), "tx");  // the refresh stored it again, no second run
  EXPECT_EQ(a->text(), "tx");
  EXPECT_EQ(record.GetValue("C.1"), "c");  // B's change ran once, from A's refresh of B
  root.reset();
  live = nullptr;
  free_actions(server_form_actions());
}

// A chain through ever other fields stops at the depth bound: one plain message, every value the
// chain reached stays stored.
TEST(FormEvents, ChainDeeperThanTheBoundStopsOnceKeepingValues) {
  PlainMessages plain;
  Host h;
  my_formular form(0, 0);
  const int fields = kMaxEventDepth + 10;
  for (int i = 1; i <= fields; ++i) form.add<my_lineedit>(0, 22 * i, 100, "F" + std::to_string(i));
  h.build(form);
  h.onEvent = [&](unsigned char action, const std::string& name) {
    if (action != A::change) return;
    const std::string next = "F" + std::to_string(std::stoi(name.substr(1)) + 1);
    h.record.SetValue(next, h.record.GetValue(name) + "+");
    h.root->refresh(next);
  };
  h.find<QLineEdit>("F1")->setText("a");

  EXPECT_EQ(plain.texts, Lines{"Zbyt głęboko zagnieżdżone akcje formularza: F"_cp +
                               std::to_string(kMaxEventDepth + 1)});
  EXPECT_EQ(h.record.GetValue("F1"), "a");
  EXPECT_EQ(h.record.GetValue("F" + std::to_string(kMaxEventDepth + 1)),
            "a" + std::string(kMaxEventDepth, '+'));  // stored, though its event was dropped
  EXPECT_EQ(h.record.GetValue("F" + std::to_string(kMaxEventDepth + 2)), "");

  // The next chain reports again.
  h.find<QLineEdit>("F1")->setText("b");
  EXPECT_EQ(plain.texts.size(), 2u);
}

// Five nested LISTs of ten rows would make a million controls: the compiler refuses the form at
// once, in its own two texts.
TEST(FormBounds, CompilerRefusesAFormOfTooManyControls) {
  std::string text = "BEGIN\n";
  for (int i = 0; i < 5; ++i)
    text += "LIST 'r" + std::to_string(i) + "' OF 10 ON 0, 0, 400, 300 BEGIN\n";
  text += "FIELD 'x' ON 0, 0, 50\n";
  for (int i = 0; i < 5; ++i) text += "END\n";
  text += "END\n";
  Lines messages;
  QElapsedTimer clock;
  clock.start();
  auto form = compile_form_text(text, [&](const std::string& m) { messages.push_back(m); });
  if (form) {  // what was refused must not be built; if it came back, building it is the fault
    QWidget w;
    session::my_record record;
    my_editor root(&w, &record, nullptr, nullptr);
    form->build(&root, 0, 0, "");
  }
  EXPECT_LT(clock.elapsed(), 5000);
  EXPECT_EQ(form, nullptr);
  EXPECT_EQ(messages, (Lines{"Formularz jest zbyt duży [jest: END]"_cp, "Linia: \"END\""}));

  // Within the bound the same shape compiles.
  messages.clear();
  EXPECT_NE(compile_form_text("BEGIN LIST 'r' OF 10 ON 0, 0, 400, 300 BEGIN LIST 's' OF 10 ON 0, "
                              "0, 300, 200 BEGIN FIELD 'x' ON 0, 0, 50 END END END",
                              [&](const std::string& m) { messages.push_back(m); }),
            nullptr);
  EXPECT_TRUE(messages.empty());
}

// A DYNAMIC whose control variable asks for more entries than the form may hold builds none of
// them and says so; a smaller value still builds.
TEST(FormBounds, DynamicRebuildBeyondTheBoundIsRefused) {
  PlainMessages plain;
  Host h;
  my_formular form(0, 0);
  auto* dynamic = form.add<my_dynamic>(0, 0, 300, 200, "D", "@");
  my_formular* big = dynamic->AddCase("N");
  for (int i = 0; i < 100; ++i) big->add<my_lineedit>(0, 22 * i, 100, "n.@." + std::to_string(i));
  std::string value;
  for (int i = 0; i < 200; ++i) value += "N|" + std::to_string(i) + "||";
  h.record.AddField("D", value);
  h.build(form);
  auto* live = dynamic_cast<ed_dynamic*>(h.root->children()[0].get());
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(plain.texts, Lines{"Formularz jest zbyt duży"_cp});
  EXPECT_TRUE(live->subforms().empty());

  h.record.SetValue("D", "N|1||N|2||");
  h.root->refresh("D");
  settle();
  EXPECT_EQ(live->subforms().size(), 2u);
  EXPECT_EQ(plain.texts.size(), 1u);
}

// Coordinates far beyond 32 bits are held at the compiler's limit and reach the toolkit within
// range (no overflow on the way).
TEST(FormBounds, HugeCoordinatesAreHeldBeforeTheToolkit) {
  Lines messages;
  auto form = compile_form_text(
      "BEGIN ON 99999999999999999999, -99999999999999999999 BEGIN "
      "FIELD 'A' ON 99999999999999999999, -99999999999999999999, 99999999999999999999 END END",
      [&](const std::string& m) { messages.push_back(m); });
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(messages.empty());
  {
    FormSettingsOwner settings;
    settings.values.scale = 1e12;  // a scale read from a settings file is outside input too
    Host h;
    h.build(*form);
    auto* a = h.find<QLineEdit>("A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->x(), kMaxPixels);
    EXPECT_EQ(a->y(), -kMaxPixels);
    EXPECT_LE(a->width(), QWIDGETSIZE_MAX);
    EXPECT_EQ(form->right(), 2 * kMaxPixels);
  }
  EXPECT_EQ(scaled(2.0 * kMaxDesignUnits), 2 * kMaxDesignUnits);
}

// Hosts may close the form from inside an element's event: nothing of the element is used after.
TEST(FormBounds, HostClosingTheFormInsideMaskedLeaveOrLookupIsSafe) {
  struct Case {
    const char* what;
    std::function<void(my_formular&)> make;
    unsigned char closingAction;
    std::function<void(Host&)> trigger;
  };
  const Case cases[] = {
      {"masked field leave", [](my_formular& f) { f.add<my_mask>(0, 0, 100, "M", "999;0; "); },
       A::leave,
       [](Host& h) {
         auto* node = dynamic_cast<ed_mask_editor*>(h.root->children()[0].get());
         node->onLeave();
       }},
      {"lookup button", [](my_formular& f) { f.add<my_KHW>(0, 0, 120, "K"); }, A::command,
       [](Host& h) { h.find<QToolButton>("K_lookup")->click(); }},
  };
  for (const Case& c : cases) {
    Host h;
    my_formular form(0, 0);
    c.make(form);
    h.build(form);
    bool closed = false;
    h.onEvent = [&](unsigned char action, const std::string&) {
      if (action != c.closingAction || closed) return;
      closed = true;
      h.root.reset();
    };
    c.trigger(h);
    EXPECT_TRUE(closed) << c.what;
    settle();
  }
}

// names() of a large form: every confirmation and LIST scroll asks for it.
TEST(FormBounds, NamesOfManyFieldsDropDuplicatesQuickly) {
  my_formular form(0, 0);
  for (int i = 0; i < 5000; ++i) form.add<my_lineedit>(0, 0, 10, "p" + std::to_string(i));
  form.add<my_lineedit>(0, 0, 10, "P1");  // the same name in another case
  form.add<my_lineedit>(0, 0, 10, "Ą"_cp);
  form.add<my_lineedit>(0, 0, 10, "ą"_cp);
  QElapsedTimer clock;
  clock.start();
  const StringList names = form.names("");
  EXPECT_LT(clock.elapsed(), 2000);
  ASSERT_EQ(names.size(), 5001u);
  EXPECT_EQ(names.back(), "Ą"_cp);
}
