// The tab layer against the test catalogue server: tabs and "Indeks" per server index, the format,
// report, elementary and program menus the descriptors announce, the program targets, the tab
// refresh broadcast, positioning in tabs, row scaling and the lazy building of tabs.
#include "windows/tabs/tab_layer.h"
#include "windows/application.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <functional>
#include <memory>
#include <sstream>

#include "common/message_capture.h"
#include "common/server_waits.h"
#include "common/demo_catalogue.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "forms/param_dialog.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/collection.h"
#include "session/message_boxes.h"
#include "session/wait_window.h"
#include "catalogue/queries.h"
#include "session/zuva_files.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;

namespace {

// Converts through platform::fromQt, so every caption compared below is in the same encoding as
// the "_cp" literals it is checked against.
std::string text(const QString& s) { return platform::fromQt(s); }

// Texts of the menu's actions in menu order; a null menu gives an empty vector, so comparing a
// missing submenu against an expected list fails instead of crashing.
std::vector<std::string> captions(const QMenu* menu) {
  std::vector<std::string> out;
  if (menu)
    for (QAction* a : menu->actions()) out.push_back(text(a->text()));
  return out;
}

// The first action whose text equals the caption decides: its submenu is returned, or nullptr when
// that action has none; nullptr also when no action matches. The menu itself must not be null.
QMenu* submenu(const QMenu* menu, const std::string& caption) {
  for (QAction* a : menu->actions())
    if (text(a->text()) == caption) return a->menu<QMenu*>();
  return nullptr;
}

// Like submenu, but returns the matching action itself, whether or not it carries a submenu.
QAction* item(const QMenu* menu, const std::string& caption) {
  for (QAction* a : menu->actions())
    if (text(a->text()) == caption) return a;
  return nullptr;
}

using zuva_test::Catalogue;

// Builds an object from key/value pairs in order; a key given twice keeps the later value.
QJsonObject obj(std::initializer_list<std::pair<QString, QJsonValue>> fields) {
  QJsonObject o;
  for (const auto& [k, v] : fields) o[k] = v;
  return o;
}

// QJsonObject hands out its arrays by value, so the array is read, extended and written back; a
// missing list reads as an empty array and the entry becomes its only element.
void append(QJsonObject& o, const char* list, const QJsonObject& entry) {
  QJsonArray a = o[list].toArray();
  a.append(entry);
  o[list] = a;
}

// Message boxes and plain messages are recorded.
class ZakladkiTest : public ::testing::Test, protected zuva_test::MessageCapture<> {
 protected:
  // The folder is canonical and ends in "/" so messages built from it, such as "Brak pliku " +
  // folder + name, compare exactly; both program and working folders point into the temporary
  // directory, which keeps icons and collection files there.
  void SetUp() override {
    folder = QDir(tmp.path()).canonicalPath().toStdString() + "/";
    forms::SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
    Settings().programFolder = folder;
    Settings().workingFolder = folder;
    // 65 is the baseline row height the connection and scaling tests check against.
    Settings().rowHeight = 65;

    // The tab widget starts at x 40, leaving room for the 32-pixel-wide reports panel on the left,
    // where report buttons are placed.
    window.resize(700, 500);
    pages = new QTabWidget(&window);
    pages->setGeometry(40, 0, 660, 500);
    box = new QComboBox(&window);
    box->setEditable(true);
    box->hide();
    reportsPanel = new QWidget(&window);
    reportsPanel->setGeometry(0, 0, 32, 500);
    // These two submenus are added before any connection, so the programs the layer adds later
    // appear ahead of them in the operation menu.
    admin = new QMenu("Program (administrator)", &window);
    operation.addMenu(admin);
    removeAll = new QMenu(QString::fromUtf8("Usuń globalnie"), &window);
    operation.addMenu(removeAll);
    filter = query.addAction("&Ustaw filtr");
    parts.window = &window;
    parts.pages = pages;
    parts.identifierBox = box;
    parts.indexMenu = &index;
    parts.formatMenu = &format;
    parts.queryMenu = &query;
    parts.filterAction = filter;
    parts.elementaryMenu = &elementary;
    parts.reportMenu = &report;
    parts.reportsPanel = reportsPanel;
    parts.operationMenu = &operation;
    parts.reportScopeMenu = &scope;
    // Counts each toolbar layout request; the reports test expects at least one.
    parts.layoutToolbar = [this] { ++layouts; };
    // Hidden at the start so the tests can see that connecting shows them and disconnecting or a
    // failed connection hides them.
    for (QMenu* m : {&index, &format, &query, &report}) m->menuAction()->setVisible(false);
    window.show();
  }
  // Destroys the tab layer explicitly while the window, menus and application it was given are
  // still alive.
  void TearDown() override { tabs.reset(); }
  // Connects a new tab layer to the server; true when the session opened.
  bool connect(TestServer& server) {
    // Assigning a new layer destroys any previous one only after the new one is constructed.
    tabs = std::make_unique<Zakladki>(parts, app);
    return tabs->PolaczZKatalogiem("127.0.0.1", server.port(), zuva_test::serverWaits());
  }
  std::vector<std::string> sheetCaptions() const {
    std::vector<std::string> out;
    for (my_sheet* s : tabs->Sheets()) out.push_back(s->caption());
    return out;
  }
  // Exact caption match; the first such tab, or nullptr.
  my_sheet* sheet(const std::string& caption) const {
    for (my_sheet* s : tabs->Sheets())
      if (s->caption() == caption) return s;
    return nullptr;
  }
  // Text of the first checked format entry, or an empty string when none is checked.
  std::string checkedFormat() const {
    for (QAction* a : format.actions())
      if (a->isChecked()) return text(a->text());
    return {};
  }
  // The tests count these files to see the local collection's file appear on connecting and go
  // away on disconnecting.
  std::vector<std::string> collectionFiles() const {
    std::vector<std::string> out;
    for (const QString& n : QDir(tmp.path()).entryList({"*.KOL"})) out.push_back(n.toStdString());
    return out;
  }
  // The record number of a tab's selected key.
  std::string selectedRecord(my_sheet* s) const {
    // Tabs whose source is not a master_serwer give an empty string; otherwise the selected key
    // becomes a record number and then its displayed identifier.
    auto* source = dynamic_cast<master_serwer*>(s->server());
    if (!source) return {};
    return tabs->Session()->RecordNumberToDisplay(source->record_number(s->browser()->SelectedKey));
  }

  // Declared first so it is destroyed last, after the application and the tab layer that may still
  // write into it.
  QTemporaryDir tmp;
  std::string folder;
  QWidget window;
  QTabWidget* pages;
  QComboBox* box;
  QWidget* reportsPanel;
  // These menus have no parent; the widgets made in SetUp are children of the window and go with
  // it.
  QMenu index, format, query, elementary, report, operation, scope;
  QMenu *admin, *removeAll;
  QAction* filter;
  MainWindowParts parts;
  int layouts = 0;
  Application app;
  std::unique_ptr<Zakladki> tabs;
};

// The first five index names the default test catalogue must announce, in this order.
const std::vector<std::string> kIndexTabs = {"Autor", "Tytuł"_cp, "Hasło przedmiotowe"_cp, "Rok wydania",
                                             "Wydawca"};

}  // namespace

TEST_F(ZakladkiTest, ConnectingMakesATabPerIndexAndTheLocalTabAndBuildsTabsLazily) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  ASSERT_EQ(windows::CurrentFiles(), tabs->Session());
  std::vector<std::string> expected;
  // The expectation is taken from the session's own index list, in its order.
  for (const auto& cursor : tabs->Session()->Indexes()) expected.push_back(cursor->Name());
  ASSERT_GE(expected.size(), kIndexTabs.size());
  EXPECT_EQ(std::vector<std::string>(expected.begin(), expected.begin() + 5), kIndexTabs);
  // The remote collection is the last index and gets a tab and an "Indeks" entry like any other.
  EXPECT_EQ(expected.back(), "Kolekcja zdalna");
  EXPECT_EQ(captions(&index), expected);  // "Indeks" has no local-collection entry
  // The local tab comes after all index tabs and exists only among the sheets.
  expected.push_back("Kolekcja lokalna");
  EXPECT_EQ(sheetCaptions(), expected);
  ASSERT_EQ(pages->count(), static_cast<int>(expected.size()));
  for (int i = 0; i < pages->count(); ++i) EXPECT_EQ(text(pages->tabText(i)), expected[std::size_t(i)]);

  for (QMenu* m : {&index, &format, &query, &report}) EXPECT_TRUE(m->menuAction()->isVisible());
  EXPECT_TRUE(filter->isVisible());
  // Connecting leaves an acceptable row height untouched; compare the failed connection below,
  // where 4 ends up as 10.
  EXPECT_EQ(Settings().rowHeight, 65);

  // The first tab is shown and built; the local tab is built at once; the others wait.
  ASSERT_EQ(tabs->CurrentSheet(), tabs->Sheets().front());
  // Only the first (current) tab and the tab of kind 1 are built right after connecting; every
  // other tab must still be unbuilt.
  for (my_sheet* s : tabs->Sheets())
    EXPECT_EQ(s->built(), s == tabs->Sheets().front() || s->kind() == 1) << s->caption();
  EXPECT_TRUE(index.actions().front()->isChecked());
  EXPECT_EQ(tabs->Sheets().front()->browser()->cellHeight(), 65);
  EXPECT_GT(tabs->Sheets().front()->browser()->cellCount(), 2);

  // Showing a tab builds it, checks its "Indeks" entry and locates the identifier box's record.
  box->setEditText("B3");
  pages->setCurrentIndex(1);
  my_sheet* title = tabs->Sheets()[1];
  ASSERT_TRUE(title->built());
  // Checking the new "Indeks" entry clears the previous one, so only one entry is checked at a
  // time.
  EXPECT_FALSE(index.actions()[0]->isChecked());
  EXPECT_TRUE(index.actions()[1]->isChecked());
  EXPECT_EQ(selectedRecord(title), "B3");
  // "Indeks" activates its tab.
  index.actions()[2]->trigger();
  EXPECT_EQ(tabs->CurrentSheet(), tabs->Sheets()[2]);
  EXPECT_EQ(selectedRecord(tabs->Sheets()[2]), "B3");

  // Disconnecting removes the tabs, hides the menus and deletes the collection file.
  ASSERT_EQ(collectionFiles().size(), 1u);
  tabs->RozlaczKatalog();
  EXPECT_EQ(pages->count(), 0);
  EXPECT_TRUE(tabs->Sheets().empty());
  EXPECT_EQ(tabs->Session(), nullptr);
  EXPECT_EQ(windows::CurrentFiles(), nullptr);
  EXPECT_EQ(tabs->LocalCollection(), nullptr);
  EXPECT_TRUE(collectionFiles().empty());
  for (QMenu* m : {&index, &format, &query, &report}) EXPECT_FALSE(m->menuAction()->isVisible());
  EXPECT_TRUE(index.actions().isEmpty());
}

TEST_F(ZakladkiTest, AServerWithoutIndexesGetsNoTabsAndAFailedConnectionStillHasItsCollection) {
  // Removes every tab, special tab and criterion, so the server announces no index.
  zuva_test::Catalogue noIndexes([](QJsonObject& o) {
    o["tabs"] = QJsonArray();
    o["special_tabs"] = QJsonArray();
    o["criteria"] = QJsonArray();
  });
  TestServer server({"--catalogue", noIndexes.path()});
  ASSERT_TRUE(connect(server));
  EXPECT_TRUE(tabs->Session()->Indexes().empty());
  EXPECT_TRUE(tabs->Sheets().empty());
  EXPECT_EQ(pages->count(), 0);
  EXPECT_FALSE(index.menuAction()->isVisible());
  // The local collection is created even when no tab exists.
  EXPECT_NE(tabs->LocalCollection(), nullptr);
  // Operations that need a tab do nothing.
  EXPECT_FALSE(tabs->IdzDoRekordu("B1"));
  tabs->SzukajWIndeksie("a");
  tabs->KlawiszPrzegladarki(Qt::Key_PageDown);
  EXPECT_EQ(tabs->LiteraKartoteki(), "");
  EXPECT_EQ(tabs->KartotekaZakladki(), nullptr);

  // The port is kept so the next connection goes to a port where nothing listens any more.
  const int port = server.port();
  server.stop();
  // Cleared so that only the failed connection's message is counted.
  plain.clear();
  // Below the accepted range: the test expects 10 afterwards, even though the connection fails.
  Settings().rowHeight = 4;
  tabs = std::make_unique<Zakladki>(parts, app);
  // A shorter wait of 500 keeps the failing attempt brief.
  EXPECT_FALSE(tabs->PolaczZKatalogiem("127.0.0.1", port, zuva_test::serverWaits(500)));
  ASSERT_EQ(plain.size(), 1u);
  // The single plain message is the session's own error text, and it is not empty.
  EXPECT_EQ(plain.front(), tabs->Session()->ErrorText());
  EXPECT_FALSE(plain.front().empty());
  EXPECT_TRUE(tabs->Sheets().empty());
  for (QMenu* m : {&index, &format, &query, &report}) EXPECT_FALSE(m->menuAction()->isVisible());
  EXPECT_TRUE(format.actions().isEmpty());
  EXPECT_TRUE(report.actions().isEmpty());
  EXPECT_TRUE(elementary.actions().isEmpty());
  EXPECT_NE(tabs->LocalCollection(), nullptr);
  // The collection file is made even when the connection fails.
  EXPECT_EQ(collectionFiles().size(), 1u);
  EXPECT_EQ(Settings().rowHeight, 10);
}

TEST_F(ZakladkiTest, TheFormatMenuKeepsTheCheckedFormatAndTheTabAcrossARebuild) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  // The default catalogue announces two presentation formats; the first is checked and is format
  // number 1.
  EXPECT_EQ(captions(&format), (std::vector<std::string>{"Krótki"_cp, "Pełny"_cp}));
  EXPECT_EQ(checkedFormat(), "Krótki"_cp);
  EXPECT_EQ(tabs->Session()->PresentationFormat(), 1);

  format.actions()[1]->trigger();  // ZmienFormat(2)
  EXPECT_EQ(checkedFormat(), "Pełny"_cp);
  EXPECT_EQ(tabs->Session()->PresentationFormat(), 2);
  // A tab other than the first is shown, so the rebuild below can be seen to keep it.
  pages->setCurrentIndex(3);
  const std::string shown = tabs->CurrentSheet()->caption();

  // After a login or logout that changes the profile, the format and the tab stay.
  tabs->Session()->LoadDescriptors();
  tabs->OdbudujZakladki(false);
  EXPECT_EQ(captions(&format).size(), 2u);
  EXPECT_EQ(checkedFormat(), "Pełny"_cp);
  EXPECT_EQ(tabs->Session()->PresentationFormat(), 2);
  EXPECT_EQ(tabs->CurrentSheet()->caption(), shown);
  // The kept tab is built again at once, not left for lazy building.
  EXPECT_TRUE(tabs->CurrentSheet()->built());

  // After a connection the first format and the first tab.
  tabs->OdbudujZakladki(true);
  EXPECT_EQ(checkedFormat(), "Krótki"_cp);
  EXPECT_EQ(tabs->CurrentSheet(), tabs->Sheets().front());
}

TEST_F(ZakladkiTest, WithoutPresentationFormatsTheFormatMenuStaysEmptyAndTheFormatUnchanged) {
  // Replaces the formats with two entries of types KHW and drzewo, none of which becomes a format
  // menu entry.
  zuva_test::Catalogue noFormats([](QJsonObject& o) {
    QJsonArray formats;
    formats.append(obj({{"id", 3}, {"nam", "Karta"}, {"typ", "KHW"}}));
    formats.append(obj({{"id", 7}, {"nam", "Drzewo"}, {"typ", "drzewo"}}));
    o["formats"] = formats;
  });
  TestServer server({"--catalogue", noFormats.path()});
  ASSERT_TRUE(connect(server));
  EXPECT_TRUE(format.actions().isEmpty());
  // With no entries the rebuild must not overwrite the session's format, so 5 survives it.
  tabs->Session()->SetPresentationFormat(5);
  tabs->OdbudujZakladki(false);
  EXPECT_TRUE(format.actions().isEmpty());
  EXPECT_EQ(tabs->Session()->PresentationFormat(), 5);
}

TEST_F(ZakladkiTest, ReportsGoToTheirGroupsWithScopesAndIconsBecomeButtons) {
  zuva_test::Catalogue withReports([](QJsonObject& o) {
    // A report entry bearing the name of a later group is not taken for the group.
    QJsonArray reports = o["reports"].toArray();
    // Prepended, so it comes before the "Karty" group declared later in the catalogue; it has a
    // parameter form and therefore scope 'P'.
    reports.prepend(obj({{"id", 9}, {"nam", "Karty"}, {"lan", "TEXT"}, {"par", "{Parametry} Od: od"}}));
    o["reports"] = reports;
    // No group and an icon in the program folder: expected as a top-level entry with scope submenu
    // and a button.
    append(o, "reports", obj({{"id", 6}, {"nam", "Bez grupy"}, {"lan", "TEXT"}, {"ico", "ikona.bmp"}}));
    append(o, "reports", obj({{"id", 7}, {"nam", "Z parametrami"}, {"lan", "TEXT"}, {"ico", "ikona.bmp"},
                              {"par", "{Parametry} Od: od"}}));
    // An icon path that climbs out of the program folder; it gets a button without an icon and a
    // message.
    append(o, "reports", obj({{"id", 8}, {"nam", "Obok"}, {"lan", "TEXT"}, {"ico", "../ikona.bmp"}}));
  });
  // The icon exists in the program folder and beside it, where no server name may reach.
  QImage icon(16, 16, QImage::Format_RGB32);
  icon.fill(Qt::red);
  ASSERT_TRUE(icon.save(QString::fromStdString(folder + "ikona.bmp")));
  ASSERT_TRUE(icon.save(QString::fromStdString(folder + "../ikona.bmp")));
  TestServer server({"--catalogue", withReports.path()});
  ASSERT_TRUE(connect(server));
  // The outside copy is removed only after connecting, so the message about it comes from the path
  // being refused, not from a missing file; this also leaves nothing outside the temporary
  // directory.
  QFile::remove(QString::fromStdString(folder + "../ikona.bmp"));

  // Top level in order: the ungrouped "Karty" report, the "Zestawienia" group, the "Karty" group
  // (index 2), "Etykiety", then the three ungrouped reports appended above.
  EXPECT_EQ(captions(&report), (std::vector<std::string>{"Karty", "Zestawienia", "Karty", "Etykiety", "Bez grupy",
                                                         "Z parametrami", "Obok"}));
  // The prepended report is a plain action, not a submenu, because its parameter form gives it
  // scope 'P'.
  EXPECT_EQ(dynamic_cast<ZestawieniaItem*>(report.actions()[0])->scope, 'P');
  ASSERT_NE(report.actions()[2]->menu<QMenu*>(), nullptr);
  EXPECT_EQ(captions(report.actions()[2]->menu<QMenu*>()), std::vector<std::string>{"Karty katalogowe"});
  QMenu* group = submenu(&report, "Zestawienia");
  ASSERT_NE(group, nullptr);
  // A second and third report of one group reuse its submenu.
  EXPECT_EQ(captions(group), (std::vector<std::string>{"Lista tytułów"_cp, "Wydawnictwa z lat", "Wykaz w pliku CSV"}));
  // A report without parameters gets these three scope entries.
  const std::vector<std::string> scopes = {"Dla kolekcji zdalnej", "Dla kolekcji lokalnej", "Wyróżniony rekord"_cp};
  ASSERT_NE(submenu(group, "Lista tytułów"_cp), nullptr);
  EXPECT_EQ(captions(submenu(group, "Lista tytułów"_cp)), scopes);
  EXPECT_EQ(submenu(group, "Wydawnictwa z lat"), nullptr);  // a parameter form: one entry
  ASSERT_NE(submenu(&report, "Bez grupy"), nullptr);
  EXPECT_EQ(captions(submenu(&report, "Bez grupy")), scopes);
  std::string scopesOf;
  for (QAction* a : submenu(&report, "Bez grupy")->actions()) scopesOf += dynamic_cast<ZestawieniaItem*>(a)->scope;
  // Scope letters of the three entries in menu order: R, L, W.
  EXPECT_EQ(scopesOf, "RLW");
  EXPECT_EQ(dynamic_cast<ZestawieniaItem*>(item(group, "Wydawnictwa z lat"))->scope, 'P');

  // Buttons for the reports with icons, in order, 26 pixels apart; a missing or outside icon says so.
  EXPECT_EQ(plain, (std::vector<std::string>{"Brak pliku " + folder + "csv.bmp", "Brak pliku " + folder + "../ikona.bmp"}));
  const auto buttons = reportsPanel->findChildren<ZestButton*>();
  // Four reports have an icon name: the CSV report and the three appended ones.
  ASSERT_EQ(buttons.size(), 4);
  std::vector<std::string> hints;
  for (ZestButton* b : buttons) {
    hints.push_back(text(b->toolTip()));
    EXPECT_EQ(b->size(), QSize(26, 26));
    EXPECT_EQ(b->x(), 0);
    // Buttons stack downwards by 26 pixels: the first at y 0, the third at 52.
    EXPECT_EQ(b->y(), 26 * static_cast<int>(hints.size() - 1));
    // Only an icon named exactly "ikona.bmp" is loaded; the missing csv.bmp and the refused
    // outside path leave their buttons without an icon.
    EXPECT_EQ(b->icon().isNull(), b->report.ico != "ikona.bmp") << hints.back();
  }
  EXPECT_EQ(hints, (std::vector<std::string>{"Wykaz w pliku CSV", "Bez grupy", "Z parametrami", "Obok"}));
  EXPECT_GE(layouts, 1);

  // A report without parameters becomes the chosen report of the scope popup; one with them runs.
  plain.clear();
  // buttons[1] is "Bez grupy", a report without parameters.
  buttons[1]->click();
  ASSERT_NE(tabs->ChosenReport(), nullptr);
  EXPECT_EQ(tabs->ChosenReport()->nam, "Bez grupy");
  EXPECT_TRUE(scope.isVisible());
  // Hidden so the popup does not stay open while the next click shows a modal dialog.
  scope.hide();
  EXPECT_TRUE(plain.empty());
  QString asked;
  // Every modal dialog shown next is rejected after its title is recorded.
  zuva_test::whenModalShown([&](QWidget* w) {
    asked = w->windowTitle();
    static_cast<QDialog*>(w)->reject();
  });
  buttons[2]->click();
  // Running a report with parameters does not replace the chosen report.
  EXPECT_EQ(tabs->ChosenReport()->nam, "Bez grupy");
  EXPECT_EQ(asked, "Z parametrami");  // the parameters-only run asks for its parameters

  // A rebuild leaves one set of entries and buttons.
  tabs->OdbudujZakladki(false);
  // Rebuilding replaces the entries instead of adding a second set, so there are still seven
  // top-level entries.
  EXPECT_EQ(captions(&report).size(), 7u);
  int shown = 0;
  // Earlier buttons may remain as children; only four are visible after the rebuild.
  for (ZestButton* b : reportsPanel->findChildren<ZestButton*>()) shown += b->isVisible();
  EXPECT_EQ(shown, 4);
}

TEST_F(ZakladkiTest, ElementaryEntriesLeaveOutCriteriaMarkedN) {
  zuva_test::Catalogue hidden([](QJsonObject& o) {
    // "XN" carries the N that hides an elementary entry; "X" alone below stays visible.
    append(o, "criteria", obj({{"nam", "Ukryte"}, {"typ", "INDEX"}, {"field", "title"}, {"opt", "XN"}}));
    append(o, "criteria", obj({{"nam", "Widoczne"}, {"typ", "INDEX"}, {"field", "title"}, {"opt", "X"}}));
  });
  TestServer server({"--catalogue", hidden.path()});
  ASSERT_TRUE(connect(server));
  // The default criteria plus "Nowości", with "Widoczne" added and "Ukryte" left out.
  EXPECT_EQ(captions(&elementary),
            (std::vector<std::string>{"Autor", "Tytuł"_cp, "Hasło przedmiotowe"_cp, "Rok wydania", "Wydawca",
                                      "Nowości"_cp, "Widoczne"}));
}

namespace {

Catalogue programsCatalogue() {
  // The first program gets a parameter form; TRZY has the three targets S, R and X and an empty
  // starting text; ODMOWA has no targets, a form, and a starting text without "|".
  return Catalogue([](QJsonObject& o) {
    QJsonArray programs = o["programs"].toArray();
    QJsonObject first = programs[0].toObject();  // PRZELICZ, target R
    first["par"] = "BEGIN\rSPIN 'rok' MASK 4 ON 10, 10, 70\rEND";
    programs[0] = first;
    programs.append(obj({{"id", "TRZY"}, {"nam", "Trzy cele"}, {"cal", "TRZY"}, {"opt", "SRX"}, {"start", ""}}));
    programs.append(obj({{"id", "ODMOWA"}, {"nam", "Odmowa"}, {"cal", "ODMOWA"}, {"opt", ""},
                         {"start", "Brak uprawnień"}, {"par", "BEGIN\rSPIN 'a' MASK 4 ON 10, 10, 70\rEND"}}));
    o["programs"] = programs;
  });
}

std::vector<ProgramsItem*> programItems(const QMenu* menu) {
  // Collects program items at the top level and one submenu level down, in menu order; deeper
  // submenus are not searched.
  std::vector<ProgramsItem*> out;
  for (QAction* a : menu->actions()) {
    if (auto* p = dynamic_cast<ProgramsItem*>(a)) out.push_back(p);
    else if (QMenu* sub = a->menu<QMenu*>())
      for (QAction* b : sub->actions())
        if (auto* p = dynamic_cast<ProgramsItem*>(b)) out.push_back(p);
  }
  return out;
}

}  // namespace

TEST_F(ZakladkiTest, TheOperationMenuListsProgramsByTargetAndShowsAdministrationOnlyWithTheRight) {
  const zuva_test::Catalogue catalogue = programsCatalogue();
  TestServer server({"--catalogue", catalogue.path()});
  ASSERT_TRUE(connect(server));
  // Programs in catalogue order, then the two administration submenus from SetUp.
  EXPECT_EQ(captions(&operation), (std::vector<std::string>{"Przelicz egzemplarze", "Powiąż z rekordem nadrzędnym"_cp,
                                                            "Trzy cele", "Odmowa", "Program (administrator)",
                                                            "Usuń globalnie"_cp}));
  EXPECT_EQ(captions(submenu(&operation, "Trzy cele")),
            (std::vector<std::string>{"bieżący rekord"_cp, "rekordy kolekcji zdalnej", "automatycznie"}));
  std::vector<int> modes;
  for (QAction* a : submenu(&operation, "Trzy cele")->actions()) modes.push_back(dynamic_cast<ProgramsItem*>(a)->mode);
  // The entries for S, R and X, in that order, carry modes 1, 3 and 0.
  EXPECT_EQ(modes, (std::vector<int>{1, 3, 0}));
  // With no target letters the program is a single top-level entry with mode 0, made for the main
  // window.
  EXPECT_EQ(dynamic_cast<ProgramsItem*>(item(&operation, "Odmowa"))->mode, 0);
  EXPECT_EQ(dynamic_cast<ProgramsItem*>(item(&operation, "Odmowa"))->mainWindow, 1);
  // Logged out there are no rights.
  EXPECT_FALSE(admin->menuAction()->isVisible());
  EXPECT_FALSE(removeAll->menuAction()->isVisible());

  // The links window's menu gets the same programs, flagged for that window.
  QMenu links;
  // This old entry is not in the expected list below, so building the links menu replaces its
  // contents.
  links.addAction("stare");
  tabs->SetLinksOperationMenu(&links, [] { return std::string(); });
  // Login returns an empty string on success; this first user does not get the administration
  // right.
  ASSERT_TRUE(tabs->Session()->Client().Login("ewa", "ewa-haslo", "").empty());
  tabs->BudujMenuOperacji();
  EXPECT_FALSE(admin->menuAction()->isVisible());
  // Rebuilding after a login keeps six entries, so programs are not added twice.
  EXPECT_EQ(captions(&operation).size(), 6u);
  EXPECT_EQ(captions(&links), (std::vector<std::string>{"Przelicz egzemplarze", "Powiąż z rekordem nadrzędnym"_cp,
                                                        "Trzy cele", "Odmowa"}));
  // Items in the links menu are made with mainWindow 0, those in the main menu with 1.
  for (ProgramsItem* p : programItems(&links)) EXPECT_EQ(p->mainWindow, 0);
  tabs->Session()->Client().Logout();
  // This second user does have the right, so both administration submenus become visible.
  ASSERT_TRUE(tabs->Session()->Client().Login("anna", "Tajne-hasło1"_cp, "").empty());
  tabs->BudujMenuOperacji();
  EXPECT_TRUE(admin->menuAction()->isVisible());
  EXPECT_TRUE(removeAll->menuAction()->isVisible());
  EXPECT_EQ(captions(&operation).size(), 6u);
  // Releases the links menu before the local QMenu is destroyed at the end of the test.
  tabs->SetLinksOperationMenu(nullptr, {});
}

TEST_F(ZakladkiTest, ProgramsNeedTheirTargetsAndRunWithTheirParameters) {
  const zuva_test::Catalogue catalogue = programsCatalogue();
  TestServer server({"--catalogue", catalogue.path()});
  ASSERT_TRUE(connect(server));
  auto three = submenu(&operation, "Trzy cele")->actions();
  QAction* recount = submenu(&operation, "Przelicz egzemplarze")->actions().front();  // mode 3

  // Missing targets: a message each, and nothing reaches the server.
  plain.clear();
  // An identifier box holding only spaces counts as no highlighted record.
  box->setEditText("  ");
  three[0]->trigger();
  three[1]->trigger();
  // One message per missing target, and the trace shows the program never reached the server.
  EXPECT_EQ(plain, (std::vector<std::string>{"Brak wyróżnionego rekordu"_cp, "Brak kolekcji zdalnej"}));
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X TRZY"), 0);

  // With a target (or none needed) the program runs at once and the tabs are refreshed.
  plain.clear();
  // Surrounding spaces do not stop the identifier from serving as the S target.
  box->setEditText(" B3 ");
  three[0]->trigger();
  // Mode 0 needs no target, so both triggers send the program: two runs in the trace.
  three[2]->trigger();
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X TRZY"), 2);
  // A run may add "!" messages and nothing else.
  EXPECT_TRUE(plain.empty() || plain == std::vector<std::string>(plain.size(), "!"));

  // A parameter form: the server's starting values go into the dialog, which runs the program.
  tabs->Session()->SetRemoteCollection(4);
  std::string shownValues;
  zuva_test::whenModalShown([&](QWidget* w) {
    auto* d = static_cast<forms::TOknoParametrow*>(w);
    shownValues = "shown";
    // Pressing the dialog's execute button is what runs the program here.
    d->executeButton()->click();
  });
  recount->trigger();
  EXPECT_EQ(shownValues, "shown");
  // One request for the starting values (D) precedes the single run (X).
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 D PRZELICZ"), 1);
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X PRZELICZ"), 1);

  // Starting values without "|" are an error text: shown, and nothing runs.
  plain.clear();
  item(&operation, "Odmowa")->trigger();
  EXPECT_EQ(plain, std::vector<std::string>{"Brak uprawnień"_cp});
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X ODMOWA"), 0);
}

TEST_F(ZakladkiTest, ProgramsOnOldServersStartWithoutValuesAndTheLocalCollectionIsATarget) {
  const zuva_test::Catalogue catalogue = programsCatalogue();
  TestServer server({"--catalogue", catalogue.path(), "--wersja", "2008.01.22"});
  ASSERT_TRUE(connect(server));
  // A cancelled dialog runs nothing; no starting values were asked for.
  zuva_test::whenModalShown([](QWidget* w) { w->close(); });
  item(&operation, "Odmowa")->trigger();
  // On this older server no starting values are requested, and a closed dialog runs nothing.
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 D ODMOWA"), 0);
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X ODMOWA"), 0);

  // Local-collection targets: the empty collection is refused.
  plain.clear();
  session::zuva_programm local;
  local.id = local.nam = "TRZY";
  // An item built directly with a caption naming the local collection as its target.
  ProgramsItem lokal(local, 1, 2, "rekordy kolekcji lokalnej", nullptr);
  tabs->RunProgram(lokal);
  // An empty local collection is refused with a message.
  EXPECT_EQ(plain, std::vector<std::string>{"Kolekcja lokalna jest pusta"});
  tabs->LocalCollection()->Add(3);
  tabs->RunProgram(lokal);
  // Once the collection has a member, the program is sent.
  EXPECT_EQ(zuva_test::countLines(server.trace(), "201 X TRZY"), 1);
}

TEST_F(ZakladkiTest, TheRefreshBroadcastPositionsEveryBuiltTabAndForgetsADeletedRecord) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  for (int i = 0; i < 5; ++i) pages->setCurrentIndex(i);  // build the index tabs
  session::zuva_files& files = *tabs->Session();
  // The numeric id of B3, which is what the local collection stores.
  const int id = files.RecordNumberToId(files.DisplayToRecordNumber("B3"));
  ASSERT_GT(id, 0);
  tabs->LocalCollection()->Add(1);
  tabs->LocalCollection()->Add(id);

  // Only a new identifier: every built tab positions on B3.
  tabs->OdswiezZakladki("", "B3");
  for (int i = 0; i < 5; ++i) {
    my_sheet* s = tabs->Sheets()[std::size_t(i)];
    EXPECT_EQ(selectedRecord(s), "B3") << s->caption();
    // The row halfway down the browser has a key, so the list is filled around the positioned
    // record and not left blank.
    EXPECT_EQ(s->browser()->cells()[std::size_t(s->browser()->cellCount() / 2)]->key().empty(), false);
  }
  my_sheet* local = sheet("Kolekcja lokalna");
  // The local tab selects by the stored id as a string.
  EXPECT_EQ(local->browser()->SelectedKey, std::to_string(id));

  // A deleted record (old identifier, no new one) leaves the local collection; every tab goes to
  // its first entry.
  tabs->OdswiezZakladki("B3", "");
  EXPECT_FALSE(tabs->LocalCollection()->Contains(id));
  EXPECT_TRUE(tabs->LocalCollection()->Contains(1));
  for (my_sheet* s : tabs->Sheets()) {
    if (!s->built()) continue;
    ASSERT_FALSE(s->browser()->cells().empty());
    // After that, each built tab starts from its source's first key.
    EXPECT_EQ(s->browser()->cells().front()->key(), s->server()->first()) << s->caption();
  }
  // The first remaining local member, 1, heads the local tab.
  EXPECT_EQ(local->browser()->cells().front()->key(), "1");
}

TEST_F(ZakladkiTest, TheLocalTabLocatesClassicRecordsByTheirPaddedNumbers) {
  // Starts the server as the ZUVA1 kind.
  TestServer server({"--kind", "ZUVA1"});
  ASSERT_TRUE(connect(server));
  tabs->LocalCollection()->Add(3);
  my_sheet* local = sheet("Kolekcja lokalna");
  ASSERT_NE(local, nullptr);
  pages->setCurrentWidget(local);
  // The local tab matches the identifier "3" against its own member keys.
  EXPECT_TRUE(tabs->IdzDoRekordu("3"));
  EXPECT_EQ(local->browser()->SelectedKey, "3");
  EXPECT_EQ(local->locate("3"), "3");  // the selection already holds it
  // A record outside the collection is not found and clears the selection.
  EXPECT_FALSE(tabs->IdzDoRekordu("4"));
  EXPECT_EQ(local->browser()->SelectedKey, "");
  EXPECT_FALSE(tabs->IdzDoRekordu(""));
  // On the local tab the letter is a single space; without any tab it is empty.
  EXPECT_EQ(tabs->LiteraKartoteki(), " ");
  EXPECT_EQ(tabs->KartotekaZakladki(), nullptr);
  // A deleted record leaves the collection on this kind too.
  tabs->OdswiezZakladki("3", "");
  EXPECT_FALSE(tabs->LocalCollection()->Contains(3));
}

TEST_F(ZakladkiTest, TabsAreFoundByCaptionWithoutRegardToCaseAndShowResultSets) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  // The caption is matched without regard to case.
  tabs->PokazWZakladce("tytuł"_cp, "Pan");
  ASSERT_EQ(tabs->CurrentSheet()->caption(), "Tytuł"_cp);
  auto* source = static_cast<master_serwer*>(tabs->CurrentSheet()->server());
  // The selection equals what the tab's source finds for the searched text.
  EXPECT_EQ(tabs->CurrentSheet()->browser()->SelectedKey, source->search("Pan"));
  EXPECT_FALSE(tabs->CurrentSheet()->browser()->SelectedKey.empty());

  // An empty key still switches to the tab.
  tabs->PokazWZakladce("kolekcja zdalna", "");
  EXPECT_EQ(tabs->CurrentSheet()->caption(), "Kolekcja zdalna");
  // An unknown caption leaves the current tab as it is.
  tabs->PokazWZakladce("Nie ma takiej", "x");
  EXPECT_EQ(tabs->CurrentSheet()->caption(), "Kolekcja zdalna");

  tabs->LocalCollection()->Add(2);
  tabs->PokazWZakladce("KOLEKCJA LOKALNA", "2");
  EXPECT_EQ(tabs->CurrentSheet()->caption(), "Kolekcja lokalna");
  EXPECT_EQ(tabs->CurrentSheet()->browser()->SelectedKey, "2");

  // A result set in the "Kolekcja zdalna" tab.
  session::ZuvaRecordPtr reply = tabs->Session()->Client().SendQuery("\"Autor\" POCZĄTEK \"M\""_cp);
  ASSERT_TRUE(reply && reply->count() == 2) << (reply ? reply->item(1) : "");
  const int n = std::stoi(reply->item(1));
  // Shows the result set in the remote collection tab, sets the session's remote collection and
  // selects its first key.
  tabs->PokazKolekcjeZdalna(n);
  EXPECT_EQ(tabs->CurrentSheet()->caption(), "Kolekcja zdalna");
  EXPECT_EQ(tabs->Session()->RemoteCollection(), n);
  EXPECT_FALSE(tabs->CurrentSheet()->browser()->SelectedKey.empty());
  EXPECT_EQ(tabs->CurrentSheet()->browser()->SelectedKey, tabs->CurrentSheet()->server()->first());
}

TEST_F(ZakladkiTest, SearchGoToAndBrowserKeysWorkOnTheCurrentTab) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  my_sheet* author = tabs->Sheets().front();
  // Searches in the current tab, the first one right after connecting.
  tabs->SzukajWIndeksie("M");
  const std::string found = author->browser()->SelectedKey;
  EXPECT_EQ(found, static_cast<master_serwer*>(author->server())->search("M"));
  EXPECT_TRUE(tabs->IdzDoRekordu("B5"));
  EXPECT_EQ(selectedRecord(author), "B5");
  // An identifier that does not exist returns false.
  EXPECT_FALSE(tabs->IdzDoRekordu("B999"));

  // Up and Down scroll the current browser by lines, Page Up and Page Down by pages.
  forms::LMBrowser* b = author->browser();
  b->ShowAt(author->server()->first());
  const std::string top = b->cells().front()->key();
  const int y = b->cells().front()->y();
  tabs->KlawiszPrzegladarki(Qt::Key_Down);
  // Down moves the rows up by 10 pixels, and Up undoes it exactly.
  EXPECT_EQ(b->cells().front()->y(), y - 10);
  tabs->KlawiszPrzegladarki(Qt::Key_Up);
  EXPECT_EQ(b->cells().front()->y(), y);
  tabs->KlawiszPrzegladarki(Qt::Key_PageDown);
  EXPECT_NE(b->cells().front()->key(), top);
  tabs->KlawiszPrzegladarki(Qt::Key_PageUp);
  // After Page Down and Page Up the former top key must be among the cells again, not necessarily
  // at the top.
  bool back = false;
  for (const auto* c : b->cells()) back = back || c->key() == top;
  EXPECT_TRUE(back);
}

TEST_F(ZakladkiTest, RowsScaleHalfToEvenAndTheBrowsersIgnoreSmallHeights) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  forms::LMBrowser* b = tabs->Sheets().front()->browser();
  // 65 × 1.25 = 81.25 gives 81; applied again, 81 × 1.25 = 101.25 gives 101.
  tabs->SkalujWiersze(1.25);
  EXPECT_EQ(Settings().rowHeight, 81);
  EXPECT_EQ(b->cellHeight(), 81);
  tabs->SkalujWiersze(1.25);
  EXPECT_EQ(Settings().rowHeight, 101);
  EXPECT_EQ(b->cellHeight(), 101);
  Settings().rowHeight = 26;
  // 26 × 0.8 = 20.8 gives 21, which is stored, while the browser keeps 101 rather than taking so
  // small a height.
  tabs->SkalujWiersze(0.8);
  EXPECT_EQ(Settings().rowHeight, 21);
  EXPECT_EQ(b->cellHeight(), 101);
  // A tab built later takes the stored height (the browser keeps its own minimum).
  Settings().rowHeight = 40;
  pages->setCurrentIndex(1);
  EXPECT_EQ(tabs->Sheets()[1]->browser()->cellHeight(), 40);
}

// Setting the list font and calling UstawCzcionkeList must reach every panel already built and
// every tab built later.
TEST_F(ZakladkiTest, TheListFontReachesEveryBuiltPanel) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  Settings().listFontName = "Liberation Serif";
  Settings().listFontSize = 17;
  tabs->UstawCzcionkeList();
  for (my_sheet* s : tabs->Sheets()) {
    if (!s->built()) continue;
    EXPECT_EQ(s->panel()->font().family(), "Liberation Serif") << s->caption();
    EXPECT_EQ(s->panel()->font().pointSize(), 17);
  }
  pages->setCurrentIndex(2);
  // Showing tab 2 builds it, and it also gets the new font size.
  EXPECT_EQ(tabs->Sheets()[2]->panel()->font().pointSize(), 17);
}

TEST_F(ZakladkiTest, TheIdentifierHistoryTakesNewIdentifiersOnTopAndKeepsEarlierCopies) {
  // No connection is opened; only the identifier box is exercised.
  tabs = std::make_unique<Zakladki>(parts, app);
  auto items = [this] {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i) out.push_back(text(box->itemText(i)));
    return out;
  };
  tabs->PushIdentifier("B1");
  // The same identifier pushed twice is kept once.
  tabs->PushIdentifier("B1");
  EXPECT_EQ(items(), std::vector<std::string>{"B1"});
  tabs->PushIdentifier("A22");
  EXPECT_EQ(items(), (std::vector<std::string>{"A22", "B1"}));
  EXPECT_EQ(text(box->currentText()), "A22");
  // A typed text equal to the identifier keeps the list as it is; another takes one more copy.
  box->setEditText("B1");
  // The identifier equals the typed text, so nothing is added.
  tabs->PushIdentifier("B1");
  EXPECT_EQ(items(), (std::vector<std::string>{"A22", "B1"}));
  // A different typed text makes another copy go on top, even though A22 is already in the list.
  tabs->PushIdentifier("A22");
  EXPECT_EQ(items(), (std::vector<std::string>{"A22", "A22", "B1"}));
  EXPECT_EQ(text(box->currentText()), "A22");
  // Without a connection nothing else moves.
  tabs->UstawBiezacyRekord("x", "B7");
  EXPECT_EQ(items().size(), 3u);
  tabs->OdswiezZakladki("B1", "");
  EXPECT_FALSE(tabs->IdzDoRekordu("B1"));
}

// A burst of resizes lays the browser out once, for the last size; resizes that end at the size
// it was laid out at ask for nothing.
TEST_F(ZakladkiTest, ABuiltTabFollowsItsSize) {
  TestServer server;
  ASSERT_TRUE(connect(server));
  my_sheet* s = tabs->Sheets().front();
  forms::LMBrowser* b = s->browser();
  const int cells = b->cellCount();
  // Counts trace lines longer than three characters that start with '5' and have a space at index
  // 2; these are taken here as the browser's row requests.
  const auto requests = [&] {
    int n = 0;
    std::istringstream lines(server.trace());
    for (std::string line; std::getline(lines, line);) n += line.size() > 3 && line[0] == '5' && line[2] == ' ';
    return n;
  };
  // Waits until the tab has no deferred layout left.
  const auto settled = [&] { return zuva_test::waitFor([&] { return !s->layoutPending(); }); };
  ASSERT_TRUE(settled());
  int before = requests();
  // Four resizes in a row without processing events, 400 pixels taller in all.
  for (int step = 1; step <= 4; ++step) pages->resize(pages->width(), pages->height() + 100);
  EXPECT_EQ(s->panel()->height(), s->height());  // the panel follows at once
  // The row count stays the same until the deferred layout runs.
  EXPECT_EQ(b->cellCount(), cells);
  ASSERT_TRUE(settled());
  EXPECT_GT(b->cellCount(), cells);
  EXPECT_EQ(requests() - before, b->cellCount());  // one layout: the first row's entry and each next
  before = requests();
  // Shrinking and growing back ends at the size last laid out, so no request may follow.
  pages->resize(pages->width(), pages->height() - 100);
  pages->resize(pages->width(), pages->height() + 100);
  ASSERT_TRUE(settled());
  EXPECT_EQ(requests(), before);
  // The record of the current row becomes the highlighted record.
  const std::string key = tabs->Sheets().front()->server()->first();
  auto* source = static_cast<master_serwer*>(tabs->Sheets().front()->server());
  // The given key becomes the browser's selection, and the identifier box shows its displayed
  // identifier.
  tabs->UstawBiezacyRekord(key, source->record_number(key));
  EXPECT_EQ(b->SelectedKey, key);
  EXPECT_EQ(text(box->currentText()), tabs->Session()->RecordNumberToDisplay(source->record_number(key)));
}

// The main window resized while a query runs on a worker and the server drops its reply: the
// resize does not ask for the connection (it would wait for the worker, which once waited for the
// window thread in turn); the list keeps its cells, is rebuilt once the query has ended, and the
// failure is shown once.
TEST_F(ZakladkiTest, AResizeDuringAQueryWaitsForItAndTheFailureIsShownOnce) {
  zuva_test::Watchdog watchdog(30, "resize during a query");
  // The server delays and then breaks its reply, so the query below is still running when the
  // timer fires.
  TestServer server({"--delay", "15:1500", "--close-mid-reply", "15"});
  ASSERT_TRUE(connect(server));
  my_sheet* s = tabs->Sheets().front();
  forms::LMBrowser* b = s->browser();
  const int cells = b->cellCount();
  bool duringWorker = false;
  int cellsDuring = 0;
  // Fires 300 ms after the query starts, while the worker is expected to be running.
  QTimer resize;
  resize.setSingleShot(true);
  resize.setInterval(300);
  QObject::connect(&resize, &QTimer::timeout, [&] {
    // Records whether a worker is busy, then resizes and notes the row count at that moment.
    duringWorker = session::WorkerRunning();
    pages->resize(pages->width(), pages->height() + 400);
    cellsDuring = b->cellCount();
  });
  resize.start();
  // Starts the query that runs on the worker.
  s->server()->action(s->server()->first(), "zapytanie\"Autor\" RÓWNY \"Lem\""_cp);
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  zuva_test::waitFor([&] { return !s->layoutPending() && b->cellCount() > cells; });
  EXPECT_TRUE(duringWorker);
  EXPECT_EQ(cellsDuring, cells);   // kept during the query
  EXPECT_GT(b->cellCount(), cells);  // rebuilt for the new size after it
  // The broken reply produces exactly one message box, and it contains "zerwane".
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("zerwane"), std::string::npos) << boxes[0];
}

// Closing (or switching the catalogue) against a server that never answers the release of a
// result set ends within seconds, not after the hour a reply may otherwise take.
TEST_F(ZakladkiTest, ClosingAgainstAServerThatNeverAnswersTheReleaseEndsWithinSeconds) {
  zuva_test::Watchdog watchdog(20, "closing against a silent server");
  // The server stays silent with option 6, so the release on closing gets no reply.
  TestServer server({"--silent", "6"});
  ASSERT_TRUE(connect(server));
  // Two history entries in the current catalogue give closing something to release.
  add_to_history(*app.CurrentCatalogue(), "\"Lem\"", 1);
  add_to_history(*app.CurrentCatalogue(), "\"Prus\"", 2);
  QElapsedTimer t;
  t.start();
  tabs->RozlaczKatalog();
  // Closing must return well under ten seconds.
  EXPECT_LT(t.elapsed(), 10000);
  // The wait is ended with a single timeout message box.
  EXPECT_EQ(boxes, std::vector<std::string>{"Przekroczony czas oczekiwania"_cp});
}
