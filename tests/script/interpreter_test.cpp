// The run loop: where a run stops, unbuilt commands, pinned points, retries, yields, op_end and
// fast skip. Stand-in commands in the slots of real codes observe the interpreter.
#include <gtest/gtest.h>

#include <cstdio>

#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/value_stack.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// Puts a stand-in handler into the slot of a command for one test.
class StandIn {
 public:
  StandIn(const char* name, AdvCommandHandler handler)
      : code_(AdvCommandFindByName(name)->code), previous_(AdvCommandReplace(code_, handler)) {}
  ~StandIn() { AdvCommandReplace(code_, previous_); }

 private:
  uint32_t code_;
  AdvCommandHandler previous_;
};

int g_calls = 0;

// Pins the point after its call and yields (as a message command does).
int PinAndYield(AdvContext* c) {
  ++g_calls;
  AdvScriptPointPush(c);
  c->vm.yield = 1;
  return 1;
}

int PopPin(AdvContext* c) {
  AdvSetResult(c, AdvScriptPointPop(c));
  return 1;
}

// Runs again next frame until called three times (as a timed wait does).
int RetryThrice(AdvContext* c) {
  ++g_calls;
  if (g_calls < 3 && AdvScriptRetry(c)) c->vm.yield = 1;
  return 1;
}

int Yield(AdvContext* c) {
  ++g_calls;
  c->vm.yield = 1;
  return 1;
}

int Fails(AdvContext*) { return 0; }

class Interpreter : public testing::Test {
 protected:
  void SetUp() override { g_calls = 0; }
};

// Codes that no handler will ever serve: empty numbers inside a group, a number past the group's
// array, a group without an array, a group past the table.
TEST_F(Interpreter, CommandWithoutHandlerIsLoggedAndSkipped) {
  const uint32_t codes[] = {0x120000, 0x030000, 0x03000a, 0x080002, 0x0a0012, 0x11ffff,
                            0x010005, 0x000000, 0x180000, 0xff0000};
  for (uint32_t code : codes) {
    Program p;
    p.call(code, 1);
    p.mov(reg(0), imm(7));
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(0), 7) << std::hex << code;
    char line[64];
    std::snprintf(line, sizeof line, "[24]内部エラー code = [0x%08X]", code);
    EXPECT_EQ(m.log().count(line), 1) << line;
  }
}

TEST_F(Interpreter, HandlerFailureIsLoggedAndTheRunGoesOn) {
  StandIn fails("wait", Fails);
  Program p;
  p.call("wait", 1);
  p.mov(reg(0), imm(7));
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 7);
  EXPECT_EQ(m.log().count("内部エラー code = [0x00070000]"), 1);
}

TEST_F(Interpreter, NonCoreWordIsLoggedAndTheNextWordRuns) {
  Program p;
  p.raw(0x00020000);
  p.raw(0x00010000);  // operation 0: no handler
  p.raw(0x00010022);  // past the last operation
  p.mov(reg(0), imm(3));
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 3);
  EXPECT_TRUE(m.log().has("[16]内部コマンドエラー1 code = [0x00020000]"));
  EXPECT_EQ(m.log().count("内部コマンドエラー1"), 6);  // each at levels 0 and 10
}

// The run ends when the script point reaches or passes the end of the code, or leaves the word
// grid.
TEST_F(Interpreter, RunStopsAtOrPastTheEndAndWhenMisaligned) {
  const struct {
    const char* name;
    uint32_t point;
  } cases[] = {{"at the end", 0}, {"past the end", 4000}, {"misaligned", 14}, {"last bytes", 1}};
  for (const auto& c : cases) {
    Program p;
    p.mov(reg(0), imm(1));
    p.nop();
    ScriptMachine m(p);
    AdvVmState& vm = m.ctx()->vm;
    vm.scriptPoint = c.point == 0 ? vm.codeSize : c.point == 1 ? vm.codeSize - 2 : c.point;
    EXPECT_EQ(m.Run(), 1) << c.name;
    EXPECT_EQ(m.reg(0), 0) << c.name;
  }
}

TEST_F(Interpreter, PinnedPointHoldsTheRunUntilPopped) {
  StandIn pin("wait_click", PinAndYield);
  StandIn pop("wait_clear", PopPin);
  Program p;
  p.call("wait_click", 1);
  p.add(reg(0), imm(1));
  p.end();
  ScriptMachine m(p);
  m.ScriptFrames(4);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(m.reg(0), 0);
  EXPECT_EQ(m.ctx()->vm.depth, 1);
  uint32_t pinned = m.ctx()->vm.scriptPointStack[0];
  EXPECT_EQ(pinned, m.ctx()->vm.scriptPoint);
  EXPECT_EQ(AdvScriptPointPop(m.ctx()), static_cast<int>(pinned));
  m.ScriptFrames(1);
  EXPECT_EQ(m.reg(0), 1);
}

TEST_F(Interpreter, ScriptPointStackOverflowAndUnderflow) {
  Program p;
  p.end();
  ScriptMachine m(p);
  AdvContext* c = m.ctx();
  for (int i = 0; i < 32; ++i) {
    c->vm.scriptPoint = 100 + 4 * i;
    ASSERT_EQ(AdvScriptPointPush(c), 100 + 4 * i);
  }
  EXPECT_EQ(AdvScriptPointPush(c), -1);
  EXPECT_TRUE(m.log().has("script point push stack over"));
  EXPECT_EQ(c->vm.depth, 32);
  for (int i = 31; i >= 0; --i) ASSERT_EQ(AdvScriptPointPop(c), 100 + 4 * i);
  EXPECT_EQ(AdvScriptPointPop(c), 0);
  EXPECT_TRUE(m.log().has("script point pop stack none"));
  EXPECT_EQ(c->vm.depth, 0);
}

TEST_F(Interpreter, RetryRunsTheCommandAgainNextFrame) {
  StandIn retry("wait", RetryThrice);
  Program p;
  p.call("wait", 1);
  p.add(reg(0), imm(1));
  p.end();
  ScriptMachine m(p);
  m.ScriptFrames(1);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(m.reg(0), 0);
  m.ScriptFrames(1);
  EXPECT_EQ(g_calls, 2);
  m.ScriptFrames(1);
  EXPECT_EQ(g_calls, 3);
  EXPECT_EQ(m.reg(0), 1);
}

TEST_F(Interpreter, YieldEndsTheRunAfterTheCommand) {
  StandIn yield("wait", Yield);
  Program p;
  p.call("wait", 1);
  p.add(reg(0), imm(1));
  p.call("wait", 1);
  p.add(reg(0), imm(1));
  p.end();
  ScriptMachine m(p);
  m.ScriptFrames(1);
  EXPECT_EQ(m.reg(0), 0);
  m.ScriptFrames(1);
  EXPECT_EQ(m.reg(0), 1);
  m.ScriptFrames(1);
  EXPECT_EQ(m.reg(0), 2);
}

// During a scene or history skip pins, retries and yields do nothing: the stretch runs at once.
TEST_F(Interpreter, FastSkipRunsThroughWaits) {
  StandIn pin("wait_click", PinAndYield);
  StandIn retry("wait", RetryThrice);
  StandIn yield("wait_frame", Yield);
  for (int skip : {0, 1}) {
    g_calls = 0;
    Program p;
    p.call("wait_click", 1);
    p.call("wait", 1);
    p.call("wait_frame", 1);
    p.mov(reg(0), imm(9));
    p.end();
    ScriptMachine m(p);
    if (skip == 0) m.ctx()->sceneSkip = 1; else m.ctx()->historySkip = 1, m.ctx()->historySkipTarget = 0x7FFFFFF0;
    m.Run();
    EXPECT_EQ(m.reg(0), 9) << skip;
    EXPECT_EQ(m.ctx()->vm.depth, 0) << skip;
    EXPECT_EQ(g_calls, 3) << skip;
  }
}

TEST_F(Interpreter, OpEndStopsTheRunAlsoDuringFastSkip) {
  for (int skip : {0, 1}) {
    Program p;
    p.end();
    p.mov(reg(0), imm(1));
    ScriptMachine m(p);
    m.ctx()->sceneSkip = skip;
    m.Run();
    EXPECT_EQ(m.reg(0), 0) << skip;
    EXPECT_EQ(m.ctx()->vm.yield, 1) << skip;
  }
}

TEST_F(Interpreter, NothingRunsWithoutALoadedScript) {
  Program p;
  p.mov(reg(0), imm(1));
  ScriptMachine m(p);
  m.ctx()->vm.loaded = 0;
  m.ScriptFrames(2);
  m.EngineFrames(2);
  EXPECT_EQ(m.reg(0), 0);
}

TEST_F(Interpreter, HistorySkipEndsAnywhereInsideItsTargetCall) {
  for (uint32_t offset : {0u, 4u, 8u}) {
    Program p;
    p.mov(reg(0), imm(1));  // 12 bytes at code offset 0
    p.mov(reg(1), imm(1));
    p.end();
    ScriptMachine m(p);
    AdvContext* c = m.ctx();
    c->historySkip = 1;
    c->historySkipTarget = 24 - offset;  // the second mov starts at 24
    c->saveBuffer.lLoadAfter = -1;
    m.Run();
    EXPECT_EQ(c->historySkip, 0) << offset;
    EXPECT_EQ(m.reg(0), 1) << offset;
    EXPECT_EQ(m.reg(1), 0) << offset;
    EXPECT_TRUE(m.log().has("history_skip end")) << offset;
  }
}

}  // namespace
