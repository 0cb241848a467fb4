#pragma once
// ACTInterpreter: the script host over one record's values. Scripts walk the record through a
// cursor: a path of level characters (A, then AB one level deeper) and a position of one
// occurrence number per level (".2.1"); the field name is the path followed by the position, and
// the occurrence 9999 means "past the last one". Index look-ups and configuration values come
// from the script session its host gives. EXECUTE runs one compiled program over a record.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  explicit ACTInterpreter(ScriptMessageHook message = {}, script_session* session = nullptr);

  // The record the script reads and writes (not owned; must outlive the runs).
  void SetRecord(session::my_record* record) {
    record_ = record;
    index_.Clear();
  }
  void SetSession(script_session* session) { session_ = session; }
  // Ready for a new run as if newly made (variables, group stack, path, position and record),
  // keeping the buffers it has grown.
  void Restart();
  session::my_record* Record() const { return record_; }

  const std::string& Path() const { return path_; }
  const std::string& Position() const { return position_; }
  // GRUPA levels not yet closed by BACK.
  std::size_t OpenGroups() const { return groups_.size(); }

 protected:
  void RunStarts() override { index_.Clear(); }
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
  // The field names of the record under one path, parsed once a run: the occurrence numbers of
  // every field whose name begins with the path, sorted, so that a cursor move is a binary search
  // and a walk over k occurrences costs k searches, not k passes over the record. Fields appended
  // during the run (by the script or by an external command) are added as they appear; names are
  // not expected to change during a run (every run starts with a fresh index).
  class FieldIndex {
   public:
    struct Entry {
      std::uint32_t field;   // index in the record's fields
      std::uint32_t offset;  // first occurrence number in numbers
      std::uint32_t count;   // occurrence numbers of the name
    };
    struct PathEntries {
      std::string path;
      std::vector<Entry> entries;       // by occurrence numbers, then by field index
      std::vector<long long> numbers;   // -1 for a piece that is not a number
    };
    void Clear();
    // The entries of the path, brought up to date with the record first.
    const PathEntries& Of(const session::my_record& record, const std::string& path);
    std::span<const long long> Numbers(const PathEntries& p, const Entry& e) const {
      return {p.numbers.data() + e.offset, e.count};
    }

   private:
    void sync(const session::my_record& record);
    static void add(PathEntries& p, const session::my_field& f, std::uint32_t field, bool sorted);

    const session::my_record* record_ = nullptr;
    std::size_t fields_ = 0;        // fields of record_ seen so far
    std::vector<PathEntries> paths_;  // the first used_ are live; the rest keep their buffers
    std::size_t used_ = 0;
  };

  // The first field of that name, as my_record::FindField finds it.
  session::my_field* findField(const std::string& name);
  // The occurrence numbers at the level after lead, under the path: the smallest above after,
  // or (largest) the largest of all; none when there is none.
  std::optional<long long> levelNumber(const std::string& path, std::string_view leadPosition,
                                       long long after, bool largest);

  // The cursor moves over the current record's fields (see act_tcp.cpp).
  std::string firstOccurrence(const std::string& path, const std::string& position);
  std::string nextOccurrence(const std::string& path, const std::string& position);
  std::string newOccurrence(const std::string& path, const std::string& position);
  bool lookupsAvailable() const;

  script_session* session_;
  session::my_record* record_ = nullptr;
  FieldIndex index_;
  std::vector<long long> key_;  // a search key, kept for its buffer
  std::vector<group_elem> groups_;
  std::string path_;
  std::string position_;
};

// Runs a compiled program over the record and returns the lines it printed. HEADER (variable 2)
// and REKORD (variable 3) get their texts, the parameter values go to variables 4, 5 and so on.
// A null program prints nothing; a null record reads as an empty one. Either hook may be empty.
// LAST, SELECT, REFERENCES and CFG look in the session the host gives (null: no catalogue
// database, they give the empty text). Failures reach the message hook ("INTERPRETE: ",
// "ACT_TCP: za mało BACK", "ACT_TCP.EXECUTE: ") and never leave the function.
std::vector<std::string> EXECUTE(session::my_record* record, const script_program* program,
                                 const std::string& rekord, const std::string& header,
                                 const std::vector<std::string>& parameters,
                                 const ScriptMessageHook& message,
                                 const ScriptExternalHook& external, script_session* session);

}  // namespace forms
