#pragma once
// The MARC reader's state: how an exchange record read from a Z39.50 target or a file is turned
// into field values. Each Z39.50 window owns one and sets it; the reader only reads it.
#include <array>

#include "session/coder.h"

namespace forms {
struct script_program;
}

namespace retrieval {

struct MarcReaderState {
  // Every field's text passes through it before it is stored; never null.
  const session::converter* charset;
  // True keeps 1XX fields under their own tags; false stores each as "100" with its real tag
  // beside it.
  bool keep1xx = false;
  // The kind letter of a record whose leader names no authority record.
  char defaultKind = 'U';
  // The display program of each kind letter, indexed by its character code 1 to 255 (slot 0 is
  // never used); none where empty. The chosen display format owns the programs.
  std::array<const forms::script_program*, 256> displayPrograms{};

  // A fresh state: ala_win, 1XX under "100", kind "U", no display programs.
  MarcReaderState();
  // The display program of a kind letter, or nullptr.
  const forms::script_program* displayProgram(char kind) const {
    return displayPrograms[(unsigned char)kind];
  }
};

// The one-to-one converter ("1-1" presentation): bytes pass unchanged.
const session::converter& plain_converter();

}  // namespace retrieval
