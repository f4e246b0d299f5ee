// Layer transitions (sp_copy_image, sp_transition, sp_cls_transition, sp_set_transition) and the
// layer animation commands (sp_set_anime, sp_set_anime_ex, sp_anime_clear).
#include <algorithm>
#include <cstring>
#include <vector>

#include "anim_fixture.h"
#include "graphics/display_request.h"
#include "platform/list.h"
#include "script/call_records.h"

namespace anim_test {
namespace {

using advtest::AniProgram;

// Cmd() calls a command at once, while what it queues waits for Run(), so each test can look at
// the layer and the queue in between. The two pictures differ in size, 64 x 32 and 20 x 40, which
// the centring test relies on.
class LayerCommands : public AnimTest {
 protected:
  void SetUp() override {
    AnimTest::SetUp();
    Picture("BG.png", 64, 32, 0xFF102030);
    Picture("CH.png", 20, 40, 0xFFC08040);
  }
  // File operand of string variable N holding NAME.
  int32_t File(int n, const char* name) {
    // The name stays in the variable until the same N is used again, so two names needed by one
    // command must use different numbers.
    std::strcpy(ctx()->stringVariables[n], name);
    return static_cast<int32_t>(0x10000000 | n);
  }
  int32_t Bg() { return File(1, "BG"); }
  int32_t Ch() { return File(2, "CH"); }
  // Reads the codes without removing the requests, so a later Run() still carries them out. They
  // are sorted, which means the expected lists must be in ascending order of code and say nothing
  // about the queue order.
  std::vector<uint32_t> Queued() {
    std::vector<uint32_t> codes;
    const int n = KuvListGetDataCount(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST);
    for (int i = 0; i < n; ++i)
      codes.push_back(static_cast<AdvDisplayRequest*>(KuvListGetData(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST, i))->dwCode);
    std::sort(codes.begin(), codes.end());
    return codes;
  }
  void Run() { AdvRunDisplayRequests(ctx()); }
  // A released sprite reports width 0.
  bool Alive(uint32_t sprite) { return KuvSpriteGetWidth(sprite) > 0; }
  AdvLayer& Layer(int n) { return ctx()->layers[n]; }
};

// sp_copy_image sets the shown sprite aside, sp_set_ex loads the new picture, and sp_transition
// joins the two; Run() then starts the transition and AdvLayerUpdate() ends it. The old sprite
// must live until that last step, as the fade still draws it.
TEST_F(LayerCommands, ACrossFadeKeepsTheOldSpriteUntilTheTransitionEnds) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Run();
  const uint32_t old_sprite = LayerSprite(3);
  Cmd("sp_copy_image", {3});
  EXPECT_EQ(Layer(3).bCopied, 1);
  EXPECT_EQ(Layer(3).hOldSprite, old_sprite);
  // The sprite has moved from the image to hOldSprite. If both still held it, the next load would
  // release the sprite the transition needs.
  EXPECT_EQ(LayerSprite(3), 0u);
  Cmd("sp_set_ex", {Ch(), 3, 0, 0, 0});
  EXPECT_TRUE(Alive(old_sprite));  // the load released only the image record
  Cmd("sp_transition", {3, 1, 500});
  EXPECT_EQ(last_return_, 1);
  const uint32_t new_sprite = LayerSprite(3);
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NEW);
  EXPECT_EQ(Layer(3).hNewSprite, new_sprite);
  EXPECT_EQ(Layer(3).lTransitionType, 1);
  EXPECT_EQ(Layer(3).lTransitionParam, 500);
  // The first sp_set_ex was already run, so these are the requests of the second load and of the
  // transition.
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{ADV_REQUEST_SP_SET_EX, ADV_REQUEST_TRANSITION}));
  EXPECT_TRUE(machine().log().has("sp_transition 3, 1, 500"));
  Run();
  EXPECT_EQ(Layer(3).bCopied, 0);
  // Run() clears the layer's handle, yet the sprite itself is checked as released only after the
  // update.
  EXPECT_EQ(Layer(3).hOldSprite, 0u);
  EXPECT_TRUE(Shown(new_sprite));
  AdvLayerUpdate(ctx());  // a run passes 0 ms: the transition is over at once
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NONE);
  EXPECT_FALSE(Alive(old_sprite));
  EXPECT_TRUE(Alive(new_sprite));
}

// With no transition to wait for, the old sprite is released by the command itself and a plain
// ADV_REQUEST_SP_SET is queued in place of ADV_REQUEST_TRANSITION.
TEST_F(LayerCommands, WhileSkippingATransitionIsAPlainShow) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Run();
  const uint32_t old_sprite = LayerSprite(3);
  ctx()->skipMode = 1;
  Cmd("sp_copy_image", {3});
  Cmd("sp_set_ex", {Ch(), 3, 0, 0, 0});
  Cmd("sp_transition", {3, 0, 0});
  EXPECT_FALSE(Alive(old_sprite));
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NONE);
  EXPECT_EQ(Layer(3).bCopied, 0);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{ADV_REQUEST_SP_SET, ADV_REQUEST_SP_SET_EX}));
  EXPECT_TRUE(machine().log().has("[skip]sp_transition 3, 0, 0"));
  // Effects switched off degrade the same way.
  ctx()->skipMode = 0;
  KuvEffectEnable(0);
  Cmd("sp_transition", {3, 0, 0});
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NONE);
}

// Removal is a transition with an old sprite and no new one. The image record stays on the layer,
// without its sprite, until the update that ends the transition releases both.
TEST_F(LayerCommands, ClsTransitionRemovesTheLayerWhenTheTransitionEnds) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Run();
  const uint32_t sprite = LayerSprite(3);
  Cmd("sp_cls_transition", {3, 0, 250});
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_REMOVE);
  EXPECT_EQ(Layer(3).hOldSprite, sprite);
  EXPECT_EQ(Layer(3).hNewSprite, 0u);
  EXPECT_EQ(LayerSprite(3), 0u);
  EXPECT_EQ(Queued(), (std::vector<uint32_t>{ADV_REQUEST_CLS_TRANSITION}));
  // Once more while it is being removed: nothing, not even a trace.
  Cmd("sp_cls_transition", {3, 0, 250});
  // The repeated call still returns 1, so the script goes on; a second request for the same layer
  // would act on a layer that is already going away.
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(machine().log().count("sp_cls_transition"), 1);
  EXPECT_EQ(Queued().size(), 1u);
  Run();
  AdvLayerUpdate(ctx());
  EXPECT_EQ(Layer(3).lpImage, nullptr);
  EXPECT_FALSE(Alive(sprite));
}

TEST_F(LayerCommands, ClsTransitionWhileSkippingClearsAtOnce) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Run();
  ctx()->skipMode = 1;
  Cmd("sp_cls_transition", {3, 0, 0});
  // The layer is empty right after the command, without a Run().
  EXPECT_EQ(Layer(3).lpImage, nullptr);
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NONE);
}

// The operand 0x0FFFFFFF stands for no file here: the command loads nothing, leaves the image in
// place and sets no result, so V[200] keeps the -777 from Cmd().
TEST_F(LayerCommands, SetTransitionWithoutAFileDropsRecordedOperationsAndKeepsChildLinks) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  AdvLayer& layer = Layer(3);
  layer.slots[0].dwType = ADV_SLOT_CHILD;
  layer.slots[1].dwType = 5;
  // A slot that is both a child and a recorded operation loses only the operation: ADV_SLOT_CHILD
  // | 3 becomes ADV_SLOT_CHILD, while the plain 5 becomes 0.
  layer.slots[2].dwType = ADV_SLOT_CHILD | 3;
  layer.lMovieLoop = 1;
  EXPECT_EQ(Cmd("sp_set_transition", {0x0FFFFFFF, 3, 0, 0}), -777);
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(layer.slots[0].dwType, ADV_SLOT_CHILD);
  EXPECT_EQ(layer.slots[1].dwType, 0u);
  EXPECT_EQ(layer.slots[2].dwType, ADV_SLOT_CHILD);
  EXPECT_EQ(layer.lMovieLoop, 0);
  EXPECT_NE(layer.lpImage, nullptr);
}

// One command does the work of copy, load and transition. It keeps the image record and swaps the
// sprite inside it, so the position has to be corrected for the new size.
TEST_F(LayerCommands, SetTransitionLoadsTheNewPictureCentredOnTheOld) {
  Cmd("sp_set_ex", {Bg(), 3, 100, 50, 0});
  Run();
  const uint32_t old_sprite = LayerSprite(3);
  AdvImage* image = Layer(3).lpImage;
  Cmd("sp_set_transition", {Ch(), 3, 0, 300});
  ASSERT_EQ(last_return_, 1);
  EXPECT_EQ(Layer(3).lpImage, image);  // the same image record
  const uint32_t new_sprite = LayerSprite(3);
  EXPECT_NE(new_sprite, old_sprite);
  EXPECT_EQ(KuvSpriteGetWidth(new_sprite), 20);
  // dx = (20 - 64) >> 1 = -22, dy = (40 - 32) >> 1 = 4.
  EXPECT_EQ(image->t.pos[0], 122);
  EXPECT_EQ(image->t.pos[1], 46);
  EXPECT_FLOAT_EQ(image->t.fpos[0], 122.0f);
  EXPECT_EQ(Layer(3).hOldSprite, old_sprite);
  EXPECT_EQ(Layer(3).hNewSprite, new_sprite);
  EXPECT_EQ(Layer(3).lTransitionState, ADV_TRANSITION_NEW);
  EXPECT_EQ(std::string(image->szFileName, 2), "CH");
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(new_sprite, info);
  // The new sprite must take the priority that belongs to its layer, 4999 - 3 = 4996, or it would
  // be drawn at a different depth than the old one.
  EXPECT_EQ(info[KUV_INFO_PRIORITY], static_cast<uint32_t>(4999 - 3));
  EXPECT_TRUE(machine().log().has("sp_set_transition  CH, 3, 0, 300"));
  Run();
  AdvLayerUpdate(ctx());
  EXPECT_FALSE(Alive(old_sprite));
  EXPECT_TRUE(Shown(new_sprite));

  // Layer 4 has no image to start from, so the command returns 0 and logs the layer number.
  Cmd("sp_set_transition", {Ch(), 4, 0, 0});
  EXPECT_EQ(last_return_, 0);
  EXPECT_TRUE(machine().log().has("sprite transition error : no image [4]"));
}

// The layer has room for one old sprite. The second copy overwrites the handle of the first, so
// that sprite has to be released or nothing could ever free it.
TEST_F(LayerCommands, AnOldSpriteThatNeverTransitionedIsReleasedWhenAnotherTakesItsPlace) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Run();
  const uint32_t first = LayerSprite(3);
  Cmd("sp_copy_image", {3});
  Cmd("sp_set_ex", {Ch(), 3, 0, 0, 0});
  const uint32_t second = LayerSprite(3);
  Cmd("sp_copy_image", {3});  // the first old sprite never had its transition
  EXPECT_EQ(Layer(3).hOldSprite, second);
  Run();
  EXPECT_FALSE(Alive(first));
  EXPECT_TRUE(Alive(second));
}

// An unknown type is logged and replaced by 0, and the transition still takes place; a layer
// outside the table makes the command return 0.
TEST_F(LayerCommands, TransitionNumbersOutsideTheTableTakeTypeZero) {
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Cmd("sp_transition", {3, 7, 0});
  EXPECT_EQ(Layer(3).lTransitionType, 0);
  EXPECT_TRUE(machine().log().has("sprite transition type error [7]"));
  Cmd("sp_transition", {300, 0, 0});
  EXPECT_EQ(last_return_, 0);
}

// ---- animations ----

TEST_F(LayerCommands, SetAnimeStartsNowOrAtTheNextRun) {
  // Op 7 adds an offset at once and op 1 with 0xFFFFFFFF waits for ever, so anime.x turns 5
  // exactly when the animation has started and the slot stays in use.
  Ani("STEP", AniProgram().op(7, {5, 0, 0}).op(1, {0xFFFFFFFF}));
  for (const char* command : {"sp_set_anime", "sp_set_anime_ex"}) {
    // The third argument puts off the start: with 1 the animation is only loaded and Run() starts
    // it, with 0 the command starts it itself.
    for (const int32_t later : {1, 0}) {
      SCOPED_TRACE(testing::Message() << command << " start=" << later);
      Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
      Run();
      if (std::string(command) == "sp_set_anime") {
        Cmd(command, {3, File(3, "STEP"), later});
      } else {
        // The extended form takes eight more numbers, which the trace line checked at the end must
        // list in this order.
        Cmd(command, {3, File(3, "STEP"), later, 1, 2, 3, 4, 5, 6, 7, 8});
      }
      EXPECT_EQ(last_return_, 1);
      AdvImage* image = Layer(3).lpImage;
      ASSERT_NE(image->dwAnimeNo, 0u);
      EXPECT_TRUE(image->layout.dwFlags & ADV_LAYOUT_ANIME);
      EXPECT_EQ(std::string(image->layout.szAnime), "STEP");
      EXPECT_EQ(image->anime.x, later ? 0 : 5);
      EXPECT_EQ(AdvAnimGetStatus(image->dwAnimeNo), later ? ADV_ANIM_LOADED : ADV_ANIM_WAITING);
      Run();
      // Both ways end at 5. A 10 would mean that Run() had started an animation that was already
      // running.
      EXPECT_EQ(image->anime.x, 5);
      // Empties the layer so that the next of the four passes loads into a clean one.
      Cmd("sp_cls", {3});
      Run();
    }
  }
  EXPECT_TRUE(machine().log().has("sp_set_anime  3, STEP, 1"));
  EXPECT_TRUE(machine().log().has("sp_set_anime_ex  3, STEP, 0, 1, 2, 3, 4, 5, 6, 7, 8"));
}

// KEEP holds op 19 and DROP does not, so replacing the first leaves its 5 in t.posOffset, while
// clearing the second loses its 9.
TEST_F(LayerCommands, ANewAnimationReleasesThePreviousOneWithItsResult) {
  Ani("KEEP", AniProgram().op(7, {5, 0, 0}).op(19).op(1, {0xFFFFFFFF}));
  Ani("DROP", AniProgram().op(7, {0, 9, 0}).op(1, {0xFFFFFFFF}));
  Cmd("sp_set_ex", {Bg(), 3, 0, 0, 0});
  Cmd("sp_set_anime", {3, File(3, "KEEP"), 0});
  const uint32_t first = Layer(3).lpImage->dwAnimeNo;
  Cmd("sp_set_anime", {3, File(3, "DROP"), 0});
  AdvImage* image = Layer(3).lpImage;
  EXPECT_EQ(image->t.posOffset[0], 5);
  EXPECT_EQ(image->anime.y, 9);
  // The old animation is released before the new one is loaded; in the other order the new one
  // would get a different slot.
  EXPECT_EQ(image->dwAnimeNo, first);  // the slot was free again
  Cmd("sp_anime_clear", {3});
  EXPECT_EQ(image->dwAnimeNo, 0u);
  EXPECT_EQ(IsAnim(first), 0);
  EXPECT_EQ(image->t.posOffset[1], 0);
}

// An empty layer inside the table is logged and returns 1, so the script goes on; a layer number
// outside the table, too high or negative, returns 0.
TEST_F(LayerCommands, AnimeCommandsRefuseLayersOutsideTheTableAndSkipEmptyLayers) {
  Ani("STEP", AniProgram().op(1, {0xFFFFFFFF}));
  Cmd("sp_set_anime", {4, File(3, "STEP"), 0});
  EXPECT_EQ(last_return_, 1);
  EXPECT_TRUE(machine().log().has("not image : sp_set_anime 4"));
  Cmd("sp_set_anime_ex", {4, File(3, "STEP"), 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_TRUE(machine().log().has("not image : sp_set_anime_ex 4"));
  Cmd("sp_set_anime", {200, File(3, "STEP"), 0});
  EXPECT_EQ(last_return_, 0);
  Cmd("sp_set_anime_ex", {-1, File(3, "STEP"), 0, 0, 0, 0, 0, 0, 0, 0, 0});
  EXPECT_EQ(last_return_, 0);
  EXPECT_TRUE(machine().log().has("illegal layer : sp_set_anime_ex -1"));
  Cmd("sp_anime_clear", {4});
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(ctx()->stackDepth, 0);  // every argument was taken
}

}  // namespace
}  // namespace anim_test

namespace anim_test {
namespace {

// A script attaches an animation; the engine frame clears the deltas, steps the players and
// pushes the composed position to the sprite.
TEST_F(LayerCommands, EngineFramesShowTheAnimatedPicture) {
  // The move covers 30 in 100 ms from the base x of 10: at 50 ms the sprite is at 10 + 15 = 25, at
  // 100 ms at 10 + 30 = 40. The endless wait then keeps the player alive.
  Ani("SLIDE", AniProgram().op(0, {30, 0, 0, 100}).op(1, {0xFFFFFFFF}));
  advasm::Program p;
  p.file("!UNUSED");  // file number 0 means no file
  p.call("sp_set_ex", 0, {p.file("BG"), advasm::imm(3), advasm::imm(10), advasm::imm(0), advasm::imm(0)});
  p.call("sp_set_anime", 0, {advasm::imm(3), p.file("SLIDE"), advasm::imm(0)});
  p.call("run_no_wait", 0);
  p.end();
  Start(p);
  // The clock must stand at 0 before the script runs, since the move counts its time from the
  // moment the script starts it.
  At(0);
  machine().Run();
  // Read after the script has run, because the layer has no sprite before.
  const uint32_t sprite = LayerSprite(3);
  auto x = [&] {
    uint32_t info[KUV_INFO_WORDS];
    KuvSpriteGetInfo(sprite, info);
    float f;
    // The info words are unsigned integers, but this one holds the bits of a float, so they are
    // copied and not converted.
    std::memcpy(&f, &info[KUV_INFO_X], sizeof f);
    return f;
  };
  At(50);
  machine().EngineFrames(1);
  EXPECT_FLOAT_EQ(x(), 25.0f);
  At(100);
  machine().EngineFrames(1);
  EXPECT_FLOAT_EQ(x(), 40.0f);
  At(150);
  machine().EngineFrames(1);
  EXPECT_FLOAT_EQ(x(), 40.0f);  // the end value stays in the animation block
}

}  // namespace
}  // namespace anim_test
