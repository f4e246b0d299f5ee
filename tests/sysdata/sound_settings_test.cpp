/*
 * Checks the sound settings block: its defaults, its byte layout and the volumes it hands to the
 * platform. AdvSoundConfigWrite and AdvSoundConfigRead are run against each other through a byte
 * buffer, and reading a block also sends its volumes on. The platform's volumes are global state,
 * so the last test first sets them to a marker value and later fetches them through
 * platform_volume.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/sound.h"
#include "sound/sound_settings.h"
#include "util/bytes.h"

namespace {

TEST(SoundSettings, DefaultsLeaveBgvAndBgmAutoAudibleAtZero) {
  AdvSoundConfig c;
  // Fills the struct with a nonzero pattern first, so a checked field that the defaults left unset
  // could not pass as zero.
  std::memset(&c, 0x5A, sizeof c);
  AdvSoundConfigSetDefaults(c);
  const int32_t volumes[ADV_VOLUME_COUNT] = {5000, 5000, 5000, 0, 5000, 5000, 5000};
  for (int i = 0; i < ADV_VOLUME_COUNT; ++i) {
    EXPECT_EQ(c.lVolume[i], volumes[i]) << i;
    EXPECT_EQ(c.bAudible[i], 1) << i;
  }
  EXPECT_EQ(c.lBgmAutoLevel, 5000);
  EXPECT_EQ(c.bBgmAutoVolume, 0);
  EXPECT_EQ(c.bBgmAutoAudible, 0);
  EXPECT_EQ(c.voiceInfo[10].szPrefix[0], 0);
  EXPECT_EQ(c.lAutopanRange, 0);
}

TEST(SoundSettings, BlockRoundTripInFileOrder) {
  AdvSoundConfig c{};
  for (int i = 0; i < ADV_VOLUME_COUNT; ++i) {
    c.lVolume[i] = 100 + i;
    c.bAudible[i] = i & 1;
  }
  c.bBgmAutoVolume = 1;
  c.lBgmAutoLevel = 2500;
  c.bVoiceCut = 1;
  c.voiceInfo[0] = {1, 1, 80, "CH_A"};
  // Entry 64 is the last of the 65 voice entries, so both ends of the table are covered.
  c.voiceInfo[64] = {1, 0, 30, "OTHER"};
  c.bAutopan = 1;
  c.lAutopanRange = 5000;
  adv::ByteWriter w;
  AdvSoundConfigWrite(w, c);
  ASSERT_EQ(w.size(), kAdvSoundConfigFileSize);
  // master, BGM, BGV, voice: the file swaps voice and BGV.
  adv::ByteReader head(w.data(), 16);
  EXPECT_EQ(head.i32(), 100);
  EXPECT_EQ(head.i32(), 101);
  EXPECT_EQ(head.i32(), 103);
  EXPECT_EQ(head.i32(), 102);
  // The voice table starts at byte 76 of the block; the autopan words close it.
  adv::ByteReader info(w.data() + 76, 12);
  EXPECT_EQ(info.i32(), 1);
  EXPECT_EQ(info.i32(), 1);
  EXPECT_EQ(info.i32(), 80);
  EXPECT_EQ(std::memcmp(w.data() + 88, "CH_A", 5), 0);
  // A voice entry takes 44 bytes, three words and a 32-byte prefix, so the table ends at 76 + 65 *
  // 44 = 2936.
  adv::ByteReader tail(w.data() + 2936, 8);
  EXPECT_EQ(tail.i32(), 1);
  EXPECT_EQ(tail.i32(), 5000);

  AdvSoundConfig back{};
  adv::ByteReader r(w.buffer());
  EXPECT_TRUE(AdvSoundConfigRead(r, back));
  EXPECT_EQ(std::memcmp(&back, &c, sizeof c), 0);
}

TEST(SoundSettings, AShortBlockLeavesTheRestAsItWas) {
  AdvSoundConfig c{};
  AdvSoundConfigSetDefaults(c);
  adv::ByteWriter w;
  w.i32(1);  // master
  w.i32(2);  // BGM
  // Ten bytes in all: two whole words are taken, the third cannot be completed, and the fields
  // from there on keep their defaults.
  w.u16(3);  // half a BGV word
  adv::ByteReader r(w.buffer());
  EXPECT_FALSE(AdvSoundConfigRead(r, c));
  EXPECT_EQ(c.lVolume[ADV_VOLUME_MASTER], 1);
  EXPECT_EQ(c.lVolume[ADV_VOLUME_BGM], 2);
  EXPECT_EQ(c.lVolume[ADV_VOLUME_BGV], 0);
  EXPECT_EQ(c.lVolume[ADV_VOLUME_VOICE], 5000);
  EXPECT_EQ(c.lBgmAutoLevel, 5000);
}

// The volume the platform holds for a type (setting it answers the previous one).
int32_t platform_volume(int type) {
  // Setting 0 is only a way to get the old value, which the next call puts back.
  const int32_t value = KuvSoundSetVolume(0, type);
  KuvSoundSetVolume(value, type);
  return value;
}

TEST(SoundSettings, ReadingSendsVolumeTimesAudibleBgvIncluded) {
  for (int type = 1; type <= 6; ++type) KuvSoundSetVolume(7777, type);
  KuvSoundSetPrimaryVolume(7777);
  AdvSoundConfig c{};
  AdvSoundConfigSetDefaults(c);
  c.lVolume[ADV_VOLUME_BGM] = 3000;
  c.lVolume[ADV_VOLUME_SE1] = 4000;
  c.bAudible[ADV_VOLUME_SE2] = 0;
  c.lVolume[ADV_VOLUME_MASTER] = 9000;
  adv::ByteWriter w;
  AdvSoundConfigWrite(w, c);
  AdvSoundConfig back{};
  adv::ByteReader r(w.buffer());
  ASSERT_TRUE(AdvSoundConfigRead(r, back));
  // The setter returns the previous primary volume, so this both checks the value sent and leaves
  // 10000 behind.
  EXPECT_EQ(KuvSoundSetPrimaryVolume(10000), 9000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_BGM), 3000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_VOICE), 5000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_SE0), 5000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_SE1), 4000);  // script group 1 is type 4
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_SE2), 0);     // muted
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_BGV), 0);  // the saved BGV volume (0 here) is sent too

  // BGV gets the marker again: AdvSoundConfigDefault resets BGM, SE2 and the primary volume on the
  // platform but leaves BGV alone, so 7777 survives.
  KuvSoundSetVolume(7777, ADV_SOUND_TYPE_BGV);
  AdvSoundConfigDefault(back);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_BGM), 5000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_SE2), 5000);
  EXPECT_EQ(platform_volume(ADV_SOUND_TYPE_BGV), 7777);
  EXPECT_EQ(KuvSoundSetPrimaryVolume(10000), 5000);
}

}  // namespace
