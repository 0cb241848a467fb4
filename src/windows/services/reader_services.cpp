/*
 * The reader services: who a reader is, the reader's orders, reservations and removals, the
 * account window with its three lists, and password changes for the reader and for the login.
 * ReaderServices creates each of its three dialogs on first use and keeps it for reuse.
 * reader_action_dialog identifies the reader with an "op A" request. With the card it gets back,
 * it either opens the account window (op 'A') or passes the command to reader_order_request. The
 * account window's row links and its password change also go through reader_order_request.
 * Passwords, cards, names, request pairs and replies go to forget_secret once they are used.
 */
#include "windows/services/reader_services.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <ctime>

#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "session/message_boxes.h"
#include "session/reader_request.h"
#include "session/tcp_client.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"
#include "windows/common/errors_once.h"
#include "windows/reports/loan_slips.h"
#include "windows/common/run_state.h"
#include "catalogue/settings_loader.h"
#include "catalogue/index_source.h"

namespace windows {

using platform::literals::operator""_cp;

namespace {

// The stamp of a loan slip. localtime_r writes into this function's own struct rather than into a
// shared one.
std::tm localNow() {
  const std::time_t t = std::time(nullptr);
  std::tm now{};
  localtime_r(&t, &now);
  return now;
}

// The identification dialog's caption for a command's op letter.
std::string captionOf(char op) {
  // 'R' and 'r' share the reservation caption. Any other letter gets the general caption;
  // reader_action_dialog checks reader_op_known before it asks for one.
  switch (op) {
    case 'A':
      return "Przeglądanie kont"_cp;
    case 'H':
      return "Zmień hasło"_cp;
    case 'R':
    case 'r':
      return "Zarezerwuj egzemplarz"_cp;
    case 'S':
      return "Usuń zamówienie wydania"_cp;
    case 'U':
      return "Usuń rezerwację"_cp;
    default:
      return "Zamów lub zarezerwuj"_cp;
  }
}

// The text of a password field, and the field emptied (its undo history with it).
std::string takeText(QLineEdit* edit) {
  std::string text = platform::fromQt(edit->text());
  edit->setText(QString());
  return text;
}

// A refusal shows the server's "err"; a broken connection's text has gone to the connection's
// error routine with the empty reply (reader_request hands it over however the request ended),
// and is shown here only when there is no such routine.
void showRefusal(session::TZuvaClient& client, const std::string& reply) {
  if (!client.Broken()) session::ShowError(session::reader_value(reply, "err"));
  else if (!client.GetErrorCallback()) session::ShowError(client.ErrorText());
}

// adjustSize comes first so that width() and height() are the laid-out size when the window moves.
// With no primary screen the window stays where it is. Example: a 320x200 dialog on a 1920x1040
// area lands at about (800,420).
void centreOnScreen(QWidget* w) {
  w->adjustSize();
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
  }
}

}  // namespace

// ---- TOknoZamawiania ----

TOknoZamawiania::TOknoZamawiania(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint) {
  // The stays-on-top flag in the base constructor keeps the dialog above the other windows while
  // it asks. The radio buttons share a parent, so they exclude each other, and RadioButton1 starts
  // checked.
  setObjectName("TOknoZamawiania");
  setWindowTitle(platform::toQt("Zamawianie i rezerwowanie"));
  Label1 = new QLabel(platform::toQt("Identyfikacja czytelnika:"), this);
  Label1->setObjectName("Label1");
  Nazwisko = new QLineEdit(this);
  Nazwisko->setObjectName("Nazwisko");
  RadioButton1 = new QRadioButton(platform::toQt("Nazwisko i imię"_cp), this);
  RadioButton1->setObjectName("RadioButton1");
  RadioButton1->setChecked(true);
  RadioButton2 = new QRadioButton(platform::toQt("Numer legitymacji"), this);
  RadioButton2->setObjectName("RadioButton2");
  Label3 = new QLabel(platform::toQt("Hasło:"_cp), this);
  Label3->setObjectName("Label3");
  Haslo = new QLineEdit(this);
  Haslo->setObjectName("Haslo");
  Haslo->setEchoMode(QLineEdit::Password);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  // OK only accepts. Closing the window rejects, which ask() reports as false.
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Nazwisko);
  auto* radios = new QHBoxLayout;
  radios->addWidget(RadioButton1);
  radios->addWidget(RadioButton2);
  layout->addLayout(radios);
  layout->addWidget(Label3);
  layout->addWidget(Haslo);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(320);
}

// The name or barcode box is not cleared, so identifying the same reader again needs only the
// password.
void TOknoZamawiania::prepare() {
  forgetPassword();
  RadioButton1->setChecked(true);
}

bool TOknoZamawiania::ask() {
  centreOnScreen(this);
  Nazwisko->setFocus(Qt::OtherFocusReason);
  // Blocks until OK or close.
  return exec() == QDialog::Accepted;
}

void TOknoZamawiania::forgetPassword() { Haslo->setText(QString()); }

// ---- TOknoZmianyHasla ----

TOknoZmianyHasla::TOknoZmianyHasla(QWidget* parent) : QDialog(parent) {
  setObjectName("TOknoZmianyHasla");
  setWindowTitle(platform::toQt("Zmień hasło"_cp));
  Label1 = new QLabel(platform::toQt("Nowe hasło:"_cp), this);
  Label1->setObjectName("Label1");
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setEchoMode(QLineEdit::Password);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);  // Enter in Edit1 presses OK
  connect(Button1, &QPushButton::clicked, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(Edit1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  buttons->addStretch();
  layout->addLayout(buttons);
  setMinimumWidth(260);
}

// One dialog asks twice: the label is changed between the two exec() calls and the field is
// emptied each time.
std::optional<std::string> TOknoZmianyHasla::ask(int maxLength) {
  Edit1->setText(QString());
  // 0 or less gives 32767, QLineEdit's default maximum. The account window passes 10, so a
  // reader's new password is at most 10 characters.
  Edit1->setMaxLength(maxLength > 0 ? maxLength : 32767);
  Label1->setText(platform::toQt("Nowe hasło:"_cp));
  centreOnScreen(this);
  Edit1->setFocus(Qt::OtherFocusReason);
  // Cancelling the first entry ends here, without a second prompt or a message.
  if (exec() != QDialog::Accepted) {
    Edit1->setText(QString());
    return std::nullopt;
  }
  // takeText empties the field, so the second entry starts blank.
  std::string first = takeText(Edit1);
  Label1->setText(platform::toQt("Powtórz nowe hasło:"_cp));
  Edit1->setFocus(Qt::OtherFocusReason);
  std::optional<std::string> result;
  // Cancelling the second entry leaves result empty and shows no message; only a mismatch shows
  // the error.
  if (exec() == QDialog::Accepted) {
    std::string second = takeText(Edit1);
    if (second != first) session::ShowError("Nowe hasło zostało źle powtórzone"_cp);
    else result = first;
    session::forget_secret(second);
  }
  Edit1->setText(QString());
  // result already holds its own copy of first, so wiping first leaves the answer intact.
  session::forget_secret(first);
  return result;
}

// ---- TOknoKont ----

TOknoKont::TOknoKont(ReaderServices& services, QWidget* parent) : QDialog(parent), services_(services) {
  setObjectName("TOknoKont");
  setWindowTitle(platform::toQt("Czytelnik:"));
  MainMenu = new QMenuBar(this);
  MainMenu->setObjectName("MainMenu");
  Zmienhaslo1 = MainMenu->addAction(platform::toQt("Zmień hasło"_cp));
  Zmienhaslo1->setObjectName("Zmienhaslo1");
  connect(Zmienhaslo1, &QAction::triggered, this, &TOknoKont::changePassword);
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  // Each tab panel gets this window as its event filter, so that a resize rebuilds its browser.
  // The tab order (0, 1, 2) is the index order of lists_ and of browser().
  auto page = [this](QWidget*& panel, const char* name, const std::string& caption) {
    panel = new QWidget;
    panel->setObjectName(name);
    panel->installEventFilter(this);
    PageControl1->addTab(panel, platform::toQt(caption));
  };
  page(panel_rezerwacje, "panel_rezerwacje", "Zarezerwowane");
  page(panel_zamowienia, "panel_zamowienia", "Zamówione"_cp);
  page(panel_wypozyczenia, "panel_wypozyczenia", "Wypożyczone"_cp);
  auto* layout = new QVBoxLayout(this);
  layout->setMenuBar(MainMenu);
  layout->addWidget(PageControl1);
  resize(640, 480);
}

// The lists are released before the members go, so each browser is deleted ahead of its source and
// cursor and the stored secrets are wiped.
TOknoKont::~TOknoKont() { closeLists(); }

forms::LMBrowser* TOknoKont::browser(int list) const {
  // Indices outside 0..2 answer null. So does a list while the window is not shown, because
  // closeLists resets every browser to null.
  return list >= 0 && list < 3 ? lists_[static_cast<std::size_t>(list)].browser : nullptr;
}

void TOknoKont::show_account(session::zuva_files& files, const std::string& card, const std::string& name,
                             const std::string& password) {
  // Clears whatever an earlier showing left behind before the new reader's data is stored.
  closeLists();
  files_ = &files;
  card_ = card;
  name_ = name;
  password_ = password;
  // All three cursors read with the "konta" format.
  const std::int32_t format = files.FormatIdOfType("konta");
  struct AccountList {
    int code;
    std::string prefix;
    QWidget* panel;
  } const accountLists[3] = {{16, " " + card, panel_rezerwacje},
                      {15, " " + card, panel_zamowienia},
                      {17, "W" + card, panel_wypozyczenia}};
  for (std::size_t i = 0; i < 3; ++i) {
    List& l = lists_[i];
    l.cursor = std::make_unique<session::zuva_order>(&files.Client(), std::string(), accountLists[i].code, 1,
                                                     accountLists[i].prefix);
    l.cursor->SetFormatId(format);
    // The three sources all report to owner(), which handles the row links.
    l.source = std::make_unique<zuva_serwer>(
        files, [this](char code, const std::string& text, const std::string& key) { owner(code, text, key); },
        l.cursor.get());
    l.browser = new forms::LMBrowser(accountLists[i].panel, l.source.get(), 50, this);
  }
  PageControl1->setCurrentIndex(0);
  setWindowTitle(platform::toQt("Czytelnik: " + name));
  // Blocks while the account is shown. The closeLists after it means the lists and secrets live
  // only during this modal run.
  exec();
  closeLists();
}

void TOknoKont::closeLists() {
  for (List& l : lists_) {
    delete l.browser;  // before its source
    l.browser = nullptr;
    l.source.reset();
    l.cursor.reset();
  }
  // With files_ null, owner() and changePassword() do nothing once the window has closed.
  files_ = nullptr;
  session::forget_secret(card_);
  session::forget_secret(name_);
  session::forget_secret(password_);
  // Removes the reader's name from the caption.
  setWindowTitle(platform::toQt("Czytelnik:"));
}

bool TOknoKont::eventFilter(QObject* watched, QEvent* event) {
  // Only a resize of one of the three panels rebuilds that panel's browser. Every event still goes
  // on to QDialog::eventFilter, so nothing is swallowed here.
  if (event->type() == QEvent::Resize) {
    for (std::size_t i = 0; i < 3; ++i) {
      QWidget* panel = i == 0 ? panel_rezerwacje : i == 1 ? panel_zamowienia : panel_wypozyczenia;
      if (watched == panel && lists_[i].browser) lists_[i].browser->Rebuild();
    }
  }
  return QDialog::eventFilter(watched, event);
}

void TOknoKont::owner(char code, const std::string& text, const std::string& key) {
  // Only link clicks (code 'L') whose text begins with "usuwanie" or "prolongata" do anything.
  // Every other code or text is ignored.
  if (code != 'L' || !files_) return;
  const bool removal = text.rfind("usuwanie", 0) == 0;
  if (!removal && text.rfind("prolongata", 0) != 0) return;
  // Each of the window's actions says a broken connection's text once and goes no further: no
  // question, no request, and the lists keep the rows they show (read again on a broken
  // connection they would come back empty, as if the rows had gone).
  ErrorsOnce once(files_->Client());
  if (once.broken()) return;
  if (removal) {
    if (session::AskYesNo("Czy rzeczywiście chcesz usunąć ten wiersz?"_cp) != session::ID_YES) return;
    // substr(8) drops the 8 letters of "usuwanie" and leaves the command pairs; "usuwanieXYZ"
    // sends "XYZ".
    services_.reader_order_request(*files_, card_, password_, text.substr(8));
    if (once.broken()) return;
    // Refused or not, the lists show what the server holds now.
    if (lists_[0].browser) lists_[0].browser->ToHome();
    if (lists_[1].browser) lists_[1].browser->ToHome();
  } else {
    // substr(10) drops the 10 letters of "prolongata".
    services_.reader_order_request(*files_, card_, password_, text.substr(10));
    if (once.broken()) return;
    // After a renewal the loans list is read again and placed at the clicked row's key.
    if (lists_[2].browser) lists_[2].browser->ShowAt(key);
  }
}

void TOknoKont::changePassword() {
  if (!files_) return;
  // On a broken connection its text, and no password asked for.
  ErrorsOnce once(files_->Client());
  if (once.broken()) return;
  std::optional<std::string> fresh = services_.passwordDialog().ask(10);
  if (!fresh) return;
  // reader_order_request appends "karta" and the current "haslo" to these pairs, so the old
  // password authorises the change.
  std::string command = session::reader_pair("op", "H") + session::reader_pair("nowe", *fresh);
  // The reader's later commands from this window carry the password now in force.
  if (services_.reader_order_request(*files_, card_, password_, command)) password_ = *fresh;
  session::forget_secret(command);
  session::forget_secret(*fresh);
}

// ---- ReaderServices ----

ReaderServices::ReaderServices(RunState& run) : run_(run) {}
ReaderServices::~ReaderServices() = default;

// Created without a parent on first use and kept until ReaderServices is destroyed, so later calls
// reuse the same dialog.
TOknoZamawiania& ReaderServices::identification() {
  if (!identification_) identification_ = std::make_unique<TOknoZamawiania>();
  return *identification_;
}

TOknoKont& ReaderServices::account() {
  // The window receives these services, so its row links and password change go through
  // reader_order_request and passwordDialog().
  if (!account_) account_ = std::make_unique<TOknoKont>(*this);
  return *account_;
}

TOknoZmianyHasla& ReaderServices::passwordDialog() {
  if (!password_) password_ = std::make_unique<TOknoZmianyHasla>();
  return *password_;
}

// Answers true only when a command other than 'A' was accepted by the server. Browsing an account
// always answers false.
bool ReaderServices::reader_action_dialog(session::zuva_files& files, const std::string& command) {
  // On a broken connection (found so by the caller's requests, or earlier) no reader is asked for.
  // The account window's actions are the user's own and say their failures themselves.
  if (ErrorsOnce(files.Client()).broken()) return false;
  TOknoZamawiania& dialog = identification();
  dialog.prepare();
  // The op letter is checked before any dialog is shown. An unknown letter shows an error and
  // answers false.
  const char op = session::reader_op(command);
  if (!session::reader_op_known(op)) {
    session::ShowError("Błąd serwera: zły kod operacji"_cp);
    return false;
  }
  dialog.setWindowTitle(platform::toQt(captionOf(op)));
  if (!dialog.ask()) {
    // On cancel the typed password is wiped from the field. The name stays.
    dialog.forgetPassword();
    return false;
  }
  // The password is taken out of the dialog now, so it does not stay in the field while the
  // request runs.
  std::string password = takeText(dialog.Haslo);
  const bool byBarcode = dialog.RadioButton2->isChecked();
  const std::string typed = platform::fromQt(dialog.Nazwisko->text());

  // Identification is always op "A", keyed by "bar" or "nazwisko" depending on the checked radio
  // button.
  std::string pairs = session::reader_pair("op", "A") + session::reader_pair(byBarcode ? "bar" : "nazwisko", typed) +
                      session::reader_pair("haslo", password);
  std::string reply;
  {
    platform::Hourglass hourglass;
    reply = session::reader_request(files.Client(), pairs);
  }
  session::forget_secret(pairs);
  std::string card;
  // The card comes from the reply's "karta". An empty card, whether from a refusal or from a
  // success without one, stops everything after this.
  if (!session::reader_succeeded(reply)) showRefusal(files.Client(), reply);
  else card = session::reader_value(reply, "karta");
  bool result = false;
  if (!card.empty()) {
    if (op == 'A') {
      // When the reader is found by barcode, the name comes from the reply; when found by name,
      // the typed text is shown.
      const std::string name = byBarcode ? session::reader_value(reply, "nazwisko") : typed;
      account().show_account(files, card, name, password);
    } else {
      result = reader_order_request(files, card, password, command);
    }
  }
  session::forget_secret(password);
  session::forget_secret(reply);
  return result;
}

bool ReaderServices::reader_order_request(session::zuva_files& files, const std::string& card,
                                          const std::string& password, const std::string& command) {
  // The command's pairs, then the card and password that identify the reader.
  std::string pairs = command + session::reader_pair("karta", card) + session::reader_pair("haslo", password);
  std::string reply;
  {
    platform::Hourglass hourglass;
    reply = session::reader_request(files.Client(), pairs);
  }
  session::forget_secret(pairs);
  // A refusal or a broken connection shows its text through showRefusal and answers false.
  if (!session::reader_succeeded(reply)) {
    showRefusal(files.Client(), reply);
    return false;
  }
  const char op = session::reader_op(command);
  session::ShowInfo(session::reader_outcome(op, reply));
  // A slip is printed only after a reservation, and only when printSlips is set. The reserved copy
  // is looked up by the reply's "sn".
  if ((op == 'R' || op == 'r') && run_.Settings().printSlips) {
    const std::string sn = session::reader_value(reply, "sn");
    session::ZuvaRecordPtr copy;
    {
      platform::Hourglass hourglass;
      copy = files.First(6, 3, sn, files.FormatIdOfType("inwentarz"));
    }
    // When no copy is found there is no slip, but the request still counts as done.
    if (copy) {
      const session::LoanSlip slip = session::loan_slip_values(card, reply, *copy, localNow());
      print_rewers(run_, slip.id, slip.karta, slip.nazwisko, slip.sn, slip.sygnatura, slip.opis, slip.stamp);
    }
  }
  return true;
}

void ReaderServices::change_login_password(session::TZuvaClient& client) {
  // On a broken connection its text, and no dialog.
  ErrorsOnce once(client);
  if (once.broken()) return;
  // ask(0) puts no limit on the login password beyond the field's 32767.
  std::optional<std::string> fresh = passwordDialog().ask(0);
  if (!fresh) return;
  std::string error;
  {
    platform::Hourglass hourglass;
    error = client.ChangePassword(*fresh);
  }
  session::forget_secret(*fresh);
  // A connection that broke during ChangePassword has already had its text shown through
  // ErrorsOnce, so neither message follows.
  if (once.broken()) return;
  // An empty error string means the server accepted the new password.
  if (!error.empty()) session::ShowError(error);
  else session::ShowInfo("Hasło zostało zmienione"_cp);
}

}  // namespace windows
