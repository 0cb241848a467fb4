#pragma once
// JPEG pictures through libjpeg with an error manager of our own: a damaged picture comes back as
// an error text for the user, never as the end of the program.
#include <QImage>
#include <QString>
#include <cstddef>
#include <string>

namespace forms {

// Hard limits checked before anything is allocated for a picture.
constexpr std::size_t kMaxJpegBytes = 64u * 1024 * 1024;
constexpr unsigned kMaxJpegSide = 16384;
constexpr unsigned long long kMaxJpegPixels = 64ull * 1024 * 1024;

struct JpegResult {
  QImage image;       // RGB32; null on failure
  std::string error;  // CP1250 text for the user; empty on success
  bool ok() const { return error.empty(); }
};

// Decodes a JPEG held in memory. Grey, YCbCr, RGB and (Adobe) CMYK pictures are accepted.
JpegResult DecodeJpeg(const unsigned char* data, std::size_t size);
inline JpegResult DecodeJpeg(const std::string& bytes) {
  return DecodeJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Reads and decodes a JPEG file; a missing or unreadable file is an error too. Every error text
// names the file.
JpegResult DecodeJpegFile(const QString& path);

// True when the bytes begin as a JPEG stream does (SOI marker).
bool LooksLikeJpeg(const unsigned char* data, std::size_t size);

}  // namespace forms
