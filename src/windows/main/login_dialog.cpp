/*
 * Runs the modal login for editing. PokazLogowanie presets the name, stores the catalogue and the
 * reload step, then runs exec. OK, or Enter in the password field, calls Button1Click. When no
 * catalogue was given, it first opens a session on host and port and wraps it in a catalogue,
 * which goes to the run state or stays in own_. It then logs in with the typed name and password,
 * runs the reload step when the client's profile differs from the session's, and accepts.
 */
#include "windows/main/login_dialog.h"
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
#include "session/worker_state.h"
#include "session/zuva_files.h"
#include "windows/common/run_state.h"
#include "catalogue/catalogue.h"

namespace windows {


namespace {

using platform::literals::operator""_cp;

using Hourglass = platform::Hourglass;

// Parses the whole string. "8080" gives 8080, but "80x", an empty text or a number too large for
// int gives 0, because from_chars must succeed and consume every character.
int portOf(const std::string& text) {
  int port = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
  return ec == std::errc() && end == text.data() + text.size() ? port : 0;
}

}  // namespace

TOknoLogowania::TOknoLogowania(RunState* run, QWidget* parent) : QDialog(parent), run_(run) {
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
  Edit1->installEventFilter(this);
  Edit2->installEventFilter(this);
  connect(Button1, &QPushButton::clicked, this, &TOknoLogowania::Button1Click);
}

TOknoLogowania::~TOknoLogowania() = default;

session::zuva_files* TOknoLogowania::OwnSession() const { return own_ ? own_->Files() : nullptr; }


// Enter in the name field moves focus to the password, and Enter in the password field clicks OK.
// The key is consumed either way, so QDialog's default-button handling never sees it.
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

bool TOknoLogowania::PokazLogowanie(Catalogue* onCatalogue, DescriptorReload reload) {
  Edit1->setText(platform::toQt(presetName));
  Edit2->clear();
  catalogue = onCatalogue;
  // An empty reload is replaced with the plain descriptor reload, so reload_ always holds
  // something callable.
  reload_ = reload ? std::move(reload) : [](session::zuva_files& files) { files.LoadDescriptors(); };
  Edit1->setFocus(Qt::OtherFocusReason);
  const bool ok = exec() == QDialog::Accepted;
  Edit2->clear();  // the password is not kept once the dialog is gone
  return ok;
}

void TOknoLogowania::Button1Click() {
  Hourglass hourglass;
  if (!catalogue) {
    own_.reset();
    auto opened = std::make_unique<session::zuva_files>(
        host, portOf(port), session::OnWindowThread([](const std::string& text) { platform::showPlainMessage(text); }),
        true,
        run_ ? run_->Waits() : session::ConnectionWaits{});
    if (!opened->Opened()) {
      platform::showPlainMessage(opened->ErrorText());
      return;
    }
    // The catalogue takes ownership of the opened session. The catalogue pointer stays valid
    // whether the run state or own_ ends up owning it.
    auto made = std::make_unique<Catalogue>(std::move(opened));
    catalogue = made.get();
    if (run_) run_->AdoptCatalogue(std::move(made));
    else own_ = std::move(made);
  }
  const std::string result = catalogue->LoginForEditing(platform::fromQt(Edit1->text()),
                                                        platform::fromQt(Edit2->text()));
  if (!result.empty()) {
    // The wait cursor is lifted while the message box is up and set again afterwards. This leaves
    // the cursor stack as it was when the hourglass goes out of scope, and the dialog stays open
    // for another try.
    QApplication::restoreOverrideCursor();
    platform::showPlainMessage(result);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    return;
  }
  session::zuva_files* files = catalogue->Files();
  // The reload runs only when the editing client's profile differs from the session's profile and
  // the session exists.
  if (files && files->Client().Profile() != files->Profile() && reload_) reload_(*files);
  accept();
}

}  // namespace windows
