/*
 * Treats the orders index as a list of closed order lists: each cell stands for one run of index
 * entries that share item 7, and moving between cells means seeking past or before that run. Every
 * method repositions the one cursor_, and most of them store the list's name in name_, so Name()
 * reflects the last list moved onto or taken.
 */
#include "catalogue/order_list_source.h"

#include "platform/codepage.h"
#include "session/zuva_files.h"

namespace windows {

using platform::literals::operator""_cp;

zam_server::zam_server(session::zuva_files& files)
    : cursor_(&files.Client(), "zamówienia"_cp, 70, 2, "P") {}

std::string zam_server::keyOf(const session::TZuvaRecord* entry) const {
  return entry ? cursor_.CurrentKey() : std::string();
}

std::string zam_server::first() { return keyOf(cursor_.First()); }

std::string zam_server::last() {
  const session::TZuvaRecord* entry = cursor_.Last();
  if (!entry) return {};
  name_ = entry->item(7);
  return keyOf(cursor_.Seek(name_));
}

std::string zam_server::next(const std::string& key) {
  if (!cursor_.Find(key)) return {};
  name_ = cursor_.Current()->item(7);
  // The first text that sorts after every entry of this list.
  std::string after;
  // Worked example: a 20-character name keeps its first 14 characters and gets its 15th raised by
  // one, while a short name such as "ABC" becomes "ABC0".
  if (name_.size() > 14)
    after = name_.substr(0, 14) + char(static_cast<unsigned char>(name_[14]) + 1);
  else
    after = name_ + "0";
  const std::string found = keyOf(cursor_.Seek(after));
  // A server that seeks otherwise must not hand the same list back.
  if (found.empty() || !cursor_.Current() || cursor_.Current()->item(7) == name_) return {};
  return found;
}

std::string zam_server::prior(const std::string& key) {
  if (!cursor_.Find(key)) return {};
  name_ = cursor_.Current()->item(7);
  // Seeking the name lands on the first entry of this list, as last() also relies on, so one step
  // back reaches an entry of the previous list.
  if (!cursor_.Seek(name_)) return {};
  return keyOf(cursor_.Prev());
}

std::optional<std::vector<std::string>> zam_server::rows(const std::string& key) {
  if (!cursor_.Find(key)) return std::nullopt;
  return std::vector<std::string>{cursor_.Current()->item(7)};
}

void zam_server::action(const std::string& key, const std::string& command) {
  if (command != "*" || !cursor_.Find(key)) return;
  name_ = cursor_.Current()->item(7);
  if (chosen) chosen();
}

}  // namespace windows
