#pragma once
// The keys of the rule that Alt with a letter never types, tried in the typing fields of a real
// window: Alt+letters through the shortcut path as a user's keys go, and AltGr letters as X
// delivers them with the Polish layout.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/dialog_answer.h"

namespace zuva_test {

// A key as X delivers it with the Polish layout (xkb "pl", seen under Xvfb): AltGr is the third
// level shift, so the press carries the group-switch modifier and the native Mod5 bit, never Alt;
// the key is the capital letter and the text the letter typed.
struct XKey {
  int key;
  Qt::KeyboardModifiers modifiers;
  quint32 scanCode, virtualKey, nativeModifiers;
  QString text;
};
const XKey kAltGrA{0x104, Qt::GroupSwitchModifier, 38, 0x1b1, 0x80, QString::fromUtf8("ą")};
const XKey kAltGrShiftA{0x104, Qt::GroupSwitchModifier | Qt::ShiftModifier, 38, 0x1a1, 0x81,
                        QString::fromUtf8("Ą")};
// Left Alt with r on the same layout: the Alt modifier and the plain letter.
const XKey kAltR{Qt::Key_R, Qt::AltModifier, 27, 0x72, 0x08, "r"};

// Sends the key to the widget the way the window hands it on: the shortcut check first, then
// the press (unless a shortcut took it) and the release.
inline void sendXKey(QWidget* w, const XKey& k) {
  QKeyEvent override(QEvent::ShortcutOverride, k.key, k.modifiers, k.scanCode, k.virtualKey,
                     k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &override);
  QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers, k.scanCode, k.virtualKey, k.nativeModifiers, k.text);
  QApplication::sendEvent(w, &release);
}

inline QString fieldText(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* e = qobject_cast<QTextEdit*>(w)) return e->toPlainText();
  if (auto* e = qobject_cast<QPlainTextEdit*>(w)) return e->toPlainText();
  return {};
}

inline void setFieldText(QWidget* w, const QString& text) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    e->setText(text);
    e->end(false);
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    e->setPlainText(text);
    e->moveCursor(QTextCursor::End);
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    e->setPlainText(text);
    e->moveCursor(QTextCursor::End);
  }
}

// The fields of a window (or of a part of it) that take typing now: editable line and text edits (those of spin and
// combo boxes among them) that are shown, enabled and can hold the focus.
inline std::vector<QWidget*> typingFields(QWidget* window) {
  std::vector<QWidget*> out;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisible() || !w->isEnabled() || w->focusPolicy() == Qt::NoFocus) continue;
    if (w->window() != window->window()) continue;  // not those of windows it owns
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* text = qobject_cast<QTextEdit*>(w);
    auto* plain = qobject_cast<QPlainTextEdit*>(w);
    if ((line && !line->isReadOnly()) || (text && !text->isReadOnly()) || (plain && !plain->isReadOnly()))
      out.push_back(w);
  }
  return out;
}

inline void closeMenus() {
  while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
}

// The keys in every typing field of the window: Alt+R, Alt+K and Alt+X leave it as it was; where
// a plain "a" types, AltGr+a types "ą" and AltGr+Shift+a "Ą". Each field gets its text back.
// Returns the names of the fields tried, those that took the Polish letters marked " ąĄ".
inline std::vector<std::string> checkFields(QWidget* window, const std::string& where) {
  std::vector<std::string> tried;
  for (QWidget* f : typingFields(window)) {
    const std::string name = where + "/" + f->objectName().toStdString() + "(" + f->metaObject()->className() + ")";
    SCOPED_TRACE(name);
    tried.push_back(name);
    f->setFocus();
    const QString before = fieldText(f);
    for (char c : {'r', 'k', 'x'}) {
      QTest::keyClick(f, c, Qt::AltModifier);
      closeMenus();
    }
    sendXKey(f, kAltR);
    EXPECT_EQ(fieldText(f), before);

    setFieldText(f, "");
    QTest::keyClick(f, 'a');
    if (fieldText(f) == "a") {
      setFieldText(f, "");
      sendXKey(f, kAltGrA);
      sendXKey(f, kAltGrShiftA);
      EXPECT_EQ(fieldText(f), QString::fromUtf8("ąĄ"));
      tried.back() += " ąĄ";
    }
    setFieldText(f, before);
  }
  return tried;
}

// Opens a modal window with open, checks its typing fields (their names are added to tried), runs
// extra and closes the window; the test fails when no modal window came.
inline void checkDialog(const std::string& where, const std::function<void()>& open,
                        std::vector<std::vector<std::string>>& tried,
                        const std::function<void(QWidget*)>& extra = {}) {
  Answer<QWidget> answer([&](QWidget& w) {
    tried.push_back(checkFields(&w, where));
    if (extra) extra(&w);
    if (auto* d = qobject_cast<QDialog*>(&w); d && d->isVisible()) d->reject();
    else if (w.isVisible()) w.close();
  });
  open();
}

// Every window tried had a typing field; the names of all go into the test's record.
inline void expectFieldsInEach(const std::vector<std::vector<std::string>>& tried) {
  std::string all;
  for (const auto& fields : tried)
    for (const std::string& f : fields) all += f + "\n";
  for (const auto& fields : tried) EXPECT_FALSE(fields.empty()) << all;
  ::testing::Test::RecordProperty("fields", all);
}

}  // namespace zuva_test
