#pragma once
// The main window's content for one catalogue server: the connection and database session, one
// tab per server index plus the "Kolekcja lokalna" tab (each a list browser over its data
// source), the menus whose entries the server announces ("Indeks", "&Format", "&Zestawienie" with
// the report buttons, "E&lementarne", "&Operacja"), and the operations the whole program uses to
// move the tabs, among them the tab refresh broadcast that every record change goes through.
// The tabs are in tab_sheet.h, the menus' entries in tab_menu_items.h.
#include <QAction>
#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "session/lm_socket.h"
#include "session/zuva_files.h"
#include "catalogue/kdz_logic.h"
#include "windows/links/links_logic.h"
#include "windows/tabs/tab_sources.h"
#include "windows/tabs/tab_menu_items.h"
#include "windows/tabs/tab_sheet.h"

class QComboBox;
class QTabWidget;
class QTimer;
class QMenu;

namespace forms {
class LMBrowser;
}

namespace windows {

struct ProgramSettings;
class RunWindows;
class Catalogue;

class Zakladki;

// The main window's widgets that the tab layer fills and reads. The main window makes them; the
// tab layer never frees them. Every pointer but pages and identifierBox may be null (that part is
// then left alone).
struct MainWindowParts {
  QWidget* window = nullptr;          // parent of popups and dialogs
  QTabWidget* pages = nullptr;        // PageControl1
  QComboBox* identifierBox = nullptr; // ComboBox1: the identifier history
  QMenu* indexMenu = nullptr;         // "Indeks"
  QMenu* formatMenu = nullptr;        // "&Format"
  QMenu* queryMenu = nullptr;         // "Za&pytanie"
  QAction* filterAction = nullptr;    // "&Ustaw filtr"
  QMenu* elementaryMenu = nullptr;    // "E&lementarne"
  QMenu* reportMenu = nullptr;        // "&Zestawienie"
  QWidget* reportsPanel = nullptr;    // ReportsPanel: the report buttons
  QMenu* operationMenu = nullptr;     // "&Operacja", ending with "Program (administrator)" and "Usuń globalnie"
  QMenu* reportScopeMenu = nullptr;   // ZestDlaMenu: "Dla kolekcji zdalnej", "Dla kolekcji lokalnej", "Wyróżniony rekord"
  // The main window's tool-bar layout (UstawStrzalki), run after the report buttons change.
  std::function<void()> layoutToolbar;
};

// The tab layer is also the links window's and the import window's host.
class Zakladki : public TabsHost, public LinksMainHost, public KdzMainHost {
 public:
  // The catalogues it connects to are the application's.
  Zakladki(MainWindowParts parts, RunWindows& run);
  ~Zakladki() override;

  // Connect to a catalogue and build everything; true when the session opened. A session that
  // did not open still stays (with its error text) until RozlaczKatalog, with an empty local
  // collection.
  bool PolaczZKatalogiem(const std::string& host, int port, const session::ConnectionWaits& waits = {});
  void RozlaczKatalog();
  void OdbudujZakladki(bool afterConnect);
  void BudujMenuOperacji();

  void SzukajWIndeksie(const std::string& text);
  void ZmienFormat(std::int32_t formatId);
  void SkalujWiersze(double factor);
  void UstawCzcionkeList();
  void PrzeliczPrzegladarki();
  void KlawiszPrzegladarki(int qtKey);
  std::string LiteraKartoteki();
  const session::zuva_KHW* KartotekaZakladki();

  // TabsHost
  void PushIdentifier(const std::string& displayId) override;
  void UstawBiezacyRekord(const std::string& key, const std::string& recordNumber) override;
  void ShowCurrentAt(const std::string& key) override;
  void ActivateLocalTab() override;
  void ShowLocalAt(const std::string& key, bool select) override;
  session::LMcollection* LocalCollection() override;
  void OdswiezPrzegladarki() override;
  void OdswiezZakladki(const std::string& oldId, const std::string& newId) override;
  void PokazWZakladce(const std::string& caption, const std::string& key) override;
  void PokazKolekcjeZdalna(std::int32_t resultNumber) override;
  void ShowLinks(const std::string& recordNumber, const std::string& kind) override;
  bool ReaderAction(session::zuva_files& files, const std::string& command) override;
  RunState& State() override;
  // LinksMainHost (the rest is shared with TabsHost)
  bool IdzDoRekordu(const std::string& displayId) override;
  int LocalCellHeight() override;
  // KdzMainHost (OdswiezZakladki is shared)
  std::string HighlightedIdentifier() const override { return identifierText(); }

  session::zuva_files* Session() const;
  Catalogue* CurrentCatalogue() const override { return catalogue_; }
  const std::vector<my_sheet*>& Sheets() const;
  my_sheet* CurrentSheet() const;
  coll_serwer* LocalSource() const;

  // The report of the last report button that opened ZestDlaMenu; none before.
  const session::zuva_report* ChosenReport() const { return chosenReport_ ? &*chosenReport_ : nullptr; }

  // The links window's "Operacja" menu and its identifier field: BudujMenuOperacji fills that
  // menu too (main-window flag 0) once the links window hands them over; null takes it back.
  void SetLinksOperationMenu(QMenu* menu, std::function<std::string()> identifier);

  // The menu items' and report buttons' actions, also reached by their click.
  void RunReport(const session::zuva_report& report, char scope);
  void ReportButtonClick(const session::zuva_report& report);
  void RunCriterion(const session::zuva_criterium& criterion);
  void RunProgram(const ProgramsItem& item);

  const MainWindowParts& Parts() const { return parts_; }

 private:
  friend class my_sheet;
  ProgramSettings& Settings() const;
  // The links window shows its tree in the format of the tab layer's "drzewo" format.
  void set_links_tree_format(std::int32_t formatId);
  void removeTabs();
  void activate(my_sheet* sheet);
  void ensureBuilt(my_sheet* sheet);
  void onCurrentChanged(int index);
  void clearOwned(QMenu* menu);
  void addReportEntries(const session::zuva_report& report);
  void addReportButton(const session::zuva_report& report, int n);
  void fillOperationMenu(QMenu* menu, std::uint8_t mainWindow, QAction* before);
  std::string identifierText() const;
  // The record number of a local-collection key, as the session writes it.
  std::string localRecordNumber(const std::string& key) const;

  MainWindowParts parts_;
  QPointer<QTabWidget> pagesGuard_;
  RunWindows& run_;
  Catalogue* catalogue_ = nullptr;     // the application's current catalogue while connected
  session::zuva_files* session_ = nullptr;  // its session
  std::unique_ptr<coll_serwer> coll_;
  std::vector<my_sheet*> sheets_;
  forms::LMBrowser* localBrowser_ = nullptr;
  std::vector<ZestButton*> reportButtons_;
  std::optional<session::zuva_report> chosenReport_;
  QMenu* linksOperationMenu_ = nullptr;
  std::function<std::string()> linksIdentifier_;
  bool changingTabs_ = false;
};

}  // namespace windows
