#include "catalogue/menu_entries.h"

#include <charconv>
#include <climits>

#include "platform/codepage.h"
#include "session/ini_file.h"
#include "session/multi_ini.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The walk of the section list. index is shared by every level: a level returns, leaving index at
// the section that does not belong to it, so that the level above looks at that section again.
void walkLevel(const session::TMultiIniFile& ini, const std::vector<std::string>& sections,
               const SourceMenuWalk& walk, const std::string& suffix, std::size_t& index) {
  while (index < sections.size()) {
    const std::string& name = sections[index];
    if (startsWith(name, walk.entryPrefix)) {
      if (!startsWith(name, walk.entryPrefix + suffix)) return;
      ++index;
      if (walk.entry) walk.entry(name, ini.ReadSectionValues(name));
    } else if (startsWith(name, walk.groupPrefix)) {
      if (!startsWith(name, walk.groupPrefix + suffix)) return;
      std::string caption = ini.ReadString(name, "nazwa", "Bez nazwy");
      // An empty name would give an entry nobody can see.
      if (caption.empty()) caption = "Bez nazwy";
      ++index;
      if (walk.beginGroup) walk.beginGroup(name, caption);
      walkLevel(ini, sections, walk, name.substr(walk.groupPrefix.size()), index);
      if (walk.endGroup) walk.endGroup();
    } else {
      ++index;
    }
  }
}

}  // namespace

std::string WartoscKlucza(const std::vector<std::string>& lines, std::string_view key,
                          std::string_view def) {
  for (const std::string& line : lines) {
    if (line.size() <= key.size() || line[key.size()] != '=') continue;
    if (session::SameIniName(std::string_view(line).substr(0, key.size()), key))
      return line.substr(key.size() + 1);
  }
  return std::string(def);
}

int WartoscKluczaInt(const std::vector<std::string>& lines, std::string_view key, int def) {
  return session::ParseIniInteger(WartoscKlucza(lines, key, ""), def);
}

std::string UsunAmpersand(std::string caption) {
  if (auto at = caption.find('&'); at != std::string::npos) caption.erase(at, 1);
  return caption;
}

void WalkSourceSections(const session::TMultiIniFile& ini, const SourceMenuWalk& walk) {
  const std::vector<std::string> sections = ini.ReadSections();
  std::size_t index = 0;
  // The top level has the empty suffix, so every section belongs to it and the walk ends there.
  walkLevel(ini, sections, walk, "", index);
}

std::vector<CatalogueEntry> WczytajMenuKatalogow(const session::TMultiIniFile& ini) {
  return ReadSourceMenu<CatalogueEntry>(
      ini, "KATALOG", "GRUPA", [](CatalogueEntry& entry, const std::vector<std::string>& lines) {
        entry.caption = WartoscKlucza(lines, "nazwa", "Bez nazwy");
        entry.ip = WartoscKlucza(lines, "ip", "127.0.0.1");
        entry.port = WartoscKluczaInt(lines, "port", 8000);
        entry.user = WartoscKlucza(lines, "user", "");
      });
}

const CatalogueEntry* FirstCatalogue(const std::vector<CatalogueEntry>& entries) {
  if (entries.empty() || entries.front().group) return nullptr;
  return &entries.front();
}

}  // namespace windows
