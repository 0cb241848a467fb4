#include "windows/reports/report_runner.h"

#include <optional>
#include <utility>

#include "forms/external_programs.h"
#include "forms/script_session.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "printer/report_text_window.h"
#include "session/collection.h"
#include "session/long_operation.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"
#include "session/zuva_files.h"
#include "printer/brevotan_printers.h"
#include "windows/common/errors_once.h"
#include "windows/common/run_state.h"
#include "windows/reports/labels.h"
#include "windows/reports/table_reports.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// The report's parameters: the filtered dialog over the report parameter memory when the report has
// a form (always in the parameters-only run). nullopt when cancelled; "" without a form. The
// complete result lands in complete.
std::optional<std::string> askParameters(RunState& run, session::zuva_files& files,
                                         const session::zuva_report& report, bool always, std::string& complete) {
  complete = run.Settings().reportParameters;
  if (report.par.empty() && !always) return std::string();
  std::string result;
  forms::files_script_session scripts(files);
  forms::run_server_form_filtered(report.nam, run.Settings().workingFolder, report.par, result, complete,
                                  report.act, scripts.WhileOpen(), run.HostCommands());
  if (result.empty()) return std::nullopt;
  return result;
}

// The result of a request: shown by the kind on success, the failure said otherwise.
void finish(RunState& run, session::zuva_files& files, const session::zuva_report& report,
            const std::string& resultFile, bool ok) {
  if (ok) PokazWynikZestawienia(run, report, resultFile);
  else ReportRequestFailed(files.Client());
}

}  // namespace

void ReportRequestFailed(session::TZuvaClient& client) {
  // Said once in the report's action: the request may have said it already, or sent nothing.
  ErrorsOnce once(client);
  if (once.broken()) return;
  if (!client.FileErrorText().empty()) session::ShowError(client.FileErrorText());
  else session::ShowError("Nie udało się utworzyć zestawienia"_cp);
}

void ZestawienieKolekcjiZdalnej(RunState& run, session::zuva_files& files, const session::zuva_report& report) {
  const std::int32_t remote = files.RemoteCollection();
  if (remote == 0) {
    session::ShowError("Brak kolekcji zdalnej");
    return;
  }
  // A broken connection is said once, before any dialog.
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  std::string complete;
  const std::optional<std::string> parameters = askParameters(run, files, report, false, complete);
  if (!parameters) return;
  const std::string resultFile = PlikWynikowy(run, report);
  if (resultFile.empty()) return;
  const bool ok = session::LongReportOfCollection(files.Client(), remote, report.id, resultFile, *parameters);
  finish(run, files, report, resultFile, ok);
}

void ZestawienieKolekcjiLokalnej(RunState& run, session::zuva_files& files, session::LMcollection* collection,
                                 const session::zuva_report& report) {
  if (!collection || collection->Count() == 0) {
    session::ShowError("Kolekcja lokalna jest pusta");
    return;
  }
  // A broken connection is said once, before any dialog.
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  std::string complete;
  const std::optional<std::string> parameters = askParameters(run, files, report, false, complete);
  if (!parameters) return;
  std::string records;
  for (int id = collection->First(); id; id = collection->Next(id))
    records += files.RecordNumberToDisplay(files.IdToRecordNumber(id)) + "|";
  session::ReportCollectionError(collection);
  const std::string resultFile = PlikWynikowy(run, report);
  if (resultFile.empty()) return;
  const bool ok = session::LongReportOfRecords(files.Client(), report.id, records, resultFile, *parameters);
  finish(run, files, report, resultFile, ok);
}

void ZestawienieRekorduWyroznionego(RunState& run, session::zuva_files& files, const session::zuva_report& report,
                                    const std::string& displayId) {
  if (displayId.empty()) {
    session::ShowError("Żaden rekord nie został wyróżniony"_cp);
    return;
  }
  // A broken connection is said once, before any dialog.
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  std::string complete;
  const std::optional<std::string> parameters = askParameters(run, files, report, false, complete);
  if (!parameters) return;
  const std::string resultFile = PlikWynikowy(run, report);
  if (resultFile.empty()) return;
  // The record's identifier is the request's record list; it waits behind the wait window as the
  // other scopes do, so a server that stops answering can be left.
  const bool ok = session::LongReportOfRecords(files.Client(), report.id, displayId, resultFile, *parameters);
  finish(run, files, report, resultFile, ok);
}

void ZestawienieBezRekordow(RunState& run, session::zuva_files& files, const session::zuva_report& report) {
  // A broken connection is said once, before any dialog.
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  std::string complete;
  const std::optional<std::string> parameters = askParameters(run, files, report, true, complete);
  if (!parameters) return;
  run.Settings().reportParameters = complete;
  const std::string resultFile = PlikWynikowy(run, report);
  if (resultFile.empty()) return;
  const bool ok = session::LongReportWithParameters(files.Client(), report.id, *parameters, resultFile);
  finish(run, files, report, resultFile, ok);
}

std::string DefaultResultName(const std::string& mask) {
  const auto cut = session::CutAt(mask);
  if (!cut) return "raport";
  const std::string& patterns = cut->second;
  std::string pattern = patterns.substr(0, patterns.find_first_of(";|"));
  if (const std::size_t star = pattern.find('*'); star != std::string::npos) pattern.replace(star, 1, "raport");
  return platform::plainFileName(pattern);
}

std::string PlikWynikowy(RunState& run, const session::zuva_report& report) {
  if (report.lan == "PLIK") {
    const ReportSaveDialog& dialog = run.SaveDialogForReports();
    if (!dialog) return {};
    return dialog(DefaultResultName(report.opt), report.opt);
  }
  std::int64_t number = 0;
  if (Catalogue* c = run.CurrentCatalogue())
    if (session::LMcollection* collection = c->LocalCollection()) number = collection->Number();
  return run.Settings().workingFolder + "report" + std::to_string(number) + ".tmp";
}

void PokazWynikZestawienia(RunState& run, const session::zuva_report& report, const std::string& resultFile) {
  const std::string& kind = report.lan;
  const ProgramSettings& settings = run.Settings();
  if (kind == "FORMAT") {
    printer::PokazTekstSformatowany(run.ReportTextWindow(), run.Printer(), resultFile, settings.reportFont);
  } else if (kind == "KARTA") {
    // "Zuva_kar.ini" lives beside the main settings file, where the user may write.
    const std::string& main = settings.settingsFile;
    const std::size_t slash = main.find_last_of('/');
    printer::PokazKarty(run.ReportTextWindow(), run.Printer(), resultFile,
                        slash == std::string::npos ? settings.programFolder : main.substr(0, slash));
  } else if (kind == "TEXT") {
    printer::PokazTekst(run.ReportTextWindow(), run.Printer(), resultFile, settings.reportFont);
  } else if (kind == "ETYKIETA") {
    AppendLabelFile(run, resultFile);
  } else if (kind == "TABELA") {
    PokazPlikZestawienia(run, report.nam, resultFile);
  } else if (kind == "PLIK") {
    forms::open_with_program(run.FilePrograms(), resultFile);
  } else {
    session::ShowError("Nieznany typ zestawienia \"" + kind + "\"");
  }
}

}  // namespace windows
