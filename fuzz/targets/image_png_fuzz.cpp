// The PNG decoder on any bytes: the header read alone, then the whole picture, whose pixel
// count must match its size.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kuv/render/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  kuv::render::Image header;
  std::string error;
  const bool known = kuv::render::decode_png(data, size, true, header, error);
  kuv::render::Image image;
  if (!kuv::render::decode_png(data, size, false, image, error)) return 0;
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height))
    std::abort();  // a decoded picture is whole
  if (!known || header.width != image.width || header.height != image.height) std::abort();
  (void)kuv::render::detect_image(data, size);
  return 0;
}
