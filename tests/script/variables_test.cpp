// The value stack, the memory stack, string variables and the text and file-name operands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/access_data.h"
#include "core/system_data.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// Checks how script values reach native code: through the value stack, the saved frames of temp
// memory and the operand words that name a text or a file. Such a word is an offset or record
// number in the loaded data, 0x10000000 plus an index for a string variable, or 0x0FFFFFFF for
// none. The tests call the functions directly on a machine's context without running its script;
// the program is built for the text and file entries that are looked up.
Program Empty() {
  Program p;
  p.end();
  return p;
}

// Reaching depth 64 is logged although that value is stored. The push of 64 is logged and dropped,
// so the depth stays 64 and the pop returns 63.
TEST(ValueStack, PushesUpTo64AndLogsTheFullStack) {
  ScriptMachine m(Empty());
  AdvContext* c = m.ctx();
  for (int i = 0; i < 63; ++i) AdvStackPush(c, i);
  EXPECT_FALSE(m.log().has("stack over"));
  AdvStackPush(c, 63);  // the 64th push fills the stack
  EXPECT_EQ(m.log().count("stack over"), 1);
  AdvStackPush(c, 64);  // nothing is stored past the 64 slots
  EXPECT_EQ(m.log().count("stack over"), 2);
  EXPECT_EQ(c->stackDepth, 64);
  EXPECT_EQ(AdvStackPop(c), 63);
}

// An empty pop returns 0 and leaves the depth at 0, not -1, so the push and pop that follow still
// match up.
TEST(ValueStack, PopFromEmptyLogsAndStaysAtZero) {
  ScriptMachine m(Empty());
  AdvContext* c = m.ctx();
  EXPECT_EQ(AdvStackPop(c), 0);
  EXPECT_EQ(AdvStackPop(c), 0);
  EXPECT_EQ(c->stackDepth, 0);
  EXPECT_EQ(m.log().count("not stack"), 2);
  AdvStackPush(c, 5);
  EXPECT_EQ(AdvStackPop(c), 5);
}

// Register numbers end at 254. With 255 the result is dropped, and outOfRange stays 0, so this
// does not count as a bad access.
TEST(ValueStack, ResultGoesToTheCallsRegister) {
  ScriptMachine m(Empty());
  AdvContext* c = m.ctx();
  c->resultRegister = 254;
  AdvSetResult(c, 8);
  EXPECT_EQ(m.reg(254), 8);
  c->resultRegister = 255;  // no such register: nothing is written
  AdvSetResult(c, 9);
  EXPECT_EQ(c->outOfRange, 0);
}

TEST(MemoryStack, ThirtyTwoFramesThenOverflowThenReverseOrder) {
  ScriptMachine m(Empty());
  AdvContext* c = m.ctx();
  for (int i = 0; i < 32; ++i) {
    c->tempMemory[0] = i;
    // Word 255 carries -i beside the i in word 0, so a pop that restored just the start of the
    // memory would fail.
    c->tempMemory[255] = -i;
    AdvMemoryStackPush(c);
  }
  EXPECT_FALSE(m.log().has("push memory stack over"));
  AdvMemoryStackPush(c);
  EXPECT_TRUE(m.log().has("push memory stack over"));
  // The 33rd push must not have added a frame: had it been stored, 31 would come back twice and
  // the check for 30 would fail.
  for (int i = 31; i >= 0; --i) {
    AdvMemoryStackPop(c);
    ASSERT_EQ(c->tempMemory[0], i);
    ASSERT_EQ(c->tempMemory[255], -i);
  }
  // A pop also zeroes the frame it takes from the stack; frame 5, for one, held 5 and -5 before.
  for (const auto& frame : c->memoryStack.frames)
    for (int32_t word : frame) ASSERT_EQ(word, 0);
  AdvMemoryStackPop(c);
  EXPECT_TRUE(m.log().has("pop memory stack none"));
}

// {u32 number, text} as AdvGetText fills it.
std::pair<uint32_t, std::string> GetText(ScriptMachine& m, uint32_t value, size_t capacity = 64) {
  // The 0x7f filler exposes bytes AdvGetText leaves unwritten: an untouched number would read
  // 0x7F7F7F7F, not 0.
  std::string buffer(capacity, '\x7f');
  AdvGetText(m.ctx(), buffer.data(), value, capacity);
  uint32_t number;
  std::memcpy(&number, buffer.data(), 4);
  return {number, std::string(buffer.c_str() + 4)};
}

TEST(TextOperands, FromTextDatStringVariablesAndNone) {
  Program p;
  advasm::Text hello = p.text("hello", 41);
  advasm::Text last = p.text("last", 42);
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[15], "fifteen");
  EXPECT_EQ(GetText(m, hello.offset), std::make_pair(41u, std::string("hello")));
  EXPECT_EQ(GetText(m, 0x10000000 | 15), std::make_pair(0u, std::string("fifteen")));
  EXPECT_EQ(GetText(m, 0x0FFFFFFF), std::make_pair(0u, std::string()));
  EXPECT_FALSE(m.log().has("Out of Range"));
  // String variable 16 is out of range: logged, number 0, empty text.
  EXPECT_EQ(GetText(m, 0x10000000 | 16), std::make_pair(0u, std::string()));
  EXPECT_TRUE(m.log().has("AdvGetVarString(16): Out of Range"));
  // Near the end of Text.dat only what the file holds is copied; past it nothing.
  EXPECT_EQ(GetText(m, last.offset, 4096), std::make_pair(42u, std::string("last")));
  EXPECT_EQ(GetText(m, m.ctx()->tables.textListSize), std::make_pair(0u, std::string()));
  EXPECT_EQ(GetText(m, 0x0FFFFFFE), std::make_pair(0u, std::string()));
}

TEST(TextOperands, CopyEndsInsideTheCapacity) {
  Program p;
  advasm::Text longer = p.text("abcdefghijklmnop");
  p.end();
  ScriptMachine m(p);
  // The capacity covers the whole buffer: 4 bytes of number, 5 letters and the terminator make 10.
  EXPECT_EQ(GetText(m, longer.offset, 10).second, "abcde");
}

std::string FileName(ScriptMachine& m, uint32_t value, bool mark) {
  char name[32];
  AdvGetFileName(m.ctx(), name, value, mark);
  return std::string(name, strnlen(name, 32));
}

TEST(FileOperands, NamesFromFileDatAndStringVariables) {
  Program p;
  advasm::File bg = p.file("bg01a");
  p.file("se03");
  p.end();
  ScriptMachine m(p);
  char* vars[4];
  for (int i = 0; i < 4; ++i) vars[i] = m.ctx()->stringVariables[i];
  std::strcpy(vars[0], "bg01a");
  std::strcpy(vars[1], "http://example.invalid/a");
  // The literal is in two parts because the hex escape would take the next a as another digit.
  // Upper-casing byte by byte would turn the trail 0x61 into 0x41 and change the character.
  std::strcpy(vars[2], "\x83\x61" "a");  // a double-byte character whose trail is 'a'
  std::strcpy(vars[3], std::string(40, 'x').c_str());
  const struct {
    const char* name;
    uint32_t value;
    std::string expected;
  } cases[] = {
      {"record", p.file_number("bg01a"), "BG01A"},
      {"upper-cased variable", 0x10000000, "BG01A"},
      {"http stays", 0x10000001, "http://example.invalid/a"},
      {"trail byte kept", 0x10000002, "\x83\x61" "A"},
      {"long name cut", 0x10000003, std::string(31, 'X')},
      {"none", 0x0FFFFFFF, ""},
      {"variable none", 0x10000000 | 0x0FFFFFFF, ""},
      {"variable out of range", 0x10000000 | 16, ""},
      {"record 0 is no file", 0, ""},
      {"record past the table", 3, ""},
  };
  (void)bg;
  for (const auto& c : cases) EXPECT_EQ(FileName(m, c.value, false), c.expected) << c.name;
  // The lookup returns the number an operand would carry, and -1, not 0, when no record matches.
  EXPECT_EQ(AdvFileFind(&m.ctx()->tables, "SE03"), static_cast<int32_t>(p.file_number("se03")));
  EXPECT_EQ(AdvFileFind(&m.ctx()->tables, "SE04"), -1);
}

}  // namespace

namespace {

TEST(FileOperands, MarkRecordsTheAccess) {
  Program p;
  p.file("bg01a");
  p.end();
  ScriptMachine m(p);
  AdvSystemTables& tables = m.data()->tables;
  uint8_t flags[4] = {};
  AdvEntryFileList list;
  tables.lpAccessFlags = flags;
  tables.dwAccessFlagsSize = sizeof flags;
  tables.lpEntryFileList = &list;
  std::strcpy(m.ctx()->stringVariables[0], "ev99");
  std::strcpy(m.ctx()->stringVariables[1], "bg01a");
  const uint32_t bg = p.file_number("bg01a");
  FileName(m, bg, true);
  EXPECT_NE(AdvAccessFlagGet(tables, bg), 0);
  // Cleared so that the next check passes only if the access through the variable sets the flag
  // again.
  flags[0] = 0;
  FileName(m, 0x10000001, true);  // a variable naming a File.dat record marks that record
  EXPECT_NE(AdvAccessFlagGet(tables, bg), 0);
  FileName(m, 0x10000000, true);  // not in File.dat: listed once
  FileName(m, 0x10000000, true);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_STREQ(list.entries().front().szFileName, "EV99");
  FileName(m, 0x10000000, false);
  EXPECT_EQ(list.size(), 1u);
  // flags and list are destroyed before m, which was declared earlier, so the tables have to let
  // go of them while they still exist.
  tables.lpAccessFlags = nullptr;
  tables.dwAccessFlagsSize = 0;
  tables.lpEntryFileList = nullptr;
}

}  // namespace
