#pragma once
// One input of the BER decoder's fuzz target, shared with the regression test that replays the
// saved corpus: decodes element after element and runs every Z39.50 response reader over each
// tree. Returns false when a decoded element breaks an invariant (the fuzz target then traps).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "retrieval/ber.h"
#include "retrieval/z3950_pdu.h"

namespace zuva_fuzz {

inline bool lengthsAddUp(const retrieval::DataElement& e) {
  if (e.length < 2 || (!e.constructed && std::size_t(e.length) < e.value.size() + 2)) return false;
  int64_t children = 0;
  for (const retrieval::DataElement& c : e.children) {
    if (!lengthsAddUp(c)) return false;
    children += c.length;
  }
  return children < e.length;
}

inline bool RunBerInput(const uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    std::size_t used = 0;
    std::optional<retrieval::DataElement> e = retrieval::DecodeBuffer(rest, &used);
    if (!e) break;
    if (used == 0 || used > rest.size() || std::size_t(e->length) != used || !lengthsAddUp(*e))
      return false;
    retrieval::ReadInitOptions(*e);
    retrieval::ReadSearchResponse(*e);
    retrieval::ReadPresentRecords(*e);
    retrieval::ReadScanResponse(*e);
    rest.remove_prefix(used);
  }
  return true;
}

}  // namespace zuva_fuzz
