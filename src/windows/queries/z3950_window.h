#pragma once
// TOknoZ3950: the window in which a cataloguer searches a Z39.50 target, browses the hits through
// the display programs of a chosen format and takes one over into the record editor. It reads its
// settings sections at start-up (the targets, grouped in a menu, and the display formats), asks
// its query in the parameter dialog and runs the connect and search behind the wait window. It is
// made once for the run and held by the application object, which hands it the run's state, the
// record editor's calls and the pickers.
#include <QMainWindow>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/script_tree.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_client.h"
#include "retrieval/z3950_socket.h"
#include "session/tcp_client.h"
#include "windows/queries/z3950_form.h"

class QActionGroup;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace forms {
class LMBrowser;
}
namespace retrieval {
class Z3950ListSource;
}
namespace session {
class IniFile;
class TMultiIniFile;
}  // namespace session

namespace windows {

class EditorCalls;
class PickerCalls;
class RunState;

// What the window is given of the run: the current catalogue and the settings (the run's state),
// the record editor the records go to and the list picker of a scan's terms.
class Z3950Run {
 public:
  Z3950Run(RunState& state, EditorCalls& editor, PickerCalls& pickers)
      : state_(state), editor_(editor), pickers_(pickers) {}
  RunState& State() const { return state_; }
  EditorCalls& Editor() const { return editor_; }
  PickerCalls& Pickers() const { return pickers_; }

 private:
  RunState& state_;
  EditorCalls& editor_;
  PickerCalls& pickers_;
};

// The query before the user asked any: the six rows' prefixes preset, no terms.
inline constexpr const char* kDefaultZ3950Question = "Q.1|@|Q.2|!|Q.3|&|Q.4|$|Q.5|^|Q.6|#|";

// One node of the source menu: a target, or a group of nodes.
struct Z3950MenuNode {
  bool group = false;
  std::string section;
  std::string caption;
  ZrodloZ3950 source;  // a target's settings
  std::vector<Z3950MenuNode> children;
};

// A display format: the compiled display program of each kind letter (none where empty).
struct FormatZ3950 {
  std::string section;
  std::string name;
  std::array<std::unique_ptr<forms::script_program>, 256> programs;
};

// The window's sections of the settings file, read without widgets.
struct Z3950Settings {
  std::vector<Z3950MenuNode> menu;
  std::vector<std::unique_ptr<FormatZ3950>> formats;
  // Every target, at any depth, in file order; they point into menu.
  std::vector<const ZrodloZ3950*> sources;
  // The target chosen last ([Z3950] źródło), else the first one read; null without targets.
  const ZrodloZ3950* current = nullptr;
  std::string question = kDefaultZ3950Question;  // read only when there is a target
  std::string log;                               // macro-expanded
};
// Reads [Z3950], the Z3950_KATALOG/Z3950_GRUPA menu and the Z3950_FORMAT sections; compile errors
// of display programs go to messages.
std::unique_ptr<Z3950Settings> ReadZ3950Settings(const session::TMultiIniFile& ini,
                                                 const session::ErrorCallback& messages);

class TOknoZ3950 : public QMainWindow, public Z3950ScanHost {
  Q_OBJECT
 public:
  // The catalogue the records go to, its record editor and the settings are run's.
  explicit TOknoZ3950(const Z3950Run& run, QWidget* parent = nullptr);
  ~TOknoZ3950() override;

  // Reads the sections, builds the menus, the query form and the client.
  void CzytajUstawienia(const session::TMultiIniFile& ini, const session::ErrorCallback& messages);
  // [Z3950] question and, when a target is chosen, źródło.
  void ZapiszUstawienia(session::IniFile& ini) const;
  // Whether the settings name at least one target.
  bool Available() const { return settings_ && !settings_->sources.empty(); }
  // The error box when nothing is available; else chooses the current target again, takes the
  // destination's settings and shows the window.
  void Pokaz();
  // The result panel's font: the name when not empty, the size when not 0.
  void UstawCzcionke(const std::string& fontName, int size);
  // The catalogue the records go to has closed: the window closes.
  void catalogueClosed();
  // The waits of the target connections made from now on (tests make them short).
  void SetSocketWaits(const retrieval::SocketWaits& waits) { waits_ = waits; }

  // The parts of the window, for tests and screenshots.
  QMenu* sourceMenu() const { return ZrodloMenu; }
  QMenu* formatMenu() const { return FormatMenu; }
  QAction* queryItem() const { return Zapytanie; }
  QButtonGroup* presentationGroup() const { return Prezentacja; }
  QButtonGroup* searchGroup() const { return Wyszukiwanie; }
  QPushButton* plusButton() const { return PlusButton; }
  QPushButton* minusButton() const { return MinusButton; }
  QToolButton* fetchButton() const { return PobierzButton; }
  QToolButton* convertButton() const { return KonwertujButton; }
  QLineEdit* hitCount() const { return Znaleziono; }
  QWidget* resultPanel() const { return PanelWynikow; }
  forms::LMBrowser* browser() const { return browser_.get(); }
  const std::string& question() const { return question_; }
  // How this window reads the target's records: its presentation, 1XX rule and display programs.
  const retrieval::MarcReaderState& marcState() const { return marcState_; }

  // Z3950ScanHost
  const ZrodloZ3950* CurrentSource() const override { return current_; }
  SearchCharset SearchChoice() const override;
  std::unique_ptr<retrieval::Z3950Client> NewScanClient() const override;
  std::string ChooseTerm(const std::string& items) const override;
  const session::converter& PresentationCharset() const override { return *marcState_.charset; }
  // The scan's connect and exchange behind the wait window, which the user may break off.
  bool RunNetwork(const std::string& message, const std::function<void()>& operation) const override;

  // "Zapytanie": the query dialog until a query compiles or it is cancelled, then the search.
  void ZapytanieClick();
  // Chooses a target (as its menu item does).
  void ChooseSource(const ZrodloZ3950& source);
  // "Pobierz": the selected record into the editor as a new record of its kind's form.
  void PobierzClick();
  // "Konwertuj": the selected record through the converter library for the destination's record
  // kinds into the editor (each record under its kind, or a chain into a classic catalogue).
  void KonwertujClick();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void addSourceNodes(QMenu* menu, const std::vector<Z3950MenuNode>& nodes);
  void chooseFormat(const FormatZ3950& format);
  void presentationChosen(int index);
  void freeBrowser();
  void scaleCells(double factor);
  void search();
  // A fetch of records behind the wait window "Trwa pobieranie danych" (breakable).
  void runFetch(const std::function<void()>& fetch);
  retrieval::Z3950TransportFactory transportFactory() const;
  // The selected record as the target sends it; empty when none is selected or it cannot be had.
  std::string selectedRecord();

  QMenu* ZrodloMenu;
  QMenu* FormatMenu;
  QAction* Zapytanie;
  QActionGroup* formatItems_;
  QButtonGroup* Prezentacja;
  QButtonGroup* Wyszukiwanie;
  QPushButton* PlusButton;
  QPushButton* MinusButton;
  QToolButton* PobierzButton;
  QToolButton* KonwertujButton;
  QLineEdit* Znaleziono;
  QWidget* PanelWynikow;

  const Z3950Run run_;
  std::unique_ptr<Z3950Settings> settings_;
  const ZrodloZ3950* current_ = nullptr;
  // The reader's state of this window alone; the list source reads through it.
  retrieval::MarcReaderState marcState_;
  std::unique_ptr<retrieval::Z3950Client> client_;
  std::unique_ptr<retrieval::Z3950ListSource> source_;
  std::unique_ptr<forms::LMBrowser> browser_;
  std::unique_ptr<forms::my_formular> form_;
  std::string question_ = kDefaultZ3950Question;
  std::string encoded_;
  std::string error_;
  retrieval::SocketWaits waits_;
  bool canFetch_ = false;    // the destination takes records of form "U"
  bool canConvert_ = false;  // a converter writes the destination's kinds
};

}  // namespace windows
