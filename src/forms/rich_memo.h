#pragma once
// The rich-text edit of form fields (TEXT, MEMO): a text edit with its own Polish edit menu,
// plain-text clipboard handling and the key habits the forms rely on.
#include <QTextEdit>
#include <functional>
#include <string>

class QAction;
class QMenu;

namespace forms {

// Whether a key press with these modifiers types its text: none or Shift, or Ctrl+Alt (AltGr as some
// keyboards report it). Ctrl, Alt or Meta alone make it a command key.
bool typesText(Qt::KeyboardModifiers modifiers);
// The printable characters of a key press's text (no control characters), or "" when the press does
// not type.
QString typedText(const QKeyEvent& event);

class TLRichEdit : public QTextEdit {
  Q_OBJECT
 public:
  explicit TLRichEdit(QWidget* parent = nullptr);

  // The host's key-down event, called first on every key press. Returning true consumes the
  // key-down; the character the key types still arrives, as it would after a consumed key-down.
  using KeyDownHook = std::function<bool(QKeyEvent&)>;
  void setKeyDownHook(KeyDownHook hook) { keyDownHook_ = std::move(hook); }

  // Off (the default): Enter goes to the window and pasted line breaks become blanks.
  void setAcceptsLineBreaks(bool accepts) { acceptsLineBreaks_ = accepts; }
  bool acceptsLineBreaks() const { return acceptsLineBreaks_; }
  // The most characters typing and pasting may leave in the control; 0 is no limit.
  void setMaxLength(int length) { maxLength_ = length; }
  int maxLength() const { return maxLength_; }

  // The text as CP1250, lines separated by CR LF; setText takes CR LF or LF and shows plain text.
  std::string text() const;
  void setText(const std::string& cp1250);

  QMenu* menu() const { return menu_; }

  // Clipboard operations on the selection; the clipboard only ever gets and gives plain text.
  virtual void Cut();
  virtual void Copy();
  virtual void Paste();

 protected:
  enum class KeyResult { Consumed, PassOn, ToWindow };
  // The control's key-down handling: C, V, X are always consumed, with exactly Ctrl they copy, paste
  // and cut.
  virtual KeyResult keyDown(QKeyEvent& event);
  // Characters typed by a key press, after its key-down.
  virtual void typeCharacters(const QString& text);
  // Pastes text by the line-break rule.
  virtual void pasteText(const QString& text);
  // Inserts text at the selection, cut to the length limit.
  void insertPlain(const QString& text);

  void keyPressEvent(QKeyEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void changeEvent(QEvent* event) override;
  QMimeData* createMimeDataFromSelection() const override;
  bool canInsertFromMimeData(const QMimeData* source) const override;
  void insertFromMimeData(const QMimeData* source) override;

  // Opens the edit menu: the control takes the focus and the items are enabled for its state.
  void showEditMenu(const QPoint& globalPos);

 private:
  void updateMenu();

  QMenu* menu_;
  QAction* undo_;
  QAction* cut_;
  QAction* copy_;
  QAction* paste_;
  QAction* delete_;
  QAction* selectAll_;
  KeyDownHook keyDownHook_;
  bool acceptsLineBreaks_ = false;
  int maxLength_ = 0;
};

}  // namespace forms
