#pragma once
// The authority-file windows: the search dialog over one authority index (TOknoKHW), the
// authority-file window over every index of one file with its record buttons (TOknoKHWNowe), and
// the exact heading look-up. Their data sources and decisions live in classes that run without
// widgets; the dialogs only wire widgets to them.
#include <QDialog>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/lm_serwer.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"
#include "platform/scoped_slot.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;
class QTimer;
class QToolButton;
class QGroupBox;

namespace forms {
class LMBrowser;
}

namespace windows {

class EditorCalls;

// The value of the first hidden parameter ESC "&" name "=" value of an entry's display text; the
// value ends before the next SUB, CR or the end of the text. False when the text has none.
bool row_parameter(const std::string& name, const std::string& text, std::string& value);

// Program-wide guard: blank, or 'L' / 'C' while the windows themselves change the search field or
// select an entry, so that their handlers do not react to their own changes.
char& KHWGuard();
// The cell height of the authority-file window's list: 30 at start, kept for the run only.
int& KHWCellHeight();
// The cell height at start (30) in place while it lives, the one before it back at its end.
class ScopedKhwCellHeight : public platform::ScopedSlot<int> {
 public:
  ScopedKhwCellHeight();
};

// The items of an authority index entry that the authority-file window shows: the heading (key
// item) and the display lines (content item), chosen by the index code.
struct KhwItems {
  int key = 4;
  int content = 5;
};
KhwItems khw_items_of_code(int indexCode);

// The session's format of type "KHW", 0 when there is none.
std::int32_t khw_format(const session::zuva_files& files);

namespace khw_tcp {

// The data source of the search dialog: one authority index of the session, by the authority
// prefix. Owns its cursor. Selection, double click and links go to the owner.
class KHWserwer : public forms::LMserwer {
 public:
  using Owner = std::function<void(const std::string& key, const std::string& command)>;
  KHWserwer(session::zuva_files& files, std::string authorityPrefix, Owner owner = {});

  std::string first() override;
  std::string last() override;
  std::string next(const std::string& key) override;
  std::string prior(const std::string& key) override;
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  void action(const std::string& key, const std::string& command) override;
  bool readable() override;
  void sayUnreadable() override;

  const std::string& AuthorityPrefix() const { return prefix_; }
  session::zuva_order& Cursor() { return *cursor_; }
  // The key of the entry at or after a typed text; empty when none.
  std::string Seek(const std::string& text);
  // The heading of the entry of a key; false when the cursor cannot be positioned there.
  bool KeyItem(const std::string& key, std::string& heading);
  int KeyItemNumber() const { return keyItem_; }
  int ContentItemNumber() const { return contentItem_; }

 private:
  std::string keyOf(const session::TZuvaRecord* entry) const;
  session::zuva_files& files_;
  std::string prefix_;
  std::unique_ptr<session::zuva_order> cursor_;
  int keyItem_;
  int contentItem_;
  Owner owner_;
};

}  // namespace khw_tcp

namespace khw_tcp_new {

// The data source of the authority-file window: one index of an authority file at a time (the
// cursor is replaced when the tab changes), with the item numbers chosen when the window opened.
class KHWserwer : public forms::LMserwer {
 public:
  using Owner = std::function<void(const std::string& key, const std::string& command)>;
  KHWserwer(session::zuva_files& files, const session::zuva_KHW_index& index, KhwItems items, Owner owner = {});

  std::string first() override;
  std::string last() override;
  std::string next(const std::string& key) override;
  std::string prior(const std::string& key) override;
  std::optional<std::vector<std::string>> rows(const std::string& key) override;
  void action(const std::string& key, const std::string& command) override;
  bool readable() override;
  void sayUnreadable() override;

  // Replaces the cursor by one over another index, in the same format.
  void SetIndex(const session::zuva_KHW_index& index);
  session::zuva_order& Cursor() { return *cursor_; }
  std::string Seek(const std::string& text);
  // The entry of a key, owned by the cursor; null when the cursor cannot be positioned there.
  const session::TZuvaRecord* Entry(const std::string& key);
  const KhwItems& Items() const { return items_; }

 private:
  std::string keyOf(const session::TZuvaRecord* entry) const;
  session::zuva_files& files_;
  std::unique_ptr<session::zuva_order> cursor_;
  KhwItems items_;
  Owner owner_;
};

}  // namespace khw_tcp_new

// The identifiers of the authority records behind a heading, looked up through the record index
// of the server (for the window's Otwórz and Usuń when the entry names none). The entries come
// from first() and then next(previous entry) until one does not match; display turns a record
// number into its display identifier. A repeated entry or more than kMaxAuthorityRecords of them
// end the walk, so a faulty server cannot keep it going.
inline constexpr int kMaxAuthorityRecords = 10000;
std::vector<std::string> authority_record_ids(
    bool classic, const std::string& fileId, int firstIndexCode, const std::string& heading,
    const std::function<session::ZuvaRecordPtr()>& first,
    const std::function<session::ZuvaRecordPtr(const session::TZuvaRecord&)>& next,
    const std::function<std::string(const std::string&)>& display);
// The same over the session: the file's first index gives the prefix.
std::vector<std::string> authority_record_ids(session::zuva_files& files, const session::zuva_KHW& file,
                                              const std::string& heading);

// The editor calls behind the record buttons, handed to the window by whoever opens it: the
// application's windows pass their record editor's own (khw_editor_calls); tests pass stand-ins.
// Without any, no form is held and the record buttons stay disabled.
struct KhwRecordCalls {
  std::function<bool(const std::string& form)> has_form;
  std::function<void(const std::string& form, const std::string& identifier)> open_record;
  std::function<bool(const std::string& identifier)> delete_record;
  std::function<void(const std::string& form)> new_record;
  std::function<void()> show_open_records;
};
// The calls of the run's record editor (made when a call needs it).
KhwRecordCalls khw_editor_calls(EditorCalls& editor);

// The "+" and "-" buttons of a list window, added to row: "+" scales the cells by 1.25, "-" by 0.8.
void AddScaleButtons(QWidget* parent, QBoxLayout* row, QPushButton*& plus, QPushButton*& minus,
                     const std::function<void(double)>& scale);
// The "Pobierz" and "Konwertuj" buttons of a window that takes records over, disabled, added to row.
void AddTakeOverButtons(QWidget* parent, QBoxLayout* row, QToolButton*& pobierz, QToolButton*& konwertuj);

// The decisions of the authority-file window, without widgets.
class KhwFileLogic {
 public:
  KhwFileLogic(session::zuva_files& files, const session::zuva_KHW& file, char mode);

  // What the selection handler puts into the windows' fields for an entry: the open list, the text
  // for the search field (only used when the guard is blank) and the found heading.
  struct Selection {
    std::string openList;
    std::string searchText;
    std::string found;
  };
  Selection Select(const session::TZuvaRecord& entry) const;
  // The identifiers the record buttons act on: the open list when it names any, else the records
  // found through the heading.
  std::vector<std::string> Identifiers(const std::string& openList, const std::string& heading) const;
  // The record form of this authority file: the first character of its id.
  std::string FormName() const { return file_.id.substr(0, 1); }
  const session::zuva_KHW& File() const { return file_; }
  char Mode() const { return mode_; }
  // Cell height after "+" (factor 1.25) or "-" (0.8), rounded half to even.
  static int ScaledHeight(int height, double factor);

 private:
  session::zuva_files& files_;
  const session::zuva_KHW& file_;
  char mode_;
  KhwItems items_;
};

// The search dialog "Szukaj".
class TOknoKHW : public QDialog {
  Q_OBJECT
 public:
  TOknoKHW(session::zuva_files& files, const std::string& authorityPrefix, QWidget* parent = nullptr);
  // Seeks the start text, fills the search field and runs the dialog; the heading, empty when
  // cancelled or when the connection is broken (the dialog is then not shown).
  std::string Run(const std::string& startText);

  QLineEdit* Edit1;
  QWidget* Panel1;
  forms::LMBrowser* browser() const { return browser_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setSearchText(const std::string& text);
  void searchChanged();
  void sourceAction(const std::string& key, const std::string& command);
  void seekAndShow(const std::string& text);

  session::zuva_files& files_;
  std::unique_ptr<khw_tcp::KHWserwer> source_;
  forms::LMBrowser* browser_ = nullptr;  // a child, idle once source_ is gone
  std::string shownText_;
};

// The authority-file window "Kartoteka wzorcowa".
class TOknoKHWNowe : public QDialog {
  Q_OBJECT
 public:
  TOknoKHWNowe(session::zuva_files& files, const session::zuva_KHW& file, char mode, const KhwRecordCalls& calls,
               QWidget* parent = nullptr);
  ~TOknoKHWNowe() override;
  // Runs the window; the found heading on OK, empty otherwise (the window not shown when the
  // connection is broken). A record button's editor call runs after the window has closed.
  std::string Run(const std::string& startText);

  QLineEdit* Edit1;       // "Początek szukanego hasła"
  QLineEdit* Edit2;       // "Znalezione hasło"
  QToolButton* OpenButton;
  QToolButton* DeleteButton;
  QToolButton* ShowOpenButton;
  QToolButton* AddButton;
  QPushButton* SmallerButton;
  QPushButton* LargerButton;
  QTabBar* PageControl1;
  QWidget* Panel1;
  QTimer* Timer1;
  forms::LMBrowser* browser() const { return browser_; }
  const std::string& OpenList() const { return openList_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void setSearchText(const std::string& text);
  void searchChanged();
  void timerFired();
  void seekAndShow(const std::string& text);
  void tabChanged(int index);
  void sourceAction(const std::string& key, const std::string& command);
  void selectionHandler(const std::string& key);
  void scale(double factor);
  void recordButton(QToolButton* button);

  session::zuva_files& files_;
  KhwFileLogic logic_;
  KhwRecordCalls calls_;
  std::unique_ptr<khw_tcp_new::KHWserwer> source_;
  forms::LMBrowser* browser_ = nullptr;  // a child, idle once source_ is gone
  std::string openList_;
  std::string shownText_;
  bool skipFirstResize_ = false;
  std::function<void()> pending_;  // the record button's call, run once the window is closed
};

// What the other windows open: the authority file and search dialogs, and the exact lookup.
std::string khw_file_dialog(session::zuva_files& files, const session::zuva_KHW& file, char mode,
                            const std::string& text, const KhwRecordCalls& calls);
std::string khw_search_dialog(session::zuva_files& files, const std::string& text, const std::string& letter);
// The value stored with a heading of an authority index that matches it exactly; empty when the
// session has no format of that type or the first entry of the prefix + heading is another heading.
std::string khw_exact_lookup(session::zuva_files& files, const std::string& formatType,
                             const std::string& prefix, const std::string& heading);

}  // namespace windows
