#pragma once
// zuva_files: one open database session. It connects a TZuvaClient, decides the database kind from
// the information string and builds the lists of what the server announces for the database:
// index cursors, authority files with their indexes, search criteria, sort orders, presentation
// formats, reports, administrative programs and filters. They come from the descriptor text at the
// end of the information string ("&struktura="), or, from servers that send none, from special
// server indexes and a built-in list. The session owns every list and object in it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/record_id.h"
#include "session/tcp_client.h"
#include "session/zuva_order.h"

namespace session {

struct zuva_format {
  std::int32_t id = 0;  // 16-bit values
  std::string nam, typ;
};

struct zuva_report {
  std::int32_t id = 0;  // 16-bit values
  std::string nam, fat;
  bool noParameterForm = true;  // the descriptor's "par" was empty
  std::string lan, ico, par, act, opt;
};

struct zuva_criterium {
  std::string nam, typ, khw, par, act, opt;
};

struct zuva_programm {
  std::string nam, id, par, act, opt, cal;
};

struct zuva_filter {
  std::string nam, id;
};

struct zuva_KHW_index {
  std::string nam;
  std::int32_t tab = 0;  // index code
  std::int32_t ind = 0;  // sub-type
  std::string pre;
};

// An authority file and its indexes.
struct zuva_KHW {
  std::string nam, id;
  std::vector<zuva_KHW_index> indexes;
};

// Takes the first top-level group "{name=value}" of that name out of text and returns its value;
// the groups read before it move to the front of text, in order. Empty when no group has the name.
// Repeated calls on a working copy read repeated groups in order.
std::string TakeGroup(std::string& text, std::string_view name);

class zuva_files {
 public:
  // Opens the session: connects (the client reads the information string), decides the kind and,
  // when asked to, loads the descriptors. Never throws: test Opened() and show ErrorText().
  zuva_files(const std::string& host, int port, ErrorCallback onError, bool loadDescriptors,
             const ConnectionWaits& waits = {});
  // Ends the connection (the client sends the closing request while healthy).
  ~zuva_files();
  zuva_files(const zuva_files&) = delete;
  zuva_files& operator=(const zuva_files&) = delete;

  bool Opened() const { return opened_; }
  const std::string& ErrorText() const { return errorText_; }
  const std::string& Host() const { return host_; }
  int Port() const { return port_; }
  // The "edycja" value: non-zero when the server offers editing.
  std::int32_t Edition() const { return edition_; }
  TZuvaClient& Client() { return *client_; }
  const TZuvaClient& Client() const { return *client_; }
  DatabaseKind Kind() const { return kind_; }

  // Empties every list and builds them again from the current information string.
  void LoadDescriptors();

  const std::vector<zuva_criterium>& Criteria() const { return criteria_; }
  const std::vector<std::string>& ResultSortOrders() const { return sortOrders_; }
  const std::vector<std::string>& ComponentSortOrders() const { return componentSortOrders_; }
  const std::vector<std::unique_ptr<zuva_order>>& Indexes() const { return indexes_; }
  const std::vector<zuva_format>& Formats() const { return formats_; }
  const std::vector<zuva_report>& Reports() const { return reports_; }
  const std::vector<zuva_programm>& Programs() const { return programs_; }
  const std::vector<zuva_filter>& Filters() const { return filters_; }
  const std::vector<zuva_KHW>& AuthorityFiles() const { return authorityFiles_; }

  // The id of the first format of exactly this type; 0 when none.
  std::int32_t FormatIdOfType(std::string_view typ) const;
  const zuva_format* FormatById(std::int32_t id) const;
  // The first program whose cal is the name, or the name followed by "|" and more.
  const zuva_programm* ProgramByCall(std::string_view name) const;

  // Sets the format of every index cursor and of the session.
  void SetPresentationFormat(std::int32_t id);
  std::int32_t PresentationFormat() const { return presentationFormat_; }
  const std::string& Profile() const { return profile_; }
  void SetProfile(std::string profile) { profile_ = std::move(profile); }
  // The result set of the last query, 0 for none.
  std::int32_t RemoteCollection() const { return remoteCollection_; }
  void SetRemoteCollection(std::int32_t n) { remoteCollection_ = n; }

  // Index moves without a cursor; the caller owns each entry. Next and Prev send nothing without
  // an entry and move from its index code and key.
  ZuvaRecordPtr First(int indexCode, std::int32_t subType, const std::string& prefix, std::int32_t format);
  ZuvaRecordPtr Seek(int indexCode, std::int32_t subType, const std::string& prefix, const std::string& key,
                     std::int32_t format);
  ZuvaRecordPtr Last(int indexCode, std::int32_t subType, const std::string& prefix, std::int32_t format);
  ZuvaRecordPtr Next(std::int32_t subType, const TZuvaRecord* entry, const std::string& prefix, std::int32_t format);
  ZuvaRecordPtr Prev(std::int32_t subType, const TZuvaRecord* entry, const std::string& prefix, std::int32_t format);

  // Identifier conversions of this database (the kind letters read from the current
  // information string each time).
  RecordIds Ids() const;
  std::int32_t RecordNumberToId(std::string_view recordNumber) const { return Ids().RecordNumberToId(recordNumber); }
  std::string IdToRecordNumber(std::int32_t id) const { return Ids().IdToRecordNumber(id); }
  std::string RecordNumberToDisplay(std::string_view n) const { return Ids().RecordNumberToDisplay(n); }
  std::string DisplayToRecordNumber(std::string_view d) const { return Ids().DisplayToRecordNumber(d); }
  std::string DisplayKey(const TZuvaRecord* entry) const { return Ids().DisplayKey(entry); }

 private:
  void clearLists();
  void loadIndexes(const std::string& descriptors);
  void loadFallbackIndexes();
  // Walks an index from its first entry in format 0 and hands each entry to fn.
  template <typename Fn>
  void walk(int indexCode, std::int32_t subType, const std::string& prefix, Fn fn);

  bool opened_ = false;
  std::string errorText_;
  std::string host_;
  int port_ = 0;
  std::int32_t edition_ = 0;
  std::unique_ptr<TZuvaClient> client_;
  DatabaseKind kind_ = DatabaseKind::Zuva1;
  std::vector<zuva_criterium> criteria_;
  std::vector<std::string> sortOrders_;
  std::vector<std::string> componentSortOrders_;
  std::vector<std::unique_ptr<zuva_order>> indexes_;
  std::vector<zuva_format> formats_;
  std::vector<zuva_report> reports_;
  std::vector<zuva_programm> programs_;
  std::vector<zuva_filter> filters_;
  std::vector<zuva_KHW> authorityFiles_;
  std::int32_t presentationFormat_ = 0;
  std::string profile_;
  std::int32_t remoteCollection_ = 0;
};

}  // namespace session
