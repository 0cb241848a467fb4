#pragma once
// Answers the modal dialogs a test makes the program show, and fails the test when one it waited
// for never came.
#include <QDialog>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace zuva_test {

// Which dialog a step waits for besides its class: the title and the text (a message box's text,
// or any label's) hold these parts; an empty part matches anything.
struct DialogMatch {
  QString title;
  QString text;
};

// Answers the modal windows shown while it lives, one step per showing, in the order the steps
// were given; at its end the test fails for every step no window came for. It watches the windows'
// showing through an event hook on the application (no polling) and runs each answer from the
// shown window's own event loop, so an answer may open further dialogs, and two windows open at
// once (one opened while the other waits for its answer) are answered in the order they showed.
// The wait window is never answered. A window the next step does not match is left alone, unless
// an every/rejectOthers/failOthers rule covers its class. When several helpers live, the older one
// is asked first.
class DialogAnswer {
 public:
  DialogAnswer();
  ~DialogAnswer();
  DialogAnswer(const DialogAnswer&) = delete;
  DialogAnswer& operator=(const DialogAnswer&) = delete;

  // Adds a step: fn answers the next modal window of class T that matches.
  template <class T>
  DialogAnswer& then(std::function<void(T&)> fn, DialogMatch match = {}) {
    return add(T::staticMetaObject.className(), [](QWidget& w) { return qobject_cast<T*>(&w) != nullptr; },
               [fn = std::move(fn)](QWidget& w) { fn(*qobject_cast<T*>(&w)); }, std::move(match));
  }
  // Adds a step that presses the button with this text ("&" marks ignored) or object name on the
  // next modal dialog of class T that matches; the test fails when the dialog has no such button.
  template <class T = QDialog>
  DialogAnswer& press(const QString& button, DialogMatch match = {}) {
    return then<T>([button](T& d) { pressButton(d, button); }, std::move(match));
  }

  // Every showing of a modal window of class T that no step waits for runs fn (the first such
  // rule that covers the window, in the order given).
  template <class T>
  DialogAnswer& every(std::function<void(T&)> fn) {
    return every([](QWidget& w) { return qobject_cast<T*>(&w) != nullptr; },
                 [fn = std::move(fn)](QWidget& w) { fn(*qobject_cast<T*>(&w)); });
  }
  // Such windows of class T are rejected and counted; failOthers also fails the test for each.
  template <class T = QDialog>
  DialogAnswer& rejectOthers() {
    return every<T>([this](T& w) { rejectOther(w, false); });
  }
  template <class T = QDialog>
  DialogAnswer& failOthers() {
    return every<T>([this](T& w) { rejectOther(w, true); });
  }

  // Every step ran and no other window was rejected.
  void expectAllAnswered() const;
  // Steps run so far, and windows rejected as others.
  std::size_t answered() const { return next_; }
  std::size_t rejected() const { return rejected_; }

  // Presses the button with this text or object name on w (fails the test and closes w when it
  // has none).
  static void pressButton(QWidget& w, const QString& button);

 private:
  friend class DialogDispatcher;
  friend void keepUntilAnswered(DialogAnswer* answer);
  struct Step {
    std::string what;
    std::function<bool(QWidget&)> is;
    std::function<void(QWidget&)> run;
    DialogMatch match;
  };
  DialogAnswer& add(std::string what, std::function<bool(QWidget&)> is, std::function<void(QWidget&)> run,
                    DialogMatch match);
  DialogAnswer& every(std::function<bool(QWidget&)> is, std::function<void(QWidget&)> run);
  void rejectOther(QWidget& w, bool fail);

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<std::pair<std::function<bool(QWidget&)>, std::function<void(QWidget&)>>> every_;
  std::size_t rejected_ = 0;
  bool once_ = false;  // made by whenModalShown: goes once its step ran
};

// One step: fn answers the next modal window of class T that matches (any modal window for
// QWidget).
template <class T = QWidget>
class Answer : public DialogAnswer {
 public:
  explicit Answer(std::function<void(T&)> fn, DialogMatch match = {}) { then<T>(std::move(fn), std::move(match)); }
};

// Answers each showing of a dialog of class T with the next of the given answers; showings past
// them are rejected. shown() counts both.
template <class T>
class AnswersOf : public DialogAnswer {
 public:
  explicit AnswersOf(std::vector<std::function<void(T&)>> answers) {
    for (auto& a : answers) then<T>(std::move(a));
    rejectOthers<T>();
  }
  std::size_t shown() const { return answered() + rejected(); }
};

// Fails the test for every modal window shown while it lives (the wait window aside) and closes it,
// unless a step of another helper waits for it.
class NoDialogs : public DialogAnswer {
 public:
  NoDialogs() { failOthers<QWidget>(); }
};

// Takes a helper made with new: it goes once its steps ran, or at the running test's end, which
// then fails for the steps left.
void keepUntilAnswered(DialogAnswer* answer);

// Runs fn on the next modal window of class T shown (the wait window aside), from its own event
// loop; the running test fails at its end when none came.
template <class T>
void whenShown(std::function<void(T&)> fn) {
  keepUntilAnswered(new Answer<T>(std::move(fn)));
}
void whenModalShown(std::function<void(QWidget*)> fn);

// Ends what whenModalShown still waits for, failing the running test for each (the test main
// calls it at every test's end).
void endPendingAnswers();

}  // namespace zuva_test
