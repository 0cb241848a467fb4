#pragma once
// The plain message dialog: the application's title, the text as plain text, one OK button.
#include <functional>
#include <string>

#include "platform/scoped_slot.h"

class QWidget;

namespace platform {

// Shows a CP1250 text modally. Outside text (server messages, record data) is never read as HTML.
// A connection's failure that its error routine has reported in the user's action under way
// (user_actions.h) is not shown again.
void showPlainMessage(const std::string& cp1250Text);
// The same dialog belonging to a window, which is the active one again once it is dismissed (the
// test sink receives the text alike).
void showPlainMessageOver(const std::string& cp1250Text, QWidget* parent);

// Tests replace the dialog with a sink that receives the text; an empty function restores it.
using PlainMessageSink = std::function<void(const std::string&)>;
void setPlainMessageSink(PlainMessageSink sink);
// The sink in place (empty when the dialog shows the texts), so a caller can put it back.
PlainMessageSink plainMessageSink();

// Puts a sink in place while it lives and the one before it back at its end, so guards nest.
class ScopedPlainMessageSink : public platform::ScopedSlot<PlainMessageSink> {
 public:
  explicit ScopedPlainMessageSink(PlainMessageSink sink);
};

}  // namespace platform
