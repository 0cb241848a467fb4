#include "printer/card_tool.h"

#include "platform/codepage.h"
#include "platform/save_file.h"
#include "platform/graphics.h"
#include "platform/printing.h"
#include "printer/card_drawing.h"
#include "printer/card_layout.h"
#include "printer/card_pages.h"
#include "printer/card_settings.h"
#include "printer/recording_device.h"
#include "session/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryFile>
#include <QImage>
#include <QPageLayout>
#include <QPrinter>
#include <QStringDecoder>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <utility>

namespace printer {

namespace {

constexpr const char* kUsage =
    "Użycie: zcard [--card N] [--settings PLIK] [--set SEKCJA/KLUCZ=WARTOŚĆ]... "
    "[--screen-dpi N] [--printer-dpi N] [--measure fonts|fixed] [--utf8] [--ops preview|print] "
    "[--png PREFIKS] [--pdf PLIK] KARTA|-";
constexpr int kMaxDpi = 10000;

struct Override {
  std::string section, key, value;  // CP1250
};

struct Options {
  int card = 0;  // 0: every card
  std::string settingsFile;
  std::vector<Override> overrides;
  int screenDpi = 96;
  int printerDpi = 0;  // 0: measured as on the preview
  bool fixed = false;
  bool utf8 = false;
  enum class Ops { None, Preview, Print } ops = Ops::None;
  std::string png, pdf;  // prefix of the preview images, file of the printout
  std::string input;
};

bool parseNumber(const std::string& text, int low, int high, int& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && !text.empty() && text[0] != '-' && value >= low &&
         value <= high;
}

// An error already reported on err, with the code to return.
struct Failure {
  int code;
};

Options parse(const std::vector<std::string>& args, std::ostream& err) {
  Options o;
  bool haveInput = false;
  auto usage = [&](const std::string& why = {}) {
    if (!why.empty()) err << why << "\n";
    err << kUsage << "\n";
    return Failure{2};
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--card" && hasValue) {
      if (!parseNumber(args[++i], 1, 1 << 30, o.card)) throw usage();
    } else if (a == "--settings" && hasValue) {
      o.settingsFile = args[++i];
    } else if (a == "--set" && hasValue) {
      const std::string set = platform::utf8ToCp1250(args[++i]);
      const std::size_t slash = set.find('/');
      const std::size_t equals = set.find('=', slash == std::string::npos ? 0 : slash);
      if (slash == std::string::npos || equals == std::string::npos) throw usage();
      Override v{set.substr(0, slash), set.substr(slash + 1, equals - slash - 1),
                 set.substr(equals + 1)};
      bool known = false;
      for (const CardSettingKey& k : CardSettingKeys())
        known = known || (session::SameIniName(k.section, v.section) && session::SameIniName(k.key, v.key));
      if (!known) throw usage("Nieznany klucz ustawień karty: " + args[i].substr(0, args[i].find('=')));
      o.overrides.push_back(std::move(v));
    } else if (a == "--screen-dpi" && hasValue) {
      if (!parseNumber(args[++i], 1, kMaxDpi, o.screenDpi)) throw usage();
    } else if (a == "--printer-dpi" && hasValue) {
      if (!parseNumber(args[++i], 1, kMaxDpi, o.printerDpi)) throw usage();
    } else if (a == "--measure" && hasValue) {
      const std::string& v = args[++i];
      if (v != "fonts" && v != "fixed") throw usage();
      o.fixed = v == "fixed";
    } else if (a == "--ops" && hasValue) {
      const std::string& v = args[++i];
      if (v != "preview" && v != "print") throw usage();
      o.ops = v == "preview" ? Options::Ops::Preview : Options::Ops::Print;
    } else if (a == "--png" && hasValue && !args[i + 1].empty()) {
      o.png = args[++i];
    } else if (a == "--pdf" && hasValue && !args[i + 1].empty()) {
      o.pdf = args[++i];
    } else if (a == "--utf8") {
      o.utf8 = true;
    } else if (!haveInput && !a.empty() && (a[0] != '-' || a == "-")) {
      o.input = a;
      haveInput = true;
    } else {
      throw usage();
    }
  }
  if (!haveInput) throw usage();
  // Pictures and printouts are drawn in real fonts only.
  if (o.fixed && (!o.png.empty() || !o.pdf.empty()))
    throw usage("--measure fixed nie łączy się z --png ani --pdf");
  return o;
}

// The settings file with the --set values laid over it: every read of the table goes through
// ReadString, so the overrides pass the same parsing and limits as the file's own values.
class OverriddenIni : public session::IniFile {
 public:
  OverriddenIni(std::string fileName, const std::vector<Override>& overrides)
      : IniFile(std::move(fileName)), overrides_(overrides) {}
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view def) const override {
    // The last --set of a key wins.
    for (auto o = overrides_.rbegin(); o != overrides_.rend(); ++o) {
      if (session::SameIniName(o->section, section) && session::SameIniName(o->key, key))
        return o->value;
    }
    return IniFile::ReadString(section, key, def);
  }

 private:
  const std::vector<Override>& overrides_;
};

CardSettings readSettings(const Options& o, std::ostream& err) {
  const QFileInfo info(QString::fromStdString(o.settingsFile));
  if (!o.settingsFile.empty() && (!info.exists() || info.isDir())) {
    err << "Nie można odczytać pliku " << o.settingsFile << "\n";
    throw Failure{1};
  }
  // An empty name reads as a missing file: the defaults.
  OverriddenIni ini(o.settingsFile.empty() ? std::string() : platform::utf8ToCp1250(o.settingsFile),
                    o.overrides);
  if (!ini.ErrorText().empty()) {
    err << "Nie można odczytać pliku " << o.settingsFile << "\n";
    throw Failure{1};
  }
  return ReadCardSettings(ini);
}

// The card text as the report runner hands it over: lines ending in LF, a CR before the LF
// dropped, a last line without an end kept, nothing else changed. Returns false when the bytes
// are not text of the code page.
bool decodeCardText(const std::string& bytes, bool utf8, std::vector<std::string>& lines) {
  std::string text;
  if (utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    if (decoder.hasError()) return false;
    text.reserve(bytes.size());
    for (char32_t ch : decoded.toUcs4()) {
      const int b = platform::unicodeToCp1250(ch);
      if (b < 0) return false;
      text += char(b);
    }
  } else {
    // The five bytes the code page leaves without a character never occur in its text.
    for (unsigned char b : bytes) {
      if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98) return false;
    }
    text = bytes;
  }
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t nl = text.find('\n', from);
    if (nl == std::string::npos) nl = text.size();
    std::size_t end = nl;
    if (nl < text.size() && end > from && text[end - 1] == '\r') --end;
    lines.push_back(text.substr(from, end - from));
    from = nl + 1;
  }
  return true;
}

std::vector<std::string> readCardText(const Options& o, std::istream& in, std::ostream& err) {
  std::string bytes;
  bool ok;
  if (o.input == "-") {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    ok = !in.bad();
  } else {
    std::ifstream file;
    // A folder opens as an empty stream: refused, as a missing file is (a pipe is read).
    if (!QFileInfo(QString::fromStdString(o.input)).isDir()) file.open(o.input, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    ok = file.is_open() && !file.bad();
  }
  if (!ok) {
    err << "Nie można odczytać pliku " << o.input << "\n";
    throw Failure{1};
  }
  std::vector<std::string> lines;
  if (!decodeCardText(bytes, o.utf8, lines)) {
    err << "Plik " << o.input
        << (o.utf8 ? " nie jest tekstem UTF-8 o znakach z kodu CP1250"
                   : " nie jest tekstem w kodzie CP1250")
        << "\n";
    throw Failure{1};
  }
  return lines;
}

std::string fixed(double value, int decimals) {
  char buf[64];
  auto [ptr, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
  return ec == std::errc() ? std::string(buf, ptr) : "?";
}

// UTF-8 with the line breaks, tabs and backslashes a listing line cannot hold written out.
std::string listed(const std::string& cp1250) {
  std::string out;
  for (char c : platform::cp1250ToUtf8(cp1250)) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

// The point size of a font drawn at the given pixel height on a device of dpi.
int pointSize(int pixelHeight, int dpi) {
  return int(platform::roundHalfEven(pixelHeight * 72.0 / std::max(1, dpi)));
}

void listPage(const RecordedPage& page, int dpi, std::ostream& out) {
  out << "page\n";
  for (const RecordedItem& i : page.items) {
    switch (i.kind) {
      case RecordedItem::Kind::Text: {
        std::string flags;
        if (i.font.bold) flags += 'B';
        if (i.font.italic) flags += 'I';
        if (i.font.underline) flags += 'U';
        out << "text\t" << i.x1 << "\t" << i.y1 << "\t" << listed(i.font.name) << " "
            << pointSize(i.font.pixelHeight, dpi) << (flags.empty() ? "" : " " + flags) << "\t"
            << listed(i.text) << "\n";
        break;
      }
      case RecordedItem::Kind::Box:
        out << "rect\t" << i.x1 << "\t" << i.y1 << "\t" << i.x2 << "\t" << i.y2 << "\t" << i.pen
            << "\n";
        break;
      case RecordedItem::Kind::Line:
        out << "line\t" << i.x1 << "\t" << i.y1 << "\t" << i.x2 << "\t" << i.y2 << "\t" << i.pen
            << "\n";
        break;
      case RecordedItem::Kind::Fill: break;  // the card draws none
    }
  }
}

// The pages of a PDF printer, one after another.
class PrinterPages : public ReportPages {
 public:
  explicit PrinterPages(QPrinter& printer) : printer_(printer) {}
  ~PrinterPages() override {
    if (painter_.isActive()) painter_.end();
  }
  QPainter& Painter() override {
    if (!painter_.isActive()) painter_.begin(&printer_);
    return painter_;
  }
  int Resolution() const override { return printer_.logicalDpiY(); }
  int PageWidth() const override { return printer_.width(); }
  int PageHeight() const override { return printer_.height(); }
  bool NewPage() override { return printer_.newPage(); }
  bool End() { return !painter_.isActive() || painter_.end(); }
  bool Active() const { return painter_.isActive(); }

 private:
  QPrinter& printer_;
  QPainter painter_;
};

// One card as the card window has it: laid out on the preview's measures.
struct DrawnCard {
  int number;
  CardLayoutResult layout;
};

// Files written so far; removed again unless the run succeeds, so that no output is left half
// written.
class Outputs {
 public:
  ~Outputs() {
    if (!kept_)
      for (const QString& f : files_) QFile::remove(f);
  }
  void Add(const QString& file) { files_.push_back(file); }
  void Keep() { kept_ = true; }

 private:
  std::vector<QString> files_;
  bool kept_ = false;
};

[[noreturn]] void notWritable(const std::string& name, std::ostream& err) {
  err << "Nie można zapisać pliku " << name << "\n";
  throw Failure{1};
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err) {
  const Options o = parse(args, err);
  const CardSettings settings = readSettings(o, err);
  const std::vector<std::string> text = readCardText(o, in, err);

  // Where each card starts, found once: a card runs to the next start, so each card is laid out
  // over its own lines (the next card's start included), which keeps a long text linear.
  std::vector<int> starts;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (Eok(text[i])) starts.push_back(int(i));
  if (starts.empty()) {
    err << "Pusta zawartość karty\n";
    throw Failure{1};
  }
  if (o.card > int(starts.size())) {
    err << "Karta " << o.card << " nie istnieje (liczba kart: " << starts.size() << ")\n";
    throw Failure{1};
  }

  // The measuring canvas: a PDF printer of the given resolution, or a preview-like image that
  // carries the screen's resolution, so that point sizes measure as on the screen.
  std::unique_ptr<QPrinter> printer;
  QImage preview(1, 1, QImage::Format_Mono);
  QPaintDevice* canvas = &preview;
  int canvasDpi = o.screenDpi;
  // A PDF is printed as the card window prints: laid out on the printer's measures.
  const int measureDpi = o.printerDpi > 0 ? o.printerDpi : !o.pdf.empty() ? 300 : 0;
  if (measureDpi > 0) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setResolution(measureDpi);
    printer->setPageOrientation(settings.landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    canvas = printer.get();
    canvasDpi = printer->logicalDpiX();
  } else {
    const int dpm = int(platform::roundHalfEven(o.screenDpi / 0.0254));
    preview.setDotsPerMeterX(dpm);
    preview.setDotsPerMeterY(dpm);
  }
  const CardGeometry geo = MakeCardGeometry(settings, o.screenDpi, canvasDpi, printer != nullptr);
  const FixedCardMeasurer fixedMeasurer;
  const FontCardMeasurer fontMeasurer(canvas);
  const CardMeasurer& measurer = o.fixed ? static_cast<const CardMeasurer&>(fixedMeasurer)
                                         : fontMeasurer;

  // The preview's measurer, with which the preview is drawn.
  QImage previewCanvas(1, 1, QImage::Format_Mono);
  {
    const int dpm = int(platform::roundHalfEven(o.screenDpi / 0.0254));
    previewCanvas.setDotsPerMeterX(dpm);
    previewCanvas.setDotsPerMeterY(dpm);
  }
  const FontCardMeasurer previewFonts(&previewCanvas);
  const CardMeasurer& previewMeasurer = o.fixed ? static_cast<const CardMeasurer&>(fixedMeasurer)
                                                : previewFonts;
  // Printed pages: a sheet of A4 in the settings' orientation.
  const int printDpi = o.printerDpi > 0 ? o.printerDpi : !o.pdf.empty() ? 300 : o.screenDpi;
  const int a4Short = int(platform::roundHalfEven(210 / 25.4 * printDpi));
  const int a4Long = int(platform::roundHalfEven(297 / 25.4 * printDpi));
  const int printPageWidth = settings.landscape ? a4Long : a4Short;
  const int printPageHeight = settings.landscape ? a4Short : a4Long;

  Outputs outputs;
  std::unique_ptr<QPrinter> pdfPrinter;
  std::unique_ptr<PrinterPages> pdfPages;
  QString pdfTemp;
  if (!o.pdf.empty()) {
    // Written beside the file under another name and renamed when whole.
    const QFileInfo target(QString::fromStdString(o.pdf));
    if (target.isDir() || !target.absoluteDir().exists()) notWritable(o.pdf, err);
    {
      QTemporaryFile temp(target.absoluteDir().filePath(QStringLiteral(".zcard-XXXXXX.pdf")));
      if (!temp.open()) notWritable(o.pdf, err);
      pdfTemp = temp.fileName();
      temp.setAutoRemove(false);
    }
    outputs.Add(pdfTemp);
    pdfPrinter = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdfPrinter->setOutputFormat(QPrinter::PdfFormat);
    pdfPrinter->setOutputFileName(pdfTemp);
    pdfPrinter->setResolution(printDpi);
    pdfPrinter->setPageSize(QPageSize(QPageSize::A4));
    pdfPrinter->setPageOrientation(settings.landscape ? QPageLayout::Landscape
                                                      : QPageLayout::Portrait);
    pdfPrinter->setDocName(QStringLiteral("Zuva-Karta katalogowa"));
    pdfPages = std::make_unique<PrinterPages>(*pdfPrinter);
  }

  std::ostringstream listing;
  listing << "measures\tp=" << fixed(geo.p, 2) << " W=" << geo.W << " Ht=" << geo.Ht
          << " L=" << geo.L << " R=" << geo.R << " T=" << geo.T << " B=" << geo.B
          << " RS=" << geo.RS << " g=" << fixed(geo.g, 2) << " f=" << fixed(geo.f, 4) << "\n";
  const int first = o.card > 0 ? o.card : 1;
  const int last = o.card > 0 ? o.card : int(starts.size());
  for (int n = first; n <= last; ++n) {
    const int from = starts[n - 1];
    const int to = n < int(starts.size()) ? starts[n] + 1 : int(text.size());
    const std::vector<std::string> card(text.begin() + from, text.begin() + to);
    // What the card window's error box would show for this layout.
    std::string box;
    const CardLayoutResult r = LayOutCardShown(card, 1, settings, geo, measurer,
                                               [&box](const std::string& shown) { box = shown; });
    listing << "card\t" << n << "\t" << (r.central ? "central" : "ordinary") << "\tstart=" << from
            << "\tpages=" << ZliczStrony(r.lines, r.central) << "\tcounter=" << r.pages << "\n";
    for (const TLiniaKarty& l : r.lines)
      listing << l.kind << "\t" << l.X << "\t" << l.Y << "\t" << listed(l.text) << "\n";
    if (!box.empty()) listing << "message\t" << listed(box) << "\n";
    if (o.ops == Options::Ops::None && o.png.empty() && o.pdf.empty()) continue;

    // The card window with a printer lays out on the printer's measures, and previews and prints
    // that one layout.
    const CardLayoutResult& laid = r;
    const CardPreviewSize size = MeasureCardPreview(laid, settings, geo, previewMeasurer);
    int pageNumber = 0;
    for (int first = 0; first >= 0;) {
      CardPreviewBatch batch;
      if (o.ops == Options::Ops::Preview) {
        RecordingDevice device(size.width, size.height, o.screenDpi);
        batch = PokazKarte(laid, settings, geo, first, n, int(starts.size()), device,
                           previewMeasurer);
        listing << "batch\t" << first << "\t" << batch.pages << "\t" << listed(batch.status) << "\t"
                << listed(batch.cardStatus) << "\n";
        for (const RecordedPage& page : device.Pages()) listPage(page, o.screenDpi, listing);
      }
      if (!o.png.empty()) {
        const CardPreview shown = PreviewCard(laid, settings, geo, first, n,
                                              int(starts.size()), o.screenDpi, previewMeasurer);
        batch = shown.batch;
        for (const QImage& image : shown.images) {
          const std::string name =
              o.png + "-" + std::to_string(n) + "-" + std::to_string(++pageNumber) + ".png";
          if (!platform::replaceWhole(QString::fromStdString(name),
                                      [&image](QIODevice& file) { return image.save(&file, "PNG"); }))
            notWritable(name, err);
          outputs.Add(QString::fromStdString(name));
        }
      }
      if (o.ops != Options::Ops::Preview && o.png.empty()) break;
      first = batch.next;
    }
    if (o.ops == Options::Ops::Print) {
      for (int start : CardPageStarts(laid)) {
        RecordingDevice device(printPageWidth, printPageHeight, printDpi);
        const FontCardMeasurer onDevice(&device);
        DrukujKarte(laid, settings, geo, start, size.width, device,
                    o.fixed ? static_cast<const CardMeasurer&>(fixedMeasurer) : onDevice);
        listing << "job\t" << start << "\n";
        for (const RecordedPage& page : device.Pages()) listPage(page, printDpi, listing);
      }
    }
    if (pdfPages) {
      const FontCardMeasurer onPdf(pdfPrinter.get());
      for (int start : CardPageStarts(laid)) {
        if (pdfPages->Active() && !pdfPages->NewPage()) notWritable(o.pdf, err);
        DrukujKarte(laid, settings, geo, start, size.width, *pdfPages, onPdf);
        if (!pdfPages->Active()) notWritable(o.pdf, err);
      }
    }
  }
  if (pdfPages) {
    if (!pdfPages->End()) notWritable(o.pdf, err);
    pdfPages.reset();
    // A temporary file is its owner's only; the printout is an ordinary file.
    QFile::setPermissions(pdfTemp, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    // It takes the old file's place only when written whole (not on a full disk).
    if (const std::string why = platform::commitWholePdf(pdfTemp, QFileInfo(QString::fromStdString(o.pdf)).absoluteFilePath());
        !why.empty()) {
      err << "Nie można zapisać pliku " << o.pdf << ": " << platform::cp1250ToUtf8(why) << "\n";
      throw Failure{1};
    }
  }
  outputs.Keep();
  out << listing.str();
  out.flush();
  return 0;
}

}  // namespace

int RunCardTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                std::ostream& err) {
  try {
    return run(args, in, out, err);
  } catch (const Failure& f) {
    return f.code;
  }
}

}  // namespace printer
