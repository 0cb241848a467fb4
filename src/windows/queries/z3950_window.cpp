/*
 * Builds and drives the Z39.50 retrieval window. ReadZ3950Settings turns the settings file into a
 * tree of targets, a flat list of pointers into that tree and the compiled display formats, and
 * CzytajUstawienia rebuilds the menus, query form, client and list source from the result. A query
 * from the parameter dialog is compiled and searched behind the breakable wait window. The hits
 * are then shown by an LMBrowser over the list source, whose display reads marcState_ for the
 * presentation converter, the 1XX rule and the display programs. Pobierz and Konwertuj take the
 * selected hit into the editor, either directly or through a converter chosen by the destination
 * catalogue. CzytajUstawienia must run before any search, because client_, source_ and form_ are
 * made there.
 */
#include "windows/queries/z3950_window.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "forms/capped_messages.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "platform/message_dialog.h"
#include "retrieval/ala_coder.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_search.h"
#include "retrieval/z3950_socket.h"
#include "retrieval/z3950_source.h"
#include "session/coder.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/record_id.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "catalogue/menu_entries.h"
#include "windows/lookups/authority_windows.h"
#include "catalogue/settings_loader.h"
#include "session/tcp_edytor.h"
#include "windows/common/editor_calls.h"
#include "windows/common/picker_calls.h"
#include "windows/common/run_state.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

// Starting row height of every new hit list; the plus and minus buttons scale it from there.
constexpr int kCellHeight = 90;

// Records taken over from a Z39.50 target are offered to converters under this kind.
constexpr const char* kMarcKind = "U";

// The catalogue the records go to, as this window needs it. Read here and nowhere else.
struct Destination {
  bool keep1xx = false;       // the server announces a "format" value
  bool takesUForm = false;    // not a classic catalogue, and the editor has a form "U"
  bool letterTyped = false;   // a ZUVA2 or ZUVA3 catalogue; otherwise records go in as a chain
  std::string targetKinds;    // what a converter must write: "rekordy" when letter-typed, else ""
};

// Without a current catalogue, or without its edit client or files, the fields keep their defaults
// (false and empty).
Destination currentDestination(const Z3950Run& run) {
  Destination d;
  Catalogue* catalogue = run.State().CurrentCatalogue();
  if (TEdycja* edit = catalogue ? catalogue->EditClient() : nullptr)
    d.keep1xx = !edit->Client().ServerInfo("format").empty();
  session::zuva_files* files = catalogue ? catalogue->Files() : nullptr;
  // This line and the next both need a files object whose kind is not Zuva1; takesUForm also needs
  // the editor to have form "U".
  d.takesUForm = files && files->Kind() != session::DatabaseKind::Zuva1 && run.Editor().has_form("U");
  d.letterTyped = files && files->Kind() != session::DatabaseKind::Zuva1;
  if (d.letterTyped) d.targetKinds = files->Client().ServerInfo("rekordy");
  return d;
}

const retrieval::dll_converter* converterFor(const ProgramSettings& settings, const Destination& d) {
  // Looked up afresh on each call, so Pokaz and KonwertujClick each see the destination as it is
  // at that moment.
  return settings.converters.FindConverter(kMarcKind, d.targetKinds);
}

// The MARC character converter of a presentation choice.
const session::converter& presentationConverter(int index) {
  // The index is a Prezentacja button id: 0 gives the plain converter, 1 the ALA one, and any
  // other value, 2 included, the UTF-8 one.
  if (index == 0) return retrieval::plain_converter();
  if (index == 1) return retrieval::ala_to_win();
  return session::utf_to_win();
}

// Missing keys fall back to defaults: an unnamed target on the local host at the library's default
// port, database "default", and presentation and search choice 2 (UTF-8 in both groups), with no
// login.
ZrodloZ3950 readSource(const std::string& section, const std::vector<std::string>& lines) {
  ZrodloZ3950 s;
  s.section = section;
  s.name = WartoscKlucza(lines, "nazwa", "bez nazwy");
  s.ip = WartoscKlucza(lines, "ip", "127.0.0.1");
  s.port = WartoscKluczaInt(lines, "port", retrieval::kZ3950DefaultPort);
  s.baza = WartoscKlucza(lines, "baza", "default");
  s.v = WartoscKluczaInt(lines, "v", 2);
  s.q = WartoscKluczaInt(lines, "q", 2);
  const std::string kind = WartoscKlucza(lines, "default", "U");
  // An explicitly empty value still gives 'U'; otherwise only the first character counts, so "ABC"
  // gives 'A'.
  s.defaultKind = kind.empty() ? 'U' : kind[0];
  s.user = WartoscKlucza(lines, "user", "");
  s.password = WartoscKlucza(lines, "password", "");
  return s;
}

// Depth-first in menu order; the pointers go into the nodes, so they stay valid only while those
// node vectors are not resized.
void collectSources(const std::vector<Z3950MenuNode>& nodes, std::vector<const ZrodloZ3950*>& out) {
  for (const Z3950MenuNode& n : nodes) {
    if (n.group) collectSources(n.children, out);
    else out.push_back(&n.source);
  }
}

// Each button gets the object name Radio0, Radio1 or Radio2 from its id, and the same id is what
// checkedId reports for the group.
QRadioButton* radio(const char* text, QButtonGroup* group, int id, QLayout* layout) {
  auto* b = new QRadioButton(platform::toQt(platform::utf8ToCp1250(text)));
  b->setObjectName(QString("Radio") + QString::number(id));
  group->addButton(b, id);
  layout->addWidget(b);
  return b;
}

}  // namespace

std::unique_ptr<Z3950Settings> ReadZ3950Settings(const session::TMultiIniFile& ini,
                                                 const session::ErrorCallback& messages) {
  auto s = std::make_unique<Z3950Settings>();
  // A leaf's caption is its target's name, so a target without "nazwa" shows as "bez nazwy".
  s->menu = ReadSourceMenu<Z3950MenuNode>(
      ini, "Z3950_KATALOG", "Z3950_GRUPA", [](Z3950MenuNode& node, const std::vector<std::string>& lines) {
        node.source = readSource(node.section, lines);
        node.caption = node.source.name;
      });
  collectSources(s->menu, s->sources);

  const std::string chosen = ini.ReadString("Z3950", "źródło"_cp, "");
  // The first target becomes current at once and is replaced only by the one whose section matches
  // the saved choice. With targets A, B and C and "B" saved, current ends as B; with no match it
  // stays A; with no targets it stays null.
  for (const ZrodloZ3950* source : s->sources)
    if (!s->current || source->section == chosen) {
      s->current = source;
      if (source->section == chosen) break;
    }

  for (const std::string& section : ini.ReadSections()) {
    // rfind at position 0 is a prefix test, so Z3950_FORMAT and any section starting with it are
    // read as formats.
    if (section.rfind("Z3950_FORMAT", 0) != 0) continue;
    auto format = std::make_unique<FormatZ3950>();
    format->section = section;
    format->name = ini.ReadString(section, "nazwa", "bez nazwy");
    // Keys are single characters from '0' to 'Z' (codes 48 to 90), and the character code indexes
    // the 256-slot programs array directly; other slots stay null.
    for (int c = '0'; c <= 'Z'; ++c) {
      const std::string file = session::ExpandMacros(ini.ReadString(section, std::string(1, char(c)), ""));
      if (file.empty()) continue;
      // A faulty display format is one message, however many faults it holds.
      forms::CappedMessages capped([&messages](const std::string& m) {
        if (messages) messages(m);
      });
      // A new capper is made for each key, so its limit applies to one program file at a time.
      format->programs[c] = forms::compile_script_file(file, {}, capped.hook());
    }
    s->formats.push_back(std::move(format));
  }

  if (!s->sources.empty()) s->question = ini.ReadString("Z3950", "question", kDefaultZ3950Question);
  s->log = session::ExpandMacros(ini.ReadString("Z3950", "log", ""));
  return s;
}

TOknoZ3950::TOknoZ3950(const Z3950Run& run, QWidget* parent) : QMainWindow(parent), run_(run) {
  setObjectName("TOknoZ3950");
  setWindowTitle(platform::toQt("Pobieranie Z39.50"));
  // The program ends when its main window closes, whether this one is open or not.
  setAttribute(Qt::WA_QuitOnClose, false);
  ZrodloMenu = menuBar()->addMenu(platform::toQt("Źródło"_cp));
  ZrodloMenu->setObjectName("Zrodlo");
  FormatMenu = menuBar()->addMenu(platform::toQt("Format"));
  FormatMenu->setObjectName("Format");
  Zapytanie = menuBar()->addAction(platform::toQt("Zapytanie"));
  Zapytanie->setObjectName("Zapytanie");
  connect(Zapytanie, &QAction::triggered, this, [this] { forms::form_guarded([this] { ZapytanieClick(); }); });
  // An action group is exclusive by default, so only one format item is checked at a time.
  formatItems_ = new QActionGroup(this);

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QWidget(central);
  top->setObjectName("Panel1");
  auto* row = new QHBoxLayout(top);

  auto* presentation = new QGroupBox(platform::toQt("Standard znaków - prezentacja"_cp), top);
  presentation->setObjectName("RadioGroup1");
  auto* pl = new QHBoxLayout(presentation);
  Prezentacja = new QButtonGroup(this);
  radio("1-1", Prezentacja, 0, pl);
  radio("ALA", Prezentacja, 1, pl);
  radio("UTF-8", Prezentacja, 2, pl);
  row->addWidget(presentation);
  auto* searching = new QGroupBox(platform::toQt("Standard znaków - wyszukiwanie"_cp), top);
  searching->setObjectName("RadioGroup2");
  auto* sl = new QHBoxLayout(searching);
  Wyszukiwanie = new QButtonGroup(this);
  // Searching starts at 1-1, while no presentation button is checked until a source or the user
  // picks one.
  radio("1-1", Wyszukiwanie, 0, sl)->setChecked(true);
  radio("BN {nnn}c", Wyszukiwanie, 1, sl);
  radio("UTF-8", Wyszukiwanie, 2, sl);
  row->addWidget(searching);
  // The presentation choice, by the user or by a source: the converter, then the list again.
  connect(Prezentacja, &QButtonGroup::idClicked, this, [this](int id) { presentationChosen(id); });

  // The buttons scale the current list's cells; with no list, scaleCells does nothing.
  AddScaleButtons(top, row, PlusButton, MinusButton, [this](double factor) { scaleCells(factor); });
  AddTakeOverButtons(top, row, PobierzButton, KonwertujButton);
  connect(PobierzButton, &QToolButton::clicked, this, [this] { forms::form_guarded([this] { PobierzClick(); }); });
  connect(KonwertujButton, &QToolButton::clicked, this, [this] { forms::form_guarded([this] { KonwertujClick(); }); });
  auto* found = new QLabel(platform::toQt("Znaleziono:"), top);
  found->setObjectName("Label1");
  row->addWidget(found);
  Znaleziono = new QLineEdit(top);
  Znaleziono->setObjectName("Znaleziono");
  Znaleziono->setEnabled(false);
  Znaleziono->setFixedWidth(80);
  row->addWidget(Znaleziono);
  row->addStretch(1);
  layout->addWidget(top);

  PanelWynikow = new QWidget(central);
  PanelWynikow->setObjectName("PanelWynikow");
  // The window filters the panel's events, so a resize rebuilds the list to the new size in
  // eventFilter.
  PanelWynikow->installEventFilter(this);
  layout->addWidget(PanelWynikow, 1);
  setCentralWidget(central);
  resize(760, 560);
}

// freeBrowser runs here while the widgets it touches still exist, since child widgets are deleted
// only after this body.
TOknoZ3950::~TOknoZ3950() { freeBrowser(); }

// Every path that makes the shown hits stale (new settings, a new target, a new search) comes
// through here, so the buttons never act on a list that is gone.
void TOknoZ3950::freeBrowser() {
  browser_.reset();
  // The count and the take-over buttons go with the list.
  if (Znaleziono) Znaleziono->clear();
  if (PobierzButton) PobierzButton->setEnabled(false);
  if (KonwertujButton) KonwertujButton->setEnabled(false);
  if (PanelWynikow) PanelWynikow->update();
}

void TOknoZ3950::CzytajUstawienia(const session::TMultiIniFile& ini,
                                  const session::ErrorCallback& messages) {
  freeBrowser();
  // The list source reads through the old client, so it is dropped before client_ is replaced
  // below.
  source_.reset();
  marcState_.displayPrograms.fill(nullptr);  // the formats that owned them go now
  settings_ = ReadZ3950Settings(ini, messages);
  current_ = settings_->current;
  question_ = settings_->question;
  encoded_.clear();
  error_.clear();
  Znaleziono->clear();
  buildMenus();
  form_ = BudujFormularzZapytania();
  client_ = std::make_unique<retrieval::Z3950Client>(transportFactory());
  // The client's own messages may come from the search's worker.
  client_->setMessageSink(session::OnWindowThread(platform::showPlainMessage));
  // The display programs look things up in the catalogue the records go to.
  source_ = std::make_unique<retrieval::Z3950ListSource>(*client_, retrieval::ReaderMarcDisplay(marcState_, [this] {
    // The catalogue is looked up at each call, so a change of current catalogue reaches the
    // display without rebuilding the source.
    Catalogue* catalogue = run_.State().CurrentCatalogue();
    return catalogue ? catalogue->Scripts() : nullptr;
  }));
  // Records the list shows later are fetched behind the wait window too.
  source_->setFetchRunner([this](const std::function<void()>& fetch) { runFetch(fetch); });
}

// Only these two keys are written here; targets and formats are only read.
void TOknoZ3950::ZapiszUstawienia(session::IniFile& ini) const {
  ini.WriteString("Z3950", "question", question_);
  if (current_) ini.WriteString("Z3950", "źródło"_cp, current_->section);
}

void TOknoZ3950::buildMenus() {
  ZrodloMenu->clear();
  // QMenu::clear removes actions but leaves submenus that were made as children, so they are
  // deleted here to keep them from piling up on each reload.
  for (QMenu* sub : ZrodloMenu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
  addSourceNodes(ZrodloMenu, settings_->menu);
  FormatMenu->clear();
  for (QAction* a : formatItems_->actions()) {
    formatItems_->removeAction(a);
    delete a;
  }
  for (const std::unique_ptr<FormatZ3950>& format : settings_->formats) {
    QAction* item = FormatMenu->addAction(platform::toQt(format->name));
    item->setObjectName(platform::toQt(format->section));
    item->setCheckable(true);
    formatItems_->addAction(item);
    const FormatZ3950* f = format.get();
    // The raw pointer goes into settings_; CzytajUstawienia replaces settings_ and then rebuilds
    // these items, so the two change together.
    connect(item, &QAction::triggered, this, [this, f] { chooseFormat(*f); });
  }
  // The first format is chosen at once.
  if (!settings_->formats.empty()) {
    // setChecked does not emit triggered, so the programs are set by the direct call that follows.
    formatItems_->actions().front()->setChecked(true);
    chooseFormat(*settings_->formats.front());
  }
}

void TOknoZ3950::addSourceNodes(QMenu* menu, const std::vector<Z3950MenuNode>& nodes) {
  for (const Z3950MenuNode& node : nodes) {
    if (node.group) {
      QMenu* sub = menu->addMenu(platform::toQt(node.caption));
      sub->setObjectName(platform::toQt(node.section));
      addSourceNodes(sub, node.children);
    } else {
      QAction* item = menu->addAction(platform::toQt(node.caption));
      item->setObjectName(platform::toQt(node.section));
      const ZrodloZ3950* source = &node.source;
      // The source pointer goes into settings_->menu, just as the format items do.
      connect(item, &QAction::triggered, this, [this, source] { ChooseSource(*source); });
    }
  }
}

void TOknoZ3950::chooseFormat(const FormatZ3950& format) {
  // Every slot is overwritten, empty ones with null, so no program of the previous format lingers;
  // Redraw shows the new programs at once.
  for (std::size_t c = 0; c < format.programs.size(); ++c) marcState_.displayPrograms[c] = format.programs[c].get();
  if (browser_) browser_->Redraw();
}

void TOknoZ3950::ChooseSource(const ZrodloZ3950& source) {
  setWindowTitle(platform::toQt("Import Z39.50: " + source.name));
  current_ = &source;
  // A choice index outside the group leaves the group as it is.
  if (source.v >= 0 && source.v <= 2) {
    // setChecked does not emit idClicked, so the charset is switched here by hand on a real
    // change; for example, a source with v=1 while 0 is checked switches it to ALA.
    const bool changed = Prezentacja->checkedId() != source.v;
    Prezentacja->button(source.v)->setChecked(true);
    if (changed) presentationChosen(source.v);
  }
  if (source.q >= 0 && source.q <= 2) Wyszukiwanie->button(source.q)->setChecked(true);
  // The list goes even when the same target is chosen again; since Pokaz calls this, reopening the
  // window also drops earlier hits.
  freeBrowser();
}

void TOknoZ3950::presentationChosen(int index) {
  marcState_.charset = &presentationConverter(index);
  // Showing the list again from its first hit redraws every row through the new converter.
  if (browser_ && client_) browser_->ShowAt(client_->FirstKey());
}

SearchCharset TOknoZ3950::SearchChoice() const {
  const int id = Wyszukiwanie->checkedId();
  // Any id other than 1 or 2, including -1 when nothing is checked, maps to OneToOne.
  return id == 2 ? SearchCharset::Utf8 : id == 1 ? SearchCharset::Bn : SearchCharset::OneToOne;
}

std::unique_ptr<retrieval::Z3950Client> TOknoZ3950::NewScanClient() const {
  // A scan gets its own client on the same transport factory, kept apart from client_ and its
  // result set.
  auto client = std::make_unique<retrieval::Z3950Client>(transportFactory());
  return client;
}

void TOknoZ3950::Pokaz() {
  if (!Available()) {
    session::ShowError("Import Z39.50 nie jest dostępny"_cp);
    return;
  }
  // Applying the current target again restores its title and charset buttons.
  if (current_) ChooseSource(*current_);
  const Destination d = currentDestination(run_);
  marcState_.keep1xx = d.keep1xx;
  // The buttons act on a hit: they are enabled with the list, by what the destination takes.
  canConvert_ = converterFor(run_.State().Settings(), d) != nullptr;
  canFetch_ = d.takesUForm;
  // browser_ converts to bool, so both buttons stay disabled until a search has built a list.
  PobierzButton->setEnabled(canFetch_ && browser_);
  KonwertujButton->setEnabled(canConvert_ && browser_);
  show();
  raise();
  activateWindow();
}

void TOknoZ3950::UstawCzcionke(const std::string& fontName, int size) {
  QFont f = PanelWynikow->font();
  if (!fontName.empty()) f.setFamily(platform::toQt(fontName));
  if (size != 0) f.setPointSize(size);
  PanelWynikow->setFont(f);
}

void TOknoZ3950::catalogueClosed() { close(); }

void TOknoZ3950::ZapytanieClick() {
  // Without settings read (no form) or without a target, the item does nothing.
  if (!form_ || !current_) return;
  encoded_.clear();
  std::string answer;
  // The dialog reopens while the answer fails to compile, and an empty answer (cancel) leaves the
  // loop. question_ keeps the last answer even when it fails, so the dialog reopens with it.
  do {
    answer.clear();
    forms::TOknoParametrow::instance().run_form("Zapytanie Z39.50", *form_, answer, question_,
                                                SkanujHasla, static_cast<Z3950ScanHost*>(this));
    if (answer.empty()) break;
    question_ = answer;
    encoded_ = KompilujWyrazenie(answer, SearchChoice());
  } while (encoded_.empty());
  if (encoded_.empty()) return;
  search();
}

void TOknoZ3950::search() {
  freeBrowser();
  // The target and query are copied, so the work in the wait window never reads current_ or
  // encoded_ while it runs.
  const ZrodloZ3950 source = *current_;
  const std::string encoded = encoded_;
  retrieval::Z3950Client& client = *client_;
  std::string& error = error_;
  session::TOknoProgresji::instance().run_breakable("Trwa wyszukiwanie", [&] {
    retrieval::SearchZ3950(client, {source.ip, source.port, source.user, source.password, source.baza}, encoded,
                           error);
    // The first records are fetched here too, so the list is built without asking the target.
    if (error.empty()) client.FetchRecord(1);
  });
  // On failure the list stays freed and both buttons stay disabled, as freeBrowser left them.
  if (!error_.empty()) {
    session::ShowError(error_);
    return;
  }
  Znaleziono->setText(platform::toQt(client_->LastKey()));
  // Each search builds a new browser over the one list source, which reads the client's current
  // results.
  browser_ = std::make_unique<forms::LMBrowser>(PanelWynikow, source_.get(), kCellHeight);
  PobierzButton->setEnabled(canFetch_);
  KonwertujButton->setEnabled(canConvert_);
  // The first hit is the current one, as in the other lists, so Pobierz and Konwertuj act at once.
  const std::string first = client_->FirstKey();
  if (!first.empty()) browser_->SelectKey(first);
}

retrieval::Z3950TransportFactory TOknoZ3950::transportFactory() const {
  // The waits are read at each connect, so a change reaches the next search.
  return [this](const std::string& host, int port, std::string& error) {
    // The factory captures this, so no client made with it may outlive the window; without
    // settings, no log file is named.
    return retrieval::OpenZ3950Connection(host, port, error, waits_, settings_ ? settings_->log : std::string());
  };
}

void TOknoZ3950::runFetch(const std::function<void()>& fetch) {
  // Whatever the wait window returns is dropped here, unlike in RunNetwork, which passes it on to
  // the scan.
  session::TOknoProgresji::instance().run_breakable("Trwa pobieranie danych", fetch);
}

bool TOknoZ3950::RunNetwork(const std::string& message, const std::function<void()>& operation) const {
  return session::TOknoProgresji::instance().run_breakable(message, operation);
}

void TOknoZ3950::scaleCells(double factor) {
  if (!browser_) return;
  // Each press scales the height the list has now, so repeated presses compound.
  browser_->SetCellHeight(KhwFileLogic::ScaledHeight(browser_->cellHeight(), factor));
}

std::string TOknoZ3950::selectedRecord() {
  // Callers only test for empty text, because the error box is already shown here.
  if (!browser_ || browser_->SelectedKey.empty() || !client_) {
    session::ShowError("Nie wybrano rekordu"_cp);
    return {};
  }
  // HitToTakeOver gets runFetch, so any record it must fetch is fetched behind the wait window;
  // its errors go to the error box.
  return retrieval::HitToTakeOver(
      *client_, browser_->SelectedKey, [this](const std::function<void()>& fetch) { runFetch(fetch); },
      [](const std::string& text) { session::ShowError(text); });
}

std::string TOknoZ3950::ChooseTerm(const std::string& items) const {
  return run_.Pickers().chooseFromList(items, std::string());
}

void TOknoZ3950::PobierzClick() {
  const std::string text = selectedRecord();
  if (text.empty()) return;
  // The record is parsed with marcState_, so the presentation charset and 1XX rule chosen in the
  // window apply to what the editor gets.
  std::unique_ptr<session::my_record> record = retrieval::ReadIso2709(text, marcState_);
  run_.Editor().new_record_of_form(record->identifier, record.get());
}

void TOknoZ3950::KonwertujClick() {
  // The destination is read again at the click, so the converter matches the catalogue that is
  // current now.
  const Destination d = currentDestination(run_);
  const retrieval::dll_converter* converter = converterFor(run_.State().Settings(), d);
  // Without a converter the click does nothing.
  if (!converter) return;
  const std::string text = selectedRecord();
  if (text.empty()) return;
  retrieval::RecordList input, output;
  input.push_back(retrieval::ReadIso2709(text, marcState_));
  // The library's messages, and a missing translate, go to the error box.
  if (!retrieval::Translate(*converter, input, output, [](const std::string& m) { session::ShowError(m); }))
    return;
  // The source record is released once translated; only the output goes on.
  input.clear();
  if (d.letterTyped) run_.Editor().OtworzRekordy(output);
  // One record identifier names one record only within the database of one target.
  else run_.Editor().PrzeniesDoEdytora(output, current_ ? current_->ip + ":" + std::to_string(current_->port) + "/" +
                                                              current_->baza
                                                        : std::string());
}

bool TOknoZ3950::eventFilter(QObject* watched, QEvent* event) {
  // The list is rebuilt only when it exists, and the event is still passed on, so the panel
  // handles its resize as usual.
  if (watched == PanelWynikow && event->type() == QEvent::Resize && browser_) browser_->Rebuild();
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace windows
