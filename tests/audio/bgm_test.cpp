// The two BGM channels: which channel a load takes, seen through the crossfade of a script that
// plays with slot -1, and the reserved loads that wait for the frame's end.
#include "audio/audio_fixture.h"
#include "kuv/audio/audio.h"
#include "platform/sound.h"

namespace audiotest {
namespace {

// The script side of the crossfade: two slots that mirror the BGM channels by number.
struct Slots {
  KuvHandle h[2] = {0, 0};

  // The slot choice of a play with slot -1, then the load into slot 0 and its start.
  void play_auto(const std::string& name) {
    for (int n = 0; n < 2; ++n)
      if (KuvSoundGetParam(n, 18) == 0) h[n] = 0;
    const int busy = KuvSoundGetChannelCount(3);
    if (busy == 0) {
      KuvSoundReleaseEx(3);
      h[0] = h[1] = 0;
    } else if (busy == 1 && h[1] == 0) {
      h[1] = h[0];
    }
    h[0] = KuvSoundLoad(name.c_str(), 3, nullptr);
    if (h[0] == h[1]) h[1] = 0;
    KuvSoundPlay(h[0], 1);
  }
  // The frame's housekeeping: a slot whose sound ended is released.
  void frame() {
    for (KuvHandle& s : h)
      if (s && !KuvSoundPlayIs(s)) KuvSoundRelease(s), s = 0;
  }
};

class Bgm : public AudioTest {
 protected:
  void SetUp() override {
    AudioTest::SetUp();
    // The file rate (parameter 7) tells the pieces apart.
    for (auto [name, rate] : {std::pair{"a.wav", 44100}, {"b.wav", 32000}, {"c.wav", 22050}, {"d.wav", 16000}}) {
      Tone tone;
      tone.rate = rate, tone.seconds = 0.5;
      put_wav(name, tone);
    }
  }
};

TEST_F(Bgm, CrossfadeWithSlotMinusOneKeepsEverySlotOnItsChannel) {
  Slots slots;
  EXPECT_EQ(KuvSoundGetNowChannel(), -1);
  slots.play_auto("a.wav");
  EXPECT_EQ(KuvSoundGetParam(0, 7), 44100);
  EXPECT_EQ(KuvSoundGetNowChannel(), 0);

  // A second piece: the first moves to slot 1 and BGM channel 1 with it.
  const KuvHandle a = slots.h[0];
  slots.play_auto("b.wav");
  EXPECT_EQ(slots.h[1], a);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 32000);
  EXPECT_EQ(KuvSoundGetParam(1, 7), 44100);
  EXPECT_EQ(KuvSoundGetChannelCount(3), 2);

  // The old piece fades out and is released; the new one stays on channel 0.
  KuvSoundStopFade(slots.h[1], 100);
  EXPECT_EQ(KuvSoundGetStatus(1), 2);
  mix_ms(200);
  slots.frame();
  EXPECT_EQ(slots.h[1], 0u);
  EXPECT_EQ(KuvSoundGetParam(0, 18), 1);
  EXPECT_EQ(KuvSoundGetParam(1, 18), 0);

  // The third piece: the second is not lost, it moves to slot 1.
  const KuvHandle b = slots.h[0];
  slots.play_auto("c.wav");
  EXPECT_EQ(slots.h[1], b);
  EXPECT_EQ(KuvSoundPlayIs(b), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 22050);
  EXPECT_EQ(KuvSoundGetParam(1, 7), 32000);

  // With both busy the new piece replaces slot 0's; slot 1 plays on.
  const KuvHandle c = slots.h[0];
  slots.play_auto("d.wav");
  EXPECT_EQ(KuvSoundPlayIs(c), 0);
  EXPECT_EQ(KuvSoundRelease(c), 0);  // displaced: already released
  EXPECT_EQ(slots.h[1], b);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 16000);
  EXPECT_EQ(KuvSoundGetParam(1, 7), 32000);
  EXPECT_EQ(KuvSoundGetChannelCount(3), 2);

  // A stop of both fades both to silence.
  KuvSoundStopFade(slots.h[1], 200);
  KuvSoundStopFade(slots.h[0], 200);
  EXPECT_GT(rms(mix_ms(100), 0), 0.0);
  mix_ms(100);
  EXPECT_EQ(rms(mix_ms(100), -1), 0.0);
  EXPECT_EQ(KuvSoundPlayIs(slots.h[0]), 0);
  EXPECT_EQ(KuvSoundPlayIs(slots.h[1]), 0);
  EXPECT_EQ(KuvSoundGetNowChannel(), -1);
}

TEST_F(Bgm, HandlesKeepTheirPhysicalChannelWhileTheChannelsAreNumberedByAge) {
  const KuvHandle a = KuvSoundLoad("a.wav", 3, nullptr);
  const KuvHandle b = KuvSoundLoad("b.wav", 3, nullptr);
  EXPECT_EQ(a & 0xF, 0u);
  EXPECT_EQ(b & 0xF, 1u);
  EXPECT_EQ(KuvSoundGetParamByType(3, 0, 7), 44100);
  EXPECT_EQ(KuvSoundGetParamByType(3, 1, 7), 32000);
  EXPECT_EQ(KuvSoundGetParam(0, 7), 32000);  // the newest
  EXPECT_EQ(KuvSoundGetParam(1, 7), 44100);
  EXPECT_EQ(KuvSoundGetParam(2, 7), 0);
  EXPECT_EQ(KuvSoundGetParam(-1, 7), 0);
}

TEST_F(Bgm, ALoadPrefersAChannelWhoseSoundEndedAndNeverHoldsMoreThanTwo) {
  Tone tone;
  tone.seconds = 0.05;
  put_wav("blip.wav", tone);
  const KuvHandle playing = KuvSoundLoad("a.wav", 3, nullptr);
  KuvSoundPlay(playing, 1);
  const KuvHandle ended = KuvSoundLoad("blip.wav", 3, nullptr);
  KuvSoundPlay(ended, 0);
  mix_ms(100);
  ASSERT_EQ(KuvSoundPlayIs(ended), 0);
  const KuvHandle next = KuvSoundLoad("c.wav", 3, nullptr);
  EXPECT_EQ(next & 0xF, ended & 0xF);
  EXPECT_EQ(KuvSoundPlayIs(playing), 1);
  EXPECT_EQ(KuvSoundGetVolumeChannel(ended), 0);  // released
  EXPECT_EQ(KuvSoundGetVolumeChannel(playing), 10000);
  for (int i = 0; i < 5; ++i) KuvSoundLoad("d.wav", 3, nullptr);
  EXPECT_EQ(KuvSoundGetChannelCount(3), 2);
  EXPECT_EQ(KuvSoundGetVolumeChannel(playing), 10000);  // the older, playing piece survives
}

TEST_F(Bgm, StatusAndParametersOfAChannel) {
  const int32_t params[4] = {1, 11, 22, 33};
  const KuvHandle h = KuvSoundLoad("a.wav", 3, params);
  EXPECT_EQ(KuvSoundGetParam(0, 18), 1);  // loaded, waiting to play: busy
  EXPECT_EQ(KuvSoundGetStatus(0), 0);
  KuvSoundPlay(h, 1);
  mix_ms(100);
  EXPECT_EQ(KuvSoundGetStatus(0), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 1), 1);
  EXPECT_EQ(KuvSoundGetParam(0, 2), 500);
  EXPECT_NEAR(KuvSoundGetParam(0, 3), 100, 1);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(KuvSoundGetParam(0, 10 + i), params[i]);
  KuvSoundPause(h, 1, 0);
  EXPECT_EQ(KuvSoundGetStatus(0), 3);
  KuvSoundStop(h);
  EXPECT_EQ(KuvSoundGetParam(0, 18), 0);
  EXPECT_EQ(KuvSoundGetStatus(5), 0);
}

TEST_F(Bgm, AReservedLoadWaitsForTheFramesEndAndPlaysThen) {
  const KuvHandle h = KuvSoundLoadSetReserved("b", 3, nullptr);  // no extension: .ogg, then .wav
  ASSERT_NE(h, 0u);
  EXPECT_EQ(h >> 28, 3u);
  EXPECT_EQ(KuvSoundGetFreq(h), 0);  // no data yet
  KuvSoundPlayFade(h, 1, 100);
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
  EXPECT_EQ(rms(mix_ms(50), -1), 0.0);
  kuv::audio::run_reserved_loads();
  EXPECT_EQ(KuvSoundGetFreq(h), 32000);
  const auto s = mix_ms(200);
  EXPECT_LT(rms(s, 0, 0, 50 * 48), rms(s, 0, 150 * 48, 50 * 48));  // the fade starts with the data
  EXPECT_EQ(KuvSoundPlayIs(h), 1);
}

TEST_F(Bgm, AReservedLoadTriesTheOggBeforeTheWav) {
  Tone tone;
  tone.rate = 44100;
  put_wav("piece_src.wav", tone);
  ASSERT_TRUE(advtest::EncodeOgg(path("piece_src.wav"), path("piece.ogg")));
  tone.rate = 22050;
  put_wav("piece.wav", tone);
  put_wav("other.wav", tone);
  const KuvHandle ogg = KuvSoundLoadSetReserved("piece", 3, nullptr);
  const KuvHandle wav = KuvSoundLoadSetReserved("other", 3, nullptr);
  kuv::audio::run_reserved_loads();
  EXPECT_EQ(KuvSoundGetFreq(ogg), 44100);
  EXPECT_EQ(KuvSoundGetFreq(wav), 22050);
}

TEST_F(Bgm, ACancelledOrMissingReservedLoadNeverSounds) {
  advtest::LogCapture log;
  const KuvHandle cancelled = KuvSoundLoadSetReserved("a", 3, nullptr);
  const KuvHandle missing = KuvSoundLoadSetReserved("nothing", 3, nullptr);
  KuvSoundPlay(cancelled, 1);
  KuvSoundPlay(missing, 1);
  EXPECT_EQ(KuvSoundSetReserved(3, cancelled, 0), 1);
  EXPECT_EQ(KuvSoundPlayIs(cancelled), 0);
  kuv::audio::run_reserved_loads();
  EXPECT_EQ(KuvSoundGetFreq(cancelled), 0);
  EXPECT_EQ(KuvSoundPlayIs(missing), 0);
  EXPECT_EQ(rms(mix_ms(100), -1), 0.0);
  EXPECT_EQ(log.count("nothing"), 1);
  EXPECT_EQ(KuvSoundPlay(cancelled, 1), 0);
}

}  // namespace
}  // namespace audiotest
