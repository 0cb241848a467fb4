#include "windows/editor/converted_records.h"

#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "session/message_boxes.h"
#include "session/tcp_edytor.h"
#include "session/zuva_files.h"
#include "windows/common/errors_once.h"
#include "windows/editor/record_editor.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

constexpr char kEsc = '\x1b';

// The text as a pattern that matches only itself.
std::string literalPattern(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '*' || c == '?' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

// The display identifier an error names after ESC "D" (up to a further ESC, if any); found is
// false when the message names none.
std::string namedDuplicate(const std::string& message, bool& found) {
  const std::size_t at = message.find(std::string{kEsc, 'D'});
  found = at != std::string::npos;
  if (!found) return {};
  const std::string rest = message.substr(at + 2);
  return rest.substr(0, rest.find(kEsc));
}

}  // namespace

std::string ZnajdzPrzeniesiony(TOknoEdycji& editor, session::my_record& record, std::string& error) {
  error.clear();
  TEdycja* edycja = editor.EditClient();
  const session::zuva_files* files = editor.catalogue() ? editor.catalogue()->Files() : nullptr;
  if (!edycja || !files) {
    error = "Brak połączenia z serwerem"_cp;
    return {};
  }
  {
    platform::Hourglass wait;
    // A connection failure is left to the caller alone.
    const ScopedErrorRoutine silence(edycja->Client(), [](const std::string&) {});
    edycja->edit_request_check("", record);
  }
  // No reply: answer 1 reads as the connection's text then.
  if (edycja->AnswerCount() == 0) {
    error = edycja->Answer(1);
    return {};
  }
  std::string display;
  int named = 0;
  for (const auto& error : record.errors) {
    bool found = false;
    std::string id = namedDuplicate(error->message, found);
    if (!found) continue;
    ++named;
    display = std::move(id);
  }
  if (named != 1 || display.empty()) return {};
  return files->DisplayToRecordNumber(display);
}

void OtworzRekordy(TOknoEdycji& editor, retrieval::RecordList& records) {
  retrieval::RecordList list = std::move(records);
  records.clear();
  for (std::unique_ptr<session::my_record>& record : list) {
    const std::string kind = record->identifier;
    const std::string formText = kind.substr(0, 1);
    if (!editor.check_import_form(formText)) return;
    editor.import_record("#" + kind, formText, *record);
    record.reset();
  }
}

int OtworzLancuch(TOknoEdycji& editor, retrieval::RecordList& records, bool& stopped) {
  retrieval::RecordList list = std::move(records);
  records.clear();
  stopped = false;
  std::string previous;
  int opened = 0;
  for (std::unique_ptr<session::my_record>& record : list) {
    if (!previous.empty()) record->SetValue("DOK_IDO", previous);
    std::string error;
    previous = ZnajdzPrzeniesiony(editor, *record, error);
    if (!error.empty()) {
      // Unchecked, the record might be one the catalogue holds: it is not opened a second time.
      session::ShowError(error);
      stopped = true;
      return opened;
    }
    if (previous.empty()) {
      // The catalogue's single form is named by the empty text.
      if (!editor.check_import_form("")) {
        stopped = true;
        return opened;
      }
      const std::string caption = editor.import_caption();
      editor.import_record(caption, "", *record);
      previous = caption;
      ++opened;
    }
    record.reset();
  }
  return opened;
}

void PrzeniesDoEdytora(TOknoEdycji& editor, retrieval::RecordList& records) {
  const bool given = !records.empty();
  bool stopped = false;
  const int opened = OtworzLancuch(editor, records, stopped);
  if (given && opened == 0 && !stopped) session::ShowError("Rekord został przeniesiony wcześniej"_cp);
}

void PodmienDokIdo(TOknoEdycji& editor, const std::string& oldId, const std::string& newId) {
  if (oldId.rfind(kImportCaptionPrefix, 0) != 0) return;
  editor.replace_field_value("DOK_IDO", literalPattern(oldId), newId);
}

}  // namespace windows
