#include "catalogue/queries.h"

#include "platform/hourglass.h"

#include <QApplication>
#include <QCursor>

#include <utility>

#include "platform/codepage.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/tcp_client.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/application.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

using Hourglass = platform::Hourglass;

struct ResultViewer {
  const void* owner = nullptr;
  std::function<void(std::int32_t)> show;
};

ResultViewer& Viewer() {
  static ResultViewer viewer;
  return viewer;
}

// The line "n. text" with its text replaced by the part after the first blank of old.
std::string ReplaceNumber(const std::string& old, std::int32_t n) {
  const std::size_t blank = old.find(' ');
  const std::string rest = blank == std::string::npos ? std::string() : old.substr(blank + 1);
  return std::to_string(n) + ". " + rest;
}

}  // namespace

QueryHistory& History() {
  if (Catalogue* catalogue = App() ? App()->CurrentCatalogue() : nullptr) return catalogue->History();
  // No catalogue, no history: what is written here is gone at the next ask.
  static QueryHistory none;
  none = QueryHistory{};
  return none;
}

std::int32_t QueryReplyResult(const session::TZuvaRecord* reply) {
  if (!reply) return 0;
  if (reply->count() == 1) {
    session::ShowError(reply->item(1));
    return 0;
  }
  if (reply->count() != 2) return 0;
  const auto n = session::DecodeDecimal(reply->item(1));
  if (!n || *n <= 0) return 0;
  session::ShowInfo("Kolekcja zdalna zawiera "_cp + reply->item(2) + " rekordów"_cp);
  return *n;
}

std::int32_t run_query(session::zuva_files& files, const std::string& query) {
  History().lastQuery = query;
  session::TZuvaClient& client = files.Client();
  session::ZuvaRecordPtr reply;
  // The worker touches only the connection and the reply it keeps.
  session::TOknoProgresji::instance().run_with_wait_window(
      "Trwa wyszukiwanie", client, [&client, &reply, query] { reply = client.SendQuery(query); });
  const std::int32_t n = QueryReplyResult(reply.get());
  reply.reset();
  return n;
}

void add_to_history(const std::string& description, std::int32_t resultNumber) {
  QueryHistory& h = History();
  h.lines.push_back(std::to_string(resultNumber) + ". " + description);
  h.numbers.push_back(std::to_string(resultNumber));
}

void clear_history() { release_history(History(), CurrentFiles()); }

void release_history(QueryHistory& h, session::zuva_files* files) {
  const std::vector<std::string> numbers = std::move(h.numbers);
  h = QueryHistory{};
  if (!files) return;
  for (const std::string& number : numbers) {
    if (files->Client().Broken()) break;  // nothing more to release, and its failure is shown
    if (const auto n = session::DecodeDecimal(number)) files->Client().ReleaseCollection(*n);
  }
}

void set_last_query(const std::string& query) { History().lastQuery = query; }

void rerun_last_query() {
  session::zuva_files* files = CurrentFiles();
  const std::string query = History().lastQuery;
  if (!files || query.empty()) return;
  std::int32_t n = 0;
  {
    Hourglass hourglass;
    n = run_query(*files, query);
  }
  if (n == 0) return;
  QueryHistory& h = History();
  if (h.lines.empty()) {
    // A query that failed before anything was found: its set still has to be released later.
    add_to_history(query, n);
  } else {
    if (const auto old = session::DecodeDecimal(h.numbers.back())) files->Client().ReleaseCollection(*old);
    h.numbers.back() = std::to_string(n);
    h.lines.back() = ReplaceNumber(h.lines.back(), n);
  }
  show_result(n);
}

void set_result_viewer(const void* owner, std::function<void(std::int32_t)> viewer) {
  Viewer() = ResultViewer{owner, std::move(viewer)};
}

void drop_result_viewer(const void* owner) {
  if (Viewer().owner == owner) Viewer() = ResultViewer{};
}

void show_result(std::int32_t resultNumber) {
  // A copy: the viewer may rebuild what registered it.
  const std::function<void(std::int32_t)> show = Viewer().show;
  if (show) show(resultNumber);
}

std::string EscapeQuotes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '"') out += '\\';
    out += c;
  }
  return out;
}

std::string QuoteName(std::string_view name) { return "\"" + EscapeQuotes(name) + "\""; }

int SortChoice(const std::vector<std::string>& keys, int index) {
  return index >= 0 && index <= static_cast<int>(keys.size()) ? index : 0;
}

std::string SortPrefix(const std::vector<std::string>& keys, int index) {
  if (keys.empty()) return {};
  const int choice = SortChoice(keys, index);
  if (choice == 0) return "SORTUJ \"\" ";
  return "SORTUJ " + QuoteName(keys[static_cast<std::size_t>(choice - 1)]) + " ";
}

}  // namespace windows
