/*
 * Reads and writes the import window's part of the settings file. The source menu is read into a
 * tree, each source gets its full name, and pointers to every source are collected so one can be
 * chosen and remembered. Reading the settings needs that pointer list first, because the
 * remembered source is matched against it. A reload rebuilds the menu and the pointers together
 * and clears the current source, which pointed into the old tree. The file also vets a downloaded
 * list before it can become an include, words source and list failures, and finds a local record's
 * attachment slots.
 */
#include "catalogue/kdz_logic.h"

#include <QFileInfo>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"
#include "session/tcp_client.h"
#include "catalogue/menu_entries.h"
#include "session/zuva_files.h"
#include "session/text_utils.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

// Group captions lose "&" and add ". " to the prefix: a group "&Polska" holding a source "Kraków"
// gives "Polska. Kraków". A source's own caption keeps its "&".
void completeNames(std::vector<KdzMenuNode>& nodes, const std::string& prefix) {
  for (KdzMenuNode& node : nodes) {
    if (node.group) completeNames(node.children, prefix + UsunAmpersand(node.caption) + ". ");
    else node.fullName = prefix + node.caption;
  }
}

// The pointers go into nodes, so they hold only while the menu is neither changed nor replaced.
void collectSources(const std::vector<KdzMenuNode>& nodes, std::vector<const KdzMenuNode*>& sources) {
  for (const KdzMenuNode& node : nodes) {
    if (node.group) collectSources(node.children, sources);
    else sources.push_back(&node);
  }
}



// substr stops at the text's end, so a text shorter than the prefix compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

std::vector<KdzMenuNode> ReadKdzMenu(const session::TMultiIniFile& ini) {
  std::vector<KdzMenuNode> menu = ReadSourceMenu<KdzMenuNode>(
      ini, "KDZ_KATALOG", "KDZ_GRUPA", [](KdzMenuNode& node, const std::vector<std::string>& lines) {
        node.caption = WartoscKlucza(lines, "nazwa", "Bez nazwy");
        node.ip = WartoscKlucza(lines, "ip", "127.0.0.1");
        // Keys that are missing give "Bez nazwy", the loopback address and the default port.
        node.port = WartoscKluczaInt(lines, "port", kKdzDefaultPort);
      });
  completeNames(menu, "");
  return menu;
}

std::unique_ptr<KdzSettings> ReadKdzSettings(const session::TMultiIniFile& ini) {
  auto s = std::make_unique<KdzSettings>();
  s->menu = ReadKdzMenu(ini);
  collectSources(s->menu, s->sources);
  // The remembered source, or none: the window then waits for a choice.
  const std::string chosen = ini.ReadString("KDZ", "źródło"_cp, "");
  // The first source whose section equals the remembered one becomes current; without a match
  // current stays null.
  for (const KdzMenuNode* source : s->sources)
    if (source->section == chosen) {
      s->current = source;
      break;
    }
  s->sortuj = ini.ReadInteger("KDZ", "sortuj", 0);
  s->zapytanie = ini.ReadString("KDZ", "zapytanie", "");
  s->listAddress = ini.ReadString("KDZ", "brevotan", "");
  s->listFile = session::ExpandMacros(ini.ReadString("KDZ", "aktualizuj", ""));
  s->kraj = ini.ReadBool("KDZ", "kraj", false);
  return s;
}

void ReloadKdzMenu(KdzSettings& settings, const session::TMultiIniFile& ini) {
  // current is cleared first because it points into the tree that is about to be replaced.
  settings.current = nullptr;
  settings.sources.clear();
  settings.menu = ReadKdzMenu(ini);
  collectSources(settings.menu, settings.sources);
}

bool IsKdzSourceList(std::string_view text, std::string_view prefix) {
  bool inSection = false, source = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    // After the last line start passes the text's size, which ends the loop.
    start = end + 1;
    // As the settings file splits and parses its lines: LF ends a line, a CR before it goes.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::string_view s = session::TrimView(line, session::Blanks::SpaceOrTab);
    // Blank and ";" lines are allowed anywhere, also before the first section.
    if (s.empty() || s.front() == ';') continue;
    if (s.front() == '[') {
      std::string_view name = s.substr(1);
      // A header without "]" takes the rest of the line as its name.
      if (const std::size_t close = name.find(']'); close != std::string_view::npos) name = name.substr(0, close);
      // The name the settings give the section: the include's prefix before it.
      const std::string full = std::string(prefix) + std::string(session::TrimView(name, session::Blanks::SpaceOrTab));
      // Example: with prefix "KDZ_", [KATALOG1] gives "KDZ_KATALOG1", a source, and [GRUPA] a
      // group; any other name rejects the whole text at once.
      if (startsWith(full, "KDZ_KATALOG")) source = true;
      else if (!startsWith(full, "KDZ_GRUPA")) return false;
      inSection = true;
      continue;
    }
    // A key=value line, and only inside a section.
    if (line.find('=') == std::string_view::npos || !inSection) return false;
  }
  // Sections that are all groups give false.
  return source;
}

std::string KdzListPrefix(const session::TMultiIniFile& ini, const std::string& listFile) {
  // Absolute local paths are compared, so differently written paths to one file still match.
  const QString wanted = QFileInfo(platform::localPath(listFile)).absoluteFilePath();
  for (std::size_t i = 0; i < ini.IncludeCount(); ++i)
    if (QFileInfo(platform::localPath(ini.Include(i).FileName())).absoluteFilePath() == wanted)
      return ini.IncludePrefix(i);
  return {};
}

session::ConnectionWaits KdzPeerWaits() {
  session::ConnectionWaits waits;
  waits.replyMs = kKdzReplyMs;
  return waits;
}

std::string KdzSourceFailure(const std::string& fullName, KdzStep step, const std::string& error) {
  const char* what = "";
  switch (step) {
    case KdzStep::Connect: what = "łączenie"; break;
    case KdzStep::Browse: what = "przeglądanie"; break;
    case KdzStep::Criteria: what = "kryteria zapytania"; break;
    case KdzStep::Filters: what = "filtr zapytania"; break;
    case KdzStep::Lookup: what = "wybór hasła z kartoteki"; break;
    case KdzStep::CriterionForm: what = "formularz kryterium"; break;
    case KdzStep::Query: what = "wyszukiwanie"; break;
    case KdzStep::Copy: what = "pobieranie rekordu"; break;
    case KdzStep::Attachment: what = "pobieranie pliku"; break;
    case KdzStep::KeepAlive: what = "podtrzymanie połączenia"; break;
  }
  // Only the step name is converted with utf8ToCp1250; the other parts are already CP1250, so the
  // message is in one code page.
  return "Katalog źródłowy \""_cp + fullName + "\", " + platform::utf8ToCp1250(what) + ":\n" + error +
         "\nNależy ponownie wybrać źródło."_cp;
}

std::string KdzListFailure(const std::string& address, const std::string& error) {
  return "Lista katalogów źródłowych \""_cp + address + "\", pobieranie:\n" + error;
}

void WriteKdzSettings(session::IniFile& ini, const std::string& currentSection, int sortuj,
                      const std::string& zapytanie) {
  // An empty section leaves the stored źródło as it is rather than erasing it.
  if (!currentSection.empty()) ini.WriteString("KDZ", "źródło"_cp, currentSection);
  ini.WriteInteger("KDZ", "sortuj", sortuj);
  ini.WriteString("KDZ", "zapytanie", zapytanie);
}

std::vector<std::string> KdzSlotNames(session::TZuvaClient& local, const std::string& localId) {
  if (localId.empty()) return {};
  // The record kind is the identifier's first character.
  std::vector<std::string> names = SlotNamesOf(local.ServerInfo("struktura"), localId[0]);
  // The server is asked for the record's names only when the descriptors gave none and wersja,
  // compared as text, is not before "2007.10.30".
  if (names.empty() && !(local.ServerInfo("wersja") < "2007.10.30")) names = session::SplitNames(local.BlobNames(localId));
  return names;
}

std::vector<std::string> SlotNamesOf(std::string descriptors, char kind) {
  for (;;) {
    std::string group = session::TakeGroup(descriptors, "blob");
    // An empty group ends the search with no names.
    if (group.empty()) return {};
    std::string id = session::TakeGroup(group, "id");
    // A group of another kind, or whose id is not one character, is passed over.
    if (id.size() != 1 || id[0] != kind) continue;
    std::string joined;
    for (std::string nam = session::TakeGroup(group, "nam"); !nam.empty();
         nam = session::TakeGroup(group, "nam"))
      joined += nam + "|";
    std::vector<std::string> names = session::SplitNames(joined);
    // A matching group that yields no names does not end the search; a later group of the same
    // kind may still give some.
    if (!names.empty()) return names;
  }
}

}  // namespace windows
