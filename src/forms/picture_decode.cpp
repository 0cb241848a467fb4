#include "forms/picture_decode.h"

#include <QFile>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "platform/codepage.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

using namespace platform::literals;

namespace forms {
namespace {

constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;
constexpr JDIMENSION kMaxSide = 30000;
constexpr quint64 kMaxPixels = 80ull * 1000 * 1000;

// libjpeg's default error handler ends the program; this one jumps back to the decoder with the
// library's message.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void errorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void silent(j_common_ptr) {}  // warnings (a truncated file, say) are not shown

// Everything the decoding touches lives here, outside the frame that setjmp returns into, and the
// decompressor is destroyed on every way out.
struct Decoder {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  bool created = false;
  QImage image;
  std::vector<JSAMPLE> cmykRow;
  ~Decoder() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

// Returns 1 on success, 0 after a library error (message in d.err), -1 when the picture is too large.
int decode(Decoder& d, const std::vector<unsigned char>& bytes) {
  d.cinfo.err = jpeg_std_error(&d.err.pub);
  d.err.pub.error_exit = errorExit;
  d.err.pub.output_message = silent;
  if (setjmp(d.err.jump)) return 0;
  jpeg_create_decompress(&d.cinfo);
  d.created = true;
  jpeg_mem_src(&d.cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d.cinfo, TRUE);

  const J_COLOR_SPACE in = d.cinfo.jpeg_color_space;
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  d.cinfo.out_color_space = cmyk ? JCS_CMYK : in == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB;
  const JDIMENSION w = d.cinfo.image_width, h = d.cinfo.image_height;
  if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || quint64(w) * h > kMaxPixels) return -1;
  jpeg_start_decompress(&d.cinfo);

  const QImage::Format format =
      d.cinfo.out_color_space == JCS_GRAYSCALE ? QImage::Format_Grayscale8 : QImage::Format_RGB888;
  d.image = QImage(int(w), int(h), format);
  if (d.image.isNull()) return -1;
  if (cmyk) d.cmykRow.resize(std::size_t(w) * 4);
  JSAMPLE* cmykRow = d.cmykRow.data();
  while (d.cinfo.output_scanline < d.cinfo.output_height) {
    uchar* line = d.image.scanLine(int(d.cinfo.output_scanline));
    JSAMPROW row = cmyk ? cmykRow : line;
    jpeg_read_scanlines(&d.cinfo, &row, 1);
    if (!cmyk) continue;
    // Adobe writes CMYK inverted; without its marker the channels are taken as stored.
    const bool inverted = d.cinfo.saw_Adobe_marker;
    for (JDIMENSION x = 0; x < w; ++x) {
      int c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2], k = cmykRow[4 * x + 3];
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      line[3 * x] = uchar(c * k / 255);
      line[3 * x + 1] = uchar(m * k / 255);
      line[3 * x + 2] = uchar(y * k / 255);
    }
  }
  jpeg_finish_decompress(&d.cinfo);
  return 1;
}

}  // namespace

bool decodeJpegFile(const QString& path, QImage& image, std::string& error) {
  const std::string name = platform::fromQt(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    error = "Nie można otworzyć pliku "_cp + name;
    return false;
  }
  if (file.size() > kMaxFileBytes) {
    error = "Obraz w pliku "_cp + name + " jest zbyt duży"_cp;
    return false;
  }
  const QByteArray raw = file.readAll();
  if (raw.size() != file.size()) {
    error = "Nie można odczytać pliku "_cp + name;
    return false;
  }
  std::vector<unsigned char> bytes(raw.begin(), raw.end());
  if (bytes.empty()) {
    error = "Błędny plik JPG "_cp + name;
    return false;
  }
  Decoder d;
  const int result = decode(d, bytes);
  if (result < 0) {
    error = "Obraz w pliku "_cp + name + " jest zbyt duży"_cp;
    return false;
  }
  if (result == 0) {
    error = "Błędny plik JPG "_cp + name + " (" + d.err.message + ")";
    return false;
  }
  image = std::move(d.image);
  return true;
}

}  // namespace forms
