#pragma once
// The reader services' password dialog (see reader_services.h).
#include <QDialog>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace windows {

// "Zmień hasło": a new password typed twice.
class TOknoZmianyHasla : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoZmianyHasla(QWidget* parent = nullptr);

  // The new password (at most maxLength characters, 0 = no limit); none when either entry was
  // cancelled or the two differ ("Nowe hasło zostało źle powtórzone" is shown then).
  std::optional<std::string> ask(int maxLength);

  QLabel* Label1;
  QLineEdit* Edit1;
  QPushButton* Button1;
};

}  // namespace windows
