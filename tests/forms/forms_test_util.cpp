/*
 * Encodes a picture filled with one colour as an in-memory JPEG with libjpeg, so tests can build
 * image fixtures without files. One RGB scanline is filled once and written for every row. The
 * compressed bytes are then copied into a std::string before the library's buffer is released.
 */
#include "forms_test_util.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace forms_test {

std::string MakeJpeg(int w, int h, QRgb colour) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(w);
  cinfo.image_height = JDIMENSION(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 90, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<unsigned char> row(std::size_t(w) * 3);
  for (int x = 0; x < w; ++x) {
    row[3 * x] = (unsigned char)qRed(colour);
    row[3 * x + 1] = (unsigned char)qGreen(colour);
    row[3 * x + 2] = (unsigned char)qBlue(colour);
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW p = row.data();
    jpeg_write_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_compress(&cinfo);
  // The bytes are copied out before destroy and free, because once compression ends the buffer
  // from jpeg_mem_dest belongs to the caller.
  std::string out(reinterpret_cast<char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

}  // namespace forms_test
