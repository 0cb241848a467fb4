/*
 * Shows a card's collected description in a memo, one memo line per description line, lets the
 * user edit it, and writes the result back into the card window's text. The constructor fills the
 * memo from MemoLines, and Memo reads it back as one CP1250 string per text block. AkapitClick
 * runs DodajAkapit on those strings and rewrites only the caret's block. ZapiszClick passes the
 * lines to ZakonczEdycje and stores the returned text through text_, a reference, so the caller's
 * vector must outlive the dialog.
 */
#include "printer/card_correction_window.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

#include "platform/codepage.h"

namespace printer {

TKarta6::TKarta6(std::vector<std::string>& text, int card, CardCorrection collected,
                 const CardFont& paragraphFont, QWidget* owner)
    : QDialog(owner), text_(text), card_(card), collected_(std::move(collected)) {
  setObjectName("Karta6");
  setWindowTitle(QString::fromUtf8("Korekta wydruku karty katalogowej"));
  setModal(true);

  MemoEdit1 = new QPlainTextEdit(this);
  MemoEdit1->setObjectName("MemoEdit1");
  MemoEdit1->setFont(CardQFont(paragraphFont));
  MemoEdit1->setTabChangesFocus(true);
  QString shown;
  const std::vector<std::string> lines = MemoLines(collected_.description);
  // The lines are joined without a trailing newline, so each becomes exactly one block; a final
  // "\n" would add an empty block that Memo would read back as an extra line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    shown += (i ? "\n" : "") + platform::toQt(lines[i]);
  MemoEdit1->setPlainText(shown);

  ButtonAkapit = new QPushButton(QString::fromUtf8("&Dodaj Akapit"), this);
  ButtonAkapit->setObjectName("ButtonAkapit");
  ButtonZapisz = new QPushButton(QString::fromUtf8("&Zakończ Edycję"), this);
  ButtonZapisz->setObjectName("ButtonZapisz");
  ButtonAnuluj = new QPushButton(QString::fromUtf8("&Anuluj"), this);
  ButtonAnuluj->setObjectName("ButtonAnuluj");
  // With autoDefault off, no button becomes the dialog's default, so Enter does not finish or
  // cancel the edit.
  ButtonAkapit->setAutoDefault(false);
  ButtonZapisz->setAutoDefault(false);
  ButtonAnuluj->setAutoDefault(false);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ButtonAkapit);
  buttons->addStretch(1);
  buttons->addWidget(ButtonZapisz);
  buttons->addWidget(ButtonAnuluj);
  auto* column = new QVBoxLayout(this);
  column->addWidget(MemoEdit1, 1);
  column->addLayout(buttons);
  resize(640, 380);

  connect(ButtonAkapit, &QPushButton::clicked, this, [this] { AkapitClick(); });
  connect(ButtonZapisz, &QPushButton::clicked, this, [this] { ZapiszClick(); });
  // Cancelling only rejects: text_ is written by ZapiszClick alone.
  connect(ButtonAnuluj, &QPushButton::clicked, this, &QDialog::reject);
  MemoEdit1->setFocus();
}

TKarta6::~TKarta6() = default;

std::vector<std::string> TKarta6::Memo() const {
  std::vector<std::string> lines;
  const QTextDocument* doc = MemoEdit1->document();
  // A QTextDocument always has at least one block, so without this check an empty memo would yield
  // one empty line.
  if (doc->isEmpty()) return lines;
  // A memo line is a line of the text, however the memo wraps it on screen.
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
    lines.push_back(platform::fromQt(b.text()));
  return lines;
}

void TKarta6::AkapitClick() {
  QTextCursor cursor = MemoEdit1->textCursor();
  cursor.clearSelection();
  std::vector<std::string> lines = Memo();
  const int line = lines.empty() ? 0 : cursor.blockNumber();
  // The column in CP1250 bytes: the text before the caret, converted.
  const int column =
      int(platform::fromQt(cursor.block().text().left(cursor.positionInBlock())).size());
  // DodajAkapit edits lines in place and returns where the caret belongs afterwards.
  const MemoCaret caret = DodajAkapit(lines, {line, column});
  // Only the caret's line changes (and a line split off below it): one undoable edit.
  QString replacement = platform::toQt(lines[std::size_t(line)]);
  if (caret.line != line) replacement += "\n" + platform::toQt(lines[std::size_t(caret.line)]);
  cursor.movePosition(QTextCursor::StartOfBlock);
  cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
  cursor.insertText(replacement);
  // caret.column counts CP1250 bytes, so that many bytes of the line are converted back to find
  // the caret's offset in QString characters.
  const QTextBlock target = MemoEdit1->document()->findBlockByNumber(caret.line);
  cursor.setPosition(target.position() +
                     int(platform::toQt(lines[std::size_t(caret.line)].substr(0, std::size_t(caret.column))).size()));
  MemoEdit1->setTextCursor(cursor);
  MemoEdit1->setFocus();
}

void TKarta6::ZapiszClick() {
  // The card text is replaced before accept(), so the caller sees the new text once exec() returns
  // Accepted.
  text_ = ZakonczEdycje(text_, card_, collected_, Memo());
  accept();
}

}  // namespace printer
