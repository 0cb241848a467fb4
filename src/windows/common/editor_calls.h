#pragma once
// What the windows below the main windows ask of the run's record editor: whether it holds a
// form; opening, starting and importing records in it; its editing client; and the operations on
// records that go through it (converted records taken over, records deleted, linked or given a
// parent: converted_records.h, record_ops.h). The owner of the run's windows implements it over
// the editor it makes on the first call, so a window given it makes no editor by being made; tests
// implement it with fakes. Every call comes on the window thread.
#include <string>

#include "retrieval/kdz_dll.h"

namespace session {
class my_record;
class TEdycja;
}  // namespace session

namespace windows {

class EditorCalls {
 public:
  // Whether the form table holds a form of that name, letter case ignored.
  virtual bool has_form(const std::string& formName) = 0;
  // Whether import_record can open a record of that form text (the form named exactly by its
  // first character), without a word; check_import_form says "Brak formularza edycji" when not.
  virtual bool holds_import_form(const std::string& formText) = 0;
  virtual bool check_import_form(const std::string& formText) = 0;
  // An existing record opened and locked in a new tab; a new record from the server's template of
  // the form with the given record's fields merged in; a record the server does not hold yet
  // opened under a caption (origin: where it came from, ChainOrigin); the next import caption;
  // the caption of the open tab of an imported record of that origin (empty: none).
  virtual void open_record_of_form(const std::string& formName, const std::string& identifier) = 0;
  virtual void new_record_of_form(const std::string& formName, const session::my_record* given) = 0;
  virtual void import_record(const std::string& caption, const std::string& formText,
                             const session::my_record& record, const std::string& origin) = 0;
  virtual std::string import_caption() = 0;
  virtual std::string imported_tab(const std::string& origin) = 0;
  // In the open tab of that opening key: the record's field := the value, shown in its form; the
  // tab brought to the front.
  virtual void UstawPoleRekordu(const std::string& openingKey, const std::string& fieldName,
                                const std::string& value) = 0;
  virtual void show_tab(const std::string& openingKey) = 0;
  // Shows the editor window when any record is open.
  virtual void show_open_records() = 0;
  // The editing client of the editing session; null while nobody is logged in for editing.
  virtual session::TEdycja* EditClient() = 0;

  // Converted records (converted_records.h): the duplicate check, the records opened each under
  // its kind, the chain into a classic catalogue (of records from the source named) with and
  // without its closing message.
  virtual std::string ZnajdzPrzeniesiony(session::my_record& record, std::string& error) = 0;
  virtual void OtworzRekordy(retrieval::RecordList& records) = 0;
  virtual void PrzeniesDoEdytora(retrieval::RecordList& records, const std::string& source) = 0;
  virtual int OtworzLancuch(retrieval::RecordList& records, bool& stopped, const std::string& source) = 0;
  // Records not open in the editor (record_ops.h).
  virtual bool delete_record(const std::string& displayId) = 0;
  virtual void create_linked_record(const std::string& parentRecordNumber, std::string& newRecordNumber) = 0;
  virtual void set_record_parent(const std::string& recordNumber, const std::string& parentRecordNumber,
                                 std::string& error) = 0;

 protected:
  ~EditorCalls() = default;
};

}  // namespace windows
