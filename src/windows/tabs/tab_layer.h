#pragma once
// The main window's content for one catalogue server: the connection and database session, one
// tab per server index plus the "Kolekcja lokalna" tab (each a list browser over its data
// source), the menus whose entries the server announces ("Indeks", "&Format", "&Zestawienie" with
// the report buttons, "E&lementarne", "&Operacja"), and the operations the whole program uses to
// move the tabs, among them the tab refresh broadcast that every record change goes through.
#include <QAction>
#include <QPointer>
#include <QSize>
#include <QToolButton>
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

// One tab: an index tab (kind 0) or the local-collection tab (kind 1). Its panel and browser are
// made on its first showing (on_show); the browser goes before the panel and the panel before the
// data source.
class my_sheet : public QWidget {
 public:
  // An index tab owns its source.
  my_sheet(std::unique_ptr<forms::LMserwer> server, int kind, QWidget* parent = nullptr);
  // The local-collection tab shows the connection's source, which outlives the tab.
  my_sheet(forms::LMserwer* server, int kind, QWidget* parent = nullptr);
  ~my_sheet() override;

  forms::LMserwer* server() const { return server_; }
  QWidget* panel() const { return panel_; }
  forms::LMBrowser* browser() const { return browser_; }
  bool built() const { return built_; }
  // Whether a burst of resizes still waits for its layout.
  bool layoutPending() const;
  int kind() const { return kind_; }
  const std::string& caption() const { return caption_; }

  // Builds the panel and browser when not built, checks the tab's "Indeks" item and locates the
  // identifier box's record.
  void on_show();
  // Follows a change of the tab's size: the panel at once, the browser laid out again once the
  // burst of resizes it belongs to has ended (and only when its size differs from the last layout).
  void on_resize();
  // The key of a display identifier's record in this tab (selected and shown), empty when the tab
  // does not hold it or the identifier is empty.
  std::string locate(const std::string& displayId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class Zakladki;
  void build();
  // The coalesced layout of a resize burst.
  void relayout();

  std::unique_ptr<forms::LMserwer> owned_;
  forms::LMserwer* server_ = nullptr;
  QWidget* panel_ = nullptr;
  forms::LMBrowser* browser_ = nullptr;
  bool built_ = false;
  QSize laidOut_;      // the panel size of the browser's last layout
  QTimer* resizes_ = nullptr;  // runs relayout once a burst of resizes has ended
  int kind_ = 0;
  std::string caption_;
  Zakladki* owner_ = nullptr;
};

// "Indeks": activates its tab.
class TIndexItem : public QAction {
 public:
  TIndexItem(my_sheet* sheet, QObject* parent);
  my_sheet* sheet;
};

// "&Format": one presentation format.
class FormatItem : public QAction {
 public:
  FormatItem(std::int32_t formatId, const std::string& name, QObject* parent);
  std::int32_t formatId;
  std::string name;
};

// A report entry of "&Zestawienie" in one scope: L local collection, P parameters only, R remote
// collection, W the highlighted record.
class ZestawieniaItem : public QAction {
 public:
  ZestawieniaItem(session::zuva_report report, char scope, const std::string& caption, QObject* parent);
  session::zuva_report report;
  char scope;
};

// A report button of the report panel (a report that names an icon).
class ZestButton : public QToolButton {
 public:
  ZestButton(session::zuva_report report, QWidget* parent);
  session::zuva_report report;
};

// "E&lementarne": one search criterion.
class ElementarneItem : public QAction {
 public:
  ElementarneItem(session::zuva_criterium criterion, QObject* parent);
  session::zuva_criterium criterion;
};

// "&Operacja": a server program with its target mode: 0 none, 1 the highlighted record, 2 the
// local collection, 3 the remote collection. mainWindow is 0 in the links window's menu.
class ProgramsItem : public QAction {
 public:
  ProgramsItem(session::zuva_programm program, std::uint8_t mainWindow, std::uint8_t mode,
               const std::string& caption, QObject* parent);
  session::zuva_programm program;
  std::uint8_t mainWindow;
  std::uint8_t mode;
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
  ProgramSettings& RunSettings() override { return Settings(); }
  void OdswiezPrzegladarki() override;
  void OdswiezZakladki(const std::string& oldId, const std::string& newId) override;
  void PokazWZakladce(const std::string& caption, const std::string& key) override;
  void PokazKolekcjeZdalna(std::int32_t resultNumber) override;
  void ShowLinks(session::zuva_files& files, const std::string& recordNumber, const std::string& kind) override;
  bool ReaderAction(session::zuva_files& files, const std::string& command) override;
  // LinksMainHost (the rest is shared with TabsHost)
  bool IdzDoRekordu(const std::string& displayId) override;
  int LocalCellHeight() override;
  // KdzMainHost (OdswiezZakladki is shared)
  std::string HighlightedIdentifier() const override { return identifierText(); }

  session::zuva_files* Session() const;
  Catalogue* CurrentCatalogue() const { return catalogue_; }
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
