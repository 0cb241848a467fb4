// LIST: a fixed number of row nodes over numbered occurrences, scrolling, markers and the record.
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_fields.h"
#include "forms/form_list.h"

using namespace forms;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// Holds a settings owner with maxRows set to rows while the guard lives; the scroll bar takes its
// maximum from that setting.
struct MaxRows {
  FormSettingsOwner settings;
  explicit MaxRows(int rows) { settings.values.maxRows = rows; }
};

// Delivers pending DeferredDelete events so that objects released with deleteLater during a scroll
// are destroyed before the test looks widgets up by name.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// The texts the row fields of name stem show, row by row.
std::vector<std::string> shown(const ed_list* list) {
  // Reads only the first three rows, which matches the three-row lists that call it; labels and
  // other controls that are not line edits are skipped.
  std::vector<std::string> out;
  for (int i = 0; i < 3; ++i)
    for (QWidget* w : list->row(i)->controls())
      if (auto* e = qobject_cast<QLineEdit*>(w)) out.push_back(e->objectName().toStdString() + "=" +
                                                               e->text().toStdString());
  return out;
}

// Sends a left-button press with no release; the markers act on the press alone.
void click(QWidget* w) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(1, 1), w->mapToGlobal(QPointF(1, 1)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
}

}  // namespace

TEST(FormList, RowsArePlacedUnderTheScrollBarAndNamedByRowNumber) {
  Host h;
  my_formular form(0, 0);
  auto* list = form.add<my_list>(0, 16, 484, 120, 5, "#");
  list->add<my_lp>(0, 0, "#.");
  list->add<my_lineedit>(20, 0, 100, "A.#");
  list->add<my_lineedit>(130, 0, 100, "B.#");
  EXPECT_EQ(list->rowHeight(), 23);
  // The "#" stem becomes "*" in names and "?" in row patterns. The LP label has no field, so it is
  // not listed.
  EXPECT_EQ(list->names(""), (StringList{"A.*", "B.*"}));
  EXPECT_EQ(list->rowPatterns(""), (StringList{"A.?", "B.?"}));
  // right lies 20 pixels past the rows' width of 484, which leaves room for the scroll bar column
  // at x 485; bottom is 16 + 120.
  EXPECT_EQ(list->right(), 504);
  EXPECT_EQ(list->bottom(), 136);
  h.build(form);
  auto* live = dynamic_cast<ed_list*>(h.root->children().front().get());
  ASSERT_TRUE(live);
  // The upper marker covers y 15..16, the bar runs 108 pixels from y 19, and the lower marker
  // covers y 128..129.
  EXPECT_EQ(live->scrollBar()->geometry(), QRect(485, 19, 16, 108));
  EXPECT_EQ(live->scrollBar()->minimum(), 1);
  EXPECT_EQ(live->scrollBar()->maximum(), form_settings().maxRows);
  EXPECT_EQ(live->upperMarker()->geometry(), QRect(485, 15, 16, 2));
  EXPECT_EQ(live->lowerMarker()->geometry(), QRect(485, 128, 16, 2));
  // Row nodes are reached through row(i) and rowPanel(i), so a walk over children finds none of
  // them.
  EXPECT_TRUE(live->children().empty());  // the rows are not children
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(live->rowPanel(i)->geometry(), QRect(0, 16 + 23 * i, 484, 23));
  auto* a1 = h.find<QLineEdit>("A.1");
  ASSERT_TRUE(a1);
  EXPECT_EQ(a1->parentWidget(), live->rowPanel(0));
  EXPECT_EQ(a1->pos(), QPoint(20, 0));
  // The LP label shows the row's occurrence number followed by its text after "#", so row index 3
  // shows "4.".
  EXPECT_EQ(live->rowPanel(3)->findChild<QLabel*>()->text(), "4.");
  // The events of the build: each row's elements in order.
  ASSERT_EQ(h.built.size(), 10u);
  EXPECT_EQ(h.built[2], (Event{A::created, "A.2"}));
  // controls: the scroll bar, the lower and upper markers, then each panel and its controls.
  auto controls = h.root->controls();
  // After the three list controls, each panel adds itself and its three controls.
  ASSERT_EQ(controls.size(), 3u + 5u * 4u);
  EXPECT_EQ(controls[0], live->scrollBar());
  EXPECT_EQ(controls[1], live->lowerMarker());
  EXPECT_EQ(controls[2], live->upperMarker());
  EXPECT_EQ(controls[3], live->rowPanel(0));
}

TEST(FormList, ScrollsOverMoreOccurrencesThanRows) {
  Host h;
  for (int i = 1; i <= 7; ++i) h.record.AddField("A." + std::to_string(i), "v" + std::to_string(i));
  my_formular form(0, 0);
  auto* list = form.add<my_list>(0, 0, 200, 72, 3, "#");
  list->add<my_lineedit>(0, 0, 100, "A.#");
  h.build(form);
  auto* live = dynamic_cast<ed_list*>(h.root->children().front().get());
  EXPECT_EQ(shown(live), (std::vector<std::string>{"A.1=v1", "A.2=v2", "A.3=v3"}));
  // At row 1 nothing lies above, while occurrences 4 to 7 lie below.
  EXPECT_FALSE(live->upperMarker()->isVisible());
  EXPECT_TRUE(live->lowerMarker()->isVisible());

  // A field being edited stores its value before its row is replaced.
  auto* a2 = h.find<QLineEdit>("A.2");
  a2->setFocus();
  a2->setText("edited");
  h.clearEvents();
  live->scrollBar()->setValue(3);
  flushDeletes();
  EXPECT_EQ(h.record.GetValue("A.2"), "edited");
  // The edited field's leave comes first, then one created for each field of each new row.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "A.2"}, {A::created, "A.3"}, {A::created, "A.4"},
                                          {A::created, "A.5"}}));
  EXPECT_EQ(shown(live), (std::vector<std::string>{"A.3=v3", "A.4=v4", "A.5=v5"}));
  // Focus ends on the scroll bar, not on any row.
  EXPECT_TRUE(live->scrollBar()->hasFocus());
  EXPECT_TRUE(live->upperMarker()->isVisible());
  EXPECT_TRUE(live->lowerMarker()->isVisible());

  // The lower marker jumps to the last filled row.
  click(live->lowerMarker());
  flushDeletes();
  // The highest filled occurrence, 7, becomes the first row, so rows 8 and 9 show empty.
  EXPECT_EQ(live->firstRow(), 7);
  EXPECT_EQ(shown(live), (std::vector<std::string>{"A.7=v7", "A.8=", "A.9="}));
  EXPECT_TRUE(live->upperMarker()->isVisible());
  EXPECT_FALSE(live->lowerMarker()->isVisible());

  // Typing into an empty row adds the occurrence; emptying a row's field stores the empty value.
  auto* a8 = h.find<QLineEdit>("A.8");
  a8->setFocus();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_N, Qt::NoModifier, "n");
  QApplication::sendEvent(a8, &key);
  EXPECT_EQ(h.record.GetValue("A.8"), "n");
  // highestRow follows the record, so typing into occurrence 8 moves it from 7 to 8.
  EXPECT_EQ(live->highestRow(), 8);
  h.find<QLineEdit>("A.7")->setFocus();
  h.find<QLineEdit>("A.7")->clear();
  EXPECT_EQ(h.record.GetValue("A.7"), "");
  // The emptied occurrence stays in the record as a field with the empty value.
  ASSERT_NE(h.record.FindField("A.7"), nullptr);

  // refresh and commit reach the row nodes; focus_first asks the first row.
  h.record.SetValue("A.9", "from host");
  h.root->refresh("A.9");
  EXPECT_EQ(h.find<QLineEdit>("A.9")->text(), "from host");
  // refresh reaches the row node that holds A.9 and moves focus there.
  EXPECT_TRUE(h.find<QLineEdit>("A.9")->hasFocus());
  h.find<QLineEdit>("A.9")->setText("committed");
  h.root->commit();
  EXPECT_EQ(h.record.GetValue("A.9"), "committed");
  EXPECT_TRUE(h.root->focus_first());
  // focus_first asks the first row, which now shows occurrence 7.
  EXPECT_TRUE(h.find<QLineEdit>("A.7")->hasFocus());
}

TEST(FormList, ScrollingStopsAtTheHighestRowAndNeverBelowOne) {
  MaxRows max(10);
  Host h;
  h.record.AddField("A.40", "far");
  my_formular form(0, 0);
  auto* list = form.add<my_list>(0, 0, 200, 72, 3, "#");
  list->add<my_lineedit>(0, 0, 100, "A.#");
  h.build(form);
  auto* live = dynamic_cast<ed_list*>(h.root->children().front().get());
  EXPECT_EQ(live->scrollBar()->maximum(), 10);
  // The marker would make 40 the first row, but firstRow is capped at the scroll bar's maximum of
  // 10.
  click(live->lowerMarker());  // row 40 lies beyond the last row the list scrolls to
  flushDeletes();
  EXPECT_EQ(live->firstRow(), 10);
  EXPECT_EQ(shown(live), (std::vector<std::string>{"A.10=", "A.11=", "A.12="}));
  // 0 lies below the bar's minimum of 1, and the list starts at occurrence 1.
  live->scrollBar()->setValue(0);
  flushDeletes();
  EXPECT_EQ(live->firstRow(), 1);
  EXPECT_EQ(shown(live), (std::vector<std::string>{"A.1=", "A.2=", "A.3="}));
}

TEST(FormList, ListInsideARowOfAnotherCarriesBothNumbers) {
  Host h;
  h.record.AddField("K.2.1", "x");
  my_formular form(0, 0);
  auto* outer = form.add<my_list>(0, 0, 300, 150, 2, "#");
  // The inner list numbers "@" by its own rows, while "#" keeps the outer row's number.
  auto* inner = outer->add<my_list>(0, 0, 200, 48, 2, "@");
  inner->add<my_lineedit>(0, 0, 100, "K.#.@");
  EXPECT_EQ(outer->names(""), (StringList{"K.*.*"}));
  h.build(form);
  // K.2.1 is the first inner row inside the second outer row.
  EXPECT_EQ(h.find<QLineEdit>("K.2.1")->text(), "x");
  EXPECT_NE(h.find<QLineEdit>("K.1.2"), nullptr);
}
