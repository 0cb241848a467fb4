#pragma once
// The Polish message boxes: error "Błąd!", information and note "Komunikat", question "Pytanie",
// warning "Ostrzeżenie!". They return the button codes the callers test.
#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "platform/scoped_slot.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace session {

constexpr int ID_OK = 1;
constexpr int ID_CANCEL = 2;
constexpr int ID_YES = 6;
constexpr int ID_NO = 7;

enum class MessageKind { Error, Info, Note, YesNo, YesNoDefault, YesNoCancel };

// The error box. A connection's failure that its error routine has reported in the user's action
// under way (user_actions.h) is not shown again by the code that met it too.
void ShowError(const std::string& text);
void ShowInfo(const std::string& text);
void ShowNote(const std::string& text);
int AskYesNo(const std::string& text);
// The button whose code equals defaultCode has the focus; any other code focuses neither.
int AskYesNoDefault(const std::string& text, int defaultCode);
int WarnYesNoCancel(const std::string& text);

class LMcollection;
// Shows the collection's failure since the last report in the error box "Błąd!"; call it at the
// end of each operation on the collection (a click, a refresh).
void ReportCollectionError(LMcollection* collection);

// Headless runs (tests, tools) route every box to a hook that answers with a button code.
// An empty function restores the windows.
using MessageBoxHook = std::function<int(MessageKind, const std::string& text)>;
void setMessageBoxHook(MessageBoxHook hook);

// Puts a hook in place while it lives and the one before it back at its end, so guards nest.
class ScopedMessageBoxHook : public platform::ScopedSlot<MessageBoxHook> {
 public:
  explicit ScopedMessageBoxHook(MessageBoxHook hook);
};

// The text as the box shows it: CR, LF, CR LF and LF CR each break the line once, and a run of
// characters without a blank that is wider than the measured width is broken where it must be.
// Measure gives a text's width in pixels.
std::string BreakMessageLines(const std::string& text, int width,
                              const std::function<int(const std::string&)>& measure);

// The message window. Each box is a window of its own, made for one call, so a box asked for
// while another is open (a connection failure under a server message) opens beside it and each
// answer goes back to its own caller. Closing it by the title bar answers ID_CANCEL.
class TOknoKomunikatu : public QDialog {
  Q_OBJECT
 public:
  enum class Icon { Error, Information, Exclamation, Question };
  struct Button {
    std::string caption;  // CP1250; a leading '*' puts the button first in the tab order
    int code;
  };

  // Makes a window for one message, shows it modally and frees it; returns the code.
  static int ask(const std::string& caption, Icon icon, const std::string& text,
                 const std::vector<Button>& buttons);
  // Shows a text as information.
  static void trace(const std::string& text);

  // The buttons of this box, in their order.
  const std::vector<QPushButton*>& buttons() const { return buttons_; }

 protected:
  void reject() override;

 private:
  TOknoKomunikatu();
  void layOut(const std::string& caption, Icon icon, const std::string& text,
              const std::vector<Button>& buttons);
  QLabel* Image1;
  QLabel* Label1;
  QScrollArea* text_;
  std::vector<QPushButton*> buttons_;
};

}  // namespace session
