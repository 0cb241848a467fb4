#pragma once
// Entry points of the reader services, the report runner, the Z39.50 and the import window, and
// the plain message for an entry whose window is not built yet.
#include <cstdint>
#include <string>

#include "windows/report_runner.h"

namespace session {
class TZuvaClient;
class zuva_files;
struct zuva_criterium;
struct zuva_KHW;
}  // namespace session

namespace windows {

// Reader services (reader_services.h): the reader's identification and a server's
// "&name=value..." command; true when a command other than the account view succeeded.
bool reader_action_dialog(session::zuva_files& files, const std::string& command);
// The librarian's new login password on a connection.
void change_password_dialog(session::TZuvaClient& client);
// Prints one loan slip: the reader's card number, the reader's barcode, name, the copy's inventory
// number, call number and description, and the time stamp (YYYYMMDD followed by HH:MM:SS). It goes
// to the slip printer of the settings with the slip description of the settings; a printer chosen
// in the print dialog becomes the slip printer (written at exit).
void print_rewers(const std::string& id, const std::string& karta, const std::string& nazwisko,
                  const std::string& sn, const std::string& sygnatura, const std::string& opis,
                  const std::string& stamp);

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
