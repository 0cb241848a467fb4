#pragma once
// TForm1: the main window of wyszuk_tcp. The left half shows the hits of a Z39.50 source through
// the chosen display format; the right half browses one index of a destination catalogue of the
// library system, where the hits are taken over through the record editor. The menus "Źródło" and
// "Wynik" choose the source and the destination; "Indeks" and "Format" the destination's index
// and the display format. The window reads the settings when it is made and writes its four
// values back when it closes.
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/script_tree.h"
#include "session/coder.h"
#include "session/lm_socket.h"
#include "catalogue/catalogue.h"
#include "retrieval/marc_state.h"
#include "retrieval/z3950_socket.h"
#include "windows/queries/z3950_form.h"
#include "wyszuk/transfer_chain.h"
#include "wyszuk/wyszuk_settings.h"

class QButtonGroup;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace forms {
class LMBrowser;
}
namespace retrieval {
struct dll_converter;
class Z3950Client;
class Z3950ListSource;
}  // namespace retrieval
namespace windows {
class RunWindows;
class zuva_serwer;
}  // namespace windows

namespace wyszuk {

class TOknoZlozone;

// The window's caption: "PRZENOSZENIE (protokół Z39.50): " + source + " -> " + destination, with
// the first "&" of the whole text removed.
std::string TytulOkna(const std::string& source, const std::string& destination);

// The MARC character converter of a presentation choice: "1-1", "ALA", "UTF-8", "ISO 6937/2".
const session::converter& PresentationConverter(int index);

class TForm1 : public QMainWindow {
  Q_OBJECT
 public:
  // Reads the settings file (CP1250 name) while it is made; programFolder ends with "/".
  // Messages of the settings, the compiler, the converters and the sessions go to trace.
  TForm1(windows::RunWindows& run, const std::string& settingsFile, const std::string& programFolder,
         QWidget* parent = nullptr);
  ~TForm1() override;

  // The plain message dialog with the text: the message routine of everything in this program.
  static void trace(const std::string& text);
  // Every wait on the Z39.50 target (the connection and search, the records fetched): operation
  // runs on the worker of the wait window, which shows the message and offers "Przerwij" (and
  // Escape); a broken-off wait fails as the connection's failure. False when it raised (shown).
  static bool WaitForTarget(const std::string& message, const std::function<void()>& operation);

  // Menu items.
  void ZrodloClick(int position);
  void WynikClick(int position);
  void FormatClick(int position);
  void IndexClick(int position);
  // The presentation choice (as its click): the converter, then the hits again.
  void RadioGroup1Click();

  // The menu "Zapytanie": the query asked, the hits freed, a connection to the source and the
  // search (behind the wait window), then the hit count and the hits. No source chosen, a
  // simplified query with nothing to search for, a connection that cannot be made and a search
  // error are shown in the plain message dialog; the cursor is normal again on every path. A
  // query goes into the history only once the source is connected for it.
  void ZaawansowaneClick();
  void UproszczoneClick();
  void ZlozoneClick();
  // The two query forms in the parameter dialog: the answer of the attribute form (empty when
  // cancelled), which becomes the last attribute query; the text of a simplified query (none when
  // cancelled), which becomes the last simplified query. The simplified form opens with the focus
  // in its field.
  std::string ZapytanieAtrybutowe();
  std::optional<std::string> ZapytanieUproszczone();
  // The search character set chosen ("Standard znaków - wyszukiwanie").
  windows::SearchCharset SearchChoice() const;

  void Button2Click();  // "-"
  void Button3Click();  // "+"
  void Button4Click();  // "Idź do"
  void Button5Click();  // "Szukaj"
  // Pobierz: the selected hit as a new record of the destination's form for its kind letter.
  void PobierzButtonClick();
  // Konwertuj: the selected hit through the converter; the records it makes open each under its
  // kind on a letter-typed destination, as a chain on a classic one.
  void KonwertujButtonClick();
  // Whether the destination takes hits as they are: a session, not classic, a form "U".
  bool MoznaPobrac() const;
  // Whether a converter reads "U" and writes the destination's record kinds (none on a classic
  // destination).
  bool MoznaKonwertowac() const { return Konwerter() != nullptr; }
  void OtworzButtonClick();
  void UsunButtonClick();
  void NowyButtonClick();

  void UstawTytul();
  // Frees the results browser, if any.
  void ZwolnijWyniki();
  // The results of a search the client holds: the hit count and the results browser on Panel5.
  void PokazWyniki();
  // Compiles the display files into the display programs of the MARC reader.
  void KompilujFormaty(const std::array<std::string, 256>& files);
  // Shows the destination browser at the record of that display identifier (its first entry when
  // the identifier is empty or not found).
  void IdzDo(const std::string& identifier);

  const WyszukSettings& settings() const { return settings_; }
  // How this window reads the source's records: its presentation, 1XX rule, default kind and
  // display programs.
  const retrieval::MarcReaderState& marcState() const { return marcState_; }
  // The source chosen, or null.
  const ZrodloDef* source() const { return source_; }
  const std::string& destinationCaption() const { return destinationCaption_; }
  // The compound query window with the query history.
  TOknoZlozone* OknoZlozone;
  // The last attribute query and the last simplified query, written back at exit.
  std::string question;
  std::string simple;
  retrieval::Z3950Client& client() const { return *client_; }
  forms::LMBrowser* resultsBrowser() const { return results_.get(); }
  forms::LMBrowser* destinationBrowser() const { return destBrowser_.get(); }
  windows::zuva_serwer* destinationSource() const { return destSource_.get(); }
  windows::Catalogue* destination() const { return destination_; }
  // The chain of the last conversion to a classic destination.
  const TransferChain& transferChain() const { return chain_; }
  // How long a destination's connection waits; tests make them short.
  session::ConnectionWaits waits;
  // How long the connection to a Z39.50 target waits (read at each connect); tests change them.
  retrieval::SocketWaits z3950Waits;

  // Menus.
  QMenu* KatalogMenu;
  QMenu* ZrodloMenu;
  QMenu* WynikMenu;
  QMenu* ZapytanieMenu;
  QMenu* IndeksMenu;
  QMenu* FormatMenu;
  QMenu* PomocMenu;
  QMenu* NowyMenu;
  // Left half.
  QWidget* Panel1;
  QToolButton* PobierzButton;
  QToolButton* KonwertujButton;
  QPushButton* Button2;
  QPushButton* Button3;
  QLineEdit* Edit2;
  QLineEdit* Edit3;
  QButtonGroup* RadioGroup1;
  QButtonGroup* RadioGroup2;
  QWidget* Panel5;
  QWidget* Panel10;
  // Right half.
  QWidget* Panel2;
  QPushButton* Button4;
  QComboBox* History2;
  QWidget* EditButtons;
  QToolButton* OtworzButton;
  QToolButton* UsunButton;
  QToolButton* NowyButton;
  QWidget* Panel7;
  QPushButton* Button5;
  QLineEdit* Edit4;

 protected:
  // Refused while records are open in the editor; otherwise the settings are written back and the
  // destination closed, and the program ends.
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void buildMenus();
  void buildPanels();
  void WczytajKonfiguracjeZ3950(const std::string& settingsFile);
  void ZapiszKonfiguracjeZ3950();
  void BudujNowyMenu(const std::string& info);
  void BudujMenuIndeksow();
  void ZdarzenieSerwera(char code, const std::string& text);
  // The editor's record change: the browser moves to the record, and the chain hands it on.
  void PoZapisie(const std::string& oldKey, const std::string& newId);
  // The source of the hits, as the transfer chain tells records of one source from another's.
  std::string ChainSource() const;
  const retrieval::dll_converter* Konwerter() const;
  // The text of the selected hit, or empty without a results browser or a selection.
  std::string WybranyRekord();
  // Whether the destination's editing session is gone: no destination, no editing client, or a
  // connection that is broken (a whole-looking one is asked with a keep-alive first).
  bool PolaczenieUtracone();
  // Whether a source is chosen; when not, the plain message dialog says so.
  bool ZrodloWybrane();
  // Lets go of everything taken from the destination catalogue (it closes).
  void dropDestination();
  void closeDestination();
  std::string historyText() const;
  void layoutHalves();
  // Steps shared by the three queries once the query is known: historyText, when given, goes into
  // the history with the encoding once the source is connected.
  void WykonajZapytanie(const std::string& encoding, const std::string* historyText);

  windows::RunWindows& run_;
  WyszukSettings settings_;
  const ZrodloDef* source_ = nullptr;
  std::string sourceCaption_;
  std::string destinationCaption_;
  // The reader's state of this window alone; the hits are read and shown through it.
  retrieval::MarcReaderState marcState_;
  std::unique_ptr<retrieval::Z3950Client> client_;
  std::unique_ptr<retrieval::Z3950ListSource> resultSource_;
  std::unique_ptr<forms::LMBrowser> results_;
  int resultsCellHeight_ = 90;
  QPointer<windows::Catalogue> destination_;
  std::unique_ptr<windows::zuva_serwer> destSource_;
  std::unique_ptr<forms::LMBrowser> destBrowser_;
  std::array<std::unique_ptr<forms::script_program>, 256> programs_;
  TransferChain chain_;
  std::unique_ptr<forms::my_formular> attributeForm_;
  std::unique_ptr<forms::my_formular> simpleForm_;
  // The menu position of the destination chosen last (-1: none yet).
  int destinationPosition_ = -1;
  // Set while the same destination is opened again: its identifier history stays.
  bool keepHistory_ = false;
  bool written_ = false;
  bool closed_ = false;
};

// The start of wyszuk_tcp once the application object exists: the settings file named by the
// first argument (else the program folder's WYSZUK_TCP.INI), the main window shown maximised and
// the first destination chosen. args are CP1250, without the program's own name.
std::unique_ptr<TForm1> StartWyszukTcp(windows::RunWindows& run, const std::vector<std::string>& args,
                                       const std::string& programFolder);

}  // namespace wyszuk
