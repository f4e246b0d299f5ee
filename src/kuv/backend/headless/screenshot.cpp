// Writing a framebuffer as PNG.
#include <png.h>

#include <cstdio>
#include <vector>

#include "kuv/core/backend.h"
#include "kuv/core/log.h"

namespace kuv {

// Rows are WIDTH pixels long with no padding, the top one first. Missing pixels or an empty size
// return false before the file is created.
bool write_png(const std::string& path, const uint32_t* pixels, int width, int height) {
  if (!pixels || width <= 0 || height <= 0) return false;
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    log_line(0, "screenshot: cannot create " + path);
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Allocated before setjmp, so that a jump out of libpng does not skip the vector's destructor.
  std::vector<png_byte> row(static_cast<size_t>(width) * 4);
  bool ok = false;
  // A libpng error jumps back here with a non-zero value: the block is left out and ok stays
  // false.
  if (png && info && setjmp(png_jmpbuf(png)) == 0) {
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
      const uint32_t* src = pixels + static_cast<size_t>(y) * width;
      for (int x = 0; x < width; ++x) {
        const uint32_t p = src[x];
        // PNG wants the bytes as R, G, B, A: the pixel 0xFF102030 becomes 10 20 30 FF.
        row[x * 4 + 0] = static_cast<png_byte>(p >> 16);
        row[x * 4 + 1] = static_cast<png_byte>(p >> 8);
        row[x * 4 + 2] = static_cast<png_byte>(p);
        row[x * 4 + 3] = static_cast<png_byte>(p >> 24);
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // Closing flushes the last buffered bytes, so a full disk may show only here.
  if (std::fclose(file) != 0) ok = false;
  if (!ok) log_line(0, "screenshot: cannot write " + path);
  return ok;
}

}  // namespace kuv
