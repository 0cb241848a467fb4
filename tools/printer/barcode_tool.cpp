/*
 * Encodes one value in one barcode mode, writes the pattern and the module string to out, and can
 * also paint the symbol into a PNG. The mode is read first; a bad mode or a bad argument count
 * ends with usage and code 2 before any encoding happens. The value goes from UTF-8 to CP1250
 * before encoding, and encoder errors go back to UTF-8 on err. For the PNG, the module count fixes
 * the image size, and the barcode is placed and sized in pixels before DrawBarcode paints it.
 */
#include "printer/barcode_tool.h"

#include <QImage>
#include <QPainter>

#include "platform/codepage.h"
#include "platform/save_file.h"
#include "printer/barcode.h"

namespace printer {

namespace {
constexpr const char* kUsage = "Użycie: zbarcode TRYB WARTOŚĆ [--png PLIK] (TRYB od 1 do 15)";
constexpr int kToolHeightModules = 50;

// Accepts only one or two ASCII digits, so "07" gives 7 while "+1", " 1" and "100" fail, and the
// number must then lie in 1..kBarcodeTypeCount.
bool parseMode(const std::string& s, int& mode) {
  if (s.empty() || s.size() > 2) return false;
  mode = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    mode = mode * 10 + (c - '0');
  }
  return mode >= 1 && mode <= kBarcodeTypeCount;
}
}  // namespace

int RunBarcodeTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  int mode = 0;
  std::string png;
  // --png counts only in the full four-argument form with a non-empty file; any count other than 2
  // or 4 is a usage error.
  const bool withPng = args.size() == 4 && args[2] == "--png" && !args[3].empty();
  if ((args.size() != 2 && !withPng) || !parseMode(args[0], mode)) {
    err << kUsage << "\n";
    return 2;
  }
  if (withPng) png = args[3];

  TBarcode barcode;
  // Modes count from 1 and TBarcodeType from 0.
  barcode.SetTyp(TBarcodeType(mode - 1));
  barcode.SetText(platform::utf8ToCp1250(args[1]));
  std::string pattern;
  try {
    pattern = barcode.MakePattern();
  } catch (const BarcodeError& e) {
    err << platform::cp1250ToUtf8(e.what()) << "\n";
    return 1;
  }
  const std::array<int, 4> w = barcode.ModuleWidths();
  const std::string modules = PatternModules(pattern, w);
  out << pattern << "\n" << modules << "\n";
  if (png.empty()) return 0;

  // Whole pixels per module: the natural width (Modul 1) stretched by a whole factor.
  const int k = kToolPixelsPerModule;
  const int quiet = kToolQuietModules * k;
  const int natural = int(modules.size());
  // With k = 3 the quiet zone is 30 pixels a side, so 100 modules give an image of 360 by 210
  // pixels.
  QImage image(natural * k + 2 * quiet, kToolHeightModules * k + 2 * quiet, QImage::Format_RGB32);
  image.fill(Qt::white);
  barcode.SetLeft(quiet);
  barcode.SetTop(quiet);
  barcode.SetHeight(kToolHeightModules * k);
  barcode.SetWidth(natural * k);
  {
    QPainter painter(&image);
    barcode.DrawBarcode(painter);
  }
  if (!platform::replaceWhole(QString::fromStdString(png),
                             [&image](QIODevice& file) { return image.save(&file, "PNG"); })) {
    err << "Nie można zapisać pliku " << png << "\n";
    return 1;
  }
  return 0;
}

}  // namespace printer
