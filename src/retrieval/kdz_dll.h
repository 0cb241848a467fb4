#pragma once
// Converter libraries: shared objects named in the settings that rearrange records taken over
// from outside (other field names, other record kinds, several records for one). They are loaded
// once at start-up into the converter list, looked up by the record kinds they read and write,
// and called through the plain C boundary of kdz_dll_api.h. Both programs use them alike.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "retrieval/kdz_dll_api.h"
#include "session/my_record.h"
#include "session/tcp_client.h"

namespace session {
class TMultiIniFile;
}

namespace retrieval {

// Records handed to a library and back; the list owns its records.
using RecordList = std::vector<std::unique_ptr<session::my_record>>;

// One loaded library, as one settings section names it.
struct dll_converter {
  std::string z;         // the record-kind letters the library reads
  std::string do_;       // the record-kind letters it writes ("do" is a C++ keyword)
  std::string path;      // the library's full path
  std::string section;   // the settings section that named it
  kdz_translate_fn translate = nullptr;  // none when the library does not export it
};

// The table of the program's functions on lists and records that every library receives.
const kdz_host& HostTable();

// True when both are empty; otherwise exactly when some character of requested occurs in
// declared (so an empty side never matches a non-empty one).
bool KindsMatch(std::string_view requested, std::string_view declared);

// The converter libraries of the run, in the order of the settings sections.
class ConverterList {
 public:
  // For each section whose name begins with "KONWERTER" (the settings file's order, included
  // files' sections in their place): reads dll (macros expanded), z and do. An empty dll skips
  // the section. A dll still relative after expansion is taken from programFolder, so the loader
  // never searches the system's folders. A library that cannot be loaded, or a Windows ".dll"
  // name, gives "Brak modułu " + its path through messages and loading goes on. A loaded library
  // with initialize is initialised (the settings file's name, the section, messages) and kept,
  // with or without translate; one without initialize is not kept (it stays loaded).
  void LoadConverters(const session::TMultiIniFile& ini, const session::ErrorCallback& messages,
                      const std::string& programFolder);

  // The first converter, in list order, whose z matches source and whose do matches target
  // (KindsMatch); nullptr when none does.
  const dll_converter* FindConverter(std::string_view source, std::string_view target) const;

  const std::vector<dll_converter>& converters() const { return converters_; }

 private:
  std::vector<dll_converter> converters_;
  // The routine given to the libraries at initialisation; they may keep it for the whole run.
  std::vector<std::shared_ptr<session::ErrorCallback>> routines_;
};

// Runs the converter's translate over input into output (emptied first) with messages as the
// library's message routine. A converter without translate is never called: messages gets
// "Brak funkcji translate w module " + its path and the result is false. The caller keeps and
// frees both lists and their records.
bool Translate(const dll_converter& converter, RecordList& input, RecordList& output,
               const session::ErrorCallback& messages);

}  // namespace retrieval
