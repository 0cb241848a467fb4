/*
 * Implements the two data sources of the main window's tabs and the runners for named reports and
 * server programs. master_serwer extends zuva_serwer for an index tab: it adds a collection-mark
 * line to every row and answers the row commands. coll_serwer walks the local collection by
 * decimal id keys and fetches each record's text from the session. Both action methods parse the
 * command, open one ErrorsOnce on the connection for the whole command, handle their own tab's
 * kinds and pass the rest to runRowCommand. Everything that changes what a tab shows goes back
 * through TabsHost (ShowLocalAt, ShowCurrentAt, OdswiezZakladki).
 */
#include "windows/tabs/tab_sources.h"
#include "platform/hourglass.h"

#include <cstdlib>

#include <QApplication>
#include <algorithm>
#include <optional>

#include "forms/external_programs.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "forms/server_params.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "platform/paths.h"
#include "session/blob.h"
#include "session/collection.h"
#include "session/long_operation.h"
#include "session/message_boxes.h"
#include "session/record_id.h"
#include "session/run_program.h"
#include "session/text_utils.h"
#include "session/wait_window.h"
#include "session/zuva_files.h"
#include "session/zuva_order.h"
#include "windows/common/errors_once.h"
#include "windows/common/run_state.h"
#include "windows/reports/report_runner.h"
#include "windows/reports/labels.h"
#include "windows/links/links_window.h"
#include "catalogue/catalogue.h"
#include "catalogue/queries.h"
#include "catalogue/link_commands.h"
#include "windows/common/server_picture.h"
#include "catalogue/settings_loader.h"

namespace windows {

namespace {

using platform::literals::operator""_cp;

// Starts the extra row lines that both sources append: the collection mark with its bitmap.
constexpr char kEsc = '\x1b';
// The show mode programs of "@" commands are started with.
constexpr int kShowMode = 5;

// A collection key as an id: 0 for anything but a positive decimal number.
int keyId(const std::string& key) {
  // Examples: "12" gives 12, while "0", "-3" and "abc" give 0. Every coll_serwer navigation method
  // treats 0 as "no key".
  const auto id = session::DecodeDecimal(key);
  return id && *id > 0 ? *id : 0;
}

// The inverse of keyId: 0 becomes the empty key, which marks the end of the collection.
std::string idKey(int id) { return id ? std::to_string(id) : std::string(); }


}  // namespace

namespace {

// An index tab accepts any letter case ("Jpg" matches). The local tab accepts only the exact
// lowercase "jpg".
bool isJpegType(const std::string& type, bool indexTab) {
  if (!indexTab) return type == "jpg";
  std::string upper = type;
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = char(ch - 'a' + 'A');
  return upper == "JPG";
}

// The commands whose effect is the same on both tabs; n is the row's record number (empty when
// the row is gone, and then the row is not selected). A command that needs the server stops after
// the selection when the connection is broken (the selection's own requests may have found it so).
void runRowCommand(session::zuva_files& files, TabsHost& host, ErrorsOnce& once, const LinkCommand& c,
                   const std::string& command, const std::string& key, const std::string& n, bool indexTab) {
  // Selects the row; false when the command needs the server and the connection is broken.
  auto selectRow = [&] {
    // A gone row (empty n) is not selected, but the command still goes on to its connection check.
    if (!n.empty()) host.UstawBiezacyRekord(key, n);
    // The check runs after the selection because the selection's own requests may be the ones that
    // find the connection broken.
    return !(LinkNeedsServer(c.kind) && once.broken());
  };
  switch (c.kind) {
    case LinkKind::Picture: {
      // A picture is named by the command itself, so it needs no record number.
      if (!selectRow()) return;
      ShowServerPicture(files.Client(), c.arg1, host.State().Settings().workingFolder);
      return;
    }
    case LinkKind::Attachment: {
      // The attachment is fetched by the row's record number, so a gone row ends the command here.
      if (n.empty()) return;
      if (!selectRow()) return;
      const std::string file = TemporaryFolder(host.State().Settings().workingFolder) + TemporaryFileName(c.arg2);
      // When the fetch fails, nothing is opened.
      if (!session::FetchBlob(files.Client(), n, c.arg1, file)) return;
      if (isJpegType(c.arg2, indexTab))
        forms::show_jpeg_file(file);
      else
        forms::open_with_program(host.State().FilePrograms(), file);
      return;
    }
    case LinkKind::Labels:
      // Labels and Program ignore selectRow's result, so they still run on a broken connection.
      selectRow();
      for (const auto& [code, text] : c.labels) AddLabel(host.State(), code, text);
      return;
    case LinkKind::Program: {
      selectRow();
      // The program folder arrives as one argument, blanks and all.
      session::RunProgram(c.arg1, forms::quote_argument(host.State().Settings().programFolder),
                          c.hasFolder ? c.arg2 : std::string(), kShowMode);
      return;
    }
    case LinkKind::Report:
      if (!selectRow()) return;
      WykonajRaport(host.State(), files, c.arg1, c.arg2);
      return;
    case LinkKind::Structure:
      if (!selectRow()) return;
      // The structure's record comes from the command's display id (arg1), not from the row.
      host.ShowLinks(files.DisplayToRecordNumber(c.arg1), c.arg2);
      return;
    case LinkKind::Links:
      if (n.empty()) return;
      if (!selectRow()) return;
      host.ShowLinks(n, c.arg2);
      return;
    case LinkKind::ReaderService: {
      if (!selectRow()) return;
      // The tabs are refreshed only when the reader action reports a change. The old id stays
      // empty, and the new id is the row's display id.
      if (host.ReaderAction(files, command))
        host.OdswiezZakladki("", n.empty() ? std::string() : files.RecordNumberToDisplay(n));
      return;
    }
    default:
      // Any kind without a case here is shown to the user as its raw command text.
      platform::showPlainMessage(command);
  }
}

}  // namespace

// ---- master_serwer ----

master_serwer::master_serwer(session::zuva_files& files, int indexNumber, TabsHost& host)
    : zuva_serwer(files, nullptr, indexNumber), files_(files), host_(host) {}

// A failed read (nullopt) is passed through without the mark. Otherwise the row gets
// "?kolekcja|<display key>||kolekcja.bmp", and checked reads the key after the bar back.
std::optional<std::vector<std::string>> master_serwer::rows(const std::string& key) {
  auto lines = zuva_serwer::rows(key);
  if (!lines) return lines;
  const std::string n = files_.DisplayKey(Cursor()->Current());
  lines->push_back(std::string(1, kEsc) + "?kolekcja|" + n + "||kolekcja.bmp");
  return lines;
}

// Only names beginning with "kolekcja" count. The text after the first bar is a record number, and
// the mark is on when its id (at least 1) is in the local collection.
bool master_serwer::checked(const std::string&, const std::string& name) {
  if (name.rfind("kolekcja", 0) != 0) return false;
  const int id = files_.RecordNumberToId(session::SplitAtBar(name).second);
  session::LMcollection* c = host_.LocalCollection();
  return id >= 1 && c && c->Contains(id);
}

void master_serwer::selectRow(const std::string& key, const std::string& recordNumber) {
  if (!recordNumber.empty()) host_.UstawBiezacyRekord(key, recordNumber);
}

void master_serwer::action(const std::string& key, const std::string& command) {
  const LinkCommand c = ParseLinkCommand(command, LinkHost::IndexTab);
  // One box for a broken connection, the row's own look-ups and the refresh after it included.
  ErrorsOnce once(files_.Client());
  // Empty when the key has no record, and then Select and Toggle do nothing.
  const std::string n = record_number(key);
  switch (c.kind) {
    case LinkKind::Select:
      if (!n.empty()) host_.PushIdentifier(files_.RecordNumberToDisplay(n));
      return;
    case LinkKind::Toggle: {
      // Toggle flips the record's local-collection membership. After a removal the local tab moves
      // to the collection's first record (the empty key when none is left); after an addition it
      // moves to the record just added.
      const int id = n.empty() ? 0 : files_.RecordNumberToId(n);
      session::LMcollection* collection = host_.LocalCollection();
      if (id < 1 || !collection) return;
      if (collection->Contains(id)) {
        collection->Remove(id);
        host_.ShowLocalAt(idKey(collection->First()), false);
      } else {
        collection->Add(id);
        host_.ShowLocalAt(std::to_string(id), false);
      }
      host_.OdswiezPrzegladarki();
      session::ReportCollectionError(collection);  // once, after the marks show what the file holds
      return;
    }
    case LinkKind::ShowInLocal: {
      const int id = files_.RecordNumberToId(c.arg1);
      session::LMcollection* collection = host_.LocalCollection();
      host_.ActivateLocalTab();
      if (id >= 1 && collection && collection->Contains(id)) host_.ShowLocalAt(std::to_string(id), true);
      return;
    }
    case LinkKind::Query: {
      // queryText and queryReply are the members that run_query uses inside the wait window. The
      // reset keeps an earlier reply from being taken when the query does not run.
      queryText = c.arg1;
      queryReply.reset();
      session::TOknoProgresji::instance().run_with_wait_window("Trwa wyszukiwanie", files_.Client(),
                                                               [this] { run_query(); });
      std::unique_ptr<session::TZuvaRecord> reply = std::move(queryReply);
      if (!reply) return;
      // A reply with one item is an error text. With two items, item 1 is the remote result's
      // number; a non-decimal number ends the command.
      if (reply->count() == 1) {
        session::ShowError(reply->item(1));
      } else if (reply->count() == 2) {
        const auto number = session::DecodeDecimal(session::TrimBlanks(reply->item(1)));
        if (!number) return;
        // The history entry is the query in double quotes, e.g. abc becomes "abc" with the number
        // of its result.
        if (Catalogue* catalogue = host_.CurrentCatalogue()) add_to_history(*catalogue, "\"" + queryText + "\"", *number);
        host_.PokazKolekcjeZdalna(*number);
      }
      return;
    }
    case LinkKind::TabSwitch: {
      std::string tab = c.arg1;
      // Outside Zuva1 databases, an index prefix is replaced by that index's name; when several
      // indexes share the prefix, the last one wins.
      if (files_.Kind() != session::DatabaseKind::Zuva1) {
        // A tab named by its index prefix is shown by that index's name (the last such index).
        const std::string prefix = tab;
        for (const auto& index : files_.Indexes())
          if (index->Prefix() == prefix) tab = index->Name();
      }
      host_.PokazWZakladce(tab, c.arg2);
      return;
    }
    case LinkKind::Operation: {
      selectRow(key, n);
      if (once.broken()) return;
      if (!WykonajOperacje(files_, host_.State(), c.arg1, c.arg2)) return;
      // Clearing the cursor makes the tab read its rows again after the operation. If the key is
      // still found, only this tab moves to it; otherwise every tab is refreshed with the record's
      // display id.
      session::zuva_order* cursor = Cursor();
      if (cursor) cursor->Clear();
      if (cursor && cursor->Find(key))
        host_.ShowCurrentAt(key);
      else
        host_.OdswiezZakladki("", n.empty() ? std::string() : files_.RecordNumberToDisplay(n));
      return;
    }
    default:
      runRowCommand(files_, host_, once, c, command, key, n, /*indexTab=*/true);
  }
}

// Chosen by the cursor's index code. For 2 and 7 it is the first character of a server setting.
// For 4 it is the prefix's first letter, but only when First finds a "TZK"+letter entry. For 21 it
// is the whole prefix; every other code gives empty.
std::string master_serwer::authority_letter() {
  session::zuva_order* cursor = Cursor();
  if (!cursor) return {};
  auto firstOf = [](const std::string& text) { return text.empty() ? std::string() : text.substr(0, 1); };
  switch (cursor->IndexCode()) {
    case 2: return firstOf(files_.Client().ServerInfo("CFG_HELP_N"));
    case 7: return firstOf(files_.Client().ServerInfo("CFG_HELP_W"));
    case 4: {
      const std::string letter = firstOf(cursor->Prefix());
      if (letter.empty()) return {};
      return files_.First(8, 1, "TZK" + letter, 0) ? letter : std::string();
    }
    case 21: return cursor->Prefix();
    default: return {};
  }
}

void master_serwer::run_query() { queryReply = files_.Client().SendQuery(queryText); }

// ---- coll_serwer ----

coll_serwer::coll_serwer(session::zuva_files& files, session::LMcollection& collection, TabsHost& host)
    : files_(files), host_(host), collection_(&collection) {}

coll_serwer::~coll_serwer() = default;

bool coll_serwer::readable() { return !files_.Client().Broken(); }

void coll_serwer::sayUnreadable() { files_.Client().SayIfBroken(); }

// The collection reports 0 when it is empty, which becomes the empty key.
std::string coll_serwer::first() {
  const int id = collection_->First();
  return id ? std::to_string(id) : std::string();
}

std::string coll_serwer::last() {
  const int id = collection_->Last();
  return id ? std::to_string(id) : std::string();
}

std::string coll_serwer::next(const std::string& key) {
  const int id = keyId(key);
  // An invalid key, or the last id, yields the empty key and so ends the walk.
  const int n = id ? collection_->Next(id) : 0;
  return n ? std::to_string(n) : std::string();
}

std::string coll_serwer::prior(const std::string& key) {
  const int id = keyId(key);
  const int n = id ? collection_->Prev(id) : 0;
  return n ? std::to_string(n) : std::string();
}

std::optional<std::vector<std::string>> coll_serwer::rows(const std::string& key) {
  const int id = keyId(key);
  if (!id) return std::nullopt;
  std::vector<std::string> lines;
  // In Zuva1 the key itself is the record number, padded on the left to ten characters ("42"
  // becomes eight blanks and "42") and looked up with code 1. Other kinds map the id to a record
  // number and use code 21.
  const bool typed = files_.Kind() != session::DatabaseKind::Zuva1;
  std::string n = typed ? files_.IdToRecordNumber(id) : key;
  if (!typed && n.size() < 10) n.insert(0, 10 - n.size(), ' ');
  // With the files closed, or no entry found, the row holds only the mark line. Item 7 of the
  // entry is split into the row's lines.
  if (files_.Opened()) {
    session::ZuvaRecordPtr entry = files_.First(typed ? 21 : 1, 1, n, files_.PresentationFormat());
    if (entry) session::SplitLines(lines, entry->item(7));
  }
  lines.push_back(std::string(1, kEsc) + "B?||kolekcja.bmp");
  return lines;
}

std::string coll_serwer::recordNumber(const std::string& key) const {
  const int id = keyId(key);
  return id ? files_.IdToRecordNumber(id) : std::string();
}

void coll_serwer::action(const std::string& key, const std::string& command) {
  const LinkCommand c = ParseLinkCommand(command, LinkHost::LocalTab);
  // One box for a broken connection, the row's own look-ups and the refresh after it included.
  ErrorsOnce once(files_.Client());
  const std::string n = recordNumber(key);
  switch (c.kind) {
    case LinkKind::Select:
      // Unlike the index tab, the display id is trimmed on the left before it enters the history.
      if (!n.empty()) host_.PushIdentifier(session::TrimLeft(files_.RecordNumberToDisplay(n)));
      return;
    case LinkKind::CollectionInfo:
      platform::showPlainMessage("Kolekcja zawiera "_cp + std::to_string(collection_->Count()) + " rekordów"_cp);
      return;
    case LinkKind::Toggle: {
      const int id = keyId(key);
      if (!id) return;
      // The neighbour is taken before the removal, because next and prior need the id still in the
      // collection. The next record is preferred, then the prior one; the key is empty when the
      // record was the only one.
      std::string neighbour = next(key);
      if (neighbour.empty()) neighbour = prior(key);
      collection_->Remove(id);
      host_.ShowLocalAt(neighbour, false);
      host_.OdswiezPrzegladarki();
      session::ReportCollectionError(collection_);
      return;
    }
    case LinkKind::TabSwitch:
      host_.PokazWZakladce(c.arg1, c.arg2);
      return;
    case LinkKind::Operation: {
      if (!n.empty()) host_.UstawBiezacyRekord(key, n);
      if (once.broken()) return;
      if (!WykonajOperacje(files_, host_.State(), c.arg1, c.arg2)) return;
      // After the operation, a record still in the collection is shown in place; otherwise all
      // tabs are refreshed.
      const int id = keyId(key);
      if (id && collection_->Contains(id))
        host_.ShowCurrentAt(key);
      else
        host_.OdswiezZakladki("", n.empty() ? std::string() : files_.RecordNumberToDisplay(n));
      return;
    }
    default:
      runRowCommand(files_, host_, once, c, command, key, n, /*indexTab=*/false);
  }
}

std::string coll_serwer::locate(const std::string& displayId) {
  // Display id to record number to id. An id below 1, or one not in the collection, gives the
  // empty key.
  const int id = files_.RecordNumberToId(files_.DisplayToRecordNumber(displayId));
  return id >= 1 && collection_->Contains(id) ? std::to_string(id) : std::string();
}

// ---- parameters, reports and server programs ----

void WykonajRaport(RunState& run, session::zuva_files& files, const std::string& name, const std::string& values) {
  // Only reports with a parameter form qualify, and the first one with that name is taken.
  const session::zuva_report* report = nullptr;
  for (const auto& r : files.Reports()) {
    if (!r.noParameterForm && r.nam == name) {
      report = &r;
      break;
    }
  }
  if (!report) return;
  ProgramSettings& settings = run.Settings();
  std::string& memory = settings.reportParameters;
  // The remembered parameters are merged with the command's values before the form opens. A
  // non-empty form result replaces the memory, and an empty result ends the run.
  memory = PolaczParametry(memory, values);
  std::string failure;
  // The form is first written to a file, and when that fails the failure text is shown instead.
  const std::string formFile = ZapiszParametry(report->par, settings.workingFolder, &failure);
  if (formFile.empty()) {
    session::ShowError(failure);
    return;
  }
  std::string result;
  forms::TOknoParametrow::instance().run_file(report->nam, formFile, result, memory);
  if (result.empty()) return;
  memory = result;
  const std::string resultFile = PlikWynikowy(run, *report);
  if (resultFile.empty()) return;
  bool ok = false;
  {
    // The hourglass stays only for the duration of the server request, not for showing the result.
    platform::Hourglass hourglass;
    ok = session::LongReportWithParameters(files.Client(), report->id, result, resultFile);
  }
  if (ok) PokazWynikZestawienia(run, *report, resultFile);
  else ReportRequestFailed(files.Client());
}

bool WykonajOperacje(session::zuva_files& files, RunState& run, const std::string& name,
                     const std::string& values) {
  // Only programs with an empty opt qualify, matched by either nam or cal. The first match wins.
  const session::zuva_programm* program = nullptr;
  for (const auto& p : files.Programs()) {
    if (p.opt.empty() && (p.nam == name || p.cal == name)) {
      program = &p;
      break;
    }
  }
  if (!program) {
    session::ShowError("Operacja nie jest dostępna"_cp);
    return false;
  }
  // A broken connection is said once, and the dialog is not shown (again) on it.
  ErrorsOnce once(files.Client());
  const std::string start = files.Client().ProgramParameters(program->id);
  if (once.broken()) return false;
  // A non-empty start text without a bar is not a set of starting values.
  if (!start.empty() && start.find('|') == std::string::npos) {
    // Not starting values but the server's reason why not.
    session::ShowError(start);
    return false;
  }
  std::string parameters = start + values;
  forms::files_script_session scripts(files);
  // The server form is shown again after each server error. The loop ends on a successful run, on
  // the form's refusal, or on a broken connection.
  for (;;) {
    if (!forms::run_server_form(program->nam, TemporaryFolder(run.Settings().workingFolder), program->par, parameters,
                                program->act, scripts.WhileOpen(), run.HostCommands()))
      return false;
    const std::string error = session::LongRunServerProgram(files.Client(), program->id, parameters, "");
    if (error.empty()) return true;
    if (once.broken()) return false;
    session::ShowError(error);
  }
}

}  // namespace windows
