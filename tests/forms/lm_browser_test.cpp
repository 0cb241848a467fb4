/*
 * Exercises LMBrowser, a scrolling column of cells filled from an LMserwer source, through a
 * CountingSource that records every call so each test can check how many keys and row texts a
 * layout, scroll or rebuild fetches. The fixture gives a 300 x 200 panel with a fixed text
 * measurer and captures plain messages instead of showing dialogs. Tests check cell keys and tops,
 * button placement, selection colouring, mouse handling of cells, links, pictures and check marks,
 * deferred hand-over of actions, behaviour after the source or browser is freed, repeating
 * buttons, and one-time reporting of missing bitmaps and bad markup.
 */
#include "forms/lm_browser.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <memory>

#include "forms/form_engine.h"
#include "forms/markup_layout.h"
#include "forms_test_util.h"
#include "platform/codepage.h"
#include "platform/message_dialog.h"

using namespace forms;
using namespace platform::literals;

namespace {

const std::string ESC = "\x1B";
const std::string SUB = "\x1A";
// Builds one markup command: ESC, a command letter, its argument and a closing SUB, e.g. Cmd('R',
// "$0000FF") is ESC R $0000FF SUB.
std::string Cmd(char letter, const std::string& arg = "") { return ESC + letter + arg + SUB; }

// Three zero-padded digits make string order match numeric order, so Key(7) is "k007" and sorts
// before "k010".
std::string Key(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "k%03d", i);
  return buf;
}

// A data source over n sorted keys that counts and records every call.
class CountingSource : public LMserwer {
 public:
  explicit CountingSource(int n) {
    for (int i = 0; i < n; ++i) keys.push_back(Key(i));
  }
  std::vector<std::string> keys;
  std::map<std::string, int> calls;
  std::vector<std::string> nextAsked, priorAsked, rowsAsked;
  std::vector<std::pair<std::string, std::string>> actions;
  // Default row text, one line per key; tests replace it to inject markup.
  std::function<std::vector<std::string>(const std::string&)> lines = [](const std::string& k) {
    return std::vector<std::string>{"Pozycja " + k};
  };
  std::set<std::string> checkedKeys;

  std::string first() override {
    ++calls["first"];
    return keys.empty() ? "" : keys.front();
  }
  std::string last() override {
    ++calls["last"];
    return keys.empty() ? "" : keys.back();
  }
  // An unknown key, including the empty key, and the last key both give "", so once a walk runs
  // out it keeps asking with "" and getting "".
  std::string next(const std::string& k) override {
    ++calls["next"];
    nextAsked.push_back(k);
    auto it = std::find(keys.begin(), keys.end(), k);
    return it == keys.end() || it + 1 == keys.end() ? "" : *(it + 1);
  }
  std::string prior(const std::string& k) override {
    ++calls["prior"];
    priorAsked.push_back(k);
    auto it = std::find(keys.begin(), keys.end(), k);
    return it == keys.end() || it == keys.begin() ? "" : *(it - 1);
  }
  // The empty key yields no rows, which the tests expect to show as a blank cell.
  std::optional<std::vector<std::string>> rows(const std::string& k) override {
    ++calls["rows"];
    rowsAsked.push_back(k);
    if (k.empty()) return std::nullopt;
    return lines(k);
  }
  void action(const std::string& k, const std::string& c) override { actions.emplace_back(k, c); }
  // Check marks are looked up as "key/name", so checkedKeys entries must be built the same way.
  bool checked(const std::string& k, const std::string& name) override {
    return checkedKeys.count(k + "/" + name) > 0;
  }
  // Clears only counters and logs, not keys, lines or checkedKeys, so a test can measure just the
  // calls made after it.
  void reset() {
    calls.clear();
    nextAsked.clear();
    priorAsked.clear();
    rowsAsked.clear();
    actions.clear();
  }
};

// Panel 300 x 200, cells 30 high: (200 - 1) div 32 + 2 = 8 cells, 32 apart, 281 wide.
struct BrowserFixture : ::testing::Test {
  std::vector<std::string> messages;  // the plain messages
  // Plain messages are collected here so tests can assert what would have been reported.
  platform::ScopedPlainMessageSink sink{[this](const std::string& m) { messages.push_back(m); }};
  // A fixed measurer makes text widths independent of the fonts installed on the machine.
  forms::ScopedMarkupMeasurerFactory measurer{[](const QFont&) { return std::make_unique<forms_test::FixedMeasurer>(); }};
  FormSettingsOwner pictures;
  std::unique_ptr<QWidget> panel;

  void SetUp() override {
    // The button bitmaps are loaded from this folder; the missing-bitmap test points it at an
    // empty one.
    SetPictureFolder(std::string(ZUVA_SOURCE_DIR) + "/src/forms/bitmaps/");
    panel = std::make_unique<QWidget>();
    panel->resize(300, 200);
    // A font whose cell lines are 13 pixels high, as cell heights are given: drawn as given.
    QFont font = panel->font();
    font.setPixelSize(9);
    panel->setFont(font);
  }
  void TearDown() override {
    panel.reset();
    // Widgets queued with deleteLater are destroyed here, before the next test builds its own
    // panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  static std::vector<std::string> Keys(const LMBrowser& b) {
    std::vector<std::string> out;
    for (auto* c : b.cells()) out.push_back(c->key());
    return out;
  }
  static std::vector<int> Tops(const LMBrowser& b) {
    std::vector<int> out;
    for (auto* c : b.cells()) out.push_back(c->y());
    return out;
  }
  static std::vector<std::string> KeyRange(int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(Key(i));
    return out;
  }
};

// Appends n empty keys, which stand for blank cells past the end of the list.
std::vector<std::string> Blank(std::vector<std::string> v, int n) {
  v.insert(v.end(), std::size_t(n), std::string());
  return v;
}

// The press lands at (2, 2); a release reports no buttons held, as Qt does for a real release.
void SendMouse(QWidget* w, QEvent::Type type, Qt::MouseButton button = Qt::LeftButton) {
  const QPointF pos(2, 2);
  QMouseEvent e(type, pos, w->mapToGlobal(pos), button,
                type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}
void Click(QWidget* w) {
  SendMouse(w, QEvent::MouseButtonPress);
  SendMouse(w, QEvent::MouseButtonRelease);
}
// Press, release, double-click, release is the sequence Qt delivers for a real double click.
void DoubleClick(QWidget* w) {
  Click(w);
  SendMouse(w, QEvent::MouseButtonDblClick);
  SendMouse(w, QEvent::MouseButtonRelease);
}
// Runs queued calls, such as actions handed over for later.
void RunDeferred() { QCoreApplication::sendPostedEvents(); }

TEST_F(BrowserFixture, GeometryAndFillingFromTheStart) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  EXPECT_EQ(b.cellCount(), 8);
  EXPECT_EQ(b.cellWidth(), 281);
  EXPECT_EQ(Keys(b), KeyRange(0, 7));
  // Cells are stacked 32 apart from the top: 30 high plus a 2-pixel gap.
  EXPECT_EQ(Tops(b), (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224}));
  EXPECT_EQ(src.calls["first"], 1);
  // Only seven next calls are needed because the first key comes from first().
  EXPECT_EQ(src.calls["next"], 7);
  EXPECT_EQ(src.calls["rows"], 8);
  EXPECT_EQ(b.cells()[0]->geometry(), QRect(0, 0, 281, 30));
  EXPECT_TRUE(messages.empty());

  // The buttons sit at the right edge, named after their classes.
  ASSERT_EQ(b.buttons().size(), 7u);
  std::map<std::string, int> tops;
  for (auto* btn : b.buttons()) {
    tops[btn->objectName().toStdString()] = btn->y();
    EXPECT_EQ(btn->geometry().size(), QSize(17, 17));
    EXPECT_EQ(btn->x(), 283);
    EXPECT_FALSE(btn->icon().isNull());
  }
  // The top four buttons stack from 0 in 17-pixel steps; the bottom three end at the panel's
  // bottom: LMend at 200 - 17 = 183, then 166 and 149.
  EXPECT_EQ(tops, (std::map<std::string, int>{{"LMtoselect", 0}, {"LMhome", 17}, {"LMpgup", 34},
                                               {"LMgora", 51}, {"LMdol", 149}, {"LMpgdn", 166},
                                               {"LMend", 183}}));
}

TEST_F(BrowserFixture, EmptySourceFillsBlankCellsAndScrollingDoesNothing) {
  CountingSource src(0);
  LMBrowser b(panel.get(), &src, 30);
  EXPECT_EQ(Keys(b), std::vector<std::string>(8, ""));
  // first() returns "" and next("") is still asked once for each further cell.
  EXPECT_EQ(src.nextAsked, std::vector<std::string>(7, ""));  // the empty key is asked for
  EXPECT_EQ(src.rowsAsked, std::vector<std::string>(8, ""));
  src.reset();
  const auto tops = Tops(b);
  b.LineDown();
  b.PageDown();
  b.PageUp();
  b.LineUp();
  // With every cell blank, scrolling asks the source nothing and moves nothing.
  EXPECT_TRUE(src.calls.empty());
  EXPECT_EQ(Tops(b), tops);
}

TEST_F(BrowserFixture, ToEndAtBothSizesOfList) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  src.reset();
  b.ToEnd();
  EXPECT_EQ(Keys(b), KeyRange(12, 19));
  EXPECT_EQ(b.cells().back()->y(), 170);  // the last entry's bottom meets the panel's bottom
  // The first top follows from the last: 170 - 7 * 32 = -54.
  EXPECT_EQ(b.cells().front()->y(), -54);
  EXPECT_EQ(src.calls["last"], 1);
  EXPECT_EQ(src.calls["prior"], 7);
  EXPECT_EQ(src.calls["rows"], 8);

  CountingSource few(3);
  LMBrowser c(panel.get(), &few, 30);
  // With fewer keys than cells, ToEnd keeps the layout from the top and fills the rest with
  // blanks.
  c.ToEnd();
  EXPECT_EQ(Keys(c), Blank(KeyRange(0, 2), 5));
  EXPECT_EQ(Tops(c), (std::vector<int>{0, 32, 64, 96, 128, 160, 192, 224}));
}

TEST_F(BrowserFixture, ShowAtInTheMiddleAndAtBothEnds) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  src.reset();
  b.ShowAt(Key(10));
  EXPECT_EQ(Keys(b), KeyRange(7, 14));
  EXPECT_EQ(b.cells()[3]->y(), 85);  // (200 - 30) div 2
  // Cells above the centred one step back 32 each: 85 - 3 * 32 = -11.
  EXPECT_EQ(b.cells()[0]->y(), -11);
  // Three prior calls fill cells 0 to 2 and four next calls fill cells 4 to 7.
  EXPECT_EQ(src.calls["prior"], 3);
  EXPECT_EQ(src.calls["next"], 4);
  EXPECT_EQ(src.calls["rows"], 8);

  src.reset();
  b.ShowAt(Key(1));  // the start comes first: laid out from the top
  EXPECT_EQ(Keys(b), KeyRange(0, 7));
  EXPECT_EQ(b.cells()[0]->y(), 0);
  // prior(k001) gives k000 and prior(k000) gives "", so the walk hits the start and the layout
  // restarts from the top.
  EXPECT_EQ(src.priorAsked, (std::vector<std::string>{Key(1), Key(0)}));

  src.reset();
  b.ShowAt(Key(19));
  EXPECT_EQ(Keys(b), Blank(KeyRange(16, 19), 4));
  // next(k019) gives "" and the three remaining blank cells each ask next("") again.
  EXPECT_EQ(src.nextAsked, (std::vector<std::string>{Key(19), "", "", ""}));
  EXPECT_EQ(src.rowsAsked.size(), 8u);
}

TEST_F(BrowserFixture, PagingAsksOneKeyPerNewCell) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  src.reset();
  b.PageDown();
  // The old last cell, k007, becomes the first, so only seven new keys are fetched.
  EXPECT_EQ(Keys(b), KeyRange(7, 14));
  EXPECT_EQ(b.cells()[0]->y(), 2);
  EXPECT_EQ(src.calls["next"], 7);
  EXPECT_EQ(src.calls["rows"], 7);  // the kept cell is not drawn again

  src.reset();
  b.PageUp();
  EXPECT_EQ(Keys(b), KeyRange(0, 7));
  EXPECT_EQ(b.cells()[0]->y(), 2);  // the new first cell stands where the old one was
  EXPECT_EQ(src.calls["prior"], 7);
  EXPECT_EQ(src.calls["rows"], 7);

  // Reaching the start: a 12-pixel strip of a blank cell, the first entry at 14.
  b.ShowAt(Key(3));
  ASSERT_EQ(Keys(b).front(), Key(0));
  src.reset();
  b.PageUp();
  EXPECT_EQ(b.cells()[0]->key(), "");
  // The blank cell sits one step above the first entry: 14 - 32 = -18.
  EXPECT_EQ(b.cells()[0]->y(), -18);
  EXPECT_EQ(b.cells()[1]->key(), Key(0));
  EXPECT_EQ(b.cells()[1]->y(), 14);
  // The single prior call is the one that returns "" at the start of the list.
  EXPECT_EQ(src.calls["prior"], 1);
  src.reset();
  b.PageUp();
  EXPECT_TRUE(src.calls.empty());

  // At the end: the last entry moves to the top, blank cells follow; then nothing more.
  b.ToEnd();
  b.PageDown();
  EXPECT_EQ(Keys(b), Blank({Key(19)}, 7));
  src.reset();
  b.PageDown();
  EXPECT_TRUE(src.calls.empty());
}

TEST_F(BrowserFixture, LineScrollingMovesTenPixelsAndFetchesAtMostOneEntry) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  src.reset();
  // Five 10-pixel steps leave the last cell's bottom at 224 + 30 - 50 = 204, still below the
  // panel, so nothing is fetched.
  for (int i = 0; i < 5; ++i) b.LineDown();
  EXPECT_TRUE(src.calls.empty());
  EXPECT_EQ(b.cells()[0]->y(), -50);
  b.LineDown();  // the last cell's bottom is now above the panel's bottom
  EXPECT_EQ(Keys(b), KeyRange(1, 8));
  // After six steps k007 sits at 164, so the new k008 goes at 164 + 32 = 196 and the fully hidden
  // k000 is dropped.
  EXPECT_EQ(b.cells().back()->y(), 196);
  EXPECT_EQ(src.calls["next"], 1);
  EXPECT_EQ(src.calls["rows"], 1);

  b.ToHome();
  src.reset();
  b.LineUp();  // above the first entry comes a blank cell
  EXPECT_EQ(b.cells()[0]->key(), "");
  // k000 moves down to 10, so the blank cell above it sits at 10 - 32 = -22.
  EXPECT_EQ(b.cells()[0]->y(), -22);
  EXPECT_EQ(src.priorAsked, std::vector<std::string>{Key(0)});
  src.reset();
  b.LineUp();  // the blank cell's bottom is inside the panel: nothing more
  EXPECT_TRUE(src.calls.empty());
  EXPECT_EQ(b.cells()[0]->y(), -22);
}

TEST_F(BrowserFixture, CellHeightRebuildAndRedraw) {
  CountingSource src(20);
  LMBrowser b(panel.get(), &src, 30);
  b.SetCellHeight(25);
  // A request of 25 leaves the height at 30 and the cell count at 8.
  EXPECT_EQ(b.cellHeight(), 30);
  EXPECT_EQ(b.cellCount(), 8);
  src.reset();
  b.SetCellHeight(26);  // (200 - 1) div 28 + 2 = 9
  EXPECT_EQ(b.cellCount(), 9);
  EXPECT_EQ(Keys(b), KeyRange(0, 8));
  // The ninth cell sits at 8 * (26 + 2) = 224.
  EXPECT_EQ(Tops(b)[8], 8 * 28);
  // Only the new ninth cell, k008, is drawn; the existing cells are not asked for rows again.
  EXPECT_EQ(src.calls["rows"], 1);

  b.PageDown();
  panel->resize(400, 100);
  src.reset();
  b.Rebuild();  // (100 - 1) div 28 + 2 = 5 cells from the first key, 381 wide
  EXPECT_EQ(b.cellCount(), 5);
  // After PageDown the first key was k008, and the rebuild refills five cells from it.
  EXPECT_EQ(Keys(b), KeyRange(8, 12));
  EXPECT_EQ(b.cells()[0]->width(), 381);
  // The last button is again aligned to the panel's new bottom: 100 - 17 = 83.
  EXPECT_EQ(b.buttons().back()->y(), 83);

  src.reset();
  b.Redraw();
  // Redraw asks rows for the shown keys only and walks no keys.
  EXPECT_EQ(src.rowsAsked, KeyRange(8, 12));
  EXPECT_TRUE(src.nextAsked.empty());
}

TEST_F(BrowserFixture, SelectionMarksCellsAndTellsTheSourceAtOnce) {
  CountingSource src(20);
  src.lines = [](const std::string& k) {
    // Only k003 carries a background colour command, which lets the test see how a coloured cell
    // looks when marked.
    return k == Key(3) ? std::vector<std::string>{Cmd('R', "$0000FF") + "x"}
                       : std::vector<std::string>{"y"};
  };
  LMBrowser b(panel.get(), &src, 30);
  b.SelectKey(Key(2));
  // Selecting reports "!" for the key to the source right away.
  EXPECT_EQ(src.actions, (std::vector<std::pair<std::string, std::string>>{{Key(2), "!"}}));
  EXPECT_EQ(b.cells()[2]->shownColour(), 0xFFFF00u);  // white AND $FFFF00: aqua
  b.SelectKey(Key(3));
  // The previously selected cell returns to plain white.
  EXPECT_EQ(b.cells()[2]->shownColour(), 0xFFFFFFu);
  EXPECT_EQ(b.cells()[3]->shownColour(), 0x000000u);  // red background marked: red cleared

  // The mark survives scrolling and redrawing.
  b.PageDown();
  b.PageUp();
  EXPECT_EQ(b.cells()[3]->key(), Key(3));
  EXPECT_EQ(b.cells()[3]->shownColour(), 0u);
  b.ShowAt(Key(15));
  b.ToSelection();
  EXPECT_EQ(b.cells()[3]->key(), Key(3));
  // ToSelection brings the selected entry back to the centred position, 85.
  EXPECT_EQ(b.cells()[3]->y(), 85);

  src.actions.clear();
  b.SelectKey("");
  EXPECT_TRUE(src.actions.empty());
  // Clearing the selection with the empty key tells the source nothing, and k003 shows its own
  // colour again.
  EXPECT_EQ(b.cells()[3]->shownColour(), 0x0000FFu);
  EXPECT_EQ(b.SelectedKey, "");
}

TEST_F(BrowserFixture, ClicksOnCellsLinksPicturesAndCheckMarks) {
  CountingSource src(20);
  src.lines = [](const std::string& k) {
    // Each row has a text with "&", a link, a picture with an action, a picture without one, a
    // check mark tied to the key and one that is never checked.
    return std::vector<std::string>{"Tekst & tytuł "_cp + k, Cmd('L', "JPG " + k + "||zdjęcie"_cp),
                                    Cmd('B', "act " + k + "||up.bmp"), Cmd('B', "||dn.bmp"),
                                    Cmd('?', "kolekcja|" + k + "||kolekcja.bmp"),
                                    Cmd('?', "inny||kolekcja.bmp")};
  };
  // Only k001's keyed check mark is reported as checked.
  src.checkedKeys = {Key(1) + "/kolekcja|" + Key(1)};
  panel->show();
  LMBrowser b(panel.get(), &src, 40);
  LMklatka* cell = b.cells()[1];
  auto texts = cell->findChildren<LMtext*>();
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts[0]->text(), QString::fromUtf8("Tekst & tytuł k001"));
  // Plain text format keeps the "&" literal instead of treating it as markup.
  EXPECT_EQ(texts[0]->textFormat(), Qt::PlainText);

  // A click on a text run selects the entry at once.
  Click(texts[0]);
  EXPECT_EQ(src.actions, (std::vector<std::pair<std::string, std::string>>{{Key(1), "!"}}));
  EXPECT_EQ(b.SelectedKey, Key(1));

  // A double click selects, then hands "*" over for later.
  src.actions.clear();
  DoubleClick(b.cells()[2]->viewport());
  EXPECT_EQ(src.actions, (std::vector<std::pair<std::string, std::string>>{{Key(2), "!"}}));
  RunDeferred();
  // The "*" arrives only once queued events run, after the "!" sent on the click.
  EXPECT_EQ(src.actions, (std::vector<std::pair<std::string, std::string>>{{Key(2), "!"}, {Key(2), "*"}}));

  // Links, pictures with an action and visible check marks send their texts, after the handler.
  src.actions.clear();
  cell = b.cells()[1];
  auto links = cell->findChildren<LMlink*>();
  ASSERT_EQ(links.size(), 1);
  EXPECT_EQ(links[0]->text(), QString::fromUtf8("zdjęcie"));
  SendMouse(links[0], QEvent::MouseButtonPress);
  // A link press sends nothing until the deferred calls run.
  EXPECT_TRUE(src.actions.empty());
  RunDeferred();
  auto images = cell->findChildren<LMimage*>();
  ASSERT_EQ(images.size(), 2);
  // Only the picture with an action sends one; the "||dn.bmp" picture has an empty action and
  // sends nothing.
  for (auto* img : images) SendMouse(img, QEvent::MouseButtonPress);
  // A right-button press on the link sends nothing; the expected list has one link entry.
  SendMouse(links[0], QEvent::MouseButtonPress, Qt::RightButton);
  ASSERT_EQ(cell->checklist.size(), 2u);
  EXPECT_TRUE(cell->checklist[0]->isVisibleTo(panel.get()));
  // The second mark is hidden because checked() is false for "inny".
  EXPECT_FALSE(cell->checklist[1]->isVisibleTo(panel.get()));
  SendMouse(cell->checklist[0], QEvent::MouseButtonPress);
  RunDeferred();
  EXPECT_EQ(src.actions, (std::vector<std::pair<std::string, std::string>>{
                             {Key(1), "JPG " + Key(1)}, {Key(1), "act " + Key(1)},
                             {Key(1), "kolekcja|" + Key(1)}}));

  // Check marks follow checked() when asked again; a hidden one keeps its place.
  const QRect place = b.cells()[2]->checklist[0]->geometry();
  src.checkedKeys = {Key(2) + "/kolekcja|" + Key(2)};
  b.RefreshChecks();
  EXPECT_FALSE(b.cells()[1]->checklist[0]->isVisibleTo(panel.get()));
  EXPECT_TRUE(b.cells()[2]->checklist[0]->isVisibleTo(panel.get()));
  // A mark hidden by RefreshChecks and shown again keeps its geometry.
  EXPECT_EQ(b.cells()[2]->checklist[0]->geometry(), place);
  EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(BrowserFixture, ABrowserOutlivingItsSourceAsksItNothing) {
  // A host may free the source before the browser (members go before a window's children).
  auto src = std::make_unique<CountingSource>(40);
  auto b = std::make_unique<LMBrowser>(panel.get(), src.get(), 30);
  b->SelectKey(Key(2));
  const std::vector<std::string> shown = Keys(*b);
  // Resetting the unique_ptr frees the source; the browser must see it gone, as source() returning
  // null confirms.
  src.reset();
  EXPECT_EQ(b->source(), nullptr);
  b->ToEnd();
  b->PageDown();
  b->LineUp();
  b->ShowAt(Key(20));
  b->SelectKey(Key(3));
  b->Redraw();
  b->RefreshChecks();
  b->SetCellHeight(60);
  panel->resize(300, 400);
  b->Rebuild();
  b->HandOver(Key(1), "*");
  RunDeferred();
  // Every call above is a no-op once the source is gone, so the shown keys stay as they were.
  EXPECT_EQ(Keys(*b), shown);
  b.reset();  // the sanitizer would report any use of the freed source
}

TEST_F(BrowserFixture, AHandedOverActionIsDroppedWhenBrowserOrSourceIsGone) {
  auto src = std::make_unique<CountingSource>(5);
  auto b = std::make_unique<LMBrowser>(panel.get(), src.get(), 30);
  b->HandOver(Key(1), "*");
  // Freeing the browser before the queue runs must drop its handed-over action.
  b.reset();
  RunDeferred();
  EXPECT_TRUE(src->actions.empty());

  b = std::make_unique<LMBrowser>(panel.get(), src.get(), 30);
  b->HandOver(Key(1), "*");
  src.reset();  // the source dies first; the browser still holds the queued call
  RunDeferred();  // would use freed memory under the sanitizer if it ran
  b.reset();

  // An action may free the browser that sent it.
  CountingSource keep(5);
  // A second browser on another source shares the panel while the victim frees itself, and is
  // deleted at the end.
  auto* browser = new LMBrowser(panel.get(), &keep, 30);
  struct Freeing : CountingSource {
    using CountingSource::CountingSource;
    LMBrowser** target = nullptr;
    void action(const std::string& k, const std::string& c) override {
      CountingSource::action(k, c);
      if (c != "*") return;
      // The browser is deleted from inside its own deferred "*" action, and the pointer is cleared
      // so the test can see it.
      delete *target;
      *target = nullptr;
    }
  } freeing(5);
  LMBrowser* victim = new LMBrowser(panel.get(), &freeing, 30);
  freeing.target = &victim;
  DoubleClick(victim->cells()[0]->viewport());
  RunDeferred();
  EXPECT_EQ(victim, nullptr);
  // Both the "!" from the click and the deferred "*" were delivered before the browser was freed.
  EXPECT_EQ(freeing.actions.size(), 2u);
  delete browser;
}

TEST_F(BrowserFixture, RepeatingButtonsScrollOnceThenEveryTickAfterTen) {
  CountingSource src(40);
  LMBrowser b(panel.get(), &src, 30);
  LMdol* down = panel->findChild<LMdol*>("LMdol");
  ASSERT_NE(down, nullptr);
  SendMouse(down, QEvent::MouseButtonPress);
  EXPECT_EQ(b.cells()[0]->y(), -10);
  // The press scrolls once at once and starts a 50 ms repeat timer.
  EXPECT_TRUE(down->ti->isActive());
  EXPECT_EQ(down->ti->interval(), 50);
  for (int i = 0; i < 10; ++i) down->ti->time_out();
  EXPECT_EQ(b.cells()[0]->y(), -10);
  down->ti->time_out();
  // Ten ticks pass with no movement; the eleventh scrolls another 10 pixels.
  EXPECT_EQ(b.cells()[0]->y(), -20);
  EXPECT_TRUE(down->ti->isActive());
  SendMouse(down, QEvent::MouseButtonRelease);
  EXPECT_FALSE(down->ti->isActive());

  // Plain buttons run once on the button going down.
  SendMouse(panel->findChild<LMend*>("LMend"), QEvent::MouseButtonPress);
  // With 40 keys, ToEnd shows k032 to k039.
  EXPECT_EQ(Keys(b), KeyRange(32, 39));
  SendMouse(panel->findChild<LMhome*>("LMhome"), QEvent::MouseButtonPress);
  EXPECT_EQ(Keys(b), KeyRange(0, 7));
}

TEST_F(BrowserFixture, MissingBitmapsAndBadMarkupAreReportedOnce) {
  QTemporaryDir empty;
  const std::string folder = empty.path().toStdString() + "/";
  // An empty folder makes every bitmap missing, both in the markup and on the buttons.
  SetPictureFolder(folder);
  CountingSource src(20);
  src.lines = [](const std::string& k) {
    return std::vector<std::string>{"a" + Cmd('?', "x||brak.bmp") + Cmd('X', "zle") + "b"};
  };
  {
    LMBrowser b(panel.get(), &src, 30);
    // Nine messages: brak.bmp once despite eight cells using it, the seven button bitmaps, then
    // the markup error.
    ASSERT_EQ(messages.size(), 9u);
    EXPECT_EQ(messages[0], "Brak pliku " + folder + "brak.bmp");
    EXPECT_EQ(messages[1], "Brak pliku " + folder + "toselect.bmp");
    EXPECT_EQ(messages[7], "Brak pliku " + folder + "toend.bmp");
    EXPECT_EQ(messages[8], MalformedIntegerMessage("zle"));  // once, at the end of the fill
    EXPECT_EQ(b.cellCount(), int(b.cells().size()));  // a cell that failed does not cut the fill
    messages.clear();
    panel->resize(300, 300);
    b.Rebuild();
    // A rebuild reports the markup error again but not the already reported missing files.
    EXPECT_EQ(messages, std::vector<std::string>{MalformedIntegerMessage("zle")});
  }
  // The same missing file in another browser is not reported again.
  messages.clear();
  src.lines = [](const std::string&) { return std::vector<std::string>{Cmd('?', "x||brak.bmp")}; };
  LMBrowser again(panel.get(), &src, 30);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
