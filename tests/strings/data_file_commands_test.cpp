// Group 0x12, script data files: the table parser, then the commands from assembled scripts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/context.h"
#include "platform/memory.h"
#include "script/data_files.h"
#include "support/shared_game_folder.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advasm::strvar;
using advtest::ScriptMachine;
using advtest::SharedGameFolder;

// Checks script data files on two levels. Parse runs the table parser on a text and splits its
// output into numbers and a pool of texts; the fixture tests write a file, assemble a script that
// opens and reads it, run the script and look at registers, temp memory, string variables and the
// log. A text field appears among the numbers as a value with the top bit set, and its low bits
// are the byte offset of its entry in the pool. The number after a command's name is the register
// its result is read back from.
constexpr int32_t kText = static_cast<int32_t>(0x80000000u);

struct Parsed {
  std::vector<int32_t> values;
  std::string pool;
};

// value_size is in bytes and marks the border inside the block: 32-bit values lie before it and
// the pool after it. For "1,2,3" it is 12.
Parsed Parse(const std::string& text) {
  uint32_t value_size = 0;
  const std::vector<uint8_t> block = AdvDataFileParse(text.data(), text.size(), &value_size);
  Parsed out;
  for (uint32_t i = 0; i + 4 <= value_size; i += 4) {
    // Values are stored low byte first. The top byte is widened to uint32_t before the shift,
    // because shifting it as an int could run into the sign bit.
    out.values.push_back(static_cast<int32_t>(block[i] | block[i + 1] << 8 | block[i + 2] << 16 |
                                              uint32_t(block[i + 3]) << 24));
  }
  out.pool.assign(block.begin() + value_size, block.end());
  return out;
}

// A pool entry is a two-byte length, low byte first, and then the text without a closing NUL.
// "abc" takes 5 bytes, so a text after it would be at offset 5, as the table's "a b" row shows.
std::string Entry(const std::string& text) {
  return std::string(1, static_cast<char>(text.size() & 0xFF)) + static_cast<char>(text.size() >> 8) + text;
}

TEST(DataFileParse, Table) {
  const struct {
    // A std::string rather than a char pointer, because one row holds a NUL and needs an explicit
    // length. Its literal is split after "\0" so that the following 2 is not taken into the
    // escape.
    std::string file;
    std::vector<int32_t> values;
    std::string pool;
  } cases[] = {
      {"1,2,3\r\n\"abc\",-4\r\n", {1, 2, 3, kText, -4}, Entry("abc")},
      {"1,2,\n3\n", {1, 2, 0, 3}, ""},                      // a comma before the line end
      {"\"a,b\"", {kText, 0}, Entry("a")},                  // a comma inside quotes ends the field
      {"", {}, ""},
      {"\n\r\n  \t\n", {}, ""},                             // empty lines vanish
      {"1 , 2 // note\n3\n4", {1, 23, 4}, ""},              // a comment joins its line to the next
      {"// only a comment", {}, ""},
      {"\"a b\" , \"\"\n", {kText, kText | 5}, Entry("a b") + Entry("")},
      {"x12, +7, -, 5abc,  -0", {0, 7, 0, 5, 0}, ""},
      {"\"//kept\",1", {kText, 1}, Entry("//kept")},
      {"\"\x82\xa0\",\x82\xa0", {kText, 0}, Entry("\x82\xa0")},
      {std::string("1\0" "2,3", 5), {12, 3}, ""},            // NUL bytes are dropped
      {"\"unclosed, 1", {kText, 0}, Entry("unclosed")},  // blanks stay inside the quoted run
      {"4294967297,-2147483648", {1, INT32_MIN}, ""},       // beyond 32 bits wraps around
  };
  // Numbers are read up to the first character that does not fit: "5abc" gives 5 and "x12" gives
  // 0. In the note row blanks are dropped and the comment takes its line end with it, so 2 and 3
  // join into 23.
  for (const auto& c : cases) {
    const Parsed p = Parse(c.file);
    EXPECT_EQ(p.values, c.values) << c.file;
    EXPECT_EQ(p.pool, c.pool) << c.file;
  }
}

TEST(DataFileParse, LongTextsAreCut) {
  const Parsed p = Parse("\"" + std::string(600, 'x') + "\",7");
  // An ASSERT, since the next line indexes values[0] and must not run on an empty vector.
  ASSERT_FALSE(p.values.empty());
  EXPECT_EQ(p.values[0], kText);
  EXPECT_EQ(p.values, (std::vector<int32_t>{kText, 0, 7}));  // the rest of the long field is a field of its own
  // The rest of the long field becomes a field of its own.
  EXPECT_EQ(p.values, (std::vector<int32_t>{kText, 0, 7}));
  // 511 is 0x01FF, so this entry also exercises the high byte of the length. The other 89 letters
  // start a new field, which is not a number and reads as 0.
  EXPECT_EQ(p.pool, Entry(std::string(511, 'x')));
}

// The game folder is shared by the tests, so each one writes files under names of its own.
class DataFiles : public ::testing::Test {
 protected:
  void SetUp() override { SharedGameFolder(); }
  static void Put(const char* name, const std::string& bytes) { advtest::PutFile(SharedGameFolder() / name, bytes); }
};

TEST_F(DataFiles, ReadValuesAndTexts) {
  Put("table.csv", "1,2,3\n\"abc\",-4\n");
  Program p;
  p.call("open_file", 1, {p.file("table.csv")});
  p.call("read_file", 2, {reg(1), imm(10), imm(5)});
  p.call("file_string", 0, {reg(1), imm(0x80000000), strvar(2)});
  // The five values are used up, so this read gives 0 and logs the end of the file.
  p.call("read_file", 3, {reg(1), imm(0), imm(1)});  // at the end
  p.call("set_file_pointer", 0, {reg(1), imm(1), imm(0)});
  p.call("read_file", 4, {reg(1), imm(20), imm(2)});
  // Origin 1 counts from the current position. The read before it moved from 1 to 3, so -2 leads
  // back to index 1, whose value is 2.
  p.call("set_file_pointer", 0, {reg(1), imm(-2), imm(1)});
  p.call("read_file", 5, {reg(1), imm(30), imm(1)});
  p.call("close_file", 0, {reg(1)});
  p.end();
  ScriptMachine m(p);
  // Counted after the machine exists and before the script runs, so that only what open_file
  // allocates can change the number.
  const int blocks = KuvGetAllocCount();
  m.Run();
  EXPECT_NE(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 1);
  const int32_t* t = m.ctx()->tempMemory;
  EXPECT_EQ(std::vector<int32_t>(t + 10, t + 15), (std::vector<int32_t>{1, 2, 3, kText, -4}));
  EXPECT_STREQ(m.ctx()->stringVariables[2], "abc");
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_TRUE(m.log().has("read_file eof"));
  EXPECT_EQ(m.reg(4), 1);
  EXPECT_EQ(t[20], 2);
  EXPECT_EQ(t[21], 3);
  EXPECT_EQ(m.reg(5), 1);
  EXPECT_EQ(t[30], 2);
  EXPECT_EQ(KuvGetAllocCount(), blocks);  // close_file freed the record and its block
}

// A read is all or nothing: asking for 3 values when 2 remain copies none and leaves the position
// alone. The target must lie within words 0 to 255. The INT32_MAX row is there because start +
// count would overflow in 32 bits.
TEST_F(DataFiles, ReadFileRefusals) {
  Put("five.csv", "1,2,3,4,5");
  const struct {
    int32_t skip;  // values read first
    int32_t start;
    int32_t count;
    int32_t result;
  } cases[] = {
      {3, 0, 3, 0},    // 3 values when 2 remain
      {3, 0, 2, 1},
      {0, 0, 0, 1},
      {0, -1, 1, 0},
      {0, 255, 1, 1},  // the last word read_file may fill
      {0, 255, 2, 0},
      {0, 0, -1, 0},
      {0, INT32_MAX, 1, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("open_file", 1, {p.file("five.csv")});
    if (c.skip) p.call("read_file", 0, {reg(1), imm(100), imm(c.skip)});
    p.call("read_file", 2, {reg(1), imm(c.start), imm(c.count)});
    p.call("read_file", 3, {reg(1), imm(200), imm(1)});  // where the position is now
    p.end();
    ScriptMachine m(p);
    // -9 occurs nowhere in the file, so a word that still holds it was not written.
    for (int i = 0; i < 256; ++i) m.ctx()->tempMemory[i] = -9;
    m.Run();
    EXPECT_EQ(m.reg(2), c.result) << c.skip << " " << c.start << " " << c.count;
    // The file holds 1 to 5, so the next value is one more than the number consumed. After
    // skipping 3, a refused read leaves 4 as the next value, while a good read of 2 gives 6, which
    // means that nothing is left to compare.
    const int32_t next = 1 + c.skip + (c.result ? c.count : 0);
    if (next <= 5) {
      EXPECT_EQ(m.ctx()->tempMemory[200], next) << c.skip << " " << c.start << " " << c.count;
    }
    // The range test protects the check itself, since some refused rows have a start that is no
    // valid index into tempMemory.
    if (c.result == 0 && c.start >= 0 && c.start < 256) {
      EXPECT_EQ(m.ctx()->tempMemory[c.start], -9);  // nothing copied
    }
  }
}

// Offsets count values, not bytes. Origin 2 starts from the total size in words, pool included:
// "ptrtext.csv" has 8 + 4 = 12 bytes, or 3 words, so -2 gives index 1, the text value. In
// "ptr.csv", -1 gives index 2, which holds 30.
TEST_F(DataFiles, FilePointerOrigins) {
  Put("ptr.csv", "10,20,30");
  Put("ptrtext.csv", "10,\"ab\"");  // 8 value bytes and a 4-byte pool
  const struct {
    const char* file;
    int32_t offset;
    int32_t origin;
    int32_t result;
    int32_t value;
  } cases[] = {
      {"ptr.csv", -1, 2, 1, 30},   // origin 2, offset -1: the last value
      {"ptr.csv", 1, 0, 1, 20},
      {"ptr.csv", 3, 0, 0, 0},
      {"ptr.csv", -1, 0, 0, 0},     // not checked here, refused by read_file
      {"ptr.csv", 2, 1, 1, 30},
      {"ptr.csv", 0, 3, 1, 10},     // another origin: nothing
      {"ptrtext.csv", -2, 2, 1, kText},  // the pool counts in the total size
  };
  for (const auto& c : cases) {
    Program p;
    p.call("open_file", 1, {p.file(c.file)});
    p.call("set_file_pointer", 0, {reg(1), imm(c.offset), imm(c.origin)});
    // The new position is visible only through this read, which fails when the pointer was set
    // outside the values.
    p.call("read_file", 2, {reg(1), imm(0), imm(1)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(2), c.result) << c.file << " " << c.offset << " " << c.origin;
    if (c.result) {
      EXPECT_EQ(m.ctx()->tempMemory[0], c.value) << c.file << " " << c.offset << " " << c.origin;
    }
  }
}

TEST_F(DataFiles, HandlesAndFailures) {
  Put("empty.csv", "");
  Put("one.csv", "\"text\"");
  Program p;
  p.call("open_file", 1, {p.file("empty.csv")});
  p.call("read_file", 2, {reg(1), imm(0), imm(1)});
  p.call("open_file", 3, {p.file("one.csv")});
  p.call("open_file", 4, {p.file("missing.csv")});
  p.call("read_file", 5, {imm(0), imm(0), imm(1)});
  p.call("set_file_pointer", 0, {imm(12345), imm(0), imm(0)});
  p.call("file_string", 0, {imm(0), imm(0x80000000), strvar(1)});
  // Offset 2 lands on the letters of the only entry, so "te" would be taken as a length of 0x6574.
  // The text cannot fit the pool, and variable 1 keeps its old content.
  p.call("file_string", 0, {reg(3), imm(0x80000002), strvar(1)});  // outside the pool
  p.call("file_string", 0, {reg(3), imm(0x80000000), strvar(16)});
  // 0x10000003 is the reference to string variable 3 written as a number, and it is accepted like
  // strvar(3).
  p.call("file_string", 0, {reg(3), imm(0x80000000), imm(0x10000003)});
  p.call("close_file", 0, {reg(1)});
  // The register still holds the handle that was just closed. The second close and the read after
  // it must both find it invalid, so handles are looked up rather than followed blindly.
  p.call("close_file", 0, {reg(1)});
  p.call("read_file", 6, {reg(1), imm(0), imm(0)});
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[1], "kept");
  m.Run();
  EXPECT_NE(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 0);  // an empty file has no values
  EXPECT_NE(m.reg(3), 0);
  EXPECT_NE(m.reg(3), m.reg(1));
  EXPECT_EQ(m.reg(4), 0);
  // The name was given in lower case and is logged in upper case.
  EXPECT_TRUE(m.log().has("open_file error : MISSING.CSV"));
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_TRUE(m.log().has("read_file not handle"));
  EXPECT_TRUE(m.log().has("set_file_pointer not handle"));
  EXPECT_TRUE(m.log().has("file_string not handle"));
  EXPECT_STREQ(m.ctx()->stringVariables[1], "kept");
  EXPECT_STREQ(m.ctx()->stringVariables[3], "text");
  EXPECT_EQ(m.log().count("close_file not handle"), 1);
  EXPECT_EQ(m.reg(6), 0);
  EXPECT_EQ(m.log().count("read_file not handle"), 2);
}

// Files still open when the script is released are freed with it.
TEST_F(DataFiles, ReleaseFreesOpenFiles) {
  Put("left.csv", "1,\"two\",3");
  Program p;
  p.call("open_file", 1, {p.file("left.csv")});
  p.call("open_file", 2, {p.file("left.csv")});
  p.end();
  // Taken before the machine is created, because its destruction at the end of the inner block
  // must bring the count back to exactly this number.
  const int blocks = KuvGetAllocCount();
  {
    ScriptMachine m(p);
    m.Run();
    EXPECT_NE(m.reg(1), 0);
    EXPECT_NE(m.reg(2), 0);
    // Shows that open files do hold memory, without which the final comparison would prove
    // nothing.
    EXPECT_GT(KuvGetAllocCount(), blocks);
  }
  EXPECT_EQ(KuvGetAllocCount(), blocks);
}

}  // namespace
