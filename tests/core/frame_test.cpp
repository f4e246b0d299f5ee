// The engine frame: the window-mode key and script message 0, the message handler that runs
// before anything else, the frame rate under the skip word.
#include <gtest/gtest.h>

#include "kuv/core/platform_state.h"
#include "platform/input.h"
#include "script/call_records.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// A main script that counts frames in V0, and a handler that counts its runs in V1.
struct Fixture {
  Program p;
  advasm::Label handler;
  Fixture() {
    advasm::Label loop = p.label();
    handler = p.label();
    p.bind(loop);
    p.add(reg(0), imm(1));
    p.call("wait_frame", 9);  // the stand-in below yields
    p.jmp(loop);
    p.bind(handler);
    p.add(reg(1), imm(1));
    p.ret();
  }
};

int Yield(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

class Frame : public testing::Test {
 protected:
  void SetUp() override {
    code_ = AdvCommandFindByName("wait_frame")->code;
    previous_ = AdvCommandReplace(code_, Yield);
  }
  void TearDown() override { AdvCommandReplace(code_, previous_); }
  uint32_t code_ = 0;
  AdvCommandHandler previous_ = nullptr;
};

TEST_F(Frame, WindowModeKeyPostsMessageZeroEvenWithoutHandler) {
  for (int32_t window_mode : {0, 1}) {
    Fixture f;
    ScriptMachine m(f.p);
    m.data()->system.lWindowMode = window_mode;
    m.KeyDown(KUV_KEY_ALT | KUV_KEY_ENTER);
    m.EngineFrames(1);
    const AdvMessageBlock& messages = m.ctx()->messages;
    EXPECT_EQ(messages.pending, 1) << window_mode;
    EXPECT_EQ(messages.slots[0].flag, 1) << window_mode;
    EXPECT_EQ(messages.slots[0].parameter, window_mode == 0 ? 1 : 0) << window_mode;
    EXPECT_EQ(m.reg(0), 1) << window_mode;  // no handler: the frame went on
  }
}

TEST_F(Frame, PendingMessageRunsTheHandlerFirstAndEndsTheFrame) {
  Fixture f;
  ScriptMachine m(f.p);
  m.EngineFrames(1);
  EXPECT_EQ(m.reg(0), 1);
  m.ctx()->messages.handlerLabel = m.point(f.handler);
  m.ctx()->messages.pending = 1;
  m.EngineFrames(1);  // the handler alone: its ret (kind 2) yields
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(0), 1);
  EXPECT_EQ(m.ctx()->messages.pending, 0);
  m.EngineFrames(1);  // the main script goes on where it was
  EXPECT_EQ(m.reg(0), 2);
  EXPECT_EQ(m.reg(1), 1);
}

TEST_F(Frame, FrameRateIsUnlimitedWhileTheSkipWordIsSet) {
  Fixture f;
  ScriptMachine m(f.p);
  m.ctx()->skipMode = 1;
  m.EngineFrames(1);
  EXPECT_EQ(kuv::platform().frame_rate, -1);
  m.ctx()->skipMode = 0;
  m.EngineFrames(1);
  EXPECT_EQ(kuv::platform().frame_rate, 60);
}

TEST_F(Frame, CollectsThePushedKeys) {
  Fixture f;
  ScriptMachine m(f.p);
  m.KeyDown(KUV_KEY_ESCAPE);
  m.EngineFrames(1);
  m.KeyUp(KUV_KEY_ESCAPE);
  m.KeyDown(KUV_KEY_TAB);
  m.EngineFrames(1);
  EXPECT_EQ(m.ctx()->collectedKeys, uint32_t(KUV_KEY_ESCAPE | KUV_KEY_TAB));
}

}  // namespace
