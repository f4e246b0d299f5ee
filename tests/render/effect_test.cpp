// Screen transitions, layer transitions and raster waves, on the test's own clock.
#include "render_support.h"

using namespace render_test;

namespace {

// Drives effects by moving g_now and samples the frame at their start, middle and end. For screen
// transitions the order is fixed: compose the old picture, start the effect, then change the
// scene, because the frame composed before the start is what the effect fades from. Layer
// transitions blend two sprites and hold the old one until the end is taken. Waves shift rows
// sideways, either of one sprite or of whatever lies behind a priority.
class EffectTest : public RenderTest {};

TEST_F(EffectTest, CrossfadeMidpointAndEnd) {
  kuv::render_compose();  // a black frame is presented
  ASSERT_EQ(KuvEffectEx(0, 1000, 0, 0), 1);
  // White is added after the start, so it belongs to the new picture; with the clock unmoved the
  // frame still shows the old black.
  solid(kWidth, kHeight, 0xFFFFFFFF, 0, 0, 1);
  EXPECT_EQ(KuvEffectIs(), 1);
  EXPECT_EQ(pixel(3, 3), 0xFF000000u);
  g_now += 500;
  EXPECT_LE(channel_diff(pixel(3, 3), 0xFF808080), 1);
  // 999 of 1000 still counts as running; the effect ends at exactly 1000.
  g_now += 499;
  EXPECT_EQ(KuvEffectIs(), 1);
  g_now += 1;
  EXPECT_EQ(KuvEffectIs(), 0);
  EXPECT_EQ(pixel(3, 3), 0xFFFFFFFFu);
}

TEST_F(EffectTest, NumberedEffectsAtTheirMidpoint) {
  struct Case {
    int32_t number, parameter;
    int x, y;
    uint32_t expected;  // old frame black, new frame white
  } cases[] = {
      {2, 1, 2, 5, 0xFFFFFFFF},  {2, 1, 30, 5, 0xFF000000},   // wipe to the right
      {3, 1, 2, 5, 0xFF000000},  {3, 1, 30, 5, 0xFFFFFFFF},   // to the left
      {4, 1, 5, 2, 0xFFFFFFFF},  {4, 1, 5, 21, 0xFF000000},   // down
      {5, 1, 5, 2, 0xFF000000},  {5, 1, 5, 21, 0xFFFFFFFF},   // up
      {6, 1, 16, 12, 0xFFFFFFFF}, {6, 1, 0, 0, 0xFF000000},   // box out
      {7, 1, 16, 12, 0xFF000000}, {7, 1, 0, 0, 0xFFFFFFFF},   // box in
      {8, 4, 0, 1, 0xFFFFFFFF},  {8, 4, 0, 3, 0xFF000000},    // blinds of 4 rows
      {9, 4, 1, 0, 0xFFFFFFFF},  {9, 4, 3, 0, 0xFF000000},    // blinds of 4 columns
      {10, 0, 4, 4, 0xFF000000}, {11, 0, 4, 4, 0xFFFFFFFF},   // through black, white
      {77, 0, 4, 4, 0xFF808080},                              // unknown: crossfade
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.number << " at " << c.x << "," << c.y);
    kuv::render_stop();
    kuv::render_start(kWidth, kHeight);
    kuv::render_compose();
    KuvEffectEx(c.number, 1000, c.parameter, 0);
    solid(kWidth, kHeight, 0xFFFFFFFF, 0, 0, 1);
    g_now += 500;
    EXPECT_LE(channel_diff(pixel(c.x, c.y), c.expected), 1) << std::hex << pixel(c.x, c.y);
    // Puts the clock back so that each case starts at the same time.
    g_now -= 500;
  }
}

TEST_F(EffectTest, SwitchedOffEffectsDoNotRun) {
  EXPECT_EQ(KuvEffectEnableIs(), 1);
  KuvEffectEnable(0);
  EXPECT_EQ(KuvEffectEnableIs(), 0);
  kuv::render_compose();
  // With effects off the call starts nothing, and the new scene is visible at once.
  KuvEffectEx(0, 1000, 0, 0);
  EXPECT_EQ(KuvEffectIs(), 0);
  solid(kWidth, kHeight, 0xFFFFFFFF, 0, 0, 1);
  EXPECT_EQ(pixel(3, 3), 0xFFFFFFFFu);
  // Switched on again first, so that the next start is refused for its zero duration and not for
  // the switch.
  KuvEffectEnable(1);
  KuvEffectEx(0, 0, 0, 0);  // no time: nothing to run
  EXPECT_EQ(KuvEffectIs(), 0);
}

TEST_F(EffectTest, LayerTransitionOwnsTheOldSprite) {
  KuvHandle old_sprite = solid(8, 8, 0xFFFF0000, 0, 0, 10);
  KuvHandle new_sprite = solid(8, 8, 0xFF00FF00, 0, 0, 10);
  KuvHandle t = KuvSpriteCreateTransitionHandle();
  ASSERT_NE(t, 0u);
  EXPECT_EQ(KuvSpriteGetTransitionState(t), KUV_TRANSITION_NONE);
  ASSERT_EQ(KuvSpriteSetTransition(KuvRenderGetActive(), new_sprite, old_sprite, 0, g_now, 1000, t), 1);
  EXPECT_EQ(KuvSpriteGetTransitionState(t), KUV_TRANSITION_RUNNING);
  // The new sprite has the same priority and was made later, so it would normally cover the old
  // one; red here means it starts fully transparent.
  EXPECT_EQ(pixel(2, 2), 0xFFFF0000u);
  g_now += 500;
  // Red at half over black gives 0x80, and green at half over that leaves red 0x40 and green 0x80.
  // Two blends round, hence the tolerance of 2.
  uint32_t mid = pixel(2, 2);  // old at half, new at half over it
  EXPECT_LE(channel_diff(mid, 0xFF408000), 2) << std::hex << mid;
  g_now += 500;
  EXPECT_EQ(KuvSpriteGetTransitionState(t), KUV_TRANSITION_DONE);
  EXPECT_EQ(pixel(2, 2), 0xFF00FF00u);
  EXPECT_EQ(KuvSpriteGetWidth(old_sprite), 8);  // still held until the end is taken
  // Cancelling a finished transition takes its end: the old sprite is released, the new one stays,
  // and the handle can be used again.
  EXPECT_EQ(KuvSpriteCancelTransition(t), 1);
  EXPECT_EQ(KuvSpriteGetWidth(old_sprite), 0);
  EXPECT_EQ(KuvSpriteGetWidth(new_sprite), 8);
  EXPECT_EQ(KuvSpriteGetTransitionState(t), KUV_TRANSITION_NONE);
  EXPECT_EQ(KuvSpriteCancelTransition(t), 1);  // nothing running: still fine

  // Removing a layer: no new sprite; a release of the handle releases the old one.
  KuvHandle going = solid(8, 8, 0xFF0000FF, 0, 0, 5);
  KuvSpriteSetTransition(0, 0, going, 0, g_now, 0, t);
  EXPECT_EQ(KuvSpriteGetTransitionState(t), KUV_TRANSITION_DONE);  // no time: done at once
  EXPECT_EQ(KuvSpriteReleaseTransitionHandle(t), 1);
  EXPECT_EQ(KuvSpriteGetWidth(going), 0);
  // After the release the handle is dead: its state reads 0, and cancelling or starting with it
  // returns 0.
  EXPECT_EQ(KuvSpriteGetTransitionState(t), 0);
  EXPECT_EQ(KuvSpriteCancelTransition(t), 0);
  EXPECT_EQ(KuvSpriteSetTransition(0, new_sprite, 0, 0, g_now, 10, t), 0);
  EXPECT_EQ(KuvSpriteCancelTransition(0), 0);
}

TEST_F(EffectTest, SpriteWaveShiftsRowsAndStopsOverTime) {
  KuvHandle s = KuvSpriteCreate(0, 16, 16, 1);
  // A one-pixel vertical line makes the shift of each row readable as the column where white
  // appears.
  for (int y = 0; y < 16; ++y) KuvSetPixel(s, 8, y, 0xFFFFFFFF);
  KuvSpriteViewCtrl(s, 1);
  KuvFxWave wave{4, 0.0f, 1.0f};  // 4 pixels, still, one turn down the sprite
  ASSERT_EQ(KuvSetFxEffect(&s, KUV_FX_SPRITE, KUV_FX_START, 4, &wave), 1);
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 1);
  // Row 3 of 16 is at 67.5 degrees of the turn, and 4 * sin is about 3.7, so the line moves from
  // column 8 to 12. Row 11 is half a turn later and moves to column 4.
  kuv::Framebuffer f = kuv::render_compose();
  EXPECT_EQ(at(f, 12, 3), 0xFFFFFFFFu);  // crest: about +4
  EXPECT_EQ(at(f, 8, 3), 0xFF000000u);
  EXPECT_EQ(at(f, 4, 11), 0xFFFFFFFFu);  // trough: about -4
  ASSERT_EQ(KuvSetFxEffect(&s, KUV_FX_SPRITE, KUV_FX_STOP, 500, nullptr), 1);
  // State 2 is the wave dying down over the 500 given to the stop; afterwards it reads 0.
  EXPECT_EQ(KuvGetFxEffectState(&s, KUV_FX_ANY_OF_SPRITE), 2);
  g_now += 500;
  EXPECT_EQ(KuvSpriteGetFxEffectState(s), 0);
  f = kuv::render_compose();
  EXPECT_EQ(at(f, 8, 3), 0xFFFFFFFFu);  // straight again
  EXPECT_EQ(KuvSetFxEffect(nullptr, KUV_FX_SPRITE, KUV_FX_START, 4, &wave), 0);
  KuvHandle stale = 0;
  EXPECT_EQ(KuvGetFxEffectState(&stale, KUV_FX_ANY_OF_SPRITE), 0);
  EXPECT_EQ(KuvReleaseFxEffect(&s, KUV_FX_ANY_OF_SPRITE), 1);
}

TEST_F(EffectTest, ScreenWaveMovesOnlyWhatLiesBehindItsThreshold) {
  KuvHandle back = KuvSpriteCreate(0, kWidth, kHeight, 100);
  KuvHandle front = KuvSpriteCreate(0, kWidth, kHeight, 10);
  for (int y = 0; y < kHeight; ++y) {
    KuvSetPixel(back, 16, y, 0xFFFF0000);
    KuvSetPixel(front, 20, y, 0xFF00FF00);
  }
  KuvSpriteViewCtrl(back, 1);
  KuvSpriteViewCtrl(front, 1);
  // A screen wave is given the address of a priority instead of a sprite handle: 100 lies behind
  // 50 and is moved, 10 is in front.
  int32_t threshold = 50;
  KuvFxWave wave{3, 0.0f, 1.0f};
  ASSERT_EQ(KuvSetFxEffect(&threshold, KUV_FX_SCREEN, KUV_FX_START, 3, &wave), 1);
  EXPECT_EQ(KuvGetFxEffectState(nullptr, KUV_FX_ANY_OF_SCREEN), 1);
  kuv::Framebuffer f = kuv::render_compose();
  // A quarter of the height is a quarter turn, where the shift is the full 3 pixels: 16 becomes
  // 19.
  int row = kHeight / 4;  // crest
  EXPECT_EQ(at(f, 16, row), 0xFF000000u);
  EXPECT_EQ(at(f, 19, row), 0xFFFF0000u);
  EXPECT_EQ(at(f, 20, row), 0xFF00FF00u);  // in front: not moved
  // Unlike a stop with a duration, the release ends the wave at once; the clock does not move
  // here.
  EXPECT_EQ(KuvReleaseFxEffect(nullptr, KUV_FX_ANY_OF_SCREEN), 1);
  EXPECT_EQ(KuvGetFxEffectState(nullptr, KUV_FX_ANY_OF_SCREEN), 0);
  f = kuv::render_compose();
  EXPECT_EQ(at(f, 16, row), 0xFFFF0000u);
}

}  // namespace
