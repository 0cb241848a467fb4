/*
 * Implements the editing requests over the session's TZuvaClient and the record texts they carry.
 * Every request follows one path: begin clears count_, stops on a broken connection, resets the
 * client's request and writes command byte 200 and the sub-code letter; the request's strings or
 * integers follow; finish sends, reads the answer and copies its count into count_. A reply counts
 * as success when answer 1 is empty, and answer 2 then holds the payload: a record text, a
 * field-errors text, a form's lines or the new key. Record texts are CR-separated "name=value"
 * lines, parsed into my_record and built back from the changed fields only.
 */
#include "session/tcp_edytor.h"


#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/text_utils.h"

namespace session {

using platform::literals::operator""_cp;

namespace {

constexpr unsigned char kEditCommand = 200;
constexpr char kEsc = '\x1b';

// A value whose line breaks would end its line in a CR-separated text carries them as ESC "/".
std::string escapeLineBreaks(const std::string& value) {
  // Most values hold no line break, so they come back unchanged without building a copy.
  if (value.find_first_of("\r\n") == std::string::npos) return value;
  std::string out;
  out.reserve(value.size() + 8);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const char c = value[i];
    if (c == '\r' || c == '\n') {
      out += kEsc;
      out += '/';
      // A CR LF pair becomes one ESC "/", while a lone CR or a lone LF each becomes its own;
      // "a\r\nb\nc" gives "a", ESC "/", "b", ESC "/", "c".
      if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

// Reports straight to the owner's callback, and only when one is set; with none the text is
// dropped.
void report(const TZuvaClient& client, const std::string& text) {
  if (const auto& hook = client.GetErrorCallback()) hook(text);
}

}  // namespace

// --- record texts ---

std::vector<std::string> SplitCrLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  // The loop ends once at reaches the end, so a trailing CR adds no empty line; "a\r\rb" gives
  // "a", "", "b".
  while (at < text.size()) {
    const std::size_t cr = text.find('\r', at);
    if (cr == std::string_view::npos) {
      lines.emplace_back(text.substr(at));
      break;
    }
    lines.emplace_back(text.substr(at, cr - at));
    at = cr + 1;
  }
  return lines;
}

std::unique_ptr<my_record> record_from_text(std::string_view text) {
  auto record = std::make_unique<my_record>();
  std::size_t at = 0;
  // The "<=" lets a last line with no CR after it be read. For "x=1\r" the second pass sees an
  // empty line and skips it, and an empty text yields one empty line and no field.
  while (at <= text.size()) {
    std::size_t cr = text.find('\r', at);
    if (cr == std::string_view::npos) cr = text.size();
    std::string_view line = text.substr(at, cr - at);
    at = cr + 1;
    unsigned char readonly = 0;
    // Only one leading "*" is taken as the read-only mark; the field name starts right after it.
    if (!line.empty() && line.front() == '*') {
      readonly = 1;
      line.remove_prefix(1);
    }
    // The split is at the first "=", so the value may itself hold "=".
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    record->AddField(line.substr(0, eq), line.substr(eq + 1), readonly, 0);
  }
  return record;
}

std::string changed_fields_text(const my_record& record) {
  std::string text;
  for (const auto& field : record.fields) {
    // A field is sent only when its value differs from the value it was loaded with; an unchanged
    // record gives an empty text.
    if (field->value == field->loaded) continue;
    text += field->name;
    text += '=';
    text += escapeLineBreaks(field->value);
    text += '\r';
  }
  return text;
}

void attach_field_errors(my_record& record, std::string_view text) {
  const std::vector<std::string> lines = SplitCrLines(text);
  // Lines are taken two at a time, a message and then its field pattern.
  for (std::size_t i = 0; i < lines.size(); i += 2)
    record.AddError(lines[i], i + 1 < lines.size() ? lines[i + 1] : std::string());
}

std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view value) { return BarPairs(value); }

std::string form_file_name(const std::string& workingFolder, std::string_view prefix,
                           std::string_view formName) {
  // The name comes from the server: it must not leave the working folder.
  std::string plain(formName);
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(plain[i]);
    // The test uses the byte as it was when the pass reached it, so separators, colons and control
    // bytes each turn into "_".
    if (c == '/' || c == '\\' || c == ':' || c < 32) plain[i] = '_';
    // Both dots of ".." are replaced, so "../x" becomes "___x" and lands as
    // "<folder>/EPR-___x.TMP".
    if (c == '.' && i + 1 < plain.size() && plain[i + 1] == '.') plain[i] = plain[i + 1] = '_';
  }
  std::string name = workingFolder;
  // A "/" is added only when the folder lacks a trailing separator; an empty folder gives a name
  // relative to the current folder.
  if (!name.empty() && name.back() != '/' && name.back() != '\\') name += '/';
  name += prefix;
  name += plain;
  name += ".TMP";
  return name;
}

// --- TEdycja ---

TEdycja::TEdycja(TZuvaClient& client) : client_(client) {}

std::string TEdycja::Answer(int i) const {
  if (i >= 1 && i <= count_) return client_.Answer(i);
  if (i != 1) return {};
  if (client_.Broken()) return client_.ErrorText();
  return count_ == 0 ? "Bład odpowiedzi"_cp : std::string();
}

bool TEdycja::begin(char letter) {
  // The count is cleared before the broken check, so a refused begin leaves no earlier answers
  // readable.
  count_ = 0;
  if (client_.Broken()) return false;
  // ResetRequest can break the connection on leftover bytes; begin still returns true, and the
  // following ReadAnswer then reports that failure and leaves the count at 0.
  client_.ResetRequest();
  client_.PutByte(kEditCommand);
  client_.PutByte(static_cast<unsigned char>(letter));
  return true;
}

void TEdycja::finish() {
  client_.Send();
  // ReadAnswer leaves the client's count at 0 on a failure, which finish passes on to count_.
  client_.ReadAnswer();
  count_ = client_.AnswerCount();
}

void TEdycja::login_with_right(const std::string& user, const std::string& password,
                               std::string& result) {
  result = client_.Login(user, password, kEditRight);
}

void TEdycja::logout() {
  // A broken connection gets no logout request.
  if (!client_.Broken()) client_.Logout();
}

bool TEdycja::writeFormFile(const std::string& fileName, const std::string& text) {
  std::string bytes;
  bytes.reserve(text.size() + text.size() / 16);
  // Each CR-separated piece becomes one CRLF-ended line; the reserve allows for about one added
  // byte per 16.
  for (const std::string& line : SplitCrLines(text)) bytes.append(line).append("\r\n");
  const bool ok = bool(platform::replaceWhole(fileName, bytes));
  if (!ok) report(client_, "Błąd zapisu pliku \""_cp + fileName + "\"");
  return ok;
}

std::string TEdycja::fetch_form_template(const std::string& formName,
                                        const std::string& workingFolder) {
  if (!begin('F')) return {};
  client_.PutString(formName);
  finish();
  // The form counts only when there are at least two answers and answer 1 is empty; any other
  // reply writes no file.
  if (count_ < 2 || !client_.Answer(1).empty()) return {};
  const std::string file = form_file_name(workingFolder, "EPR-", formName);
  return writeFormFile(file, client_.Answer(2)) ? file : std::string();
}

std::string TEdycja::fetch_action_file(const std::string& formName,
                                      const std::string& workingFolder) {
  if (!begin('A')) return {};
  client_.PutString(formName);
  finish();
  if (count_ < 2 || !client_.Answer(1).empty()) return {};
  const std::string file = form_file_name(workingFolder, "ACT-", formName);
  return writeFormFile(file, client_.Answer(2)) ? file : std::string();
}

std::vector<std::pair<std::string, std::string>> TEdycja::announced_forms() {
  std::string value = client_.ServerInfo("formularze");
  // Falls back to the "rekordy" value only when "formularze" is absent or empty.
  if (value.empty()) value = client_.ServerInfo("rekordy");
  return form_pairs(value);
}

std::unique_ptr<my_record> TEdycja::edit_request_new(const std::string& formName) {
  if (!begin('N')) return nullptr;
  client_.PutString(formName);
  finish();
  // Only a broken connection gives nullptr; a healthy refusal, or a reply without a template,
  // gives an empty record that still carries the form name.
  if (client_.Broken()) return nullptr;
  auto record = count_ >= 2 && client_.Answer(1).empty() ? record_from_text(client_.Answer(2))
                                                          : std::make_unique<my_record>();
  record->identifier = formName;
  return record;
}

std::unique_ptr<my_record> TEdycja::edit_request_open(const std::string& identifier) {
  if (!begin('O')) return nullptr;
  client_.PutString(identifier);
  finish();
  if (count_ == 0 || !client_.Answer(1).empty()) return nullptr;
  // Answer(2) is read through TEdycja, so with a single empty answer the record is parsed from an
  // empty text and has no fields.
  return record_from_text(Answer(2));
}

void TEdycja::edit_request_close(const std::string& identifier,
                                 const std::function<void(const std::string&)>& showNotice) {
  if (!begin('X')) return;
  client_.PutString(identifier);
  finish();
  // The notice is shown only when the server sent a non-empty answer 1.
  if (count_ > 0 && !client_.Answer(1).empty()) showNotice(client_.Answer(1));
}

void TEdycja::edit_request_save(std::string& key, my_record& record) {
  if (!begin('U')) {
    // A broken connection is recorded on the record under the pattern "*", and the key stays.
    record.AddError(client_.ErrorText(), "*");
    return;
  }
  client_.PutString(key);
  client_.PutString(changed_fields_text(record));
  finish();
  if (count_ == 0) {
    record.ClearAllErrors();
    record.AddError(Answer(1), "*");
    return;
  }
  const std::string message = client_.Answer(1);
  record.ClearAllErrors();
  if (!message.empty()) {
    // Field errors are taken only when the reply has exactly two answers. If none could be
    // attached, the message itself becomes the one error under "*".
    if (count_ == 2) attach_field_errors(record, client_.Answer(2));
    if (record.errors.empty()) record.AddError(message, "*");
    return;
  }
  // The key is replaced only on success; with a single answer, Answer(2) makes it empty.
  key = Answer(2);
}

void TEdycja::edit_request_check(const std::string& key, my_record& record) {
  if (!begin('T')) return;
  client_.PutString(key);
  client_.PutString(changed_fields_text(record));
  finish();
  // With no answers, the record keeps its earlier errors.
  if (count_ == 0) return;
  record.ClearAllErrors();
  if (!client_.Answer(1).empty() && count_ == 2) attach_field_errors(record, client_.Answer(2));
}

bool TEdycja::edit_request_delete(const std::string& identifier) {
  if (!begin('D')) return false;
  client_.PutString(identifier);
  finish();
  // False both on a refusal and when no answer came.
  return count_ > 0 && client_.Answer(1).empty();
}

std::vector<std::string> TEdycja::edit_request_help(const std::string& formName,
                                                    const std::string& fieldName) {
  if (!begin('H')) return {};
  client_.PutString(formName);
  client_.PutString(fieldName);
  finish();
  if (count_ == 0) return {};
  // A refusal comes back as a single line holding the server's message.
  if (!client_.Answer(1).empty()) return {client_.Answer(1)};
  return SplitCrLines(Answer(2));
}

void TEdycja::edit_request_run_on_collection(std::int32_t collection, const std::string& program,
                                             std::string& result) {
  if (!begin('G')) {
    result = client_.ErrorText();
    return;
  }
  client_.PutInteger(collection);
  client_.PutString(program);
  finish();
  // With no answers on a healthy connection, result keeps the value the caller passed in.
  if (count_ > 0) result = client_.Answer(1);
  else if (client_.Broken()) result = client_.ErrorText();
}

void TEdycja::edit_request_run_on_records(const std::string& identifiers,
                                          const std::string& program, std::string& result) {
  if (!begin('L')) {
    result = client_.ErrorText();
    return;
  }
  client_.PutString(identifiers);
  client_.PutString(program);
  finish();
  // As for the collection: result keeps the caller's value when no answers came on a healthy
  // connection.
  if (count_ > 0) result = client_.Answer(1);
  else if (client_.Broken()) result = client_.ErrorText();
}

void TEdycja::edit_request_sort(const std::string& identifier, const std::string& sortName,
                                std::string& result) {
  if (!begin('S')) {
    result = client_.ErrorText();
    return;
  }
  client_.PutString(identifier);
  client_.PutString(sortName);
  finish();
  // Through TEdycja's Answer, a failure still gives a non-empty result.
  result = Answer(1);
}

}  // namespace session
