/*
 * Keeps one tool window of character keys that types the clicked character into the focused edit
 * control of the window the user last worked in. The constructor lays out a key per character of
 * characters() in two rows and starts following window activation; noteActiveWindow keeps recent_
 * ordered most recent first, and workingWindow takes the first entry still alive and visible. A
 * click reaches typeCharacter, which sends a key press and release carrying the character.
 * Whenever the palette itself becomes active, a 100 ms timer hands activation back to the working
 * window.
 */
#include "forms/diacritics_palette.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWindow>
#include <QTimer>

#include "platform/codepage.h"

using namespace platform::literals;

namespace forms {

TExtraButton::TExtraButton(char character, TOknoDiakrytyczne* palette)
    : QToolButton(palette), character_(character) {
  setObjectName("TExtraButton");
  setText(platform::toQt(std::string(1, character)));
  setAutoRaise(true);
  // With no focus taken by the key, the edit control in the working window keeps its focus while
  // the palette is clicked.
  setFocusPolicy(Qt::NoFocus);
  QFont f = font();
  f.setPointSize(10);
  f.setBold(true);
  setFont(f);
  setStyleSheet("padding: 0px;");
  connect(this, &QToolButton::clicked, palette, [this, palette] { palette->typeCharacter(character_); });
}

const std::string& TOknoDiakrytyczne::characters() {
  static const std::string text =
      "áÁâÂăĂäÄçÇčČďĎđĐéÉëËěĚíÍîÎľĽĺĹňŇôÔőŐöÖŕŔřŘşŞšŠţŢťŤůŮúÚűŰüÜýÝžŽ®©€§ß"_cp;
  return text;
}

TOknoDiakrytyczne& TOknoDiakrytyczne::instance() {
  static TOknoDiakrytyczne* palette = new TOknoDiakrytyczne;  // made once, kept for the whole run
  return *palette;
}

TOknoDiakrytyczne::TOknoDiakrytyczne()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                           Qt::WindowCloseButtonHint) {
  setObjectName("TOknoDiakrytyczne");
  setWindowTitle("Znaki diakrytyczne");
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  setFont(f);
  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(100);
  Timer1->setSingleShot(false);
  connect(Timer1, &QTimer::timeout, this, &TOknoDiakrytyczne::Timer1Timer);
  // Qt has no call for the window below in z-order, so the palette remembers the order in which
  // windows were active.
  connect(qApp, &QGuiApplication::focusWindowChanged, this, [this] { noteActiveWindow(); });
  FormCreate();
}

void TOknoDiakrytyczne::FormCreate() {
  const std::string& text = characters();
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto* key = new TExtraButton(text[i], this);
    // Lower-case and capital letters of a pair stand one above the other.
    key->setGeometry(int(i / 2) * kKeySize, int(i % 2) * kKeySize, kKeySize, kKeySize);
    buttons_.push_back(key);
  }
  // Rounding up covers an odd count: 7 characters give 4 columns, the last of which holds only its
  // top key (index 6 lands in column 3, row 0).
  const int columns = int(text.size() + 1) / 2;
  setFixedSize(columns * kKeySize, 2 * kKeySize);
}

void TOknoDiakrytyczne::toggle() { setVisible(!isVisible()); }

void TOknoDiakrytyczne::noteActiveWindow() {
  QWidget* w = QApplication::activeWindow();
  // Popups, tool tips and the palette itself are never recorded, so none of them can become the
  // working window.
  if (!w || w == this || w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip) return;
  // Dropping destroyed windows and the earlier entry of w keeps each live window in the list once,
  // now at the front.
  std::erase_if(recent_, [w](const QPointer<QWidget>& p) { return p.isNull() || p == w; });
  recent_.insert(recent_.begin(), w);
}

QWidget* TOknoDiakrytyczne::workingWindow() const {
  for (const QPointer<QWidget>& w : recent_)
    if (w && w->isVisible() && w != this) return w;
  return nullptr;
}

bool TOknoDiakrytyczne::event(QEvent* event) {
  // The event is handed on to QWidget whatever its type; only activation of the palette starts the
  // timer.
  if (event->type() == QEvent::WindowActivate) FormActivate();
  return QWidget::event(event);
}

void TOknoDiakrytyczne::FormActivate() { Timer1->start(); }

void TOknoDiakrytyczne::Timer1Timer() {
  // The timer repeats, so stopping it here makes each activation one check; if the user has since
  // moved to another window, nothing is activated.
  Timer1->stop();
  if (!isActiveWindow()) return;
  if (QWidget* w = workingWindow()) w->activateWindow();
}

void TOknoDiakrytyczne::typeCharacter(char character) {
  QWidget* form = QApplication::activeWindow();
  // When the palette or no window is active, the working window is activated first so that its
  // focusWidget is the control that will take the character.
  if (!form || form == this) {
    form = workingWindow();
    if (!form) return;
    form->activateWindow();
  }
  QWidget* control = form->focusWidget();
  const bool edit = qobject_cast<QLineEdit*>(control) || qobject_cast<QTextEdit*>(control) ||
                    qobject_cast<QPlainTextEdit*>(control) || qobject_cast<QAbstractSpinBox*>(control);
  // Buttons, lists and other non-edit controls, or no focused control at all, get no key events.
  if (!edit) return;
  // As if typed: a key press that carries the character and no key of its own.
  const QString text = platform::toQt(std::string(1, character));
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
  QApplication::sendEvent(control, &press);
  QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, text);
  QApplication::sendEvent(control, &release);
}

}  // namespace forms
