// The ".ani" player: any bytes taken as a program (AdvAnimLoadProgram: the closing words, the
// entry, the start prologue), started and stepped frame by frame on a virtual clock, then
// released with or without its result.
#include <cstring>

#include "fuzz_support.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "kuv/core/clock.h"
#include "platform/memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::QuietLog();
  static const bool clock_started = [] {
    kuv::clock_start(true);
    return true;
  }();
  (void)clock_started;
  fuzz::Input in(data, size);
  const uint8_t mode = in.u8();             // bit 0: released by finish (result dropped)
  const int64_t step = 1 + in.u8();         // frames of the virtual clock per player step
  const int frames = in.u8() % 17;
  const uint32_t length = static_cast<uint32_t>(in.rest_size());
  auto* buffer = static_cast<uint8_t*>(KuvMemoryAlloc(length ? length : 1, 0));
  if (!buffer) return 0;
  if (length) std::memcpy(buffer, in.rest(), length);

  int64_t frame = 1;
  kuv::clock_begin_frame(frame);
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_BANK, 0);
  if (AdvAnimLoadProgram("fuzz.ani", buffer, length, image)) {
    const uint32_t slot = image->dwAnimeNo;
    AdvAnimStart(slot);
    for (int i = 0; i < frames && IsAnim(slot); ++i) {
      frame += step;
      kuv::clock_begin_frame(frame);
      AdvImageClearDeltas(nullptr);
      AdvAnimUpdateAll(nullptr);
      AdvAnimGetStatus(slot);
    }
    if (mode & 1) AdvAnimFinish(slot);
  }
  AdvAnimReleaseAll(nullptr);
  AdvImageReleaseNow(image);
  return 0;
}
