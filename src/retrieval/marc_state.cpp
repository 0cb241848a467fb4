#include "retrieval/marc_state.h"

#include <utility>

#include "retrieval/ala_coder.h"

namespace retrieval {

MarcReaderState::MarcReaderState() : charset(&ala_to_win()) {}

MarcReaderState& marc_reader_state() {
  static MarcReaderState state;
  return state;
}

ScopedMarcReaderState::ScopedMarcReaderState() : ScopedSlot(marc_reader_state(), MarcReaderState()) {}

const session::converter& plain_converter() {
  static const session::converter identity(0);
  return identity;
}

}  // namespace retrieval
