/*
 * Splits Windows-style command lines into arguments and starts programs detached through QProcess,
 * or documents through xdg-open found on the search path.
 */
#include "platform/launcher.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

std::vector<std::string> splitWindowsCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string cur;
  bool inArg = false, quoted = false;
  for (std::size_t i = 0; i < line.size();) {
    char c = line[i];
    if (!quoted && (c == ' ' || c == '\t')) {
      if (inArg) args.push_back(std::move(cur));
      cur.clear();
      inArg = false;
      ++i;
      continue;
    }
    inArg = true;
    // A run of backslashes is counted first, and only a quote after it halves them: three
    // backslashes then a quote give one backslash and a literal quote.
    if (c == '\\') {
      std::size_t n = 0;
      while (i < line.size() && line[i] == '\\') ++n, ++i;
      if (i < line.size() && line[i] == '"') {
        cur.append(n / 2, '\\');
        if (n % 2) {
          cur.push_back('"');
          ++i;
        }
      } else {
        cur.append(n, '\\');
      }
    } else if (c == '"') {
      if (quoted && i + 1 < line.size() && line[i + 1] == '"') {  // "" inside quotes: one quote
        cur.push_back('"');
        i += 2;
      } else {
        // A quote outside quotes, or one not doubled inside them, toggles quoting and is dropped;
        // blanks while quoted stay in the argument.
        quoted = !quoted;
        ++i;
      }
    } else {
      cur.push_back(c);
      ++i;
    }
  }
  // inArg, not the length of cur, decides here, so a lone "" still yields one empty argument.
  if (inArg) args.push_back(std::move(cur));
  return args;
}

bool startDetached(const QString& program, const QStringList& args, const QString& workingFolder) {
  return QProcess::startDetached(program, args, workingFolder);
}

bool openWithAssociatedProgram(const QString& target, const QString& workingFolder) {
  QString opener = QStandardPaths::findExecutable("xdg-open");
  if (opener.isEmpty()) return false;
  return QProcess::startDetached(opener, {target}, workingFolder);
}

}  // namespace platform
