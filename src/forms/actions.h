#pragma once
// Action files: the programs the server hangs on form events. Each action is a header line
// "[" EVENT separator PATTERN "]" followed by one compiled program; "<name>" in the pattern
// captures that part of the field name into the script variable NAME.
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/interpreter.h"
#include "forms/script_session.h"
#include "forms/script_tree.h"
#include "session/my_record.h"

namespace forms {

// Form events, numbered as the form engine's actions.
enum action_event : int {
  EV_NONE = -1,  // a header that names no event word: the action never answers
  EV_SHOW = 0,   // the form was created
  EV_ENTER = 1,  // a field was entered
  EV_CHANGE = 2, // a field's value changed
  EV_EXIT = 3,   // a field was left
  EV_HELP = 4,   // a command (button, menu item, dictionary button)
};

struct action_pattern {
  std::string pattern;              // "&" marks a capture
  std::vector<std::string> names;   // the capture names, in pattern order
  int event = EV_NONE;
  std::unique_ptr<script_program> program;  // null when the body did not compile
};

using action_list = std::vector<std::unique_ptr<action_pattern>>;

// Reads the actions of an action file (CP1250 name, "\" or "/" separators). An empty name or a
// file that cannot be opened gives an empty list without a message. Compile errors name the file
// and the line through the hook.
action_list load_action_file(const std::string& file_name, const ScriptMessageHook& message);
// The same from an open text; file_name names it in messages.
action_list load_actions(std::istream& in, const std::string& file_name,
                         const ScriptMessageHook& message);

// Frees every action's program and the actions, and empties the list.
void free_actions(action_list& actions);

// The whole field name against the whole pattern: "&" takes the shortest run after which the rest
// matches and captures it, "*" the same without capturing, "?" one character, any other character
// itself (case counts). The captures in left-to-right order, or none when the name does not match.
std::optional<std::vector<std::string>> match_pattern(const std::string& name,
                                                      const std::string& pattern);

// Runs, in list order, every action of the event whose pattern matches the field name, with the
// captures as its parameters and an empty HEADER; returns all their printed lines in that order.
// The scripts look things up in the session the host gives (null: none, see EXECUTE).
std::vector<std::string> run_actions(const action_list& actions, const std::string& rekord,
                                     session::my_record* record,
                                     const ScriptExternalHook& external,
                                     const ScriptMessageHook& message, int event,
                                     const std::string& field_name, script_session* session);

}  // namespace forms
