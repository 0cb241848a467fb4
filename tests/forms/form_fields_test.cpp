// The field elements shown bound to a record: TEXT, FIELD with a mask, DATE, NUMBER, SPIN and
// DICTIONARY.
#include <QKeyEvent>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_fields.h"
#include "forms/form_fields_ex.h"
#include "forms/rich_memo.h"
#include "platform/codepage.h"

using namespace forms;
using namespace platform::literals;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// Sends one key press per character, with key code 0 and the character as the event text, so the
// widget inserts exactly that character; no release events follow.
void type(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &key);
  }
}

// Sends one key press that carries only a key code, for editing keys such as Backspace and Delete.
void key(QWidget* w, int k) {
  QKeyEvent e(QEvent::KeyPress, k, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Turns each record error into "message|fields" so a whole error list compares in one EXPECT_EQ; a
// record without errors gives an empty vector.
std::vector<std::string> errorTexts(const session::my_record& r) {
  std::vector<std::string> out;
  for (auto& e : r.errors) out.push_back(e->message + "|" + e->fields);
  return out;
}

// Holds a settings owner whose decimal separator is c for as long as the guard lives, so each
// number test fixes the separator that stored values use.
struct SeparatorGuard {
  FormSettingsOwner settings;
  explicit SeparatorGuard(char c) { settings.values.decimalSeparator = c; }
};

}  // namespace

TEST(TextElement, JoinsHostLinesWithBlanksAndRunsItsCommands) {
  Host h;
  // ESC opens an inline command and SUB closes it. The checks below show that "/" starts a new
  // paragraph, "SB" makes the following text bold and "CR" makes it red, and that the host's lines
  // are otherwise joined with one blank.
  const std::string esc = "\x1B", sub = "\x1A";
  h.lines["t"] = {"Autor:", esc + "SB" + sub + "Jan",
                  esc + "/" + sub + esc + "CR" + sub + "red" + esc + "C$zz" + sub + "end",
                  esc + "Xq" + sub + "dropped? no"};
  my_formular form(0, 0);
  // The TEXT element reads no record field: its content is the list the host returns for the
  // created event, here the four lines of h.lines["t"].
  form.add<my_text>(0, 0, 200, 60, "t");
  h.build(form);
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "t"}}));
  auto* edit = h.find<TLRichEdit>("t");
  ASSERT_TRUE(edit);
  EXPECT_TRUE(edit->isReadOnly());
  EXPECT_TRUE(edit->isEnabled());
  QTextDocument* doc = edit->document();
  // Worked: "Autor:" and "Jan" join into block one with a blank between them. The third line
  // begins with the "/" command, so the blank that joins it opens block two.
  ASSERT_EQ(doc->blockCount(), 2);
  EXPECT_EQ(doc->firstBlock().text(), "Autor: Jan");
  // The blank before Jan is bold with it; the command X and its text go, the rest stays.
  EXPECT_EQ(doc->lastBlock().text(), " red end dropped? no");
  QTextCursor c(doc);
  // charFormat reads the character before the cursor. Position 8 reads the J at index 7, position
  // 7 reads the joining blank at index 6 and position 6 reads the colon, so bold starts with the
  // blank.
  c.setPosition(8);  // after the J
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
  c.setPosition(7);
  EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);  // the blank
  c.setPosition(6);
  EXPECT_NE(c.charFormat().fontWeight(), QFont::Bold);
  QTextCursor red(doc->lastBlock());
  // In " red end dropped? no", offset 3 reads the e of red and offset 7 reads the n of end.
  red.setPosition(doc->lastBlock().position() + 3);
  EXPECT_EQ(red.charFormat().foreground().color(), QColor(255, 0, 0));
  QTextCursor end(doc->lastBlock());
  end.setPosition(doc->lastBlock().position() + 7);
  EXPECT_EQ(end.charFormat().foreground().color(), QColor(0, 0, 0));  // not hexadecimal: black

  // A refresh asks again; no list empties the control. Focus sends enter only.
  h.lines.erase("t");
  h.clearEvents();
  // With no entry for "t" the callback returns nothing, and that empties the control instead of
  // keeping the old text.
  h.root->refresh("t");
  EXPECT_EQ(edit->toPlainText(), "");
  h.window.setFocus();
  edit->setFocus();
  h.window.setFocus();
  // The first event is the created sent by the refresh, which shows that the refresh went back to
  // the host.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::created, "t"}, {A::enter, "t"}}));
}

TEST(MaskField, StoresTheTextByItsMaskWithoutTrailingBlanks) {
  Host h;
  h.record.AddField("k", "AB-1");
  my_formular form(0, 0);
  // The mask uses Qt input-mask syntax: two letters forced to upper case, a literal dash, two
  // digits, literals kept in the text, and '_' shown for empty places.
  form.add<my_mask>(0, 0, 100, "k", ">LL-00;1;_");
  h.build(form);
  auto* e = h.find<TMaskEdit>("k");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->text(), "AB-1_");
  EXPECT_EQ(e->font().family(), "Courier New");
  EXPECT_TRUE(e->font().bold());
  EXPECT_EQ(e->font().pixelSize(), 14);
  e->setFocus();
  e->setCursorPosition(0);
  h.clearEvents();
  type(e, "xy");
  EXPECT_EQ(e->text(), "XY-1_");
  // The stored value is the text with '_' places turned back into blanks and trailing blanks
  // removed, so "XY-1_" becomes "XY-1".
  EXPECT_EQ(h.record.GetValue("k"), "XY-1");
  key(e, Qt::Key_Backspace);
  // Backspace after the two typed letters clears the Y. That inner empty place is stored as a
  // blank, while the trailing one is still trimmed.
  EXPECT_EQ(h.record.GetValue("k"), "X -1");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "k"}, {A::change, "k"}, {A::change, "k"}}));
}

// The record holds YYYYMMDD while the control shows DD.MM.YYYY. An invalid date is shown unchanged
// and is reported only when the field is left.
TEST(DateField, ShowsDayMonthYearAndChecksTheDateBeforeTheHostHearsTheLeave) {
  Host h;
  h.record.AddField("d", "20050231");
  h.record.AddField("x", "");
  my_formular form(0, 0);
  form.add<my_date>(0, 0, 80, "d");
  form.add<my_lineedit>(0, 30, 80, "x");
  h.build(form);
  auto* e = h.find<TMaskEdit>("d");
  EXPECT_EQ(e->text(), "31.02.2005");
  std::vector<std::vector<std::string>> errorsAtLeave;
  // Takes a snapshot of the record's errors at the moment the host hears leave for "d", which
  // proves the date is checked before that event goes out.
  h.onEvent = [&](unsigned char action, const std::string& name) {
    if (action == A::leave && name == "d") errorsAtLeave.push_back(errorTexts(h.record));
  };
  e->setFocus();
  h.find<QLineEdit>("x")->setFocus();
  ASSERT_EQ(errorsAtLeave.size(), 1u);
  EXPECT_EQ(errorsAtLeave[0], (std::vector<std::string>{"Błędna data \"31.02.2005\"|d"_cp}));

  // A partly typed date.
  e->setFocus();
  e->selectAll();
  type(e, "310");
  // Worked: the shown text becomes "31.0_.____". The stored value keeps YYYYMMDD order with blanks
  // for empty places, so year "    ", month "0 " and day "31" give "    0 31".
  EXPECT_EQ(h.record.GetValue("d"), "    0 31");
  h.find<QLineEdit>("x")->setFocus();
  ASSERT_EQ(errorsAtLeave.size(), 2u);
  // A date with empty places gets the format error, not the calendar error.
  EXPECT_EQ(errorsAtLeave[1], (std::vector<std::string>{"Data powinna mieć postać DD.MM.RRRR|d"_cp}));

  // A valid date, then an emptied one: stored as typed, no error.
  e->setFocus();
  e->selectAll();
  type(e, "29022004");
  EXPECT_EQ(h.record.GetValue("d"), "20040229");
  h.find<QLineEdit>("x")->setFocus();
  // Each leave of "d" appends one snapshot, so index 2 belongs to the third leave and index 3 to
  // the fourth.
  EXPECT_TRUE(errorsAtLeave[2].empty());
  e->setFocus();
  e->selectAll();
  key(e, Qt::Key_Delete);
  EXPECT_EQ(e->text(), "  .  .    ");
  h.find<QLineEdit>("x")->setFocus();
  // A date with no digits at all is stored as the empty value, not as eight blanks.
  EXPECT_EQ(h.record.GetValue("d"), "");
  EXPECT_TRUE(errorsAtLeave[3].empty());
}

TEST(DateField, CalendarCheck) {
  struct Row { int d, m, y; bool valid; };
  // The rows cover month lengths, the century rule (1900 is not a leap year, 2000 is), day 0,
  // month 13, year 0 and the top year 9999.
  for (Row r : std::vector<Row>{{31, 1, 2005, true}, {31, 2, 2005, false}, {29, 2, 2004, true},
                                {29, 2, 1900, false}, {29, 2, 2000, true}, {31, 4, 2005, false},
                                {0, 1, 2005, false}, {1, 13, 2005, false}, {1, 1, 0, false},
                                {31, 12, 9999, true}})
    EXPECT_EQ(valid_calendar_date(r.d, r.m, r.y), r.valid) << r.d << "." << r.m << "." << r.y;
}

TEST(NumberField, StoresRightAlignedWithTheSeparatorBeforeTheDecimals) {
  SeparatorGuard g('.');
  Host h;
  h.record.AddField("n", "");
  h.record.AddField("x", "");
  my_formular form(0, 0);
  auto* number = form.add<my_number>(0, 0, 80, "n", 8, 2);
  form.add<my_lineedit>(0, 30, 80, "x");
  // For length 8 with 2 decimals the separator takes one place, which leaves 8 - 2 - 1 = 5 integer
  // digits before it.
  EXPECT_EQ(number->mask, "99999,99;0; ");
  h.build(form);
  auto* e = h.find<TMaskEdit>("n");
  EXPECT_EQ(e->text(), "     ,  ");
  e->setFocus();
  e->setCursorPosition(0);
  type(e, "12");
  // Typing "12" from the start fills the first two integer places. The stored value right-aligns
  // the integer part in 5 places, puts the configured '.' in place of the shown ',' and pads the
  // decimals with zeros.
  EXPECT_EQ(h.record.GetValue("n"), "   12.00");
  // Position 6 is the first decimal place, just after the ',' at position 5.
  e->setCursorPosition(6);
  type(e, "5");
  EXPECT_EQ(h.record.GetValue("n"), "   12.50");
  h.clearEvents();
  h.find<QLineEdit>("x")->setFocus();
  // Leaving shows the stored value again, which is a change of the shown text.
  EXPECT_EQ(e->text(), "   12,50");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "n"}, {A::change, "n"}, {A::enter, "x"}}));
  EXPECT_EQ(h.record.GetValue("n"), "   12.50");
}

TEST(NumberField, ConvertsByItsLengthAndDecimals) {
  SeparatorGuard g(',');
  my_editor root(nullptr, nullptr, nullptr, nullptr);
  ed_number n82(&root, "n", 8, 2), n50(&root, "n", 5, 0);
  struct Row { ed_number* node; std::string stored, shown; };
  // Towards the control the separator is dropped and the digits are right-aligned in the 7 mask
  // places. A text without the configured separator, such as "1.5", is right-aligned in all 8
  // places as it stands, and an all-blank value shows empty.
  for (const Row& r : std::vector<Row>{{&n82, "   12,50", "   1250"},
                                       {&n82, "12,5", "    125"},
                                       {&n82, "        ", ""},
                                       {&n82, "1.5", "     1.5"},  // another separator stays
                                       {&n50, "42", "   42"}})
    EXPECT_EQ(r.node->convert(r.stored, true), r.shown) << r.stored;
  struct Back { ed_number* node; std::string typed, stored; };
  // Back from the control, the first 5 characters are the integer part and the rest are the
  // decimals, each with blanks removed: "1 2  75" gives 12 and 75, stored as "   12,75".
  for (const Back& r : std::vector<Back>{{&n82, "12", "   12,00"},
                                         {&n82, "12   5", "   12,50"},
                                         {&n82, "1 2  75", "   12,75"},
                                         {&n82, "", ""},
                                         {&n50, "4 2", "   42"}})
    EXPECT_EQ(r.node->convert(r.typed, false), r.stored) << r.typed;
  // Counts that make no mask are clamped.
  my_number bad(0, 0, 10, "n", 2, 5), worse(0, 0, 10, "n", -3, -1);
  // Length 2 leaves room for the separator and one decimal only, so 5 decimals become 1 and the
  // mask has no integer places.
  EXPECT_EQ(bad.d, 1);
  EXPECT_EQ(bad.mask, ",9;0; ");
  // A length below 1 becomes 1, and negative decimals become 0.
  EXPECT_EQ(worse.n, 1);
  EXPECT_EQ(worse.d, 0);
}

TEST(SpinField, NormalisesTheStoredValueAtBuildAndIsNeverTheFirstFocus) {
  Host h;
  h.record.AddField("s1", "abc");
  h.record.AddField("s2", "abc");
  h.record.AddField("s3", " 7 ");
  h.record.AddField("f", "");
  my_formular form(0, 0);
  form.add<my_spin>(0, 0, 40, "s1", 3, -5, 5);
  form.add<my_spin>(0, 30, 40, "s2", 3, 1, 5);
  form.add<my_spin>(0, 60, 40, "s3", 3);
  form.add<my_lineedit>(0, 90, 40, "f");
  h.build(form);
  // At build an unparsable value becomes 0 and is then held inside the range: 0 stays for -5..5,
  // while 1..5 lifts it to 1.
  EXPECT_EQ(h.find<QSpinBox>("s1")->value(), 0);
  EXPECT_EQ(h.record.GetValue("s1"), "  0");
  EXPECT_EQ(h.find<QSpinBox>("s2")->value(), 1);
  EXPECT_EQ(h.record.GetValue("s2"), "  1");
  // The stored value is rewritten right-aligned to the 3-character width, so " 7 " becomes "  7".
  EXPECT_EQ(h.record.GetValue("s3"), "  7");
  EXPECT_EQ(h.built.size(), 4u);  // created only: building sends no change
  ASSERT_TRUE(h.root->focus_first());
  // focus_first passes over the three spins and reaches the line edit.
  EXPECT_TRUE(h.find<QLineEdit>("f")->hasFocus());

  // A refresh falls back to the minimum.
  h.record.SetValue("s1", "xyz");
  h.root->refresh("s1");
  // Unlike the build, a refresh of an unparsable value takes the range's minimum, -5, not 0.
  EXPECT_EQ(h.find<QSpinBox>("s1")->value(), -5);
  EXPECT_EQ(h.record.GetValue("s1"), " -5");
  EXPECT_TRUE(h.find<QSpinBox>("s1")->hasFocus());

  h.clearEvents();
  h.find<QSpinBox>("s1")->stepUp();
  // One step up from -5 gives -4, stored at width 3 and reported as a single change.
  EXPECT_EQ(h.record.GetValue("s1"), " -4");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "s1"}}));

  // A range the wrong way round is one value; a huge text width is clamped.
  my_spin odd(0, 0, 10, "s", 100000, 10, 5);
  // With the minimum 10 above the maximum 5, the maximum is raised to 10, so 10 is the only value.
  EXPECT_EQ(odd.maximum, 10);
  EXPECT_EQ(odd.n, my_spin::kMaxLength);
}

TEST(DictionaryField, TheButtonStoresAsksTheHostAndShowsWhatItChose) {
  Host h;
  h.record.AddField("k", "Mick");
  h.record.AddField("r", "locked", 1);
  my_formular form(0, 0);
  form.add<my_KHW>(10, 0, 200, "k");
  form.add<my_KHW>(10, 30, 200, "r");
  h.build(form);
  auto* e = h.find<QLineEdit>("k");
  auto* b = h.find<QToolButton>("k_lookup");
  ASSERT_TRUE(e && b);
  // The element's 200-pixel width is split: the edit keeps 180 and the lookup button takes the
  // last 20 at the same height.
  EXPECT_EQ(e->geometry(), QRect(10, 0, 180, 20));
  EXPECT_EQ(b->geometry(), QRect(190, 0, 20, 20));
  EXPECT_EQ(b->toolTip(), platform::toQt("Wyszukaj w kartotece wzorcowej"_cp));
  EXPECT_EQ(b->focusPolicy(), Qt::NoFocus);
  // Flag 1 in the record makes the field read-only, with its button disabled and its edit on a
  // grey base.
  EXPECT_FALSE(h.find<QToolButton>("r_lookup")->isEnabled());
  EXPECT_EQ(h.find<QLineEdit>("r")->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));

  e->setFocus();
  e->setText("Mickiewicz");
  h.onEvent = [&](unsigned char action, const std::string& name) {
    if (action == A::command) {
      // When the host hears command, the typed text is already stored, so a host looks up exactly
      // what the user typed.
      EXPECT_EQ(h.record.GetValue(name), "Mickiewicz");
      h.record.SetValue(name, "Mickiewicz, Adam (1798-1855)");
    }
  };
  h.clearEvents();
  // After the host replaces the value, the edit shows it, focus returns to the edit, and one
  // change follows the command.
  b->click();
  EXPECT_EQ(e->text(), "Mickiewicz, Adam (1798-1855)");
  EXPECT_TRUE(e->hasFocus());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::command, "k"}, {A::change, "k"}}));

  // Clearing the flag and refreshing makes the field editable and its button usable.
  h.record.SetFlag("r", 0);
  h.root->refresh("r");
  EXPECT_TRUE(h.find<QToolButton>("r_lookup")->isEnabled());
  EXPECT_FALSE(h.find<QLineEdit>("r")->isReadOnly());
  e->setFocus();

  // A host that answers nothing leaves the field as typed.
  h.onEvent = nullptr;
  e->setText("Sienkiewicz");
  // With no onEvent the host changes nothing, so the text stored before the command is what
  // remains.
  b->click();
  EXPECT_EQ(e->text(), "Sienkiewicz");
  EXPECT_EQ(h.record.GetValue("k"), "Sienkiewicz");
}

TEST(DictionaryField, LookupGlyphIsDrawnInCode) {
  const QImage g = lookup_glyph();
  ASSERT_EQ(g.size(), QSize(12, 12));
  // Columns and rows are 1-based here, and a pixel counts as black only when it is fully opaque.
  auto black = [&](int column, int row) { return qAlpha(g.pixel(column - 1, row - 1)) == 255; };
  EXPECT_TRUE(black(1, 2) && black(6, 10) && !black(7, 2) && !black(1, 3));
  EXPECT_TRUE(black(12, 1) && black(12, 11) && black(7, 6) && !black(7, 5) && !black(8, 4));
  int count = 0;
  for (int r = 1; r <= 12; ++r)
    for (int c = 1; c <= 12; ++c) count += black(c, r);
  // The total of opaque pixels pins the whole drawing, so a change that keeps the sampled pixels
  // but moves others still fails here.
  EXPECT_EQ(count, 30 + 11 + 9 + 7 + 5 + 3 + 1);
}
