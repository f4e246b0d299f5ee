// Image decoders and encoders on memory. Pixels are 0xAARRGGBB, straight alpha, rows top-down.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/sprite.h"

namespace kuv::render {

struct Image {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;  // empty when only the header was read
  int32_t cell_width = 0;        // the picture's cell size when the file gives one (PNG "cell" text)
  int32_t cell_height = 0;
};

// Limits every decoder keeps to: a side and the pixel count (64 Mi pixels, 256 MiB).
constexpr int32_t kMaxImageSide = KUV_SPRITE_MAX_SIDE;
constexpr int32_t kMaxSide = kMaxImageSide;
constexpr int64_t kMaxImagePixels = KUV_SPRITE_MAX_PIXELS;
// Pictures up to 64 MiB of pixels get their buffer in one allocation, reserved before the rows
// are decoded one by one (so the pages of rows never decoded are not touched).
constexpr size_t kOneAllocationPixels = size_t{1} << 24;

enum class ImageKind { Png, Jpeg, Bmp, Tga, Unknown };

// The format from the first bytes (a TGA has no signature: it is what its header checks accept).
ImageKind detect_image(const uint8_t* data, size_t size);

// Decodes a whole file held in memory; header_only stops after the size. On failure returns
// false with a short reason and leaves out empty.
bool decode_image(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error);
bool decode_png(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error);
bool decode_jpeg(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error);
bool decode_bmp(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error);
bool decode_tga(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error);

// Reads a file through the platform's files (search path, archives) and decodes it.
bool read_image_file(const char* name, Image& out, std::string& error);

// Checks a size against the limits and against what size bytes of data can hold at most
// (max_pixels_per_byte of output per input byte); sets error when refused.
bool image_size_ok(int64_t width, int64_t height, size_t data_bytes, int64_t max_pixels_per_byte,
                   std::string& error);

bool encode_png(const uint32_t* pixels, int32_t width, int32_t height, bool alpha,
                std::vector<uint8_t>& out);
bool encode_jpeg(const uint32_t* pixels, int32_t width, int32_t height, int quality,
                 std::vector<uint8_t>& out);

}  // namespace kuv::render
