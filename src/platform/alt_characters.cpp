#include "platform/alt_characters.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QShortcutEvent>

namespace platform {

namespace {

// Whether a shown, enabled entry of the menu bar has this mnemonic. The menu bar keeps the
// mnemonics of its hidden entries too, and one of those would take the keyboard into the bar with
// nothing opened, so that the letters typed next are lost.
bool opensAMenu(const QMenuBar& bar, const QKeySequence& key) {
  for (const QAction* a : bar.actions())
    if (a->isVisible() && a->isEnabled() && QKeySequence::mnemonic(a->text()) == key) return true;
  return false;
}

class AltCharacterRule : public QObject {
 public:
  explicit AltCharacterRule(QObject* parent) : QObject(parent) { setObjectName("AltCharacterRule"); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Shortcut) {
      auto* bar = qobject_cast<QMenuBar*>(watched);
      return bar && !opensAMenu(*bar, static_cast<QShortcutEvent*>(event)->key());
    }
    // The window system's key press comes to the window first and then to the focused widget;
    // the widget's copy is the one that would type.
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    if (qobject_cast<QMenu*>(watched) || qobject_cast<QMenuBar*>(watched)) return false;
    return isAltCharacter(*static_cast<QKeyEvent*>(event));
  }
};

}  // namespace

bool isAltCharacter(Qt::KeyboardModifiers modifiers, const QString& text) {
  if (!(modifiers & Qt::AltModifier)) return false;
  if (modifiers & (Qt::ControlModifier | Qt::GroupSwitchModifier)) return false;
  return !text.isEmpty() && text.at(0).isPrint();
}

bool isAltCharacter(const QKeyEvent& event) { return isAltCharacter(event.modifiers(), event.text()); }

void installAltCharacterRule(QApplication& app) {
  if (app.findChild<QObject*>(QStringLiteral("AltCharacterRule"), Qt::FindDirectChildrenOnly)) return;
  app.installEventFilter(new AltCharacterRule(&app));  // freed with the application
}

}  // namespace platform
