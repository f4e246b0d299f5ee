// Group 0x0f: the debug commands, the formatted debug line and the window title. The platform
// here is never in debug mode, so the debug-mode output is checked through the formatter and
// the title composer, and the commands for what they do in any mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/identity.h"
#include "core/task_data.h"
#include "os/config.h"
#include "platform/debug.h"
#include "save/save_buffer.h"
#include "script/debug_output.h"
#include "script/value_stack.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

TEST(DebugCommands, PlatformIsNotInDebugMode) { EXPECT_EQ(KuvDebugIs(), 0); }

TEST(DebugCommands, EbpAndStackPoint) {
  Program p;
  p.call("set_ebp", 0, {imm(-77)});
  p.call("get_ebp", 1);
  p.push(imm(5));
  p.push(imm(6));
  p.call("get_stack_point", 2);
  p.call("get_stack_point2", 3);
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.ctx()->ebp, -77);
  EXPECT_EQ(m.reg(1), -77);
  EXPECT_EQ(m.reg(2), 2);
  EXPECT_EQ(m.reg(3), 2);
}

// The depth must stay within the 64 slots: a value outside 0..64 leaves it as it was.
TEST(DebugCommands, SetStackPointKeepsTheDepthInTheStack) {
  const struct {
    int64_t value;
    int32_t depth;
  } cases[] = {{0, 0}, {1, 1}, {3, 3}, {64, 64}, {65, 3}, {-1, 3}, {INT32_MIN, 3}, {INT32_MAX, 3}};
  for (const auto& c : cases) {
    Program p;
    p.push(imm(1));
    p.push(imm(2));
    p.push(imm(3));
    p.call("set_stack_point", 0, {imm(c.value)});
    p.call("get_stack_point", 1);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.ctx()->stackDepth, c.depth) << c.value;
    EXPECT_EQ(m.reg(1), c.depth) << c.value;
  }
}

TEST(DebugCommands, DebugWindowState) {
  Program p;
  p.call("debug_window_set_state", 0, {imm(1)});
  p.call("debug_window_get_state", 1);
  p.call("debug_nop", 2);
  p.end();
  ScriptMachine m(p);
  m.ctx()->registers[2] = 9;
  m.Run();
  EXPECT_EQ(m.reg(0), 0);  // the platform has no debug window: its state reads 0
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 9);  // debug_nop writes no result
}

// Outside debug mode nothing is logged, but every argument is popped.
TEST(DebugCommands, PrintsOutsideDebugModePopTheirArguments) {
  Program p;
  advasm::Text text = p.text("visible only in debug mode");
  p.push(imm(42));  // stays below the arguments
  p.call("debug_print", 0, {text});
  p.call("debug_printf", 0, {text, imm(1), imm(2), imm(3), imm(4), imm(5), imm(6), imm(7)});
  p.call("get_stack_point", 1);
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.ctx()->valueStack[0], 42);
  EXPECT_FALSE(m.log().has("visible only in debug mode"));
  EXPECT_FALSE(m.log().has("not stack"));
}

TEST(DebugCommands, DebugBreakDumpsTheState) {
  Program p;
  Label sub = p.label();
  p.gosub(sub);
  p.end();
  p.bind(sub);
  p.push(imm(7));
  p.push(imm(-1));
  p.call("set_ebp", 0, {imm(255)});
  p.call("debug_break", 0);
  Label after = p.label_here();
  p.ret();
  ScriptMachine m(p);
  m.ctx()->buttons.dwInvalidTime = 100;
  m.ctx()->systemButtons[3] = AdvSystemButton{1, 1, 0, 0};
  m.ctx()->systemButtons[17] = AdvSystemButton{1, 0, 0, 0};
  m.Run();
  const std::vector<std::string> expected = {
      "-- debug_break --",
      "scrpt point: 0x" + [&] {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", 12 + m.point(after));
        return std::string(hex);
      }(),
      "stack point: 0x2 (2 / MAX 64)",
      "ebp : 0x000000FF (255)",
      "btn dwInvalidTime=100",
      "btn [0] bInit=0 / bEnable=0",
      "btn [3] bInit=1 / bEnable=1",
      "btn [17] bInit=1 / bEnable=0",
      "btn [31] bInit=0 / bEnable=0",
      "stack -- 1[-1 (0xFFFFFFFF)] --",
      "stack -- 0[7 (0x00000007)] --",
      "ret stack 00000014 1/1",  // the gosub's return point: 12 + the gosub's two words
      "-----------------",
  };
  // In this order, each once.
  const std::vector<std::string> lines = m.log().lines();
  size_t at = 0;
  for (const std::string& want : expected) {
    size_t found = lines.size();
    for (size_t i = at; i < lines.size(); ++i) {
      if (lines[i].find(want) != std::string::npos) {
        found = i;
        break;
      }
    }
    ASSERT_LT(found, lines.size()) << want;
    EXPECT_EQ(m.log().count(want), 1) << want;
    at = found + 1;
  }
  EXPECT_EQ(m.log().count("btn ["), 32);
}

TEST(DebugCommands, DebugBreakWithAnEmptyStackPrintsNoStackLines) {
  Program p;
  p.call("debug_break", 0);
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_TRUE(m.log().has("stack point: 0x0 (0 / MAX 64)"));
  EXPECT_EQ(m.log().count("stack --"), 0);
  EXPECT_EQ(m.log().count("ret stack"), 0);
  EXPECT_TRUE(m.log().has("-----------------"));
}

TEST(DebugCommands, AccessFillMarksEveryFileRegisteredAndNew) {
  const uint32_t sizes[] = {0, 1, 9};
  for (uint32_t size : sizes) {
    Program p;
    p.call("access_fill", 0);
    p.end();
    ScriptMachine m(p);
    AdvSystemTables& t = m.data()->tables;
    t.lpAccessFlags = size ? static_cast<uint8_t*>(std::calloc(size, 1)) : nullptr;
    t.dwAccessFlagsSize = size;
    m.Run();
    for (uint32_t n = 0; n < size * 4; ++n) {
      EXPECT_EQ(AdvAccessFlagGet(t, n), ADV_ACCESS_REGISTERED | ADV_ACCESS_NEW) << size << " " << n;
    }
    AdvSystemTablesFree(t);
  }
}

TEST(DebugCommands, MessageBoxShowsTheText) {
  std::vector<std::string> lines;
  adv::os::set_log_sink([&](int, const std::string& line) { lines.push_back(line); });
  Program p;
  p.call("messagebox", 0, {p.text("hello box")});
  p.end();
  {
    ScriptMachine m(p);
    m.Run();
  }
  adv::os::set_log_sink(nullptr);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("\"messagebox\""), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("\"hello box\""), std::string::npos) << lines[0];
}

// Outside debug mode set_window_text still clears the begin-skip state and takes a save point
// right after itself (unless the save point is locked).
TEST(DebugCommands, SetWindowTextTakesASavePointInAnyMode) {
  const struct {
    bool locked;
  } cases[] = {{false}, {true}};
  for (const auto& c : cases) {
    Program p;
    p.call("set_window_text", 0, {p.text("chapter"), imm(1)});
    Label after = p.label_here();
    p.end();
    ScriptMachine m(p);
    AdvContext* ctx = m.ctx();
    ASSERT_EQ(AdvSaveBufferInit(ctx, 64, 48), 1);
    ctx->saveBuffer.bLock = c.locked ? 1 : 0;
    ctx->saveBuffer.lSnapshotPoint = -5;
    ctx->beginSkip = 1;
    ctx->beginSkipBits = 0x30;
    m.Run();
    EXPECT_EQ(ctx->beginSkip, 0);
    EXPECT_EQ(ctx->beginSkipBits, 0u);
    if (c.locked) {
      EXPECT_EQ(ctx->saveBuffer.lSnapshotPoint, -5);
    } else {
      EXPECT_EQ(ctx->saveBuffer.lSnapshotPoint, static_cast<int32_t>(12 + m.point(after)));
      EXPECT_EQ(ctx->saveBuffer.bValid, 1);
    }
    EXPECT_FALSE(m.log().has("set_window_text"));
    AdvSaveBufferFree(ctx);
  }
}

TEST(DebugCommands, WindowTitle) {
  char saved[ADV_NAME_SIZE];
  std::memcpy(saved, AdvProductName, sizeof saved);
  std::strcpy(AdvProductName, "Demo Game");
  Program p;
  advasm::Text text = p.text("Chapter 2");
  p.end();
  ScriptMachine m(p);
  const struct {
    uint32_t operand;
    int32_t mode;
    const char* title;
    const char* expanded;
  } cases[] = {
      {advasm::kNoneValue, 1, "Demo Game", ""},
      {advasm::kNoneValue, 0, "Demo Game", ""},
      {text.offset, 1, "Chapter 2", "Chapter 2"},
      {text.offset, 0, "Demo Game - Chapter 2", "Chapter 2"},
      {text.offset, 2, "Demo Game - Chapter 2", "Chapter 2"},
      {text.offset, -1, "Demo Game - Chapter 2", "Chapter 2"},
  };
  for (const auto& c : cases) {
    std::string expanded = "x";
    EXPECT_EQ(AdvWindowTitleCompose(m.ctx(), c.operand, c.mode, &expanded), c.title) << c.title;
    EXPECT_EQ(expanded, c.expanded) << c.title;
  }
  std::memcpy(AdvProductName, saved, sizeof saved);
}

TEST(DebugCommands, FormattedLine) {
  Program p;
  advasm::Text word = p.text("word");
  p.file("bg01.png");
  const int32_t file = static_cast<int32_t>(p.file_number("bg01.png"));
  struct Case {
    std::string format;
    std::vector<int32_t> values;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"a=%d b=%04d c=%X", {1, 2, 255}, "a=1 b=0002 c=000000FF"},
      {"%D %x", {-3, -1}, "-3 FFFFFFFF"},
      {"[%5d][%05d][%5d]", {42, -42, -42}, "[   42][-0042][  -42]"},
      {"%2d", {12345}, "12345"},
      {"t=%t f=%F", {static_cast<int32_t>(word.offset), file}, "t=word f=BG01.PNG"},
      {"%q%d", {9}, "9"},              // %q is no conversion and takes no value
      {"100%", {}, "100"},             // a "%" at the end
      {"%%d", {5}, "d"},               // "%%" is skipped whole, then "d" is text
      {"%-5d", {5}, "5d"},             // "%-" is skipped, "5d" is text
      {"%4x", {5}, "x"},               // digits not followed by d: "%4" is skipped
      {"%d%d%d%d%d%d%d%d", {1, 2, 3, 4, 5, 6, 7}, "12345670"},  // past the seventh value: 0
      {"%0000000000001d", {7}, "7"},   // 15 characters: still a conversion
      {"%00000000000001d", {7}, "0000000000001d"},  // 16: "%0" skipped, the rest is text
      {"no conversions", {}, "no conversions"},
  };
  ScriptMachine m(p);
  for (const Case& c : cases) {
    int32_t values[ADV_DEBUG_VALUES] = {};
    for (size_t i = 0; i < c.values.size() && i < ADV_DEBUG_VALUES; ++i) values[i] = c.values[i];
    // The format itself comes from a string variable.
    std::strcpy(AdvGetVarString(m.ctx(), 3), c.format.c_str());
    EXPECT_EQ(AdvDebugFormat(m.ctx(), advasm::kStringVariableBit | 3, values), c.expected) << c.format;
  }
}

TEST(DebugCommands, FormattedLineStopsBeforeItsLimit) {
  Program p;
  p.end();
  ScriptMachine m(p);
  const struct {
    const char* format;
    size_t length;
  } cases[] = {
      {"%2000d%100d", 2000},   // the second piece would reach 2047 bytes
      {"%2046d", 2046},        // just below the limit
      {"%2047d", 0},           // reaches it
      {"%9999999999999d", 0},  // a huge width is capped, never written
  };
  const int32_t values[ADV_DEBUG_VALUES] = {1, 2};
  for (const auto& c : cases) {
    m.log().clear();
    std::strcpy(AdvGetVarString(m.ctx(), 0), c.format);
    const std::string line = AdvDebugFormat(m.ctx(), advasm::kStringVariableBit | 0, values);
    EXPECT_EQ(line.size(), c.length) << c.format;
    EXPECT_EQ(m.log().count("Error AdvDebugOutputCore szOut over size"), c.length == 2046 ? 0 : 1) << c.format;
  }
}

}  // namespace
