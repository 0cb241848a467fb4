#pragma once
// The record editor's host commands: the external-command routine of every action run of the
// editor (scripts reach it through EXTERNAL). A command text comes in, a result text goes out; the
// first character selects the command, some take a second letter, arguments follow separated by
// "|". The empty result means true or nothing, "N" false. The commands give scripts the message
// boxes, file and font dialogs, list and tree choices, authority-file windows, index look-ups, new
// records from templates, labels, the recent-record lists and the login data.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <set>

#include "forms/font_dialog.h"
#include "platform/scoped_slot.h"
#include "session/record_id.h"
#include "session/tcp_client.h"

namespace session {
class zuva_files;
struct zuva_KHW;
}  // namespace session

namespace windows {

class EditorCalls;
class PickerCalls;
class RunState;
class TOknoEdycji;

// Runs one command for the editor window; the empty result for an empty or unknown command. The
// application object gives it to the record editor as its external-command routine: the current
// catalogue, the external programs and the remembered dialogs are state's, the choices are the
// pickers', and the authority windows' record buttons go through editorCalls (the same editor).
std::string host_command(RunState& state, PickerCalls& pickers, EditorCalls& editorCalls, TOknoEdycji& editor,
                         const std::string& command);

// --- index look-ups (ED, EL, L, S) ---

// The index moves the look-ups use: the session's, or a table of entries in tests. The caller
// owns every entry returned; none at the end of an index or on failure.
class HostIndex {
 public:
  virtual ~HostIndex() = default;
  virtual session::DatabaseKind Kind() const = 0;
  virtual session::ZuvaRecordPtr First(int code, std::int32_t subType, const std::string& prefix,
                                       std::int32_t format) = 0;
  virtual session::ZuvaRecordPtr Seek(int code, std::int32_t subType, const std::string& prefix,
                                      const std::string& key, std::int32_t format) = 0;
  virtual session::ZuvaRecordPtr Last(int code, std::int32_t subType, const std::string& prefix,
                                      std::int32_t format) = 0;
  virtual session::ZuvaRecordPtr Next(std::int32_t subType, const session::TZuvaRecord* entry,
                                      const std::string& prefix, std::int32_t format) = 0;
  virtual session::ZuvaRecordPtr Prev(std::int32_t subType, const session::TZuvaRecord* entry,
                                      const std::string& prefix, std::int32_t format) = 0;
};

// The whole command text goes in ("ED...", "EL...", "L...", "S...").
// ED prefix|key: the entry at the key (or the one before it when its item 3 is not prefix + key,
// or the prefix's last one when none is found): item 3 "|" item 6; empty without "|".
std::string command_ED(HostIndex& index, const std::string& command);
// EL: the look-up of the database kind (classic: the last entry of a prefix; letter-typed: a
// record's entry found through its kind's code).
std::string command_EL(HostIndex& index, const std::string& command);
// L: an item of the last entry of a prefix (letter-typed: a + b in the authority index, item 4;
// classic: index code | sub-type | prefix | item number, trimmed, numbers required).
std::string command_L(HostIndex& index, const std::string& command);
// S prefix: item 2 "|" item 3 "|" of every entry of the prefix in index 8, trailing blanks
// removed.
std::string command_S(HostIndex& index, const std::string& command);
// The compact form of a number text: from its first "." on, each separator and the digits after
// it give the character 48 + their value ("0" when no digit follows); blanks fill to five.
std::string compact_form(std::string_view text);

// The authority file that X and Y name: "KHW" + its id, or else the first file (in the session's
// order) with an index whose prefix, blanks trimmed, is the text; nullptr when none.
const session::zuva_KHW* find_authority_file(const session::zuva_files& files,
                                             const std::string& text);

// --- the font dialog (DF) ---

// The font of DF; its text keeps the name, character set, size, bold and italic.
using FontChoice = forms::FontChoice;
// Sets the font from "name/character set/size/style letters": a number that does not read keeps
// its property; the style is bold with "B" and italic with "I" in the rest.
void apply_font_text(FontChoice& font, std::string_view text);
// name "/" character set "/" size "/" and "B" when bold, "I" when italic.
std::string font_text(const FontChoice& font);
// The dialog shows the run's remembered font next (RunState::HostDialogs).

// --- the file dialogs (DO, DS) ---

struct FileDialogRequest {
  bool save = false;          // the save dialog, which asks before overwriting
  std::string fileName;       // the default name
  std::string defaultSuffix;  // its extension, without the dot
  std::string filter;         // the description|pattern pairs in the dialog's form ("a (*.x);;b (*)")
  std::string folder;         // the editor's working folder
};

// The chosen path (CP1250), none when cancelled.
using FileDialogHook = std::function<std::optional<std::string>(const FileDialogRequest&)>;
// Edits the font; false when cancelled.
using FontDialogHook = forms::FontDialogHook;
// Tests put stand-ins in place with the guard below; empty functions mean the real dialogs.

// Puts stand-ins for both dialogs in place while it lives and the ones before them back at its end,
// so guards nest; an empty function stands for the real dialog.
class ScopedHostDialogs : public platform::ScopedSlot<FileDialogHook> {
 public:
  ScopedHostDialogs(FileDialogHook files, FontDialogHook font);

 private:
  forms::ScopedFontDialogHook font_;
};

// --- files of scripts (FO, FS) ---

// Where a file name of a script is read or written: a path the user chose in a file dialog of this
// run (chosenPaths, RunState::HostDialogs) is taken as it is; any other name ("\" read as "/") is taken inside the working folder with
// its subfolders. Empty (refused) for an absolute name, a drive name, a ".." part, a name ending in
// a separator and a name with nothing left of it.
std::string script_file_path(const std::string& name, const std::string& workingFolder,
                             const std::set<std::string>& chosenPaths = {});

}  // namespace windows
