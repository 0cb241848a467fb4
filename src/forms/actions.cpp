#include "forms/actions.h"

#include <QFile>
#include <filesystem>
#include <fstream>

#include "forms/act_tcp.h"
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
      if (message) message("Błąd we wzorcu \""_cp + pattern + "\"");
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

std::optional<std::vector<std::string>> match_pattern(const std::string& name,
                                                      const std::string& pattern) {
  // can[i][j]: pattern from i matches name from j. Filled backwards so that every "&" and "*"
  // can then take the shortest run that still lets the rest match, without any backtracking.
  const std::size_t m = pattern.size(), n = name.size(), w = n + 1;
  std::vector<unsigned char> can((m + 1) * w, 0);
  can[m * w + n] = 1;
  for (std::size_t i = m; i-- > 0;) {
    const char p = pattern[i];
    if (p == '&' || p == '*') {
      unsigned char any = 0;
      for (std::size_t j = w; j-- > 0;) {
        any |= can[(i + 1) * w + j];
        can[i * w + j] = any;
      }
    } else {
      for (std::size_t j = 0; j < n; ++j)
        can[i * w + j] = (p == '?' || name[j] == p) && can[(i + 1) * w + j + 1];
    }
  }
  if (!can[0]) return std::nullopt;
  std::vector<std::string> captures;
  std::size_t j = 0;
  for (std::size_t i = 0; i < m; ++i) {
    const char p = pattern[i];
    if (p == '&' || p == '*') {
      std::size_t k = j;
      while (!can[(i + 1) * w + k]) ++k;
      if (p == '&') captures.push_back(name.substr(j, k - j));
      j = k;
    } else {
      ++j;
    }
  }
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
