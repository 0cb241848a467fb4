/*
 * Gives a fresh reader state the ala_to_win charset, and keeps one shared identity converter.
 */
#include "retrieval/marc_state.h"

#include "retrieval/ala_coder.h"

namespace retrieval {

MarcReaderState::MarcReaderState() : charset(&ala_to_win()) {}

const session::converter& plain_converter() {
  static const session::converter identity(0);
  return identity;
}

}  // namespace retrieval
