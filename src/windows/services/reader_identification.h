#pragma once
// The reader services' identification dialog (see reader_services.h).
#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace windows {

// "Zamawianie i rezerwowanie": who the reader is (name or card barcode) and the reader's password.
class TOknoZamawiania : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoZamawiania(QWidget* parent = nullptr);

  // Empties the password and checks "Nazwisko i imię"; the name or barcode stays.
  void prepare();
  // Shows the dialog modally, centred on the screen; true when OK was pressed.
  bool ask();
  // Empties the password field.
  void forgetPassword();

  QLabel* Label1;
  QLineEdit* Nazwisko;
  QRadioButton* RadioButton1;  // "Nazwisko i imię"
  QRadioButton* RadioButton2;  // "Numer legitymacji"
  QLabel* Label3;
  QLineEdit* Haslo;
  QPushButton* Button1;
};

}  // namespace windows
