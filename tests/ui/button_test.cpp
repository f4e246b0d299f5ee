// Button groups: hover, leave and click handlers as subroutines, the input guard, locks and
// the release mode.
#include "ui_fixture.h"

#include "script/call_records.h"
#include "platform/list.h"

namespace ui_test {
namespace {

// Handlers stamp V[1] click, V[2] hover, V[3] leave.
struct ButtonScript {
  // The stamps come from one running count, so the values in the registers give the order in which
  // handlers ran. Idle stands first to keep the main script from running into the handler bodies.
  Program p;
  Label click, on, off;
  ButtonScript() {
    Idle(p);
    click = Stamp(p, 1);
    on = Stamp(p, 2);
    off = Stamp(p, 3);
  }
};

// SetUp runs one frame so that the script is already idling. The tests then make their buttons
// directly, and the script moves only when a handler is started.
class ButtonTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    Start(s_.p);
    Frame();
  }
  // The guard runs out after 50 ms (4 frames at most).
  void PassGuard() { Frame(4); }
  ButtonScript s_;
};

TEST_F(ButtonTest, HoverThenClickRunsTheLeaveFirstThenTheClick) {
  MakeButton(0, 5, 100, 100, &s_.click, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(reg(2), 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 50u);  // hover guard, nothing skipping
  EXPECT_EQ(ctx()->buttons.groups[0].lLastHovered, 5);
  // Without this wait the click would fall inside the 50 ms hover guard and be held back.
  PassGuard();
  Key(KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(reg(3), 2);  // leave ran first
  EXPECT_EQ(reg(1), 3);  // then the click
  EXPECT_EQ(ctx()->buttons.groups[0].lLastClicked, 5);
  EXPECT_EQ(ctx()->buttons.groups[0].lLastLeft, 5);
  EXPECT_EQ(ctx()->buttons.groups[0].lpHovered, nullptr);
  // The click was an advance input as well: no guard while the skip word is nonzero.
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
  // Both handlers have returned, so no subroutine entry is left on the stack.
  EXPECT_EQ(KuvListGetDataCount(ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
}

TEST_F(ButtonTest, AClickWithoutKeysSetsTheHundredMillisecondGuard) {
  AdvButton* b = MakeButton(0, 0, 100, 100, &s_.click, nullptr, nullptr);
  // Reports the button as clicked without a mouse press. A real press is also an advance input,
  // and that would suppress the guard this test looks for.
  KuvButtonSetReaction(static_cast<KuvHandle>(ctx()->buttons.groups[0].hGroup), b->lpImage->hSprite);
  Frame();
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 100u);
  EXPECT_EQ(ctx()->buttons.dwGuardStart, Now());
}

TEST_F(ButtonTest, ClickLabelZeroStartsNothingButStillMakesAButtonFrame) {
  MakeButton(0, 0, 100, 100, nullptr, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  ASSERT_EQ(reg(2), 1);
  PassGuard();
  ClickAt(110, 110);
  // Input and button update are driven by hand instead of through Frame, so that the return value
  // and the unmoved script point can be seen before the script runs on.
  machine_->BeginInputFrame();
  const uint32_t point = ctx()->vm.scriptPoint;
  EXPECT_EQ(AdvButtonUpdate(ctx()), 1);
  EXPECT_EQ(ctx()->vm.scriptPoint, point);
  EXPECT_EQ(reg(3), 0);  // no leave either
  EXPECT_NE(ctx()->buttons.groups[0].lpHovered, nullptr);
}

TEST_F(ButtonTest, ADisabledButtonIsNotClickedButTheHoveredLeaveRuns) {
  MakeButton(0, 0, 100, 100, &s_.click, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  PassGuard();
  // Flag 1 disables the button after it was hovered. The press then reaches no click handler, but
  // it still ends the hover, so the leave takes stamp 2.
  ctx()->buttons.groups[0].buttons[0].dwFlags = 1;
  Key(KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(reg(3), 2);
}

// A button becomes lpHovered only through its hover label. With none, moving away has nothing to
// leave and sets no guard.
TEST_F(ButtonTest, OnLabelZeroNeverHoversSoItsLeaveNeverRuns) {
  MakeButton(0, 0, 100, 100, &s_.click, nullptr, &s_.off);
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(ctx()->buttons.groups[0].lpHovered, nullptr);
  MoveTo(300, 300);
  Frame(2);
  EXPECT_EQ(reg(3), 0);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
}

TEST_F(ButtonTest, MovingStraightToAnotherButtonLeavesInOneFrameAndHoversInTheNext) {
  MakeButton(0, 0, 100, 100, &s_.click, &s_.on, &s_.off);
  MakeButton(0, 1, 140, 100, &s_.click, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  PassGuard();
  MoveTo(150, 110);
  // The leave takes this frame and the new hover the next. A 50 ms guard between them would hold
  // the second handler back for several frames, so this leave sets none.
  Frame();
  EXPECT_EQ(reg(3), 2);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);  // no guard between the two
  EXPECT_EQ(ctx()->buttons.groups[0].lLastLeft, 0);
  Frame();
  EXPECT_EQ(reg(2), 3);
  EXPECT_EQ(ctx()->buttons.groups[0].lLastHovered, 1);
}

TEST_F(ButtonTest, LeavingForNothingRunsTheLeaveWithTheFiftyMillisecondGuard) {
  MakeButton(0, 0, 100, 100, &s_.click, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  PassGuard();
  MoveTo(5, 5);
  Frame();
  EXPECT_EQ(reg(3), 2);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 50u);
}

TEST_F(ButtonTest, WhileSkippingHoverAndLeaveSetNoGuard) {
  MakeButton(0, 0, 100, 100, &s_.click, &s_.on, &s_.off);
  // With skipping on no guard is set, so the second move needs no wait.
  ctx()->skipMode = 1;
  MoveTo(110, 110);
  Frame();
  EXPECT_EQ(reg(2), 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
  MoveTo(5, 5);
  Frame();
  EXPECT_EQ(reg(3), 2);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
}

TEST_F(ButtonTest, TheGuardHoldsEventsBackUntilItRunsOut) {
  MakeButton(0, 0, 100, 100, &s_.click, &s_.on, &s_.off);
  MoveTo(110, 110);
  Frame();
  ASSERT_EQ(ctx()->buttons.dwInvalidTime, 50u);
  MoveTo(5, 5);
  Frame(2);
  EXPECT_EQ(reg(3), 0);  // 33 ms in: still guarded
  // Four frames make about 66 ms, which is past the 50 ms guard. The pointer is still off the
  // button, so the delayed leave now runs.
  Frame(2);
  EXPECT_EQ(reg(3), 2);
}

struct LockCase {
  // 0 sets no time limit: the lock then holds until it is taken off.
  uint32_t lock_ms;
  int frames;        // frames after the lock
  bool clicks;       // the click handler ran by then
};

TEST_F(ButtonTest, LocksSkipTheGroupUntilUnlockedOrTheirTimeHasPassed) {
  const LockCase cases[] = {
      {0, 20, false},   // until btn_unlock
      {100, 3, false},  // still locked
      {100, 8, true},   // the frame after the lock ended reacts
  };
  for (const LockCase& c : cases) {
    // Each case needs a fresh machine, and the platform's button groups are reset separately
    // before the script starts again.
    machine_.reset();
    kuv::button_groups_reset();
    Start(s_.p);
    Frame();
    AdvButton* b = MakeButton(0, 0, 100, 100, &s_.click, nullptr, nullptr);
    AdvButtonGroup& g = ctx()->buttons.groups[0];
    g.bLocked = 1;
    g.dwLockTime = c.lock_ms;
    g.dwLockStart = Now();
    // At about 16.7 ms a frame, 3 frames end near 50 ms, inside the 100 ms lock, and 8 frames end
    // near 133 ms, past it. The reaction is set again before each frame so that the first unlocked
    // one has a click to act on.
    for (int i = 0; i < c.frames; ++i) {
      KuvButtonSetReaction(static_cast<KuvHandle>(g.hGroup), b->lpImage->hSprite);
      Frame();
    }
    // Compares with zero and not with a stamp, since the repeated reaction may run the handler
    // more than once.
    EXPECT_EQ(reg(1) != 0, c.clicks) << c.lock_ms << " ms, " << c.frames << " frames";
  }
}

TEST_F(ButtonTest, ReleaseModeClicksOnTheRelease) {
  MakeButton(0, 0, 100, 100, &s_.click, nullptr, nullptr);
  ctx()->buttons.bReleaseMode = 1;
  // The mode is held twice, in the button state and in the platform, and the test sets both.
  KuvButtonMode(1);
  ClickAt(110, 110);
  Frame();
  EXPECT_EQ(reg(1), 0);  // pressed
  Frame();
  EXPECT_EQ(reg(1), 1);  // released over the same button
}

TEST_F(ButtonTest, ClickHitSeesOnlyClicksOnButtons) {
  MakeButton(2, 0, 100, 100, &s_.click, nullptr, nullptr);
  struct Case {
    int x, y;
    int hit;
  } cases[] = {{110, 110, 1}, {5, 5, 0}};
  for (const Case& c : cases) {
    ClickAt(c.x, c.y);
    machine_->BeginInputFrame();
    EXPECT_EQ(AdvButtonClickHit(ctx()), c.hit) << c.x;
    // The next input frame ends the click: a hit is reported just for the frame in which the press
    // arrived.
    machine_->BeginInputFrame();
    EXPECT_EQ(AdvButtonClickHit(ctx()), 0) << "the frame after";
  }
}

TEST_F(ButtonTest, NumbersOutsideTheTablesAndThePoolAreRefused) {
  // The image pool ends inside group 15. Its button 118 gets the last usable image, while 119 to
  // 127 are valid button numbers that have no image.
  EXPECT_EQ(AdvButtonImageIndex(15, 118), ADV_IMAGE_USABLE - 1);
  for (auto [g, n] : {std::pair{15, 119}, {15, 127}, {16, 0}, {-1, 0}, {0, 128}, {0, -1}})
    EXPECT_EQ(AdvButtonImageIndex(g, n), -1) << g << "," << n;
  AdvButtonGroupInit(ctx(), 15, 0, 0, 0, 0);
  // Group 15 is initialised here, so the null comes from the button number and not from a missing
  // group.
  EXPECT_EQ(AdvButtonAdd(ctx(), 15, 119, KuvSpriteCreate(ctx()->renderer, 4, 4, 0)), nullptr);
  EXPECT_EQ(AdvButtonGroupInit(ctx(), 16, 0, 0, 0, 0), 0);
  // Nothing is checked after these three calls; they just have to return when given numbers
  // outside the tables.
  AdvButtonView(ctx(), 16, -1, 1);
  AdvButtonSetState(ctx(), 0, 200, 1, 0);
  AdvButtonResetRow(ctx(), -3, 0);
  // -1 is the answer both for a special button that is not set and for a group that does not
  // exist.
  EXPECT_EQ(AdvButtonSpecialGet(ctx(), 15, ADV_BUTTON_STYLE_SKIP), -1);
  EXPECT_EQ(AdvButtonSpecialGet(ctx(), 99, ADV_BUTTON_STYLE_SKIP), -1);
}

TEST_F(ButtonTest, ReleaseAllFreesTheGroupsAndKeepsTheModeAndGuard) {
  AdvButton* b = MakeButton(3, 7, 100, 100, &s_.click, nullptr, nullptr);
  // Both handles are copied first, because the release clears the slots they are read from.
  const KuvHandle sprite = b->lpImage->hSprite;
  const KuvHandle platform = static_cast<KuvHandle>(ctx()->buttons.groups[3].hGroup);
  ctx()->buttons.bReleaseMode = 1;
  ctx()->buttons.bRunSkip = 1;
  AdvButtonGuardSet(ctx(), 500);
  AdvButtonReleaseAll(ctx());
  EXPECT_EQ(ctx()->buttons.groups[3].bInit, 0);
  EXPECT_EQ(ctx()->buttons.groups[3].buttons[7].lpImage, nullptr);
  EXPECT_EQ(ctx()->buttons.groups[3].lSpecial[0], -1);
  EXPECT_EQ(ctx()->buttons.bRunSkip, 0);
  EXPECT_EQ(ctx()->buttons.bReleaseMode, 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 500u);
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 0);           // released at once
  EXPECT_EQ(KuvButtonRelease(platform), 0);          // the platform group is gone
}

TEST_F(ButtonTest, ViewAndStateReachTheButtonSprites) {
  AdvButton* b = MakeButton(1, 2, 100, 100, &s_.click, nullptr, nullptr);
  const KuvHandle sprite = b->lpImage->hSprite;
  uint32_t info[KUV_INFO_WORDS] = {};
  // Button number -1 addresses the whole group; a number of 0 or more addresses one button.
  AdvButtonView(ctx(), 1, -1, 0);
  KuvSpriteGetInfo(sprite, info);
  EXPECT_EQ(info[KUV_INFO_SHOWN], 0u);
  AdvButtonView(ctx(), 1, 2, 1);
  KuvSpriteGetInfo(sprite, info);
  EXPECT_EQ(info[KUV_INFO_SHOWN], 1u);
  // State 0 takes the button out of hit testing, so the point inside it finds nothing.
  AdvButtonSetState(ctx(), 1, 2, 0, 0);
  EXPECT_EQ(KuvButtonHitTest(static_cast<KuvHandle>(ctx()->buttons.groups[1].hGroup), 110, 110), 0);
  AdvButtonResetRow(ctx(), 1, 2);
  KuvSpriteGetInfo(sprite, info);
  EXPECT_EQ(info[KUV_INFO_CELL_Y], 3u);
}

}  // namespace
}  // namespace ui_test
