// Subroutines and returns: gosub, ret with each kind of call record and with none, the local
// frame (op_enter, op_leave) and lpop's frame pops.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/list.h"
#include "graphics/display_request.h"
#include "script/call_records.h"
#include "script/script_load.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

TEST(CallRecords, GosubAndRetReturnAfterTheCall) {
  Program p;
  advasm::Label sub = p.label();
  p.gosub(sub);
  p.add(reg(0), imm(10));
  p.end();
  p.bind(sub);
  p.add(reg(0), imm(1));
  p.ret();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 11);
  EXPECT_EQ(KuvListGetDataCount(m.ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
  EXPECT_TRUE(m.log().has("gosub 20 [36] stack(0)"));
  EXPECT_TRUE(m.log().has("ret [20] stack(0)"));
}

// ret of a record pushed by an event owner: what happens after the return, by kind and tag.
TEST(CallRecords, RetByKind) {
  const struct {
    const char* name;
    int tag;
    int32_t kind;
    bool yields;
    int thread_count_after;
  } cases[] = {
      {"kind 0 goes on", ADV_TAG_DATA_ENTRY, ADV_RETURN_CONTINUE, false, 1},
      {"kind 1 click yields", ADV_TAG_DATA_ENTRY, ADV_RETURN_CLICK, true, 1},
      {"kind 2 handler yields", ADV_TAG_DATA_ENTRY, ADV_RETURN_HANDLER, true, 1},
      {"kind 3 ends the thread turn", ADV_TAG_DATA_ENTRY, ADV_RETURN_THREAD, true, 0},
      {"unknown kind goes on", ADV_TAG_DATA_ENTRY, 9, false, 1},
      {"thread frame first", ADV_TAG_THREAD_FRAME, ADV_RETURN_CONTINUE, true, 0},
  };
  for (const auto& c : cases) {
    Program p;
    advasm::Label handler = p.label();
    advasm::Label back = p.label();
    p.end();
    p.bind(back);
    p.add(reg(0), imm(1));  // the return point
    p.add(reg(1), imm(1));
    p.end();
    p.bind(handler);
    p.ret();
    ScriptMachine m(p);
    AdvContext* ctx = m.ctx();
    ctx->thread.runningCount = 1;
    uint32_t back_point = 12 + m.point(back);
    if (c.tag == ADV_TAG_THREAD_FRAME) AdvDataEntryPush(ctx, ADV_TAG_DATA_ENTRY, 12, 0);
    AdvDataEntryPush(ctx, c.tag, back_point, c.kind);
    ctx->vm.scriptPoint = 12 + m.point(handler);
    m.Run();
    EXPECT_EQ(ctx->vm.yield, 1) << c.name;  // op_end or the return itself
    EXPECT_EQ(m.reg(0), c.yields ? 0 : 1) << c.name;
    EXPECT_EQ(ctx->vm.scriptPoint, c.yields ? back_point : back_point + 24 + 4) << c.name;
    EXPECT_EQ(ctx->thread.runningCount, c.thread_count_after) << c.name;
  }
}

// A ret without a call record resets the engine and starts again from the entry; TempMemory
// and the string variables survive, UserMemory does not.
TEST(CallRecords, RetWithoutRecordRestartsFromTheEntry) {
  Program p;
  advasm::Label entry = p.label();
  advasm::Label done = p.label();
  p.mov(reg(0), imm(99));  // before the entry: never runs
  p.bind(entry);
  p.mov(reg(1), imm(0));
  p.add(advasm::temp(1), imm(1));  // TempMemory[0] counts the starts
  p.mov(advasm::user(1), advasm::temp(1));
  p.mov(reg(2), advasm::temp(1));
  p.lt(reg(2), imm(2));
  p.jz(done, reg(2));  // the second start ends
  p.mov(reg(3), imm(5));
  p.mov(advasm::user(3), imm(77));  // cleared by the restart
  p.ret();
  p.bind(done);
  p.end();
  p.set_entry(entry);
  ScriptMachine m(p);
  AdvContext* c = m.ctx();
  std::strcpy(c->stringVariables[3], "kept");
  m.Run();
  EXPECT_EQ(c->tempMemory[0], 2);
  EXPECT_EQ(m.user(0), 2);
  EXPECT_EQ(m.user(5), 0);
  EXPECT_EQ(m.reg(0), 0);
  EXPECT_STREQ(c->stringVariables[3], "kept");
  EXPECT_EQ(m.log().count("戻り先がないので始めから開始します 18"), 2);  // levels 0 and 10
}

TEST(CallRecords, EnterAndLeaveBuildTheLocalFrame) {
  Program p;
  p.push(imm(30));  // pushed last argument first
  p.push(imm(20));
  p.push(imm(10));
  p.enter(imm(3));
  p.mov(reg(0), advasm::local(1));  // esp - 1: the last popped (30)
  p.mov(reg(1), advasm::local(3));  // esp - 3: the first popped (10)
  p.mov(reg(2), advasm::stack(0));  // enter pushed the new esp
  p.leave(imm(3));
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), 30);
  EXPECT_EQ(m.reg(1), 10);
  EXPECT_EQ(m.reg(2), 3);
  EXPECT_EQ(m.ctx()->esp, 0);
  EXPECT_EQ(m.ctx()->stackDepth, 0);
}

TEST(CallRecords, EnterBeyondTheStackFillsZerosAndLogsOnce) {
  Program p;
  p.push(imm(5));
  p.enter(imm(100000));
  p.end();
  ScriptMachine m(p);
  m.ctx()->localFrame[7] = 123;
  m.Run();
  EXPECT_EQ(m.ctx()->localFrame[0], 5);
  EXPECT_EQ(m.ctx()->localFrame[7], 0);
  EXPECT_EQ(m.ctx()->esp, 100000);
  EXPECT_EQ(m.log().count("not stack"), 1);
}

// From an esp far below the frame (a leave of a huge count), an enter past the stack clears only the
// slots inside the frame and moves esp by its count, in one step (it once walked every slot below 0).
TEST(CallRecords, EnterFromANegativeEspClearsOnlyTheFrame) {
  Program p;
  p.enter(imm(0x7FFFFFF0));
  p.end();
  ScriptMachine m(p);
  m.ctx()->esp = -0x7FFFFFF0 + 2;
  m.ctx()->localFrame[0] = m.ctx()->localFrame[1] = m.ctx()->localFrame[2] = 123;
  m.Run();
  EXPECT_EQ(m.ctx()->esp, 2);
  EXPECT_EQ(m.ctx()->localFrame[0], 0);
  EXPECT_EQ(m.ctx()->localFrame[1], 0);
  EXPECT_EQ(m.ctx()->localFrame[2], 123);
}

TEST(CallRecords, RetPopsTheFramesOfLpop) {
  Program p;
  advasm::Label sub = p.label();
  p.push(imm(7));   // esp
  p.push(imm(70));  // ebp
  p.gosub(sub);
  p.end();
  p.bind(sub);
  p.ret();
  ScriptMachine m(p);
  m.ctx()->framePopCount = 1;
  m.Run();
  EXPECT_EQ(m.ctx()->ebp, 70);
  EXPECT_EQ(m.ctx()->esp, 7);
  EXPECT_EQ(m.ctx()->framePopCount, 0);
}

}  // namespace

namespace {

// A display request queued and not yet applied when the engine resets is dropped with the call
// records; records that cannot be made are logged.
TEST(CallRecords, ResetDropsQueuedDisplayRequestsAndCallRecords) {
  Program p;
  p.end();
  ScriptMachine m(p);
  AdvContext* c = m.ctx();
  AdvDisplayRequest request{};
  request.dwCode = 0x030004;
  EXPECT_EQ(AdvDisplayRequestPush(c, request), 1);
  EXPECT_EQ(AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, 12, 0), 1);
  EXPECT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_DISPLAY_REQUEST), 1);
  AdvScriptReset(c);
  EXPECT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_DISPLAY_REQUEST), 0);
  EXPECT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_DATA_ENTRY), 0);
}

}  // namespace

namespace {

// Recursion without end stops at the limit of call records: the call past it is refused with one
// line and the script goes on after it; no other owner can add a record either.
TEST(CallRecords, CallsPastTheLimitAreRefused) {
  Program p;
  advasm::Label sub = p.label();
  advasm::Label done = p.label();
  p.bind(sub);
  p.add(reg(0), imm(1));
  p.mov(reg(1), reg(0));
  p.lt(reg(1), imm(ADV_CALL_RECORD_LIMIT + 1000));
  p.jz(done, reg(1));  // deeper than the limit, but not endless
  p.gosub(sub);
  p.bind(done);
  p.end();
  ScriptMachine m(p);
  m.Run();
  AdvContext* c = m.ctx();
  EXPECT_EQ(m.reg(0), ADV_CALL_RECORD_LIMIT + 1);
  EXPECT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_DATA_ENTRY), ADV_CALL_RECORD_LIMIT);
  const std::string line = "[" + std::to_string(12 + m.point(done)) + "]ret stack over";
  EXPECT_EQ(m.log().count("ret stack over"), 1);
  EXPECT_TRUE(m.log().has(line)) << line;
  EXPECT_EQ(AdvDataEntryPush(c, ADV_TAG_THREAD_FRAME, 12, ADV_RETURN_CONTINUE), 0);
  EXPECT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_THREAD_FRAME), 0);
}

}  // namespace
