#pragma once
// The main window's content for one catalogue server: the connection and database session, one
// tab per server index plus the "Kolekcja lokalna" tab (each a list browser over its data
// source), the menus whose entries the server announces ("Indeks", "&Format", "&Zestawienie" with
// the report buttons, "E&lementarne", "&Operacja"), and the operations the whole program uses to
// move the tabs, among them the tab refresh broadcast that every record change goes through.
#include <QWidget>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "windows/master_tcp.h"

class QAction;
class QComboBox;
class QTabWidget;
class QMenu;
class QWidget;

namespace forms {
class LMBrowser;
}
namespace session {
class zuva_files;
struct zuva_KHW;
}

namespace windows {

// The main window's widgets that the tab layer fills and reads. The main window makes them; the
// tab layer never frees them.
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
};

// One tab: an index tab (kind 0) or the local-collection tab (kind 1).
class my_sheet : public QWidget {
 public:
  my_sheet(std::unique_ptr<forms::LMserwer> server, int kind, QWidget* parent = nullptr);
  ~my_sheet() override;

  forms::LMserwer* server() const { return server_.get(); }
  QWidget* panel() const { return panel_; }
  forms::LMBrowser* browser() const { return browser_; }
  bool built() const { return built_; }
  int kind() const { return kind_; }
  const std::string& caption() const { return caption_; }

 private:
  friend class Zakladki;
  std::unique_ptr<forms::LMserwer> server_;
  QWidget* panel_ = nullptr;
  forms::LMBrowser* browser_ = nullptr;
  bool built_ = false;
  int kind_ = 0;
  std::string caption_;
};

class Zakladki : public TabsHost {
 public:
  explicit Zakladki(MainWindowParts parts);
  ~Zakladki() override;

  // Connect to a catalogue and build everything; true when the session opened.
  bool PolaczZKatalogiem(const std::string& host, int port);
  void RozlaczKatalog();
  void OdbudujZakladki(bool afterConnect);
  void BudujMenuOperacji();

  void SzukajWIndeksie(const std::string& text);
  bool IdzDoRekordu(const std::string& displayId);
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

  session::zuva_files* Session() const;
  const std::vector<my_sheet*>& Sheets() const;
  my_sheet* CurrentSheet() const;
  coll_serwer* LocalSource() const;
};

}  // namespace windows
