#pragma once
// The wait window "Proszę czekać..." and its worker threads. A long operation runs on a worker
// while the window thread sits in the window's modal loop, so nothing else touches the one server
// connection. The worker touches only the connection and its operation's object, and never waits
// for the window thread: every text it produces (an exception, an error the connection reports)
// is queued and shown on the window thread once the worker has ended, each distinct text once,
// before the window closes; progress steps are queued to the gauge. The caller reads the results
// after the call has returned, when the window is closed and the worker has ended.
//
// While a worker runs, the window thread still handles events (a resize, a timer, a queued link
// action). Such work must not ask for the connection: it asks DeferWhileWorker first, which keeps
// it until the operation has ended. The window-thread users of the connection that can fire
// during a worker, and what they do meanwhile:
//   - a list browser's Rebuild after a resize: keeps its cells, rebuilds once afterwards;
//   - the authority window's 500 ms type-ahead timer: seeks once afterwards;
//   - a list browser's queued link, double-click and check-mark actions: run afterwards;
//   - the connection's keep-alive tick: skipped, the next interval tries again.
//
// A wait on a peer that may never answer (a Z39.50 target, an import source, the list's HTTP
// server, and every operation that holds a catalogue server's connection) runs with
// run_breakable: the window then offers "Przerwij" (and takes Escape and its close) to break the
// wait off. The worker is asked to stop; each of its socket waits ends within about 50 ms as a
// failure whose text says the wait was broken off (platform::TextWaitBrokenOff), so the operation
// ends by its own failure path, its connection dropped. The window still closes only when the
// worker has ended.
//
// The same window, without a worker and not modal, is the gauge of transfers that run on the
// window thread itself: transfer_progress.
//
// A request made on the window thread itself (browsing an index, a record view, a link command)
// whose reply is slow in coming is shown too (ReplyWaiter, lm_socket.h): after a short while the
// window comes up modal with "Trwa pobieranie danych" (or over the transfer gauge) and
// "Przerwij", and the window thread goes on painting between short steps of the wait, the
// window-thread users of the connection keeping their work as behind a worker. Broken off, the
// wait fails at once and the connection counts as broken.
//
// The bookkeeping that code without widgets asks about (WorkerRunning, DeferWhileWorker,
// OnWindowThread) lives in worker_state.h; this window drives it.
#include <QDialog>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "session/tcp_client.h"
#include "session/worker_state.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace session {

// The progress hook of an operation: position and total so far; true = go on (always true here).
using ProgressHook = std::function<bool(std::int64_t position, std::int64_t total)>;

class TOknoProgresji;

// A worker thread: runs one operation and then closes the window it belongs to. An exception
// escaping the operation is caught here and shown on the window thread.
class TWatek : public QThread {
 public:
  TWatek(TOknoProgresji& window, std::function<void()> operation);

 protected:
  explicit TWatek(TOknoProgresji& window);
  void run() override;
  // The operation itself; the progress worker passes its hook.
  virtual void execute();

  TOknoProgresji& window_;

 private:
  std::function<void()> operation_;
};

// A worker whose operation reports progress: each step moves the window's gauge.
class TProgressWatek : public TWatek {
 public:
  TProgressWatek(TOknoProgresji& window, std::function<void(const ProgressHook&)> operation);

  // The hook handed to the operation: stores the step and moves the gauge on the window thread.
  bool Progress(std::int64_t position, std::int64_t total);
  std::int64_t Position() const { return position_; }
  std::int64_t Total() const { return total_; }

 protected:
  void execute() override;

 private:
  std::function<void(const ProgressHook&)> operation_;
  std::atomic<std::int64_t> position_{0};
  std::atomic<std::int64_t> total_{0};
};

class TOknoProgresji : public QDialog {
  Q_OBJECT
 public:
  // The one wait window of the run, made on first use (on the window thread).
  static TOknoProgresji& instance();

  // Runs operation on a worker while the window shows the message; returns when it has ended and
  // the window has closed: true, or false when the operation raised (its text has been shown).
  // Called on the window thread; called from a worker (already behind a wait window) it runs
  // the operation in place.
  bool run_with_wait_window(const std::string& message, std::function<void()> operation);
  // The same, with the connection held for the whole operation, so that no keep-alive falls
  // between its requests, and "Przerwij" offered: a server may stop answering in the middle.
  bool run_with_wait_window(const std::string& message, LMSocket& connection,
                            std::function<void()> operation);
  // The same, with "Przerwij": the user may break the wait off (the operation then fails on its
  // own, its waits ending at once). True when it ended without an exception.
  bool run_breakable(const std::string& message, std::function<void()> operation);
  // The same, the window shown only once the operation has lasted showAfterMs, so that the many
  // short requests of browsing a peer show nothing; until then the user's input to every window
  // is dropped, as the modal window would refuse it.
  bool run_breakable(const std::string& message, std::function<void()> operation, int showAfterMs);
  // Whether the user broke off the last operation.
  bool BrokenOff() const { return brokenOff_; }
  // Asks the running breakable operation to stop (what "Przerwij", Escape and closing do).
  void BreakOff();
  // Runs operation(hook) on a worker while the window shows the gauge (0 to 1000 at first).
  bool run_with_progress(std::function<void(const ProgressHook&)> operation);
  // The gauge with the connection held and "Przerwij" offered: a transfer from a server that may
  // stop answering. True when it ended without an exception.
  bool run_with_progress(LMSocket& connection, std::function<void(const ProgressHook&)> operation);

  // The non-modal gauge on the window thread (see transfer_progress).
  void showTransfer(std::int64_t position, std::int64_t total);
  // A progress callback for transfers on the window thread that drives this window.
  ProgressCallback transferCallback();
  // Ends the non-modal gauge however the transfer ended (a failed one never reports its end).
  void endTransfer();

  // A reply the window thread waits for (see ReplyWaiter): the window goes up, the window thread
  // turns once (true when the user broke the wait off), the window goes (back to the transfer
  // gauge when that was up). Nested waits share the outermost one's window.
  void BeginReplyWait();
  bool TurnReplyWait();
  void EndReplyWait();
  // True while the window shows a reply wait of the window thread.
  bool ReplyWaiting() const { return replyWaits_ > 0; }

  // The text of the exception the last worker raised; empty when it raised none.
  const std::string& LastException() const { return lastException_; }
  // True while a worker runs behind the window.
  bool Running() const { return worker_ != nullptr; }

  // Escape: while a worker runs, breaks a breakable operation off and is otherwise ignored (only
  // the worker ends the showing).
  void reject() override;

  QProgressBar* Gauge1;
  QLabel* Panel1;
  QPushButton* PrzerwijButton;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  friend class TWatek;
  friend class TProgressWatek;
  explicit TOknoProgresji(QWidget* parent = nullptr);
  bool runWorker(TWatek* worker);
  // Runs one showing (run) with "Przerwij" offered; the window shown after showAfterMs.
  bool breakably(int showAfterMs, const std::function<bool()>& run);
  void startWorker();
  void workerEnded();
  void showException(const std::string& text);
  void setGauge(std::int64_t position, std::int64_t total);
  void placeOnScreen();
  void showQueuedTexts();
  friend bool transfer_progress(TOknoProgresji&, std::int64_t, std::int64_t);

  TWatek* worker_ = nullptr;
  int showAfterMs_ = 0;  // the showing of the running worker's window waits this long
  unsigned generation_ = 0;  // counts the workers, so a late showing finds its own
  bool breakable_ = false;
  bool brokenOff_ = false;
  bool ended_ = false;
  bool raised_ = false;
  bool cursorSet_ = false;
  std::string lastException_;
  // The texts of the running worker, shown once it has ended.
  WorkerTexts texts_;
  // The reply wait of the window thread: its depth, whether the user broke it off, and whether
  // the transfer gauge was up when it began.
  int replyWaits_ = 0;
  bool replyBrokenOff_ = false;
  bool replyOverGauge_ = false;
};

// The non-modal gauge of a transfer on the window thread: while position < total the window
// shows the gauge (message hidden); at the end it hides and the normal cursor comes back.
// Always true (go on).
bool transfer_progress(TOknoProgresji& window, std::int64_t position, std::int64_t total);

}  // namespace session
