// System buttons: each slot's trigger, the held-key rule, label 0, the guard and the commands.
#include "ui_fixture.h"

#include "ui/system_button.h"

namespace ui_test {
namespace {

// The program starts with the endless idle loop and keeps the handler behind it, so the script
// does not fall into the handler by itself: V[1] changes once a system button has jumped there.
// SetUp's closing Frame() parks the script in its wait_frame before a test begins.
class SystemButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Idle(p_);
    handler_ = Stamp(p_, 1);
    Start(p_);
    Frame();
  }
  // Needs a started machine, since the label is stored as that machine's script point. The mask is
  // all ones or 0, the two values system_btn_set makes from its last argument.
  void Bind(int slot, bool hold = false) {
    ctx()->systemButtons[slot] = AdvSystemButton{1, 1, hold ? 0xFFFFFFFFu : 0u,
                                                 static_cast<int32_t>(machine_->point(handler_))};
  }
  // The check of one frame after the input was applied; the handler's script point or 0.
  uint32_t Check() {
    // A firing moves the VM to the handler and arms the guard. Both are undone below, so the next
    // Check() starts from the idle loop with no guard left to quiet it.
    machine_->BeginInputFrame();
    const uint32_t before = ctx()->vm.scriptPoint;
    const int fired = AdvSystemButtonUpdate(ctx());
    const uint32_t after = ctx()->vm.scriptPoint;
    ctx()->vm.scriptPoint = before;
    ctx()->buttons.dwInvalidTime = 0;
    return fired ? after : 0;
  }
  // The VM's script point lies 12 above the label value kept in lLabel: a label at 40 is reached
  // at 52.
  uint32_t HandlerPoint() { return 12 + machine_->point(handler_); }

  Program p_;
  Label handler_;
};

struct SlotCase {
  int slot;
  uint32_t key;  // 0: the wheel
  int wheel;
  bool fires;
};

TEST_F(SystemButtonTest, EachSlotFiresOnItsOwnInput) {
  const SlotCase cases[] = {
      {0, KUV_KEY_RBUTTON, 0, true},   {0, KUV_KEY_LBUTTON, 0, false},
      {1, 0, -120, true},              {1, 0, 120, false},
      {2, 0, 120, true},               {2, 0, -120, false},
      {3, KUV_KEY_LBUTTON, 0, true},   {3, KUV_KEY_TAP, 0, true},
      {3, KUV_KEY_RBUTTON, 0, false},  {4, KUV_KEY_F1, 0, true},
      {5, KUV_KEY_F1 << 1, 0, true},   {4, KUV_KEY_F1 << 1, 0, false},
      {15, KUV_KEY_F1 << 11, 0, true}, {16, KUV_KEY_ESCAPE, 0, true},
      {17, KUV_KEY_UP, 0, true},       {18, KUV_KEY_DOWN, 0, true},
      {19, KUV_KEY_LEFT, 0, true},     {20, KUV_KEY_RIGHT, 0, true},
      {20, KUV_KEY_LEFT, 0, false},    {21, 0, 0, true},
      {31, 0, 0, true},
  };
  for (const SlotCase& c : cases) {
    // Without clearing, slot 21, which needs no input, would still be bound in the case for slot
    // 31 and fire in its place.
    std::memset(ctx()->systemButtons, 0, sizeof ctx()->systemButtons);
    Bind(c.slot);
    if (c.key) Key(c.key);
    if (c.wheel) machine_->Wheel(c.wheel);
    EXPECT_EQ(Check() != 0, c.fires) << "slot " << c.slot << " key " << std::hex << c.key;
    // Key() posts down and up together, but the release shows one frame later; left over, it would
    // reach into the next case.
    Check();  // the release frame
  }
}

TEST_F(SystemButtonTest, TheFirstSlotThatFiresWinsAndLabelZeroHidesTheRest) {
  Bind(16);
  Bind(21);
  Key(KUV_KEY_ESCAPE);
  EXPECT_EQ(Check(), HandlerPoint());
  ctx()->systemButtons[16].lLabel = 0;
  Key(KUV_KEY_ESCAPE);
  EXPECT_EQ(Check(), 0u);  // slot 21 would fire, but 16 came first with label 0
  // Escape is no longer freshly pressed, so slot 16 does not trigger and the search gets as far as
  // slot 21.
  EXPECT_EQ(Check(), HandlerPoint());
}

TEST_F(SystemButtonTest, AKeyHeldFromAnEarlierFrameKeepsThemQuietExceptTheArrows) {
  Bind(16);
  machine_->KeyDown(KUV_KEY_CTRL);
  // This frame turns Ctrl into a key held from earlier; pressed in the same frame as Escape it
  // would not test the rule.
  Check();
  Key(KUV_KEY_ESCAPE);
  EXPECT_EQ(Check(), 0u);
  machine_->KeyUp(KUV_KEY_CTRL);
  Check();
  machine_->KeyDown(KUV_KEY_UP);
  Check();
  Key(KUV_KEY_ESCAPE);
  EXPECT_EQ(Check(), HandlerPoint());
  machine_->KeyUp(KUV_KEY_UP);
}

TEST_F(SystemButtonTest, DisabledOrGuardedSlotsDoNotFire) {
  // Slot 21 fires without input, so the enable flag and the guard alone decide the results here.
  Bind(21);
  ctx()->systemButtons[21].bEnable = 0;
  EXPECT_EQ(Check(), 0u);
  ctx()->systemButtons[21].bEnable = 1;
  machine_->BeginInputFrame();
  AdvButtonGuardSet(ctx(), 50);
  EXPECT_EQ(AdvSystemButtonUpdate(ctx()), 0);
}

TEST_F(SystemButtonTest, AFiredSlotRunsItsHandlerWithTheGuard) {
  Bind(16);
  Key(KUV_KEY_ESCAPE);
  // A whole script frame instead of Check(), so the handler really runs: Stamp raises V[9] from 0
  // to 1 and copies it to V[1]. The guard of 50 is also left standing.
  Frame();
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 50u);
}

TEST_F(SystemButtonTest, CommandsBindReleaseAndEnableSlots) {
  Program p;
  Label h = p.label();
  p.call("system_btn_set", 0, {imm(16), h, imm(1)});
  p.call("system_btn_set", 0, {imm(40), h, imm(0)});  // outside 0..31: nothing
  p.call("system_btn_set", 0, {imm(3), h, imm(0)});
  // 0xFFFF addresses all slots at once, here and in the release below.
  p.call("system_btn_enable", 0, {imm(0xFFFF), imm(0)});
  // V[20] marks how far the script got: 1 before the wait_frame, 2 after it, so the slots can be
  // examined between the two halves.
  p.mov(advasm::reg(20), imm(1));
  p.call("wait_frame", 0);
  p.call("system_btn_enable", 0, {imm(3), imm(1)});
  p.call("system_btn_release", 0, {imm(0xFFFF)});
  p.mov(advasm::reg(20), imm(2));
  Idle(p);
  p.bind(h);
  p.ret();
  // Start() builds the new machine before its assignment drops the old one; the reset keeps two
  // from existing at once.
  machine_.reset();
  Start(p);
  Frame();
  ASSERT_EQ(reg(20), 1);
  const AdvSystemButton& s16 = ctx()->systemButtons[16];
  EXPECT_EQ(s16.bSet, 1);
  EXPECT_EQ(s16.bEnable, 0);
  EXPECT_EQ(s16.dwHoldMask, 0xFFFFFFFFu);
  EXPECT_EQ(static_cast<uint32_t>(s16.lLabel), machine_->point(h));
  EXPECT_EQ(ctx()->systemButtons[3].dwHoldMask, 0u);
  Frame();
  ASSERT_EQ(reg(20), 2);
  for (const AdvSystemButton& b : ctx()->systemButtons) {
    EXPECT_EQ(b.bSet, 0);
    EXPECT_EQ(b.lLabel, 0);
  }
  EXPECT_EQ(ctx()->systemButtons[16].dwHoldMask, 0xFFFFFFFFu);  // the hold mask stays
}

}  // namespace
}  // namespace ui_test
