/*
 * The links window turns widget events into LinksLogic calls and turns the logic's LinksView
 * callbacks back into widget updates. The constructor builds every widget and connects each signal
 * through a helper that ignores the event while the window has no session and sends any failure to
 * the error box. TreeChanged rebuilds the whole tree from the logic's roots and refills items_,
 * the node-to-item pairs that click handlers and ItemOf search. RecordChanged redraws the record
 * view, and NodeChanged replaces one node's picture. ShowLinks binds the window to a catalogue,
 * and that catalogue closing makes the logic forget its session and hides the window.
 */
#include "windows/links/links_window.h"
#include "platform/user_actions.h"
#include "windows/common/errors_once.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>

#include "forms/external_programs.h"
#include "forms/form_engine.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "forms/record_view.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/run_program.h"
#include "session/zuva_files.h"
#include "windows/common/record_view_width.h"
#include "windows/links/links_tree_widget.h"
#include "catalogue/link_commands.h"
#include "windows/common/server_picture.h"
#include "windows/common/editor_calls.h"
#include "windows/common/run_state.h"
#include "catalogue/access_states.h"
#include "windows/reports/labels.h"
#include "windows/reports/report_runner.h"
#include "catalogue/settings_loader.h"
#include "windows/reports/table_reports.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// Engine code run from a click: a failure goes to the error box and the window goes on.
void guarded(const std::function<void()>& fn) { forms::form_guarded(fn, session::ShowError); }

}  // namespace

// ---- menu entries ----

SortItem::SortItem(const std::string& name, QObject* parent)
    : QAction(platform::toQt(name), parent), sortName(name) {
  setObjectName("SortItem");
}

TMyItem::TMyItem(const std::string& caption, std::string cmd, QObject* parent)
    : QAction(platform::toQt(caption), parent), command(std::move(cmd)) {
  setObjectName("TMyItem");
}

// ---- the program's boxes, cursor, dialogs and windows ----

void LinksWindowView::ShowError(const std::string& text) { session::ShowError(text); }
void LinksWindowView::ShowMessage(const std::string& text) { platform::showPlainMessage(text); }
bool LinksWindowView::AskYesNo(const std::string& question) {
  return session::AskYesNo(question) == session::ID_YES;
}
// QApplication keeps override cursors on a stack, so each Busy(true) must be matched by one
// Busy(false) or the wait cursor stays.
void LinksWindowView::Busy(bool on) {
  if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
  else QApplication::restoreOverrideCursor();
}
std::string LinksWindowView::ReportParameters(const std::string& caption, const std::string& formText,
                                              const std::string& values) {
  // ZapiszParametry writes the form text into the working folder and returns the file's name, or
  // an empty name with the reason in failure.
  std::string failure;
  const std::string formFile = ZapiszParametry(formText, state_.Settings().workingFolder, &failure);
  if (formFile.empty()) {
    session::ShowError(failure);
    // LinksLogic::RunReport stops on an empty result, so a failed write ends the report quietly
    // once its error has been shown.
    return {};  // as cancelled: no report is asked for
  }
  std::string result;
  // The values the user confirms come back in result, starting from the values given.
  forms::TOknoParametrow::instance().run_file(caption, formFile, result, values);
  return result;
}
bool LinksWindowView::ProgramParameters(session::zuva_files& files, const std::string& caption,
                                        const std::string& folder, const std::string& formText,
                                        std::string& values, const std::string& actions) {
  // scripts is a local, so the script session it supplies lasts exactly as long as the
  // run_server_form call.
  forms::files_script_session scripts(files);
  return forms::run_server_form(caption, folder, formText, values, actions, scripts.WhileOpen(), state_.HostCommands());
}
void LinksWindowView::ShowServerPicture(session::TZuvaClient& client, const std::string& pictureId) {
  windows::ShowServerPicture(client, pictureId, state_.Settings().workingFolder);
}
void LinksWindowView::ShowAttachment(const std::string& file, bool picture) {
  if (picture)
    forms::show_jpeg_file(file);
  else
    forms::open_with_program(state_.FilePrograms(), file);
}
void LinksWindowView::StartProgram(const std::string& program, const std::string& folder) {
  // The show mode programs of "@" commands are started with.
  constexpr int kShowMode = 5;
  // The program folder is quoted before it is passed, so a folder containing blanks stays one
  // argument.
  session::RunProgram(program, forms::quote_argument(state_.Settings().programFolder), folder, kShowMode);
}
void LinksWindowView::ShowReport(const std::string& title, const std::string& reportFile) {
  // The preview is the one belonging to the run state the view was made with.
  PokazPlikZestawienia(state_, title, reportFile);
}
void LinksWindowView::ReportFailed(session::TZuvaClient& client) { ReportRequestFailed(client); }
void LinksWindowView::AddLabel(const std::string& code, const std::string& text) {
  windows::AddLabel(state_, code, text);
}

// ---- the window ----

namespace {

// Creates a button, names it and adds it to layout; a tooltip is set only when hint is not empty.
QPushButton* button(QWidget* parent, QLayout* layout, const char* name, const std::string& text,
                    const std::string& hint = {}) {
  auto* b = new QPushButton(platform::toQt(text), parent);
  b->setObjectName(name);
  if (!hint.empty()) b->setToolTip(platform::toQt(hint));
  layout->addWidget(b);
  return b;
}

// The file name is appended to programFolder with no separator added. A file that is missing or
// unreadable gives an empty icon rather than an error.
QIcon nodeIcon(const std::string& programFolder, const char* file) {
  const QPixmap pixmap(platform::toQt(programFolder) + QString::fromLatin1(file));
  return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace


// logic_ is declared after state_, editor_ and readerAction_, so it is constructed last; the cast
// hands it this window's LinksView base.
TOknoPowiazan::TOknoPowiazan(RunState& state, EditorCalls& editor, ReaderAction readerAction)
    : QMainWindow(nullptr),
      LinksWindowView(state),
      state_(state),
      editor_(editor),
      readerAction_(std::move(readerAction)),
      logic_(static_cast<LinksView&>(*this), editor) {
  setObjectName("TOknoPowiazan");
  setWindowTitle(platform::toQt("Schemat powiązań"_cp));
  resize(640, 600);

  auto* centre = new QWidget(this);
  auto* column = new QVBoxLayout(centre);
  auto* top = new QHBoxLayout;
  Edit1 = new QLineEdit(centre);
  Edit1->setObjectName("Edit1");
  top->addWidget(Edit1);
  IdzButton = button(centre, top, "IdzButton", "Idź do"_cp, "Wyszukaj podany rekord");
  Edit2 = new QLineEdit(centre);
  Edit2->setObjectName("Edit2");
  top->addWidget(Edit2);
  SzukajButton = button(centre, top, "SzukajButton", "Wyszukaj", "Wyszukaj tekst w powiązaniach"_cp);
  column->addLayout(top);

  ToolPanel = new QWidget(centre);
  ToolPanel->setObjectName("ToolPanel");
  auto* tools = new QHBoxLayout(ToolPanel);
  tools->setContentsMargins(0, 0, 0, 0);
  OtworzButton = button(ToolPanel, tools, "OtworzButton", "Otwórz rekord"_cp);
  UsunButton = button(ToolPanel, tools, "UsunButton", "Usuń rekord"_cp);
  PokazButton = button(ToolPanel, tools, "PokazButton", "Pokaż otwarte rekordy"_cp);
  DodajButton = button(ToolPanel, tools, "DodajButton", "Dodaj rekord");
  tools->addStretch(1);
  column->addWidget(ToolPanel);

  TreeView1 = new QTreeWidget(centre);
  TreeView1->setObjectName("TreeView1");
  TreeView1->setHeaderHidden(true);
  // The filter sits on the viewport because that is the widget that receives the tree's mouse
  // events; eventFilter turns right-button releases there into the popup.
  TreeView1->viewport()->installEventFilter(this);
  column->addWidget(TreeView1, 1);
  ScrollBox1 = new QScrollArea(centre);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setWidgetResizable(false);
  // RecordViewWidth calls drawRecord back whenever the scroll area's width changes.
  recordWidth_ = new RecordViewWidth(ScrollBox1, [this] { drawRecord(); });
  column->addWidget(ScrollBox1);
  setCentralWidget(centre);

  RekordMenu = menuBar()->addMenu(platform::toQt("&Rekord"));
  RekordMenu->setObjectName("RekordMenu");
  Otworz1 = RekordMenu->addAction(platform::toQt("&Otwórz"_cp));
  Otworz1->setObjectName("Otworz1");
  Dodaj1 = RekordMenu->addAction("&Dodaj");
  Dodaj1->setObjectName("Dodaj1");
  Usun1 = RekordMenu->addAction(platform::toQt("&Usuń"_cp));
  Usun1->setObjectName("Usun1");
  StrukturaMenu = menuBar()->addMenu("&Struktura");
  StrukturaMenu->setObjectName("StrukturaMenu");
  DodajPowiazania1 = StrukturaMenu->addAction(platform::toQt("Dodaj powiązania"_cp));
  DodajPowiazania1->setObjectName("DodajPowiazania1");
  UsunZPowiazan1 = StrukturaMenu->addAction(platform::toQt("Usuń z powiązań"_cp));
  UsunZPowiazan1->setObjectName("UsunZPowiazan1");
  SortujMenu = StrukturaMenu->addMenu(platform::toQt("Sortuj składniki"_cp));
  SortujMenu->setObjectName("SortujMenu");
  OperacjaMenu = menuBar()->addMenu("Operacja");
  OperacjaMenu->setObjectName("OperacjaMenu");
  // Stays empty until each right click refills it in popupAt.
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName("PopupMenu1");

  // Every handler connected through this helper does nothing once the session has been forgotten,
  // and an exception from the logic is shown in the error box instead of escaping into Qt's event
  // loop.
  auto on = [this](auto* sender, auto signal, std::function<void()> fn) {
    connect(sender, signal, this, [this, fn] {
      if (SessionAlive()) guarded(fn);
    });
  };
  // The logic reads its own identifier field, not Edit1, so text typed by the user is copied in
  // before GoTo and OpenRecord run.
  on(IdzButton, &QPushButton::clicked, [this] {
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.GoTo();
  });
  on(SzukajButton, &QPushButton::clicked, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  on(Edit2, &QLineEdit::returnPressed, [this] { logic_.Search(platform::fromQt(Edit2->text())); });
  auto open = [this] {
    logic_.IdentifierField() = platform::fromQt(Edit1->text());
    logic_.OpenRecord();
  };
  on(OtworzButton, &QPushButton::clicked, open);
  on(Otworz1, &QAction::triggered, open);
  on(UsunButton, &QPushButton::clicked, [this] { logic_.DeleteRecord(); });
  on(Usun1, &QAction::triggered, [this] { logic_.DeleteRecord(); });
  on(DodajButton, &QPushButton::clicked, [this] { logic_.AddRecord(); });
  on(Dodaj1, &QAction::triggered, [this] { logic_.AddRecord(); });
  on(PokazButton, &QPushButton::clicked, [this] { logic_.ShowOpenRecords(); });
  on(DodajPowiazania1, &QAction::triggered, [this] { logic_.AddLinks(); });
  on(UsunZPowiazan1, &QAction::triggered, [this] { logic_.RemoveFromLinks(); });
  // The item is mapped back to its node by a linear scan of items_; the const_cast is needed
  // because items_ stores const pointers while the logic changes the node.
  connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (SessionAlive()) guarded([&] {
      for (auto& [node, it] : items_)
        if (it == item) logic_.Click(const_cast<LinkNode*>(node));
    });
  });
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (SessionAlive()) guarded([&] {
      for (auto& [node, it] : items_)
        if (it == item) {
          // Stops at the first match; each node has exactly one item, since ShowLinkNodes makes
          // one per node.
          logic_.DoubleClick(const_cast<LinkNode*>(node));
          return;
        }
    });
  });
  // The Operacja entry's visibility is recomputed each time the menu is about to show.
  connect(OperacjaMenu, &QMenu::aboutToShow, this, [this] { updateOperationMenu(); });
  // Search-only access hides the tool panel and the Rekord and Struktura menus until SetAccess is
  // called with a logged-in state.
  SetAccess(kSearchOnly);
}

// The picture file is loaded again from the program folder here; syncTree's cached pair is not
// used.
void TOknoPowiazan::NodeChanged(LinkNode* node) {
  if (QTreeWidgetItem* item = ItemOf(node))
    item->setIcon(0, nodeIcon(state_.Settings().programFolder,
                              node->picture == kPictureOutside ? "pow-pust.bmp" : "pow-kole.bmp"));
}

// Linear search; returns null for a null node or a node not shown in the current tree.
QTreeWidgetItem* TOknoPowiazan::ItemOf(const LinkNode* node) const {
  for (const auto& [n, item] : items_)
    if (n == node) return item;
  return nullptr;
}

// The widget and items_ are cleared together because clear() deletes the items, and a pointer left
// behind in items_ would point at a deleted item.
void TOknoPowiazan::syncTree() {
  syncing_ = true;
  TreeView1->clear();
  items_.clear();
  // Loaded from the program's folder when a tree is first built (again while they are missing).
  static QIcon pictures[2];
  if (pictures[0].isNull()) pictures[0] = nodeIcon(state_.Settings().programFolder, "pow-kole.bmp");
  if (pictures[1].isNull()) pictures[1] = nodeIcon(state_.Settings().programFolder, "pow-pust.bmp");
  // ShowLinkNodes appends to items_, which is empty at this point.
  ShowLinkNodes(TreeView1, logic_.Roots(), pictures, items_);
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) {
    TreeView1->setCurrentItem(item);
    TreeView1->scrollToItem(item);
  }
  // Tree changes in the logic come with a new identifier (BuildTree, Search), so the identifier
  // field is refreshed with the tree.
  syncIdentifier();
  syncing_ = false;
}

void TOknoPowiazan::syncIdentifier() { Edit1->setText(platform::toQt(logic_.IdentifierField())); }

void TOknoPowiazan::syncRecord() {
  // The record view is redrawn through recordWidth_ so that it is drawn at the view's current
  // width.
  syncIdentifier();
  recordWidth_->draw();
}

void TOknoPowiazan::drawRecord() {
  const std::vector<std::string> lines = logic_.Lines();
  // Clicks in the record view arrive as link command text and are passed on to logic_.link_action.
  forms::render_view(&lines, ScrollBox1, [this](const std::string& action) {
    // The view may be drawn again by the command; it runs after the click has been handled.
    QMetaObject::invokeMethod(
        this, [this, action] {
          // The click's own action: its failure said once, as any action of the user's.
          platform::UserAction userAction;
          if (SessionAlive()) guarded([&] { logic_.link_action(action); });
        },
        Qt::QueuedConnection);
  });
}

// Without a files session on the catalogue nothing happens: no message, and the window is not
// shown.
void TOknoPowiazan::ShowLinks(Catalogue& catalogue, const std::string& recordNumber, const std::string& kind) {
  if (!catalogue.Files()) return;
  session::zuva_files& files = *catalogue.Files();
  logic_.SetSession(&files);
  logic_.SetWorkingFolder(state_.Settings().workingFolder);
  // The window holds the catalogue of that session until it closes, then lets go of it at once.
  if (&catalogue != catalogue_) {
    // All earlier connections from the old catalogue to this window are dropped, so a closing
    // signal from a catalogue no longer shown cannot clear the new one.
    if (catalogue_) disconnect(catalogue_, nullptr, this, nullptr);
    catalogue_ = &catalogue;
    connect(catalogue_, &Catalogue::closing, this, [this] {
      catalogue_ = nullptr;
      logic_.Forget();
      hide();
    });
  }
  // classic() now reads the new session, so menu visibility is recomputed for the current access
  // state.
  SetAccess(access_);  // "&Struktura" follows the kind of the session's server
  // On a broken connection its text once, and the window does not open (an empty tree says nothing).
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  // Checked again after the call because building the tree talks to the server, and a connection
  // that breaks part way leaves the window closed.
  if (!logic_.ShowLinks(files, recordNumber, kind) || once.broken()) return;
  TreeView1->setFocus();
  // A host cell height of zero or less, or having no host, leaves the scroll area's height
  // unchanged.
  if (const int h = logic_.Host() ? logic_.Host()->LocalCellHeight() : 0; h > 0) ScrollBox1->setFixedHeight(h);
  setWindowTitle(platform::toQt(logic_.Caption()));
  show();
  raise();
  // The view was drawn before the window had its size: it is drawn again at its real width.
  if (QLayout* l = centralWidget()->layout()) l->activate();
  recordWidth_->follow();
  // Scrolled again because showing the window and activating the layout changed the tree's
  // geometry since syncTree scrolled.
  if (QTreeWidgetItem* item = ItemOf(logic_.Selected())) TreeView1->scrollToItem(item);
}

// True from ShowLinks setting the session until the catalogue's closing signal makes the logic
// Forget it.
bool TOknoPowiazan::SessionAlive() { return logic_.Session() != nullptr; }

void TOknoPowiazan::RefreshLinks(const std::string& displayId) {
  if (SessionAlive()) logic_.RefreshLinks(displayId);
}

// Falls back to the run state's session while the logic has none, so access set before the first
// ShowLinks follows the run's current database kind.
bool TOknoPowiazan::classic() const {
  const session::zuva_files* s = logic_.Session() ? logic_.Session() : state_.Session();
  return s && s->Kind() == session::DatabaseKind::Zuva1;
}

// Example: kLoggedOut on a classic session shows the tool panel with its buttons disabled, shows
// Struktura and Rekord disabled, leaves the sort entries as they were, and hides Operacja.
void TOknoPowiazan::SetAccess(Dostep state) {
  const LinksAccessView view = LinksAccessOf(state, classic());
  const LinksAccessView* v = &view;
  access_ = state;
  ToolPanel->setVisible(v->toolPanel);
  for (QPushButton* b : {OtworzButton, UsunButton, PokazButton, DodajButton}) b->setEnabled(v->buttonsEnabled);
  StrukturaMenu->menuAction()->setVisible(v->structureVisible);
  StrukturaMenu->setEnabled(v->structureEnabled);
  StrukturaMenu->menuAction()->setEnabled(v->structureEnabled);
  RekordMenu->menuAction()->setVisible(v->recordVisible);
  RekordMenu->menuAction()->setEnabled(v->recordEnabled);
  RekordMenu->setEnabled(v->recordEnabled);
  if (v->rebuildSorts) rebuildSorts();
  // Operacja appears only when operations are allowed and the menu actually holds entries.
  OperacjaMenu->menuAction()->setVisible(v->operationAllowed && !OperacjaMenu->actions().isEmpty());
}

void TOknoPowiazan::updateOperationMenu() {
  const LinksAccessView v = LinksAccessOf(access_, classic());
  OperacjaMenu->menuAction()->setVisible(v.operationAllowed && !OperacjaMenu->actions().isEmpty());
}

// The old sort entries are removed from the menu and deleted by the event loop after the current
// event has been handled.
void TOknoPowiazan::rebuildSorts() {
  for (QAction* a : SortujMenu->actions()) {
    SortujMenu->removeAction(a);
    a->deleteLater();
  }
  session::zuva_files* files = logic_.Session() ? logic_.Session() : state_.Session();
  const std::vector<std::string> names = files ? files->ComponentSortOrders() : std::vector<std::string>{};
  for (const std::string& name : names) {
    auto* item = new SortItem(name, SortujMenu);
    // The captured item is read when the entry is triggered, so each entry sorts by its own name.
    connect(item, &QAction::triggered, this, [this, item] {
      if (SessionAlive()) guarded([&] { logic_.Sort(item->sortName); });
    });
    SortujMenu->addAction(item);
  }
  // With no component sort orders, or no session at all, the submenu stays present but disabled.
  SortujMenu->setEnabled(!names.empty());
}

// An empty name keeps the current font family and a size of 0 keeps the current point size.
void TOknoPowiazan::SetListFont(const std::string& name, int size) {
  for (QWidget* w : {static_cast<QWidget*>(TreeView1), static_cast<QWidget*>(ScrollBox1)}) {
    QFont f = w->font();
    if (!name.empty()) f.setFamily(platform::toQt(name));
    if (size != 0) f.setPointSize(size);
    w->setFont(f);
  }
}

void TOknoPowiazan::popupAt(const QPoint& globalPos) {
  for (QAction* a : PopupMenu1->actions()) {
    PopupMenu1->removeAction(a);
    a->deleteLater();
  }
  // The entries are for the logic's selected node, not for the item under the pointer; RightButton
  // also shows that node's record again.
  const std::vector<LinksPopupEntry> entries = logic_.RightButton();
  for (const LinksPopupEntry& e : entries) {
    auto* item = new TMyItem(e.caption, e.command, PopupMenu1);
    connect(item, &QAction::triggered, this, [this, item] {
      if (SessionAlive()) guarded([&] { logic_.menu_action(item->command); });
    });
    PopupMenu1->addAction(item);
  }
  // With no entries, no menu is shown at all.
  if (!entries.empty()) PopupMenu1->popup(globalPos);
}

// Right-button releases on the tree's viewport are consumed even when there is no session, so the
// tree's own handling never sees them; every other event goes to the base class.
bool TOknoPowiazan::eventFilter(QObject* watched, QEvent* event) {
  if (watched == TreeView1->viewport() && event->type() == QEvent::MouseButtonRelease) {
    auto* m = static_cast<QMouseEvent*>(event);
    if (m->button() == Qt::RightButton) {
      if (SessionAlive()) guarded([&] { popupAt(m->globalPosition().toPoint()); });
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

bool TOknoPowiazan::ReaderService(session::zuva_files& files, const std::string& command) {
  // With no reader action given, every reader service command counts as failed.
  return readerAction_ && readerAction_(files, command);
}

void TOknoPowiazan::OpenRecord(const std::string& form, const std::string& identifier) {
  // Both record calls go to the editor that the window was made with.
  editor_.open_record_of_form(form, identifier);
}

void TOknoPowiazan::ShowOpenRecords() { editor_.show_open_records(); }

}  // namespace windows
