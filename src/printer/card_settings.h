#pragma once
// The card settings file "Zuva_kar.ini": card size, margins, print offsets, copies, orientation,
// section switches, the six section fonts and the branch table. It lives beside the main settings
// file; the caller names that folder. Every key is read through one table, which the settings
// dialog writes from as well, so the two can never disagree on a name.
#include "printer/card_layout.h"

#include <string>
#include <variant>
#include <vector>

namespace session {
class IniFile;
}

namespace printer {

inline constexpr char kCardSettingsFileName[] = "Zuva_kar.ini";

// The field a key is kept in: an integer (decimal in the file), a boolean (written 1 or 0, read
// as an integer, non-zero meaning true) or a text.
using CardSettingField = std::variant<int*, bool*, std::string*>;

// One key of the file. Names are CP1250 and spelled as the file has them (some with Polish
// letters, some without); they compare without regard to case. A key's default is its field's
// value in CardSettings{}, the settings of a missing file.
struct CardSettingKey {
  std::string section;
  std::string key;
  CardSettingField (*field)(CardSettings& settings);
};

// Every key of the file, in the order the settings dialog writes them.
const std::vector<CardSettingKey>& CardSettingKeys();

// folder + "/Zuva_kar.ini" (folder empty: the bare name).
std::string CardSettingsPath(const std::string& folder);

// Every key of the table from the file, missing or unreadable values giving the defaults, then
// the limits below. A missing file gives the defaults.
CardSettings ReadCardSettings(const session::IniFile& ini);
// The same for "Zuva_kar.ini" in the folder.
CardSettings ReadCardSettingsFile(const std::string& folder);

// Writes every key of the table into the file (integers in decimal, booleans as 1 or 0, the
// character sets as they were read), all in one write; comments and keys of its own stay. False
// when the file could not be written.
bool WriteCardSettings(session::IniFile& ini, const CardSettings& settings);
// The same for "Zuva_kar.ini" in the folder, made when missing.
bool WriteCardSettingsFile(const std::string& folder, const CardSettings& settings);

// What the settings dialog lets the user enter; a font's size is the font dialog's (1 to 512 pt).
struct CardSettingRange {
  int lo, hi;
};
inline constexpr CardSettingRange kCardWidthRange{80, 200}, kCardHeightRange{20, 99}, kMarginRange{0, 50},
    kCallNumberMarginRange{0, 20}, kPrintOffsetRange{0, 300}, kBranchRowsRange{1, 6}, kBranchRowHeightRange{1, 10},
    kBranchColumnsRange{1, 6}, kCopiesRange{1, 100}, kFontSizeRange{1, 512};

// Brings the values a hand-edited file may hold into what the dialog lets the user enter, so
// that the layout, preview and print never work with a margin of -2^31, no branch rows, a branch
// table of 100000 rows of 100 m, a card of a metre or a font of 2000000000 pt. Every reader of the
// settings (the file, the dialog's values, zcard's overrides) goes through it.
void MendCardSettings(CardSettings& settings);

}  // namespace printer
