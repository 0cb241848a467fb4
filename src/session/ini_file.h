#pragma once
// INI files in CP1250, read and written as the settings files of the system expect: "[section]"
// lines and "key=value" lines, section and key names compared without regard to case (Polish
// letters included), values trimmed of surrounding blanks and of one pair of enclosing quotes.
// A write changes only the lines it must; every other byte of the file (order, comments, blank
// lines, line ends) stays as it was. The file is replaced whole (written beside it, then renamed),
// so a failed write leaves the old file in place.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace session {

// Whether two section or key names are equal without regard to case.
bool SameIniName(std::string_view a, std::string_view b);

class IniFile {
 public:
  // Reads the file now. A missing file reads as empty and is created by the first write. A file
  // that exists but cannot be read (or is implausibly large) also reads as empty, but then every
  // write fails, so it is never replaced by a near-empty copy.
  explicit IniFile(std::string fileName);
  virtual ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // The name as given (CP1250; "\" or "/" separators).
  const std::string& FileName() const { return fileName_; }

  // The value of the first key of that name in the first section of that name; def when missing.
  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view def) const;
  // Decimal, or hexadecimal after "$" or "0x", with an optional sign; def when the value is
  // missing, not a whole number or out of the 32-bit range.
  int ReadInteger(std::string_view section, std::string_view key, int def) const;
  // ReadInteger with def as 1 or 0; any non-zero number is true.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;
  // A decimal number with "," or "." as its separator; def when it is not one.
  double ReadFloat(std::string_view section, std::string_view key, double def) const;

  // Section names in file order, each name once (its first spelling).
  virtual std::vector<std::string> ReadSections() const;
  // Key names of the section in file order.
  std::vector<std::string> ReadSection(std::string_view section) const;
  // "key=value" for each key of the section in file order, the value as ReadString reads it; a
  // key whose value is empty is left out (callers rely on that), a repeated key appears once.
  virtual std::vector<std::string> ReadSectionValues(std::string_view section) const;
  bool SectionExists(std::string_view section) const;
  bool ValueExists(std::string_view section, std::string_view key) const;

  // Sets the key's value (adding the key after the section's last key, or the section at the end
  // of the file) and writes the file. Line breaks in the texts become blanks, so a value can never
  // add lines of its own. Returns false, with ErrorText(), when the file could not be written; the
  // change stays in memory for a later write.
  bool WriteString(std::string_view section, std::string_view key, std::string_view value);
  bool WriteInteger(std::string_view section, std::string_view key, int value);
  bool WriteBool(std::string_view section, std::string_view key, bool value);
  // Written with a decimal comma, as the Polish system writes real numbers.
  bool WriteFloat(std::string_view section, std::string_view key, double value);
  // Removes the section (its header through its last key, the lines between included; what follows
  // the last key stays) and writes the file. A missing section changes nothing and writes nothing. false, with
  // ErrorText(), when the file could not be written.
  bool EraseSection(std::string_view section);
  // Writes the whole file as it stands now. false, with ErrorText(), on failure.
  bool UpdateFile();
  // Groups the writes that follow: each changes the text in memory only (and returns true unless
  // the file is known to be unwritable), and the file is written once, by UpdateFile, or when the
  // object ends if no UpdateFile came after the last change. A writer that sets many keys at
  // once (the settings at exit) thus replaces the file once instead of once a key.
  void DeferWrites() { deferred_ = true; }

  // Set by the first failed write and kept, so a writer can check once after many writes.
  bool WriteFailed() const { return writeFailed_; }
  const std::string& ErrorText() const { return errorText_; }

  // The bytes the file holds (or will hold after a successful write).
  std::string Text() const;

 private:
  struct Line {
    std::string text;  // without its line end
    bool cr = false;   // ended by CR LF (or a lone CR before the end of the file)
  };
  enum class Kind { Other, Section, Key };
  struct Parsed {
    Kind kind = Kind::Other;
    std::string name;            // section or key name, blanks trimmed
    std::size_t valueStart = 0;  // for a key: where the value begins in the line's text
    std::string value;           // for a key: the raw value, blanks trimmed
  };
  static Parsed parse(const std::string& text);
  // Index of the first section line of that name, or npos; the section ends at the next section
  // line (or the end of the file).
  std::size_t findSection(std::string_view section) const;
  // Indexes the section lines again; every change to the lines calls it. A file may hold thousands
  // of sections (an included list), which its readers look up one by one.
  void indexSections();
  std::size_t sectionEnd(std::size_t header) const;
  std::size_t findKey(std::size_t header, std::string_view key) const;
  bool save();
  // What a change does: save now, or note it for the grouped write.
  bool changed();

  std::string fileName_;
  std::vector<Line> lines_;
  bool finalNewline_ = false;
  bool newLinesCr_ = true;  // line end used for added lines: the file's own, CR LF for a new file
  bool unreadable_ = false;
  bool writeFailed_ = false;
  bool deferred_ = false;  // see DeferWrites
  bool pending_ = false;   // a grouped change not yet written
  std::string errorText_;
  std::vector<std::size_t> sectionLines_;  // the section lines, in file order
  std::unordered_map<std::string, std::size_t> firstSection_;  // upper-cased name -> its first line
};

// An integer as settings hold it: blanks around it, an optional sign, decimal or hexadecimal ("$"
// or "0x"; up to FFFFFFFF as the 32-bit pattern); def for anything else or out of range.
int ParseIniInteger(std::string_view text, int def);

}  // namespace session
