#pragma once
// The import window's side without widgets: its sections of the settings file (the menu of source
// servers from the KDZ_KATALOG and KDZ_GRUPA sections, in the settings file's order, and the [KDZ]
// values it keeps and writes back) and the attachment slots a local record offers to a copied file.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/lm_socket.h"

namespace session {
class IniFile;
class TMultiIniFile;
class TZuvaClient;
}  // namespace session

namespace windows {

inline constexpr int kKdzDefaultPort = 8000;

// One node of the source menu: a source server or a group of nodes.
struct KdzMenuNode {
  bool group = false;
  std::string section;  // the settings section it was made from
  std::string caption;  // nazwa, "Bez nazwy" when missing (CP1250; "&" marks the accelerator)
  // A source's server.
  std::string ip = "127.0.0.1";
  int port = kKdzDefaultPort;
  // A source's full name: the captions of its enclosing groups, each without "&" and followed by
  // ". ", then its own caption.
  std::string fullName;
  std::vector<KdzMenuNode> children;
};

struct KdzSettings {
  std::vector<KdzMenuNode> menu;
  // Every source at any depth, in file order; they point into menu.
  std::vector<const KdzMenuNode*> sources;
  // The source whose section [KDZ] źródło names; none when it names no source.
  const KdzMenuNode* current = nullptr;
  int sortuj = 0;          // kept and written back unchanged
  std::string zapytanie;   // kept and written back unchanged
  std::string listAddress; // brevotan: the source list's address on an HTTP server
  std::string listFile;    // aktualizuj, macros expanded: where the downloaded list goes
  bool kraj = false;       // map the country codes when copying

  // "Aktualizacja" needs both the address and the file.
  bool UpdateAvailable() const { return !listAddress.empty() && !listFile.empty(); }
};

// What the import window needs of the main window; every call comes on the window thread.
class KdzMainHost {
 public:
  virtual ~KdzMainHost() = default;
  // The identifier highlighted in the main window (its identifier box); empty when none.
  virtual std::string HighlightedIdentifier() const = 0;
  // The tab refresh broadcast after a record change.
  virtual void OdswiezZakladki(const std::string& oldId, const std::string& newId) = 0;
};

// The source menu alone (sources: nazwa, ip, port, keys in any letter case; a port that is not an
// integer counts as 8000).
std::vector<KdzMenuNode> ReadKdzMenu(const session::TMultiIniFile& ini);
// The menu and the [KDZ] values; macros are expanded here, while the settings object is open.
std::unique_ptr<KdzSettings> ReadKdzSettings(const session::TMultiIniFile& ini);
// The source menu read again from a reopened settings file (after a download of the list): the
// menu and the sources replaced, no current source; the [KDZ] values stay as they were read.
void ReloadKdzMenu(KdzSettings& settings, const session::TMultiIniFile& ini);
// Whether a downloaded text is a list of source servers and nothing more, so that it may become
// part of the settings, read through an include with that prefix: every section's name, with the
// prefix before it, begins with KDZ_KATALOG or KDZ_GRUPA (so with the prefix "KDZ_" the list has
// KATALOG and GRUPA sections, without one KDZ_KATALOG and KDZ_GRUPA), at least one of them is a
// source (a list of groups alone would leave no source to choose), and every other line is a
// key=value line inside a section, a blank line or a ";" comment. Lines are taken as the settings
// file reads them. Sections that would reach another menu, load libraries, run programs, include
// further files or define macros are thus never taken over.
bool IsKdzSourceList(std::string_view text, std::string_view prefix);
// The prefix of the settings' include that reads listFile; empty when none does (the list is then
// taken in the form the settings file itself would read).
std::string KdzListPrefix(const session::TMultiIniFile& ini, const std::string& listFile);

// The whole-reply wait of a source connection and of the list's download: a peer the user chose
// that accepts and never answers is given up after it.
inline constexpr int kKdzReplyMs = 30000;
session::ConnectionWaits KdzPeerWaits();

// What the import window was doing with its source when the source failed.
// Criteria: the query dialog's own requests (as it opens); Filters, Lookup and CriterionForm: its
// "Filtr" button, a row's heading chosen from an authority file, a criterion's parameter form.
enum class KdzStep {
  Connect, Browse, Criteria, Filters, Lookup, CriterionForm, Query, Copy, Attachment, KeepAlive
};
// The message of a failure of the source named fullName: the source, the step and the
// connection's text, and that the source must be chosen again (its connection is gone):
//   Katalog źródłowy "<fullName>", <step>:
//   <error>
//   Należy ponownie wybrać źródło.
std::string KdzSourceFailure(const std::string& fullName, KdzStep step, const std::string& error);
// The message of a failed download of the source list from its address:
//   Lista katalogów źródłowych "<address>", pobieranie:
//   <error>
std::string KdzListFailure(const std::string& address, const std::string& error);

// Writes [KDZ] źródło (only when currentSection is not empty), sortuj and zapytanie.
void WriteKdzSettings(session::IniFile& ini, const std::string& currentSection, int sortuj,
                      const std::string& zapytanie);

// The attachment slots of a local record for a copied file: the "nam" values of the local
// server's "blob" group of the identifier's first character; without one, from a server of
// 2007.10.30 or later, the names the server gives for the record (request 220 F). Empty: the file
// can only be added as a new attachment.
std::vector<std::string> KdzSlotNames(session::TZuvaClient& local, const std::string& localId);

// The attachment slots of a record kind in a descriptor text: the "nam" values of the first
// "blob" group whose "id" is the kind letter and that names any.
std::vector<std::string> SlotNamesOf(std::string descriptors, char kind);

}  // namespace windows
