// The link choice window: the shared tree builder with this window's pictures; the window opened
// from the record picker's links in browse and structure mode, driven by clicks and keys sent to
// its own window as the window system delivers them (so a window the modal picker blocked would
// never receive them); import mode with stand-in callbacks; its ownership over a caller that goes
// away; and the road through the running program from a form field.
#include "windows/links/link_choice.h"
#include "windows/application.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTreeWidget>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/message_capture.h"
#include "common/demo_catalogue.h"
#include "common/server_waits.h"
#include "common/test_server.h"
#include "common/test_support.h"
#include "forms/form_engine.h"
#include "forms/lm_browser.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"
#include "session/message_boxes.h"
#include "session/zuva_files.h"
#include "common/startup_test_util.h"
#include "windows/editor/edit_forms_setup.h"
#include "windows/host/host_commands.h"
#include "windows/main/login_dialog.h"
#include "windows/main/main_window.h"
#include "windows/lookups/picker_windows.h"
#include "windows/editor/record_editor.h"
#include "catalogue/settings_loader.h"

using namespace windows;
using platform::literals::operator""_cp;
using zuva_test::TestServer;
using zuva_test::waitFor;
using zuva_test::whenModalShown;

namespace {

// ---- input as the window system delivers it ----

// A click (or a double click) at a point of a widget, sent to its top-level window's QWindow:
// the window routes it to the widget under the point unless a modal window blocks it.
void clickAt(QWidget* target, QPoint local, bool twice = false) {
  QWidget* top = target->window();
  QWindow* handle = top->windowHandle();
  ASSERT_NE(handle, nullptr) << top->objectName().toStdString();
  const QPointF pos = target->mapTo(top, local);
  const QPointF global = target->mapToGlobal(local);
  auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, pos, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(handle, &e);
  };
  send(QEvent::MouseButtonPress, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
  if (!twice) return;
  send(QEvent::MouseButtonDblClick, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, Qt::NoButton);
}

void click(QWidget* w) { clickAt(w, w->rect().center()); }

void clickItem(QTreeWidget* tree, QTreeWidgetItem* item, bool twice = false) {
  ASSERT_NE(item, nullptr);
  tree->scrollToItem(item);
  clickAt(tree->viewport(), tree->visualItemRect(item).center(), twice);
}

// Keys to the widget that has the focus in a window, through the window's QWindow.
void typeInto(QWidget* window, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(window->windowHandle(), &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(window->windowHandle(), &release);
  }
}

void pressKey(QWidget* window, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(window->windowHandle(), &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(window->windowHandle(), &release);
}

TWyborPowiazan& links() { return App()->WyborPowiazan(); }
TSmallBrowser& picker() { return App()->SmallBrowser(); }

// The node of the links tree that holds a record, by its display identifier.
QTreeWidgetItem* nodeItem(session::zuva_files& files, const std::string& display) {
  for (LinkNode* n : links().Logic().Nodes())
    if (n->recordNumber == files.DisplayToRecordNumber(display)) return links().ItemOf(n);
  return nullptr;
}

// Clicks the "Powiązania" link of the picker's selected row (rows in the "Pełny" format) and waits
// for the link choice window.
void openLinksFromPicker() {
  TSmallBrowser& p = picker();
  // The picker has come up as the active window (whose activation closes the link choice window).
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &p; }));
  const std::string key = p.Browser()->SelectedKey;
  ASSERT_FALSE(key.empty());
  forms::LMlink* link = nullptr;
  for (forms::LMklatka* cell : p.Browser()->cells()) {
    if (cell->key() != key) continue;
    for (forms::LMlink* l : cell->findChildren<forms::LMlink*>())
      if (l->action == "powiazania") link = l;
    // The row is taller than its cell: scrolled to the link, as the user does.
    if (link) cell->ensureWidgetVisible(link);
  }
  ASSERT_NE(link, nullptr) << "no links in the selected row";
  QWidget* top = p.window();
  ASSERT_EQ(top->childAt(link->mapTo(top, link->rect().center())), link);
  click(link);
  ASSERT_TRUE(waitFor([] { return links().isVisible(); }));
  EXPECT_EQ(links().parentWidget(), &p);
}

using Messages = zuva_test::MessageCapture<>;

struct Session {
  explicit Session(const std::string& kind, const std::vector<std::string>& extra = {})
      : server([&] {
          std::vector<std::string> args = {"--kind", kind};
          args.insert(args.end(), extra.begin(), extra.end());
          return args;
        }()) {
    files = std::make_unique<session::zuva_files>("127.0.0.1", server.port(), [](const std::string&) {}, true,
                                                  zuva_test::serverWaits());
    // The browser's buttons and the tree's pictures, as shipped.
    const std::string bitmaps = std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/";
    pictures.values.browserPictureFolder = bitmaps;
    pictures.values.pictureFolder = bitmaps;
  }
  ~Session() { app.WyborPowiazan().ForgetSession(); }  // before the session it shows goes
  Application app;  // holds the link choice and the picker the test drives
  forms::FormSettingsOwner pictures;
  std::string rn(const std::string& display) const { return files->DisplayToRecordNumber(display); }
  // The links tree as "depth display picture" lines, the selected node marked with "*".
  std::vector<std::string> tree(const std::vector<LinkNode*>& nodes, const LinkNode* selected) const {
    std::vector<std::string> out;
    for (LinkNode* n : nodes) {
      int depth = 0;
      for (LinkNode* p = n->parent; p; p = p->parent) ++depth;
      out.push_back(std::string(depth, '.') + (n->recordNumber.empty() ? "-" : files->RecordNumberToDisplay(n->recordNumber)) +
                    (n->picture == kPictureOutside ? " pust" : " kole") + (n == selected ? " *" : ""));
    }
    return out;
  }

  TestServer server;
  std::unique_ptr<session::zuva_files> files;
  Messages messages;
};

const std::vector<std::string> kParents = {"--parents", "A3=A1,A4=A3,A5=A1"};

}  // namespace

// ---- the tree ----

TEST(LinkChoiceTree, ThePictureRuleTellsRecordsFromNodesThatNameNone) {
  struct Case {
    std::string recordNumber;
    bool serverTree;
    int picture;
  };
  const std::vector<Case> cases = {
      {"         5", false, kPictureOutside}, {"5", false, kPictureOutside},
      {"", false, kPictureNone},            {"         0", false, kPictureNone},
      {"          ", false, kPictureNone},  {"      0012", false, kPictureOutside},
      {"     5 x", false, kPictureNone},    {"", true, kPictureOutside},
      {"A1", true, kPictureOutside},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LinkChoicePicture(c.recordNumber, c.serverTree), c.picture) << "'" << c.recordNumber << "'";
}

TEST(LinkChoiceTree, TheSharedBuilderReadsTheServersTreeTextWithThisWindowsPictures) {
  Session s("ZUVA3");
  struct Case {
    std::string text, record;
    std::vector<std::string> tree;
  };
  const std::vector<Case> cases = {
      {"|A1|Top\r |A3|Child\r  |A4|Grandchild\r |A5|Second", "A4",
       {"A1 pust", ".A3 pust", "..A4 pust *", ".A5 pust"}},
      // A second line two levels deeper than the first ends the tree after the first node.
      {"|A1|Top\r   |A2|Too deep\r |A3|Never", "A1", {"A1 pust *"}},
      // A line without an identifier holds no record, and still the second picture.
      {"|A1|Top\r ||Heading", "A1", {"A1 pust *", ".- pust"}},
  };
  for (const Case& c : cases) {
    const LinksTree t = LinksTreeFromText(*s.files, c.text, s.rn(c.record), LinkChoicePicture);
    EXPECT_EQ(s.tree(LinkNodesOf(t.roots), t.selected), c.tree) << c.text;
  }
}

TEST(LinkChoiceTree, TheWindowBuildsTheServersTreeOrTheParentChainOfItsOwnSession) {
  struct Case {
    std::string kind;
    std::vector<std::string> args;
    std::string record, linkKind;
    std::vector<std::string> tree;
    std::vector<std::string> boxes;
  };
  const std::vector<Case> cases = {
      {"ZUVA3", kParents, "A4", "struktura", {"A1 pust", ".A3 pust", "..A4 pust *", ".A5 pust"}, {}},
      // No parent and no subordinates: one root, selected.
      {"ZUVA3", {}, "A2", "struktura", {"A2 pust *"}, {}},
      {"ZUVA1", {"--format", "6:drzewo"}, "7", "powiazania", {"7 pust *"}, {}},
      {"ZUVA1", {"--parents", "3=1,4=3,5=1", "--format", "6:drzewo"}, "4", "powiazania",
       {"1 pust", ".3 pust", "..4 pust *", ".5 pust"}, {}},
      {"ZUVA1", {"--parents", "1=2,2=1"}, "1", "powiazania", {}, {"Wykryto niespójność bazy"_cp}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind + " " + c.record);
    Session s(c.kind, c.args);
    LinkChoiceLogic logic;
    logic.ShowBrowse(*s.files, s.rn(c.record), c.linkKind, {}, {});
    EXPECT_EQ(s.tree(logic.Nodes(), logic.Selected()), c.tree);
    EXPECT_EQ(s.messages.boxes, c.boxes);
    EXPECT_EQ(logic.IdentifierField(), c.record);
    if (c.kind == "ZUVA1" && !c.tree.empty()) {
      // The captions come in the shown session's own "drzewo" format.
      EXPECT_EQ(logic.TreeFormat(), 6);
      const std::string author = c.record == "7" ? "Reymont" : "Mickiewicz";
      EXPECT_EQ(logic.Nodes().front()->caption.substr(0, author.size()), author);
    }
  }
}

// ---- the window over the record picker ----

TEST(LinkChoiceWindow, BrowseModeGoesToAnotherNodeByItsButtonAndByADoubleClick) {
  Session s("ZUVA3", kParents);
  s.files->SetPresentationFormat(2);  // "Pełny": the rows carry "Powiązania"
  TSmallBrowser& p = picker();
  TWyborPowiazan& w = links();

  whenModalShown([&](QWidget*) {
    p.SearchField->setText("Mickiewicz");
    p.SzukajButton->click();
    openLinksFromPicker();
    EXPECT_TRUE(w.ScrollBox1->isVisible());
    EXPECT_FALSE(w.StructurePanel->isVisible());
    EXPECT_FALSE(w.ImportPanel->isVisible());
    EXPECT_EQ(w.windowTitle(), QString::fromUtf8("Powiązania rekordów ZUVA"));
    EXPECT_EQ(w.Powiazania->currentItem(), nodeItem(*s.files, "A1"));
    clickItem(w.Powiazania, nodeItem(*s.files, "A5"));
    EXPECT_EQ(w.Edit1->text(), "A5");
    ASSERT_FALSE(w.Logic().Lines().empty());
    EXPECT_NE(w.Logic().Lines().front().find("Lalka"), std::string::npos);
    click(w.IdzButton);
    if (picker().isVisible()) picker().reject();  // the click never came
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A"), "A5");
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.parentWidget(), nullptr);

  whenModalShown([&](QWidget*) {
    openLinksFromPicker();  // the picker starts at A5
    clickItem(w.Powiazania, nodeItem(*s.files, "A3"), true);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A5"), "A3");
  EXPECT_EQ(s.messages.plain, std::vector<std::string>{});
}

// The record view's laid-out size: the lines' right edge and bottom.
QSize viewSize(QScrollArea* box) { return box->widget() ? box->widget()->size() : QSize(); }

// On its first showing the window stands over the picker and its record view is laid out across
// its real width; a wider window lays the view out anew.
TEST(LinkChoiceWindow, TheFirstShowingIsOverThePickerWithTheRecordViewAcrossItsWidth) {
  Session s("ZUVA3", kParents);
  s.files->SetPresentationFormat(2);
  TSmallBrowser& p = picker();
  TWyborPowiazan& w = links();
  QSize first, redrawn, wider, redrawnWider;
  int boxWidth = 0;
  QPoint offset;
  // The view drawn again from scratch at the box's present width, for comparison.
  auto redraw = [&] {
    clickItem(w.Powiazania, w.Powiazania->currentItem());
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    return viewSize(w.ScrollBox1);
  };
  whenModalShown([&](QWidget*) {
    p.SearchField->setText("Sienkiewicz");
    p.SzukajButton->click();
    openLinksFromPicker();
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    offset = w.frameGeometry().center() - p.frameGeometry().center();
    boxWidth = w.ScrollBox1->width();
    first = viewSize(w.ScrollBox1);
    if (const QByteArray shots = qgetenv("ZUVA_SHOTS"); !shots.isEmpty()) {
      QDir().mkpath(QString::fromLocal8Bit(shots));
      if (QScreen* screen = QGuiApplication::primaryScreen())
        screen->grabWindow(0).save(QString::fromLocal8Bit(shots) + "/link_choice_first_showing.png");
    }
    redrawn = redraw();
    w.resize(w.width() - 250, w.height());
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    wider = viewSize(w.ScrollBox1);  // narrower now: laid out anew on the resize
    redrawnWider = redraw();
    p.reject();
  });
  App()->SmallBrowser().pickRecord(*s.files, "A");
  EXPECT_LE(std::abs(offset.x()), 40) << offset.x();
  EXPECT_LE(std::abs(offset.y()), 40) << offset.y();
  ASSERT_GT(boxWidth, 300);
  // The first view is the one its real width gives, not a strip of a made-up first width.
  EXPECT_EQ(first, redrawn);
  EXPECT_EQ(wider, redrawnWider);
  EXPECT_NE(wider, first);
}

// A script that asked for one kind of record never gets another through the links.
TEST(LinkChoiceWindow, GoingToARecordOfAnotherKindIsRefusedAndBothWindowsStay) {
  Session s("ZUVA3", kParents);
  s.files->SetPresentationFormat(2);
  TSmallBrowser& p = picker();
  TWyborPowiazan& w = links();
  whenModalShown([&](QWidget*) {
    p.SearchField->setText("Mickiewicz");
    p.SzukajButton->click();
    openLinksFromPicker();
    clickItem(w.Powiazania, nodeItem(*s.files, "A5"), true);
    EXPECT_EQ(s.messages.plain, std::vector<std::string>{"Rodzaj wskazanego rekordu nie jest odpowiedni"});
    EXPECT_TRUE(p.isVisible());
    EXPECT_TRUE(w.isVisible());
    p.reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "B"), "B");
  EXPECT_FALSE(w.isVisible());
}

TEST(LinkChoiceWindow, StructureModeAsksForANodeAndHandsItsValueBack) {
  Session s("ZUVA3", {"--format", "5:spis", "--parents", "A3=A1,A5=A1"});
  s.files->SetPresentationFormat(2);
  TWyborPowiazan& w = links();
  whenModalShown([&](QWidget*) {
    openLinksFromPicker();  // the picker starts at A1
    EXPECT_TRUE(w.StructurePanel->isVisible());
    EXPECT_FALSE(w.ScrollBox1->isVisible());
    ASSERT_EQ(w.StructureTree->topLevelItemCount(), 2);
    EXPECT_EQ(w.Logic().StructureValues().front(), "A1");
    click(w.OKButton);
    EXPECT_EQ(s.messages.plain, std::vector<std::string>{"Najpierw trzeba zaznaczyć wiersz"_cp});
    // Another record of the tree shows its own structure.
    clickItem(w.Powiazania, nodeItem(*s.files, "A3"));
    EXPECT_EQ(w.Logic().StructureValues().front(), "A3");
    QTreeWidgetItem* year = w.StructureTree->topLevelItem(0)->child(1);
    clickItem(w.StructureTree, year);
    click(w.OKButton);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "1984");
  EXPECT_FALSE(w.isVisible());

  // A double click on a structure node takes it too.
  whenModalShown([&](QWidget*) {
    openLinksFromPicker();
    clickItem(w.StructureTree, w.StructureTree->topLevelItem(1)->child(0), true);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "Poezja polska");
}

// "Najpierw trzeba zaznaczyć wiersz" in the real message dialog: once dismissed, the link choice
// window is still there over the picker, and a node can then be taken.
TEST(LinkChoiceWindow, DismissingTheNoRowMessageLeavesTheWindowOpen) {
  Session s("ZUVA3", {"--format", "5:spis", "--parents", "A3=A1,A5=A1"});
  s.files->SetPresentationFormat(2);
  TWyborPowiazan& w = links();
  bool stillOpen = false, answered = false;
  whenModalShown([&](QWidget*) {
    openLinksFromPicker();
    {
      const platform::ScopedPlainMessageSink dialog({});  // the real dialog, answered by its OK
      zuva_test::Answer<QMessageBox> ok([&](QMessageBox& box) {
        answered = box.text() == platform::toQt("Najpierw trzeba zaznaczyć wiersz"_cp);
        box.button(QMessageBox::Ok)->click();
      });
      click(w.OKButton);
    }
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    stillOpen = w.isVisible();
    clickItem(w.StructureTree, w.StructureTree->topLevelItem(0)->child(1));
    click(w.OKButton);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickStructureNode(*s.files, "spis", "A1"), "1999");
  EXPECT_TRUE(answered);
  EXPECT_TRUE(stillOpen);
}

TEST(LinkChoiceWindow, TheSearchWrapsToTheNodeBeforeTheSelectedOne) {
  Session s("ZUVA3", kParents);
  s.files->SetPresentationFormat(2);
  TWyborPowiazan& w = links();
  whenModalShown([&](QWidget*) {
    openLinksFromPicker();  // the picker starts at A4: A1, A3, A4 (selected), A5
    EXPECT_EQ(w.Powiazania->currentItem(), nodeItem(*s.files, "A4"));
    click(w.Edit2);
    typeInto(&w, "ogniem");  // only in A3's caption, "Ogniem i mieczem"
    pressKey(&w, Qt::Key_Return);
    EXPECT_EQ(w.Powiazania->currentItem(), nodeItem(*s.files, "A3"));
    EXPECT_EQ(w.Edit1->text(), "A3");
    // Nothing matches: the selection stays.
    w.Edit2->clear();
    typeInto(&w, "nie ma takiego");
    click(w.SzukajButton);
    EXPECT_EQ(w.Edit1->text(), "A3");
    picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A4"), "A4");
}

TEST(LinkChoiceWindow, ImportModeHandsTheIdentifierToItsCallbacks) {
  Session s("ZUVA3", kParents);
  TWyborPowiazan& w = links();
  std::vector<std::string> converted, fetched;
  show_links_for_import(App()->WyborPowiazan(), nullptr, *s.files, s.rn("A1"), "struktura",
                        [&](const std::string& id) { converted.push_back(id); }, {});
  ASSERT_TRUE(w.isVisible());
  EXPECT_TRUE(w.ImportPanel->isVisible());
  EXPECT_TRUE(w.ScrollBox1->isVisible());
  EXPECT_FALSE(w.PobierzButton->isEnabled());
  EXPECT_TRUE(w.KonwertujButton->isEnabled());
  clickItem(w.Powiazania, nodeItem(*s.files, "A5"));
  click(w.KonwertujButton);
  click(w.IdzButton);  // no go-to callback: nothing
  EXPECT_EQ(converted, std::vector<std::string>{"A5"});
  EXPECT_TRUE(w.isVisible());

  show_links_for_import(App()->WyborPowiazan(), nullptr, *s.files, s.rn("A3"), "struktura", {},
                        [&](const std::string& id) { fetched.push_back(id); });
  EXPECT_TRUE(w.PobierzButton->isEnabled());
  EXPECT_FALSE(w.KonwertujButton->isEnabled());
  click(w.PobierzButton);
  EXPECT_EQ(fetched, std::vector<std::string>{"A3"});
  EXPECT_EQ(converted.size(), 1u);

  // The session it shows closes: the window lets go of it and hides.
  App()->WyborPowiazan().ForgetSession();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.Logic().Session(), nullptr);
  EXPECT_TRUE(w.Logic().Nodes().empty());
}

// ---- ownership ----

TEST(LinkChoiceOwnership, AFreedCallerLeavesTheWindowUnparentedAndUsableByThePicker) {
  Session s("ZUVA3", kParents);
  s.files->SetPresentationFormat(2);
  TWyborPowiazan& w = links();

  // Closed by its own window button before the caller goes.
  auto* caller = new QDialog;
  caller->show();
  show_links_window(App()->WyborPowiazan(), caller, *s.files, s.rn("A1"), "struktura", {}, {});
  ASSERT_TRUE(w.isVisible());
  EXPECT_EQ(w.parentWidget(), caller);
  EXPECT_TRUE(w.isWindow());
  w.close();
  EXPECT_EQ(w.parentWidget(), nullptr);
  delete caller;

  // A caller hidden while the window shows over it closes the window and leaves it behind.
  caller = new QDialog;
  caller->show();
  show_links_window(App()->WyborPowiazan(), caller, *s.files, s.rn("A1"), "struktura", {}, {});
  EXPECT_EQ(w.parentWidget(), caller);
  caller->hide();
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.parentWidget(), nullptr);
  delete caller;

  // The window still serves the picker.
  whenModalShown([&](QWidget*) {
    openLinksFromPicker();
    clickItem(w.Powiazania, nodeItem(*s.files, "A3"));
    click(w.IdzButton);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(App()->SmallBrowser().pickRecord(*s.files, "A1"), "A3");
  EXPECT_EQ(w.parentWidget(), nullptr);
}

// ---- through the running program ----

namespace {

// The demo catalogue with two form fields of the book form that run the pickers on F7: the parent
// record (DOK_IDO) through the record picker, the call number through the structure picker.
void addPickerFields(const zuva_test::Catalogue& c) {
  c.change("forms/A.epr", [](std::string& form) {
    form.insert(form.find("  LABEL 'Autor' ON 8, 34"),
                "  LABEL 'Nadrzędny' ON 300, 10\n  FIELD 'DOK_IDO' LIMIT 12 ON 370, 8, 110\n\n");
  });
  c.change("forms/A.act", [](std::string& actions) {
    actions += "\n[HELP #F7_DOK_IDO]\nBEGIN\n  POZYCJA = 'DOK_IDO'\n"
               "  IF TRIM(POLE) = ''\n    POLE = EXTERNAL('RA')\n  ELSE\n"
               "    POLE = EXTERNAL('R' + POLE)\n  ENDIF\n  PRINT('DOK_IDO')\nEND\n"
               "\n[HELP #F7_SYGNATURA]\nBEGIN\n  POZYCJA = 'SYGNATURA'\n"
               "  W = EXTERNAL('Wspis|' + REKORD)\n  IF W # ''\n    POLE = W\n  ENDIF\n"
               "  PRINT('SYGNATURA')\nEND\n";
  });
}

}  // namespace

TEST(LinkChoiceProgram, ARecordChosenInTheLinksFromAFormFieldFillsTheField) {
  const zuva_test::Catalogue catalogue([](QJsonObject&) {});
  addPickerFields(catalogue);
  TestServer server({"--catalogue", catalogue.path(), "--format", "5:spis", "--parents", "A3=A1,A4=A3,A5=A1"});
  ASSERT_TRUE(server.started());
  Messages messages;
  startup_test::Folder folder;
  folder.CopyBitmaps();
  startup_test::writeSettings(folder.file("ZUVA_TCP.INI"),
                              "[KOLEKCJA]\nścieżka=.\\\n[KATALOG1]\nnazwa=Katalog\nip=127.0.0.1\nport=" +
                                  std::to_string(server.port()) + "\nuser=anna\n");
  // The application object joins the record editor to the program's commands, as in the program.
  Application app;
  std::unique_ptr<TForm1> window = StartZuvaTcp(app, {}, folder.path);
  struct End {
    std::unique_ptr<TForm1>& window;
    ~End() {
      TOknoEdycji& w = App()->OknoEdycji();
      const session::ScopedMessageBoxHook no([](session::MessageKind, const std::string&) { return session::ID_NO; });
      while (w.count() > 0) {
        const int before = w.count();
        w.close_record();
        if (w.count() == before) break;
      }
      App()->OknoEdycji().end_edit_session();
      window.reset();
    }
  } end{window};

  whenModalShown([](QWidget* w) {
    auto* d = qobject_cast<TOknoLogowania*>(w);
    ASSERT_NE(d, nullptr);
    d->Edit2->setText(platform::toQt("Tajne-hasło1"_cp));
    d->Button1->click();
  });
  window->LoginButton->click();
  ASSERT_EQ(window->AccessState(), kLoggedInTyped);

  // The librarian shows the full format, finds "Potop" and opens it.
  QAction* full = nullptr;
  for (QAction* a : window->findChildren<QAction*>())
    if (a->text() == QString::fromUtf8("Pełny")) full = a;
  ASSERT_NE(full, nullptr);
  full->trigger();
  window->ComboBox1->setEditText("A4");
  window->Button1->click();
  window->OtworzButton->click();
  TOknoEdycji& editor = App()->OknoEdycji();
  ASSERT_EQ(editor.count(), 1) << (messages.boxes.empty() ? std::string() : messages.boxes.back());
  edit_sheet* sheet = editor.active();
  auto* parent = sheet->findChild<QLineEdit*>("DOK_IDO");
  auto* call = sheet->findChild<QLineEdit*>("SYGNATURA");
  ASSERT_NE(parent, nullptr);
  ASSERT_NE(call, nullptr);
  editor.raise();
  editor.activateWindow();
  QApplication::setActiveWindow(&editor);
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &editor; }));

  // F7 in the parent field (A3): the record picker; the "Powiązania" of "Pan Tadeusz"; "Idź do"
  // on "Lalka".
  parent->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet->currentField() == "DOK_IDO"; }));
  whenModalShown([&](QWidget* shown) {
    ASSERT_EQ(shown, &picker());
    picker().SearchField->setText("Mickiewicz");
    picker().SzukajButton->click();
    openLinksFromPicker();
    clickItem(links().Powiazania, nodeItem(*window->Session(), "A5"));
    click(links().IdzButton);
    if (picker().isVisible()) picker().reject();
  });
  EXPECT_EQ(parent->text(), "A3");
  QKeyEvent f7(QEvent::KeyPress, Qt::Key_F7, Qt::NoModifier);
  QApplication::sendEvent(parent, &f7);
  EXPECT_EQ(parent->text(), "A5");
  EXPECT_FALSE(links().isVisible());

  // F7 in the call number: the structure picker at the record itself; its links in structure
  // mode over the picker (the picture taken under a real display when asked for), a node of
  // "Pan Tadeusz" handed back.
  editor.activateWindow();
  QApplication::setActiveWindow(&editor);
  ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == &editor; }));
  call->setFocus();
  ASSERT_TRUE(waitFor([&] { return sheet->currentField() == "SYGNATURA"; }));
  whenModalShown([&](QWidget* shown) {
    ASSERT_EQ(shown, &picker());
    openLinksFromPicker();
    clickItem(links().Powiazania, nodeItem(*window->Session(), "A1"));
    clickItem(links().StructureTree, links().StructureTree->topLevelItem(1)->child(1));
    if (const QByteArray shot = qgetenv("ZUVA_SHOT"); !shot.isEmpty()) {
      links().move(picker().x() + 240, picker().y() + 120);
      QApplication::processEvents();
      QGuiApplication::primaryScreen()->grabWindow(0).save(QString::fromLocal8Bit(shot));
    }
    click(links().OKButton);
    if (picker().isVisible()) picker().reject();
  });
  QApplication::sendEvent(call, &f7);
  EXPECT_EQ(call->text(), "Epopeja");
  EXPECT_FALSE(links().isVisible());
}
