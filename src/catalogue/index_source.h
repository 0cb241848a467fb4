#pragma once
// zuva_serwer: the list-browser data source over one server index cursor, for the pickers, the
// reader account lists and the import and destination browsers. It interprets no link itself:
// selection ("!"), double click ("*") and every other action text ("L") go to the owner callback.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"

namespace windows {

class zuva_serwer : public forms::LMserwer {
 public:
  // code '!' or '*' with the record's display identifier, or 'L' with the whole action text; key is
  // the entry's key.
  using OwnerCallback = std::function<void(char code, const std::string& text, const std::string& key)>;

  // Uses the session's index cursor of that number (none for a number the session does not have:
  // the source is then empty). The callback may be empty.
  zuva_serwer(session::zuva_files& files, OwnerCallback owner, int indexNumber);
  // Uses a cursor the caller made and owns; it must outlive the source.
  zuva_serwer(session::zuva_files& files, OwnerCallback owner, session::zuva_order* cursor);

  std::string first() override;
  std::string last() override;
  std::string next(const std::string& key) override;
  std::string prior(const std::string& key) override;
  // The entry's display item cut at each CR into lines; no list when the key is not found.
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  void action(const std::string& key, const std::string& command) override;
  bool checked(const std::string& key, const std::string& name) override;
  bool readable() override;
  void sayUnreadable() override;

  // Puts the cursor on the record of a display identifier; its key, else empty.
  virtual std::string locate(const std::string& displayId);
  // The record number of the entry, empty when the key is not found.
  virtual std::string record_number(const std::string& key);
  // The nearest key of another record: the first following, else the first preceding; empty when
  // every entry of the index belongs to the key's record.
  virtual std::string other_neighbour(const std::string& key);
  virtual bool contains(const std::string& key);

  // The first entry at or after a typed text; its key, else empty.
  std::string search(const std::string& text);

  session::zuva_order* Cursor() const { return cursor_; }
  // Walks another of the session's cursors from now on (not owned; it must outlive the source);
  // the browser over the source is rebuilt by its owner.
  void SetCursor(session::zuva_order* cursor) { cursor_ = cursor; }

 private:
  // The cursor's key after a move; empty when the move found nothing.
  std::string keyOf(const session::TZuvaRecord* entry) const;

  session::zuva_files& files_;
  session::zuva_order* cursor_;
  OwnerCallback owner_;
};

}  // namespace windows
