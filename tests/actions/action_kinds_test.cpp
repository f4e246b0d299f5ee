// What each action kind writes into its image: per-frame deltas while it runs, the action block
// when it ends, the whole change when its set ends before it starts.
#include <cstring>

#include "action_fixture.h"

namespace actions_test {
namespace {

// Three places hold an image's change: `frame` is zeroed by each Step and shows that step alone,
// `action` collects the entries that have ended, and `t`, the base, receives the result when the
// set ends.
class ActionKinds : public ActionTest {};

TEST_F(ActionKinds, RotateHalfWayAndExactAtTheEnd) {
  AdvImage* image = LayerImage(0);
  Cmd("action_rotate", {0, 0, 90, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  // The first step starts the entry and its progress counts from there, so the step at 50 is half
  // way: 90 x 0.5 = 45.
  Step(0);
  Step(50);
  EXPECT_EQ(image->frame.rotationA[0], 45);
  EXPECT_FLOAT_EQ(image->frame.frotationA[0], 45.0f);
  Step(100);
  EXPECT_EQ(image->action.rotation[0], 90);
  EXPECT_FLOAT_EQ(image->action.frotation[0], 90.0f);
}

// The clear has to apply seven entries that never started. The two moves add up, the second with
// both its legs: x = 3 + (1 + 2), y = 4 + (1 + 2). A scale change of 50 means 1 + 0.5. From white,
// the fade gives 255 - 100 = 155 = 0x9B in the top byte, and the colour change leaves 0xFE, 0xFD
// and 0xFC.
TEST_F(ActionKinds, UnstartedEntriesApplyTheirWholeChangeWhenTheSetEnds) {
  AdvImage* image = LayerImage(0);
  // Every entry waits on line 1 behind a long first entry, so only its instant callback applies it.
  Cmd("action_wait", {1, 10000});
  Cmd("action_straight", {1, 0, 3, 4, 5, 100});
  Cmd("action_rotate_ex", {1, 0, 22, 7, 8, 9, 100});
  Cmd("action_scale", {1, 0, 50, 100});
  Cmd("action_fade", {1, 0, -100, 100});
  Cmd("action_color", {1, 0, -1, -2, -3, 100});
  Cmd("action_move_rect", {1, 0, 0, 1, 2, 3, 4, 100});
  Cmd("action_straight_decele", {1, 0, 1, 1, 1, 50, 2, 2, 2, 50});
  Cmd("action_run", {-1, 100000});
  Step(0);
  Cmd("action_clear", {-1});
  EXPECT_EQ(image->t.pos[0], 3 + 3);
  EXPECT_EQ(image->t.pos[1], 4 + 3);
  EXPECT_EQ(image->t.rotation[0], 7);
  EXPECT_EQ(image->t.rotation[2], 9);
  EXPECT_FLOAT_EQ(image->t.scale[0], 1.5f);
  EXPECT_EQ(image->t.dwColour, 0x9BFEFDFCu);
}

// While a move runs, its distance has a half added and the result is truncated: 100.5 x 0.5 =
// 50.25 gives 50. The logarithmic curves come to about 0.766 and 0.170 at half time, hence 76 and
// 17.
TEST_F(ActionKinds, MovesWithTheirCurves) {
  struct Case {
    const char* command;
    std::initializer_list<int32_t> extra;  // between dz and the time
    int32_t x_at_half;                      // of a move by 100 over 100 ms, stepped at 50 ms
  } cases[] = {
      {"action_straight", {}, 50},
      {"action_straight2", {}, 71},     // sin(pi/4) x 100.5
      {"action_decele", {}, 76},        // 1 - min(1, -0.8 log10(51/100))
      {"action_accele", {}, 17},        // min(1, -0.55 log10(49/100))
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    AdvActionRelease(ctx());
    // The clock goes back to 0, so that each row's steps at 0, 50 and 100 ms mean the same.
    At(0);
    AdvImage* image = LayerImage(0);
    Cmd(c.command, {0, 0, 100, 0, 0, 100});
    Cmd("action_run", {-1, 1000});
    Step(0);
    Step(50);
    EXPECT_EQ(image->frame.posA[0], c.x_at_half);
    Step(100);
    // The end value is the plain distance, without the added half and whatever the curve.
    EXPECT_EQ(image->action.x, 100);
  }
}

// The two entries are on different lines, so they run at the same time with the same curve number,
// 40.
TEST_F(ActionKinds, EaseMoveOvershootsWhileEasedFadeIsClamped) {
  AdvImage* image = LayerImage(0);
  Cmd("action_ease_move", {0, 0, 100, 0, 0, 40, 100});
  Cmd("action_fade_ex", {1, 0, -200, 40, 100});
  Cmd("action_run", {-1, 1000});
  Step(0);
  Step(50);
  EXPECT_LT(image->frame.posA[0], 0);   // back-in first moves backwards
  EXPECT_EQ(image->frame.colourA[0], 0);  // the fade's progress is held at 0
  Step(100);
  EXPECT_EQ(image->action.x, 100);
  // Holding the progress at 0 earlier does not shorten the fade; it still ends at its full change.
  EXPECT_EQ(image->action.colour[0], -200);
}

TEST_F(ActionKinds, StraightDeceleHasTwoLegs) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight_decele", {0, 0, 10, 0, 0, 100, 20, 0, 0, 100});
  EXPECT_EQ(Set(0).lines[0].entries[0].duration, 200);
  Cmd("action_run", {-1, 1000});
  Step(0);
  Step(50);
  EXPECT_EQ(image->frame.posA[0], 5);   // half of the first leg
  Step(150);
  EXPECT_EQ(image->frame.posA[0], 25);  // 10 + trunc(20.5 x 0.75)
  Step(200);
  EXPECT_EQ(image->action.x, 30);
}

// After the full turn the angle is back at its start, where x = 100 sin(0) = 0 and y = 100 cos(0)
// = 100. action_circle keeps that offset in the image's base, action_circle2 drops it.
TEST_F(ActionKinds, CircleKeptAndReturning) {
  struct Case {
    const char* command;
    int32_t x, y;  // the image's base after the set ends
  } cases[] = {{"action_circle", 0, 100}, {"action_circle2", 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    AdvActionRelease(ctx());
    At(0);
    AdvImage* image = LayerImage(0);
    Cmd(c.command, {0, 0, 0, 0, 100, 100, 512, 512, 0, 0, 1000, 0});
    Cmd("action_run", {-1, 2000});
    Step(0);
    Step(250);  // a quarter turn: x = 100 sin(90 deg), y = 100 cos(90 deg)
    EXPECT_EQ(image->frame.posB[0], 100);
    EXPECT_EQ(image->frame.posB[1], 0);
    // This step ends the entry; the next one reaches the run time of 2000 and ends the set, which
    // writes the base position.
    Step(1000);
    Step(2000);
    EXPECT_EQ(image->t.pos[0], c.x);
    EXPECT_EQ(image->t.pos[1], c.y);
  }
}

// The offsets are random, so the test checks bounds. A range of 20 reaches 10 to each side and
// shrinks with time: at 950 ms the limit is 10 - 9 = 1, and one more is allowed for rounding.
TEST_F(ActionKinds, ShakeStaysInItsRangeAndShrinks) {
  AdvImage* image = LayerImage(0);
  Cmd("action_shake", {0, 0, 2, 20, 1000});
  Cmd("action_run", {-1, 2000});
  Step(0);
  for (int ms = 0; ms < 1000; ms += 50) {
    Step(ms);
    const int limit = 10 - ms / 100;
    EXPECT_GE(image->frame.shakeX, -limit - 1) << ms;
    EXPECT_LE(image->frame.shakeX, limit + 1) << ms;
    EXPECT_GE(image->frame.shakeY, -limit - 1) << ms;
    EXPECT_LE(image->frame.shakeY, limit + 1) << ms;
  }
  Step(1000);
  EXPECT_EQ(image->frame.shakeX, 0);
  EXPECT_EQ(image->frame.shakeY, 0);
}

// The fade alone would take the alpha from 255 to 0 within 500 ms. The steps go on to 900 ms, so
// the hold is checked both during the fade and after it has ended, but before its own end at 1000
// ms.
TEST_F(ActionKinds, SetAlphaHoldsAgainstFades) {
  AdvImage* image = LayerImage(0);
  // The hold is on the later line, so it steps after the fade in every frame.
  Cmd("action_fade", {0, 0, -255, 500});
  Cmd("action_set_alpha", {1, 0, 128, 1000});
  Cmd("action_run", {-1, 2000});
  for (int ms = 0; ms <= 900; ms += 150) {
    Step(ms);
    EXPECT_EQ(AdvImageComposedColour(image) >> 24, 128u) << ms;
  }
}

// The command takes a corner and a size, while the stored rectangle has two corners: 8 + 32 = 40
// and 16 + 24 = 40. With time 0 it is set in the first step.
TEST_F(ActionKinds, AnimationSetsTheActionRect) {
  AdvImage* image = LayerImage(0, 64, 64);
  Cmd("action_animation_ex", {0, 0, 8, 16, 32, 24, 0});
  Cmd("action_run", {-1, 1000});
  Step(0);
  const int32_t want[4] = {8, 16, 40, 40};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image->action.rect[i], want[i]) << i;
}

// The image is allocated directly, without LayerImage, and so gets no sprite. The running move
// writes no delta, but the end of the entry needs no sprite and still adds the 10.
TEST_F(ActionKinds, ImageWithoutSpriteLogsAndStillEndsAtItsValue) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 3);
  Cmd("action_straight", {0, 3, 10, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  Step(0);
  Step(50);
  EXPECT_EQ(image->frame.posA[0], 0);
  EXPECT_EQ(machine().log().count("ActionStraight"), 1);
  Step(100);
  EXPECT_EQ(image->action.x, 10);
}

TEST_F(ActionKinds, MaskWipeCopiesAndFades) {
  AdvImage* from = LayerImage(0, 4, 4);
  AdvImage* mask = LayerImage(1, 4, 4);
  AdvImage* to = LayerImage(2, 4, 4);
  auto fill = [](AdvImage* image, uint32_t v) {
    int32_t pitch = 0, lines = 0;
    uint32_t* px = KuvSpriteLock(image->hSprite, &pitch, &lines);
    // The pitch is used as a count of pixels, so the loop fills whole rows, including any padding.
    for (int i = 0; i < pitch * lines; ++i) px[i] = v;
    KuvSpriteUnlock(image->hSprite);
  };
  fill(from, 0xFF112233);
  fill(mask, 0xFF000000);  // mask byte 0: m = 255, revealed last
  fill(to, 0x00000000);
  Cmd("action_set_mask", {0, 0, 1, 2, 100});
  Cmd("action_run", {-1, 1000});
  Step(0);
  int32_t pitch = 0, lines = 0;
  uint32_t* px = KuvSpriteLock(to->hSprite, &pitch, &lines);
  // The colour is already copied at progress 0 while the alpha is still 0; an untouched target
  // would read 0x00000000.
  EXPECT_EQ(px[0], 0x00112233u);
  KuvSpriteUnlock(to->hSprite);
  Step(100);
  px = KuvSpriteLock(to->hSprite, &pitch, &lines);
  EXPECT_EQ(px[5], 0xFF112233u);
  KuvSpriteUnlock(to->hSprite);
}

}  // namespace
}  // namespace actions_test

namespace actions_test {
namespace {

class ActionKindEdges : public ActionTest {};

// An entry that cannot start stays the current one of its line, so both steps try it and each adds
// a log line.
TEST_F(ActionKindEdges, GraphShowOutsideTheLayersLogsAndWaits) {
  Cmd("action_graph_show", {0, 200, 0});
  Cmd("action_run", {-1, 1000});
  Step(0);
  Step(50);
  EXPECT_EQ(Set(0).states[0].started, 0u);
  EXPECT_GE(machine().log().count("no = 200"), 2);  // tried again in every step
}

// Entry index 2 means that both the sound and the wait behind it are done, even for a channel that
// does not exist. The flags of channel 0 must stay 0 in those rows, so a bad number is not
// redirected to it.
TEST_F(ActionKindEdges, SoundEffectOnAChannelOutsideTheTableDoesNotHoldTheLine) {
  struct Case {
    int32_t channel;
    uint32_t flags;  // of channel 0 afterwards
  } cases[] = {{99, 0}, {-1, 0}, {0, 1 | 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.channel);
    AdvActionRelease(ctx());
    At(0);
    // Reset for each row, so that the flags read below were set by this row's command.
    ctx()->sound.se[0].dwFlags = 0;
    Cmd("action_se", {0, c.channel, 1, 1, 100});
    Cmd("action_wait", {0, 0});
    Cmd("action_run", {-1, 1000});
    Step(0);
    Step(100);
    EXPECT_EQ(Set(0).states[0].entry, 2);
    EXPECT_EQ(ctx()->sound.se[0].dwFlags, c.flags);
  }
}

// The image starts at x = 37, so the slot position must be reached as a place and not added as a
// distance. This has to hold both when the entry runs to its end and when the clear applies it
// from behind a long wait.
TEST_F(ActionKindEdges, MoveposEndsOnItsSlot) {
  for (bool started : {true, false}) {
    SCOPED_TRACE(started);
    AdvActionRelease(ctx());
    At(0);
    AdvImage* image = LayerImage(0, 200, 100);
    image->t.pos[0] = 37;
    int32_t x = 0, y = 0;
    AdvCalcSlotPos(image->hSprite, 3, 0, &x, &y);
    if (!started) Cmd("action_wait", {0, 10000});
    Cmd("action_movepos", {0, 0, 3, 0, 100});
    Cmd("action_run", {-1, 100000});
    Step(0);
    if (started) Step(100);
    Cmd("action_clear", {-1});
    EXPECT_EQ(image->t.pos[0], x);
  }
}

// Each entry has a line of its own, so all five start in the first step. The resulting positions
// are not checked: what counts is that the steps run through, the set ends at its run time and no
// shake is left. INT32_MIN is a hard case because its negative does not fit in 32 bits.
TEST_F(ActionKindEdges, ExtremeValuesStayDefined) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, INT32_MAX, INT32_MIN, 0, 100});
  Cmd("action_circle", {1, 0, INT32_MAX, INT32_MIN, INT32_MAX, 1, INT32_MIN, 2, 3, 4, 100, 3});
  Cmd("action_shake2", {2, 0, 2, 1000, 0, 100});      // period 0
  Cmd("action_shake", {3, 0, 2, INT32_MIN, 100});
  Cmd("action_move_rect", {4, 0, 40, INT32_MAX, 1, 2, 3, 100});
  Cmd("action_run", {-1, 1000});
  for (int ms = 0; ms <= 1000; ms += 50) Step(ms);
  EXPECT_EQ(Set(0).active, 0u);
  EXPECT_EQ(image->frame.shakeX, 0);
}

}  // namespace
}  // namespace actions_test
