// The barcode encoder against zint, a barcode generator of its own (Debian's zint package): the
// modules of each symbol as zint dumps them. Symbologies whose widths the standard fixes are
// compared module for module; for the others the order of the elements and the rank of their
// widths are compared, as the encoder draws them with its own width classes.
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "printer/barcode.h"

using namespace printer;

namespace {

bool haveZint() { return !QStandardPaths::findExecutable("zint").isEmpty(); }

// zint's module rows for the data ("1" a dark module), or nothing when zint fails.
std::vector<std::string> zintRows(const std::string& symbology, const std::string& data,
                                  const QStringList& extra = {}) {
  QProcess p;
  QStringList args{"-b", QString::fromStdString(symbology), "--dump", "-d", QString::fromStdString(data)};
  p.start("zint", args + extra);
  EXPECT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0) << symbology << " " << data << ": " << p.readAllStandardError().toStdString();
  std::vector<std::string> rows;
  std::istringstream in(p.readAllStandardOutput().toStdString());
  for (std::string line; std::getline(in, line);) {
    std::string bits;
    for (char c : line) {
      if (!std::isxdigit((unsigned char)c)) continue;
      const int v = std::stoi(std::string(1, c), nullptr, 16);
      for (int b = 3; b >= 0; --b) bits += ((v >> b) & 1) ? '1' : '0';
    }
    // The dump fills its last hexadecimal digit with light modules.
    bits.erase(bits.find_last_of('1') + 1);
    if (!bits.empty()) rows.push_back(bits);
  }
  return rows;
}

std::string pattern(TBarcodeType type, const std::string& text) {
  TBarcode b;
  b.SetTyp(type);
  b.SetText(text);
  return b.MakePattern();
}

// The pattern as modules at module width 1 and ratio 2 (class widths 1, 2, 3, 4), up to its last
// bar; short bars are dark too.
std::string modules(const std::string& p) {
  std::string out;
  for (char c : p) {
    const bool space = c >= '0' && c <= '3';
    const int cls = space ? c - '0' : (c >= 'A' ? c - 'A' : c - '5');
    const int width = cls == 0 ? 1 : cls == 1 ? 2 : cls == 2 ? 3 : 4;
    out.append(std::size_t(width), space ? '0' : '1');
  }
  // A space after the last bar (an Industrial 2 of 5 stop) is quiet zone to zint.
  out.erase(out.find_last_of('1') + 1);
  return out;
}

// Elements in order: "B" or "S" and the rank of the element's width among all widths of the
// symbol (0 the narrowest).
std::string ranks(const std::string& bits) {
  std::vector<std::pair<char, int>> runs;
  for (std::size_t i = 0; i < bits.size();) {
    std::size_t j = i;
    while (j < bits.size() && bits[j] == bits[i]) ++j;
    runs.push_back({bits[i] == '1' ? 'B' : 'S', int(j - i)});
    i = j;
  }
  std::set<int> widths;
  for (const auto& r : runs) widths.insert(r.second);
  std::string out;
  for (const auto& r : runs)
    out += std::string(1, r.first) + char('0' + std::distance(widths.begin(), widths.find(r.second)));
  return out;
}

struct ExactRow {
  TBarcodeType type;
  std::string text;       // as the report gives it
  std::string symbology;  // zint's name
  std::string zintData;   // what zint is given for the same symbol
};

}  // namespace

TEST(BarcodeAgainstZint, FixedWidthSymbologiesModuleForModule) {
  if (!haveZint()) GTEST_SKIP() << "zint is not installed";
  const std::vector<ExactRow> rows = {
      {bcCode39, "KOT-12 $/+%.", "CODE39", "KOT-12 $/+%."},
      {bcCode39, "ABC", "CODE39", "ABC"},
      {bcCode128B, "Ab", "CODE128", "Ab"},
      {bcCode128B, "Kot w butach 1-2, {x}", "CODE128", "Kot w butach 1-2, {x}"},
      {bcCode128C, "123456", "CODE128", "123456"},
      {bcCode128C, "00998877", "CODE128", "00998877"},
      {bcCode93, "KOT-12 $/+%.", "CODE93", "KOT-12 $/+%."},
      {bcCode93, "TEST93", "CODE93", "TEST93"},
      {bcCodeCodabar, "123-$:/.+", "CODABAR", "A123-$:/.+B"},
      {bcCodeCodabar, "40156", "CODABAR", "A40156B"},
      // EAN texts carry their check digit; zint adds it to the digits before.
      {bcCodeEAN8, "96385074", "EANX", "9638507"},
      {bcCodeEAN13, "5901234123457", "EANX", "590123412345"},
      {bcCodeEAN13, "9788301000004", "EANX", "978830100000"},
  };
  for (const ExactRow& r : rows) {
    const std::vector<std::string> zint = zintRows(r.symbology, r.zintData);
    ASSERT_FALSE(zint.empty()) << r.text;
    EXPECT_EQ(modules(pattern(r.type, r.text)), zint.front()) << TBCdata[r.type].name << " " << r.text;
  }
}

TEST(BarcodeAgainstZint, OtherSymbologiesByElementOrderAndWidthRank) {
  if (!haveZint()) GTEST_SKIP() << "zint is not installed";
  struct Row {
    TBarcodeType type;
    std::string text, symbology, zintData;
    QStringList extra;
  };
  const std::vector<Row> rows = {
      {bcCode_2_5_interleaved, "12345678", "C25INTER", "12345678", {}},
      {bcCode_2_5_industrial, "1234567", "C25IND", "1234567", {}},
      {bcCode_2_5_matrix, "1234567", "C25STANDARD", "1234567", {}},
      // MSI with the modulo-10 check digit the encoder always adds.
      {bcCodeMSI, "1234567", "MSI_PLESSEY", "1234567", {"--vers=1"}},
      {bcCodeMSI, "80523", "MSI_PLESSEY", "80523", {"--vers=1"}},
      // Full ASCII forms agree where the encoder's shift pairs are the standard's.
      {bcCode39Extended, "Kot+w%butach!", "EXCODE39", "Kot+w%butach!", {}},
      {bcCode93Extended, "Kot w butach!", "CODE93", "Kot w butach!", {}},
  };
  for (const Row& r : rows) {
    const std::vector<std::string> zint = zintRows(r.symbology, r.zintData, r.extra);
    ASSERT_FALSE(zint.empty()) << r.text;
    EXPECT_EQ(ranks(modules(pattern(r.type, r.text))), ranks(zint.front()))
        << TBCdata[r.type].name << " " << r.text;
  }
}

// POSTNET: full and short bars in order; zint adds a check digit, the encoder does not.
TEST(BarcodeAgainstZint, PostNetBarsWithoutZintsCheckDigit) {
  if (!haveZint()) GTEST_SKIP() << "zint is not installed";
  for (const std::string digits : {"12345", "801234567"}) {
    const std::vector<std::string> zint = zintRows("POSTNET", digits);
    ASSERT_EQ(zint.size(), 2u);  // the tops of the full bars, then every bar
    std::string theirs;
    for (std::size_t i = 0; i < zint[1].size(); ++i)
      if (zint[1][i] == '1' && (i == 0 || zint[1][i - 1] == '0'))
        theirs += i < zint[0].size() && zint[0][i] == '1' ? 'F' : 's';
    ASSERT_EQ(theirs.size(), 2 + 5 * (digits.size() + 1));
    theirs.erase(1 + 5 * digits.size(), 5);  // zint's check digit, before the stop bar
    std::string ours;
    for (char c : pattern(bcCodePostNet, digits))
      if (c == '5') ours += 'F';
      else if (c == 'A') ours += 's';
    EXPECT_EQ(ours, theirs) << digits;
  }
}
