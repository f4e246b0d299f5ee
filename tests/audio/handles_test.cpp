// Handles: layout, generations, 0 and stale handles, life after the sound ends, play and pause states.
#include <algorithm>
#include <functional>

#include "audio/audio_fixture.h"
#include "platform/sound.h"

namespace audiotest {
namespace {

class Handles : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Tone tone;
    // 100 ms is 4800 frames at the default rate, so a test that mixes 150 ms without looping runs
    // past the end.
    tone.seconds = 0.1;
    put_wav("short.wav", tone);
  }
};

// Bits 28 to 31 hold the type, bits 0 to 3 the channel, and the 24 bits between them tell loads
// apart. The second sound of type 5 thus has the form 0x5......1.
TEST_F(Handles, CarryTypeOnTopAndChannelInTheLowBits) {
  for (int type = 1; type <= 6; ++type) {
    SCOPED_TRACE(type);
    const KuvHandle a = KuvSoundLoad("short.wav", type, nullptr);
    const KuvHandle b = KuvSoundLoad("short.wav", type, nullptr);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_EQ(a >> 28, static_cast<uint32_t>(type));
    EXPECT_EQ(a & 0xF, 0u);
    EXPECT_EQ(b & 0xF, 1u);
    // The middle bits differ even between two channels, not just between successive sounds on one.
    EXPECT_NE(a & 0x0FFFFFF0, b & 0x0FFFFFF0);
    EXPECT_EQ(KuvSoundGetParamByType(type, 1, 9), type);
  }
}

TEST_F(Handles, AReleasedChannelIsReusedUnderANewGeneration) {
  const KuvHandle old = KuvSoundLoad("short.wav", 5, nullptr);
  ASSERT_EQ(KuvSoundRelease(old), 1);
  const KuvHandle fresh = KuvSoundLoad("short.wav", 5, nullptr);
  EXPECT_EQ(fresh & 0xF, old & 0xF);
  EXPECT_NE(fresh, old);
  // An unusual volume on the new sound would reveal a call that went by channel alone and let the
  // old handle's 9 through.
  KuvSoundSetVolumeChannel(fresh, 1234);
  EXPECT_EQ(KuvSoundSetVolumeChannel(old, 9), 0);
  EXPECT_EQ(KuvSoundPlay(old, 0), 0);
  EXPECT_EQ(KuvSoundGetVolumeChannel(fresh), 1234);
  EXPECT_EQ(KuvSoundPlayIs(fresh), 0);
  EXPECT_EQ(KuvSoundRelease(old), 0);
}

TEST_F(Handles, ZeroAndStaleHandlesAreHarmless) {
  const KuvHandle stale = KuvSoundLoad("short.wav", 4, nullptr);
  KuvSoundRelease(stale);
  // Loaded after the release so that it can take over the stale handle's channel. Any call below
  // that ignored the generation would then stop, change or release this sound.
  const KuvHandle live = KuvSoundLoad("short.wav", 4, nullptr);
  KuvSoundPlay(live, 1);
  const std::vector<std::function<int32_t(KuvHandle)>> calls = {
      [](KuvHandle h) { return KuvSoundPlay(h, 1); },
      [](KuvHandle h) { return KuvSoundPlayFade(h, 1, 100); },
      [](KuvHandle h) { return KuvSoundPlayIs(h); },
      [](KuvHandle h) { return KuvSoundStop(h); },
      [](KuvHandle h) { return KuvSoundStopFade(h, 100); },
      [](KuvHandle h) { return KuvSoundPause(h, 1, 100); },
      [](KuvHandle h) { return KuvSoundGetState(h); },
      [](KuvHandle h) { return KuvSoundSetVolumeChannel(h, 5); },
      [](KuvHandle h) { return KuvSoundGetVolumeChannel(h); },
      [](KuvHandle h) { return KuvSoundSetPanChannel(h, 5); },
      [](KuvHandle h) { return KuvSoundSetFreq(h, 22050); },
      [](KuvHandle h) { return KuvSoundGetFreq(h); },
      [](KuvHandle h) { return KuvSoundSetReserved(4, h, 0); },
      [](KuvHandle h) { return KuvSoundRelease(h); },
  };
  for (size_t i = 0; i < calls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(calls[i](0), 0);
    EXPECT_EQ(calls[i](stale), 0);
    // All bits set means type 15, outside the valid range, so the type must be checked before it
    // selects anything.
    EXPECT_EQ(calls[i](0xFFFFFFFFu), 0);
  }
  EXPECT_EQ(KuvSoundPlayIs(live), 1);
  // Still the initial volume, so the attempt to set 5 through the other handles did not land here.
  EXPECT_EQ(KuvSoundGetVolumeChannel(live), 10000);
}

TEST_F(Handles, StayValidAfterTheSoundEndsUntilReleased) {
  const KuvHandle h = KuvSoundLoad("short.wav", 5, nullptr);
  KuvSoundSetVolumeChannel(h, 7000);
  ASSERT_EQ(KuvSoundPlay(h, 0), 1);
  // 150 ms outlasts the 100 ms sound, which ends by itself; its handle and volume remain.
  mix_ms(150);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  EXPECT_EQ(KuvSoundGetState(h), 0);
  EXPECT_EQ(KuvSoundGetVolumeChannel(h), 7000);
  EXPECT_EQ(KuvSoundPlay(h, 0), 1);  // and it plays again
  EXPECT_GT(rms(mix_ms(50), 0), 0.1);
  EXPECT_EQ(KuvSoundRelease(h), 1);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
}

TEST_F(Handles, PlayIsHoldsThroughFadesAndPausesAndStateNamesThem) {
  const KuvHandle h = KuvSoundLoad("short.wav", 3, nullptr);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  KuvSoundPlayFade(h, 1, 500);
  mix_ms(100);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  EXPECT_EQ(KuvSoundGetState(h), 1);
  EXPECT_EQ(KuvSoundPause(h, 1, 200), 1);
  // The state is 3 as soon as the pause is asked for, while its 200 ms fade is still running.
  EXPECT_EQ(KuvSoundGetState(h), 3);
  // Twice the length of the fade, so the sound is now fully paused, and it still counts as
  // playing.
  mix_ms(400);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  EXPECT_EQ(KuvSoundPause(h, 0, 0), 1);
  EXPECT_EQ(KuvSoundStopFade(h, 300), 1);
  EXPECT_EQ(KuvSoundGetState(h), 2);
  // 200 of the 300 ms of fade have passed, so the sound is still stopping. The next 150 ms bring
  // the total to 350 and end it.
  mix_ms(200);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  EXPECT_EQ(KuvSoundGetState(h), 2);
  mix_ms(150);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  EXPECT_EQ(KuvSoundGetState(h), 0);
}

// KuvSoundPause returns 1 only when it changes the state, and a call that returns 0 must leave a
// running fade alone.
TEST_F(Handles, PauseWithoutAChangeOfStateDoesNothing) {
  Tone tone;
  tone.seconds = 2.0;
  put_wav("long.wav", tone);
  const KuvHandle h = KuvSoundLoad("long.wav", 2, nullptr);
  EXPECT_EQ(KuvSoundPause(h, 1, 0), 0);  // not playing
  KuvSoundPlay(h, 0);
  EXPECT_EQ(KuvSoundPause(h, 0, 100), 0);  // not paused
  EXPECT_EQ(KuvSoundPause(h, 1, 1000), 1);
  mix_ms(500);
  const double halfway = rms(mix_ms(20), 0);
  EXPECT_EQ(KuvSoundPause(h, 1, 0), 0);  // a second pause does not cut the fade short
  // These 20 ms are a fiftieth of the 1000 ms fade, so the level hardly moves. Had the second
  // pause taken effect with its fade of 0, this would be silence.
  EXPECT_NEAR(rms(mix_ms(20), 0), halfway, halfway * 0.2);
  EXPECT_GT(halfway, 0.05);
  // The mixing since the pause adds up to 1140 ms, past the end of the fade, so the output must be
  // exactly zero.
  mix_ms(600);
  EXPECT_EQ(rms(mix_ms(20), 0), 0.0);
}

TEST_F(Handles, MoreThanSixteenSoundsOfATypeShareChannelsWithDistinctHandles) {
  std::vector<KuvHandle> handles;
  // Four channel bits allow 16 values, so the last four of the 20 loads have to share a channel
  // number with an earlier sound.
  for (int i = 0; i < 20; ++i) handles.push_back(KuvSoundLoad("short.wav", 5, nullptr));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(handles[i] & 0xF, static_cast<uint32_t>(i));
  // Sorted first because std::unique finds only neighbouring duplicates; it returns the end when
  // there are none.
  std::sort(handles.begin(), handles.end());
  EXPECT_EQ(std::unique(handles.begin(), handles.end()), handles.end());
  // The count is of sounds, not of channel numbers: 20, not 16.
  EXPECT_EQ(KuvSoundGetChannelCount(5), 20);
}

}  // namespace
}  // namespace audiotest
