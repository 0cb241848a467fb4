#include "session/worker_state.h"

#include <QCoreApplication>
#include <QPointer>

#include "platform/user_actions.h"
#include "platform/window_thread.h"

namespace session {

namespace {

// The texts of the worker that runs on this thread (none on other threads).
thread_local WorkerTexts* t_texts = nullptr;

// Window-thread state of the operations: how many workers run, the work kept until they end,
// and the texts the last operation showed.
struct Deferred {
  QPointer<QObject> context;
  std::function<void()> fn;
};
int g_running = 0;
std::vector<Deferred> g_deferred;
std::vector<std::string> g_justShown;
int g_quietGeneration = 0;

}  // namespace

void WorkerTexts::queue(std::function<void(const std::string&)> show, const std::string& text) {
  std::lock_guard<std::mutex> l(mutex_);
  for (const Text& t : texts_)
    if (t.text == text && static_cast<bool>(t.show) == static_cast<bool>(show)) return;  // once
  texts_.push_back({std::move(show), text});
}

std::vector<WorkerTexts::Text> WorkerTexts::take() {
  std::vector<Text> texts;
  std::lock_guard<std::mutex> l(mutex_);
  texts.swap(texts_);
  return texts;
}

WorkerTextsOnThisThread::WorkerTextsOnThisThread(WorkerTexts& texts) { t_texts = &texts; }

WorkerTextsOnThisThread::~WorkerTextsOnThisThread() { t_texts = nullptr; }

void WorkerStarted() { ++g_running; }

void WorkerEnded() {
  if (--g_running != 0) return;
  // The kept work runs once control is back in the event loop, after the caller has read its
  // results; until then (and through it) the texts just shown stay quiet.
  const int generation = ++g_quietGeneration;
  std::vector<Deferred> deferred;
  deferred.swap(g_deferred);
  for (Deferred& d : deferred)
    if (d.context) platform::runQueued(d.context, std::move(d.fn));
  platform::runQueued(QCoreApplication::instance(), [generation] {
    if (generation == g_quietGeneration) g_justShown.clear();
  });
}

void ShowingWorkerTexts() { g_justShown.clear(); }

void NoteWorkerTextShown(const std::string& text) { g_justShown.push_back(text); }

std::function<void(const std::string&)> OnWindowThread(std::function<void(const std::string&)> shown) {
  if (!shown) return [](const std::string&) {};
  // On the window thread, once in the user's action under way.
  auto show = [shown = std::move(shown)](const std::string& text) {
    if (platform::saidInUserAction(text)) return;
    shown(text);
    platform::noteSaidInUserAction(text);
  };
  return [show](const std::string& text) {
    if (platform::onWindowThread()) {
      for (const std::string& t : g_justShown)
        if (t == text) return;
      show(text);
      return;
    }
    if (t_texts) {
      t_texts->queue(show, text);
      return;
    }
    platform::runQueued(QCoreApplication::instance(), [show, text] { show(text); });
  };
}

bool WorkerRunning() { return g_running > 0; }

bool DeferWhileWorker(QObject* context, std::function<void()> fn) {
  if (g_running == 0 || !platform::onWindowThread()) return false;
  g_deferred.push_back({context, std::move(fn)});
  return true;
}

}  // namespace session
