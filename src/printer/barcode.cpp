/*
 * Turns a report's barcode text into a pattern string, one character per bar or space with its
 * width class, through one encoder per symbology, then measures and paints that pattern.
 * MakePattern checks the type and, for digit-only types, trims and checks the text before it
 * dispatches. Width, SetWidth and DrawBarcode each rebuild the pattern and take the class widths
 * from ModuleWidths, so a setter's change shows on the next call. The stretch that SetWidth stores
 * scales each element's position when the pattern is painted.
 */
#include "printer/barcode.h"

#include <QPainter>

#include <algorithm>
#include <vector>

#include "platform/graphics.h"
#include "session/text_utils.h"

namespace printer {

// Indexed by TBarcodeType, so the rows keep the enum's order; digitsOnly makes MakePattern trim
// and check the text before it encodes.
const std::array<TBCdataRow, kBarcodeTypeCount> TBCdata = {{
    {"2_5_interleaved", true},
    {"2_5_industrial", true},
    {"2_5_matrix", true},
    {"Code39", false},
    {"Code39 Extended", false},
    {"Code128A", false},
    {"Code128B", false},
    {"Code128C", true},
    {"Code93", false},
    {"Code93 Extended", false},
    {"MSI", true},
    {"PostNet", true},
    {"Codebar", false},
    {"EAN8", true},
    {"EAN13", true},
}};

namespace {

// The character tables. Two-of-five patterns: N narrow, W wide.
const char* const kTwoOfFive[10] = {"NNWWN", "WNNNW", "NWNNW", "WWNNN", "NNWNW",
                                    "WNWNN", "NWWNN", "NNNWW", "WNNWN", "NWNWN"};

// Code 39: nine elements, bar first, 1 = wide.
struct Code39Row {
  char ch;
  const char* elements;
};
const Code39Row kCode39[] = {
    {'0', "000110100"}, {'1', "100100001"}, {'2', "001100001"}, {'3', "101100000"},
    {'4', "000110001"}, {'5', "100110000"}, {'6', "001110000"}, {'7', "000100101"},
    {'8', "100100100"}, {'9', "001100100"}, {'A', "100001001"}, {'B', "001001001"},
    {'C', "101001000"}, {'D', "000011001"}, {'E', "100011000"}, {'F', "001011000"},
    {'G', "000001101"}, {'H', "100001100"}, {'I', "001001100"}, {'J', "000011100"},
    {'K', "100000011"}, {'L', "001000011"}, {'M', "101000010"}, {'N', "000010011"},
    {'O', "100010010"}, {'P', "001010010"}, {'Q', "000000111"}, {'R', "100000110"},
    {'S', "001000110"}, {'T', "000010110"}, {'U', "110000001"}, {'V', "011000001"},
    {'W', "111000000"}, {'X', "010010001"}, {'Y', "110010000"}, {'Z', "011010000"},
    {'-', "010000101"}, {'.', "110000100"}, {' ', "011000100"}, {'*', "010010100"},
    {'$', "010101000"}, {'/', "010100010"}, {'+', "010001010"}, {'%', "000101010"},
};

// Code 128: element widths of the values 0 to 105, then the stop.
const char* const kCode128[107] = {
    "212222", "222122", "222221", "121223", "121322", "131222", "122213", "122312", "132212",
    "221213", "221312", "231212", "112232", "122132", "122231", "113222", "123122", "123221",
    "223211", "221132", "221231", "213212", "223112", "312131", "311222", "321122", "321221",
    "312212", "322112", "322211", "212123", "212321", "232121", "111323", "131123", "131321",
    "112313", "132113", "132311", "211313", "231113", "231311", "112133", "112331", "132131",
    "113123", "113321", "133121", "313121", "211331", "231131", "213113", "213311", "213131",
    "311123", "311321", "331121", "312113", "312311", "332111", "314111", "221411", "431111",
    "111224", "111422", "121124", "121421", "141122", "141221", "112214", "112412", "122114",
    "122411", "142112", "142211", "241211", "221114", "413111", "241112", "134111", "111242",
    "121142", "121241", "114212", "124112", "124211", "411212", "421112", "421211", "212141",
    "214121", "412121", "111143", "111341", "131141", "114113", "114311", "411113", "411311",
    "113141", "114131", "311141", "411131", "211412", "211214", "211232", "2331112",
};
constexpr int kCode128StartA = 103;
constexpr int kCode128StartB = 104;
constexpr int kCode128StartC = 105;
constexpr int kCode128Stop = 106;

// Code 93: the 43 data characters, then the shifts of "$", "%", "/" and "+" written "[", "]", "{"
// and "}"; the value of a character is its index.
const char kCode93Chars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%[]{}";
const char* const kCode93[47] = {
    "131112", "111213", "111312", "111411", "121113", "121212", "121311", "111114", "131211",
    "141111", "211113", "211212", "211311", "221112", "221211", "231111", "112113", "112212",
    "112311", "122112", "132111", "111123", "111222", "111321", "121122", "131121", "212112",
    "212211", "211122", "211221", "221121", "222111", "112122", "112221", "122121", "123111",
    "121131", "311112", "311211", "321111", "112131", "113121", "211131", "121221", "312111",
    "311121", "122211",
};

// POSTNET: 1 = full bar, 0 = short bar.
const char* const kPostNet[10] = {"11000", "00011", "00101", "00110", "01001",
                                  "01010", "01100", "10001", "10010", "10100"};

// Codabar: seven elements, bar first, 1 = wide.
struct CodabarRow {
  char ch;
  const char* elements;
};
const CodabarRow kCodabar[] = {
    {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
    {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
    {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
    {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"},
};

// EAN: module widths of the left-hand odd set, space first. The right-hand set has the same
// widths bar first, and the even set the odd set's widths reversed.
const char* const kEanOdd[10] = {"3211", "2221", "2122", "1411", "1132",
                                 "1231", "1114", "1312", "1213", "3112"};
// Parity of EAN-13 digits 2 to 7, selected by the first digit: O odd, E even.
const char* const kEan13Parity[10] = {"OOOOOO", "OOEOEE", "OOEEOE", "OOEEEO", "OEOOEE",
                                      "OEEOOE", "OEEEOO", "OEOEOE", "OEOEEO", "OEEOEO"};

// Widths 1-4 alternate bar, space, ... (or space first) and become pattern characters.
void appendWidths(std::string& out, const std::string& widths, bool barFirst = true) {
  // A width digit '1' to '4' becomes class 0 to 3, offset from '5' for a bar or from '0' for a
  // space; e.g. widths "2131" bar first give "6070".
  bool bar = barFirst;
  for (char c : widths) {
    int cls = c - '1';
    out += char((bar ? '5' : '0') + cls);
    bar = !bar;
  }
}

// Elements as 1 = wide / 0 = narrow, alternating bar and space from a bar.
void appendWideNarrow(std::string& out, const char* elements) {
  bool bar = true;
  for (const char* p = elements; *p; ++p) {
    bool wide = *p == '1';
    // A wide element takes class 1, whose width is Modul times Ratio; a narrow one takes class 0,
    // which is Modul itself.
    out += bar ? (wide ? '6' : '5') : (wide ? '1' : '0');
    bar = !bar;
  }
}

const char* code39Elements(char c) {
  for (const Code39Row& r : kCode39)
    if (r.ch == c) return r.elements;
  return nullptr;
}

const char* codabarElements(char c) {
  for (const CodabarRow& r : kCodabar)
    if (r.ch == c) return r.elements;
  return nullptr;
}

// Full ASCII form of one character below 128: the shift characters are given for "$", "%", "/"
// and "+" (Code 39 writes them as themselves, Code 93 uses its own shift characters).
std::string fullAscii(unsigned char c, char dollar, char percent, char slash, char plus) {
  auto pair = [](char shift, int letter) { return std::string{shift, char(letter)}; };
  if (c == 0) return pair(percent, 'U');
  // Codes 1 to 26 become the dollar shift followed by a letter, e.g. code 3 gives the dollar shift
  // then "C".
  if (c <= 26) return pair(dollar, 'A' + c - 1);
  if (c <= 31) return pair(percent, 'A' + c - 27);
  if (c == ' ') return " ";
  if (c <= ',') return pair(slash, 'A' + c - '!');
  if (c == '-') return pair(slash, 'M');
  if (c == '.') return pair(slash, 'N');
  if (c == '/') return pair(slash, 'O');
  if (c <= '9') return std::string(1, char(c));
  if (c == ':') return pair(slash, 'Z');
  if (c <= '?') return pair(percent, 'F' + c - ';');
  if (c == '@') return pair(percent, 'V');
  if (c <= 'Z') return std::string(1, char(c));
  if (c <= '_') return pair(percent, 'K' + c - '[');
  if (c == '`') return pair(percent, 'W');
  // Lower-case letters become the plus shift followed by the upper-case letter, e.g. "a" gives
  // "+A" in Code 39 Extended and "}A" in Code 93 Extended.
  if (c <= 'z') return pair(plus, c - 'a' + 'A');
  return pair(percent, 'P' + c - '{');  // { | } ~ DEL
}

// Characters from 128 up have no Full ASCII form and are left out.
std::string fullAsciiText(const std::string& text, char dollar, char percent, char slash,
                          char plus) {
  std::string out;
  for (unsigned char c : text)
    if (c < 128) out += fullAscii(c, dollar, percent, slash, plus);
  return out;
}

std::string interleaved25(const std::string& digits) {
  // An odd count gets a leading zero, as the symbology's standard does: no digit is dropped.
  std::string d = digits.size() % 2 ? "0" + digits : digits;
  std::string out = "5050";
  // Each pair of digits is interleaved: the first digit's pattern gives the five bars and the
  // second's the five spaces; e.g. "123" padded to "0123" gives the pairs 01 and 23.
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
    const char* bars = kTwoOfFive[d[i] - '0'];
    const char* spaces = kTwoOfFive[d[i + 1] - '0'];
    for (int k = 0; k < 5; ++k) {
      out += bars[k] == 'W' ? '6' : '5';
      out += spaces[k] == 'W' ? '1' : '0';
    }
  }
  // The stop is a wide bar, a narrow space and a narrow bar, after the narrow bar-space-bar-space
  // start.
  return out + "605";
}

std::string industrial25(const std::string& digits) {
  std::string out = "606050";
  for (char c : digits)
    for (int k = 0; k < 5; ++k) out += kTwoOfFive[c - '0'][k] == 'W' ? "60" : "50";
  return out + "605060";
}

std::string matrix25(const std::string& digits) {
  std::string out = "705050";
  for (char c : digits) {
    const char* p = kTwoOfFive[c - '0'];
    for (int k = 0; k < 5; ++k) {
      bool wide = p[k] == 'W';
      // Elements alternate bar, space, bar, space, bar, and the narrow space added after each
      // digit separates it from the next.
      out += k % 2 == 0 ? (wide ? '6' : '5') : (wide ? '1' : '0');
    }
    out += '0';
  }
  return out + "70505";
}

std::string code39(const std::string& text) {
  std::string out;
  appendWideNarrow(out, code39Elements('*'));
  // Each character, the start and stop asterisks included, is followed by a narrow gap space; none
  // follows the stop.
  out += '0';
  for (char c : text) {
    // "*" is the start/stop character, not data.
    const char* e = c == '*' ? nullptr : code39Elements(c);
    // A character missing from the table, such as a lower-case letter, is skipped rather than
    // refused.
    if (!e) continue;
    appendWideNarrow(out, e);
    out += '0';
  }
  appendWideNarrow(out, code39Elements('*'));
  return out;
}

std::string code128(int start, const std::vector<int>& values) {
  std::string out;
  appendWidths(out, kCode128[start]);
  // The check value is the start value plus each value times its 1-based position, modulo 103;
  // e.g. start 105 with values 12 and 34 gives 105 + 12 + 68 = 185, and 185 % 103 = 82.
  long sum = start;
  for (std::size_t i = 0; i < values.size(); ++i) {
    appendWidths(out, kCode128[values[i]]);
    sum += long(values[i]) * long(i + 1);
  }
  appendWidths(out, kCode128[sum % 103]);
  appendWidths(out, kCode128[kCode128Stop]);
  return out;
}

std::string code128AB(const std::string& text, bool setB) {
  const unsigned char last = setB ? '~' : '_';
  std::vector<int> values;
  // A character outside the set's range becomes value 0, the value a blank gets; set A runs from
  // blank to underscore, set B from blank to tilde.
  for (unsigned char c : text) values.push_back(c >= ' ' && c <= last ? c - ' ' : 0);
  return code128(setB ? kCode128StartB : kCode128StartA, values);
}

std::string code128C(const std::string& digits) {
  // Set C holds digit pairs only; an odd last digit cannot be coded without changing the value.
  if (digits.size() % 2) throw BarcodeError("Code128C: nieparzysta liczba cyfr <" + digits + ">");
  std::vector<int> values;
  // Each digit pair is one value from 0 to 99, e.g. "1234" gives 12 and 34.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    values.push_back((digits[i] - '0') * 10 + (digits[i + 1] - '0'));
  return code128(kCode128StartC, values);
}

// The value is the index in kCode93Chars, so the four shift characters take 43 to 46; any other
// character gives -1.
int code93Value(char c) {
  for (int i = 0; i < 47; ++i)
    if (kCode93Chars[i] == c) return i;
  return -1;
}

std::string code93(const std::string& text) {
  std::vector<int> values;
  for (char c : text) {
    int v = c == '\0' ? -1 : code93Value(c);
    if (v < 0) throw BarcodeError("TBarcode:Code93 bad Data <" + text + ">");
    values.push_back(v);
  }
  // Weights run from 1 at the rightmost value upward and restart at 1 after maxWeight. The second
  // check is taken over the values with the first check appended: values 1 and 2 give 2·1 + 1·2 =
  // 4, then over 1, 2, 4 the sum is 4·1 + 2·2 + 1·3 = 11.
  auto check = [](const std::vector<int>& v, int maxWeight) {
    long sum = 0;
    int weight = 1;
    for (auto it = v.rbegin(); it != v.rend(); ++it) {
      sum += long(*it) * weight;
      weight = weight == maxWeight ? 1 : weight + 1;
    }
    return int(sum % 47);
  };
  values.push_back(check(values, 20));
  values.push_back(check(values, 15));
  std::string out;
  // The stop has one element more than the start, a final bar, since widths alternate from a bar.
  appendWidths(out, "111141");
  for (int v : values) appendWidths(out, kCode93[v]);
  appendWidths(out, "1111411");
  return out;
}

// The modulo-10 check digit of MSI: the odd-position digits (from the right), read as one number,
// are doubled and the product's digits added to the even-position digits.
int msiCheckDigit(const std::string& digits) {
  std::string odd;
  int sum = 0;
  const int n = int(digits.size());
  // E.g. "1234": the odd positions from the right give "24" and the rest add to 1 + 3 = 4; 24
  // doubled is 48, its digits bring the sum to 16, and the check is 10 - 6 = 4.
  for (int i = 0; i < n; ++i) {
    int fromRight = n - i;
    if (fromRight % 2) odd += digits[i];
    else sum += digits[i] - '0';
  }
  // Doubling digit by digit keeps any length exact.
  std::string doubled;
  int carry = 0;
  // The doubled number is built lowest digit first; only its digit sum is used, so the order does
  // not matter.
  for (auto it = odd.rbegin(); it != odd.rend(); ++it) {
    int d = (*it - '0') * 2 + carry;
    doubled += char('0' + d % 10);
    carry = d / 10;
  }
  if (carry) doubled += char('0' + carry);
  for (char c : doubled) sum += c - '0';
  // A sum that is already a multiple of 10 gives 0, not 10, so the result stays one digit.
  return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

std::string msi(const std::string& digits) {
  std::string out = "60";
  auto digit = [&out](int d) {
    // Each digit is four bits, highest first: a 1 is a wide bar then a narrow space, a 0 a narrow
    // bar then a wide space; e.g. 5 (0101) gives "51605160".
    for (int bit = 3; bit >= 0; --bit) out += (d >> bit) & 1 ? "60" : "51";
  };
  for (char c : digits) digit(c - '0');
  // The check digit is coded like the data digits and comes just before the stop.
  digit(msiCheckDigit(digits));
  return out + "515";
}

std::string postNet(const std::string& digits) {
  std::string out = "51";
  for (char c : digits)
    for (int k = 0; k < 5; ++k) out += kPostNet[c - '0'][k] == '1' ? "51" : "A1";
  return out + "5";
}

std::string codabar(const std::string& text) {
  std::string out;
  // The text is framed by A as start and B as stop, and each character is followed by a narrow gap
  // space.
  appendWideNarrow(out, codabarElements('A'));
  out += '0';
  for (char c : text) {
    const char* e = c == '\0' ? nullptr : codabarElements(c);
    // Leaving a character out would print another value than the one asked for.
    if (!e) throw BarcodeError("Codabar: niedozwolony znak <" + text + ">");
    appendWideNarrow(out, e);
    out += '0';
  }
  appendWideNarrow(out, codabarElements('B'));
  return out;
}

void appendEanDigit(std::string& out, char digit, char set) {
  // Set O writes the table widths space first, E writes them reversed and space first, and R
  // writes them unchanged and bar first; e.g. widths "1234" reversed give "4321".
  std::string w = kEanOdd[digit - '0'];
  if (set == 'R') return appendWidths(out, w, true);
  if (set == 'E') w = std::string(w.rbegin(), w.rend());
  appendWidths(out, w, false);
}

std::string ean8(const std::string& digits) {
  if (digits.size() != 8) throw BarcodeError("Invalid Text len (EAN8)");
  // Bar-space-bar guards open and close the symbol, and a space-bar-space-bar-space centre guard
  // splits the halves.
  std::string out = "505";
  for (int i = 0; i < 4; ++i) appendEanDigit(out, digits[i], 'O');
  out += "05050";
  for (int i = 4; i < 8; ++i) appendEanDigit(out, digits[i], 'R');
  return out + "505";
}

std::string ean13(const std::string& digits) {
  if (digits.size() != 13) throw BarcodeError("Invalid Text len (EAN13)");
  // The first digit gets no bars of its own; it only selects the O/E sets of digits 2 to 7.
  const char* parity = kEan13Parity[digits[0] - '0'];
  std::string out = "505";
  for (int i = 1; i < 7; ++i) appendEanDigit(out, digits[i], parity[i - 1]);
  out += "05050";
  for (int i = 7; i < 13; ++i) appendEanDigit(out, digits[i], 'R');
  return out + "505";
}

}  // namespace

int PatternElementWidth(char element, const std::array<int, 4>& w) {
  // Spaces, full bars and short bars share the four classes; any other character, "4" or "9"
  // included, has width 0.
  if (element >= '0' && element <= '3') return w[element - '0'];
  if (element >= '5' && element <= '8') return w[element - '5'];
  if (element >= 'A' && element <= 'D') return w[element - 'A'];
  return 0;
}

bool PatternElementIsBar(char element) {
  return (element >= '5' && element <= '8') || (element >= 'A' && element <= 'D');
}

std::string PatternModules(const std::string& pattern, const std::array<int, 4>& w) {
  std::string out;
  // E.g. "61" under widths 1, 2, 3, 4 gives "11" then "00", so "1100".
  for (char c : pattern) out.append(std::size_t(std::max(0, PatternElementWidth(c, w))),
                                    PatternElementIsBar(c) ? '1' : '0');
  return out;
}

void TBarcode::SetModul(int modul) {
  if (modul >= 1 && modul <= 49) modul_ = modul;
}

std::array<int, 4> TBarcode::ModuleWidths() const {
  double r = ratio_;
  // Ratio is clamped to 2.25–3 for matrix 2 of 5 and to 2–3 for the other wide/narrow types; the
  // types built from width digits take it as given.
  switch (typ_) {
    case bcCode_2_5_matrix:
      r = r < 2.25 ? 2.25 : r > 3.0 ? 3.0 : r;
      break;
    case bcCode128A:
    case bcCode128B:
    case bcCode128C:
    case bcCode93:
    case bcCode93Extended:
    case bcCodeMSI:
    case bcCodePostNet:
      break;
    default:
      r = r < 2.0 ? 2.0 : r > 3.0 ? 3.0 : r;
  }
  const int w1 = int(platform::roundHalfEven(modul_ * r));
  // E.g. Modul 2 and Ratio 2.5 give w1 = 5 and the classes 2, 5, 7, 10; Modul 1 and Ratio 2 give
  // 1, 2, 3, 4.
  return {modul_, w1, (3 * w1) / 2, 2 * w1};
}

std::string TBarcode::MakePattern() const {
  // Checked first because TBCdata and the encoders are indexed by type.
  if (typ_ < 0 || typ_ >= kBarcodeTypeCount) throw BarcodeError("Barcode type unknown");
  std::string text = text_;
  if (TBCdata[typ_].digitsOnly) {
    // Only this copy is trimmed; text_ keeps its blanks.
    text = session::TrimBlanks(text);
    for (char c : text)
      if (c < '0' || c > '9') throw BarcodeError("Barcode must be numeric");
  }
  switch (typ_) {
    case bcCode_2_5_interleaved: return interleaved25(text);
    case bcCode_2_5_industrial: return industrial25(text);
    case bcCode_2_5_matrix: return matrix25(text);
    case bcCode39: return code39(text);
    case bcCode39Extended: return code39(fullAsciiText(text, '$', '%', '/', '+'));
    case bcCode128A: return code128AB(text, false);
    case bcCode128B: return code128AB(text, true);
    case bcCode128C: return code128C(text);
    case bcCode93: return code93(text);
    case bcCode93Extended: return code93(fullAsciiText(text, '[', ']', '{', '}'));
    case bcCodeMSI: return msi(text);
    case bcCodePostNet: return postNet(text);
    case bcCodeCodabar: return codabar(text);
    case bcCodeEAN8: return ean8(text);
    case bcCodeEAN13: return ean13(text);
  }
  return {};
}

namespace {
long naturalWidth(const std::string& pattern, const std::array<int, 4>& w) {
  long sum = 0;
  for (char c : pattern) sum += PatternElementWidth(c, w);
  return sum;
}
}  // namespace

int TBarcode::Width() const {
  // E.g. a natural width of 95 with stretch 2.0 gives 190.
  return int(platform::roundHalfEven(double(naturalWidth(MakePattern(), ModuleWidths())) * stretch_));
}

void TBarcode::SetWidth(int w) {
  const long natural = naturalWidth(MakePattern(), ModuleWidths());
  // A natural width of 0, or one of at least w, resets the stretch to 1; e.g. natural 95 and w 190
  // give 2.0.
  stretch_ = natural > 0 && natural < w ? double(w) / double(natural) : 1.0;
}

void TBarcode::DrawBarcode(QPainter& canvas) const {
  const std::string pattern = MakePattern();  // throws before anything is painted
  const std::array<int, 4> w = ModuleWidths();
  canvas.save();
  QPen pen(Qt::black);
  pen.setWidth(1);
  // Short bars start two fifths of the height above the bottom; e.g. height 50 gives shortTop =
  // top + 30, so they are 20 high.
  const int shortTop = top_ + height_ - (2 * height_) / 5;
  long x = 0;
  for (char c : pattern) {
    const int width = PatternElementWidth(c, w);
    const bool bar = PatternElementIsBar(c);
    // Spaces are filled white as well, so the symbol covers whatever lay beneath it.
    const QColor colour = bar ? Qt::black : Qt::white;
    pen.setColor(colour);
    canvas.setPen(pen);
    canvas.setBrush(colour);
    // Both edges are scaled from the running unscaled position, so rounding never accumulates:
    // with stretch 1.5, two elements of width 1 span 0 to 2 and 2 to 3.
    const int x1 = left_ + int(platform::roundHalfEven(double(x) * stretch_));
    const int x2 = left_ + int(platform::roundHalfEven(double(x + width) * stretch_));
    const int y1 = c >= 'A' && c <= 'D' ? shortTop : top_;
    const int y2 = top_ + height_;
    // The rectangle covers columns x1 to x2 - 1 and rows y1 to y2 - 1.
    if (x2 > x1 && y2 > y1) canvas.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), colour);
    x += width;
  }
  canvas.restore();
}

}  // namespace printer
