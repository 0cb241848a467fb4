/*
 * Builds the main window's menus, tool bar and bottom tabs, and runs the connection life cycle:
 * connecting to a catalogue entry makes the session and local collection, titles the window and
 * picks the access state. Login, logout, catalogue switching and closing each first ask the
 * editing-session end hook and stop when it refuses. The hook and the list of connection-window
 * closers are file-local statics filled from outside through SetEditSessionEnd and
 * AddConnectionWindowCloser. UstawDostep alone shows or hides the edit buttons and the login menu
 * and enables logging out.
 */
#include "windows/main_window.h"

#include "windows/record_editor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenuBar>
#include <QScreen>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/login_dialog.h"
#include "windows/settings_loader.h"
#include "windows/tcp_edytor.h"

namespace windows {
namespace {

using platform::literals::operator""_cp;

// Wait cursor for one scope, restored on every way out, early returns included; Qt stacks override
// cursors, so each object pops only its own.
struct HourglassCursor {
  HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~HourglassCursor() { QApplication::restoreOverrideCursor(); }
};

// A function-local static, so the hook exists on first use whatever the order of static
// initialisation; it stays empty until SetEditSessionEnd.
EditSessionEnd& editSessionEnd() {
  static EditSessionEnd end;
  return end;
}

// Closers are kept for the whole run and never removed, so each one runs on every catalogue switch
// and logout.
std::vector<std::function<void()>>& connectionWindowClosers() {
  static std::vector<std::function<void()>> closers;
  return closers;
}

// The hint serves as both the button's text and its tool tip; the button is at least 32 by 32.
QToolButton* editButton(QWidget* parent, const char* name, const std::string& hint) {
  auto* b = new QToolButton(parent);
  b->setObjectName(name);
  b->setText(platform::toQt(hint));
  b->setToolTip(platform::toQt(hint));
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setMinimumSize(32, 32);
  return b;
}

}  // namespace

void SetEditSessionEnd(EditSessionEnd end) { editSessionEnd() = std::move(end); }

// With a hook set, its answer decides (false stops the caller); without one, EndEditClient runs
// and the step always goes on.
bool EndEditSession() {
  if (editSessionEnd()) return editSessionEnd()();
  EndEditClient();
  return true;
}

void AddConnectionWindowCloser(std::function<void()> close) {
  connectionWindowClosers().push_back(std::move(close));
}

// Empty closers are skipped.
void CloseConnectionWindows() {
  for (const auto& close : connectionWindowClosers())
    if (close) close();
}

// The starting state kSearchOnly hides the edit buttons and the login menu until a catalogue
// offering login is connected.
TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle(platform::toQt("Wyszukiwanie i katalogowanie"));

  KatalogMenu = menuBar()->addMenu("&Katalog");
  KatalogMenu->setObjectName("Katalog1");
  LogowanieMenu = menuBar()->addMenu("&Logowanie");
  LogowanieMenu->setObjectName("Logowanie1");
  Zaloguj1 = LogowanieMenu->addAction("Zaloguj");
  Zaloguj1->setObjectName("Zaloguj1");
  Wyloguj1 = LogowanieMenu->addAction("Wyloguj");
  Wyloguj1->setObjectName("Wyloguj1");
  connect(Zaloguj1, &QAction::triggered, this, &TForm1::LoginButtonClick);
  connect(Wyloguj1, &QAction::triggered, this, &TForm1::LogoutButtonClick);

  auto* tools = addToolBar("ToolsMasterPanel");
  tools->setObjectName("ToolsMasterPanel");
  tools->setMovable(false);
  EditButtons = new QWidget(tools);
  EditButtons->setObjectName("EditButtons");
  auto* row = new QHBoxLayout(EditButtons);
  row->setContentsMargins(0, 0, 0, 0);
  LoginButton = editButton(EditButtons, "LoginButton", "Logowanie");
  LogoutButton = editButton(EditButtons, "LogoutButton", "Wylogowanie");
  row->addWidget(LoginButton);
  row->addWidget(LogoutButton);
  editButtonsAction_ = tools->addWidget(EditButtons);
  connect(LoginButton, &QToolButton::clicked, this, &TForm1::LoginButtonClick);
  connect(LogoutButton, &QToolButton::clicked, this, &TForm1::LogoutButtonClick);

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setTabPosition(QTabWidget::South);
  setCentralWidget(PageControl1);

  UstawDostep(kSearchOnly);
}

// Skips disconnecting when closeEvent has already done it.
TForm1::~TForm1() {
  if (!closed_) RozlaczKatalog();
}

void TForm1::ShowErrorText(const std::string& text) { session::ShowError(text); }

// The stored vector is replaced before the menu is filled, so the menu is built from the window's
// own copy.
void TForm1::SetCatalogueEntries(std::vector<CatalogueEntry> entries) {
  catalogues_ = std::move(entries);
  FillCatalogueMenu(KatalogMenu, catalogues_,
                    [this](const CatalogueEntry& entry) { KatalogClick(entry); });
}

void TForm1::UruchomKatalog() {
  if (const CatalogueEntry* first = FirstCatalogue(catalogues_)) connectTo(*first);
  else UstawDostep(kSearchOnly);
}

// The editor is asked first, so a refusal leaves the old connection untouched; the old session is
// torn down before connectTo makes the new one.
void TForm1::KatalogClick(const CatalogueEntry& entry) {
  if (!EndEditSession()) return;
  CloseConnectionWindows();
  {
    HourglassCursor hourglass;
    RozlaczKatalog();
  }
  // The entry lives in the menu that connecting does not touch.
  connectTo(entry);
}

// The account menu needs an open session, a non-empty "zamawianie" server entry and an entry that
// offers it. Login needs an open session, a non-zero edition and an entry that offers login. The
// login dialog's name is then preset from entry.user.
void TForm1::connectTo(const CatalogueEntry& entry) {
  HourglassCursor hourglass;
  setWindowTitle(platform::toQt(UsunAmpersand(entry.caption)));
  const bool opened = PolaczZKatalogiem(entry.ip, entry.port);
  accountOffered_ = opened && !session_->Client().ServerInfo("zamawianie").empty() &&
                    entry.OffersAccount();
  if (opened && session_->Edition() != 0 && entry.OffersLogin()) {
    TOknoLogowania::instance().presetName = entry.user;
    UstawDostep(kLoggedOut);
  } else {
    UstawDostep(kSearchOnly);
  }
}

// Each call replaces the session and makes it the current one. On failure the error is shown, and
// false is returned only after the collection is made. A row height below 10, say 6, becomes 10.
bool TForm1::PolaczZKatalogiem(const std::string& host, int port) {
  session_ = std::make_unique<session::zuva_files>(
      host, port, session::OnWindowThread(&TForm1::ShowErrorText), true);
  session::SetCurrentSession(session_.get());
  const bool opened = session_->Opened();
  if (!opened) platform::showPlainMessage(session_->ErrorText());
  // The local collection is made even when the session failed; none at all stops the program.
  collection_ = session::NewCollectionOrStop();
  if (Settings().rowHeight < 10) Settings().rowHeight = 10;
  return opened;
}

// The collection goes before the session, and the current-session pointer is cleared only when it
// still points at this session.
void TForm1::RozlaczKatalog() {
  collection_.reset();
  if (session_) {
    if (session::CurrentSession() == session_.get()) session::SetCurrentSession(nullptr);
    session_.reset();
  }
  accountOffered_ = false;
}

// Example: kLoggedOut shows the buttons and the login menu but disables both logout controls.
void TForm1::UstawDostep(int state) {
  state_ = state;
  const bool loggedIn = state == kLoggedInTyped || state == kLoggedInClassic;
  // A tool bar decides its widgets' visibility through their actions.
  editButtonsAction_->setVisible(state != kSearchOnly);
  LogowanieMenu->menuAction()->setVisible(state != kSearchOnly);
  LogoutButton->setEnabled(loggedIn);
  Wyloguj1->setEnabled(loggedIn);
}

bool TForm1::EditButtonsShown() const { return editButtonsAction_->isVisible(); }

// Needs an open session. Success chooses kLoggedInClassic for Zuva1 databases and kLoggedInTyped
// otherwise. A failed or cancelled login drops a non-empty profile back to the shared descriptors.
void TForm1::LoginButtonClick() {
  if (!session_ || !session_->Opened()) return;
  if (!EndEditSession()) return;
  session::zuva_files& s = *session_;
  if (PokazLogowanie(&s.Client())) {
    // A profile of its own has its own descriptors (reloaded by the login dialog).
    if (s.Client().Profile() != s.Profile()) s.SetProfile(s.Client().Profile());
    // The editing forms of every form the server names, fetched and compiled once per login.
    load_forms(Settings().workingFolder, recordChanged_);
    UstawDostep(s.Kind() == session::DatabaseKind::Zuva1 ? kLoggedInClassic : kLoggedInTyped);
  } else {
    if (!s.Profile().empty()) {
      HourglassCursor hourglass;
      s.LoadDescriptors();
      s.SetProfile("");
    }
    UstawDostep(kLoggedOut);
  }
}

// Unlike logging in, logging out also closes the windows tied to the connection.
void TForm1::LogoutButtonClick() {
  if (!session_) return;
  if (!EndEditSession()) return;
  CloseConnectionWindows();
  session::zuva_files& s = *session_;
  if (!s.Profile().empty()) {
    HourglassCursor hourglass;
    s.LoadDescriptors();
    s.SetProfile("");
  }
  UstawDostep(kLoggedOut);
}

// With closed_ set, a second close is accepted without writing the settings again; the settings
// are written before the disconnect.
void TForm1::closeEvent(QCloseEvent* event) {
  if (closed_) {
    event->accept();
    return;
  }
  if (!EndEditSession()) {
    event->ignore();
    return;
  }
  ZapiszKonfiguracje();
  RozlaczKatalog();
  closed_ = true;
  event->accept();
}

}  // namespace windows

namespace windows {

// A folder without a trailing '/' gets one. The entries are loaded before the window is shown, and
// the first catalogue is connected only after it is shown.
std::unique_ptr<TForm1> StartZuvaTcp(const std::vector<std::string>& args,
                                     const std::string& programFolder) {
  std::string folder = platform::slashes(programFolder);
  if (!folder.empty() && folder.back() != '/') folder += '/';
  auto window = std::make_unique<TForm1>();
  const std::string settingsFile = NazwaPlikuUstawien(args, folder);
  window->SetCatalogueEntries(WczytajKonfiguracje(settingsFile, folder));
  // Without a window manager "maximised" means nothing, so the window takes the screen itself.
  if (QScreen* screen = QGuiApplication::primaryScreen()) window->setGeometry(screen->availableGeometry());
  window->showMaximized();
  window->UruchomKatalog();
  return window;
}

}  // namespace windows
