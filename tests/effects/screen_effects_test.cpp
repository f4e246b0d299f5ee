// Screen effects: the shake of layers and the message window, the flash, snow, petals, the
// screen raster, effect_stop and the reset.
#include <cstring>
#include <set>
#include <utility>

#include "effects_fixture.h"

namespace effects_test {
namespace {

// Checks the screen-wide effects from command to release: a command fills its part of the effect
// state, later frames move, fade or end the effect, and the release takes away its sprites. Tests
// of the script wait run the command from a small program that sets a register afterwards, while
// the others call the handler through Cmd and move the clock with At and Frame. Image offsets,
// sprite information and the active and wait bits show the result. Sprite handles are copied
// before an effect ends, so that they can still be asked about afterwards.
int32_t OffsetX(AdvImage* image) { return image->frame.shakeX; }
int32_t OffsetY(AdvImage* image) { return image->frame.shakeY; }

// StartScript comes before Pictures in a test, because the pictures are put into the context of
// the started program.
class ScreenEffects : public EffectTest {
 protected:
  // Runs COMMAND with ARGS, then marks V[10] := 1, so that a waiting script is seen.
  void StartScript(const char* command, std::initializer_list<advasm::Operand> args) {
    Program p;
    p.call(command, 0, args);
    p.mov(reg(10), imm(1));
    p.end();
    Start(p);
    machine().Run();
  }
  bool ScriptWentOn() { return machine().reg(10) == 1; }

  // The message window's frame image and shaken layers 2, 5 and 9, locked layer 7 and layer 70,
  // which lies past the shaken layers.
  void Pictures() {
    AdvImage* frame = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 0);
    frame->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 8, 8, 0);
    ctx()->textWindow.lpFrame = frame;
    for (int n : {2, 5, 9, 7, 70}) LayerImage(n);
    // The lock should keep this layer still although its number is among the shaken ones.
    ctx()->layers[7].dwFlags |= ADV_LAYER_LOCKED;
  }
  AdvImage* Image(int layer) { return ctx()->layers[layer].lpImage; }
  AdvImage* Window() { return ctx()->textWindow.lpFrame; }
};

TEST_F(ScreenEffects, ATimedShakeMovesWindowAndLayersDecaysAndHoldsTheScript) {
  // The arguments are mode, amplitude, duration and targets. Mode 2 moves both axes; targets 3
  // joins bit 1, the window, with bit 2.
  StartScript("shake", {imm(2), imm(10), imm(1000), imm(3)});
  Pictures();
  EXPECT_FALSE(ScriptWentOn());
  EXPECT_EQ(Effects().dwWaitBits, uint32_t(ADV_EFFECT_WAIT_SHAKE));
  std::set<std::pair<int, int>> window_pairs;
  bool window_differs = false;
  for (int ms = 50; ms < 1000; ms += 50) {
    Frame(ms);
    ASSERT_FALSE(ScriptWentOn()) << ms;
    // Range 2 x 10 decaying with the time: offsets in -range/2 .. range/2 - 1.
    const int range = std::max(1, int((1.0f - ms / 1000.0f) * 20));
    // At 750 ms the range is 0.25 x 20 = 5, so offsets run from -2 to 2; at 500 ms it is 10 and
    // they run from -5 to 4. An even range reaches one further on the negative side.
    for (AdvImage* image : {Window(), Image(2), Image(5), Image(9)}) {
      EXPECT_GE(OffsetX(image), -(range >> 1)) << ms;
      EXPECT_LE(OffsetX(image), range - (range >> 1) - 1) << ms;
      EXPECT_GE(OffsetY(image), -(range >> 1)) << ms;
      EXPECT_LE(OffsetY(image), range - (range >> 1) - 1) << ms;
    }
    // Target bit 2: one pair for every shaken layer.
    for (int n : {5, 9}) {
      EXPECT_EQ(OffsetX(Image(n)), OffsetX(Image(2))) << ms;
      EXPECT_EQ(OffsetY(Image(n)), OffsetY(Image(2))) << ms;
    }
    window_pairs.insert({OffsetX(Window()), OffsetY(Window())});
    window_differs |= OffsetX(Window()) != OffsetX(Image(2)) || OffsetY(Window()) != OffsetY(Image(2));
    for (int n : {7, 70}) EXPECT_EQ(OffsetX(Image(n)) | OffsetY(Image(n)), 0) << n;
  }
  // Offsets of zero would pass the limits above, so the pairs must also be seen to change over the
  // 19 frames.
  EXPECT_GT(window_pairs.size(), 3u);
  EXPECT_TRUE(window_differs);  // the window draws a pair of its own
  // Unlike the flash, the shake lets the script go on in the same frame in which it ends.
  Frame(1000);
  EXPECT_TRUE(ScriptWentOn());
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(Effects().dwWaitBits, 0u);
  EXPECT_EQ(Effects().shake.lState, 0);
  EXPECT_EQ(ctx()->vm.depth, 0);
  for (AdvImage* image : {Window(), Image(2), Image(5), Image(9)}) EXPECT_EQ(OffsetX(image) | OffsetY(image), 0);
}

TEST_F(ScreenEffects, ATimedShakeEndsAtTheFirstNonzeroSkipWord) {
  StartScript("shake", {imm(0), imm(10), imm(5000), imm(0)});
  Pictures();
  Frame(50);
  EXPECT_FALSE(ScriptWentOn());
  // Set at 50 of 5000 ms, so the end in the next frame can only come from the skip word.
  ctx()->skipMode = 1;
  Frame(100);
  EXPECT_TRUE(ScriptWentOn());
  EXPECT_EQ(Effects().dwActiveBits, 0u);
}

// Mode 0 shakes up and down only, and amplitude 5 gives a range of 10, from -5 to 4. Without
// target bit 2 each layer draws its own offset. The duration -1 never runs out, so the script is
// not held and effect_stop has to end the shake.
TEST_F(ScreenEffects, AnEndlessShakeGivesEveryLayerItsOwnOffsetUntilEffectStopDecaysIt) {
  StartScript("shake", {imm(0), imm(5), imm(-1), imm(0)});
  Pictures();
  for (int n = 10; n < 20; ++n) LayerImage(n);
  EXPECT_TRUE(ScriptWentOn());  // no wait
  bool own_offsets = false;
  for (int ms = 50; ms <= 500; ms += 50) {
    Frame(ms);
    for (int n : {2, 5, 9, 10, 19}) {
      EXPECT_EQ(OffsetX(Image(n)), 0);
      EXPECT_GE(OffsetY(Image(n)), -5);
      EXPECT_LE(OffsetY(Image(n)), 4);
    }
    // Two layers may draw the same number in one frame, so one difference anywhere in the ten
    // frames is enough.
    for (int n = 11; n < 20; ++n) own_offsets |= OffsetY(Image(n)) != OffsetY(Image(10));
    EXPECT_EQ(OffsetX(Window()) | OffsetY(Window()), 0);  // not a target
  }
  EXPECT_TRUE(own_offsets);
  At(1000);
  EXPECT_EQ(Cmd("effect_stop", {1, 500}), 1);
  EXPECT_EQ(Effects().shake.lState, ADV_EFFECT_FADING);
  // The stop began at 1000 ms, so 450 of its 500 ms have passed and the shake is still active,
  // though almost still.
  Frame(1450);
  EXPECT_NE(Effects().dwActiveBits & ADV_EFFECT_SHAKE, 0u);
  for (int n = 10; n < 20; ++n) EXPECT_LE(std::abs(OffsetY(Image(n))), 1);  // range 2 at 90 %
  Frame(1500);
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(Effects().shake.lState, 0);
}

// A refusal still returns 1 and pushes no return point, so a script carries on as if the effect
// had already ended.
TEST_F(ScreenEffects, TimedShakeAndFlashAreRefusedWhileEffectsAreOffOrSkipping) {
  for (bool effects_off : {true, false}) {
    SCOPED_TRACE(effects_off ? "effects off" : "skipping");
    // A new program for each round, so that neither round inherits state from the other.
    StartIdle();
    KuvEffectEnable(effects_off ? 0 : 1);
    ctx()->skipMode = effects_off ? 0 : 1;
    machine().log().clear();
    EXPECT_EQ(Cmd("shake", {0, 5, 300, 0}), 1);
    EXPECT_EQ(Cmd("flush", {255, 255, 255, 300}), 1);
    // Cmd clears the yield word before each call, so the 1 comes from the flash and not from the
    // shake before it.
    EXPECT_EQ(ctx()->vm.yield, 1);  // the flash yields even when refused
    EXPECT_EQ(Effects().dwActiveBits, 0u);
    EXPECT_EQ(Effects().dwWaitBits, 0u);
    EXPECT_EQ(Effects().flush.hSprite, 0u);
    EXPECT_EQ(ctx()->vm.depth, 0);
    EXPECT_TRUE(machine().log().has("shake off"));
    EXPECT_TRUE(machine().log().has("flush off"));
    // The endless shake is not refused.
    EXPECT_EQ(Cmd("shake", {0, 5, -1, 0}), 1);
    EXPECT_EQ(Effects().dwActiveBits, uint32_t(ADV_EFFECT_SHAKE));
    AdvEffectReleaseAll(ctx());
  }
}

TEST_F(ScreenEffects, AFlashCoversTheScreenHoldsTheScriptAndItsLastFrameRunsNothing) {
  StartScript("flush", {imm(255), imm(0), imm(0), imm(300)});
  EXPECT_TRUE(machine().log().has("flush 0xFFFF0000"));
  EXPECT_FALSE(ScriptWentOn());
  // Taken now because the effect state gives up its handle when the flash ends.
  const uint32_t sprite = Effects().flush.hSprite;
  ASSERT_TRUE(Alive(sprite));
  EXPECT_EQ(Info(sprite, KUV_INFO_SHOWN), 1u);
  EXPECT_EQ(Info(sprite, KUV_INFO_PRIORITY), 0u);
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 1280);
  EXPECT_EQ(KuvSpriteGetHeight(sprite), 720);
  // The colour is opaque ARGB built from the three arguments: red 255, green 0 and blue 0 give
  // 0xFFFF0000.
  EXPECT_EQ(KuvGetPixel(sprite, 640, 360), 0xFFFF0000u);
  Frame(250);
  EXPECT_FALSE(ScriptWentOn());
  EXPECT_TRUE(Alive(sprite));
  // The flash is over at exactly its duration. This frame releases the sprite and the return point
  // but does not run the script, which goes on one frame later.
  Frame(300);
  EXPECT_FALSE(Alive(sprite));
  EXPECT_FALSE(ScriptWentOn());  // the frame in which the flash ends runs no script
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(ctx()->vm.depth, 0);
  Frame(350);
  EXPECT_TRUE(ScriptWentOn());
}

TEST_F(ScreenEffects, ASecondFlashReplacesTheFirstAndKeepsOneWait) {
  StartIdle();
  Cmd("flush", {0, 0, 255, 300});
  const uint32_t first = Effects().flush.hSprite;
  Cmd("flush", {0, 255, 0, 300});
  EXPECT_FALSE(Alive(first));
  EXPECT_EQ(KuvGetPixel(Effects().flush.hSprite, 0, 0), 0xFF00FF00u);
  // The second flash takes over the wait of the first; another return point would make the depth
  // 2.
  EXPECT_EQ(ctx()->vm.depth, 1);
}

// Gives the particle tests a file table with two real pictures and the entry !UNUSED, which has no
// picture and serves for the load failures.
class Particles : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Picture("SNOW.png", 4, 6, 0xFFFFFFFF);
    Picture("PETAL.png", 64, 16, 0xFFFF80C0);
    Program p;
    p.file("!UNUSED");
    p.file("SNOW");
    p.file("PETAL");
    p.end();
    Start(p);
  }
  int32_t File(const char* name) { return AdvFileFind(&ctx()->tables, name); }
  // Movement since the start of the fall, not a place on the screen. The information words are
  // unsigned, so the cast brings back negative offsets.
  int32_t MovedY(uint32_t sprite) { return static_cast<int32_t>(Info(sprite, KUV_INFO_OFFSET_Y)); }
};

// The count is held to 1..255, with -1 giving 255, and the wind to -512..512, with 0 turned into
// 1. The last case, 3 and 5, lies inside both ranges and is stored unchanged.
TEST_F(Particles, SnowClampsCountAndWindAndMovesOnlyCountFlakes) {
  struct Case {
    int32_t count, wind, stored_count, stored_wind;
  };
  for (const Case& k : {Case{0, 0, 1, 1}, Case{1000, -900, 255, -512}, Case{-1, 700, 255, 512}, Case{3, 5, 3, 5}}) {
    SCOPED_TRACE(k.count);
    // The case before left the clock at 100 ms.
    At(0);
    ASSERT_EQ(Cmd("snow", {File("SNOW"), 0, k.wind, k.count}), 1);
    const auto& snow = Effects().snow;
    EXPECT_EQ(snow.lCount, k.stored_count);
    EXPECT_EQ(snow.lWind, k.stored_wind);
    for (int i = 0; i < ADV_SNOW_FLAKES; ++i) {
      const AdvSnowFlake& f = snow.flakes[i];
      ASSERT_TRUE(Alive(f.hSprite)) << i;
      // Three depths in turn by index: 4990, 4980, 4970, then 4990 again.
      EXPECT_EQ(Info(f.hSprite, KUV_INFO_PRIORITY), uint32_t(4990 - 10 * (i % 3)));
      EXPECT_EQ(f.lEndX - f.lStartX, k.stored_wind);
      EXPECT_LT(f.lStartY, 0);
      // Screen height plus the picture's 6 rows, so a flake has left the screen entirely before
      // its fall ends.
      EXPECT_EQ(f.lEndY, 720 + 6);
    }
    Frame(100);
    // The sprites exist for every flake whatever the count; flakes from the count onward just stay
    // where they are.
    for (int i = 0; i < ADV_SNOW_FLAKES; ++i)
      EXPECT_EQ(MovedY(snow.flakes[i].hSprite) > 0, i < k.stored_count) << i;
    AdvEffectReleaseAll(ctx());
  }
}

TEST_F(Particles, AFallingFlakeStartsAgainFromTheTopWhenItsTimeIsUp) {
  Cmd("snow", {File("SNOW"), 0, 100, 1});
  AdvSnowFlake& f = Effects().snow.flakes[0];
  // A fixed duration makes the positions predictable: half the way at 100 ms and the whole way at
  // 200.
  f.dwDuration = 200;
  Frame(100);
  const int32_t half = MovedY(f.hSprite);
  EXPECT_EQ(half, (f.lEndY - f.lStartY) / 2);
  // The flake is still drawn at the end of its path in this frame, while its start time is already
  // set to now. The frame at 300 ms is therefore 100 ms into a new fall, half way again.
  Frame(200);
  EXPECT_EQ(MovedY(f.hSprite), f.lEndY - f.lStartY);
  EXPECT_EQ(f.dwStart, KuvtimeGetTime());  // the fall begins again
  Frame(300);
  EXPECT_EQ(MovedY(f.hSprite), half);
}

TEST_F(Particles, ASecondSnowReplacesTheFlakesWithoutLeavingTheOldOnes) {
  Cmd("snow", {File("SNOW"), 0, 1, 10});
  std::vector<uint32_t> old;
  // The old handles must be collected first, since the second command writes new ones into the
  // same flakes.
  for (const AdvSnowFlake& f : Effects().snow.flakes) old.push_back(f.hSprite);
  Cmd("snow", {File("SNOW"), 0, 1, 20});
  for (uint32_t sprite : old) EXPECT_FALSE(Alive(sprite));
  EXPECT_EQ(Effects().snow.lCount, 20);
}

// A picture that cannot be loaded makes the command return 0, unlike a refused effect, which
// returns 1. No active bit and no sprite handle may remain.
TEST_F(Particles, SnowFromAMissingPictureFailsAndLeavesNothing) {
  EXPECT_EQ(Cmd("snow", {File("!UNUSED"), 0, 1, 10}), 0);
  EXPECT_TRUE(machine().log().has("スプライトの読み込みに失敗。[!UNUSED]"));
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  for (const AdvSnowFlake& f : Effects().snow.flakes) EXPECT_EQ(f.hSprite, 0u);
  EXPECT_EQ(Cmd("sakura", {File("!UNUSED"), 0, 1, 10}), 0);
  EXPECT_TRUE(machine().log().has("sakura graphic load error [!UNUSED]"));
}

TEST_F(Particles, PetalsAreCutFromTheSheetInThreeSizesAndFlapThroughEightCells) {
  ASSERT_EQ(Cmd("sakura", {File("PETAL"), 0, 0, -1}), 1);
  auto& sakura = Effects().sakura;
  // A count of -1 means as many as there can be, which is 127 for petals.
  EXPECT_EQ(sakura.lCount, 127);
  EXPECT_EQ(sakura.lWind, 0);  // wind 0 stays 0
  for (int i = 0; i < ADV_SAKURA_PETALS; ++i) {
    const AdvSakuraPetal& p = sakura.petals[i];
    const int row = i % 3;
    ASSERT_TRUE(Alive(p.hSprite)) << i;
    // The sizes are 2/4, 3/4 and 4/4 of the sheet, so 64 x 16 gives 32 x 8, 48 x 12 and 64 x 16.
    EXPECT_EQ(KuvSpriteGetWidth(p.hSprite), 64 * (2 + row) / 4) << i;
    EXPECT_EQ(KuvSpriteGetHeight(p.hSprite), 16 * (2 + row) / 4) << i;
    EXPECT_EQ(Info(p.hSprite, KUV_INFO_PRIORITY), uint32_t(5000 - 10 * row));
    EXPECT_EQ(Info(p.hSprite, KUV_INFO_SHOWN), 1u);
    EXPECT_GE(p.dwFrameInterval, 50u);
    EXPECT_LT(p.dwFrameInterval, 100u);
    EXPECT_EQ(p.lEndX, p.lStartX);
  }
  AdvSakuraPetal& p = sakura.petals[0];
  // Replaces the drawn interval of 50 to 99 ms: at 50 ms the petal must not flap yet, at 100 ms it
  // has gone on by one cell.
  p.dwFrameInterval = 60;
  Frame(50);
  EXPECT_EQ(p.wFrame, 0);
  Frame(100);
  EXPECT_EQ(p.wFrame, 1);
  EXPECT_EQ(Info(p.hSprite, KUV_INFO_CELL_X), 1u);
  // Starting from the last cell, the next step has to wrap to 0 and not reach a ninth cell.
  p.wFrame = 7;
  Frame(200);
  EXPECT_EQ(p.wFrame, 0);  // eight cells, round and round
}

TEST_F(Particles, EffectStopFadesSnowAndPetalsAndTimeZeroReleasesInTheNextFrame) {
  Cmd("snow", {File("SNOW"), 0, 1, 5});
  Cmd("sakura", {File("PETAL"), 0, 1, 5});
  const uint32_t flake = Effects().snow.flakes[0].hSprite;
  const uint32_t petal = Effects().sakura.petals[0].hSprite;
  At(100);
  // Bit 8 names the petals alone, so the snow must go on running. Begun at 100 ms with 200 to go,
  // the fade is half done at 200 ms and over at 300.
  Cmd("effect_stop", {8, 200});
  EXPECT_EQ(Effects().sakura.lState, ADV_EFFECT_FADING);
  EXPECT_EQ(Effects().snow.lState, ADV_EFFECT_RUNNING);
  Frame(200);
  EXPECT_EQ(Info(petal, KUV_INFO_COLOR), 0x7FFFFFFFu);  // half way: (1 - 0.5) x 255
  Frame(300);
  EXPECT_FALSE(Alive(petal));
  EXPECT_EQ(Effects().dwActiveBits, uint32_t(ADV_EFFECT_SNOW));
  Cmd("effect_stop", {4, 0});
  // Time 0 does not release inside the command; the sprites live until the next frame handles the
  // fade.
  EXPECT_TRUE(Alive(flake));
  Frame(350);
  EXPECT_FALSE(Alive(flake));
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(Effects().snow.lState, 0);
}

TEST_F(Particles, EffectStopWhileSkippingUsesTimeZero) {
  Cmd("snow", {File("SNOW"), 0, 1, 5});
  ctx()->skipMode = 1;
  machine().log().clear();
  Cmd("effect_stop", {4, 5000});
  EXPECT_TRUE(machine().log().has("effect_stop skip"));
  // The 5000 ms asked for are replaced by 0, so the next frame already releases the snow.
  EXPECT_EQ(Effects().snow.lFadeDuration, 0);
  Frame(50);
  EXPECT_EQ(Effects().dwActiveBits, 0u);
}

TEST_F(ScreenEffects, TheScreenRasterWavesFromTheLayerBackAndEndsAfterItStops) {
  StartIdle();
  ctx()->priorityBase = 100;
  EXPECT_EQ(Cmd("raster", {10, 250, 100, 8}), 1);
  EXPECT_EQ(ctx()->vm.yield, 1);
  // A reference to the live raster, so the checks further down see its later state without asking
  // again.
  const kuv::render::ScreenRaster& r = kuv::render::screen_raster();
  // The value follows the layer: 100 - 10 + 4999 = 5089, so a higher layer number or a lower base
  // lowers it.
  EXPECT_EQ(r.threshold, 100 - 10 + 4999);
  EXPECT_EQ(r.wave.state, 1);
  EXPECT_EQ(r.wave.amplitude, 8.0f);
  EXPECT_EQ(r.wave.speed, 2.5f);
  EXPECT_EQ(r.wave.frequency, 1.0f);
  At(100);
  Cmd("effect_stop", {0x10, 100});
  EXPECT_EQ(Effects().raster.lState, ADV_EFFECT_FADING);
  Frame(150);
  EXPECT_NE(Effects().dwActiveBits & ADV_EFFECT_RASTER, 0u);
  Frame(200);
  // The active bit tells whether the raster still runs; its state word does not.
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(Effects().raster.lState, ADV_EFFECT_FADING);  // stays until the next raster
  EXPECT_EQ(r.wave.state, 0);
}

TEST_F(ScreenEffects, TheResetReleasesEveryEffectAndTheWaitingPoint) {
  Picture("SNOW.png", 4, 6, 0xFFFFFFFF);
  Program p;
  p.file("SNOW");
  p.end();
  Start(p);
  const int32_t snow = AdvFileFind(&ctx()->tables, "SNOW");
  Cmd("snow", {snow, 0, 1, 5});
  Cmd("sakura", {snow, 0, 1, 5});
  Cmd("raster", {3, 100, 100, 4});
  Cmd("flush", {1, 2, 3, 1000});
  // The last flake and the last petal are watched although only 5 of each move, because the reset
  // has to release whole arrays and not just the counted part.
  const uint32_t flake = Effects().snow.flakes[254].hSprite;
  const uint32_t petal = Effects().sakura.petals[126].hSprite;
  const uint32_t flash = Effects().flush.hSprite;
  AdvScriptReset(ctx());
  for (uint32_t sprite : {flake, petal, flash}) EXPECT_FALSE(Alive(sprite));
  EXPECT_EQ(kuv::render::screen_raster().wave.state, 0);
  const AdvEffectState zero{};
  // Comparing every byte with a zeroed state also covers fields that no other check here names, so
  // a field added later must be cleared by the reset too.
  EXPECT_EQ(std::memcmp(&Effects(), &zero, sizeof zero), 0);
  EXPECT_EQ(ctx()->vm.depth, 0);
}

}  // namespace
}  // namespace effects_test
