#pragma once
// Entry points of the windows that this program does not have yet: the reader services, the
// basic-query dialog, the collection and attachment entries, the report runner, the import window
// and the printer choice; the Z39.50 window's entries lead to it.
// Each entry that a user reaches says plainly that the function is not available yet and does
// nothing else; notifications to windows that cannot be open do nothing. The window that comes
// takes its entry point over from here.
#include <cstdint>
#include <string>

// The composite and elementary queries, their history and the filters live in queries.h; it is
// included here so that callers of the entry points reach them as before.
#include "windows/queries.h"
// The links window: show_links, refresh_links, set_links_tree_format, set_links_font.
#include "windows/links_window.h"
// The authority-file windows and the exact heading look-up.
#include "windows/khw_windows.h"
// The record and value pickers and the reference text live in pickers.h.
#include "windows/pickers.h"
// The label output: AddLabel, AppendLabelFile.
#include "windows/labels.h"

namespace session {
class TZuvaClient;
class zuva_files;
struct zuva_report;
struct zuva_criterium;
struct zuva_KHW;
}  // namespace session

namespace windows {

// The plain message "Funkcja "<name>" nie jest jeszcze dostępna.".
void NotAvailableYet(const std::string& name);

// Reader services: the reader-service dialog for a "&name=value..." command; true when the
// request succeeded.
bool reader_action_dialog(session::zuva_files& files, const std::string& command);
// The new-password dialog on a connection.
void change_password_dialog(session::TZuvaClient& client);

// The basic-query dialog: the query text, empty when cancelled. The other queries, their history
// and the filters are in windows/queries.h.
std::string BudujZapytanie(session::zuva_files& files);

// Reports in their four scopes (local collection, parameters only, remote collection, the
// highlighted record) with the report parameter memory.
void ZestawienieKolekcjiLokalnej(session::zuva_files& files, const session::zuva_report& report);
void ZestawienieBezRekordow(session::zuva_files& files, const session::zuva_report& report);
void ZestawienieKolekcjiZdalnej(session::zuva_files& files, const session::zuva_report& report);
void ZestawienieRekorduWyroznionego(session::zuva_files& files, const session::zuva_report& report,
                                    const std::string& displayId);
// The result file of a report; empty when the user cancelled (or the runner is missing).
std::string PlikWynikowy(const session::zuva_report& report);
void PokazWynikZestawienia(const session::zuva_report& report, const std::string& resultFile);

// Collections, attachments and global modification of the main window.
void collection_command(const std::string& caption);


// The Z39.50 and import windows.
void PokazOknoZ3950();
void PokazOknoKDZ();

// "Drukarka rewersów": the loan-slip printer is selected with its settings file, then chosen in the
// print dialog; the choice becomes the slip printer (written at exit) and its settings the file's.
void choose_slip_printer();

// The list font and the links window's tree format reach the windows that show lists of their
// own; nothing happens while those windows cannot be open.
void UstawCzcionkeZ3950(const std::string& fontName, int size);
void UstawCzcionkeKDZ(const std::string& fontName, int size);

}  // namespace windows
