#pragma once
// TOknoLogowania "Logowanie": the login for editing. It logs in on a catalogue's connection (or,
// opened without one, first opens a database session on its host and port) asking for the
// editing right; the editing client made for it is the catalogue's.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class QLineEdit;
class QPushButton;

namespace session {
class zuva_files;
}  // namespace session

namespace windows {

class Catalogue;
class RunState;

// What a login whose profile differs from the session's does to the session: by default it
// reloads the descriptors. The main window also rebuilds its tabs and menus at once, before any
// event can reach a browser over the freed index cursors.
using DescriptorReload = std::function<void(session::zuva_files&)>;

class TOknoLogowania : public QDialog {
  Q_OBJECT
 public:
  // A session the dialog opens itself is handed to run as its current catalogue; without run the
  // dialog keeps it.
  explicit TOknoLogowania(RunState* run = nullptr, QWidget* parent = nullptr);
  ~TOknoLogowania() override;


  // The catalogue to log in on; none makes OK open a session on host and port first.
  Catalogue* catalogue = nullptr;
  std::string host;
  std::string port;
  std::string presetName;  // CP1250; offered in Edit1

  // Shows the dialog modally on the catalogue (none: on host and port); true when logged in.
  bool PokazLogowanie(Catalogue* onCatalogue, DescriptorReload reload = {});

  // A session this dialog opened itself (without a catalogue) becomes a catalogue that is handed
  // to the run state, which owns it from then on as its current catalogue. Without a run state the
  // dialog keeps it: this is that session. Nothing is opened while the
  // dialog has a catalogue.
  session::zuva_files* OwnSession() const;

  QLineEdit* Edit1;
  QLineEdit* Edit2;
  QPushButton* Button1;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Button1Click();

  RunState* run_;
  std::unique_ptr<Catalogue> own_;
  DescriptorReload reload_;
};

}  // namespace windows
