/*
 * Holds the record editor's rules that need no window, each a standalone function over strings and
 * records. They cover tab captions and newness, the error memo's lines, merging a given record
 * into a template, recent-list order, the scale entries, function-key commands, the note of
 * changed fields, applying an action run's output lines and the form values of a database kind.
 * Apart from the constant scale table they share no state.
 */
#include "catalogue/editor_logic.h"

#include <algorithm>

#include "platform/codepage.h"
#include "session/text_utils.h"

namespace windows {

using platform::literals::operator""_cp;
using session::my_record;

bool is_new_record(const std::string& key, const std::string& openingKey) {
  // An empty opening key always counts as new, even when the key is empty as well.
  return openingKey.empty() || openingKey != key;
}

std::string sheet_caption(const std::string& key, const std::string& openingKey) {
  // Example: with key "A", an empty opening key gives Nowy "A", an opening key "B" gives Import
  // "B", and an opening key "A" gives Rekord "A".
  if (openingKey.empty()) return "Nowy \"" + key + "\"";
  if (openingKey != key) return "Import \"" + openingKey + "\"";
  return "Rekord \"" + key + "\"";
}

std::vector<std::string> error_lines(const my_record& record) {
  std::vector<std::string> lines;
  lines.reserve(record.errors.size());
  // Without an ESC, find gives npos and substr(0, npos) keeps the whole message.
  for (const auto& e : record.errors) lines.push_back(e->message.substr(0, e->message.find('\x1b')));
  return lines;
}

void merge_record(my_record& target, const my_record& given) {
  for (const auto& f : given.fields) {
    session::my_field* field = target.FindField(f->name);
    // An added field has no read-only flag yet, so it takes both the given value and the given
    // flag below.
    if (!field) field = target.AddField(f->name, "", 0, 0);
    else if (field->readonly) {
      field->value = f->value;
      continue;
    }
    field->value = f->value;
    field->readonly = f->readonly;
  }
  // The errors are replaced whatever the fields did, so a given record without errors clears the
  // target's.
  target.ClearAllErrors();
  for (const auto& e : given.errors) target.AddError(e->message, e->fields);
}

void move_to_end(std::vector<std::string>& list, const std::string& identifier) {
  // Every copy is removed, so duplicates collapse to one entry at the end, and an identifier not
  // yet listed is simply appended.
  list.erase(std::remove(list.begin(), list.end(), identifier), list.end());
  list.push_back(identifier);
}

const std::vector<ScaleEntry>& scale_entries() {
  // The middle entries stay just under the percentages their captions show.
  static const std::vector<ScaleEntry> entries = {
      {"100%", 1.0}, {"125%", 1.24}, {"135%", 1.36}, {"175%", 1.75}};
  return entries;
}

std::string function_key_command(int n, bool ctrl, const std::string& fieldName) {
  return (ctrl ? "#CTRLF" : "#F") + std::to_string(n) + "_" + fieldName;
}

std::string changed_fields_note(const my_record& record) {
  std::string names;
  for (const auto& f : record.fields) {
    // Names are joined in field order: fields A and B changed give "Zmieniono pola: A, B".
    if (f->value == f->loaded) continue;
    if (!names.empty()) names += ", ";
    names += f->name;
  }
  if (names.empty()) return "Rekord nie został zmodyfikowany"_cp;
  return "Zmieniono pola: " + names;
}

void apply_output_lines(const std::vector<std::string>& lines, my_record& record,
                        const std::function<void(const std::string&)>& refresh,
                        const std::function<void(const std::string&)>& command) {
  for (const std::string& line : lines) {
    // No cut sends the line to refresh, and an empty part before the bar makes it a command. A
    // missing callback drops its line.
    const auto cut = session::CutAt(line);
    if (!cut) {
      if (refresh) refresh(line);
    } else if (cut->first.empty()) {
      if (command) command(cut->second);
    } else {
      record.AddError(cut->first, cut->second);
    }
  }
}

EditorFormValues editor_form_values(session::DatabaseKind kind, const std::string& wersja) {
  const std::string maskFont = "Courier New/-14/B";
  switch (kind) {
    // wersja is compared as text, so "2004.01.02" counts as later and an empty wersja as earlier.
    case session::DatabaseKind::Zuva1: return {999, '.', wersja >= "2003.10.15" ? maskFont : std::string()};
    case session::DatabaseKind::Zuva2: return {200, ',', maskFont};
    case session::DatabaseKind::Zuva3: return {999, ',', maskFont};
  }
  // A kind the switch does not list gets the classic row limit and separator, with the mask font.
  return {999, '.', maskFont};
}

}  // namespace windows
