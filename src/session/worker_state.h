#pragma once
// The bookkeeping of the long operations that run on a worker behind the wait window, apart from
// the window itself, so that the connection and other code without widgets can ask about it:
// whether a worker runs, the window-thread work kept until it has ended, the texts a worker
// produced (shown on the window thread once it has ended, each distinct text once), and the texts
// the last operation has just shown. The wait window (wait_window.h) drives it.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class QObject;

namespace session {

// The texts a worker produced, queued for the window thread (never waited for).
class WorkerTexts {
 public:
  struct Text {
    std::function<void(const std::string&)> show;  // empty: an exception of the operation
    std::string text;
  };
  // Keeps the text unless the same text for the same kind of showing is already kept.
  void queue(std::function<void(const std::string&)> show, const std::string& text);
  // The kept texts, in order; the queue is empty afterwards.
  std::vector<Text> take();

 private:
  std::mutex mutex_;
  std::vector<Text> texts_;
};

// While it lives, the texts of this thread's worker go to texts (set on the worker's own thread).
class WorkerTextsOnThisThread {
 public:
  explicit WorkerTextsOnThisThread(WorkerTexts& texts);
  ~WorkerTextsOnThisThread();
  WorkerTextsOnThisThread(const WorkerTextsOnThisThread&) = delete;
  WorkerTextsOnThisThread& operator=(const WorkerTextsOnThisThread&) = delete;
};

// Window thread: an operation's worker starts; it ends. When the last running one ends, the work
// kept by DeferWhileWorker is queued to run once control is back in the event loop, and the texts
// just shown stay quiet until then.
void WorkerStarted();
void WorkerEnded();

// Window thread: the texts the operation that has just ended shows now (the list starts afresh
// with ShowingWorkerTexts; each text shown is then noted).
void ShowingWorkerTexts();
void NoteWorkerTextShown(const std::string& text);

// Wraps a session's error callback so that a text arriving on a worker is shown on the window
// thread: behind a wait window once the worker has ended (each distinct text once), elsewhere as a
// queued call; the worker never waits. On the window thread it runs at once, except that a text
// the last operation has just shown is not shown again by the work that follows it at once
// (the caller's next requests and the deferred work on a connection the operation broke). A text
// is shown once in the user's action under way (platform/user_actions.h), however many requests
// of the action meet the broken connection; the message boxes then do not say it again.
std::function<void(const std::string&)> OnWindowThread(std::function<void(const std::string&)> show);

// True while a worker runs behind a wait window (the window thread sits in its loop).
bool WorkerRunning();
// On the window thread: when a worker runs, keeps fn to run on the window thread once the
// operation has ended and its texts have been shown (dropped when context is gone first) and
// returns true; otherwise returns false and the caller goes on at once.
bool DeferWhileWorker(QObject* context, std::function<void()> fn);

}  // namespace session
