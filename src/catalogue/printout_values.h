#pragma once
// The configuration values a catalogue's server gives for printouts: the institution's name and
// the two label caption lines (report macros, loan slips and the label program read them here).
#include <string>

namespace session {
class zuva_files;
}

namespace windows {

struct PrintoutValues {
  std::string instytucja;  // the institution's name
  std::string nalepka1;    // the first label caption line
  std::string nalepka2;    // the second label caption line
};

// The values of the session's server; each is empty when the server gives none, and all are
// empty without a session.
PrintoutValues printout_values(const session::zuva_files* files);

}  // namespace windows
