// The collection, global-deletion, modification and attachment entries of the main window against
// the test catalogue server: dialogs answered as a user would, requests read from the trace.
#include "windows/services/collections.h"
#include "windows/services/attachment_items.h"
#include "windows/services/global_modification.h"
#include "catalogue/kdz_logic.h"

#include <QApplication>
#include <QLabel>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <algorithm>
#include <string>
#include <vector>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/text_utils.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/application.h"
#include "windows/main/main_window.h"
#include "catalogue/queries.h"
#include "catalogue/link_commands.h"
#include "windows/tabs/tab_sources.h"
#include "catalogue/settings_loader.h"
#include "session/tcp_edytor.h"
#include "windows/tabs/tab_layer.h"
#include "catalogue/catalogue.h"
#include "windows/common/query_feedback.h"

using namespace windows;
using platform::literals::operator""_cp;
using startup_test::Folder;
using zuva_test::TestServer;

namespace {

// What a file dialog showed, and its answer: the name typed into its name field (accepted), or
// cancel when empty.
struct FileDialogSeen {
  // Filled when the dialog comes up and before it is answered, so a cancelled dialog is recorded
  // as well.
  QStringList filters;
  QString suffix;
  QString folder;
};
// Returns a guard that answers the next QFileDialog the code under test opens. The lambda copies
// typed and keeps only the seen pointer, so the FileDialogSeen must outlive the dialog. The tests
// hold the returned object in a block around the one action that opens the dialog.
std::unique_ptr<zuva_test::Answer<QFileDialog>> answerFile(const std::string& typed, FileDialogSeen* seen = nullptr) {
  return std::make_unique<zuva_test::Answer<QFileDialog>>([typed, seen](QFileDialog& d) {
    // Recorded before the answer, so a cancel still reports the filters, suffix and folder that
    // were offered.
    if (seen) *seen = {d.nameFilters(), d.defaultSuffix(), d.directory().absolutePath()};
    // An empty name stands for the user pressing cancel; reject() ends the dialog as rejected and
    // nothing is typed.
    if (typed.empty()) {
      d.reject();
      return;
    }
    // The name field is found by its object name. An ASSERT inside this void lambda returns only
    // from the lambda, so the test goes on with a recorded failure.
    auto* edit = d.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(edit, nullptr);
    edit->setText(QString::fromStdString(typed));
    // accept() is protected in QFileDialog. Calling it through the public QDialog base still
    // reaches the file dialog's override by virtual dispatch, and that override takes the typed
    // name as the selection.
    static_cast<QDialog&>(d).accept();
  });
}

// Finds an action by its exact visible text, compared after conversion from UTF-8. A missing entry
// is a non-fatal failure and gives nullptr, so callers must check before use.
QAction* entry(QMenu* menu, const std::string& utf8) {
  for (QAction* a : menu->actions())
    if (a->text() == QString::fromStdString(utf8)) return a;
  ADD_FAILURE() << "no entry " << utf8;
  return nullptr;
}
// Two-level lookup: the entry named sub must carry a submenu, and utf8 is then looked up in it. A
// plain action gives nullptr silently, while a missing one also records a failure.
QAction* entry(QMenu* menu, const std::string& sub, const std::string& utf8) {
  QAction* s = entry(menu, sub);
  return s && s->menu() ? entry(s->menu(), utf8) : nullptr;
}
// Texts of a menu's actions, in order. A null menu, such as a submenu findChild did not find,
// gives an empty list, so an absent submenu reads as an empty one.
std::vector<std::string> captions(QMenu* menu) {
  std::vector<std::string> out;
  if (menu)
    for (QAction* a : menu->actions()) out.push_back(a->text().toStdString());
  return out;
}

// Splits on '\n' only. A trailing newline adds no empty last line, and an empty text gives no
// lines: "a\n\nb\n" gives "a", "", "b".
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    out.push_back(text.substr(at, nl - at));
    // Steps past the newline. On the last line nl equals text.size(), so at goes beyond the size
    // and the loop ends.
    at = nl + 1;
  }
  return out;
}
// The trace lines (from `from` on) that begin with the prefix.
std::vector<std::string> requests(const std::string& trace, const std::string& prefix, std::size_t from = 0) {
  std::vector<std::string> out;
  // from is a byte offset into the trace, usually its size taken before an action, so only the
  // requests sent since then are seen. Clamping it to the size keeps substr from throwing.
  for (const std::string& l : lines(trace.substr(std::min(from, trace.size()))))
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}

// The default users plus one more, whose right is not enough for the administrator entries, as
// GlobalDeletionNeedsAnAdministrator checks.
const std::string kUsers = TestServer::defaultUsers() + "kat:kat:modyfikowanie:Katalogowanie\n";

class CollectionsTest : public ::testing::Test {
 protected:
  // Destroys the main window in TearDown, before any fixture member it uses (server, folders,
  // application, hooks) is destroyed.
  void TearDown() override {
    window.reset();
  }

  // Starts the program on a server with those switches, logged in for editing as user.
  void start(const std::vector<std::string>& args = {}, const std::string& user = "anna",
             const std::string& password = "Tajne-hasło1") {
    // Each test gets a fresh server, started with its own switches and the extended user list.
    server = std::make_unique<TestServer>(args, kUsers);
    ASSERT_TRUE(server->started());
    // The settings point the collection path at the working folder and the multimedia path at the
    // attachment folder. They also give a single catalogue on the test server's port, with the
    // user preset.
    startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                                "[KOLEKCJA]\nścieżka=.\\\n[MULTIMEDIA]\npath=" + files.path + "\n"
                                "[KATALOG1]\nnazwa=Katalog\nip=127.0.0.1\nport=" +
                                    std::to_string(server->port()) + "\nuser=" + user + "\n");
    folder.CopyBitmaps();
    window = StartZuvaTcp(app, {}, folder.path);
    ASSERT_NE(window->Session(), nullptr);
    ASSERT_TRUE(window->Session()->Opened());
    // The editing login takes the password in the program's single-byte codepage, so the UTF-8
    // literal is converted first. An empty result means success.
    ASSERT_EQ(app.CurrentCatalogue()->LoginForEditing(user, platform::utf8ToCp1250(password)), "");
    window->UstawDostep(kLoggedInTyped);
    // What the start left for the event loop (the tabs' first layout) is done before the test.
    QApplication::processEvents();
  }
  // Both accessors dereference without checks, so they are valid only after start() has succeeded.
  session::zuva_files& db() { return *window->Session(); }
  session::LMcollection& local() { return *window->LocalCollection(); }
  // Turns a display identifier such as "A3" into the record's id, by way of its record number.
  int idOf(const std::string& display) { return db().RecordNumberToId(db().DisplayToRecordNumber(display)); }
  // Each Add must succeed. A failed add ends fill with a fatal failure, but the calling test keeps
  // running.
  void fill(const std::vector<std::string>& ids) {
    for (const std::string& d : ids) ASSERT_TRUE(local().Add(idOf(d)));
  }
  // The records in the order of their ids, as the collection keeps them.
  std::vector<std::string> byId(std::vector<std::string> ids) {
    // Sorts by the records' ids, not by their text, so the expected order matches the order the
    // collection itself keeps.
    std::sort(ids.begin(), ids.end(), [this](const std::string& a, const std::string& b) { return idOf(a) < idOf(b); });
    return ids;
  }
  // The local collection as display identifiers, in the collection's own order.
  std::vector<std::string> held() {
    return CollectionDisplayIds(db(), local());
  }
  // Triggers a submenu entry of ZapytanieMenu synchronously, so any dialog it opens must already
  // have an answer armed.
  void run(const std::string& menu, const std::string& item) {
    QAction* a = entry(window->ZapytanieMenu, menu, item);
    ASSERT_NE(a, nullptr);
    a->trigger();
  }
  // The remote collection of a REKORD query over the ids.
  void remote(const std::string& ids) {
    // run_query gives the result set's number, which must be nonzero. That set is then shown in
    // the remote-collection tab.
    WindowQueryFeedback feedback;
    const std::int32_t n = run_query(feedback, *app.CurrentCatalogue(), "REKORD \"" + ids + "\"");
    ASSERT_NE(n, 0);
    window->Tabs().PokazKolekcjeZdalna(n);
  }
  // The server's log of the request lines it has read, as one text split by newlines.
  std::string trace() const { return server->trace(); }

  // plain holds the texts of plain messages and boxes the texts of message boxes, both converted
  // to UTF-8.
  std::vector<std::string> plain, boxes;
  std::vector<bool> busy;  // whether the hourglass was on as each box showed
  int answer = session::ID_YES;  // what the questions answer
  // Plain messages are captured here instead of being shown.
  platform::ScopedPlainMessageSink plainSink{[this](const std::string& t) { plain.push_back(platform::cp1250ToUtf8(t)); }};
  // Every message box is answered without being shown: yes/no questions get answer, anything else
  // gets OK. The cursor state is noted with each box, so a test can check that no box appeared
  // under the hourglass.
  session::ScopedMessageBoxHook boxHook{[this](session::MessageKind kind, const std::string& t) {
    boxes.push_back(platform::cp1250ToUtf8(t));
    busy.push_back(QApplication::overrideCursor() != nullptr);
    return kind == session::MessageKind::YesNo || kind == session::MessageKind::YesNoDefault ? answer : session::ID_OK;
  }};
  zuva_test::Watchdog watchdog{120, "a collections test"};
  std::unique_ptr<TestServer> server;
  Folder folder;
  startup_test::Folder files;  // the attachment folder
  Application app;
  // Created by start(); a test that never calls start leaves it null.
  std::unique_ptr<TForm1> window;
};

// ---- pieces ----

TEST(CollectionPieces, NamesSlotsAndAttachmentFiles) {
  Application app;  // the temporary folder is the working folder of its settings
  // SplitNames cuts at '|', trims the spaces and drops empty pieces, so a text of separators and
  // spaces gives an empty list.
  EXPECT_EQ(session::SplitNames(" a | b||c |"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(session::SplitNames(" | ").empty());
  // The first group of the kind that names any slot; other kinds and empty groups are passed by.
  const std::string d = "{x={nam=Autor}}{blob={id=B}{nam=skan}}{blob={id=A}}{blob={id=A}{nam=okładka}{nam= spis|indeks }}";
  // For 'A', the group {blob={id=A}} names no slot and is passed by. The next A group gives its
  // first name, then its second name split at '|' and trimmed into two more.
  EXPECT_EQ(SlotNamesOf(d, 'A'), (std::vector<std::string>{"okładka", "spis", "indeks"}));
  // The first B group gives the single name; the x group is not a blob group and is never looked
  // at.
  EXPECT_EQ(SlotNamesOf(d, 'B'), std::vector<std::string>{"skan"});
  EXPECT_TRUE(SlotNamesOf(d, 'C').empty());
  EXPECT_TRUE(SlotNamesOf("", 'A').empty());

  // The check ignores case and also accepts a bare "jpg", but a .jpeg name does not count.
  for (const auto& [name, jpeg] : std::vector<std::pair<std::string, bool>>{
           {"okładka.jpg", true}, {"SKAN.JPG", true}, {"a.Jpg", true}, {"jpg", true}, {"x.jpeg", false}, {"spis.txt", false}})
    EXPECT_EQ(IsJpegAttachment(name), jpeg) << name;
  // The server's name never leads the file out of the temporary folder.
  const std::string folder = TemporaryFolder(Settings().workingFolder);
  // Only the extension of the server's name survives; the file itself is always named tmp.
  EXPECT_EQ(AttachmentTempFile(Settings().workingFolder, "spis.txt"), folder + "tmp.txt");
  // "a/.." leaves no usable extension and falls back to .dat, and "x/../../e" keeps only "e".
  EXPECT_EQ(AttachmentTempFile(Settings().workingFolder, "a/.."), folder + "tmp.dat");
  EXPECT_EQ(AttachmentTempFile(Settings().workingFolder, "x/../../e"), folder + "tmp.e");

  // The first version string is refused while the later ones are accepted, so the check works as
  // an ordered cut-off on these dotted strings.
  EXPECT_FALSE(RemoteFilesAvailable("2003.03.20"));
  EXPECT_TRUE(RemoteFilesAvailable("2003.03.21"));
  EXPECT_TRUE(RemoteFilesAvailable("2010.01.01"));
}

TEST(CollectionPieces, ReadsLinesOfEitherEnding) {
  QTemporaryDir dir;
  const std::string f = dir.filePath("a.num").toStdString();
  std::vector<std::string> got;
  // Both CRLF and LF endings are read. An empty file gives no lines, a lone CRLF gives one empty
  // line, and empty lines in the middle are kept.
  for (const auto& [bytes, want] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"A1\r\nB2\r\n", {"A1", "B2"}}, {"A1\nB2", {"A1", "B2"}}, {"", {}}, {"\r\n", {""}}, {"A1\r\n\r\nB2\r\n", {"A1", "", "B2"}}}) {
    zuva_test::writeBytes(f, bytes);
    ASSERT_TRUE(ReadLines(f, got));
    EXPECT_EQ(got, want) << bytes;
  }
  // A missing file makes ReadLines return false.
  EXPECT_FALSE(ReadLines(dir.filePath("none.num").toStdString(), got));
  // Every identifier is followed by '|', the last one included.
  EXPECT_EQ(JoinIdentifiers({"A1", "B2"}), "A1|B2|");
}

TEST(CollectionPieces, TheRememberedProgramStartsAsBeginEnd) {
  // The remembered modification program starts as the two lines begin and end, and the
  // modification window shows that text when first opened.
  EXPECT_EQ(TKolekcje().program, (std::vector<std::string>{"begin", "end"}));
}

// ---- collections ----

TEST_F(CollectionsTest, SavesAndRestoresTheLocalCollection) {
  start();
  // Nothing to save: no dialog.
  run("Zachowaj kolekcję", "Lokalną");
  fill({"A3", "B2", "A1", "A12"});
  FileDialogSeen seen;
  {
    auto dialog = answerFile(folder.file("kolekcja"), &seen);  // typed without extension
    run("Zachowaj kolekcję", "Lokalną");
  }
  // The save dialog offered only .num files, added the suffix to the typed name and opened in the
  // collection folder from the settings.
  EXPECT_EQ(seen.filters, QStringList{"Pliki kolekcji (*.num)"});
  EXPECT_EQ(seen.suffix, "num");
  EXPECT_EQ(seen.folder.toStdString() + "/", folder.path);
  // The file holds one identifier per line in id order, each line ended by CRLF.
  const std::string saved = zuva_test::readBytes(folder.file("kolekcja.num"));
  std::string written;
  for (const std::string& id : byId({"A3", "B2", "A1", "A12"})) written += id + "\r\n";
  EXPECT_EQ(saved, written);

  // A line that does not convert is skipped, every other one restored and listed.
  zuva_test::writeBytes(folder.file("inna.num"), "A5\r\n???\r\n\r\nB1\r\nA0\r\n");
  {
    auto dialog = answerFile(folder.file("inna.num"));
    run("Odtwórz kolekcję", "Lokalną");
  }
  EXPECT_EQ(held(), byId({"A5", "B1"}));
  // Restoring switches the main window to the local collection's tab.
  EXPECT_EQ(window->PageControl1->tabText(window->PageControl1->currentIndex()), "Kolekcja lokalna");
  {
    auto dialog = answerFile(folder.file("kolekcja.num"));
    run("Odtwórz kolekcję", "Lokalną");
  }
  // The second restore replaces the collection, so A5 and B1 are gone and only the four saved
  // records remain.
  EXPECT_EQ(held(), byId({"A1", "A3", "A12", "B2"}));
  // Every restored record is listed in the tab.
  std::set<std::string> listed;
  // Cells are matched by their key, the record's id as text, so hidden cells and cells without a
  // key are left out.
  for (auto* cell : window->PageControl1->currentWidget()->findChildren<forms::LMklatka*>())
    if (cell->isVisible() && !cell->key().empty()) listed.insert(cell->key());
  std::set<std::string> wanted;
  for (const char* d : {"A1", "A3", "A12", "B2"}) wanted.insert(std::to_string(idOf(d)));
  EXPECT_EQ(listed, wanted);
  // None of these steps showed a message or a box, and the busy cursor was taken off again.
  EXPECT_TRUE(plain.empty() && boxes.empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A file that cannot be created or opened: the message, the collection untouched.
  {
    // A file in a subfolder that does not exist cannot be created.
    auto dialog = answerFile(folder.file("brak/kolekcja.num"));
    run("Zachowaj kolekcję", "Lokalną");
  }
  EXPECT_EQ(plain, std::vector<std::string>{"Błąd zapisu do pliku " + folder.file("brak/kolekcja.num")});
  // The failed save leaves all four records in the collection.
  EXPECT_EQ(held().size(), 4u);
}

TEST_F(CollectionsTest, ABigIdentifierListGoesInAndOutWhole) {
  start();
  std::string list;
  // Builds 40000 lines, each B plus a number. The copy saved afterwards must have exactly the same
  // byte count, so no line is lost or cut on the way in or out.
  for (int n = 1; n <= 40000; ++n) list += "B" + std::to_string(n) + "\r\n";
  zuva_test::writeBytes(folder.file("duza.num"), list);
  {
    auto dialog = answerFile(folder.file("duza.num"));
    run("Odtwórz kolekcję", "Lokalną");
  }
  EXPECT_EQ(local().Count(), 40000);
  {
    auto dialog = answerFile(folder.file("kopia.num"));
    run("Zachowaj kolekcję", "Lokalną");
  }
  EXPECT_EQ(zuva_test::readBytes(folder.file("kopia.num")).size(), list.size());
}

TEST_F(CollectionsTest, RestoresTheRemoteCollectionByItsQuery) {
  start();
  zuva_test::writeBytes(folder.file("pusta.num"), "");
  const std::size_t before = trace().size();
  {
    auto dialog = answerFile(folder.file("pusta.num"));
    run("Odtwórz kolekcję", "Zdalną");
  }
  // An empty file sends no REKORD query (request 15) at all and leaves no busy cursor behind.
  EXPECT_TRUE(requests(trace(), "15 ", before).empty());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  zuva_test::writeBytes(folder.file("zdalna.num"), "A2\r\nB1\r\n");
  {
    auto dialog = answerFile(folder.file("zdalna.num"));
    run("Odtwórz kolekcję", "Zdalną");
  }
  // The file's lines go joined by '|' into a single REKORD query.
  EXPECT_EQ(requests(trace(), "15 ", before), std::vector<std::string>{"15 REKORD \"A2|B1|\""});
  EXPECT_NE(db().RemoteCollection(), 0);
  ASSERT_FALSE(app.CurrentCatalogue()->History().lines.empty());
  // The newest history line names the file in place of a query text.
  EXPECT_EQ(app.CurrentCatalogue()->History().lines.back(), "1. \""_cp + folder.file("zdalna.num") + "\"");
  EXPECT_EQ(window->PageControl1->tabText(window->PageControl1->currentIndex()), "Kolekcja zdalna");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // A quote in the file stays inside the query's text.
  zuva_test::writeBytes(folder.file("cudzy.num"), "A1\" LUB DOWOLNY \"\r\n");
  {
    auto dialog = answerFile(folder.file("cudzy.num"));
    run("Odtwórz kolekcję", "Zdalną");
  }
  // The embedded quotes are escaped with backslashes, so the file's text cannot close the quoted
  // list and add query words of its own.
  EXPECT_EQ(requests(trace(), "15 ", before).back(), "15 REKORD \"A1\\\" LUB DOWOLNY \\\"|\"");
}

TEST_F(CollectionsTest, CopiesBetweenTheCollectionsAndSavesTheRemoteOne) {
  start();
  fill({"A1"});
  // Without a remote collection: the local one emptied, nothing sent.
  std::size_t before = trace().size();
  run("Skopiuj kolekcję", "Zdalną do lokalnej");
  EXPECT_TRUE(held().empty());
  // The copy empties the local collection even when there is no remote collection to copy from,
  // and sends nothing to the server.
  EXPECT_EQ(trace().substr(before), "");

  remote("A4|B3|A2|");
  // The server's report 0 over the result set is the saved file.
  before = trace().size();
  {
    auto dialog = answerFile(folder.file("zdalna"));
    run("Zachowaj kolekcję", "Zdalną");
  }
  // Saving the remote collection sends exactly one report request (100).
  EXPECT_EQ(requests(trace(), "100 ", before).size(), 1u);
  const std::string saved = zuva_test::readBytes(folder.file("zdalna.num"));
  // Only the presence of each identifier with its CRLF ending is checked, not their order.
  EXPECT_NE(saved.find("A4\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("B3\r\n"), std::string::npos) << saved;

  run("Skopiuj kolekcję", "Zdalną do lokalnej");
  EXPECT_EQ(held(), byId({"A2", "A4", "B3"}));
  // The copy leaves the file WRK.TMP in the working folder.
  EXPECT_TRUE(QFile::exists(QString::fromStdString(folder.file("WRK.TMP"))));

  local().Remove(idOf("A4"));
  before = trace().size();
  run("Skopiuj kolekcję", "Lokalną do zdalnej");
  // With A4 removed, the copy to the remote side sends the remaining two ids as one REKORD query,
  // in id order.
  EXPECT_EQ(requests(trace(), "15 ", before), std::vector<std::string>{"15 REKORD \"" + JoinIdentifiers(byId({"A2", "B3"})) + "\""});
  // The newest history line, after its number and a space, names the local collection instead of a
  // query.
  EXPECT_EQ(app.CurrentCatalogue()->History().lines.back().substr(app.CurrentCatalogue()->History().lines.back().find(' ') + 1), "Kolekcja lokalna");

  run("Skasuj kolekcję", "Lokalną");
  EXPECT_TRUE(held().empty());
  EXPECT_TRUE(plain.empty()) << testing::PrintToString(plain);
  // Only the queries' record counts were shown.
  EXPECT_EQ(boxes, (std::vector<std::string>{"Kolekcja zdalna zawiera 3 rekordów", "Kolekcja zdalna zawiera 2 rekordów"}));
}

TEST_F(CollectionsTest, OldServersRefuseTheRemoteFileOperationsOnly) {
  // This server reports the older version, for which the remote file operations are refused.
  start({"--wersja", "2003.03.20"});
  remote("A1|");
  fill({"B1"});
  const std::size_t before = trace().size();
  run("Zachowaj kolekcję", "Zdalną");  // no dialog
  run("Skopiuj kolekcję", "Zdalną do lokalnej");
  // Saving and copying from the remote collection both give the same refusal as a plain message.
  EXPECT_EQ(plain, std::vector<std::string>(2, "Niedostępne dla tej wersji serwera"));
  EXPECT_TRUE(held().empty());  // emptied first, as always
  // No report request went out for either refused operation.
  EXPECT_TRUE(requests(trace(), "100 ", before).empty());
  zuva_test::writeBytes(folder.file("z.num"), "A2\r\n");
  {
    auto dialog = answerFile(folder.file("z.num"));
    run("Odtwórz kolekcję", "Zdalną");
  }
  // Restoring the remote collection still works here, since it needs only a REKORD query.
  EXPECT_EQ(requests(trace(), "15 ", before), std::vector<std::string>{"15 REKORD \"A2|\""});
}

// ---- global deletion ----

TEST_F(CollectionsTest, GlobalDeletionAsksOnceAndKeepsWhatTheServerRefused) {
  start();
  fill({"B1", "B2", "A1", "B4", "B3"});
  // A second connection with its own editing client opens B4 for editing, so the deletion meets a
  // record held by another user.
  session::TZuvaClient other("127.0.0.1", server->port(), {}, zuva_test::serverWaits(2000, 10));
  TEdycja locker(other);
  std::string result;
  locker.login_with_right("ewa", "ewa-haslo", result);
  ASSERT_TRUE(locker.edit_request_open("B4"));

  const std::size_t before = trace().size();
  QAction* a = entry(window->OperacjaMenu, "Usuń globalnie", "Rekordy kolekcji lokalnej");
  ASSERT_NE(a, nullptr);
  a->trigger();
  // The first box is the single confirmation with the count. The rest are per-record errors,
  // sorted so the check does not rest on their order.
  ASSERT_GE(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], "Czy rzeczywiście chcesz usunąć 5 rekordów");
  std::vector<std::string> errors(boxes.begin() + 1, boxes.end());
  std::sort(errors.begin(), errors.end());
  EXPECT_EQ(errors, (std::vector<std::string>{"Rekord A1: Nie można usunąć rekordu, do którego należą egzemplarze",
                                              "Rekord B4: Rekord jest zablokowany przez innego użytkownika"}));
  EXPECT_EQ(busy, std::vector<bool>(3, false));  // each box with the normal cursor
  // A1 has copies and B4 is locked, so those two stay in the collection while the deleted records
  // leave it.
  EXPECT_EQ(held(), byId({"A1", "B4"}));
  const std::vector<std::string> sent = requests(trace(), "200 ", before);
  // From the first open of A1 onward, its O, D and X requests follow in this order for the refused
  // record.
  const std::vector<std::string> a1(std::find(sent.begin(), sent.end(), "200 O A1"), sent.end());
  ASSERT_GE(a1.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(a1.begin(), a1.begin() + 3),
            (std::vector<std::string>{"200 O A1", "200 D A1", "200 X A1"}));
  // Each deleted record's D request goes out exactly once.
  for (const char* gone : {"200 D B1", "200 D B2", "200 D B3"})
    EXPECT_EQ(std::count(sent.begin(), sent.end(), gone), 1) << gone;
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  // No lock of ours is left: the other connection opens what stayed.
  locker.edit_request_close("B4", platform::showPlainMessage);
  // Opening A1 from the other connection succeeds, so the refused deletion left no lock on it.
  ASSERT_TRUE(locker.edit_request_open("A1"));
  locker.edit_request_close("A1", platform::showPlainMessage);

  // "Nie": nothing sent.
  answer = session::ID_NO;
  const std::size_t again = trace().size();
  a->trigger();
  EXPECT_TRUE(requests(trace(), "200 ", again).empty());
}

TEST_F(CollectionsTest, GlobalDeletionNeedsAnAdministrator) {
  // Logs in as the extended user, whose right is not the administrator's.
  start({}, "kat", "kat");
  fill({"B1"});
  const std::size_t before = trace().size();
  // Both administrator entries refuse with the same box and send no editing request; the
  // collection is left as it was.
  entry(window->OperacjaMenu, "Usuń globalnie", "Rekordy kolekcji lokalnej")->trigger();
  entry(window->OperacjaMenu, "Program (administrator)", "Modyfikuj rekordy kolekcji lokalnej")->trigger();
  EXPECT_EQ(boxes, std::vector<std::string>(2, "Operacja dostępna jedynie dla administratora"));
  EXPECT_TRUE(requests(trace(), "200 ", before).empty());
  EXPECT_EQ(held(), std::vector<std::string>{"B1"});
}

TEST_F(CollectionsTest, ABrokenConnectionStopsTheGlobalDeletion) {
  // The walk's third editing request (the open of the second record) breaks mid-reply.
  start({"--close-mid-reply", "200#3"});
  fill({"B1", "B2", "B3", "B4"});
  entry(window->OperacjaMenu, "Usuń globalnie", "Rekordy kolekcji lokalnej")->trigger();
  // Runs any pending events so that whatever was posted after the break has happened before the
  // checks.
  QApplication::processEvents();
  // Only the confirmation and the connection's error text are shown, with no box for each of the
  // remaining records, because the walk stops.
  ASSERT_EQ(boxes.size(), 2u) << testing::PrintToString(boxes);
  EXPECT_EQ(boxes[0], "Czy rzeczywiście chcesz usunąć 4 rekordów");
  EXPECT_EQ(boxes[1], platform::cp1250ToUtf8(db().Client().ErrorText()));
  EXPECT_TRUE(db().Client().Broken());
  // B1 was deleted before the break, while B2, whose open broke, and the records after it stay.
  EXPECT_EQ(held(), byId({"B2", "B3", "B4"}));
  // Two opens were sent: B1's and the broken one for B2.
  EXPECT_EQ(requests(trace(), "200 O").size(), 2u);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// ---- global modification ----

TEST_F(CollectionsTest, TheModificationWindowRemembersItsTextAndRunsOnTheServer) {
  start();
  fill({"B1", "B2"});
  QAction* local = entry(window->OperacjaMenu, "Program (administrator)", "Modyfikuj rekordy kolekcji lokalnej");
  ASSERT_NE(local, nullptr);
  {
    // Answers the window as it opens: it checks the title, the target with its count and the
    // remembered text, then edits the text and cancels.
    zuva_test::Answer<TOknoGlobalne> w([](TOknoGlobalne& g) {
      EXPECT_EQ(g.windowTitle(), "Program globalnej modyfikacji");
      EXPECT_EQ(g.CelLabel->text(), "Rekordy kolekcji lokalnej, liczba rekordów: 2");
      EXPECT_EQ(g.Memo1->toPlainText(), "begin\nend");
      g.Memo1->setPlainText("begin\nzły wiersz\nend");
      g.RezygnacjaButton->click();
    });
    local->trigger();
  }
  // The text survives; a refusal keeps the window open with the server's text.
  bool stillOpen = false;
  {
    zuva_test::Answer<TOknoGlobalne> w([&](TOknoGlobalne& g) {
      EXPECT_EQ(g.Memo1->toPlainText(), "begin\nzły wiersz\nend");
      g.WykonajButton->click();
      stillOpen = g.isVisible();
      g.Memo1->setPlainText("begin\nUKD=999\nend\n");
      g.WykonajButton->click();
    });
    local->trigger();
  }
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(boxes, std::vector<std::string>{"Błąd w programie, wiersz 2"});
  // Each run sends the whole local collection as one L request, joined by '|'.
  EXPECT_EQ(requests(trace(), "200 L"), std::vector<std::string>(2, "200 L B1|B2|"));
  // The records changed on the server.
  session::TZuvaClient other("127.0.0.1", server->port(), {}, zuva_test::serverWaits(2000, 10));
  TEdycja check(other);
  std::string result;
  check.login_with_right("ewa", "ewa-haslo", result);
  for (const char* id : {"B1", "B2"}) {
    auto r = check.edit_request_open(id);
    ASSERT_TRUE(r) << id;
    EXPECT_EQ(r->GetValue("UKD"), "999") << id;
    check.edit_request_close(id, platform::showPlainMessage);
  }
  // The program is remembered line by line, and the trailing newline adds no extra empty line.
  EXPECT_EQ(App()->Kolekcje().program, (std::vector<std::string>{"begin", "UKD=999", "end"}));
}

// Each mode names what it will change before it runs: the remote collection by its result set.
TEST_F(CollectionsTest, TheModificationWindowNamesTheRemoteCollection) {
  start();
  WindowQueryFeedback feedback;
  const std::int32_t n = run_query(feedback, *app.CurrentCatalogue(), "REKORD \"B1|B2|\"");
  ASSERT_NE(n, 0);
  // The result set goes into the history under a name, which the window's target label then shows
  // after the set's number.
  add_to_history(*app.CurrentCatalogue(), "Moje", n);
  window->Tabs().PokazKolekcjeZdalna(n);
  std::string target;
  {
    zuva_test::Answer<TOknoGlobalne> w([&](TOknoGlobalne& g) {
      target = g.CelLabel->text().toStdString();
      g.RezygnacjaButton->click();
    });
    entry(window->OperacjaMenu, "Program (administrator)", "Modyfikuj rekordy kolekcji zdalnej")->trigger();
  }
  EXPECT_EQ(target, "Rekordy kolekcji zdalnej: " + std::to_string(n) + ". Moje");
}

TEST_F(CollectionsTest, TheModificationProgramGoesToAFileAndBack) {
  start();
  // The single record is taken from the text of the main window's combo box.
  window->ComboBox1->setEditText("B3");
  QAction* one = entry(window->OperacjaMenu, "Program (administrator)", "Modyfikuj wskazany rekord");
  ASSERT_NE(one, nullptr);
  FileDialogSeen saved, opened;
  {
    zuva_test::Answer<TOknoGlobalne> w([&](TOknoGlobalne& g) {
      EXPECT_EQ(g.CelLabel->text(), "Rekord B3");
      g.Memo1->setPlainText("begin\nTYTUL=Nowy tytuł\nUKD=1\nend");
      {
        auto dialog = answerFile(folder.file("program"), &saved);
        g.ZapiszButton->click();
      }
      // Overwriting the text makes the open step restore it from the file.
      g.Memo1->setPlainText("inny");
      {
        auto dialog = answerFile(folder.file("program.apr"), &opened);
        g.OtworzButton->click();
      }
      EXPECT_EQ(g.Memo1->toPlainText(), "begin\nTYTUL=Nowy tytuł\nUKD=1\nend");
      g.WykonajButton->click();
    });
    one->trigger();
  }
  EXPECT_EQ(saved.filters, QStringList{"Pliki programów (*.apr)"});
  EXPECT_EQ(saved.suffix, "apr");
  // The open dialog's filter caption differs from the save dialog's.
  EXPECT_EQ(opened.filters, QStringList{"Pliki programów [*.apr] (*.apr)"});
  // The file is written in the program's codepage, with CRLF after every line including the last.
  EXPECT_EQ(zuva_test::readBytes(folder.file("program.apr")), "begin\r\nTYTUL=Nowy tytu\xb3\r\nUKD=1\r\nend\r\n");
  EXPECT_EQ(requests(trace(), "200 L"), std::vector<std::string>{"200 L B3|"});
  EXPECT_TRUE(boxes.empty());
}

// ---- attachments ----

class AttachmentsTest : public CollectionsTest {
 protected:
  // Opens the attachment menu for the record.
  QMenu* menuFor(const std::string& id) {
    // The attachment menu is built for whichever record the combo box names.
    window->ComboBox1->setEditText(QString::fromStdString(id));
    window->BlobButton->click();
    QMenu* menu = window->BlobMenu;
    EXPECT_TRUE(menu->isVisible());
    return menu;
  }
  // Submenus are found by object name under the attachment menu. A missing one gives nullptr,
  // which captions reads as empty.
  QMenu* sub(const char* name) { return window->BlobMenu->findChild<QMenu*>(name); }
};

TEST_F(AttachmentsTest, SlotsComeFromTheDescriptorsOrTheServer) {
  start();
  window->ComboBox1->setEditText("");
  window->BlobButton->click();
  // With no record named, the attachment menu does not open.
  EXPECT_FALSE(window->BlobMenu->isVisible());

  QMenu* menu = menuFor("A1");
  EXPECT_EQ(captions(menu), (std::vector<std::string>{"Dodaj plik", "Usuń plik", "Pobierz plik"}));
  // A1's slots come from its descriptors, and one file of it is on the server.
  EXPECT_EQ(captions(sub("Dodajplik1")), (std::vector<std::string>{"okładka", "spis treści"}));
  EXPECT_EQ(captions(sub("Pobierzplik1")), std::vector<std::string>{"okladka.jpg"});
  menu->hide();
  menu = menuFor("B1");
  EXPECT_EQ(captions(sub("Dodajplik1")), std::vector<std::string>{"załącznik do rekordu"});
  // B1 has no files, so there is nothing to delete.
  EXPECT_TRUE(captions(sub("Usuplik1")).empty());
  menu->hide();
  // The server is asked only where the descriptors name no slot.
  EXPECT_EQ(requests(trace(), "220 F"), std::vector<std::string>{"220 F B1 "});
}

TEST_F(AttachmentsTest, WithoutSlotGroupsTheServerNamesTheSlots) {
  // With this switch the descriptors give no slot groups, so A1's slots are asked of the server as
  // well.
  start({"--no-blob-groups"});
  QMenu* menu = menuFor("A1");
  EXPECT_EQ(captions(sub("Dodajplik1")), (std::vector<std::string>{"okładka", "spis treści"}));
  EXPECT_EQ(requests(trace(), "220 F"), std::vector<std::string>{"220 F A1 "});
  menu->hide();
}

// The server's refusal comes in place of the list: it is shown once, never offered as a file.
// A fetch the server answers with -1 says so.
TEST_F(AttachmentsTest, ARefusalIsNoFileAndAFailedFetchSaysSo) {
  start();
  window->ComboBox1->setEditText("A999");
  window->BlobButton->click();
  EXPECT_FALSE(window->BlobMenu->isVisible());
  // For an unknown record the server's refusal is shown once as a box, the menu stays shut and no
  // delete request goes out.
  EXPECT_EQ(boxes, std::vector<std::string>{"Nie ma rekordu A999"});
  EXPECT_TRUE(requests(trace(), "220 D").empty());

  boxes.clear();
  QMenu* menu = menuFor("B2");
  EXPECT_TRUE(boxes.empty());
  menu->hide();
  // An action for a file the server does not have. Triggering it sends the fetch request (220 G)
  // and reports the failure.
  TBlobPokaz missing(App()->Kolekcje(), "B2", "brak.pdf", nullptr);
  missing.trigger();
  EXPECT_EQ(boxes, std::vector<std::string>{"Nie udało się pobrać pliku brak.pdf"});
  EXPECT_EQ(requests(trace(), "220 G"), std::vector<std::string>{"220 G B2 brak.pdf"});
}

TEST_F(AttachmentsTest, AFileIsUploadedListedFetchedAndDeleted) {
  start();
  std::string bytes;
  // char(i * 7) wraps around, so the 30000 bytes cover every byte value, and the upload and the
  // fetch must both carry raw binary intact.
  for (int i = 0; i < 30000; ++i) bytes += char(i * 7);
  zuva_test::writeBytes(files.file("dane.bin"), bytes);
  FileDialogSeen seen;
  QMenu* menu = menuFor("B2");
  {
    auto dialog = answerFile(files.file("dane.bin"), &seen);
    sub("Dodajplik1")->actions().at(0)->trigger();
  }
  EXPECT_EQ(seen.filters, QStringList{"Dowolny plik (*.*)"});
  EXPECT_EQ(seen.folder.toStdString() + "/", files.path);
  // The folder the file was picked from is remembered in the settings.
  EXPECT_EQ(Settings().attachmentFolder, files.path);
  menu->hide();

  menu = menuFor("B2");
  // The server lists the upload under its own name, plik1.bin, not dane.bin.
  ASSERT_EQ(captions(sub("Pobierzplik1")), std::vector<std::string>{"plik1.bin"});
  EXPECT_EQ(captions(sub("Usuplik1")), std::vector<std::string>{"plik1.bin"});
  sub("Pobierzplik1")->actions().at(0)->trigger();
  // The fetched file goes, byte for byte, to tmp with the file's extension in the working folder.
  EXPECT_EQ(zuva_test::readBytes(folder.file("tmp.bin")), bytes);

  // Answering no sends no delete and answering yes sends one; the same question was shown both
  // times.
  answer = session::ID_NO;
  sub("Usuplik1")->actions().at(0)->trigger();
  EXPECT_TRUE(requests(trace(), "220 D").empty());
  answer = session::ID_YES;
  sub("Usuplik1")->actions().at(0)->trigger();
  EXPECT_EQ(boxes, std::vector<std::string>(2, "Plik plik1.bin zostanie usunięty. Czy jesteś pewien?"));
  EXPECT_EQ(requests(trace(), "220 D"), std::vector<std::string>{"220 D B2 plik1.bin"});
  menu->hide();
  menu = menuFor("B2");
  EXPECT_TRUE(captions(sub("Pobierzplik1")).empty());
  menu->hide();

  // A slot of a kind-A record is replaced under its name; a lower-case "jpg" opens the viewer.
  zuva_test::writeBytes(files.file("okladka.jpg"), zuva_test::readBytes(zuva_test::fixture("cmyk_red.jpg")));
  menu = menuFor("A3");
  {
    auto dialog = answerFile(files.file("okladka.jpg"));
    sub("Dodajplik1")->actions().at(0)->trigger();
  }
  menu->hide();
  // The upload into a slot goes as an S request with the slot's name, not the local file's name.
  EXPECT_EQ(requests(trace(), "220 S"), std::vector<std::string>{"220 S A3 okładka"});
  menu = menuFor("A3");
  // The file is then listed under the slot's name plus .jpg.
  ASSERT_EQ(captions(sub("Pobierzplik1")), std::vector<std::string>{"okładka.jpg"});
  {
    // The fetched jpg opens the picture viewer, which is answered by closing it.
    zuva_test::Answer<forms::Tjpg_form> viewer([](forms::Tjpg_form& f) { f.reject(); });
    sub("Pobierzplik1")->actions().at(0)->trigger();
  }
  menu->hide();
  EXPECT_EQ(zuva_test::readBytes(folder.file("tmp.jpg")), zuva_test::readBytes(zuva_test::fixture("cmyk_red.jpg")));

  // Under a display server the menu is photographed open over the main window.
  if (const QByteArray shot = qgetenv("ZUVA_SHOT"); !shot.isEmpty()) {
    menu = menuFor("A1");
    // Opens the submenu beside the menu's right edge, then runs the event loop until it shows,
    // before the screen is grabbed.
    sub("Dodajplik1")->popup(menu->pos() + QPoint(menu->width(), 0));
    zuva_test::waitFor([&] { return sub("Dodajplik1")->isVisible(); });
    QApplication::processEvents();
    QScreen* screen = QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->grabWindow(0).save(QString::fromLocal8Bit(shot)));
    menu->hide();
  }
}

}  // namespace
