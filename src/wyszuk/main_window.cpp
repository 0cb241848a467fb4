#include "wyszuk/main_window.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <optional>
#include <tuple>

#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "forms/record_view.h"
#include "forms/capped_messages.h"
#include "forms/script_compiler.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/hourglass.h"
#include "platform/message_dialog.h"
#include "platform/window_exposure.h"
#include "retrieval/ala_coder.h"
#include "retrieval/kdz_dll.h"
#include "retrieval/marc_reader.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_search.h"
#include "retrieval/z3950_socket.h"
#include "retrieval/z3950_source.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "catalogue/catalogue.h"
#include "windows/editor/converted_records.h"
#include "windows/main/login_dialog.h"
#include "catalogue/access_states.h"
#include "windows/editor/record_editor.h"
#include "windows/editor/record_ops.h"
#include "windows/common/run_state.h"
#include "windows/common/run_windows.h"
#include "catalogue/settings_loader.h"
#include "catalogue/settings_rules.h"
#include "catalogue/index_source.h"
#include "wyszuk/bn_coder.h"
#include "wyszuk/query_building.h"
#include "wyszuk/z3950_compound_query.h"

namespace wyszuk {
namespace {

using platform::literals::operator""_cp;
using Hourglass = platform::Hourglass;

// The cell height of the destination browser and, at first, of the results browser.
constexpr int kCellHeight = 90;

QRadioButton* radio(const char* text, QButtonGroup* group, int id, QGridLayout* layout, int row, int column) {
  auto* b = new QRadioButton(platform::toQt(platform::utf8ToCp1250(text)));
  group->addButton(b, id);
  layout->addWidget(b, row, column);
  return b;
}

QToolButton* speedButton(QWidget* parent, const char* name, const std::string& caption,
                         QStyle::StandardPixmap picture = QStyle::SP_CustomBase) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(platform::toQt(caption));
  b->setToolTip(platform::toQt(caption));
  if (picture != QStyle::SP_CustomBase) {
    b->setIcon(parent->style()->standardIcon(picture));
    b->setIconSize(QSize(24, 24));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setFixedSize(32, 32);
  }
  b->setAutoRaise(true);
  return b;
}

QPushButton* button(QWidget* parent, const char* name, const std::string& caption) {
  auto* b = new QPushButton(platform::toQt(caption), parent);
  b->setObjectName(name);
  return b;
}

QMenu* topMenu(QMenuBar* bar, const char* name, const std::string& caption) {
  QMenu* m = bar->addMenu(platform::toQt(caption));
  m->setObjectName(name);
  m->menuAction()->setObjectName(QString(name) + "Item");
  return m;
}

// Runs a handler behind the catch-all boundary: an error is shown and the program goes on.
template <class Fn>
void guarded(Fn fn) {
  forms::form_guarded([&] { fn(); });
}

}  // namespace

std::string TytulOkna(const std::string& source, const std::string& destination) {
  std::string title = "PRZENOSZENIE (protokół Z39.50): "_cp + source + " -> " + destination;
  if (const std::size_t amp = title.find('&'); amp != std::string::npos) title.erase(amp, 1);
  return title;
}

const session::converter& PresentationConverter(int index) {
  switch (index) {
    case 1: return retrieval::ala_to_win();
    case 2: return session::utf_to_win();
    case 3: return bn_to_win();
    default: return retrieval::plain_converter();
  }
}

void TForm1::trace(const std::string& text) { platform::showPlainMessage(text); }

bool TForm1::WaitForTarget(const std::string& message, const std::function<void()>& operation) {
  return session::TOknoProgresji::instance().run_breakable(message, operation);
}

TForm1::TForm1(windows::RunWindows& run, const std::string& settingsFile, const std::string& programFolder,
               QWidget* parent)
    : QMainWindow(parent), run_(run) {
  setObjectName("Form1");
  buildMenus();
  buildPanels();
  OknoZlozone = new TOknoZlozone(this);
  attributeForm_ = BudujFormularzAtrybutowy();
  simpleForm_ = BudujFormularzUproszczony();
  // The client exists from the start, so no handler meets a missing one.
  // The exchange log is the settings' at each connect.
  client_ = std::make_unique<retrieval::Z3950Client>([this](const std::string& host, int port, std::string& error) {
    return retrieval::OpenZ3950Connection(host, port, error, z3950Waits, settings_.log);
  });
  // The client speaks on the worker of the wait window too: its messages come once it has ended.
  client_->setMessageSink(session::OnWindowThread(trace));
  resultSource_ = std::make_unique<retrieval::Z3950ListSource>(*client_, retrieval::ReaderMarcDisplay(marcState_));
  resultSource_->setMessageSink(trace);
  // Records the list shows are fetched behind the wait window, so the window thread never waits
  // on the target.
  resultSource_->setFetchRunner(
      [](const std::function<void()>& fetch) { WaitForTarget("Trwa pobieranie danych", fetch); });
  settings_.programFolder = windows::withSlash(programFolder);
  WczytajKonfiguracjeZ3950(settingsFile);
  UstawTytul();
}

TForm1::~TForm1() {
  if (!closed_) {
    ZapiszKonfiguracjeZ3950();
    closeDestination();
  }
  ZwolnijWyniki();
}

void TForm1::buildMenus() {
  QMenuBar* bar = menuBar();
  KatalogMenu = topMenu(bar, "Katalog1", "Katalog");
  ZrodloMenu = KatalogMenu->addMenu(platform::toQt("Źródło"_cp));
  ZrodloMenu->setObjectName("Zrodlo1");
  WynikMenu = KatalogMenu->addMenu(platform::toQt("Wynik"));
  WynikMenu->setObjectName("Wynik1");
  ZapytanieMenu = topMenu(bar, "Zapytanie1", "Zapytanie");
  const std::tuple<const char*, std::string, void (TForm1::*)()> queries[] = {
      {"Zaawansowane1", "Zaawansowane", &TForm1::ZaawansowaneClick},
      {"Uproszczone1", "Uproszczone", &TForm1::UproszczoneClick},
      {"Zlozone1", "Złożone"_cp, &TForm1::ZlozoneClick}};
  for (const auto& [name, caption, handler] : queries) {
    QAction* a = ZapytanieMenu->addAction(platform::toQt(caption));
    a->setObjectName(name);
    connect(a, &QAction::triggered, this, [this, h = handler] { guarded([this, h] { (this->*h)(); }); });
  }
  IndeksMenu = topMenu(bar, "Indeks1", "Indeks");
  FormatMenu = topMenu(bar, "Format1", "Format");
  PomocMenu = topMenu(bar, "Pomoc1", "Pomoc");
  NowyMenu = new QMenu(this);
  NowyMenu->setObjectName("NowyMenu");
}

void TForm1::buildPanels() {
  auto* centre = new QWidget(this);
  centre->setObjectName("Centre");
  auto* halves = new QHBoxLayout(centre);
  halves->setContentsMargins(0, 0, 0, 0);
  halves->setSpacing(0);

  // Left: the source's hits.
  Panel1 = new QWidget(centre);
  Panel1->setObjectName("Panel1");
  auto* left = new QVBoxLayout(Panel1);
  left->setContentsMargins(2, 2, 2, 2);
  auto* tools = new QHBoxLayout;
  PobierzButton = speedButton(Panel1, "PobierzButton", "Pobierz");
  KonwertujButton = speedButton(Panel1, "KonwertujButton", "Konwertuj");
  PobierzButton->setEnabled(false);
  KonwertujButton->setEnabled(false);
  Button2 = button(Panel1, "Button2", "-");
  Button3 = button(Panel1, "Button3", "+");
  for (QPushButton* b : {Button2, Button3}) b->setFixedWidth(28);
  tools->addWidget(PobierzButton);
  tools->addWidget(KonwertujButton);
  tools->addWidget(Button2);
  tools->addWidget(Button3);
  tools->addStretch(1);
  left->addLayout(tools);

  auto* info = new QHBoxLayout;
  auto* current = new QLabel(platform::toQt("Bieżący katalog:"_cp), Panel1);
  current->setObjectName("Label1");
  Edit2 = new QLineEdit(Panel1);
  Edit2->setObjectName("Edit2");
  Edit2->setEnabled(false);
  auto* found = new QLabel(platform::toQt("Znaleziono:"), Panel1);
  found->setObjectName("Label2");
  Edit3 = new QLineEdit(Panel1);
  Edit3->setObjectName("Edit3");
  Edit3->setEnabled(false);
  Edit3->setFixedWidth(80);
  info->addWidget(current);
  info->addWidget(Edit2, 1);
  info->addWidget(found);
  info->addWidget(Edit3);
  left->addLayout(info);

  auto* presentation = new QGroupBox(platform::toQt("Standard znaków - prezentacja"_cp), Panel1);
  presentation->setObjectName("RadioGroup1");
  auto* pl = new QGridLayout(presentation);
  RadioGroup1 = new QButtonGroup(this);
  radio("1-1", RadioGroup1, 0, pl, 0, 0);
  radio("ALA", RadioGroup1, 1, pl, 0, 1);
  radio("UTF-8", RadioGroup1, 2, pl, 0, 2);
  radio("ISO 6937/2", RadioGroup1, 3, pl, 0, 3);
  left->addWidget(presentation);
  auto* searching = new QGroupBox(platform::toQt("Standard znaków - wyszukiwanie"_cp), Panel1);
  searching->setObjectName("RadioGroup2");
  auto* sl = new QGridLayout(searching);
  RadioGroup2 = new QButtonGroup(this);
  radio("1-1", RadioGroup2, 0, sl, 0, 0)->setChecked(true);
  radio("BN {nnn}c", RadioGroup2, 1, sl, 0, 1);
  radio("UTF-8", RadioGroup2, 2, sl, 0, 2);
  left->addWidget(searching);
  connect(RadioGroup1, &QButtonGroup::idClicked, this, [this] { guarded([this] { RadioGroup1Click(); }); });

  Panel5 = new QWidget(Panel1);
  Panel5->setObjectName("Panel5");
  Panel5->installEventFilter(this);
  left->addWidget(Panel5, 1);

  Panel10 = new QWidget(centre);
  Panel10->setObjectName("Panel10");
  Panel10->setFixedWidth(5);

  // Right: the destination's index.
  Panel2 = new QWidget(centre);
  Panel2->setObjectName("Panel2");
  auto* right = new QVBoxLayout(Panel2);
  right->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  Button4 = button(Panel2, "Button4", "Idź do"_cp);
  History2 = new QComboBox(Panel2);
  History2->setObjectName("History2");
  History2->setEditable(true);
  History2->setInsertPolicy(QComboBox::NoInsert);
  // What was typed is what "Idź do" and the record commands take: no completion from the history
  // rewrites it (the history stays in the drop-down list).
  History2->setCompleter(nullptr);
  History2->setMinimumContentsLength(12);
  EditButtons = new QWidget(Panel2);
  EditButtons->setObjectName("EditButtons");
  auto* strip = new QHBoxLayout(EditButtons);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->setSpacing(2);
  OtworzButton = speedButton(EditButtons, "OtworzButton", "Otwórz rekord"_cp, QStyle::SP_DialogOpenButton);
  UsunButton = speedButton(EditButtons, "UsunButton", "Usuń rekord"_cp, QStyle::SP_TrashIcon);
  NowyButton = speedButton(EditButtons, "NowyButton", "Dodaj rekord", QStyle::SP_FileIcon);
  for (QToolButton* b : {OtworzButton, UsunButton, NowyButton}) strip->addWidget(b);
  EditButtons->hide();
  top->addWidget(Button4);
  top->addWidget(History2, 1);
  top->addWidget(EditButtons);
  right->addLayout(top);
  Panel7 = new QWidget(Panel2);
  Panel7->setObjectName("Panel7");
  Panel7->installEventFilter(this);
  right->addWidget(Panel7, 1);
  auto* bottom = new QHBoxLayout;
  Button5 = button(Panel2, "Button5", "Szukaj");
  Edit4 = new QLineEdit(Panel2);
  Edit4->setObjectName("Edit4");
  bottom->addWidget(Button5);
  bottom->addWidget(Edit4, 1);
  right->addLayout(bottom);

  halves->addWidget(Panel1);
  halves->addWidget(Panel10);
  halves->addWidget(Panel2, 1);
  centre->installEventFilter(this);
  setCentralWidget(centre);

  connect(PobierzButton, &QToolButton::clicked, this, [this] { guarded([this] { PobierzButtonClick(); }); });
  connect(KonwertujButton, &QToolButton::clicked, this, [this] { guarded([this] { KonwertujButtonClick(); }); });
  connect(Button2, &QPushButton::clicked, this, [this] { guarded([this] { Button2Click(); }); });
  connect(Button3, &QPushButton::clicked, this, [this] { guarded([this] { Button3Click(); }); });
  connect(Button4, &QPushButton::clicked, this, [this] { guarded([this] { Button4Click(); }); });
  connect(History2->lineEdit(), &QLineEdit::returnPressed, this, [this] { guarded([this] { Button4Click(); }); });
  connect(Button5, &QPushButton::clicked, this, [this] { guarded([this] { Button5Click(); }); });
  connect(Edit4, &QLineEdit::returnPressed, this, [this] { guarded([this] { Button5Click(); }); });
  connect(OtworzButton, &QToolButton::clicked, this, [this] { guarded([this] { OtworzButtonClick(); }); });
  connect(UsunButton, &QToolButton::clicked, this, [this] { guarded([this] { UsunButtonClick(); }); });
  connect(NowyButton, &QToolButton::clicked, this, [this] { guarded([this] { NowyButtonClick(); }); });
}

void TForm1::layoutHalves() {
  QWidget* centre = centralWidget();
  const int width = (centre->width() - Panel10->width()) / 2;
  if (width > 0 && Panel1->width() != width) Panel1->setFixedWidth(width);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (watched == centralWidget()) layoutHalves();
    else if (watched == Panel5 && results_) results_->Rebuild();
    else if (watched == Panel7 && destBrowser_) destBrowser_->Rebuild();
  }
  return QMainWindow::eventFilter(watched, event);
}

// --- settings ---

void TForm1::WczytajKonfiguracjeZ3950(const std::string& settingsFile) {
  const std::string pf = settings_.programFolder;
  windows::ProgramSettings& ps = run_.State().Settings();
  ps = windows::ProgramSettings{};
  ps.settingsFile = settingsFile;
  ps.programFolder = pf;
  session::TMultiIniFile ini(settingsFile);
  settings_ = ReadWyszukSettings(ini, pf);
  settings_.settingsFile = settingsFile;

  for (const ZrodloDef& z : settings_.sources) {
    QAction* item = ZrodloMenu->addAction(platform::toQt(z.caption));
    item->setObjectName("ZrodloItem");
    connect(item, &QAction::triggered, this, [this, p = z.position] { guarded([this, p] { ZrodloClick(p); }); });
  }
  ZrodloClick(settings_.sourcePosition);

  for (std::size_t i = 0; i < settings_.destinations.size(); ++i) {
    QAction* item = WynikMenu->addAction(platform::toQt(settings_.destinations[i].caption));
    item->setObjectName("WynikItem");
    connect(item, &QAction::triggered, this, [this, i] { guarded([this, i] { WynikClick(int(i)); }); });
  }

  for (std::size_t i = 0; i < settings_.formats.size(); ++i) {
    QAction* item = FormatMenu->addAction(platform::toQt(settings_.formats[i].caption));
    item->setObjectName("FormatItem");
    connect(item, &QAction::triggered, this, [this, i] { guarded([this, i] { FormatClick(int(i)); }); });
  }
  if (!settings_.formats.empty()) KompilujFormaty(settings_.formats.front().files);

  ps.workingFolder = settings_.dataFolder;
  ps.labelsFile = settings_.labelsFile;
  ps.labelProgram = settings_.labelProgram;
  question = settings_.question;
  simple = settings_.simple;
  ps.scale = settings_.scale;
  run_.State().UseFormSettings(settings_.scale, settings_.pictureFolder);
  if (settings_.keepAliveMs > 0) ps.keepAliveMs = settings_.keepAliveMs;  // the connections' (RunState::Waits)

  ps.converters.LoadConverters(ini, trace, pf);
  destinationCaption_.clear();
}

void TForm1::ZapiszKonfiguracjeZ3950() {
  if (written_) return;
  written_ = true;
  ZapiszUstawieniaWyszuk(settings_.settingsFile, question, simple, source_ ? source_->position : 0,
                         forms::form_settings().scale);
}

// --- source ---

void TForm1::UstawTytul() { setWindowTitle(platform::toQt(TytulOkna(sourceCaption_, destinationCaption_))); }

void TForm1::ZwolnijWyniki() {
  results_.reset();
  if (Panel5) Panel5->update();
}

void TForm1::ZrodloClick(int position) {
  if (position < 0 || position >= int(settings_.sources.size())) return;
  ZwolnijWyniki();
  const ZrodloDef& z = settings_.sources[std::size_t(position)];
  sourceCaption_ = z.caption;
  UstawTytul();
  Edit2->setText(platform::toQt(z.caption));
  // The count belongs to the hits that went.
  Edit3->clear();
  source_ = &z;
  marcState_.defaultKind = z.defaultKind;
  // A choice index outside its group leaves the group as it is.
  if (QAbstractButton* b = RadioGroup1->button(z.v)) b->setChecked(true);
  if (QAbstractButton* b = RadioGroup2->button(z.q)) b->setChecked(true);
  RadioGroup1Click();
}

void TForm1::RadioGroup1Click() {
  marcState_.charset = &PresentationConverter(RadioGroup1->checkedId());
  if (results_) results_->ShowAt(client_->FirstKey());
}

void TForm1::PokazWyniki() {
  ZwolnijWyniki();
  // The hit count, "0" too: a search without hits says so.
  Edit3->setText(QString::number(client_->count()));
  results_ = std::make_unique<forms::LMBrowser>(Panel5, resultSource_.get(), resultsCellHeight_);
  // The first hit is the current one, as in zuva_tcp's Z39.50 window, so Pobierz and Konwertuj
  // act on it at once.
  const std::string first = client_->FirstKey();
  if (!first.empty()) results_->SelectKey(first);
}

// --- queries ---

windows::SearchCharset TForm1::SearchChoice() const {
  const int id = RadioGroup2->checkedId();
  return id == 2 ? windows::SearchCharset::Utf8 : id == 1 ? windows::SearchCharset::Bn : windows::SearchCharset::OneToOne;
}

std::string TForm1::ZapytanieAtrybutowe() {
  std::string answer;
  forms::TOknoParametrow::instance().run_form("Zapytanie Z39.50", *attributeForm_, answer, question,
                                              &forms::TOknoParametrow::params_empty_callback, nullptr);
  if (!answer.empty()) question = answer;
  return answer;
}

std::optional<std::string> TForm1::ZapytanieUproszczone() {
  // The initial value encoded, so a "|" in the last query does not cut it.
  std::string initial;
  forms::append_param(initial, "A.1", simple);
  std::string answer;
  forms::TOknoParametrow& dialog = forms::TOknoParametrow::instance();
  // The query is typed at once: the focus goes to its field once the dialog shows (on the button,
  // a blank typed would run the query).
  QTimer::singleShot(0, &dialog, [&dialog] {
    if (!dialog.isVisible()) return;
    if (auto* field = dialog.findChild<QLineEdit*>("A.1")) field->setFocus(Qt::OtherFocusReason);
  });
  dialog.run_form("Zapytanie uproszczone", *simpleForm_, answer, initial, &forms::TOknoParametrow::params_empty_callback,
                  nullptr);
  if (answer.empty()) return std::nullopt;
  simple.clear();
  for (const forms::param_pair& p : forms::read_param_string(answer))
    if (p.name == "A.1") {
      simple = p.value;
      break;
    }
  return simple;
}

bool TForm1::ZrodloWybrane() {
  if (source_) return true;
  trace("Najpierw należy wybrać źródło!"_cp);
  return false;
}

void TForm1::ZaawansowaneClick() {
  if (!ZrodloWybrane()) return;
  const std::string answer = ZapytanieAtrybutowe();
  if (answer.empty()) return;
  // The whole answer is converted, so the codes of the term give raw bytes after the conversion.
  const std::string encoding = KodujZapytanieAtrybutowe(KonwertujZapytanie(answer, SearchChoice()));
  const std::string text = "Zaawansowane " + OpisParametrowZapytania(question);
  WykonajZapytanie(encoding, &text);
}

void TForm1::UproszczoneClick() {
  if (!ZrodloWybrane()) return;
  const std::optional<std::string> text = ZapytanieUproszczone();
  if (!text) return;  // cancelled
  std::string refused;
  const std::string encoding = ParseSimpleQuery(KonwertujZapytanie(*text, SearchChoice()), &refused);
  // A refused text and one with nothing to search for (a blank text, operators alone) are said
  // and never sent: the hits stay.
  if (!refused.empty()) {
    trace(refused);
    return;
  }
  if (encoding.empty()) {
    trace("Nie podano szukanego tekstu"_cp);
    return;
  }
  WykonajZapytanie(encoding, &*text);
}

void TForm1::ZlozoneClick() {
  if (!ZrodloWybrane()) return;
  const std::string encoding = OknoZlozone->Wykonaj();
  if (encoding.empty()) return;
  // Into the history with its expression once it is sent, as the other queries.
  const std::string text = OknoZlozone->Tekst();
  WykonajZapytanie(encoding, &text);
}

void TForm1::WykonajZapytanie(const std::string& encoding, const std::string* historyText) {
  ZwolnijWyniki();
  if (!ZrodloWybrane()) return;
  const ZrodloDef source = *source_;
  retrieval::Z3950Client& client = *client_;
  bool connected = false;
  std::string error;
  bool finished = false;
  {
    Hourglass hourglass;
    Edit3->clear();
    // The connection and the search run on a worker; the window thread stays in the wait window,
    // which the user may break off. The first records come in the same wait, so the list is
    // built without asking the target.
    finished = WaitForTarget("Trwa wyszukiwanie", [&] {
      const retrieval::Z3950SearchTarget target{source.host, source.port, source.user, source.password,
                                                source.database};
      connected = retrieval::SearchZ3950(client, target, encoding, error);
      if (error.empty()) client.FetchRecord(1);
    });
    if (connected && historyText) OknoZlozone->DodajDoHistorii(encoding, *historyText);
  }
  if (!finished) return;  // the worker's failure has been shown
  // A refused connection is said too, so that it never looks like a search without hits.
  if (!error.empty()) {
    trace(error);
    return;
  }
  Panel1->repaint();
  PokazWyniki();
}

void TForm1::Button2Click() {
  if (!results_) return;
  results_->SetCellHeight(int(platform::roundHalfEven(results_->cellHeight() * 0.8)));
  resultsCellHeight_ = results_->cellHeight();
}

void TForm1::Button3Click() {
  if (!results_) return;
  results_->SetCellHeight(int(platform::roundHalfEven(results_->cellHeight() * 1.25)));
  resultsCellHeight_ = results_->cellHeight();
}

// --- display formats ---

void TForm1::FormatClick(int position) {
  if (position < 0 || position >= int(settings_.formats.size())) return;
  KompilujFormaty(settings_.formats[std::size_t(position)].files);
}

void TForm1::KompilujFormaty(const std::array<std::string, 256>& files) {
  std::array<std::unique_ptr<forms::script_program>, 256> fresh;
  for (std::size_t c = 1; c < files.size(); ++c) {
    const std::string& name = files[c];
    if (name.empty()) continue;
    try {
      // The compiler reports its own errors (a missing file among them) and then gives nothing; a
      // faulty display format is one message, however many faults it holds.
      forms::CappedMessages capped(trace);
      fresh[c] = forms::compile_script_file(name, {}, capped.hook());
    } catch (const std::exception&) {
      fresh[c].reset();
      trace("Błąd kompilacji pliku \""_cp + name + "\"");
    }
  }
  for (std::size_t c = 1; c < fresh.size(); ++c) marcState_.displayPrograms[c] = fresh[c].get();
  if (results_) results_->Redraw();
  if (destBrowser_) destBrowser_->Redraw();
  // The old programs go only now that nothing draws with them.
  programs_.swap(fresh);
}

// --- destination ---

void TForm1::dropDestination() {
  destBrowser_.reset();
  destSource_.reset();
  destination_ = nullptr;
  EditButtons->hide();
  PobierzButton->setEnabled(false);
  KonwertujButton->setEnabled(false);
  IndeksMenu->clear();
  NowyMenu->clear();
  // The identifiers in the history name records of the catalogue that goes: on another catalogue
  // "Otwórz rekord" and "Usuń rekord" would reach whichever record has the same identifier there.
  if (!keepHistory_) {
    History2->clear();
    History2->setEditText(QString());
  }
  Panel7->update();
}

void TForm1::closeDestination() {
  const bool had = destination_ != nullptr;
  dropDestination();
  if (had) run_.State().CloseCatalogue();
}

bool TForm1::PolaczenieUtracone() {
  if (!destination_ || !destination_->Files() || !run_.OknoEdycji().EditClient()) return true;
  session::TZuvaClient& client = destination_->Files()->Client();
  // A connection that looks whole is asked: a restarted server shows only when it is used.
  if (!client.Broken()) {
    Hourglass hourglass;
    client.KeepAlive();
  }
  return client.Broken();
}

void TForm1::WynikClick(int position) {
  if (position < 0 || position >= int(settings_.destinations.size())) return;
  // Records open in the editor belong to the session that goes: the switch waits for them. Only
  // the same destination chosen again after its connection was lost keeps them: the tabs stay
  // open, with the chain's links, for the editing session of the new login.
  windows::LeavingCatalogue leaving(destination_);
  const bool again = position == destinationPosition_ && run_.OknoEdycji().count() > 0 &&
                     PolaczenieUtracone();
  if (!again && !run_.OknoEdycji().end_edit_session()) return;
  const WynikDef d = settings_.destinations[std::size_t(position)];
  destinationPosition_ = position;
  destinationCaption_ = d.caption;
  UstawTytul();
  {
    // The identifiers in the history name records of this very catalogue still.
    const bool keep = keepHistory_;
    keepHistory_ = again;
    closeDestination();
    keepHistory_ = keep;
  }
  // The chain's tabs went with the catalogue they were taken into.
  if (!again) chain_.Clear();
  try {
    std::unique_ptr<session::zuva_files> files;
    {
      Hourglass hourglass;
      files = std::make_unique<session::zuva_files>(d.ip, d.port, session::OnWindowThread(trace), true,
                                                    run_.State().Waits(waits));
    }
    if (!files->Opened()) {
      // A session that did not open is freed at once; the right half stays empty.
      const std::string error = files->ErrorText();
      files.reset();
      IndeksMenu->clear();
      trace(error);
      return;
    }
    run_.State().AdoptCatalogue(std::make_unique<windows::Catalogue>(std::move(files)));
    windows::Catalogue* catalogue = run_.State().CurrentCatalogue();
    destination_ = catalogue;
    connect(catalogue, &windows::Catalogue::closing, this, [this] { dropDestination(); });
    session::zuva_files& s = *catalogue->Files();
    if (s.Edition() != 0) {
      windows::TOknoLogowania& login = run_.OknoLogowania();
      login.presetName = d.user;
      if (login.PokazLogowanie(catalogue) && destination_) {
        EditButtons->show();
        BudujNowyMenu(s.Client().InfoString());
        run_.OknoEdycji().load_forms(
            *catalogue, run_.State().Settings().workingFolder,
            [this](const std::string& oldKey, const std::string& newId) { PoZapisie(oldKey, newId); });
        run_.OknoEdycji().set_closed_unsaved(
            [this](const std::string& caption) { chain_.PoZamknieciu(run_.OknoEdycji(), caption); });
        marcState_.keep1xx = !s.Client().ServerInfo("format").empty();
        KonwertujButton->setEnabled(MoznaKonwertowac());
        PobierzButton->setEnabled(MoznaPobrac());
      }
    }
    if (!destination_) return;
    BudujMenuIndeksow();
    Hourglass hourglass;
    if (const std::int32_t id = s.FormatIdOfType("prezentacja"); id != 0) s.SetPresentationFormat(id);
    destSource_ = std::make_unique<windows::zuva_serwer>(
        s, [this](char code, const std::string& text, const std::string&) { ZdarzenieSerwera(code, text); }, 0);
    destBrowser_ = std::make_unique<forms::LMBrowser>(Panel7, destSource_.get(), kCellHeight);
  } catch (const std::exception& e) {
    trace(e.what());
    closeDestination();
  }
}

void TForm1::BudujNowyMenu(const std::string& info) {
  NowyMenu->clear();
  for (const auto& [form, caption] : windows::NewRecordEntries(info)) {
    QAction* a = NowyMenu->addAction(platform::toQt(caption));
    a->setObjectName("RecordNewItem");
    a->setData(platform::toQt(form));
    connect(a, &QAction::triggered, this,
            [this, form = form] { guarded([this, &form] { run_.OknoEdycji().new_record_of_form(form, nullptr); }); });
  }
}

void TForm1::BudujMenuIndeksow() {
  IndeksMenu->clear();
  if (!destination_ || !destination_->Files()) return;
  const auto& indexes = destination_->Files()->Indexes();
  for (std::size_t i = 0; i < indexes.size(); ++i) {
    QAction* a = IndeksMenu->addAction(platform::toQt(indexes[i]->Name()));
    a->setObjectName("IndexItem");
    connect(a, &QAction::triggered, this, [this, i] { guarded([this, i] { IndexClick(int(i)); }); });
  }
}

void TForm1::IndexClick(int position) {
  if (!destBrowser_ || !destination_ || !destination_->Files()) return;
  const auto& indexes = destination_->Files()->Indexes();
  if (position < 0 || position >= int(indexes.size())) return;
  destSource_->SetCursor(indexes[std::size_t(position)].get());
  destBrowser_->ToHome();
}

void TForm1::ZdarzenieSerwera(char code, const std::string& text) {
  // A selected entry's display identifier goes on top of the history unless it is there already.
  if (code != '!' || text == historyText()) return;
  History2->insertItem(0, platform::toQt(text));
  History2->setCurrentIndex(0);
  History2->setEditText(platform::toQt(text));
}

std::string TForm1::historyText() const { return platform::fromQt(History2->currentText()); }

void TForm1::IdzDo(const std::string& identifier) {
  if (!destBrowser_) return;
  std::string key = identifier.empty() ? std::string() : destSource_->locate(identifier);
  if (!key.empty()) destBrowser_->SelectKey(key);
  else key = destSource_->first();
  destBrowser_->ShowAt(key);
}

void TForm1::Button4Click() { IdzDo(historyText()); }

void TForm1::PoZapisie(const std::string& oldKey, const std::string& newId) {
  // The chains first: a child stored before its parent is stored again with it, and the browser
  // then goes to the record saved.
  chain_.PoZapisie(run_.OknoEdycji(), oldKey, newId);
  IdzDo(newId);
}

// --- taking hits over ---

bool TForm1::MoznaPobrac() const {
  return destination_ && destination_->Files() && destination_->Files()->Kind() != session::DatabaseKind::Zuva1 &&
         run_.OknoEdycji().has_form("U");
}

const retrieval::dll_converter* TForm1::Konwerter() const {
  if (!destination_ || !destination_->Files()) return nullptr;
  const session::zuva_files& s = *destination_->Files();
  const std::string kinds = s.Kind() == session::DatabaseKind::Zuva1 ? std::string() : s.Client().ServerInfo("rekordy");
  return run_.State().Settings().converters.FindConverter("U", kinds);
}

std::string TForm1::WybranyRekord() {
  if (!results_ || results_->SelectedKey.empty()) return {};
  return retrieval::HitToTakeOver(
      *client_, results_->SelectedKey,
      [this](const std::function<void()>& fetch) { WaitForTarget("Trwa pobieranie danych", fetch); }, trace);
}

std::string TForm1::ChainSource() const {
  // One record identifier names one record only within the database of one target.
  if (!source_) return {};
  return source_->host + ":" + std::to_string(source_->port) + "/" + source_->database;
}

void TForm1::PobierzButtonClick() {
  // The buttons go off with the editing client they were enabled for.
  if (!PobierzButton->isEnabled()) return;
  const std::string text = WybranyRekord();
  if (text.empty()) return;
  const std::unique_ptr<session::my_record> record = retrieval::ReadIso2709(text, marcState_);
  // A kind the destination has no form for opens nothing.
  run_.OknoEdycji().new_record_of_form(std::string(1, retrieval::RecordKindLetter(*record, marcState_)),
                                       record.get());
}

void TForm1::KonwertujButtonClick() {
  if (!KonwertujButton->isEnabled()) return;
  // Nothing to act on changes nothing: the open chain keeps its links until a new one is built.
  const retrieval::dll_converter* converter = Konwerter();
  if (!converter) return;
  const std::string text = WybranyRekord();
  if (text.empty()) return;
  retrieval::RecordList input, output;
  input.push_back(retrieval::ReadIso2709(text, marcState_));
  // The library's messages, and a missing translate, go to the plain message dialog.
  if (!retrieval::Translate(*converter, input, output, trace)) return;
  input.clear();
  // The messages may have let the catalogue close meanwhile.
  if (!destination_ || !destination_->Files()) return;
  if (destination_->Files()->Kind() == session::DatabaseKind::Zuva1)
    chain_.PrzeniesRekordy(run_.OknoEdycji(), output, ChainSource());
  else windows::OtworzRekordy(run_.OknoEdycji(), output);
}

void TForm1::Button5Click() {
  if (!destBrowser_) return;
  std::string key;
  {
    Hourglass hourglass;
    key = destSource_->search(platform::fromQt(Edit4->text()));
  }
  if (key.empty()) return;
  destBrowser_->SelectKey(key);
  destBrowser_->ShowAt(key);
}

void TForm1::OtworzButtonClick() {
  const std::string id = historyText();
  if (!destBrowser_ || !destination_ || id.empty()) return;
  const bool classic = destination_->Files()->Kind() == session::DatabaseKind::Zuva1;
  run_.OknoEdycji().open_record_of_form(windows::FormLetterOf(id, classic), id);
}

void TForm1::UsunButtonClick() {
  const std::string id = historyText();
  if (!destBrowser_ || id.empty()) return;
  windows::delete_record(run_.OknoEdycji(), id);
}

void TForm1::NowyButtonClick() {
  if (!destBrowser_) return;
  NowyMenu->popup(NowyButton->mapToGlobal(QPoint(10, 10)));
}

// --- closing ---

void TForm1::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  windows::LeavingCatalogue leaving(destination_);
  if (!run_.OknoEdycji().end_edit_session()) {
    event->ignore();
    return;
  }
  ZapiszKonfiguracjeZ3950();
  ZwolnijWyniki();
  closeDestination();
  closed_ = true;
  event->accept();
  platform::EndProgramWith(*this);
}

std::unique_ptr<TForm1> StartWyszukTcp(windows::RunWindows& run, const std::vector<std::string>& args,
                                       const std::string& programFolder) {
  const std::string folder = windows::withSlash(programFolder);
  const std::string settingsFile = windows::NazwaPlikuUstawien(args, folder, kSettingsFileName);
  auto window = std::make_unique<TForm1>(run, settingsFile, folder);
  // Without a window manager "maximised" means nothing, so the window takes the screen itself.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  window->WynikClick(0);
  return window;
}

}  // namespace wyszuk
