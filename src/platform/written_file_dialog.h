#pragma once
// A save dialog that asks its replace question about the file that will really be written. The
// caller's rule makes the written name from the name chosen (Qt's default suffix already added)
// and the filter chosen, e.g. by adding a suffix of its own; Qt's own question, which would name
// the file as chosen, is off. A file that exists is asked about ("No" keeps the dialog open); a
// written name that is a folder is refused. Window thread only.
#include <QFileDialog>
#include <functional>

namespace platform {

class WrittenFileDialog : public QFileDialog {
 public:
  // (chosen file, chosen filter) -> the file written; an empty rule writes the file chosen.
  using Rule = std::function<QString(const QString& chosen, const QString& filter)>;

  WrittenFileDialog(QWidget* parent, const QString& caption, Rule rule);
  // The file written, once the dialog was accepted on a file.
  const QString& Written() const { return written_; }

  void accept() override;

 private:
  Rule rule_;
  QString written_;
};

}  // namespace platform
