#pragma once
// The data source of a list browser: every entry is named by a key string (compared exactly; the
// empty key means "no entry") and everything about an entry comes from here.
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace forms {

class LMserwer {
 public:
  LMserwer() = default;
  LMserwer(const LMserwer&) = delete;
  LMserwer& operator=(const LMserwer&) = delete;
  virtual ~LMserwer() = default;

  // The key of the first / last entry; empty when there is none.
  virtual std::string first() = 0;
  virtual std::string last() = 0;
  // The key after / before a key; empty at the end / start, for the empty key and for a key the
  // source does not hold. The browser asks for the empty key when it fills cells past either end.
  virtual std::string next(const std::string& key) = 0;
  virtual std::string prior(const std::string& key) = 0;
  // The display-markup lines of an entry, or no list (a blank cell; also for the empty key).
  virtual std::optional<std::vector<std::string>> rows(const std::string& key) = 0;
  // A command on an entry: "!" when the user selects it, "*" on a double click, otherwise the
  // action text of the clicked link or picture or the name of the clicked check mark.
  virtual void action(const std::string& key, const std::string& command) = 0;
  // Whether a check mark of an entry is shown.
  virtual bool checked(const std::string& key, const std::string& name) { return false; }
  // Whether the entries can be read now: false once the source's connection has failed. The
  // browser then keeps the rows it shows rather than move to entries it could not read, which
  // would look like an empty list; for a move the user asked for, it has the source say why
  // (sayUnreadable, through the connection's error routine).
  virtual bool readable() { return true; }
  virtual void sayUnreadable() {}

  // Lives exactly as long as the source; actions handed over for later are dropped once it dies.
  std::weak_ptr<const void> lifetime() const { return alive_; }

 private:
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace forms
