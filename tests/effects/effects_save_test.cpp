// The screen-effect and raster-effect blocks of the snapshot: their layouts, the effects started
// again by a load, and damaged blocks refused.
#include <algorithm>
#include <cstring>
#include <tuple>
#include <vector>

#include "effects_fixture.h"
#include "save/save_buffer.h"
#include "util/bytes.h"

namespace effects_test {
namespace {

// Starts effects through their script commands, compares the bytes that the save routines append
// with hand-written word lists, then loads a save point and looks at what came back. The set-up
// script puts pictures on layers 0 to 7 and ends ahead of a tail of waits, which is where the save
// points resume. Block and SaveAndLoad work on the same snapshot buffer, so Block hands out a copy
// of its bytes. The check tests give hand-made blocks straight to the validators, and the last
// test damages one word inside a whole snapshot.
std::vector<uint8_t> Words(std::initializer_list<int64_t> words) {
  adv::ByteWriter out;
  for (int64_t w : words) out.u32(static_cast<uint32_t>(w));
  return out.buffer();
}

class EffectSave : public EffectTest {
 protected:
  void SetUp() override {
    EffectTest::SetUp();
    Picture("BG.png", 32, 16, 0xFF102030);
    Picture("SNOW.png", 4, 6, 0xFFFFFFFF);
    Picture("PETAL.png", 64, 16, 0xFFFF80C0);
    Program p;
    p.file("!UNUSED");  // record 0: no file to the layers
    p.file("SNOW");
    p.file("PETAL");
    // There are eight raster slots, so eight layers with pictures let a test fill them all.
    for (int n = 0; n < 8; ++n) p.call("sp_set_ex", 0, {p.file("BG"), imm(n), imm(0), imm(0), imm(0)});
    p.call("run_no_wait", 0);
    p.end();
    const advasm::Label tail = p.label_here();
    // The end command stops the first run before these waits, so they run after a resume and give
    // the restored script frames to pass.
    for (int i = 0; i < 32; ++i) p.call("wait_frame", 0);  // where the snapshots resume
    Start(p);
    resume_point_ = 12 + machine().point(tail);
    ASSERT_EQ(AdvSaveBufferInit(ctx(), 320, 240), 1);
    ctx()->saveBuffer.lLoadAfter = -1;
    machine().Run();
  }
  int32_t File(const char* name) { return AdvFileFind(&ctx()->tables, name); }
  uint32_t resume_point_ = 0;

  // What one owner's save routine appends.
  template <typename Save>
  std::vector<uint8_t> Block(Save save) {
    // Rewinding the position makes the owner's block start at byte 0, so the copied range holds
    // that block alone. Whatever snapshot the buffer held before is overwritten.
    AdvSaveBuffer& s = ctx()->saveBuffer;
    s.lSnapshotPosition = 0;
    s.bIncomplete = 0;
    save(ctx());
    return std::vector<uint8_t>(s.lpSnapshot, s.lpSnapshot + s.lSnapshotPosition);
  }
  // A save point, then the load that rebuilds the engine from it.
  bool SaveAndLoad() {
    AdvSavePointTake(ctx(), resume_point_);
    return AdvSnapshotResume(ctx()) == 1;
  }
  // Null for a layer without a picture as well as for a sprite that is gone, so a test reading
  // through the pointer needs the layer's picture to have been restored.
  const kuv::render::Wave* LayerWave(int n) {
    AdvImage* image = ctx()->layers[n].lpImage;
    return image ? SpriteWave(image->hSprite) : nullptr;
  }
};

// The flags word 0x1D is 1 + 4 + 8 + 16: shake, snow, petals and raster, whose pieces follow in
// that order. Snow and petals store the count before the wind, the reverse of the command's
// arguments: wind 3, count 7 is written as 7, 3.
TEST_F(EffectSave, RunningEffectsAreWrittenInTheirOrderAndStartAgainAfterALoad) {
  Cmd("shake", {1, 6, -1, 2});
  Cmd("snow", {File("SNOW"), 0, 3, 7});
  Cmd("sakura", {File("PETAL"), 0, -2, 9});
  Cmd("raster", {12, 100, 200, 6});
  Cmd("fx_raster_start", {1, 150, 50, 3});
  Cmd("fx_raster_start", {2, 250, 60, 5});
  EXPECT_EQ(Block(AdvEffectSave), Words({0x1D, 1, 6, -1, 2, File("SNOW"), 0, 7, 3, File("PETAL"), 0, 9, -2,
                                          12, 100, 200, 6}));
  EXPECT_EQ(Block(AdvFxSave), Words({1, 2, 0, 250, 60, 5, 1, 1, 0, 150, 50, 3, -1}));  // newest first

  ASSERT_TRUE(SaveAndLoad());
  const AdvEffectState& e = Effects();
  EXPECT_EQ(e.dwActiveBits, uint32_t(ADV_EFFECT_SHAKE | ADV_EFFECT_SNOW | ADV_EFFECT_SAKURA | ADV_EFFECT_RASTER));
  EXPECT_EQ(e.shake.lMode, 1);
  EXPECT_EQ(e.shake.lAmplitude, 6);
  EXPECT_EQ(e.shake.lTargets, 2);
  EXPECT_EQ(e.snow.lCount, 7);
  EXPECT_EQ(e.snow.lWind, 3);
  EXPECT_TRUE(Alive(e.snow.flakes[0].hSprite));
  EXPECT_EQ(e.sakura.lCount, 9);
  EXPECT_EQ(e.sakura.lWind, -2);
  EXPECT_TRUE(Alive(e.sakura.petals[0].hSprite));
  EXPECT_EQ(e.raster.lLayer, 12);
  EXPECT_EQ(kuv::render::screen_raster().wave.state, 1);
  // Parameters are hundredths, so 150 comes back as 1.5 and 250 as 2.5. Both are exact in a float,
  // which allows the comparison with EXPECT_EQ.
  for (auto [layer, speed, amplitude] : {std::tuple{1, 1.5f, 3.0f}, std::tuple{2, 2.5f, 5.0f}}) {
    ASSERT_NE(LayerWave(layer), nullptr) << layer;
    EXPECT_EQ(LayerWave(layer)->state, 1) << layer;
    EXPECT_EQ(LayerWave(layer)->speed, speed) << layer;
    EXPECT_EQ(LayerWave(layer)->amplitude, amplitude) << layer;
  }
  EXPECT_EQ(ctx()->stackDepth, 0);  // the restarts leave the restored value stack alone
}

// The clock stays at 0, so the 1000 ms fades and the flash are still under way when the blocks are
// written. A stopping layer effect leaves its state word 2 without layer or parameters, so the
// load has nothing to start again from it.
TEST_F(EffectSave, FadingAndStoppingEffectsAndTheFlashAreNotSaved) {
  Cmd("snow", {File("SNOW"), 0, 1, 5});
  Cmd("effect_stop", {4, 1000});
  Cmd("flush", {255, 255, 255, 1000});
  Cmd("raster", {3, 100, 100, 4});
  Cmd("effect_stop", {0x10, 1000});
  Cmd("fx_raster_start", {4, 100, 100, 4});
  Cmd("fx_raster_stop", {4, 1000});
  EXPECT_EQ(Block(AdvEffectSave), Words({0}));
  EXPECT_EQ(Block(AdvFxSave), Words({2, -1}));  // the state alone
  ASSERT_TRUE(SaveAndLoad());
  EXPECT_EQ(Effects().dwActiveBits, 0u);
  EXPECT_EQ(AdvFxListHead(), nullptr);
  // The layer's picture is back, but without its wave.
  EXPECT_EQ(LayerWave(4)->state, 0);
}

TEST_F(EffectSave, EightRunningLayerEffectsComeBackAndTheReadGoesOnAfterTheTerminator) {
  for (int n = 0; n < 8; ++n) Cmd("fx_raster_start", {n, 100 + n, 100, 2});
  // Six words for each running record plus the terminator: 8 x 6 + 1 = 49 words, 196 bytes.
  EXPECT_EQ(Block(AdvFxSave).size(), (8 * 6 + 1) * 4u);
  ctx()->userMemory[9] = 31;
  ctx()->history.lCount = 3;  // a piece after the raster block
  ASSERT_TRUE(SaveAndLoad());
  int restarted = 0;
  for (AdvFxSlot* s = AdvFxListHead(); s; s = s->next) ++restarted;
  EXPECT_EQ(restarted, 8);
  for (int n = 0; n < 8; ++n) {
    ASSERT_NE(ctx()->layers[n].lpFx, nullptr) << n;
    // Each layer was given a speed of its own, so records restored to the wrong layers would show.
    EXPECT_EQ(ctx()->layers[n].lpFx->lpParams[0], 100 + n);
    EXPECT_EQ(LayerWave(n)->state, 1);
  }
  EXPECT_EQ(ctx()->userMemory[9], 31);
  EXPECT_EQ(ctx()->history.lCount, 3);
}

// A timed shake pushes a return point for the script. After a load that point must be the resume
// point, or the script would go on at the wrong place once the shake ends.
TEST_F(EffectSave, ARestoredTimedShakeHoldsTheScriptWhereTheSnapshotResumes) {
  Cmd("shake", {0, 4, 500, 0});
  ASSERT_EQ(ctx()->vm.depth, 1);
  ASSERT_TRUE(SaveAndLoad());
  EXPECT_EQ(ctx()->vm.scriptPoint, resume_point_);
  ASSERT_EQ(ctx()->vm.depth, 1);
  EXPECT_EQ(ctx()->vm.scriptPointStack[0], resume_point_);
  EXPECT_EQ(Effects().dwWaitBits, uint32_t(ADV_EFFECT_WAIT_SHAKE));
  // The load happened at 0 ms, so the 500 ms are over here and the frame takes the return point
  // off again.
  Frame(550);
  EXPECT_EQ(ctx()->vm.depth, 0);
  EXPECT_EQ(Effects().dwActiveBits, 0u);
}

TEST_F(EffectSave, TheEmptyBlocksAreOneWordEach) {
  EXPECT_EQ(Block(AdvEffectSave), Words({0}));
  EXPECT_EQ(Block(AdvFxSave), Words({-1}));
}

// One block given to a check, with the verdict expected; the name labels a failure.
struct BlockCase {
  const char* name;
  std::vector<uint8_t> bytes;
  bool accepted;
};

TEST_F(EffectSave, TheScreenEffectCheckRefusesWhatNoWriterMakes) {
  const int64_t none = 0x0FFFFFFF;
  // Each refused block has one fault. The unknown-bit case carries a full shake piece, so only bit
  // 0x20 can be the cause, and the short piece has three of the shake's four words.
  const std::vector<BlockCase> cases = {
      {"nothing", Words({0}), true},
      {"all four", Words({0x1D, 0, 1, 2, 3, File("SNOW"), 0, 1, 1, none, 0, 1, 1, 9, 1, 1, 1}), true},
      {"string-variable file", Words({4, 0x10000003, 0, 1, 1}), true},
      {"flash bit", Words({2}), false},
      {"unknown bit", Words({0x21, 0, 0, 0, 0}), false},
      {"short piece", Words({1, 0, 0, 0}), false},
      {"no flags word", {}, false},
      {"file past File.dat", Words({4, 999, 0, 1, 1}), false},
      {"string variable past the table", Words({8, 0x10000010, 0, 1, 1}), false},
  };
  for (const BlockCase& k : cases) {
    adv::ByteReader in(k.bytes);
    EXPECT_EQ(AdvEffectBlockCheck(ctx(), in), k.accepted) << k.name;
    // An accepted block must be read to its last byte, because the next piece of a snapshot begins
    // there.
    if (k.accepted) {
      EXPECT_EQ(in.remaining(), 0u) << k.name;
    }
  }
}

TEST_F(EffectSave, TheRasterCheckRefusesWhatNoWriterMakes) {
  // State 2 takes a single word per record, which makes it the shortest way to reach the limit of
  // eight records and to pass it by one.
  std::vector<uint8_t> eight_stopping, nine_stopping;
  for (int i = 0; i < 9; ++i) {
    const std::vector<uint8_t> w = Words({2});
    if (i < 8) eight_stopping.insert(eight_stopping.end(), w.begin(), w.end());
    nine_stopping.insert(nine_stopping.end(), w.begin(), w.end());
  }
  for (std::vector<uint8_t>* v : {&eight_stopping, &nine_stopping}) {
    const std::vector<uint8_t> end = Words({-1});
    v->insert(v->end(), end.begin(), end.end());
  }
  // Layer 127 is the last one accepted. A record with its flag set has no parameters, so the
  // terminator follows the flag at once.
  const std::vector<BlockCase> cases = {
      {"terminator", Words({-1}), true},
      {"running", Words({1, 127, 0, 1, 2, 3, -1}), true},
      {"running, flag set", Words({1, 5, 1, -1}), true},
      {"eight", eight_stopping, true},
      {"nine", nine_stopping, false},
      {"no terminator", Words({2}), false},
      {"layer 128", Words({1, 128, 0, 1, 2, 3, -1}), false},
      {"layer -2", Words({1, -2, 0, 1, 2, 3, -1}), false},
      {"free state", Words({0, -1}), false},
      {"state 3", Words({3, -1}), false},
      {"short parameters", Words({1, 5, 0, 1}), false},
  };
  for (const BlockCase& k : cases) {
    adv::ByteReader in(k.bytes);
    EXPECT_EQ(AdvFxBlockCheck(in), k.accepted) << k.name;
    if (k.accepted) {
      EXPECT_EQ(in.remaining(), 0u) << k.name;
    }
  }
}

TEST_F(EffectSave, ASnapshotWithABadRasterRecordIsRefusedWhole) {
  // These unusual parameter values make the record easy to find in the snapshot by its bytes.
  Cmd("fx_raster_start", {3, 0x12345, 0x6789, 7});
  AdvSavePointTake(ctx(), resume_point_);
  AdvSaveBuffer& s = ctx()->saveBuffer;
  const std::vector<uint8_t> record = Words({1, 3, 0, 0x12345, 0x6789, 7, -1});
  uint8_t* end = s.lpSnapshot + s.lSnapshotRead;
  uint8_t* at = std::search(s.lpSnapshot, end, record.begin(), record.end());
  ASSERT_NE(at, end);
  // Byte 4 is the low byte of the record's second word, the layer, so 3 becomes 200, which is
  // above 127.
  at[4] = 200;  // layer 200
  // The reset frees the slot of the effect started above; an empty list at the end then shows that
  // the refused read started nothing.
  AdvScriptReset(ctx());
  s.lSnapshotPosition = 0;
  machine().log().clear();
  EXPECT_EQ(AdvSnapshotRead(ctx()), 0);
  EXPECT_EQ(machine().log().count("snapshot refused"), 1);
  EXPECT_TRUE(machine().log().has("raster-effect block"));
  EXPECT_EQ(AdvFxListHead(), nullptr);
}

}  // namespace
}  // namespace effects_test
