#include "printer/barcode.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace printer;

namespace {

std::string pattern(TBarcodeType typ, const std::string& text) {
  TBarcode b;
  b.SetTyp(typ);
  b.SetText(text);
  return b.MakePattern();
}

std::string modules(TBarcodeType typ, const std::string& text) {
  TBarcode b;
  b.SetTyp(typ);
  b.SetText(text);
  return PatternModules(b.MakePattern(), b.ModuleWidths());
}

std::string stripTrailingSpace(std::string m) {
  while (!m.empty() && m.back() == '0') m.pop_back();
  return m;
}

// The runs of a module line with each width replaced by its rank among the widths present, so
// that two symbols that differ only in their wide-to-narrow ratio compare equal.
std::vector<std::pair<char, int>> rankedRuns(const std::string& m) {
  std::vector<std::pair<char, int>> runs;
  for (std::size_t i = 0; i < m.size();) {
    std::size_t j = i;
    while (j < m.size() && m[j] == m[i]) ++j;
    runs.push_back({m[i], int(j - i)});
    i = j;
  }
  std::vector<int> widths;
  for (auto& r : runs) widths.push_back(r.second);
  std::sort(widths.begin(), widths.end());
  widths.erase(std::unique(widths.begin(), widths.end()), widths.end());
  for (auto& r : runs)
    r.second = int(std::lower_bound(widths.begin(), widths.end(), r.second) - widths.begin());
  return runs;
}

std::string expectError(TBarcodeType typ, const std::string& text) {
  try {
    pattern(typ, text);
  } catch (const BarcodeError& e) {
    return e.what();
  }
  return "(no error)";
}

// Module lines of an independent encoder (zint's module dump) for the same values, trailing
// spaces removed. Interleaved 2 of 5 with an odd digit count is compared with its zero-prefixed
// form, as that encoder codes it.
struct Reference {
  TBarcodeType typ;
  std::string text;
  std::string modules;
};
const std::vector<Reference> kExact = {
    {bcCode39, "ABC-123 $/+%.",
     "10010110110101101010010110101101001011011011010010101001010110110110100101011010110010101101"
     "101100101010100110101101010010010010101001001010010100101001001010100100100101100101011010100"
     "101101101"},
    {bcCode39Extended, "hello world!",
     "10010110110101001010010010110101001101010010100100101101011001010100101001001010110101001101"
     "00101001001010110101001101001010010010110101101001010011010110101001010010010110011010101010"
     "01010010010110101101001010010100100101101010110010100101001001010110101001101001010010010101"
     "011001011010010010100101101010010110100101101101"},
    {bcCode128B, "hello World ~",
     "11010010000100110000101011001000011001010000110010100001000111101011011001100111010001101000"
     "11110101001001111011001010000100001001101101100110010001011110110010000101100011101011"},
    {bcCode128C, "99887766",
     "1101001110010111011110111100100101111011101010010000110110111010001100011101011"},
    {bcCode93, "ABC-.$/+%",
     "10101111011010100011010010011010001010010111011101010011100101010110111010111011011010111011"
     "01001101110110101010111101"},
    {bcCode93Extended, "Code93",
     "10101111011010001010011001010010110010011001011001010010011001011001001010000101010100001011"
     "01010001110101101010111101"},
    {bcCodeMSI, "80523",
     "1101101001001001001001001001001101001101001001101001001001101101001101001001001"},
    {bcCodeCodabar, "1-2$3:4/5.6+7",
     "10110010010101011001010100110101010010110101100101011001010101101011011010110100101101101011"
     "011010100101101101101010010101101011011011010010110101001001011"},
    {bcCodeEAN8, "96385074",
     "1010001011010111101111010110111010101001110111001010001001011100101"},
    {bcCodeEAN13, "5901234123457",
     "10100010110100111011001100100110111101001110101010110011011011001000010101110010011101000100"
     "101"},
};
// Two-of-five symbols: that encoder draws wide elements three modules wide, the system two (or
// 2.25 for Matrix), so only the order of the elements and their narrow/wide ranks are compared.
const std::vector<Reference> kRanked = {
    {bcCode_2_5_interleaved, "12345",
     "101010001011101110100010001110001010111010001011100010111011101"},
    {bcCode_2_5_interleaved, "1234567890",
     "10101110100010101110001110111010001010001110100011100010101000101011100011101011101000111000"
     "1011101"},
    {bcCode_2_5_industrial, "1234567890",
     "11101110101110101010111010111010101110111011101010101010111010111011101011101010101110111010"
     "1010101011101110111010101110101011101011101010101110111010111010111"},
    {bcCode_2_5_matrix, "1234567890",
     "11110101011101011101000101110111000101010111011101110111010100011101010100011101110100010100"
     "0100010101110001011110101"},
};

TEST(Barcode, ModulesMatchAnIndependentEncoder) {
  for (const Reference& r : kExact)
    EXPECT_EQ(stripTrailingSpace(modules(r.typ, r.text)), r.modules) << TBCdata[r.typ].name << " " << r.text;
  for (const Reference& r : kRanked)
    EXPECT_EQ(rankedRuns(stripTrailingSpace(modules(r.typ, r.text))), rankedRuns(r.modules))
        << TBCdata[r.typ].name << " " << r.text;
}

TEST(Barcode, PatternsOfTheStandardTables) {
  // Code 39: the digit 0 and the letter A between the start and stop "*".
  const std::string star = "515060605";
  EXPECT_EQ(pattern(bcCode39, "0A"), star + "0" + "505160605" + "0" + "605051506" + "0" + star);
  EXPECT_EQ(pattern(bcCode39, "I"), star + "0" + "506051605" + "0" + star);
  // Interleaved 2 of 5: digit 1 (WNNNW) in the bars, 2 (NWNNW) in the spaces.
  EXPECT_EQ(pattern(bcCode_2_5_interleaved, "12"), "5050" "6051505061" "605");
  EXPECT_EQ(pattern(bcCode_2_5_industrial, "1"), "606050" "6050505060" "605060");
  EXPECT_EQ(pattern(bcCode_2_5_matrix, "1"), "705050" "60506" "0" "70505");
  // POSTNET 1 is 00011 (short, short, short, full, full); no check digit is added.
  EXPECT_EQ(pattern(bcCodePostNet, "1"), "51" "A1A1A15151" "5");
  EXPECT_EQ(pattern(bcCodePostNet, "12345").size(), 2u + 5 * 10 + 1);
  // EAN-13 starting with 0 codes digits 2-7 all in the odd set; 1 uses OOEOEE.
  EXPECT_EQ(pattern(bcCodeEAN13, "0000000000000"),
            "505" "260526052605260526052605" "05050" "715071507150715071507150" "505");
  EXPECT_EQ(pattern(bcCodeEAN13, "1000000000000").substr(3, 24), "260526050517260505170517");
}

TEST(Barcode, CheckCharacters) {
  // Code 128 B "Ab": start 104, values 33 and 66, check (104 + 33 + 132) mod 103 = 63.
  EXPECT_EQ(pattern(bcCode128B, "Ab"), "605153" "505262" "515360" "505163" "6270506");
  // Code 128 C 123456: values 12, 34, 56, check (105 + 12 + 68 + 168) mod 103 = 44.
  EXPECT_EQ(pattern(bcCode128C, "123456"),
            "605171" "506171" "525062" "725060" "526070" "6270506");
  // Code 128 A starts with 103; "A" is value 33, check (103 + 33) mod 103 = 33.
  EXPECT_EQ(pattern(bcCode128A, "A"), "605351" "505262" "505262" "6270506");
  // MSI 1234567: odd digits 1357 doubled 2714, 2+7+1+4 + 2+4+6 = 26, check 4 ("51605151").
  const std::string msi = pattern(bcCodeMSI, "1234567");
  EXPECT_EQ(msi.substr(msi.size() - 11), "51605151" "515");
  EXPECT_EQ(pattern(bcCodeMSI, "0"), "60" "51515151" "51515151" "515");
  // Code 93: the checks of an empty text are both 0; "ABC-.$/+%" above covers weights past 1.
  EXPECT_EQ(pattern(bcCode93, ""), "505080" "525051" "525051" "5050805");
}

TEST(Barcode, ValuesTheSymbologyCannotHold) {
  // Code 39 leaves out what its table lacks (lower case, "*", "#").
  EXPECT_EQ(pattern(bcCode39, "a*B#c1"), pattern(bcCode39, "B1"));
  // Code 128 A codes lower case and Code 128 A and B code bytes outside their set as the blank.
  EXPECT_EQ(pattern(bcCode128A, "AbC"), pattern(bcCode128A, "A C"));
  EXPECT_EQ(pattern(bcCode128B, "x\xB9\ty"), pattern(bcCode128B, "x  y"));
  // Code 39 extended drops bytes from 128 up and writes "-" and "." as /M and /N.
  EXPECT_EQ(pattern(bcCode39Extended, "a\xB9-."), pattern(bcCode39, "+A/M/N"));
  // Code 93: lower case fails; the extended form codes it through its shift pairs.
  EXPECT_EQ(expectError(bcCode93, "Ab"), "TBarcode:Code93 bad Data <Ab>");
  EXPECT_EQ(pattern(bcCode93Extended, "Ab-"), pattern(bcCode93, "A}B{M"));
  EXPECT_EQ(pattern(bcCode93Extended, "$"), pattern(bcCode93, "{D"));

  struct Row {
    TBarcodeType typ;
    std::string text, error;
  };
  for (const Row& r : std::vector<Row>{
           {bcCode_2_5_interleaved, "12a4", "Barcode must be numeric"},
           {bcCodeMSI, "1 2", "Barcode must be numeric"},
           {bcCodePostNet, "-1", "Barcode must be numeric"},
           {bcCodeEAN13, "590123412345", "Invalid Text len (EAN13)"},
           {bcCodeEAN13, "", "Invalid Text len (EAN13)"},
           {bcCodeEAN8, "123456789", "Invalid Text len (EAN8)"},
           {bcCodeEAN8, "9638507x", "Barcode must be numeric"},
           {bcCode128C, "12345", "Code128C: nieparzysta liczba cyfr <12345>"},
           {bcCodeCodabar, "12a4", "Codabar: niedozwolony znak <12a4>"},
           {TBarcodeType(kBarcodeTypeCount), "1", "Barcode type unknown"},
       })
    EXPECT_EQ(expectError(r.typ, r.text), r.error) << r.typ << " " << r.text;

  // Digits-only symbologies trim blanks; EAN-13 then has its 13 digits.
  EXPECT_EQ(pattern(bcCodeEAN13, " 5901234123457  "), pattern(bcCodeEAN13, "5901234123457"));
}

TEST(Barcode, NoDigitIsDropped) {
  // An odd digit count is zero-prefixed in Interleaved 2 of 5: 12345 codes 01, 23 and 45.
  EXPECT_EQ(pattern(bcCode_2_5_interleaved, "12345"), pattern(bcCode_2_5_interleaved, "012345"));
  EXPECT_EQ(pattern(bcCode_2_5_interleaved, " 7 "), pattern(bcCode_2_5_interleaved, "07"));
  // Empty texts still give a whole symbol of start and stop.
  EXPECT_EQ(pattern(bcCode_2_5_interleaved, ""), "5050605");
  EXPECT_EQ(pattern(bcCodeCodabar, ""), "5061515" "0" "5151506");
}

TEST(Barcode, ClassWidths) {
  struct Row {
    TBarcodeType typ;
    int modul;
    double ratio;
    std::array<int, 4> w;
  };
  for (const Row& r : std::vector<Row>{
           {bcCodeEAN13, 1, 2.0, {1, 2, 3, 4}},
           {bcCodeEAN13, 1, 1.0, {1, 2, 3, 4}},           // clamped up to 2.0
           {bcCodeEAN13, 2, 5.0, {2, 6, 9, 12}},          // clamped down to 3.0
           {bcCodeEAN13, 1, 2.5, {1, 2, 3, 4}},           // 2.5 rounds to the even 2
           {bcCodeEAN13, 3, 2.5, {3, 8, 12, 16}},         // 7.5 rounds to the even 8
           {bcCode_2_5_matrix, 4, 2.0, {4, 9, 13, 18}},   // clamped up to 2.25
           {bcCode128B, 1, 1.0, {1, 1, 1, 2}},            // not clamped
           {bcCodePostNet, 1, 4.0, {1, 4, 6, 8}},
           {bcCode39, 49, 3.0, {49, 147, 220, 294}},      // wider than a byte
       }) {
    TBarcode b;
    b.SetTyp(r.typ);
    b.SetModul(r.modul);
    b.SetRatio(r.ratio);
    EXPECT_EQ(b.ModuleWidths(), r.w) << TBCdata[r.typ].name << " " << r.modul << " " << r.ratio;
  }
  TBarcode b;
  b.SetModul(0);
  b.SetModul(50);
  EXPECT_EQ(b.Modul(), 1);
  b.SetModul(49);
  EXPECT_EQ(b.Modul(), 49);
  EXPECT_EQ(b.Typ(), bcCodeEAN13);
  EXPECT_EQ(b.Ratio(), 2.0);
}

TEST(Barcode, WidthStretchesButNeverNarrows) {
  TBarcode b;
  b.SetText("5901234123457");
  EXPECT_EQ(b.Width(), 95);
  b.SetWidth(300);
  EXPECT_NEAR(b.Stretch(), 300.0 / 95.0, 1e-12);
  EXPECT_EQ(b.Width(), 300);
  b.SetWidth(50);
  EXPECT_EQ(b.Stretch(), 1.0);
  EXPECT_EQ(b.Width(), 95);
  b.SetText("123");
  EXPECT_THROW(b.SetWidth(300), BarcodeError);
  EXPECT_THROW(b.Width(), BarcodeError);
}

// Columns of one image row that are black.
std::string row(const QImage& img, int y) {
  std::string s;
  for (int x = 0; x < img.width(); ++x) s += qGray(img.pixel(x, y)) < 128 ? '1' : '0';
  return s;
}

QImage blank(int w, int h, QColor fill = Qt::white) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(fill);
  return img;
}

TEST(Barcode, PaintsModulesAtLeftAndTop) {
  TBarcode b;
  b.SetText("5901234123457");
  b.SetLeft(5);
  b.SetTop(3);
  b.SetHeight(20);
  QImage img = blank(110, 30, Qt::gray);
  {
    QPainter p(&img);
    b.DrawBarcode(p);
  }
  const std::string line = row(img, 10);
  EXPECT_EQ(line.substr(5, 95), stripTrailingSpace(kExact.back().modules));
  // Spaces are painted white, the rest of the image is untouched.
  EXPECT_EQ(img.pixel(6, 10), QColor(Qt::white).rgb());
  EXPECT_EQ(img.pixel(4, 10), QColor(Qt::gray).rgb());
  EXPECT_EQ(img.pixel(100, 10), QColor(Qt::gray).rgb());
  EXPECT_EQ(img.pixel(5, 2), QColor(Qt::gray).rgb());
  EXPECT_EQ(img.pixel(5, 3), QColor(Qt::black).rgb());
  EXPECT_EQ(img.pixel(5, 22), QColor(Qt::black).rgb());
  EXPECT_EQ(img.pixel(5, 23), QColor(Qt::gray).rgb());
}

TEST(Barcode, StretchedPaintingRoundsEachEdge) {
  TBarcode b;
  b.SetText("5901234123457");
  b.SetHeight(10);
  b.SetWidth(300);
  QImage img = blank(320, 10);
  {
    QPainter p(&img);
    b.DrawBarcode(p);
  }
  const std::string m = PatternModules(b.MakePattern(), b.ModuleWidths());
  const double f = 300.0 / 95.0;
  std::string expected(320, '0');
  for (int k = 0; k < 95; ++k)
    if (m[k] == '1')
      for (long x = std::lrint(k * f); x < std::lrint((k + 1) * f); ++x) expected[x] = '1';
  EXPECT_EQ(row(img, 5), expected);
  EXPECT_EQ(row(img, 5).find_last_of('1'), 299u);
}

TEST(Barcode, PostNetShortBarsShareTheBaseline) {
  TBarcode b;
  b.SetTyp(bcCodePostNet);
  b.SetText("1");
  b.SetHeight(25);
  QImage img = blank(40, 30);
  {
    QPainter p(&img);
    b.DrawBarcode(p);
  }
  // Bars at 0 (frame), 3, 6, 9 (short), 12, 15 (full), 18 (frame); short bars are 2/5 high.
  EXPECT_EQ(row(img, 0), "1000000000001001001" + std::string(21, '0'));
  EXPECT_EQ(row(img, 14), "1000000000001001001" + std::string(21, '0'));
  EXPECT_EQ(row(img, 15), "1001001001001001001" + std::string(21, '0'));
  EXPECT_EQ(row(img, 24), "1001001001001001001" + std::string(21, '0'));
  EXPECT_EQ(row(img, 25), std::string(40, '0'));
}

TEST(Barcode, RejectedTextPaintsNothingAndPainterStateSurvives) {
  TBarcode b;
  b.SetText("12");
  b.SetHeight(10);
  QImage img = blank(20, 20, Qt::gray);
  QPainter p(&img);
  QPen pen(Qt::red);
  pen.setWidth(3);
  p.setPen(pen);
  p.setBrush(Qt::green);
  p.setFont(QFont("Liberation Sans", 17));
  EXPECT_THROW(b.DrawBarcode(p), BarcodeError);
  b.SetTyp(bcCode_2_5_interleaved);
  b.DrawBarcode(p);
  EXPECT_EQ(p.pen().color(), QColor(Qt::red));
  EXPECT_EQ(p.pen().width(), 3);
  EXPECT_EQ(p.brush().color(), QColor(Qt::green));
  EXPECT_EQ(p.font().pointSize(), 17);
  p.end();
  EXPECT_EQ(row(img, 5).substr(0, 3), "101");
  EXPECT_EQ(img.pixel(0, 15), QColor(Qt::gray).rgb());
}

}  // namespace
