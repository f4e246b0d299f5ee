// Regression of a fuzz finding (fuzz/regressions/system_data/volume_times_audible_overflows.dat):
// the volumes and audible flags of system.dat are any 32-bit words; sending "volume times
// audible" to the platform overflowed (the sanitizer build catches an overflow; the normal build
// checks that such a block is still read).
#include <gtest/gtest.h>

#include <cstdint>

#include "sound/sound_settings.h"
#include "util/bytes.h"

namespace {

TEST(SoundSettings, ReadingOutOfRangeVolumeAndAudibleWordsDoesNotOverflow) {
  const int32_t words[] = {1532713819, INT32_MAX, INT32_MIN, -1, 2};
  for (int32_t word : words) {
    AdvSoundConfig c{};
    for (int i = 0; i < ADV_VOLUME_COUNT; ++i) {
      c.lVolume[i] = word;
      c.bAudible[i] = word;
    }
    adv::ByteWriter w;
    AdvSoundConfigWrite(w, c);
    adv::ByteReader in(w.data(), w.size());
    AdvSoundConfig back{};
    EXPECT_TRUE(AdvSoundConfigRead(in, back)) << word;
    EXPECT_EQ(back.lVolume[0], word);
  }
}

}  // namespace
