#pragma once
// A compiler's messages in one box: a description from the server may hold any number of faults,
// and each would be a modal box of its own. While a CappedMessages lives its hook keeps the first
// messages and counts the rest; at its end they are shown together, once, through the given
// routine.
//
// Bounded in size as well as in number: a message quotes only a part of its source line
// (quoted_part), a kept message is cut at kLongest characters, and a compiler asks
// message_wanted before it builds a message, so that once the cap is reached the rest are only
// counted. A text of a million faults on one line costs a count per fault, not a message.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace forms {

// "…" in CP1250: marks where a quoted text was cut.
inline constexpr char kEllipsis = '\x85';
// The characters of a source line a message quotes.
inline constexpr std::size_t kQuoted = 200;

// At most width characters of text around position at (0-based; clamped to the text), with "…"
// at each end where the text was cut; the whole text when it is no longer than width.
inline std::string quoted_part(const std::string& text, std::size_t at, std::size_t width = kQuoted) {
  if (text.size() <= width) return text;
  if (at > text.size()) at = text.size();
  std::size_t start = at > width / 2 ? at - width / 2 : 0;
  if (start + width > text.size()) start = text.size() - width;
  std::string part;
  part.reserve(width + 2);
  if (start > 0) part += kEllipsis;
  part.append(text, start, width);
  if (start + width < text.size()) part += kEllipsis;
  return part;
}

class CappedMessages {
 public:
  // The messages kept word for word; the compilers give two per fault.
  static constexpr std::size_t kKept = 20;
  // A kept message longer than this is cut (with "…" at its end).
  static constexpr std::size_t kLongest = 1000;

  // What hook() hands out: message_wanted recognises it.
  struct Hook {
    CappedMessages* owner;
    void operator()(const std::string& text) const { owner->add(text); }
  };

  explicit CappedMessages(std::function<void(const std::string&)> show) : show_(std::move(show)) {}
  ~CappedMessages() { flush(); }
  CappedMessages(const CappedMessages&) = delete;
  CappedMessages& operator=(const CappedMessages&) = delete;

  // The hook to hand the compiler; valid while this lives.
  std::function<void(const std::string&)> hook() { return Hook{this}; }
  void add(const std::string& text) {
    if (full()) {
      ++more_;
    } else if (text.size() > kLongest) {
      kept_.push_back(text.substr(0, kLongest) + kEllipsis);
    } else {
      kept_.push_back(text);
    }
  }
  // True once no further message is kept: a message now is only counted.
  bool full() const { return kept_.size() >= kKept; }
  // Counts a message that was not built (see message_wanted).
  void skip() { ++more_; }
  // Shows what was gathered (nothing when there was nothing) and starts again.
  void flush() {
    if (kept_.empty()) return;
    const std::string text = joined(kept_, more_);
    kept_.clear();
    more_ = 0;
    if (show_) show_(text);
  }

  // The messages one a line and, when some were left out, "Dalszych komunikatów: " and their number.
  static std::string joined(const std::vector<std::string>& kept, std::size_t more) {
    std::string text;
    for (const std::string& m : kept) {
      if (!text.empty()) text += '\n';
      text += m;
    }
    // "Dalszych komunikatów: " in CP1250.
    if (more > 0) text += "\nDalszych komunikat\xf3w: " + std::to_string(more);
    return text;
  }

 private:
  std::function<void(const std::string&)> show_;
  std::vector<std::string> kept_;
  std::size_t more_ = 0;
};

// Whether a compiler should build its next message for the hook: false when the hook is a
// CappedMessages' hook that keeps no more, which has then counted the message. Any other hook
// (an empty one included) wants every message. Asked once per message.
inline bool message_wanted(const std::function<void(const std::string&)>& hook) {
  const CappedMessages::Hook* capped = hook.target<CappedMessages::Hook>();
  if (!capped || !capped->owner->full()) return true;
  capped->owner->skip();
  return false;
}

}  // namespace forms
