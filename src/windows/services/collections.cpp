#include "windows/services/collections.h"
#include "windows/services/attachment_items.h"
#include "windows/services/global_modification.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cctype>
#include <optional>

#include "forms/external_programs.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "platform/save_file.h"
#include "session/blob.h"
#include "session/collection.h"
#include "session/long_operation.h"
#include "session/message_boxes.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "windows/common/errors_once.h"
#include "windows/common/tabs_host.h"
#include "catalogue/link_commands.h"
#include "catalogue/queries.h"
#include "windows/common/query_feedback.h"
#include "catalogue/settings_loader.h"
#include "catalogue/kdz_logic.h"
#include "session/tcp_edytor.h"
#include "windows/common/run_state.h"

namespace windows {

using platform::literals::operator""_cp;
using Hourglass = platform::Hourglass;

namespace {

// The editing client of the run's current catalogue; none while nobody is logged in.
TEdycja* EditClient(const CollectionPlace& place) {
  Catalogue* catalogue = place.state ? place.state->CurrentCatalogue() : nullptr;
  return catalogue ? catalogue->EditClient() : nullptr;
}

// The attachment folder of the run's settings, which the attachment dialogs start in and update.
std::string& AttachmentFolder(const CollectionPlace& place) { return place.state->Settings().attachmentFolder; }
std::string WorkingFolder(const CollectionPlace& place) {
  return place.state ? place.state->Settings().workingFolder : std::string();
}

constexpr const char* kAdminRight = "administrowanie";
constexpr const char* kLocalCaption = "Kolekcja lokalna";
constexpr const char* kRemoteCaption = "kolekcja zdalna";

session::LMcollection* localCollection(const CollectionPlace& place) {
  return place.tabs ? place.tabs->LocalCollection() : nullptr;
}

// The editing client when the user may run administrative operations; otherwise the error box
// has said so (nullptr also when nobody is logged in, without a word).
TEdycja* adminClient(const CollectionPlace& place) {
  TEdycja* edit = EditClient(place);
  if (!edit) return nullptr;
  if (edit->Client().Rights().find(kAdminRight) == std::string::npos) {
    session::ShowError("Operacja dostępna jedynie dla administratora"_cp);
    return nullptr;
  }
  return edit;
}

// The local tab shown from the collection's first record, the check marks of every tab again.
void showLocal(const CollectionPlace& place, session::LMcollection& c) {
  session::ReportCollectionError(&c);
  const int first = c.First();
  place.tabs->ShowLocalAt(first ? std::to_string(first) : std::string(), false);
  place.tabs->OdswiezPrzegladarki();
}

// Runs REKORD "ids|..." with the hourglass; a result set goes to the history under the
// description and into the remote-collection tab.
void runRecordQuery(const CollectionPlace& place, const std::vector<std::string>& ids,
                    const std::string& description) {
  Catalogue* catalogue = place.state->CurrentCatalogue();
  if (!catalogue) return;
  WindowQueryFeedback feedback;
  std::int32_t number = 0;
  {
    Hourglass hourglass;
    if (ids.empty()) return;
    number = run_query(feedback, *catalogue, "REKORD \"" + EscapeQuotes(JoinIdentifiers(ids)) + "\"");
  }
  if (number == 0) return;
  add_to_history(*catalogue, description, number);
  place.tabs->PokazKolekcjeZdalna(number);
  place.tabs->PokazWZakladce(kRemoteCaption, "");
}

bool writeLines(const std::string& fileName, const std::vector<std::string>& lines,
                std::string* error = nullptr) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  const platform::FileWrite written = platform::replaceWhole(fileName, bytes);
  if (!written && error) *error = written.reason;
  return bool(written);
}

}  // namespace

// ---- the pieces ----

std::vector<std::string> CollectionDisplayIds(const session::zuva_files& files,
                                              const session::LMcollection& collection) {
  // The conversions read the server's kind letters once, not once per record.
  const session::RecordIds conversions = files.Ids();
  std::vector<std::string> ids;
  for (int id = collection.First(); id; id = collection.Next(id))
    ids.push_back(conversions.RecordNumberToDisplay(conversions.IdToRecordNumber(id)));
  return ids;
}

int AddDisplayIds(const session::zuva_files& files, session::LMcollection& collection,
                  const std::vector<std::string>& lines) {
  const session::RecordIds ids = files.Ids();
  int added = 0;
  for (const std::string& line : lines) {
    const std::int32_t id = ids.RecordNumberToId(ids.DisplayToRecordNumber(line));
    if (id >= 1 && collection.Add(id)) ++added;
  }
  return added;
}

bool ReadLines(const std::string& fileName, std::vector<std::string>& lines) {
  lines.clear();
  QFile file(platform::localPath(fileName));
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  const std::string_view text(bytes.constData(), std::size_t(bytes.size()));
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool last = end == std::string_view::npos;
    if (last) end = text.size();
    std::string_view line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    at = last ? end : end + 1;
  }
  return true;
}

std::string JoinIdentifiers(const std::vector<std::string>& ids) {
  std::string out;
  for (const std::string& id : ids) out += id + "|";
  return out;
}

bool RecordExists(session::zuva_files& files, const std::string& displayId) {
  const std::string n = files.DisplayToRecordNumber(displayId);
  if (n.empty()) return false;
  const int index = files.Kind() == session::DatabaseKind::Zuva1 ? 1 : 21;
  return files.First(index, 1, n, 0) != nullptr;
}

std::string GlobalTarget(int mode, const std::string& record, int localCount, const std::string& remoteSet) {
  switch (mode) {
    case 0: return "Rekordy kolekcji zdalnej: "_cp + remoteSet;
    case 1: return "Rekordy kolekcji lokalnej, liczba rekordów: "_cp + std::to_string(localCount);
    default: return "Rekord "_cp + record;
  }
}

bool RemoteFilesAvailable(const std::string& serverVersion) { return !(serverVersion < "2003.03.21"); }

std::string AttachmentTempFile(const std::string& workingFolder, const std::string& name) {
  const std::string ext = name.size() > 3 ? name.substr(name.size() - 3) : name;
  return TemporaryFolder(workingFolder) + TemporaryFileName(ext);
}

bool IsJpegAttachment(const std::string& name) {
  std::string ext = name.size() > 3 ? name.substr(name.size() - 3) : name;
  for (char& c : ext) c = char(std::toupper(static_cast<unsigned char>(c)));
  return ext == "JPG";
}

// ---- collections ----

void ZachowajKolekcjeLokalna(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  if (!place.files || !c || c->Count() == 0) return;
  const std::string file = place.save(kCollectionFilter, kCollectionExtension);
  if (file.empty()) return;
  std::vector<std::string> ids;
  {
    Hourglass hourglass;
    ids = CollectionDisplayIds(*place.files, *c);
  }
  session::ReportCollectionError(c);
  if (!writeLines(file, ids)) platform::showPlainMessage("Błąd zapisu do pliku "_cp + file);
}

void ZachowajKolekcjeZdalna(const CollectionPlace& place) {
  if (!place.files || place.files->RemoteCollection() == 0) return;
  session::TZuvaClient& client = place.files->Client();
  ErrorsOnce once(client);
  if (once.broken()) return;
  if (!RemoteFilesAvailable(client.ServerInfo("wersja"))) {
    platform::showPlainMessage("Niedostępne dla tej wersji serwera"_cp);
    return;
  }
  const std::string file = place.save(kCollectionFilter, kCollectionExtension);
  if (file.empty()) return;
  if (!session::LongReportOfCollection(client, place.files->RemoteCollection(), 0, file) && !once.broken())
    platform::showPlainMessage("Wystąpił błąd systemowy!"_cp);
}

void OdtworzKolekcjeLokalna(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  if (!place.files || !c) return;
  // The restored collection is shown from the server: on a broken connection its text once, no file
  // asked for and the collection as it is.
  if (ErrorsOnce(place.files->Client()).broken()) return;
  std::string folder;
  const std::string file = place.open(folder, kCollectionFilter);
  if (file.empty()) return;
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) {
    platform::showPlainMessage("Błąd otwarcia pliku "_cp + file);
    return;
  }
  {
    Hourglass hourglass;
    if (c->Count() > 0) c->Clear();
    AddDisplayIds(*place.files, *c, lines);
    showLocal(place, *c);
  }
  place.tabs->PokazWZakladce(kLocalCaption, "");
}

void OdtworzKolekcjeZdalna(const CollectionPlace& place) {
  if (!place.files) return;
  ErrorsOnce once(place.files->Client());
  if (once.broken()) return;
  std::string folder;
  const std::string file = place.open(folder, kCollectionFilter);
  if (file.empty()) return;
  std::vector<std::string> lines;
  if (!ReadLines(file, lines)) {
    platform::showPlainMessage("Błąd otwarcia pliku "_cp + file);
    return;
  }
  runRecordQuery(place, lines, "\"" + file + "\"");
}

void KopiujZdalnaDoLokalnej(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  if (!place.files || !c) return;
  const std::int32_t remote = place.files->RemoteCollection();
  session::TZuvaClient& client = place.files->Client();
  // On a broken connection, or one that breaks while the remote collection is read, its text once
  // and the local collection stays as it is; otherwise the collection is emptied whatever follows,
  // and the local tab must not go on listing what it no longer holds.
  ErrorsOnce once(client);
  if (remote != 0 && once.broken()) return;
  auto empty = [&] {
    c->Clear();
    showLocal(place, *c);
  };
  if (remote == 0) {
    empty();
    return;
  }
  if (!RemoteFilesAvailable(client.ServerInfo("wersja"))) {
    empty();
    platform::showPlainMessage("Niedostępne dla tej wersji serwera"_cp);
    return;
  }
  const std::string work = TemporaryFolder(WorkingFolder(place)) + "WRK.TMP";
  const bool fetched = session::LongReportOfCollection(client, remote, 0, work);
  if (once.broken()) return;
  empty();
  if (!fetched) {
    platform::showPlainMessage("Wystąpił błąd systemowy!"_cp);
    return;
  }
  std::vector<std::string> lines;
  if (!ReadLines(work, lines)) {
    platform::showPlainMessage("Błąd otwarcia pliku WRK.TMP"_cp);
    return;
  }
  {
    Hourglass hourglass;
    AddDisplayIds(*place.files, *c, lines);
    showLocal(place, *c);
  }
  place.tabs->PokazWZakladce(kLocalCaption, "");
}

void KopiujLokalnaDoZdalnej(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  if (!place.files || !c) return;
  ErrorsOnce once(place.files->Client());
  if (once.broken()) return;
  std::vector<std::string> ids;
  {
    Hourglass hourglass;
    ids = CollectionDisplayIds(*place.files, *c);
  }
  session::ReportCollectionError(c);
  // An empty collection makes the query REKORD "" that the server answers as it sees fit.
  Catalogue* catalogue = place.state->CurrentCatalogue();
  if (!catalogue) return;
  WindowQueryFeedback feedback;
  std::int32_t number = 0;
  {
    Hourglass hourglass;
    number = run_query(feedback, *catalogue, "REKORD \"" + EscapeQuotes(JoinIdentifiers(ids)) + "\"");
  }
  if (number == 0) return;
  add_to_history(*catalogue, kLocalCaption, number);
  place.tabs->PokazKolekcjeZdalna(number);
  place.tabs->PokazWZakladce(kRemoteCaption, "");
}

void SkasujKolekcjeLokalna(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  if (!c) return;
  c->Clear();
  showLocal(place, *c);
}

void UsunKolekcjeLokalna(const CollectionPlace& place) {
  session::LMcollection* c = localCollection(place);
  TEdycja* edit = place.files && c ? adminClient(place) : nullptr;
  std::optional<ErrorsOnce> once;
  // On a broken connection its text, and no question (the refresh below says nothing more).
  if (edit) once.emplace(edit->Client());
  if (edit && !once->broken() &&
      session::AskYesNo("Czy rzeczywiście chcesz usunąć "_cp + std::to_string(c->Count()) + " rekordów"_cp) ==
          session::ID_YES) {
    session::TZuvaClient& client = edit->Client();
    std::optional<Hourglass> hourglass;
    // A box is shown with the normal cursor.
    auto showError = [&](const std::string& text) {
      hourglass.reset();
      session::ShowError(text);
    };
    for (int id = c->First(); id; id = c->Next(id)) {
      if (!hourglass) hourglass.emplace();
      const std::string display = place.files->RecordNumberToDisplay(place.files->IdToRecordNumber(id));
      std::string refusal;
      if (!edit->edit_request_open(display)) {
        refusal = edit->Answer(1);
      } else if (edit->edit_request_delete(display)) {
        c->Remove(id);
        continue;
      } else {
        // The refusal is read before the release, whose own reply replaces it.
        refusal = edit->Answer(1);
        if (!client.Broken()) edit->edit_request_close(display, platform::showPlainMessage);
      }
      if (client.Broken()) {
        // Every further request would be refused on the broken connection: the walk stops here
        // and its text is shown once.
        hourglass.reset();
        once->broken();
        break;
      }
      // Each refusal names the record it concerns: the walk goes on past it.
      showError("Rekord "_cp + display + ": " + refusal);
    }
    hourglass.reset();
    session::ReportCollectionError(c);
  }
  if (place.tabs) place.tabs->OdswiezZakladki("", "");
}

// ---- global modification ----

namespace {

void modify(const CollectionPlace& place, int mode, const std::string& record) {
  if (!place.files || !EditClient(place)) return;
  if (mode == 0 && place.files->RemoteCollection() == 0) return;
  if (mode == 2 && record.empty()) return;
  TEdycja* edit = adminClient(place);
  if (!edit) return;
  // On a broken connection its text, and no window. (Each "Wykonaj" is an action of its own.)
  if (ErrorsOnce(edit->Client()).broken()) return;
  std::vector<std::string>& program = place.program();
  TOknoGlobalne window(place, mode, record, program);
  window.exec();
  program = window.Lines();
}

}  // namespace

void ModyfikujKolekcjeZdalna(const CollectionPlace& place) { modify(place, 0, {}); }
void ModyfikujKolekcjeLokalna(const CollectionPlace& place) { modify(place, 1, {}); }
void ModyfikujRekord(const CollectionPlace& place, const std::string& identifier) {
  modify(place, 2, session::TrimBlanks(identifier));
}

TOknoGlobalne::TOknoGlobalne(const CollectionPlace& place, int mode, std::string record,
                             const std::vector<std::string>& lines)
    : QDialog(place.parent), place_(place), mode_(mode), record_(std::move(record)) {
  setObjectName("OknoGlobalne");
  setWindowTitle(platform::toQt("Program globalnej modyfikacji"));
  resize(520, 380);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  auto button = [this](const char* name, const std::string& caption) {
    auto* b = new QPushButton(platform::toQt(caption), this);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
  };
  OtworzButton = button("OtworzButton", "Otwórz"_cp);
  ZapiszButton = button("ZapiszButton", "Zapisz");
  RezygnacjaButton = button("RezygnacjaButton", "Rezygnacja");
  WykonajButton = button("WykonajButton", "Wykonaj");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(OtworzButton);
  buttons->addWidget(ZapiszButton);
  buttons->addStretch(1);
  buttons->addWidget(RezygnacjaButton);
  buttons->addWidget(WykonajButton);
  // What the program will change, before it runs: the three modes must not look alike.
  CelLabel = new QLabel(this);
  CelLabel->setObjectName("CelLabel");
  CelLabel->setTextFormat(Qt::PlainText);
  std::string remoteLine;
  if (mode_ == 0 && place_.files) {
    const std::string number = std::to_string(place_.files->RemoteCollection());
    Catalogue* catalogue = place_.state ? place_.state->CurrentCatalogue() : nullptr;
    const QueryHistory none;
    const QueryHistory& h = catalogue ? catalogue->History() : none;
    for (std::size_t i = 0; i < h.numbers.size() && i < h.lines.size(); ++i)
      if (h.numbers[i] == number) remoteLine = h.lines[i];
    if (remoteLine.empty()) remoteLine = number;
  }
  int localCount = 0;
  if (mode_ == 1)
    if (session::LMcollection* c = localCollection(place_)) localCount = c->Count();
  CelLabel->setText(platform::toQt(GlobalTarget(mode_, record_, localCount, remoteLine)));
  auto* column = new QVBoxLayout(this);
  column->addWidget(CelLabel);
  column->addWidget(Memo1, 1);
  column->addLayout(buttons);
  connect(OtworzButton, &QPushButton::clicked, this, &TOknoGlobalne::OtworzClick);
  connect(ZapiszButton, &QPushButton::clicked, this, &TOknoGlobalne::ZapiszClick);
  connect(RezygnacjaButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(WykonajButton, &QPushButton::clicked, this, &TOknoGlobalne::WykonajClick);
  SetLines(lines);
}

std::vector<std::string> TOknoGlobalne::Lines() const {
  std::vector<std::string> lines;
  const QStringList parts = Memo1->toPlainText().split('\n');
  for (const QString& part : parts) lines.push_back(platform::fromQt(part));
  // A memo ending with a line break has no empty line after it.
  if (!lines.empty() && lines.back().empty()) lines.pop_back();
  return lines;
}

void TOknoGlobalne::SetLines(const std::vector<std::string>& lines) {
  QStringList parts;
  for (const std::string& line : lines) parts.push_back(platform::toQt(line));
  Memo1->setPlainText(parts.join('\n'));
}

void TOknoGlobalne::OtworzClick() {
  std::string folder;
  const std::string file = place_.open(folder, "Pliki programów [*.apr]|*.apr"_cp);
  if (file.empty()) return;
  Memo1->clear();
  std::vector<std::string> lines;
  const bool read = ReadLines(file, lines);
  SetLines(lines);
  if (!read) session::ShowError("Błąd czytania pliku "_cp + file);
}

void TOknoGlobalne::ZapiszClick() {
  const std::string file = place_.save("Pliki programów|*.apr"_cp, kProgramExtension);
  if (file.empty()) return;
  std::string error;
  if (!writeLines(file, Lines(), &error)) session::ShowError(error);
}

void TOknoGlobalne::WykonajClick() {
  TEdycja* edit = EditClient(place_);
  if (!place_.files || !edit) return;
  std::string program;
  for (const std::string& line : Lines()) program += line + "\r";
  std::string targets;
  if (mode_ == 1) {
    if (session::LMcollection* c = localCollection(place_)) {
      targets = JoinIdentifiers(CollectionDisplayIds(*place_.files, *c));
      session::ReportCollectionError(c);
    }
  } else if (mode_ == 2) {
    targets = record_ + "|";
  }
  const std::int32_t collection = place_.files->RemoteCollection();
  const int mode = mode_;
  std::string result;
  session::TZuvaClient& client = edit->Client();
  // A connection broken before sends nothing and reports nothing: its text is said here, once
  // with what the operation and the refresh after it report.
  ErrorsOnce once(client);
  if (once.broken()) return;
  const bool ran = session::TOknoProgresji::instance().run_with_wait_window(
      "Wykonywanie programu", client, [&] {
        if (mode == 0) edit->edit_request_run_on_collection(collection, program, result);
        else edit->edit_request_run_on_records(targets, program, result);
      });
  answer_ = result;
  // A raised operation has had its text shown: the window stays, as for a refusal.
  if (!ran || once.broken()) return;
  if (!result.empty()) {
    session::ShowError(result);
    return;
  }
  {
    Hourglass hourglass;
    if (place_.tabs) place_.tabs->OdswiezZakladki("", place_.identifier);
  }
  accept();
}

// ---- attachments ----

TBlobItem::TBlobItem(TKolekcje& owner, Kind kind, std::string record, std::string name, const std::string& caption,
                     QObject* parent)
    : QAction(platform::toQt(caption), parent), kind(kind), record(std::move(record)), name(std::move(name)) {
  connect(this, &QAction::triggered, this, [this, &owner] { owner.BlobClick(*this); });
}

TBlobJako::TBlobJako(TKolekcje& owner, std::string record, std::string name, QObject* parent)
    : TBlobItem(owner, Jako, std::move(record), name, name, parent) {
  setObjectName("BlobJako");
}
TBlobDodaj::TBlobDodaj(TKolekcje& owner, std::string record, QObject* parent)
    : TBlobItem(owner, Dodaj, std::move(record), {}, "załącznik do rekordu"_cp, parent) {
  setObjectName("BlobDodaj");
}
TBlobUsun::TBlobUsun(TKolekcje& owner, std::string record, std::string name, QObject* parent)
    : TBlobItem(owner, Usun, std::move(record), name, name, parent) {
  setObjectName("BlobUsun");
}
TBlobPokaz::TBlobPokaz(TKolekcje& owner, std::string record, std::string name, QObject* parent)
    : TBlobItem(owner, Pokaz, std::move(record), name, name, parent) {
  setObjectName("BlobPokaz");
}


namespace {

// The submenu of that name, made on first use.
QMenu* blobSubmenu(QMenu* menu, const char* name, const std::string& caption) {
  if (auto* found = menu->findChild<QMenu*>(name, Qt::FindDirectChildrenOnly)) return found;
  QMenu* sub = menu->addMenu(platform::toQt(caption));
  sub->setObjectName(name);
  sub->menuAction()->setObjectName(QString(name) + "Item");
  return sub;
}

// The items go with their menu's clear (each is its menu's child).
void clearMenu(QMenu* menu) { menu->clear(); }

}  // namespace

bool TKolekcje::FillBlobMenu(QMenu* menu, const CollectionPlace& place) {
  const std::string id = session::TrimBlanks(place.identifier);
  if (!menu || !place.files || id.empty()) return false;
  place_ = place;
  held_ = true;
  QMenu* add = blobSubmenu(menu, "Dodajplik1", "Dodaj plik");
  QMenu* remove = blobSubmenu(menu, "Usuplik1", "Usuń plik"_cp);
  QMenu* fetch = blobSubmenu(menu, "Pobierzplik1", "Pobierz plik");
  session::TZuvaClient& client = place.files->Client();
  ErrorsOnce once(client);
  std::optional<Hourglass> hourglass(std::in_place);

  // Both answers are read before the menu changes: an answer that is an error text is no list.
  std::vector<std::string> slotNames = SlotNamesOf(client.ServerInfo("struktura"), id[0]);
  std::string slotAnswer;
  if (slotNames.empty() && !(client.ServerInfo("wersja") < "2007.10.30")) slotAnswer = client.BlobNames(id);
  const std::string files = client.ListBlobs(id);
  if (client.Broken()) {
    hourglass.reset();
    once.report(client.ErrorText());
    return false;
  }
  // The server refuses with its text in place of the list; a record it does not hold has no
  // attachments, so its answers are that refusal.
  if ((!files.empty() || !slotAnswer.empty()) && !RecordExists(*place.files, id)) {
    hourglass.reset();
    if (client.Broken()) once.report(client.ErrorText());
    else session::ShowError(!files.empty() ? files : slotAnswer);
    return false;
  }
  if (!slotAnswer.empty()) slotNames = session::SplitNames(slotAnswer);

  clearMenu(add);
  for (const std::string& name : slotNames) add->addAction(new TBlobJako(*this, id, name, add));
  if (slotNames.empty()) add->addAction(new TBlobDodaj(*this, id, add));

  clearMenu(remove);
  clearMenu(fetch);
  for (const std::string& name : session::SplitNames(files)) {
    remove->addAction(new TBlobUsun(*this, id, name, remove));
    fetch->addAction(new TBlobPokaz(*this, id, name, fetch));
  }
  return true;
}

void TKolekcje::forget_session() {
  place_ = {};
  held_ = false;
}

void TKolekcje::BlobClick(const TBlobItem& item) {
  if (!held_ || !place_.files) return;
  // Copies: the item goes when the menu is rebuilt.
  const CollectionPlace place = place_;
  const TBlobItem::Kind kind = item.kind;
  const std::string record = item.record;
  const std::string name = item.name;
  session::TZuvaClient& client = place.files->Client();
  // On a broken connection its text once, and no dialog (the refresh after it included).
  ErrorsOnce once(client);
  if (once.broken()) return;
  // An error text that is the broken connection's has been said by its routine.
  auto showError = [&](const std::string& error) {
    if (!error.empty() && !once.broken()) session::ShowError(error);
  };
  auto refresh = [&] {
    if (place.tabs) place.tabs->OdswiezZakladki(record, record);
  };
  switch (kind) {
    case TBlobItem::Jako:
    case TBlobItem::Dodaj: {
      std::string folder = AttachmentFolder(place);
      const std::string file = place.open(folder, "Dowolny plik|*.*");
      if (file.empty()) return;
      AttachmentFolder(place) = folder;
      const std::string error = kind == TBlobItem::Jako ? session::ReplaceBlob(client, record, name, file)
                                                        : session::AddBlob(client, record, file);
      showError(error);
      refresh();
      return;
    }
    case TBlobItem::Usun: {
      if (session::AskYesNo("Plik "_cp + name + " zostanie usunięty. Czy jesteś pewien?"_cp) != session::ID_YES)
        return;
      std::string error;
      {
        Hourglass hourglass;
        error = client.DeleteBlob(record, name);
      }
      showError(error);
      refresh();
      return;
    }
    case TBlobItem::Pokaz: {
      const std::string file = AttachmentTempFile(WorkingFolder(place), name);
      const session::BlobFetch fetched = session::FetchBlob(client, record, name, file);
      if (!fetched) {
        // One box: the file's trouble, the connection's text, or the server's refusal (-1).
        if (!fetched.errorText.empty()) session::ShowError(fetched.errorText);
        else if (client.Broken()) once.report(client.ErrorText());
        else session::ShowError("Nie udało się pobrać pliku "_cp + name);
        return;
      }
      if (IsJpegAttachment(name)) forms::show_jpeg_file(file);
      else forms::open_with_program(place.state->FilePrograms(), file);
      return;
    }
  }
}

}  // namespace windows
