#pragma once
// TForm1 "Wyszukiwanie i katalogowanie": the main window of zuva_tcp. A tool bar with the
// identifier box, the search field and the record buttons, the tabs of the connected catalogue
// along the bottom, a narrow report-button panel on the left and the main menu. The window owns
// the tab layer (Zakladki), which fills the server-driven menus and tabs; this unit holds the
// access states, logging in and out, the search, record, query, report, settings and help entries
// and the rules for closing.
#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/menu_entries.h"
#include "catalogue/access_states.h"

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

namespace session {
class LMcollection;
class zuva_files;
}  // namespace session

namespace windows {

struct ProgramSettings;
class RunWindows;
class Zakladki;

// Before a login, logout, catalogue switch or exit the record editor ends the editing session
// (end_edit_session): it refuses while records are open, and the step stops.
class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // The catalogues it connects to are the run state's; the windows it opens are run's.
  explicit TForm1(RunWindows& run, QWidget* parent = nullptr);
  ~TForm1() override;

  // The "&Katalog" menu's entries (from the settings loader).
  void SetCatalogueEntries(std::vector<CatalogueEntry> entries);
  const std::vector<CatalogueEntry>& CatalogueEntries() const { return catalogues_; }
  // The menu states the settings decide: "Rezerwacje (rewersy)", "Drukuj rewersy", "Pobierz" and
  // the Z39.50 and import entries.
  void ApplySettingsMenus();

  // After the settings are read: connects to the first catalogue unless the menu is empty or
  // begins with a group, and sets the access state.
  void UruchomKatalog();
  // KatalogItem.Click: shuts the editor down (the switch stops when it refuses), disconnects and
  // connects to the entry.
  void KatalogClick(const CatalogueEntry& entry);

  // Connects through the tab layer; true when the session opened.
  bool PolaczZKatalogiem(const std::string& host, int port);
  void RozlaczKatalog();

  void UstawDostep(Dostep state);
  Dostep AccessState() const { return state_; }
  // Whether the tool bar shows EditButtons (the login and record buttons).
  bool EditButtonsShown() const;
  // Whether the connected catalogue offers the reader-account menu "Kon&to".
  bool AccountOffered() const { return accountOffered_; }

  session::zuva_files* Session() const;
  session::LMcollection* LocalCollection() const;
  Zakladki& Tabs() const { return *tabs_; }

  // Event handlers.
  void Button1Click();   // "Idź do"
  void Button2Click();   // "Szukaj"
  void Button3Click();   // "+"
  void Button4Click();   // "-"
  void SpeedButton1Click();
  void LeftSpeedButtonClick();
  void RightSpeedButtonClick();
  void LoginButtonClick();
  void LogoutButtonClick();
  void Zmiehas1Click();
  void OtworzButtonClick();
  void PokazButtonClick();
  void NowyButtonClick();
  void UsunButtonClick();
  void PowiazButtonClick();
  void Uproszczone1Click();  // "Podstawowe"
  void Filtr1Click();
  void Zoone1Click();        // "&Złożone"
  void Zamawianie1Click();   // "Kon&to"
  void Rekordykolekcjizdalnej1Click();
  void Rekordykolekcjilokalnej2Click();
  void Biecyrekord1Click();
  void Podstawyuytkowania1Click();
  void Oprogramie1Click();
  void Znakidiakrytyczne1Click();
  void Ekran1Click();
  void Zestawienia1Click();
  void Programyzewntrzne1Click();
  void Drukarkarewersw1Click();
  void Dukujrewersy1Click();
  void ProtokZ39501Click();
  void ImportButtonClick();
  void SystemyZUVA1Click();

  // The arrows of the button strip: shown when the strip is wider than its space; the strip goes
  // back to its left edge.
  void UstawStrzalki();
  // The new-record entries of "&Dodaj" and NowyMenu from an information string.
  void BudujMenuNowych(const std::string& info);
  // Save and open dialogs starting in the working folder (the open dialog in holder's folder
  // when set; holder becomes the chosen file's folder), with the filter as "description|pattern"
  // pairs; a name typed without extension gets the save dialog's extension. Empty when cancelled.
  std::string WybierzPlikDoZapisu(const std::string& name, const std::string& filter,
                                  const std::string& extension = {});
  std::string WybierzPlikDoOdczytu(std::string& holder, const std::string& name,
                                   const std::string& filter);

  // The main window's error routine: the error box.
  static void ShowErrorText(const std::string& text);

  // Menus.
  QMenu* KatalogMenu;
  QMenu* IndeksMenu;
  QMenu* FormatMenu;
  QMenu* RekordMenu;
  QMenu* DodajMenu;
  QAction* Otworz1;
  QAction* Usun1;
  QMenu* PobierzMenu;
  QAction* ProtokZ39501;
  QAction* SystemyZUVA1;
  QMenu* ZapytanieMenu;
  QAction* Uproszczone1;
  QAction* Filtr1;
  QMenu* ElementarneMenu;
  QAction* Zoone1;
  QMenu* ZestawienieMenu;
  QAction* Zamawianie1;
  QMenu* LogowanieMenu;
  QAction* Zaloguj1;
  QAction* Wyloguj1;
  QAction* Zmiehas1;
  QMenu* OperacjaMenu;
  QMenu* UstawieniaMenu;
  QAction* Znakidiakrytyczne1;
  QAction* Ekran1;
  QAction* Zestawienia1;
  QAction* Programyzewntrzne1;
  QMenu* RezerwacjeMenu;
  QAction* Dukujrewersy1;
  QAction* Drukarkarewersw1;
  QMenu* PomocMenu;
  QMenu* NowyMenu;
  QMenu* ZestDlaMenu;
  QMenu* BlobMenu;
  QMenu* ImportMenu;
  QAction* ProtokZ39502;
  QAction* SystemyZUVA2;
  // Tool bar.
  QPushButton* Button1;
  QComboBox* ComboBox1;
  QPushButton* Button2;
  QLineEdit* Edit1;
  QToolButton* SpeedButton1;
  QPushButton* Button3;
  QPushButton* Button4;
  QToolButton* LeftSpeedButton;
  QWidget* ButtonSpace;  // the space the strip scrolls in
  QWidget* EditButtons;
  QToolButton* RightSpeedButton;
  QToolButton* LoginButton;
  QToolButton* LogoutButton;
  QToolButton* OtworzButton;
  QToolButton* UsunButton;
  QToolButton* PokazButton;
  QToolButton* NowyButton;
  QToolButton* PowiazButton;
  QToolButton* BlobButton;
  QToolButton* ImportButton;
  QWidget* ReportsPanel;
  QTabWidget* PageControl1;

 protected:
  // FormCloseQuery: refused while the editor refuses to shut down; otherwise the settings are
  // written back and the catalogue disconnected.
  void closeEvent(QCloseEvent* event) override;
  // Key preview: Page Up, Page Down, Up and Down anywhere in the window move the current tab.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildToolBar();
  void connectTo(const CatalogueEntry& entry);
  // The descriptors of a profile ("" = logged out) reloaded and the tabs and menus rebuilt at
  // once, keeping the current tab and format.
  void reloadProfile(session::zuva_files& files, const std::string& profile);
  void popupBelow(QMenu* menu, QWidget* button);
  std::string identifierText() const;
  std::string searchText() const;

  ProgramSettings& Settings() const;

  RunWindows& run_;
  std::unique_ptr<Zakladki> tabs_;
  std::vector<CatalogueEntry> catalogues_;
  Dostep state_ = kSearchOnly;
  bool accountOffered_ = false;
  bool closed_ = false;
};

}  // namespace windows

namespace windows {

// The start of zuva_tcp once the program-wide objects exist: the settings file named by the
// arguments (CP1250, without the program's own name), the main window, the settings, and the
// first catalogue. The window is shown maximised. programFolder is the program file's folder.
std::unique_ptr<TForm1> StartZuvaTcp(RunWindows& run, const std::vector<std::string>& args,
                                     const std::string& programFolder);

}  // namespace windows
