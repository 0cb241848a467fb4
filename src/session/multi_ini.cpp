/*
 * Loads a main INI file and the INI files it names in its "PLIK " sections, so that reads fall
 * through from the main file to the included files, matched by section prefix. The [GLOBAL]
 * entries become a process-wide macro table, always preceded by "INI" (the main file's folder).
 * The newest object owns that table, and the table is guarded by one mutex that ExpandMacros also
 * takes. Included files and their prefixes sit in two parallel vectors, indexed alike, in the
 * order their sections appear.
 */
#include "session/multi_ini.h"

#include <QFileInfo>
#include <cstdlib>
#include <mutex>

#include "platform/codepage.h"
#include "platform/paths.h"
#include "session/text_utils.h"

namespace session {

namespace {

// One table for the program: made by the newest settings object, freed with it.
struct MacroTable {
  // Only the object recorded here may fill in values or free the table, so an older object being
  // destroyed leaves a newer object's table intact.
  const TMultiIniFile* owner = nullptr;
  std::vector<std::string> names;
  std::vector<std::string> values;  // "" for a [GLOBAL] macro not yet worked out
};

std::mutex& tableMutex() {
  static std::mutex m;
  return m;
}

MacroTable& table() {
  static MacroTable t;
  return t;
}

std::string environmentValue(const std::string& name) {
  if (name.empty()) return {};
  // getenv takes UTF-8 here, so the name is converted there and the value back to CP1250; an empty
  // name, as from "%%", reads as "".
  const char* v = std::getenv(platform::cp1250ToUtf8(name).c_str());
  return v ? platform::utf8ToCp1250(v) : std::string();
}

// The folder of a file, absolute, with its trailing separator.
std::string folderOf(const std::string& fileName) {
  const QFileInfo info(platform::localPath(fileName));
  std::string folder = platform::fromQt(info.absolutePath());
  // Adds '/' only when it is missing, so a root folder that already ends in '/' is not doubled.
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

bool beginsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

TMultiIniFile::TMultiIniFile(const std::string& fileName) : IniFile(fileName) {
  const std::string folder = folderOf(fileName);
  const std::vector<std::string> globals = IniFile::ReadSection("GLOBAL");
  {
    std::lock_guard lock(tableMutex());
    MacroTable& t = table();
    t.owner = this;
    // "INI" comes first and lookups stop at the first match, so a [GLOBAL] key named INI never
    // overrides the folder.
    t.names.assign(1, "INI");
    t.names.insert(t.names.end(), globals.begin(), globals.end());
    // Every value starts as "", so a macro not yet worked out is still found in the table and
    // expands to "" instead of falling through to the environment.
    t.values.assign(t.names.size(), std::string());
    t.values[0] = folder;
  }
  // Each macro sees the ones before it; a later one still reads as "" (not as the environment).
  for (std::size_t i = 0; i < globals.size(); ++i) {
    // The lock is taken only after ExpandMacros returns, since ExpandMacros locks the same
    // non-recursive mutex and would deadlock if it were held here.
    std::string value = ExpandMacros(IniFile::ReadString("GLOBAL", globals[i], ""));
    std::lock_guard lock(tableMutex());
    // Another object may have replaced the table while the lock was free; the value is then
    // dropped.
    if (table().owner == this) table().values[i + 1] = std::move(value);
  }

  for (const std::string& section : IniFile::ReadSections()) {
    if (!beginsWith(section, "PLIK ")) continue;
    // Skips the five characters of "PLIK "; macros in the section name are expanded before it is
    // split.
    std::string rest = ExpandMacros(std::string_view(section).substr(5));
    // "prefix|file", or the file alone.
    std::string prefix, file;
    if (const auto cut = CutAt(rest)) {
      prefix = TrimBlanks(cut->first);
      file = TrimBlanks(cut->second);
    } else {
      file = TrimBlanks(rest);
    }
    file = platform::slashes(file);
    // An empty name stays empty; only a relative name is joined to the main file's folder.
    if (!file.empty() && !QFileInfo(platform::localPath(file)).isAbsolute())
      file = folder + file;
    // includes_[i] and prefixes_[i] belong together; FindFile, ReadSections and ReadSectionValues
    // rely on that pairing.
    includes_.push_back(std::make_unique<IniFile>(file));
    prefixes_.push_back(std::move(prefix));
  }
}

TMultiIniFile::~TMultiIniFile() {
  std::lock_guard lock(tableMutex());
  if (table().owner == this) table() = MacroTable();
}

const IniFile* TMultiIniFile::FindFile(std::string_view section, std::string_view key,
                                       std::string* prefix) const {
  if (IniFile::ValueExists(section, key)) {
    if (prefix) prefix->clear();
    return this;
  }
  for (std::size_t i = 0; i < includes_.size(); ++i) {
    const std::string& p = prefixes_[i];
    if (!WildMatch(section, p + "*")) continue;
    // min keeps substr in range even when the prefix is longer than the section name.
    const std::string_view rest = section.substr(std::min(p.size(), section.size()));
    if (includes_[i]->ValueExists(rest, key)) {
      if (prefix) *prefix = p;
      return includes_[i].get();
    }
  }
  return nullptr;
}

std::string TMultiIniFile::ReadString(std::string_view section, std::string_view key,
                                      std::string_view def) const {
  std::string prefix;
  const IniFile* file = FindFile(section, key, &prefix);
  if (!file) return std::string(def);
  // Calls the base explicitly; calling ReadString on this would come back into this override.
  if (file == this) return IniFile::ReadString(section, key, def);
  return file->ReadString(section.substr(std::min(prefix.size(), section.size())), key, def);
}

std::vector<std::string> TMultiIniFile::ReadSections() const {
  std::vector<std::string> out;
  std::size_t n = 0;
  // The n-th "PLIK " section here is the n-th one the constructor saw, so it maps to includes_[n].
  for (std::string& section : IniFile::ReadSections()) {
    if (!beginsWith(section, "PLIK ")) {
      out.push_back(std::move(section));
      continue;
    }
    if (n < includes_.size())
      for (const std::string& s : includes_[n]->ReadSections()) out.push_back(prefixes_[n] + s);
    ++n;
  }
  return out;
}

std::vector<std::string> TMultiIniFile::ReadSectionValues(std::string_view section) const {
  std::vector<std::string> lines = IniFile::ReadSectionValues(section);
  for (std::size_t i = 0; lines.empty() && i < includes_.size(); ++i) {
    const std::string& p = prefixes_[i];
    if (beginsWith(section, p)) lines = includes_[i]->ReadSectionValues(section.substr(p.size()));
  }
  return lines;
}

std::string ExpandMacros(std::string_view textIn) {
  // Text with no '%' is returned without taking the lock.
  if (textIn.find('%') == std::string_view::npos) return std::string(textIn);
  std::string text(textIn), result;
  std::lock_guard lock(tableMutex());
  const MacroTable& t = table();
  // The lock is held for the whole walk. For example, with INI = "/x/", "%INI%log.txt" gives "/x/"
  // from the table, then the remaining "log.txt" is appended after the loop: "/x/log.txt".
  while (text.find('%') != std::string::npos) {
    result += SplitOff(text, "%");
    const std::string name = SplitOff(text, "%");
    bool found = false;
    for (std::size_t i = 0; i < t.names.size() && !found; ++i) {
      if (SameIniName(t.names[i], name)) {
        result += t.values[i];
        found = true;
      }
    }
    if (!found) result += environmentValue(name);
  }
  return result + text;
}

}  // namespace session
