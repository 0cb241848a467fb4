/*
 * Keeps a subfield-marker value as a string of units (a plain character, a marker with a defined
 * code, or a doubled marker) and maps it to the visible text by walking those units from the start
 * with unitAt. display, visibleOffset, locate and cover all rest on that walk. step turns a caret
 * or selection the control made into value positions (valuePos_, valueLength_) on unit boundaries.
 * The editing calls replace that selection and return a MarkerEdit for the control to apply. load
 * and rebuild put the caret back at the start.
 */
#include "forms/marker_model.h"

#include <algorithm>

namespace forms {

void MarkerModel::addSequence(char code, std::string display, std::string description,
                              bool repeatable) {
  // A display text is never empty, or the subfield would be a unit the caret cannot reach.
  if (display.empty()) display.assign(1, code);
  sequences_.push_back({code, std::move(display), std::move(description), repeatable});
}

const TSequence* MarkerModel::findSequence(char code) const {
  for (const TSequence& s : sequences_)
    if (s.code == code) return &s;
  return nullptr;
}

// v must be a valid index. With marker '^' and "a" displayed as "abc", "^a" gives {2, 3}, "^^"
// gives {2, 1}, and a lone "^" or any other character gives {1, 1}.
MarkerModel::Unit MarkerModel::unitAt(int v) const {
  const int n = int(value_.size());
  if (value_[v] == marker_ && v + 1 < n) {
    const char c = value_[v + 1];
    if (c == marker_) return {2, 1, nullptr};
    if (const TSequence* s = findSequence(c)) return {2, int(s->display.size()), s};
  }
  return {1, 1, nullptr};
}

void MarkerModel::load(const std::string& value) {
  value_.clear();
  const std::size_t n = value.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char c = value[i];
    if (c != marker_) {
      value_ += c;
      continue;
    }
    // A marker that ends the text is dropped.
    if (i + 1 >= n) break;  // a marker that marks nothing
    const char code = value[++i];
    // A marker followed by a code with no definition is dropped together with that code.
    if (code == marker_ || findSequence(code)) {
      value_ += c;
      value_ += code;
    }
  }
  valuePos_ = valueLength_ = 0;
}

// Plain characters and doubled markers, which add just one marker character, run together into
// plain runs. Each subfield gets a run of its own, so two adjacent subfields stay separate.
std::vector<MarkerRun> MarkerModel::display() const {
  std::vector<MarkerRun> runs;
  const int n = int(value_.size());
  for (int v = 0; v < n;) {
    const Unit u = unitAt(v);
    if (u.sequence) {
      runs.push_back({u.sequence->display, true, u.sequence->code});
    } else {
      if (runs.empty() || runs.back().marker) runs.push_back({});
      runs.back().text += value_[v];
    }
    v += u.valueLength;
  }
  return runs;
}

std::string MarkerModel::visibleText() const {
  std::string text;
  for (const MarkerRun& r : display()) text += r.text;
  return text;
}

int MarkerModel::visibleLength() const { return visibleOffset(int(value_.size())); }

// Whole units are counted, so an index that falls inside a unit's second byte still counts the
// visible length of that unit.
int MarkerModel::visibleOffset(int valueIndex) const {
  int s = 0;
  for (int v = 0; v < valueIndex && v < int(value_.size());) {
    const Unit u = unitAt(v);
    s += u.visibleLength;
    v += u.valueLength;
  }
  return s;
}

VisibleSelection MarkerModel::selection() const {
  const int start = visibleOffset(valuePos_);
  return {start, visibleOffset(valuePos_ + valueLength_) - start, false};
}

// With "x^a" and "a" displayed as "abc", visible offset 2 lies inside the subfield. x takes s to
// 1; 1 + 3 > 2 gives {4, 3, 1, 1, true}.
MarkerModel::Located MarkerModel::locate(int visible) const {
  int s = 0, v = 0;
  const int n = int(value_.size());
  while (v < n && s < visible) {
    const Unit u = unitAt(v);
    if (s + u.visibleLength > visible)
      return {s + u.visibleLength, v + u.valueLength, s, v, true};
    s += u.visibleLength;
    v += u.valueLength;
  }
  return {s, v, s, v, false};
}

// From x with length 2 over "x^a", x counts 1 and the subfield would reach 4. Right takes it ({4,
// 3}), while Left stops at {1, 1}.
std::pair<int, int> MarkerModel::cover(int v, int length, StepMode mode) const {
  int vis = 0, val = 0;
  const int n = int(value_.size());
  while (v + val < n && vis < length) {
    const Unit u = unitAt(v + val);
    if (mode == StepMode::Left && vis + u.visibleLength > length) break;
    vis += u.visibleLength;
    val += u.valueLength;
  }
  return {vis, val};
}

// The result always starts and ends on unit boundaries, and valuePos_ and valueLength_ are set to
// match it.
VisibleSelection MarkerModel::step(const VisibleSelection& before, const VisibleSelection& after,
                                   StepMode mode) {
  const int total = visibleLength();
  const int start = std::clamp(after.start, 0, total);
  const int length = std::clamp(after.length, 0, total - start);
  const Located at = locate(start);
  const bool left = mode == StepMode::Left;
  const bool moved = left ? start < before.start : start > before.start;

  // A start inside a display text goes to the display text's end, or to its start when a caret or
  // a start moving toward the beginning of the text lands there.
  int s = at.s, v = at.v;
  // Over "x^a", a caret stepping right from 1 to 2 lands at 4 after "abc". Stepping left from 4 to
  // 3 lands at 1, before it.
  if (at.inside && left && (length == 0 || moved)) {
    s = at.prevS;
    v = at.prevV;
  }
  VisibleSelection result{s, 0, false};
  valuePos_ = v;
  valueLength_ = 0;
  if (length > 0) {
    // The selection's end stays where the control put it; whole units are counted from the start.
    const int end = start + length;
    const auto [vis, val] = cover(v, std::max(0, end - s), mode);
    result.length = vis;
    valueLength_ = val;
    // A selection whose start moved in the step's direction keeps its caret at the start.
    result.backwards = moved && vis > 0;
  }
  return result;
}

std::string MarkerModel::plainToValue(const std::string& plain) const {
  std::string out;
  for (char c : plain) {
    out += c;
    if (c == marker_) out += c;  // a marker character typed as text is kept as a doubled marker
  }
  return out;
}

void MarkerModel::rebuild(const std::vector<MarkerRun>& visible) {
  value_.clear();
  for (const MarkerRun& run : visible) {
    if (!run.marker) {
      value_ += plainToValue(run.text);
      continue;
    }
    // Adjacent display texts may form one run; take them one by one, the run's own code first.
    for (std::size_t i = 0; i < run.text.size();) {
      const TSequence* pick = nullptr;
      auto matches = [&](const TSequence* s) {
        return s && run.text.compare(i, s->display.size(), s->display) == 0;
      };
      if (run.code && matches(findSequence(run.code))) pick = findSequence(run.code);
      for (std::size_t k = 0; !pick && k < sequences_.size(); ++k)
        if (matches(&sequences_[k])) pick = &sequences_[k];
      if (!pick) {
        ++i;  // marker-coloured text that no definition shows
        continue;
      }
      value_ += marker_;
      value_ += pick->code;
      i += pick->display.size();
    }
  }
  valuePos_ = valueLength_ = 0;
}

bool MarkerModel::occursOutsideSelection(char code) const {
  const int n = int(value_.size());
  for (int v = 0; v < n;) {
    const Unit u = unitAt(v);
    // Only a unit's start is tested against the selection. With no selection, every occurrence
    // counts.
    const bool selected = v >= valuePos_ && v < valuePos_ + valueLength_;
    if (u.sequence && u.sequence->code == code && !selected) return true;
    v += u.valueLength;
  }
  return false;
}

bool MarkerModel::canInsertSubfield(char code) const {
  const TSequence* s = findSequence(code);
  return s && code != marker_ && (s->repeatable || !occursOutsideSelection(code));
}

// Visible offsets are taken before the value changes, since they depend on the old units. On a
// read-only model the returned edit has changed false.
MarkerEdit MarkerModel::replaceSelection(const std::string& inserted, std::vector<MarkerRun> runs) {
  MarkerEdit e;
  if (readOnly_) return e;
  e.start = visibleOffset(valuePos_);
  e.removeLength = visibleOffset(valuePos_ + valueLength_) - e.start;
  e.changed = e.removeLength > 0 || !inserted.empty();
  value_.replace(valuePos_, valueLength_, inserted);
  valuePos_ += int(inserted.size());
  valueLength_ = 0;
  int inserted_visible = 0;
  for (const MarkerRun& r : runs) inserted_visible += int(r.text.size());
  e.insert = std::move(runs);
  e.selStart = e.start + inserted_visible;
  return e;
}

MarkerEdit MarkerModel::typeText(const std::string& plain) {
  if (plain.empty()) return {};
  // The run keeps the typed text as it is: a marker typed once is stored doubled but shows once.
  return replaceSelection(plainToValue(plain), {{plain, false, 0}});
}

MarkerEdit MarkerModel::insertSubfield(char code) {
  if (readOnly_ || !canInsertSubfield(code)) return {};
  const TSequence* s = findSequence(code);
  return replaceSelection(std::string{marker_, code}, {{s->display, true, code}});
}

MarkerEdit MarkerModel::deleteSelection() {
  if (valueLength_ == 0) return {};
  return replaceSelection({}, {});
}

MarkerEdit MarkerModel::deleteAtCaret() {
  if (readOnly_) return {};
  if (valueLength_ > 0) return deleteSelection();
  if (valuePos_ >= int(value_.size())) return {};
  valueLength_ = unitAt(valuePos_).valueLength;
  return replaceSelection({}, {});
}

MarkerEdit MarkerModel::backspace() {
  // The caret steps left over one whole unit, even on a read-only model. The deletion that follows
  // then removes that unit, display text and all.
  if (valueLength_ == 0) {
    if (valuePos_ == 0) return {};
    const int caret = visibleOffset(valuePos_);
    step({caret, 0, false}, {caret - 1, 0, false}, StepMode::Left);
  }
  return deleteAtCaret();
}

MarkerEdit MarkerModel::paste(const std::string& clipboard) {
  if (readOnly_) return {};
  // Line breaks as CR LF whatever the clipboard's convention, so each one gives one blank.
  std::string text;
  // "a\nb" and "a\r\nb" both become "a\r\nb"; the loop below then turns that into "a b".
  for (std::size_t i = 0; i < clipboard.size(); ++i) {
    const char c = clipboard[i];
    if (c == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n') {
      text += "\r\n";
      ++i;
    } else if (c == '\n') {
      text += "\r\n";
    } else {
      text += c;
    }
  }

  MarkerEdit e = deleteSelection();
  // When nothing was selected, deleteSelection returned an empty edit, so the start comes from the
  // caret.
  if (!e.changed) e.start = visibleOffset(valuePos_);
  std::string inserted;
  std::vector<MarkerRun> runs;
  auto addPlain = [&](char c) {
    inserted += c;
    if (c == marker_) inserted += c;
    if (runs.empty() || runs.back().marker) runs.push_back({});
    runs.back().text += c;
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == marker_) {
      // A marker at the very end of the pasted text is dropped.
      if (i + 1 >= text.size()) break;
      const char code = text[++i];
      if (code == marker_) {
        addPlain(code);
        continue;
      }
      // The rule of the subfield menu, against the value with what this paste inserted so far.
      value_.insert(valuePos_, inserted);
      const bool allowed = canInsertSubfield(code);
      value_.erase(valuePos_, inserted.size());
      if (!allowed) continue;
      inserted += marker_;
      inserted += code;
      // The lookup cannot be null here, since canInsertSubfield found the definition.
      runs.push_back({findSequence(code)->display, true, code});
    } else if (c == '\n') {
      addPlain(' ');
    } else if (c != '\r') {
      addPlain(c);
    }
  }
  value_.insert(valuePos_, inserted);
  valuePos_ += int(inserted.size());
  int inserted_visible = 0;
  for (const MarkerRun& r : runs) inserted_visible += int(r.text.size());
  e.changed = e.changed || !inserted.empty();
  e.insert = std::move(runs);
  // The caret ends after everything inserted, with nothing selected.
  e.selStart = e.start + inserted_visible;
  e.selLength = 0;
  return e;
}

}  // namespace forms
