/*
 * Exercises MarkerModel, which holds a field value whose subfields start with a marker character
 * and a code, and shows each defined subfield marker as its display text. Each test builds a model
 * through makeModel, loads a value, and then drives it as an editor would. step() moves the caret
 * and Shift selection in visible positions. The edit calls return a MarkerEdit that describes the
 * visible change. copy() gives the value text of the selection, and rebuild() turns visible runs
 * back into a value. Expected results are given as both value text and visible text, because the
 * two can differ.
 */
#include "forms/marker_model.h"

#include <gtest/gtest.h>

#include "platform/codepage.h"

using namespace forms;
using namespace platform::literals;

namespace {

// Display texts two characters long, so that a caret can fall inside one.
MarkerModel makeModel(const std::string& value = {}) {
  // Code 'a' is not repeatable and 'b' is, and both show two-character display texts. Code 'c'
  // shows as the single character "c", so its display text looks like plain text in visibleText().
  MarkerModel m;
  m.addSequence('a', "$a", "Tytuł"_cp, false);
  m.addSequence('b', "$b", "Podtytuł"_cp, true);
  m.addSequence('c', "c", "Jeden znak", false);
  // load() comes after the definitions because it drops the marker and code of any subfield that
  // is not defined, as the first test's rows show.
  m.load(value);
  return m;
}

// Puts the value selection where a step to `sel` from the start would.
void select(MarkerModel& m, int start, int length) {
  // Starts from an empty caret at 0 and asks for the wanted selection with a rightward step. The
  // assertions stop the test if the model moved either end onto a unit boundary, so callers must
  // pass positions that do not fall inside a display text.
  m.step({0, 0, false}, {start, length, false}, StepMode::Right);
  ASSERT_EQ(m.selection().start, start);
  ASSERT_EQ(m.selection().length, length);
}

TEST(MarkerModel, LoadKeepsDefinedSubfieldsAndDropsTheRest) {
  struct Row {
    std::string in, value, visible;
  };
  // Each row gives the input, the kept value and the visible text. "abc^" shows that a last marker
  // with no code is dropped. "^c^a^c" keeps the 'c' subfields, whose display text is just "c", so
  // the visible text "c$ac" is four characters long.
  const std::vector<Row> rows = {
      {"^aTytuł^bciąg"_cp, "^aTytuł^bciąg"_cp, "$aTytuł$bciąg"_cp},
      {"^xabc^ade", "abc^ade", "abc$ade"},  // an undefined code goes with its marker
      {"ab^^cd", "ab^^cd", "ab^cd"},         // a doubled marker shows one marker character
      {"abc^", "abc", "abc"},
      {"^c^a^c", "^c^a^c", "c$ac"},
      {"", "", ""},
  };
  for (const Row& r : rows) {
    MarkerModel m = makeModel(r.in);
    EXPECT_EQ(m.value(), r.value) << r.in;
    EXPECT_EQ(m.visibleText(), r.visible) << r.in;
    EXPECT_EQ(m.visibleLength(), int(r.visible.size())) << r.in;
    // After each row, loading leaves an empty, forward caret at visible position 0.
    EXPECT_EQ(m.selection(), (VisibleSelection{0, 0, false})) << r.in;
  }
}

TEST(MarkerModel, LoadUsesTheMarkerCharacterSet) {
  MarkerModel m;
  // With '#' as the marker, the "^a" in the input is plain text, and "#q" goes because 'q' is not
  // defined.
  m.setMarker('#');
  m.addSequence('a', "a", "", false);
  m.load("#ax^a#q");
  EXPECT_EQ(m.value(), "#ax^a");
  // display() splits the text into runs: a subfield run carries its code and shows its display
  // text "a", while plain text carries code 0.
  const std::vector<MarkerRun> runs = {{"a", true, 'a'}, {"x^a", false, 0}};
  EXPECT_EQ(m.display(), runs);
}

TEST(MarkerModel, CaretAndSelectionStepOverDisplayTextsWhole) {
  // "x^ay" shows as "x$ay": x at 0, the display text at 1-2, y at 3.
  struct Row {
    const char* what;
    VisibleSelection before, after;
    StepMode mode;
    VisibleSelection expected;
    int valuePos, valueLength;
  };
  using S = VisibleSelection;
  // Each row is a step from before to after, as a key press would request it, and expected is
  // where the model puts it. The display text "$a" and the value text "^a" are both two
  // characters, so visible and value positions coincide here. For example, Right from 1 to 2 lands
  // inside "$a" at 1-2, so the caret goes on to 3. When a selection start lands inside, it moves
  // to the text's end and the length shrinks to keep the far end, so {2,2} becomes {3,1}.
  const std::vector<Row> rows = {
      {"Right into a display text", {1, 0}, {2, 0}, StepMode::Right, {3, 0}, 3, 0},
      {"Left into a display text", {3, 0}, {2, 0}, StepMode::Left, {1, 0}, 1, 0},
      {"Left onto a plain character", {1, 0}, {0, 0}, StepMode::Left, {0, 0}, 0, 0},
      {"Shift+Right selects the display text", {1, 0}, {1, 1}, StepMode::Right, {1, 2}, 1, 2},
      {"Shift+Left selects it backwards", {3, 0}, {2, 1, true}, StepMode::Left, {1, 2, true}, 1, 2},
      {"Shift+Right past it", {1, 2}, {1, 3}, StepMode::Right, {1, 3}, 1, 3},
      {"Shift+Left shrinking drops it", {0, 3}, {0, 2}, StepMode::Left, {0, 1}, 0, 1},
      {"a start moving right inside ends up after it", {1, 3, true}, {2, 2, true}, StepMode::Right,
       S{3, 1, true}, 3, 1},
      {"a start not moving left goes to the end", {0, 0}, {2, 2}, StepMode::Left, {3, 1}, 3, 1},
      {"the selection is cut at the text's end", {3, 0}, {3, 10}, StepMode::Right, {3, 1}, 3, 1},
      {"a caret past the end goes to the end", {0, 0}, {9, 0}, StepMode::Right, {4, 0}, 4, 0},
  };
  for (const Row& r : rows) {
    MarkerModel m = makeModel("x^ay");
    EXPECT_EQ(m.step(r.before, r.after, r.mode), r.expected) << r.what;
    EXPECT_EQ(m.valuePos(), r.valuePos) << r.what;
    EXPECT_EQ(m.valueLength(), r.valueLength) << r.what;
  }
}

TEST(MarkerModel, DeletingTakesWholeUnits) {
  struct Row {
    const char* what;
    std::string value;
    int selStart, selLength;
    bool backspace;
    std::string after, visible;
    int caret;
  };
  // Positions and the expected caret are visible positions. Deleting 1-5 of "x$ay$bz" removes both
  // display texts and the y between them, leaving "xz".
  const std::vector<Row> rows = {
      {"Backspace after a display text", "x^ay", 3, 0, true, "xy", "xy", 1},
      {"Delete before a display text", "x^ay", 1, 0, false, "xy", "xy", 1},
      {"Delete a plain character", "x^ay", 0, 0, false, "^ay", "$ay", 0},
      {"Backspace at the start", "x^ay", 0, 0, true, "x^ay", "x$ay", 0},
      {"Delete at the end", "x^ay", 4, 0, false, "x^ay", "x$ay", 4},
      {"Delete a selection", "x^ay^bz", 1, 5, false, "xz", "xz", 1},
      {"Backspace a selection", "x^ay^bz", 0, 3, true, "y^bz", "y$bz", 0},
      {"Delete a doubled marker", "a^^b", 1, 0, false, "ab", "ab", 1},
  };
  for (const Row& r : rows) {
    MarkerModel m = makeModel(r.value);
    select(m, r.selStart, r.selLength);
    const MarkerEdit e = r.backspace ? m.backspace() : m.deleteAtCaret();
    EXPECT_EQ(m.value(), r.after) << r.what;
    EXPECT_EQ(m.visibleText(), r.visible) << r.what;
    EXPECT_EQ(m.selection(), (VisibleSelection{r.caret, 0, false})) << r.what;
    // changed must be true exactly when the value differs, so Backspace at the start and Delete at
    // the end report no change.
    EXPECT_EQ(e.changed, r.after != r.value) << r.what;
  }
}

TEST(MarkerModel, EditsReportTheVisibleChange) {
  MarkerModel m = makeModel("x^ay");
  select(m, 1, 2);
  // Typing over the selected display text replaces both of its value characters. The edit removes
  // 2 visible characters at 1, inserts one plain run, and puts the caret at 1 + 2 = 3.
  const MarkerEdit e = m.typeText("ZŻ"_cp);
  EXPECT_TRUE(e.changed);
  EXPECT_EQ(e.start, 1);
  EXPECT_EQ(e.removeLength, 2);
  ASSERT_EQ(e.insert.size(), 1u);
  EXPECT_EQ(e.insert[0], (MarkerRun{"ZŻ"_cp, false, 0}));
  EXPECT_EQ(e.selStart, 3);
  EXPECT_EQ(m.value(), "xZŻy"_cp);
}

TEST(MarkerModel, SubfieldInsertionFollowsTheRepeatableRule) {
  MarkerModel m = makeModel("x^ay");
  // Visible position 4 is the end of "x$ay".
  select(m, 4, 0);
  EXPECT_FALSE(m.insertSubfield('a').changed);  // not repeatable and present
  EXPECT_FALSE(m.insertSubfield('q').changed);  // no definition
  // This first 'b' already succeeds, so the next call tests adding 'b' while it is present.
  EXPECT_TRUE(m.insertSubfield('b').changed);
  const MarkerEdit e = m.insertSubfield('b');   // repeatable
  EXPECT_EQ(e.insert, (std::vector<MarkerRun>{{"$b", true, 'b'}}));
  EXPECT_EQ(m.value(), "x^ay^b^b");
  // Each "$b" adds two visible characters: 4 + 2 + 2 = 8.
  EXPECT_EQ(m.selection().start, 8);

  // Replacing the one occurrence of a non-repeatable subfield is allowed.
  select(m, 1, 2);
  // The selection covers the only 'a', so inserting 'a' replaces it instead of adding a second
  // one, and the value comes out unchanged.
  EXPECT_TRUE(m.canInsertSubfield('a'));
  m.insertSubfield('a');
  EXPECT_EQ(m.value(), "x^ay^b^b");
}

TEST(MarkerModel, CopyGivesTheValueWithMarkers) {
  MarkerModel m = makeModel("x^ay");
  // An empty selection copies the empty string.
  EXPECT_EQ(m.copy(), "");
  m.step({1, 0}, {1, 1}, StepMode::Right);  // Shift+Right over the display text
  // copy() returns value text, so the selected "$a" comes out as "^a".
  EXPECT_EQ(m.copy(), "^a");
  select(m, 0, 4);
  EXPECT_EQ(m.copy(), "x^ay");
}

TEST(MarkerModel, PasteRules) {
  struct Row {
    const char* what;
    std::string value;
    int selStart, selLength;
    std::string clipboard, after, visible;
    int caret;
  };
  // First row: 'a' is present and not repeatable, so "^a" is removed from the clipboard text and
  // "pq^br" goes in at 4. Its visible form "pq$br" is five characters, so the caret ends at 9. In
  // "two of a repeatable code stay", only the second "^a" is dropped.
  const std::vector<Row> rows = {
      {"a present non-repeatable code is dropped", "x^ay", 4, 0, "p^aq^br", "x^aypq^br", "x$aypq$br", 9},
      {"CR LF and LF each give one blank", "", 0, 0, "l1\r\nl2\nl3\r", "l1 l2 l3", "l1 l2 l3", 8},
      {"undefined codes and a last marker go", "", 0, 0, "a^^b^zc^", "a^^bc", "a^bc", 4},
      {"the selection is replaced", "x^ay", 1, 2, "^a", "x^ay", "x$ay", 3},
      {"two of a repeatable code stay", "", 0, 0, "^b^b^a^a", "^b^b^a", "$b$b$a", 6},
      {"empty clipboard text deletes the selection", "x^ay", 0, 3, "", "y", "y", 0},
  };
  for (const Row& r : rows) {
    MarkerModel m = makeModel(r.value);
    select(m, r.selStart, r.selLength);
    const MarkerEdit e = m.paste(r.clipboard);
    EXPECT_EQ(m.value(), r.after) << r.what;
    EXPECT_EQ(m.visibleText(), r.visible) << r.what;
    EXPECT_EQ(m.selection(), (VisibleSelection{r.caret, 0, false})) << r.what;
    EXPECT_EQ(e.selStart, r.caret) << r.what;
    // e.start is the visible position where the change begins, which in each row is the selection
    // start.
    EXPECT_EQ(e.start, r.selStart) << r.what;
  }
}

TEST(MarkerModel, ReadOnlyRefusesEditsButCopiesAndMoves) {
  MarkerModel m = makeModel("x^ay");
  m.setReadOnly(true);
  select(m, 3, 0);
  EXPECT_FALSE(m.typeText("q").changed);
  EXPECT_FALSE(m.paste("q").changed);
  EXPECT_FALSE(m.deleteAtCaret().changed);
  EXPECT_FALSE(m.insertSubfield('b').changed);
  EXPECT_FALSE(m.backspace().changed);
  EXPECT_EQ(m.selection().start, 1);  // Backspace still stepped left
  select(m, 0, 3);
  EXPECT_FALSE(m.deleteSelection().changed);
  // Copying still works when read-only and gives the value text of visible 0-3.
  EXPECT_EQ(m.copy(), "x^a");
  EXPECT_EQ(m.value(), "x^ay");
}

TEST(MarkerModel, RebuildFromVisibleRuns) {
  MarkerModel m = makeModel();
  // The expected value shows how each run maps back. The plain '^' in "^y" is doubled. The
  // subfield run "$a$b" becomes two subfields by their display texts. "c" matches the display text
  // of 'c'. "?" matches no display text and yields nothing.
  m.rebuild({{"x", false, 0}, {"$a$b", true, 'a'}, {"^y", false, 0}, {"?", true, 0}, {"c", true, 0}});
  EXPECT_EQ(m.value(), "x^a^b^^y^c");
  EXPECT_EQ(m.visibleText(), "x$a$b^yc");
}

}  // namespace
