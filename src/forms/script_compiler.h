#pragma once
// The compiler of the script language: program texts (action files, display formats) into the
// node trees that TInterpreter runs. Errors go only to the message hook, two texts per error.
#include <cstddef>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <vector>

#include "forms/script_tree.h"

namespace forms {

// Receives one message text (CP1250). May be empty: the messages are then dropped.
using ScriptMessageHook = std::function<void(const std::string&)>;

// Most variable names one program may use, the three fixed ones and the caller's names included.
constexpr int kScriptVariables = 200;

// Reads the lines of one open script text and counts them, so that several programs and the
// headers between them (action files) can be read from one file with true line numbers.
// A line ends at CR LF, LF or a lone CR; the end is not part of the line.
class script_reader {
 public:
  explicit script_reader(std::istream& in) : in_(in) {}
  // False at the end of the input.
  bool read_line(std::string& line);
  int line_number() const { return line_number_; }

 private:
  std::istream& in_;
  int line_number_ = 0;
};

// Compiles one program from the reader's next line on and stops right after the main block's
// END: the rest of that line is dropped and the following lines stay unread. file_name names the
// text in messages. Returns nothing after any error. Variables are numbered 1 "LP", 2 "HEADER",
// 3 "REKORD", then the extra names (upper-cased), then the program's own names in order.
std::unique_ptr<script_program> compile_script(script_reader& reader,
                                               const std::vector<std::string>& extra_names,
                                               const std::string& file_name,
                                               const ScriptMessageHook& hook);
// The same over a stream of its own: line numbers count from the stream's current line.
std::unique_ptr<script_program> compile_script(std::istream& in,
                                               const std::vector<std::string>& extra_names,
                                               const std::string& file_name,
                                               const ScriptMessageHook& hook);

// Opens the named file (CP1250 name, "\" or "/" separators) and compiles its first program.
std::unique_ptr<script_program> compile_script_file(const std::string& file_name,
                                                    const std::vector<std::string>& extra_names,
                                                    const ScriptMessageHook& hook);

}  // namespace forms
