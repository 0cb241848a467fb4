/*
 * Compiles a script file, reads a record from a name=value text file and runs the script once over
 * it, printing each line the run returns to out. One hook carries compiler and run messages to
 * err. Once compilation succeeds, the program is freed on every later return.
 */
#include "forms/zscript_tool.h"

#include <QFile>
#include <QString>
#include <fstream>

#include "forms/act_tcp.h"
#include "forms/capped_messages.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"

namespace forms {

namespace {

constexpr const char* kUsage = "Użycie: zscript SKRYPT REKORD";

// A command-line name (the locale's encoding) as the engine names files (CP1250).
std::string engineName(const std::string& arg) {
  return platform::fromQt(QString::fromLocal8Bit(arg.data(), static_cast<qsizetype>(arg.size())));
}

// Unlike the form tool, bytes are taken as they stand with no encoding conversion; a trailing CR
// is dropped and the split is at the first '='.
bool readRecord(const std::string& arg, session::my_record& record) {
  std::ifstream in(QFile::encodeName(QString::fromLocal8Bit(arg.data(),
                                                            static_cast<qsizetype>(arg.size())))
                       .toStdString(),
                   std::ios::binary);
  if (!in.is_open()) return false;
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    record.AddField(std::string_view(line).substr(0, eq), std::string_view(line).substr(eq + 1));
  }
  return !in.bad();
}

}  // namespace

int RunScriptTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  // Exactly two arguments are required; anything else returns 1.
  if (args.size() != 2) {
    err << kUsage << "\n";
    return 1;
  }
  ScriptMessageHook hook = [&err](const std::string& text) { err << text << "\n"; };
  std::unique_ptr<script_program> program;
  {
    // The compiler's messages bounded as the program's boxes are: the first ones and a count.
    CappedMessages messages(hook);
    program = compile_script_file(engineName(args[0]), {}, messages.hook());
  }
  if (!program) {
    err.flush();
    return 1;
  }
  session::my_record record;
  if (!readRecord(args[1], record)) {
    // The name in this message is the CP1250 form and goes out through the same hook.
    hook("Brak pliku \"" + engineName(args[1]) + "\"");
    free_script(program);
    return 1;
  }
  // The run gets empty strings and empty or null hooks except for messages.
  for (const std::string& line :
       EXECUTE(&record, program.get(), std::string(), std::string(), {}, hook, {}, nullptr))
    out << line << "\n";
  out.flush();
  err.flush();
  free_script(program);
  return 0;
}

}  // namespace forms
