// libFuzzer target: the script compiler over arbitrary program texts (display formats come from
// files, action files from the server). Programs are compiled one after another from one reader,
// as an action file holds them.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "forms/script_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  forms::script_reader reader(in);
  for (int i = 0; i < 8 && in.good(); ++i) {
    const auto program = forms::compile_script(reader, {"TYTUL", "autor"}, "fuzz.scr",
                                               [](const std::string&) {});
    if (!program) break;
  }
  return 0;
}
