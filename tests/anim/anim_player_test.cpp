// The ".ani" player: jobs, waits, the prologue, fast skip, release with and without the result,
// sub-nodes, the slot table, and damaged programs.
#include <cstring>

#include "anim_fixture.h"
#include "graphics/easing.h"

namespace anim_test {
namespace {

using advtest::AniProgram;

// Operand order as the programs below use it: moves and kRotation take x, y, z and a duration in
// ms, kScale a percentage and a duration, kAlpha a signed step and a duration, kAddOffset x, y, z
// with no duration. AniProgram::op does not check the operand count, so a missing operand makes
// the player read the following bytes as its value.
enum : uint8_t {
  kMove = 0, kWait = 1, kScale = 2, kAlpha = 3, kRotation = 4, kAddOffset = 7, kRandomWait = 8, kJump = 10,
  kSubNode = 11, kMoveDecel = 15, kMoveTo = 17, kKeep = 19, kPolar = 20, kEllipseKeep = 21, kEllipseReturn = 22,
  kPrologueMark = 252, kPrologueEnd = 253, kEnd = 255,
};
// Held as int64_t because op() takes its operands in that type and narrows them to 32 bits; the
// value would not fit an int32_t.
constexpr int64_t kForever = 0xFFFFFFFF;

class AnimPlayer : public AnimTest {};

// A job has two places for its value: frame.posB while it runs and the anime block once it has
// landed. Releasing the player clears the anime block, and op 19 decides whether its content is
// first folded into t.posOffset.
TEST_F(AnimPlayer, AMoveRunsHoldsAndIsDroppedOrKeptAtRelease) {
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "with op 19" : "without op 19");
    AniProgram program;
    program.op(kMove, {10, 20, 0, 500}).op(kWait, {1000});
    if (keep) program.op(kKeep);
    program.op(kEnd);
    Ani("MOVE", program);
    At(0);
    AdvImage* image = Started("MOVE");
    const uint32_t slot = image->dwAnimeNo;
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(AdvAnimGetStatus(slot), ADV_ANIM_WAITING);
    Frame(250);
    // Half of the 500 ms has passed, so the running value is half the operands: 10 / 2 = 5 and 20
    // / 2 = 10.
    EXPECT_EQ(image->frame.posB[0], 5);
    EXPECT_EQ(image->frame.posB[1], 10);
    EXPECT_FLOAT_EQ(image->frame.fposB[1], 10.0f);
    Frame(500);
    EXPECT_EQ(image->anime.x, 10);
    EXPECT_EQ(image->anime.y, 20);
    // The landed 10 now sits in anime.x, so the running part must be back at 0 or the picture
    // would be shifted twice.
    EXPECT_EQ(image->frame.posB[0], 0);
    Frame(950);
    EXPECT_EQ(AdvAnimGetStatus(slot), ADV_ANIM_WAITING);
    Frame(1000);  // the wait ends; the program goes on in the next frame
    EXPECT_EQ(IsAnim(slot), 1);
    // This frame reaches the end opcode, which frees the slot and clears the image's link to it.
    Frame(1050);
    EXPECT_EQ(IsAnim(slot), 0);
    EXPECT_EQ(image->dwAnimeNo, 0u);
    EXPECT_EQ(image->anime.x, 0);
    EXPECT_EQ(image->t.posOffset[0], keep ? 10 : 0);
    EXPECT_EQ(image->t.posOffset[1], keep ? 20 : 0);
    EXPECT_FLOAT_EQ(image->t.fposOffset[0], keep ? 10.0f : 0.0f);
    // Empties layer 0 so that the second pass starts from a fresh image without the first pass's
    // offsets.
    AdvLayerRelease(ctx(), 0);
  }
}

// The opcodes between the prologue marks run inside AdvAnimLoad, the rest at AdvAnimStart. The
// offsets 99, 3 and 100 differ so that the sum in anime.x tells which parts have run: 3 after the
// load, 3 + 100 = 103 after the start, and 99 more if the entry offset were ignored.
TEST_F(AnimPlayer, TheStartPrologueRunsAtLoadAndTheRestAtStart) {
  Ani("PRO", AniProgram()
                 .op(kAddOffset, {99, 0, 0})  // before the entry: never run
                 .entry()
                 .op(kPrologueMark)
                 .op(kAddOffset, {3, 0, 0})
                 .op(kPrologueEnd)
                 .op(kAddOffset, {100, 0, 0})
                 .op(kWait, {kForever}));
  AdvImage* image = LayerImage(0);
  ASSERT_EQ(AdvAnimLoad("PRO", image), 1);
  EXPECT_EQ(image->anime.x, 3);
  EXPECT_EQ(AdvAnimGetStatus(image->dwAnimeNo), ADV_ANIM_LOADED);
  Frame(50);  // a stopped player does not run
  EXPECT_EQ(image->anime.x, 3);
  EXPECT_EQ(AdvAnimStart(image->dwAnimeNo), 1);
  EXPECT_EQ(image->anime.x, 103);
}

TEST_F(AnimPlayer, AProgramWithoutPrologueWaitsForItsStart) {
  Ani("PLAIN", AniProgram().op(kAddOffset, {1, 0, 0}).op(kWait, {kForever}));
  AdvImage* image = LayerImage(0);
  ASSERT_EQ(AdvAnimLoad("PLAIN", image), 1);
  EXPECT_EQ(image->anime.x, 0);
  EXPECT_EQ(AdvAnimNodeState(image->dwAnimeNo), ADV_ANIM_LOADED);
}

// During fast skip the endless wait is passed and both jobs land on their end values at once, so
// each pass adds the full 10 to anime.x. The jump back ends the pass for this frame; without that
// limit the loop would never return.
TEST_F(AnimPlayer, FastSkipPassesWaitsLandsJobsAndRunsOneLoopPassPerFrame) {
  Ani("LOOP", AniProgram()
                  .label(0)
                  .op(kMove, {10, 0, 0, 1000})
                  .op(kAlpha, {-5, 1000})
                  .op(kWait, {kForever})
                  .op(kJump, {0}));
  AdvImage* image = LayerImage(0);
  ctx()->sceneSkip = 1;  // skip word bits 0x10
  ASSERT_EQ(AdvAnimLoad("LOOP", image), 1);
  // Loaded during fast skip: it runs at once, one pass.
  EXPECT_EQ(AdvAnimNodeState(image->dwAnimeNo), ADV_ANIM_RUNNING);
  // The load has already made one pass: 0 + 10. The frames at 50 and 100 add one pass each, giving
  // 20 and 30.
  EXPECT_EQ(image->anime.x, 10);
  EXPECT_EQ(image->anime.colour[0], -5);
  // A landed job leaves nothing in the running part.
  EXPECT_EQ(image->frame.colourB[0], 0);
  Frame(50);
  EXPECT_EQ(image->anime.x, 20);
  Frame(100);
  EXPECT_EQ(image->anime.x, 30);
  ctx()->sceneSkip = 0;
  Frame(150);  // a normal pass: the move starts, the wait holds
  // The new move has only just started, so the total is still the 30 gathered while skipping.
  EXPECT_EQ(image->anime.x, 30);
  EXPECT_EQ(AdvAnimNodeState(image->dwAnimeNo), ADV_ANIM_WAITING);
}

// A duration of zero must not lead to a division by the duration: the first step puts the full
// value into the anime block.
TEST_F(AnimPlayer, JobsOfDurationZeroEndInTheirFirstStep) {
  Ani("NOW", AniProgram()
                 .op(kAlpha, {-55, 0})
                 .op(kScale, {50, 0})
                 .op(kRotation, {90, 0, 0, 0})
                 .op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("NOW");
  Frame(50);
  EXPECT_EQ(image->anime.colour[0], -55);
  // The scale operand is a percentage, so 50 becomes 0.5.
  EXPECT_FLOAT_EQ(image->anime.scale, 0.5f);
  EXPECT_EQ(image->anime.rotation[0], 90);
  EXPECT_FLOAT_EQ(image->anime.frotation[0], 90.0f);
}

// The second step is 0x7FFFFFFF, whose low 16 bits are 0xFFFF. Added to -55 in 16 bits this acts
// as -1 and gives -56.
TEST_F(AnimPlayer, AnAlphaStepOfAnyValueWrapsInsteadOfOverflowing) {
  Ani("WRAP", AniProgram().op(kAlpha, {-55, 0}).op(kAlpha, {2147483647, 0}).op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("WRAP");
  Frame(50);
  Frame(100);
  EXPECT_EQ(image->anime.colour[0], static_cast<int16_t>(-55 + 0xFFFF));  // the low 16 bits of the sum
}

TEST_F(AnimPlayer, AWaitForEverHoldsUntilFinishDropsTheResult) {
  Ani("HOLD", AniProgram().op(kAddOffset, {7, 0, 0}).op(kKeep).op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("HOLD");
  const uint32_t slot = image->dwAnimeNo;
  // Steps the clock through 1000, 10000 and 100000 ms; none of them may end the wait.
  for (int ms = 1000; ms <= 100000; ms *= 10) Frame(ms);
  EXPECT_EQ(AdvAnimGetStatus(slot), ADV_ANIM_WAITING);
  AdvAnimFinish(slot);
  EXPECT_EQ(AdvAnimGetStatus(slot), 0);
  EXPECT_EQ(image->dwAnimeNo, 0u);
  EXPECT_EQ(image->t.posOffset[0], 0);  // finish sets discard, whatever op 19 said
}

// Unlike AdvAnimFinish, unloading honours op 19. The job is half way at 20 of 40, is landed on 40
// first, and the landed value is then folded into t.posOffset.
TEST_F(AnimPlayer, UnloadRunsTheFinishOfRunningJobs) {
  Ani("HALF", AniProgram().op(kMove, {40, 0, 0, 1000}).op(kKeep).op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("HALF");
  Frame(500);
  EXPECT_EQ(image->frame.posB[0], 20);
  AdvAnimUnload(image->dwAnimeNo);
  EXPECT_EQ(image->frame.posB[0], 0);
  EXPECT_EQ(image->t.posOffset[0], 40);  // landed on its end value, then folded
}

// Several jobs run side by side, each writing its own part of the frame block. At 500 of 1000 ms
// the linear ones are at half: scale 0.5 / 2 = 0.25, rotation 90 / 2 = 45 and -30 / 2 = -15, alpha
// -100 / 2 = -50.
TEST_F(AnimPlayer, TimedChangesFollowTheirProgress) {
  Ani("MIX", AniProgram()
                 .op(kScale, {50, 1000})
                 .op(kRotation, {90, -30, 0, 1000})
                 .op(kAlpha, {-100, 1000})
                 .op(kMoveDecel, {1000, 0, 0, 1000})
                 .op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("MIX");
  Frame(500);
  EXPECT_FLOAT_EQ(image->frame.scaleB[0], 0.25f);
  EXPECT_FLOAT_EQ(image->frame.scaleB[1], 0.25f);
  EXPECT_EQ(image->frame.rotationB[0], 45);
  EXPECT_EQ(image->frame.rotationB[1], -15);
  EXPECT_EQ(image->frame.colourB[0], -50);
  // The decelerating move is not at half way here, so the expected position comes from the easing
  // function itself, truncated to an integer as the player does.
  const float decel = AdvEaseLogDecel(500, 1000);
  EXPECT_EQ(image->frame.posB[0], static_cast<int32_t>(1000.0f * decel));
  Frame(1000);
  EXPECT_FLOAT_EQ(image->anime.scale, 0.5f);
  EXPECT_EQ(image->anime.rotation[1], -30);
  EXPECT_EQ(image->anime.colour[0], -100);
  EXPECT_EQ(image->anime.x, 1000);
}

// The target is absolute, so the distance is what remains after base and offset: 150 - (100 + 20)
// = 30 for x and 40 - 0 = 40 for y.
TEST_F(AnimPlayer, MoveToReachesTheTargetFromBaseAndOffset) {
  Ani("TO", AniProgram().op(kMoveTo, {0, 150, 40, 0, 100}).op(kWait, {kForever}));
  AdvImage* image = LayerImage(0);
  image->t.pos[0] = 100;
  image->t.posOffset[0] = 20;
  // The position is held both as integers and as floats; both are set because both results are
  // checked below.
  image->t.fpos[0] = 100.0f;
  image->t.fposOffset[0] = 20.0f;
  At(0);
  ASSERT_EQ(AdvAnimLoad("TO", image), 1);
  AdvAnimStart(image->dwAnimeNo);
  Frame(100);
  EXPECT_EQ(image->anime.x, 30);
  EXPECT_EQ(image->anime.y, 40);
  EXPECT_FLOAT_EQ(image->anime.fx, 30.0f);
}

TEST_F(AnimPlayer, EllipsesKeepOrGiveBackTheirEndOffset) {
  // Angle step 0 for x (sine 0) and 128 + 0 for y (sine 1): the end offset is (0, ry + dry).
  for (const uint8_t op : {kEllipseKeep, kEllipseReturn}) {
    SCOPED_TRACE(op);
    Ani("ELL", AniProgram().op(op, {0, 0, 10, 20, 0, 0, 0, 5, 100}).op(kWait, {kForever}));
    At(0);
    AdvImage* image = Started("ELL");
    Frame(50);
    EXPECT_EQ(image->frame.posB[1], static_cast<int32_t>(22.0f * AdvSineTable()[128]));  // 20 + trunc(5 * 0.5)
    Frame(100);
    // The end offset is 20 + 5 = 25. kEllipseKeep moves it into the anime block and empties the
    // running part; kEllipseReturn leaves it in the running part, which the next Frame() clears,
    // so the picture goes back.
    EXPECT_EQ(image->anime.y, op == kEllipseKeep ? 25 : 0);
    EXPECT_EQ(image->frame.posB[1], op == kEllipseKeep ? 0 : 25);
    AdvLayerRelease(ctx(), 0);
  }
}

TEST_F(AnimPlayer, APolarMoveBlocksUntilItArrives) {
  // (3, 4) is 5 unit steps away; (0, 0) is never rounded onto and lands one step past it.
  struct Case {
    int32_t x, y;
    int ticks;
  };
  // The third operand, 50, is the time of one unit step, matching the 50 ms frames below. The tick
  // count is not simply the distance: (-3, 0) is 3 units away but takes 4 ticks.
  for (const Case& k : {Case{3, 4, 5}, Case{0, 0, 1}, Case{-3, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << k.x << "," << k.y);
    Ani("POLAR", AniProgram().op(kPolar, {k.x, k.y, 50}).op(kAddOffset, {0, 0, 1}).op(kWait, {kForever}));
    At(0);
    AdvImage* image = Started("POLAR");
    // Counts the frames spent waiting; the limit of 20 makes a move that never arrives fail the
    // test instead of hanging it.
    int frames = 0;
    while (AdvAnimNodeState(image->dwAnimeNo) == ADV_ANIM_WAITING && frames < 20) Frame(50 * ++frames);
    EXPECT_EQ(frames, k.ticks);
    EXPECT_EQ(image->anime.x, k.x);
    EXPECT_EQ(image->anime.y, k.y);
    // The opcode after a wait runs in the frame after the one that ended it, so one more frame is
    // needed to see z change.
    Frame(50 * ++frames);
    EXPECT_EQ(image->anime.z, 1);  // the program went on
    AdvLayerRelease(ctx(), 0);
  }
}

// With minimum and maximum both 100 the range has no width, so the wait must be exactly 100 ms and
// must not take a remainder by zero.
TEST_F(AnimPlayer, ARandomWaitOfAnEmptyRangeWaitsItsMinimum) {
  Ani("RND", AniProgram().op(kRandomWait, {100, 100}).op(kAddOffset, {1, 0, 0}).op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("RND");
  Frame(50);
  EXPECT_EQ(AdvAnimNodeState(image->dwAnimeNo), ADV_ANIM_WAITING);
  Frame(100);
  Frame(150);
  EXPECT_EQ(image->anime.x, 1);
}

// Operands of kSubNode are the sub-node slot and the label it starts at. Slot 0 runs from label 1
// and changes y while the parent changes x, so the two programs can be told apart on the same
// image.
TEST_F(AnimPlayer, SubNodesRunBesideTheirSlotAndGoWhenTheyEnd) {
  Ani("SUB", AniProgram()
                 .op(kSubNode, {0, 1})
                 .op(kSubNode, {9, 1})  // no such sub-node slot
                 .op(kAddOffset, {1, 0, 0})
                 .op(kWait, {kForever})
                 .label(1)
                 .op(kAddOffset, {0, 5, 0})
                 .op(kWait, {100})
                 .op(kAddOffset, {0, 5, 0})
                 .op(kEnd));
  At(0);
  AdvImage* image = Started("SUB");
  AdvAnimNode* node = AdvAnimSlot(image->dwAnimeNo);
  ASSERT_NE(node->sub[0], nullptr);
  // The refused sub-node 9 is logged and passed over: the parent still reaches the opcode after
  // it.
  EXPECT_EQ(image->anime.x, 1);
  EXPECT_TRUE(machine().log().has("anime sub node error : 9 (0-7)"));
  Frame(50);
  EXPECT_EQ(image->anime.y, 5);
  Frame(150);  // the sub-node's wait ends
  Frame(200);
  // The second add after the 100 ms wait gives 5 + 5 = 10. The end opcode then frees sub[0] alone;
  // the parent stays in its endless wait.
  EXPECT_EQ(image->anime.y, 10);
  EXPECT_EQ(node->sub[0], nullptr);
  EXPECT_EQ(IsAnim(image->dwAnimeNo), 1);
}

// The player cuts off a program that loops without waiting after a fixed amount of work. The test
// does not name that limit: it takes the count of the first run and expects the next frame to add
// the same again.
TEST_F(AnimPlayer, AJumpLoopWithoutWaitsEndsTheFrameAndGoesOnInTheNext) {
  Ani("SPIN", AniProgram().label(0).op(kAddOffset, {1, 0, 0}).op(kJump, {0}));
  At(0);
  AdvImage* image = Started("SPIN");
  const int32_t first = image->anime.x;
  EXPECT_GT(first, 0);
  Frame(50);
  EXPECT_EQ(image->anime.x, 2 * first);
  // Both runs hit the limit, but the message is logged once, so a looping program does not flood
  // the log.
  EXPECT_EQ(machine().log().count("without waiting"), 1);
}

TEST_F(AnimPlayer, SlotNumbersAreCheckedAndTheTableCanFillUp) {
  // Slot 0 means no animation and is accepted without an error; valid slots are 1 to 128.
  EXPECT_EQ(AdvAnimStart(0), 1);
  EXPECT_EQ(AdvAnimStart(129), 0);
  EXPECT_EQ(AdvAnimGetStatus(300), 0);
  EXPECT_EQ(IsAnim(129), 0);
  AdvAnimUnload(129);
  AdvAnimFinish(130);
  for (const char* line : {"AdvAnimStart 129", "AdvAnimGetStatus 300", "IsAnim 129", "AdvAnimUnload 129",
                           "AdvAnimFinish 130"})
    EXPECT_TRUE(machine().log().has(std::string("*** ERROR ") + line + " (1-128)")) << line;

  Ani("TINY", AniProgram().op(kWait, {kForever}));
  // Each load takes one slot and hands them out in order, so layer 127 ends up with slot 128.
  for (int n = 0; n < ADV_ANIM_SLOTS; ++n) ASSERT_EQ(AdvAnimLoad("TINY", LayerImage(n)), 1) << n;
  EXPECT_EQ(AdvImagePoolAt(ADV_IMAGE_LAYER_BASE + 127)->dwAnimeNo, 128u);
  // This image belongs to no layer, so no layer release would free it; the test does so itself
  // below.
  AdvImage* extra = AdvImageAlloc(ADV_IMAGE_KIND_BANK, 0);
  EXPECT_EQ(AdvAnimLoad("TINY", extra), 0);
  EXPECT_EQ(extra->dwAnimeNo, 0u);
  EXPECT_TRUE(machine().log().has("anime slot over"));
  AdvImageReleaseNow(extra);
  AdvAnimReleaseAll(ctx());
  EXPECT_EQ(IsAnim(1), 0);
}

// Alpha 255 - 100 = 155 gives 0x9B in the top byte of the base colour. A linked child keeps its
// base colour and carries the change in colourOffset instead.
TEST_F(AnimPlayer, TheFoldedColourGoesIntoTheBaseUnlessTheImageIsALinkedChild) {
  Ani("FADE", AniProgram().op(kAlpha, {-100, 0}).op(kKeep).op(kWait, {0}).op(kEnd));
  for (const bool child : {false, true}) {
    SCOPED_TRACE(child ? "child" : "plain");
    // Layer 5 counts as a child because a slot of layer 2 names it as its source. The plain case
    // runs first, since the link stays set afterwards.
    if (child) {
      ctx()->layers[2].slots[0].dwType = ADV_SLOT_CHILD;
      ctx()->layers[2].slots[0].lSource = 5;
    }
    At(0);
    AdvImage* image = Started("FADE", 5);
    // In the plain case the 7 is folded into a channel that is already 0xFF, which stays at 0xFF,
    // and the offset is cleared; a child keeps the 7.
    image->t.colourOffset[1] = 7;
    Frame(50);
    Frame(100);
    ASSERT_EQ(image->dwAnimeNo, 0u);
    EXPECT_EQ(image->t.dwColour, child ? 0xFFFFFFFFu : 0x9BFFFFFFu);
    EXPECT_EQ(image->t.colourOffset[0], child ? -100 : 0);
    EXPECT_EQ(image->t.colourOffset[1], child ? 7 : 0);
    AdvLayerRelease(ctx(), 5);
  }
}

TEST_F(AnimPlayer, ReleasingTheImageReleasesItsAnimation) {
  Ani("HOLD", AniProgram().op(kWait, {kForever}));
  At(0);
  AdvImage* image = Started("HOLD", 3);
  // Taken before the release, because the image must not be read afterwards.
  const uint32_t slot = image->dwAnimeNo;
  AdvLayerRelease(ctx(), 3);
  EXPECT_EQ(IsAnim(slot), 0);
}

// Files that cannot be a program are refused at load; programs that leave their file end there.
TEST_F(AnimPlayer, DamagedFilesAreRefusedAndDamagedProgramsEnd) {
  // `loads` tells whether AdvAnimLoad accepts the bytes, and `line` is the text that must then
  // appear in the log, either at the load or while the program runs.
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool loads;
    const char* line;
  };
  const std::vector<Case> cases = {
      {"shorter than its closing words", {0xFF, 0, 0, 0, 0}, false, "anime file refused"},
      {"entry past the end", AniProgram().op(kEnd).entryAt(1000).bytes(), false, "anime file refused"},
      {"operands cut by the end", AniProgram().raw({kMove, 1, 2}).bytes(), true, "anime program error"},
      {"jump to a label outside the table", AniProgram().op(kJump, {5000}).bytes(), true, "anime label error"},
      {"label pointing outside the file", AniProgram().op(kJump, {0}).label(0).bytes(), true, "anime label error"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    machine().log().clear();
    // The table is const, so the patch below works on a copy.
    std::vector<uint8_t> bytes = k.bytes;
    if (std::string(k.what) == "label pointing outside the file") {
      // Label 0 sits at size - 12.
      const uint32_t far = 0x7FFFFFFF;
      // The last 8 bytes are the unused word and the entry offset, and the 4 bytes before them are
      // label 0. The builder can only record offsets inside the code, so the far value is written
      // in by hand.
      std::memcpy(bytes.data() + bytes.size() - 12, &far, 4);
    }
    AniBytes("BAD", bytes);
    AdvImage* image = LayerImage(0);
    EXPECT_EQ(AdvAnimLoad("BAD", image), k.loads ? 1 : 0);
    if (k.loads) {
      // A damaged program still starts successfully; its error ends it, and the following frame
      // releases the slot.
      EXPECT_EQ(AdvAnimStart(image->dwAnimeNo), 1);
      Frame(50);
      EXPECT_EQ(image->dwAnimeNo, 0u);  // ended and released
    } else {
      EXPECT_EQ(image->dwAnimeNo, 0u);
    }
    EXPECT_TRUE(machine().log().has(k.line));
    AdvLayerRelease(ctx(), 0);
  }
  AdvImage* image = LayerImage(1);
  EXPECT_EQ(AdvAnimLoad("MISSING", image), 0);
  EXPECT_TRUE(machine().log().has("[MISSING.ani]"));
}

TEST_F(AnimPlayer, AProgramEndedByItsStartEndsAgainInsteadOfRunningOn) {
  // After the end opcode come bytes that would move the image if they were run.
  Ani("ONCE", AniProgram().op(kAddOffset, {1, 0, 0}).op(kKeep).op(kEnd).op(kAddOffset, {50, 0, 0}));
  At(0);
  AdvImage* image = Started("ONCE");
  EXPECT_EQ(image->anime.x, 1);
  // The player has to meet the end again in this frame. Running past it would leave 1 + 50 = 51 in
  // the offset instead of 1.
  Frame(50);
  EXPECT_EQ(image->dwAnimeNo, 0u);
  EXPECT_EQ(image->t.posOffset[0], 1);
}

}  // namespace
}  // namespace anim_test
