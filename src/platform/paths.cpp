/*
 * Turns Windows-style paths from settings and servers into '/' paths and resolves "./" and "../"
 * prefixes against the program's folder, which a folder set through setProgramFolder replaces
 * while it is non-empty.
 */
#include "platform/paths.h"

#include <QCoreApplication>

#include "platform/codepage.h"

namespace platform {
namespace {
std::string& overriddenFolder() {
  static std::string folder;
  return folder;
}
}  // namespace

std::string programFolder() {
  if (!overriddenFolder().empty()) return overriddenFolder();
  if (QCoreApplication::instance()) return fromQt(QCoreApplication::applicationDirPath());
  return ".";
}

void setProgramFolder(const std::string& folder) { overriddenFolder() = folder; }

std::string slashes(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

QString localPath(const std::string& cp1250Path) { return toQt(slashes(cp1250Path)); }

std::string joinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (folder.back() == '/' || folder.back() == '\\') return folder + name;
  return folder + "/" + name;
}

std::string resolveFromProgramFolder(const std::string& value) {
  std::string v = slashes(value);
  // rfind at position 0 tests the prefix: "./data" becomes the program folder plus "/data", while
  // "../x" keeps its dots after the folder.
  if (v.rfind("./", 0) == 0) return joinPath(programFolder(), v.substr(2));
  if (v.rfind("../", 0) == 0) return joinPath(programFolder(), v);
  return v;
}

std::string plainFileName(const std::string& path) {
  std::string p = slashes(path);
  auto pos = p.find_last_of('/');
  std::string name = pos == std::string::npos ? p : p.substr(pos + 1);
  // Text up to the first colon of the last component is dropped too, so "C:name.txt" gives
  // "name.txt".
  if (auto colon = name.find(':'); colon != std::string::npos) name = name.substr(colon + 1);
  if (name == "." || name == "..") return {};
  return name;
}

}  // namespace platform
