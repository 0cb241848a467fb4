#include "windows/import/kdz_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <mutex>

#include "forms/external_programs.h"
#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "platform/tcp_socket.h"
#include "platform/window_thread.h"
#include "session/blob.h"
#include "session/coder.h"
#include "session/http_socket.h"
#include "session/ini_file.h"
#include "session/message_boxes.h"
#include "session/multi_ini.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"
#include "windows/common/picker_calls.h"
#include "windows/common/run_state.h"
#include "windows/services/collections.h"
#include "windows/lookups/authority_windows.h"
#include "windows/links/link_choice.h"
#include "catalogue/link_commands.h"
#include "catalogue/queries.h"
#include "windows/common/query_feedback.h"
#include "catalogue/tab_choice.h"
#include "catalogue/index_source.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

constexpr int kCellHeight = 90;
// Browsing and the window thread's other requests to the source show their wait window only when
// a request lasts this long.
constexpr int kQuietWaitMs = 400;

// True on the thread of the source's keep-alive: its failures are kept, never shown.
thread_local bool tKeepAlive = false;

// Every menu-item class carries what it stands for; the handlers run inside the form engine's
// guard, so a failure is shown and the window goes on.
template <class Fn>
void onTrigger(QAction* action, QObject* context, Fn fn) {
  QObject::connect(action, &QAction::triggered, context, [fn] { forms::form_guarded(fn); });
}

void clearItems(QMenu* menu) {
  menu->clear();
  // clear() leaves the submenus of earlier groups behind as children.
  for (QMenu* sub : menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) delete sub;
}

// The browser's list over the source's cursor: every move asks the source through the window's
// runner (on a worker behind the wait window); nested calls run on that worker in place.
class KdzSourceList : public zuva_serwer {
 public:
  using Runner = std::function<void(const std::function<void()>&)>;
  KdzSourceList(session::zuva_files& files, OwnerCallback owner, session::zuva_order* cursor, Runner runner)
      : zuva_serwer(files, std::move(owner), cursor), run_(std::move(runner)) {}

  std::string first() override { return ask([this] { return zuva_serwer::first(); }); }
  std::string last() override { return ask([this] { return zuva_serwer::last(); }); }
  std::string next(const std::string& key) override { return ask([&] { return zuva_serwer::next(key); }); }
  std::string prior(const std::string& key) override { return ask([&] { return zuva_serwer::prior(key); }); }
  std::optional<std::vector<std::string>> rows(const std::string& key) override {
    return ask([&] { return zuva_serwer::rows(key); });
  }
  std::string locate(const std::string& displayId) override {
    return ask([&] { return zuva_serwer::locate(displayId); });
  }
  std::string record_number(const std::string& key) override {
    return ask([&] { return zuva_serwer::record_number(key); });
  }
  std::string other_neighbour(const std::string& key) override {
    return ask([&] { return zuva_serwer::other_neighbour(key); });
  }
  bool contains(const std::string& key) override { return ask([&] { return zuva_serwer::contains(key); }); }

 private:
  template <class Fn>
  auto ask(Fn fn) -> decltype(fn()) {
    decltype(fn()) result{};
    run_([&] { result = fn(); });
    return result;
  }
  Runner run_;
};

}  // namespace

struct TOknoKDZ::SourceLink {
  // The source's client while the window uses it; null before and after.
  std::atomic<session::TZuvaClient*> client{nullptr};
  // The first text the running keep-alive reported.
  std::mutex m;
  std::string keepAliveError;
};

KdzZrodloItem::KdzZrodloItem(const KdzMenuNode& source, QObject* parent)
    : QAction(platform::toQt(source.caption), parent), source_(source) {
  setObjectName(platform::toQt(source.section));
}

KdzIndexItem::KdzIndexItem(session::zuva_order* c, QObject* parent)
    : QAction(platform::toQt(c->Name()), parent), cursor(c) {
  setObjectName("KdzIndexItem");
}

KdzFormatItem::KdzFormatItem(std::int32_t id, const std::string& name, QObject* parent)
    : QAction(platform::toQt(name), parent), formatId(id) {
  setObjectName("KdzFormatItem");
}

KdzBlobJako::KdzBlobJako(std::string id, std::string name, QObject* parent)
    : QAction(platform::toQt(name), parent), localId(std::move(id)), slot(std::move(name)) {
  setObjectName("KdzBlobJako");
}

KdzBlobDodaj::KdzBlobDodaj(std::string id, QObject* parent)
    : QAction(platform::toQt("załącznik do rekordu"_cp), parent), localId(std::move(id)) {
  setObjectName("KdzBlobDodaj");
}

TOknoKDZ::TOknoKDZ(RunState& state, EditorCalls& editor, LinkChoiceCalls& linkChoice, QueryDialog queryDialog,
                   QWidget* parent)
    : QMainWindow(parent),
      state_(state),
      linkChoice_(linkChoice),
      queryDialog_(std::move(queryDialog)),
      copy_(editor, [&state] { return state.Session(); }, state.Settings()) {
  setObjectName("TOknoKDZ");
  setWindowTitle(platform::toQt("Nie połączony"_cp));
  // The program ends when its main window closes, whether this one is open or not.
  setAttribute(Qt::WA_QuitOnClose, false);

  ZrodloMenu = menuBar()->addMenu(platform::toQt("Źródło"_cp));
  ZrodloMenu->setObjectName("Zrodlo");
  FormatMenu = menuBar()->addMenu(platform::toQt("Format"));
  FormatMenu->setObjectName("Format");
  IndeksMenu = menuBar()->addMenu(platform::toQt("Indeks"));
  IndeksMenu->setObjectName("Indeks");
  Zapytanie = menuBar()->addAction(platform::toQt("Zapytanie"));
  Zapytanie->setObjectName("Zapytanie");
  onTrigger(Zapytanie, this, [this] { ZapytanieClick(); });
  for (QAction* a : {FormatMenu->menuAction(), IndeksMenu->menuAction(), Zapytanie}) a->setVisible(false);
  Aktualizacja = menuBar()->addAction(platform::toQt("Aktualizacja"));
  Aktualizacja->setObjectName("Aktualizacja");
  Aktualizacja->setEnabled(false);
  onTrigger(Aktualizacja, this, [this] { AktualizacjaClick(); });

  auto* central = new QWidget(this);
  auto* layout = new QVBoxLayout(central);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* top = new QWidget(central);
  top->setObjectName("TopPanel");
  auto* row = new QHBoxLayout(top);
  AddScaleButtons(top, row, PlusButton, MinusButton, [this](double factor) { scaleCells(factor); });
  AddTakeOverButtons(top, row, PobierzButton, KonwertujButton);
  connect(PobierzButton, &QToolButton::clicked, this, [this] {
    forms::form_guarded([this] {
      if (reportFailure()) return;
      if (actions_.copy && files_ && !selectedId_.empty()) actions_.copy(files_->DisplayToRecordNumber(selectedId_));
      reportFailure();
    });
  });
  connect(KonwertujButton, &QToolButton::clicked, this, [this] {
    forms::form_guarded([this] {
      if (reportFailure()) return;
      if (actions_.convert && files_ && !selectedId_.empty())
        actions_.convert(files_->DisplayToRecordNumber(selectedId_));
      reportFailure();
    });
  });
  SzukajButton = new QPushButton(platform::toQt("Szukaj"), top);
  SzukajButton->setObjectName("SzukajButton");
  row->addWidget(SzukajButton);
  connect(SzukajButton, &QPushButton::clicked, this, [this] { forms::form_guarded([this] { SzukajClick(); }); });
  Edit1 = new QLineEdit(top);
  Edit1->setObjectName("Edit1");
  row->addWidget(Edit1, 1);
  layout->addWidget(top);

  Panel1 = new QWidget(central);
  Panel1->setObjectName("Panel1");
  Panel1->installEventFilter(this);
  layout->addWidget(Panel1, 1);
  setCentralWidget(central);

  BlobMenu = new QMenu(this);
  BlobMenu->setObjectName("BlobMenu");
  PobierzPlik = BlobMenu->addAction(platform::toQt("Pobierz plik"));
  PobierzPlik->setObjectName("PobierzPlik");
  onTrigger(PobierzPlik, this, [this] { pobierzPlik(); });
  SkopiujPlik = BlobMenu->addMenu(platform::toQt("Skopiuj plik"));
  SkopiujPlik->setObjectName("SkopiujPlik");
  resize(640, 560);

  // Copying into the editor of the current catalogue.
  actions_.canCopy = [this](const std::string& displayId) { return copy_.CanCopy(files_.get(), displayId); };
  actions_.copy = [this](const std::string& recordNumber) { Pobierz(recordNumber); };
  // Converting with the program's converters.
  actions_.canConvert = [this](const std::string& displayId) { return copy_.CanConvert(files_.get(), displayId); };
  actions_.convert = [this](const std::string& recordNumber) { Konwertuj(recordNumber); };
  // The copy's fetches are the window's requests to its source; a failure is the window's to
  // report (the copy stops and opens nothing).
  copy_.SetSourceRunner([this](session::zuva_files&) -> KdzSourceRunner {
    return [this](const std::string& message, const std::function<void()>& operation) {
      return OnSource(message, KdzStep::Copy, operation);
    };
  });
  copy_.SetSourceFailure([this](const std::string&) { noteFailure(KdzStep::Copy); });

  // The source's keep-alive, counted from its last request.
  keepAlive_.setSingleShot(true);
  connect(&keepAlive_, &QTimer::timeout, this, [this] { forms::form_guarded([this] { keepAliveTick(); }); });

}

TOknoKDZ::~TOknoKDZ() { freeConnection(); }

// ---- settings ----

void TOknoKDZ::CzytajUstawienia(const session::TMultiIniFile& ini) {
  settingsFile_ = ini.FileName();
  // The items refer to the menu read before: they go first.
  clearItems(ZrodloMenu);
  current_ = nullptr;
  settings_ = ReadKdzSettings(ini);
  current_ = settings_->current;
  buildSourceMenu();
  Aktualizacja->setEnabled(settings_->UpdateAvailable());
}

void TOknoKDZ::ZapiszUstawienia(session::IniFile& ini) const {
  if (!settings_) return;
  WriteKdzSettings(ini, current_ ? current_->section : std::string(), settings_->sortuj, settings_->zapytanie);
}

bool TOknoKDZ::Available() const { return settings_ && !settings_->sources.empty(); }

void TOknoKDZ::buildSourceMenu() {
  clearItems(ZrodloMenu);
  if (settings_) addSourceNodes(ZrodloMenu, settings_->menu);
}

void TOknoKDZ::addSourceNodes(QMenu* menu, const std::vector<KdzMenuNode>& nodes) {
  for (const KdzMenuNode& node : nodes) {
    if (node.group) {
      QMenu* sub = menu->addMenu(platform::toQt(node.caption));
      sub->setObjectName(platform::toQt(node.section));
      addSourceNodes(sub, node.children);
    } else {
      auto* item = new KdzZrodloItem(node, menu);
      menu->addAction(item);
      const KdzMenuNode* source = &node;
      onTrigger(item, this, [this, source] { Polacz(*source); });
    }
  }
}

// ---- showing, connecting, closing ----

void TOknoKDZ::Pokaz() {
  // A classic catalogue's codes are mapped when records are copied into it.
  session::zuva_files* local = state_.Session();
  if (local && local->Kind() == session::DatabaseKind::Zuva1) {
    copy_.SetKraj(settings_ && settings_->kraj);
    copy_.CzytajSlowniki(*local);
  }
  show();
  raise();
  activateWindow();
  // A source that failed while the window waited (its keep-alive) says so now.
  reportFailure();
  if (!current_ || files_) return;
  if (session::AskYesNo("Połączyć z \""_cp + current_->fullName + "\"?") == session::ID_YES) Polacz(*current_);
}

void TOknoKDZ::UstawCzcionke(const std::string& fontName, int size) {
  QFont f = Panel1->font();
  if (!fontName.empty()) f.setFamily(platform::toQt(fontName));
  if (size != 0) f.setPointSize(size);
  Panel1->setFont(f);
}

void TOknoKDZ::Polacz(const KdzMenuNode& source) {
  Busy busy(*this);
  std::unique_ptr<session::zuva_files> files;
  freeConnection();
  // The connect, the hello and the descriptors on a worker behind the wait window: a source that
  // accepts and never answers neither freezes the program nor keeps it longer than the reply wait,
  // and the user may break the wait off. The worker touches only the new session.
  const std::string ip = source.ip;
  const int port = source.port;
  session::ConnectionWaits waits = state_.Waits(sourceWaits_);
  // The window runs the keep-alive itself, behind the wait window like every other request.
  const int keepAliveMs = waits.keepAliveMs;
  waits.keepAliveMs = 0;
  // The connection's failures are reported by the window, naming the source and the step; other
  // texts of the source (its "message") go to the error box.
  auto link = std::make_shared<SourceLink>();
  session::ErrorCallback shown = session::OnWindowThread([link](const std::string& text) {
    session::TZuvaClient* client = link->client;
    if (!client || client->Broken()) return;
    session::ShowError(text);
  });
  session::ErrorCallback onError = [link, shown](const std::string& text) {
    if (tKeepAlive) {
      std::lock_guard<std::mutex> lock(link->m);
      if (link->keepAliveError.empty()) link->keepAliveError = text;
      return;
    }
    shown(text);
  };
  session::TOknoProgresji::instance().run_breakable("Trwa łączenie"_cp, [&files, ip, port, onError, waits, link] {
    files = std::make_unique<session::zuva_files>(ip, port, onError, true, waits);
    link->client = &files->Client();
  });
  if (!files || !files->Opened()) {
    link->client = nullptr;
    const std::string error = files ? files->ErrorText() : std::string();
    files.reset();
    current_ = nullptr;
    setWindowTitle(platform::toQt("Nie połączony"_cp));
    if (!error.empty()) session::ShowError(KdzSourceFailure(source.fullName, KdzStep::Connect, error));
    return;
  }
  link_ = std::move(link);
  keepAliveMs_ = keepAliveMs;
  platform::Hourglass hourglass;
  files_ = std::move(files);
  // Whatever else asks the source from the window thread (the query dialog, its filters, an
  // authority window over the source) waits behind the breakable wait window as browsing does.
  files_->Client().SetRequestRunner([this](const std::function<void()>& request) {
    // Behind another worker's wait window (an event of its loop) the request waits its turn in
    // place, as the one wait window cannot show twice.
    if (session::WorkerRunning()) request();
    else OnSource("Trwa pobieranie danych", windowThreadStep(), request, kQuietWaitMs);
  });
  const auto& indexes = files_->Indexes();
  for (const auto& cursor : indexes) {
    auto* item = new KdzIndexItem(cursor.get(), IndeksMenu);
    IndeksMenu->addAction(item);
    session::zuva_order* c = cursor.get();
    onTrigger(item, this, [this, c] { useIndex(c); });
  }
  firstCursor_ = indexes.empty() ? nullptr : indexes.front().get();
  // The formats as the main window offers them; a new connection starts at the first.
  const FormatChoice formats = TabChoice::PresentationFormats(files_->Formats(), std::nullopt);
  for (const session::zuva_format* format : formats.formats) {
    auto* item = new KdzFormatItem(format->id, format->nam, FormatMenu);
    FormatMenu->addAction(item);
    const std::int32_t id = format->id;
    onTrigger(item, this, [this, id] { useFormat(id); });
  }
  if (formats.chosen >= 0) files_->SetPresentationFormat(formats.formats[std::size_t(formats.chosen)]->id);
  IndeksMenu->menuAction()->setVisible(!IndeksMenu->actions().isEmpty());
  FormatMenu->menuAction()->setVisible(!FormatMenu->actions().isEmpty());
  Zapytanie->setVisible(!files_->Criteria().empty());
  source_ = std::make_unique<KdzSourceList>(
      *files_,
      [this](char code, const std::string& text, const std::string& key) { ZdarzeniePrzegladarkiKDZ(code, text, key); },
      firstCursor_, [this](const std::function<void()>& request) {
        OnSource("Trwa pobieranie danych", KdzStep::Browse, request, kQuietWaitMs);
      });
  setWindowTitle(platform::toQt(source.fullName));
  current_ = &source;
  browser_ = std::make_unique<forms::LMBrowser>(Panel1, source_.get(), kCellHeight);
  restartKeepAlive();
  reportFailure();
}

KdzStep TOknoKDZ::windowThreadStep() const {
  if (requestStep_ != KdzStep::Criteria || !files_) return requestStep_;
  // Inside the query dialog, the part of it that asks.
  switch (files_->Client().CurrentPurpose()) {
    case session::TZuvaClient::Purpose::Filters: return KdzStep::Filters;
    case session::TZuvaClient::Purpose::AuthorityLookup: return KdzStep::Lookup;
    case session::TZuvaClient::Purpose::CriterionForm: return KdzStep::CriterionForm;
    case session::TZuvaClient::Purpose::Unnamed: break;
  }
  return KdzStep::Criteria;
}

bool TOknoKDZ::OnSource(const std::string& message, KdzStep step, const std::function<void()>& operation,
                        int showAfterMs) {
  if (!platform::onWindowThread()) {
    // Already on the worker of a request.
    operation();
    return true;
  }
  if (!files_) return false;
  session::TZuvaClient& client = files_->Client();
  if (client.Broken()) {
    // Nothing more is asked of a failed source; the failure is reported.
    noteFailure(step);
    return false;
  }
  Busy busy(*this);
  keepAlive_.stop();
  // A keep-alive still on the wire is waited for on the worker, so that "Przerwij" ends that wait
  // too (breaking the keep-alive off, which leaves the connection failed).
  QThread* keepAlive = keepAliveThread_ && !keepAliveThread_->isFinished() ? keepAliveThread_.get() : nullptr;
  const bool ended = session::TOknoProgresji::instance().run_breakable(
      message,
      [&client, &operation, keepAlive] {
        if (keepAlive)
          while (!keepAlive->wait(QDeadlineTimer(50)))
            if (platform::waitBrokenOff()) keepAlive->requestInterruption();
        session::LMSocket::Hold hold(client);
        operation();
      },
      showAfterMs);
  if (!files_) return false;
  if (client.Broken()) {
    noteFailure(step);
    return false;
  }
  restartKeepAlive();
  return ended;
}

void TOknoKDZ::noteFailure(KdzStep step) {
  if (!files_ || !current_) return;
  if (failure_.empty()) {
    const std::string& error = files_->Client().ErrorText();
    failure_ = KdzSourceFailure(current_->fullName, step, error.empty() ? "Zerwane połączenie"_cp : error);
    failureQuiet_ = step == KdzStep::KeepAlive;
    keepAlive_.stop();
    // Marked as not connected; the list stays until the next action says why.
    setWindowTitle(platform::toQt("Nie połączony"_cp));
    PobierzButton->setEnabled(false);
    KonwertujButton->setEnabled(false);
  }
  if (step != KdzStep::KeepAlive) {
    failureQuiet_ = false;
    queueReport();
  }
}

void TOknoKDZ::queueReport() {
  if (reportQueued_) return;
  reportQueued_ = true;
  // Reported from the event loop only when nothing of the window's is under way and no other
  // window waits for an answer; otherwise a little later.
  QTimer::singleShot(busy_ > 0 ? 50 : 0, this, [this] {
    reportQueued_ = false;
    if (failure_.empty() || failureQuiet_) return;
    if (busy_ > 0 || session::WorkerRunning() || QApplication::activeModalWidget() ||
        QApplication::activePopupWidget()) {
      queueReport();
      return;
    }
    reportFailure();
  });
}

bool TOknoKDZ::reportFailure() {
  if (failure_.empty()) return false;
  const std::string text = failure_;
  // The connection goes first: nothing that follows asks the failed source again.
  freeConnection();
  session::ShowError(text);
  return true;
}

void TOknoKDZ::restartKeepAlive() {
  if (files_ && keepAliveMs_ > 0 && failure_.empty()) keepAlive_.start(keepAliveMs_);
}

void TOknoKDZ::keepAliveTick() {
  if (!files_ || !failure_.empty()) return;
  // Never in the middle of one of the window's actions: the next interval tries again.
  if (busy_ > 0 || (keepAliveThread_ && !keepAliveThread_->isFinished())) {
    restartKeepAlive();
    return;
  }
  // Off the window thread and without a wait window: nothing waits for it and no input is
  // refused meanwhile. It holds the wire while it asks, so no other request meets it there; a
  // request of the window waits for it behind its own wait window.
  session::TZuvaClient* client = &files_->Client();
  std::shared_ptr<SourceLink> link = link_;
  {
    std::lock_guard<std::mutex> lock(link->m);
    link->keepAliveError.clear();
  }
  keepAliveThread_.reset(QThread::create([client, link] {
    tKeepAlive = true;
    client->KeepAlive();
    // An echo that came back wrong is a connection no longer to be trusted either.
    std::lock_guard<std::mutex> lock(link->m);
    if (!client->Broken() && !link->keepAliveError.empty()) client->SetBroken(link->keepAliveError);
  }));
  QThread* thread = keepAliveThread_.get();
  connect(thread, &QThread::finished, this, [this, thread] {
    if (keepAliveThread_.get() == thread) forms::form_guarded([this] { keepAliveEnded(); });
  });
  thread->start();
}

void TOknoKDZ::keepAliveEnded() {
  if (!files_ || !failure_.empty()) return;
  // A failure is kept quietly: the window only shows it is not connected until the next action.
  if (files_->Client().Broken()) noteFailure(KdzStep::KeepAlive);
  else restartKeepAlive();
}

void TOknoKDZ::stopKeepAliveThread() {
  if (!keepAliveThread_) return;
  // Its socket waits end within moments of being broken off.
  keepAliveThread_->requestInterruption();
  keepAliveThread_->wait();
  keepAliveThread_.reset();
}

void TOknoKDZ::Pobierz(const std::string& recordNumber) {
  Busy busy(*this);
  if (reportFailure() || !files_) return;
  copy_.SetKraj(settings_ && settings_->kraj);
  copy_.Copy(*files_, recordNumber);
}

void TOknoKDZ::Konwertuj(const std::string& recordNumber) {
  Busy busy(*this);
  if (reportFailure() || !files_) return;
  copy_.Convert(*files_, recordNumber);
}

void TOknoKDZ::freeConnection() {
  keepAlive_.stop();
  stopKeepAliveThread();
  if (files_) files_->Client().SetRequestRunner({});
  failure_.clear();
  failureQuiet_ = false;
  if (link_) link_->client = nullptr;
  link_.reset();
  // The link choice window may show this session (its import mode): it goes first.
  if (files_) linkChoice_.ForgetLinkChoiceSession(files_.get());
  BlobMenu->hide();
  clearItems(SkopiujPlik);
  blobName_.clear();
  blobSourceId_.clear();
  selectedId_.clear();
  browser_.reset();
  source_.reset();
  // The index items point at the session's cursors.
  clearItems(IndeksMenu);
  clearItems(FormatMenu);
  firstCursor_ = nullptr;
  files_.reset();
  for (QAction* a : {FormatMenu->menuAction(), IndeksMenu->menuAction(), Zapytanie}) a->setVisible(false);
  PobierzButton->setEnabled(false);
  KonwertujButton->setEnabled(false);
  setWindowTitle(platform::toQt("Nie połączony"_cp));
  if (Panel1) Panel1->update();
}

void TOknoKDZ::closeEvent(QCloseEvent* event) {
  freeConnection();
  QMainWindow::closeEvent(event);
}

void TOknoKDZ::catalogueClosed() {
  freeConnection();
  close();
}

// ---- the connected source ----

void TOknoKDZ::useIndex(session::zuva_order* cursor) {
  Busy busy(*this);
  if (reportFailure() || !source_) return;
  // The selection belonged to the list shown before: nothing acts on a record no longer in view.
  selectedId_.clear();
  PobierzButton->setEnabled(false);
  KonwertujButton->setEnabled(false);
  const int height = browser_ ? browser_->cellHeight() : kCellHeight;
  source_->SetCursor(cursor);
  browser_.reset();
  browser_ = std::make_unique<forms::LMBrowser>(Panel1, source_.get(), height);
  reportFailure();
}

void TOknoKDZ::useFormat(std::int32_t formatId) {
  Busy busy(*this);
  // The choice applies to the cursor shown now.
  if (reportFailure() || !source_ || !source_->Cursor()) return;
  source_->Cursor()->SetFormatId(formatId);
  if (browser_) browser_->Redraw();
  reportFailure();
}

void TOknoKDZ::SzukajClick() {
  Busy busy(*this);
  if (reportFailure() || !source_ || !browser_) return;
  std::string key;
  const std::string text = platform::fromQt(Edit1->text());
  zuva_serwer* list = source_.get();
  OnSource("Trwa wyszukiwanie", KdzStep::Browse, [&key, list, &text] { key = list->search(text); }, kQuietWaitMs);
  if (reportFailure() || key.empty() || !browser_) return;
  browser_->ShowAt(key);
  browser_->SelectKey(key);
  reportFailure();
}

void TOknoKDZ::scaleCells(double factor) {
  Busy busy(*this);
  if (reportFailure() || !browser_) return;
  browser_->SetCellHeight(KhwFileLogic::ScaledHeight(browser_->cellHeight(), factor));
}

void TOknoKDZ::ZapytanieClick() {
  Busy busy(*this);
  if (reportFailure() || !files_) return;
  // The basic query dialog over the source (QueryDialog); its requests to the source count as the
  // criteria's step, or the step of the part of it that asks (windowThreadStep). A failure closes
  // it and is reported here, before anything else opens.
  std::string query;
  {
    struct StepScope {
      KdzStep& step;
      const KdzStep outer;
      ~StepScope() { step = outer; }
    } scope{requestStep_, requestStep_};
    requestStep_ = KdzStep::Criteria;
    query = queryDialog_ ? queryDialog_(*files_) : std::string();
  }
  if (reportFailure() || query.empty() || !files_) return;
  // Not the main window's query: neither its last query text nor its history changes.
  session::TZuvaClient& client = files_->Client();
  session::ZuvaRecordPtr reply;
  // The source may stop answering: the user may break the wait off (the source connection then
  // counts as broken and is reported).
  OnSource("Trwa wyszukiwanie", KdzStep::Query, [&client, &reply, query] { reply = client.SendQuery(query); });
  if (reportFailure()) return;
  WindowQueryFeedback feedback;
  const std::int32_t set = QueryReplyResult(feedback, reply.get());
  reply.reset();
  if (set == 0 || !files_) return;
  for (QAction* a : IndeksMenu->actions()) {
    auto* item = qobject_cast<KdzIndexItem*>(a);
    if (!item || session::sort_converter().Compare(item->cursor->Name(), "Kolekcja zdalna") != 0) continue;
    item->cursor->SetSubType(set);
    item->trigger();
    break;
  }
}

void TOknoKDZ::enableButtons(const std::string& displayId) {
  PobierzButton->setEnabled(actions_.canCopy && actions_.canCopy(displayId));
  KonwertujButton->setEnabled(actions_.canConvert && actions_.canConvert(displayId));
}

void TOknoKDZ::ZdarzeniePrzegladarkiKDZ(char code, const std::string& text, const std::string& key) {
  Busy busy(*this);
  if (!files_ || !source_ || !browser_) return;
  // A failed source: a click on its list says so (once the browser's own handling has ended).
  if (!failure_.empty()) {
    failureQuiet_ = false;
    queueReport();
    return;
  }
  if (code == '!') {
    selectedId_ = text;
    enableButtons(text);
    return;
  }
  if (code != 'L') return;
  const LinkCommand c = ParseLinkCommand(text, LinkHost::ImportWindow);
  if (c.kind == LinkKind::Links) {
    const std::string n = source_->record_number(key);
    if (n.empty()) return;
    browser_->SelectKey(key);
    LinkImportCallback fetch, convert;
    if (PobierzButton->isEnabled() && actions_.copy)
      fetch = [this](const std::string& id) {
        if (files_ && actions_.copy) actions_.copy(files_->DisplayToRecordNumber(id));
      };
    if (KonwertujButton->isEnabled() && actions_.convert)
      convert = [this](const std::string& id) {
        if (files_ && actions_.convert) actions_.convert(files_->DisplayToRecordNumber(id));
      };
    // The link choice window asks the source the way this window does; a failure is this
    // window's to report.
    linkChoice_.show_links_for_import(this, *files_, n, c.arg2, std::move(convert), std::move(fetch),
                          [this](const std::function<void()>& requests) {
                            return OnSource("Trwa pobieranie danych", KdzStep::Browse, requests, kQuietWaitMs);
                          });
  } else if (c.kind == LinkKind::Attachment) {
    const std::string n = source_->record_number(key);
    if (n.empty()) return;
    browser_->SelectKey(key);
    buildBlobMenu(c.arg1, files_->RecordNumberToDisplay(n));
    BlobMenu->popup(QCursor::pos());
  }
}

// ---- attachments ----

void TOknoKDZ::buildBlobMenu(const std::string& name, const std::string& sourceId) {
  blobName_ = name;
  blobSourceId_ = sourceId;
  clearItems(SkopiujPlik);
  const std::string localId = host_ ? session::TrimBlanks(host_->HighlightedIdentifier()) : std::string();
  session::zuva_files* local = state_.Session();
  if (localId.empty() || !local) return;
  std::vector<std::string> names;
  {
    platform::Hourglass hourglass;
    names = KdzSlotNames(local->Client(), localId);
  }
  for (const std::string& slot : names) {
    auto* item = new KdzBlobJako(localId, slot, SkopiujPlik);
    SkopiujPlik->addAction(item);
    onTrigger(item, this, [this, localId, slot] { skopiujPlik(localId, slot, false); });
  }
  if (names.empty()) {
    auto* item = new KdzBlobDodaj(localId, SkopiujPlik);
    SkopiujPlik->addAction(item);
    onTrigger(item, this, [this, localId] { skopiujPlik(localId, std::string(), true); });
  }
}

std::string TOknoKDZ::fetchAttachment() {
  Busy busy(*this);
  if (!files_ || blobName_.empty()) return {};
  if (reportFailure()) return {};
  const std::string file = AttachmentTempFile(state_.Settings().workingFolder, blobName_);
  // A keep-alive on the wire is waited for behind the breakable wait first.
  if (keepAliveThread_ && !keepAliveThread_->isFinished() &&
      (!OnSource("Trwa pobieranie danych", KdzStep::Attachment, [] {}, kQuietWaitMs) || !files_)) {
    reportFailure();
    return {};
  }
  keepAlive_.stop();
  // Under the gauge with "Przerwij": the source may stop answering in the middle of the file.
  const std::string record = blobSourceId_, name = blobName_;
  const session::BlobFetch fetched =
      session::FetchBlob(files_->Client(), record, name, file);
  if (files_ && files_->Client().Broken()) {
    noteFailure(KdzStep::Attachment);
    reportFailure();
    return {};
  }
  restartKeepAlive();
  if (!fetched) {
    if (!fetched.errorText.empty()) session::ShowError(fetched.errorText);
    return {};
  }
  return file;
}

void TOknoKDZ::pobierzPlik() {
  const std::string file = fetchAttachment();
  if (file.empty()) return;
  if (IsJpegAttachment(blobName_)) forms::show_jpeg_file(file);
  else forms::open_with_program(state_.FilePrograms(), file);
}

void TOknoKDZ::skopiujPlik(const std::string& localId, const std::string& slot, bool add) {
  session::zuva_files* local = state_.Session();
  if (!local) return;
  const std::string file = fetchAttachment();
  if (file.empty()) return;
  const std::string error = add ? session::AddBlob(local->Client(), localId, file)
                                : session::ReplaceBlob(local->Client(), localId, slot, file);
  if (!error.empty()) {
    session::ShowError(error);
    return;
  }
  if (host_) host_->OdswiezZakladki(localId, localId);
}

bool TOknoKDZ::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel1 && event->type() == QEvent::Resize && browser_) browser_->Rebuild();
  return QMainWindow::eventFilter(watched, event);
}

// ---- the list of sources ----

void TOknoKDZ::AktualizacjaClick() {
  if (!settings_ || !settings_->UpdateAvailable()) return;
  if (session::AskYesNo("Czy chcesz zaktualizować listę katalogów źródłowych?"_cp) != session::ID_YES) return;
  // The worker gets copies and its own connection; the window waits in the wait window's loop.
  const std::string address = settings_->listAddress;
  const std::string file = settings_->listFile;
  const int port = listPort_;
  const session::ConnectionWaits waits = listWaits_;
  // The list must come in the section form the settings' include of the file reads as sources.
  std::string prefix;
  {
    session::TMultiIniFile ini(settingsFile_);
    prefix = KdzListPrefix(ini, file);
  }
  std::string error;
  const bool ended = session::TOknoProgresji::instance().run_breakable(
      "Trwa pobieranie danych", [address, file, port, waits, prefix, &error] {
        error = session::PobierzListeKatalogow(
            address, file, port, [&prefix](const std::string& body) { return IsKdzSourceList(body, prefix); },
            waits);
      });
  if (!ended) return;  // its text has been shown
  if (!error.empty()) {
    session::ShowError(KdzListFailure(address, error));
    return;
  }
  // The list reaches the menu through the settings file, which includes it.
  session::TMultiIniFile ini(settingsFile_);
  // The items refer to the menu read before: they go first.
  clearItems(ZrodloMenu);
  current_ = nullptr;
  ReloadKdzMenu(*settings_, ini);
  buildSourceMenu();
}

}  // namespace windows
