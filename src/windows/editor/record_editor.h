#pragma once
// The record editor: the window "Otwarte rekordy" with one tab (edit_sheet) per open record. A tab
// shows its record in the live form of its editing form, runs the form's action file on the
// form's events and saves, checks, deletes and releases the record through the editing client.
// The windows that open records in it are given the editor (the owner of the windows makes it once
// for the run) and call its entry calls; the forms come from the server at login (load_forms) and
// go at logout (end_edit_session).
#include <QAction>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/form_engine.h"
#include "session/my_record.h"
#include "session/zuva_files.h"
#include "catalogue/catalogue.h"
#include "catalogue/editor_logic.h"
#include "windows/editor/edit_forms_setup.h"

class QMenu;
class QPlainTextEdit;
class QScrollArea;
class QTabWidget;
class QToolButton;

namespace windows {

class TOknoEdycji;

// One open record: its live form on the left, the errors memo and the help memo on the right.
class edit_sheet : public QWidget {
  Q_OBJECT
 public:
  // key and opening key as the editor keeps them (identifier, form name or import caption); the
  // form and action list are shared with the form table.
  edit_sheet(TOknoEdycji* owner, const EditForm& form, std::unique_ptr<session::my_record> record,
             std::string key, std::string openingKey);
  ~edit_sheet() override;

  // Builds the live form over the record; focusFirst gives the focus to its first control.
  void initialize(bool focusFirst);
  // Builds the live form again at the current form scale, over the same record.
  void repainteditor();
  // The errors memo after the record's errors: hidden without errors, else one line per error.
  void display_errors();
  // The help memo: hidden without lines.
  void display_help(const std::vector<std::string>& lines);
  // The live form's callback; data is the sheet.
  static std::optional<forms::StringList> tcp_action(void* data, unsigned char action,
                                                     session::my_record* record,
                                                     const std::string& name);

  // Sends a command text to the HELP actions as the live form's commands do.
  void command(const std::string& text);
  // Stores what the focused control holds, as leaving it would.
  void commit();
  // Takes the live form down for good (the sheet is closing).
  void release();

  const std::string& key() const { return key_; }
  void setKey(std::string key) { key_ = std::move(key); }
  const std::string& openingKey() const { return openingKey_; }
  const std::string& formName() const { return formName_; }
  bool isNew() const { return is_new_record(key_, openingKey_); }
  // The server's text when the record, kept open across a new login, could not be locked again
  // (gone, or held by another user): its save is refused and closing it releases nothing. Empty
  // while this session holds the lock.
  const std::string& lockRefusal() const { return lockRefusal_; }
  void setLockRefusal(std::string text) { lockRefusal_ = std::move(text); }
  // Where an imported record came from (ChainOrigin: its source and its identifier there); empty
  // for every other record.
  const std::string& origin() const { return origin_; }
  void setOrigin(std::string origin) { origin_ = std::move(origin); }
  std::string caption() const { return sheet_caption(key_, openingKey_); }
  session::my_record& record() const { return *record_; }
  forms::my_editor* editor() const { return editor_.get(); }
  const std::string& currentField() const { return currentField_; }
  QPlainTextEdit* errorsMemo() const { return errorsMemo_; }
  QPlainTextEdit* helpMemo() const { return helpMemo_; }

  // Deepest chain of commands that action output may send back into the HELP actions.
  static constexpr int kMaxCommandDepth = 16;

 private:
  std::vector<std::string> run(int event, const std::string& name);
  void apply(const std::vector<std::string>& lines);
  int formWidth() const;
  int boxWidth() const;

  TOknoEdycji* owner_;
  std::string formName_;
  std::shared_ptr<forms::my_formular> form_;
  std::shared_ptr<forms::action_list> actions_;
  std::string key_;
  std::string openingKey_;
  std::string currentField_;
  std::string lockRefusal_;
  std::string origin_;
  std::unique_ptr<session::my_record> record_;  // before editor_: the live form goes first
  std::unique_ptr<forms::my_editor> editor_;
  QScrollArea* box_;
  QWidget* content_;
  QPlainTextEdit* errorsMemo_;
  QPlainTextEdit* helpMemo_;
  int busy_ = 0;           // action runs under way: the live form must not go meanwhile
  int commandDepth_ = 0;   // commands sent back by output lines, nested
  bool depthReported_ = false;
};

// A new-record menu entry: it starts a new record of its form.
class RecordNewItem : public QAction {
  Q_OBJECT
 public:
  RecordNewItem(const EditForm& form, TOknoEdycji& editor, QObject* parent);
  const std::string& formName() const { return formName_; }

 private:
  std::string formName_;
};

// The external-command routine that action runs of the editor call (a command text in, a result
// text out), given by the maker of the editor; without one every command answers the empty text.
using HostCommandRoutine = std::function<std::string(TOknoEdycji& editor, const std::string&)>;

class TOknoEdycji : public QMainWindow {
  Q_OBJECT
 public:

  // --- the entry calls of the other windows (window thread) ---
  // Whether the form table holds a form of that name, letter case ignored.
  bool has_form(const std::string& formName) const { return forms_.has(formName); }
  // The form import_record opens a record of that form text with (named exactly by its first
  // character), or nullptr.
  const EditForm* import_form(const std::string& formText) const { return forms_.find(formText.substr(0, 1)); }
  // Whether import_record can open a record of that form text: the form table holds the form named
  // exactly by its first character (has_form ignores letter case, import_record does not). When it
  // cannot, the error box says "Brak formularza edycji \"" + that name + "\"" and false comes back:
  // a caller opening a chain of records stops there, so that no later record names a parent tab
  // that never opened.
  bool check_import_form(const std::string& formText) const;
  // Opens and locks an existing record in a new tab; the server's refusal goes to the error box.
  // A form the table does not hold: nothing.
  void open_record_of_form(const std::string& formName, const std::string& identifier);
  // Starts a new record from the server's template of the form, the given record's fields merged
  // in (it stays the caller's). A refused template opens no tab and the server's text is shown.
  void new_record_of_form(const std::string& formName, const session::my_record* given);
  // Opens a record that the server does not have yet under a caption, with the form named by the
  // first character of the form text; no request is sent. origin: where it came from (ChainOrigin),
  // by which imported_tab finds its tab while it is open.
  void import_record(const std::string& caption, const std::string& formText,
                     const session::my_record& record, const std::string& origin = {});
  // The caption of the open tab of an imported record of that origin; empty when none is open
  // (or origin is empty).
  std::string imported_tab(const std::string& origin) const;
  // The next import caption (the free import_caption below) over the open tabs.
  std::string import_caption() const;
  // In every open record whose value of the field matches the pattern, sets it to the value.
  void replace_field_value(const std::string& fieldName, const std::string& pattern,
                           const std::string& value);
  // In every open tab whose opening key is exactly openingKey, sets the record's field to the value
  // and shows it in the live form (a control still showing the old value would write it back).
  void UstawPoleRekordu(const std::string& openingKey, const std::string& fieldName,
                        const std::string& value);
  // Shows the editor window when any record is open.
  void show_open_records();
  // Brings the tab of that opening key to the front of the editor window (none: nothing).
  void show_tab(const std::string& openingKey);
  // The editor's set-up after a login on a catalogue (held until the editing session ends or the
  // catalogue closes): the forms and action files of the server, the form engine's settings for
  // the server, the new-record menus; changed is the record-change callback. The action files are
  // loaded by load when given, else as the program loads them.
  void load_forms(Catalogue& catalogue, const std::string& workingFolder, RecordChanged changed,
                  const ActionLoad& load = {});
  // The catalogue of the editing session and its editing client; null outside an editing session
  // and once the catalogue closed.
  Catalogue* catalogue() const { return catalogue_; }
  TEdycja* EditClient() const { return catalogue_ ? catalogue_->EditClient() : nullptr; }
  // The editor's tear-down before a login, logout, change of catalogue or exit: refused (false, and
  // "Najpierw należy zamknąć otwarte rekordy!") while records are open; otherwise the forms go and
  // the editing client logs out and is freed.
  bool end_edit_session();
  // Opens a tab for a record of a form of the table (also the host commands' way in).
  edit_sheet* open_sheet(const EditForm& form, std::unique_ptr<session::my_record> record,
                         const std::string& key, const std::string& openingKey);

  // --- the window's commands, on the active tab ---
  void close_record();    // "Zamknij"
  void save_record();     // "Zapisz "
  void save_all();        // "Zapisz wszystkie rekordy"
  void delete_record();   // "Usuń"
  void check_record();    // "Zweryfikuj rekord"
  void field_help();      // "Pomocy", F1
  void set_scale(double scale);
  // Every tab closed without being stored ("Nie" to the save question, or a new record dropped)
  // is told to the watcher, by its opening key, after it closed.
  void set_closed_unsaved(std::function<void(const std::string& openingKey)> watcher) {
    closedUnsaved_ = std::move(watcher);
  }
  // The keys the window previews; true when the key was the editor's.
  bool handle_key(int key, Qt::KeyboardModifiers modifiers);

  // The external-command hook of every action run.
  std::string host_command(const std::string& command);

  // --- state ---
  int count() const;
  edit_sheet* sheet(int index) const;
  edit_sheet* active() const;
  const EditFormTable& forms() const { return forms_; }
  const std::vector<std::string>& recentlyOpened() const { return recentlyOpened_; }
  const std::vector<std::string>& recentlySaved() const { return recentlySaved_; }
  const RecordChanged& recordChanged() const { return changed_; }
  // The server's linking program ("WIAZANIE"), looked up at login on letter-typed servers.
  const std::optional<session::zuva_programm>& linkingProgram() const { return linking_; }
  const std::string& workingFolder() const { return workingFolder_; }
  QTabWidget* pages() const { return pages_; }
  QMenu* newRecordMenu() const { return newRecordPopup_; }
  QMenu* addMenu() const { return addMenu_; }
  QMenu* scaleMenu() const { return scaleMenu_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Application;  // the one that makes it, held for the run
  explicit TOknoEdycji(HostCommandRoutine hostCommand);
  void buildMenus();
  void rebuildNewRecordMenus();
  // Saves the tab: stored means the callback ran, the information box showed and the tab closed.
  bool save(edit_sheet* sheet);
  // The close question of a tab: ID_YES, ID_NO or ID_CANCEL.
  int askToSave(edit_sheet* sheet);
  void makeActive(edit_sheet* sheet);
  void closeSheet(edit_sheet* sheet);
  // Closes a tab whose record is not stored, and tells the watcher.
  void dropSheet(edit_sheet* sheet);
  // Request 'X' for an existing record whose lock this session holds.
  void releaseLock(edit_sheet* sheet);
  // Locks the existing records of the open tabs again on a new editing session; the ones that
  // cannot be locked are named in one error box and keep the server's text (lockRefusal).
  void lockAgain();

  QTabWidget* pages_;
  QMenu* newRecordPopup_;
  QMenu* addMenu_;
  QMenu* scaleMenu_;
  QToolButton* addButton_ = nullptr;
  QToolButton* scaleButton_ = nullptr;
  EditFormTable forms_;
  std::vector<std::string> recentlyOpened_;
  std::vector<std::string> recentlySaved_;
  RecordChanged changed_;
  std::optional<session::zuva_programm> linking_;
  std::string workingFolder_;
  QPointer<Catalogue> catalogue_;  // held from login to the end of the editing session
  HostCommandRoutine hostCommand_;
  std::function<void(const std::string&)> closedUnsaved_;
};

// The caption of a record taken over into a classic catalogue before the server holds it:
// kImportCaptionPrefix + n, n counting up from tabCount + 1 past every caption in inUse. Open
// tabs' captions and open records' DOK_IDO are in use: a repeated caption would hand a saved
// parent's identifier to the wrong child.
inline constexpr const char* kImportCaptionPrefix = "ZUVA #";
std::string import_caption(int tabCount, const std::vector<std::string>& inUse);

}  // namespace windows
