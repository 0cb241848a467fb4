#pragma once
// Enter and leave events as the forms expect them: they fire only when the focus moves from one
// control to another control of the same window. Window activation, popups, message boxes and
// other windows take the focus without a leave, and giving it back brings no enter: each window
// keeps the control that was last entered, as the old toolkit kept a form's active control.
// Giving the focus to a plain panel of the window is a move like any other, so it runs the leave
// of the control that had it.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace forms {

class FocusWatch : public QObject {
  Q_OBJECT
 public:
  // Watches control until the watch (a child of context) or the control is destroyed. A focus that
  // lands on a widget inside control (an inner editor, a viewport) counts as control's.
  static FocusWatch* watch(QWidget* control, QObject* context, std::function<void()> onEnter,
                           std::function<void()> onLeave);
  ~FocusWatch() override;

  QWidget* control() const { return control_; }

 private:
  FocusWatch(QWidget* control, QObject* context, std::function<void()> onEnter,
             std::function<void()> onLeave);
  friend class FocusDispatcher;

  QPointer<QWidget> control_;
  std::function<void()> onEnter_;
  std::function<void()> onLeave_;
};

}  // namespace forms
