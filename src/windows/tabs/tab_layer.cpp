/*
 * Connects the main window to a catalogue and shows it as tabs, with menus built from the
 * session's descriptors. Each tab (my_sheet) is either an index tab of kind 0 over its own
 * master_serwer, or the local tab of kind 1 over the layer's coll_serwer. A tab makes its panel
 * and browser only when first shown, and it follows window resizes after a short pause.
 * PolaczZKatalogiem opens the catalogue, makes the local source and then calls OdbudujZakladki.
 * That call rebuilds the format, report, query and operation menus and the tabs. Menu items and
 * buttons call back into Zakladki through guarded. RozlaczKatalog removes the tabs before the
 * catalogue is closed.
 */
#include "windows/tabs/tab_layer.h"
#include "windows/common/errors_once.h"
#include "platform/hourglass.h"

#include <QApplication>
#include <algorithm>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QMenu>
#include <QPixmap>
#include <QResizeEvent>
#include <QTabWidget>
#include <QTimer>
#include <exception>

#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/coder.h"
#include "session/collection.h"
#include "session/long_operation.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "windows/import/kdz_window.h"
#include "windows/common/run_state.h"
#include "windows/common/run_windows.h"
#include "windows/editor/converted_records.h"
#include "windows/queries/elementary_query.h"
#include "windows/reports/report_runner.h"
#include "windows/links/link_choice.h"
#include "windows/links/links_window.h"
#include "catalogue/queries.h"
#include "windows/common/query_feedback.h"
#include "windows/services/reader_services.h"
#include "catalogue/settings_loader.h"
#include "catalogue/tab_choice.h"
#include "windows/queries/z3950_window.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

using Hourglass = platform::Hourglass;

// Engine code run from a click must not take the program down: its failure goes to the error box
// and the window goes on.
void guarded(const std::function<void()>& fn) { forms::form_guarded(fn, session::ShowError); }


// A positive decimal collection key as its id, else 0.
int keyId(const std::string& key) {
  // A key that does not decode, or that decodes to 0 or less, gives 0, which callers read as no
  // record. A key decoding to 12 gives 12.
  const auto id = session::DecodeDecimal(key);
  return id && *id > 0 ? *id : 0;
}

void applyListFont(QWidget* panel, const ProgramSettings& s) {
  QFont font = panel->font();
  // An empty font name keeps the panel's own family, and a size of 0 keeps its own size.
  if (!s.listFontName.empty()) font.setFamily(platform::toQt(s.listFontName));
  if (s.listFontSize != 0) font.setPointSize(s.listFontSize);
  panel->setFont(font);
}

std::int16_t rowHeight(const ProgramSettings& s) {
  const int h = s.rowHeight;
  // The height is held within 1..32767 so that it fits the int16 the browser takes: 0 becomes 1,
  // and 40000 becomes 32767.
  return static_cast<std::int16_t>(std::clamp(h, 1, 32767));
}

}  // namespace

// ---- menu items ----

TIndexItem::TIndexItem(my_sheet* sheet, QObject* parent)
    : QAction(platform::toQt(sheet->caption()), parent), sheet(sheet) {
  // Checkable so that on_show can tick the item of the tab being shown.
  setCheckable(true);
}

FormatItem::FormatItem(std::int32_t formatId, const std::string& name, QObject* parent)
    : QAction(platform::toQt(name), parent), formatId(formatId), name(name) {
  // OdbudujZakladki reads the checked item's name back, so the chosen format survives a rebuild.
  setCheckable(true);
}

ZestawieniaItem::ZestawieniaItem(session::zuva_report report, char scope, const std::string& caption,
                                 QObject* parent)
    : QAction(platform::toQt(caption), parent), report(std::move(report)), scope(scope) {}

ZestButton::ZestButton(session::zuva_report report, QWidget* parent)
    : QToolButton(parent), report(std::move(report)) {
  setObjectName("ZestButton");
  setAutoRaise(true);
}

ElementarneItem::ElementarneItem(session::zuva_criterium criterion, QObject* parent)
    : QAction(platform::toQt(criterion.nam), parent), criterion(std::move(criterion)) {}

ProgramsItem::ProgramsItem(session::zuva_programm program, std::uint8_t mainWindow, std::uint8_t mode,
                           const std::string& caption, QObject* parent)
    : QAction(platform::toQt(caption), parent), program(std::move(program)), mainWindow(mainWindow), mode(mode) {}

// ---- my_sheet ----

my_sheet::my_sheet(std::unique_ptr<forms::LMserwer> server, int kind, QWidget* parent)
    : QWidget(parent), owned_(std::move(server)), kind_(kind) {
  // The sheet always works through server_. owned_ keeps the source alive only for a sheet made
  // with one it owns, as every index tab is.
  server_ = owned_.get();
}

// A sheet made this way borrows its source, as the local tab borrows coll_, and does not free it.
my_sheet::my_sheet(forms::LMserwer* server, int kind, QWidget* parent)
    : QWidget(parent), server_(server), kind_(kind) {}

my_sheet::~my_sheet() {
  // browser_ is deleted before panel_, the frame it was made on, and both pointers are then
  // nulled.
  delete browser_;
  browser_ = nullptr;
  delete panel_;
  panel_ = nullptr;
}

void my_sheet::build() {
  // on_show and ensureBuilt may call this at any time. A built sheet stays as it is unless on_show
  // unbuilds a failed index tab.
  if (built_) return;
  // Layouts still pending above the tab are done first, from the window down, so that the browser
  // is made at the size the tab is shown at: its first page is fetched once, not again by the
  // resize that would follow.
  std::vector<QWidget*> chain;
  // The parents are gathered from the tab upward and flushed in reverse, window first, because a
  // parent's layout sets its children's sizes.
  for (QWidget* w = parentWidget(); w; w = w->parentWidget()) chain.push_back(w);
  for (auto w = chain.rbegin(); w != chain.rend(); ++w)
    QCoreApplication::sendPostedEvents(*w, QEvent::LayoutRequest);
  auto* panel = new QFrame(this);
  panel->setObjectName("panel");
  panel->setFrameShape(QFrame::NoFrame);
  applyListFont(panel, owner_->Settings());
  // The panel fills the whole tab; on_resize keeps it that way.
  panel->setGeometry(rect());
  panel->show();
  panel_ = panel;
  browser_ = new forms::LMBrowser(panel_, server_, rowHeight(owner_->Settings()));
  // laidOut_ is the size the browser was made at. relayout compares against it.
  laidOut_ = panel_->size();
  built_ = true;
}

void my_sheet::on_show() {
  // A tab needs the server to show its rows or find the identifier's record: on a broken
  // connection its text once, and the tab stays as it is (a tab built now would list nothing).
  if (owner_ && owner_->session_ && ErrorsOnce(owner_->session_->Client()).broken()) return;
  // wasBuilt tells a first build from a later show. Only a first build of an index tab is undone
  // below.
  const bool wasBuilt = built_;
  build();
  // An index tab whose first rows met a connection that broke has said so; it is not left
  // listing nothing, as if the index were empty, but unbuilt, to be read again after a reconnect.
  if (!wasBuilt && kind_ == 0 && owner_ && owner_->session_ && owner_->session_->Client().Broken()) {
    delete browser_;
    browser_ = nullptr;
    delete panel_;
    panel_ = nullptr;
    built_ = false;
    return;
  }
  if (!owner_) return;
  // Only the menu item of this tab ends up ticked.
  if (QMenu* menu = owner_->parts_.indexMenu) {
    for (QAction* a : menu->actions())
      if (auto* item = dynamic_cast<TIndexItem*>(a)) item->setChecked(item->sheet == this);
  }
  // The identifier in the box is looked up in the newly shown tab, so changing tabs keeps the same
  // record selected wherever it is listed.
  const std::string text = owner_->identifierText();
  if (!text.empty()) locate(text);
}

void my_sheet::on_resize() {
  if (!built_) return;
  panel_->setGeometry(rect());
  // A window dragged or maximised resizes the tab many times in a row; the browser, which asks
  // the server for every row it lays out, follows once the burst has ended.
  if (!resizes_) {
    resizes_ = new QTimer(this);
    resizes_->setSingleShot(true);
    // Each resize restarts the single-shot timer, so the browser is rebuilt only after 50 ms pass
    // with no new resize.
    resizes_->setInterval(50);
    QObject::connect(resizes_, &QTimer::timeout, this, [this] { guarded([this] { relayout(); }); });
  }
  resizes_->start();
}

void my_sheet::relayout() {
  // A burst that ends at the size last laid out, such as a drag that returns to where it began,
  // rebuilds nothing.
  if (!built_ || panel_->size() == laidOut_) return;
  laidOut_ = panel_->size();
  browser_->Rebuild();
}

// True while the browser has not yet followed the tab's latest size.
bool my_sheet::layoutPending() const { return resizes_ && resizes_->isActive(); }

void my_sheet::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  on_resize();
}

std::string my_sheet::locate(const std::string& displayId) {
  // Returns empty when nothing can be looked for: no identifier, no browser yet, or no session.
  if (displayId.empty() || !built_ || !owner_ || !owner_->session_) return {};
  session::zuva_files& files = *owner_->session_;
  // wanted is the record number the identifier stands for. A selection already on that record is
  // returned as it is, so the list does not move.
  const std::string wanted = files.DisplayToRecordNumber(displayId);
  const std::string selected = browser_->SelectedKey;
  std::string key;
  if (kind_ == 0) {
    auto* source = static_cast<master_serwer*>(server_);
    if (!selected.empty() && source->contains(selected) && source->record_number(selected) == wanted)
      return selected;
    // Otherwise the source's own locate gives the key. An empty key still goes to SelectKey, but
    // ShowAt is called only for a found key.
    key = source->locate(displayId);
  } else {
    auto* source = static_cast<coll_serwer*>(server_);
    const int id = keyId(selected);
    // In the local tab, the selection counts only if its id is still in the collection and maps to
    // the wanted record number.
    if (id && source->Collection().Contains(id) && owner_->localRecordNumber(selected) == wanted)
      return selected;
    key = source->locate(displayId);
  }
  browser_->SelectKey(key);
  if (!key.empty()) browser_->ShowAt(key);
  return key;
}

// ---- Zakladki ----

Zakladki::Zakladki(MainWindowParts parts, RunWindows& run)
    : parts_(std::move(parts)), pagesGuard_(parts_.pages), run_(run) {
  if (parts_.pages) {
    // Every tab change goes to onCurrentChanged, which builds and shows the new current tab.
    QObject::connect(parts_.pages, &QTabWidget::currentChanged, parts_.pages,
                     [this](int index) { onCurrentChanged(index); });
  }
}

Zakladki::~Zakladki() {
  // The signal is disconnected only while the page control still exists. RozlaczKatalog then
  // removes the tabs and closes the catalogue.
  if (pagesGuard_) QObject::disconnect(parts_.pages, &QTabWidget::currentChanged, parts_.pages, nullptr);
  RozlaczKatalog();
}

session::zuva_files* Zakladki::Session() const { return session_; }
ProgramSettings& Zakladki::Settings() const { return run_.State().Settings(); }
void Zakladki::ShowLinks(const std::string& recordNumber, const std::string& kind) {
  if (catalogue_) run_.OknoPowiazan().ShowLinks(*catalogue_, recordNumber, kind);
}
bool Zakladki::ReaderAction(session::zuva_files& files, const std::string& command) {
  return run_.Readers().reader_action_dialog(files, command);
}
RunState& Zakladki::State() { return run_.State(); }
void Zakladki::set_links_tree_format(std::int32_t formatId) { run_.OknoPowiazan().Logic().SetTreeFormat(formatId); }
const std::vector<my_sheet*>& Zakladki::Sheets() const { return sheets_; }
coll_serwer* Zakladki::LocalSource() const { return coll_.get(); }

my_sheet* Zakladki::CurrentSheet() const {
  // Returns null when the current page is not one of this layer's sheets.
  if (!pagesGuard_ || sheets_.empty()) return nullptr;
  auto* w = parts_.pages->currentWidget();
  for (my_sheet* s : sheets_)
    if (s == w) return s;
  return nullptr;
}

std::string Zakladki::identifierText() const {
  return parts_.identifierBox ? platform::fromQt(parts_.identifierBox->currentText()) : std::string();
}

std::string Zakladki::localRecordNumber(const std::string& key) const {
  if (!session_) return {};
  // For other database kinds the key is a collection id that is mapped to a record number. For
  // Zuva1 the key itself is the record number, right-aligned to 10 characters: "123" becomes seven
  // spaces followed by "123". A key of 10 or more characters is left unchanged.
  if (session_->Kind() != session::DatabaseKind::Zuva1) return session_->IdToRecordNumber(keyId(key));
  std::string n = key;
  if (n.size() < 10) n.insert(0, 10 - n.size(), ' ');
  return n;
}

void Zakladki::onCurrentChanged(int) {
  // changingTabs_ is set while tabs are added or removed, since each change of current page would
  // otherwise build or show a half-made set of tabs.
  if (changingTabs_) return;
  if (my_sheet* s = CurrentSheet()) guarded([s] { s->on_show(); });
}

void Zakladki::ensureBuilt(my_sheet* sheet) {
  // on_show builds the sheet and then shows the identifier's record in it.
  if (sheet && !sheet->built_) sheet->on_show();
}

void Zakladki::activate(my_sheet* sheet) {
  if (!sheet || !pagesGuard_) return;
  // setCurrentWidget fires onCurrentChanged, which builds the tab. ensureBuilt covers a tab that
  // was already current, for which no signal fires.
  if (parts_.pages->currentWidget() != sheet) parts_.pages->setCurrentWidget(sheet);
  ensureBuilt(sheet);
}

// ---- connection ----

namespace {
}  // namespace

bool Zakladki::PolaczZKatalogiem(const std::string& host, int port, const session::ConnectionWaits& waits) {
  // A new connection first drops the old one, with its tabs and local source.
  if (session_ || coll_) RozlaczKatalog();
  // The run state owns the catalogue; the layer only keeps a pointer to it.
  catalogue_ = &run_.State().OpenCatalogue(host, port, waits);
  session_ = catalogue_->Files();
  const bool opened = session_->Opened();
  if (opened) {
    if (parts_.formatMenu) parts_.formatMenu->menuAction()->setVisible(true);
    if (parts_.queryMenu) parts_.queryMenu->menuAction()->setVisible(true);
    if (parts_.reportMenu) parts_.reportMenu->menuAction()->setVisible(true);
  } else {
    // A failed session is reported, but the local source, the tabs and the menus are still made
    // below.
    platform::showPlainMessage(session_->ErrorText());
  }
  // The local collection's file is made even when the session failed.
  catalogue_->MakeLocalCollection(Settings().workingFolder, platform::showPlainMessage);
  // coll_ is made in either case, so a local tab can exist even without an open session.
  coll_ = std::make_unique<coll_serwer>(*session_, *catalogue_->LocalCollection(), *this);
  // Row heights under 10 are raised to 10 in the settings themselves, not only in this view.
  if (Settings().rowHeight < 10) Settings().rowHeight = 10;
  // With afterConnect true there is no previous tab or format to restore, so TabChoice chooses
  // afresh.
  OdbudujZakladki(true);
  return opened;
}

void Zakladki::RozlaczKatalog() {
  if (parts_.formatMenu) parts_.formatMenu->menuAction()->setVisible(false);
  if (parts_.queryMenu) parts_.queryMenu->menuAction()->setVisible(false);
  if (parts_.reportMenu) parts_.reportMenu->menuAction()->setVisible(false);
  // The tabs go before coll_ and the catalogue, because their browsers and sources read from them.
  removeTabs();
  coll_.reset();
  session_ = nullptr;
  // The catalogue releases the history's result sets, deletes the local collection's file and
  // sends the closing request, in that order.
  if (catalogue_) {
    catalogue_ = nullptr;
    run_.State().CloseCatalogue();
  }
}

void Zakladki::removeTabs() {
  // Deleting a tab changes the current page; changingTabs_ keeps onCurrentChanged from showing the
  // remaining ones meanwhile.
  changingTabs_ = true;
  localBrowser_ = nullptr;
  std::vector<my_sheet*> sheets;
  // sheets_ is emptied before any deletion, so CurrentSheet finds nothing while the tabs go.
  sheets.swap(sheets_);
  // A page control already gone took its tabs with it.
  if (pagesGuard_) {
    // Updates are paused so the page control repaints once, not once per deleted tab.
    parts_.pages->setUpdatesEnabled(false);
    for (my_sheet* s : sheets) delete s;
    parts_.pages->setUpdatesEnabled(true);
  }
  changingTabs_ = false;
  if (parts_.indexMenu) {
    parts_.indexMenu->menuAction()->setVisible(false);
    clearOwned(parts_.indexMenu);
  }
}

// Removes every item of a menu; submenus go with their items. Freed later, as an item may be the
// one whose click is running.
void Zakladki::clearOwned(QMenu* menu) {
  if (!menu) return;
  for (QAction* a : menu->actions()) {
    menu->removeAction(a);
    // A submenu's own menu is freed rather than its action; any other action is freed itself.
    if (QMenu* sub = a->menu<QMenu*>()) sub->deleteLater();
    else a->deleteLater();
  }
}

// ---- rebuilding ----

void Zakladki::OdbudujZakladki(bool afterConnect) {
  // shown carries the current tab's caption and the checked format's name across the rebuild.
  // After a connect it stays empty.
  std::optional<TabChoice::Shown> shown;
  if (!afterConnect) {
    shown.emplace();
    if (my_sheet* s = CurrentSheet()) shown->tab = s->caption();
    if (parts_.formatMenu)
      for (QAction* a : parts_.formatMenu->actions())
        if (auto* f = dynamic_cast<FormatItem*>(a); f && f->isChecked()) shown->format = f->name;
  }
  const bool open = session_ && session_->Opened();
  // The tabs go first: after a reload of the descriptors their cursors are gone, and nothing may
  // lay a browser out over them while the menus are rebuilt.
  removeTabs();

  std::vector<std::string> indexNames;
  if (open)
    for (const auto& index : session_->Indexes()) indexNames.push_back(index->Name());
  // With no open session TabChoice gets no formats. Criteria are still taken from a session that
  // exists but did not open.
  static const std::vector<session::zuva_format> noFormats;
  static const std::vector<session::zuva_criterium> noCriteria;
  const TabChoice choice(open ? session_->Formats() : noFormats, session_ ? session_->Criteria() : noCriteria,
                         std::move(indexNames), coll_ != nullptr, shown);
  // The links window's tree format follows whatever TabChoice picks, when it picks one.
  if (const std::optional<std::int32_t> tree = choice.TreeFormat()) set_links_tree_format(*tree);

  // "&Format"
  if (parts_.formatMenu) {
    clearOwned(parts_.formatMenu);
    const FormatChoice& formats = choice.Formats();
    FormatItem* chosen = nullptr;
    for (std::size_t i = 0; i < formats.formats.size(); ++i) {
      const session::zuva_format& f = *formats.formats[i];
      auto* item = new FormatItem(f.id, f.nam, parts_.formatMenu);
      const std::int32_t id = f.id;
      QObject::connect(item, &QAction::triggered, item, [this, id] { guarded([&] { ZmienFormat(id); }); });
      parts_.formatMenu->addAction(item);
      // When formats.chosen matches no index, no format is set or ticked.
      if (int(i) == formats.chosen) chosen = item;
    }
    if (chosen) {
      // The chosen format is set on the session as well as ticked, so the new tabs draw in it.
      session_->SetPresentationFormat(chosen->formatId);
      chosen->setChecked(true);
    }
  }

  // "&Zestawienie" and the report buttons
  clearOwned(parts_.reportMenu);
  // Old buttons are freed later, as one may be the button whose click is running, and hidden now
  // so they vanish at once.
  for (ZestButton* b : reportButtons_) b->deleteLater();
  for (ZestButton* b : reportButtons_) b->hide();
  reportButtons_.clear();
  if (open) {
    int n = 0;
    for (const session::zuva_report& r : session_->Reports()) {
      addReportEntries(r);
      // Only reports with an icon get a button. n counts buttons, not reports, so the buttons
      // stack without gaps.
      if (!r.ico.empty()) addReportButton(r, n++);
    }
  }
  // The toolbar is laid out again after its buttons change.
  if (parts_.layoutToolbar) parts_.layoutToolbar();

  // "E&lementarne"
  if (parts_.elementaryMenu) {
    clearOwned(parts_.elementaryMenu);
    for (const session::zuva_criterium* c : choice.Criteria()) {
      auto* item = new ElementarneItem(*c, parts_.elementaryMenu);
      QObject::connect(item, &QAction::triggered, item,
                       [this, item] { guarded([&] { RunCriterion(item->criterion); }); });
      parts_.elementaryMenu->addAction(item);
    }
  }

  BudujMenuOperacji();

  if (parts_.filterAction) parts_.filterAction->setVisible(open && !session_->Filters().empty());

  // Without the page control the menus are rebuilt but no tabs are made.
  if (!pagesGuard_) return;
  changingTabs_ = true;
  my_sheet* localSheet = nullptr;
  const std::vector<std::string>& captions = choice.Tabs();
  for (std::size_t i = 0; i < captions.size(); ++i) {
    // When TabChoice asks for a local tab, it is the last caption.
    const bool local = choice.LocalTab() && i + 1 == captions.size();
    // Each index tab owns a new master_serwer for index i, while the local tab borrows coll_.
    auto* sheet = local ? new my_sheet(static_cast<forms::LMserwer*>(coll_.get()), 1)
                        : new my_sheet(std::make_unique<master_serwer>(*session_, static_cast<int>(i), *this), 0);
    sheet->owner_ = this;
    sheet->caption_ = captions[i];
    sheet->setObjectName("my_sheet");
    parts_.pages->addTab(sheet, platform::toQt(sheet->caption_));
    sheets_.push_back(sheet);
    if (local) {
      localSheet = sheet;
    } else if (parts_.indexMenu) {
      auto* item = new TIndexItem(sheet, parts_.indexMenu);
      QObject::connect(item, &QAction::triggered, item, [this, sheet] { guarded([&] { activate(sheet); }); });
      parts_.indexMenu->addAction(item);
    }
  }
  // The index menu lists only index tabs, yet it is shown whenever any tab exists.
  if (parts_.indexMenu) parts_.indexMenu->menuAction()->setVisible(!sheets_.empty());

  // A negative ChosenTab leaves no tab chosen.
  my_sheet* chosen = choice.ChosenTab() < 0 ? nullptr : sheets_[std::size_t(choice.ChosenTab())];
  if (chosen) parts_.pages->setCurrentWidget(chosen);
  // Page changes were ignored while the tabs were added, so the chosen tab is shown explicitly
  // after the flag is cleared.
  changingTabs_ = false;
  if (chosen) chosen->on_show();
  // The local tab's browser is made at once, as records are put into it from anywhere; after the
  // chosen tab, at that tab's laid-out size, so that showing it later lays nothing out again.
  if (localSheet) {
    // An unbuilt local tab takes the chosen tab's size before its browser is made.
    if (!localSheet->built_ && chosen) localSheet->resize(chosen->size());
    localSheet->build();
    // localBrowser_ lets ShowLocalAt reach the local list even while another tab is current.
    localBrowser_ = localSheet->browser_;
  }
}

void Zakladki::addReportEntries(const session::zuva_report& report) {
  QMenu* parent = parts_.reportMenu;
  if (!parent) return;
  // A non-empty fat puts the report into a submenu of that name, which is made the first time the
  // name is met.
  if (!report.fat.empty()) {
    QMenu* group = nullptr;
    const QString caption = platform::toQt(report.fat);
    // Only a submenu is a group: a report entry that happens to bear the group's name stays a
    // report entry.
    for (QAction* a : parent->actions())
      if (a->text() == caption && a->menu<QMenu*>()) {
        group = a->menu<QMenu*>();
        break;
      }
    if (!group) {
      group = new QMenu(caption, parent);
      parent->addMenu(group);
    }
    parent = group;
  }
  auto add = [this](QMenu* menu, const session::zuva_report& r, char scope, const std::string& caption) {
    auto* item = new ZestawieniaItem(r, scope, caption, menu);
    QObject::connect(item, &QAction::triggered, item,
                     [this, item] { guarded([&] { RunReport(item->report, item->scope); }); });
    menu->addAction(item);
  };
  // A report with noParameterForm gets three entries, one for each record scope. Any other report
  // gets one 'P' entry, which runs without records.
  if (report.noParameterForm) {
    auto* sub = new QMenu(platform::toQt(report.nam), parent);
    parent->addMenu(sub);
    // The scope letters R, L, W and P are the cases RunReport handles.
    add(sub, report, 'R', "Dla kolekcji zdalnej");
    add(sub, report, 'L', "Dla kolekcji lokalnej");
    add(sub, report, 'W', "Wyróżniony rekord"_cp);
  } else {
    add(parent, report, 'P', report.nam);
  }
}

void Zakladki::addReportButton(const session::zuva_report& report, int n) {
  if (!parts_.reportsPanel) return;
  auto* button = new ZestButton(report, parts_.reportsPanel);
  // Buttons are 26 pixels square and stacked down the panel, the nth at y = n*26: the third (n =
  // 2) sits at 52.
  button->setGeometry(0, n * 26, 26, 26);
  button->setToolTip(platform::toQt(report.nam));
  const std::string path = Settings().programFolder + report.ico;
  // The server names an icon inside the program folder; any other name is not looked for.
  QPixmap glyph;
  // An ico that plainFileName would change is not loaded and is reported like a missing file.
  const bool plain = platform::plainFileName(report.ico) == report.ico;
  if (plain && glyph.load(platform::localPath(path))) {
    button->setIcon(QIcon(glyph));
    // The icon is shown at no more than 24 by 24 pixels, inside the 26-pixel button.
    button->setIconSize(glyph.size().boundedTo(QSize(24, 24)));
  } else {
    platform::showPlainMessage("Brak pliku " + path);
  }
  QObject::connect(button, &QToolButton::clicked, button,
                   [this, button] { guarded([&] { ReportButtonClick(button->report); }); });
  button->show();
  reportButtons_.push_back(button);
}

void Zakladki::BudujMenuOperacji() {
  QMenu* main = parts_.operationMenu;
  QAction* firstKept = nullptr;
  if (main) {
    const QList<QAction*> actions = main->actions();
    // Every action except the last two is removed. Those two stay across rebuilds, and the
    // programs go in before the first of them: of 5 actions, indexes 0 to 2 are removed.
    for (int i = 0; i + 2 < actions.size(); ++i) {
      main->removeAction(actions[i]);
      if (QMenu* sub = actions[i]->menu<QMenu*>()) sub->deleteLater();
      else actions[i]->deleteLater();
    }
    const QList<QAction*> kept = main->actions();
    firstKept = kept.isEmpty() ? nullptr : kept.front();
  }
  // The links window's operation menu is emptied even when there is no session.
  clearOwned(linksOperationMenu_);
  if (!session_) return;
  if (main) {
    // The administration right shows or hides only the two kept entries. Program items added after
    // this are visible either way.
    const bool admin = session_->Client().Rights().find("administrowanie") != std::string::npos;
    for (QAction* a : main->actions()) a->setVisible(admin);
    fillOperationMenu(main, 1, firstKept);
  }
  // The links window's items carry mainWindow 0 and are appended to its menu.
  fillOperationMenu(linksOperationMenu_, 0, nullptr);
}

void Zakladki::fillOperationMenu(QMenu* menu, std::uint8_t mainWindow, QAction* before) {
  if (!menu) return;
  for (const session::zuva_programm& p : session_->Programs()) {
    auto add = [this, &p, mainWindow](QMenu* into, QAction* at, std::uint8_t mode, const std::string& caption) {
      auto* item = new ProgramsItem(p, mainWindow, mode, caption, into);
      QObject::connect(item, &QAction::triggered, item, [this, item] { guarded([&] { RunProgram(*item); }); });
      into->insertAction(at, item);
    };
    // A program with no options gets a single item of mode 0 directly in the menu.
    if (p.opt.empty()) {
      add(menu, before, 0, p.nam);
      continue;
    }
    auto* sub = new QMenu(platform::toQt(p.nam), menu);
    menu->insertMenu(before, sub);
    // Each option letter adds one item to the program's submenu. Any unknown letter adds an
    // "automatycznie" item of mode 0, and a repeated letter adds the item again.
    for (char letter : p.opt) {
      switch (letter) {
        case 'L': add(sub, nullptr, 2, "rekordy kolekcji lokalnej"); break;
        case 'R': add(sub, nullptr, 3, "rekordy kolekcji zdalnej"); break;
        case 'S': add(sub, nullptr, 1, "bieżący rekord"_cp); break;
        default: add(sub, nullptr, 0, "automatycznie"); break;
      }
    }
  }
}

void Zakladki::SetLinksOperationMenu(QMenu* menu, std::function<std::string()> identifier) {
  linksOperationMenu_ = menu;
  linksIdentifier_ = std::move(identifier);
}

// ---- clicks ----

void Zakladki::RunReport(const session::zuva_report& report, char scope) {
  if (!session_) return;
  switch (scope) {
    // With no coll_, the local report is given a null collection.
    case 'L': ZestawienieKolekcjiLokalnej(run_.State(), *session_, coll_ ? &coll_->Collection() : nullptr, report); break;
    case 'P': ZestawienieBezRekordow(run_.State(), *session_, report); break;
    case 'R': ZestawienieKolekcjiZdalnej(run_.State(), *session_, report); break;
    case 'W': ZestawienieRekorduWyroznionego(run_.State(), *session_, report, identifierText()); break;
    default: break;
  }
}

void Zakladki::ReportButtonClick(const session::zuva_report& report) {
  if (!session_) return;
  if (!report.noParameterForm) {
    RunReport(report, 'P');
    return;
  }
  // chosenReport_ holds the report until a choice in the scope menu runs it. popup returns at
  // once.
  chosenReport_ = report;
  if (parts_.reportScopeMenu) parts_.reportScopeMenu->popup(QCursor::pos());
}

void Zakladki::RunCriterion(const session::zuva_criterium& criterion) {
  if (!session_ || !catalogue_) return;
  // The query window is not shown on a broken connection: its text once.
  if (ErrorsOnce(session_->Client()).broken()) return;
  // The query's result set is shown in this layer's "Kolekcja zdalna" tab.
  WindowQueryFeedback feedback(*this);
  // An INDEX criterion asks a plain index question by its name; any other type goes to the special
  // question with the whole criterion.
  if (criterion.typ == "INDEX") run_.OknoElementarne().question(*catalogue_, criterion.nam, feedback);
  else run_.OknoElementarne().SpecialQuestion(*catalogue_, criterion, feedback);
}

void Zakladki::RunProgram(const ProgramsItem& item) {
  if (!session_) return;
  session::zuva_files& files = *session_;
  // Copies: the item may be freed by what the run sets off.
  const session::zuva_programm program = item.program;
  const std::uint8_t mode = item.mode;
  // A broken connection is said once, by the connection's text, and nothing more runs: no
  // parameter form, no outcome message, and the tabs keep the rows they show (read again on the
  // broken connection they would come back empty).
  ErrorsOnce once(files.Client());
  if (once.broken()) return;
  // target names the records a program runs on. Mode 1 gives "id|", mode 2 gives each local
  // record's display id followed by "|", and mode 3 gives "@" and the remote result number. A
  // trimmed identifier "123" becomes "123|".
  std::string target;
  switch (mode) {
    case 1: {
      std::string id;
      // The main window takes the identifier box; the links window takes the identifier function
      // it set.
      if (item.mainWindow) id = identifierText();
      else if (linksIdentifier_) id = linksIdentifier_();
      id = session::TrimBlanks(id);
      if (id.empty()) platform::showPlainMessage("Brak wyróżnionego rekordu"_cp);
      else target = id + "|";
      break;
    }
    case 2: {
      if (coll_) {
        const session::LMcollection& c = coll_->Collection();
        for (int id = c.First(); id; id = c.Next(id))
          target += files.RecordNumberToDisplay(files.IdToRecordNumber(id)) + "|";
      }
      if (target.empty()) platform::showPlainMessage("Kolekcja lokalna jest pusta");
      break;
    }
    case 3:
      if (files.RemoteCollection() != 0) target = "@" + std::to_string(files.RemoteCollection());
      else platform::showPlainMessage("Brak kolekcji zdalnej");
      break;
    default: break;
  }
  // Mode 0 runs with an empty target. Any other mode stops when it found no records, after saying
  // so.
  if (target.empty() && mode != 0) return;

  session::TZuvaClient& client = files.Client();
  if (!program.par.empty()) {
    std::string values;
    // Servers whose version string sorts before "2008.01.23" are not asked for parameter values,
    // and the form starts empty. The comparison is of text, not of dates.
    if (!(client.ServerInfo("wersja") < "2008.01.23")) values = client.ProgramParameters(program.id);
    if (once.broken()) return;
    // A non-empty answer with no '|' is a message from the server, not values, and it ends the
    // run.
    if (!values.empty() && values.find('|') == std::string::npos) {
      platform::showPlainMessage(values);
      return;
    }
    forms::files_script_session scripts(files);
    // The form returns after each run with the values it left. The loop ends when the form is
    // closed or a run returns an empty result, and each non-empty result is shown before the form
    // comes back.
    for (;;) {
      if (!forms::run_server_form(program.nam, Settings().workingFolder, program.par, values, program.act,
                                  scripts.WhileOpen(), run_.State().HostCommands()))
        return;
      if (once.broken()) return;
      const std::string result = session::LongRunServerProgram(client, program.id, values, target);
      if (once.broken()) return;
      // The lists are read again after the program runs, with the current identifier kept selected
      // where it is found.
      OdswiezZakladki("", identifierText());
      if (result.empty()) return;
      platform::showPlainMessage(result);
    }
  }
  std::string result;
  // A program with no parameters runs once with empty values.
  client.RunServerProgram(program.id, "", target, result);
  if (once.broken()) return;
  if (!result.empty()) platform::showPlainMessage(result);
  OdswiezZakladki("", identifierText());
}

// ---- moving the tabs ----

void Zakladki::SzukajWIndeksie(const std::string& text) {
  my_sheet* s = CurrentSheet();
  // Only index tabs are searched; the local tab is left alone.
  if (!s || s->kind_ != 0) return;
  ensureBuilt(s);
  // search looks for the text in the index itself, whereas locate finds a record by its
  // identifier.
  const std::string key = static_cast<master_serwer*>(s->server_)->search(text);
  if (key.empty()) return;
  s->browser_->SelectKey(key);
  s->browser_->ShowAt(key);
}

bool Zakladki::IdzDoRekordu(const std::string& displayId) {
  my_sheet* s = CurrentSheet();
  if (displayId.empty() || !s) return false;
  ensureBuilt(s);
  // True only when the identifier was found in the current tab.
  return !s->locate(displayId).empty();
}

void Zakladki::PushIdentifier(const std::string& displayId) {
  QComboBox* box = parts_.identifierBox;
  // An identifier that is already the box's text is not added again, so repeated calls do not
  // stack it.
  if (!box || identifierText() == displayId) return;
  box->insertItem(0, platform::toQt(displayId));
  box->setCurrentIndex(0);
  // An editable box keeps its own edit text; it follows the selected item.
  box->setEditText(platform::toQt(displayId));
}

void Zakladki::UstawBiezacyRekord(const std::string& key, const std::string& recordNumber) {
  my_sheet* s = CurrentSheet();
  // The selection moves only in a built tab. The identifier box is updated either way.
  if (s && s->built_) s->browser_->SelectKey(key);
  if (session_) PushIdentifier(session_->RecordNumberToDisplay(recordNumber));
}

void Zakladki::ShowCurrentAt(const std::string& key) {
  my_sheet* s = CurrentSheet();
  if (s && s->built_) s->browser_->ShowAt(key);
}

void Zakladki::ActivateLocalTab() {
  // activate switches to the local tab and builds it if needed.
  for (my_sheet* s : sheets_)
    if (s->kind_ == 1) activate(s);
}

void Zakladki::ShowLocalAt(const std::string& key, bool select) {
  if (!localBrowser_) return;
  if (select) localBrowser_->SelectKey(key);
  localBrowser_->ShowAt(key);
}

session::LMcollection* Zakladki::LocalCollection() { return coll_ ? &coll_->Collection() : nullptr; }

void Zakladki::OdswiezPrzegladarki() {
  for (my_sheet* s : sheets_)
    if (s->built_) s->browser_->RefreshChecks();
}

void Zakladki::PrzeliczPrzegladarki() {
  for (my_sheet* s : sheets_)
    if (s->built_) s->browser_->Rebuild();
}

void Zakladki::OdswiezZakladki(const std::string& oldId, const std::string& newId) {
  // Read again on a broken connection the lists would come back empty, as if their rows had gone:
  // they keep what they show (the failure has been said by the action that met it).
  if (session_ && session_->Client().Broken()) return;
  // The list may not change while the browsers call back into their sources.
  const std::vector<my_sheet*> sheets = sheets_;
  for (my_sheet* s : sheets) {
    if (!s->built_) continue;
    forms::LMBrowser* b = s->browser_;
    std::string key;
    if (s->kind_ == 0) {
      auto* source = static_cast<master_serwer*>(s->server_);
      // newId is selected where it is found. Otherwise the list shows its first key and the
      // selection is left as it was.
      if (!newId.empty()) {
        key = source->locate(newId);
        if (!key.empty()) b->SelectKey(key);
        else key = source->first();
      } else {
        key = source->first();
      }
    } else {
      auto* source = static_cast<coll_serwer*>(s->server_);
      // An empty newId with an oldId means the old record has gone. Its id is removed from the
      // local collection, and any collection error is reported.
      if (newId.empty() && !oldId.empty() && session_) {
        const int id = session_->RecordNumberToId(session_->DisplayToRecordNumber(oldId));
        // An id below 1 means the record number is not known, and nothing is removed.
        if (id >= 1) {
          source->Collection().Remove(id);
          session::ReportCollectionError(&source->Collection());
        }
      }
      if (!newId.empty()) {
        key = source->locate(newId);
        if (!key.empty()) b->SelectKey(key);
        else key = source->first();
      } else {
        key = source->first();
      }
    }
    // The list is shown at the key even when that key is empty.
    b->ShowAt(key);
  }
  // The links window is refreshed for the new record, and the editor's identifiers change only
  // when the old and new ones differ.
  if (!newId.empty()) run_.OknoPowiazan().RefreshLinks(newId);
  if (oldId != newId) PodmienDokIdo(run_.OknoEdycji(), oldId, newId);
}

void Zakladki::PokazWZakladce(const std::string& caption, const std::string& key) {
  // Captions are compared after UpperCp1250, so case does not matter. Only the first matching tab
  // is used, and the call returns there even when the key is not found.
  const std::string wanted = session::UpperCp1250(caption);
  for (my_sheet* s : sheets_) {
    if (session::UpperCp1250(s->caption_) != wanted) continue;
    activate(s);
    if (s->kind_ == 0) {
      const std::string k = static_cast<master_serwer*>(s->server_)->search(key);
      if (!k.empty()) {
        s->browser_->SelectKey(k);
        s->browser_->ShowAt(k);
      }
    } else {
      // In the local tab the key is an id, shown only when the collection still holds it.
      const int id = keyId(key);
      if (id && coll_ && coll_->Collection().Contains(id)) {
        s->browser_->SelectKey(key);
        s->browser_->ShowAt(key);
      }
    }
    return;
  }
}

void Zakladki::PokazKolekcjeZdalna(std::int32_t resultNumber) {
  for (my_sheet* s : sheets_) {
    // The remote collection's tab is found by its exact caption.
    if (s->kind_ != 0 || s->caption_ != "Kolekcja zdalna") continue;
    auto* source = static_cast<master_serwer*>(s->server_);
    if (source->Cursor()) {
      // The cursor takes the new result number and is cleared, so the tab reads the new result set
      // and not rows it held before.
      source->Cursor()->SetSubType(resultNumber);
      source->Cursor()->Clear();
    }
    // The session keeps the number too; RunProgram's mode 3 targets it.
    if (session_) session_->SetRemoteCollection(resultNumber);
    activate(s);
    const std::string first = source->first();
    s->browser_->SelectKey(first);
    s->browser_->ShowAt(first);
    return;
  }
}

void Zakladki::ZmienFormat(std::int32_t formatId) {
  if (!session_) return;
  Hourglass hourglass;
  session_->SetPresentationFormat(formatId);
  if (parts_.formatMenu)
    for (QAction* a : parts_.formatMenu->actions())
      if (auto* f = dynamic_cast<FormatItem*>(a)) f->setChecked(f->formatId == formatId);
  for (my_sheet* s : sheets_)
    if (s->built_) s->browser_->Redraw();
}

void Zakladki::SkalujWiersze(double factor) {
  // The lists read their rows again at the new height: on a broken connection its text once and
  // the rows stay as they are.
  if (session_ && ErrorsOnce(session_->Client()).broken()) return;
  // The new height is rounded half to even and then held within 1..32767: 20 times 1.125 gives
  // 22.5, which rounds to 22.
  const long h = platform::roundHalfEven(Settings().rowHeight * factor);
  Settings().rowHeight = static_cast<int>(std::clamp<long>(h, 1, 32767));
  for (my_sheet* s : sheets_)
    if (s->built_) s->browser_->SetCellHeight(Settings().rowHeight);
}

void Zakladki::UstawCzcionkeList() {
  for (my_sheet* s : sheets_) {
    if (!s->built_) continue;
    // The new font changes the size of each row, so each built browser is rebuilt.
    applyListFont(s->panel_, Settings());
    s->browser_->Rebuild();
  }
  const ProgramSettings& settings = Settings();
  // The links, link-choice, Z39.50 and KDZ windows take the same font name and size.
  run_.OknoPowiazan().SetListFont(settings.listFontName, settings.listFontSize);
  run_.WyborPowiazan().SetListFont(settings.listFontName, settings.listFontSize);
  run_.OknoZ3950().UstawCzcionke(settings.listFontName, settings.listFontSize);
  run_.OknoKDZ().UstawCzcionke(settings.listFontName, settings.listFontSize);
}

void Zakladki::KlawiszPrzegladarki(int qtKey) {
  my_sheet* s = CurrentSheet();
  if (!s) return;
  // The tab is built first, so the keys work even on a tab never shown.
  ensureBuilt(s);
  forms::LMBrowser* b = s->browser_;
  switch (qtKey) {
    case Qt::Key_PageUp: b->PageUp(); break;
    case Qt::Key_PageDown: b->PageDown(); break;
    case Qt::Key_Up: b->LineUp(); break;
    case Qt::Key_Down: b->LineDown(); break;
    default: break;
  }
}

std::string Zakladki::LiteraKartoteki() {
  my_sheet* s = CurrentSheet();
  if (!s) return {};
  // The local tab answers a single space; an index tab asks its source.
  if (s->kind_ == 1) return " ";
  return static_cast<master_serwer*>(s->server_)->authority_letter();
}

const session::zuva_KHW* Zakladki::KartotekaZakladki() {
  my_sheet* s = CurrentSheet();
  if (!s || s->kind_ != 0 || !session_) return nullptr;
  const session::zuva_order* cursor = static_cast<master_serwer*>(s->server_)->Cursor();
  // Returns null for the local tab, for a tab without a cursor, and for a cursor with no authority
  // file. Otherwise the authority file with the same id is returned.
  if (!cursor || cursor->AuthorityFile().empty()) return nullptr;
  for (const session::zuva_KHW& f : session_->AuthorityFiles())
    if (f.id == cursor->AuthorityFile()) return &f;
  return nullptr;
}

int Zakladki::LocalCellHeight() {
  for (my_sheet* s : Sheets())
    if (s->kind() == 1 && s->built() && s->browser()) return s->browser()->cellPixelHeight();
  return 0;
}

}  // namespace windows
