#pragma once
// The masked edit: a one-line edit whose typing, deleting and pasting go through an EditMask, in
// overwrite fashion: the edit text always has one character per mask position. Without a mask it
// is a plain edit.
#include <QLineEdit>
#include <string>

#include "forms/edit_mask.h"

class QMenu;

namespace forms {

class TMaskEdit : public QLineEdit {
  Q_OBJECT
 public:
  explicit TMaskEdit(QWidget* parent = nullptr);

  void setEditMask(const std::string& mask);
  const EditMask& editMask() const { return mask_; }

  // The control's value in the mask's text form (CP1250); setting it shows the edit text and
  // raises textChanged only when that differs.
  std::string value() const;
  void setValue(const std::string& value);

  // The edit operations as the keys and the menu run them.
  void typeText(const QString& text);
  void pasteText(const QString& text);
  void deleteBackward();
  void deleteForward();
  void cutSelection();

  QMenu* menu() const { return menu_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  EditMask::State state() const;
  // Shows the state's text (as one undoable change when it differs) and its cursor.
  void apply(const EditMask::State& s);
  // Empties a selection; true when there was one.
  bool clearSelection(EditMask::State& s) const;

  EditMask mask_;
  QMenu* menu_;
};

}  // namespace forms
