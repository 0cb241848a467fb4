// The links window against the test catalogue server: server-computed trees and the classic parent
// chain, the record view with its collection picture, collection marks, search, the link commands,
// its report and operation runners, the record operations of a logged-in user, and the window's
// widgets.
#include "windows/links/links_window.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <optional>
#include <algorithm>
#include <set>
#include <QApplication>
#include <QTreeWidgetItemIterator>
#include <QLabel>
#include <QScrollArea>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/dialog_answer.h"
#include "common/file_size_limit.h"
#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/demo_catalogue.h"
#include "common/test_support.h"
#include "forms/form_compiler.h"
#include "session/tcp_edytor.h"
#include "forms/form_fields.h"
#include "forms/param_dialog.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "windows/editing_session.h"
#include "windows/application.h"
#include "printer/report_preview_window.h"
#include "printer/tbl_report.h"
#include "windows/editor/record_ops.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Escape byte that opens each picture or link entry in the record view's text; the expected lines
// below are built from it, e.g. ESC + "Bkolekcja|A3||kolekcja.bmp".
const std::string ESC = "\x1b";
// A3 and A5 under A1, A4 under A3; B2 under B1.
const std::vector<std::string> kParents = {"--parents", "A3=A1,A4=A3,A5=A1,B2=B1"};
// The same shape for a classic server, whose records are plain numbers: 3 and 5 under 1, 4 under
// 3.
const std::vector<std::string> kClassicParents = {"--parents", "3=1,4=3,5=1"};

// Stands in for the main window. Each call it gets is written as a short text into calls, so a
// test can compare the exact order of what the links logic asked of the main window.
// LocalCollection hands out the fixture's collection, and IdzDoRekordu answers with found, so one
// test can try both outcomes of GoTo.
class FakeHost : public LinksMainHost {
 public:
  session::LMcollection* LocalCollection() override { return collection; }
  void ShowLocalAt(const std::string& key, bool select) override {
    calls.push_back("local at " + key + (select ? " selected" : ""));
  }
  void ActivateLocalTab() override { calls.push_back("local tab"); }
  void OdswiezPrzegladarki() override { calls.push_back("checks"); }
  void OdswiezZakladki(const std::string& o, const std::string& n) override { calls.push_back("refresh " + o + ">" + n); }
  bool IdzDoRekordu(const std::string& id) override {
    calls.push_back("go " + id);
    return found;
  }
  void PokazWZakladce(const std::string& caption, const std::string& key) override {
    calls.push_back("tab " + caption + "|" + key);
  }
  int LocalCellHeight() override { return 0; }
  // std::exchange returns the calls so far and leaves the list empty, so each check sees only what
  // happened since the previous take.
  std::vector<std::string> take() { return std::exchange(calls, {}); }

  session::LMcollection* collection = nullptr;
  bool found = false;
  std::vector<std::string> calls;
};

// The window's side as a test sees it: closings counted, the wait cursor's depth followed and the
// editor's windows asked for recorded; boxes and dialogs are the program's own, answered through
// their hooks.
class FakeView : public LinksWindowView {
 public:
  using LinksWindowView::LinksWindowView;
  void Close() override { ++*closed; }
  // depth goes up on each turn-on and down on each turn-off, so a balanced build ends at 0; waits
  // counts only the turn-ons.
  void Busy(bool on) override {
    depth += on ? 1 : -1;
    if (on) ++waits;
  }
  // Records form and identifier as one text, e.g. "A A3", so the order of the editor's requests
  // can be compared.
  void OpenRecord(const std::string& form, const std::string& identifier) override {
    opened.push_back(form + " " + identifier);
  }
  void ShowOpenRecords() override { opened.push_back("open records"); }
  // Records the command and reports that the service did not handle it.
  bool ReaderService(session::zuva_files&, const std::string& command) override {
    opened.push_back("reader " + command);
    return false;
  }
  int* closed = nullptr;
  int depth = 0;
  int waits = 0;
  std::vector<std::string> opened;
};

// The demo catalogue with a table report and a program with a parameter form.
std::string catalogueWithTableReport() {
  // Both are static, so the catalogue copy is changed once per test program and every later call
  // returns the same path. The change puts two reports at the front of the "reports" array: id 6
  // with a two-field parameter form in "par", and id 7 with no "par" at all.
  static const zuva_test::Catalogue copy;
  static bool made = false;
  if (!made) {
    copy.change("catalogue.json", [](std::string& text) {
      const std::string reports = "\"reports\": [";
      text.replace(text.find(reports), reports.size(),
                   reports + "{\"id\": 6, \"nam\": \"Tabela lat\", \"lan\": \"TABELA\", \"par\": \"BEGIN\\rFIELD 'od' ON 0, 0, 100\\rFIELD 'do' ON 0, 25, 100\\rEND\"},"
                             "{\"id\": 7, \"nam\": \"Bez formy\", \"lan\": \"TABELA\"},");
    });
    made = true;
  }
  return copy.path();
}

// Message boxes (answered with answer) and plain messages are recorded, and the texts of the
// parameter forms the real compiler is given.
struct Fixture : zuva_test::MessageCapture<> {
  // The server is started with "--kind" and the chosen kind, followed by any extra arguments such
  // as kParents. Members are built in declaration order, so dir and folder exist before server,
  // and app exists before view and logic, which take it. The body then connects files to the
  // server on loopback, points both folders in the settings at the temporary folder, and wires the
  // collection, host and closing counter into the logic and view.
  explicit Fixture(const std::string& kind, std::vector<std::string> extra = {})
      : server([&] {
          std::vector<std::string> args = {"--kind", kind};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {
    Settings().workingFolder = folder;
    Settings().programFolder = folder;
    files = std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true,
                                                  zuva_test::serverWaits());
    files->SetPresentationFormat(3);
    collection = session::LMcollection::Create(folder);
    host.collection = collection.get();
    logic.SetHost(&host);
    logic.SetWorkingFolder(folder);
    view.closed = &closed;
  }
  // rn turns a shown number such as "A4" into the server's record number. id turns that record
  // number into the internal number the collection keys on.
  std::string rn(const std::string& display) const { return files->DisplayToRecordNumber(display); }
  int id(const std::string& display) const { return files->RecordNumberToId(rn(display)); }
  // The tree as "depth caption" lines, the selected node marked with "*".
  std::vector<std::string> tree() const {
    // Depth is the number of parent pointers above a node. For example, A4 under A3 under A1
    // becomes "..A4", and " *" follows when it is the selected node.
    std::vector<std::string> out;
    for (LinkNode* n : logic.Nodes()) {
      int depth = 0;
      for (LinkNode* p = n->parent; p; p = p->parent) ++depth;
      out.push_back(std::string(depth, '.') + files->RecordNumberToDisplay(n->recordNumber) +
                    (n->picture == kPictureInCollection ? " +" : "") + (n == logic.Selected() ? " *" : ""));
    }
    return out;
  }
  LinkNode* node(const std::string& display) const {
    // Linear search by record number over every node; returns nullptr when the record is not in
    // the tree.
    for (LinkNode* n : logic.Nodes())
      if (n->recordNumber == rn(display)) return n;
    return nullptr;
  }

  std::vector<std::string> compiled;
  // Keeps the bytes of every form file handed to the compiler, then compiles it with the real
  // compiler. Tests use compiled to see whether a form was compiled, and with what text.
  forms::ScopedFormCompiler compiler{[this](const std::string& file, const forms::ScriptMessageHook& hook) {
    compiled.push_back(zuva_test::readBytes(file));
    return forms::compile_form(file, hook);
  }};
  QTemporaryDir dir;
  std::string folder = dir.path().toStdString() + "/";
  TestServer server;
  Application app;
  std::unique_ptr<session::zuva_files> files;
  std::unique_ptr<session::LMcollection> collection;
  FakeHost host;
  FakeView view{app.State()};
  LinksLogic logic{view, app};
  int closed = 0;
};

}  // namespace

// ---- texts ----

TEST(LinksTexts, TheServersTreeTextIsReadByDepthUntilALineDoesNotFit) {
  struct Case {
    std::string text;
    // The parent is the index, in the parsed result, of the line this one hangs under; -1 marks a
    // top line. In the first case A3's parent is 1 (A2) and A4's is 0 (A1).
    std::vector<std::string> expected;  // depth, identifier, caption, parent
  };
  const std::vector<Case> cases = {
      {"|A1|Top\r |A2|Child\r  |A3|Grandchild\r |A4|Second\r|A5|Another root",
       {"1 A1 Top -1", "2 A2 Child 0", "3 A3 Grandchild 1", "2 A4 Second 0", "1 A5 Another root -1"}},
      {"|A1|Top\r\n |A2|Child\r\n", {"1 A1 Top -1", "2 A2 Child 0"}},
      // A line two levels deeper, one without "|" and a first line that is not at the top stop it.
      {"|A1|Top\r   |A2|Too deep\r |A3|Never", {"1 A1 Top -1"}},
      {"|A1|Top\rno bar\r|A2|Never", {"1 A1 Top -1"}},
      {" |A1|Not at the top", {}},
      {"|A1|Caption | with bars", {"1 A1 Caption | with bars -1"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> got;
    // ParseTreeText yields pairs of the parsed line and its parent index.
    for (const auto& [line, parent] : ParseTreeText(c.text))
      got.push_back(std::to_string(line.depth) + " " + line.identifier + " " + line.caption + " " +
                    std::to_string(parent));
    EXPECT_EQ(got, c.expected) << c.text;
  }
}

TEST(LinksTexts, ReportAndOperationPicturesBecomeMenuEntries) {
  // Five ESC entries follow the title. The "L" link and the "JPG" picture entries are dropped,
  // which leaves three entries: one report and two operations. The last entry has no terminator
  // and still becomes an entry, with its whole rest as the caption.
  const std::string text = "Tytuł\r"_cp + ESC + "BRAPORT  Tabela lat |od|1990|||raport.bmp" + "\x1a" + ESC +
                           "IOPERACJA Przelicz|rok|2024|||op.bmp\r" + ESC + "LRAPORT Link||tekst\x1a" + ESC +
                           "BJPG x||okladka.bmp" + ESC + "BOPERACJA Bez końca"_cp;
  const std::vector<LinksPopupEntry> entries = PopupEntriesOf(text);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].caption, "Zestawienie \"Tabela lat\"");
  // The action ends at the first "||", which here takes the last value's "|" with it.
  EXPECT_EQ(entries[0].command, "RAPORT  Tabela lat |od|1990");
  EXPECT_EQ(entries[1].caption, "Operacja \"Przelicz\"");
  EXPECT_EQ(entries[1].command, "OPERACJA Przelicz|rok|2024");
  EXPECT_EQ(entries[2].caption, "Operacja \"Bez końca\""_cp);
}

TEST(LinksTexts, AccessStates) {
  // The second argument is true for the two states without a login and false for the logged-in
  // states, as these expectations were written.
  const LinksAccessView off = LinksAccessOf(kSearchOnly, true);
  EXPECT_FALSE(off.toolPanel || off.structureVisible || off.recordVisible || off.operationAllowed);
  const LinksAccessView out = LinksAccessOf(kLoggedOut, true);
  EXPECT_TRUE(out.toolPanel && out.structureVisible && out.recordVisible);
  EXPECT_FALSE(out.buttonsEnabled || out.structureEnabled || out.recordEnabled || out.operationAllowed);
  for (Dostep state : {kLoggedInTyped, kLoggedInClassic}) {
    const LinksAccessView in = LinksAccessOf(state, false);
    EXPECT_TRUE(in.buttonsEnabled && in.structureEnabled && in.recordEnabled && in.operationAllowed &&
                in.rebuildSorts);
    EXPECT_FALSE(in.structureVisible);  // letter-typed servers have no "&Struktura"
  }
}

// ---- trees ----

TEST(LinksTree, TheServersTreeOfALinkKindShowsTheWholeFamilySelectingTheRecord) {
  // A5 is put in the local collection before the tree is built, so its node is expected to carry
  // the collection picture (" +").
  Fixture fx("ZUVA3", kParents);
  fx.collection->Add(fx.id("A5"));
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  EXPECT_EQ(fx.logic.Caption(), "Struktura");
  EXPECT_EQ(fx.tree(), (std::vector<std::string>{"A1", ".A3", "..A4 *", ".A5 +"}));
  EXPECT_EQ(fx.node("A3")->caption, "Ogniem i mieczem");
  // The root is the top of A4's family, not the requested record itself.
  EXPECT_EQ(fx.logic.RootRecord(), fx.rn("A1"));
  EXPECT_EQ(fx.logic.IdentifierField(), "A4");
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A4"));
  EXPECT_EQ(fx.logic.Lines(), (std::vector<std::string>{"Potop / Sienkiewicz, Henryk"}));
  EXPECT_TRUE(fx.boxes.empty());
  // The building showed the window's wait cursor and took it down again.
  EXPECT_GT(fx.view.waits, 0);
  EXPECT_EQ(fx.view.depth, 0);
}

TEST(LinksTree, ALetterTypedServerWithoutTheKindsFormatSaysSoAndShowsNothing) {
  Fixture fx("ZUVA3");
  // Without "--parents" the server gives no tree for this kind; a plain message is expected and no
  // box.
  EXPECT_FALSE(fx.logic.ShowLinks(*fx.files, fx.rn("A1"), "brak"));
  EXPECT_EQ(fx.plain, (std::vector<std::string>{"Niedostępne dla tej wersji serwera"_cp}));
  EXPECT_TRUE(fx.logic.Nodes().empty());
}

TEST(LinksTree, ARecordTheServerDoesNotKnowIsAnInconsistency) {
  Fixture fx("ZUVA3");
  // "A999" is passed as it is, not through rn, so the server gets a record number it does not
  // know.
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, "A999", "struktura"));
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Wykryto niespójność bazy"_cp}));
  EXPECT_TRUE(fx.logic.Nodes().empty());
  EXPECT_EQ(fx.logic.RootRecord(), "");
}

TEST(LinksTree, AClassicServerWalksUpTheParentFieldAndDownTheSubordinates) {
  Fixture fx("ZUVA1", kClassicParents);
  // The tree format is set before ShowLinks on the classic server.
  fx.logic.SetTreeFormat(3);
  fx.collection->Add(fx.id("4"));
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("4"), "powiazania"));
  EXPECT_EQ(fx.logic.Caption(), "Schemat powiązań (rekord 4)"_cp);
  EXPECT_EQ(fx.tree(), (std::vector<std::string>{"1", ".3", "..4 + *", ".5"}));
  EXPECT_EQ(fx.node("3")->caption, "Ogniem i mieczem / Sienkiewicz, Henryk");
  // The classic record number is the shown number right-aligned in ten characters: nine spaces and
  // "1".
  EXPECT_EQ(fx.logic.RootRecord(), "         1");
  // The record view of a record in the local collection ends with its picture.
  EXPECT_EQ(fx.logic.Lines().back(), ESC + "Bkolekcja|         4||kolekcja.bmp");

  // A record whose parent field holds "         0" is the top of its own tree.
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("7"), "powiazania"));
  EXPECT_EQ(fx.tree(), (std::vector<std::string>{"7 *"}));
  EXPECT_TRUE(fx.boxes.empty());
}

TEST(LinksTree, AParentChainThatComesBackOnItselfStopsWithTheInconsistency) {
  // 1's parent is 2 and 2's parent is 1, so walking up from 1 comes back to 1.
  Fixture fx("ZUVA1", {"--parents", "1=2,2=1"});
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("1"), "powiazania"));
  EXPECT_EQ(fx.boxes, (std::vector<std::string>{"Wykryto niespójność bazy"_cp}));
  EXPECT_TRUE(fx.logic.Nodes().empty());
}

TEST(LinksTree, RefreshRebuildsFromTheRootAndSelectsTheChangedRecord) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  // RefreshLinks takes a shown number; the rebuild starts from the root A1 and ends with A5
  // selected and in the identifier field.
  fx.logic.RefreshLinks("A5");
  EXPECT_EQ(fx.tree(), (std::vector<std::string>{"A1", ".A3", "..A4", ".A5 *"}));
  EXPECT_EQ(fx.logic.IdentifierField(), "A5");
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A5"));

  // Not showing: nothing happens.
  struct Hidden : LinksWindowView {
    using LinksWindowView::LinksWindowView;
    bool Visible() const override { return false; }
    bool ReaderService(session::zuva_files&, const std::string&) override { return false; }
    void OpenRecord(const std::string&, const std::string&) override {}
    void ShowOpenRecords() override {}
  } hidden{fx.app.State()};
  // From here the logic reports to a view that says it is not visible; hidden lives until the end
  // of the test, after its last use.
  fx.logic.SetView(hidden);
  fx.logic.RefreshLinks("A3");
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A5"));
}

// ---- tree actions ----

TEST(LinksActions, DoubleClicksPutTheRecordIntoTheCollectionAndTakeItOut) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A3"), "struktura"));
  LinkNode* a3 = fx.node("A3");
  // The host's "local at" call carries the collection's internal number as decimal text.
  const std::string key = std::to_string(fx.id("A3"));

  fx.logic.DoubleClick(a3);
  EXPECT_TRUE(fx.collection->Contains(fx.id("A3")));
  EXPECT_EQ(a3->picture, kPictureInCollection);
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local at " + key, "checks"}));
  EXPECT_EQ(fx.logic.Lines().back(), ESC + "Bkolekcja|A3||kolekcja.bmp");

  fx.logic.DoubleClick(a3);
  EXPECT_FALSE(fx.collection->Contains(fx.id("A3")));
  EXPECT_EQ(a3->picture, kPictureOutside);
  // On removal the host is told to show an empty key, and the collection picture line leaves the
  // record view.
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"local at ", "checks"}));
  EXPECT_EQ(fx.logic.Lines(), (std::vector<std::string>{"Ogniem i mieczem / Sienkiewicz, Henryk"}));
}

TEST(LinksActions, ClickAndSearchMoveTheSelectionAndTheView) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  // Clicking fills the identifier field and fetches the clicked record's view lines.
  fx.logic.Click(fx.node("A1"));
  EXPECT_EQ(fx.logic.IdentifierField(), "A1");
  EXPECT_EQ(fx.logic.Lines().front(), "Pan Tadeusz, czyli Ostatni zajazd na Litwie / Mickiewicz, Adam");

  // Upper case against any case, starting after the selected node and wrapping round.
  fx.logic.Search("lalka");
  EXPECT_EQ(fx.tree().back(), ".A5 *");
  EXPECT_EQ(fx.logic.IdentifierField(), "A5");
  fx.logic.Search("PAN");
  EXPECT_EQ(fx.tree().front(), "A1 *");
  fx.logic.Search("nic takiego");
  EXPECT_EQ(fx.tree().front(), "A1 *");
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A1"));
}

TEST(LinksActions, GoToClosesTheWindowOnlyWhenTheMainWindowFoundTheRecord) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  // Host.found is still false, so the host cannot find the record and the window stays open.
  fx.logic.GoTo();
  EXPECT_EQ(fx.closed, 0);
  fx.host.found = true;
  fx.logic.GoTo();
  EXPECT_EQ(fx.closed, 1);
  // Both attempts pass the identifier field's text, not the record number.
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"go A4", "go A4"}));
}

TEST(LinksActions, TheEditorsWindowsAreAskedOfTheWindow) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  fx.logic.Click(fx.node("A3"));
  // Opens with form "A" and the identifier of the clicked node.
  fx.logic.OpenRecord();
  fx.logic.ShowOpenRecords();
  // IdentifierField returns a reference, so clearing it empties the field that OpenRecord reads.
  fx.logic.IdentifierField().clear();
  fx.logic.OpenRecord();  // no identifier: nothing to open
  EXPECT_EQ(fx.view.opened, (std::vector<std::string>{"A A3", "open records"}));
}

TEST(LinksActions, TheRightButtonShowsTheSelectedRecordAndLeavesTextLinksOutOfTheMenu) {
  Fixture fx("ZUVA3", kParents);
  // Format 2 is set before the tree is built, so the record view is fetched in that format.
  fx.files->SetPresentationFormat(2);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  fx.logic.Select(fx.node("A3"));
  // The full format names its report and operation as links ("L"), which the menu leaves alone.
  EXPECT_TRUE(fx.logic.RightButton().empty());
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A3"));
  EXPECT_EQ(fx.logic.IdentifierField(), "A3");
}

// ---- link commands ----

TEST(LinksCommands, TabSwitchesCloseTheWindowAndMoveTheMainWindow) {
  Fixture fx("ZUVA3", kParents);
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A3"), "struktura"));
  // "A" is shown to the host as the caption "Autor", and a title command keeps its caption.
  fx.logic.link_action("A|Sienkiewicz");
  fx.logic.link_action("Tytuł|Potop"_cp);
  // The collection picture: the record in the local tab when the collection holds it.
  fx.collection->Add(fx.id("A3"));
  fx.logic.link_action("kolekcja|A3");
  // Four commands give three closings, and "nic" adds no host call.
  fx.logic.link_action("nic");
  EXPECT_EQ(fx.closed, 3);
  const std::string key = std::to_string(fx.id("A3"));
  EXPECT_EQ(fx.host.take(), (std::vector<std::string>{"tab Autor|Sienkiewicz", "tab Tytuł|Potop"_cp, "local tab",
                                                      "local at " + key + " selected"}));
}

TEST(LinksCommands, PicturesGoToTheCurrentFolderAndAttachmentsOfTheRecordToTheWorkingFolder) {
  Fixture fx("ZUVA3", kParents);
  // The current folder is moved to a fresh subfolder and put back at the end.
  const QString previous = QDir::currentPath();
  QDir().mkpath(fx.dir.filePath("biezacy"));
  QDir::setCurrent(fx.dir.filePath("biezacy"));
  std::vector<QString> titles;
  zuva_test::DialogAnswer viewer;
  // Every picture viewer that opens has its title kept and is dismissed at once, so each shown
  // picture counts once in titles.
  viewer.every<forms::Tjpg_form>([&](forms::Tjpg_form& form) {
    titles.push_back(form.windowTitle());
    form.reject();
  });
  // The server's demo files, used to compare the fetched bytes.
  const std::string demo = std::string(ZUVA_SOURCE_DIR) + "/tests/server/demo/";

  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A5"), "struktura"));
  // Fetches the picture into tmp.jpg in the working folder.
  fx.logic.link_action("JPG okladka1");
  EXPECT_EQ(zuva_test::readBytes(fx.folder + "tmp.jpg"), zuva_test::readBytes(demo + "pictures/okladka1.jpg"));
  // The attachment of the record in view; "JPG" in any case is a picture here.
  fx.logic.link_action("BLOBskan.JPG");
  // The attachment is stored on the server as the record's number, a dash and the name; the local
  // copy keeps the name's extension case, so it becomes "tmp.JPG".
  EXPECT_EQ(zuva_test::readBytes(fx.folder + "tmp.JPG"), zuva_test::readBytes(demo + "attachments/A5-skan.JPG"));
  EXPECT_EQ(titles.size(), 2u);
  QDir::setCurrent(previous);
}

TEST(LinksCommands, TheReportRunsOverTheWindowsOwnRememberedValues) {
  Fixture fx("ZUVA3", {"--catalogue", catalogueWithTableReport()});
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A1"), "struktura"));
  // A value the main window remembers; the window's own run must neither use it nor overwrite it.
  Settings().reportParameters = "od|1|";
  // Presses execute on the parameter dialog without editing it, so the values from the link pass
  // through as they are.
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<forms::TOknoParametrow*>(w);
    ASSERT_NE(d, nullptr);
    d->executeButton()->click();
  });
  fx.logic.link_action("RAPORT Tabela lat|do|1985|od|1984|");
  EXPECT_EQ(fx.logic.ReportValues(), "do|1985|od|1984|");  // the dialog's result
  EXPECT_EQ(Settings().reportParameters, "od|1|");  // the main window's memory stays
  // report=6 is the id of "Tabela lat" from catalogueWithTableReport; exactly one run is asked of
  // the server.
  EXPECT_EQ(zuva_test::countLines(fx.server.trace(), "100 3 report=6"), 1);
  // The result is a report file, shown in the preview under the report's name.
  EXPECT_EQ(zuva_test::readBytes(fx.folder + "raport.tmp").substr(0, 13), "[REPORT 1000 ");
  printer::TForm2& preview = fx.app.ReportPreview();
  EXPECT_TRUE(preview.isVisible());
  EXPECT_EQ(preview.windowTitle().toStdString(), "Tabela lat");
  const auto* table = dynamic_cast<const printer::tbl_report*>(preview.Logic().Report());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->Data().size(), 10u);  // the records of 1984 and 1985, the series "Trylogia" among them
  EXPECT_EQ(table->Data().front().rfind("&autor=", 0), 0u);
  preview.close();
  // Closing the preview releases its report.
  EXPECT_EQ(preview.Logic().Report(), nullptr);
  EXPECT_EQ(fx.compiled,
            (std::vector<std::string>{"BEGIN\r\nFIELD 'od' ON 0, 0, 100\r\nFIELD 'do' ON 0, 25, 100\r\nEND\r\n"}));

  // A report without a parameter form, or of another kind, does nothing.
  fx.logic.link_action("RAPORT Bez formy|od|1|");
  // "Bez formy" is report 7 with no "par"; the second name is not among the added reports. Neither
  // compiles a form or changes the remembered values.
  fx.logic.link_action("RAPORT Wydawnictwa z lat|od|1|");
  EXPECT_EQ(fx.compiled.size(), 1u);
  EXPECT_EQ(fx.logic.ReportValues(), "do|1985|od|1984|");
}

// A parameter form that cannot be written (a full disk) ends the report with a message: the form
// of an earlier report left in params.tmp is not run and nothing is asked of the server.
TEST(LinksCommands, AReportWhoseFormCannotBeWrittenStopsWithAMessage) {
  Fixture fx("ZUVA3", {"--catalogue", catalogueWithTableReport()});
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A1"), "struktura"));
  const std::string earlier = "BEGIN\r\nFIELD 'inne' ON 0, 0, 100\r\nEND\r\n";
  // A form from an earlier run is left in the file that will be written.
  zuva_test::writeBytes(fx.folder + "params.tmp", earlier);
  int shown = 0;
  zuva_test::DialogAnswer dialogs;
  // Counts and rejects any parameter dialog, so a dialog shown by mistake is seen and the test
  // does not hang.
  dialogs.every<forms::TOknoParametrow>([&](forms::TOknoParametrow& d) {
    ++shown;
    d.reject();
  });
  {
    // The file size limit holds only inside this block, so the checks below run with writing
    // allowed again; set() must succeed for the test to mean anything.
    const zuva_test::ScopedFileSizeLimit full(8);
    ASSERT_TRUE(full.set());
    fx.logic.link_action("RAPORT Tabela lat|do|1985|od|1984|");
  }
  ASSERT_EQ(fx.boxes.size(), 1u);
  // The message starts with the quoted full path of params.tmp; the system's reason follows it.
  EXPECT_EQ(fx.boxes[0].rfind("Błąd zapisu pliku \""_cp + fx.folder + "params.tmp\": ", 0), 0u) << fx.boxes[0];
  EXPECT_EQ(shown, 0);
  EXPECT_TRUE(fx.compiled.empty());
  EXPECT_EQ(zuva_test::readBytes(fx.folder + "params.tmp"), earlier);
  // No request beginning "100 3" reached the server.
  EXPECT_EQ(zuva_test::countLines(fx.server.trace(), "100 3"), 0);
}

TEST(LinksCommands, TheOperationRunsTheProgramAndRefreshesTheTree) {
  Fixture fx("ZUVA3", kParents);
  // The program's folder is not writable as a rule: the form goes to the working folder.
  QTemporaryDir programFolder;
  // The program folder becomes a second empty temporary folder, so any file written there would
  // show.
  Settings().programFolder = programFolder.path().toStdString() + "/";
  ASSERT_TRUE(fx.logic.ShowLinks(*fx.files, fx.rn("A4"), "struktura"));
  // The program changes a record: only a cataloguer may run it.
  session::TEdycja edycja(fx.files->Client());
  std::string login;
  edycja.login_with_right("anna", "Tajne-hasło1"_cp, login);
  zuva_test::whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<forms::TOknoParametrow*>(w);
    ASSERT_NE(d, nullptr);
    // The dialog's NADRZEDNY field is set to A5, so the program hangs A4 under A5, as the tree
    // check below shows.
    d->findChild<QLineEdit*>("NADRZEDNY")->setText("A5");
    d->executeButton()->click();
  });
  fx.logic.menu_action("OPERACJA Powiąż z rekordem nadrzędnym|REKORD|A4|"_cp);
  EXPECT_TRUE(fx.boxes.empty());
  // One WIAZANIE call reached the server.
  EXPECT_EQ(zuva_test::countLines(fx.server.trace(), "201 X WIAZANIE"), 1);
  EXPECT_EQ(fx.tree(), (std::vector<std::string>{"A1", ".A3", ".A5", "..A4 *"}));
  EXPECT_EQ(fx.logic.CurrentRecord(), fx.rn("A4"));
  // The program's form went to the working folder, and the program folder stayed empty.
  EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(fx.folder + "epr.tmp")));
  EXPECT_TRUE(QDir(programFolder.path()).isEmpty());

  // A program the server offers only with target letters is not run from here, without a word.
  fx.logic.menu_action("OPERACJA Przelicz egzemplarze|");
  fx.logic.menu_action("JPG x");  // the menu runs reports and operations only
  EXPECT_TRUE(fx.boxes.empty());
  EXPECT_TRUE(fx.plain.empty());
}

// ---- record operations of a logged-in user ----

namespace {

// The same wiring as Fixture, on top of EditingSession, which supplies db, app, server, workFolder
// and the captured boxes, answers and record changes. host, view and logic are built with the
// fixture, before SetUp, and are connected to the session in SetUp.
class LinksEditing : public zuva_test::EditingSession {
 protected:
  explicit LinksEditing(std::vector<std::string> args = kParents) : EditingSession(std::move(args)) {}
  void SetUp() override {
    EditingSession::SetUp();
    Settings().workingFolder = workFolder;
    db->SetPresentationFormat(3);
    collection = session::LMcollection::Create(workFolder);
    host.collection = collection.get();
    logic.SetHost(&host);
    logic.SetWorkingFolder(workFolder);
    view.closed = &closed;
  }
  void TearDown() override {
    // The collection is released first, before the base session is torn down.
    collection.reset();
    EditingSession::TearDown();
  }
  std::string rn(const std::string& display) const { return db->DisplayToRecordNumber(display); }
  LinkNode* node(const std::string& display) const {
    for (LinkNode* n : logic.Nodes())
      if (n->recordNumber == rn(display)) return n;
    return nullptr;
  }
  std::vector<std::string> tree() const {
    std::vector<std::string> out;
    for (LinkNode* n : logic.Nodes()) {
      int depth = 0;
      for (LinkNode* p = n->parent; p; p = p->parent) ++depth;
      // The same depth drawing as Fixture::tree, without the collection and selection marks.
      out.push_back(std::string(depth, '.') + db->RecordNumberToDisplay(n->recordNumber));
    }
    return out;
  }

  std::unique_ptr<session::LMcollection> collection;
  FakeHost host;
  FakeView view{app.State()};
  LinksLogic logic{view, app};
  int closed = 0;
};

class ClassicLinksEditing : public LinksEditing {
 protected:
  // A classic server with the numeric parent chain in place of kParents.
  ClassicLinksEditing() : LinksEditing({"--kind", "ZUVA1", "--parents", "3=1,4=3,5=1"}) {}
};

}  // namespace

TEST_F(LinksEditing, ANewLinkedRecordHangsUnderTheSelectedNode) {
  ASSERT_TRUE(logic.ShowLinks(*db, rn("A3"), "struktura"));
  logic.AddRecord();
  LinkNode* a3 = node("A3");
  // A3 already had A4 under it, so the new record is the second child and comes last.
  ASSERT_EQ(a3->children.size(), 2u);
  const LinkNode* made = a3->children.back().get();
  EXPECT_EQ(made->caption, "Nowy rekord");
  EXPECT_EQ(made->picture, kPictureOutside);
  EXPECT_FALSE(made->recordNumber.empty());
  // The new record gets a record number of its own, not a reused one.
  EXPECT_NE(made->recordNumber, rn("A4"));
}

TEST_F(LinksEditing, DeletingARecordTakesItsNodesAwayAndTheLastOneClosesTheWindow) {
  ASSERT_TRUE(logic.ShowLinks(*db, rn("B2"), "struktura"));
  logic.DeleteRecord();  // "Tak"
  EXPECT_EQ(tree(), (std::vector<std::string>{"B1"}));
  EXPECT_EQ(logic.Selected(), nullptr);
  EXPECT_EQ(closed, 0);
  // The deletion goes out as a change from B2 to an empty record.
  EXPECT_EQ(changes, (std::vector<std::pair<std::string, std::string>>{{"B2", ""}}));

  // B3 has no family, so deleting it empties the tree and closes the window.
  ASSERT_TRUE(logic.ShowLinks(*db, rn("B3"), "struktura"));
  logic.DeleteRecord();
  EXPECT_TRUE(logic.Nodes().empty());
  EXPECT_EQ(closed, 1);

  // "Nie" keeps everything.
  ASSERT_TRUE(logic.ShowLinks(*db, rn("B4"), "struktura"));
  // Queues "Nie" as the answer to the next question.
  answers.push_back(session::ID_NO);
  logic.DeleteRecord();
  EXPECT_EQ(tree(), (std::vector<std::string>{"B4"}));
  EXPECT_EQ(closed, 1);
}

TEST_F(ClassicLinksEditing, AddingLinksAsksOnceAndGivesEveryCollectionRecordTheParent) {
  logic.SetTreeFormat(3);
  ASSERT_TRUE(logic.ShowLinks(*db, rn("5"), "powiazania"));
  logic.AddLinks();
  // With an empty collection only the message is shown; nothing is asked.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Kolekcja jest pusta!");

  boxes.clear();
  for (const char* id : {"6", "7", "8"}) collection->Add(db->RecordNumberToId(rn(id)));
  logic.AddLinks();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].kind, session::MessageKind::YesNo);
  EXPECT_EQ(boxes[0].text, "Kolekcja zawiera 3 rekordów.\r\rCzy rzeczywiście dołączyć je do struktury?"_cp);
  // With no answer queued the question is taken as yes, and all three records go under 5, the
  // record shown and still selected.
  EXPECT_EQ(tree(), (std::vector<std::string>{"1", ".3", "..4", ".5", "..6", "..7", "..8"}));
  EXPECT_EQ(logic.Selected(), node("5"));

  // Taking one out of the links again: the record-change call carries it to the tabs.
  logic.Click(node("7"));
  changes.clear();
  logic.RemoveFromLinks();
  EXPECT_EQ(changes.size(), 1u);
  // RemoveFromLinks does not rebuild the tree, so it is rebuilt here from the root to check it.
  logic.BuildTree(logic.RootRecord());
  EXPECT_EQ(tree(), (std::vector<std::string>{"1", ".3", "..4", ".5", "..6", "..8"}));
  // Taking a record out asks nothing, so the box count is unchanged.
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(ClassicLinksEditing, ARefusedRecordIsNamedByItsInternalNumber) {
  logic.SetTreeFormat(3);
  ASSERT_TRUE(logic.ShowLinks(*db, rn("4"), "powiazania"));
  // A record deleted since it went into the collection cannot be re-linked.
  const int gone = db->RecordNumberToId(rn("1005"));
  collection->Add(gone);
  // Deleted through the editing window after it went into the collection.
  ASSERT_TRUE(delete_record(App()->OknoEdycji(), "1005"));
  changes.clear();
  logic.AddLinks();
  ASSERT_GE(boxes.size(), 2u);
  // The refusal names the internal number gone, not the shown "1005".
  EXPECT_EQ(boxes.back().text, "Rokord "_cp + std::to_string(gone) + " został odrzucony"_cp);
}

// The new parent and the records above it never go under it: each is refused as the server's
// refusal would be, and the others are linked.
TEST_F(ClassicLinksEditing, ARecordIsNeverMadeItsOwnParentOrItsAncestorsParent) {
  logic.SetTreeFormat(3);
  ASSERT_TRUE(logic.ShowLinks(*db, rn("4"), "powiazania"));
  logic.Click(node("4"));
  // 4 is the new parent, 3 and 1 are above it, and 6 can be linked.
  for (const char* id : {"4", "3", "1", "6"}) collection->Add(db->RecordNumberToId(rn(id)));
  // Counts "200 O " requests in the server's trace, each search starting one character past the
  // last hit.
  auto opens = [this] {
    const std::string trace = server.trace();
    int n = 0;
    for (std::size_t at = trace.find("200 O "); at != std::string::npos; at = trace.find("200 O ", at + 1)) ++n;
    return n;
  };
  const int opened = opens();
  logic.AddLinks();
  const std::vector<std::string> refusals = {"Rokord "_cp + std::to_string(db->RecordNumberToId(rn("1"))) + " został odrzucony"_cp,
                                             "Rokord "_cp + std::to_string(db->RecordNumberToId(rn("3"))) + " został odrzucony"_cp,
                                             "Rokord "_cp + std::to_string(db->RecordNumberToId(rn("4"))) + " został odrzucony"_cp};
  std::vector<std::string> shown;
  for (const auto& b : boxes)
    if (b.kind == session::MessageKind::Error) shown.push_back(b.text);
  // The refusals can come in any order, so they are sorted before the compare.
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, refusals);
  EXPECT_EQ(tree(), (std::vector<std::string>{"1", ".3", "..4", "...6", ".5"}));
  EXPECT_EQ(opens() - opened, 1);  // only 6 was sent
}

TEST_F(LinksEditing, SortingRebuildsTheTreeOrShowsTheServersRefusal) {
  ASSERT_TRUE(logic.ShowLinks(*db, rn("A4"), "struktura"));
  logic.Click(node("A1"));
  logic.Sort("Chronologicznie");
  EXPECT_TRUE(boxes.empty());
  // An accepted sort keeps the node that was selected.
  EXPECT_EQ(logic.Selected(), node("A1"));
  logic.Sort("Alfabetycznie");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Nieznany porządek sortowania \"Alfabetycznie\""_cp);
  // Only the order the server accepted is offered.
  EXPECT_EQ(logic.SortNames(), (std::vector<std::string>{"Chronologicznie"}));
}

// ---- the window ----

TEST(LinksWindow, ShowsTheTreeAndFollowsTheAccessState) {
  Fixture fx("ZUVA3", kParents);
  // The application's own links window is used, not a fresh one. Its host is pointed at the
  // fixture's host here and cleared at the end, so the window keeps no pointer to a host that goes
  // with the fixture.
  TOknoPowiazan& w = App()->OknoPowiazan();
  w.Logic().SetHost(&fx.host);
  // The window shows the application's current catalogue.
  Application& app = fx.app;
  // Opens a catalogue of the application on the test server, so the window has a current catalogue
  // to show.
  session::zuva_files& files = *app.OpenCatalogue("127.0.0.1", fx.server.port(), zuva_test::serverWaits()).Files();
  files.SetPresentationFormat(3);
  App()->OknoPowiazan().ShowLinks(*App()->CurrentCatalogue(), fx.rn("A4"), "struktura");
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "Struktura");
  EXPECT_EQ(w.Edit1->text(), "A4");
  ASSERT_EQ(w.TreeView1->topLevelItemCount(), 1);
  // "Potop" is A4's caption; the current item follows the record shown.
  EXPECT_EQ(w.TreeView1->currentItem()->text(0), "Potop");
  EXPECT_TRUE(w.TreeView1->topLevelItem(0)->isExpanded());
  // Each widget must be findable by its object name.
  for (const char* name : {"Edit1", "Edit2", "IdzButton", "SzukajButton", "ToolPanel", "OtworzButton", "UsunButton",
                           "PokazButton", "DodajButton", "TreeView1", "ScrollBox1"})
    EXPECT_NE(w.findChild<QWidget*>(name), nullptr) << name;
  EXPECT_EQ(w.IdzButton->toolTip(), "Wyszukaj podany rekord");
  EXPECT_EQ(w.SzukajButton->toolTip(), QString::fromUtf8("Wyszukaj tekst w powiązaniach"));

  w.Edit2->setText("lalka");
  // Searching through the buttons moves the tree's current item and the identifier field, as
  // Search does in the logic.
  w.SzukajButton->click();
  EXPECT_EQ(w.TreeView1->currentItem()->text(0), "Lalka");
  EXPECT_EQ(w.Edit1->text(), "A5");

  App()->OknoPowiazan().SetAccess(kLoggedOut);
  EXPECT_FALSE(w.ToolPanel->isHidden());
  EXPECT_FALSE(w.OtworzButton->isEnabled());
  EXPECT_TRUE(w.RekordMenu->menuAction()->isVisible());
  EXPECT_FALSE(w.RekordMenu->menuAction()->isEnabled());
  EXPECT_FALSE(w.StrukturaMenu->menuAction()->isVisible());  // letter-typed server
  App()->OknoPowiazan().SetAccess(kLoggedInTyped);
  EXPECT_TRUE(w.OtworzButton->isEnabled());
  EXPECT_TRUE(w.RekordMenu->menuAction()->isEnabled());
  // The presentation format shown offers no operations, so the menu is hidden.
  EXPECT_FALSE(w.OperacjaMenu->menuAction()->isVisible());  // no entries
  ASSERT_EQ(w.SortujMenu->actions().size(), 1);
  EXPECT_EQ(w.SortujMenu->actions()[0]->text(), "Chronologicznie");
  App()->OknoPowiazan().SetAccess(kSearchOnly);
  EXPECT_TRUE(w.ToolPanel->isHidden());
  EXPECT_FALSE(w.RekordMenu->menuAction()->isVisible());

  // A record change while the window is closed leaves it alone.
  w.close();
  App()->OknoPowiazan().RefreshLinks("A1");
  // The field still holds A5 from the search, so the closed window ignored the refresh.
  EXPECT_EQ(w.Edit1->text(), "A5");

  // A catalogue that closes is forgotten at once, and the window with it.
  w.show();
  app.CloseCatalogue();
  App()->OknoPowiazan().RefreshLinks("A1");
  // After the catalogue closes, the refresh leaves the window hidden, with no session and an empty
  // tree.
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Logic().Session(), nullptr);
  EXPECT_EQ(w.TreeView1->topLevelItemCount(), 0);
  w.Logic().SetHost(nullptr);
}

// The first showing lays the record view out at the window's width, with the tree's pictures
// from the program's folder; a resize lays the fetched lines out again without asking the server.
TEST(LinksWindow, TheFirstShowingIsLaidOutAtItsWidthWithTheTreesPictures) {
  Fixture fx("ZUVA3", kParents);
  // The tree's pictures are read from the test program's own folder.
  Settings().programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
  fx.collection->Add(fx.id("A3"));
  TOknoPowiazan& w = App()->OknoPowiazan();
  // Hidden and sized before the first showing, so the first layout happens at 640 pixels wide.
  w.hide();
  w.resize(640, 600);
  w.Logic().SetHost(&fx.host);
  Application& app = fx.app;
  session::zuva_files& files = *app.OpenCatalogue("127.0.0.1", fx.server.port(), zuva_test::serverWaits()).Files();
  files.SetPresentationFormat(3);
  App()->OknoPowiazan().ShowLinks(*App()->CurrentCatalogue(), fx.rn("A1"), "struktura");
  ASSERT_TRUE(w.isVisible());
  // Rows of the view: the tops of its text pieces.
  auto rows = [&w] {
    std::set<int> tops;
    // Pieces of text that share a top are one row.
    for (QLabel* l : w.ScrollBox1->widget()->findChildren<QLabel*>("ViewText")) tops.insert(l->y());
    return tops.size();
  };
  EXPECT_GT(w.ScrollBox1->width(), 500);
  EXPECT_EQ(rows(), 1u);  // "Pan Tadeusz, czyli Ostatni zajazd na Litwie / Mickiewicz, Adam"
  // Every tree item, at any depth, must have a picture.
  for (QTreeWidgetItemIterator it(w.TreeView1); *it; ++it)
    EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();

  const std::string trace = fx.server.trace();
  w.resize(200, 600);
  // Lets the resize run through the event loop before the rows are counted.
  QApplication::processEvents();
  EXPECT_GT(rows(), 1u);
  // The trace is unchanged, so the new layout used the lines already fetched.
  EXPECT_EQ(fx.server.trace(), trace);

  w.close();
  app.CloseCatalogue();
  // After the catalogue closes, the window no longer holds the session.
  EXPECT_FALSE(w.SessionAlive());  // the window forgets the session before it goes
  w.Logic().SetHost(nullptr);
}
