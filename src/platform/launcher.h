#pragma once
// Starting programs and opening documents: always with an argument list, never through a shell.
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

namespace platform {

// Splits a Windows-style command line the usual way: blanks and tabs separate, double quotes
// group and are removed, 2n backslashes before a quote give n backslashes, 2n+1 give n and a
// literal quote, other backslashes are literal.
std::vector<std::string> splitWindowsCommandLine(const std::string& line);

// Starts a program detached with its arguments and working folder. False when it cannot start.
bool startDetached(const QString& program, const QStringList& args, const QString& workingFolder);

// Opens a document or address with its associated program (xdg-open). False when there is none.
bool openWithAssociatedProgram(const QString& target, const QString& workingFolder);

}  // namespace platform
