// COMBO and CHECK elements: value lists, values both ways, normalising at build, and the events.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_choice.h"
#include "forms/form_fields.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"

using namespace forms;
using namespace platform::literals;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// The plain messages shown while it lives.
struct MessageCapture {
  // Checks the COMBO and CHECK form elements. A combo's "value|label|" list is parsed when the
  // element is constructed, and faults in it go to plain messages. At build, a combo whose record
  // value is not in its list gets the first value. Choices, clicks and refreshes store values into
  // the Host's record and send enter, change and leave events in a set order. MessageCapture
  // collects plain messages while it exists, and key sends a key press straight to a widget.
  std::vector<std::string> texts;
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { texts.push_back(t); }};
};

void key(QWidget* w, Qt::Key k) {
  // sendEvent delivers the press synchronously, so its effect can be checked on the next line.
  QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(FormCombo, ValueListIsReadAtConstructionWithItsMessages) {
  struct Row {
    std::string list;
    std::vector<std::string> values, labels;
    std::string message;
  };
  const std::string fault = "Błąd pola COMBO: v"_cp;
  for (const Row& r : std::vector<Row>{
           {"A|Alpha|B|Beta|", {"A", "B"}, {"Alpha", "Beta"}, ""},
           {"A|Alpha|B||", {"A", "B"}, {"Alpha", "*"}, ""},   // an empty label shows "*"
           {"|Brak|A|Alpha|", {"", "A"}, {"Brak", "Alpha"}, ""},
           {"A|Alpha|B|", {"A", "B"}, {"Alpha", "*"}, fault},  // no label after B
           {"A|Alpha|B", {"A", ""}, {"Alpha", "*"}, fault},    // no "|" after B: B is dropped
           {"", {""}, {"*"}, "Brak listy wartości pola v"_cp},
       }) {
    // A new capture for each row keeps every list's messages apart.
    MessageCapture messages;
    my_formular form(0, 0);
    // The list is parsed here, at construction, before any build.
    auto* combo = form.add<my_combo>(0, 0, 100, r.list, "v");
    EXPECT_EQ(combo->values, r.values) << r.list;
    EXPECT_EQ(combo->labels, r.labels) << r.list;
    EXPECT_EQ(messages.texts, r.message.empty() ? std::vector<std::string>{}
                                                : std::vector<std::string>{r.message})
        << r.list;
  }
}

TEST(FormCombo, BuildNormalisesTheValueAndAChoiceIsStored) {
  Host h;
  h.record.AddField("c", "Z");  // not in the list
  h.record.AddField("d", "B");
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "f");
  auto* desc = form.add<my_combo>(0, 30, 100, "A|Alpha|B|Beta|C|Gamma|", "c");
  form.add<my_combo>(0, 60, 100, "A|Alpha|B|Beta|", "d");
  h.build(form);
  auto* c = h.find<QComboBox>("c");
  ASSERT_TRUE(c);
  // "Z" is not in the list, so building replaces it with the first value.
  EXPECT_EQ(h.record.GetValue("c"), "A");  // building stores the first value
  EXPECT_EQ(c->currentText(), "Alpha");
  EXPECT_EQ(h.find<QComboBox>("d")->currentText(), "Beta");
  // The visible item count follows the list length, here 3. The height is fixed at 20, so bottom
  // is 30 + 20 = 50.
  EXPECT_EQ(c->maxVisibleItems(), 3);
  EXPECT_EQ(c->height(), 20);
  EXPECT_EQ(desc->bottom(), 50);
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "f"}, {A::created, "c"}, {A::created, "d"}}));

  // focus_first passes over the combo; commit does nothing for it.
  ASSERT_TRUE(h.root->focus_first());
  EXPECT_TRUE(h.find<QLineEdit>("f")->hasFocus());
  h.clearEvents();
  c->setFocus();
  // The choice below clears this error on c as well as storing "B".
  h.record.AddError("bad", "c");
  // Key_Down moves the selection from A to B, and the new value is stored at once.
  key(c, Qt::Key_Down);
  EXPECT_EQ(h.record.GetValue("c"), "B");
  EXPECT_TRUE(h.record.errors.empty());
  h.root->commit();
  h.find<QLineEdit>("f")->setFocus();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::enter, "c"}, {A::change, "c"},
                                          {A::leave, "c"}, {A::enter, "f"}}));
  // The change event carries the new value.
  EXPECT_EQ(h.events[2].value, "B");

  // A refresh selects again without a change event and takes the focus.
  h.clearEvents();
  h.record.SetValue("c", "C");
  h.root->refresh("c");
  EXPECT_EQ(c->currentText(), "Gamma");
  EXPECT_TRUE(c->hasFocus());
  // A refresh moves the focus to the combo, which gives leave and enter events but no change
  // event.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::enter, "c"}}));
  h.record.SetValue("c", "nothing");
  h.root->refresh("c");
  // A value that is not in the list is replaced with the first value again.
  EXPECT_EQ(h.record.GetValue("c"), "A");
}

TEST(FormCombo, FlagDisablesAndGreysTheCombo) {
  Host h;
  h.record.AddField("c", "B", 1);
  my_formular form(0, 0);
  form.add<my_combo>(0, 0, 100, "A|Alpha|B|Beta|", "c");
  h.build(form);
  auto* c = h.find<QComboBox>("c");
  EXPECT_FALSE(c->isEnabled());
  // Flag 1 disables the combo and paints its base grey. Clearing the flag and refreshing enables
  // it and gives it the focus.
  EXPECT_EQ(c->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
  h.record.SetFlag("c", 0);
  h.root->refresh("c");
  EXPECT_TRUE(c->isEnabled());
  EXPECT_TRUE(c->hasFocus());
}

TEST(FormCheck, MarkFollowsTAndClicksStoreTOrF) {
  Host h;
  h.record.AddField("k", "T");
  h.record.AddField("r", "T", 1);
  my_formular form(0, 0);
  auto* desc = form.add<my_check>(10, 10, 120, "k", "Wypożyczalny"_cp);
  form.add<my_check>(10, 40, 120, "r", "Tylko do odczytu");
  form.add<my_lineedit>(10, 70, 100, "f");
  h.build(form);
  auto* k = h.find<QCheckBox>("k");
  auto* r = h.find<QCheckBox>("r");
  EXPECT_TRUE(k->isChecked());
  EXPECT_EQ(k->text(), QString::fromUtf8("Wypożyczalny"));
  EXPECT_FALSE(k->font().bold());
  EXPECT_EQ(k->width(), 120);
  // The element's bottom is y 10 plus a height of 20.
  EXPECT_EQ(desc->bottom(), 30);
  EXPECT_FALSE(r->isEnabled());
  // A disabled check box still shows its mark.
  EXPECT_TRUE(r->isChecked());
  EXPECT_TRUE(h.root->focus_first());
  EXPECT_TRUE(h.find<QLineEdit>("f")->hasFocus());  // the check box is not chosen

  h.clearEvents();
  k->setFocus();
  // Each click toggles the mark, stores "F" or "T", and sends one change event.
  k->click();
  EXPECT_EQ(h.record.GetValue("k"), "F");
  k->click();
  EXPECT_EQ(h.record.GetValue("k"), "T");
  h.find<QLineEdit>("f")->setFocus();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::enter, "k"}, {A::change, "k"},
                                          {A::change, "k"}, {A::leave, "k"}, {A::enter, "f"}}));

  // A refresh that changes the mark stores and reports it, as the toolkit's click does.
  h.clearEvents();
  h.record.SetValue("k", "x");
  h.root->refresh("k");
  EXPECT_FALSE(k->isChecked());
  EXPECT_EQ(h.record.GetValue("k"), "F");
  // "x" is not "T", so the box is unmarked and "F" is stored. The change event comes before the
  // focus moves.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "k"}, {A::leave, "f"}, {A::enter, "k"}}));
  h.clearEvents();
  h.root->refresh("k");
  // The mark already matches the record and the box already has the focus, so a second refresh
  // sends nothing.
  EXPECT_TRUE(h.events.empty());
}
