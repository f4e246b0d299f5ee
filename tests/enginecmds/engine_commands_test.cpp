// Group 0x12, the engine's own commands: start-up words, switches, the begin-skip latch, save
// positions, the script-thread frame push, the page clear and the debug output.
#include <gtest/gtest.h>

#include <cstring>

#include "advasm/program.h"
#include "core/context.h"
#include "core/identity.h"
#include "core/task_data.h"
#include "platform/input.h"
#include "platform/list.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

bool InternalError(ScriptMachine& m) { return m.log().has("内部エラー"); }

TEST(EngineCommands, WordsAndSwitches) {
  Program p;
  p.call("set_user_switch", 0, {imm(5)});
  p.call("get_user_switch", 1, {});
  p.call("set_user_switch", 0, {imm(0)});
  p.call("get_user_switch", 2, {});
  p.call("get_start_word", 3, {});
  p.call("is_debug", 4, {});
  p.call("is_scene_skip", 5, {});
  p.call("get_mosaic_flag", 6, {});
  p.call("set_skip_param", 0, {imm(7)});
  p.call("get_start_value", 7, {});
  p.call("sleep", 0, {imm(-1)});  // would never wake: it does not sleep at all
  p.call("sleep", 0, {imm(0)});
  p.end();
  ScriptMachine m(p);
  m.ctx()->registers[3] = 99;
  m.ctx()->sceneSkip = 3;
  m.data()->system.bAllMosaicThumbnail = 1;
  m.data()->AdvStartWord = 1;
  const int32_t start_flag = AdvStartFlag;
  AdvStartFlag = 1;
  m.Run();
  AdvStartFlag = start_flag;
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.reg(5), 3);
  EXPECT_EQ(m.reg(6), 1);
  EXPECT_EQ(m.ctx()->skipParam, 7);
  EXPECT_EQ(m.reg(7), 1);
  EXPECT_FALSE(InternalError(m));
}

TEST(EngineCommands, StartValueNeedsTheStartFlag) {
  Program p;
  p.call("get_start_value", 1, {});
  p.end();
  ScriptMachine m(p);
  m.data()->AdvStartWord = 1;
  const int32_t start_flag = AdvStartFlag;
  AdvStartFlag = 0;
  m.Run();
  AdvStartFlag = start_flag;
  EXPECT_EQ(m.reg(1), 0);
}

// set_title yields: the run stops after it, and the next run goes on behind it.
TEST(EngineCommands, BeginSkipKeepsAClickUntilEndSkip) {
  Program p;
  p.call("begin_skip", 0, {});
  p.call("get_begin_skip_keystate", 1, {});
  p.call("set_title", 0, {none()});
  p.call("get_begin_skip_keystate", 2, {});
  p.call("set_title", 0, {none()});
  p.call("get_begin_skip_keystate", 3, {});
  p.call("end_skip", 0, {});
  p.call("get_begin_skip_keystate", 4, {});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 0);
  m.KeyDown(KUV_KEY_LBUTTON);
  m.BeginInputFrame();
  EXPECT_EQ(isAdvSkipIs() & 8, 8);
  m.Run();
  EXPECT_EQ(m.reg(2), 8);
  // Frames later, without a click, the latch still holds it.
  m.KeyUp(KUV_KEY_LBUTTON);
  m.BeginInputFrame();
  m.BeginInputFrame();
  EXPECT_EQ(isAdvSkipIs() & 8, 8);
  m.Run();
  EXPECT_EQ(m.reg(3), 8);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.ctx()->beginSkip, 0);
  EXPECT_TRUE(m.log().has("begin_skip"));
  EXPECT_TRUE(m.log().has("end_skip"));
  EXPECT_TRUE(m.log().has("get_begin_skip_keystate 8"));
}

TEST(EngineCommands, EndLabelIsSetAndLabelZeroRemovesIt) {
  Program p;
  advasm::Label last = p.label();
  p.call("set_last_process", 0, {last});
  p.call("set_title", 0, {none()});
  p.call("set_last_process", 0, {imm(0)});
  p.end();
  p.bind(last);
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.ctx()->vm.endLabel, m.point(last));
  EXPECT_NE(m.ctx()->vm.endLabel, 0u);
  m.Run();
  EXPECT_EQ(m.ctx()->vm.endLabel, 0u);
}

TEST(EngineCommands, SavePositionTakesTheSnapshotPointAfterItself) {
  for (const bool locked : {false, true}) {
    Program p;
    p.call("save_position_set", 0, {});
    const uint32_t after = 12 + p.here();
    p.call("set_title", 0, {none()});
    p.call("save_position_clear", 0, {});
    p.end();
    ScriptMachine m(p);
    AdvContext* c = m.ctx();
    c->saveBuffer.bLock = locked ? 1 : 0;
    c->saveBuffer.lSnapshotPoint = 4;
    c->savePosition[1] = c->savePosition[2] = 9;
    m.Run();
    EXPECT_EQ(c->savePosition[0], after);
    EXPECT_EQ(c->savePosition[1], 0u);
    EXPECT_EQ(c->savePosition[2], 0u);
    EXPECT_EQ(c->saveBuffer.lSnapshotPoint, locked ? 4 : static_cast<int32_t>(after)) << locked;
    m.Run();
    EXPECT_EQ(c->savePosition[0], 0u);
  }
}

// The entry is a raw code offset; the frame is a tag-3 record returning behind the command.
TEST(EngineCommands, ThreadPushPointPushesAThreadFrame) {
  Program p;
  p.call("thread_push_point", 0, {imm(0x40)});
  const uint32_t after = 12 + p.here();
  p.end();
  ScriptMachine m(p);
  m.Run();
  AdvContext* c = m.ctx();
  EXPECT_EQ(c->thread.entry, 0x40u);
  ASSERT_EQ(KuvListGetDataCount(c->retStack, ADV_TAG_THREAD_FRAME), 1);
  const auto* entry = static_cast<const DataEntry*>(KuvListGetData(c->retStack, ADV_TAG_THREAD_FRAME, 0));
  EXPECT_EQ(entry->dwReturnPoint, after);
  EXPECT_EQ(entry->lKind, ADV_RETURN_CONTINUE);
}

// Without a choice the page clear pops the pinned point but keeps the input and posts nothing;
// with a choice shown it closes it: input cleared, message 2 posted with 1.
TEST(EngineCommands, TextPageClear) {
  for (const bool choice : {false, true}) {
    Program p;
    p.call("text_page_clear", 0, {});
    p.end();
    ScriptMachine m(p);
    AdvContext* c = m.ctx();
    c->vm.scriptPointStack[0] = 0x7777;
    c->vm.depth = 1;
    if (choice) c->select.hButtonSprites[0] = 0x123;  // a stale handle: released as nothing
    m.KeyDown(KUV_KEY_ENTER);
    m.BeginInputFrame();
    m.Run();
    EXPECT_EQ(c->vm.depth, 0) << choice;
    EXPECT_EQ(c->messages.pending != 0, choice);
    EXPECT_EQ(c->messages.slots[2].flag, choice ? 1 : 0);
    EXPECT_EQ(c->messages.slots[2].parameter, choice ? 1 : 0);
    EXPECT_EQ(KuvInputGetKeyPush() & KUV_KEY_ENTER, choice ? 0u : KUV_KEY_ENTER);
    EXPECT_EQ(c->select.hButtonSprites[0], 0u);
    EXPECT_FALSE(InternalError(m));
  }
}

// Outside debug mode nothing is logged, and the format and all 7 values are popped.
TEST(EngineCommands, DebugOutPopsItsSevenValues) {
  for (const char* command : {"debug_out", "debug_out_info"}) {
    Program p;
    p.call(command, 0, {p.text("a=%d b=%04d c=%X"), imm(1), imm(2), imm(255), imm(0), imm(0), imm(0), imm(0)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.ctx()->stackDepth, 0) << command;
    EXPECT_FALSE(m.log().has("not stack")) << command;
    EXPECT_FALSE(m.log().has("a=1")) << command;
  }
}

}  // namespace
