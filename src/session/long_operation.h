#pragma once
// Long server operations: the report requests and the server-program request, each run on a
// worker behind the wait window with its own message and "Przerwij". The connection is held for
// the whole operation; the caller gets the result once the window has closed. Broken off, the
// request fails and the connection counts as broken (platform::TextWaitBrokenOff).
#include <cstdint>
#include <string>

#include "session/tcp_client.h"

namespace session {

// One long operation: its arguments in, its result out. Made and freed by the calls below; the
// worker touches only this object and the client.
class TLongZuva {
 public:
  enum Kind {
    ReportOfCollectionKind = 0,  // a report over a remote collection
    ReportOfRecordsKind = 1,     // a report over a list of records
    ReportWithParametersKind = 2,  // a report over its parameters alone
    ServerProgramKind = 3,       // a server program
  };

  TLongZuva(TZuvaClient& client, Kind kind) : client(client), kind(kind) {}

  // Runs the request of its kind on the calling thread and stores the result.
  void Execute();

  TZuvaClient& client;
  Kind kind;
  std::int32_t collection = 0;
  std::int32_t report = 0;
  std::string parameters;
  std::string fileName;
  std::string program;
  std::string records;  // the record list of a report, or the target of a program
  bool success = false;
  std::string result;
};

// The reports write their result into fileName; empty parameters send the request without them.
bool LongReportOfCollection(TZuvaClient& client, std::int32_t collection, std::int32_t report,
                            const std::string& fileName, const std::string& parameters = {});
bool LongReportOfRecords(TZuvaClient& client, std::int32_t report, const std::string& records,
                         const std::string& fileName, const std::string& parameters = {});
bool LongReportWithParameters(TZuvaClient& client, std::int32_t report,
                              const std::string& parameters, const std::string& fileName);
// The program's answer text: empty when done, else what the server or the connection said, or
// "Operacja nie została wykonana" when the operation raised (its text has been shown).
std::string LongRunServerProgram(TZuvaClient& client, const std::string& program,
                                 const std::string& parameters, const std::string& target);

}  // namespace session
