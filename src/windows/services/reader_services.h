#pragma once
// The reader services: the identification dialog TOknoZamawiania, the reader account window
// TOknoKont and the password dialog TOknoZmianyHasla, with the commands that the server's "&"
// links and the main window's "Kon&to" and "Zmień hasło" start. A reader's password is kept only
// while it is needed: the identification dialog forgets it after each use, the account window
// when it closes.
#include <QDialog>
#include <array>
#include <memory>
#include <optional>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace forms {
class LMBrowser;
}
namespace session {
class TZuvaClient;
class zuva_files;
class zuva_order;
}  // namespace session

namespace windows {

class RunState;

class ReaderServices;
class zuva_serwer;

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

// "Czytelnik:": a reader's reservations, orders and loans from three server indexes, with the
// rows' "usuwanie" and "prolongata" links and the reader's "Zmień hasło".
class TOknoKont : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoKont(ReaderServices& services, QWidget* parent = nullptr);
  ~TOknoKont() override;

  // Shows the account modally; the lists, their cursors and the reader's card, name and password
  // live only until the window closes.
  void show_account(session::zuva_files& files, const std::string& card, const std::string& name,
                    const std::string& password);

  // The list browsers while the window is shown (none otherwise): 0 reservations, 1 orders, 2 loans.
  forms::LMBrowser* browser(int list) const;

  QMenuBar* MainMenu;
  QAction* Zmienhaslo1;
  QTabWidget* PageControl1;
  QWidget* panel_rezerwacje;
  QWidget* panel_zamowienia;
  QWidget* panel_wypozyczenia;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct List {
    std::unique_ptr<session::zuva_order> cursor;
    std::unique_ptr<zuva_serwer> source;
    forms::LMBrowser* browser = nullptr;
  };
  void owner(char code, const std::string& text, const std::string& key);
  void changePassword();
  void closeLists();

  ReaderServices& services_;
  std::array<List, 3> lists_;
  session::zuva_files* files_ = nullptr;
  std::string card_, name_, password_;
};

// The three windows, made once, and the commands over them.
class ReaderServices {
 public:
  // Reservations print their loan slips with run's settings and printer object.
  explicit ReaderServices(RunState& run);
  ~ReaderServices();
  ReaderServices(const ReaderServices&) = delete;
  ReaderServices& operator=(const ReaderServices&) = delete;

  // Identifies the reader and carries out a server's command ("&op=...&..."); true when a command
  // other than A succeeded.
  bool reader_action_dialog(session::zuva_files& files, const std::string& command);
  // Sends the command with the reader's card and password and shows the outcome; true on success.
  bool reader_order_request(session::zuva_files& files, const std::string& card, const std::string& password,
                            const std::string& command);
  // The librarian's own login password (request 134); nothing on a broken connection.
  void change_login_password(session::TZuvaClient& client);

  TOknoZamawiania& identification();
  TOknoKont& account();
  TOknoZmianyHasla& passwordDialog();

 private:
  RunState& run_;
  std::unique_ptr<TOknoZamawiania> identification_;
  std::unique_ptr<TOknoKont> account_;
  std::unique_ptr<TOknoZmianyHasla> password_;
};

}  // namespace windows
