#pragma once
// The report runner: a server report run in one of four scopes (the remote result set, the local
// collection, the highlighted record, parameters alone), its parameters asked for with the
// report's form and the report parameter memory, the result written by the server into a local
// file and shown by the report's kind: text, formatted text, catalogue cards, labels, a table
// report or a file kept for the user.
#include <string>

namespace session {
class LMcollection;
class TZuvaClient;
class zuva_files;
struct zuva_report;
}  // namespace session

namespace windows {

class RunState;

// The four runs, with run's settings, current catalogue and report windows. Scope errors go to the error box ("Brak kolekcji zdalnej", "Kolekcja lokalna jest
// pusta", "Żaden rekord nie został wyróżniony"); a cancelled dialog ends the run silently; only the
// parameters-only run keeps the dialog's complete result as the report parameter memory.
void ZestawienieKolekcjiZdalnej(RunState& run, session::zuva_files& files, const session::zuva_report& report);
void ZestawienieKolekcjiLokalnej(RunState& run, session::zuva_files& files, session::LMcollection* collection,
                                 const session::zuva_report& report);
void ZestawienieRekorduWyroznionego(RunState& run, session::zuva_files& files, const session::zuva_report& report,
                                    const std::string& displayId);
void ZestawienieBezRekordow(RunState& run, session::zuva_files& files, const session::zuva_report& report);

// The result file of a run: for "PLIK" the path chosen in run's save dialog for reports (empty when
// cancelled or without one), otherwise "report<n>.tmp" in run's working folder, n the number of
// run's current catalogue's local collection, so every run on one connection writes the same file.
std::string PlikWynikowy(RunState& run, const session::zuva_report& report);
// The name a "PLIK" report proposes from its mask ("description|pattern"): the first pattern with
// its first "*" replaced by "raport", reduced to a plain name; "raport" without a pattern.
std::string DefaultResultName(const std::string& mask);

// Shows a finished result by the report's kind, in run's report windows, on its printer object,
// with its settings; an unknown kind gives "Nieznany typ zestawienia " and the kind in double
// quotes.
void PokazWynikZestawienia(RunState& run, const session::zuva_report& report, const std::string& resultFile);

// After a report request that failed: on a broken connection its text, once in the caller's action
// (ErrorsOnce; a request that found it broken has said so through the error routine already),
// the client's reason when the result file could not be made or written, otherwise "Nie udało się
// utworzyć zestawienia".
void ReportRequestFailed(session::TZuvaClient& client);

}  // namespace windows
