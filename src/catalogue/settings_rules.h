#pragma once
// Rules both programs read their settings by: the working folder of [KOLEKCJA] ścieżka and the
// keep-alive interval of [TCP] timeout / timout.
#include <string>

namespace session {
class IniFile;
}

namespace windows {

// The folder with "/" separators and a trailing "/" (an empty text stays empty).
std::string withSlash(std::string folder);

// The working folder: a value beginning ".\" is taken after those two characters from the
// program folder, one beginning "..\" from the program folder as it stands; empty means the
// program folder. programFolder ends with "/".
std::string workingFolderOf(const std::string& value, const std::string& programFolder);

// [TCP] timeout in seconds, else timout in milliseconds; neither given (or not positive) keeps
// the interval current.
int keepAliveOf(const session::IniFile& ini, int current);

}  // namespace windows
