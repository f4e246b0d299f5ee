// Group 0x15: the script thread's record, its turns before the main script in every frame, and
// AdvInScriptThread.
#include <gtest/gtest.h>

#include "platform/list.h"
#include "script/call_records.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/interpreter.h"
#include "script/script_thread.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Label;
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

// Ends the run for this frame (as a frame wait does).
int Yield(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

// Pins the point after its call and yields (as a message waiting for a click does).
int PinAndYield(AdvContext* c) {
  AdvScriptPointPush(c);
  c->vm.yield = 1;
  return 1;
}

TEST(ThreadCommands, CreateSetsTheRecordAndKeepsTheRunningCount) {
  Program p;
  Label body = p.label();
  p.call("create_thread", 0, {body});
  p.call("get_thread", 1);
  p.end();
  p.bind(body);
  p.ret();
  ScriptMachine m(p);
  m.ctx()->thread.runningCount = 1;
  m.Run();
  const AdvScriptThread& t = m.ctx()->thread;
  EXPECT_EQ(t.active, 1);
  EXPECT_EQ(t.enabled, 1);
  EXPECT_EQ(t.runningCount, 1);
  EXPECT_EQ(t.entry, m.point(body));
  EXPECT_EQ(t.id, static_cast<int32_t>(body.number));
  EXPECT_EQ(m.reg(1), static_cast<int32_t>(body.number));
  EXPECT_TRUE(m.log().has("create_thread " + std::to_string(body.number)));
  EXPECT_TRUE(m.log().has("[" + std::to_string(body.number) + "] get_thread"));
}

// A label number outside Point.dat is refused: a thread entry of 0 would run the code from its
// first word in every frame.
TEST(ThreadCommands, CreateWithALabelOutsidePointDatChangesNothing) {
  const int64_t numbers[] = {99, -1, 0x7FFFFFF};
  for (int64_t n : numbers) {
    Program p;
    p.label_here();
    p.call("create_thread", 0, {imm(n)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.ctx()->thread.active, 0) << n;
    EXPECT_EQ(m.ctx()->thread.id, 0) << n;
    EXPECT_TRUE(m.log().has("create_thread " + std::to_string(static_cast<int32_t>(n)))) << n;
  }
}

TEST(ThreadCommands, ExitClearsAllFiveFields) {
  Program p;
  p.call("exit_thread", 0);
  p.end();
  ScriptMachine m(p);
  m.ctx()->thread = AdvScriptThread{1, 1, 1, 40, 3};
  m.Run();
  const AdvScriptThread& t = m.ctx()->thread;
  EXPECT_EQ(t.active, 0);
  EXPECT_EQ(t.enabled, 0);
  EXPECT_EQ(t.runningCount, 0);
  EXPECT_EQ(t.entry, 0u);
  EXPECT_EQ(t.id, 0);
  EXPECT_TRUE(m.log().has("exit_thread"));
}

TEST(ThreadCommands, EnableReturnsTheOldValue) {
  const struct {
    int32_t before;
    int64_t value;
  } cases[] = {{1, 0}, {0, 1}, {1, 1}, {0, 0}, {1, 7}};
  for (const auto& c : cases) {
    Program p;
    p.call("enable_thread", 0, {imm(c.value)});
    p.end();
    ScriptMachine m(p);
    m.ctx()->thread.enabled = c.before;
    m.Run();
    EXPECT_EQ(m.reg(0), c.before) << c.value;
    EXPECT_EQ(m.ctx()->thread.enabled, c.value) << c.value;
    EXPECT_TRUE(m.log().has("enable_thread " + std::to_string(c.value)));
  }
}

// The thread's turn comes before the main script in every frame once it exists; its code sees
// run mode 1, the main script run mode 0.
TEST(ThreadCommands, TurnRunsEveryFrameBeforeTheMainScript) {
  StandIn wait("wait_frame", Yield);
  Program p;
  Label body = p.label();
  Label loop = p.label();
  p.call("create_thread", 0, {body});
  p.bind(loop);
  p.add(reg(1), imm(1));
  p.mov(reg(3), reg(2));  // the turns the main script has seen
  p.call("get_script_thread_id", 4);
  p.call("wait_frame", 0);
  p.jmp(loop);
  p.bind(body);
  p.add(reg(2), imm(1));
  p.call("get_script_thread_id", 5);
  p.ret();
  ScriptMachine m(p);
  m.ScriptFrames(4);
  EXPECT_EQ(m.reg(1), 4);
  EXPECT_EQ(m.reg(2), 3);  // no turn in the frame that created the thread
  EXPECT_EQ(m.reg(3), 3);  // the turn of each frame ran before the main script of that frame
  EXPECT_EQ(m.reg(4), ADV_RUN_MAIN);
  EXPECT_EQ(m.reg(5), ADV_RUN_THREAD);
  EXPECT_EQ(m.ctx()->thread.runningCount, 0);
  EXPECT_TRUE(m.log().has("[1] get_script_thread_id"));
  EXPECT_TRUE(m.log().has("[0] get_script_thread_id"));
  EXPECT_EQ(KuvListGetDataCount(m.ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
}

// enable_thread(0) stops new turns at once; the turn under way still runs to its ret (the main
// step continues it).
TEST(ThreadCommands, DisableLetsTheTurnUnderWayFinish) {
  StandIn wait("wait_frame", Yield);
  Program p;
  Label body = p.label();
  Label loop = p.label();
  p.call("create_thread", 0, {body});
  p.bind(loop);
  p.add(reg(1), imm(1));
  p.call("wait_frame", 0);
  p.jmp(loop);
  p.bind(body);
  p.add(reg(2), imm(1));
  p.call("enable_thread", 7, {imm(0)});
  p.call("wait_frame", 0);
  p.add(reg(6), imm(1));
  p.ret();
  ScriptMachine m(p);
  m.ScriptFrames(6);
  EXPECT_EQ(m.reg(2), 1);  // one turn started
  EXPECT_EQ(m.reg(6), 1);  // and it returned
  EXPECT_EQ(m.reg(7), 1);  // enabled before
  EXPECT_EQ(m.ctx()->thread.runningCount, 0);
  EXPECT_EQ(m.ctx()->thread.active, 1);
  EXPECT_GE(m.reg(1), 4);  // the main script went on
}

// create_thread inside a turn changes the entry for later turns; the running turn goes on.
TEST(ThreadCommands, CreateDuringATurnChangesLaterTurns) {
  StandIn wait("wait_frame", Yield);
  Program p;
  Label first = p.label();
  Label second = p.label();
  Label loop = p.label();
  p.call("create_thread", 0, {first});
  p.bind(loop);
  p.call("wait_frame", 0);
  p.jmp(loop);
  p.bind(first);
  p.add(reg(2), imm(1));
  p.call("create_thread", 0, {second});
  p.add(reg(3), imm(1));  // still the first turn's code after the call
  p.ret();
  p.bind(second);
  p.add(reg(8), imm(1));
  p.ret();
  ScriptMachine m(p);
  m.ScriptFrames(5);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(8), 3);
  EXPECT_EQ(m.ctx()->thread.id, static_cast<int32_t>(second.number));
  EXPECT_EQ(m.ctx()->thread.runningCount, 0);
}

// The thread runs in frames in which the main script is pinned.
TEST(ThreadCommands, TurnRunsWhileTheMainScriptIsPinned) {
  StandIn pin("wait_click", PinAndYield);
  Program p;
  Label body = p.label();
  p.call("create_thread", 0, {body});
  p.call("wait_click", 0);
  p.add(reg(1), imm(1));
  p.end();
  p.bind(body);
  p.add(reg(2), imm(1));
  p.ret();
  ScriptMachine m(p);
  m.ScriptFrames(5);
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 4);
}

// A thread not enabled or not active gets no turn.
TEST(ThreadCommands, NoTurnUnlessActiveAndEnabled) {
  const struct {
    int32_t active, enabled, turns;
  } cases[] = {{1, 1, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}};
  for (const auto& c : cases) {
    StandIn wait("wait_frame", Yield);
    Program p;
    Label body = p.label();
    Label loop = p.label_here();
    p.call("wait_frame", 0);
    p.jmp(loop);
    p.bind(body);
    p.add(reg(2), imm(1));
    p.ret();
    ScriptMachine m(p);
    m.ctx()->thread = AdvScriptThread{c.active, c.enabled, 0, m.point(body), static_cast<int32_t>(body.number)};
    m.ScriptFrames(3);
    EXPECT_EQ(m.reg(2), c.turns) << c.active << c.enabled;
  }
}

TEST(ThreadCommands, InScriptThreadLooksForAKindThreeEntry) {
  struct Push {
    int tag;
    int32_t kind;
  };
  const struct {
    const char* name;
    std::vector<Push> pushes;
    int expected;
  } cases[] = {
      {"empty", {}, 0},
      {"a gosub", {{ADV_TAG_DATA_ENTRY, ADV_RETURN_CONTINUE}}, 0},
      {"a handler", {{ADV_TAG_DATA_ENTRY, ADV_RETURN_HANDLER}}, 0},
      {"a thread turn", {{ADV_TAG_DATA_ENTRY, ADV_RETURN_THREAD}}, 1},
      {"a gosub inside a turn",
       {{ADV_TAG_DATA_ENTRY, ADV_RETURN_THREAD}, {ADV_TAG_DATA_ENTRY, ADV_RETURN_CONTINUE}},
       1},
      {"kind 3 under the thread-frame tag", {{ADV_TAG_THREAD_FRAME, ADV_RETURN_THREAD}}, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.end();
    ScriptMachine m(p);
    for (const Push& push : c.pushes) AdvDataEntryPush(m.ctx(), push.tag, 12, push.kind);
    EXPECT_EQ(AdvInScriptThread(m.ctx()), c.expected) << c.name;
  }
}

// During a turn a command sees that it runs in the thread; the main script does not.
int g_seen[2] = {-1, -1};
int RecordInThread(AdvContext* c) {
  g_seen[vm_run_mode.load() == ADV_RUN_THREAD ? 1 : 0] = AdvInScriptThread(c);
  c->vm.yield = 1;
  return 1;
}

TEST(ThreadCommands, InScriptThreadDuringATurn) {
  StandIn probe("wait_frame", RecordInThread);
  g_seen[0] = g_seen[1] = -1;
  Program p;
  Label body = p.label();
  Label loop = p.label();
  p.call("create_thread", 0, {body});
  p.bind(loop);
  p.call("wait_frame", 0);
  p.jmp(loop);
  p.bind(body);
  p.call("wait_frame", 0);
  p.ret();
  ScriptMachine m(p);
  m.ScriptFrames(2);
  EXPECT_EQ(g_seen[0], 0);
  EXPECT_EQ(g_seen[1], 1);
}

}  // namespace
