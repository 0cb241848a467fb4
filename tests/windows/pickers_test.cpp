// The picker windows of form scripts: the record picker in both of its modes against the test
// catalogue server (history, kind check, search, tabs and the links of its rows); the order-list
// picker; the list and tree choice. Their logic without widgets is tested in tests/catalogue.
#include "catalogue/pickers.h"
#include "windows/application.h"
#include "catalogue/settings_loader.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>
#include <memory>

#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/lm_browser.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/message_dialog.h"
#include "session/zuva_files.h"
#include "windows/links/link_choice.h"
#include "windows/lookups/picker_windows.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;
using zuva_test::whenModalShown;

namespace {

std::string readFile(const std::string& path) {
  QFile f(QString::fromStdString(path));
  return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
}

std::string waitForOutput(const QString& path) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 10000) {
    if (QFile::exists(path)) return readFile(path.toStdString());
    QThread::msleep(10);
  }
  return "<none>";
}

// Clicks reach a cell through its viewport, as the mouse delivers them.
void clickCell(QAbstractScrollArea* area, bool twice) {
  QWidget* cell = area->viewport();
  const QPoint at(5, 5);
  QMouseEvent press(QEvent::MouseButtonPress, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell, &press);
  if (!twice) return;
  QMouseEvent dbl(QEvent::MouseButtonDblClick, at, cell->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell, &dbl);
}

// The plain messages shown while it lives.
struct Messages {
  std::vector<std::string> take() { return std::exchange(texts, {}); }
  std::vector<std::string> texts;
  platform::ScopedPlainMessageSink sink{[this](const std::string& t) { texts.push_back(t); }};
};

struct Session {
  explicit Session(const std::string& kind, const std::vector<std::string>& extra = {})
      : server([&] {
          std::vector<std::string> args = {"--kind", kind};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {
    pictures.values.browserPictureFolder = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/";
    files = std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true,
                                                  zuva_test::serverWaits());
  }
  ~Session() { App()->WyborPowiazan().CloseWindow(); }
  Application app;  // holds the pickers and the link choice the test drives
  forms::FormSettingsOwner pictures;
  TestServer server;
  std::unique_ptr<session::zuva_files> files;
  Messages messages;
};

TSmallBrowser& picker() { return App()->SmallBrowser(); }

// The display identifier of the browser's selected entry.
std::string selectedId(session::zuva_files& files) {
  auto* src = picker().Source();
  return files.RecordNumberToDisplay(src->record_number(picker().Browser()->SelectedKey));
}

}  // namespace

// ---- the list and tree choice ----

TEST(Pickers, ListChoiceTakesOneItemWithoutWindowAndADoubleClickedCell) {
  Application app;
  {
    zuva_test::DialogAnswer modal;  // rejects and counts every dialog
    modal.rejectOthers();
    EXPECT_EQ(App()->OknoListy().chooseFromList("", "dom"), "dom");
    EXPECT_EQ(App()->OknoListy().chooseFromList(" x \x01Jedyny", "dom"), "x");
    EXPECT_EQ(modal.rejected(), 0u);
  }

  auto& w = App()->OknoListy();
  std::vector<std::uint32_t> colours;
  whenModalShown([&](QWidget*) {
    EXPECT_FALSE(w.Tree->isVisible());
    ASSERT_EQ(w.Browser()->Cells().size(), 3u);
    // Cells 40 high as given, drawn in the list font's measure.
    EXPECT_EQ(w.Browser()->Cells()[1]->y(), forms::ScaledCellHeight(40, w.Browser()->Cells()[1]->font()));
    clickCell(w.Browser()->Cells()[2], false);  // a single click only selects
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Browser()->Selected(), 2);
    colours.push_back(platform::bgrFromColor(w.Browser()->Cells()[2]->viewport()->palette().color(QPalette::Window)));
    colours.push_back(platform::bgrFromColor(w.Browser()->Cells()[0]->viewport()->palette().color(QPalette::Window)));
    clickCell(w.Browser()->Cells()[1], true);
  });
  EXPECT_EQ(App()->OknoListy().chooseFromList("a\x01" "A\x01" "b\x01" "B\x01" "c\x01" "C", "dom"), "b");
  EXPECT_EQ(colours, (std::vector<std::uint32_t>{0xFFFF00, 0xFFFFFF}));

  // A link whose action is "*" and a number chooses too; other texts are ignored; closing gives
  // the default.
  whenModalShown([&](QWidget*) {
    w.Browser()->Click("RAPORT x");
    w.Browser()->Click("*7");
    EXPECT_TRUE(w.isVisible());
    w.Browser()->Click("*0");
  });
  EXPECT_EQ(App()->OknoListy().chooseFromList("a\x01" "A\x01" "b\x01" "B", "dom"), "a");
  whenModalShown([&](QWidget*) { w.reject(); });
  EXPECT_EQ(App()->OknoListy().chooseFromList("a\x01" "A\x01" "b\x01" "B", "dom"), "dom");
}

TEST(Pickers, TreeChoiceSelectsTheDefaultAndTakesADoubleClickedValue) {
  Application app;
  {
    zuva_test::DialogAnswer modal;  // rejects and counts every dialog
    modal.rejectOthers();
    // The only node with a value lies under a heading without one.
    EXPECT_EQ(App()->OknoListy().chooseFromTree("||Nagłówek\r |v|Wartość"_cp, "dom"), "v");
    EXPECT_EQ(App()->OknoListy().chooseFromTree("||Nagłówek"_cp, "dom"), "dom");
    EXPECT_EQ(modal.rejected(), 0u);
  }

  auto& w = App()->OknoListy();
  whenModalShown([&](QWidget*) {
    EXPECT_FALSE(w.ScrollBox->isVisible());
    ASSERT_EQ(w.Tree->topLevelItemCount(), 2);
    QTreeWidgetItem* heading = w.Tree->topLevelItem(0);
    EXPECT_TRUE(heading->isExpanded());
    EXPECT_EQ(w.Tree->currentItem(), heading->child(1));  // the default
    emit w.Tree->itemDoubleClicked(heading, 0);              // no value: stays open
    EXPECT_TRUE(w.isVisible());
    emit w.Tree->itemDoubleClicked(heading->child(0), 0);
  });
  EXPECT_EQ(App()->OknoListy().chooseFromTree("||Grupa\r |1|Jeden\r |2|Dwa\r|3|Trzy", "2"), "1");
  whenModalShown([&](QWidget*) { w.reject(); });
  EXPECT_EQ(App()->OknoListy().chooseFromTree("|1|Jeden\r|2|Dwa", "2"), "2");
}

// ---- the record picker ----

TEST(Pickers, RecordPickerWithOneLetterStartsWithEmptyHistoryAndChecksTheKind) {
  Session s("ZUVA3");
  ASSERT_TRUE(s.files->Opened());
  auto& p = picker();
  whenModalShown([&](QWidget*) {
    EXPECT_EQ(p.History->count(), 0);
    EXPECT_FALSE(p.StructureTree->isVisible());
    EXPECT_EQ(p.BrowserTabs->count(), int(s.files->Indexes().size()));
    EXPECT_EQ(p.BrowserTabs->tabText(0), platform::toQt(s.files->Indexes()[0]->Name()));
    // The arrow and page keys move the list.
    const std::string bottom = p.Browser()->cells().back()->key();
    QKeyEvent pageDown(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(&p, &pageDown);
    EXPECT_EQ(p.Browser()->cells().front()->key(), bottom);
    const int y = p.Browser()->cells().front()->y();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QApplication::sendEvent(&p, &down);
    EXPECT_LT(p.Browser()->cells().front()->y(), y);
    p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A"), "A");

  whenModalShown([&](QWidget*) {
    p.OKButton->click();
    EXPECT_EQ(s.messages.take(), std::vector<std::string>{"Najpierw trzeba zaznaczyć rekord"_cp});
    // A double click on an article when a book is asked for: the message, and the picker stays.
    const std::string article = p.Source()->search("Bralczyk");
    p.Source()->action(article, "*");
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(s.messages.take(), std::vector<std::string>{"Rodzaj wskazanego rekordu nie jest odpowiedni"});
    EXPECT_EQ(p.History->currentText().at(0), 'B');
    p.OKButton->click();  // the same check on OK
    EXPECT_EQ(s.messages.take(), std::vector<std::string>{"Rodzaj wskazanego rekordu nie jest odpowiedni"});
    p.Source()->action(p.Source()->search("lem"), "*");
    if (p.isVisible()) p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A"), "A13");
}

TEST(Pickers, RecordPickerStartsAtTheRecordAndKeepsItsHistory) {
  Session s("ZUVA3");
  auto& p = picker();
  whenModalShown([&](QWidget*) {
    EXPECT_EQ(p.History->currentText(), "A13");
    EXPECT_EQ(selectedId(*s.files), "A13");
    // Selections bring identifiers to the top, an identifier further down moves up.
    p.Source()->action(p.Source()->search("Mickiewicz"), "!");
    p.Source()->action(p.Source()->search("lem"), "!");
    EXPECT_EQ(p.History->count(), 2);
    EXPECT_EQ(p.History->itemText(0), "A13");
    EXPECT_EQ(p.History->itemText(1), "A1");
    // The search field selects the first entry at or after its text.
    p.SearchField->setText("Sienk");
    p.SzukajButton->click();
    EXPECT_EQ(p.History->currentText(), "A2");
    EXPECT_EQ(p.History->count(), 3);
    // Another tab finds the history's record in its own index.
    p.BrowserTabs->setCurrentIndex(1);
    EXPECT_EQ(p.Source()->Cursor()->Name(), s.files->Indexes()[1]->Name());
    EXPECT_EQ(selectedId(*s.files), "A2");
    p.OKButton->click();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A13"), "A2");
  EXPECT_EQ(p.Browser(), nullptr);
  EXPECT_EQ(p.BrowserTabs->count(), 0);
}

TEST(Pickers, ClassicDatabaseAcceptsAnyRecord) {
  Session s("ZUVA1");
  auto& p = picker();
  whenModalShown([&](QWidget*) {
    p.Source()->action(p.Source()->locate("1001"), "*");  // an article, though "1" asks for a book
    if (p.isVisible()) p.reject();
  });
  const std::string chosen = App()->SmallBrowser().pickRecord(*s.files, "1");
  EXPECT_EQ(chosen, "1001");
  EXPECT_TRUE(s.messages.take().empty());
  whenModalShown([&](QWidget*) { p.OKButton->click(); });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, chosen), chosen);
}

TEST(Pickers, TabSwitchLinkFindsTheIndexByPrefixOrByName) {
  for (const auto& [kind, name] : std::vector<std::pair<std::string, std::string>>{{"ZUVA3", "T"}, {"ZUVA1", "tytuł"}}) {
    SCOPED_TRACE(kind);
    Session s(kind);
    auto& p = picker();
    const int titles = IndexOfLinkName(*s.files, kind == "ZUVA3" ? "T" : "TYTUŁ"_cp);
    ASSERT_GE(titles, 0);
    EXPECT_EQ(IndexOfLinkName(*s.files, "Nie ma"), -1);
    whenModalShown([&](QWidget*) {
      const std::string key = p.Source()->search("lem");
      p.Source()->action(key, "Nie ma|Potop");  // no such index: nothing
      EXPECT_EQ(p.BrowserTabs->currentIndex(), 0);
      p.Source()->action(key, std::string(kind == "ZUVA3" ? "T" : "tytuł"_cp) + "|Potop");
      EXPECT_EQ(p.BrowserTabs->currentIndex(), titles);
      EXPECT_EQ(p.Source()->Cursor(), s.files->Indexes()[std::size_t(titles)].get());
      const std::string potop = selectedId(*s.files);
      EXPECT_EQ(p.History->currentText().toStdString(), potop);
      // A key past the end: the list from the index's first entry, nothing selected.
      p.Source()->action(p.Browser()->SelectedKey, std::string(kind == "ZUVA3" ? "T" : "tytuł"_cp) + "|\xff\xff");
      EXPECT_EQ(p.Browser()->SelectedKey, "");
      EXPECT_EQ(p.Browser()->cells().front()->key(), p.Source()->first());
      p.OKButton->click();
    });
    EXPECT_FALSE(App()->SmallBrowser().pickRecord(*s.files, kind == "ZUVA3" ? "A" : "1").empty());
  }
}

TEST(Pickers, PictureAndProgramLinks) {
  Application app;
  Session s("ZUVA3");
  QTemporaryDir dir;
  const QString saved = QDir::currentPath();
  QDir::setCurrent(dir.path());
  // Pictures go to the working folder.
  Settings().workingFolder = dir.path().toStdString() + "/";
  auto& p = picker();
  std::vector<QString> titles;
  zuva_test::DialogAnswer viewer;
  viewer.every<forms::Tjpg_form>([&](forms::Tjpg_form& form) {
    titles.push_back(form.windowTitle());
    form.reject();
  });
  QFile script(dir.filePath("pokaz"));
  ASSERT_TRUE(script.open(QIODevice::WriteOnly));
  script.write(QString("#!/bin/sh\n(pwd; echo \"$#\") > '" + dir.filePath("out.part") + "'\nmv '" +
                       dir.filePath("out.part") + "' '" + dir.filePath("out") + "'\n").toUtf8());
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QDir().mkpath(dir.filePath("praca"));

  whenModalShown([&](QWidget*) {
    const std::string key = p.Source()->search("Mickiewicz");
    p.Source()->action(key, "JPG okladka1");
    p.Source()->action(key, "@" + dir.filePath("pokaz").toStdString() + "|" + dir.filePath("praca").toStdString());
    p.Source()->action(key, "RAPORT x");  // not the picker's: ignored
    p.reject();
  });
  App()->SmallBrowser().pickRecord(*s.files, "A");
  QDir::setCurrent(saved);
  EXPECT_EQ(readFile(dir.filePath("tmp.jpg").toStdString()),
            readFile(std::string(ZUVA_SOURCE_DIR) + "/tests/server/demo/pictures/okladka1.jpg"));
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_EQ(titles[0], "Plik " + dir.filePath("tmp.jpg"));
  EXPECT_EQ(waitForOutput(dir.filePath("out")), dir.filePath("praca").toStdString() + "\n0\n");
  EXPECT_TRUE(s.messages.take().empty());
}

TEST(Pickers, LinksOpenTheLinkChoiceWindowWhoseCallbacksCloseThePicker) {
  Session s("ZUVA3", {"--format", "5:spis", "--parents", "A3=A1,A5=A1"});
  auto& p = picker();
  TWyborPowiazan& links = App()->WyborPowiazan();

  // Record mode: the window opens over the picker in browse mode; go-to takes the identifier and
  // closes the picker, which closes the window.
  whenModalShown([&](QWidget*) {
    const std::string key = p.Source()->search("Mickiewicz");
    p.Source()->action("ANIE MA TAKIEGO", "powiazania");  // a row gone from the server: nothing
    EXPECT_FALSE(links.isVisible());
    p.Source()->action(key, "powiazania  struktura ");
    EXPECT_EQ(selectedId(*s.files), "A1");
    ASSERT_TRUE(links.isVisible());
    EXPECT_EQ(links.parentWidget(), &p);
    EXPECT_EQ(links.Logic().CurrentMode(), LinkChoiceLogic::Mode::Browse);
    EXPECT_EQ(links.Logic().StartRecord(), s.files->DisplayToRecordNumber("A1"));
    EXPECT_EQ(links.Logic().LinksFormat(), s.files->FormatIdOfType("struktura"));
    EXPECT_GT(links.Logic().LinksFormat(), 0);
    EXPECT_FALSE(links.StructurePanel->isVisibleTo(&links));
    links.Edit1->setText("A5");
    links.IdzButton->click();
    if (p.isVisible()) p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A"), "A5");
  EXPECT_FALSE(links.isVisible());
  EXPECT_EQ(links.parentWidget(), nullptr);

  // Structure mode: go-to selects the record in the list; a node's value handed back closes the
  // picker, an empty one does not.
  whenModalShown([&](QWidget*) {
    p.Source()->action(p.Browser()->SelectedKey, "powiazania");
    ASSERT_TRUE(links.isVisible());
    EXPECT_EQ(links.Logic().CurrentMode(), LinkChoiceLogic::Mode::Structure);
    EXPECT_EQ(links.Logic().LinksFormat(), s.files->FormatIdOfType("struktura"));
    links.Edit1->setText("A99999");
    links.IdzButton->click();
    EXPECT_TRUE(links.isVisible());
    links.Edit1->setText("A13");
    links.IdzButton->click();
    EXPECT_EQ(selectedId(*s.files), "A13");
    EXPECT_FALSE(links.isVisible());  // the callback answered true

    p.Source()->action(p.Browser()->SelectedKey, "powiazania");
    ASSERT_TRUE(links.isVisible());
    // "Hasła" has no value: nothing is handed back.
    QTreeWidgetItem* headings = links.StructureTree->topLevelItem(1);
    ASSERT_NE(headings, nullptr);
    links.StructureTree->setCurrentItem(headings);
    links.OKButton->click();
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(links.isVisible());
    links.StructureTree->setCurrentItem(headings->child(0));
    links.OKButton->click();
    if (p.isVisible()) p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "Fantastyka naukowa");
  EXPECT_FALSE(links.isVisible());
}

TEST(Pickers, StructurePickerChoosesANodeOfTheSelectedRecord) {
  Session s("ZUVA3", {"--format", "5:spis"});
  auto& p = picker();
  whenModalShown([&](QWidget*) {
    EXPECT_TRUE(p.StructureTree->isVisible());
    EXPECT_EQ(p.BottomPanel->height(), 100);
    ASSERT_EQ(p.StructureTree->topLevelItemCount(), 2);
    QTreeWidgetItem* record = p.StructureTree->topLevelItem(0);
    EXPECT_EQ(record->text(0), platform::toQt("Pan Tadeusz, czyli Ostatni zajazd na Litwie"));
    EXPECT_EQ(record->childCount(), 2);
    EXPECT_TRUE(record->isExpanded());
    EXPECT_EQ(p.StructureValues(),
              (std::vector<std::string>{"A1", "Mickiewicz, Adam", "1999", "", "Poezja polska", "Epopeja"}));
    // The list keeps the index's own format after the one request in the structure format.
    EXPECT_EQ(p.Source()->Cursor()->FormatId(), 0);
    p.OKButton->click();
    EXPECT_EQ(s.messages.take(), std::vector<std::string>{"Najpierw trzeba zaznaczyć wiersz"_cp});
    // A selection rebuilds the tree for the new record.
    const std::string sienkiewicz = p.Source()->search("Sienkiewicz");
    p.Browser()->ShowAt(sienkiewicz);
    p.Browser()->SelectKey(sienkiewicz);
    EXPECT_EQ(p.StructureValues()[0], "A2");
    EXPECT_TRUE(p.isVisible());  // a double click on a row does not choose in this mode
    p.StructureTree->setCurrentItem(p.StructureTree->topLevelItem(0)->child(1));
    p.OKButton->click();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "2001");

  whenModalShown([&](QWidget*) {
    emit p.StructureTree->itemDoubleClicked(p.StructureTree->topLevelItem(1)->child(0), 0);
    if (p.isVisible()) p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "Poezja polska");
  whenModalShown([&](QWidget*) { p.reject(); });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "");
  EXPECT_EQ(p.StructureValues().size(), 0u);
}

// ---- the order lists ----

TEST(Pickers, OrderListPickerChoosesByDoubleClickOnly) {
  Session s("ZUVA3");
  auto& w = App()->OknoListyZamowien();
  EXPECT_TRUE(w.windowFlags() & Qt::WindowStaysOnTopHint);
  whenModalShown([&](QWidget*) {
    ASSERT_GE(w.Browser()->cells().size(), 4u);
    EXPECT_EQ(w.Browser()->cellHeight(), 24);
    const std::string key = w.Browser()->cells()[1]->key();
    w.Browser()->source()->action(key, "!");  // a selection does not choose
    EXPECT_TRUE(w.isVisible());
    w.Browser()->source()->action(key, "*");
    if (w.isVisible()) w.reject();
  });
  EXPECT_EQ(App()->OknoListyZamowien().pickOrderList(*s.files, "stara"), "Prenumerata 2009");
  whenModalShown([&](QWidget*) { w.reject(); });
  EXPECT_EQ(App()->OknoListyZamowien().pickOrderList(*s.files, "stara"), "stara");
}
