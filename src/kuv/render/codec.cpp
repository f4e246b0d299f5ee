// Choosing a decoder by content, and the size limits the decoders share.
#include "kuv/render/codec.h"

#include <cstring>

namespace kuv::render {

ImageKind detect_image(const uint8_t* data, size_t size) {
  static const uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  if (size >= 8 && std::memcmp(data, kPng, 8) == 0) return ImageKind::Png;
  if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF) return ImageKind::Jpeg;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') return ImageKind::Bmp;
  Image probe;
  std::string ignored;
  if (decode_tga(data, size, true, probe, ignored)) return ImageKind::Tga;
  return ImageKind::Unknown;
}

bool decode_image(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  out = Image{};
  bool ok = false;
  switch (detect_image(data, size)) {
    case ImageKind::Png: ok = decode_png(data, size, header_only, out, error); break;
    case ImageKind::Jpeg: ok = decode_jpeg(data, size, header_only, out, error); break;
    case ImageKind::Bmp: ok = decode_bmp(data, size, header_only, out, error); break;
    case ImageKind::Tga: ok = decode_tga(data, size, header_only, out, error); break;
    case ImageKind::Unknown: {
      // A TGA has no signature: say why the file is no TGA either, for a file meant as one.
      std::string why_not_tga;
      Image probe;
      decode_tga(data, size, true, probe, why_not_tga);
      error = "unknown image format (as a TGA: " + why_not_tga + ")";
      break;
    }
  }
  if (!ok) out = Image{};
  return ok;
}

bool image_size_ok(int64_t width, int64_t height, size_t data_bytes, int64_t max_pixels_per_byte,
                   std::string& error) {
  if (width <= 0 || height <= 0) {
    error = "zero or negative size";
    return false;
  }
  if (width > kMaxImageSide || height > kMaxImageSide || width * height > kMaxImagePixels) {
    error = "size too large";
    return false;
  }
  // Small pictures are always allowed; larger ones must be backed by enough data.
  if (width * height > 4096 &&
      width * height > static_cast<int64_t>(data_bytes) * max_pixels_per_byte) {
    error = "size larger than the data can hold";
    return false;
  }
  return true;
}

}  // namespace kuv::render
