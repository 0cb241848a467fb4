/*
 * Implements an editor for field values made of subfields. A model holds the value and drives
 * every edit, and the widget only shows the model's runs: plain text in black, and each marker
 * fragment coloured, bold and tagged with its code. Keys, typed text and clipboard actions first
 * bring the model in step with the document (ensureInStep), then ask the model for an edit and
 * apply it. Any other change to the document only sets a dirty flag, and the model is rebuilt from
 * the visible runs before its next use. Typing the marker character opens a popup menu of the
 * known subfield codes.
 */
#include "forms/marker_memo.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTextBlock>

#include "platform/codepage.h"
#include "platform/graphics.h"

namespace forms {
namespace {
// The code a marker-coloured fragment stands for, kept in its character format.
constexpr int kCodeProperty = QTextFormat::UserProperty + 1;

// Converts one byte as a one-character string, through the same platform conversion used for all
// field text.
QString qtChar(char c) { return platform::toQt(std::string(1, c)); }
}  // namespace

// A flat, left-aligned menu item that reports its index, not its caption, through onClick. It
// highlights on focus as well as on hover, so keyboard moves show.
TSPopupMenuItem::TSPopupMenuItem(int index, const QString& caption, QWidget* parent)
    : QPushButton(parent), index_(index) {
  setObjectName("TSPopupMenuItem");
  setText(caption);
  setFlat(true);
  setAutoDefault(false);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setStyleSheet(
      "QPushButton { text-align: left; padding: 2px 10px; border: none; }"
      "QPushButton:focus, QPushButton:hover { background: palette(highlight);"
      " color: palette(highlighted-text); }");
  // An empty onClick makes the click do nothing.
  connect(this, &QPushButton::clicked, this, [this] {
    if (onClick) onClick(index_);
  });
}

// Items are laid out column by column: item i goes to row i % perColumn, column i / perColumn.
// With perColumn 10, item 23 sits in row 3 of the third column, so perColumn must be positive.
// codes_ keeps each item's code at the same index as items_ for the accelerator search.
SubfieldMenu::SubfieldMenu(const std::vector<TSequence>& sequences, char marker, int perColumn,
                           std::function<void(int)> choose, QWidget* parent)
    : QFrame(parent, Qt::Popup), perColumn_(perColumn) {
  setObjectName("SubfieldMenu");
  setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setSpacing(0);
  for (int i = 0; i < int(sequences.size()); ++i) {
    const TSequence& s = sequences[i];
    QString description = platform::toQt(s.description);
    description.replace("&", "&&");  // the description's own "&" is text, not an accelerator
    QString code = qtChar(s.code);
    // A bare "&" code would be taken as an accelerator sign; doubled, it shows as itself. The "&"
    // put before the code makes the code letter the item's accelerator.
    if (s.code == '&') code = "&&";
    auto* item = new TSPopupMenuItem(i, qtChar(marker) + "&" + code + " :" + description, this);
    item->onClick = choose;
    grid->addWidget(item, i % perColumn, i / perColumn);
    items_.push_back(item);
    codes_.push_back(s.code);
  }
}

// The frame is sized to its grid before it is placed. The first item takes focus so arrow keys and
// Enter work at once.
void SubfieldMenu::popupAt(const QPoint& globalPos) {
  adjustSize();
  move(globalPos);
  show();
  if (!items_.empty()) items_.front()->setFocus();
}

void SubfieldMenu::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  auto focused = std::find(items_.begin(), items_.end(), focusWidget());
  // When focus is on no item, moves count from item 0.
  const int at = focused == items_.end() ? 0 : int(focused - items_.begin());
  const int n = int(items_.size());
  auto focusItem = [&](int i) {
    // Wraps both ways: with n = 5 and at = 0, Left with perColumn 3 gives -3, and (-3 % 5 + 5) % 5
    // = 2. On an empty menu nothing happens.
    if (n > 0) items_[(i % n + n) % n]->setFocus();
  };
  switch (key) {
    case Qt::Key_Escape: close(); return;
    case Qt::Key_Up: focusItem(at - 1); return;
    case Qt::Key_Down: focusItem(at + 1); return;
    case Qt::Key_Left: focusItem(at - perColumn_); return;
    case Qt::Key_Right: focusItem(at + perColumn_); return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter with no item focused does nothing.
      if (focused != items_.end()) (*focused)->click();
      return;
    default: break;
  }
  // The code letter is the item's accelerator: the exact code first, then either case.
  const QString text = event->text();
  if (text.size() == 1) {
    // Only characters that exist in code page 1250 are tried as codes; any other key goes to the
    // frame.
    const int byte = platform::unicodeToCp1250(text[0].unicode());
    if (byte >= 0) {
      // Pass 0 matches exactly and pass 1 ignores case. So with codes 'a' and 'A', typing 'A'
      // picks 'A' even when 'a' comes first.
      for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < n; ++i) {
          const QString code = qtChar(codes_[i]);
          const bool hit = pass == 0 ? code == text : code.compare(text, Qt::CaseInsensitive) == 0;
          if (hit) {
            items_[i]->click();
            return;
          }
        }
    }
  }
  QFrame::keyPressEvent(event);
}

TSMemo::TSMemo(QWidget* parent) : TLRichEdit(parent) {
  setLineWrapMode(QTextEdit::WidgetWidth);
  setAcceptsLineBreaks(false);
  setAcceptDrops(false);
  // Changes made by render or apply are marked with applying_, so only other changes set dirty_.
  connect(document(), &QTextDocument::contentsChanged, this, [this] {
    if (!applying_) dirty_ = true;
  });
}

void TSMemo::AddSequence(char code, const std::string& display, const std::string& description,
                         bool repeatable) {
  model_.addSequence(code, display, description, repeatable);
  // The next openSubfieldMenu builds the menu again from the model's sequences.
  delete subfieldMenu_;  // made again, with the new item, when next opened
  subfieldMenu_ = nullptr;
}

void TSMemo::setMarker(char marker) {
  model_.setMarker(marker);
  delete subfieldMenu_;
  subfieldMenu_ = nullptr;
}

void TSMemo::LoadValue(const std::string& value) {
  model_.load(value);
  render();
  // Undo cannot go back to the text shown before the load.
  document()->clearUndoRedoStacks();
}

std::string TSMemo::value() const {
  // Pending document changes are folded into the model before it answers.
  if (dirty_) {
    model_.rebuild(visibleRuns());
    dirty_ = false;
  }
  return model_.value();
}

// Rebuilds the whole document from the model's display runs. The document then matches the model,
// so dirty_ is cleared, and the model's selection is put back.
void TSMemo::render() {
  applying_ = true;
  document()->clear();
  QTextCursor c(document());
  QTextCharFormat plain;
  plain.setForeground(QColor(Qt::black));
  for (const MarkerRun& r : model_.display()) {
    QTextCharFormat f = plain;
    if (r.marker) {
      f.setForeground(platform::colorFromBGR(kMarkerColour));
      f.setFontWeight(QFont::Bold);
      f.setProperty(kCodeProperty, int(static_cast<unsigned char>(r.code)));
    }
    c.insertText(platform::toQt(r.text), f);
  }
  applying_ = false;
  dirty_ = false;
  applySelection(model_.selection());
}

// Replaces removeLength characters from start with the edit's runs, in one edit block. For
// example, start 4, removeLength 2 and one run "x" replace characters 4 and 5 with "x". When
// nothing changed, only the selection is updated.
void TSMemo::apply(const MarkerEdit& edit) {
  if (edit.changed) {
    applying_ = true;
    QTextCursor c(document());
    c.beginEditBlock();
    c.setPosition(edit.start);
    c.setPosition(edit.start + edit.removeLength, QTextCursor::KeepAnchor);
    c.removeSelectedText();
    for (const MarkerRun& r : edit.insert) {
      QTextCharFormat f;
      f.setForeground(QColor(Qt::black));
      if (r.marker) {
        f.setForeground(platform::colorFromBGR(kMarkerColour));
        f.setFontWeight(QFont::Bold);
        f.setProperty(kCodeProperty, int(static_cast<unsigned char>(r.code)));
      }
      c.insertText(platform::toQt(r.text), f);
    }
    c.endEditBlock();
    applying_ = false;
  }
  applySelection(model_.selection());
}

VisibleSelection TSMemo::controlSelection() const {
  const QTextCursor c = textCursor();
  // Direction comes from the caret: with anchor 7 and caret 3 this gives {3, 4, backwards}.
  return {c.selectionStart(), c.selectionEnd() - c.selectionStart(), c.position() < c.anchor()};
}

void TSMemo::applySelection(const VisibleSelection& s) {
  const VisibleSelection now = controlSelection();
  // An empty selection at the same place counts as equal whatever its direction, so the cursor is
  // left alone.
  if (now == s || (s.length == 0 && now.start == s.start && now.length == 0)) return;
  QTextCursor c = textCursor();
  // characterCount includes the closing paragraph separator, so last is the greatest caret
  // position. With 12 characters, last is 12, and a selection 10..15 clamps to 10..12.
  const int last = document()->characterCount() - 1;
  const int start = std::min(s.start, last), end = std::min(s.start + s.length, last);
  c.setPosition(s.backwards ? end : start);
  c.setPosition(s.backwards ? start : end, QTextCursor::KeepAnchor);
  setTextCursor(c);
}

std::vector<MarkerRun> TSMemo::visibleRuns() const {
  std::vector<MarkerRun> runs;
  const QColor plain(Qt::black);
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) {
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment f = it.fragment();
      const QTextCharFormat fmt = f.charFormat();
      // A fragment counts as a marker when it carries a code, or when it has an explicit colour
      // other than black. A marker without the property gets code 0. Adjacent plain fragments
      // merge into one run; markers stay separate.
      const bool marker = fmt.hasProperty(kCodeProperty) || (fmt.foreground().style() != Qt::NoBrush &&
                                                             fmt.foreground().color() != plain);
      const char code = char(fmt.property(kCodeProperty).toInt());
      const std::string text = platform::fromQt(f.text());
      if (!marker && !runs.empty() && !runs.back().marker) runs.back().text += text;
      else runs.push_back({text, marker, marker ? code : char(0)});
    }
  }
  return runs;
}

void TSMemo::ensureInStep() {
  if (dirty_) {
    model_.rebuild(visibleRuns());
    dirty_ = false;
    // When the rebuilt model shows different text than the document, the document is drawn again
    // from the model, keeping the user's selection.
    if (platform::toQt(model_.visibleText()) != toPlainText()) {
      const VisibleSelection keep = controlSelection();
      render();
      applySelection(keep);
    }
  }
  const VisibleSelection now = controlSelection(), mine = model_.selection();
  // A selection that differs from the model's is passed through the model's step, leaning left.
  if (now.start != mine.start || now.length != mine.length)
    applySelection(model_.step(mine, now, StepMode::Left));
}

// The model turns the move from before to the control's current selection into the selection it
// allows, leaning as mode says.
void TSMemo::caretStep(StepMode mode, const VisibleSelection& before) {
  if (dirty_) {
    model_.rebuild(visibleRuns());
    dirty_ = false;
  }
  applySelection(model_.step(before, controlSelection(), mode));
}

TLRichEdit::KeyResult TSMemo::keyDown(QKeyEvent& event) {
  const auto mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                         Qt::AltModifier | Qt::MetaModifier);
  const bool ro = isReadOnly();
  switch (event.key()) {
    // F7 and F9 are not among these, so they fall to the default and are consumed.
    case Qt::Key_F1: case Qt::Key_F2: case Qt::Key_F3: case Qt::Key_F4: case Qt::Key_F5:
    case Qt::Key_F6: case Qt::Key_F8: case Qt::Key_F10: case Qt::Key_F11: case Qt::Key_F12:
      return KeyResult::PassOn;
    case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Escape:
      return KeyResult::ToWindow;  // the window's default and cancel buttons
    case Qt::Key_PageUp: case Qt::Key_Home: case Qt::Key_Left: case Qt::Key_Up:
    // Qt moves the caret first; the model then corrects the result. Keys that move toward the
    // start lean left, the rest lean right.
    case Qt::Key_PageDown: case Qt::Key_End: case Qt::Key_Right: case Qt::Key_Down: {
      ensureInStep();
      const VisibleSelection before = controlSelection();
      QTextEdit::keyPressEvent(&event);
      const int k = event.key();
      const bool left = k == Qt::Key_PageUp || k == Qt::Key_Home || k == Qt::Key_Left || k == Qt::Key_Up;
      caretStep(left ? StepMode::Left : StepMode::Right, before);
      return KeyResult::Consumed;
    }
    case Qt::Key_Backspace:
      // Backspace with any modifier does nothing.
      if (mods == Qt::NoModifier) {
        ensureInStep();
        apply(model_.backspace());
      }
      return KeyResult::Consumed;
    case Qt::Key_Insert:
      // Ctrl+Insert copies and Shift+Insert pastes.
      if (mods == Qt::ControlModifier) Copy();
      else if (mods == Qt::ShiftModifier && !ro) Paste();
      return KeyResult::Consumed;
    case Qt::Key_Delete:
      if (ro) return KeyResult::Consumed;
      ensureInStep();
      // Ctrl+Delete deletes the selection, Shift+Delete cuts, and plain Delete deletes at the
      // caret.
      if (mods == Qt::ControlModifier) apply(model_.deleteSelection());
      else if (mods == Qt::ShiftModifier) Cut();
      else if (mods == Qt::NoModifier) apply(model_.deleteAtCaret());
      return KeyResult::Consumed;
    case Qt::Key_C: case Qt::Key_V: case Qt::Key_X:
      if (mods == Qt::ControlModifier) {
        // In read-only mode Ctrl+C still copies, while Ctrl+V and Ctrl+X do nothing.
        if (event.key() == Qt::Key_C) Copy();
        else if (ro) {
        } else if (event.key() == Qt::Key_V) Paste();
        else Cut();
      }
      return KeyResult::Consumed;
    default:
      // Every other key is consumed here without editing.
      return KeyResult::Consumed;
  }
}

// Characters missing from code page 1250, and control bytes below 32 or equal to 127, are dropped.
// Text before the marker is typed, the menu opens, and the rest is discarded. With marker '$',
// "ab$c" types "ab", opens the menu and drops "c".
void TSMemo::typeCharacters(const QString& text) {
  if (isReadOnly()) return;
  ensureInStep();
  std::string pending;
  for (QChar ch : text) {
    const int byte = platform::unicodeToCp1250(ch.unicode());
    if (byte < 0) continue;  // no such character in the field's code page
    if (char(byte) == model_.marker()) {
      apply(model_.typeText(pending));
      openSubfieldMenu();
      return;
    }
    if ((byte >= 32 && byte <= 126) || byte >= 128) pending += char(byte);
  }
  apply(model_.typeText(pending));
}

void TSMemo::openSubfieldMenu() {
  if (model_.sequences().empty()) return;
  if (!subfieldMenu_)
    subfieldMenu_ = new SubfieldMenu(model_.sequences(), model_.marker(), kMenuItemsPerColumn,
                                     [this](int i) { chooseSubfield(i); }, this);
  // The menu opens at the memo's top-left corner on screen.
  subfieldMenu_->popupAt(mapToGlobal(QPoint(0, 0)));
}

void TSMemo::chooseSubfield(int index) {
  if (subfieldMenu_) subfieldMenu_->close();
  // Focus returns to the memo even when the choice is out of range or the memo is read-only.
  setFocus(Qt::PopupFocusReason);
  if (index < 0 || index >= int(model_.sequences().size()) || isReadOnly()) return;
  ensureInStep();
  apply(model_.insertSubfield(model_.sequences()[index].code));
}

void TSMemo::Copy() {
  ensureInStep();
  const std::string part = model_.copy();
  // An empty copy leaves the clipboard as it was.
  if (!part.empty()) QApplication::clipboard()->setText(platform::toQt(part));
}

void TSMemo::Cut() {
  // Cut copies even in read-only mode, but deletes only when the memo can be written.
  Copy();
  if (isReadOnly()) return;
  apply(model_.deleteSelection());
}

void TSMemo::Paste() {
  if (isReadOnly()) return;
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (data && data->hasText()) pasteText(data->text());
}

void TSMemo::pasteText(const QString& text) {
  if (isReadOnly()) return;
  ensureInStep();
  apply(model_.paste(platform::fromQt(text)));
}

QMimeData* TSMemo::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  // Text dragged or copied out comes from the model's copy, not from the document's formatting.
  data->setText(platform::toQt(model_.copy()));
  return data;
}

void TSMemo::changeEvent(QEvent* event) {
  // Keeps the model's read-only state in step with the widget.
  if (event->type() == QEvent::ReadOnlyChange) model_.setReadOnly(isReadOnly());
  TLRichEdit::changeEvent(event);
}

void TSMemo::inputMethodEvent(QInputMethodEvent* event) {
  // Only committed input is typed; composing text is ignored, and the event is always accepted.
  if (!event->commitString().isEmpty()) typeCharacters(event->commitString());
  event->accept();
}

void TSMemo::resizeEvent(QResizeEvent* event) {
  TLRichEdit::resizeEvent(event);
  const int h = fontMetrics().height();
  const int system = QFontMetrics(QApplication::font()).height();
  // The memo is at least four frame widths, plus one line, plus a quarter of the smaller of its
  // own and the application's line height. With frame 1, h 16 and system 13, that is 4 + 16 + 3 =
  // 23.
  const int least = 4 * frameWidth() + h + std::min(h, system) / 4;
  if (height() < least) resize(width(), least);
}

template <class F>
void TSMemo::mouseAction(QMouseEvent* event, F base) {
  // The right button is swallowed here, so it neither moves the caret nor selects.
  if (event->button() == Qt::RightButton) {  // the edit menu opens from the context-menu event
    event->accept();
    return;
  }
  const VisibleSelection before = controlSelection();
  base();
  // A move always goes through the model, even when the selection did not change.
  if (controlSelection() != before || event->type() == QEvent::MouseMove)
    caretStep(StepMode::Left, before);
}

void TSMemo::mousePressEvent(QMouseEvent* e) {
  mouseAction(e, [&] { TLRichEdit::mousePressEvent(e); });
}
void TSMemo::mouseMoveEvent(QMouseEvent* e) {
  mouseAction(e, [&] { TLRichEdit::mouseMoveEvent(e); });
}
void TSMemo::mouseReleaseEvent(QMouseEvent* e) {
  mouseAction(e, [&] { TLRichEdit::mouseReleaseEvent(e); });
}
void TSMemo::mouseDoubleClickEvent(QMouseEvent* e) {
  mouseAction(e, [&] { TLRichEdit::mouseDoubleClickEvent(e); });
}

}  // namespace forms
