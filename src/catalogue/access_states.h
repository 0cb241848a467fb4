#pragma once
// The main window's rules that need no widgets: the history description of a basic query, the
// new-record entries of the server's information string, the form letter of "Otwórz", what each
// access state shows, and the tool-bar strip's scrolling.
#include <string>
#include <utility>
#include <vector>

namespace windows {

// Access states.
enum Dostep : int {
  kSearchOnly = 0,   // no catalogue, or the catalogue offers no login
  kLoggedOut = 1,
  kLoggedInTyped = 2,    // letter-typed identifiers (ZUVA2, ZUVA3)
  kLoggedInClassic = 3,  // classic identifiers (ZUVA1)
};

// The description of a basic query in the composite-query history: the sort part dropped, the
// text outside quotes trimmed, value lists shown by their captions.
std::string OpisZapytania(const std::string& query);

// The new-record entries (form id, caption) of the information string: the value of "formularze",
// or of "rekordy" when that is empty, read as "|"-separated pieces id, caption, id, caption, ...
std::vector<std::pair<std::string, std::string>> NewRecordEntries(const std::string& info);

// The form of "Otwórz" for an identifier: its first character on a letter-typed database; on a
// classic one the first character unless it is a blank or a digit, else none (empty).
std::string FormLetterOf(const std::string& identifier, bool classic);

// What an access state shows.
struct AccessView {
  bool editButtons = false;      // EditButtons (LoginButton, LogoutButton and the record buttons)
  bool loginMenu = false;        // "&Logowanie"
  bool logoutEnabled = false;    // LogoutButton, "Wyloguj", "Zmień hasło"
  bool recordMenu = false;       // "&Rekord"
  bool operationMenu = false;    // "&Operacja"
  bool recordButtons = false;    // OtworzButton, NowyButton, PokazButton, UsunButton
  bool linkButton = false;       // PowiazButton
  bool blobButton = false;       // BlobButton
  bool importButton = false;     // ImportButton
};
// serverVersion is the server's "wersja", blobs whether its "blob" value is "T", sources whether
// the Z39.50 or the import window has sources.
AccessView AccessViewOf(Dostep state, const std::string& serverVersion, bool blobs, bool sources);

// The tool-bar strip's left edge (0 or negative) after an arrow: left moves it 10 pixels right, not
// beyond 0; right moves it 10 pixels left while its right end lies beyond the space.
int StripAfterLeftArrow(int left);
int StripAfterRightArrow(int left, int stripWidth, int spaceWidth);

}  // namespace windows
