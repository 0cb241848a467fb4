#pragma once
// The windows made once for a run, as the two programs' main windows and the tab layer reach
// them: the owner of the windows (the application object) implements this and hands it to them.
// Each window is made on first use. It includes the narrow calls the other windows are given
// (editor_calls.h, picker_calls.h), which the owner implements over the same windows: a window
// below the main windows is given those, the run's state and callbacks, never this.
#include "windows/common/editor_calls.h"
#include "windows/common/picker_calls.h"

namespace windows {

class ReaderServices;
class RunState;
class TKolekcje;
class TOknoEdycji;
class TOknoElementarne;
class TOknoFiltrow;
class TOknoKDZ;
class TOknoListy;
class TOknoListyZamowien;
class TOknoLogowania;
class TOknoNoweKryteria;
class TOknoPowiazan;
class TOknoZ3950;
class TOknoZlozone;
class TSmallBrowser;
class TWyborPowiazan;

class RunWindows : public EditorCalls, public PickerCalls, public LinkChoiceCalls {
 public:
  // The state of the run the windows work in.
  virtual RunState& State() = 0;

  virtual TOknoKDZ& OknoKDZ() = 0;                      // the import window
  virtual TOknoEdycji& OknoEdycji() = 0;                // the record editor "Otwarte rekordy"
  virtual TOknoPowiazan& OknoPowiazan() = 0;            // the links window "Schemat powiązań"
  virtual TWyborPowiazan& WyborPowiazan() = 0;          // the link choice
  virtual TOknoLogowania& OknoLogowania() = 0;          // the login for editing
  virtual TOknoZ3950& OknoZ3950() = 0;                  // the Z39.50 window
  virtual TOknoListy& OknoListy() = 0;                  // the list picker
  virtual TSmallBrowser& SmallBrowser() = 0;            // the record picker
  virtual TOknoListyZamowien& OknoListyZamowien() = 0;  // the closed orders
  virtual TOknoNoweKryteria& OknoNoweKryteria() = 0;    // the basic query
  virtual TOknoZlozone& OknoZlozone() = 0;              // the compound query
  virtual TOknoElementarne& OknoElementarne() = 0;      // the elementary query
  virtual TOknoFiltrow& OknoFiltrow() = 0;              // the filters
  // The reader services' windows and commands.
  virtual ReaderServices& Readers() = 0;
  // The remembered modification program and the attachment menu's record.
  virtual TKolekcje& Kolekcje() = 0;

 protected:
  ~RunWindows() = default;
};

}  // namespace windows
