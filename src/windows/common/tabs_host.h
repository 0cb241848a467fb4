#pragma once
// What the data sources of the main window's tabs, and the windows they open, need of the tab
// layer and the main window (the tab layer implements it).
#include <cstdint>
#include <string>

namespace session {
class LMcollection;
class zuva_files;
}  // namespace session

namespace windows {

class Catalogue;
class RunState;

// What the data sources need of the tab layer and the main window. Every call comes on the window
// thread.
class TabsHost {
 public:
  virtual ~TabsHost() = default;
  // The identifier history (the main window's identifier box): when the box's text differs from
  // the identifier, it becomes the list's first item and is selected.
  virtual void PushIdentifier(const std::string& displayId) = 0;
  // The current tab's browser selects the key (which sends "!" back to its source) and the record
  // number's display identifier is pushed.
  virtual void UstawBiezacyRekord(const std::string& key, const std::string& recordNumber) = 0;
  // The current tab's browser is shown again at a key.
  virtual void ShowCurrentAt(const std::string& key) = 0;
  // The local-collection tab: made the active page; its browser shown at a key, selecting it when asked.
  virtual void ActivateLocalTab() = 0;
  virtual void ShowLocalAt(const std::string& key, bool select) = 0;
  // The local collection of the connection (none before the first connection).
  virtual session::LMcollection* LocalCollection() = 0;
  // The check marks of every built browser.
  virtual void OdswiezPrzegladarki() = 0;
  // The tab refresh broadcast after a record change.
  virtual void OdswiezZakladki(const std::string& oldId, const std::string& newId) = 0;
  // The tab with that caption (compared after upper-casing) shown at the first entry at or after key.
  virtual void PokazWZakladce(const std::string& caption, const std::string& key) = 0;
  // A server result set in the "Kolekcja zdalna" tab.
  virtual void PokazKolekcjeZdalna(std::int32_t resultNumber) = 0;
  // The tabs' catalogue (its query history); none while not connected.
  virtual Catalogue* CurrentCatalogue() const = 0;
  // The links window on a record of the tabs' catalogue.
  virtual void ShowLinks(const std::string& recordNumber, const std::string& kind) = 0;
  // A reader service's command ("&..."): true when a command other than the account view succeeded.
  virtual bool ReaderAction(session::zuva_files& files, const std::string& command) = 0;
  // The state of the run: the settings, the printer object and the report windows of its reports
  // and labels.
  virtual RunState& State() = 0;
};

}  // namespace windows
