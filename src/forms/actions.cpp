#include "forms/actions.h"

#include <QFile>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "forms/act_tcp.h"
#include "forms/capped_messages.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "platform/paths.h"

using namespace platform::literals;

namespace forms {

namespace {

// The text after a capture's ">" is kept up to this many characters.
constexpr std::size_t kPatternTail = 255;

bool skippedLine(const std::string& line) {
  for (unsigned char c : line) {
    if (c <= ' ') continue;
    return c == '{';
  }
  return true;
}

struct EventWord {
  const char* word;
  int event;
};
// Tried in this order; each found word cuts the line after its separator.
constexpr EventWord kEventWords[] = {
    {"ENTER", EV_ENTER}, {"CHANGE", EV_CHANGE}, {"EXIT", EV_EXIT}, {"HELP", EV_HELP},
    {"SHOW", EV_SHOW}};

std::unique_ptr<action_pattern> parseHeader(const std::string& line,
                                            const ScriptMessageHook& message) {
  auto action = std::make_unique<action_pattern>();
  std::string rest = line;
  for (const EventWord& w : kEventWords) {
    std::size_t at = rest.find(std::string("[") + w.word);
    if (at == std::string::npos) continue;
    if (action->event == EV_NONE) action->event = w.event;  // the first word found gives the event
    std::size_t cut = at + 1 + std::char_traits<char>::length(w.word) + 1;  // the separator too
    rest = cut < rest.size() ? rest.substr(cut) : std::string();
  }
  std::string pattern = rest.substr(0, rest.find(']'));
  for (;;) {
    std::size_t open = pattern.find('<');
    if (open == std::string::npos) break;
    std::size_t close = pattern.find('>', open + 1);
    if (close == std::string::npos) {
      // The pattern stays as parsed so far; its "<" can never match a field name.
      if (message && message_wanted(message)) message("Błąd we wzorcu \""_cp + quoted_part(pattern, open) + "\"");
      break;
    }
    action->names.push_back(pattern.substr(open + 1, close - open - 1));
    pattern = pattern.substr(0, open) + "&" + pattern.substr(close + 1, kPatternTail);
  }
  action->pattern = std::move(pattern);
  return action;
}

std::unique_ptr<std::ifstream> openRegularFile(const std::string& cp1250Name) {
  const std::string local = QFile::encodeName(platform::localPath(cp1250Name)).toStdString();
  std::error_code ec;
  if (!std::filesystem::is_regular_file(local, ec)) return nullptr;
  auto file = std::make_unique<std::ifstream>(local, std::ios::binary);
  if (!file->is_open()) return nullptr;
  return file;
}

}  // namespace

action_list load_actions(std::istream& in, const std::string& file_name,
                         const ScriptMessageHook& message) {
  action_list actions;
  script_reader reader(in);
  std::string line;
  for (;;) {
    bool header = false;
    while (reader.read_line(line)) {
      if (!skippedLine(line)) {
        header = true;
        break;
      }
    }
    // Blank and comment lines at the end of the file are no action.
    if (!header) break;
    auto action = parseHeader(line, message);
    action->program = compile_script(reader, action->names, file_name, message);
    actions.push_back(std::move(action));
  }
  return actions;
}

action_list load_action_file(const std::string& file_name, const ScriptMessageHook& message) {
  if (file_name.empty()) return {};
  auto file = openRegularFile(file_name);
  if (!file) return {};
  return load_actions(*file, file_name, message);
}

void free_actions(action_list& actions) {
  for (auto& a : actions) {
    if (a && a->program) free_script(a->program);
  }
  actions.clear();
}

namespace {

// Whether the pattern piece (no stars; "?" any one character) matches the name at position at.
bool pieceMatches(const std::string& name, std::size_t at, std::string_view piece) {
  if (at + piece.size() > name.size()) return false;
  for (std::size_t i = 0; i < piece.size(); ++i)
    if (piece[i] != '?' && piece[i] != name[at + i]) return false;
  return true;
}

}  // namespace

std::optional<std::vector<std::string>> match_pattern(const std::string& name,
                                                      const std::string& pattern) {
  // The stars cut the pattern into pieces. The piece before the first star must match at the
  // start and the piece after the last one at the end; each star between takes the shortest run
  // that reaches the earliest place where its following piece matches. Every later piece begins
  // after a star, so the earliest place never spoils what follows: this is the shortest-run
  // choice of every star, found without any table (time pieces x name, memory the captures).
  const std::string_view p(pattern);
  std::size_t star = p.find_first_of("&*");
  if (star == std::string_view::npos) {
    if (p.size() != name.size() || !pieceMatches(name, 0, p)) return std::nullopt;
    return std::vector<std::string>{};
  }
  if (!pieceMatches(name, 0, p.substr(0, star))) return std::nullopt;
  std::size_t j = star;  // the name position the star's run starts at
  const std::size_t lastStar = p.find_last_of("&*");
  const std::string_view tail = p.substr(lastStar + 1);
  if (name.size() < star + tail.size() || !pieceMatches(name, name.size() - tail.size(), tail))
    return std::nullopt;
  std::vector<std::string> captures;
  while (star != lastStar) {
    const std::size_t next = p.find_first_of("&*", star + 1);
    const std::string_view piece = p.substr(star + 1, next - star - 1);
    // The piece must end before the tail's place.
    const std::size_t limit = name.size() - tail.size();
    std::size_t k = j;
    while (k + piece.size() <= limit && !pieceMatches(name, k, piece)) ++k;
    if (k + piece.size() > limit) return std::nullopt;
    if (p[star] == '&') captures.push_back(name.substr(j, k - j));
    j = k + piece.size();
    star = next;
  }
  if (p[lastStar] == '&') captures.push_back(name.substr(j, name.size() - tail.size() - j));
  return captures;
}

std::vector<std::string> run_actions(const action_list& actions, const std::string& rekord,
                                     session::my_record* record,
                                     const ScriptExternalHook& external,
                                     const ScriptMessageHook& message, int event,
                                     const std::string& field_name, script_session* session) {
  std::vector<std::string> lines;
  for (const auto& a : actions) {
    if (!a || a->event != event || !a->program) continue;
    auto captures = match_pattern(field_name, a->pattern);
    if (!captures) continue;
    auto printed = EXECUTE(record, a->program.get(), rekord, std::string(), *captures, message,
                           external, session);
    lines.insert(lines.end(), std::make_move_iterator(printed.begin()),
                 std::make_move_iterator(printed.end()));
  }
  return lines;
}

}  // namespace forms
