/*
 * Builds and drives the program's main window. The constructor builds the menu bar and the tool
 * strip, then hands the widgets to a Zakladki tab layer that holds the session and does the
 * connecting, searching and browsing. Most slots check that a session exists and then forward to
 * the tab layer or to a window held by RunWindows (editing, links, login, queries, readers).
 * UstawDostep maps the access state and server facts onto the menus and edit buttons that show.
 * StartZuvaTcp fixes the start order: window, settings and catalogue menu, maximise, wait for
 * exposure, then connect to the first catalogue.
 */
#include "windows/main/main_window.h"
#include "platform/hourglass.h"

#include <malloc.h>

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QThread>
#include <QToolBar>
#include <QToolButton>

#include "catalogue/catalogue.h"
#include "forms/diacritics_palette.h"
#include "forms/dialog_filter.h"
#include "forms/external_programs.h"
#include "platform/codepage.h"
#include "platform/launcher.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "platform/window_exposure.h"
#include "platform/window_thread.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/common/errors_once.h"
#include "windows/common/run_state.h"
#include "windows/common/run_windows.h"
#include "windows/queries/basic_query.h"
#include "windows/queries/filter_window.h"
#include "windows/queries/compound_query.h"
#include "windows/common/query_feedback.h"
#include "windows/services/collections.h"
#include "windows/main/catalogue_menu_items.h"
#include "windows/reports/loan_slips.h"
#include "windows/reports/report_runner.h"
#include "windows/lookups/authority_windows.h"
#include "catalogue/queries.h"
#include "windows/services/reader_services.h"
#include "windows/links/links_window.h"
#include "windows/main/login_dialog.h"
#include "catalogue/access_states.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/record_ops.h"
#include "catalogue/settings_loader.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/import/kdz_window.h"
#include "windows/tabs/tab_layer.h"
#include "windows/queries/z3950_window.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

using Hourglass = platform::Hourglass;

// A 32 x 32 button of the strip: a picture, its hint as tool tip.
QToolButton* editButton(QWidget* parent, const char* name, const std::string& hint,
                        QStyle::StandardPixmap picture) {
  // Fixed at 32 by 32 with a 24-pixel icon, so every button in the edit strip has the same size.
  // UstawStrzalki depends on the strip's total width.
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(platform::toQt(hint));
  b->setToolTip(platform::toQt(hint));
  b->setIcon(parent->style()->standardIcon(picture));
  b->setIconSize(QSize(24, 24));
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setAutoRaise(true);
  b->setFixedSize(32, 32);
  return b;
}

// A tool tip is set only for a non-empty hint.
QPushButton* toolButton(QWidget* parent, const char* name, const std::string& caption,
                        const std::string& hint) {
  auto* b = new QPushButton(platform::toQt(caption), parent);
  b->setObjectName(name);
  if (!hint.empty()) b->setToolTip(platform::toQt(hint));
  return b;
}

// The menu's own action is named after the menu plus "Item" ("Rekord1" gives "Rekord1Item"), so
// the action that shows or hides the menu can be found by name.
QMenu* subMenu(QMenu* parent, const char* name, const std::string& caption) {
  QMenu* m = parent->addMenu(platform::toQt(caption));
  m->setObjectName(name);
  m->menuAction()->setObjectName(QString(name) + "Item");
  return m;
}

// Same naming as subMenu, on the menu bar.
QMenu* topMenu(QMenuBar* bar, const char* name, const std::string& caption) {
  QMenu* m = bar->addMenu(platform::toQt(caption));
  m->setObjectName(name);
  m->menuAction()->setObjectName(QString(name) + "Item");
  return m;
}

// Uses owner as the connection's context, so the connection ends when owner is destroyed.
template <class Owner, class Fn>
QAction* item(QMenu* menu, const char* name, const std::string& caption, Owner* owner, Fn fn) {
  QAction* a = menu->addAction(platform::toQt(caption));
  a->setObjectName(name);
  QObject::connect(a, &QAction::triggered, owner, fn);
  return a;
}

// The extension of a name filter's first pattern ("Plik CSV (*.csv *.txt)" gives "csv"); empty
// when that pattern is no plain "*.ext".
QString nameFilterSuffix(const QString& filter) {
  // Uses the last parenthesised part. For "Plik CSV (*.csv *.txt)", open is 9 and close is 21, so
  // the inside is "*.csv *.txt", its first word is "*.csv" and the result is "csv".
  const int open = filter.lastIndexOf('(');
  const int close = filter.lastIndexOf(')');
  if (open < 0 || close < open) return {};
  const QString first = filter.mid(open + 1, close - open - 1).trimmed().section(' ', 0, 0);
  // "*." alone is only 2 characters and has no extension.
  if (!first.startsWith("*.") || first.size() < 3) return {};
  const QString ext = first.mid(2);
  // Wildcards left in the rest, as in "*.c*", mean there is no single suffix to append.
  if (ext.contains('*') || ext.contains('?') || ext.contains('[')) return {};
  return ext;
}

}  // namespace

// What the collection and attachment operations work on: the session's tabs, the run and this
// window's file dialogs.
static CollectionPlace collectionPlace(TForm1& w, RunWindows& run) {
  // The callbacks capture w and run by reference, so a place must not outlive the window or the
  // run. identifier is the combo text at the moment the place is built, not when the operation
  // runs.
  CollectionPlace place;
  place.files = w.Session();
  place.state = &run.State();
  // Returns a reference, so operations read and change the run's own collection program list.
  place.program = [&run]() -> std::vector<std::string>& { return run.Kolekcje().program; };
  place.tabs = &w.Tabs();
  place.save = [&w](const std::string& filter, const std::string& extension) {
    return w.WybierzPlikDoZapisu("", filter, extension);
  };
  place.open = [&w](std::string& folder, const std::string& filter) {
    return w.WybierzPlikDoOdczytu(folder, "", filter);
  };
  place.identifier = platform::fromQt(w.ComboBox1->currentText());
  place.parent = &w;
  return place;
}

// Both builders run before parts is filled, because parts takes pointers to the menus, the combo
// box and the filter action they create.
TForm1::TForm1(RunWindows& run, QWidget* parent) : QMainWindow(parent), run_(run) {
  setObjectName("Form1");
  setWindowTitle(platform::toQt("Wyszukiwanie i katalogowanie"_cp));
  buildMenus();
  buildToolBar();
  // "PLIK" reports ask where their result goes in this window's save dialog.
  run_.State().SaveDialogForReports() = [this](const std::string& name, const std::string& mask) {
    return WybierzPlikDoZapisu(name, mask);
  };

  auto* centre = new QWidget(this);
  auto* row = new QHBoxLayout(centre);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  ReportsPanel = new QWidget(centre);
  ReportsPanel->setObjectName("ReportsPanel");
  ReportsPanel->setFixedWidth(32);
  PageControl1 = new QTabWidget(centre);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setTabPosition(QTabWidget::South);
  PageControl1->setUsesScrollButtons(true);  // one row of tabs; the rest scroll into view
  row->addWidget(ReportsPanel);
  row->addWidget(PageControl1, 1);
  setCentralWidget(centre);

  MainWindowParts parts;
  parts.window = this;
  parts.pages = PageControl1;
  parts.identifierBox = ComboBox1;
  parts.indexMenu = IndeksMenu;
  parts.formatMenu = FormatMenu;
  parts.queryMenu = ZapytanieMenu;
  parts.filterAction = Filtr1;
  parts.elementaryMenu = ElementarneMenu;
  parts.reportMenu = ZestawienieMenu;
  parts.reportsPanel = ReportsPanel;
  parts.operationMenu = OperacjaMenu;
  parts.reportScopeMenu = ZestDlaMenu;
  // Gives the tab layer a way to re-run UstawStrzalki.
  parts.layoutToolbar = [this] { UstawStrzalki(); };
  // tabs_ must exist before anything calls Session() or LocalCollection(), which use it without a
  // check.
  tabs_ = std::make_unique<Zakladki>(parts, run_);
  // The tab layer is the links window's host and fills its "Operacja" menu.
  TOknoPowiazan& links = run_.OknoPowiazan();
  // Each SetHost here is undone with nullptr in the destructor, so these windows keep no pointer
  // into a destroyed tab layer.
  links.Logic().SetHost(tabs_.get());
  run_.OknoKDZ().SetHost(tabs_.get());
  // The links window's Edit1 text is read whenever the menu asks for it, not copied now.
  tabs_->SetLinksOperationMenu(links.OperacjaMenu, [&links] { return platform::fromQt(links.Edit1->text()); });

  // Key preview: the window sees the keys before its controls.
  qApp->installEventFilter(this);
  // Starts in search-only access until a catalogue is connected.
  UstawDostep(kSearchOnly);
}

ProgramSettings& TForm1::Settings() const { return run_.State().Settings(); }

// Undoes the constructor's registrations: the report save callback, the two hosts and the
// application filter. The catalogue is disconnected only if closeEvent has not already done so.
TForm1::~TForm1() {
  run_.State().SaveDialogForReports() = {};
  run_.OknoPowiazan().Logic().SetHost(nullptr);
  run_.OknoKDZ().SetHost(nullptr);
  qApp->removeEventFilter(this);
  if (!closed_) RozlaczKatalog();
}

// Creates every menu once. Which of them show is decided later by UstawDostep, ApplySettingsMenus,
// connectTo and the tab layer.
void TForm1::buildMenus() {
  QMenuBar* bar = menuBar();
  KatalogMenu = topMenu(bar, "Katalog1", "&Katalog");
  IndeksMenu = topMenu(bar, "Indeks1", "Indeks");
  FormatMenu = topMenu(bar, "Format1", "&Format");

  RekordMenu = topMenu(bar, "Rekord1", "&Rekord");
  DodajMenu = subMenu(RekordMenu, "Dodaj1", "&Dodaj");
  // Member names and object names differ (Otworz1 is "Popraw1", Usun1 is "Usu1"), so lookups by
  // object name must use the latter.
  Otworz1 = item(RekordMenu, "Popraw1", "&Otwórz"_cp, this, &TForm1::OtworzButtonClick);
  Usun1 = item(RekordMenu, "Usu1", "&Usuń"_cp, this, &TForm1::UsunButtonClick);
  PobierzMenu = subMenu(RekordMenu, "Pobierz1", "Pobierz");
  ProtokZ39501 = item(PobierzMenu, "ProtokZ39501", "Protokół Z3950"_cp, this, &TForm1::ProtokZ39501Click);
  SystemyZUVA1 = item(PobierzMenu, "SystemyZUVA1", "Systemy ZUVA", this, &TForm1::SystemyZUVA1Click);

  ZapytanieMenu = topMenu(bar, "Zapytanie1", "Za&pytanie");
  Uproszczone1 = item(ZapytanieMenu, "Uproszczone1", "Podstawowe", this, &TForm1::Uproszczone1Click);
  Filtr1 = item(ZapytanieMenu, "Filtr1", "&Ustaw filtr", this, &TForm1::Filtr1Click);
  ElementarneMenu = subMenu(ZapytanieMenu, "Elementarne1", "E&lementarne");
  Zoone1 = item(ZapytanieMenu, "Zoone1", "&Złożone"_cp, this, &TForm1::Zoone1Click);
  // The collection entries.
  using Operation = void (*)(const CollectionPlace&);
  const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Operation>>>> collections = {
      {"Zachowaj kolekcję"_cp, {{"Lokalną"_cp, ZachowajKolekcjeLokalna}, {"Zdalną"_cp, ZachowajKolekcjeZdalna}}},
      {"Odtwórz kolekcję"_cp, {{"Lokalną"_cp, OdtworzKolekcjeLokalna}, {"Zdalną"_cp, OdtworzKolekcjeZdalna}}},
      {"Skopiuj kolekcję"_cp,
       {{"Zdalną do lokalnej"_cp, KopiujZdalnaDoLokalnej}, {"Lokalną do zdalnej"_cp, KopiujLokalnaDoZdalnej}}},
      {"Skasuj kolekcję"_cp, {{"Lokalną"_cp, SkasujKolekcjeLokalna}}},
  };
  for (const auto& [caption, entries] : collections) {
    QMenu* m = ZapytanieMenu->addMenu(platform::toQt(caption));
    for (const auto& [e, operation] : entries) {
      // operation is copied into the lambda because the structured binding lives only for the
      // loop. The place is built when the item is triggered, and nothing runs without a session.
      connect(m->addAction(platform::toQt(e)), &QAction::triggered, this, [this, op = operation] {
        if (Session()) op(collectionPlace(*this, run_));
      });
    }
  }

  ZestawienieMenu = topMenu(bar, "Zestawienie1", "&Zestawienie");
  // "Kon&to" is a command on the menu bar itself.
  Zamawianie1 = bar->addAction(platform::toQt("Kon&to"));
  Zamawianie1->setObjectName("Zamawianie1");
  connect(Zamawianie1, &QAction::triggered, this, &TForm1::Zamawianie1Click);

  LogowanieMenu = topMenu(bar, "Logowanie1", "&Logowanie");
  Zaloguj1 = item(LogowanieMenu, "Zaloguj1", "Zaloguj", this, &TForm1::LoginButtonClick);
  Wyloguj1 = item(LogowanieMenu, "Wyloguj1", "Wyloguj", this, &TForm1::LogoutButtonClick);
  Zmiehas1 = item(LogowanieMenu, "Zmiehas1", "Zmień hasło"_cp, this, &TForm1::Zmiehas1Click);

  OperacjaMenu = topMenu(bar, "Operacja1", "&Operacja");
  QMenu* admin = subMenu(OperacjaMenu, "Programadministrator1", "Program (administrator)");
  connect(admin->addAction(platform::toQt("Modyfikuj rekordy kolekcji zdalnej"_cp)), &QAction::triggered, this,
          [this] { if (Session()) ModyfikujKolekcjeZdalna(collectionPlace(*this, run_)); });
  connect(admin->addAction(platform::toQt("Modyfikuj rekordy kolekcji lokalnej"_cp)), &QAction::triggered, this,
          [this] { if (Session()) ModyfikujKolekcjeLokalna(collectionPlace(*this, run_)); });
  connect(admin->addAction(platform::toQt("Modyfikuj wskazany rekord"_cp)), &QAction::triggered, this, [this] {
    if (Session()) ModyfikujRekord(collectionPlace(*this, run_), identifierText());
  });
  QMenu* globalDelete = subMenu(OperacjaMenu, "Usuglobalnie1", "Usuń globalnie"_cp);
  connect(globalDelete->addAction(platform::toQt("Rekordy kolekcji lokalnej"_cp)), &QAction::triggered,
          this, [this] { if (Session()) UsunKolekcjeLokalna(collectionPlace(*this, run_)); });

  UstawieniaMenu = topMenu(bar, "Ustawienia1", "&Ustawienia");
  Znakidiakrytyczne1 = item(UstawieniaMenu, "Znakidiakrytyczne1", "Znaki diakrytyczne", this,
                            &TForm1::Znakidiakrytyczne1Click);
  QMenu* font = subMenu(UstawieniaMenu, "Czcionka1", "Czcionka");
  Ekran1 = item(font, "Ekran1", "Ekran", this, &TForm1::Ekran1Click);
  Zestawienia1 = item(font, "Zestawienia1", "Zestawienia", this, &TForm1::Zestawienia1Click);
  Programyzewntrzne1 = item(UstawieniaMenu, "Programyzewntrzne1", "Programy zewnętrzne"_cp, this,
                            &TForm1::Programyzewntrzne1Click);
  RezerwacjeMenu = subMenu(UstawieniaMenu, "Rezerwacjerewersy1", "Rezerwacje (rewersy)");
  Dukujrewersy1 = item(RezerwacjeMenu, "Dukujrewersy1", "Drukuj rewersy", this, &TForm1::Dukujrewersy1Click);
  // Checkable so the item shows printSlips. Dukujrewersy1Click flips the setting and sets the
  // check mark itself.
  Dukujrewersy1->setCheckable(true);
  Drukarkarewersw1 = item(RezerwacjeMenu, "Drukarkarewersw1", "Drukarka rewersów"_cp, this,
                          &TForm1::Drukarkarewersw1Click);

  PomocMenu = topMenu(bar, "Pomoc1", "&Pomoc");
  item(PomocMenu, "Podstawyuytkowania1", "Podstawy użytkowania"_cp, this, &TForm1::Podstawyuytkowania1Click);
  item(PomocMenu, "Oprogramie1", "O programie...", this, &TForm1::Oprogramie1Click);

  // These popup menus are not on the bar: NowyMenu serves the new-record button, ZestDlaMenu the
  // report scope, BlobMenu and ImportMenu their buttons. Parented to the window, they are deleted
  // with it.
  NowyMenu = new QMenu(this);
  NowyMenu->setObjectName("NowyMenu");
  ZestDlaMenu = new QMenu(this);
  ZestDlaMenu->setObjectName("ZestDlaMenu");
  item(ZestDlaMenu, "Rekordykolekcjizdalnej1", "Dla kolekcji zdalnej", this,
       &TForm1::Rekordykolekcjizdalnej1Click);
  item(ZestDlaMenu, "Rekordykolekcjilokalnej2", "Dla kolekcji lokalnej", this,
       &TForm1::Rekordykolekcjilokalnej2Click);
  item(ZestDlaMenu, "Biecyrekord1", "Wyróżniony rekord"_cp, this, &TForm1::Biecyrekord1Click);
  BlobMenu = new QMenu(this);
  BlobMenu->setObjectName("BlobMenu");
  ImportMenu = new QMenu(this);
  ImportMenu->setObjectName("ImportMenu");
  // Share their slots with the "Pobierz" items; ApplySettingsMenus enables both copies from the
  // same settings.
  ProtokZ39502 = item(ImportMenu, "ProtokZ39502", "Protokół Z39.50"_cp, this, &TForm1::ProtokZ39501Click);
  SystemyZUVA2 = item(ImportMenu, "SystemyZUVA2", "Systemy ZUVA", this, &TForm1::SystemyZUVA1Click);

  // Hidden until filled or connected.
  for (QMenu* m : {IndeksMenu, FormatMenu, ZapytanieMenu, ZestawienieMenu})
    m->menuAction()->setVisible(false);
  // Shown again only by connectTo, when the server and the entry both offer an account. The four
  // menus and Filtr1 go to the tab layer through parts.
  Zamawianie1->setVisible(false);
  Filtr1->setVisible(false);
}

// Builds one fixed toolbar holding one panel. Search controls sit on the left; the edit-button
// strip sits inside ButtonSpace, between arrows that scroll it when it is wider than that space.
void TForm1::buildToolBar() {
  auto* tools = addToolBar("ToolsMasterPanel");
  tools->setObjectName("ToolsMasterPanel");
  tools->setMovable(false);
  tools->setFloatable(false);
  auto* panel = new QWidget(tools);
  panel->setObjectName("ToolsPanel");
  auto* row = new QHBoxLayout(panel);
  row->setContentsMargins(2, 2, 2, 2);

  Button1 = toolButton(panel, "Button1", "Idź do"_cp, "Wyszukaj podany rekord");
  ComboBox1 = new QComboBox(panel);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setEditable(true);
  // NoInsert: typing and pressing Enter add nothing to the drop-down list.
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  // "Idź do" goes to what was typed: no completion from the history rewrites it (the history
  // stays in the drop-down list).
  ComboBox1->setCompleter(nullptr);
  ComboBox1->setMinimumContentsLength(12);
  Button2 = toolButton(panel, "Button2", "Szukaj", "Szukaj w bieżącym indeksie"_cp);
  Edit1 = new QLineEdit(panel);
  Edit1->setObjectName("Edit1");
  Edit1->setMinimumWidth(160);
  SpeedButton1 = new QToolButton(panel);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText("?");
  SpeedButton1->setToolTip(platform::toQt("Wyszukaj w kartotece wzorcowej"));
  Button3 = toolButton(panel, "Button3", "+", "Powiększ"_cp);
  Button4 = toolButton(panel, "Button4", "-", "Zmniejsz");
  for (QPushButton* b : {Button3, Button4}) b->setFixedWidth(28);
  // The list type is named because the widgets differ in class, and a braced list of mixed pointer
  // types cannot deduce one element type.
  for (QWidget* w : std::initializer_list<QWidget*>{Button1, ComboBox1, Button2, Edit1, SpeedButton1, Button3, Button4})
    row->addWidget(w);

  LeftSpeedButton = new QToolButton(panel);
  LeftSpeedButton->setObjectName("LeftSpeedButton");
  LeftSpeedButton->setArrowType(Qt::LeftArrow);
  ButtonSpace = new QWidget(panel);
  ButtonSpace->setObjectName("ButtonSpace");
  ButtonSpace->setMinimumHeight(36);
  ButtonSpace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // The filter catches ButtonSpace's resizes, so the arrows are recomputed whenever the space
  // changes width.
  ButtonSpace->installEventFilter(this);
  RightSpeedButton = new QToolButton(panel);
  RightSpeedButton->setObjectName("RightSpeedButton");
  RightSpeedButton->setArrowType(Qt::RightArrow);
  row->addWidget(LeftSpeedButton);
  row->addWidget(ButtonSpace, 1);
  row->addWidget(RightSpeedButton);

  // EditButtons is a child of ButtonSpace but not in a layout. It keeps its own width and can be
  // moved to a negative x, and ButtonSpace clips whatever does not fit.
  EditButtons = new QWidget(ButtonSpace);
  EditButtons->setObjectName("EditButtons");
  auto* strip = new QHBoxLayout(EditButtons);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(2);
  LoginButton = editButton(EditButtons, "LoginButton", "Logowanie", QStyle::SP_DialogYesButton);
  LogoutButton = editButton(EditButtons, "LogoutButton", "Wylogowanie", QStyle::SP_DialogCloseButton);
  OtworzButton = editButton(EditButtons, "OtworzButton", "Otwórz rekord"_cp, QStyle::SP_DialogOpenButton);
  UsunButton = editButton(EditButtons, "UsunButton", "Usuń rekord"_cp, QStyle::SP_TrashIcon);
  PokazButton = editButton(EditButtons, "PokazButton", "Pokaż otwarte rekordy"_cp, QStyle::SP_FileDialogDetailedView);
  NowyButton = editButton(EditButtons, "NowyButton", "Dodaj rekord", QStyle::SP_FileIcon);
  PowiazButton = editButton(EditButtons, "PowiazButton", "Modyfikuj powiązania"_cp, QStyle::SP_FileLinkIcon);
  BlobButton = editButton(EditButtons, "BlobButton", "Pliki multimedialne", QStyle::SP_DirIcon);
  ImportButton = editButton(EditButtons, "ImportButton", "Pobieranie rekordów"_cp, QStyle::SP_ArrowDown);
  // Hidden until UstawDostep sets it from the access view.
  ImportButton->hide();
  for (QToolButton* b : {LoginButton, LogoutButton, OtworzButton, UsunButton, PokazButton, NowyButton,
                         PowiazButton, BlobButton, ImportButton})
    strip->addWidget(b);
  tools->addWidget(panel);

  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  // Enter in the search field searches like Button2, and Enter in the combo's editor goes to the
  // record like Button1.
  connect(Edit1, &QLineEdit::returnPressed, this, &TForm1::Button2Click);
  connect(ComboBox1->lineEdit(), &QLineEdit::returnPressed, this, &TForm1::Button1Click);
  connect(LeftSpeedButton, &QToolButton::clicked, this, &TForm1::LeftSpeedButtonClick);
  connect(RightSpeedButton, &QToolButton::clicked, this, &TForm1::RightSpeedButtonClick);
  connect(LoginButton, &QToolButton::clicked, this, &TForm1::LoginButtonClick);
  connect(LogoutButton, &QToolButton::clicked, this, &TForm1::LogoutButtonClick);
  connect(OtworzButton, &QToolButton::clicked, this, &TForm1::OtworzButtonClick);
  connect(UsunButton, &QToolButton::clicked, this, &TForm1::UsunButtonClick);
  connect(PokazButton, &QToolButton::clicked, this, &TForm1::PokazButtonClick);
  connect(NowyButton, &QToolButton::clicked, this, &TForm1::NowyButtonClick);
  connect(PowiazButton, &QToolButton::clicked, this, &TForm1::PowiazButtonClick);
  connect(BlobButton, &QToolButton::clicked, this, [this] {
    // The blob menu pops up only when FillBlobMenu returns true.
    if (Session() && run_.Kolekcje().FillBlobMenu(BlobMenu, collectionPlace(*this, run_))) popupBelow(BlobMenu, BlobButton);
  });
  connect(ImportButton, &QToolButton::clicked, this, &TForm1::ImportButtonClick);
}

void TForm1::ShowErrorText(const std::string& text) { session::ShowError(text); }

session::zuva_files* TForm1::Session() const { return tabs_->Session(); }

session::LMcollection* TForm1::LocalCollection() const { return tabs_->LocalCollection(); }

std::string TForm1::identifierText() const { return platform::fromQt(ComboBox1->currentText()); }

std::string TForm1::searchText() const { return platform::fromQt(Edit1->text()); }

// catalogues_ keeps the entries for UruchomKatalog. Each menu item holds its own copy, so an entry
// passed to KatalogClick stays valid while catalogues_ is replaced.
void TForm1::SetCatalogueEntries(std::vector<CatalogueEntry> entries) {
  catalogues_ = std::move(entries);
  FillCatalogueMenu(KatalogMenu, catalogues_,
                    [this](const CatalogueEntry& entry) { KatalogClick(entry); });
}

// Reservations can be visible yet disabled, because the two come from separate settings. Pobierz
// is hidden only when both source kinds are off.
void TForm1::ApplySettingsMenus() {
  const ProgramSettings& s = Settings();
  RezerwacjeMenu->menuAction()->setEnabled(s.ReservationsEnabled());
  RezerwacjeMenu->menuAction()->setVisible(s.ReservationsVisible());
  Dukujrewersy1->setChecked(s.printSlips);
  Drukarkarewersw1->setEnabled(s.printSlips);
  ProtokZ39501->setEnabled(s.z3950Sources);
  ProtokZ39502->setEnabled(s.z3950Sources);
  SystemyZUVA1->setEnabled(s.importSources);
  SystemyZUVA2->setEnabled(s.importSources);
  PobierzMenu->menuAction()->setVisible(s.z3950Sources || s.importSources);
}

// With no entry to start from, the window stays search-only and connects nowhere.
void TForm1::UruchomKatalog() {
  if (const CatalogueEntry* first = FirstCatalogue(catalogues_)) connectTo(*first);
  else UstawDostep(kSearchOnly);
}

// LeavingCatalogue is built on the current catalogue first and lives until the switch ends. If the
// edit session refuses to end, the switch is cancelled and the old catalogue stays connected.
void TForm1::KatalogClick(const CatalogueEntry& entry) {
  LeavingCatalogue leaving(run_.State().CurrentCatalogue());
  if (!run_.OknoEdycji().end_edit_session()) return;
  // The Z39.50 and import windows close on the catalogue's closing signal, which the switch sends.
  {
    Hourglass hourglass;
    ComboBox1->clear();
    RozlaczKatalog();
  }
  // The entry lives in the menu that connecting does not touch.
  connectTo(entry);
}

// Sets the title from the entry's caption with its ampersands removed, then connects to the
// entry's ip and port.
void TForm1::connectTo(const CatalogueEntry& entry) {
  Hourglass hourglass;
  setWindowTitle(platform::toQt(UsunAmpersand(entry.caption)));
  const bool opened = PolaczZKatalogiem(entry.ip, entry.port);
  session::zuva_files* s = Session();
  // The account command needs all three: an opened connection, a non-empty "zamawianie" value from
  // the server, and an entry that offers an account. s is used only after opened is true, through
  // short-circuit evaluation.
  accountOffered_ =
      opened && !s->Client().ServerInfo("zamawianie").empty() && entry.OffersAccount();
  Zamawianie1->setVisible(accountOffered_);
  // Login access needs an opened session with a non-zero edition and an entry that offers login.
  // The entry's user is then preset in the login dialog.
  if (opened && s->Edition() != 0 && entry.OffersLogin()) {
    run_.OknoLogowania().presetName = entry.user;
    UstawDostep(kLoggedOut);
  } else {
    UstawDostep(kSearchOnly);
  }
}

bool TForm1::PolaczZKatalogiem(const std::string& host, int port) {
  return tabs_->PolaczZKatalogiem(host, port);
}

// Always hides the account command, since it belongs to the connection being dropped.
void TForm1::RozlaczKatalog() {
  tabs_->RozlaczKatalog();
  accountOffered_ = false;
  Zamawianie1->setVisible(false);
}

// The links window receives the state first. AccessViewOf then narrows what the state allows by
// server facts: the version text, whether "blob" is exactly "T", and whether any import source is
// set. Without a session the version is empty and blobs is false.
void TForm1::UstawDostep(Dostep state) {
  state_ = state;
  run_.OknoPowiazan().SetAccess(state);
  session::zuva_files* s = Session();
  const std::string version = s ? s->Client().ServerInfo("wersja") : std::string();
  const bool blobs = s && s->Client().ServerInfo("blob") == "T";
  const bool sources = Settings().z3950Sources || Settings().importSources;
  const AccessView v = AccessViewOf(state, version, blobs, sources);
  EditButtons->setVisible(v.editButtons);
  LogowanieMenu->menuAction()->setVisible(v.loginMenu);
  RekordMenu->menuAction()->setVisible(v.recordMenu);
  OperacjaMenu->menuAction()->setVisible(v.operationMenu);
  LogoutButton->setEnabled(v.logoutEnabled);
  Wyloguj1->setEnabled(v.logoutEnabled);
  Zmiehas1->setEnabled(v.logoutEnabled);
  for (QToolButton* b : {OtworzButton, NowyButton, PokazButton, UsunButton}) b->setVisible(v.recordButtons);
  PowiazButton->setVisible(v.linkButton);
  BlobButton->setVisible(v.blobButton);
  ImportButton->setVisible(v.importButton);
  // The strip's size depends on which buttons are hidden, so it is resized before UstawStrzalki
  // compares it with ButtonSpace.
  EditButtons->adjustSize();
  UstawStrzalki();
}

// isHidden answers for the strip itself even before the window is shown, unlike isVisible.
bool TForm1::EditButtonsShown() const { return !EditButtons->isHidden(); }

// Order matters: descriptors are reloaded before the profile is set, and the tabs are rebuilt last
// from both.
void TForm1::reloadProfile(session::zuva_files& files, const std::string& profile) {
  Hourglass hourglass;
  files.LoadDescriptors();
  files.SetProfile(profile);
  tabs_->OdbudujZakladki(false);
}

// Acts only on an opened session that is not broken and whose edit session ends. The dialog's
// reload step reloads under the client's new profile, so descriptors, tabs and menus are rebuilt
// before the dialog returns.
void TForm1::LoginButtonClick() {
  session::zuva_files* s = Session();
  if (!s || !s->Opened()) return;
  // On a broken connection its text once and no login dialog ("Katalog" connects anew).
  if (ErrorsOnce(s->Client()).broken()) return;
  if (!run_.OknoEdycji().end_edit_session()) return;
  Catalogue* catalogue = tabs_->CurrentCatalogue();
  // A login under another profile reloads the descriptors and rebuilds the tabs in one step.
  if (catalogue && run_.OknoLogowania().PokazLogowanie(catalogue, [this](session::zuva_files& files) {
        reloadProfile(files, files.Client().Profile());
      })) {
    // A profile of its own had its descriptors, tabs and menus rebuilt by the login itself;
    // under the same profile only the rights may differ.
    if (s->Client().Profile() != s->Profile())
      reloadProfile(*s, s->Client().Profile());
    else
      tabs_->BudujMenuOperacji();
    // The editing forms of every form the server names, fetched and compiled once per login; a
    // saved or deleted record reaches every tab.
    run_.OknoEdycji().load_forms(*catalogue, Settings().workingFolder,
                                 [this](const std::string& oldId, const std::string& newId) {
                                   tabs_->OdswiezZakladki(oldId, newId);
                                 });
    // The new-record menus come from the edit client's info string. Without an edit client they
    // keep their earlier entries.
    if (TEdycja* edit = catalogue->EditClient()) BudujMenuNowych(edit->Client().InfoString());
    // Zuva1 databases get their own logged-in state, so AccessViewOf can tell them apart.
    UstawDostep(s->Kind() == session::DatabaseKind::Zuva1 ? kLoggedInClassic : kLoggedInTyped);
  } else {
    // A cancelled or failed login returns to the empty logged-out profile. The reload is skipped
    // when the profile is already empty.
    if (!s->Profile().empty()) reloadProfile(*s, "");
    UstawDostep(kLoggedOut);
  }
}

// Has the same guards as logging in. The catalogue is told of the logout before the profile is
// reset, and access falls back to kLoggedOut even when no reload was needed.
void TForm1::LogoutButtonClick() {
  session::zuva_files* s = Session();
  if (!s) return;
  // Logging out reads the logged-out profile's tabs and menus: on a broken connection its text
  // once and everything stays as it is.
  if (ErrorsOnce(s->Client()).broken()) return;
  if (!run_.OknoEdycji().end_edit_session()) return;
  // The Z39.50 and import windows close as on a catalogue switch.
  if (Catalogue* catalogue = run_.State().CurrentCatalogue()) catalogue->LoggedOut();
  if (!s->Profile().empty()) reloadProfile(*s, "");
  UstawDostep(kLoggedOut);
}

void TForm1::Zmiehas1Click() {
  session::zuva_files* s = Session();
  if (!s) return;
  // Compares the version as plain text. That works as a date test only while versions keep the
  // zero-padded year.month.day form, as in "2003.01.02" < "2003.04.18".
  if (s->Client().ServerInfo("wersja") < "2003.04.18") {
    platform::showPlainMessage("Operacja nie jest dostępna dla tej wersji serwera"_cp);
    return;
  }
  run_.Readers().change_login_password(s->Client());
}

// Both menus are emptied and refilled with the same items in the same order. Each action holds its
// form in its data and in the lambda's copy; when triggered, it asks the editor for a new record
// of that form.
void TForm1::BudujMenuNowych(const std::string& info) {
  NowyMenu->clear();
  DodajMenu->clear();
  for (const auto& [form, caption] : NewRecordEntries(info)) {
    for (QMenu* menu : {NowyMenu, DodajMenu}) {
      QAction* a = menu->addAction(platform::toQt(caption));
      a->setObjectName("RecordNewItem");
      a->setData(platform::toQt(form));
      connect(a, &QAction::triggered, this, [this, form] { run_.OknoEdycji().new_record_of_form(form, nullptr); });
    }
  }
}

// Opens the menu 10 pixels right of and below the button's top-left corner, in global coordinates,
// without blocking.
void TForm1::popupBelow(QMenu* menu, QWidget* button) {
  menu->popup(button->mapToGlobal(QPoint(10, 10)));
}

// Does nothing for an empty identifier. The form letter comes from the identifier, and a missing
// session counts as not Zuva1.
void TForm1::OtworzButtonClick() {
  const std::string id = identifierText();
  if (id.empty()) return;
  session::zuva_files* s = Session();
  const bool classic = s && s->Kind() == session::DatabaseKind::Zuva1;
  run_.OknoEdycji().open_record_of_form(FormLetterOf(id, classic), id);
}

void TForm1::PokazButtonClick() { run_.OknoEdycji().show_open_records(); }

void TForm1::NowyButtonClick() { popupBelow(NowyMenu, NowyButton); }

void TForm1::ImportButtonClick() { popupBelow(ImportMenu, ImportButton); }

void TForm1::UsunButtonClick() {
  const std::string id = identifierText();
  if (!id.empty()) delete_record(run_.OknoEdycji(), id);
}

// The links window gets the record number converted from the displayed identifier, and the literal
// "struktura".
void TForm1::PowiazButtonClick() {
  const std::string id = identifierText();
  Catalogue* catalogue = tabs_->CurrentCatalogue();
  session::zuva_files* s = catalogue ? catalogue->Files() : nullptr;
  if (id.empty() || !s) return;
  run_.OknoPowiazan().ShowLinks(*catalogue, s->DisplayToRecordNumber(id), "struktura");
}

void TForm1::Button1Click() { tabs_->IdzDoRekordu(identifierText()); }

void TForm1::Button2Click() { tabs_->SzukajWIndeksie(searchText()); }

// Enlarges rows by 1.25; Button4 shrinks them by 0.8. Since 1.25 × 0.8 = 1, one step of each
// returns to the same size.
void TForm1::Button3Click() { tabs_->SkalujWiersze(1.25); }

void TForm1::Button4Click() { tabs_->SkalujWiersze(0.8); }

// When the current tab shows an authority file, that file's own dialog is used with 'K'. Otherwise
// the tab's file letter picks a search dialog, and a tab with no letter does nothing. A non-empty
// result replaces the search text and is searched at once.
void TForm1::SpeedButton1Click() {
  session::zuva_files* s = Session();
  if (!s || PageControl1->count() == 0) return;
  std::string result;
  if (const session::zuva_KHW* file = tabs_->KartotekaZakladki()) {
    result = khw_file_dialog(*s, *file, 'K', searchText(), khw_editor_calls(run_));
  } else {
    const std::string letter = tabs_->LiteraKartoteki();
    if (letter.empty()) return;
    result = khw_search_dialog(*s, searchText(), letter);
  }
  if (result.empty()) return;
  Edit1->setText(platform::toQt(result));
  tabs_->SzukajWIndeksie(result);
}

// The basic query window builds the query text, and an empty text or no catalogue ends here. A run
// that returns 0 is neither stored as the last query nor added to the history.
void TForm1::Uproszczone1Click() {
  session::zuva_files* s = Session();
  if (!s) return;
  const std::string query = run_.OknoNoweKryteria().BudujZapytanie(*s);
  Catalogue* catalogue = run_.State().CurrentCatalogue();
  if (query.empty() || !catalogue) return;
  WindowQueryFeedback feedback;
  std::int32_t number = 0;
  {
    // Only the query run itself is under the hourglass; the history and tab updates run with the
    // normal cursor.
    Hourglass hourglass;
    number = run_query(feedback, *catalogue, query);
  }
  if (number == 0) return;
  set_last_query(*catalogue, query);
  add_to_history(*catalogue, OpisZapytania(query), number);
  tabs_->PokazKolekcjeZdalna(number);
}

// Once a new filter is chosen, the last query runs again under it and every tab is refreshed, with
// the old and new identifier both set to the current one.
void TForm1::Filtr1Click() {
  session::zuva_files* s = Session();
  if (!s) return;
  if (!run_.OknoFiltrow().choose(*s)) return;
  if (Catalogue* catalogue = run_.State().CurrentCatalogue()) {
    WindowQueryFeedback feedback(*tabs_);
    rerun_last_query(feedback, *catalogue);
  }
  const std::string id = identifierText();
  tabs_->OdswiezZakladki(id, id);
}

// The compound query: its text emptied, shown modally (nothing without a session; on a broken
// connection its text once).
void TForm1::Zoone1Click() {
  if (Catalogue* catalogue = run_.State().CurrentCatalogue()) {
    if (catalogue->Files() && ErrorsOnce(catalogue->Files()->Client()).broken()) return;
    WindowQueryFeedback feedback(*tabs_);
    run_.OknoZlozone().run(*catalogue, feedback);
  }
}

void TForm1::Zamawianie1Click() {
  session::zuva_files* s = Session();
  if (!s) return;
  // The account window's actions each say their own failures; the tabs are not read again on a
  // broken connection (they would come back empty).
  run_.Readers().reader_action_dialog(*s, "&op=A");
  if (!s->Client().Broken()) tabs_->PrzeliczPrzegladarki();
}

// The three report scopes share one guard: a chosen report and a session. The highlighted-record
// scope also takes the identifier text.
void TForm1::Rekordykolekcjizdalnej1Click() {
  session::zuva_files* s = Session();
  if (const session::zuva_report* r = tabs_->ChosenReport(); r && s) ZestawienieKolekcjiZdalnej(run_.State(), *s, *r);
}

void TForm1::Rekordykolekcjilokalnej2Click() {
  session::zuva_files* s = Session();
  if (const session::zuva_report* r = tabs_->ChosenReport(); r && s) ZestawienieKolekcjiLokalnej(run_.State(), *s, LocalCollection(), *r);
}

void TForm1::Biecyrekord1Click() {
  session::zuva_files* s = Session();
  if (const session::zuva_report* r = tabs_->ChosenReport(); r && s)
    ZestawienieRekorduWyroznionego(run_.State(), *s, *r, identifierText());
}

// The help file is checked before launching, so a missing file and a missing program get different
// messages.
void TForm1::Podstawyuytkowania1Click() {
  const std::string& help = Settings().helpFile;
  const QString path = platform::localPath(help);
  if (help.empty() || !QFileInfo::exists(path)) {
    platform::showPlainMessage("Brak pliku "_cp + help);
    return;
  }
  if (!platform::openWithAssociatedProgram(path, QString()))
    platform::showPlainMessage("Brak programu do otwarcia pliku "_cp + help);
}

void TForm1::Oprogramie1Click() {
  // Memory in use is the allocated heap bytes plus the bytes in mapped blocks. Segments counts the
  // main arena once plus each mapped block, so hblks 3 gives "4 segm.".
  const struct mallinfo2 mi = mallinfo2();
  const std::size_t bytes = mi.uordblks + mi.hblkhd;
  // The heap's main arena and every mapped block.
  const std::size_t segments = 1 + mi.hblks;
  platform::showPlainMessage("zuva_tcp - Wyszukiwanie i katalogowanie\nAutorzy: zespół programistów zuva_tcp\n\n(RAM: "_cp +
                             std::to_string(bytes) + " b / " + std::to_string(segments) + " segm.)");
}

void TForm1::Znakidiakrytyczne1Click() { forms::TOknoDiakrytyczne::instance().toggle(); }

// The dialog starts from the tab font with any saved family and size laid over it. A size of 0
// means none was saved, and a pixel-sized font (pointSize -1) is saved as 0.
void TForm1::Ekran1Click() {
  ProgramSettings& s = Settings();
  QFont start = PageControl1->font();
  if (!s.listFontName.empty()) start.setFamily(platform::toQt(s.listFontName));
  if (s.listFontSize != 0) start.setPointSize(s.listFontSize);
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, this, platform::toQt("Czcionka"));
  if (!ok) return;
  s.listFontName = platform::fromQt(chosen.family());
  s.listFontSize = chosen.pointSize() > 0 ? chosen.pointSize() : 0;
  tabs_->UstawCzcionkeList();
}

// Only the family is kept for reports; the chosen size and style are dropped.
void TForm1::Zestawienia1Click() {
  ProgramSettings& s = Settings();
  QFont start = font();
  if (!s.reportFont.empty()) start.setFamily(platform::toQt(s.reportFont));
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, start, this, platform::toQt("Czcionka"));
  if (ok) s.reportFont = platform::fromQt(chosen.family());
}

void TForm1::Programyzewntrzne1Click() { forms::edit_file_programs(run_.State().FilePrograms()); }

// Flips the setting and mirrors it on the check mark and the printer item, as ApplySettingsMenus
// does at start.
void TForm1::Dukujrewersy1Click() {
  ProgramSettings& s = Settings();
  s.printSlips = !s.printSlips;
  Dukujrewersy1->setChecked(s.printSlips);
  Drukarkarewersw1->setEnabled(s.printSlips);
}

void TForm1::Drukarkarewersw1Click() { choose_slip_printer(run_.State()); }

void TForm1::ProtokZ39501Click() { run_.OknoZ3950().Pokaz(); }

void TForm1::SystemyZUVA1Click() { run_.OknoKDZ().Pokaz(); }

// The arrows show only when the strip is wider than its space; a 320-pixel strip in a 250-pixel
// space shows them. The strip is always put back at x = 0, so any earlier scroll is lost.
void TForm1::UstawStrzalki() {
  EditButtons->adjustSize();
  const bool narrow = EditButtons->width() > ButtonSpace->width();
  LeftSpeedButton->setVisible(narrow);
  RightSpeedButton->setVisible(narrow);
  EditButtons->move(0, 0);
}

void TForm1::LeftSpeedButtonClick() {
  EditButtons->move(StripAfterLeftArrow(EditButtons->x()), 0);
}

// StripAfterRightArrow gets the current x and both widths, while the left step gets only the
// current x. Only x changes.
void TForm1::RightSpeedButtonClick() {
  EditButtons->move(StripAfterRightArrow(EditButtons->x(), EditButtons->width(), ButtonSpace->width()), 0);
}

// Starts in the working folder. A given extension takes priority over the filter's suffix, and an
// empty result means the dialog was cancelled or returned no file.
std::string TForm1::WybierzPlikDoZapisu(const std::string& name, const std::string& filter,
                                        const std::string& extension) {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(platform::localPath(Settings().workingFolder));
  if (const std::string f = forms::dialog_filter(filter); !f.empty()) dialog.setNameFilter(platform::toQt(f));
  if (!extension.empty()) {
    dialog.setDefaultSuffix(platform::toQt(extension));
  } else {
    // A name typed without an extension takes the chosen filter's, so that "wykaz" becomes
    // "wykaz.csv" under "Plik CSV (*.csv)"; a typed extension stays as it is.
    dialog.setDefaultSuffix(nameFilterSuffix(dialog.selectedNameFilter()));
    // The dialog is both the context and a by-reference capture, and both end when the function
    // returns.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& f) { dialog.setDefaultSuffix(nameFilterSuffix(f)); });
  }
  if (!name.empty()) dialog.selectFile(platform::toQt(name));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return platform::fromQt(dialog.selectedFiles().first());
}

// holder is both input and output. An empty holder starts in the working folder. After a choice it
// holds the file's folder with a trailing slash, e.g. "/tmp/dane/" for "/tmp/dane/a.txt", so the
// next open starts there.
std::string TForm1::WybierzPlikDoOdczytu(std::string& holder, const std::string& name,
                                         const std::string& filter) {
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setDirectory(platform::localPath(holder.empty() ? Settings().workingFolder : holder));
  if (!name.empty()) dialog.selectFile(platform::toQt(name));
  if (const std::string f = forms::dialog_filter(filter); !f.empty()) dialog.setNameFilter(platform::toQt(f));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  const QString chosen = dialog.selectedFiles().first();
  holder = platform::fromQt(QFileInfo(chosen).absolutePath()) + "/";
  return platform::fromQt(chosen);
}

// Resizes of ButtonSpace recompute the arrows and still pass on. Of all key presses in the
// application, only Page Up/Down and Up/Down aimed at a widget in this window are taken. They go
// to the tab layer's browser and never reach the focused widget, even a line edit.
bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ButtonSpace && event->type() == QEvent::Resize) {
    UstawStrzalki();
    return false;
  }
  if (event->type() != QEvent::KeyPress) return false;
  auto* w = qobject_cast<QWidget*>(watched);
  if (!w || w->window() != this) return false;
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key == Qt::Key_PageUp || key == Qt::Key_PageDown || key == Qt::Key_Up || key == Qt::Key_Down) {
    tabs_->KlawiszPrzegladarki(key);
    return true;
  }
  return false;
}

// Once closed_ is set, a later close is accepted at once. If the edit session refuses to end, the
// window stays open. Otherwise settings are saved before disconnecting, and closed_ keeps the
// destructor from disconnecting again.
void TForm1::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  LeavingCatalogue leaving(run_.State().CurrentCatalogue());
  if (!run_.OknoEdycji().end_edit_session()) {
    event->ignore();
    return;
  }
  run_.State().SaveSettings();
  RozlaczKatalog();
  closed_ = true;
  event->accept();
  platform::EndProgramWith(*this);
}

}  // namespace windows

namespace windows {

// The folder gets a trailing slash unless it is empty or already ends in one. Settings load only
// after the window exists, and the Katalog menu is filled from the entries they return.
std::unique_ptr<TForm1> StartZuvaTcp(RunWindows& run, const std::vector<std::string>& args,
                                     const std::string& programFolder) {
  std::string folder = platform::slashes(programFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  auto window = std::make_unique<TForm1>(run);
  const std::string settingsFile = NazwaPlikuUstawien(args, folder);
  window->SetCatalogueEntries(run.State().LoadSettings(settingsFile, folder));
  window->ApplySettingsMenus();
  // Without a window manager "maximised" means nothing, so the window takes the screen itself.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  // The window's size is the window system's to give (a frame, a maximised state): the tabs are
  // built once it has been given, at the size they are shown at.
  platform::waitUntilExposed(window.get(), 1000);
  window->UruchomKatalog();
  return window;
}

}  // namespace windows
