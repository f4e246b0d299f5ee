// The BMP decoder on any bytes (fuzz/image_fuzz.h).
#include "image_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::CheckImageDecoder(kuv::render::decode_bmp, data, size);
}
