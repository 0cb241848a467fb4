#pragma once
// One input of the ISO 2709 reader's fuzz target, shared with the regression test that replays
// the saved corpus: the input is cut as a file of records and read whole as one record text,
// through each character set and both 1XX rules. Returns false when an invariant breaks (the
// fuzz target then traps): a cut piece outside the input or of the wrong shape, a record that the
// reference numbering reads otherwise, more fields than the limits allow.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "retrieval/ala_coder.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"

namespace zuva_fuzz {

inline bool piecesAreSound(std::string_view text) {
  const char* at = text.data();
  const std::vector<std::string_view> pieces = retrieval::SplitMarcFile(text);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const std::string_view p = pieces[i];
    if (p.empty() || p.data() < at || p.data() + p.size() > text.data() + text.size()) return false;
    if (p[0] == '\r' || p[0] == '\n' || p[0] == '\0' || p == "\x1D") return false;
    const bool last = i + 1 == pieces.size();
    if (p.find('\x1D') != (last && p.back() != '\x1D' ? std::string_view::npos : p.size() - 1))
      return false;
    at = p.data() + p.size();
  }
  return true;
}

inline bool RunMarcInput(const uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (!piecesAreSound(text)) return false;
  struct Run {
    const session::converter* charset;
    bool keep1xx;
    bool compare;  // the reference numbering walks every field per field: twice is enough
  };
  const Run runs[] = {{&retrieval::ala_to_win(), false, true},
                      {&retrieval::plain_converter(), true, true},
                      {&session::utf_to_win(), false, false},
                      {&retrieval::ala_to_win(), true, false}};
  for (const Run& run : runs) {
    retrieval::MarcReaderState state;
    state.charset = run.charset;
    state.keep1xx = run.keep1xx;
    int messages = 0, again = 0;
    const auto record = retrieval::ReadIso2709(text, state, [&](const std::string&) { ++messages; });
    // The leader, then at most three values of each field read and the 1XX tag.
    if (record->fields.size() > 2 + 3 * std::size_t(retrieval::kMarcMaxFields)) return false;
    if (record->identifier.size() > 1 || messages > 1 + retrieval::kMarcMaxFields) return false;
    if (!run.compare) continue;
    const auto reference = retrieval::detail::ReadIso2709Reference(
        text, state, [&](const std::string&) { ++again; });
    if (messages != again || record->identifier != reference->identifier ||
        record->fields.size() != reference->fields.size())
      return false;
    for (std::size_t i = 0; i < record->fields.size(); ++i)
      if (record->fields[i]->name != reference->fields[i]->name ||
          record->fields[i]->value != reference->fields[i]->value)
        return false;
  }
  return true;
}

}  // namespace zuva_fuzz
