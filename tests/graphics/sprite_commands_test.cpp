// Layer pictures through the script: loading, the display queue, the run commands, clearing,
// face slots, and the loads of sp_load on a work thread driven by hand.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "graphics/display_request.h"
#include "graphics/layer_load.h"
#include "graphics_fixture.h"
#include "platform/list.h"
#include "script/call_records.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/script_load.h"

namespace graphics_test {
namespace {

using advasm::imm;
using advasm::kNone;
using advasm::Program;

// Runs small assembled scripts against the layer commands and looks at the engine between their
// steps. Commands such as sp_set load a picture hidden and queue a display request, and a later
// run command carries out the queue, showing new sprites and releasing old ones. This handler sets
// the yield flag so that machine().Run() returns in mid-script; the next Run() goes on from there,
// which is why many tests call it several times. Background loads pass through a submit hook that
// a test can replace to decide when and on which thread a job runs.
int Pause(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

// "pause" in these scripts: a command slot borrowed for a plain yield.
class PauseCommand {
 public:
  PauseCommand() : code_(AdvCommandFindByName("sp_set_value")->code), previous_(AdvCommandReplace(code_, Pause)) {}
  // The command table outlives the test, so the real handler has to go back or later scripts would
  // pause at this command.
  ~PauseCommand() { AdvCommandReplace(code_, previous_); }

 private:
  // Members are initialised in the order of their declaration, and the second one uses this code
  // to replace the handler, so the two must not be swapped.
  uint32_t code_;
  AdvCommandHandler previous_;
};

// Acts as a pause only while a PauseCommand exists; otherwise the script would call the real
// command.
void PauseHere(Program& p) { p.call("sp_set_value", 0); }

// File number 0 stands for "no file" in the image records: the scripts' first record is unused.
Program Script() {
  Program p;
  p.file("!UNUSED");  // names sort by bytes: this one is record 0
  return p;
}

class SpriteCommands : public GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    Picture("BG.png", 64, 32, 0xFF102030);
    Picture("CH.png", 20, 40, 0xFFC08040);
    Picture("CH2.png", 10, 10, 0xFF00FF00);
  }
  void TearDown() override {
    // The hook is not part of the context and would carry over into the next test, where no one
    // runs the kept jobs.
    AdvSpriteLoadSetSubmit(nullptr);
    GraphicsTest::TearDown();
  }
  // The return stack also carries entries with other tags, so only display requests are counted.
  int Queued() { return KuvListGetDataCount(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST); }
  // A released handle is expected to report no width, which lets the tests ask about a sprite
  // after its release.
  bool Alive(uint32_t sprite) { return KuvSpriteGetWidth(sprite) > 0; }
  // As a member it is in place before SetUp and lasts until the fixture is destroyed, so it covers
  // the whole script.
  PauseCommand pause_;
};

TEST_F(SpriteCommands, PicturesWaitHiddenForTheRunThatShowsThemTogether) {
  Program p = Script();
  p.call("sp_set", 0, {p.file("BG"), imm(3), imm(10), imm(2)});
  p.call("sp_set_ex", 0, {p.file("CH"), imm(5), imm(100), imm(50), imm(0)});
  PauseHere(p);
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.end();
  Start(p);
  // Runs up to the pause: both pictures are loaded and queued, but nothing has been shown.
  machine().Run();
  const uint32_t bg = LayerSprite(3), ch = LayerSprite(5);
  ASSERT_NE(bg, 0u);
  ASSERT_NE(ch, 0u);
  EXPECT_FALSE(Shown(bg));
  EXPECT_FALSE(Shown(ch));
  EXPECT_EQ(Queued(), 2);
  machine().Run();
  EXPECT_TRUE(Shown(bg));
  EXPECT_TRUE(Shown(ch));
  EXPECT_EQ(Queued(), 0);
  EXPECT_TRUE(machine().log().has("sp_set  BG, 3, 10"));
  EXPECT_TRUE(machine().log().has("run  0, 0"));
  // Slot 10 of 21 columns on a 1280-wide screen, anchor 2 (bottom).
  const AdvImage* image = ctx()->layers[3].lpImage;
  // 21 columns leave 20 steps of 1280 / 20 = 64 pixels. Slot 10 is centred at 640, and half of the
  // 64-pixel width is taken off, which gives 608.
  EXPECT_EQ(image->t.pos[0], 10 * 64 - 32);
  EXPECT_EQ(image->t.pos[1], 720 - 32);
  EXPECT_EQ(ctx()->layers[5].lpImage->t.pos[0], 100);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(ch, info);
  // Priority falls as the layer number rises: layer 5 gets 4994.
  EXPECT_EQ(info[KUV_INFO_PRIORITY], static_cast<uint32_t>(4999 - 5));
}

TEST_F(SpriteCommands, ALayoutRecordChangesTheFileAndTheLook) {
  advtest::LayoutEntry e;
  e.key = "BG";
  e.file = "CH";
  e.flags = ADV_LAYOUT_SCALE | ADV_LAYOUT_COLOUR | 0x20000;
  e.scale = 50;
  e.colour = 0x80FFFFFF;
  e.priorityClass = 1;
  e.x = 7;
  e.y = -3;
  advtest::WriteBytes(game() / "graphic.dat", advtest::GraphicDatBytes({e}));
  Program p = Script();
  p.call("sp_set_ex", 0, {p.file("BG"), imm(3), imm(10), imm(20), imm(0)});
  // The z argument is 9 on purpose: with 0xFFFF for both coordinates it must be ignored as well.
  p.call("sp_set_ex", 0, {p.file("CH2"), imm(4), imm(0xFFFF), imm(0xFFFF), imm(9)});
  p.end();
  Start(p);
  // The table has to be loaded before the script runs, because the name is looked up when the
  // command executes.
  ASSERT_EQ(AdvLayoutLoad(ctx()), 1);
  machine().Run();
  const AdvImage* image = ctx()->layers[3].lpImage;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(KuvSpriteGetWidth(image->hSprite), 20);  // CH was loaded in place of BG
  // The record's offset is added to the script's position: 10 + 7 and 20 - 3 both give 17.
  EXPECT_EQ(image->t.pos[0], 17);
  EXPECT_EQ(image->t.pos[1], 17);
  EXPECT_EQ(image->t.scale[0], 0.5f);
  EXPECT_EQ(image->t.dwColour, 0x80FFFFFFu);
  EXPECT_EQ(image->layout.lScale, 50);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(image->hSprite, info);
  // Priority class 1 adds 134, so layer 3 gets 4999 - 3 + 134 = 5130.
  EXPECT_EQ(info[KUV_INFO_PRIORITY], static_cast<uint32_t>(4999 - 3 + 134));
  EXPECT_EQ(info[KUV_INFO_COLOR], 0x80FFFFFFu);
  // 0xFFFF for both: the sprite's own position, z 0.
  const AdvImage* own = ctx()->layers[4].lpImage;
  EXPECT_EQ(own->t.pos[0], 0);
  EXPECT_EQ(own->t.pos[2], 0);
}

TEST_F(SpriteCommands, TheOldPictureStaysUntilTheRunThatReplacesIt) {
  Program p = Script();
  p.call("sp_set_ex", 0, {p.file("BG"), imm(3), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(0), imm(0), imm(0)});
  p.call("sp_set_ex", 0, {p.file("CH"), imm(3), imm(0), imm(0), imm(0)});
  PauseHere(p);
  p.call("run_no_wait", 0);
  p.end();
  Start(p);
  // Stops at the first run command, which yields, so the old picture is on screen and its handle
  // can be noted before the layer is given another.
  machine().Run();
  const uint32_t old_sprite = LayerSprite(3);
  EXPECT_TRUE(Shown(old_sprite));
  // Runs to the pause. The layer already names the new sprite while the old one is still the one
  // being shown.
  machine().Run();
  const uint32_t new_sprite = LayerSprite(3);
  EXPECT_TRUE(Alive(old_sprite));
  EXPECT_TRUE(Shown(old_sprite));
  EXPECT_FALSE(Shown(new_sprite));
  machine().Run();
  EXPECT_FALSE(Alive(old_sprite));
  EXPECT_TRUE(Shown(new_sprite));
}

TEST_F(SpriteCommands, RunDuringSkipAppliesWithoutATransitionAndYields) {
  Program p = Script();
  p.call("sp_set_ex", 0, {p.file("BG"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(1), imm(500), imm(0)});
  // The register is a marker: it stays 0 as long as the script has not continued past the run
  // command.
  p.mov(advasm::reg(1), imm(7));
  p.end();
  Start(p);
  ctx()->skipMode = 1;
  machine().Run();
  EXPECT_TRUE(Shown(LayerSprite(0)));
  EXPECT_TRUE(machine().log().has("run  skip"));
  EXPECT_EQ(KuvEffectIs(), 0);
  EXPECT_EQ(machine().reg(1), 0);  // it yielded
}

TEST_F(SpriteCommands, RunRefusesEffectNumbersAbove100) {
  Program p = Script();
  // 101 is the first effect number past the limit.
  p.call("run", 0, {imm(101), imm(0), imm(0)});
  p.end();
  Start(p);
  machine().Run();
  EXPECT_TRUE(machine().log().has("no = 101"));
}

TEST_F(SpriteCommands, RunStackKeepsTheLastDeferredRun) {
  Program p = Script();
  // From here on, run commands are only counted and remembered, until run_stack is called with 0.
  p.call("run_stack", 0, {imm(1)});
  p.call("sp_set_ex", 0, {p.file("BG"), imm(0), imm(0), imm(0), imm(0)});
  p.call("run", 0, {imm(10), imm(500), imm(0)});
  p.call("run_no_wait", 0);
  PauseHere(p);
  p.call("run_stack", 0, {imm(0)});
  p.end();
  Start(p);
  machine().Run();
  EXPECT_FALSE(Shown(LayerSprite(0)));
  // Both run and run_no_wait were held back, which makes two, and the picture stays hidden.
  EXPECT_EQ(ctx()->runState.lDeferred, 2);
  machine().Run();
  EXPECT_TRUE(Shown(LayerSprite(0)));
  EXPECT_TRUE(machine().log().has("run_stack[2]"));
  // Only the last held command takes effect. That is run_no_wait, so effect 10 of the earlier run
  // never starts.
  EXPECT_EQ(KuvEffectIs(), 0);
  EXPECT_EQ(ctx()->runState.lDeferred, 0);
}

TEST_F(SpriteCommands, LayerArgumentsOutsideTheLayersAreRefused) {
  Program p = Script();
  // 128 is one past the last layer. The other bad value is -2 because -1 has a meaning of its own
  // in sp_cls, where it stands for every layer.
  for (int bad : {128, -2}) p.call("sp_set", 0, {p.file("BG"), imm(bad), imm(0), imm(0)});
  p.call("sp_cls", 0, {imm(200)});
  p.call("face_set", 0, {p.file("BG"), imm(0), imm(0), imm(0)});  // never initialised: layer -1
  // Slot 8 is the bad value here; the layer, 1, is a valid one.
  p.call("face_init", 0, {imm(8), imm(1), imm(0), imm(0), imm(0)});
  p.end();
  Start(p);
  machine().Run();
  // Each refused call has its own number, so a missing message points to the command that let its
  // argument through.
  for (const char* no : {"no = 128", "no = -2", "no = 200", "no = -1", "no = 8"})
    EXPECT_TRUE(machine().log().has(no)) << no;
}

TEST_F(SpriteCommands, ClearingCommands) {
  Program p = Script();
  for (int n : {1, 120, 127}) p.call("sp_set_ex", 0, {p.file("CH2"), imm(n), imm(0), imm(0), imm(0)});
  p.call("sp_set_ex", 0, {kNone, imm(2), imm(0), imm(0), imm(0)});
  PauseHere(p);
  // A count of 0 is logged but clears nothing.
  p.call("sp_cls_ex", 0, {imm(120), imm(0)});
  PauseHere(p);
  // 120 + 20 would reach 139, so the range has to stop at the last layer, 127.
  p.call("sp_cls_ex", 0, {imm(120), imm(20)});
  PauseHere(p);
  p.call("sp_cls", 0, {imm(-1)});
  p.end();
  Start(p);
  machine().Run();
  EXPECT_EQ(ctx()->layers[2].lpImage, nullptr);  // a none file leaves the layer empty
  machine().Run();
  EXPECT_NE(ctx()->layers[120].lpImage, nullptr);
  EXPECT_TRUE(machine().log().has("sp_cls_ex  120, 0"));
  machine().Run();
  EXPECT_EQ(ctx()->layers[120].lpImage, nullptr);
  EXPECT_EQ(ctx()->layers[127].lpImage, nullptr);
  // Layer 1 is outside the range and must survive until sp_cls with -1 clears everything.
  EXPECT_NE(ctx()->layers[1].lpImage, nullptr);
  machine().Run();
  EXPECT_EQ(ctx()->layers[1].lpImage, nullptr);
}

TEST_F(SpriteCommands, SpCreateMakesColourSpritesAndForgetsFailures) {
  Program p = Script();
  p.call("sp_create", 0, {imm(4), p.file("#FF00FF00"), imm(5), imm(6), imm(30), imm(20)});
  p.call("sp_create", 1, {imm(6), p.file("MISSING"), imm(0), imm(0), imm(1), imm(1)});
  p.end();
  Start(p);
  machine().Run();
  ASSERT_NE(LayerSprite(4), 0u);
  EXPECT_EQ(KuvSpriteGetWidth(LayerSprite(4)), 30);
  EXPECT_EQ(ctx()->layers[4].lpImage->t.pos[1], 6);
  EXPECT_EQ(ctx()->layers[6].lpImage, nullptr);
  // Images of layers start at pool index 16, so layer 6 has entry 22. A null layer pointer alone
  // would not show that the entry was given back.
  EXPECT_FALSE(AdvImageLive(AdvImagePoolAt(16 + 6)));  // not left linked
  EXPECT_TRUE(machine().log().has("sprite load error [MISSING]"));
}

TEST_F(SpriteCommands, FacesFollowTheirSlotAnchor) {
  Program p = Script();
  p.call("face_init", 0, {imm(2), imm(40), imm(300), imm(700), imm(1)});
  p.call("face_set", 0, {p.file("CH"), imm(2), imm(5), imm(-5)});
  p.call("run_no_wait", 0);
  PauseHere(p);
  p.call("face_cls", 0, {imm(2)});
  p.end();
  Start(p);
  ctx()->textWindow.bVisible = 1;  // faces appear with the message window
  machine().Run();
  EXPECT_TRUE(Shown(LayerSprite(40)));
  const AdvImage* image = ctx()->layers[40].lpImage;
  ASSERT_NE(image, nullptr);
  // No cells: the cell size is 0, so the anchor itself is the corner.
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(image->hSprite, info);
  // The anchor marks the middle, so half the cell width is subtracted and the face_set offset of 5
  // added. With a cell width of 0 the result is 305.
  EXPECT_EQ(image->t.pos[0], 300 - static_cast<int32_t>(info[KUV_INFO_CELL_WIDTH] >> 1) + 5);
  // The last face_init argument, 1, raises the priority by 134: 4999 - 40 + 134 = 5093.
  EXPECT_EQ(info[KUV_INFO_PRIORITY], static_cast<uint32_t>(4999 - 40 + 134));
  machine().Run();
  EXPECT_EQ(ctx()->layers[40].lpImage, nullptr);
  // face_cls empties the layer but leaves the slot bound to it, so a later face_set needs no new
  // face_init.
  EXPECT_EQ(ctx()->faces[2].lLayer, 40);
}

// sp_load jobs kept for the test to run.
std::vector<std::pair<KuvWorkProc, void*>> g_jobs;
// Returns 1 as if the job had been taken but does not run it, so the load stays pending until the
// test calls the job itself.
int KeepJob(KuvWorkProc proc, void* arg) {
  g_jobs.push_back({proc, arg});
  return 1;
}
// Runs the job on a thread of its own: it must wait for the render lock this thread holds.
std::vector<std::thread> g_threads;
// Both values are captured by copy because the thread may start after this function has returned.
int JobOnThread(KuvWorkProc proc, void* arg) {
  g_threads.emplace_back([proc, arg] { proc(arg); });
  return 1;
}

TEST_F(SpriteCommands, AsyncLoadCompletesWhenTheJobRuns) {
  g_jobs.clear();
  AdvSpriteLoadSetSubmit(KeepJob);
  Program p = Script();
  p.call("sp_load", 0, {p.file("CH"), imm(7), imm(0)});
  // Issued while the load is still pending, so it must be skipped; the same command after the wait
  // goes through.
  p.call("sp_draw", 0, {imm(7)});
  PauseHere(p);
  p.call("sp_load_wait", 0, {imm(7)});
  p.call("sp_draw", 0, {imm(7)});
  p.end();
  Start(p);
  machine().Run();
  const AdvLayer& layer = ctx()->layers[7];
  ASSERT_NE(layer.lpImage, nullptr);
  EXPECT_EQ(layer.dwFlags & ADV_LAYER_LOAD_PENDING, ADV_LAYER_LOAD_PENDING);  // set before the job ran
  EXPECT_TRUE(machine().log().has("sp_draw skip"));
  ASSERT_EQ(g_jobs.size(), 1u);
  // Runs the job on the test's own thread, which makes the moment of completion exact.
  g_jobs[0].first(g_jobs[0].second);
  EXPECT_NE(layer.lpImage->hSprite, 0u);
  // The number can be checked against 0 only because the unused first record keeps CH from being
  // file 0.
  EXPECT_NE(layer.lpImage->lFileNo, 0);
  EXPECT_EQ(layer.dwFlags & ADV_LAYER_LOAD_PENDING, 0u);
  machine().Run();
  EXPECT_TRUE(machine().log().has("sp_load_wait  7 : time 0"));
  EXPECT_TRUE(machine().log().has("sp_draw  7"));
}

// Loads decoded ahead on the renderer's workers complete one by one, in order, when their jobs
// run, each with the picture its job names (a string variable changed before the job ran names
// another file than the command saw).
TEST_F(SpriteCommands, SeveralAsyncLoadsCompleteInOrderWithTheirOwnPictures) {
  g_jobs.clear();
  AdvSpriteLoadSetSubmit(KeepJob);
  Program p = Script();
  p.call("sp_load", 0, {p.file("BG"), imm(1), imm(0)});
  p.call("sp_load", 0, {p.file("CH"), imm(2), imm(0)});
  // The file comes from string variable 3, so its name can still change between the command and
  // the job.
  p.call("sp_load", 0, {advasm::strvar(3), imm(3), imm(0)});
  p.call("sp_load", 0, {p.file("CH2"), imm(4), imm(0)});
  p.end();
  Start(p);
  std::strcpy(ctx()->stringVariables[3], "BG");
  machine().Run();
  // The command saw BG, 64 pixels wide, but the job must load CH2. That is why layer 3 is expected
  // to be 10 wide.
  std::strcpy(ctx()->stringVariables[3], "CH2");  // before the job of layer 3 runs
  ASSERT_EQ(g_jobs.size(), 4u);
  const struct {
    int layer, width;
  } expected[] = {{1, 64}, {2, 20}, {3, 10}, {4, 10}};
  // After job i, layers up to and including i have a file number and the later ones still have
  // none, so no job may complete another's load early.
  for (size_t i = 0; i < g_jobs.size(); ++i) {
    g_jobs[i].first(g_jobs[i].second);
    for (size_t j = 0; j < std::size(expected); ++j)
      EXPECT_EQ(ctx()->layers[expected[j].layer].lpImage->lFileNo != 0, j <= i) << "after job " << i;
  }
  for (const auto& e : expected) {
    SCOPED_TRACE(e.layer);
    EXPECT_EQ(KuvSpriteGetWidth(LayerSprite(e.layer)), e.width);
  }
  EXPECT_EQ(KuvGetPixel(LayerSprite(3), 0, 0), 0xFF00FF00u);
}

TEST_F(SpriteCommands, AFailedAsyncLoadLeavesTheLayerEmpty) {
  g_jobs.clear();
  AdvSpriteLoadSetSubmit(KeepJob);
  Program p = Script();
  p.call("sp_load", 0, {p.file("MISSING"), imm(7), imm(0)});
  PauseHere(p);
  p.call("sp_load_wait", 0, {imm(7)});
  p.call("sp_set_ex", 0, {p.file("CH"), imm(7), imm(0), imm(0), imm(0)});
  p.end();
  Start(p);
  machine().Run();
  ASSERT_EQ(g_jobs.size(), 1u);
  g_jobs[0].first(g_jobs[0].second);
  // The failed job removes the image and clears the pending flag. If the flag stayed set, the wait
  // below would have nothing to end it.
  EXPECT_EQ(ctx()->layers[7].lpImage, nullptr);
  EXPECT_EQ(ctx()->layers[7].dwFlags, 0u);
  machine().Run();
  EXPECT_TRUE(machine().log().has("sp_load_wait  7 : time 0"));  // nothing to wait for
  EXPECT_NE(LayerSprite(7), 0u);
}

TEST_F(SpriteCommands, AClearWaitsForAJobThatHasNotRunYet) {
  g_threads.clear();
  AdvSpriteLoadSetSubmit(JobOnThread);
  Program p = Script();
  p.call("sp_load", 0, {p.file("CH"), imm(9), imm(0)});
  // The job needs the render lock that the script's thread holds, so the clear has to let it
  // finish first. Otherwise the late load could land on the layer after CH2 was set.
  p.call("sp_cls", 0, {imm(9)});
  p.call("sp_set_ex", 0, {p.file("CH2"), imm(9), imm(0), imm(0), imm(0)});
  p.end();
  Start(p);
  machine().Run();
  // Destroying a thread object that is still joinable ends the program, so each is joined before
  // the list is cleared.
  for (std::thread& t : g_threads) t.join();
  g_threads.clear();
  ASSERT_NE(ctx()->layers[9].lpImage, nullptr);
  EXPECT_EQ(KuvSpriteGetWidth(LayerSprite(9)), 10);
  EXPECT_EQ(ctx()->layers[9].dwFlags, 0u);
  AdvRunDisplayRequests(ctx());  // the loaded picture's release was queued by the clear
  int live_sprites_on_9 = 0;
  // Layer 9 has pool index 25. Exactly one live image may carry it, the one with CH2; a second
  // would be the loaded picture left behind.
  for (AdvImage* i = AdvImageLiveHead(); i; i = i->next) live_sprites_on_9 += i->lIndex == 16 + 9;
  EXPECT_EQ(live_sprites_on_9, 1);
}

TEST_F(SpriteCommands, SynchronousLoadsAreDoneAtOnce) {
  Program p = Script();
  p.call("sp_load", 0, {p.file("CH"), imm(3), imm(1)});
  // The load was done inside sp_load, so the wait ends at once and logs time 0.
  p.call("sp_load_wait", 0, {imm(3)});
  p.end();
  Start(p);
  machine().Run();
  EXPECT_NE(LayerSprite(3), 0u);
  EXPECT_TRUE(machine().log().has("sp_load_wait  3 : time 0"));
  EXPECT_TRUE(machine().log().has("sp_load  CH, 3, 1"));
}

TEST_F(SpriteCommands, ResetReleasesQueuedSpritesAndWaitingOldSprites) {
  Program p = Script();
  p.call("sp_set_ex", 0, {p.file("BG"), imm(3), imm(0), imm(0), imm(0)});
  p.call("run_no_wait", 0);
  // The clear queues a request that no run command picks up, which leaves one entry in the queue
  // for the reset to release.
  p.call("sp_cls", 0, {imm(3)});
  p.end();
  Start(p);
  machine().Run();
  // A sprite kept for a transition that never ran.
  const uint32_t kept = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
  AdvLayer& layer = ctx()->layers[5];
  layer.lpImage = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 5);
  // Together with the old sprite set below, this imitates a layer whose transition was prepared
  // but never started. The reset has to release that sprite too, since no image refers to it.
  layer.bCopied = 1;
  layer.hOldSprite = kept;
  EXPECT_EQ(Queued(), 1);
  AdvScriptReset(ctx());
  EXPECT_EQ(Queued(), 0);
  EXPECT_FALSE(Alive(kept));
  for (int n = 0; n < ADV_LAYER_COUNT; ++n) EXPECT_EQ(ctx()->layers[n].lpImage, nullptr);
  EXPECT_EQ(AdvImageLiveHead(), nullptr);
  // Face slots lose their layer as well; -1 marks a slot that has not been initialised.
  EXPECT_EQ(ctx()->faces[0].lLayer, -1);
}

TEST_F(SpriteCommands, TransitionsGetTheLayerParameterOnlyWithoutWaiting) {
  Start(Script());
  for (int no_wait : {0, 1}) {
    AdvLayer& layer = ctx()->layers[8];
    layer.lpImage = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 8);
    layer.lpImage->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
    layer.hNewSprite = layer.lpImage->hSprite;
    layer.hOldSprite = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
    layer.bCopied = 1;
    layer.lTransitionState = ADV_TRANSITION_NEW;
    layer.lTransitionParam = 500;
    // The return value is not needed; the call gives the layer the transition handle that is read
    // from hTransition below.
    AdvLayerTransitionHandle(ctx(), 8);
    AdvDisplayRequestQueue(ctx(), ADV_REQUEST_TRANSITION, 8);
    AdvRunNoWait = no_wait;
    AdvRunDisplayRequests(ctx());
    EXPECT_TRUE(Shown(layer.lpImage->hSprite));
    // The parameter is the transition's time: 0 finishes it at once.
    EXPECT_EQ(KuvSpriteGetTransitionState(layer.hTransition), no_wait ? KUV_TRANSITION_RUNNING : KUV_TRANSITION_DONE);
    // A waiting run sets the parameter to 0, so the transition is over at once; a run without
    // waiting keeps 500 and it is still running.
    EXPECT_EQ(layer.lTransitionParam, no_wait ? 500 : 0);
    EXPECT_EQ(layer.bCopied, 0);
    EXPECT_EQ(layer.hOldSprite, 0u);
    // The flag holds for one pass over the queue and is reset by it, so the next run waits again
    // unless told otherwise.
    EXPECT_EQ(AdvRunNoWait, 0);
    // Empties the layer so that the second pass does not start with the first pass's image and
    // transition.
    AdvLayerRelease(ctx(), 8);
  }
}

TEST_F(SpriteCommands, AShowForAnEmptyLayerIsLoggedAndSkipped) {
  Start(Script());
  // The request is queued by hand because a layer without an image would not get one through
  // sp_set.
  AdvDisplayRequestQueue(ctx(), ADV_REQUEST_SP_SET, 12);
  AdvRunDisplayRequests(ctx());
  EXPECT_TRUE(machine().log().has("drawlayer = 12"));
}

TEST_F(SpriteCommands, TheHistorySkipEndShowsABlackLayer65) {
  Start(Script());
  // No script is run and no request queued here: the call itself must create the black sprite and
  // show it.
  AdvForceRunNoWait(ctx());
  const uint32_t sprite = LayerSprite(65);
  ASSERT_NE(sprite, 0u);
  EXPECT_TRUE(Shown(sprite));
  EXPECT_EQ(KuvGetPixel(sprite, 100, 100), 0xFF000000u);
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 1280);
  EXPECT_TRUE(machine().log().has("force run_no_wait"));
}

TEST_F(SpriteCommands, AClearReleasesAnOldSpriteThatWaitedForATransition) {
  Start(Script());
  const uint32_t kept = KuvSpriteCreate(KuvRenderGetActive(), 4, 4, 0);
  AdvLayer& layer = ctx()->layers[5];
  layer.lpImage = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 5);
  layer.bCopied = 1;
  layer.hOldSprite = kept;
  // The clear only queues the old sprite's release, so the handle stays valid until the requests
  // are run.
  AdvLayerClear(ctx(), 5);
  EXPECT_TRUE(Alive(kept));  // still on screen until the next run
  AdvRunDisplayRequests(ctx());
  EXPECT_FALSE(Alive(kept));
}

TEST_F(SpriteCommands, TenColumnSlots) {
  Start(Program());
  // The mode is a global that selects ten columns in place of 21.
  AdvPosSlot21Mode = 0;
  const uint32_t sprite = KuvSpriteCreate(KuvRenderGetActive(), 200, 100, 0);
  struct Case {
    int slot, anchor, x, y;
  } cases[] = {{5, 0, 540, 0}, {0, 1, -200, 670}, {10, 2, 1280, 620}, {1, 2, -100, 620}};
  for (const Case& c : cases) {
    int32_t x, y;
    AdvCalcSlotPos(sprite, c.slot, c.anchor, &x, &y);
    EXPECT_EQ(x, c.x) << c.slot;
    EXPECT_EQ(y, c.y) << c.slot;
  }
  // Puts the 21-column mode back, which the sp_set test above relies on without setting it.
  AdvPosSlot21Mode = 1;
}

}  // namespace
}  // namespace graphics_test
