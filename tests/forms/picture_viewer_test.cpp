/*
 * Tests the picture geometry helpers, the JPEG decoder and the modal picture viewer. The geometry
 * test checks the rounded sizes from fitPicture and zoomPicture and the scroll positions from
 * scrollAfterZoom. The decode test uses JPEGs written by Qt, a CMYK fixture, and a file whose
 * header is patched to claim a huge size. The viewer tests open files through show_jpeg_file and
 * drive the window from a modal-shown hook, which runs before the call returns. Error boxes are
 * collected by a message box hook instead of being shown.
 */
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/test_support.h"
#include "forms/jpeg_image.h"
#include "forms/picture_viewer.h"
#include "platform/codepage.h"
#include "session/message_boxes.h"

using namespace forms;
using namespace platform::literals;

namespace {

// Collects the error boxes of one test instead of showing them.
struct Boxes {
  // Only Error-kind texts are kept; boxes of other kinds are answered but not recorded.
  std::vector<std::string> errors;
  // Answers every box with ID_OK, so the code under test goes on as if the user had confirmed it.
  session::ScopedMessageBoxHook hook{[this](session::MessageKind kind, const std::string& text) {
    if (kind == session::MessageKind::Error) errors.push_back(text);
    return session::ID_OK;
  }};
};

// Fills the picture with pure blue so later checks can test one channel. A failed save marks the
// test failed but still returns the path.
QString writeJpeg(const QTemporaryDir& dir, const QString& name, QSize size,
                  QImage::Format format = QImage::Format_RGB32) {
  QImage image(size, format);
  image.fill(QColor(0, 0, 255));
  const QString path = dir.filePath(name);
  EXPECT_TRUE(image.save(path, "JPG"));
  return path;
}

TEST(PictureGeometry, FitZoomAndScroll) {
  struct Fit {
    QSize picture, client, fitted;
  };
  // Worked case for the first row: 400x100 into 800x560 scales by min(800/400, 560/100) = 2, which
  // gives 800x200. The third row shows that a small picture is enlarged to the client area, since
  // 80x56 times 10 is exactly 800x560.
  const std::vector<Fit> fits = {
      {{400, 100}, {800, 560}, {800, 200}},  // wider than the client area: fills the width
      {{100, 400}, {800, 560}, {140, 560}},  // taller: fills the height
      {{80, 56}, {800, 560}, {800, 560}},
      {{3, 2}, {5, 5}, {5, 3}},              // 3.33 to the nearest integer
  };
  for (const Fit& f : fits) EXPECT_EQ(fitPicture(f.picture, f.client), f.fitted) << f.picture.width();

  const QSize fitted(800, 200);
  // Each zoom-in multiplies by 1.5: 800 becomes 1200 and then 1800, and 200 becomes 300 and then
  // 450. One zoom-out divides by 1.5 and gives 1200x300.
  const QSize twice = zoomPicture(zoomPicture(fitted, true), true);
  EXPECT_EQ(twice, QSize(1800, 450));  // 2.25 times
  EXPECT_EQ(zoomPicture(twice, false), QSize(1200, 300));
  EXPECT_EQ(zoomPicture(QSize(5, 7), true), QSize(8, 10));  // halves to even: 7.5 and 10.5

  EXPECT_EQ(scrollAfterZoom(100, 50, 300, true), 25);   // 100 * (50 * 1.5 / 300)
  EXPECT_EQ(scrollAfterZoom(100, 90, 200, false), 30);  // 100 * (90 / (200 * 1.5))
  // With a zero third argument the result is 0 rather than a division by zero.
  EXPECT_EQ(scrollAfterZoom(100, 90, 0, false), 0);
}

TEST(PictureDecode, ColourKindsAndRefusals) {
  QTemporaryDir dir;
  JpegResult r = DecodeJpegFile(writeJpeg(dir, "rgb.jpg", {30, 20}));
  // On failure the decoder's own message is printed with the test.
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.image.size(), QSize(30, 20));
  // JPEG is lossy, so the blue channel is checked against a bound rather than for exactly 255.
  EXPECT_GT(r.image.pixelColor(15, 10).blue(), 200);

  r = DecodeJpegFile(writeJpeg(dir, "grey.jpg", {9, 9}, QImage::Format_Grayscale8));
  ASSERT_TRUE(r.ok()) << r.error;
  const QColor grey = r.image.pixelColor(4, 4);
  EXPECT_EQ(grey.red(), grey.green());
  EXPECT_EQ(grey.green(), grey.blue());

  // A CMYK source must come out as red RGB after conversion; the bounds are loose because of lossy
  // compression.
  r = DecodeJpegFile(QString::fromStdString(zuva_test::fixture("cmyk_red.jpg")));
  ASSERT_TRUE(r.ok()) << r.error;
  const QColor red = r.image.pixelColor(4, 4);
  EXPECT_GT(red.red(), 200);
  EXPECT_LT(red.green(), 60);
  EXPECT_LT(red.blue(), 60);

  // A header that claims a picture past the size caps is refused before anything is allocated.
  QFile f(writeJpeg(dir, "huge.jpg", {16, 16}));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QByteArray bytes = f.readAll();
  f.close();
  // The SOF0 marker cannot sit at offset 0, where the start-of-image marker is, so a positive
  // index means it was found.
  const int sof = bytes.indexOf("\xFF\xC0");
  ASSERT_GT(sof, 0);
  // Height and width are big-endian at SOF0 + 5 and + 7. Setting the high byte to 0xFF turns 16
  // (0x0010) into 0xFF10 = 65296.
  bytes[sof + 5] = char(0xFF);  // height 0xFF10
  bytes[sof + 7] = char(0xFF);  // width 0xFF10
  const QString huge = dir.filePath("huge2.jpg");
  QFile out(huge);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(bytes);
  out.close();
  r = DecodeJpegFile(huge);
  EXPECT_FALSE(r.ok());
  // A refusal leaves a null image and an error naming both the claimed size and the file.
  EXPECT_TRUE(r.image.isNull());
  EXPECT_EQ(r.error, "Błąd obrazu JPEG: rozmiar 65296x65296 poza dopuszczalnym zakresem ("_cp +
                         platform::fromQt(huge) + ")");
}

TEST(PictureViewer, ShowsZoomsAndPrintsARealJpeg) {
  QTemporaryDir dir;
  const QString path = writeJpeg(dir, "okladka.jpg", {400, 100});
  const QString pdf = dir.filePath("wydruk.pdf");
  struct Seen {
    QString title;
    QSize fitted, client, zoomed2, zoomed1;
    bool printed = false;
  } seen;
  // Two left clicks zoom in twice and a right click zooms out once. The middle click must leave
  // the size alone, because zoomed1 is expected to equal one zoom-out from zoomed2.
  zuva_test::whenModalShown([&](QWidget* w) {
    auto& form = Tjpg_form::instance();
    EXPECT_EQ(w, &form);
    seen.title = form.windowTitle();
    seen.fitted = form.Image1->size();
    seen.client = form.ScrollBox->maximumViewportSize();
    form.Image1MouseDown(Qt::LeftButton, 10, 10);
    form.Image1MouseDown(Qt::LeftButton, 10, 10);
    seen.zoomed2 = form.Image1->size();
    form.Image1MouseDown(Qt::RightButton, 10, 10);
    form.Image1MouseDown(Qt::MiddleButton, 10, 10);
    seen.zoomed1 = form.Image1->size();
    // The printout goes to a PDF file, which is checked afterwards by its header.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    seen.printed = form.printTo(printer);
    // Closing the window ends the modal run so show_jpeg_file can return.
    form.reject();
  });
  Boxes boxes;
  // The call returns true even though the window was rejected; a shown picture counts as success.
  EXPECT_TRUE(show_jpeg_file(platform::fromQt(path)));
  EXPECT_TRUE(boxes.errors.empty());
  EXPECT_EQ(seen.title, "Plik " + path);
  EXPECT_EQ(seen.fitted, fitPicture({400, 100}, seen.client));
  EXPECT_GT(seen.client.width(), 300);  // the screen's work area, less the menu
  // The 400x100 picture is wider in proportion than the client area, so it fills the width.
  EXPECT_EQ(seen.fitted.width(), seen.client.width());
  EXPECT_EQ(seen.zoomed2, zoomPicture(zoomPicture(seen.fitted, true), true));
  EXPECT_EQ(seen.zoomed1, zoomPicture(seen.zoomed2, false));
  EXPECT_TRUE(seen.printed);
  QFile out(pdf);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_TRUE(out.read(5).startsWith("%PDF"));
}

TEST(PictureViewer, RefusesUnreadableFilesWithAnErrorBox) {
  QTemporaryDir dir;
  const QString corrupt = dir.filePath("zly.jpg");
  QFile f(corrupt);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // The file starts with JPEG markers followed by text, so the failure is expected to be a JPEG
  // decode error rather than a missing-file error.
  f.write("\xFF\xD8\xFF\xE0 to nie jest obraz");
  f.close();
  const std::string missing = platform::fromQt(dir.filePath("brak.jpg"));

  Boxes boxes;
  EXPECT_FALSE(show_jpeg_file(platform::fromQt(corrupt)));
  EXPECT_FALSE(show_jpeg_file(missing));
  // A refused file never shows the viewer.
  EXPECT_FALSE(Tjpg_form::instance().isVisible());
  ASSERT_EQ(boxes.errors.size(), 2u);
  // An rfind at position 0 tests only for the prefix.
  EXPECT_EQ(boxes.errors[0].rfind("Błąd obrazu JPEG: "_cp, 0), 0u) << boxes.errors[0];
  EXPECT_NE(boxes.errors[0].find(" (" + platform::fromQt(corrupt) + ")"), std::string::npos);
  EXPECT_EQ(boxes.errors[1], "Brak pliku "_cp + missing);

  // The program goes on: the next good picture shows.
  zuva_test::whenModalShown([](QWidget* w) { w->close(); });
  EXPECT_TRUE(show_jpeg_file(platform::fromQt(writeJpeg(dir, "dobry.jpg", {10, 10}))));
}

}  // namespace
