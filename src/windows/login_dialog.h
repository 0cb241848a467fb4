#pragma once
// TOknoLogowania "Logowanie": the login for editing. It logs in on the session's connection (or,
// opened without one, first opens a database session on its host and port) asking for the
// editing right, and keeps the editing client made for it.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace session {
class TZuvaClient;
class zuva_files;
}  // namespace session

namespace windows {

class TOknoLogowania : public QDialog {
  Q_OBJECT
 public:
  explicit TOknoLogowania(QWidget* parent = nullptr);
  ~TOknoLogowania() override;

  // The one login dialog of the run, made on first use.
  static TOknoLogowania& instance();

  // The connection to log in on; none makes OK open a session on host and port first.
  session::TZuvaClient* client = nullptr;
  std::string host;
  std::string port;
  std::string presetName;  // CP1250; offered in Edit1

  // Shows the dialog modally on the client (none: on host and port); true when logged in.
  bool PokazLogowanie(session::TZuvaClient* onClient);

  // A session this dialog opened itself (without a client); it is the current session while it
  // lives. Nothing is opened while the dialog has a client.
  session::zuva_files* OwnSession() const { return ownSession_.get(); }

  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Button1Click();

  std::unique_ptr<session::zuva_files> ownSession_;
};

// What a login whose profile differs from the session's does to the session: by default it
// reloads the descriptors. The main window also rebuilds its tabs and menus at once, before any
// event can reach a browser over the freed index cursors.
using DescriptorReload = std::function<void(session::zuva_files&)>;
void SetDescriptorReload(DescriptorReload reload);

// The login dialog on a connection: TOknoLogowania::instance().PokazLogowanie(client).
bool PokazLogowanie(session::TZuvaClient* client);

}  // namespace windows
