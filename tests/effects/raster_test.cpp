// Raster effects of layer pictures: the eight slots, their reclaiming, the wait and the release.
#include "effects_fixture.h"

namespace effects_test {
namespace {

// Calls the layer raster commands directly and checks the three places that must agree: the slot
// table with its list, the layer's pointer to its slot, and the wave on the layer's sprite. An
// idle script supplies the context, and a test gives a layer its picture before it starts an
// effect there. Time passes through At alone, with no script frames, so slots change hands only
// inside the commands, the layer release and the reset.
class Raster : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    StartIdle();
  }
  AdvLayer& Layer(int n) { return ctx()->layers[n]; }
  // The layer must have a picture, since its image pointer is followed without a test.
  const kuv::render::Wave* LayerWave(int n) { return SpriteWave(Layer(n).lpImage->hSprite); }
  int UsedSlots() {
    int n = 0;
    for (AdvFxSlot* s = AdvFxListHead(); s; s = s->next) ++n;
    return n;
  }
};

// Speed and frequency are divided by 100 for the sprite, 250 giving 2.5 and 50 giving 0.5, while
// the amplitude goes through as it is. The slot keeps the undivided values, which are what a save
// writes.
TEST_F(Raster, StartPassesTheWaveAndSpeedsAsHundredths) {
  LayerImage(3);
  EXPECT_EQ(Cmd("fx_raster_start", {3, 250, 50, 12}), 1);
  AdvFxSlot* slot = Layer(3).lpFx;
  ASSERT_EQ(slot, AdvFxSlotAt(0));
  EXPECT_EQ(slot->lState, ADV_FX_RUNNING);
  EXPECT_EQ(slot->lLayer, 3);
  EXPECT_EQ(slot->lpParams[0], 250);
  EXPECT_EQ(slot->lpParams[2], 12);
  EXPECT_EQ(LayerWave(3)->state, 1);
  EXPECT_EQ(LayerWave(3)->speed, 2.5f);
  EXPECT_EQ(LayerWave(3)->frequency, 0.5f);
  EXPECT_EQ(LayerWave(3)->amplitude, 12.0f);
  EXPECT_TRUE(machine().log().has("fx_raster_start 3, 250, 50, 12"));
}

TEST_F(Raster, AStoppedSlotIsReclaimedOnceItsEffectHasEnded) {
  LayerImage(1);
  LayerImage(2);
  Cmd("fx_raster_start", {1, 100, 100, 8});
  At(100);
  Cmd("fx_raster_stop", {1, 500});
  EXPECT_EQ(AdvFxSlotAt(0)->lState, ADV_FX_STOPPING);
  EXPECT_EQ(LayerWave(1)->state, 2);
  // The stop began at 100 ms and takes 500, so it ends exactly now. No frame runs in between: the
  // next start itself finds the ended effect, frees slot 0 and clears layer 1's pointer.
  At(600);
  Cmd("fx_raster_start", {2, 100, 100, 8});
  EXPECT_EQ(Layer(1).lpFx, nullptr);
  EXPECT_EQ(Layer(2).lpFx, AdvFxSlotAt(0));  // the first slot again
  EXPECT_EQ(UsedSlots(), 1);
}

TEST_F(Raster, AStoppingEffectThatStillRunsKeepsItsSlot) {
  LayerImage(1);
  LayerImage(2);
  Cmd("fx_raster_start", {1, 100, 100, 8});
  Cmd("fx_raster_stop", {1, 500});
  // Only 100 of the 500 ms have gone, so slot 0 is still taken and the new effect gets slot 1.
  At(100);
  Cmd("fx_raster_start", {2, 100, 100, 8});
  EXPECT_EQ(Layer(1).lpFx, AdvFxSlotAt(0));
  EXPECT_EQ(Layer(2).lpFx, AdvFxSlotAt(1));
  EXPECT_EQ(AdvFxListHead(), AdvFxSlotAt(1));  // newest first
}

TEST_F(Raster, AnotherStartOnTheSameLayerTakesThePlaceOfItsEffect) {
  LayerImage(4);
  Cmd("fx_raster_start", {4, 100, 100, 8});
  Cmd("fx_raster_start", {4, 300, 100, 2});
  // Were the first slot left in the list, the layer would no longer point to it and clearing the
  // layer could not free it.
  EXPECT_EQ(UsedSlots(), 1);
  EXPECT_EQ(Layer(4).lpFx->lpParams[0], 300);
  EXPECT_EQ(LayerWave(4)->amplitude, 2.0f);
  Cmd("fx_effect_cls", {4});
  EXPECT_EQ(UsedSlots(), 0);  // nothing stays behind to come back after a load
}

// The ninth start still returns 1, so the script goes on, but the layer gets neither a slot nor a
// wave.
TEST_F(Raster, EightSlotsAtMost) {
  for (int n = 0; n < 9; ++n) LayerImage(n);
  for (int n = 0; n < 9; ++n) EXPECT_EQ(Cmd("fx_raster_start", {n, 100, 100, 4}), 1);
  EXPECT_EQ(UsedSlots(), 8);
  EXPECT_EQ(Layer(8).lpFx, nullptr);
  EXPECT_EQ(LayerWave(8)->state, 0);
}

TEST_F(Raster, ClearingOrReleasingTheLayerFreesItsSlotAndEffect) {
  for (int n : {5, 6}) LayerImage(n);
  Cmd("fx_raster_start", {5, 100, 100, 4});
  Cmd("fx_raster_start", {6, 100, 100, 4});
  Cmd("fx_effect_cls", {5});
  EXPECT_EQ(Layer(5).lpFx, nullptr);
  EXPECT_EQ(LayerWave(5)->state, 0);
  EXPECT_EQ(AdvFxSlotAt(0)->lState, ADV_FX_FREE);
  // Layer 6 holds the last used slot, so releasing the layer must empty the list without a clear
  // command.
  AdvLayerRelease(ctx(), 6);
  EXPECT_EQ(UsedSlots(), 0);
  EXPECT_EQ(AdvFxListHead(), nullptr);
}

TEST_F(Raster, LayersOutsideTheTableOrWithoutPicturesChangeNothing) {
  // The first three numbers lie outside the 128 layers; 9 is inside but has no picture.
  for (int n : {-1, 128, 1 << 20, 9}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(Cmd("fx_raster_start", {n, 100, 100, 4}), 1);
    EXPECT_EQ(Cmd("fx_raster_stop", {n, 100}), 1);
    EXPECT_EQ(Cmd("fx_effect_cls", {n}), 1);
    EXPECT_EQ(Cmd("fx_effect_wait", {n}), 1);
    EXPECT_EQ(ctx()->vm.yield, 0);
    EXPECT_EQ(UsedSlots(), 0);
  }
}

TEST_F(Raster, TheWaitRunsAgainUntilTheEffectHasEndedOrTheSkipWordIsSet) {
  LayerImage(2);
  Cmd("fx_raster_start", {2, 100, 100, 4});
  Cmd("fx_raster_stop", {2, 200});
  const uint32_t point = ctx()->vm.scriptPoint = 100;
  EXPECT_EQ(Cmd("fx_effect_wait", {2}), 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, point - 12);  // back over its own call
  EXPECT_EQ(ctx()->vm.yield, 1);
  EXPECT_EQ(AdvFxWaitState.bWaiting, 1);
  // The repeated call pops nothing: the value on the stack stays.
  ctx()->vm.scriptPoint = point;
  ctx()->stackDepth = 0;
  AdvStackPush(ctx(), 55);
  ctx()->vm.yield = 0;
  // The handler is called by its code because Cmd would empty the stack and push the argument
  // again, hiding whether the repeated call pops.
  AdvCommandFind(0x130002)(ctx());
  EXPECT_EQ(ctx()->stackDepth, 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, point - 12);
  // The 200 ms stop that began at 0 is over, so the call leaves the script point alone and ends
  // the wait.
  At(200);
  ctx()->vm.scriptPoint = point;
  ctx()->vm.yield = 0;
  AdvCommandFind(0x130002)(ctx());
  EXPECT_EQ(ctx()->vm.scriptPoint, point);
  EXPECT_EQ(ctx()->vm.yield, 0);
  EXPECT_EQ(AdvFxWaitState.bWaiting, 0);
  // A running effect while skipping: no wait.
  Cmd("fx_raster_start", {2, 100, 100, 4});
  ctx()->skipMode = 1;
  EXPECT_EQ(Cmd("fx_effect_wait", {2}), 1);
  EXPECT_EQ(ctx()->vm.yield, 0);
  EXPECT_EQ(AdvFxWaitState.bWaiting, 0);
}

TEST_F(Raster, TheResetFreesEverySlot) {
  for (int n = 0; n < 3; ++n) LayerImage(n);
  for (int n = 0; n < 3; ++n) Cmd("fx_raster_start", {n, 100, 100, 4});
  // A wait left under way: if it outlived the reset, the next wait would count as a repeat and
  // leave its argument on the stack.
  AdvFxWaitState = {1, 2};
  AdvScriptReset(ctx());
  EXPECT_EQ(AdvFxListHead(), nullptr);
  for (int i = 0; i < ADV_FX_SLOTS; ++i) EXPECT_EQ(AdvFxSlotAt(i)->lState, ADV_FX_FREE);
  EXPECT_EQ(AdvFxWaitState.bWaiting, 0);
  for (int n = 0; n < 3; ++n) EXPECT_EQ(Layer(n).lpFx, nullptr);
}

}  // namespace
}  // namespace effects_test
