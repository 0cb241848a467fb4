#pragma once
// The command elements of the form engine: BUTTON (a push button), SPEED (a speed button showing a
// glyph) and MENU (a caption or picture opening a popup menu). They store no value; a use sends
// the command (4) and, for the buttons, leave (3) after it.
#include <QAction>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>

#include "forms/form_engine.h"

namespace forms {

// BUTTON: command name, caption, size. The command name is substituted like a variable, so a button
// inside a LIST row carries the row number.
class my_button : public my_value {
 public:
  my_button(std::int32_t x, std::int32_t y, std::int32_t width,
            std::int32_t height, std::string command, std::string caption);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  StringList names(const std::string&) const override { return {}; }

  std::string caption;
};

// SPEED: command name, glyph (form_settings().pictureFolder + file, loaded at construction: a file that
// cannot be loaded throws form_picture_error and nothing is added to the parent), size.
class my_speed : public my_value {
 public:
  my_speed(std::int32_t x, std::int32_t y, std::int32_t width,
           std::int32_t height, std::string command, const std::string& glyphFile);
  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  StringList names(const std::string&) const override { return {}; }

  QImage glyph;
};

// The live BUTTON and SPEED: notify(0) at build, disabled when the command's flag is set; a click
// moves the focus out of the field being edited (a push button takes it, a speed button gives it to
// its parent control), then sends 4 and 3 with the command name.
class ed_command : public my_editor {
 public:
  ed_command(const my_editor* parent, std::string name, QAbstractButton* button);
  const std::string& name() const { return name_; }
  QAbstractButton* button() const { return button_; }
  std::vector<QWidget*> controls() const override;
  // The click as the button runs it.
  void click();

 private:
  std::string name_;
  QPointer<QAbstractButton> button_;
};

class ed_button : public ed_command {
 public:
  using ed_command::ed_command;
};

class ed_speed : public ed_command {
 public:
  using ed_command::ed_command;
};

// MENU: the menu definition ("action|caption|" pairs; an empty action opens a submenu that the
// following pairs fill up to an empty caption, which closes a level), shown as a caption or as a
// picture (loaded at construction; a file that cannot be loaded throws form_picture_error).
class my_menu : public my_formular {
 public:
  // Shown as the picture in pictureFile, width by height.
  my_menu(std::string definition, const std::string& pictureFile, std::int32_t x, std::int32_t y,
          std::int32_t width, std::int32_t height);
  // Shown as the caption, one line high.
  my_menu(std::string definition, std::string caption, std::int32_t x, std::int32_t y);

  void build(my_editor* editor, int dx, int dy, const std::string& subst) override;
  StringList names(const std::string&) const override { return {}; }
  std::int64_t control_count() const override { return 1; }
  int right() const override;
  int bottom() const override;

  std::string definition;
  std::string caption;  // shown when there is no picture
  QImage picture;
  std::int32_t width = 0;
  std::int32_t height = kLineHeight;
};

class ed_menu;

// An item of a MENU's popup: its live node and its action (substituted at build).
class ed_item : public QAction {
  Q_OBJECT
 public:
  ed_item(ed_menu* node, std::string action, const QString& caption, QObject* parent);
  const std::string& action() const { return action_; }
  // Choosing the item: notify(4, action) on the node.
  void click();

 private:
  ed_menu* node_;
  std::string action_;
};

// Fills a popup menu from a menu definition; actions are substituted with subst.
void fill_form_menu(QMenu* menu, ed_menu* node, const std::string& definition, const std::string& subst);

// The caption or picture of a MENU; a mouse press on the caption, a click on the picture, and the
// context-menu request of either open the popup at the mouse after giving the focus to the parent.
class MenuHolder : public QLabel {
  Q_OBJECT
 public:
  MenuHolder(bool caption, QWidget* parent);
  QMenu* popup() const { return popup_; }
  void openAt(const QPoint& globalPos);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool caption_;
  QMenu* popup_;
};

// The live MENU: sends no action 0 and is never disabled.
class ed_menu : public my_editor {
 public:
  ed_menu(const my_editor* parent, MenuHolder* holder);
  MenuHolder* holder() const { return holder_; }
  std::vector<QWidget*> controls() const override;
  void refresh(const std::string&) override {}

 private:
  QPointer<MenuHolder> holder_;
};

}  // namespace forms
