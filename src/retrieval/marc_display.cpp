#include "retrieval/marc_display.h"

#include <algorithm>

#include "forms/act_tcp.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"

namespace retrieval {
namespace {

// Record data is shown literally: control bytes (the markup's ESC and SUB among them) become
// blanks so that no byte of a record acts as a display command.
std::string literal(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if ((unsigned char)c < 0x20) c = ' ';
  return out;
}

// "245Z.1.1.3.1" -> tag "245", part 'Z', occurrence "3"; false for any other name.
bool splitFieldName(std::string_view name, std::string_view& tag, char& part,
                    std::string_view& occurrence) {
  constexpr std::string_view kMiddle = ".1.1.";
  if (name.size() < 4 + kMiddle.size() + 3) return false;
  tag = name.substr(0, 3);
  part = name[3];
  std::string_view rest = name.substr(4);
  if (rest.substr(0, kMiddle.size()) != kMiddle || rest.substr(rest.size() - 2) != ".1")
    return false;
  occurrence = rest.substr(kMiddle.size(), rest.size() - kMiddle.size() - 2);
  return !occurrence.empty() &&
         std::all_of(occurrence.begin(), occurrence.end(), [](char c) { return c >= '0' && c <= '9'; });
}

struct ListedField {
  std::string tag, occurrence;
  char ind1 = ' ', ind2 = ' ';
  std::string text;
  bool data = true;      // a data field (not "00x") shows its indicators
  std::string other;     // a field outside the MARC naming: shown as it is
};

}  // namespace

std::vector<std::string> PlainFieldListing(const session::my_record& record) {
  std::vector<ListedField> listed;
  std::string realTag1xx;
  auto entry = [&](std::string_view tag, std::string_view occurrence) -> ListedField& {
    for (ListedField& f : listed)
      if (f.other.empty() && f.tag == tag && f.occurrence == occurrence) return f;
    ListedField& f = listed.emplace_back();
    f.tag = tag;
    f.occurrence = occurrence;
    f.data = tag.substr(0, 2) != "00";
    return f;
  };
  for (const auto& field : record.fields) {
    const std::string_view name = field->name;
    std::string_view tag, occurrence;
    char part = 0;
    if (name == "L.1") {
      ListedField& f = listed.emplace_back();
      f.other = "LDR " + literal(field->value);
    } else if (splitFieldName(name, tag, part, occurrence) &&
               (part == 'A' || part == 'B' || part == 'Z')) {
      ListedField& f = entry(tag, occurrence);
      const char first = field->value.empty() ? ' ' : field->value[0];
      if (part == 'A') f.ind1 = (unsigned char)first < 0x20 ? ' ' : first;
      else if (part == 'B') f.ind2 = (unsigned char)first < 0x20 ? ' ' : first;
      else f.text = literal(field->value);
    } else if (name == "100R.1.1.1.1") {
      realTag1xx = literal(field->value);
    } else {
      ListedField& f = listed.emplace_back();
      f.other = literal(name) + "=" + literal(field->value);
    }
  }
  std::vector<std::string> lines;
  lines.reserve(listed.size());
  for (const ListedField& f : listed) {
    if (!f.other.empty()) {
      lines.push_back(f.other);
      continue;
    }
    const std::string tag = (f.tag == "100" && f.occurrence == "1" && !realTag1xx.empty())
                                ? realTag1xx
                                : literal(f.tag);
    if (f.data) lines.push_back(tag + " " + f.ind1 + f.ind2 + " " + f.text);
    else lines.push_back(tag + " " + f.text);
  }
  return lines;
}

MarcDisplaySetup ReaderMarcDisplay(const MarcReaderState& state,
                                   std::function<forms::script_session*()> session) {
  MarcDisplaySetup setup;
  setup.read = [&state](std::string_view text, const forms::ScriptMessageHook&) {
    return ReadIso2709(text, state);
  };
  setup.kindLetter = [&state](const session::my_record& record) {
    return RecordKindLetter(record, state);
  };
  setup.program = [&state](char kind) { return state.displayProgram(kind); };
  setup.session = std::move(session);
  return setup;
}

std::vector<std::string> MarcToDisplay(std::string_view text, const MarcDisplaySetup& setup,
                                       const forms::ScriptMessageHook& message) {
  std::unique_ptr<session::my_record> record =
      setup.read ? setup.read(text, message) : nullptr;
  if (!record) record = std::make_unique<session::my_record>();
  // The display program prints values into display markup, where ESC starts a command (a
  // picture file, an in-line picture) and SUB ends a link: in this copy of the record, made for
  // the display alone, no byte of the record's data acts as one. The kept record bytes are not
  // touched.
  for (auto& field : record->fields) {
    field->name = literal(field->name);
    field->loaded = literal(field->loaded);
    field->value = literal(field->value);
  }
  const char kind = setup.kindLetter ? setup.kindLetter(*record) : 'U';
  const forms::script_program* program = setup.program ? setup.program(kind) : nullptr;
  if (!program) return PlainFieldListing(*record);
  return forms::EXECUTE(record.get(), program, std::string(1, kind), std::string(), {}, message,
                        forms::ScriptExternalHook(), setup.session ? setup.session() : nullptr);
}

}  // namespace retrieval
