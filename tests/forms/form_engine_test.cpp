// The form engine core: settings and scaling, substitution, fonts, group edges and names, and
// the enter/leave rules of the toolkit layer.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_engine.h"
#include "forms/form_fields.h"

using namespace forms;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

struct ScaleGuard {
  FormSettingsOwner settings;
  explicit ScaleGuard(double s) { settings.values.scale = s; }
};

}  // namespace

TEST(FormEngine, ScalingRoundsHalvesToEven) {
  struct Row { double scale, v; int expected; };
  for (Row r : std::vector<Row>{{1.0, 20, 20}, {1.5, 1, 2}, {1.5, 3, 4}, {1.5, 5, 8},
                                {1.24, 10, 12}, {1.24, 30, 37}, {1.24, 20, 25}, {1.75, -11, -19},
                                {0.5, 5, 2}, {0.5, 7, 4}}) {
    ScaleGuard g(r.scale);
    EXPECT_EQ(scaled(r.v), r.expected) << r.scale << " x " << r.v;
  }
}

TEST(FormEngine, SubstitutesPairsInOrderWithCaseSignificant) {
  EXPECT_EQ(subst_pair("#", "12"), "#|12|");
  struct Row { const char* name; std::string subst; const char* expected; };
  for (const Row& r : std::vector<Row>{
           {"A.#", "", "A.#"},
           {"A.#", subst_pair("#", "3"), "A.3"},
           {"A.#.#", subst_pair("#", "3"), "A.3.3"},
           {"K.x", subst_pair("X", "1"), "K.x"},  // case counts
           {"N.@.#", subst_pair("#", "2") + subst_pair("@", "k#"), "N.k#.2"},  // pairs in order
           {"N.@", subst_pair("@", "@@"), "N.@@"},  // a replacement is not taken again
           {"A", subst_pair("", "x"), "A"},          // an empty from replaces nothing
           {"A.#", "#|", "A."},                      // an unfinished pair replaces by ""
           {"A.#", subst_pair("A", "B") + "#", "B.#"},  // a name without its "|" replaces nothing
       })
    EXPECT_EQ(substitute_names(r.name, r.subst), r.expected) << r.name << " " << r.subst;
}

TEST(FormEngine, FontDefinitionSetsNameScaledHeightAndStyle) {
  ScaleGuard g(1.5);
  QFont f("Arial");
  f.setPixelSize(7);
  f.setItalic(true);
  apply_font_definition(f, "Courier New/-14/B");
  EXPECT_EQ(f.family(), "Courier New");
  EXPECT_EQ(f.pixelSize(), 21);
  EXPECT_TRUE(f.bold());

  QFont g2("Arial");
  g2.setPixelSize(7);
  g2.setBold(true);
  apply_font_definition(g2, "//");  // empty name and height leave them; no B gives regular
  EXPECT_EQ(g2.family(), "Arial");
  EXPECT_EQ(g2.pixelSize(), 7);
  EXPECT_FALSE(g2.bold());
  apply_font_definition(g2, "Times");
  EXPECT_EQ(g2.family(), "Times");
  EXPECT_FALSE(g2.bold());
}

TEST(FormEngine, GroupEdgesAddScaledOffsetsAndNamesDropCaseDuplicates) {
  ScaleGuard g(1.5);
  my_formular root(0, 0);
  EXPECT_EQ(root.right(), 0);
  auto* group = root.add<my_formular>(10, 20);
  EXPECT_EQ(group->right(), 10);  // an empty group reports its unscaled position
  group->add<my_lineedit>(4, 6, 100, "a");
  group->add<my_label>(300, 300, "far away");  // labels report their position only
  root.add<my_lineedit>(0, 100, 10, "A");
  root.add<my_text>(0, 0, 10, 10, "t.#");
  // the field: S(104) = 156, plus S(10) = 15 of the group; the label S(300) + 15 = 465
  EXPECT_EQ(group->right(), 465);
  EXPECT_EQ(root.right(), 465);
  EXPECT_EQ(root.children[1]->bottom(), scaled(120));
  EXPECT_EQ(root.names(subst_pair("#", "1")), (StringList{"a", "t.1"}));
}

TEST(FormEngine, FieldTypingStoresAndReportsEachEventOnceInOrder) {
  Host h;
  h.record.AddField("a", "old");
  h.record.AddField("b", "");
  my_formular form(0, 0);
  form.add<my_label>(0, 0, "Tytu&l");
  form.add<my_lineedit>(10, 20, 100, "a");
  form.add<my_lineedit>(10, 50, 100, "b");
  h.build(form);
  // Building asks nothing but action 0, and setting the text sends no change.
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "a", ""}, {A::created, "b", ""}}));
  auto* a = h.find<QLineEdit>("a");
  auto* b = h.find<QLineEdit>("b");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->text(), "old");
  EXPECT_TRUE(a->font().bold());
  EXPECT_EQ(h.window.findChild<QLabel*>()->text(), "Tytu&l");
  ASSERT_TRUE(h.root->focus_first());
  EXPECT_TRUE(a->hasFocus());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::created, "a"}, {A::created, "b"}, {A::enter, "a"}}));
  h.clearEvents();
  a->selectAll();
  QKeyEvent key(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
  QApplication::sendEvent(a, &key);
  EXPECT_EQ(h.record.GetValue("a"), "x");
  b->setFocus();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "a"}, {A::leave, "a"}, {A::enter, "b"}}));
  EXPECT_EQ(h.events[0].value, "x");  // stored before the host hears of it

  // A refresh with a different value sends change (and moves the focus); the same text sends none.
  h.clearEvents();
  h.record.SetValue("a", "new");
  h.root->refresh("a");
  EXPECT_EQ(a->text(), "new");
  EXPECT_TRUE(a->hasFocus());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::change, "a"}, {A::leave, "b"}, {A::enter, "a"}}));
  h.clearEvents();
  h.root->refresh("a");
  EXPECT_TRUE(h.events.empty());

  // commit runs the leave handling of the focused field only.
  a->setText("typed");
  h.clearEvents();
  h.record.AddError("bad", "a");
  h.root->commit();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "a"}}));
  EXPECT_EQ(h.record.GetValue("a"), "typed");
  EXPECT_TRUE(h.record.errors.empty());
}

TEST(FormEngine, OtherWindowsPopupsAndMessageBoxesAreNotEnterOrLeave) {
  Host h;
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "a");
  form.add<my_lineedit>(0, 30, 100, "b");
  h.build(form);
  auto* a = h.find<QLineEdit>("a");
  a->setFocus();
  h.clearEvents();

  QWidget other;
  other.setObjectName("other");
  auto* otherEdit = new QLineEdit(&other);
  other.show();
  other.activateWindow();
  ASSERT_TRUE(form_test::waitFor([&] { return QApplication::activeWindow() == &other; }));
  otherEdit->setFocus();
  h.window.activateWindow();
  ASSERT_TRUE(form_test::waitFor([&] { return QApplication::activeWindow() == &h.window; }));
  EXPECT_TRUE(a->hasFocus());

  QMenu menu(a);
  menu.addAction("x");
  menu.popup(a->mapToGlobal(QPoint(0, 0)));
  ASSERT_TRUE(form_test::waitFor([&] { return menu.isVisible(); }));
  menu.close();
  ASSERT_TRUE(form_test::waitFor([&] { return QApplication::activeWindow() == &h.window; }));
  EXPECT_TRUE(a->hasFocus());
  EXPECT_TRUE(h.events.empty());

  // A leave handler that shows another window runs once; the focus coming back is no enter.
  h.onEvent = [&](unsigned char action, const std::string& name) {
    if (action != A::leave) return;
    other.activateWindow();
    form_test::waitFor([&] { return QApplication::activeWindow() == &other; });
    h.window.activateWindow();
    form_test::waitFor([&] { return QApplication::activeWindow() == &h.window; });
  };
  h.find<QLineEdit>("b")->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "a"}, {A::enter, "b"}}));

  // A plain panel taking the focus runs the field's leave.
  h.onEvent = nullptr;
  h.clearEvents();
  h.window.setFocus();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "b"}}));
}

TEST(FormEngine, ReadOnlyFieldIsGreyAndSkippedUntilItsFlagClears) {
  Host h;
  h.record.AddField("r", "v", 1);
  h.record.AddField("w", "");
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "r");
  form.add<my_lineedit>(0, 30, 100, "w");
  h.build(form);
  auto* r = h.find<QLineEdit>("r");
  EXPECT_TRUE(r->isReadOnly());
  EXPECT_EQ(r->palette().color(QPalette::Base), QColor(0xE0, 0xE0, 0xE0));
  ASSERT_TRUE(h.root->focus_first());
  EXPECT_TRUE(h.find<QLineEdit>("w")->hasFocus());
  h.clearEvents();
  // Leaving a read-only field stores nothing and sends no leave.
  r->setFocus();
  h.find<QLineEdit>("w")->setFocus();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "w"}, {A::enter, "r"}, {A::enter, "w"}}));

  h.record.SetFlag("r", 0);
  h.root->refresh("r");
  EXPECT_FALSE(r->isReadOnly());
  EXPECT_EQ(r->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_TRUE(r->hasFocus());
}

TEST(FormEngine, FieldIsPlacedByTheScaleAndItsLimitOnlyStopsTyping) {
  ScaleGuard g(1.24);
  Host h;
  h.record.AddField("f", "abcdef");
  my_formular form(0, 0);
  auto* field = form.add<my_lineedit>(10, 30, 100, "f");
  field->limit = 4;
  h.build(form);
  auto* f = h.find<QLineEdit>("f");
  EXPECT_EQ(f->geometry(), QRect(12, 37, 124, 25));
  EXPECT_EQ(f->text(), "abcdef");  // a longer value is shown whole
  f->setFocus();
  f->end(false);
  QKeyEvent key(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
  QApplication::sendEvent(f, &key);
  EXPECT_EQ(f->text(), "abcdef");
  f->setText("");
  QApplication::sendEvent(f, &key);
  for (int i = 0; i < 5; ++i) QApplication::sendEvent(f, &key);
  EXPECT_EQ(f->text(), "gggg");
  EXPECT_EQ(h.record.GetValue("f"), "gggg");
}

TEST(FormEngine, DestroyRemovesEveryControlAndTheDescriptionBuildsAgain) {
  Host h;
  my_formular form(0, 0);
  auto* group = form.add<my_formular>(5, 5);
  group->add<my_lineedit>(0, 0, 100, "a");
  group->add<my_label>(0, 30, "L");
  h.build(form);
  auto controls = h.root->controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0]->pos(), QPoint(5, 5));
  QPointer<QWidget> edit = controls[0];
  h.root.reset();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(edit.isNull());
  h.build(form);
  EXPECT_EQ(h.root->controls().size(), 2u);
}
