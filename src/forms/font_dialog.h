#pragma once
// The toolkit's font dialog over a font kept by name: the script command DF and the card settings'
// section fonts open it. A font name such as "Times New Roman" is often an alias the system
// resolves to another family the dialog lists ("Liberation Serif"); the dialog opens on that family
// with the font's size and style, and when the user keeps it, the stored name stays as it was.
#include <functional>
#include <string>

#include "platform/scoped_slot.h"

class QFont;
class QWidget;

namespace forms {

struct FontChoice {
  std::string name = "Arial";  // CP1250
  int charset = 1;  // the Windows character-set number, kept as given (Qt fonts have none)
  int size = 10;    // points
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const FontChoice&) const = default;
};

// Edits the font in the font dialog; false, the font unchanged, when cancelled.
bool RunFontDialog(QWidget* parent, FontChoice& choice);

// The font the dialog opens on: the family the name resolves to, the size and the three flags.
QFont FontDialogStart(const FontChoice& choice);

// A stand-in for the dialog, which tests put in place; an empty function means the real dialog.
using FontDialogHook = std::function<bool(FontChoice&)>;

// Puts a stand-in in place while it lives and the one before it back at its end, so guards nest.
class ScopedFontDialogHook : public platform::ScopedSlot<FontDialogHook> {
 public:
  explicit ScopedFontDialogHook(FontDialogHook value);
};

}  // namespace forms
