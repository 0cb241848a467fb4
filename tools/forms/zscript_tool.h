#pragma once
// zscript SCRIPT RECORD: compiles a script file and runs it over a record read from a text file,
// for trying scripts by hand. The whole logic is here; tools/zscript.cpp is its main.
#include <ostream>
#include <string>
#include <vector>

namespace forms {

// args are the command-line arguments after the program name. RECORD is CP1250 text, one field
// per line: the name up to the first "=", the value after it; lines without "=" are skipped.
// Printed lines go to out, every message (compiler, TRACE, run errors) to err, each followed by
// LF, bytes unchanged. No catalogue session, no external hook. Returns 0 when the script
// compiled, 1 otherwise.
int RunScriptTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace forms
