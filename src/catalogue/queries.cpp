/*
 * Runs queries on a catalogue's connection and keeps its history of result sets in step with the
 * server. run_query records the query, sends it on a worker through the feedback and decodes the
 * reply with QueryReplyResult. rerun_last_query wraps that in the hourglass and swaps the new set
 * into the last history entry, releasing the old one. The rest builds quoted names and the SORTUJ
 * prefix.
 */
#include "catalogue/queries.h"

#include "catalogue/catalogue.h"
#include "platform/codepage.h"
#include "session/record_id.h"
#include "session/tcp_client.h"
#include "session/zuva_files.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// The line "n. text" with its text replaced by the part after the first blank of old.
std::string ReplaceNumber(const std::string& old, std::int32_t n) {
  // Worked example: "3. Autor X" with n 7 gives "7. Autor X", and a line without a blank gives "7.
  // ".
  const std::size_t blank = old.find(' ');
  const std::string rest = blank == std::string::npos ? std::string() : old.substr(blank + 1);
  return std::to_string(n) + ". " + rest;
}

// The hourglass while it lives.
class BusyWhile {
 public:
  // Busy(false) runs on every way out of the scope, an exception included.
  explicit BusyWhile(QueryFeedback& feedback) : feedback_(feedback) { feedback_.Busy(true); }
  ~BusyWhile() { feedback_.Busy(false); }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  QueryFeedback& feedback_;
};

}  // namespace

std::int32_t QueryReplyResult(QueryFeedback& feedback, const session::TZuvaRecord* reply) {
  if (!reply) return 0;
  if (reply->count() == 1) {
    feedback.ShowError(reply->item(1));
    return 0;
  }
  if (reply->count() != 2) return 0;
  const auto n = session::DecodeDecimal(reply->item(1));
  if (!n || *n <= 0) return 0;
  feedback.ShowInfo("Kolekcja zdalna zawiera "_cp + reply->item(2) + " rekordów"_cp);
  return *n;
}

std::int32_t run_query(QueryFeedback& feedback, Catalogue& catalogue, const std::string& query) {
  catalogue.History().lastQuery = query;
  session::zuva_files* files = catalogue.Files();
  if (!files) return 0;
  session::TZuvaClient& client = files->Client();
  // reply lives in this frame and is filled by the worker; RunWaiting returns only after the work
  // has ended, so it is set when read below.
  session::ZuvaRecordPtr reply;
  // The worker touches only the connection and the reply it keeps.
  feedback.RunWaiting("Trwa wyszukiwanie", client, [&client, &reply, query] { reply = client.SendQuery(query); });
  const std::int32_t n = QueryReplyResult(feedback, reply.get());
  reply.reset();
  return n;
}

void add_to_history(Catalogue& catalogue, const std::string& description, std::int32_t resultNumber) {
  QueryHistory& h = catalogue.History();
  h.lines.push_back(std::to_string(resultNumber) + ". " + description);
  h.numbers.push_back(std::to_string(resultNumber));
}

void clear_history(Catalogue& catalogue) { release_history(catalogue.History(), catalogue.Files()); }

void set_last_query(Catalogue& catalogue, const std::string& query) { catalogue.History().lastQuery = query; }

void rerun_last_query(QueryFeedback& feedback, Catalogue& catalogue) {
  session::zuva_files* files = catalogue.Files();
  const std::string query = catalogue.History().lastQuery;
  if (!files || query.empty()) return;
  std::int32_t n = 0;
  {
    // The inner scope ends the hourglass before the history is changed and the result shown.
    BusyWhile busy(feedback);
    n = run_query(feedback, catalogue, query);
  }
  if (n == 0) return;
  QueryHistory& h = catalogue.History();
  if (h.lines.empty()) {
    // A query that failed before anything was found: its set still has to be released later.
    add_to_history(catalogue, query, n);
  } else {
    // The old set is released first, then the entry takes the new number: "2. query" becomes "5.
    // query" for n 5.
    if (const auto old = session::DecodeDecimal(h.numbers.back())) files->Client().ReleaseCollection(*old);
    h.numbers.back() = std::to_string(n);
    h.lines.back() = ReplaceNumber(h.lines.back(), n);
  }
  feedback.ShowResult(n);
}

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Only double quotes are escaped; a backslash already in the text stays single, so a"b becomes
    // a\"b.
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string QuoteName(std::string_view name) { return "\"" + EscapeQuotes(name) + "\""; }

int SortChoice(const std::vector<std::string>& keys, int index) {
  // keys.size() itself is valid because entry 0 is "bez sortowania": with 3 keys, 0 to 3 stand and
  // 4 or -1 become 0.
  return index >= 0 && index <= static_cast<int>(keys.size()) ? index : 0;
}

std::string SortPrefix(const std::vector<std::string>& keys, int index) {
  if (keys.empty()) return {};
  const int choice = SortChoice(keys, index);
  if (choice == 0) return "SORTUJ \"\" ";
  return "SORTUJ " + QuoteName(keys[static_cast<std::size_t>(choice - 1)]) + " ";
}

}  // namespace windows
