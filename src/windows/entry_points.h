#pragma once
// Entry points of the windows that this program does not have yet: the links window, the reader
// services, the basic-query dialog, the authority-file windows, the record and value pickers, the
// collection and attachment entries, the report runner and the label program, the Z39.50 and
// import windows and the printer choice.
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
// Adds a label line and starts the label program.
void AddLabel(const std::string& code, const std::string& text);

// Collections, attachments and global modification of the main window.
void collection_command(const std::string& caption);

// Pickers of form scripts. Each returns what a cancelled choice gives: the start text of
// pick_record, the default of pick_order_list, choose_from_list and choose_from_tree, else empty.
std::string pick_record(session::zuva_files& files, const std::string& start);
std::string pick_structure_node(session::zuva_files& files, const std::string& formatType,
                                const std::string& start);
std::string pick_order_list(session::zuva_files& files, const std::string& defaultName);
std::string choose_from_list(const std::string& items, const std::string& defaultValue);
std::string choose_from_tree(const std::string& tree, const std::string& defaultValue);
// The display text of a record: item 7 of its own index entry in the session's format of that
// type; "** " identifier " **" when the session has no such format; empty for an empty identifier
// or a record the index does not hold.
std::string reference_text(session::zuva_files& files, const std::string& identifier,
                           const std::string& formatType);

// The Z39.50 and import windows.
void PokazOknoZ3950();
void PokazOknoKDZ();
// A record's identifier changed: the Z39.50 window's open records follow (nothing while it is not open).
void PodmienDokIdo(const std::string& oldId, const std::string& newId);

// The loan-slip printer.
void choose_slip_printer();

// The list font and the links window's tree format reach the windows that show lists of their
// own; nothing happens while those windows cannot be open.
void UstawCzcionkeZ3950(const std::string& fontName, int size);
void UstawCzcionkeKDZ(const std::string& fontName, int size);

}  // namespace windows
