#pragma once
// A compiler's messages in one box: a description from the server may hold any number of faults,
// and each would be a modal box of its own. While a CappedMessages lives its hook keeps the first
// messages and counts the rest; at its end they are shown together, once, through the given
// routine.
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace forms {

class CappedMessages {
 public:
  // The messages kept word for word; the compilers give two per fault.
  static constexpr std::size_t kKept = 20;

  explicit CappedMessages(std::function<void(const std::string&)> show) : show_(std::move(show)) {}
  ~CappedMessages() { flush(); }
  CappedMessages(const CappedMessages&) = delete;
  CappedMessages& operator=(const CappedMessages&) = delete;

  // The hook to hand the compiler; valid while this lives.
  std::function<void(const std::string&)> hook() {
    return [this](const std::string& text) { add(text); };
  }
  void add(const std::string& text) {
    if (kept_.size() < kKept) kept_.push_back(text);
    else ++more_;
  }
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

}  // namespace forms
