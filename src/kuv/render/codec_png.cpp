// PNG through libpng's memory interface: any PNG reads as 8-bit BGRA (0xAARRGGBB in memory).
#include <png.h>

#include <cstdio>
#include <cstring>

#include "kuv/render/codec.h"

namespace kuv::render {

namespace {

uint32_t be32(const uint8_t* p) { return (uint32_t{p[0]} << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }

// A text chunk with the keyword "cell" and the value "W,H" gives the size of the picture's cells.
void read_cell_size(const uint8_t* data, size_t size, Image& out) {
  for (size_t i = 8; i + 12 <= size;) {
    uint32_t length = be32(data + i);
    if (length > size - i - 12) return;
    const uint8_t* chunk = data + i + 8;
    if (std::memcmp(data + i + 4, "tEXt", 4) == 0 && length > 5 && length < 64 &&
        std::memcmp(chunk, "cell", 5) == 0) {
      std::string value(reinterpret_cast<const char*>(chunk) + 5, length - 5);
      int w = 0, h = 0;
      if (std::sscanf(value.c_str(), "%d,%d", &w, &h) == 2 && w > 0 && h > 0 && w <= out.width &&
          h <= out.height) {
        out.cell_width = w;
        out.cell_height = h;
      }
      return;
    }
    if (std::memcmp(data + i + 4, "IDAT", 4) == 0) return;  // text before the data only
    i += 12 + length;
  }
}

}  // namespace

namespace {

struct MemoryReader {
  const uint8_t* data;
  size_t size;
  size_t at;
};

void read_bytes(png_structp png, png_bytep out, png_size_t n) {
  auto* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (n > r->size - r->at) png_error(png, "PNG data truncated");
  std::memcpy(out, r->data + r->at, n);
  r->at += n;
}

void on_error(png_structp png, png_const_charp message) {
  *static_cast<std::string*>(png_get_error_ptr(png)) = message;
  png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

// Every kind of PNG as 8-bit B, G, R, A bytes (0xAARRGGBB words).
void ask_for_bgra(png_structp png, png_infop info) {
  int depth = png_get_bit_depth(png, info), type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  // The high byte of 16-bit samples, as ImageMagick and PIL read them: writers widen 8-bit values
  // as v * 257 or v << 8, and both give v back (scaling to the nearest value gives v - 1 for the
  // second).
  if (depth == 16) png_set_strip_16(png);
  if (type == PNG_COLOR_TYPE_GRAY || type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_bgr(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
}

// True when every chunk up to IEND lies inside the data. libpng would otherwise reserve what a
// lying chunk length claims before it finds the data missing.
bool chunks_fit(const uint8_t* data, size_t size) {
  size_t at = 8;
  while (at + 12 <= size) {
    const uint32_t length = (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) |
                            (uint32_t{data[at + 2]} << 8) | data[at + 3];
    if (length > size - at - 12) return false;
    if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
    at += 12 + size_t{length};
  }
  return at == size;
}

}  // namespace

// Rows are read one at a time into a buffer that grows with them, so a header that claims more
// rows than the data holds fails before the whole picture is allocated (interlaced pictures, read
// in passes, are allocated whole within the size limit).
bool decode_png(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
    error = "not a PNG file";
    return false;
  }
  if (!chunks_fit(data, size)) {
    error = "a chunk runs past the end of the file";
    return false;
  }
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &error, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    error = "out of memory";
    return false;
  }
  MemoryReader reader{data, size, 0};
  // Objects with destructors live outside the stretch that libpng's errors jump out of: a jump
  // past a vector made after the setjmp would leak its storage.
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    out.pixels.clear();
    return false;
  }
  png_set_read_fn(png, &reader, read_bytes);
  png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
  png_set_chunk_malloc_max(png, size);
  png_read_info(png, info);
  png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  // Deflate expands at most about 1032 times, and one byte of a 1-bit row is 8 pixels.
  if (!image_size_ok(width, height, size, 8 * 1032, error)) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  read_cell_size(data, size, out);
  if (header_only) {
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  ask_for_bgra(png, info);
  int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) png_error(png, "unexpected row size");
  if (passes > 1) {
    out.pixels.assign(size_t{width} * height, 0);
    rows.resize(height);
    for (png_uint_32 y = 0; y < height; ++y) rows[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t{y} * width);
    png_read_image(png, rows.data());
  } else {
    // The buffer grows row by row, so a header that claims more rows than the data holds fails
    // before its whole size is used.
    const size_t pixels = size_t{width} * height;
    if (pixels <= kOneAllocationPixels) out.pixels.reserve(pixels);
    for (png_uint_32 y = 0; y < height; ++y) {
      out.pixels.resize(size_t{y + 1} * width);
      png_read_row(png, reinterpret_cast<png_bytep>(out.pixels.data() + size_t{y} * width), nullptr);
    }
  }
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

bool encode_png(const uint32_t* pixels, int32_t width, int32_t height, bool alpha,
                std::vector<uint8_t>& out) {
  if (!pixels || width <= 0 || height <= 0) return false;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  std::vector<uint8_t> rgb;
  const void* rows = pixels;
  if (alpha) {
    image.format = PNG_FORMAT_BGRA;
  } else {
    image.format = PNG_FORMAT_BGR;
    rgb.resize(size_t{image.width} * image.height * 3);
    for (size_t i = 0, n = size_t{image.width} * image.height; i < n; ++i) {
      rgb[3 * i] = pixels[i] & 0xFF;
      rgb[3 * i + 1] = (pixels[i] >> 8) & 0xFF;
      rgb[3 * i + 2] = (pixels[i] >> 16) & 0xFF;
    }
    rows = rgb.data();
  }
  png_alloc_size_t bytes = 0;
  if (!png_image_write_get_memory_size(image, bytes, 0, rows, 0, nullptr)) {
    png_image_free(&image);
    return false;
  }
  out.resize(bytes);
  bool ok = png_image_write_to_memory(&image, out.data(), &bytes, 0, rows, 0, nullptr);
  png_image_free(&image);
  out.resize(ok ? bytes : 0);
  return ok;
}

}  // namespace kuv::render
