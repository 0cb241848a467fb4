#pragma once
// The diacritics palette: a small always-on-top tool window with one key per accented or special
// character, typing it into the edit control that has the focus in the window the user works in.
// One window for the whole run, shown and hidden by the "Znaki diakrytyczne" menu items.
#include <QPointer>
#include <QToolButton>
#include <QWidget>
#include <string>
#include <vector>

class QTimer;

namespace forms {

class TOknoDiakrytyczne;

// One key of the palette. It never takes the focus.
class TExtraButton : public QToolButton {
  Q_OBJECT
 public:
  TExtraButton(char character, TOknoDiakrytyczne* palette);
  char character() const { return character_; }

 private:
  char character_;  // CP1250
};

class TOknoDiakrytyczne : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kKeySize = 14;

  static TOknoDiakrytyczne& instance();
  // The palette's characters, in key order (CP1250).
  static const std::string& characters();

  // Each call shows a hidden palette and hides a shown one.
  void toggle();
  const std::vector<TExtraButton*>& buttons() const { return buttons_; }

  // Types a character into the edit control that has the focus in the working window; when the
  // palette itself is active, the working window gets the focus back first. Other controls get
  // nothing.
  void typeCharacter(char character);
  // The window the user last worked in: the most recently active visible window other than the
  // palette and popups (the window below the palette in z-order).
  QWidget* workingWindow() const;

  // Whenever the palette becomes active Timer1 starts; on its tick it stops and, if the palette is
  // still active, the working window gets the focus back.
  void FormActivate();
  void Timer1Timer();
  QTimer* Timer1;

 protected:
  bool event(QEvent* event) override;

 private:
  TOknoDiakrytyczne();
  void FormCreate();
  void noteActiveWindow();

  std::vector<TExtraButton*> buttons_;
  std::vector<QPointer<QWidget>> recent_;  // most recently active first
};

}  // namespace forms
