#pragma once
// The settings file of both programs: an INI file that pulls in further INI files through its
// "[PLIK prefix|file]" sections and defines macros in [GLOBAL], which readers expand in the values
// that may hold them (paths, file names, program names) with ExpandMacros.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/ini_file.h"

namespace session {

class TMultiIniFile : public IniFile {
 public:
  // Opens the main file, makes the program's macro table from [GLOBAL] (replacing the table of
  // any earlier settings object) and opens the included files in the order of their sections.
  // A relative include name is taken from the main file's folder; a missing file reads as empty.
  explicit TMultiIniFile(const std::string& fileName);
  // Frees the included files and, when this object made the current macro table, the table.
  ~TMultiIniFile() override;

  // From the file that holds the key (FindFile); def when none does. The typed reads of IniFile
  // go through this one. Writes always go to the main file.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const override;
  // The main file's sections, each include section replaced by its file's sections with the
  // prefix in front.
  std::vector<std::string> ReadSections() const override;
  // The main file's section; when that gives no lines, the first included file whose prefix is
  // empty or begins the section name (case counts) and gives lines for the rest of the name.
  std::vector<std::string> ReadSectionValues(std::string_view section) const override;

  // Which file answers for a key: the main file when it has the key in the section; otherwise the
  // first included file whose prefix begins the section name (case counts; an empty prefix suits
  // every section) and that has the key in the section named by the rest. nullptr when none does.
  // prefix, when given, receives the answering file's prefix ("" for the main file).
  const IniFile* FindFile(std::string_view section, std::string_view key,
                          std::string* prefix = nullptr) const;

  // The included files and their prefixes, in section order.
  std::size_t IncludeCount() const { return includes_.size(); }
  const IniFile& Include(std::size_t i) const { return *includes_[i]; }
  const std::string& IncludePrefix(std::size_t i) const { return prefixes_[i]; }

 private:
  std::vector<std::unique_ptr<IniFile>> includes_;
  std::vector<std::string> prefixes_;
};

// Replaces each macro reference, a "%", a name and a "%", by the macro's value from the current
// settings object's table ("INI" is the settings file's folder with its trailing separator) or,
// for a name the table lacks, by the environment variable of that name ("" when unset). The text
// in front of each reference loses its surrounding blanks; the text after the last one stays as it
// is; an unpaired "%" takes the rest of the text as the name. With no settings object alive only
// the environment is consulted.
std::string ExpandMacros(std::string_view text);

}  // namespace session
