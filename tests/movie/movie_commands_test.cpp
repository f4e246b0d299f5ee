// Group 0x0b through the script: movie sprites on layers, their wait, state and volume, the
// movie volume words, and full-screen movies (also in a whole headless run).
#include <gtest/gtest.h>

#include "core/identity.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_save.h"
#include "save/save_buffer.h"
#include "movie/movie_fixture.h"
#include "script/script_load.h"
#include "sound/movie.h"
#include "support/engine_run.h"
#include "support/graphics_files.h"

namespace movietest {
namespace {

using advasm::imm;
using advasm::Label;
using advasm::Program;

// File number 0 stands for "no file" in the image records: the scripts' first record is unused.
Program Script() {
  Program p;
  p.file("!UNUSED");
  return p;
}

// Tests build a program, pass it to Start, adjust the context if needed, and call Run. A command
// that yields ends the Run, so the next Run continues after it; At moves the clock in between. The
// machine exists only after Start, and ctx, log and reg need it.
class MovieCommands : public MovieTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the files are then put into its game folder: M is a
    // movie, STILL a plain picture.
    MovieTest::SetUp();
    Put("M.mpg");
    advtest::WritePng(game() / "STILL.png", 8, 8, [](int, int) { return 0xFF808080u; });
  }
  void TearDown() override {
    // The machine goes before the base fixture is taken down. AdvMovieSkip is global and would
    // otherwise reach the next test.
    machine_.reset();
    AdvMovieSkip = 0;
    MovieTest::TearDown();
  }
  void Start(const Program& p) {
    machine_.reset();  // its log capture ends before the next one begins
    machine_ = std::make_unique<advtest::ScriptMachine>(p);
  }
  AdvContext* ctx() { return machine_->ctx(); }
  advtest::LogCapture& log() { return machine_->log(); }
  int32_t reg(int n) const { return machine_->reg(n); }
  int Run() { return machine_->Run(); }
  // Gives 0 for a layer without an image, so an empty layer is not dereferenced.
  uint32_t LayerSprite(int n) {
    const AdvLayer& l = ctx()->layers[n];
    return l.lpImage ? l.lpImage->hSprite : 0;
  }
  // msp_set of NAME into LAYER at (10, 20), result in V[1].
  static void MspSet(Program& p, const char* name, int layer, int loop = 0, int start = 0, int end = 0) {
    p.call("msp_set", 1, {p.file(name), imm(layer), imm(10), imm(20), imm(0), imm(loop), imm(start), imm(end)});
  }

  std::unique_ptr<advtest::ScriptMachine> machine_;
};

TEST_F(MovieCommands, MspSetLoadsTheMovieIntoTheLayerAndPlaysIt) {
  Program p = Script();
  MspSet(p, "M", 3, 1, 2, 5);
  p.end();
  Start(p);
  Run();
  EXPECT_EQ(reg(1), 1);
  const AdvLayer& l = ctx()->layers[3];
  ASSERT_NE(l.lpImage, nullptr);
  EXPECT_TRUE(l.dwFlags & ADV_LAYER_MOVIE);
  EXPECT_EQ(l.lMovieLoop, 1);
  EXPECT_EQ(l.lpImage->t.pos[0], 10);
  EXPECT_EQ(l.lpImage->t.pos[1], 20);
  // The comparison is exact: playing and looping, with no other state bit set.
  EXPECT_EQ(KuvMSpriteGetState(LayerSprite(3)), KUV_MSPRITE_PLAYING | KUV_MSPRITE_LOOPING);
  // Two log lines show the two steps: the layer is filled as by sp_set_ex, then the movie is
  // started.
  EXPECT_TRUE(log().has("sp_set_ex  M, 3, 10, 20, 0"));
  EXPECT_TRUE(log().has("msp_set loop[1], sp[2], ep[5]"));
  At(0);
  // At time 0 the first picture is shown, although the start argument is 2.
  EXPECT_EQ(PictureAt(LayerSprite(3)), 0);
}

TEST_F(MovieCommands, MspSetFailures) {
  const struct {
    const char* name;
    int layer;
    bool fast_skip;
    int32_t result;
    const char* line;
  } cases[] = {
      {"ABSENT", 3, false, 0, "[0x000B0001]"},                // no image: internal error
      {"STILL", 3, false, 0, "error msp_set loop[0], sp[0], ep[0]"},  // a picture does not play
      {"STILL", 3, true, 1, nullptr},                         // during fast skip: 1
      {"M", 200, false, 0, "no = 200"},                       // the layer check of sp_set_ex
  };
  for (const auto& c : cases) {
    Program p = Script();
    // The value 77 differs from both possible results, so a 0 in the register must have been
    // written by msp_set.
    p.mov(advasm::reg(1), imm(77));
    MspSet(p, c.name, c.layer);
    p.end();
    Start(p);
    // Start makes a new context for each case, so the skip flag is set after it and before the
    // script runs.
    ctx()->sceneSkip = c.fast_skip ? 1 : 0;
    Run();
    EXPECT_EQ(reg(1), c.result) << c.name;
    if (c.line) {
      EXPECT_TRUE(log().has(c.line)) << c.name;
    }
  }
}

// msp_set on layer 3, then msp_wait(LAYER) and V[10] := 1 after it.
Program WaitScript(const char* file, int layer) {
  Program p = Script();
  // The movie is set to loop, so a wait that left looping on would never see an end.
  p.call("msp_set", 1, {p.file(file), imm(3), imm(0), imm(0), imm(0), imm(1), imm(0), imm(0)});
  p.call("msp_wait", 0, {imm(layer)});
  // Register 10 stays 0 until the script gets past the wait.
  p.mov(advasm::reg(10), imm(1));
  p.end();
  return p;
}

TEST_F(MovieCommands, MspWaitTurnsLoopingOffAndWaitsForTheEnd) {
  Start(WaitScript("M", 3));
  int ms = 0;
  Run();
  EXPECT_TRUE(log().has("msp_wait 3"));
  // The first Run already clears the looping bit, while the movie goes on playing to its end.
  EXPECT_EQ(KuvMSpriteGetState(LayerSprite(3)) & KUV_MSPRITE_LOOPING, 0);
  int runs = 0;
  // One frame is 17 ms of clock and one Run. The limit of 100 turns a wait that never ends into a
  // failed check instead of a hang.
  while (reg(10) == 0 && runs < 100) {
    At(ms += 17);
    Run();
    ++runs;
  }
  EXPECT_EQ(reg(10), 1);
  // The movie starts at the first frame step (17 ms); its 10 pictures last 333 ms; the script
  // goes on in the frame after the end.
  EXPECT_GE(ms, 17 + 334);
  // The wait must end between 351 and 385 ms, which leaves two frames for noticing the end and
  // going on.
  EXPECT_LE(ms, 17 + 334 + 2 * 17);
  EXPECT_EQ(ctx()->movieWait.AdvMspWaitTarget, nullptr);
}

TEST_F(MovieCommands, MspWaitEnds) {
  const struct {
    const char* what;
    const char* file;
    int layer;
    void (*during)(AdvContext*);
    const char* line;
  } cases[] = {
      {"a still picture is not waited for", "STILL", 3, nullptr, "not msp 3"},
      {"an empty layer is not waited for", "M", 4, nullptr, nullptr},
      {"a layer above 127 is not waited for", "M", 300, nullptr, nullptr},
      {"a skip ends the wait", "M", 3, [](AdvContext* c) { c->skipMode = 1; }, "msp_wait 3"},
      {"a cleared layer ends the wait", "M", 3, [](AdvContext* c) { AdvLayerRelease(c, 3); }, "msp_wait 3"},
  };
  for (const auto& c : cases) {
    Start(WaitScript(c.file, c.layer));
    At(0);
    Run();
    // Even when there is nothing to wait for, msp_wait ends the current Run, so the next command
    // has not been reached yet.
    EXPECT_EQ(reg(10), 0) << c.what;  // the yield of every run
    // The skip or the layer release happens between two runs, while the wait is pending.
    if (c.during) c.during(ctx());
    Run();
    // Two runs are enough for every case, with the clock still at 0, so it cannot be the movie's
    // end that releases the wait.
    Run();
    EXPECT_EQ(reg(10), 1) << c.what;
    // The target must be forgotten however the wait ended; a kept pointer could outlive the
    // layer's image.
    EXPECT_EQ(ctx()->movieWait.AdvMspWaitTarget, nullptr) << c.what;
    if (c.line) {
      EXPECT_TRUE(log().has(c.line)) << c.what;
    }
  }
}

TEST_F(MovieCommands, AResetForgetsAPendingWait) {
  Start(WaitScript("M", 3));
  Run();
  // Makes sure that a wait is really pending, or the check after the reset would prove nothing.
  ASSERT_NE(ctx()->movieWait.AdvMspWaitTarget, nullptr);
  AdvScriptReset(ctx());
  EXPECT_EQ(ctx()->movieWait.AdvMspWaitTarget, nullptr);
}

TEST_F(MovieCommands, ALayerRestoredFromASnapshotPlaysItsMovieAgain) {
  Program p = Script();
  MspSet(p, "M", 3, 1, 4, 6);
  p.end();
  Start(p);
  Run();
  adv::ByteWriter out;
  AdvGraphicSave(ctx(), out, ADV_SNAPSHOT_SIZE);
  AdvScriptReset(ctx());
  // The reset has emptied the layer, so what is found there later can only come from the snapshot.
  ASSERT_EQ(ctx()->layers[3].lpImage, nullptr);
  adv::ByteReader in(out.buffer());
  ASSERT_EQ(AdvGraphicLoad(ctx(), in), 1);
  // The sprite handle is looked up after loading, since the restored layer has a new image.
  const uint32_t s = LayerSprite(3);
  EXPECT_EQ(KuvMSpriteCheck(s), 1);
  EXPECT_TRUE(ctx()->layers[3].dwFlags & ADV_LAYER_MOVIE);
  EXPECT_EQ(KuvMSpriteGetState(s), KUV_MSPRITE_PLAYING | KUV_MSPRITE_LOOPING);
  At(0);
  EXPECT_EQ(PictureAt(s), 0);
  At(100);
  // Ten pictures in 333 ms are about 33 ms each, so 100 ms is picture 3: the restored movie
  // advances and is not just shown.
  EXPECT_EQ(PictureAt(s), 3);
}

TEST_F(MovieCommands, StateAndVolumeQueries) {
  // The rows use layer 3 for a movie with sound, 4 for a still picture, 5 for an empty layer, and
  // 200 and -1 for numbers out of range.
  Put("S.mpg", {.frames = 30, .sound = true});
  const struct {
    const char* command;
    int layer;
    int volume;
    int32_t result;
    const char* line;
    int32_t channel_volume;  // of the movie's sound afterwards, -1 not looked at
  } cases[] = {
      {"msp_get_state", 3, 0, KUV_MSPRITE_PLAYING, nullptr, -1},
      {"msp_get_state", 4, 0, 0, nullptr, -1},
      {"msp_get_state", 5, 0, -1, "error: msp_get_state 5 / no image", -1},
      {"msp_get_state", 200, 0, -1, "error: msp_get_state 200", -1},
      {"msp_set_volume", 3, 150, 1, nullptr, 10000},
      {"msp_set_volume", 3, -5, 1, nullptr, 0},
      {"msp_set_volume", 3, 40, 1, nullptr, 4000},
      {"msp_set_volume", 4, 70, 0, nullptr, 4000},
      {"msp_set_volume", 5, 70, -1, "error: msp_set_volume 5 / no image", -1},
      {"msp_set_volume", -1, 70, -1, "error: msp_set_volume -1", -1},
  };
  Program p = Script();
  p.call("msp_set", 0, {p.file("S"), imm(3), imm(0), imm(0), imm(0), imm(0), imm(0), imm(0)});
  p.call("sp_set_ex", 0, {p.file("STILL"), imm(4), imm(0), imm(0), imm(0)});
  const int kFirst = 20;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    if (std::string(c.command) == "msp_get_state") {
      // Each row has its own result register, from 20 on, so later commands do not overwrite
      // earlier results.
      p.call(c.command, kFirst + static_cast<int>(i), {imm(c.layer)});
    } else {
      p.call(c.command, kFirst + static_cast<int>(i), {imm(c.layer), imm(c.volume)});
    }
    // The yield after each command gives one Run per row, which lets the second loop check the
    // state before the next command changes it.
    p.call("msp_wait", 0, {imm(9)});  // an empty layer: only the yield
  }
  p.end();
  Start(p);
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    // The first Run also loads the movie and the still picture, as these calls stand before the
    // first yield.
    Run();
    At(static_cast<int>(i) * 17);
    EXPECT_EQ(reg(kFirst + static_cast<int>(i)), c.result) << c.command << " " << c.layer;
    if (c.line) {
      EXPECT_TRUE(log().has(c.line)) << c.command << " " << c.layer;
    }
    if (c.channel_volume >= 0) {
      // Volumes are limited to 0 to 100 and scaled by 100: 150 gives 10000, -5 gives 0 and 40
      // gives 4000. The still picture's row leaves the 4000 in place.
      EXPECT_EQ(KuvSoundGetParamByType(0, 0, 4), c.channel_volume) << c.layer;
    }
  }
}

TEST_F(MovieCommands, MovieVolumeAndMuteAreSystemMemoryWordsSentToTypeZero) {
  Put("S.mpg", {.frames = 30, .sound = true});
  Program p = Script();
  p.call("movie_set_volume", 0, {imm(40)});
  p.call("movie_get_volume", 2);
  // The movie loops so that there is still sound for the measurements after the yield.
  p.call("msp_set", 0, {p.file("S"), imm(3), imm(0), imm(0), imm(0), imm(1), imm(0), imm(0)});
  p.call("movie_mute", 0, {imm(1)});
  // Splits the script: the first Run stops here with the sound muted, and the second one lifts the
  // mute.
  p.call("msp_wait", 0, {imm(9)});  // a yield
  p.call("movie_mute", 0, {imm(0)});
  p.end();
  Start(p);
  Run();
  // The memory word holds the percentage times 100, and movie_get_volume turns it back into 40.
  EXPECT_EQ(ctx()->systemMemory[ADV_SYSMEM_MOVIE_VOLUME], 4000);
  EXPECT_EQ(reg(2), 40);
  EXPECT_EQ(ctx()->systemMemory[ADV_SYSMEM_MOVIE_MUTE], 1);
  EXPECT_TRUE(log().has("movie_set_volume  4000"));
  EXPECT_TRUE(log().has("[40] movie_get_volume"));
  EXPECT_TRUE(log().has("movie_mute 1"));
  At(0);
  // Muting silences the output but leaves the volume word at 4000, so the level returns with the
  // unmute.
  EXPECT_LT(MixRms(50), 0.001);
  Run();
  EXPECT_EQ(ctx()->systemMemory[ADV_SYSMEM_MOVIE_MUTE], 0);
  const double at_40 = MixRms(50);
  EXPECT_GT(at_40, 0.02);
  // Type 0 is at 40 %: the same sound at full type volume is louder by 1 / 0.4.
  KuvSoundSetVolume(10000, 0);
  // The two measurements cover different stretches of the sound, so a tenth of difference is
  // allowed.
  EXPECT_NEAR(MixRms(50) * 0.4, at_40, at_40 * 0.1);
}

TEST_F(MovieCommands, MoviePlayTriesWmvThenMpgAndEndsTheRun) {
  Put("TWO.wmv");
  Put("TWO.mpg");
  // ONE exists only as mpg, so asking for ONE.WMV shows the second try. TWO exists in both forms
  // and gives the wmv even when the script names the mpg.
  Put("ONE.mpg");
  const struct {
    const char* file;
    bool skip_option;
    bool scene_skip;
    const char* line;
    int playing;
    int32_t ran_on;  // V[10] after the run: the command after movie_play ran in the same run
  } cases[] = {
      {"ONE.WMV", false, false, "movie_play  ONE.mpg", 1, 0},
      {"TWO.MPG", false, false, "movie_play  TWO.wmv", 1, 0},
      {"NONE", false, false, "error movie_play [NONE]", 0, 0},
      {"ONE.WMV", true, false, nullptr, 0, 1},
      {"ONE.WMV", false, true, nullptr, 0, 1},
  };
  for (const auto& c : cases) {
    // A full-screen movie does not belong to the script machine, so one left by the previous case
    // is stopped before playing is checked again.
    kuv::movie_stop();
    Program p = Script();
    p.call("movie_play", 0, {p.file(c.file), imm(0x10000)});
    p.mov(advasm::reg(10), imm(1));
    p.end();
    Start(p);
    // Either flag alone makes movie_play do nothing. Both are set in every case, so no value is
    // carried over from the one before.
    AdvMovieSkip = c.skip_option ? 1 : 0;
    ctx()->sceneSkip = c.scene_skip ? 1 : 0;
    Run();
    EXPECT_EQ(IsMovie(), c.playing) << c.file;
    EXPECT_EQ(AdvMoviePlaying(), c.playing) << c.file;
    // A started movie ends the Run, and so does a missing file; only a skipped command lets the
    // next one follow at once.
    EXPECT_EQ(reg(10), c.ran_on) << c.file;
    if (c.line) {
      EXPECT_TRUE(log().has(c.line)) << c.file;
    } else {
      // A skipped movie leaves no log line, not even an error.
      EXPECT_FALSE(log().has("movie_play")) << c.file;
    }
  }
}

TEST(MovieRun, NothingElseRunsWhileAFullScreenMoviePlays) {
  Program p = Script();
  p.call("movie_play", 0, {p.file("OPENING.WMV"), imm(0)});
  p.mov(advasm::reg(10), imm(1));
  // The script circles in a wait so that it is still alive when the run reaches its frame limit.
  Label idle = p.label_here();
  p.call("wait", 0, {imm(1000), imm(0)});
  p.jmp(idle);
  const struct {
    // The same script is stopped once inside the movie, at 15 frames, and once after its end, at
    // 30. Register 10 shows whether the command after movie_play has run.
    int frames;
    int32_t after;
  } cases[] = {{15, 0}, {30, 1}};
  for (const auto& c : cases) {
    advtest::GameFolder game(p);
    ASSERT_TRUE(WriteMovie(game.game() / "OPENING.mpg"));
    const advtest::GameResult r = game.Run(advtest::Frames(c.frames));
    // The last state is optional, so it must be there before its registers are read.
    ASSERT_TRUE(r.last);
    EXPECT_EQ(r.last->registers[10], c.after) << c.frames << " frames";
    EXPECT_TRUE(r.has("movie_play  OPENING.mpg"));
  }
}

}  // namespace
}  // namespace movietest
