#pragma once
// Linear barcodes for the BAR elements of table reports: a text becomes a pattern string of element
// kinds and width classes, which is then painted as filled rectangles on any QPainter (printer or
// preview image), stretched to the width the report asks for.
#include <array>
#include <stdexcept>
#include <string>

class QPainter;

namespace printer {

// In this order: the number is the table-report MODE= value minus one.
enum TBarcodeType {
  bcCode_2_5_interleaved,
  bcCode_2_5_industrial,
  bcCode_2_5_matrix,
  bcCode39,
  bcCode39Extended,
  bcCode128A,
  bcCode128B,
  bcCode128C,
  bcCode93,
  bcCode93Extended,
  bcCodeMSI,
  bcCodePostNet,
  bcCodeCodabar,
  bcCodeEAN8,
  bcCodeEAN13,
};
constexpr int kBarcodeTypeCount = 15;

struct TBCdataRow {
  const char* name;
  bool digitsOnly;  // blanks round the text are trimmed and anything but 0-9 is refused
};
extern const std::array<TBCdataRow, kBarcodeTypeCount> TBCdata;

// A text the symbology cannot hold. what() is the CP1250 message the report's error box shows.
class BarcodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One encoder, kept by a report for all its BAR elements. Pattern alphabet, one character per
// element: "0"-"3" a space, "5"-"8" a full bar, "A"-"D" a bar two fifths high, of width class 0-3.
// Encoding failures throw BarcodeError from MakePattern, Width, SetWidth and DrawBarcode; a
// rejected text paints nothing. Texts are CP1250.
class TBarcode {
 public:
  int Height() const { return height_; }
  void SetHeight(int h) { height_ = h; }
  const std::string& Text() const { return text_; }
  void SetText(std::string text) { text_ = std::move(text); }
  int Top() const { return top_; }
  void SetTop(int top) { top_ = top; }
  int Left() const { return left_; }
  void SetLeft(int left) { left_ = left; }
  int Modul() const { return modul_; }
  void SetModul(int modul);  // only 1 to 49 is taken; anything else leaves the value
  double Ratio() const { return ratio_; }
  void SetRatio(double ratio) { ratio_ = ratio; }
  TBarcodeType Typ() const { return typ_; }
  void SetTyp(TBarcodeType typ) { typ_ = typ; }
  // Never used by the reports; kept so a caller sees the encoder's whole state.
  bool Checksum() const { return checksum_; }
  void SetChecksum(bool on) { checksum_ = on; }
  bool ShowText() const { return showText_; }
  void SetShowText(bool on) { showText_ = on; }
  int Angle() const { return angle_; }
  void SetAngle(int angle) { angle_ = angle; }

  // The pixel width of the symbol as it will be painted: its natural width times the stretch.
  int Width() const;
  // Stretches the symbol of the current text to w pixels when it is narrower; never narrows it.
  void SetWidth(int w);
  double Stretch() const { return stretch_; }

  std::string MakePattern() const;
  void DrawBarcode(QPainter& canvas) const;

  // The class widths w0-w3 for the current Modul, Ratio and Typ.
  std::array<int, 4> ModuleWidths() const;

 private:
  int height_ = 0;
  std::string text_;
  int top_ = 0;
  int left_ = 0;
  int modul_ = 1;
  double ratio_ = 2.0;
  TBarcodeType typ_ = bcCodeEAN13;
  bool checksum_ = false;
  bool showText_ = false;
  int angle_ = 0;
  double stretch_ = 1.0;
};

// Pixel width of a pattern character under class widths w, 0 for a character outside the alphabet.
int PatternElementWidth(char element, const std::array<int, 4>& w);
// True for the bar characters ("5"-"8", "A"-"D").
bool PatternElementIsBar(char element);
// The pattern as a line of modules, each element its class width times "1" (bar) or "0" (space).
std::string PatternModules(const std::string& pattern, const std::array<int, 4>& w);

}  // namespace printer
