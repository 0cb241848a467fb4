// libFuzzer target: the ISO 2709 reader and the cutting of record files over arbitrary bytes.
#include "fuzz/marc_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!zuva_fuzz::RunMarcInput(data, size)) __builtin_trap();
  return 0;
}
