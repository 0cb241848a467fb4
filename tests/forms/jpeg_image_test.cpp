/*
 * Checks that DecodeJpeg and DecodeJpegFile turn a generated JPEG into an image of the right size
 * and colour, and that missing files and empty, cut-off, oversized or malformed input come back as
 * a failed result with a null image and an error text rather than a crash.
 */
#include "forms/jpeg_image.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QFile>

#include "forms_test_util.h"

using namespace forms;

namespace {

TEST(JpegImage, DecodesFromMemoryAndFile) {
  // JPEG is lossy, so the blue centre pixel (16, 8) is checked against loose bounds instead of an
  // exact value.
  const std::string jpeg = forms_test::MakeJpeg(33, 17, qRgb(0, 0, 255));
  JpegResult r = DecodeJpeg(jpeg);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.image.size(), QSize(33, 17));
  EXPECT_GT(qBlue(r.image.pixel(16, 8)), 200);
  EXPECT_LT(qRed(r.image.pixel(16, 8)), 50);

  QTemporaryDir dir;
  const QString path = dir.filePath("p.jpg");
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(jpeg.data(), qint64(jpeg.size()));
  f.close();
  // The same bytes written to a temporary file must decode to the same size, so the memory and
  // file paths agree.
  r = DecodeJpegFile(path);
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.image.size(), QSize(33, 17));

  // A path that was never created fails; rfind(prefix, 0) == 0 checks that the error text starts
  // with the missing-file prefix.
  r = DecodeJpegFile(dir.filePath("brak.jpg"));
  EXPECT_FALSE(r.ok());
  EXPECT_EQ(r.error.rfind("Brak pliku ", 0), 0u);
}

TEST(JpegImage, BadPicturesAreErrorsNotTheEndOfTheProgram) {
  const std::string jpeg = forms_test::MakeJpeg(16, 16);
  // A frame header claiming 60000 x 60000 pixels is refused before anything is allocated.
  std::string huge = jpeg;
  // Following the JPEG frame header layout, the two bytes at offsets 5 and 6 after this marker
  // hold the height and those at 7 and 8 hold the width, big-endian.
  const std::size_t sof = huge.find("\xFF\xC0");
  ASSERT_NE(sof, std::string::npos);
  huge[sof + 5] = char(0xEA);
  huge[sof + 6] = char(0x60);
  huge[sof + 7] = char(0xEA);
  huge[sof + 8] = char(0x60);

  // The cases are empty input, text that is not a JPEG, only the start marker, the first third of
  // a real stream, the oversized frame, and a header segment that ends right after its length
  // field.
  const std::vector<std::string> bad = {
      "", "not a picture at all", jpeg.substr(0, 2), jpeg.substr(0, jpeg.size() / 3), huge,
      std::string("\xFF\xD8\xFF\xE0\x00\x02", 6)};
  for (const std::string& b : bad) {
    const JpegResult r = DecodeJpeg(b);
    // A cut-off stream may still decode, so that case is only checked when it fails.
    if (b == jpeg.substr(0, jpeg.size() / 3) && r.ok()) continue;  // libjpeg pads a cut-off scan
    EXPECT_FALSE(r.ok()) << b.size();
    EXPECT_TRUE(r.image.isNull());
    // Every failure must start with the same decode-error prefix, whatever went wrong.
    EXPECT_EQ(r.error.rfind("B\xB3\xB9" "d obrazu JPEG: ", 0), 0u) << r.error;
  }
}

}  // namespace
