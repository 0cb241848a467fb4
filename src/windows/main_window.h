#pragma once
// TForm1 "Wyszukiwanie i katalogowanie": the main window of zuva_tcp. This unit holds the window's
// frame: the "&Katalog" menu of catalogue servers, the connection to the chosen catalogue (the
// database session and the local collection), the access states with the login and logout
// entries, and closing with the settings write-back. The index tabs and the server-driven menus
// are added to PageControl1 and the menu bar by the tab layer.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "windows/catalogue_menu.h"

class QMenu;
class QTabWidget;
class QToolButton;
class QWidget;

namespace session {
class LMcollection;
class zuva_files;
}  // namespace session

namespace windows {

// Access states.
enum Dostep : int {
  kSearchOnly = 0,   // no catalogue, or the catalogue offers no login
  kLoggedOut = 1,
  kLoggedInTyped = 2,    // letter-typed identifiers (ZUVA2, ZUVA3)
  kLoggedInClassic = 3,  // classic identifiers (ZUVA1)
};

// Shuts the editor down before a login, logout, catalogue switch or exit: false when it refuses
// (records still open; it has said so). Until the record editor sets its own, the editing client
// logs out and is freed.
using EditSessionEnd = std::function<bool()>;
void SetEditSessionEnd(EditSessionEnd end);
bool EndEditSession();

// Windows with connections of their own (Z39.50, import) that must close on a catalogue switch
// and on logout register their closing here.
void AddConnectionWindowCloser(std::function<void()> close);
void CloseConnectionWindows();

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The "&Katalog" menu's entries (from the settings loader).
  void SetCatalogueEntries(std::vector<CatalogueEntry> entries);
  const std::vector<CatalogueEntry>& CatalogueEntries() const { return catalogues_; }

  // After the settings are read: connects to the first catalogue unless the menu is empty or
  // begins with a group, and sets the access state.
  void UruchomKatalog();
  // KatalogItem.Click: shuts the editor down (the switch stops when it refuses), disconnects and
  // connects to the entry.
  void KatalogClick(const CatalogueEntry& entry);

  // Opens the database session on host and port with the main window's error routine (its
  // failure text is shown in the plain message dialog) and makes the local collection. True
  // when the session opened.
  bool PolaczZKatalogiem(const std::string& host, int port);
  // Frees the local collection (deleting its file) and the session (which says goodbye).
  void RozlaczKatalog();

  void UstawDostep(int state);
  int AccessState() const { return state_; }
  // Whether the tool bar shows EditButtons (the login and record buttons).
  bool EditButtonsShown() const;
  // Whether the connected catalogue offers the reader-account menu "Kon&to".
  bool AccountOffered() const { return accountOffered_; }

  session::zuva_files* Session() const { return session_.get(); }
  session::LMcollection* LocalCollection() const { return collection_.get(); }

  // "Zaloguj" and "Wyloguj".
  void LoginButtonClick();
  void LogoutButtonClick();

  // The main window's error routine: the error box.
  static void ShowErrorText(const std::string& text);

  QMenu* KatalogMenu;
  QMenu* LogowanieMenu;
  QAction* Zaloguj1;
  QAction* Wyloguj1;
  QWidget* EditButtons;
  QToolButton* LoginButton;
  QToolButton* LogoutButton;
  QTabWidget* PageControl1;

 public:
  // The record editor reports saved, deleted and re-linked records here (old identifier, new
  // identifier); the tab layer refreshes its tabs from it.
  using RecordChanged = std::function<void(const std::string& oldId, const std::string& newId)>;
  void SetRecordChanged(RecordChanged changed) { recordChanged_ = std::move(changed); }

 protected:
  // FormCloseQuery: refused while the editor refuses to shut down; otherwise the settings are
  // written back and the catalogue disconnected.
  void closeEvent(QCloseEvent* event) override;

 private:
  void connectTo(const CatalogueEntry& entry);

  QAction* editButtonsAction_ = nullptr;
  std::vector<CatalogueEntry> catalogues_;
  std::unique_ptr<session::zuva_files> session_;
  std::unique_ptr<session::LMcollection> collection_;
  int state_ = kSearchOnly;
  bool accountOffered_ = false;
  bool closed_ = false;
  RecordChanged recordChanged_;
};

}  // namespace windows

namespace windows {

// The start of zuva_tcp once the program-wide objects exist: the settings file named by the
// arguments (CP1250, without the program's own name), the main window, the settings, and the
// first catalogue. The window is shown maximised. programFolder is the program file's folder.
std::unique_ptr<TForm1> StartZuvaTcp(const std::vector<std::string>& args,
                                     const std::string& programFolder);

}  // namespace windows
