#pragma once
// Starts a program, or opens a document with its associated program.
#include <string>

namespace session {

// Window show modes callers pass; a started program decides its own window on this platform.
enum ShowMode { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_SHOWMAXIMIZED = 3 };

// Result codes below 33 are failures, as callers test them.
constexpr int RUN_FILE_NOT_FOUND = 2;
constexpr int RUN_ACCESS_DENIED = 5;
constexpr int RUN_NO_ASSOCIATION = 31;
constexpr int RUN_OK = 42;

// file: a program or a document (CP1250, "\" or "/" separators; a bare name is looked up in the
// folder, then on PATH). parameters: a Windows-style command line, split into arguments and passed
// without a shell. folder: the working folder ("" for the current one).
// Only an executable ELF file or "#!" script is started; any other file is opened with its
// associated program. Returns RUN_OK (> 32) on success, otherwise one of the codes above.
int RunProgram(const std::string& file, const std::string& parameters, const std::string& folder,
               int showMode = SW_SHOWNORMAL);

}  // namespace session
