#pragma once
// The data sources of the main window's tabs: master_serwer walks one server index, coll_serwer
// the local collection. Both turn their entries into display-markup rows and carry out the link
// commands that come back from their rows (selection, double click, links, pictures, check
// marks). The tabs and the main window are reached through TabsHost.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"
#include "catalogue/index_source.h"
#include "windows/common/tabs_host.h"

namespace session {
class LMcollection;
class TZuvaClient;
class zuva_files;
class zuva_order;
}  // namespace session

namespace windows {

// An index tab's data source. The cursor and the session are not owned.
class master_serwer : public zuva_serwer {
 public:
  master_serwer(session::zuva_files& files, int indexNumber, TabsHost& host);

  // The entry's display lines, then the line of the local-collection check mark.
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  // The link-command dispatcher of an index tab.
  void action(const std::string& key, const std::string& command) override;
  // Names beginning "kolekcja": whether the local collection holds the record after the "|".
  bool checked(const std::string& key, const std::string& name) override;

  // The letter of the authority search button for this index; empty when it has none.
  std::string authority_letter();
  // Worker body of "zapytanie": the search request for queryText, its reply into queryReply.
  void run_query();

  std::string queryText;
  std::unique_ptr<session::TZuvaRecord> queryReply;

 private:
  // The row's display identifier made the current record (nothing when the key is gone).
  void selectRow(const std::string& key, const std::string& recordNumber);

  session::zuva_files& files_;
  TabsHost& host_;
};

// The local-collection tab's data source. Keys are internal record ids in decimal. The collection
// is made with the source; when that fails, "Brak dostępu do folderu roboczego" is shown and the
// program ends.
class coll_serwer : public forms::LMserwer {
 public:
  // The collection is the catalogue's and outlives the source.
  coll_serwer(session::zuva_files& files, session::LMcollection& collection, TabsHost& host);
  ~coll_serwer() override;
  bool readable() override;
  void sayUnreadable() override;

  std::string first() override;
  std::string last() override;
  std::string next(const std::string& key) override;
  std::string prior(const std::string& key) override;
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  void action(const std::string& key, const std::string& command) override;
  bool checked(const std::string&, const std::string&) override { return true; }

  // The key of a display identifier when the collection holds its record, else empty.
  std::string locate(const std::string& displayId);

  session::LMcollection& Collection() { return *collection_; }

 private:
  // The record number of a key; empty for a key that is not an id.
  std::string recordNumber(const std::string& key) const;

  session::zuva_files& files_;
  TabsHost& host_;
  session::LMcollection* collection_;
};

// The RAPORT command: the report with a parameter form of that name runs over the report parameter
// memory merged with values; its form goes to the run's working folder.
void WykonajRaport(RunState& run, session::zuva_files& files, const std::string& name, const std::string& values);
// The OPERACJA command: true when the program ran without an error text; its form goes to run's
// working folder and its scripts reach run's host commands.
bool WykonajOperacje(session::zuva_files& files, RunState& run, const std::string& name, const std::string& values);

}  // namespace windows
