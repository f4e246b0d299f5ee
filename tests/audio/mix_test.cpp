// What the mix sounds like: fades, stops, pauses, pans, gains, frequencies and voice speed.
#include <cmath>

#include "audio/audio_fixture.h"
#include "platform/sound.h"

namespace audiotest {
namespace {

// Plays sine files through the Kuv sound calls and checks the mix by level and by zero crossings.
// A test writes its WAV, loads and starts a handle, then pulls output with mix_ms; each call goes
// on where the last one ended, so the order of calls is the timeline. Windows inside a mix are
// given in frames of 48000 Hz output.
constexpr size_t kMs = 48;  // frames per millisecond

class Mix : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    Tone tone;
    tone.seconds = 1.0;
    tone.hz = 480.0;  // whole periods in every 100 ms window
    put_wav("loop.wav", tone);
  }
  KuvHandle playing(int type = 5) {
    const KuvHandle h = KuvSoundLoad("loop.wav", type, nullptr);
    KuvSoundPlay(h, 1);
    return h;
  }
  // Level of the untouched tone, about 0.354 (0.5 / sqrt 2). Expected levels are factors of it.
  const double full = sine_rms(0.5);
};

TEST_F(Mix, FadeInRisesThenHoldsAndStopIsSilentAtOnce) {
  const KuvHandle h = KuvSoundLoad("loop.wav", 3, nullptr);
  KuvSoundPlayFade(h, 1, 1000);
  const auto s = mix_ms(1200);
  // The middle window, 450 to 550 ms, is centred half-way up the 1000 ms fade, so a linear rise
  // gives 0.5 of the full level there. The last one starts 100 ms after the fade has ended.
  const double early = rms(s, 0, 0, 100 * kMs), middle = rms(s, 0, 450 * kMs, 100 * kMs),
               late = rms(s, 0, 850 * kMs, 100 * kMs), after = rms(s, 0, 1100 * kMs, 100 * kMs);
  EXPECT_LT(early, middle);
  EXPECT_LT(middle, late);
  EXPECT_NEAR(middle, full * 0.5, full * 0.05);
  EXPECT_NEAR(after, full, full * 0.02);
  KuvSoundStop(h);
  EXPECT_EQ(rms(mix_ms(100), -1), 0.0);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
}

TEST_F(Mix, StopFadeFallsToSilenceAndEnds) {
  const KuvHandle h = playing();
  KuvSoundStopFade(h, 500);
  const auto s = mix_ms(600);
  EXPECT_NEAR(rms(s, 0, 0, 50 * kMs), full * 0.95, full * 0.05);
  // 225 to 275 ms is centred on half of the 500 ms fade. The silent window below starts 5 ms past
  // the fade's end, for slack.
  EXPECT_NEAR(rms(s, 0, 225 * kMs, 50 * kMs), full * 0.5, full * 0.05);
  EXPECT_EQ(rms(s, -1, 505 * kMs, 95 * kMs), 0.0);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
}

TEST_F(Mix, PauseHoldsThePositionAndResumeGoesOnFromIt) {
  Tone tone;
  tone.seconds = 0.3;
  put_wav("once.wav", tone);
  const KuvHandle h = KuvSoundLoad("once.wav", 1, nullptr);
  KuvSoundPlay(h, 0);
  mix_ms(100);
  KuvSoundPause(h, 1, 0);
  // The pause outlasts the 300 ms file: had the position moved on, nothing would be left to
  // resume.
  EXPECT_EQ(rms(mix_ms(1000), -1), 0.0);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  KuvSoundPause(h, 0, 0);
  const auto s = mix_ms(300);
  EXPECT_NEAR(rms(s, 0, 0, 190 * kMs), full, full * 0.02);  // the remaining 200 ms
  EXPECT_EQ(rms(s, -1, 205 * kMs), 0.0);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
}

TEST_F(Mix, PanIsEqualPowerWithTheCentreAtFullLevel) {
  struct Case {
    int pan;
    double left, right;  // expected RMS as a factor of the unpanned level
  };
  // Left is sqrt 2 * cos a and right sqrt 2 * sin a, with a running from 0 at pan -10000 to pi / 2
  // at 10000. Pan 5000 gives a = 3 pi / 8, about 0.54 left and 1.31 right; -20000 acts as -10000.
  const Case cases[] = {{0, 1.0, 1.0}, {-10000, std::sqrt(2.0), 0.0}, {10000, 0.0, std::sqrt(2.0)},
                        {5000, std::sqrt(2.0) * std::cos(3 * M_PI / 8), std::sqrt(2.0) * std::sin(3 * M_PI / 8)},
                        {-20000, std::sqrt(2.0), 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    const KuvHandle h = playing();
    KuvSoundSetPanChannel(h, c.pan);
    const auto s = mix_ms(100);
    EXPECT_NEAR(rms(s, 0), full * c.left, 0.002);
    EXPECT_NEAR(rms(s, 1), full * c.right, 0.002);
    KuvSoundRelease(h);
  }
}

TEST_F(Mix, GainIsMasterTimesTypeTimesChannelTimesLoadGain) {
  struct Case {
    const char* what;
    int master, type_volume, channel;
    float load_gain;
    double factor;
  };
  // Volumes count in ten-thousandths: three halves give 0.5 * 0.5 * 0.5 = 0.125, and half with a
  // load gain of 1.5 gives 0.75. In the last case -5 acts as 0.
  const Case cases[] = {
      {"all full", 10000, 10000, 10000, 1.0f, 1.0},
      {"halves multiply", 5000, 5000, 5000, 1.0f, 0.125},
      {"load gain", 10000, 5000, 10000, 1.5f, 0.75},
      {"type muted", 10000, 0, 10000, 1.0f, 0.0},
      {"out of range is clamped", 20000, -5, 10000, 1.0f, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KuvSoundSetPrimaryVolume(c.master);
    KuvSoundSetVolume(c.type_volume, 4);
    const KuvHandle h = KuvSoundLoadEx("loop.wav", 4, nullptr, c.load_gain);
    KuvSoundSetVolumeChannel(h, c.channel);
    KuvSoundPlay(h, 1);
    EXPECT_NEAR(rms(mix_ms(100), 0), full * c.factor, 0.002);
    KuvSoundRelease(h);
  }
  // Another type keeps its own volume.
  KuvSoundSetVolume(0, 4);
  // The last case left the master at 20000. With it back at 10000 and type 4 muted, a lower level
  // below could only mean that type 4's volume reached type 5.
  KuvSoundSetPrimaryVolume(10000);
  playing(5);
  EXPECT_NEAR(rms(mix_ms(100), 0), full, 0.002);
}

TEST_F(Mix, FrequencyResamplesAndZeroMeansTheFilesOwnRate) {
  Tone tone;
  tone.rate = 24000, tone.hz = 1000, tone.seconds = 0.5;
  put_wav("low.wav", tone);
  const KuvHandle h = KuvSoundLoad("low.wav", 6, nullptr);
  EXPECT_EQ(KuvSoundGetFreq(h), 24000);
  KuvSoundPlay(h, 0);
  auto s = mix_ms(100);
  EXPECT_NEAR(zero_crossings(s), 200, 2);  // 1000 Hz over 100 ms
  KuvSoundSetFreq(h, 48000);
  EXPECT_EQ(KuvSoundGetFreq(h), 48000);
  s = mix_ms(100);
  EXPECT_NEAR(zero_crossings(s), 400, 2);
  // 100 ms of the file played at normal rate, 200 ms at double rate: 200 ms are left, 100 ms of mix.
  s = mix_ms(200);
  EXPECT_GT(rms(s, 0, 0, 95 * kMs), full * 0.9);
  EXPECT_EQ(rms(s, 0, 105 * kMs), 0.0);
  // The one-shot has run out by now, but its handle still takes and reports a frequency.
  KuvSoundSetFreq(h, -1);
  EXPECT_EQ(KuvSoundGetFreq(h), 24000);
  KuvSoundSetFreq(h, 0);
  EXPECT_EQ(KuvSoundGetFreq(h), 24000);
}

TEST_F(Mix, VoiceSpeedResamplesVoicesOnly) {
  EXPECT_EQ(KuvGetVoiceSpeed(), 0.0f);
  EXPECT_EQ(KuvSetVoiceSpeed(100.0f), 100.0f);
  EXPECT_EQ(KuvGetVoiceSpeed(), 100.0f);
  const KuvHandle voice = playing(1);
  auto s = mix_ms(100);
  EXPECT_NEAR(zero_crossings(s), 192, 2);  // 480 Hz at double speed over 100 ms
  KuvSoundRelease(voice);
  playing(2);
  s = mix_ms(100);
  EXPECT_NEAR(zero_crossings(s), 96, 2);
  // The setter returns the speed in force, a percentage added to normal and held between -50 and
  // 100. NAN answers -50, both the lower bound and the value set just before.
  EXPECT_EQ(KuvSetVoiceSpeed(500.0f), 100.0f);
  EXPECT_EQ(KuvSetVoiceSpeed(-80.0f), -50.0f);
  EXPECT_EQ(KuvSetVoiceSpeed(NAN), -50.0f);
}

TEST_F(Mix, LoopingGoesOnAndOneShotsEnd) {
  Tone tone;
  tone.seconds = 0.1;
  put_wav("tick.wav", tone);
  const KuvHandle loop = KuvSoundLoad("tick.wav", 5, nullptr);
  const KuvHandle once = KuvSoundLoad("tick.wav", 5, nullptr);
  KuvSoundPlay(loop, 1);
  KuvSoundPlay(once, 0);
  mix_ms(1000);
  EXPECT_EQ(KuvSoundPlayIs(loop), 1);
  EXPECT_EQ(KuvSoundPlayIs(once), 0);
  // One tone at its own level: had the one-shot still been running, the two would add up.
  EXPECT_NEAR(rms(mix_ms(100), 0), full, full * 0.02);
}

}  // namespace
}  // namespace audiotest
