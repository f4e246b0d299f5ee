// Headless output: the mix advances exactly with the virtual clock and --audio-out captures it;
// sound calls from other threads while the mix runs.
#include <cmath>
#include <fstream>
#include <iterator>
#include <thread>

#include "audio/audio_fixture.h"
#include "kuv/audio/pcm.h"
#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "platform/sound.h"
#include "platform/task.h"

namespace audiotest {
namespace {

// Runs the sound output headless in two ways: by hand, with audio_start(true) and one
// audio_advance per frame of the virtual clock, or through KuvInit and KuvRun with command-line
// options. Tests that capture stop the output first, by audio_stop or KuvUninit, and only then
// decode the file with read_capture and measure it with rms_of. The last test leaves the clock
// aside and mixes while other threads make sound calls.
class Output : public AudioTest {
 protected:
  // The output and its capture path live outside the fixture, so they are put back here for the
  // next test. A test may have called audio_stop already, so a second call has to be harmless.
  void TearDown() override {
    kuv::audio_stop();
    kuv::options().audio_out.clear();
    AudioTest::TearDown();
  }
  // The start of frame N (1 is the first) on the virtual clock, in microseconds.
  static uint64_t frame_us(int n) { return static_cast<uint64_t>(n - 1) * 1000000 / 60; }

  kuv::audio::Pcm read_capture() {
    std::ifstream in(path("capture.wav"), std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    kuv::audio::Pcm pcm;
    std::string error;
    // EXPECT reports a failed decode without ending the test; the caller then goes on with
    // whatever pcm holds.
    EXPECT_TRUE(kuv::audio::decode_wav(bytes.data(), bytes.size(), pcm, error)) << error;
    return pcm;
  }
};

double rms_of(const kuv::audio::Pcm& pcm, size_t from, size_t count) {
  double sum = 0;
  for (size_t i = from; i < from + count && i < pcm.frames(); ++i) {
    const double v = pcm.samples[2 * i] / 32768.0;
    sum += v * v;
  }
  // Only the left channel is measured. The sum is divided by the count asked for, so a window that
  // runs past the capture's end reads as quieter; count must not be 0.
  return std::sqrt(sum / static_cast<double>(count));
}

TEST_F(Output, HeadlessMixFollowsTheVirtualClockIntoTheCapture) {
  kuv::options().audio_out = path("capture.wav");
  kuv::audio_start(true);
  Tone tone;
  tone.seconds = 2.0;
  put_wav("music.wav", tone);
  const KuvHandle h = KuvSoundLoad("music.wav", 3, nullptr);
  KuvSoundPlayFade(h, 1, 500);
  // Each step adds 48000 / 60 = 800 frames, the one at time 0 included: 60 steps put the stop at
  // frame 48000, and 90 steps make 72000.
  for (int frame = 1; frame <= 60; ++frame) kuv::audio_advance(frame_us(frame));  // one second
  KuvSoundStop(h);
  for (int frame = 61; frame <= 90; ++frame) kuv::audio_advance(frame_us(frame));  // half a second
  kuv::audio_stop();

  const kuv::audio::Pcm pcm = read_capture();
  EXPECT_EQ(pcm.channels, 2);
  EXPECT_EQ(pcm.rate, 48000);
  EXPECT_EQ(pcm.frames(), 72000u);  // exactly 1.5 s
  const size_t window = 4800;
  EXPECT_LT(rms_of(pcm, 0, window), rms_of(pcm, 19200, window));
  EXPECT_LT(rms_of(pcm, 19200, window), rms_of(pcm, 38400, window));
  EXPECT_NEAR(rms_of(pcm, 38400, window), sine_rms(0.5), 0.01);
  EXPECT_EQ(rms_of(pcm, 48000, 24000), 0.0);
}

// The platform's own frame loop, headless: --frames 30 gives exactly half a second of capture.
TEST_F(Output, TheFrameLoopCapturesOneFrameOfSoundPerFrame) {
  Tone tone;
  tone.seconds = 2.0;
  put_wav("music.wav", tone);
  const std::string game = folder_.path().string(), capture = path("capture.wav");
  const char* argv[] = {"advrun", "--headless", "--frames", "30", "--audio-out", capture.c_str(), game.c_str()};
  // The 7 counts the program name too. argv points into game and capture, which is why both are
  // named strings and not temporaries.
  ASSERT_EQ(KuvSetCommandLine(7, argv), 0);
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = [] {
    KuvSoundPlay(KuvSoundLoad("music.wav", 3, nullptr), 1);
    return 1;
  };
  ASSERT_EQ(KuvInit(&params), 1);
  KuvRun();
  KuvUninit();
  const kuv::audio::Pcm pcm = read_capture();
  EXPECT_EQ(pcm.frames(), 24000u);
  EXPECT_NEAR(rms_of(pcm, 0, 24000), sine_rms(0.5), 0.01);
}

TEST_F(Output, AReservedLoadHappensAtTheFramesAudioStep) {
  kuv::audio_start(true);
  put_wav("music.wav", Tone{});
  // The name has no extension, yet music.wav is found. Until the audio step the handle exists but
  // reports a frequency of 0.
  const KuvHandle h = KuvSoundLoadSetReserved("music", 3, nullptr);
  EXPECT_EQ(KuvSoundGetFreq(h), 0);
  kuv::audio_advance(frame_us(1));
  EXPECT_EQ(KuvSoundGetFreq(h), 48000);
}

TEST_F(Output, SoundCallsFromOtherThreadsWhileTheMixRuns) {
  Tone tone;
  tone.seconds = 0.05;
  put_wav("s.wav", tone);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // t is captured by value, since the loop changes it while the threads run. It shifts each
    // thread's walk through types 1 to 6, so they work on different types at the same moment.
    threads.emplace_back([t] {
      for (int i = 0; i < 50; ++i) {
        const KuvHandle h = KuvSoundLoad("s.wav", 1 + (t + i) % 6, nullptr);
        KuvSoundPlayFade(h, i % 2, 10);
        KuvSoundSetPanChannel(h, i * 100);
        KuvSoundPause(h, 1, 5);
        KuvSoundPause(h, 0, 5);
        if (i % 3 == 0) KuvSoundRelease(h);
        KuvSetVoiceSpeed(static_cast<float>(i));
      }
    });
  }
  for (int i = 0; i < 200; ++i) mix_ms(5);
  for (auto& t : threads) t.join();
  // The interleaving differs from run to run, so only bounds can be checked here, not levels.
  EXPECT_LE(KuvSoundGetChannelCount(3), 2);
  EXPECT_GT(KuvSoundGetChannelCount(1), 0);
}

}  // namespace
}  // namespace audiotest
