/*
 * Tests the picture-file helpers against a temporary folder that is built again for each test. The
 * folder holds a bitmap under mixed-case subfolders, a valid JPEG, a file with a JPEG start
 * followed by junk, and a text file named as a bitmap. ResolvePictureFile looks up a slash or
 * backslash name inside the folder without regard to case. LoadPictureFile decodes the file or
 * returns an error message. PictureCache keeps its results and reports failures through its
 * callback.
 */
#include "forms/markup_pictures.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "forms_test_util.h"

using namespace forms;

namespace {

void WriteBytes(const QString& path, const std::string& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes.data(), qint64(bytes.size()));
}

struct PictureFolderFixture : ::testing::Test {
  QTemporaryDir dir;
  std::string folder;
  void SetUp() override {
    // The trailing slash matters, because the expected cache message joins this string directly
    // with the file name.
    folder = dir.path().toStdString() + "/";
    QDir(dir.path()).mkpath("Obrazy/Male");
    QImage img(5, 4, QImage::Format_RGB32);
    img.fill(Qt::green);
    ASSERT_TRUE(img.save(dir.filePath("Obrazy/Male/Znak.BMP"), "BMP"));
    WriteBytes(dir.filePath("foto.jpg"), forms_test::MakeJpeg(7, 3));
    WriteBytes(dir.filePath("zepsute.jpg"), "\xFF\xD8\xFF" "garbage");
    WriteBytes(dir.filePath("tekst.bmp"), "plain text, no picture");
  }
};

TEST_F(PictureFolderFixture, NamesAreFoundWithoutRegardToCaseAndNeverOutsideTheFolder) {
  const QString expected = dir.filePath("Obrazy/Male/Znak.BMP");
  EXPECT_EQ(ResolvePictureFile(folder, "obrazy\\male\\znak.bmp"), expected);
  EXPECT_EQ(ResolvePictureFile(folder, "Obrazy/Male/Znak.BMP"), expected);
  EXPECT_EQ(ResolvePictureFile(folder, ".\\OBRAZY\\MALE\\ZNAK.BMP"), expected);
  // None of these may resolve to an existing file: absolute paths, a drive path, names that climb
  // out with "..", an empty name, a missing file, and a folder name.
  for (const char* bad : {"/etc/passwd", "\\etc\\passwd", "C:\\windows\\win.ini", "..\\x.bmp",
                          "obrazy\\..\\..\\x.bmp", "", "brak.bmp", "obrazy"}) {
    const QString p = ResolvePictureFile(folder, bad);
    EXPECT_TRUE(p.isEmpty() || !QFileInfo(p).isFile()) << bad;
  }
}

TEST_F(PictureFolderFixture, LoadsBitmapsAndJpegsAndNamesTheFailures) {
  PictureLoad l = LoadPictureFile(folder, "OBRAZY\\male\\znak.bmp", "shown");
  EXPECT_TRUE(l.error.empty()) << l.error;
  EXPECT_EQ(l.image.size(), QSize(5, 4));
  l = LoadPictureFile(folder, "FOTO.JPG", "shown");
  EXPECT_TRUE(l.error.empty()) << l.error;
  EXPECT_EQ(l.image.size(), QSize(7, 3));

  // The third argument is the name put into the message, not the name that is looked up.
  EXPECT_EQ(LoadPictureFile(folder, "brak.bmp", "X\\brak.bmp").error, "Brak pliku X\\brak.bmp");
  EXPECT_EQ(LoadPictureFile(folder, "..\\foto.jpg", "n").error, "Brak pliku n");
  l = LoadPictureFile(folder, "zepsute.jpg", "n");
  EXPECT_TRUE(l.image.isNull());
  EXPECT_EQ(l.error.rfind("B\xB3\xB9" "d obrazu JPEG: ", 0), 0u) << l.error;
  l = LoadPictureFile(folder, "tekst.bmp", "n");
  EXPECT_TRUE(l.image.isNull());
  EXPECT_FALSE(l.error.empty());
}

TEST_F(PictureFolderFixture, CacheLoadsOnceAndReportsAMissingFileOnce) {
  std::vector<std::string> messages;
  PictureCache cache([&](const std::string& m) { messages.push_back(m); });
  EXPECT_TRUE(cache.cached_picture(folder, "brak.bmp").isNull());
  EXPECT_TRUE(cache.cached_picture(folder, "brak.bmp").isNull());
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Brak pliku " + folder + "brak.bmp");

  EXPECT_EQ(cache.cached_picture(folder, "foto.jpg").size(), QSize(7, 3));
  QFile::remove(dir.filePath("foto.jpg"));
  // After the file is deleted, the cache still answers from memory, and no new message appears.
  EXPECT_EQ(cache.cached_picture(folder, "foto.jpg").size(), QSize(7, 3));  // kept for the run
  EXPECT_EQ(messages.size(), 1u);
}

}  // namespace
