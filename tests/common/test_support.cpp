#include "common/test_support.h"

namespace zuva_test {

std::string fixture(const std::string& name) { return std::string(ZUVA_FIXTURES) + "/" + name; }

void whenModalShown(std::function<void(QWidget*)> fn) {
  auto* timer = new QTimer;
  timer->setInterval(5);
  QObject::connect(timer, &QTimer::timeout, [timer, fn] {
    if (QWidget* w = QApplication::activeModalWidget(); w && w->isVisible()) {
      timer->stop();
      timer->deleteLater();
      fn(w);
    }
  });
  timer->start();
}

}  // namespace zuva_test
