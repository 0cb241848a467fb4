#pragma once
// The "&Katalog" menu: the catalogue servers of the main settings file. KATALOG sections become
// catalogue entries and GRUPA sections submenus, taken in file order (included files' sections in
// their place); a group holds the KATALOG and GRUPA sections after it whose names continue its
// own name. The tree is built headless; catalogue_menu_items.h puts it into a menu.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class TMultiIniFile;
}

namespace windows {

// One entry of the menu: a catalogue server or a group of entries.
struct CatalogueEntry {
  bool group = false;
  std::string section;  // the settings section it was made from
  std::string caption;  // CP1250, as the menu shows it (an "&" marks the accelerator)
  // A catalogue's server and the user value: the preset login name; a first character "-" means
  // no login is offered, a second character "-" means no reader-account menu.
  std::string ip;
  int port = 0;
  std::string user;
  std::vector<CatalogueEntry> children;  // a group's entries

  bool OffersLogin() const { return user.empty() || user[0] != '-'; }
  bool OffersAccount() const { return user.size() < 2 || user[1] != '-'; }
};

// The value of a key among a section's "key=value" lines: the rest of the first line that begins
// with the key and "=" (letter case ignored); def when no line does.
std::string WartoscKlucza(const std::vector<std::string>& lines, std::string_view key,
                          std::string_view def);
// The same as a whole number (decimal, or hexadecimal after "$" or "0x"); def when it is not one.
int WartoscKluczaInt(const std::vector<std::string>& lines, std::string_view key, int def);
// The caption without its first "&".
std::string UsunAmpersand(std::string caption);

// One walk over the settings file's sections in file order, for every menu of servers (catalogues,
// Z39.50 targets, other catalogue servers): a section whose name begins with entryPrefix is an
// entry, one beginning with groupPrefix a group, which holds the entry and group sections after
// it whose names continue its own name without its prefix; other sections are passed over.
struct SourceMenuWalk {
  std::string entryPrefix;
  std::string groupPrefix;
  // An entry section with its key=value lines, read as the owner reads its entries.
  std::function<void(const std::string& section, const std::vector<std::string>& lines)> entry;
  // A group begins (caption: its nazwa, "Bez nazwy" when missing or empty); its entries follow
  // until it ends.
  std::function<void(const std::string& section, const std::string& caption)> beginGroup;
  std::function<void()> endGroup;
};
void WalkSourceSections(const session::TMultiIniFile& ini, const SourceMenuWalk& walk);

// One owner's menu as a tree of its own nodes (each with group, section, caption and children):
// fill completes an entry's node (its section already set) from the section's lines; a group's
// node gets its caption and holds the nodes that follow it.
template <class Node>
std::vector<Node> ReadSourceMenu(
    const session::TMultiIniFile& ini, const std::string& entryPrefix, const std::string& groupPrefix,
    const std::function<void(Node& node, const std::vector<std::string>& lines)>& fill) {
  std::vector<Node> nodes;
  // The vector each level's nodes go to; only the innermost grows while a group is open.
  std::vector<std::vector<Node>*> levels{&nodes};
  SourceMenuWalk walk;
  walk.entryPrefix = entryPrefix;
  walk.groupPrefix = groupPrefix;
  walk.entry = [&](const std::string& section, const std::vector<std::string>& lines) {
    Node node;
    node.section = section;
    fill(node, lines);
    levels.back()->push_back(std::move(node));
  };
  walk.beginGroup = [&](const std::string& section, const std::string& caption) {
    Node group;
    group.group = true;
    group.section = section;
    group.caption = caption;
    levels.back()->push_back(std::move(group));
    levels.push_back(&levels.back()->back().children);
  };
  walk.endGroup = [&] { levels.pop_back(); };
  WalkSourceSections(ini, walk);
  return nodes;
}

// The menu's entries in the settings file's order. Catalogues: nazwa (default "Bez nazwy"), ip
// (default "127.0.0.1"), port (default 8000), user (default ""); groups: nazwa ("Bez nazwy").
std::vector<CatalogueEntry> WczytajMenuKatalogow(const session::TMultiIniFile& ini);

// The first catalogue entry, or nullptr when the menu is empty or its first entry is a group.
const CatalogueEntry* FirstCatalogue(const std::vector<CatalogueEntry>& entries);

}  // namespace windows
