// The action piece of a snapshot: its layout, the replay after a load, and refused pieces.
#include <cstring>
#include <vector>

#include "action_fixture.h"
#include "save/save_buffer.h"
#include "script/script_load.h"

namespace actions_test {
namespace {

class ActionSave : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    if (!ctx()->saveBuffer.lpSnapshot) {
      ASSERT_EQ(AdvSaveBufferInit(ctx(), 1280, 720), 1);
    }
  }
  std::vector<uint8_t> Save() {
    AdvSaveBuffer& s = ctx()->saveBuffer;
    s.lSnapshotPosition = 0;
    s.bIncomplete = 0;
    AdvActionSave(ctx());
    return std::vector<uint8_t>(s.lpSnapshot, s.lpSnapshot + s.lSnapshotPosition);
  }
  static uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
  }
  static void SetWord(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
  bool Load(const std::vector<uint8_t>& b) {
    adv::ByteReader in(b.data(), b.size());
    return AdvActionLoad(ctx(), in);
  }
};

TEST_F(ActionSave, IdleSystemWritesTheEmptyForm) {
  const std::vector<uint8_t> bytes = Save();
  // Active index 0, both flag arrays clear, sixteen idle sets of one word each.
  EXPECT_EQ(bytes, std::vector<uint8_t>(196, 0));
}

// A reset clears only the entries a line used; a set filled again after it holds and saves
// exactly what a set filled from new does.
TEST_F(ActionSave, ASetFilledAgainAfterAResetSavesAsANewOne) {
  LayerImage(0);
  auto fill = [this](bool first) {
    if (first)
      for (int i = 0; i < 5; ++i) Cmd("action_straight", {3, 0, 11 + i, 22, 33, 400});
    Cmd("action_fade", {3, 0, 128, 50});
    At(100);
    Cmd("action_run", {-1, 900});
  };
  fill(true);
  AdvScriptReset(ctx());
  LayerImage(0);
  fill(false);
  const std::vector<uint8_t> again = Save();
  AdvScriptReset(ctx());
  std::memset(static_cast<void*>(&ctx()->actions), 0, sizeof ctx()->actions);
  LayerImage(0);
  fill(false);
  EXPECT_EQ(again, Save());
  const AdvActionLine& line = ctx()->actions.sets[0].lines[3];
  EXPECT_EQ(line.count, 1);
  EXPECT_EQ(line.entries[0].p[0], 128);
  EXPECT_EQ(line.entries[0].p[1], 0);
}

TEST_F(ActionSave, ActiveSetLayout) {
  LayerImage(0);
  Cmd("set_active_action", {2});
  Cmd("set_action_stop", {2, 1});
  Cmd("set_action_clear", {5});
  Cmd("action_straight", {7, 0, 1, 2, 3, 40});
  At(100);
  Cmd("action_run", {-1, 900});
  const std::vector<uint8_t> b = Save();
  ASSERT_EQ(b.size(), 132u + 2 * 4 + (4 + 6 * 4 + 4 + ADV_ACTION_LINE_BYTES + 4) + 13 * 4);
  EXPECT_EQ(Word(b, 0), 2u);
  EXPECT_EQ(Word(b, 4 + 5 * 4), 1u);       // clear-reserve flag of set 5
  EXPECT_EQ(Word(b, 68 + 2 * 4), 1u);      // stop flag of set 2
  size_t at = 132 + 8;                     // sets 0 and 1 are one word each
  EXPECT_EQ(Word(b, at), 1u);              // active
  EXPECT_EQ(Word(b, at + 8), 7u);          // top line
  EXPECT_EQ(Word(b, at + 12), 0u);         // reserved
  EXPECT_EQ(Word(b, at + 16), 100u);       // start time
  EXPECT_EQ(Word(b, at + 20), 900u);       // run time
  EXPECT_EQ(Word(b, at + 24), 1u);         // mode
  EXPECT_EQ(Word(b, at + 28), 7u);         // line index
  const size_t line = at + 32;
  EXPECT_EQ(Word(b, line), 1u);            // entry count
  EXPECT_EQ(Word(b, line + 8), 16u);       // target: the pool index of layer 0
  EXPECT_EQ(Word(b, line + 12), 1u);       // p1
  EXPECT_EQ(Word(b, line + 8 + 64), 0u);   // kind
  EXPECT_EQ(Word(b, line + 8 + 68), 40u);  // duration
  EXPECT_EQ(Word(b, line + ADV_ACTION_LINE_BYTES), 0xFFFFFFFFu);
}

TEST_F(ActionSave, LoadReplaysFromTheFirstEntries) {
  AdvImage* image = LayerImage(0);
  Cmd("action_straight", {0, 0, 10, 0, 0, 100});
  Cmd("action_straight", {0, 0, 20, 0, 0, 100});
  Cmd("action_loop_run", {-1, 5});
  Step(0);
  Step(100);
  Step(150);  // half way through the second entry
  const std::vector<uint8_t> b = Save();
  AdvActionRelease(ctx());
  image = LayerImage(0);
  At(1000);
  ASSERT_TRUE(Load(b));
  const AdvActionSet& set = Set(0);
  EXPECT_EQ(set.active, 1u);
  EXPECT_EQ(set.mode, ADV_ACTION_LOOP_RUN);
  EXPECT_EQ(set.runTime, 5);
  EXPECT_EQ(set.startTime, 1000u);
  EXPECT_EQ(set.states[0].entry, 0);
  EXPECT_EQ(set.lines[0].count, 2);
  EXPECT_EQ(set.lines[0].instance, nullptr);
  Step(1000);
  Step(1100);
  EXPECT_EQ(image->action.x, 10);
}

TEST_F(ActionSave, BadPiecesAreRefusedWholly) {
  LayerImage(0);
  Cmd("action_straight", {3, 0, 1, 0, 0, 100});
  Cmd("action_run", {-1, 1000});
  const std::vector<uint8_t> good = Save();
  const size_t set0 = 132, line = set0 + 28;
  struct Case {
    const char* what;
    size_t at;         // word to change (SIZE_MAX: cut the piece instead)
    uint32_t value;
  } cases[] = {
      {"active index 16", 0, 16},
      {"line 60", line, 60},
      {"entry count 121", line + 4, 121},
      {"kind 28", line + 12 + 64, 28},
      {"mode 4", set0 + 24, 4},
      {"cut short", SIZE_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> bad = good;
    if (c.at == SIZE_MAX)
      bad.resize(bad.size() - 8);
    else
      SetWord(bad, c.at, c.value);
    AdvActionRelease(ctx());
    ctx()->actions.lActiveSet = 9;
    EXPECT_FALSE(Load(bad));
    EXPECT_EQ(ctx()->actions.lActiveSet, 9);  // nothing applied
    EXPECT_EQ(Set(0).active, 0u);
  }
  EXPECT_TRUE(Load(good));
  EXPECT_EQ(Set(0).lines[3].count, 1);
}

}  // namespace
}  // namespace actions_test
