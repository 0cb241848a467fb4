// libFuzzer target: the BER decoder and the Z39.50 response readers over arbitrary bytes.
#include "fuzz/ber_fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (!zuva_fuzz::RunBerInput(data, size)) __builtin_trap();
  return 0;
}
