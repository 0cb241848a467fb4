#include "platform/deferred_call.h"

#include <QMetaObject>

namespace platform {

void runLater(QObject* context, std::function<void()> fn) {
  if (!context || !fn) return;
  // A queued call with a context object is discarded by Qt when the context dies first.
  QMetaObject::invokeMethod(context, [f = std::move(fn)]() { f(); }, Qt::QueuedConnection);
}

}  // namespace platform
