/*
 * Shows each open record in a tab with its compiled form and runs the form's action scripts as the
 * user works. It sends the window's commands to the editing client and reports each refusal once.
 * edit_sheet owns the record and the form engine's editor built over it. The engine calls
 * tcp_action on each field event; the scripts' output lines are applied to the record, refresh the
 * fields they name and may run further commands. TOknoEdycji owns the tabs, the form table that
 * load_forms fills for a catalogue, and the toolbar, menus and key handling. Its requests (open,
 * new, save, delete, check, help) go through TEdycja, and changed_ is told of every saved or
 * deleted identifier.
 */
#include "windows/editor/record_editor.h"
#include "platform/hourglass.h"

#include <algorithm>

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <set>

#include "forms/actions.h"
#include "forms/diacritics_palette.h"
#include "forms/refresh_focus.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"
#include "windows/common/errors_once.h"
#include "windows/editor/edit_forms_setup.h"

namespace windows {

using platform::literals::operator""_cp;
using platform::toQt;
using session::my_record;

namespace {

using Hourglass = platform::Hourglass;

// A tab text shows "&" as it is, not as an accelerator.
QString tabText(const std::string& caption) { return toQt(caption).replace("&", "&&"); }

// Why an editing request failed, once: a connection broken during the request has been said by
// its error routine, one broken before it is said now; otherwise the error box has the refusal.
void showRequestFailure(ErrorsOnce& once, const TEdycja& edycja) {
  if (!once.broken()) session::ShowError(edycja.Answer(1));
}

}  // namespace

// --- edit_sheet ---

edit_sheet::edit_sheet(TOknoEdycji* owner, const EditForm& form,
                       std::unique_ptr<my_record> record, std::string key, std::string openingKey)
    : QWidget(nullptr),
      owner_(owner),
      formName_(form.name),
      form_(form.form),
      actions_(form.actions),
      key_(std::move(key)),
      openingKey_(std::move(openingKey)),
      record_(std::move(record)) {
  // The form sits in a scroll box on the left; the right panel stacks the yellow error memo over
  // the help memo, both hidden until they have text.
  setObjectName("edit_sheet");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  box_ = new QScrollArea(this);
  box_->setObjectName("ScrollBox");
  box_->setFrameShape(QFrame::NoFrame);
  box_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The content keeps the size initialize gives it, the form's extent, so a large form scrolls
  // instead of being squeezed.
  box_->setWidgetResizable(false);
  content_ = new QWidget;
  content_->setObjectName("FormPanel");
  box_->setWidget(content_);
  layout->addWidget(box_);

  auto* panel = new QWidget(this);
  panel->setObjectName("Panel");
  auto* right = new QVBoxLayout(panel);
  right->setContentsMargins(0, 0, 0, 0);
  right->setSpacing(0);
  errorsMemo_ = new QPlainTextEdit(panel);
  errorsMemo_->setObjectName("ErrorsMemo");
  errorsMemo_->setReadOnly(true);
  errorsMemo_->setFixedHeight(150);
  errorsMemo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  errorsMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QPalette yellow = errorsMemo_->palette();
  yellow.setColor(QPalette::Base, Qt::yellow);
  errorsMemo_->setPalette(yellow);
  errorsMemo_->hide();
  helpMemo_ = new QPlainTextEdit(panel);
  helpMemo_->setObjectName("HelpMemo");
  helpMemo_->setReadOnly(true);
  helpMemo_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
  helpMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  helpMemo_->hide();
  right->addWidget(errorsMemo_);
  // The help memo takes the panel's spare height below the fixed 150-pixel error memo, and the
  // panel takes the width the fixed-width box leaves.
  right->addWidget(helpMemo_, 1);
  right->addStretch(0);
  layout->addWidget(panel, 1);
}

// The form editor goes first, while the record and form it was built over are still alive; after a
// release during a run this is where it is freed.
edit_sheet::~edit_sheet() { editor_.reset(); }

// The form's right edge is the content width; with no form it is 0.
int edit_sheet::formWidth() const {
  const forms::my_formular* form = form_.get();
  return form ? form->right() : 0;
}

// The scroll box is as wide as the form, plus its own scroll bar so nothing is covered; a form
// with far-off edges is held to a few screens and scrolls instead.
int edit_sheet::boxWidth() const {
  constexpr int kMaxFormWidth = 8192;
  // With a form reaching x = 1000 and a scroll bar hint of 17, the box is 1017 wide; a form
  // reaching 20000 gives 8192 + 17.
  return std::min(formWidth(), kMaxFormWidth) + box_->verticalScrollBar()->sizeHint().width();
}

// Builds a fresh form editor over the content panel and the record, with tcp_action as its event
// callback and this sheet as its data, then lays the form out from the origin.
void edit_sheet::initialize(bool focusFirst) {
  const forms::my_formular* form = form_.get();
  box_->setFixedWidth(boxWidth());
  content_->resize(formWidth(), form ? form->bottom() : 0);
  editor_ = std::make_unique<forms::my_editor>(content_, record_.get(), &edit_sheet::tcp_action,
                                               this);
  if (form) {
    // build needs the form as non-const, so the shared form is taken again without the const view.
    forms::my_formular* built = form_.get();
    built->build(editor_.get(), 0, 0, "");
  }
  if (focusFirst) editor_->focus_first();
}

void edit_sheet::repainteditor() {
  // During a script run the editor whose callback is running must not be freed, so a rescale skips
  // such a sheet.
  if (busy_ > 0 || !editor_) return;
  box_->setFixedWidth(boxWidth());
  // Typed values go into the record first, because the new editor is built from the record and
  // would otherwise lose them.
  editor_->commit();
  content_->hide();
  editor_.reset();
  initialize(false);
  content_->show();
}

void edit_sheet::display_errors() {
  // With no errors the memo hides; otherwise it shows the lines error_lines makes, scrolled to the
  // first one.
  if (record_->errors.empty()) {
    errorsMemo_->hide();
    return;
  }
  errorsMemo_->clear();
  QStringList lines;
  for (const std::string& line : error_lines(*record_)) lines << toQt(line);
  errorsMemo_->setPlainText(lines.join('\n'));
  errorsMemo_->moveCursor(QTextCursor::Start);
  errorsMemo_->show();
}

void edit_sheet::display_help(const std::vector<std::string>& lines) {
  helpMemo_->clear();
  // An empty help text hides the memo instead of showing it blank.
  if (lines.empty()) {
    helpMemo_->hide();
    return;
  }
  QStringList text;
  for (const std::string& line : lines) text << toQt(line);
  helpMemo_->setPlainText(text.join('\n'));
  helpMemo_->moveCursor(QTextCursor::Start);
  helpMemo_->show();
}

std::vector<std::string> edit_sheet::run(int event, const std::string& name) {
  const forms::action_list* actions = actions_.get();
  // A form without an action file runs nothing, and the caller gets no lines to apply.
  if (!actions) return {};
  // busy_ counts the runs in progress, including nested ones; commit, release and repainteditor
  // leave the editor alone while it is above 0.
  ++busy_;
  // The scripts look things up in the catalogue the editor edits.
  Catalogue* catalogue = owner_->catalogue();
  // The scripts get the sheet's key and record, the owner's host_command for their calls out, info
  // boxes for their messages, and the event kind and field name.
  std::vector<std::string> lines = forms::run_actions(
      *actions, key_, record_.get(),
      [owner = owner_](const std::string& command) { return owner->host_command(command); },
      [](const std::string& message) { session::ShowInfo(message); }, event, name,
      catalogue ? catalogue->Scripts() : nullptr);
  --busy_;
  return lines;
}

void edit_sheet::apply(const std::vector<std::string>& lines) {
  // A refreshed field takes the focus back only when this run also filed an error for it (a
  // script keeping the user in a field it rejects); otherwise it stays where the user sent it.
  std::vector<std::string> rejected;
  // Lines that CutAt splits with a non-empty first part are the error lines; their second parts
  // are what the focus rule tests with ErrorConcerns against each refreshed field's name.
  for (const std::string& line : lines)
    if (const auto cut = session::CutAt(line); cut && !cut->first.empty())  // "name|message"
      rejected.push_back(cut->second);
  forms::RefreshFocusScope focus([rejected](const std::string& name) {
    return std::any_of(rejected.begin(), rejected.end(),
                       [&](const std::string& fields) { return session::ErrorConcerns(fields, name); });
  });
  // apply_output_lines writes the values into the record, refreshes each named field while an
  // editor exists, and sends command lines back through command, which may nest.
  apply_output_lines(
      lines, *record_,
      [this](const std::string& name) {
        if (editor_) editor_->refresh(name);
      },
      [this](const std::string& text) { command(text); });
}

void edit_sheet::command(const std::string& text) {
  // Output may send commands back into the HELP actions; a chain that never ends stops here.
  if (commandDepth_ >= kMaxCommandDepth) {
    if (!depthReported_) {
      depthReported_ = true;
      session::ShowError("Zbyt głęboko zagnieżdżone polecenia formularza: "_cp + text);
    }
    return;
  }
  ++commandDepth_;
  apply(run(forms::EV_HELP, text));
  --commandDepth_;
  // The errors are shown once, after the outermost command, instead of after every nested one.
  if (commandDepth_ == 0) {
    depthReported_ = false;
    display_errors();
  }
}

void edit_sheet::commit() {
  // No editor, or a script run in progress, leaves the typed values where they are.
  if (editor_ && busy_ == 0) editor_->commit();
}

void edit_sheet::release() {
  if (busy_ == 0) editor_.reset();  // otherwise the destructor frees it, after the run
}

// Static entry point for the form engine; data is the sheet given in initialize. Only created
// returns lines, the EV_SHOW run's output, which the engine uses itself. Enter remembers the field
// for help and function keys. Change and leave run and apply EV_CHANGE or EV_EXIT and then show
// the errors.
std::optional<forms::StringList> edit_sheet::tcp_action(void* data, unsigned char action,
                                                        my_record*, const std::string& name) {
  auto* sheet = static_cast<edit_sheet*>(data);
  switch (action) {
    case forms::form_action::created:
      return sheet->run(forms::EV_SHOW, name);
    case forms::form_action::enter:
      sheet->currentField_ = name;
      return std::nullopt;
    case forms::form_action::change:
    case forms::form_action::leave:
      sheet->apply(sheet->run(action == forms::form_action::change ? forms::EV_CHANGE
                                                                    : forms::EV_EXIT,
                              name));
      sheet->display_errors();
      return std::nullopt;
    case forms::form_action::command:
      sheet->command(name);
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// --- RecordNewItem ---

RecordNewItem::RecordNewItem(const EditForm& form, TOknoEdycji& editor, QObject* parent)
    : QAction(toQt(form.caption), parent), formName_(form.name) {
  setObjectName("RecordNewItem");
  // The form name is copied and the editor is held by reference; the item is a child of one of the
  // editor's menus and so goes before it.
  connect(this, &QAction::triggered, this,
          [name = formName_, &editor] { editor.new_record_of_form(name, nullptr); });
}

// --- TOknoEdycji ---


TOknoEdycji::TOknoEdycji(HostCommandRoutine hostCommand)
    : QMainWindow(nullptr), hostCommand_(std::move(hostCommand)) {
  setObjectName("Tokno_edycji");
  setWindowTitle("Otwarte rekordy");
  resize(900, 600);
  pages_ = new QTabWidget(this);
  pages_->setObjectName("PageControl1");
  pages_->setTabPosition(QTabWidget::South);
  pages_->setUsesScrollButtons(true);
  setCentralWidget(pages_);
  newRecordPopup_ = new QMenu(this);
  newRecordPopup_->setObjectName("NewRecordMenu");
  scaleMenu_ = new QMenu(this);
  scaleMenu_->setObjectName("ScaleMenu");
  buildMenus();
  // Key preview: the window sees its keys before its controls, and before the program's rule
  // for Alt+characters, which was installed at start (so is asked after this filter).
  qApp->installEventFilter(this);
}

void TOknoEdycji::buildMenus() {
  QStyle* st = style();
  auto* bar = new QToolBar(this);
  bar->setObjectName("ToolBar1");
  bar->setMovable(false);
  addToolBar(bar);
  // Every button and menu item runs its command through form_guarded; tool buttons take no focus,
  // so a click leaves the focus in the form's field.
  auto button = [&](const char* name, const std::string& hint, QStyle::StandardPixmap icon,
                    std::function<void()> fn) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setIcon(st->standardIcon(icon));
    b->setToolTip(toQt(hint));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QToolButton::clicked, this, [fn] { forms::form_guarded(fn); });
    bar->addWidget(b);
    return b;
  };
  button("ZamknijButton", "Zamknij rekord", QStyle::SP_DialogCloseButton, [this] { close_record(); });
  button("ZapiszButton", "Zapisz rekord", QStyle::SP_DialogSaveButton, [this] { save_record(); });
  button("ZapiszWszystkieButton", "Zapisz wszystkie rekordy", QStyle::SP_DriveFDIcon,
         [this] { save_all(); });
  button("UsunButton", "Usuń rekord"_cp, QStyle::SP_TrashIcon, [this] { delete_record(); });
  button("ZweryfikujButton", "Zweryfikuj rekord", QStyle::SP_DialogApplyButton,
         [this] { check_record(); });
  addButton_ = button("DodajButton", "Dodaj nowy rekord", QStyle::SP_FileIcon, [this] {
    // addButton_ is read when the button is clicked, after button has returned and the assignment
    // is made.
    newRecordPopup_->popup(addButton_->mapToGlobal(QPoint(10, 10)));
  });
  scaleButton_ = button("SkalaButton", "Zmień skalę formularza"_cp, QStyle::SP_FileDialogDetailedView,
                        [this] { scaleMenu_->popup(scaleButton_->mapToGlobal(QPoint(10, 10))); });

  // The captions carry their mnemonics, so that Alt and a letter opens a menu instead of reaching
  // the field that has the focus (Alt+T is the list of changed fields).
  QMenu* rekord = menuBar()->addMenu("&Rekord");
  rekord->setObjectName("RekordMenu");
  auto item = [this](QMenu* menu, const std::string& caption, std::function<void()> fn) {
    QAction* a = menu->addAction(toQt(caption));
    if (fn) connect(a, &QAction::triggered, this, [fn] { forms::form_guarded(fn); });
    return a;
  };
  item(rekord, "&Zamknij", [this] { close_record(); });
  item(rekord, "Za&pisz ", [this] { save_record(); });
  addMenu_ = rekord->addMenu("&Dodaj ");
  addMenu_->setObjectName("DodajMenu");
  item(rekord, "&Usuń"_cp, [this] { delete_record(); });
  // An empty function connects nothing, so this item has no handler.
  item(rekord, "&Otwórz"_cp, {});
  QMenu* settings = menuBar()->addMenu("&Ustawienia");
  settings->setObjectName("UstawieniaMenu");
  item(settings, "&Znaki diakrytyczne",
       [] { forms::TOknoDiakrytyczne::instance().toggle(); });
  QAction* help = menuBar()->addAction("&Pomocy");
  help->setObjectName("PomocyAction");
  connect(help, &QAction::triggered, this, [this] { forms::form_guarded([this] { field_help(); }); });

  // Each scale entry sets its own scale for every open sheet.
  for (const ScaleEntry& e : scale_entries()) {
    QAction* a = scaleMenu_->addAction(e.caption);
    const double scale = e.scale;
    connect(a, &QAction::triggered, this,
            [this, scale] { forms::form_guarded([this, scale] { set_scale(scale); }); });
  }
}

void TOknoEdycji::rebuildNewRecordMenus() {
  // Both new-record menus are emptied; old actions are deleted at the next event-loop pass. Each
  // then gets one item per form in the table, so an empty table leaves both menus empty.
  for (QMenu* menu : {newRecordPopup_, addMenu_}) {
    for (QAction* a : menu->actions()) {
      menu->removeAction(a);
      a->deleteLater();
    }
    for (const EditForm& form : forms_.forms()) menu->addAction(new RecordNewItem(form, *this, menu));
  }
}

int TOknoEdycji::count() const { return pages_->count(); }

edit_sheet* TOknoEdycji::sheet(int index) const {
  // Tabs are added only by open_sheet, so each page is an edit_sheet.
  return qobject_cast<edit_sheet*>(pages_->widget(index));
}

edit_sheet* TOknoEdycji::active() const { return qobject_cast<edit_sheet*>(pages_->currentWidget()); }

void TOknoEdycji::makeActive(edit_sheet* sheet) {
  // The sheet takes the focus as well, so that keys go to the tab being asked about.
  pages_->setCurrentWidget(sheet);
  sheet->setFocus();
}

// Brings the window forward, adds and selects the tab, then builds the form with the focus on its
// first field and shows any errors the record already holds.
edit_sheet* TOknoEdycji::open_sheet(const EditForm& form, std::unique_ptr<my_record> record,
                                    const std::string& key, const std::string& openingKey) {
  auto* sheet = new edit_sheet(this, form, std::move(record), key, openingKey);
  showNormal();
  raise();
  activateWindow();
  const int index = pages_->addTab(sheet, tabText(sheet->caption()));
  pages_->setCurrentIndex(index);
  sheet->initialize(true);
  sheet->display_errors();
  return sheet;
}

void TOknoEdycji::open_record_of_form(const std::string& formName, const std::string& identifier) {
  // find needs the exact name, so a form the table lacks, or no editing client, opens nothing and
  // shows nothing.
  const EditForm* form = forms_.find(formName);
  TEdycja* edycja = EditClient();
  if (!form || !edycja) return;
  Hourglass wait;
  // ErrorsOnce is made before the request, so showRequestFailure can tell whether the connection
  // broke during it.
  ErrorsOnce once(edycja->Client());
  std::unique_ptr<my_record> record = edycja->edit_request_open(identifier);
  // The hourglass goes before any message box can appear.
  wait.release();
  if (!record) {
    showRequestFailure(once, *edycja);
    return;
  }
  // An existing record's key and opening key are both its identifier; recentlyOpened_ moves it to
  // its end.
  record->identifier = identifier;
  open_sheet(*form, std::move(record), identifier, identifier);
  move_to_end(recentlyOpened_, identifier);
}

void TOknoEdycji::new_record_of_form(const std::string& formName, const my_record* given) {
  const EditForm* form = forms_.find(formName);
  TEdycja* edycja = EditClient();
  if (!form || !edycja) return;
  Hourglass wait;
  ErrorsOnce once(edycja->Client());
  std::unique_ptr<my_record> record = edycja->edit_request_new(formName);
  wait.release();
  // A template the server refused would be an empty record that can never be stored.
  if (!record || !edycja->Answer(1).empty()) {
    showRequestFailure(once, *edycja);
    return;
  }
  // A given record's values are merged over the server's template.
  if (given) merge_record(*record, *given);
  // The form name is the key until save replaces it with the stored identifier; a new record has
  // an empty opening key.
  open_sheet(*form, std::move(record), formName, std::string());
}

void TOknoEdycji::import_record(const std::string& caption, const std::string& formText,
                                const my_record& given, const std::string& origin) {
  // A missing import form opens nothing here; check_import_form is the call that reports it.
  const EditForm* form = import_form(formText);
  if (!form) return;
  auto record = std::make_unique<my_record>();
  // The record starts empty with formText as its identifier, so only the given record's values
  // come into it.
  record->identifier = formText;
  merge_record(*record, given);
  // The origin is what imported_tab later matches, to find this tab again while it is unsaved.
  if (edit_sheet* sheet = open_sheet(*form, std::move(record), formText, caption)) sheet->setOrigin(origin);
}

void TOknoEdycji::show_tab(const std::string& openingKey) {
  // Only the first tab with that opening key comes forward; with none, nothing happens.
  for (int i = 0; i < count(); ++i) {
    if (sheet(i)->openingKey() != openingKey) continue;
    pages_->setCurrentWidget(sheet(i));
    showNormal();
    raise();
    activateWindow();
    return;
  }
}

std::string TOknoEdycji::imported_tab(const std::string& origin) const {
  // An empty origin never matches, and only unsaved tabs are searched, since a saved record has
  // left the editor.
  if (origin.empty()) return {};
  for (int i = 0; i < count(); ++i)
    if (sheet(i)->isNew() && sheet(i)->origin() == origin) return sheet(i)->openingKey();
  return {};
}

void TOknoEdycji::replace_field_value(const std::string& fieldName, const std::string& pattern,
                                      const std::string& value) {
  for (int i = 0; i < count(); ++i) {
    edit_sheet* s = sheet(i);
    // The pattern is matched with wildcards; literalPattern escapes them, so for example the value
    // "ZUVA #3" matches only itself.
    if (!session::WildMatch(s->record().GetValue(fieldName), pattern)) continue;
    s->record().SetValue(fieldName, value);
    if (s->editor()) s->editor()->refresh(fieldName);
  }
}

void TOknoEdycji::UstawPoleRekordu(const std::string& openingKey, const std::string& fieldName,
                                   const std::string& value) {
  // Every tab with exactly that opening key gets the value, and its field is redrawn if its editor
  // is built.
  for (int i = 0; i < count(); ++i) {
    edit_sheet* s = sheet(i);
    if (s->openingKey() != openingKey) continue;
    s->record().SetValue(fieldName, value);
    if (s->editor()) s->editor()->refresh(fieldName);
  }
}

void TOknoEdycji::show_open_records() {
  if (count() == 0) return;
  showNormal();
  raise();
  activateWindow();
}

void TOknoEdycji::load_forms(Catalogue& catalogue, const std::string& workingFolder,
                             RecordChanged changed, const ActionLoad& load) {
  // A switch of catalogue drops the old one's connections, so only the current catalogue's closing
  // clears catalogue_.
  if (catalogue_ != &catalogue) {
    if (catalogue_) disconnect(catalogue_, nullptr, this, nullptr);
    catalogue_ = &catalogue;
    // A catalogue that closes takes its editing client along: the editor lets go of it at once.
    connect(&catalogue, &Catalogue::closing, this, [this] { catalogue_ = nullptr; });
  }
  workingFolder_ = workingFolder;
  changed_ = std::move(changed);
  // The previous forms, the history lists and the linking program are cleared even when no client
  // is available; forms are then fetched only when there is one.
  forms_.clear();
  recentlyOpened_.clear();
  recentlySaved_.clear();
  linking_.reset();
  Hourglass wait;
  TEdycja* edycja = EditClient();
  if (edycja) forms_.assign(fetch_edit_forms(*edycja, workingFolder, {}, load));
  if (session::zuva_files* db = catalogue.Files()) {
    const std::string wersja = edycja ? edycja->Client().ServerInfo("wersja") : std::string();
    apply_form_settings(db->Kind(), wersja);
    // A Zuva1 database never gets a linking program, and neither does one without a "WIAZANIE"
    // program.
    if (db->Kind() != session::DatabaseKind::Zuva1)
      if (const session::zuva_programm* p = db->ProgramByCall("WIAZANIE")) linking_ = *p;
  }
  rebuildNewRecordMenus();
  // The hourglass goes before lockAgain, which may show a box.
  wait.release();
  // Tabs kept from a lost session (the same catalogue logged in again) lost their locks with it.
  lockAgain();
}

void TOknoEdycji::lockAgain() {
  TEdycja* edycja = EditClient();
  if (!edycja) return;
  std::string refused;
  for (int i = 0; i < count(); ++i) {
    edit_sheet* s = sheet(i);
    // A new record has no server copy to lock.
    if (s->isNew()) continue;
    std::unique_ptr<my_record> current;
    {
      Hourglass wait;
      current = edycja->edit_request_open(s->key());
    }
    // The tab's record, with what was typed into it, stays; the server's copy only took the lock.
    s->setLockRefusal(current ? std::string() : edycja->Answer(1));
    if (!current) refused += "\n" + s->caption() + ": " + s->lockRefusal();
  }
  if (!refused.empty())
    session::ShowError("Nie udało się ponownie zablokować rekordów, ich zmiany nie zostaną zapisane:"_cp + refused);
}

bool TOknoEdycji::end_edit_session() {
  // The session ends only with no tab open, so no open record is left without its client.
  if (count() > 0) {
    session::ShowError("Najpierw należy zamknąć otwarte rekordy!"_cp);
    return false;
  }
  forms_.clear();
  linking_.reset();
  rebuildNewRecordMenus();
  if (catalogue_) catalogue_->EndEditClient();
  catalogue_ = nullptr;
  return true;
}

// --- commands ---

int TOknoEdycji::askToSave(edit_sheet* sheet) {
  // Typed values are committed first, so Modified reflects them; an unmodified record gives ID_NO
  // without a question.
  sheet->commit();
  if (!sheet->record().Modified()) return session::ID_NO;
  return session::WarnYesNoCancel(sheet->caption() + " był poprawiany.\r\rCzy zapisać zmiany?"_cp);
}

bool TOknoEdycji::save(edit_sheet* sheet) {
  TEdycja* edycja = EditClient();
  if (!edycja) return false;
  sheet->commit();
  if (!sheet->lockRefusal().empty()) {
    // Not locked by this session: the record may be someone else's work by now. Refused as the
    // server refuses a save, so the tab and what was typed stay.
    sheet->record().errors.clear();
    // The refusal is added as an error under "*", so the tab shows why the save was refused.
    sheet->record().AddError(sheet->lockRefusal(), "*");
    sheet->display_errors();
    session::ShowError(sheet->lockRefusal());
    return false;
  }
  Hourglass wait;
  // key is passed by reference and comes back as the stored identifier; a new record's form-name
  // key becomes its real one.
  std::string key = sheet->key();
  ErrorsOnce once(edycja->Client());
  edycja->edit_request_save(key, sheet->record());
  // Any error the server sets on the record is a refusal, so the tab stays open with its errors
  // shown.
  if (!sheet->record().errors.empty()) {
    wait.release();
    sheet->display_errors();
    showRequestFailure(once, *edycja);
    return false;
  }
  sheet->setKey(key);
  sheet->record().identifier = key;
  // changed_ gets the opening key and the saved key; for an imported record that is its import
  // caption and its new identifier.
  if (changed_) changed_(sheet->openingKey(), key);
  wait.release();
  move_to_end(recentlySaved_, key);
  session::ShowInfo("Rekord został zapisany.\n\r"_cp + key);
  // A saved record's tab closes; a refused one stays.
  closeSheet(sheet);
  return true;
}

void TOknoEdycji::releaseLock(edit_sheet* sheet) {
  // A new record and one whose lock was refused hold no lock to release.
  if (sheet->isNew() || !sheet->lockRefusal().empty()) return;
  if (TEdycja* edycja = EditClient()) edycja->edit_request_close(sheet->key(), platform::showPlainMessage);
}

void TOknoEdycji::closeSheet(edit_sheet* sheet) {
  // The editor is released before the tab is removed; deleteLater frees the sheet at the next
  // event-loop pass, and the window hides with its last tab.
  sheet->hide();
  sheet->release();
  pages_->removeTab(pages_->indexOf(sheet));
  sheet->deleteLater();
  if (count() == 0) hide();
}

void TOknoEdycji::dropSheet(edit_sheet* sheet) {
  // The opening key is copied before the sheet is scheduled for deletion; closedUnsaved_ is told
  // of it afterwards.
  const std::string openingKey = sheet->openingKey();
  releaseLock(sheet);
  closeSheet(sheet);
  if (closedUnsaved_) closedUnsaved_(openingKey);
}

void TOknoEdycji::close_record() {
  edit_sheet* sheet = active();
  if (!sheet) return;
  makeActive(sheet);
  // Cancel keeps the tab; Yes closes it only when the save succeeds.
  switch (askToSave(sheet)) {
    case session::ID_YES:
      save(sheet);
      break;
    case session::ID_NO:
      dropSheet(sheet);
      break;
    default:
      break;
  }
}

void TOknoEdycji::save_record() {
  if (edit_sheet* sheet = active()) save(sheet);
}

void TOknoEdycji::save_all() {
  // Always the first tab is saved. With three tabs and the second refused: the first is saved (3
  // to 2), the new first is refused, the count stays at 2, and the loop stops.
  while (count() > 0) {
    edit_sheet* first = sheet(0);
    makeActive(first);
    const int before = count();
    save(first);
    if (count() >= before) break;  // refused: the user sees why on that tab
  }
  if (count() > 0) pages_->setCurrentIndex(0);
}

void TOknoEdycji::delete_record() {
  edit_sheet* sheet = active();
  if (!sheet) return;
  makeActive(sheet);
  // An unsaved record is only dropped; the server is not asked.
  if (sheet->isNew()) {
    dropSheet(sheet);
    return;
  }
  if (session::AskYesNoDefault("Nastąpi bezpowrotne usunięcie rekordu.\r\rCzy jesteś pewien?"_cp,
                               session::ID_NO) != session::ID_YES)
    return;
  TEdycja* edycja = EditClient();
  if (!edycja) return;
  Hourglass wait;
  const std::string key = sheet->key();
  ErrorsOnce once(edycja->Client());
  if (!edycja->edit_request_delete(key)) {
    wait.release();
    showRequestFailure(once, *edycja);
    return;
  }
  // changed_ gets the deleted key and an empty new identifier.
  if (changed_) changed_(key, std::string());
  wait.release();
  session::ShowInfo("Rekord został usunięty"_cp);
  closeSheet(sheet);
}

void TOknoEdycji::check_record() {
  edit_sheet* sheet = active();
  TEdycja* edycja = EditClient();
  if (!sheet || !edycja) return;
  sheet->commit();
  Hourglass wait;
  ErrorsOnce once(edycja->Client());
  edycja->edit_request_check(sheet->key(), sheet->record());
  wait.release();
  // Field errors are shown whatever the outcome; the error box is for a failure that set none.
  sheet->display_errors();
  // A refusal that names no field must not pass for a valid record.
  const bool passed = edycja->AnswerCount() > 0 && edycja->Answer(1).empty();
  if (!passed && sheet->record().errors.empty()) showRequestFailure(once, *edycja);
}

void TOknoEdycji::field_help() {
  edit_sheet* sheet = active();
  TEdycja* edycja = EditClient();
  if (!sheet || !edycja) return;
  Hourglass wait;
  const std::vector<std::string> lines =
      edycja->edit_request_help(sheet->key().substr(0, 1), sheet->currentField());
  wait.release();
  sheet->display_help(lines);
}

void TOknoEdycji::set_scale(double scale) {
  // The scale is global; each sheet is rebuilt with it, apart from one in a script run, which
  // skips it.
  forms::form_settings().scale = scale;
  for (int i = 0; i < count(); ++i) sheet(i)->repainteditor();
}

bool TOknoEdycji::handle_key(int key, Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier;
  const bool alt = modifiers & Qt::AltModifier;
  // For example Ctrl+F5 gives n = 5 with ctrl set. Alt without Ctrl is passed on, a plain F1 is
  // field help, and every other F key (Ctrl+F1 too) becomes the command function_key_command
  // builds for the current field.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
    const int n = key - Qt::Key_F1 + 1;
    if (!ctrl && alt) return false;
    if (!ctrl && n == 1) {
      field_help();
      return true;
    }
    edit_sheet* sheet = active();
    if (!sheet) return false;
    sheet->command(function_key_command(n, ctrl, sheet->currentField()));
    return true;
  }
  // Alt+T without Ctrl shows the list of changed fields.
  if (key == Qt::Key_T && alt && !ctrl) {
    edit_sheet* sheet = active();
    if (!sheet) return false;
    platform::showPlainMessage(changed_fields_note(sheet->record()));
    return true;
  }
  return false;
}

bool TOknoEdycji::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses to widgets of this window are looked at; the rest are passed on untouched.
  if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
  auto* widget = static_cast<QWidget*>(watched);
  if (widget->window() != this) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  bool handled = false;
  forms::form_guarded([&] { handled = handle_key(key->key(), key->modifiers()); });
  // An Alt+character this window does not take goes on to the program's rule, which keeps it out
  // of the field (platform/alt_characters.h).
  return handled;
}

std::string TOknoEdycji::host_command(const std::string& command) {
  // With no routine given, every host command answers with empty text.
  return hostCommand_ ? hostCommand_(*this, command) : std::string();
}

void TOknoEdycji::closeEvent(QCloseEvent* event) {
  // The window is shown so that the questions about its tabs can be seen.
  if (count() > 0) show();
  while (count() > 0) {
    edit_sheet* first = sheet(0);
    makeActive(first);
    const int answer = askToSave(first);
    if (answer == session::ID_YES) {
      if (!first->record().errors.empty()) {
        pages_->setCurrentWidget(first);
        showMaximized();
        session::ShowError("Przed zapisaniem należy poprawić błędy"_cp);
        break;
      }
      save(first);  // refused: the tab stays first and the question comes again
    } else if (answer == session::ID_NO) {
      dropSheet(first);
    } else {
      pages_->setCurrentWidget(first);
      break;
    }
  }
  // The close goes ahead only when every tab has been saved or dropped.
  if (count() == 0) event->accept();
  else event->ignore();
}

// --- entry calls ---

bool TOknoEdycji::check_import_form(const std::string& formText) const {
  if (import_form(formText)) return true;
  // The message names only the form text's first character.
  session::ShowError("Brak formularza edycji \"" + formText.substr(0, 1) + "\"");
  return false;
}

std::string import_caption(int tabCount, const std::vector<std::string>& inUse) {
  const std::set<std::string> used(inUse.begin(), inUse.end());
  // The search starts at the tab count + 1 and skips any caption in use: with 2 tabs and prefix +
  // "3" taken it returns prefix + "4". A finite set always leaves a free number.
  for (long long n = static_cast<long long>(tabCount) + 1;; ++n) {
    std::string caption = kImportCaptionPrefix + std::to_string(n);
    if (!used.count(caption)) return caption;
  }
}

std::string TOknoEdycji::import_caption() const {
  std::vector<std::string> inUse;
  // The DOK_IDO values are collected too, so a caption that an open child still names as its
  // parent is not reused after the parent's tab has closed.
  for (int i = 0; i < count(); ++i) {
    inUse.push_back(sheet(i)->openingKey());
    inUse.push_back(sheet(i)->record().GetValue("DOK_IDO"));
  }
  return windows::import_caption(count(), inUse);
}

}  // namespace windows
