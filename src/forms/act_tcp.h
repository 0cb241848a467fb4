#pragma once
// ACTInterpreter: the script host over one record's values. Scripts walk the record through a
// cursor: a path of level characters (A, then AB one level deeper) and a position of one
// occurrence number per level (".2.1"); the field name is the path followed by the position, and
// the occurrence 9999 means "past the last one". Index look-ups and configuration values come
// from the current catalogue session. EXECUTE runs one compiled program over a record.
#include <string>
#include <vector>

#include "forms/interpreter.h"
#include "forms/script_session.h"
#include "session/my_record.h"

namespace forms {

// The occurrence number that stands for no occurrence.
inline constexpr const char* kNoOccurrence = "9999";

// One level of the group stack: what GRUPA saved and BACK restores.
struct group_elem {
  std::string path;
  std::string position;
  session::my_record* record = nullptr;  // not owned
};

class ACTInterpreter : public TInterpreter {
 public:
  // Most index entries one look-up walks before it gives up on an index that never ends.
  static constexpr int kMaxWalk = 1'000'000;
  // Deepest path a script may enter; deeper GRUPA ends the run.
  static constexpr std::size_t kMaxGroupLevels = 255;

  // session: where LAST, SELECT, REFERENCES and CFG look; null means no database is open
  // (they give the empty text then).
  explicit ACTInterpreter(ScriptMessageHook message = {},
                          script_session* session = current_script_session());

  // The record the script reads and writes (not owned; must outlive the runs).
  void SetRecord(session::my_record* record) { record_ = record; }
  session::my_record* Record() const { return record_; }

  const std::string& Path() const { return path_; }
  const std::string& Position() const { return position_; }
  // GRUPA levels not yet closed by BACK.
  std::size_t OpenGroups() const { return groups_.size(); }

 protected:
  void EnterGroup(const std::string& path) override;
  bool PositionValid() override;
  void NextOccurrence() override;
  void GroupBack() override;
  std::string FieldValue() override;
  void SetFieldValue(const std::string& value) override;
  bool IsProtected() override;
  void SetProtected(bool isProtected) override;
  std::string CurrentPosition() override;
  void SetCurrentPosition(const std::string& position) override;
  char SubfieldMark() override;
  std::string LastEntry(const std::string& key) override;
  std::string SelectEntries(const std::string& kinds, const std::string& prefix,
                            const std::string& pattern) override;
  std::string RecordReferences(const std::string& id) override;
  std::string ConfigValue(const std::string& name) override;

 private:
  // The cursor moves over the current record's fields (see act_tcp.cpp).
  std::string firstOccurrence(const std::string& path, const std::string& position) const;
  std::string nextOccurrence(const std::string& path, const std::string& position) const;
  std::string newOccurrence(const std::string& path, const std::string& position) const;
  bool lookupsAvailable() const;

  script_session* session_;
  session::my_record* record_ = nullptr;
  std::vector<group_elem> groups_;
  std::string path_;
  std::string position_;
};

// Runs a compiled program over the record and returns the lines it printed. HEADER (variable 2)
// and REKORD (variable 3) get their texts, the parameter values go to variables 4, 5 and so on.
// A null program prints nothing; a null record reads as an empty one. Either hook may be empty.
// Failures reach the message hook ("INTERPRETE: ", "ACT_TCP: za mało BACK",
// "ACT_TCP.EXECUTE: ") and never leave the function.
std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external);
// The same with the session given (null: no catalogue database) in place of the current one.
std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external, script_session* session);

}  // namespace forms
