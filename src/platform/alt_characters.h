#pragma once
// Alt with a character key is a command in both programs, never typing: it presses the button,
// opens the menu or focuses the field whose caption marks that letter with "&", or runs a window's
// own Alt command; one that does none of these is dropped instead of typing its letter into the
// field that has the focus.
//
// AltGr is not Alt. On X with the Polish layout AltGr+a arrives as the key Ą with the text "ą" and
// the group-switch modifier (AltGr+Shift+a: "Ą" with Shift added), never with the Alt modifier;
// where AltGr arrives as Ctrl+Alt (Windows, some X set-ups) Ctrl comes with it. Either way the
// letter is typed.
#include <Qt>

class QApplication;
class QKeyEvent;
class QString;

namespace platform {

// Whether a key press with these modifiers and this text is an Alt+character: Alt without Ctrl
// and without AltGr (group switch), and a text whose first character is printable.
bool isAltCharacter(Qt::KeyboardModifiers modifiers, const QString& text);
bool isAltCharacter(const QKeyEvent& event);

// Installs the rule in the application, once (later calls do nothing): an Alt+character key press
// that reaches a widget is dropped. Mnemonics and shortcuts take their keys before any widget
// sees them, and an open menu (or the menu bar in keyboard use) keeps its own Alt+letter choice;
// the mnemonic of a hidden menu bar entry opens nothing and is dropped too.
// Install it at start, before the first window: a window that previews the keys of the whole
// application with an event filter of its own (installed later, so asked earlier) still sees its
// Alt keys first.
void installAltCharacterRule(QApplication& app);

}  // namespace platform
