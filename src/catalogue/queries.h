#pragma once
// Searching by query text: run_query sends a query (request 15) behind the wait window and answers
// the server-side result set; the query state (the catalogue's history of result sets with the
// last query text, the shared sort choice) and the text pieces every query window builds its
// query from. The composite, elementary and filters windows (zlozone, element, filtry) stand on
// top of this. Nothing here shows a window: what the user sees of a query goes through the
// QueryFeedback the caller hands in.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace session {
class TZuvaClient;
struct TZuvaRecord;
}  // namespace session

namespace windows {

class Catalogue;

// What a query shows the user while it runs and when it ends. The windows implement it over the
// hourglass cursor, the wait window and the message boxes (windows/common/query_feedback.h).
class QueryFeedback {
 public:
  // The hourglass cursor: on from Busy(true) until the matching Busy(false).
  virtual void Busy(bool on) = 0;
  // Runs work on a worker behind the wait window showing message, with the client's connection
  // held for the whole work, and returns when it has ended. The work touches only the connection
  // and what it keeps for the caller.
  virtual void RunWaiting(const std::string& message, session::TZuvaClient& client, std::function<void()> work) = 0;
  // The error box "Błąd!" and the information box "Komunikat", each with text.
  virtual void ShowError(const std::string& text) = 0;
  virtual void ShowInfo(const std::string& text) = 0;
  // Shows a result set the query found (the "Kolekcja zdalna" tab of the window that ran it).
  virtual void ShowResult(std::int32_t resultNumber) = 0;

 protected:
  ~QueryFeedback() = default;
};

// Sends the query on the catalogue's connection behind the wait window "Trwa wyszukiwanie" and
// answers the result number; 0 on failure (the server's error text has then been shown in the
// error box; a broken connection reports through its own error routine; a closed catalogue sends
// nothing). The query becomes the catalogue's last query text whatever the outcome.
std::int32_t run_query(QueryFeedback& feedback, Catalogue& catalogue, const std::string& query);
// The result number of a query reply: a one-string reply is an error text (shown, 0); a
// two-string reply is the number and the record count (the count shown as information); anything
// else, and a first string that is not a positive number, is 0 without a message.
std::int32_t QueryReplyResult(QueryFeedback& feedback, const session::TZuvaRecord* reply);

// Appends "n. description" to the catalogue's history and n to its numbers.
void add_to_history(Catalogue& catalogue, const std::string& description, std::int32_t resultNumber);
// Empties the catalogue's last query text and history and releases every result set of it on its
// connection (request 6, in history order).
void clear_history(Catalogue& catalogue);
void set_last_query(Catalogue& catalogue, const std::string& query);
// Runs the catalogue's last query text again with the hourglass; the new result set replaces the
// last history entry (the old set released) and is shown through the feedback. With an empty
// history it becomes a new entry described by the query.
void rerun_last_query(QueryFeedback& feedback, Catalogue& catalogue);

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
