/*
 * Runs the barcode command-line tool in-process, with its arguments as strings and its output and
 * error streams captured. The tests check that a run prints the pattern and the module line, and
 * that encoder refusals exit with 1 and the encoder's message while bad arguments exit with 2 and
 * a usage text. They also check that a PNG has whole pixels per module between quiet zones, and
 * that drawn symbols read back through zbarimg when it is installed.
 */
#include "printer/barcode_tool.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sstream>

#include "printer/barcode.h"

using namespace printer;

namespace {

struct ToolRun {
  int code;
  std::string out, err;
};

// Returns the exit code together with everything the tool wrote to each stream.
ToolRun run(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  int code = RunBarcodeTool(args, out, err);
  return {code, out.str(), err.str()};
}

// The 95 modules of EAN-13 5901234123457, used both for the printed line and for the PNG row.
const std::string kEan13Modules =
    "10100010110100111011001100100110111101001110101010110011011011001000010101110010011101000100"
    "101";

TEST(BarcodeTool, PrintsPatternAndModules) {
  ToolRun r = run({"15", "5901234123457"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.err, "");
  TBarcode b;
  b.SetText("5901234123457");
  EXPECT_EQ(r.out, b.MakePattern() + "\n" + kEan13Modules + "\n");

  // Trailing spaces of a pattern stay in the module line: no quiet zone is added or cut.
  r = run({"2", "1"});
  // Mode 2 is Industrial 2 of 5: "606050" becomes 11, 0, 11, 0, 1, 0 = "11011010", and the
  // pattern's last "0" stays as one light module.
  EXPECT_EQ(r.out, "606050" "6050505060" "605060\n"
                   "11011010" "110101010110" "11010110\n");
}

TEST(BarcodeTool, RefusesWithoutBars) {
  QTemporaryDir dir;
  const std::string png = dir.filePath("x.png").toStdString();
  struct Row {
    std::vector<std::string> args;
    int code;
    std::string err;
  };
  // Exit 1 for texts the symbology refuses; exit 2 for modes 0, 16 or "x", a missing value,
  // "--png" without a path, and an unknown option.
  for (const Row& row : std::vector<Row>{
           {{"15", "123", "--png", png}, 1, "Invalid Text len (EAN13)\n"},
           {{"8", "12345", "--png", png}, 1, "Code128C: nieparzysta liczba cyfr <12345>\n"},
           {{"9", "Ab"}, 1, "TBarcode:Code93 bad Data <Ab>\n"},
           // The value is UTF-8 on the command line and in the message.
           {{"13", "ą1"}, 1, "Codabar: niedozwolony znak <ą1>\n"},
           {{"0", "1"}, 2, ""},
           {{"16", "1"}, 2, ""},
           {{"x", "1"}, 2, ""},
           {{"1"}, 2, ""},
           {{"1", "1", "--png"}, 2, ""},
           {{"1", "1", "--svg", png}, 2, ""},
       }) {
    ToolRun r = run(row.args);
    EXPECT_EQ(r.code, row.code) << row.args[0];
    EXPECT_EQ(r.out, "") << row.args[0];
    if (row.code == 1) EXPECT_EQ(r.err, row.err);
    else EXPECT_NE(r.err.find("zbarcode"), std::string::npos);
    // No failed run may leave a PNG behind, even when "--png" was given before the text was
    // refused.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
  }
}

TEST(BarcodeTool, PngHasWholePixelsPerModule) {
  QTemporaryDir dir;
  const QString png = dir.filePath("ean.png");
  ASSERT_EQ(run({"15", "5901234123457", "--png", png.toStdString()}).code, 0);
  QImage img(png);
  ASSERT_FALSE(img.isNull());
  // The width is k pixels for each of the 95 modules plus a quiet zone on both sides; one row at
  // mid-height is compared.
  const int k = kToolPixelsPerModule, quiet = kToolQuietModules * k;
  EXPECT_EQ(img.width(), 95 * k + 2 * quiet);
  std::string row;
  for (int x = 0; x < img.width(); ++x) row += qGray(img.pixel(x, img.height() / 2)) < 128 ? '1' : '0';
  std::string expected(quiet, '0');
  for (char m : kEan13Modules) expected += std::string(k, m);
  expected += std::string(quiet, '0');
  EXPECT_EQ(row, expected);

  // An unwritable file is an error, not a silent success.
  EXPECT_EQ(run({"15", "5901234123457", "--png", dir.filePath("no/such/dir.png").toStdString()}).code, 1);
}

// A scanner's view: every symbology the zbar decoder reads is drawn and read back.
TEST(BarcodeTool, DrawnSymbolsDecode) {
  // Without zbarimg on the path the test is skipped.
  const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
  if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
  QTemporaryDir dir;
  struct Row {
    std::string mode, value, decoded;
  };
  for (const Row& r : std::vector<Row>{
           {"1", "12345", "I2/5:012345"},
           {"1", "1234567890", "I2/5:1234567890"},
           {"4", "CODE-39 TEST", "CODE-39:CODE-39 TEST"},
           {"5", "Ab!", "CODE-39:A+B/A"},  // Full ASCII pairs, as the decoder reports them raw
           {"6", "ABC,123", "CODE-128:ABC,123"},
           {"7", "Ab-cd ~", "CODE-128:Ab-cd ~"},
           {"8", "123456", "CODE-128:123456"},
           {"9", "CODE93 TEST", "CODE-93:CODE93 TEST"},
           {"10", "Code93 ext+!", "CODE-93:Code93 ext+!"},
           {"13", "123-456$7", "Codabar:A123-456$7B"},
           {"14", "96385074", "EAN-8:96385074"},
           {"15", "5901234123457", "EAN-13:5901234123457"},
       }) {
    const QString png = dir.filePath(QString::fromStdString("m" + r.mode + ".png"));
    ASSERT_EQ(run({r.mode, r.value, "--png", png.toStdString()}).code, 0) << r.value;
    QProcess p;
    // The options quiet zbarimg's extra output, enable Codabar and let Interleaved 2 of 5 values
    // of two digits decode. Mode 1 "12345" reads back as "012345" because the tool zero-prefixes
    // an odd digit count, and Codabar reads back with its A and B start and stop.
    p.start(zbarimg, {"-q", "-Si25.min-length=2", "-Scodabar.enable=1", png});
    ASSERT_TRUE(p.waitForFinished(30000)) << r.value;
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed().toStdString(), r.decoded)
        << "MODE=" << r.mode;
  }
}

}  // namespace
