#pragma once
// Records the message boxes and plain messages a test makes the program show and answers the
// boxes, through the scoped guards of the two seams: an older capture (or the real dialogs) is back
// when it goes.
#include <deque>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"

namespace zuva_test {

// A message box as shown: its kind and its text.
struct Box {
  session::MessageKind kind;
  std::string text;
  bool operator==(const Box& o) const { return kind == o.kind && text == o.text; }
};
inline void PrintTo(const Box& b, std::ostream* os) {
  *os << int(b.kind) << ":" << platform::cp1250ToUtf8(b.text);
}

// The texts as the program shows them (CP1250), or in UTF-8 to compare with a test's literals.
enum class Texts { AsShown, Utf8 };

// While it lives, each message box is recorded in boxes (its text, or a Box with its kind too) and
// answered with the next of answers, or with answer once they are used up (the error, information
// and note boxes' answers are not used by the program); each plain message is recorded in plain.
// A fixture takes it as a base class or as a member declared before what may show a message, so
// that it outlives that.
template <class Shown = std::string>
class MessageCapture {
  static_assert(std::is_same_v<Shown, std::string> || std::is_same_v<Shown, Box>);

 public:
  explicit MessageCapture(Texts texts = Texts::AsShown) : texts_(texts) {}
  MessageCapture(const MessageCapture&) = delete;
  MessageCapture& operator=(const MessageCapture&) = delete;

  std::vector<Shown> boxes;
  std::vector<std::string> plain;
  std::deque<int> answers;
  int answer = session::ID_OK;

 private:
  std::string asRecorded(const std::string& t) const { return texts_ == Texts::Utf8 ? platform::cp1250ToUtf8(t) : t; }
  int answerBox(session::MessageKind kind, const std::string& t) {
    if constexpr (std::is_same_v<Shown, Box>) boxes.push_back({kind, asRecorded(t)});
    else boxes.push_back(asRecorded(t));
    if (answers.empty()) return answer;
    const int a = answers.front();
    answers.pop_front();
    return a;
  }

  Texts texts_;
  platform::ScopedPlainMessageSink sink_{[this](const std::string& t) { plain.push_back(asRecorded(t)); }};
  session::ScopedMessageBoxHook hook_{[this](session::MessageKind k, const std::string& t) { return answerBox(k, t); }};
};

}  // namespace zuva_test
