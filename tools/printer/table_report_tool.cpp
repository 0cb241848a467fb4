/*
 * Builds a table report from a report file, or from a description and a record file, and then does
 * one of four things: shows it through the preview logic, saves an export, prints it into a PDF,
 * or records its drawing on a RecordingDevice and writes a text listing. A message-box hook
 * collects every message the report raises, echoes it on err and places it as a mark at the
 * recorded page and item where it arose. ListedReport sends the preview's drawing onto a recording
 * canvas, and listItems merges the marks into the recorded items in page and item order.
 */
#include "printer/table_report_tool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryFile>
#include <cmath>
#include <cstdio>
#include <memory>

#include "platform/codepage.h"
#include "platform/graphics.h"
#include "platform/printing.h"
#include "printer/brevotan_printers.h"
#include "printer/recording_device.h"
#include "printer/report_canvas.h"
#include "printer/report_preview.h"
#include "printer/tbl_report.h"
#include "session/message_boxes.h"

namespace printer {

using platform::literals::operator""_cp;

namespace {

constexpr const char* kUsage =
    "Użycie: ztabela [OPCJE] ZESTAWIENIE | ztabela [OPCJE] --description OPIS REKORDY\n"
    "  --pdf PLIK  --page SZERxWYS (mm)  --dpi N  --info \"&instytucja=..&nalepka1=..&nalepka2=..\"\n"
    "  --now RRRRMMDDGGMMSS  --font NAZWA  --fixed N  --preview  --save PLIK (.kwt, .csv, .bmp)";

// Only digits are accepted, at most nine, so the sum cannot overflow; a sign, spaces or empty text
// fail. For example "0600" gives 600 when it lies within low..high.
bool parseNumber(const std::string& s, int& out, int low, int high) {
  if (s.empty() || s.size() > 9) return false;
  long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < low || v > high) return false;
  out = int(v);
  return true;
}

// A string of the listing: UTF-8 between double quotes, with \" \\ and \xHH for control bytes.
std::string quote(const std::string& cp1250) {
  // Escaping works on the UTF-8 bytes, so multibyte characters pass unchanged and only ASCII
  // controls and DEL become \xHH; a tab, for example, is written \x09.
  const std::string utf8 = platform::cp1250ToUtf8(cp1250);
  std::string out = "\"";
  for (unsigned char c : utf8) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7f) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

std::string infoValue(const std::string& info, const std::string& key) {
  // The key is only found after an "&", so the first pair needs one too. With
  // "&nalepka1=A&nalepka2=B" and nalepka1: at 0, b = 0+8+2 = 10, e = 11, value "A". A missing key
  // gives the same empty result as an empty value.
  const std::size_t at = info.find("&" + key + "=");
  if (at == std::string::npos) return {};
  const std::size_t b = at + key.size() + 2;
  const std::size_t e = info.find('&', b);
  return info.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

const char* alignName(Alignment a) {
  switch (a) {
    case Alignment::STANDARD: return "STANDARD";
    case Alignment::FULL: return "FULL";
    case Alignment::CONST: return "CONST";
  }
  // Reached only for a value outside the three enumerators.
  return "?";
}

// Converts centimetres to millimetres, rounding half to even: 1.25 cm gives 12.5, which rounds to
// 12.
std::string mm(float cm) { return std::to_string(platform::roundHalfEven(double(cm) * 10.0)); }

// What happened between the recorded items: a page's start, a barcode, a message.
struct Mark {
  // The page index, and the index of the item on that page before which the line is listed; an
  // item equal to the page's item count lists the line after the last item.
  std::size_t page, item;
  std::string line;
};

// The table report with its pages' sections and numbers noted for the listing. With a recording
// canvas it draws there in place of the canvas it was given (the preview's page image).
class ListedReport : public tbl_report {
 public:
  using tbl_report::tbl_report;
  // Called before the header is drawn, so a page mark comes before everything drawn on that page.
  std::function<void(int page)> on_header;
  ReportCanvas* recording = nullptr;
  void header(int page) override {
    if (on_header) on_header(page);
    drawOn([&] { tbl_report::header(page); });
  }
  void line(int i) override {
    drawOn([&] { tbl_report::line(i); });
  }
  void footer(int page, bool last) override {
    drawOn([&] { tbl_report::footer(page, last); });
  }

 private:
  template <class F>
  void drawOn(F draw) {
    // Without a recording canvas, the section draws on the report's own canvas.
    if (!recording) return draw();
    // The canvas member is swapped for this one call only and then restored, so drawing outside
    // these sections still goes to the canvas the report was given.
    ReportCanvas* given = canvas;
    canvas = recording;
    draw();
    canvas = given;
  }
};

// The exporter a saved file's extension asks for (from 1, as the save dialog counts), 0 for none.
int exporterOf(const std::string& file) {
  // The extension after the last dot is compared in lower case, so "a.CSV" gives 3. A name with no
  // dot or with any other extension gives 0, which the option parser rejects.
  const std::size_t dot = file.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string ext = file.substr(dot + 1);
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  if (ext == "bmp") return 1;
  if (ext == "kwt") return 2;
  if (ext == "csv") return 3;
  return 0;
}

// The screen's pixels per inch that the preview is drawn at.
constexpr int kScreenPpi = 96;

// The pages of a PDF file.
class PdfPages : public ReportPages {
 public:
  explicit PdfPages(QPrinter& printer) : printer_(printer) {}
  // Painter must only be used after Begin succeeds.
  bool Begin() { return painter_.begin(&printer_); }
  void End() { painter_.end(); }
  QPainter& Painter() override { return painter_; }
  int Resolution() const override { return printer_.resolution(); }
  int PageWidth() const override { return printer_.width(); }
  int PageHeight() const override { return printer_.height(); }
  // Pages starts at 1 for the first page and each NewPage adds one, so after printing it holds the
  // page count written in the "end" line.
  bool NewPage() override {
    ++pages;
    return printer_.newPage();
  }
  int pages = 1;

 private:
  QPrinter& printer_;
  QPainter painter_;
};

// The report's line of the listing.
void listReport(tbl_report& report, std::ostream& out) {
  const ReportMargins& m = report.margins;
  out << "report width=" << report.width() << " align=" << alignName(report.alignment)
      << " n=" << report.const_count << " orientation=" << int(report.orientation) << " margins=" << mm(m.left)
      << "," << mm(m.right) << "," << mm(m.top) << "," << mm(m.bottom) << "\n";
}

// The recorded items of the pages with the marks between them, from mark `next` on; the next mark
// not listed.
std::size_t listItems(const std::vector<RecordedPage>& pages, const std::vector<Mark>& marks, std::size_t next,
                      std::ostream& out) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    const auto& items = pages[p].items;
    // i runs up to the item count itself, so marks placed after a page's last item are still
    // listed before the next page. Marks must be sorted by page and then by item, because only the
    // mark at next is compared. Marks for pages beyond the recorded ones are left for the caller.
    for (std::size_t i = 0; i <= items.size(); ++i) {
      while (next < marks.size() && marks[next].page == p && marks[next].item == i) out << marks[next++].line << "\n";
      if (i == items.size()) break;
      const RecordedItem& it = items[i];
      switch (it.kind) {
        case RecordedItem::Kind::Text:
          out << "text " << it.x1 << " " << it.y1 << " " << it.x2 - it.x1 << " " << it.y2 - it.y1 << " "
              << quote(it.font.name) << " " << it.font.pixelHeight << " " << (it.font.bold ? "bold" : "-") << " "
              << quote(it.text) << "\n";
          break;
        case RecordedItem::Kind::Box:
        case RecordedItem::Kind::Line:
          out << (it.kind == RecordedItem::Kind::Box ? "box " : "line ") << it.x1 << " " << it.y1 << " " << it.x2
              << " " << it.y2 << " " << it.pen << "\n";
          break;
        case RecordedItem::Kind::Fill:
          // Only black fills are listed; fills of any other colour are skipped.
          if (it.colour == QColor(Qt::black))
            out << "fill " << it.x1 << " " << it.y1 << " " << it.x2 << " " << it.y2 << "\n";
          break;
      }
    }
  }
  return next;
}

}  // namespace

int RunTableReportTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string pdf, info, font, description, records, reportFile, saveFile;
  // By default the page is A4 in millimetres at 600 dpi, and a fixed value of 0 means fonts are
  // measured.
  int pageW = 210, pageH = 297, dpi = 600, fixed = 0;
  bool withDescription = false, preview = false;
  QDateTime now;
  const auto usage = [&]() {
    err << kUsage << "\n";
    return 2;
  };
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--pdf" && hasValue) {
      pdf = args[++i];
      if (pdf.empty()) return usage();
    } else if (a == "--page" && hasValue) {
      const std::string v = args[++i];
      const std::size_t x = v.find('x');
      if (x == std::string::npos || !parseNumber(v.substr(0, x), pageW, 10, 5000) ||
          !parseNumber(v.substr(x + 1), pageH, 10, 5000))
        return usage();
    } else if (a == "--dpi" && hasValue) {
      if (!parseNumber(args[++i], dpi, 10, 2400)) return usage();
    } else if (a == "--info" && hasValue) {
      info = args[++i];
    } else if (a == "--now" && hasValue) {
      now = QDateTime::fromString(QString::fromStdString(args[++i]), QStringLiteral("yyyyMMddHHmmss"));
      if (!now.isValid()) return usage();
    } else if (a == "--font" && hasValue) {
      font = args[++i];
    } else if (a == "--fixed" && hasValue) {
      if (!parseNumber(args[++i], fixed, 1, 1000)) return usage();
    } else if (a == "--preview") {
      preview = true;
    } else if (a == "--save" && hasValue) {
      saveFile = args[++i];
      if (exporterOf(saveFile) == 0) return usage();
    } else if (a == "--description" && i + 2 < args.size()) {
      withDescription = true;
      description = args[++i];
      records = args[++i];
    } else if (a.size() > 1 && a[0] == '-') {
      return usage();
    } else {
      positional.push_back(a);
    }
  }
  // In description mode no positional argument is allowed; otherwise exactly one report file is
  // required.
  if (withDescription ? !positional.empty() : positional.size() != 1) return usage();
  if (!withDescription) reportFile = positional[0];

  std::vector<std::string> messages;  // CP1250, in order
  std::vector<Mark> marks;
  RecordingDevice* recording = nullptr;
  // Gives the index of the last recorded page and its item count, which is where the next drawn
  // item will land. Until recording starts every mark sits at page 0, item 0.
  const auto position = [&]() -> std::pair<std::size_t, std::size_t> {
    if (!recording || recording->Pages().empty()) return {0, 0};
    return {recording->Pages().size() - 1, recording->Pages().back().items.size()};
  };
  // Each message box is answered OK, stored, echoed on err and marked at the current drawing
  // position. Counting the stored messages later shows whether a save failed.
  const session::ScopedMessageBoxHook hook([&](session::MessageKind, const std::string& text) {
    messages.push_back(text);
    err << platform::cp1250ToUtf8(text) << "\n";
    const auto [page, item] = position();
    marks.push_back({page, item, "message " + quote(text)});
    return session::ID_OK;
  });

  const std::string cpInfo = platform::utf8ToCp1250(info);
  TableReportValues values{infoValue(cpInfo, "instytucja"), infoValue(cpInfo, "nalepka1"),
                           infoValue(cpInfo, "nalepka2")};
  TableReportClock clock;
  // A fixed --now replaces the report's clock, so the dates on the pages are the same on every
  // run.
  if (now.isValid()) clock = [now]() { return now; };

  std::unique_ptr<ListedReport> report;
  if (withDescription) {
    QFile file(QString::fromStdString(records));
    if (!file.open(QIODevice::ReadOnly)) {
      session::ShowError("Brak pliku: "_cp + platform::utf8ToCp1250(records));
      return 1;
    }
    const QByteArray bytes = file.readAll();
    report = std::make_unique<ListedReport>("Zestawienie", SplitTextLines(bytes.toStdString()),
                                            platform::utf8ToCp1250(description), values, clock);
  } else {
    report = std::make_unique<ListedReport>("Zestawienie", platform::utf8ToCp1250(reportFile), values, clock);
  }
  // Building the report has already reported its own failure through the hook.
  if (!report->Built()) return 1;
  report->line_count = int(report->Data().size());
  report->font_name = platform::utf8ToCp1250(font);

  // The preview's printer keeps the paper as it was given; only direct printing and PDF use the
  // size swapped below.
  const int paperW = pageW, paperH = pageH;  // the preview's page, as the printer holds it
  // The report file's orientation, as the preview's printing applies it; direct printing keeps
  // the paper as it is.
  if (!withDescription && report->orientation != 0) {
    // Orientation 2 means landscape and any other non-zero value means portrait. For example,
    // 210x297 with orientation 2 becomes 297x210.
    const bool landscape = report->orientation == 2;
    if ((pageW > pageH) != landscape) std::swap(pageW, pageH);
  }
  std::shared_ptr<const ReportMeasurer> measurer;
  // Without --fixed the measurer stays null.
  if (fixed > 0) measurer = std::make_shared<FixedReportMeasurer>(fixed);

  if (preview || !saveFile.empty()) {
    // The preview window's pages: scale 1, offsets 0, 100 lines (or n) a page, a width of 0 taking
    // the printable width of the printer's page at the screen's resolution.
    BrevotanDefaultPrinter printer(platform::PrinterList{{platform::pdfPrinter()}, 0});
    // Full page with zero margins, so the printable width is the whole paper width.
    printer.Device().setFullPage(true);
    printer.Device().setPageLayout(QPageLayout(QPageSize(QSizeF(paperW, paperH), QPageSize::Millimeter),
                                               QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    ReportPreview logic(printer, [] { return kScreenPpi; });
    // A raw pointer is kept before ownership moves into logic; it stays valid for as long as logic
    // lives.
    ListedReport* shown = report.get();
    if (!logic.Attach(std::move(report))) return 1;
    if (!preview) {
      // Save returns nothing here, so success is judged by whether any message box appeared while
      // it ran.
      logic.RenderPage(1, 1);
      const std::size_t before = messages.size();
      logic.Save(exporterOf(saveFile), platform::utf8ToCp1250(saveFile));
      return messages.size() == before ? 0 : 1;
    }
    // The recording device matches the preview image at the screen's 96 ppi, so the listed
    // coordinates are preview pixels.
    RecordingDevice device(logic.Image().width(), logic.Image().height(), kScreenPpi);
    recording = &device;
    ReportCanvas canvas(device.Painter(), measurer);
    if (!shown->font_name.empty()) canvas.SetFontName(shown->font_name);
    shown->recording = &canvas;
    listReport(*shown, out);
    out << "preview width=" << logic.Image().width() << " lines=" << logic.LinesPerPage() << "\n";
    for (int page = 1;; ++page) {
      if (page > 1) device.NewPage();
      // The page's line comes before what drawing it shows; it is known once it is drawn.
      marks.push_back({std::size_t(page - 1), 0, ""});
      const std::size_t title = marks.size() - 1;
      if (page == 1) {
        if (!logic.RenderPage(1, 1)) {
          marks.erase(marks.begin() + std::ptrdiff_t(title));
          return 1;
        }
      } else {
        logic.Next();
      }
      marks[title].line = "preview " + std::to_string(page) + " section " + std::to_string(logic.Section()) +
                          " page " + std::to_string(logic.Page()) + " lines " + std::to_string(logic.FirstLine()) +
                          "-" + std::to_string(logic.LastLine()) + " height " +
                          std::to_string(logic.Image().height());
      // Stops when the preview offers no next page.
      if (!logic.Buttons().next) break;
    }
    // Drawing is no longer recorded from here on; the canvas is a local of this block.
    shown->recording = nullptr;
    std::size_t next = listItems(device.Pages(), marks, 0, out);
    while (next < marks.size()) out << marks[next++].line << "\n";
    out << "end pages=" << device.Pages().size() << "\n";
    if (!saveFile.empty()) {
      // The preview is set back to its first page before saving, after paging through every page
      // above.
      logic.First();
      const std::size_t before = messages.size();
      logic.Save(exporterOf(saveFile), platform::utf8ToCp1250(saveFile));
      if (messages.size() != before) return 1;
    }
    return 0;
  }

  // With no records there is nothing to print, so the run fails.
  if (withDescription && report->Data().empty()) {  // direct printing prints nothing
    err << "Brak rekordów do wydruku\n";
    return 1;
  }

  if (!pdf.empty()) {
    // Written beside the file under another name, which takes the file's place only when it was
    // written whole: a failed print or a full disk leaves the file that was there.
    const QFileInfo target(QString::fromStdString(pdf));
    QString part;
    {
      // The temporary file is made in the target's own folder. Auto-remove is turned off so the
      // file outlives this block, and every failure path below removes it.
      QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".ztabela-XXXXXX.pdf")));
      if (target.isDir() || !temp.open()) {
        err << "Nie można zapisać pliku " << pdf << "\n";
        return 1;
      }
      part = temp.fileName();
      temp.setAutoRemove(false);
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part);
    printer.setResolution(dpi);
    printer.setFullPage(true);
    printer.setPageLayout(QPageLayout(QPageSize(QSizeF(pageW, pageH), QPageSize::Millimeter),
                                      QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    printer.setDocName(platform::toQt(report->title));
    PdfPages pages(printer);
    if (!pages.Begin()) {
      QFile::remove(part);
      err << "Nie można zapisać pliku " << pdf << "\n";
      return 1;
    }
    // The painter is ended whether or not printing succeeded, before the temporary file is removed
    // or committed.
    const bool printed = print_report(*report, pages, measurer);
    pages.End();
    if (!printed) {
      QFile::remove(part);
      return 1;
    }
    // A temporary file is its owner's only; the printout is an ordinary file.
    QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // commitWholePdf returns an empty string on success, or the reason for failure in CP1250.
    if (const std::string why = platform::commitWholePdf(part, target.absoluteFilePath()); !why.empty()) {
      QFile::remove(part);
      err << "Nie można zapisać pliku " << pdf << ": " << platform::cp1250ToUtf8(why) << "\n";
      return 1;
    }
    out << "end pages=" << pages.pages << "\n";
    return 0;
  }

  // Millimetres converted to pixels: 210 mm at 600 dpi is 4960.63, which gives 4961, and 297 mm
  // gives 7016.
  const int W = int(platform::roundHalfEven(pageW * dpi / 25.4));
  const int H = int(platform::roundHalfEven(pageH * dpi / 25.4));
  RecordingDevice device(W, H, dpi);
  recording = &device;
  int section = 0, pageCount = 0;
  // Page number 1 starts a new section. pageCount counts every page, and the mark goes at item 0
  // of that page because header runs before the page is drawn.
  report->on_header = [&](int number) {
    if (number == 1) ++section;
    ++pageCount;
    marks.push_back({std::size_t(pageCount - 1), 0,
                     "page " + std::to_string(pageCount) + " section " + std::to_string(section) + " number " +
                         std::to_string(number)});
  };
  // Mode 0 is listed as "-".
  report->on_barcode = [&](int mode, const std::string& text, int x, int y, int w, int h) {
    const auto [page, item] = position();
    marks.push_back({page, item,
                     "barcode " + (mode ? std::to_string(mode) : std::string("-")) + " " + quote(text) + " " +
                         std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(w) + " " +
                         std::to_string(h)});
  };
  // Marks made before printing (messages raised while the report was built) sit at page 0, item 0,
  // and are listed right after the geometry line.
  const std::size_t loadMessages = marks.size();
  ReportGeometry g;
  // An empty result means the printing succeeded; otherwise it holds the reason, which is shown as
  // an error.
  const std::string failure = print_pages(*report, device, measurer, &g);
  if (!failure.empty()) {
    session::ShowError("Błąd druku: "_cp + failure);
    return 1;
  }

  listReport(*report, out);
  char scale[64];
  // The scale is written with six decimals, so the listing line is the same from run to run.
  std::snprintf(scale, sizeof scale, "%.6f", double(g.scale));
  out << "geometry ppi=" << dpi << " page=" << W << "x" << H << " scale=" << scale << " left=" << g.left
      << " top=" << g.top << " lines=" << g.linesPerPage << "\n";
  for (std::size_t k = 0; k < loadMessages; ++k) out << marks[k].line << "\n";
  std::size_t next = loadMessages;
  next = listItems(device.Pages(), marks, next, out);
  while (next < marks.size()) out << marks[next++].line << "\n";
  out << "end pages=" << device.Pages().size() << "\n";
  return 0;
}

}  // namespace printer
