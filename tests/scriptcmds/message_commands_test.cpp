// Group 0x17: script messages, their slots and the handler the frame calls while one is pending.
#include <gtest/gtest.h>

#include <climits>

#include "core/context.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/script_load.h"
#include "script/script_thread.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// Swaps a command's handler for the lifetime of the object and puts the previous one back at the
// end of the scope, so later tests see the table as it was. The name must belong to a known
// command, because the lookup result is dereferenced without a check.
class StandIn {
 public:
  StandIn(const char* name, AdvCommandHandler handler)
      : code_(AdvCommandFindByName(name)->code), previous_(AdvCommandReplace(code_, handler)) {}
  ~StandIn() { AdvCommandReplace(code_, previous_); }

 private:
  // Must stay declared before previous_: members are initialized in declaration order, and the
  // initializer of previous_ already uses this code.
  uint32_t code_;
  AdvCommandHandler previous_;
};

// Ends the script's run for the current frame. The endless loop in HandlerProgram depends on it to
// hand control back once per pass.
int Yield(AdvContext* c) {
  c->vm.yield = 1;
  return 1;
}

// The messages are posted to slot 2 first and slot 1 second, yet come out as 1, then 2: the slot
// number decides, not the order of posting. Each take uses up its message, so the third call finds
// none and gives -1.
TEST(MessageCommands, GetMessageTakesTheLowestSlotFirst) {
  Program p;
  p.call("get_message", 0);
  p.call("get_message", 1);
  p.call("get_message", 2);
  p.end();
  ScriptMachine m(p);
  AdvMessagePost(m.ctx(), 2, 20);
  AdvMessagePost(m.ctx(), 1, 10);
  m.Run();
  EXPECT_EQ(m.reg(0), 1);
  EXPECT_EQ(m.reg(1), 2);
  EXPECT_EQ(m.reg(2), -1);
  EXPECT_TRUE(m.log().has("get_message  0x0001"));
  EXPECT_TRUE(m.log().has("get_message  0x0002"));
  EXPECT_EQ(m.log().count("get_message  "), 2);  // nothing logged for -1
  // The parameters stay for get_message_param.
  EXPECT_EQ(m.ctx()->messages.slots[1].parameter, 10);
  EXPECT_EQ(m.ctx()->messages.slots[2].parameter, 20);
}

TEST(MessageCommands, GetMessageParamReadsOnlyTheEightSlots) {
  const struct {
    int64_t slot;
    int32_t expected;
  } cases[] = {{0, 100}, {3, 103}, {7, 107}, {-1, 0}, {8, 0}, {INT32_MAX, 0}, {INT32_MIN, 0}};
  for (const auto& c : cases) {
    Program p;
    p.call("get_message_param", 0, {imm(c.slot)});
    p.end();
    ScriptMachine m(p);
    // Every slot gets a nonzero parameter, so a result of 0 can only come from the range check and
    // not from an empty slot.
    for (int i = 0; i < ADV_MESSAGE_SLOTS; ++i) AdvMessagePost(m.ctx(), i, 100 + i);
    m.ctx()->outOfRange = 555;  // a read diverted to the stand-in word would show as 555
    m.Run();
    EXPECT_EQ(m.reg(0), c.expected) << c.slot;
    char line[64];
    std::snprintf(line, sizeof line, "get_message_param  0x%08X", static_cast<unsigned>(c.expected));
    EXPECT_TRUE(m.log().has(line)) << c.slot;
    // Reading a parameter does not take the message: all flags stay set, unlike after get_message.
    for (int i = 0; i < ADV_MESSAGE_SLOTS; ++i) EXPECT_EQ(m.ctx()->messages.slots[i].flag, 1) << c.slot;
  }
}

TEST(MessageCommands, PostIgnoresSlotsOutsideTheBlock) {
  const int slots[] = {-1, 8, 1000, INT_MIN};
  for (int n : slots) {
    Program p;
    p.end();
    ScriptMachine m(p);
    AdvMessagePost(m.ctx(), n, 5);
    EXPECT_EQ(m.ctx()->messages.pending, 0) << n;
    for (const AdvMessageSlot& s : m.ctx()->messages.slots) EXPECT_EQ(s.flag, 0) << n;
  }
}

// The block is cleared even when the argument names no label; the handler then becomes 0, which
// means none. Starting from 1234 shows that an old handler does not survive.
TEST(MessageCommands, CreateClearsTheWholeBlock) {
  const struct {
    bool valid_label;
    int64_t number;  // used when not a valid label
  } cases[] = {{true, 0}, {false, 0}, {false, 500}};
  for (const auto& c : cases) {
    Program p;
    Label handler = p.label();
    p.call("create_message", 0, {c.valid_label ? advasm::Operand(handler) : imm(c.number)});
    p.end();
    p.bind(handler);
    p.ret();
    ScriptMachine m(p);
    AdvMessagePost(m.ctx(), 4, 9);
    m.ctx()->messages.handlerLabel = 1234;
    m.Run();
    const AdvMessageBlock& b = m.ctx()->messages;
    EXPECT_EQ(b.pending, 0);
    EXPECT_EQ(b.slots[4].flag, 0);
    EXPECT_EQ(b.slots[4].parameter, 0);
    EXPECT_EQ(b.handlerLabel, c.valid_label ? m.point(handler) : 0u) << c.number;
    // The trace prints the label number the script passed, while handlerLabel holds the code
    // position that number resolves to.
    const uint32_t logged = c.valid_label ? handler.number : static_cast<uint32_t>(c.number);
    EXPECT_TRUE(m.log().has("create_message  " + std::to_string(logged)));
  }
}

// A main script that names HANDLER and then waits a frame at a time; the handler takes one
// message and its parameter, counts its runs in V[3] and returns.
Program HandlerProgram(bool with_handler) {
  Program p;
  Label handler = p.label();
  Label loop = p.label();
  p.call("create_message", 0, {with_handler ? advasm::Operand(handler) : imm(0)});
  p.bind(loop);
  // V[5] counts the frames in which the main script ran.
  p.add(reg(5), imm(1));
  p.call("wait_frame", 0);
  p.jmp(loop);
  // The loop above has no exit, so this code is reached only when the frame calls it as the
  // handler.
  p.bind(handler);
  p.call("get_message", 1);
  // The slot number that get_message left in V[1] selects the parameter to read.
  p.call("get_message_param", 2, {reg(1)});
  p.add(reg(3), imm(1));
  p.ret();
  return p;
}

// V[5] is 1 after the first frame and stays 1 through the handler's frame, then two more frames
// bring it to 3. V[3] stays at 1 because the handler took the message, so nothing is pending to
// call it again.
TEST(MessageCommands, PendingMessageRunsTheHandlerAndPinsTheMainScriptForTheFrame) {
  StandIn wait("wait_frame", Yield);
  ScriptMachine m(HandlerProgram(true));
  m.EngineFrames(1);
  EXPECT_EQ(m.reg(5), 1);
  AdvMessagePost(m.ctx(), 2, 1);
  m.EngineFrames(1);  // the handler's frame: the main script does not run
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(1), 2);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(5), 1);
  EXPECT_EQ(m.ctx()->messages.pending, 0);
  m.EngineFrames(2);  // the main script resumes; no new handler run
  EXPECT_EQ(m.reg(3), 1);
  EXPECT_EQ(m.reg(5), 3);
}

// With a handler of 0 the pending message costs the main script no frame: one frame before the
// post and three after it give V[5] = 4. The message stays in its slot until a script takes it.
TEST(MessageCommands, WithoutAHandlerMessagesStayPosted) {
  StandIn wait("wait_frame", Yield);
  ScriptMachine m(HandlerProgram(false));
  m.EngineFrames(1);
  AdvMessagePost(m.ctx(), 1, 0);
  m.EngineFrames(3);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(5), 4);
  EXPECT_EQ(m.ctx()->messages.slots[1].flag, 1);
  EXPECT_EQ(m.ctx()->messages.pending, 1);
}

}  // namespace

namespace {

// The engine reset clears the messages and the thread but keeps the handler label.
TEST(MessageCommands, ResetKeepsOnlyTheHandlerLabel) {
  Program p;
  p.end();
  ScriptMachine m(p);
  AdvContext* ctx = m.ctx();
  ctx->messages.handlerLabel = 40;
  AdvMessagePost(ctx, 5, 6);
  // The fields are active, enabled, runningCount, entry and id, in that order. They all start
  // nonzero, so a field the reset skips would keep a visible value.
  ctx->thread = AdvScriptThread{1, 1, 1, 40, 2};
  AdvScriptReset(ctx);
  EXPECT_EQ(ctx->messages.handlerLabel, 40u);
  EXPECT_EQ(ctx->messages.pending, 0);
  EXPECT_EQ(ctx->messages.slots[5].flag, 0);
  EXPECT_EQ(ctx->messages.slots[5].parameter, 0);
  EXPECT_EQ(ctx->thread.active, 0);
  EXPECT_EQ(ctx->thread.runningCount, 0);
  EXPECT_EQ(ctx->thread.entry, 0u);
}

}  // namespace
