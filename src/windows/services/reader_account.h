#pragma once
// The reader services' account window (see reader_services.h).
#include <QDialog>
#include <array>
#include <memory>
#include <string>

class QAction;
class QMenuBar;
class QTabWidget;

namespace forms {
class LMBrowser;
}
namespace session {
class zuva_files;
class zuva_order;
}  // namespace session

namespace windows {

class ReaderServices;
class zuva_serwer;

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

}  // namespace windows
