/*
 * Fills one reusable dialog with report text and prints it. Clear and AddLine build plain
 * paragraphs line by line, and SetFormatText builds indented, styled paragraphs from a FormatText.
 * The three viewer functions read a result file, fill the window through these, name the printer
 * and then run the dialog modally. "Drukuj" clones the shown document, lays it out on the
 * printer's pages and draws them one after another through a print command, reporting a failure in
 * the error box. Each viewer releases its hourglass before any error box or modal window appears.
 */
#include "printer/report_text_window.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>
#include <memory>

#include "platform/codepage.h"
#include "platform/hourglass.h"
#include "platform/paths.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/card_window.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

TOknoZestawienia::TOknoZestawienia(QWidget* parent) : QDialog(parent) {
  setObjectName("OknoZestawienia");
  setWindowTitle("Zestawienie");
  resize(640, 480);
  RichEdit1 = new QTextEdit(this);
  RichEdit1->setObjectName("RichEdit1");
  // The editor is read-only and takes no rich text, so only what the viewers insert is ever shown.
  RichEdit1->setReadOnly(true);
  RichEdit1->setAcceptRichText(false);
  RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Button1 = new QPushButton("Drukuj", this);
  Button1->setObjectName("Button1");
  auto* bar = new QHBoxLayout;
  bar->addWidget(Button1);
  bar->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 4);
  layout->addWidget(RichEdit1, 1);
  layout->addLayout(bar);
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TOknoZestawienia::~TOknoZestawienia() = default;

void TOknoZestawienia::Clear(const std::string& fontName) {
  RichEdit1->clear();
  lines_ = 0;
  if (!fontName.empty()) {
    QFont f = RichEdit1->document()->defaultFont();
    f.setFamily(platform::toQt(fontName));
    RichEdit1->document()->setDefaultFont(f);
  }
  // Resetting the current character format keeps the bold or size of a previous formatted report
  // from carrying over into the lines added next.
  RichEdit1->setCurrentCharFormat(QTextCharFormat());
}

void TOknoZestawienia::AddLine(const std::string& line) {
  QTextCursor cursor(RichEdit1->document());
  cursor.movePosition(QTextCursor::End);
  // The first line fills the empty first paragraph; every other one opens a new paragraph.
  if (lines_++ > 0) cursor.insertBlock();
  cursor.insertText(platform::toQt(line));
}

void TOknoZestawienia::SetFormatText(const FormatText& text, const std::string& fontName) {
  Clear(fontName);
  // Indents are given in points; at a logical resolution of 96 dpi each point is 96 / 72 ≈ 1.33
  // pixels.
  const double perPoint = RichEdit1->logicalDpiX() / 72.0;
  QTextCursor cursor(RichEdit1->document());
  bool first = true;
  for (const FormatParagraph& p : text.paragraphs) {
    QTextBlockFormat block;
    // The left margin holds both indents, and the negative text indent takes leftIndent back on
    // the first line only: with firstIndent 10 and leftIndent 20 points, wrapped lines start at 30
    // points and the first line at 10.
    block.setLeftMargin((p.firstIndent + p.leftIndent) * perPoint);
    block.setTextIndent(-p.leftIndent * perPoint);
    block.setRightMargin(p.rightIndent * perPoint);
    // The first paragraph reuses the block Clear left, so the document gains no empty leading
    // paragraph.
    if (first) cursor.setBlockFormat(block);
    else cursor.insertBlock(block);
    first = false;
    for (const FormatRun& run : p.runs) {
      QTextCharFormat format;
      format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
      format.setFontItalic(run.italic);
      // A run without a positive point size keeps the document's default size.
      if (run.pointSize > 0) format.setFontPointSize(run.pointSize);
      cursor.insertText(platform::toQt(run.text), format);
    }
  }
  // The insertions left the cursor at the end; moving it back opens the window on the top of the
  // text.
  RichEdit1->moveCursor(QTextCursor::Start);
}

std::string TOknoZestawienia::Text() const { return platform::fromQt(RichEdit1->document()->toPlainText()); }

namespace {

// The document laid out on the job's pages at the device's resolution, one page after another.
bool drawDocument(const QTextDocument& source, platform::JobPages& job) {
  // The layout is done on a clone, so setting the printer as paint device and the page size leaves
  // the window's own document as it is.
  std::unique_ptr<QTextDocument> doc(source.clone());
  QPainter& painter = job.Painter();
  doc->documentLayout()->setPaintDevice(painter.device());
  const QSizeF page(job.PageWidth(), job.PageHeight());
  doc->setPageSize(page);
  // pageCount follows from the page size just set, at the printer's resolution.
  const int pages = doc->pageCount();
  for (int i = 0; i < pages; ++i) {
    // Every page after the first starts with NewPage; a refused new page ends the drawing as
    // failed.
    if (i > 0 && !job.NewPage()) return false;
    painter.save();
    // Shifting the painter up by whole pages and clipping to page i draws only that slice of the
    // continuous layout onto the sheet: with pages 1000 high, the third page (i = 2) shows layout
    // heights 2000 to 3000.
    painter.translate(0, -i * page.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, i * page.height(), page.width(), page.height());
    // The text is drawn black whatever the screen palette holds.
    context.palette.setColor(QPalette::Text, Qt::black);
    doc->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  // A painter that is no longer active after the last page counts as a failed drawing.
  return painter.isActive();
}

}  // namespace

void TOknoZestawienia::Button1Click() {
  // Until a viewer has named a printer the button does nothing.
  if (!printer_) return;
  // The caption is set as the title before the print dialog runs and set again after it, so the
  // job carries the caption whatever the dialog did to the title.
  printer_->SetTitle(platform::fromQt(windowTitle()));
  // A cancelled dialog prints nothing and shows no error.
  if (!printer_->RunPrintDialog()) return;
  printer_->SetTitle(platform::fromQt(windowTitle()));
  std::string failure;
  platform::PrintCommand command(*printer_);
  command.Job([&](platform::JobPages& job) {
    if (drawDocument(*RichEdit1->document(), job)) return true;
    failure = "drukarka przerwała wydruk"_cp;
    return false;
  });
  if (command.Finish() == platform::PrintResult::Failed) {
    // The message prefers the drawing's own failure, then the print command's error text, then a
    // generic text when both are empty.
    std::string text = failure.empty() ? command.Error() : failure;
    if (text.empty()) text = "wydruk nie powiódł się"_cp;
    session::ShowError("Błąd druku: "_cp + text);
  }
}

namespace {

// The whole result file; false when it cannot be read.
bool readResult(const std::string& resultFile, std::string& bytes) {
  QFile file(platform::localPath(resultFile));
  // A file that cannot be opened or fully read is reported by the callers as a missing result
  // file.
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = file.readAll();
  if (file.error() != QFileDevice::NoError) return false;
  bytes.assign(all.constData(), static_cast<std::size_t>(all.size()));
  return true;
}

const char* const kNoResultFile = "Brak pliku roboczego zestawienia";

}  // namespace

void PokazTekst(TOknoZestawienia& window, platform::Printer& printer, const std::string& resultFile,
                const std::string& font) {
  // The hourglass is released before every error box and before the modal window, so neither is
  // shown under the busy cursor.
  platform::Hourglass hourglass;
  std::string bytes;
  if (!readResult(resultFile, bytes)) {
    hourglass.release();
    session::ShowError(std::string("TEXT_REPORT: ") + kNoResultFile);
    return;
  }
  window.Clear(font);
  // Each line becomes a paragraph of its own; moving to the start afterwards opens the window at
  // the top.
  for (const std::string& line : SplitReportLines(bytes)) window.AddLine(line);
  window.RichEdit1->moveCursor(QTextCursor::Start);
  hourglass.release();
  window.SetPrinter(&printer);
  window.exec();
}

void PokazTekstSformatowany(TOknoZestawienia& window, platform::Printer& printer,
                            const std::string& resultFile, const std::string& font) {
  platform::Hourglass hourglass;
  std::string bytes;
  if (!readResult(resultFile, bytes)) {
    hourglass.release();
    session::ShowError(std::string("SPEC_REPORT: ") + kNoResultFile);
    return;
  }
  // A reading error still leaves the paragraphs read before it, and those are what the window
  // shows.
  const FormatText text = ReadFormatText(SplitReportLines(bytes));
  window.SetFormatText(text, font);
  hourglass.release();
  // The reading error is shown only once the text is in the window and the hourglass is gone, just
  // before the window opens.
  if (!text.error.empty()) session::ShowError("SPEC_REPORT: " + text.error);
  window.SetPrinter(&printer);
  window.exec();
}

int PokazKarty(TOknoZestawienia& window, BrevotanDefaultPrinter& printer, const std::string& resultFile,
               const std::string& settingsFolder) {
  platform::Hourglass hourglass;
  std::string bytes;
  if (!readResult(resultFile, bytes)) {
    hourglass.release();
    session::ShowError(std::string("CARD_REPORT: ") + kNoResultFile);
    return 0;
  }
  // The window is emptied, keeping its font, before the card window that becomes its child is
  // made.
  window.Clear({});
  std::vector<std::string> lines = SplitReportLines(bytes);
  hourglass.release();
  // A file with no lines shows its own message and gives 0, the same result as an unreadable file.
  if (lines.empty()) {
    session::ShowError("Pusta zawartość karty"_cp);
    return 0;
  }
  // The result is whatever the card window returns.
  return KartaKatalogowa(std::move(lines), &window, printer, settingsFolder);
}

}  // namespace printer
