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

bool decode_png(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) {
    error = image.message[0] ? image.message : "bad PNG header";
    png_image_free(&image);
    return false;
  }
  // Deflate expands at most about 1032 times, and one byte of a 1-bit row is 8 pixels.
  if (!image_size_ok(image.width, image.height, size, 8 * 1032, error)) {
    png_image_free(&image);
    return false;
  }
  out.width = static_cast<int32_t>(image.width);
  out.height = static_cast<int32_t>(image.height);
  read_cell_size(data, size, out);
  if (header_only) {
    png_image_free(&image);
    return true;
  }
  image.format = PNG_FORMAT_BGRA;
  out.pixels.assign(size_t{image.width} * image.height, 0);
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    error = image.message[0] ? image.message : "bad PNG data";
    png_image_free(&image);
    return false;
  }
  png_image_free(&image);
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
