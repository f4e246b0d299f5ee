// Waits: timed waits, skippable waits ended by a click, wait_clear, sync waits, the saved wait,
// a wait inside a handler while another runs, and fast skip passing through.
#include "ui_fixture.h"

#include "script/interpreter.h"
#include "ui/system_button.h"

namespace ui_test {
namespace {

using advasm::reg;

// SetUp starts no machine here: a test assembles its own program, calls Start(), and only then
// binds Escape or sets context fields, because the context belongs to the machine.
class WaitTest : public UiTest {
 protected:
  // Escape runs HANDLER as a system button.
  void BindEscape(const Label& handler) {
    ctx()->systemButtons[16] = AdvSystemButton{1, 1, 0, static_cast<int32_t>(machine_->point(handler))};
  }
  // Inside the class, reg means the fixture's register reader and hides the operand builder.
  // Programs therefore spell out advasm::reg, and results are read through V.
  int32_t V(int n) const { return UiTest::reg(n); }
};

TEST_F(WaitTest, WaitZeroHoldsUntilTheNextFrame) {
  Program p;
  p.call("wait", 0, {imm(0), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  Idle(p);
  Start(p);
  Frame();
  EXPECT_EQ(V(1), 0);
  // A length of 0 means that no wait is running, so wait 0 is stored as 1.
  EXPECT_EQ(ctx()->wait.dwLength, 1u);
  Frame();
  EXPECT_EQ(ctx()->wait.dwLength, 0u);  // over; the ending command still ends the frame
  Frame();
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(WaitTest, ATimedWaitEndsOnceItsTimeHasPassed) {
  Program p;
  p.call("wait", 0, {imm(100), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  Idle(p);
  Start(p);
  // Now() is still 9983 ms (frame 600), so start is 9999, just under the 10000 ms of the frame
  // that begins the wait. Ending in frame 607, at 10100 ms, gives 101; one frame later would give
  // 117 and fail the upper limit.
  const uint32_t start = Now() + 16;
  int frames = 0;
  // The length is also 0 before the command has run, so the first frame is forced.
  while (ctx()->wait.dwLength != 0 || frames == 0) {
    Frame();
    ++frames;
  }
  EXPECT_GE(Now() - start, 100u);
  EXPECT_LT(Now() - start, 100u + 17u);
}

TEST_F(WaitTest, AnEndlessSkippableWaitEndsOnAClick) {
  Program p;
  p.call("wait", 0, {imm(-1), imm(1)});
  p.mov(advasm::reg(1), imm(1));
  Idle(p);
  Start(p);
  Frame(10);
  EXPECT_EQ(V(1), 0);
  Key(KUV_KEY_LBUTTON);
  // Two frames: the click ends the wait in the first, and the script goes on in the second.
  Frame(2);
  EXPECT_EQ(V(1), 1);
}

TEST_F(WaitTest, AnEndlessWaitIgnoresClicksAndEndsThroughWaitClear) {
  Program p;
  Label clear = p.label();
  p.call("wait", 0, {imm(-1), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  p.call("wait_is_clear", 2);
  Idle(p);
  p.bind(clear);
  p.call("wait_clear", 0);
  p.call("wait_is_clear", 3);
  p.ret();
  Start(p);
  BindEscape(clear);
  Frame();
  Key(KUV_KEY_LBUTTON);
  // The frames also let the mouse button's release through; a button still held would keep the
  // Escape slot quiet.
  Frame(3);
  EXPECT_EQ(V(1), 0);
  Key(KUV_KEY_ESCAPE);
  Frame();
  EXPECT_EQ(V(3), 1);  // the handler saw the cancelled wait
  // The cancelled wait ends in one frame and the command after it runs in the next, as with a wait
  // that ran out.
  Frame(2);
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(V(2), 0);  // the ending wait took the flag
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(WaitTest, SyncWaitsCountFromTheSyncStart) {
  Program p;
  p.call("wait_sync_begin", 0);
  p.call("wait", 0, {imm(50), imm(0)});
  p.call("wait_sync", 0, {imm(200)});
  p.mov(advasm::reg(1), imm(1));
  p.call("wait_sync_get_time", 2);
  p.call("wait_sync_end", 0);
  p.call("wait_sync", 0, {imm(10)});  // no sync start: ends in the next frame
  p.mov(advasm::reg(3), imm(1));
  Idle(p);
  Start(p);
  Frame();
  // Read now, while the sync is running: the script calls wait_sync_end later on.
  const uint32_t begin = ctx()->wait.dwSyncStart;
  int frames = 0;
  // The cap of 30 frames, about 500 ms, turns a wait that does not end into a failed check instead
  // of a hang.
  while (V(1) == 0 && frames < 30) {
    Frame();
    ++frames;
  }
  EXPECT_GE(static_cast<uint32_t>(V(2)), 200u);
  // The 200 ms include the 50 ms wait before them. Counted one after the other they would give at
  // least 250.
  EXPECT_LT(static_cast<uint32_t>(V(2)), 217u);
  EXPECT_EQ(Now() - begin, static_cast<uint32_t>(V(2)));
  EXPECT_EQ(V(3), 0);
  Frame();
  EXPECT_EQ(V(3), 1);
}

TEST_F(WaitTest, APushedWaitGoesOnAfterTheHandlersOwnWait) {
  Program p;
  Label handler = p.label();
  p.call("wait", 0, {imm(500), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  Idle(p);
  p.bind(handler);
  // The push has to come before the handler's own wait and the pop after it, because the context
  // holds one running wait and the 50 ms would take the place of the 500.
  p.call("wait_time_push", 0);
  p.call("wait", 0, {imm(50), imm(0)});
  p.mov(advasm::reg(2), imm(1));
  p.call("wait_time_pop", 0);
  p.call("wait_get_time", 3);
  p.ret();
  Start(p);
  BindEscape(handler);
  Frame(2);
  Key(KUV_KEY_ESCAPE);
  int frames = 0;
  while (V(2) == 0 && frames < 60) {
    Frame();
    ++frames;
  }
  // V[2], the pop and wait_get_time belong to the same frame, so V[3] is already filled when the
  // loop stops.
  EXPECT_LE(frames, 5);
  EXPECT_EQ(V(3), 500);  // the main wait is back
  EXPECT_EQ(V(1), 0);
  while (V(1) == 0 && frames < 60) {
    Frame();
    ++frames;
  }
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(WaitTest, AWaitFindingAnotherWaitRunningWaitsAsItWasAsked) {
  Program p;
  Label handler = p.label();
  p.call("wait", 0, {imm(1000), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  Idle(p);
  p.bind(handler);
  p.call("wait", 0, {imm(50), imm(0)});
  p.mov(advasm::reg(2), imm(1));
  p.ret();
  Start(p);
  BindEscape(handler);
  Frame(2);
  Key(KUV_KEY_ESCAPE);
  int frames = 0;
  // 80 frames are about 1333 ms, so even a handler that sat out the 1000 ms would leave the loop
  // and then fail the limit of 5 frames.
  while (V(2) == 0 && frames < 80) {
    Frame();
    ++frames;
  }
  EXPECT_LE(frames, 5);              // its own 50 ms, not the 1000 ms running
  EXPECT_EQ(ctx()->stackDepth, 0);   // both of its arguments were taken
}

TEST_F(WaitTest, FastSkipPassesEveryWait) {
  Program p;
  p.call("wait", 0, {imm(1000), imm(0)});
  p.call("wait_click_no_anim", 0, {imm(500)});
  p.call("wait_sync_begin", 0);
  p.call("wait_sync", 0, {imm(1000)});
  p.mov(advasm::reg(1), imm(1));
  Start(p);
  // Set before the first frame, so that a single Frame() has to get through 2500 ms of waits.
  ctx()->sceneSkip = 1;
  Frame();
  EXPECT_EQ(V(1), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(WaitTest, WaitClickNoAnimEndsOnAClickOrItsTime) {
  Program p;
  p.call("wait_click_no_anim", 0, {imm(-1)});
  p.mov(advasm::reg(1), imm(1));
  p.call("wait_click_no_anim", 0, {imm(100)});
  p.mov(advasm::reg(2), imm(1));
  Idle(p);
  Start(p);
  Frame(5);
  EXPECT_EQ(V(1), 0);
  // Enter counts as a click for this command too.
  Key(KUV_KEY_ENTER);
  Frame(2);
  EXPECT_EQ(V(1), 1);
  // The second wait began in the last frame above. Three frames are 50 ms, too short for its 100;
  // six more make 150, enough for the end and the frame after it.
  Frame(3);
  EXPECT_EQ(V(2), 0);
  Frame(6);
  EXPECT_EQ(V(2), 1);
}

TEST_F(WaitTest, WaitClickHandsTheWaitToTheMessageWindow) {
  Program p;
  p.call("wait_click", 0, {imm(-1)});
  p.mov(advasm::reg(1), imm(1));
  p.call("wait_click", 0, {imm(100)});
  p.mov(advasm::reg(2), imm(1));
  Idle(p);
  Start(p);
  ctx()->textWindow.bVisible = 1;  // the message window takes input only while shown
  Frame();
  EXPECT_EQ(ctx()->vm.depth, 1);  // held by a pinned script point
  // The wait lives in the message window's state and dwWaitTime, which is why this test looks
  // there and not at ctx()->wait.
  EXPECT_NE(ctx()->textWindow.dwState & ADV_TEXT_CLICK_WAIT, 0u);
  Frame(3);
  EXPECT_EQ(V(1), 0);
  Key(KUV_KEY_LBUTTON);
  Frame(3);
  EXPECT_EQ(V(1), 1);
  // The timed click wait ends by itself (the window's timing decides when).
  EXPECT_NE(ctx()->textWindow.dwState & ADV_TEXT_TIMED_WAIT, 0u);
  EXPECT_EQ(ctx()->textWindow.dwWaitTime, 100u);
  int frames = 0;
  while (V(2) == 0 && frames < 60) {
    Frame();
    ++frames;
  }
  EXPECT_GT(frames, 5);  // not before its time
  EXPECT_EQ(V(2), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(WaitTest, AWaitInTheScriptThreadDoesNotBlock) {
  Program p;
  p.call("wait", 0, {imm(1000), imm(0)});
  p.mov(advasm::reg(1), imm(1));
  Start(p);
  // The run mode is a global, so it is put back to main before the checks, or later tests would
  // run as the script thread. The clock does not move between the two runs, so V[1] can be set
  // only if the wait did not hold.
  vm_run_mode = ADV_RUN_THREAD;
  AdvScriptRun(ctx());
  AdvScriptRun(ctx());
  vm_run_mode = ADV_RUN_MAIN;
  EXPECT_EQ(V(1), 1);
  EXPECT_TRUE(machine_->log().has("** error wait method from thread call 1000, 0"));
}

}  // namespace
}  // namespace ui_test
