#include "session/long_operation.h"

#include <optional>

#include "platform/codepage.h"
#include "session/wait_window.h"

namespace session {

using namespace platform::literals;

namespace {

const std::string& kNotDone() {
  static const std::string text = "Operacja nie została wykonana"_cp;
  return text;
}

std::optional<std::string> optionalParameters(const std::string& parameters) {
  if (parameters.empty()) return std::nullopt;
  return parameters;
}

const std::string& messageOf(TLongZuva::Kind kind) {
  static const std::string report = "Tworzenie zestawienia"_cp;
  static const std::string program = "Trwa realizacja operacji"_cp;
  return kind == TLongZuva::ServerProgramKind ? program : report;
}

// Runs the operation behind the wait window, holding the connection throughout. The user may
// break the wait off ("Przerwij"): the request then fails at once, the connection given up as
// after any broken wait, and its text is said once. An operation that raised has been shown
// already; it leaves failure (a report) or a text saying that nothing was done (a program, whose
// empty text would read as done).
void runLong(TLongZuva& op) {
  TZuvaClient& client = op.client;
  const bool ended = TOknoProgresji::instance().run_breakable(messageOf(op.kind), [&client, &op] {
    LMSocket::Hold hold(client);
    op.Execute();
  });
  if (!ended) {
    op.success = false;
    if (op.kind == TLongZuva::ServerProgramKind) op.result = kNotDone();
  }
}

}  // namespace

void TLongZuva::Execute() {
  switch (kind) {
    case ReportOfCollectionKind:
      success = client.ReportOfCollection(collection, report, fileName, optionalParameters(parameters));
      break;
    case ReportOfRecordsKind:
      success = client.ReportOfRecords(report, records, fileName, optionalParameters(parameters));
      break;
    case ReportWithParametersKind:
      success = client.ReportWithParameters(report, parameters, fileName);
      break;
    case ServerProgramKind:
      client.RunServerProgram(program, parameters, records, result);
      break;
  }
}

bool LongReportOfCollection(TZuvaClient& client, std::int32_t collection, std::int32_t report,
                            const std::string& fileName, const std::string& parameters) {
  TLongZuva op(client, TLongZuva::ReportOfCollectionKind);
  op.collection = collection;
  op.report = report;
  op.fileName = fileName;
  op.parameters = parameters;
  runLong(op);
  return op.success;
}

bool LongReportOfRecords(TZuvaClient& client, std::int32_t report, const std::string& records,
                         const std::string& fileName, const std::string& parameters) {
  TLongZuva op(client, TLongZuva::ReportOfRecordsKind);
  op.report = report;
  op.records = records;
  op.fileName = fileName;
  op.parameters = parameters;
  runLong(op);
  return op.success;
}

bool LongReportWithParameters(TZuvaClient& client, std::int32_t report,
                              const std::string& parameters, const std::string& fileName) {
  TLongZuva op(client, TLongZuva::ReportWithParametersKind);
  op.report = report;
  op.parameters = parameters;
  op.fileName = fileName;
  runLong(op);
  return op.success;
}

std::string LongRunServerProgram(TZuvaClient& client, const std::string& program,
                                 const std::string& parameters, const std::string& target) {
  TLongZuva op(client, TLongZuva::ServerProgramKind);
  op.program = program;
  op.parameters = parameters;
  op.records = target;
  runLong(op);
  return op.result;
}

}  // namespace session
