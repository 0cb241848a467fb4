#pragma once
// Folders and the Windows-style paths that settings and servers hold (".\", "..\", "\").
#include <QString>
#include <string>

namespace platform {

// The folder of the running program (no trailing separator). Tests may set another one.
std::string programFolder();
void setProgramFolder(const std::string& folder);

// A CP1250 path as written in settings ("\" separators) as a local path for the file system.
QString localPath(const std::string& cp1250Path);
// "\" becomes "/"; the text stays CP1250.
std::string slashes(std::string path);

// A settings value naming a file or folder: one beginning ".\" or "..\" (or "./", "../") is taken
// relative to the program's folder; others are returned with "/" separators.
std::string resolveFromProgramFolder(const std::string& value);

// Joins a folder and a name with one "/" between them.
std::string joinPath(const std::string& folder, const std::string& name);

// The last component of a path, whatever its separators; used to reduce a name that came from a
// server or a record to a plain file name. Returns "" for "." and "..".
std::string plainFileName(const std::string& path);

}  // namespace platform
