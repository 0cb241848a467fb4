// libFuzzer target: edit masks (form descriptions from the server carry them) and the editing
// of a masked text: the input's first line is the mask, each later byte an editing step.
#include <cstddef>
#include <cstdint>
#include <string>

#include "forms/edit_mask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t nl = input.find('\n');
  const forms::EditMask mask(input.substr(0, nl));
  const std::string steps = nl == std::string::npos ? "" : input.substr(nl + 1);
  forms::EditMask::State s{mask.editText(steps), 0};
  auto sound = [&] {
    if (s.text.size() != mask.size() || s.cursor > mask.size()) __builtin_trap();
  };
  sound();
  for (std::size_t i = 0; i < steps.size(); ++i) {
    const unsigned char b = (unsigned char)steps[i];
    switch (b % 8) {
      case 0: s.cursor = mask.nextInput(b / 8 % (mask.size() + 1)); break;
      case 1: mask.backspace(s); break;
      case 2: mask.erase(s); break;
      case 3: mask.clear(s, s.cursor / 2, s.cursor); break;
      case 4: mask.paste(s, steps.substr(i, 4)); break;
      case 5: {
        const std::size_t p = mask.prevInput(s.cursor);
        if (p != std::string::npos) s.cursor = p;
        break;
      }
      default: mask.type(s, b); break;
    }
    sound();
  }
  mask.complete(s.text);
  const std::string value = mask.text(s.text);
  if (mask.editText(value).size() != mask.size()) __builtin_trap();
  return 0;
}
