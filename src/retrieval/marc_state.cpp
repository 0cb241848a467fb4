#include "retrieval/marc_state.h"

#include <utility>

#include "retrieval/ala_coder.h"

namespace retrieval {

MarcReaderState::MarcReaderState() : charset(&ala_to_win()) {}

MarcReaderState& marc_reader_state() {
  static MarcReaderState state;
  return state;
}

ScopedMarcReaderState::ScopedMarcReaderState() : saved_(std::exchange(marc_reader_state(), MarcReaderState())) {}
ScopedMarcReaderState::~ScopedMarcReaderState() { marc_reader_state() = saved_; }

const session::converter& plain_converter() {
  static const session::converter identity(0);
  return identity;
}

}  // namespace retrieval
