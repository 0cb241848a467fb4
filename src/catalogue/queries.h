#pragma once
// Searching by query text: run_query sends a query (request 15) behind the wait window and answers
// the server-side result set; the query state (the current catalogue's history of result sets
// with the last query text, the shared sort choice) and the text pieces every query window
// builds its query from. The composite, elementary and filters windows (zlozone, element, filtry)
// stand on top of this.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class zuva_files;
struct zuva_criterium;
struct TZuvaRecord;
}  // namespace session

namespace windows {

// The history: lines "n. text" and, parallel to them, the result numbers as decimal texts, in
// order of addition; with the last query text. Each catalogue object keeps its own, for the time
// its connection is open.
struct QueryHistory {
  std::string lastQuery;
  std::vector<std::string> lines;
  std::vector<std::string> numbers;
};
// The current catalogue's history; without a current catalogue an empty one that keeps nothing.
QueryHistory& History();

// Sends the query on the session's connection behind the wait window "Trwa wyszukiwanie" and
// answers the result number; 0 on failure (the server's error text has then been shown in the
// error box; a broken connection reports through its own error routine). The query becomes the
// last query text whatever the outcome.
std::int32_t run_query(session::zuva_files& files, const std::string& query);
// The result number of a query reply: a one-string reply is an error text (shown, 0); a
// two-string reply is the number and the record count (the count shown as information); anything
// else, and a first string that is not a positive number, is 0 without a message.
std::int32_t QueryReplyResult(const session::TZuvaRecord* reply);

// Appends "n. description" to the history and n to its numbers.
void add_to_history(const std::string& description, std::int32_t resultNumber);
// Empties the last query text and the history and releases every result set of it on the
// current session's connection (request 6, in history order).
void clear_history();
// The same for that history on that session's connection (none: nothing is released).
void release_history(QueryHistory& history, session::zuva_files* files);
void set_last_query(const std::string& query);
// Runs the last query text again; the new result set replaces the last history entry (the old set
// released) and is shown. With an empty history it becomes a new entry described by the query.
void rerun_last_query();

// The special question for a criterion other than an index (an index criterion goes to the
// elementary window).
void elementary_special_question(session::zuva_files& files, const session::zuva_criterium& criterion);

// Where result sets are shown: the tab layer registers its PokazKolekcjeZdalna here and takes it
// back with the same owner (a later registration replaces an earlier one).
void set_result_viewer(const void* owner, std::function<void(std::int32_t)> viewer);
void drop_result_viewer(const void* owner);
// Registers a viewer while it lives (it is the owner) and takes it back at its end.
class ScopedResultViewer {
 public:
  explicit ScopedResultViewer(std::function<void(std::int32_t)> viewer) { set_result_viewer(this, std::move(viewer)); }
  ~ScopedResultViewer() { drop_result_viewer(this); }
  ScopedResultViewer(const ScopedResultViewer&) = delete;
  ScopedResultViewer& operator=(const ScopedResultViewer&) = delete;
};
// Shows a result set through the registered viewer (nothing when none is registered).
void show_result(std::int32_t resultNumber);

// ---- query text pieces ----------------------------------------------------------------------
// A name or text between double quotes, a double quote inside it preceded by a backslash.
std::string QuoteName(std::string_view name);
// Every double quote preceded by a backslash.
std::string EscapeQuotes(std::string_view text);
// The sort prefix for the sort keys of the session and a choice in the list "bez sortowania",
// keys...: none without keys; index 0 gives SORTUJ "" and a blank; k gives SORTUJ, the k-th key
// quoted and a blank. An index outside the list counts as 0.
std::string SortPrefix(const std::vector<std::string>& keys, int index);
// The list entry to select for a shared sort index: the index when it lies within the list
// ("bez sortowania" and the keys), else 0.
int SortChoice(const std::vector<std::string>& keys, int index);

}  // namespace windows
