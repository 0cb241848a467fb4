// TABS, FORM and DYNAMIC: pages that keep their values, a sub-form in its own modal window, and
// sub-forms rebuilt from a control variable through a queued call.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "form_test_host.h"
#include "forms/form_containers.h"
#include "forms/form_fields.h"
#include "forms/form_pictures.h"
#include "platform/window_thread.h"
#include "platform/codepage.h"

using namespace forms;
using namespace platform::literals;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// Sets the form settings' picture folder to the source tree's bitmaps when the object is made, so
// sub-forms naming a glyph file can load it; tests building a my_form create one first.
struct PictureFolder {
  FormSettingsOwner settings;
  PictureFolder() { settings.values.pictureFolder = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/"; }
};

// Delivers every pending deferred delete now, so a QPointer checked right after a reset already
// reads null.
void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// Sends one key press per character. Every event carries the same key code; only the event text
// holds the character, and that text is what the line edit inserts.
void typeInto(QWidget* w, const QString& text) {
  for (QChar c : text) {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(c));
    QApplication::sendEvent(w, &key);
  }
}

// Runs the queued calls (the deferred rebuilds) and the deletes they leave.
void settle() {
  // Five rounds let queued calls posted by earlier queued calls run as well; the deferred deletes
  // those rebuilds leave are flushed afterwards.
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  flushDeletes();
}

}  // namespace

TEST(FormTabs, PagesKeepTheirValuesAndShowingOneFocusesItsFirstField) {
  Host h;
  h.record.AddField("p1", "one");
  my_formular form(0, 0);
  // The page control's edges are position plus size: 10 + 300 = 310 and 10 + 200 = 210.
  auto* tabs = form.add<my_tabs>(10, 10, 300, 200);
  my_formular* first = tabs->AddPage("Opis");
  my_formular* second = tabs->AddPage("Egzemplarze");
  first->add<my_lineedit>(10, 10, 100, "p1");
  second->add<my_lineedit>(10, 10, 100, "p2r");
  second->add<my_lineedit>(10, 40, 100, "p2");
  // Flag 1 marks p2r read-only. It is added after the description but before the build, so the
  // built field picks it up.
  h.record.AddField("p2r", "ro", 1);
  EXPECT_EQ(tabs->right(), 310);
  EXPECT_EQ(tabs->bottom(), 210);
  // Field names come in declaration order across all pages, first page first.
  EXPECT_EQ(form.names(""), (StringList{"p1", "p2r", "p2"}));
  h.build(form);
  auto* pages = h.find<QTabWidget>("TABS");
  ASSERT_TRUE(pages);
  EXPECT_EQ(pages->count(), 2);
  EXPECT_EQ(pages->tabText(1), "Egzemplarze");
  EXPECT_EQ(pages->tabPosition(), QTabWidget::East);
  EXPECT_EQ(pages->font().family(), "Times New Roman");
  EXPECT_EQ(pages->geometry(), QRect(10, 10, 300, 200));
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "p1"}, {A::created, "p2r"}, {A::created, "p2"}}));
  // The root holds one child per page; the second page's child finds nothing to focus while it is
  // not the current page.
  ASSERT_EQ(h.root->children().size(), 2u);
  EXPECT_FALSE(h.root->children()[1]->focus_first());  // not the active page

  auto* p1 = h.find<QLineEdit>("p1");
  auto* p2 = h.find<QLineEdit>("p2");
  ASSERT_TRUE(h.root->focus_first());
  EXPECT_TRUE(p1->hasFocus());
  // setText sends no change event, yet the leave on switching pages still stores the text in the
  // record.
  p1->setText("first page");
  h.clearEvents();
  // Showing a page focuses its first writable field, so this produces leave p1 then enter p2.
  pages->setCurrentIndex(1);
  EXPECT_TRUE(p2->hasFocus());  // the read-only field is passed over
  typeInto(p2, "x");
  pages->setCurrentIndex(0);
  EXPECT_TRUE(p1->hasFocus());
  EXPECT_EQ(p1->text(), "first page");
  EXPECT_EQ(p2->text(), "x");
  EXPECT_EQ(h.record.GetValue("p1"), "first page");
  EXPECT_EQ(h.record.GetValue("p2"), "x");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "p1"}, {A::enter, "p2"}, {A::change, "p2"},
                                          {A::leave, "p2"}, {A::enter, "p1"}}));
  // controls: each page's elements, sheet and scroll box; the page control with the first page.
  const auto controls = h.root->children()[0]->controls();
  // The page control is the last control, after every page's own elements.
  EXPECT_EQ(controls.back(), pages);

  // Resetting the root and flushing deferred deletes must also destroy the tab widget.
  QPointer<QTabWidget> gone = pages;
  h.root.reset();
  flushDeletes();
  EXPECT_TRUE(gone.isNull());
}

TEST(FormForm, WindowEditsItsPartOfTheRecordAndCloses) {
  PictureFolder folder;
  Host h;
  // x.3 is what x.# becomes once the build below substitutes 3 for #.
  h.record.AddField("x.3", "before");
  my_formular form(0, 0);
  form.add<my_lineedit>(40, 0, 100, "f");
  // The empty picture name selects the default 16x16 glyph.
  auto* sub = form.add<my_form>(10, 10, 30, 40, "d.#", "Szczegóły"_cp, "");
  sub->add<my_label>(0, 0, "Uwagi");
  sub->add<my_lineedit>(0, 20, 150, "x.#");
  EXPECT_EQ(sub->glyph.size(), QSize(16, 16));  // the default glyph
  // The edges follow the 20x20 button, not the 30x40 arguments: 10 + 20 = 30 on both axes. Neither
  // the label nor the sub-form's own variable d.# appears among the names.
  EXPECT_EQ(sub->right(), 30);
  EXPECT_EQ(sub->bottom(), 30);
  EXPECT_EQ(form.names(""), (StringList{"f", "x.#"}));
  // A picture file that cannot be found throws, and nothing is added, so the form still has two
  // children.
  EXPECT_THROW(form.add<my_form>(0, 0, 0, 0, "e", "E", "brak.bmp"), form_picture_error);
  EXPECT_EQ(form.children.size(), 2u);

  // Built by hand instead of with h.build so that the substitution pair "#" to "3" can be passed.
  h.root = std::make_unique<my_editor>(&h.window, &h.record, &Host::callback, &h);
  form.build(h.root.get(), 0, 0, subst_pair("#", "3"));
  h.window.show();
  h.window.activateWindow();
  ASSERT_TRUE(form_test::waitFor([&] { return QApplication::activeWindow() == &h.window; }));
  auto* button = h.find<QToolButton>("d.3");
  ASSERT_TRUE(button);
  EXPECT_EQ(button->geometry(), QRect(10, 10, 20, 20));
  // The sub-form's live element is the root's second child, after the field f.
  auto* live = dynamic_cast<ed_form*>(h.root->children()[1].get());
  ASSERT_TRUE(live);
  EXPECT_EQ(h.events.front(), (Event{A::created, "f"}));
  EXPECT_EQ(h.events[1], (Event{A::created, "d.3"}));

  auto* f = h.find<QLineEdit>("f");
  f->setFocus();
  h.clearEvents();
  bool shown = false;
  // The callback runs once the modal window shows. button->click() returns only after that window
  // closes, so the checks below the click see the finished edit.
  zuva_test::whenModalShown([&](QWidget* w) {
    shown = true;
    EXPECT_EQ(w->windowTitle(), QString::fromUtf8("Szczegóły"));
    EXPECT_EQ(w->pos(), button->mapToGlobal(QPoint(0, 0)) + QPoint(20, 30));
    auto* x = w->findChild<QLineEdit*>("x.3");
    ASSERT_TRUE(x);
    EXPECT_EQ(x->text(), "before");
    EXPECT_EQ(static_cast<FormWindow*>(w)->panel()->size(), QSize(154, 44));
    form_test::waitFor([&] { return x->hasFocus(); });
    x->selectAll();
    typeInto(x, "after");
    // Closing the window stores the typed value and ends the modal loop begun by the click.
    w->close();
  });
  button->click();
  ASSERT_TRUE(shown);
  // After closing, the element is no longer open and holds no window form. The hidden window
  // itself is kept.
  EXPECT_FALSE(live->isOpen());
  EXPECT_EQ(live->windowForm(), nullptr);
  EXPECT_EQ(h.record.GetValue("x.3"), "after");
  ASSERT_GE(h.events.size(), 4u);
  // The order is leave f, command d.3, then the window's own create, enter, and the leave that
  // carries "after", and finally leave d.3.
  EXPECT_EQ(h.events[0], (Event{A::leave, "f"}));
  EXPECT_EQ(h.events[1], (Event{A::command, "d.3"}));
  EXPECT_EQ(h.events[2], (Event{A::created, "x.3"}));
  EXPECT_EQ(h.events[3], (Event{A::enter, "x.3"}));
  EXPECT_EQ(h.events[h.events.size() - 2], (Event{A::leave, "x.3"}));
  EXPECT_EQ(h.events.back(), (Event{A::leave, "d.3"}));
  EXPECT_EQ(h.events[h.events.size() - 2].value, "after");
  ASSERT_NE(live->window(), nullptr);  // kept for the next opening
  EXPECT_FALSE(live->window()->isVisible());
}

TEST(FormForm, RefreshingItsVariableOpensTheWindowAndFromInsideClosesIt) {
  PictureFolder folder;
  Host h;
  my_formular form(0, 0);
  auto* sub = form.add<my_form>(0, 0, 0, 0, "d", "Okno", "szczegol.bmp");
  sub->add<my_lineedit>(0, 0, 100, "x");
  h.build(form);
  // A script answering the window's field change closes the window by refreshing the variable.
  h.onEvent = [&](unsigned char action, const std::string& name) {
    // Refreshing d from inside the window's change handler closes the open window.
    if (action == A::change && name == "x") h.root->refresh("d");
  };
  zuva_test::whenModalShown([&](QWidget* w) {
    auto* x = w->findChild<QLineEdit*>("x");
    form_test::waitFor([&] { return x->hasFocus(); });
    typeInto(x, "z");
  });
  h.clearEvents();
  // Refreshing the sub-form's variable opens its window and returns only once the window has
  // closed, so the full event list is ready here.
  h.root->refresh("d");
  EXPECT_EQ(h.events, (std::vector<Event>{{A::command, "d"}, {A::created, "x"}, {A::enter, "x"},
                                          {A::change, "x"}, {A::leave, "x"}, {A::leave, "d"}}));
  EXPECT_EQ(h.record.GetValue("x"), "z");
}

TEST(FormForm, DestroyingTheFormWhileItsWindowIsOpenEndsTheWindow) {
  PictureFolder folder;
  Host h;
  my_formular form(0, 0);
  auto* sub = form.add<my_form>(0, 0, 0, 0, "d", "Okno", "");
  sub->add<my_lineedit>(0, 0, 100, "x");
  h.build(form);
  std::size_t before = 0;
  zuva_test::whenModalShown([&](QWidget*) {
    before = h.events.size();
    // Destroying the root while its modal window is showing ends the window without any further
    // events.
    h.root.reset();
  });
  h.clearEvents();
  h.find<QToolButton>("d")->click();
  flushDeletes();
  EXPECT_EQ(h.root, nullptr);
  // The button's command is still recorded as the first event.
  EXPECT_EQ(h.events.size(), before);  // nothing after the form went, not even the leave of d
  EXPECT_EQ(h.events[0], (Event{A::command, "d"}));
}

namespace {

// DYNAMIC D of key placeholder "@": case N holds the field n.@, case M the field m.@.
struct DynamicForm {
  my_formular form{0, 0};
  my_dynamic* dynamic;
  // Each instance builds its own description, so several can coexist with different control
  // variables and y positions.
  DynamicForm(const std::string& variable = "D", int y = 0) {
    dynamic = form.add<my_dynamic>(0, y, 300, 100, variable, "@");
    // AddCase returns the case's sub-form description, and the field goes into it.
    dynamic->AddCase("N")->add<my_lineedit>(0, 0, 100, "n.@");
    auto* m = dynamic->AddCase("M");
    m->add<my_label>(0, 0, "M:");
    m->add<my_lineedit>(20, 0, 100, "m.@");
  }
};

// Yields null when the i-th root child is not a dynamic element.
ed_dynamic* liveDynamic(const Host& h, std::size_t i = 0) {
  return dynamic_cast<ed_dynamic*>(h.root->children()[i].get());
}

}  // namespace

TEST(FormDynamic, BuildsTheSubFormsTheControlVariableAsksFor) {
  PictureFolder folder;
  Host h;
  // Entries are three |-terminated parts. The first names the case and the second is the key
  // substituted for @. Entries naming no defined case, such as X here, are left out.
  h.record.AddField("D", "N|1|U|X|9|U|N|2|U|");  // case X is not defined
  h.record.AddField("n.2", "two");
  DynamicForm d;
  // The right edge is 5 past x + width (305), while the bottom is y + height (100).
  EXPECT_EQ(d.dynamic->right(), 305);
  EXPECT_EQ(d.dynamic->bottom(), 100);
  EXPECT_EQ(d.form.names(""), (StringList{"n.@", "m.@"}));
  h.build(d.form);
  ed_dynamic* live = liveDynamic(h);
  ASSERT_TRUE(live);
  // Each built entry is listed with its end position. Two N entries with flag U end at 23 and 46,
  // so n.2 sits at y 23.
  EXPECT_EQ(live->layoutText(), "N|1|U|23|N|2|U|46|");
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "D"}, {A::created, "n.1"}, {A::created, "n.2"}}));
  EXPECT_EQ(h.find<QLineEdit>("n.2")->text(), "two");
  EXPECT_EQ(h.find<QLineEdit>("n.2")->pos(), QPoint(0, 23));
  // Each entry with flag U has a remove button.
  auto buttons = live->removeButtons();
  ASSERT_EQ(buttons.size(), 2u);
  // Each remove button sits at x 260, 2 below its entry's top: 0 + 2 and 23 + 2.
  EXPECT_EQ(buttons[0]->geometry(), QRect(260, 2, 20, 20));
  EXPECT_EQ(buttons[1]->geometry(), QRect(260, 25, 20, 20));
  EXPECT_FALSE(buttons[0]->icon().isNull());
  EXPECT_EQ(live->box()->pos(), QPoint(0, 0));
  EXPECT_EQ(live->box()->viewport()->size(), QSize(300, 100));

  // A remove button sends its command; what follows is the host's.
  h.clearEvents();
  // The click moves the focus to the scroll box first, which runs n.1's leave. The command then
  // follows, named from HELP, the variable, the case and the key.
  buttons[1]->click();
  EXPECT_TRUE(live->box()->hasFocus());  // the field being edited has left first
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "n.1"}, {A::command, "HELP.D.N.2"}}));
}

TEST(FormDynamic, RefreshRebuildsFromTheFirstChangedEntryAfterTheEvent) {
  PictureFolder folder;
  Host h;
  h.record.AddField("D", "N|1|U|N|2|U|");
  DynamicForm d;
  h.build(d.form);
  ed_dynamic* live = liveDynamic(h);
  // These are kept to show that the unchanged first entry is reused, not rebuilt.
  my_editor* kept = live->subforms()[0];
  dyn_speed* keptButton = live->removeButtons()[0];
  QPointer<dyn_speed> removed = live->removeButtons()[1];

  // The first entry stays the same and the second becomes case M, key 5, with an empty flag.
  h.record.SetValue("D", "N|1|U|M|5||");
  h.clearEvents();
  h.root->refresh("D");
  EXPECT_EQ(live->layoutText(), "N|1|U|23|N|2|U|46|");  // not yet: the rebuild is queued
  settle();
  // With no flag there is no remove button and the entry is 21 high (44 - 23). Only the changed
  // second entry was rebuilt, and its old button was deleted.
  EXPECT_EQ(live->layoutText(), "N|1|U|23|M|5||44|");
  EXPECT_EQ(live->subforms()[0], kept);
  ASSERT_EQ(live->removeButtons().size(), 1u);
  EXPECT_EQ(live->removeButtons()[0], keptButton);
  EXPECT_TRUE(removed.isNull());
  auto* m5 = h.find<QLineEdit>("m.5");
  ASSERT_TRUE(m5);
  // The label offset of 20 within case M plus the entry's top of 23.
  EXPECT_EQ(m5->pos(), QPoint(20, 23));
  // The rebuilt first field takes the focus, which yields leave n.1 and enter m.5.
  EXPECT_TRUE(m5->hasFocus());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "n.1"}, {A::created, "m.5"}, {A::enter, "m.5"}}));

  // A remove button whose command changes and refreshes the variable is removed afterwards.
  h.onEvent = [&](unsigned char action, const std::string& name) {
    // The command changes and refreshes the variable while the button's own click is still
    // running. The button is removed only in the later settle.
    if (action == A::command && name == "HELP.D.N.1") {
      h.record.SetValue("D", "M|5||");
      h.root->refresh("D");
    }
  };
  keptButton->click();
  settle();
  EXPECT_EQ(live->layoutText(), "M|5||21|");
  EXPECT_TRUE(live->removeButtons().empty());
  EXPECT_EQ(h.find<QLineEdit>("n.1"), nullptr);
}

// The rebuild is queued, then its form is destroyed; when the queued call runs it records nothing.
TEST(FormDynamic, RebuildQueuedForAFreedFormDoesNothing) {
  Host h;
  h.record.AddField("D", "N|1||");
  DynamicForm d;
  h.build(d.form);
  h.record.SetValue("D", "N|1||N|2||");
  h.root->refresh("D");
  h.root.reset();
  h.clearEvents();
  settle();
  EXPECT_TRUE(h.events.empty());
}

TEST(FormDynamic, RebuildsNeverRunInsideOneAnotherInANestedEventLoop) {
  Host h;
  h.record.AddField("D", "");
  h.record.AddField("E", "");
  my_formular form(0, 0);
  DynamicForm d("D");
  DynamicForm e("E");
  // Both descriptions under one root: move their DYNAMICs into one form.
  form.children.push_back(std::move(d.form.children.front()));
  form.children.push_back(std::move(e.form.children.front()));
  e.dynamic->y = 150;
  h.build(form);

  // While D's rebuild makes its first field, the host runs a nested event loop (as a message box
  // does) in which E's rebuild comes due.
  bool nested = false;
  h.onEvent = [&](unsigned char action, const std::string& name) {
    // This acts only once, when D's rebuild creates n.1.
    if (action != A::created || name != "n.1" || nested) return;
    nested = true;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    // The nested loop runs posted events, E's queued rebuild among them, and that rebuild must
    // wait.
    loop.exec();
  };
  h.record.SetValue("D", "N|1||N|2||");
  h.record.SetValue("E", "M|7||");
  h.clearEvents();
  h.root->refresh("D");
  h.root->refresh("E");
  settle();
  ASSERT_TRUE(nested);
  std::vector<std::string> created;
  for (const Event& ev : h.events)
    if (ev.action == A::created) created.push_back(ev.name);
  // m.7 comes after both of D's fields, so E's rebuild ran only after D's had finished.
  EXPECT_EQ(created, (std::vector<std::string>{"n.1", "n.2", "m.7"}));
  EXPECT_EQ(liveDynamic(h, 0)->layoutText(), "N|1||21|N|2||42|");
  EXPECT_EQ(liveDynamic(h, 1)->layoutText(), "M|7||21|");
}

TEST(FormDynamic, WaitingRebuildsGoOnWhenTheFirstWaitingOnesFormIsDestroyed) {
  // Three hosts give three separate roots, so one form can be destroyed while the others live on.
  Host h, h2, h3;
  h.record.AddField("D", "");
  h2.record.AddField("E", "");
  h3.record.AddField("F", "");
  DynamicForm d("D"), e("E"), f("F");
  h.build(d.form);
  h2.build(e.form);
  h3.build(f.form);

  // D's rebuild runs a nested event loop in which E's and F's rebuilds come due and wait; before
  // D's rebuild ends, E's form is destroyed by work queued ahead of the hand-over.
  bool nested = false;
  h.onEvent = [&](unsigned char action, const std::string& name) {
    if (action != A::created || name != "n.1" || nested) return;
    nested = true;
    h2.record.SetValue("E", "M|5||");
    h2.root->refresh("E");
    h3.record.SetValue("F", "M|7||");
    h3.root->refresh("F");
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    // Posted while D's rebuild is still running, so E's root is gone before the waiting rebuilds
    // are handed on.
    platform::runQueued(qApp, [&] { h2.root.reset(); });
  };
  h.record.SetValue("D", "N|1||");
  h.root->refresh("D");
  settle();
  ASSERT_TRUE(nested);
  EXPECT_EQ(h2.root, nullptr);
  // F's waiting rebuild still ran even though E's, waiting ahead of it, lost its form.
  EXPECT_EQ(liveDynamic(h3)->layoutText(), "M|7||21|");
}
