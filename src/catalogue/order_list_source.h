#pragma once
// The data source of the order-list picker "Zamknięte zamówienia" (see pickers.h).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"
#include "session/zuva_order.h"

namespace session {
class zuva_files;
}

namespace windows {

// The data source of the order-list picker: one cell per closed order list over the orders index
// (entries of one list lie together, item 7 is the list's name). Keys are the index's keys.
class zam_server : public forms::LMserwer {
 public:
  explicit zam_server(session::zuva_files& files);

  std::string first() override;
  std::string last() override;
  std::string next(const std::string& key) override;
  std::string prior(const std::string& key) override;
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  // "*" takes the entry's list name and calls the chosen callback.
  void action(const std::string& key, const std::string& command) override;

  // The name of the last list taken or positioned on.
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  std::function<void()> chosen;

 private:
  std::string keyOf(const session::TZuvaRecord* entry) const;

  session::zuva_order cursor_;
  std::string name_;
};

}  // namespace windows
