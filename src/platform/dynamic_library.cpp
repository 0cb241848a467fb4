#include "platform/dynamic_library.h"

#include <dlfcn.h>
#include <link.h>

namespace platform {
namespace {

std::string lastError(const char* fallback) {
  const char* e = dlerror();
  return e ? std::string(e) : std::string(fallback);
}

}  // namespace

DynamicLibrary DynamicLibrary::Open(const std::string& path) {
  DynamicLibrary lib;
  lib.path_ = path;
  if (path.find('/') == std::string::npos) {
    lib.error_ = "not a path: " + path;
    return lib;
  }
  dlerror();
  lib.handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib.handle_) lib.error_ = lastError("dlopen failed");
  return lib;
}

void* DynamicLibrary::Symbol(const char* name) {
  if (!handle_) return nullptr;
  dlerror();
  void* address = dlsym(handle_, name);
  if (!address) {
    error_ = lastError("symbol not found");
    return nullptr;
  }
  // dlsym also searches the libraries this one depends on; keep only what the library itself
  // defines, by comparing the object that holds the address with the library's own.
  link_map* own = nullptr;
  if (dlinfo(handle_, RTLD_DI_LINKMAP, &own) != 0 || !own) {
    error_ = lastError("dlinfo failed");
    return nullptr;
  }
  Dl_info info{};
  void* extra = nullptr;
  if (dladdr1(address, &info, &extra, RTLD_DL_LINKMAP) == 0 || static_cast<link_map*>(extra) != own) {
    error_ = std::string(name) + ": defined outside " + path_;
    return nullptr;
  }
  return address;
}

}  // namespace platform
