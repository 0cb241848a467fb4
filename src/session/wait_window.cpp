#include "session/wait_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <climits>
#include <exception>
#include <memory>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/window_thread.h"

namespace session {

using namespace platform::literals;

// --- workers ---

TWatek::TWatek(TOknoProgresji& window, std::function<void()> operation)
    : window_(window), operation_(std::move(operation)) {}

TWatek::TWatek(TOknoProgresji& window) : window_(window) {}

void TWatek::execute() {
  if (operation_) operation_();
}

void TWatek::run() {
  {
    const WorkerTextsOnThisThread texts(window_.texts_);
    try {
      execute();
    } catch (const std::exception& e) {
      window_.texts_.queue({}, e.what());
    } catch (...) {
      window_.texts_.queue({}, "Nieznany błąd"_cp);
    }
  }
  // Always last, and never waited for: the window closes only through this, on the window thread.
  TOknoProgresji* w = &window_;
  platform::runQueued(w, [w] { w->workerEnded(); });
}

TProgressWatek::TProgressWatek(TOknoProgresji& window,
                               std::function<void(const ProgressHook&)> operation)
    : TWatek(window), operation_(std::move(operation)) {}

bool TProgressWatek::Progress(std::int64_t position, std::int64_t total) {
  position_ = position;
  total_ = total;
  TOknoProgresji* w = &window_;
  platform::runQueued(w, [w, position, total] { w->setGauge(position, total); });
  return true;
}

void TProgressWatek::execute() {
  if (!operation_) return;
  const ProgressHook hook = [this](std::int64_t position, std::int64_t total) {
    return Progress(position, total);
  };
  operation_(hook);
}

// --- the window ---

TOknoProgresji& TOknoProgresji::instance() {
  static TOknoProgresji* w = new TOknoProgresji;  // lives for the whole run
  return *w;
}

TOknoProgresji::TOknoProgresji(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowStaysOnTopHint) {
  setObjectName("TOknoProgresji");
  setWindowTitle(platform::toQt("Proszę czekać..."_cp));
  QFont f("MS Sans Serif");
  f.setPixelSize(11);
  f.setBold(true);
  setFont(f);

  Gauge1 = new QProgressBar(this);
  Gauge1->setObjectName("Gauge1");
  Gauge1->setRange(0, 1000);
  Gauge1->setValue(0);
  Gauge1->setTextVisible(true);
  Gauge1->setFixedSize(300, 22);
  QPalette p = Gauge1->palette();
  p.setColor(QPalette::Highlight, QColor(0, 0, 128));  // navy
  Gauge1->setPalette(p);

  Panel1 = new QLabel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setTextFormat(Qt::PlainText);
  Panel1->setAlignment(Qt::AlignCenter);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Panel1->setMinimumSize(300, 41);

  PrzerwijButton = new QPushButton(platform::toQt("Przerwij"), this);
  PrzerwijButton->setObjectName("PrzerwijButton");
  PrzerwijButton->setAutoDefault(false);
  PrzerwijButton->hide();
  connect(PrzerwijButton, &QPushButton::clicked, this, [this] { BreakOff(); });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addWidget(Gauge1);
  layout->addWidget(Panel1);
  layout->addWidget(PrzerwijButton, 0, Qt::AlignHCenter);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the window fits its visible parts
}

void TOknoProgresji::placeOnScreen() {
  adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect r = screen->availableGeometry();
    move(r.center() - QPoint(width() / 2, height() / 2));
  }
}

bool TOknoProgresji::run_with_wait_window(const std::string& message,
                                          std::function<void()> operation) {
  if (!platform::onWindowThread()) {
    operation();  // already on a worker behind a wait window: its exceptions go to that one
    return true;
  }
  if (Running()) {
    // Asked again from inside a running one (a queued call): a window of its own for it.
    TOknoProgresji extra;
    return extra.run_with_wait_window(message, std::move(operation));
  }
  Panel1->setText(platform::toQt(message));
  Panel1->show();
  Gauge1->hide();
  return runWorker(new TWatek(*this, std::move(operation)));
}

bool TOknoProgresji::run_breakable(const std::string& message, std::function<void()> operation) {
  return run_breakable(message, std::move(operation), 0);
}

bool TOknoProgresji::run_breakable(const std::string& message, std::function<void()> operation,
                                   int showAfterMs) {
  if (!platform::onWindowThread() || Running()) {
    // Inside another operation: its window decides (a break-off there reaches this wait too).
    return run_with_wait_window(message, std::move(operation));
  }
  return breakably(showAfterMs, [&] { return run_with_wait_window(message, std::move(operation)); });
}

bool TOknoProgresji::breakably(int showAfterMs, const std::function<bool()>& run) {
  breakable_ = true;
  showAfterMs_ = showAfterMs;
  PrzerwijButton->setEnabled(true);
  PrzerwijButton->show();
  const bool ok = run();
  breakable_ = false;
  showAfterMs_ = 0;
  PrzerwijButton->hide();
  return ok;
}

namespace {

// Drops the user's input (and closing) to every window but the wait window while that is not
// shown yet.
class InputDrop : public QObject {
 public:
  explicit InputDrop(QWidget* waitWindow) : waitWindow_(waitWindow) { qApp->installEventFilter(this); }
  ~InputDrop() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
        break;
      case QEvent::Close:
        // A window closed by the user (not by the program) would go while it waits.
        if (!event->spontaneous()) return false;
        break;
      default:
        return false;
    }
    if (auto* w = qobject_cast<QWidget*>(watched); w && (w == waitWindow_ || waitWindow_->isAncestorOf(w)))
      return false;
    if (auto* window = qobject_cast<QWindow*>(watched); window && window == waitWindow_->windowHandle())
      return false;
    return true;
  }

 private:
  QWidget* waitWindow_;
};

}  // namespace

void TOknoProgresji::BreakOff() {
  if (!worker_ && replyWaits_ > 0) {
    replyBrokenOff_ = true;
    PrzerwijButton->setEnabled(false);
    return;
  }
  if (!worker_ || !breakable_ || ended_) return;
  brokenOff_ = true;
  PrzerwijButton->setEnabled(false);
  if (worker_->isRunning()) worker_->requestInterruption();  // else startWorker passes it on
}

bool TOknoProgresji::run_with_wait_window(const std::string& message, LMSocket& connection,
                                          std::function<void()> operation) {
  return run_breakable(message, [&connection, op = std::move(operation)] {
    LMSocket::Hold hold(connection);
    op();
  });
}

bool TOknoProgresji::run_with_progress(std::function<void(const ProgressHook&)> operation) {
  if (!platform::onWindowThread()) {
    operation([](std::int64_t, std::int64_t) { return true; });
    return true;
  }
  if (Running()) {
    TOknoProgresji extra;
    return extra.run_with_progress(std::move(operation));
  }
  Panel1->hide();
  Gauge1->show();
  Gauge1->setRange(0, 1000);
  Gauge1->setValue(0);
  return runWorker(new TProgressWatek(*this, std::move(operation)));
}

bool TOknoProgresji::run_with_progress(LMSocket& connection,
                                       std::function<void(const ProgressHook&)> operation) {
  auto held = [&connection, op = std::move(operation)](const ProgressHook& hook) {
    LMSocket::Hold hold(connection);
    op(hook);
  };
  if (!platform::onWindowThread() || Running()) return run_with_progress(std::move(held));
  return breakably(0, [&] { return run_with_progress(std::move(held)); });
}

bool TOknoProgresji::runWorker(TWatek* worker) {
  std::unique_ptr<TWatek> owned(worker);
  worker_ = worker;
  ended_ = false;
  raised_ = false;
  brokenOff_ = false;
  lastException_.clear();
  texts_.take();
  hide();
  setWindowModality(Qt::ApplicationModal);
  placeOnScreen();
  const unsigned generation = ++generation_;
  std::unique_ptr<InputDrop> inputDrop;
  if (showAfterMs_ > 0) {
    inputDrop = std::make_unique<InputDrop>(this);
    QTimer::singleShot(showAfterMs_, this, [this, generation, &inputDrop] {
      if (generation != generation_ || ended_ || !worker_) return;
      inputDrop.reset();
      show();
    });
  } else {
    show();
  }
  // The worker starts from the loop below, once the window is up, so even an operation that ends
  // at once closes a window that has been shown.
  QMetaObject::invokeMethod(this, [this] { startWorker(); }, Qt::QueuedConnection);
  // The modal loop: it ends when the worker's last hand-back has run, whatever other loops ran
  // inside it meanwhile.
  WorkerStarted();
  while (!ended_) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  owned->wait();
  inputDrop.reset();
  // The texts of the operation, while the window is still up and before the caller reads the
  // results. Work that arrives meanwhile is still kept for later.
  showQueuedTexts();
  worker_ = nullptr;
  hide();
  setWindowModality(Qt::NonModal);
  if (cursorSet_) {
    QGuiApplication::restoreOverrideCursor();
    cursorSet_ = false;
  }
  WorkerEnded();
  return !raised_;
}

void TOknoProgresji::showQueuedTexts() {
  ShowingWorkerTexts();
  for (const WorkerTexts::Text& q : texts_.take()) {
    NoteWorkerTextShown(q.text);
    if (q.show) {
      q.show(q.text);
    } else {
      // An exception of the operation: the plain message dialog.
      showException(q.text);
    }
  }
}

void TOknoProgresji::startWorker() {
  if (!worker_ || worker_->isRunning() || ended_) return;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  cursorSet_ = true;
  worker_->start();
  // A break-off asked for before the worker ran (a thread not running takes no request) holds.
  if (brokenOff_) worker_->requestInterruption();
}

void TOknoProgresji::workerEnded() { ended_ = true; }

void TOknoProgresji::showException(const std::string& text) {
  raised_ = true;
  lastException_ = text;
  platform::showPlainMessage(text);
}

void TOknoProgresji::setGauge(std::int64_t position, std::int64_t total) {
  if (total <= 0) {
    // An empty transfer: nothing to wait for, the gauge is full.
    Gauge1->setRange(0, 1);
    Gauge1->setValue(1);
    return;
  }
  if (position < 0) position = 0;
  if (position > total) position = total;
  if (total > INT_MAX) {
    // The gauge counts in int: scale a huge transfer down, keeping the ratio.
    position = static_cast<std::int64_t>(static_cast<double>(position) / static_cast<double>(total) * INT_MAX);
    total = INT_MAX;
  }
  Gauge1->setRange(0, static_cast<int>(total));
  Gauge1->setValue(static_cast<int>(position));
}

void TOknoProgresji::showTransfer(std::int64_t position, std::int64_t total) {
  if (Running()) {
    setGauge(position, total);  // a worker owns the window: only the gauge moves
    return;
  }
  if (position < total) {
    Panel1->hide();
    Gauge1->show();
    setGauge(position, total);
    if (!isVisible()) {
      setWindowModality(Qt::NonModal);
      placeOnScreen();
      show();
    }
    // The window thread is busy with the transfer: paint the step now.
    Gauge1->repaint();
  } else {
    hide();
    while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  }
}

void TOknoProgresji::endTransfer() {
  if (Running() || !isVisible()) return;
  showTransfer(1, 1);
}

ProgressCallback TOknoProgresji::transferCallback() {
  return [this](std::int64_t position, std::int64_t total) { transfer_progress(*this, position, total); };
}

// --- the window thread's own reply waits ---

namespace {

class WindowReplyWaiter : public ReplyWaiter {
 public:
  bool Available() override {
    // A windowed program, and no worker behind the window: its own loop turns the thread already.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
    return !TOknoProgresji::instance().Running();
  }
  void Begin() override { TOknoProgresji::instance().BeginReplyWait(); }
  bool Turn() override { return TOknoProgresji::instance().TurnReplyWait(); }
  void End() override { TOknoProgresji::instance().EndReplyWait(); }
};

// Installed with the wait window's code: every windowed program has it.
WindowReplyWaiter g_windowReplyWaiter;
const bool g_replyWaiterSet = (SetReplyWaiter(&g_windowReplyWaiter), true);

}  // namespace

void TOknoProgresji::BeginReplyWait() {
  if (replyWaits_++ > 0) return;
  replyBrokenOff_ = false;
  replyOverGauge_ = isVisible();
  // The window-thread users of connections keep their work until the wait has ended.
  WorkerStarted();
  hide();
  if (!replyOverGauge_) {
    Panel1->setText(platform::toQt("Trwa pobieranie danych"));
    Panel1->show();
    Gauge1->hide();
  }
  PrzerwijButton->setEnabled(true);
  PrzerwijButton->show();
  setWindowModality(Qt::ApplicationModal);
  placeOnScreen();
  show();
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

bool TOknoProgresji::TurnReplyWait() {
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  return replyBrokenOff_;
}

void TOknoProgresji::EndReplyWait() {
  if (replyWaits_ == 0 || --replyWaits_ > 0) return;
  if (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
  PrzerwijButton->hide();
  hide();
  setWindowModality(Qt::NonModal);
  if (replyOverGauge_) {
    placeOnScreen();
    show();
  }
  replyOverGauge_ = false;
  WorkerEnded();
}

void TOknoProgresji::closeEvent(QCloseEvent* event) {
  if (Running() || ReplyWaiting()) {
    event->ignore();  // only the worker closes the window
    BreakOff();
    return;
  }
  QDialog::closeEvent(event);
}

void TOknoProgresji::reject() {
  if (Running() || ReplyWaiting()) {
    BreakOff();
    return;
  }
  QDialog::reject();
}

bool transfer_progress(TOknoProgresji& window, std::int64_t position, std::int64_t total) {
  if (platform::onWindowThread()) {
    window.showTransfer(position, total);
  } else {
    TOknoProgresji* w = &window;
    platform::runQueued(w, [w, position, total] { w->showTransfer(position, total); });
  }
  return true;
}

}  // namespace session
