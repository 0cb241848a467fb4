#pragma once
// The value behind a subfield-marker memo: a field text in which a marker character followed by a
// code letter stands for a subfield. The memo shows each marker and code as the display text of its
// definition; this class keeps the value, maps it to the visible text and makes every caret step,
// selection, deletion, copy and paste treat a marker and its code as one unit. No widgets here: the
// memo control applies the visible edits this class returns.
//
// Units of the value: a plain character (one visible character); a marker with a defined code (the
// display text); a doubled marker (one visible marker character in the memo's font). Every edit keeps
// the value made of these units only.
#include <string>
#include <vector>

namespace forms {

// One subfield definition.
struct TSequence {
  char code = 0;
  std::string display;      // CP1250; shown in the marker font in place of the marker and code
  std::string description;  // CP1250; the subfield menu's text
  bool repeatable = false;
};

// A piece of visible text: plain text in the memo's font, or display text in the marker font.
struct MarkerRun {
  std::string text;  // CP1250
  bool marker = false;
  char code = 0;  // the code a marker run stands for; 0 when not known

  bool operator==(const MarkerRun&) const = default;
};

// A change of the visible text: remove removeLength characters at start, insert the runs there, then
// select (selStart, selLength). changed is false when the operation did nothing.
struct MarkerEdit {
  bool changed = false;
  int start = 0;
  int removeLength = 0;
  std::vector<MarkerRun> insert;
  int selStart = 0;
  int selLength = 0;
};

// A selection of the visible text. backwards: the anchor is at the end and the caret at the start.
struct VisibleSelection {
  int start = 0;
  int length = 0;
  bool backwards = false;

  bool operator==(const VisibleSelection&) const = default;
};

// Caret steps toward the start of the text (and every mouse action) run in mode Left, toward the end
// in mode Right.
enum class StepMode { Left, Right };

class MarkerModel {
 public:
  void setMarker(char marker) { marker_ = marker; }
  char marker() const { return marker_; }
  void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
  bool readOnly() const { return readOnly_; }

  // Appends a definition; lookups by code take the first one in list order.
  void addSequence(char code, std::string display, std::string description, bool repeatable);
  const std::vector<TSequence>& sequences() const { return sequences_; }
  const TSequence* findSequence(char code) const;

  // Loads a field value: a marker followed by a code without a definition is dropped with its code
  // (as is a marker that ends the text); the caret goes to the start.
  void load(const std::string& value);
  const std::string& value() const { return value_; }

  // The visible text of the whole value, as runs, and as one text.
  std::vector<MarkerRun> display() const;
  std::string visibleText() const;
  int visibleLength() const;

  // The selected range of the value and its visible counterpart.
  int valuePos() const { return valuePos_; }
  int valueLength() const { return valueLength_; }
  VisibleSelection selection() const;

  // Brings the value selection in step after the control moved its caret or selection from `before`
  // to `after`; returns the visible selection the control must take (a display text is always
  // selected whole or not at all).
  VisibleSelection step(const VisibleSelection& before, const VisibleSelection& after, StepMode mode);

  // Rebuilds the value from visible runs after the control changed its text by itself (undo, its own
  // cut): plain runs are taken as they are, marker runs are looked up by display text.
  void rebuild(const std::vector<MarkerRun>& visible);

  // Editing. Each replaces or deletes the selection and returns the visible change; nothing happens
  // on a read-only model.
  MarkerEdit typeText(const std::string& plain);  // printable CP1250 characters
  bool canInsertSubfield(char code) const;         // repeatable, or not yet in the rest of the value
  MarkerEdit insertSubfield(char code);
  MarkerEdit deleteSelection();
  MarkerEdit deleteAtCaret();  // the selection, or the unit after the caret
  // Without a selection the caret steps one unit left first (also on a read-only model); then the
  // unit there is deleted.
  MarkerEdit backspace();
  // The selected part of the value, markers included.
  std::string copy() const { return value_.substr(valuePos_, valueLength_); }
  // Inserts clipboard text: line ends are made CR LF first; a line break gives one blank; a marker
  // and code insert the subfield under the rule of insertSubfield (otherwise both are dropped); a
  // doubled marker gives a marker character.
  MarkerEdit paste(const std::string& clipboard);

 private:
  struct Unit {
    int valueLength;    // 1 or 2
    int visibleLength;  // 1, or the display text's length
    const TSequence* sequence;  // the definition of a subfield unit
  };
  Unit unitAt(int v) const;
  int visibleOffset(int valueIndex) const;
  struct Located {
    int s, v;          // visible offset and value index of the first unit boundary at or past the point
    int prevS, prevV;  // the start of the unit the point fell inside
    bool inside;
  };
  Located locate(int visible) const;
  // Whole units from value index v until their visible length reaches `length`; in mode Left a last
  // unit that would pass it is left out. Returns {visible length, value length}.
  std::pair<int, int> cover(int v, int length, StepMode mode) const;
  std::string plainToValue(const std::string& plain) const;
  bool occursOutsideSelection(char code) const;
  // Replaces the selection with value text `inserted` shown as `runs`.
  MarkerEdit replaceSelection(const std::string& inserted, std::vector<MarkerRun> runs);

  std::vector<TSequence> sequences_;
  char marker_ = '^';
  bool readOnly_ = false;
  std::string value_;
  int valuePos_ = 0;
  int valueLength_ = 0;
};

}  // namespace forms
