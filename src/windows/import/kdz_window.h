#pragma once
// TOknoKDZ: the import window for other catalogue servers of the same system. It keeps a second
// connection of its own to one source server chosen from the menu of sources in the settings,
// browses the source's indexes in the list browser, runs queries on the source behind the wait
// window, copies a source record (with its chain of parents) into the record editor, directly or
// through a converter library, and copies a source record's attachment onto the record
// highlighted in the main window.
// One window for the run, held by the application object; its connection never becomes the
// current catalogue's session and goes when the window closes, another source is chosen, the
// source fails, or the user logs out or changes catalogue.
//
// The source is a peer the user chose and may stop answering: every request to it (connecting,
// browsing, searching, the query, copying, the keep-alive, the link choice window's requests in its
// import mode, the query dialog's filters and look-ups, an attachment under the gauge) runs on a
// worker behind the breakable wait window, which the browsing and the link choice window show
// only when a request lasts: the source's session hands every request the window thread makes to
// the window. The keep-alive runs on a thread of its own, with no wait window, and takes no
// input from any window. A failed request is reported once, naming the source and the step, and
// the window lets the source go (it must be chosen again); a keep-alive that fails says nothing
// until the next action.
#include <QAction>
#include <QMainWindow>
#include <QThread>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "session/lm_socket.h"
#include "windows/import/kdz_copy.h"
#include "catalogue/kdz_logic.h"

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace forms {
class LMBrowser;
}
namespace session {
class IniFile;
class TMultiIniFile;
class zuva_files;
class zuva_order;
}  // namespace session

namespace windows {

class EditorCalls;
class LinkChoiceCalls;
class RunState;

class zuva_serwer;

// "Źródło": one source server.
class KdzZrodloItem : public QAction {
  Q_OBJECT
 public:
  KdzZrodloItem(const KdzMenuNode& source, QObject* parent);
  const KdzMenuNode& Source() const { return source_; }

 private:
  const KdzMenuNode& source_;
};

// "Indeks": one index cursor of the connected source (the session's).
class KdzIndexItem : public QAction {
  Q_OBJECT
 public:
  KdzIndexItem(session::zuva_order* cursor, QObject* parent);
  session::zuva_order* const cursor;
};

// "Format": one presentation format of the connected source.
class KdzFormatItem : public QAction {
  Q_OBJECT
 public:
  KdzFormatItem(std::int32_t formatId, const std::string& name, QObject* parent);
  const std::int32_t formatId;
};

// "Skopiuj plik": an attachment slot of the highlighted local record.
class KdzBlobJako : public QAction {
  Q_OBJECT
 public:
  KdzBlobJako(std::string localId, std::string slot, QObject* parent);
  const std::string localId;
  const std::string slot;
};

// "Skopiuj plik": "załącznik do rekordu", a new attachment of the highlighted local record.
class KdzBlobDodaj : public QAction {
  Q_OBJECT
 public:
  KdzBlobDodaj(std::string localId, QObject* parent);
  const std::string localId;
};

// Copying and converting a source record into the record editor. Without them both buttons stay
// disabled: can* answer whether the record (display identifier) may be taken over; copy and
// convert take the record's number.
struct KdzRecordActions {
  std::function<bool(const std::string& displayId)> canCopy;
  std::function<bool(const std::string& displayId)> canConvert;
  std::function<void(const std::string& recordNumber)> copy;
  std::function<void(const std::string& recordNumber)> convert;
};

class TOknoKDZ : public QMainWindow {
  Q_OBJECT
 public:
  // The query asked in the basic query dialog over the source's session (the dialog's default
  // filter state is the main window's: it is forgotten before and after); empty when cancelled.
  using QueryDialog = std::function<std::string(session::zuva_files& source)>;
  // The catalogue the records go to, the settings and the external programs are state's; the
  // records open in the editor; the link choice and the query dialog show over this window.
  TOknoKDZ(RunState& state, EditorCalls& editor, LinkChoiceCalls& linkChoice, QueryDialog queryDialog,
           QWidget* parent = nullptr);
  ~TOknoKDZ() override;

  // Remembers the settings file, builds the source menu and reads [KDZ].
  void CzytajUstawienia(const session::TMultiIniFile& ini);
  // [KDZ] źródło (only with a current source), sortuj and zapytanie.
  void ZapiszUstawienia(session::IniFile& ini) const;
  // Whether the settings name at least one source (at any depth).
  bool Available() const;
  // Shows the window; with a current source and no connection asks whether to connect to it.
  void Pokaz();
  // The browser panel's font: the name when not empty, the size when not 0.
  void UstawCzcionke(const std::string& fontName, int size);
  // The main window the attachment menu takes the highlighted record from (null: none).
  void SetHost(KdzMainHost* host) { host_ = host; }
  void SetRecordActions(KdzRecordActions actions) { actions_ = std::move(actions); }
  // The local catalogue closes (logout, catalogue switch, exit): the window closes.
  void catalogueClosed();

  // Connects to a source (as its menu item does).
  void Polacz(const KdzMenuNode& source);
  // "Zapytanie": the basic query dialog for the source, then the query on the source.
  void ZapytanieClick();
  // "Szukaj": the browser at the first entry for the search field's text.
  void SzukajClick();
  // The browser's owner callback: "!" selection, "L" links of the source's rows.
  void ZdarzeniePrzegladarkiKDZ(char code, const std::string& text, const std::string& key);

  // "Aktualizacja": after the question, downloads the list of sources behind the wait window and
  // builds the source menu again from the settings file, with no current source.
  void AktualizacjaClick();
  // The port of the list's HTTP server: 80; tests point it at a peer of their own.
  void SetListPort(int port) { listPort_ = port; }
  // The waits of the source connection and of the list's download (tests make them short); a
  // keep-alive interval in the source's waits replaces the settings' one.
  void SetSourceWaits(const session::ConnectionWaits& waits) { sourceWaits_ = waits; }
  void SetListWaits(const session::ConnectionWaits& waits) { listWaits_ = waits; }

  // The parts of the window, for tests and screenshots.
  QMenu* sourceMenu() const { return ZrodloMenu; }
  QMenu* indexMenu() const { return IndeksMenu; }
  QMenu* formatMenu() const { return FormatMenu; }
  QAction* queryItem() const { return Zapytanie; }
  QAction* updateItem() const { return Aktualizacja; }
  QMenu* blobMenu() const { return BlobMenu; }
  QMenu* copyMenu() const { return SkopiujPlik; }
  QAction* fetchFileItem() const { return PobierzPlik; }
  QPushButton* plusButton() const { return PlusButton; }
  QPushButton* minusButton() const { return MinusButton; }
  QPushButton* searchButton() const { return SzukajButton; }
  QLineEdit* searchField() const { return Edit1; }
  QToolButton* fetchButton() const { return PobierzButton; }
  QToolButton* convertButton() const { return KonwertujButton; }
  QWidget* browserPanel() const { return Panel1; }
  forms::LMBrowser* browser() const { return browser_.get(); }
  zuva_serwer* dataSource() const { return source_.get(); }
  session::zuva_files* sourceSession() const { return files_.get(); }
  const KdzMenuNode* currentSource() const { return current_; }
  const KdzSettings* settings() const { return settings_.get(); }
  const std::string& settingsFile() const { return settingsFile_; }
  KdzCopy& copier() { return copy_; }
  // The source's keep-alive, which the window runs itself (its connection has none).
  QTimer* keepAliveTimer() { return &keepAlive_; }
  // "Pobierz" and "Konwertuj" for a record (record number), as the buttons and the link choice
  // window run them.
  void Pobierz(const std::string& recordNumber);
  void Konwertuj(const std::string& recordNumber);

  // Runs operation (requests to the source) on a worker behind the breakable wait window showing
  // message, the connection held; showAfterMs > 0 shows the window only once it has lasted that
  // long. A failure is noted against the step (and reported as the step's kind says). False when
  // there is no source, the source has failed, or the operation raised.
  bool OnSource(const std::string& message, KdzStep step, const std::function<void()>& operation, int showAfterMs = 0);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildSourceMenu();
  void addSourceNodes(QMenu* menu, const std::vector<KdzMenuNode>& nodes);
  // Frees the browser, the data source and the session (the link choice window showing that
  // session closes first) and leaves the window unconnected.
  void freeConnection();
  void useIndex(session::zuva_order* cursor);
  void useFormat(std::int32_t formatId);
  void scaleCells(double factor);
  void buildBlobMenu(const std::string& name, const std::string& sourceId);
  // The source attachment into its temporary file; empty when it did not arrive.
  std::string fetchAttachment();
  void pobierzPlik();
  void skopiujPlik(const std::string& localId, const std::string& slot, bool add);
  void enableButtons(const std::string& displayId);
  // A request to the source failed in the step: the first failure of the connection is kept; a
  // keep-alive's stays quiet (the window only shows it is not connected), any other is reported
  // once control is back in the event loop, unless an action reports it first.
  void noteFailure(KdzStep step);
  // Reports a kept failure: the connection goes, then the one message. True when there was one.
  bool reportFailure();
  void queueReport();
  void keepAliveTick();
  void keepAliveEnded();
  void restartKeepAlive();
  // Ends a keep-alive under way (its wait broken off) before the connection goes.
  void stopKeepAliveThread();

  // While one of the window's actions (or a request) runs, a kept failure is not reported from
  // the event loop: the action reports it, or the loop once it has ended.
  struct Busy {
    explicit Busy(TOknoKDZ& w) : w_(w) { ++w_.busy_; }
    ~Busy() { --w_.busy_; }
    TOknoKDZ& w_;
  };

  QMenu* ZrodloMenu;
  QMenu* FormatMenu;
  QMenu* IndeksMenu;
  QAction* Zapytanie;
  QAction* Aktualizacja;
  QMenu* BlobMenu;
  QAction* PobierzPlik;
  QMenu* SkopiujPlik;
  QPushButton* PlusButton;
  QPushButton* MinusButton;
  QToolButton* PobierzButton;
  QToolButton* KonwertujButton;
  QPushButton* SzukajButton;
  QLineEdit* Edit1;
  QWidget* Panel1;

  std::unique_ptr<KdzSettings> settings_;
  const KdzMenuNode* current_ = nullptr;
  std::string settingsFile_;
  // Destroyed in reverse order: the browser before its source, the source before the session.
  std::unique_ptr<session::zuva_files> files_;
  std::unique_ptr<zuva_serwer> source_;
  std::unique_ptr<forms::LMBrowser> browser_;
  session::zuva_order* firstCursor_ = nullptr;
  std::string selectedId_;       // display identifier of the selected source record
  std::string blobName_;         // the attachment of the last "BLOB" link
  std::string blobSourceId_;     // its source record (display identifier)
  KdzMainHost* host_ = nullptr;
  KdzRecordActions actions_;
  RunState& state_;
  LinkChoiceCalls& linkChoice_;
  QueryDialog queryDialog_;
  KdzCopy copy_;  // the code dictionary and the copying of source records
  int listPort_ = 80;  // the list's HTTP server
  session::ConnectionWaits sourceWaits_ = KdzPeerWaits();
  session::ConnectionWaits listWaits_ = KdzPeerWaits();
  // The source connection as its error routine sees it (the routine outlives the window's use).
  struct SourceLink;
  std::shared_ptr<SourceLink> link_;
  QTimer keepAlive_;
  int keepAliveMs_ = 0;
  // The keep-alive under way or last run; replaced only once it has ended.
  std::unique_ptr<QThread> keepAliveThread_;
  // The step the session's own requests from the window thread count as (the query dialog's).
  KdzStep requestStep_ = KdzStep::Browse;
  // The step of a request the window thread makes now: requestStep_, inside the query dialog
  // the part of it that asks.
  KdzStep windowThreadStep() const;
  std::string failure_;       // the kept report of the source's failure
  bool failureQuiet_ = false; // kept by the keep-alive, not yet reported
  bool reportQueued_ = false;
  int busy_ = 0;
};

}  // namespace windows
