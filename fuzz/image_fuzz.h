// The check every image-decoder target makes: the header read alone, then the whole picture,
// whose pixel count must match its size and whose size must match the header's.
#pragma once
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kuv/render/codec.h"

namespace fuzz {

using ImageDecoder = bool (*)(const uint8_t*, size_t, bool, kuv::render::Image&, std::string&);

inline int CheckImageDecoder(ImageDecoder decode, const uint8_t* data, size_t size) {
  QuietLog();
  kuv::render::Image header;
  std::string error;
  const bool known = decode(data, size, true, header, error);
  kuv::render::Image image;
  if (!decode(data, size, false, image, error)) return 0;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    std::abort();  // a decoded picture is whole
  if (!known || header.width != image.width || header.height != image.height) std::abort();
  (void)kuv::render::detect_image(data, size);
  return 0;
}

}  // namespace fuzz
