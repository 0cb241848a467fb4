// MEMO, MULTILINE and MARKERS elements: values both ways, what is stored on leave, and the events.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_fields.h"
#include "forms/form_memo.h"

using namespace forms;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// Sends one key press with optional text and modifiers; the text is what the editor inserts.
void type(QWidget* w, Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers mods = {}) {
  QKeyEvent press(QEvent::KeyPress, key, mods, text);
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(FormMemo, LineBreaksOfMultilineValuesAreEscSlash) {
  // ESC "/" and CR LF convert into each other in both directions, including a break at the very
  // end.
  EXPECT_EQ(memo_value_to_text("a\x1B/b\x1B/"), "a\r\nb\r\n");
  EXPECT_EQ(memo_text_to_value("a\r\nb\r\n"), "a\x1B/b\x1B/");
  EXPECT_EQ(memo_value_to_text("a\x1B" "b"), "a\x1B" "b");  // an ESC without "/" stays
  // CR, LF, TAB and ESC are all removed, leaving only the printable letters.
  EXPECT_EQ(remove_control_characters("a\r\nb\tc\x1B"), "abc");
}

TEST(FormMemo, PlainMemoReportsChangesAndStoresOnLeave) {
  Host h;
  h.record.AddField("m", "first");
  h.record.AddField("f", "");
  my_formular form(0, 0);
  form.add<my_memo>(0, 0, 200, 60, "m");
  form.add<my_lineedit>(0, 70, 100, "f");
  h.build(form);
  auto* m = h.find<TLRichEdit>("m");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->text(), "first");
  EXPECT_TRUE(m->font().bold());
  // A plain memo takes no line breaks, and loading the value at build leaves nothing to undo.
  EXPECT_FALSE(m->acceptsLineBreaks());
  EXPECT_FALSE(m->document()->isUndoAvailable());
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "m"}, {A::created, "f"}}));

  ASSERT_TRUE(h.root->focus_first());
  EXPECT_TRUE(m->hasFocus());
  m->moveCursor(QTextCursor::End);
  type(m, Qt::Key_X, "x");
  EXPECT_EQ(h.record.GetValue("m"), "first");  // a change is not stored
  // A pasted line break becomes one blank; leaving stores the text.
  QApplication::clipboard()->setText("one\r\ntwo");
  m->Paste();
  h.find<QLineEdit>("f")->setFocus();
  // Worked: "first", the typed x and the pasted "one two" reach the record only now, at the leave.
  EXPECT_EQ(h.record.GetValue("m"), "firstxone two");
  // The keystroke and the paste each report a change while focus stays, and the leave comes before
  // the next field's enter.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::created, "m"}, {A::created, "f"}, {A::enter, "m"},
                                          {A::change, "m"}, {A::change, "m"}, {A::leave, "m"},
                                          {A::enter, "f"}}));

  // A stored value with line breaks is shown as it is and stored back joined.
  h.record.SetValue("m", "a\r\nb");
  h.clearEvents();
  h.root->refresh("m");
  EXPECT_TRUE(m->hasFocus());
  // A refresh reports a change and moves focus to the refreshed field, so f is left and m is
  // entered.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "m"}, {A::leave, "f"}, {A::enter, "m"}}));
  h.root->commit();
  // commit drops the CR LF with no blank, unlike the paste above, which put one blank in its
  // place.
  EXPECT_EQ(h.record.GetValue("m"), "ab");
}

TEST(FormMemo, MultilineShowsEscSlashAsLinesAndStoresThemBack) {
  Host h;
  h.record.AddField("m", "Line one\x1B/Line two");
  my_formular form(0, 0);
  auto* memo = form.add<my_memo>(0, 0, 200, 80, "m");
  memo->multiline = true;
  memo->limit = 40;
  form.add<my_lineedit>(0, 90, 100, "f");
  h.build(form);
  auto* m = h.find<TLRichEdit>("m");
  EXPECT_EQ(m->toPlainText(), "Line one\nLine two");
  EXPECT_TRUE(m->acceptsLineBreaks());
  EXPECT_EQ(m->maxLength(), 40);
  m->setFocus();
  m->moveCursor(QTextCursor::End);
  type(m, Qt::Key_Return, "\r");
  type(m, Qt::Key_Z, "z");
  h.find<QLineEdit>("f")->setFocus();
  // The typed Return is stored back as ESC "/".
  EXPECT_EQ(h.record.GetValue("m"), "Line one\x1B/Line two\x1B/z");
  QApplication::clipboard()->setText("p\r\nq");
  m->setFocus();
  m->selectAll();
  m->Paste();
  h.root->commit();
  // The paste replaces the whole selection, and its CR LF is stored as ESC "/".
  EXPECT_EQ(h.record.GetValue("m"), "p\x1B/q");
}

TEST(FormMemo, ReadOnlyMemoIsGreyStoresNothingAndTakesNoFirstFocus) {
  Host h;
  h.record.AddField("m", "kept", 1);
  my_formular form(0, 0);
  form.add<my_memo>(0, 0, 200, 60, "m");
  h.build(form);
  auto* m = h.find<TLRichEdit>("m");
  EXPECT_TRUE(m->isReadOnly());
  EXPECT_EQ(m->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
  // focus_first passes over a read-only memo, yet focusing it by hand still reports enter.
  EXPECT_FALSE(h.root->focus_first());
  m->setFocus();
  h.window.setFocus();
  EXPECT_EQ(h.events.back(), (Event{A::enter, "m"}));
  h.record.SetFlag("m", 0);
  h.root->refresh("m");
  EXPECT_FALSE(m->isReadOnly());
  // Clearing the flag and refreshing gives back a white base and write access, and focus moves to
  // the memo.
  EXPECT_EQ(m->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_TRUE(m->hasFocus());
}

TEST(FormMarkers, DefinitionGivesMarkerAndDefinitions) {
  TSMemo memo;
  // After the marker the spec alternates code and description. A doubled code marks a repeatable
  // sequence and adds "*" to its description, a missing description stays empty, and an empty code
  // ends the list, so "x" is never read.
  apply_marker_spec(&memo, "$|a|Tytul|bb|Dodatek|c|||x|ignored");
  EXPECT_EQ(memo.marker(), '$');
  const auto& seq = memo.model().sequences();
  ASSERT_EQ(seq.size(), 3u);
  EXPECT_EQ(seq[0].code, 'a');
  EXPECT_EQ(seq[0].display, "a");
  EXPECT_FALSE(seq[0].repeatable);
  EXPECT_EQ(seq[0].description, "Tytul");
  EXPECT_TRUE(seq[1].repeatable);
  EXPECT_EQ(seq[1].description, "Dodatek*");
  EXPECT_EQ(seq[2].code, 'c');
  EXPECT_EQ(seq[2].description, "");

  TSMemo plain;
  // A spec that starts with "|" gives no marker, so the memo keeps its default '^'.
  apply_marker_spec(&plain, "|a|A");  // no marker given: the memo keeps its own
  EXPECT_EQ(plain.marker(), '^');
  EXPECT_EQ(plain.model().sequences().size(), 1u);
}

TEST(FormMarkers, ValueFlowsBothWaysWithItsMarkers) {
  Host h;
  h.record.AddField("t", "^aTitle^bSub");
  my_formular form(0, 0);
  auto* one = form.add<my_markedit>(0, 0, 200, 0, "t", "^|a|Title|b|Subtitle");
  form.add<my_markedit>(0, 40, 200, 60, "u", "^|a|A");
  form.add<my_lineedit>(0, 110, 100, "f");
  h.build(form);
  auto* t = h.find<TSMemo>("t");
  ASSERT_TRUE(t);
  // The shown text drops the marker characters and keeps each code letter before its text.
  EXPECT_EQ(t->toPlainText(), "aTitlebSub");
  // Height 0 means a single line: the control and the element's bottom both become scaled(20) + 1,
  // and the control does not wrap, while "u" keeps its given 60.
  EXPECT_EQ(t->height(), scaled(20) + 1);
  EXPECT_EQ(one->bottom(), scaled(20) + 1);
  EXPECT_EQ(t->lineWrapMode(), QTextEdit::NoWrap);
  EXPECT_EQ(h.find<TSMemo>("u")->height(), 60);

  t->setFocus();
  t->moveCursor(QTextCursor::End);
  type(t, Qt::Key_S, "s");
  // Unlike a plain memo, each change is stored at once, with the markers put back.
  EXPECT_EQ(h.record.GetValue("t"), "^aTitle^bSubs");  // a change is stored
  h.record.AddError("bad", "t");
  h.find<QLineEdit>("f")->setFocus();
  // Leaving the field clears the record error that was added for "t".
  EXPECT_TRUE(h.record.errors.empty());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::created, "t"}, {A::created, "u"}, {A::created, "f"},
                                          {A::enter, "t"}, {A::change, "t"}, {A::leave, "t"},
                                          {A::enter, "f"}}));

  h.clearEvents();
  h.record.SetValue("t", "^bOnly");
  h.root->refresh("t");
  EXPECT_EQ(t->toPlainText(), "bOnly");
  // value() returns the text with its markers, in the form the record stores.
  EXPECT_EQ(t->value(), "^bOnly");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "t"}, {A::leave, "f"}, {A::enter, "t"}}));
}
