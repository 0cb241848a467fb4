// BUTTON, SPEED and MENU elements: pictures loaded at construction, the leave of the field being
// edited before a command, and the menu built from its definition.
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include "form_test_host.h"
#include "forms/form_command.h"
#include "forms/form_fields.h"
#include "forms/form_pictures.h"

using namespace forms;
using form_test::Event;
using form_test::Host;
namespace A = forms::form_action;

namespace {

// The shipped bitmaps are the picture folder of these tests.
struct PictureFolder {
  // Checks the BUTTON, SPEED and MENU elements. Their pictures are loaded when the element is
  // constructed, and a missing file throws form_picture_error without adding the element. A
  // command first sends the leave of the field being edited, then the command, then the element's
  // own leave. The menu tests compare the popup built from a "action|caption|" definition against
  // the string from describe. PictureFolder points the picture folder at the bitmaps in the source
  // tree for as long as it lives.
  FormSettingsOwner settings;
  // The folder ends in "/" because the error text joins the folder and the file name directly.
  PictureFolder() { settings.values.pictureFolder = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/"; }
};

// Captions of a menu, a submenu as "caption[...]".
std::string describe(const QMenu* menu) {
  std::string out;
  for (QAction* a : menu->actions()) {
    if (!out.empty()) out += ",";
    out += a->text().toStdString();
    if (a->menu()) out += "[" + describe(a->menu()) + "]";
    // A submenu is written as "caption[...]" and an item's action follows "=", giving for example
    // "Open=a1,More[Two=a2],Three=a3.3".
    if (auto* item = qobject_cast<ed_item*>(a)) out += "=" + item->action();
  }
  return out;
}

}  // namespace

TEST(FormCommand, ButtonSendsCommandThenLeaveAfterTheFieldsLeave) {
  Host h;
  h.record.AddField("off", "", 1);
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "f");
  auto* desc = form.add<my_button>(0, 30, 80, 25, "ok.#", "Zapisz");
  form.add<my_button>(100, 30, 80, 25, "off", "Nie");
  // Buttons contribute no field names. The bottom is y 30 plus a height of 25.
  EXPECT_TRUE(desc->names("").empty());
  EXPECT_EQ(desc->bottom(), 55);
  h.build(form);
  auto* ok = h.find<QPushButton>("ok.#");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->text(), "Zapisz");
  EXPECT_EQ(ok->size(), QSize(80, 25));
  EXPECT_FALSE(h.find<QPushButton>("off")->isEnabled());
  EXPECT_EQ(h.built, (std::vector<Event>{{A::created, "f"}, {A::created, "ok.#"},
                                         {A::created, "off"}}));

  auto* f = h.find<QLineEdit>("f");
  f->setFocus();
  f->setText("typed");
  h.clearEvents();
  ok->click();
  EXPECT_TRUE(ok->hasFocus());
  // The field's leave comes before the command, so the typed text is already stored when the
  // command runs.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::command, "ok.#"}, {A::leave, "ok.#"}}));
  // The command event carries an empty value.
  EXPECT_EQ(h.events[1].value, "");
  EXPECT_EQ(h.record.GetValue("f"), "typed");
}

TEST(FormCommand, SpeedLoadsItsGlyphAndGivesTheFocusToItsParent) {
  PictureFolder folder;
  Host h;
  my_formular form(0, 0);
  form.add<my_lineedit>(0, 0, 100, "f");
  auto* desc = form.add<my_speed>(110, 0, 20, 20, "look", "usun.bmp");
  EXPECT_EQ(desc->glyph.size(), QSize(16, 16));
  // A file that cannot be loaded fails the construction and leaves the parent as it was.
  EXPECT_THROW(form.add<my_speed>(0, 0, 20, 20, "x", "missing.bmp"), form_picture_error);
  try {
    form.add<my_speed>(0, 0, 20, 20, "x", "missing.bmp");
  } catch (const form_picture_error& e) {
    EXPECT_EQ(std::string(e.what()), "Brak pliku " + form_settings().pictureFolder + "missing.bmp");
  }
  // Both failed adds left the form with only its first two children.
  EXPECT_EQ(form.children.size(), 2u);

  h.build(form);
  auto* look = h.find<QToolButton>("look");
  ASSERT_TRUE(look);
  EXPECT_FALSE(look->icon().isNull());
  auto* f = h.find<QLineEdit>("f");
  ASSERT_TRUE(h.root->focus_first());
  QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  QApplication::sendEvent(f, &key);
  h.clearEvents();
  look->click();
  // After the click the window holds the focus, not the speed button.
  EXPECT_TRUE(h.window.hasFocus());
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::command, "look"}, {A::leave, "look"}}));
  // The field's leave carries the text typed into it.
  EXPECT_EQ(h.events[0].value, "a");
}

TEST(FormCommand, CommandThatDestroysTheFormSendsNoLeave) {
  Host h;
  my_formular form(0, 0);
  form.add<my_button>(0, 0, 80, 25, "close", "Zamknij");
  h.build(form);
  h.onEvent = [&](unsigned char action, const std::string&) {
    if (action == A::command) h.root.reset();
  };
  h.find<QPushButton>("close")->click();
  // Resetting the root inside the command handler means no leave event follows the command.
  EXPECT_EQ(h.events.back(), (Event{A::command, "close"}));
}

TEST(FormMenu, DefinitionMakesItemsAndSubmenusWithRowActions) {
  Host h;
  my_formular form(0, 0);
  // An entry with an empty action and a caption, "More", opens a submenu. An entry with both empty
  // closes the current level. The top level's close ends the definition, so "after|Never|" is
  // never read.
  auto* desc = form.add<my_menu>("a1|Open||More|a2|Two|||a3.#|Three|||after|Never|", "Menu", 10, 10);
  EXPECT_EQ(desc->right(), 10);
  // Without a picture the element has no width; its bottom is 10 + 20.
  EXPECT_EQ(desc->bottom(), 30);
  EXPECT_TRUE(desc->names("").empty());
  form.add<my_lineedit>(0, 40, 100, "f");
  h.root = std::make_unique<my_editor>(&h.window, &h.record, &Host::callback, &h);
  // The substitution turns "a3.#" into the action "a3.3".
  form.build(h.root.get(), 0, 0, subst_pair("#", "3"));
  EXPECT_EQ(h.events, (std::vector<Event>{{A::created, "f"}}));  // MENU sends no 0
  h.window.show();
  h.window.activateWindow();
  // The window must be active before the popup can be opened and checked.
  ASSERT_TRUE(form_test::waitFor([&] { return QApplication::activeWindow() == &h.window; }));

  auto* holder = h.find<MenuHolder>("MENU");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->text(), "Menu");
  EXPECT_TRUE(holder->font().underline());
  EXPECT_TRUE(holder->font().bold());
  EXPECT_EQ(holder->cursor().shape(), Qt::PointingHandCursor);
  // An empty caption closes a level; the top level's end ends the menu.
  EXPECT_EQ(describe(holder->popup()), "Open=a1,More[Two=a2],Three=a3.3");

  auto* f = h.find<QLineEdit>("f");
  f->setFocus();
  h.clearEvents();
  // Any mouse button on the caption opens the menu after the field's leave.
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), holder->mapToGlobal(QPointF(2, 2)),
                    Qt::RightButton, Qt::RightButton, Qt::NoModifier);
  QApplication::sendEvent(holder, &press);
  ASSERT_TRUE(form_test::waitFor([&] { return holder->popup()->isVisible(); }));
  // Index 2 of the top level is "Three", because the submenu "More" takes one slot.
  holder->popup()->actions()[2]->trigger();
  holder->popup()->close();
  EXPECT_EQ(h.events, (std::vector<Event>{{A::leave, "f"}, {A::command, "a3.3"}}));
}

TEST(FormMenu, PictureMenuLoadsItsPictureAtConstruction) {
  PictureFolder folder;
  my_formular form(0, 0);
  EXPECT_THROW(form.add<my_menu>("a|A|", "nothing.bmp", 0, 0, 20, 20),
               form_picture_error);
  EXPECT_TRUE(form.children.empty());
  auto* desc = form.add<my_menu>("a|A|", "SZCZEGOL.BMP", 5, 5, 20, 20);
  EXPECT_EQ(desc->picture.size(), QSize(16, 16));
  EXPECT_EQ(desc->right(), 25);
  // The picture menu takes the size given, so right and bottom are 5 + 20.
  EXPECT_EQ(desc->bottom(), 25);

  Host h;
  h.build(form);
  auto* holder = h.find<MenuHolder>("MENU");
  ASSERT_TRUE(holder);
  EXPECT_EQ(holder->geometry(), QRect(5, 5, 20, 20));
  h.clearEvents();
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), holder->mapToGlobal(QPointF(2, 2)),
                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // The release of a left button opens the menu; the earlier test used a right-button press.
  QApplication::sendEvent(holder, &release);
  ASSERT_TRUE(form_test::waitFor([&] { return holder->popup()->isVisible(); }));
  static_cast<ed_item*>(holder->popup()->actions()[0])->trigger();
  holder->popup()->close();
  // With no field being edited, the command is the only event.
  EXPECT_EQ(h.events, (std::vector<Event>{{A::command, "a"}}));
}
