#include "platform/written_file_dialog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMessageBox>

namespace platform {

WrittenFileDialog::WrittenFileDialog(QWidget* parent, const QString& caption, Rule rule)
    : QFileDialog(parent, caption), rule_(std::move(rule)) {
  setOption(QFileDialog::DontUseNativeDialog);  // the question is ours, not the platform's
  setOption(QFileDialog::DontConfirmOverwrite);
  setAcceptMode(QFileDialog::AcceptSave);
  setFileMode(QFileDialog::AnyFile);
}

void WrittenFileDialog::accept() {
  const QStringList chosen = selectedFiles();
  // A folder typed is opened by Qt, not chosen.
  if (chosen.size() == 1 && !QFileInfo(chosen.first()).isDir()) {
    const QString file = rule_ ? rule_(chosen.first(), selectedNameFilter()) : chosen.first();
    const QFileInfo info(file);
    // In the words of Qt's own dialog, in its own translation.
    if (info.isDir()) {
      QMessageBox::warning(this, windowTitle(),
                           QCoreApplication::translate("QFileDialog", "%1 already exists as a directory.\nPlease choose a different file name.")
                               .arg(info.fileName()));
      return;
    }
    if (info.exists() &&
        QMessageBox::warning(this, windowTitle(),
                             QCoreApplication::translate("QFileDialog", "%1 already exists.\nDo you want to replace it?")
                                 .arg(info.fileName()),
                             QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
      return;
    written_ = file;
  }
  QFileDialog::accept();
}

}  // namespace platform
