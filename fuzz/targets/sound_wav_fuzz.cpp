// The WAV reader on any bytes, and the content-chosen decoder on the same bytes.
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "kuv/audio/pcm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  kuv::audio::Pcm pcm;
  std::string error;
  if (kuv::audio::decode_wav(data, size, pcm, error)) {
    if (pcm.channels < 1 || pcm.channels > 2 || pcm.samples.size() % pcm.channels != 0) std::abort();
  }
  kuv::audio::Pcm again;
  kuv::audio::decode_sound(data, size, again, error);
  return 0;
}
