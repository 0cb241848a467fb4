/*
 * Shows the single, modal login dialog that logs a client in for editing. PokazLogowanie fills in
 * the preset user name, clears the password and runs the dialog, keeping the client it was given.
 * If that client is null, pressing OK first opens a session of its own from host and port and
 * makes it the program's current session. After a successful login, the current session's
 * descriptors are reloaded if its client's profile changed, through a hook set with
 * SetDescriptorReload.
 */
#include "windows/login_dialog.h"
#include "platform/hourglass.h"

#include <QApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <charconv>

#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"
#include "windows/edit_forms_setup.h"

namespace windows {

// Declared ahead so Button1Click can use it; it returns the installed hook or a default.
DescriptorReload descriptorReload();

namespace {

using platform::literals::operator""_cp;

using Hourglass = platform::Hourglass;

// Returns 0 unless the whole text is a number that fits an int: "8080" gives 8080, while "80x" or
// "" give 0.
int portOf(const std::string& text) {
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() ? port : 0;
}

}  // namespace

TOknoLogowania::TOknoLogowania(QWidget* parent) : QDialog(parent) {
  setObjectName("TOknoLogowania");
  setWindowTitle(platform::toQt("Logowanie"));
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setEchoMode(QLineEdit::Password);
  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  // Enter is handled by the edits themselves, so the button is not the dialog's default.
  Button1->setAutoDefault(false);
  auto* form = new QFormLayout;
  auto* label1 = new QLabel(platform::toQt("Nazwa użytkownika:"_cp), this);
  auto* label2 = new QLabel(platform::toQt("Hasło:"_cp), this);
  label1->setBuddy(Edit1);
  label2->setBuddy(Edit2);
  form->addRow(label1, Edit1);
  form->addRow(label2, Edit2);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addLayout(buttons);
  // Enter in these edits is handled by eventFilter.
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, &TOknoLogowania::Button1Click);
}

TOknoLogowania::~TOknoLogowania() {
  // Clears the current session only while it is still this dialog's own, so it is not left
  // pointing at the session being destroyed.
  if (ownSession_ && session::CurrentSession() == ownSession_.get()) session::SetCurrentSession(nullptr);
}

TOknoLogowania& TOknoLogowania::instance() {
  static TOknoLogowania* dialog = new TOknoLogowania;  // lives for the whole run
  return *dialog;
}

// Enter in the name moves to the password, and Enter in the password presses OK; the key is
// swallowed either way.
bool TOknoLogowania::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (watched == Edit1) Edit2->setFocus(Qt::TabFocusReason);
      else if (watched == Edit2) Button1->click();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

bool TOknoLogowania::PokazLogowanie(session::TZuvaClient* onClient) {
  Edit1->setText(platform::toQt(presetName));
  Edit2->clear();
  // A null client makes Button1Click open its own session.
  client = onClient;
  Edit1->setFocus(Qt::OtherFocusReason);
  const bool ok = exec() == QDialog::Accepted;
  Edit2->clear();  // the password is not kept once the dialog is gone
  return ok;
}

void TOknoLogowania::Button1Click() {
  Hourglass hourglass;
  if (!client) {
    // Any editing client talks to the session about to be replaced.
    SetCurrentEditClient(nullptr);
    // The current session is cleared before the old session is destroyed, and the new one is set
    // only once it has opened.
    if (ownSession_ && session::CurrentSession() == ownSession_.get()) session::SetCurrentSession(nullptr);
    ownSession_.reset();
    auto opened = std::make_unique<session::zuva_files>(
        host, portOf(port), [](const std::string& text) { platform::showPlainMessage(text); }, true);
    // On failure the dialog stays open with the client still null, so the next OK tries again.
    if (!opened->Opened()) {
      platform::showPlainMessage(opened->ErrorText());
      return;
    }
    ownSession_ = std::move(opened);
    session::SetCurrentSession(ownSession_.get());
    client = &ownSession_->Client();
  }
  const std::string result = LoginForEditing(*client, platform::fromQt(Edit1->text()),
                                             platform::fromQt(Edit2->text()));
  // LoginForEditing returns an empty string on success, otherwise the text to show.
  if (!result.empty()) {
    // The normal cursor shows while the message is up; the wait cursor is put back afterwards.
    QApplication::restoreOverrideCursor();
    platform::showPlainMessage(result);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  session::zuva_files* current = session::CurrentSession();
  // Descriptors are reloaded only when the logged-in client is the current session's and its
  // profile now differs from the session's.
  if (current && &current->Client() == client && client->Profile() != current->Profile())
    descriptorReload()(*current);
  accept();
}

namespace {
DescriptorReload& descriptorReloadSlot() {
  static DescriptorReload reload;
  return reload;
}
}  // namespace

void SetDescriptorReload(DescriptorReload reload) { descriptorReloadSlot() = std::move(reload); }

DescriptorReload descriptorReload() {
  // An empty hook falls back to the session's own LoadDescriptors.
  if (descriptorReloadSlot()) return descriptorReloadSlot();
  return [](session::zuva_files& files) { files.LoadDescriptors(); };
}

bool PokazLogowanie(session::TZuvaClient* client) {
  return TOknoLogowania::instance().PokazLogowanie(client);
}

}  // namespace windows
