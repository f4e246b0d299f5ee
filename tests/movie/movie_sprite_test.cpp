// The platform's movies: pictures on the frame clock, loops and loop points, locks, sound,
// refused files, released sprites, the fast-skip form and the full-screen movie.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "kuv/input/input.h"
#include "movie/movie_fixture.h"

namespace movietest {
namespace {

using Movies = MovieTest;

KuvHandle Load(const char* name) { return KuvMSpriteLoad(KuvRenderGetActive(), name, 100); }

// The pictures a playing movie showed, one entry per change, stepping the clock by STEP ms.
std::vector<int> Shown(KuvHandle sprite, int from_ms, int to_ms, int step = 10) {
  // Equal neighbours are merged, so the step must be shorter than a picture or one could be
  // missed; 10 ms samples a 33 ms picture at least three times. A pixel that is no picture's grey
  // is listed as -1.
  std::vector<int> seen;
  for (int t = from_ms; t <= to_ms; t += step) {
    kuv::movie_advance(static_cast<uint64_t>(t) * 1000);
    const int k = MovieTest::PictureAt(sprite);
    if (seen.empty() || seen.back() != k) seen.push_back(k);
  }
  return seen;
}

TEST_F(Movies, PicturesFollowTheFrameClockAndTheLastOneStays) {
  Put("M.mpg");
  const KuvHandle s = Load("M.mpg");
  ASSERT_NE(s, 0u);
  EXPECT_EQ(KuvMSpriteCheck(s), 1);
  EXPECT_EQ(KuvSpriteGetWidth(s), 32);
  EXPECT_EQ(KuvSpriteGetHeight(s), 24);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);  // loaded, not playing
  ASSERT_EQ(KuvMSpritePlay(s, 0), 1);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING);
  // 30 pictures a second from the first frame step after the play (at 1000 ms).
  const struct {
    int ms;
    int picture;
  } steps[] = {{1000, 0}, {1033, 0}, {1034, 1}, {1100, 3}, {1299, 8}, {1300, 9}, {1333, 9}};
  // Picture k starts k * 1000 / 30 ms after the play's first step: picture 1 at 1033.3, so 1033
  // still shows 0 and 1034 shows 1. Picture 9 starts at 1300 and has its full time until 1333.3.
  for (const auto& step : steps) {
    At(step.ms);
    EXPECT_EQ(PictureAt(s), step.picture) << step.ms << " ms";
    EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING) << step.ms << " ms";
  }
  At(1334);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);
  At(2000);
  EXPECT_EQ(PictureAt(s), 9);
  // Played again, it starts from its first picture.
  KuvMSpritePlay(s, 0);
  // The new play takes its zero from this step, not from the 2000 ms step before it.
  At(2017);
  EXPECT_EQ(PictureAt(s), 0);
}

TEST_F(Movies, LoopingRepeatsFromTheLoopStartUntilLoopingIsTurnedOff) {
  Put("M.mpg");
  const KuvHandle s = Load("M.mpg");
  ASSERT_NE(s, 0u);
  // Both ends belong to the loop: picture 7 is shown before the jump back to 5.
  KuvMSpriteSetLoopPoint(s, 5, 7);
  KuvMSpritePlay(s, 1);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING | KUV_MSPRITE_LOOPING);
  // Pictures 0 to 7 take 267 ms and each further round of three takes 100 ms, so the third repeat
  // is still on picture 7 at 560 ms.
  const std::vector<int> seen = Shown(s, 0, 560);
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 5, 6, 7, 5, 6, 7, 5, 6, 7}));
  KuvMSpriteSetLoop(s, 0);
  // With looping off the movie ends at the loop's last picture; 8 and 9 are not shown.
  EXPECT_EQ(Shown(s, 570, 900), std::vector<int>{7});
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);

  // Without loop points the whole movie repeats.
  KuvMSpriteSetLoopPoint(s, 0, 0);
  KuvMSpritePlay(s, 1);
  // The ten pictures take 333 ms, so this 400 ms window reaches into the second round.
  const std::vector<int> whole = Shown(s, 1000, 1400);
  EXPECT_EQ(whole, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
}

TEST_F(Movies, ALockHoldsThePictureAndTheMovieTime) {
  Put("M.mpg");
  const KuvHandle s = Load("M.mpg");
  KuvMSpritePlay(s, 0);
  At(0);
  At(50);
  EXPECT_EQ(PictureAt(s), 1);
  KuvMSpriteLock(s);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING | KUV_MSPRITE_LOCKED);
  // If the 450 ms under the lock counted, this movie of 333 ms would be over by now.
  At(500);
  EXPECT_EQ(PictureAt(s), 1);
  KuvMSpriteUnlock(s);
  At(510);  // movie time 60 ms
  EXPECT_EQ(PictureAt(s), 1);
  At(530);  // 80 ms
  EXPECT_EQ(PictureAt(s), 2);
  // An unlock without a lock changes nothing.
  KuvMSpriteUnlock(s);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING);
}

TEST_F(Movies, TheSoundPlaysAsTheVideoTypeAtTheGivenVolumeAndStopsWithTheMovie) {
  // 30 pictures make one second of sound, more than the checks below mix in either play.
  Put("S.mpg", {.frames = 30, .sound = true});
  const KuvHandle s = Load("S.mpg");
  ASSERT_NE(s, 0u);
  KuvMSpritePlay(s, 0);
  At(0);
  EXPECT_EQ(KuvSoundGetChannelCount(0), 1);
  // At full level the tone's RMS is about 0.26 (12000 / 32768 / sqrt(2)), so 0.1 tells sound from
  // silence without fixing the exact gain.
  EXPECT_GT(MixRms(100), 0.1);
  KuvMSpriteSetVolumeEx(s, 50);
  EXPECT_EQ(KuvSoundGetParamByType(0, 0, 4), 5000);
  KuvMSpriteSetVolumeEx(s, 0);
  EXPECT_LT(MixRms(50), 0.001);
  KuvMSpriteStop(s);
  EXPECT_EQ(KuvSoundGetChannelCount(0), 0);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);

  // Undoes the 0 set above; the loudness check after the unlock needs an audible movie.
  KuvMSpriteSetVolumeEx(s, 100);
  // The call returns the type in force before it, so the 4 returned next also proves that this
  // change was taken.
  EXPECT_EQ(KuvSetVideoVolumeType(4), 0);
  EXPECT_EQ(KuvSetVideoVolumeType(9), 4);  // no such type: kept
  KuvMSpritePlay(s, 0);
  At(1000);
  EXPECT_EQ(KuvSoundGetChannelCount(4), 1);
  EXPECT_EQ(KuvSoundGetChannelCount(0), 0);
  // A lock pauses the sound with the pictures.
  KuvMSpriteLock(s);
  EXPECT_LT(MixRms(50), 0.001);
  KuvMSpriteUnlock(s);
  EXPECT_GT(MixRms(50), 0.1);
  // The movie ends with its sprite.
  KuvSpriteRelease(KuvRenderGetActive(), s);
  // The stale handle must be refused by each of these calls, and the frame step after them must
  // not bring the sound back.
  EXPECT_EQ(KuvMSpriteCheck(s), 0);
  EXPECT_EQ(KuvMSpriteGetState(s), 0);
  EXPECT_EQ(KuvMSpritePlay(s, 0), 0);
  At(1100);
  EXPECT_EQ(KuvSoundGetChannelCount(4), 0);
}

TEST_F(Movies, FilesThatAreNoMoviesOrTooLargeAreRefusedWithALogLine) {
  Put("WIDE.avi", {.width = 5000, .height = 2, .frames = 1, .codec = "rawvideo", .format = "avi"});
  {
    // The inner scope closes the stream, so the bytes are in the file before anything tries to
    // load it.
    std::ofstream bad(game() / "BAD.mpg", std::ios::binary);
    for (int i = 0; i < 200; ++i) bad << "this is no movie at all ";
  }
  advtest::LogCapture log;
  const struct {
    const char* name;
    const char* line;  // null: refused silently
  } cases[] = {
      {"ABSENT.mpg", nullptr},
      {"BAD.mpg", "movie load error [BAD.mpg]: not a movie"},
      {"WIDE.avi", "movie load error [WIDE.avi]: picture size 5000 x 2 refused"},
  };
  for (const auto& c : cases) {
    log.clear();
    EXPECT_EQ(Load(c.name), 0u) << c.name;
    EXPECT_EQ(KuvMSpriteInfoCreate(c.name, 0, 0, 1), 0u) << c.name;
    EXPECT_EQ(KuvVideoPlay(c.name, 0), 0) << c.name;
    EXPECT_EQ(IsMovie(), 0);
    if (c.line) {
      // One line from each of the three ways to open a movie tried above; the log is cleared for
      // each file.
      EXPECT_EQ(log.count(c.line), 3) << c.name;
    } else {
      EXPECT_TRUE(log.lines().empty()) << c.name;
    }
  }
  // An ordinary picture is no movie sprite.
  EXPECT_EQ(KuvMSpriteCheck(KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 1)), 0);
}

TEST_F(Movies, ACutMoviePlaysAsFarAsItGoesAndEnds) {
  Put("M.mpg", {.frames = 90});  // 3 s
  std::ifstream whole(game() / "M.mpg", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
  // The temporary stream closes at the end of this statement, so the cut file is complete before
  // Load reads it.
  std::ofstream(game() / "CUT.mpg", std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size() / 2));
  const KuvHandle s = Load("CUT.mpg");
  ASSERT_NE(s, 0u);
  KuvMSpritePlay(s, 0);
  const std::vector<int> seen = Shown(s, 0, 2500);
  // The greys repeat after ten pictures, so more than ten changes show that play went beyond the
  // first round of greys.
  EXPECT_GT(seen.size(), 10u);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);  // well before the 3 s of the whole movie
}

TEST_F(Movies, TheFastSkipFormHasTheSizeAndNeverPlays) {
  Put("M.mpg");
  const KuvHandle s = KuvMSpriteInfoCreate("M.mpg", 0, 0, 7);
  ASSERT_NE(s, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(s), 32);
  EXPECT_EQ(KuvMSpriteCheck(s), 1);
  // The play is accepted, even with looping asked for, yet the movie counts as ended, so waiting
  // for its end takes no time.
  EXPECT_EQ(KuvMSpritePlay(s, 1), 1);
  At(0);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_ENDED);
}

TEST_F(Movies, TheFullScreenMovieIsInFrontFittedToTheScreenUntilItEnds) {
  Put("M.mpg");
  ASSERT_EQ(KuvVideoPlay("M.mpg", 0), 1);
  EXPECT_EQ(IsMovie(), 1);
  At(0);
  // 32 x 24 fitted to 96 x 48: 64 x 48 in the middle, black bars beside it.
  const KuvHandle front = KuvSpriteGetForeground(48, 24);
  ASSERT_NE(front, 0u);
  EXPECT_EQ(KuvSpriteGetWidth(front), kScreenW);
  // The scale is the smaller of 96 / 32 and 48 / 24, so 2, and the picture covers columns 16 to
  // 79. Columns 20 and 75 lie inside it, 10 and 85 in the bars.
  EXPECT_EQ(PictureAt(front, 20, 10), 0);
  EXPECT_EQ(PictureAt(front, 75, 40), 0);
  EXPECT_EQ(KuvGetPixel(front, 10, 24), 0xFF000000u);
  EXPECT_EQ(KuvGetPixel(front, 85, 24), 0xFF000000u);
  At(340);
  EXPECT_EQ(IsMovie(), 0);
  EXPECT_EQ(KuvSpriteGetWidth(front), 0);  // released
}

TEST_F(Movies, AClickEndsAFullScreenMovieOnlyWhenItIsSkippable) {
  Put("M.mpg");
  const struct {
    int32_t flags;
    int playing_after_click;
  } cases[] = {{0, 1}, {KUV_VIDEO_SKIPPABLE, 0}};
  int ms = 0;
  for (const auto& c : cases) {
    // In the second round the unskippable movie of the first is still playing, so this also starts
    // one movie over another.
    ASSERT_EQ(KuvVideoPlay("M.mpg", c.flags), 1);
    At(ms += 17);
    kuv::InputEvent down;
    down.kind = kuv::InputEvent::KeyDown;
    down.bits = KUV_KEY_LBUTTON;
    // The posted click takes effect with the next input frame, so input_begin_frame has to run
    // before the movie's step at the same time.
    kuv::input_post(down);
    kuv::input_begin_frame(static_cast<uint32_t>(ms += 17));
    At(ms);
    EXPECT_EQ(IsMovie(), c.playing_after_click) << c.flags;
    kuv::InputEvent up = down;
    up.kind = kuv::InputEvent::KeyUp;
    kuv::input_post(up);
    kuv::input_begin_frame(static_cast<uint32_t>(ms += 17));
    // One more frame without events, so that neither the press nor the release is new when the
    // next round begins.
    kuv::input_begin_frame(static_cast<uint32_t>(ms += 17));
  }
  // The fixture's TearDown does not touch the input state, so it is cleared here for the tests
  // that follow.
  kuv::input_reset();
}

}  // namespace
}  // namespace movietest
