#pragma once
// TEdycja: the record-editing client. It speaks the editing requests (command 200 and a sub-code
// letter) over the session's connection: it fetches the editing forms and their action files,
// opens and locks, releases, checks, saves and deletes records, asks for field help, runs global
// modification programs and re-sorts subordinate records, and logs in for editing. Nothing here
// raises or shows a box, except the release, which shows the server's complaint. The forms and
// action files come back as the files they were written to; compiling them is the editor's.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "session/my_record.h"
#include "session/tcp_client.h"

namespace session {

// The right an editing login asks for.
inline constexpr const char* kEditRight = "modyfikowanie";

// --- record texts ---

// The lines of a text separated by CR; a trailing CR adds no empty line, an empty text has none.
std::vector<std::string> SplitCrLines(std::string_view text);
// A record text ("name=value" lines separated by CR, "*" in front of a read-only field) as a new
// record: one field per line in order; lines without "=" and empty lines are skipped.
std::unique_ptr<my_record> record_from_text(std::string_view text);
// "name=value" CR for every field whose current value differs from its value as loaded, in field
// order; empty when nothing changed. A line break inside a value travels as ESC "/", so that it
// cannot end the line early.
std::string changed_fields_text(const my_record& record);
// Attaches the errors of a field-errors text (message line, field-pattern line, in pairs) in order;
// an odd last line is a message with an empty pattern.
void attach_field_errors(my_record& record, std::string_view text);
// The form names and captions of a "formularze" value: items each followed by "|", in pairs.
std::vector<std::pair<std::string, std::string>> form_pairs(std::string_view value);
// The file of a form in the working folder: folder + prefix ("EPR-" or "ACT-") + the form name
// reduced to a plain name (separators and ".." replaced by "_") + ".TMP".
std::string form_file_name(const std::string& workingFolder, std::string_view prefix,
                           std::string_view formName);

class TEdycja {
 public:
  // Remembers the client (not owned); sends nothing.
  explicit TEdycja(TZuvaClient& client);
  TEdycja(const TEdycja&) = delete;
  TEdycja& operator=(const TEdycja&) = delete;

  TZuvaClient& Client() const { return client_; }

  // The last reply: its count (0 after a failure or on a broken connection) and answers 1 and 2.
  // Answer 1 reads as the connection's error text after a failure, and as "Bład odpowiedzi" when
  // a healthy connection brought no strings, so a failure is never shown as an empty text.
  int AnswerCount() const { return count_; }
  std::string Answer(int i) const;

  // Logs in asking for the right "modyfikowanie"; result is empty on success, else the reason.
  void login_with_right(const std::string& user, const std::string& password, std::string& result);
  // Logs the connection out (the editor's tear-down).
  void logout();

  // 'F': the form description written to its EPR file; the file's name, empty when the server
  // refused or the file could not be written (the session's error callback says so).
  std::string fetch_form_template(const std::string& formName, const std::string& workingFolder);
  // 'A': the action file written to its ACT file; the file's name, empty as for the form.
  std::string fetch_action_file(const std::string& formName, const std::string& workingFolder);
  // The forms the server announces ("formularze", else "rekordy"): names and captions in order.
  std::vector<std::pair<std::string, std::string>> announced_forms();

  // 'N': the template of a new record of that form (an empty record when the server gives none),
  // its identifier set to the form name; nullptr only on a broken connection.
  std::unique_ptr<my_record> edit_request_new(const std::string& formName);
  // 'O': opens and locks; nullptr when refused (Answer(1) says why).
  std::unique_ptr<my_record> edit_request_open(const std::string& identifier);
  // 'X': releases the lock; a complaint of the server goes to showNotice (the windows show it in
  // the plain message dialog).
  void edit_request_close(const std::string& identifier,
                          const std::function<void(const std::string&)>& showNotice);
  // 'U': stores the changed fields. Stored: no errors on the record and key = the identifier the
  // server gave. Refused: the record carries the errors (at least one) and the key stays.
  void edit_request_save(std::string& key, my_record& record);
  // 'T': verifies without storing; the record's errors are replaced by the server's field errors.
  void edit_request_check(const std::string& key, my_record& record);
  // 'D': true when deleted; otherwise Answer(1) says why.
  bool edit_request_delete(const std::string& identifier);
  // 'H': help lines of a field of a form; empty on failure.
  std::vector<std::string> edit_request_help(const std::string& formName,
                                             const std::string& fieldName);
  // 'G': a global modification program over a result set; result empty = done.
  void edit_request_run_on_collection(std::int32_t collection, const std::string& program,
                                      std::string& result);
  // 'L': the same over listed records (each identifier followed by "|").
  void edit_request_run_on_records(const std::string& identifiers, const std::string& program,
                                   std::string& result);
  // 'S': re-sorts the subordinate records of a record; result empty = done.
  void edit_request_sort(const std::string& identifier, const std::string& sortName,
                         std::string& result);

 private:
  // Begins a request of that letter; false (nothing sent, count 0) on a broken connection.
  bool begin(char letter);
  // Sends the request and reads the answer.
  void finish();
  // Writes a server text to a file, one line per CR-separated piece; reports a failure.
  bool writeFormFile(const std::string& fileName, const std::string& text);

  TZuvaClient& client_;
  int count_ = 0;
};

}  // namespace session
