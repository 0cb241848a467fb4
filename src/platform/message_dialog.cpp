/*
 * Shows CP1250 texts in a plain-text message box, unless the user's action under way already
 * reported them or a test sink, held in one function-local static, takes them instead.
 */
#include "platform/message_dialog.h"
#include "platform/user_actions.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

#include "platform/codepage.h"

namespace platform {
namespace {
PlainMessageSink& sink() {
  static PlainMessageSink s;
  return s;
}
}  // namespace

void setPlainMessageSink(PlainMessageSink s) { sink() = std::move(s); }

PlainMessageSink plainMessageSink() { return sink(); }

ScopedPlainMessageSink::ScopedPlainMessageSink(PlainMessageSink s) : ScopedSlot(sink(), std::move(s)) {}

void showPlainMessage(const std::string& text) { showPlainMessageOver(text, nullptr); }

void showPlainMessageOver(const std::string& text, QWidget* parent) {
  // Checked before the sink, so a text already said reaches neither the sink nor the box.
  if (saidInUserAction(text)) return;
  if (sink()) {
    sink()(text);
    return;
  }
  QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), toQt(text), QMessageBox::Ok, parent);
  box.setObjectName("PlainMessage");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace platform
