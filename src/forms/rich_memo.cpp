/*
 * A plain-text edit control that takes and returns CP1250 strings with CRLF line ends and keeps
 * its own edit menu. Every insertion, whether typed, pasted or dropped, goes through insertPlain,
 * which cuts the text to maxLength_. Before that, pasteText turns line breaks into spaces when the
 * control takes none. keyPressEvent lets the host's keyDownHook_ see each key first. keyDown then
 * sends the key to the window, handles it here or passes it to QTextEdit, and typedText supplies
 * the characters a consumed key still types.
 */
#include "forms/rich_memo.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTextDocumentFragment>

#include "platform/codepage.h"

namespace forms {

// A key types text with neither or both of Ctrl and Alt, and without Meta. Ctrl+Alt+E types its
// character; Ctrl+E types nothing.
bool typesText(Qt::KeyboardModifiers modifiers) {
  const bool ctrl = modifiers & Qt::ControlModifier, alt = modifiers & Qt::AltModifier;
  if (modifiers & Qt::MetaModifier) return false;
  return ctrl == alt;
}

// Drops codes below 32, DEL (127) and other control characters, so the text of Enter or Backspace
// is never inserted.
QString typedText(const QKeyEvent& event) {
  if (!typesText(event.modifiers())) return {};
  QString text;
  for (QChar c : event.text())
    if (c.unicode() >= 32 && c.unicode() != 127 && c.category() != QChar::Other_Control) text += c;
  return text;
}

TLRichEdit::TLRichEdit(QWidget* parent) : QTextEdit(parent) {
  setAcceptRichText(false);
  setTabChangesFocus(true);
  menu_ = new QMenu(this);
  menu_->setObjectName("menu");
  // Each action that changes text checks read-only again when it runs, not only through
  // updateMenu's enabled state.
  undo_ = menu_->addAction("Cofnij", this, [this] {
    if (!isReadOnly()) undo();
  });
  menu_->addSeparator();
  cut_ = menu_->addAction("Wytnij", this, [this] {
    Copy();
    if (!isReadOnly()) textCursor().removeSelectedText();
  });
  copy_ = menu_->addAction("Kopiuj", this, [this] { Copy(); });
  paste_ = menu_->addAction("Wklej", this, [this] {
    if (!isReadOnly()) Paste();
  });
  delete_ = menu_->addAction(QString::fromUtf8("Usuń"), this, [this] {
    if (!isReadOnly()) textCursor().removeSelectedText();
  });
  menu_->addSeparator();
  selectAll_ = menu_->addAction("Zaznacz wszystko", this, [this] { selectAll(); });
}

std::string TLRichEdit::text() const {
  QString t = toPlainText();
  // Qt holds line ends as "\n". text() gives them back as "\r\n", and setText turns "\r\n" back
  // into "\n".
  t.replace('\n', "\r\n");
  return platform::fromQt(t);
}

void TLRichEdit::setText(const std::string& cp1250) {
  QString t = platform::toQt(cp1250);
  t.replace("\r\n", "\n");
  setPlainText(t);
}

void TLRichEdit::updateMenu() {
  const bool ro = isReadOnly(), selected = textCursor().hasSelection();
  // The enabled states are recomputed each time the menu opens, from read-only, the selection and
  // the undo stack.
  undo_->setEnabled(!ro && document()->isUndoAvailable());
  cut_->setEnabled(!ro && selected);
  copy_->setEnabled(selected);
  paste_->setEnabled(!ro);
  delete_->setEnabled(!ro);
  selectAll_->setEnabled(true);
}

void TLRichEdit::showEditMenu(const QPoint& globalPos) {
  setFocus(Qt::PopupFocusReason);
  updateMenu();
  menu_->popup(globalPos);
}

void TLRichEdit::contextMenuEvent(QContextMenuEvent* event) {
  showEditMenu(event->globalPos());
  event->accept();
}

void TLRichEdit::changeEvent(QEvent* event) {
  // A read-only control keeps its caret and keyboard selection, so Copy still works from the keys.
  if (event->type() == QEvent::ReadOnlyChange && isReadOnly())
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QTextEdit::changeEvent(event);
}

void TLRichEdit::Copy() { copy(); }

// Copies even when read-only; the selection is removed only in an editable control.
void TLRichEdit::Cut() {
  Copy();
  if (!isReadOnly()) textCursor().removeSelectedText();
}

void TLRichEdit::Paste() {
  if (isReadOnly()) return;
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Only the clipboard's plain text is used.
  if (data && data->hasText()) pasteText(data->text());
}

void TLRichEdit::pasteText(const QString& text) {
  QString t = text;
  // CRLF is replaced before a lone CR, so "a\r\nb\rc" becomes "a\nb\nc" and not three breaks.
  // Without line breaks that becomes "a b c".
  t.replace("\r\n", "\n");
  t.replace('\r', '\n');
  if (!acceptsLineBreaks_) t.replace('\n', ' ');
  insertPlain(t);
}

void TLRichEdit::insertPlain(const QString& text) {
  QString t = text;
  QTextCursor c = textCursor();
  if (maxLength_ > 0) {
    // characterCount includes the document's closing separator, hence the minus 1. The selection
    // will be replaced, so it does not count. Example: limit 10, 8 characters, 3 selected gives
    // kept 5 and at most 5 inserted.
    const int kept = document()->characterCount() - 1 - (c.selectionEnd() - c.selectionStart());
    t.truncate(std::max(0, maxLength_ - kept));
  }
  // When truncation leaves nothing but a selection exists, the empty insert still deletes the
  // selection.
  if (t.isEmpty() && !c.hasSelection()) return;
  c.insertText(t);
  setTextCursor(c);
}

// Copies and drags carry plain text only.
QMimeData* TLRichEdit::createMimeDataFromSelection() const {
  auto* data = new QMimeData;
  data->setText(textCursor().selection().toPlainText());
  return data;
}

bool TLRichEdit::canInsertFromMimeData(const QMimeData* source) const { return source->hasText(); }

void TLRichEdit::insertFromMimeData(const QMimeData* source) {
  // Drops take the same path as paste, so line-break and length rules apply to them.
  if (!isReadOnly() && source->hasText()) pasteText(source->text());
}

TLRichEdit::KeyResult TLRichEdit::keyDown(QKeyEvent& event) {
  const int key = event.key();
  // Return or Enter in a control without line breaks is left for the window.
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !acceptsLineBreaks_)
    return KeyResult::ToWindow;
  // C, V and X are always consumed here. With Ctrl alone they copy, paste or cut, and paste and
  // cut are skipped when read-only. With any other modifiers QTextEdit never sees them, and
  // keyPressEvent types their character if typedText allows it.
  if (key != Qt::Key_C && key != Qt::Key_V && key != Qt::Key_X) return KeyResult::PassOn;
  const auto mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                         Qt::AltModifier | Qt::MetaModifier);
  if (mods == Qt::ControlModifier) {
    if (key == Qt::Key_C) Copy();
    else if (isReadOnly()) {
    } else if (key == Qt::Key_V) Paste();
    else Cut();
  }
  return KeyResult::Consumed;
}

void TLRichEdit::typeCharacters(const QString& text) {
  if (!isReadOnly()) insertPlain(text);
}

void TLRichEdit::keyPressEvent(QKeyEvent* event) {
  // A hook that returns true counts as Consumed and skips keyDown.
  const bool hostConsumed = keyDownHook_ && keyDownHook_(*event);
  const KeyResult result = hostConsumed ? KeyResult::Consumed : keyDown(*event);
  if (result == KeyResult::ToWindow) {
    event->ignore();
    return;
  }
  // A consumed key-down still types its character; the key and its text come in one event here.
  const QString typed = typedText(*event);
  // Only a passed-on key that types nothing reaches QTextEdit, such as arrows or Backspace. Typed
  // characters are inserted here so that read-only and maxLength_ apply.
  if (result == KeyResult::PassOn && typed.isEmpty()) {
    QTextEdit::keyPressEvent(event);
    return;
  }
  if (!typed.isEmpty()) typeCharacters(typed);
  event->accept();
}

}  // namespace forms
