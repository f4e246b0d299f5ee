// CMYK and YCCK JPEG files written with libjpeg, as print-oriented tools write them.
#pragma once
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace advtest {

// A W x H JPEG of the ink values INKS (per pixel 0xCCMMYYKK, 255 = full ink), stored as YCCK or
// CMYK, with the Adobe marker (inks stored inverted, as Adobe's tools do) or without it.
inline std::vector<uint8_t> CmykJpegBytes(int w, int h, const std::vector<uint32_t>& inks, bool ycck, bool adobe) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  jpeg_mem_dest(&info, &buffer, &bytes);
  info.image_width = static_cast<JDIMENSION>(w);
  info.image_height = static_cast<JDIMENSION>(h);
  info.input_components = 4;
  info.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&info);
  jpeg_set_colorspace(&info, ycck ? JCS_YCCK : JCS_CMYK);
  info.write_Adobe_marker = adobe ? TRUE : FALSE;
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 4);
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < w; ++x) {
      const uint32_t ink = inks[static_cast<size_t>(info.next_scanline) * w + x];
      for (int c = 0; c < 4; ++c) {
        const uint8_t v = static_cast<uint8_t>(ink >> (24 - 8 * c));
        row[4 * x + c] = adobe ? static_cast<uint8_t>(255 - v) : v;
      }
    }
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + bytes);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

}  // namespace advtest
