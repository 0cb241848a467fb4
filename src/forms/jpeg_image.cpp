/*
 * Decodes a JPEG, held in memory or read from a file, into an RGB32 QImage, and turns every
 * libjpeg failure into an error text for the user. DecodeJpeg rejects empty or oversized input,
 * then builds a heap DecodeState whose error manager makes libjpeg's fatal errors long-jump back
 * into Decode. Decode reads the header, chooses grey, RGB or CMYK output, checks the size limits
 * before allocating, and converts each scanline into pixels. The DecodeState destructor frees the
 * decompressor whether Decode returned normally or through the jump. DecodeJpegFile adds a
 * file-size check before reading and the path to each decode error.
 */
#include "forms/jpeg_image.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

#include "platform/codepage.h"

using namespace platform::literals;

namespace forms {
namespace {

// libjpeg reports fatal errors through error_exit; ours jumps back to the decoder's frame instead
// of ending the process. Every object that must outlive the jump lives behind DecodeState.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// cinfo->err points at pub, the first member of ErrorManager, so the cast recovers the whole
// struct. The message is formatted into its buffer before the jump, so Decode can still report it.
void ErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated stream, for one) are not shown: what was decoded is kept.
void OutputMessage(j_common_ptr) {}

struct DecodeState {
  jpeg_decompress_struct cinfo{};
  ErrorManager err{};
  // Set only once jpeg_create_decompress has run, so the destructor never destroys a decompressor
  // that was not created.
  bool created = false;
  QImage image;
  std::vector<JSAMPLE> row;
  std::string error;
  ~DecodeState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

std::string Failure(const std::string& detail) {
  return "Błąd obrazu JPEG: "_cp + detail;
}

// Runs libjpeg over the bytes into st->image. Returns false with st->error set on failure. Holds
// no objects with destructors of its own, so a long jump out of libjpeg skips nothing.
bool Decode(DecodeState* st, const unsigned char* data, std::size_t size) {
  // setjmp returns nonzero when ErrorExit jumps back here; the partly filled image is dropped and
  // the text from ErrorExit becomes the error.
  if (setjmp(st->err.jump)) {
    st->error = Failure(st->err.message);
    st->image = QImage();
    return false;
  }
  jpeg_create_decompress(&st->cinfo);
  st->created = true;
  // The size fits unsigned long because DecodeJpeg has already capped it at kMaxJpegBytes.
  jpeg_mem_src(&st->cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  jpeg_read_header(&st->cinfo, TRUE);

  const J_COLOR_SPACE in = st->cinfo.jpeg_color_space;
  // YCCK is asked for as CMYK and grey stays grey; everything else comes out as RGB. So
  // output_components is 1, 3 or 4, the three cases the pixel loop handles.
  const bool cmyk = in == JCS_CMYK || in == JCS_YCCK;
  st->cinfo.out_color_space = cmyk ? JCS_CMYK : (in == JCS_GRAYSCALE ? JCS_GRAYSCALE : JCS_RGB);
  jpeg_calc_output_dimensions(&st->cinfo);
  const unsigned w = st->cinfo.output_width, h = st->cinfo.output_height;
  // Checked after the output size is known but before start_decompress and any allocation. A 16384
  // x 16384 picture passes the side limit yet fails the pixel limit (268,435,456 > 67,108,864).
  // The product is taken in 64 bits, so it cannot overflow.
  if (w == 0 || h == 0 || w > kMaxJpegSide || h > kMaxJpegSide ||
      static_cast<unsigned long long>(w) * h > kMaxJpegPixels) {
    st->error = Failure("rozmiar " + std::to_string(w) + "x" + std::to_string(h) +
                        " poza dopuszczalnym zakresem"_cp);
    return false;
  }
  jpeg_start_decompress(&st->cinfo);
  const int comps = st->cinfo.output_components;
  st->image = QImage(int(w), int(h), QImage::Format_RGB32);
  if (st->image.isNull()) {
    st->error = Failure("brak pamięci na obraz"_cp);
    return false;
  }
  // One scanline of samples: w pixels times 1, 3 or 4 components.
  st->row.assign(std::size_t(w) * std::size_t(comps), 0);
  JSAMPROW rowPtr = st->row.data();
  while (st->cinfo.output_scanline < h) {
    const unsigned y = st->cinfo.output_scanline;
    // A read that yields no line ends the loop instead of spinning on the same scanline.
    if (jpeg_read_scanlines(&st->cinfo, &rowPtr, 1) != 1) break;
    auto* out = reinterpret_cast<QRgb*>(st->image.scanLine(int(y)));
    const JSAMPLE* in8 = st->row.data();
    for (unsigned x = 0; x < w; ++x) {
      if (comps == 1) {
        out[x] = qRgb(in8[x], in8[x], in8[x]);
      } else if (comps == 3) {
        out[x] = qRgb(in8[3 * x], in8[3 * x + 1], in8[3 * x + 2]);
      } else {
        // Adobe writes CMYK inverted: each channel already holds 255 - ink.
        const int c = in8[4 * x], m = in8[4 * x + 1], yy = in8[4 * x + 2], k = in8[4 * x + 3];
        // With inverted channels, c = 255 (no cyan) and k = 255 (no black) give 255, full red; k =
        // 128 gives 128. So black ink darkens each channel in proportion.
        out[x] = qRgb(c * k / 255, m * k / 255, yy * k / 255);
      }
    }
  }
  jpeg_finish_decompress(&st->cinfo);
  return true;
}

}  // namespace

// The SOI marker FF D8 followed by the FF that opens the next marker; fewer than three bytes never
// match.
bool LooksLikeJpeg(const unsigned char* data, std::size_t size) {
  return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

JpegResult DecodeJpeg(const unsigned char* data, std::size_t size) {
  JpegResult result;
  // Null or empty input is rejected before libjpeg sees it.
  if (!data || size == 0) {
    result.error = Failure("brak danych"_cp);
    return result;
  }
  if (size > kMaxJpegBytes) {
    result.error = Failure("obraz jest za duży"_cp);
    return result;
  }
  // cinfo.err must be set before Decode calls jpeg_create_decompress. Replacing error_exit turns
  // fatal errors into the jump, and replacing output_message silences warnings.
  auto st = std::make_unique<DecodeState>();
  st->cinfo.err = jpeg_std_error(&st->err.pub);
  st->err.pub.error_exit = ErrorExit;
  st->err.pub.output_message = OutputMessage;
  if (Decode(st.get(), data, size)) {
    result.image = std::move(st->image);
  } else {
    result.error = st->error;
  }
  return result;
}

JpegResult DecodeJpegFile(const QString& path) {
  JpegResult result;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    result.error = "Brak pliku "_cp + platform::fromQt(path);
    return result;
  }
  // Checked before readAll, so an oversized file is never loaded; DecodeJpeg repeats the check on
  // the bytes actually read.
  if (file.size() > qint64(kMaxJpegBytes)) {
    result.error = Failure("obraz jest za duży"_cp) + " (" + platform::fromQt(path) + ")";
    return result;
  }
  const QByteArray bytes = file.readAll();
  result = DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      std::size_t(bytes.size()));
  // Each decode error names the file; the open failure above names it already.
  if (!result.ok()) result.error += " (" + platform::fromQt(path) + ")";
  return result;
}

}  // namespace forms
