/*
 * One dispatcher, installed once as an event filter on the application, notes each non-spontaneous
 * show of a modal window other than session::TOknoProgresji. Two queued turns of the event loop
 * later it offers that window to the live DialogAnswer helpers, in the order they joined. Each
 * helper's next step is tried before any every-rule, and a window taken during a showing stays in
 * taken_ until it hides, so one showing gets one answer. Helpers passed to keepUntilAnswered sit
 * in pending() and delete themselves after their last step, or in endPendingAnswers, whose
 * destructor call fails the test for each step left.
 */
#include "common/dialog_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <algorithm>
#include <gtest/gtest.h>

namespace zuva_test {

namespace {

// The window's title and its labels' texts, for failure messages and matching.
QString labels(QWidget& w) {
  QStringList parts;
  for (QLabel* l : w.findChildren<QLabel*>()) parts << l->text();
  return parts.join('\n');
}

// An empty part matches anything, and a set part need only be a substring. With title "" and text
// "Zapisać", any modal window that has a label containing "Zapisać" matches.
bool matches(QWidget& w, const DialogMatch& m) {
  return (m.title.isEmpty() || w.windowTitle().contains(m.title)) && (m.text.isEmpty() || labels(w).contains(m.text));
}

std::string describe(const std::string& what, const DialogMatch& m) {
  std::string s = what;
  if (!m.title.isEmpty()) s += " titled \"" + m.title.toStdString() + "\"";
  if (!m.text.isEmpty()) s += " saying \"" + m.text.toStdString() + "\"";
  return s;
}

// A dialog is rejected so that its exec() returns; any other window is closed.
void closeWindow(QWidget& w) {
  if (auto* d = qobject_cast<QDialog*>(&w)) d->reject();
  else w.close();
}

}  // namespace

// One hook on the application for every helper: notes each modal window as it shows and offers it
// to the helpers two turns of the event loop later, from inside the window's own loop and after
// the work the window queued for itself on showing.
class DialogDispatcher : public QObject {
 public:
  // Made on first use, so the filter is installed once and shared by every helper that joins
  // afterwards.
  static DialogDispatcher& instance() {
    static DialogDispatcher* d = [] {
      auto* made = new DialogDispatcher;
      qApp->installEventFilter(made);
      return made;
    }();
    return *d;
  }

  // Helpers join at the end of answers_, and offer() walks answers_ in that order, which is why
  // the older helper is asked first.
  void join(DialogAnswer* a) {
    answers_.push_back(a);
    // The modal window on top, when no helper took it, is offered too (a helper made after its
    // dialog came), as long as it is still on top then.
    if (QWidget* w = QApplication::activeModalWidget(); w && answerable(*w) && w->isVisible() && !taken_.contains(w))
      later(w, true);
  }
  void leave(DialogAnswer* a) { answers_.erase(std::remove(answers_.begin(), answers_.end(), a), answers_.end()); }
  const std::vector<DialogAnswer*>& answers() const { return answers_; }

 protected:
  // Returns false every time so the window still gets its events. Spontaneous shows come from the
  // window system and are ignored. A window's hide takes it off taken_, so its next showing can be
  // answered again.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!watched->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && !event->spontaneous() && answerable(*w)) later(w);
    else if (event->type() == QEvent::Hide && w->isWindow()) taken_.removeAll(w);
    return false;
  }

 private:
  static bool answerable(QWidget& w) {
    return w.isWindow() && w.isModal() && !w.inherits("session::TOknoProgresji");
  }
  // Two nested queued calls: the first runs inside the modal window's own loop once it has
  // started, and the second waits one more turn so that work the window queued on showing runs
  // first. The QPointer lets offer see if the window was destroyed meanwhile.
  void later(QWidget* w, bool onTopOnly = false) {
    QPointer<QWidget> p(w);
    QMetaObject::invokeMethod(
        this,
        [this, p, onTopOnly] {
          QMetaObject::invokeMethod(this, [this, p, onTopOnly] { offer(p, onTopOnly); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
  }
  // Destroyed windows become null in taken_ and are dropped first. For a window offered by join,
  // onTopOnly makes it give way when another modal window is now on top.
  void offer(QPointer<QWidget> w, bool onTopOnly) {
    taken_.removeAll(nullptr);
    if (!w || !w->isVisible() || taken_.contains(w)) return;
    if (onTopOnly && QApplication::activeModalWidget() != w) return;
    // Only each helper's next step is compared. A window that step does not fit is not held
    // against later steps of the same helper.
    for (DialogAnswer* a : answers_) {
      if (a->next_ >= a->steps_.size()) continue;
      DialogAnswer::Step& step = a->steps_[a->next_];
      if (!step.is(*w) || !matches(*w, step.match)) continue;
      taken_.push_back(w);
      ++a->next_;
      const std::function<void(QWidget&)> run = step.run;  // the step list may grow while it runs
      run(*w);
      // A once-helper deletes itself after its last step, but only if the step's run has not
      // already removed it. Its destructor leaves answers_, so the loop must return at once.
      if (a->once_ && a->next_ >= a->steps_.size() && std::find(answers_.begin(), answers_.end(), a) != answers_.end()) delete a;
      return;
    }
    // Every-rules apply only when no step took the window, and the first covering rule across all
    // helpers wins.
    for (DialogAnswer* a : answers_) {
      for (const auto& [is, run] : a->every_) {
        if (!is(*w)) continue;
        taken_.push_back(w);
        const std::function<void(QWidget&)> keep = run;
        keep(*w);
        return;
      }
    }
  }

  std::vector<DialogAnswer*> answers_;
  QList<QPointer<QWidget>> taken_;  // answered during their current showing
};

namespace {
// A function-local static, so it exists before any helper is made.
std::vector<DialogAnswer*>& pending() {
  static std::vector<DialogAnswer*> list;
  return list;
}
}  // namespace

DialogAnswer::DialogAnswer() { DialogDispatcher::instance().join(this); }

// Steps are reported from next_ on, counting from 1. With three steps and next_ at 1, steps 2 and
// 3 fail.
DialogAnswer::~DialogAnswer() {
  DialogDispatcher::instance().leave(this);
  if (once_) pending().erase(std::remove(pending().begin(), pending().end(), this), pending().end());
  for (std::size_t i = next_; i < steps_.size(); ++i)
    ADD_FAILURE() << "no dialog came for step " << i + 1 << " (" << describe(steps_[i].what, steps_[i].match) << ")";
}

void DialogAnswer::expectAllAnswered() const {
  EXPECT_EQ(next_, steps_.size()) << "dialogs answered";
  EXPECT_EQ(rejected_, 0u) << "dialogs nobody expected";
}

DialogAnswer& DialogAnswer::add(std::string what, std::function<bool(QWidget&)> is,
                                std::function<void(QWidget&)> run, DialogMatch match) {
  steps_.push_back({std::move(what), std::move(is), std::move(run), std::move(match)});
  return *this;
}

DialogAnswer& DialogAnswer::every(std::function<bool(QWidget&)> is, std::function<void(QWidget&)> run) {
  every_.emplace_back(std::move(is), std::move(run));
  return *this;
}

// Rejected windows are counted even when fail is false, so expectAllAnswered can still flag them.
void DialogAnswer::rejectOther(QWidget& w, bool fail) {
  ++rejected_;
  if (fail)
    ADD_FAILURE() << "a dialog nobody expected: \"" << w.windowTitle().toStdString() << "\" " << labels(w).toStdString();
  closeWindow(w);
}

// Only visible buttons count, and the first whose text without '&' or whose object name equals
// button is clicked. "&Tak" matches "Tak".
void DialogAnswer::pressButton(QWidget& w, const QString& button) {
  for (QAbstractButton* b : w.findChildren<QAbstractButton*>()) {
    if (b->isVisible() && (QString(b->text()).remove('&') == button || b->objectName() == button)) {
      b->click();
      return;
    }
  }
  // With no such button the window is still closed, so its modal loop ends.
  ADD_FAILURE() << "no button \"" << button.toStdString() << "\" on \"" << w.windowTitle().toStdString() << "\"";
  closeWindow(w);
}

// Marking once_ makes offer() delete the helper after its last step.
void keepUntilAnswered(DialogAnswer* answer) {
  answer->once_ = true;
  pending().push_back(answer);
}

void whenModalShown(std::function<void(QWidget*)> fn) {
  keepUntilAnswered(new Answer<QWidget>([fn = std::move(fn)](QWidget& w) { fn(&w); }));
}

// Each delete removes the helper from pending() in its destructor, so the list shrinks until it is
// empty.
void endPendingAnswers() {
  while (!pending().empty()) delete pending().back();
}

}  // namespace zuva_test
