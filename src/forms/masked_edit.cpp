/*
 * Implements TMaskEdit, a QLineEdit whose editing goes through EditMask whenever a mask is set.
 * Each operation copies the current text and cursor into a State, lets clearSelection empty any
 * selection through the mask, runs one mask step and writes the result back with apply as a single
 * undoable replacement. Keys, committed input-method text and the context menu all lead into the
 * same five operations, so they behave alike. Without a mask, each operation calls the plain
 * QLineEdit counterpart.
 */
#include "forms/masked_edit.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "forms/rich_memo.h"
#include "platform/codepage.h"

namespace forms {

TMaskEdit::TMaskEdit(QWidget* parent) : QLineEdit(parent) {
  setDragEnabled(false);
  setAcceptDrops(false);
  // The order of the actions matters: contextMenuEvent enables the first four by their indexes.
  menu_ = new QMenu(this);
  menu_->setObjectName("menu");
  menu_->addAction("Wytnij", this, [this] { cutSelection(); });
  menu_->addAction("Kopiuj", this, [this] { copy(); });
  menu_->addAction("Wklej", this, [this] {
    if (const auto* c = QGuiApplication::clipboard()) pasteText(c->text());
  });
  menu_->addAction(QString::fromUtf8("Usuń"), this, [this] { deleteForward(); });
  menu_->addSeparator();
  menu_->addAction("Zaznacz wszystko", this, [this] { selectAll(); });
}

void TMaskEdit::setEditMask(const std::string& mask) {
  // The value is read in the old mask's form and shown again in the new mask's form, so changing
  // the mask keeps the value rather than the raw edit text.
  const std::string v = value();
  mask_ = EditMask(mask);
  setValue(v);
}

std::string TMaskEdit::value() const {
  const std::string shown = platform::fromQt(text());
  return mask_.empty() ? shown : mask_.text(shown);
}

void TMaskEdit::setValue(const std::string& value) {
  const QString shown = platform::toQt(mask_.empty() ? value : mask_.editText(value));
  if (shown == text()) return;
  // The length limit is raised to at least the shown text's length, so setText does not cut a long
  // value.
  setMaxLength(std::max(32767, int(shown.size())));
  setText(shown);
}

EditMask::State TMaskEdit::state() const {
  EditMask::State s;
  s.text = platform::fromQt(text());
  // The text is padded with the mask's blank, or cut, to exactly one character per mask position
  // before any mask step runs.
  s.text.resize(mask_.size(), mask_.blank());
  s.cursor = std::size_t(cursorPosition());
  return s;
}

void TMaskEdit::apply(const EditMask::State& s) {
  const QString t = platform::toQt(s.text);
  if (t != text()) {
    selectAll();
    insert(t);  // one undoable change, raising textChanged once
  }
  setCursorPosition(int(s.cursor));
}

bool TMaskEdit::clearSelection(EditMask::State& s) const {
  if (!hasSelectedText()) return false;
  const int start = selectionStart();
  // The selection's end is its start plus the selected length, counted in the same units as
  // cursorPosition.
  mask_.clear(s, std::size_t(start), std::size_t(start + selectedText().size()));
  return true;
}

void TMaskEdit::typeText(const QString& text) {
  if (isReadOnly()) return;
  if (mask_.empty()) {
    insert(text);
    return;
  }
  auto s = state();
  clearSelection(s);
  // Each CP1250 byte is typed as its own mask step, with the cursor carried in the state from one
  // byte to the next.
  for (unsigned char c : platform::fromQt(text)) mask_.type(s, c);
  apply(s);
}

void TMaskEdit::pasteText(const QString& text) {
  if (isReadOnly()) return;
  QString t = text;
  // Line breaks become spaces because the edit holds a single line, so a pasted "a\r\nb" arrives
  // as "a  b".
  t.replace('\r', ' ').replace('\n', ' ');
  if (mask_.empty()) {
    insert(t);
    return;
  }
  auto s = state();
  clearSelection(s);
  mask_.paste(s, platform::fromQt(t));
  apply(s);
}

void TMaskEdit::deleteBackward() {
  if (isReadOnly()) return;
  if (mask_.empty()) {
    backspace();
    return;
  }
  auto s = state();
  // The mask's backspace step runs only when nothing was selected; with a selection, clearing it
  // is the whole deletion.
  if (!clearSelection(s)) mask_.backspace(s);
  apply(s);
}

void TMaskEdit::deleteForward() {
  if (isReadOnly()) return;
  if (mask_.empty()) {
    del();
    return;
  }
  auto s = state();
  if (!clearSelection(s)) mask_.erase(s);
  apply(s);
}

void TMaskEdit::cutSelection() {
  if (!hasSelectedText()) return;
  // Copying happens before the read-only check, so a read-only edit still copies its selection.
  copy();
  if (isReadOnly()) return;
  if (mask_.empty()) {
    del();
    return;
  }
  auto s = state();
  clearSelection(s);
  apply(s);
}

void TMaskEdit::keyPressEvent(QKeyEvent* event) {
  // Without a mask, or when read-only, the line edit handles every key itself.
  if (mask_.empty() || isReadOnly()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    if (const auto* c = QGuiApplication::clipboard()) pasteText(c->text());
  } else if (event->matches(QKeySequence::Cut)) {
    cutSelection();
  } else if (event->key() == Qt::Key_Backspace) {
    deleteBackward();
  } else if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
    deleteForward();
  } else if (const QString t = typedText(*event); !t.isEmpty()) {
    typeText(t);
  } else if (event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
             event->matches(QKeySequence::Copy) || event->matches(QKeySequence::SelectAll) ||
             event->key() == Qt::Key_Left || event->key() == Qt::Key_Right ||
             event->key() == Qt::Key_Home || event->key() == Qt::Key_End) {
    QLineEdit::keyPressEvent(event);  // moving, selecting, copying and undoing keep the mask
    return;
  } else {
    event->ignore();  // other keys (Enter, Escape, Tab) belong to the window
    return;
  }
  event->accept();
}

void TMaskEdit::inputMethodEvent(QInputMethodEvent* event) {
  if (mask_.empty()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  // Only the committed string is used; pre-edit text is not passed on to the line edit.
  if (!event->commitString().isEmpty()) typeText(event->commitString());
  event->accept();
}

void TMaskEdit::contextMenuEvent(QContextMenuEvent* event) {
  const bool ro = isReadOnly(), selected = hasSelectedText();
  // The indexes follow the constructor's order; the separator at index 4 and "Zaznacz wszystko"
  // are never disabled here.
  const auto actions = menu_->actions();
  actions[0]->setEnabled(!ro && selected);  // Wytnij
  actions[1]->setEnabled(selected);         // Kopiuj
  actions[2]->setEnabled(!ro);              // Wklej
  actions[3]->setEnabled(!ro);              // Usuń
  menu_->popup(event->globalPos());
  event->accept();
}

}  // namespace forms
