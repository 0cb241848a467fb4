#pragma once
// The record editor's rules that need no window: tab keys and captions, the
// errors memo's lines, merging a given record into a template, the recent-identifier lists, the
// scale entries, the function-key commands, how the output lines of action runs are applied and
// the form values of a database kind.
#include <functional>
#include <string>
#include <vector>

#include "session/my_record.h"
#include "session/record_id.h"

namespace windows {

// The record-change callback given at login: (old key, new key). A save gives the tab's opening
// key and the stored identifier, a delete the identifier and the empty text.
using RecordChanged = std::function<void(const std::string& oldKey, const std::string& newKey)>;

// A tab holds a record the server does not have yet unless its opening key is that of an
// existing record (non-empty and equal to the key); such a tab releases nothing when it closes.
bool is_new_record(const std::string& key, const std::string& openingKey);
// "Rekord" with the key, "Import" with the opening key, or "Nowy" with the key, the text between
// double quotes.
std::string sheet_caption(const std::string& key, const std::string& openingKey);

// One line per error of the record, in order: its message up to its first ESC.
std::vector<std::string> error_lines(const session::my_record& record);

// Sets the target's fields to the given record's current values (adding missing fields); a field
// the target does not hold read-only takes the given flag. The target's errors are then replaced
// by copies of the given record's errors.
void merge_record(session::my_record& target, const session::my_record& given);

// Moves an identifier to the end of a recent list (removed where it was, then appended).
void move_to_end(std::vector<std::string>& list, const std::string& identifier);

// The scale menu: captions and the form scales they set.
struct ScaleEntry {
  const char* caption;
  double scale;
};
const std::vector<ScaleEntry>& scale_entries();

// The command text of a function key n (1 to 12) in a field: "#F" n "_" field, or with Ctrl
// "#CTRLF" n "_" field.
std::string function_key_command(int n, bool ctrl, const std::string& fieldName);

// The plain-message text of Alt+T: "Zmieniono pola: " and the names of every field whose current
// value differs from its value as loaded, joined by ", "; or "Rekord nie został zmodyfikowany".
std::string changed_fields_note(const session::my_record& record);

// Applies the output lines of an action run in order: a line without "|" names a variable to
// refresh; a line starting with "|" is a command (the rest); any other line adds an error to the
// record (message before the first "|", field patterns after it).
void apply_output_lines(const std::vector<std::string>& lines, session::my_record& record,
                        const std::function<void(const std::string&)>& refresh,
                        const std::function<void(const std::string&)>& command);

// The form engine's settings that follow the database kind of the logged-in server.
struct EditorFormValues {
  int maxRows = 999;            // highest row a LIST scrolls to
  char decimalSeparator = '.';  // the separator NUMBER stores
  std::string maskFont;         // font definition of masked fields; "" = field font
};
// The values for the database kind; wersja is the server's "wersja" value (a classic server gets
// the masked-field font from 2003.10.15 on).
EditorFormValues editor_form_values(session::DatabaseKind kind, const std::string& wersja);

}  // namespace windows
