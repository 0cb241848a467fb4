/*
 * Runs record operations on the server through the editor's editing client, outside the editor's
 * tabs: deleting a record, creating a record linked to a parent, and setting a record's parent.
 * Each one takes the client and the catalogue's session from the editor, so outside an editing
 * session it changes nothing. Server requests run under an hourglass, and ErrorsOnce makes a
 * broken connection reported once instead of twice. A change the server accepted is passed to the
 * editor's record-change callback as an old key and a new key.
 */
#include "windows/editor/record_ops.h"
#include "platform/hourglass.h"

#include <QApplication>

#include <memory>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/my_record.h"
#include "session/zuva_files.h"
#include "windows/common/errors_once.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/edit_forms_setup.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

using Hourglass = platform::Hourglass;

// delete_record passes an empty new key and set_record_parent passes an empty old key; with no
// callback set, nothing is told.
void notifyChanged(const TOknoEdycji& editor, const std::string& oldKey, const std::string& newKey) {
  const RecordChanged& changed = editor.recordChanged();
  if (changed) changed(oldKey, newKey);
}

// The session of the editor's catalogue: null outside an editing session.
session::zuva_files* editingFiles(const TOknoEdycji& editor) {
  return editor.catalogue() ? editor.catalogue()->Files() : nullptr;
}

}  // namespace

// The record is locked before the question, so a record held elsewhere is refused before the user
// is asked. Every path that ends without deleting releases the lock again with edit_request_close.
bool delete_record(TOknoEdycji& editor, const std::string& displayId) {
  TEdycja* edycja = editor.EditClient();
  if (!edycja) return false;
  {
    Hourglass wait;
    ErrorsOnce once(edycja->Client());
    const std::unique_ptr<session::my_record> locked = edycja->edit_request_open(displayId);
    wait.release();
    if (!locked) {
      if (!once.broken()) session::ShowError(edycja->Answer(1));
      return false;
    }
  }
  // The question defaults to No, so only an explicit Yes goes on to the delete.
  if (session::AskYesNoDefault("Nastąpi bezpowrotne usunięcie rekordu "_cp + displayId +
                                   ".\r\rCzy jesteś pewien?"_cp,
                               session::ID_NO) != session::ID_YES) {
    Hourglass release;
    edycja->edit_request_close(displayId, platform::showPlainMessage);
    return false;
  }
  Hourglass deleting;
  ErrorsOnce once(edycja->Client());
  if (edycja->edit_request_delete(displayId)) {
    notifyChanged(editor, displayId, std::string());
    return true;
  }
  // The refusal is read before the release, whose own reply replaces it.
  const std::string refusal = edycja->Answer(1);
  const bool broken = edycja->Client().Broken();
  edycja->edit_request_close(displayId, platform::showPlainMessage);
  deleting.release();
  // A broken connection is said once: by its routine when it broke in the delete, else here.
  if (broken) once.broken();
  else session::ShowError(refusal);
  return false;
}

// newRecordNumber stays empty on every failure. Zuva1 servers get the parent in the new record
// itself; the other servers save an empty record and then run the linking program.
void create_linked_record(TOknoEdycji& editor, const std::string& parentRecordNumber, std::string& newRecordNumber) {
  newRecordNumber.clear();
  TEdycja* edycja = editor.EditClient();
  session::zuva_files* files = editingFiles(editor);
  if (!edycja || !files) return;
  auto record = std::make_unique<session::my_record>();
  if (files->Kind() == session::DatabaseKind::Zuva1) {
    // The value as loaded stays empty, so the parent field is sent with the new record.
    record->AddField(kParentField, "");
    record->SetValue(kParentField, parentRecordNumber);
    std::string key;
    Hourglass wait;
    ErrorsOnce once(edycja->Client());
    edycja->edit_request_save(key, *record);
    wait.release();
    if (!record->errors.empty()) {
      if (!once.broken()) session::ShowError(edycja->Answer(1));
      return;
    }
    // The key that the save leaves is returned as it stands, without DisplayToRecordNumber.
    newRecordNumber = key;
    return;
  }
  const std::optional<session::zuva_programm>& linking = editor.linkingProgram();
  if (!linking) {
    session::ShowError("Serwer nie realizuje tej funkcji"_cp);
    return;
  }
  // For a parent number "A123", the save starts from the key "A". The key it leaves is used below
  // as the new record's display identifier.
  std::string key = parentRecordNumber.substr(0, 1);
  Hourglass wait;
  ErrorsOnce once(edycja->Client());
  edycja->edit_request_save(key, *record);
  if (!record->errors.empty()) {
    wait.release();
    if (!once.broken()) session::ShowError(edycja->Answer(1));
    return;
  }
  const std::string newId = key;
  // The program's call text is "WIAZANIE|" followed by its own parameters.
  const std::string own = linking->cal.size() > 9 ? linking->cal.substr(9) : std::string();
  std::string result;
  edycja->Client().RunServerProgram(
      linking->id, own + "|" + files->RecordNumberToDisplay(parentRecordNumber) + "|", newId + "|",
      result);
  wait.release();
  if (!result.empty()) platform::showPlainMessage(result);
  newRecordNumber = files->DisplayToRecordNumber(newId);
}

// An empty error on return means the parent was set and saved.
void set_record_parent(TOknoEdycji& editor, const std::string& recordNumber,
                       const std::string& parentRecordNumber, std::string& error) {
  error.clear();
  TEdycja* edycja = editor.EditClient();
  session::zuva_files* files = editingFiles(editor);
  if (!edycja || !files) {
    // Nothing could be changed: the caller must not take this for success.
    error = "Operacja niedostępna z tego programu"_cp;
    return;
  }
  const std::string displayId = files->RecordNumberToDisplay(recordNumber);
  Hourglass wait;
  std::unique_ptr<session::my_record> record = edycja->edit_request_open(displayId);
  if (!record) {
    error = edycja->Answer(1);
    return;
  }
  record->SetValue(kParentField, parentRecordNumber);
  // The record is saved under its own display identifier, so the existing record is stored rather
  // than a new one.
  std::string key = displayId;
  edycja->edit_request_save(key, *record);
  if (!record->errors.empty()) {
    // As in delete_record, the answer is read before the release is sent.
    error = edycja->Answer(1);
    edycja->edit_request_close(displayId, platform::showPlainMessage);
    return;
  }
  wait.release();
  notifyChanged(editor, std::string(), displayId);
}

}  // namespace windows
