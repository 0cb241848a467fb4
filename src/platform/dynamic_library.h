#pragma once
// Shared objects loaded at run time by the path the settings give (the converter libraries). A
// library once opened stays loaded until the program ends: its code may have handed out pointers
// (routines, texts) that outlive any one call, so nothing ever closes it.
#include <string>

namespace platform {

class DynamicLibrary {
 public:
  // Opens the library at path, resolving every symbol at once (RTLD_NOW) and keeping its symbols
  // to itself (RTLD_LOCAL). The path must name a folder (contain a "/"): a bare name would make
  // the loader search the system's folders. On failure loaded() is false and error() holds why.
  static DynamicLibrary Open(const std::string& path);

  DynamicLibrary() = default;

  bool loaded() const { return handle_ != nullptr; }
  const std::string& path() const { return path_; }
  // The loader's reason for the last failure (opening, or a look-up); empty when none.
  const std::string& error() const { return error_; }

  // The address of a symbol that this library itself defines; nullptr when it defines none (a
  // symbol found only in a library it depends on counts as missing) or the library is not loaded.
  void* Symbol(const char* name);

 private:
  void* handle_ = nullptr;
  std::string path_;
  std::string error_;
};

}  // namespace platform
