// Group 0x12, vmem: byte blocks and string maps from assembled scripts. The store is
// process-wide, so every test starts and ends with it empty.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "advasm/program.h"
#include "core/context.h"
#include "platform/memory.h"
#include "script/vmem.h"
#include "support/shared_game_folder.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::strvar;
using advtest::ScriptMachine;
using advtest::SharedGameFolder;
using advtest::SharedSaveFolder;

// Each test assembles a script, runs it to its end in a ScriptMachine and only then checks
// anything. The number after the command name in p.call is the register that receives the result,
// so several calls can be told apart after one Run; 0 is used mostly where the result is not
// looked at.
class Vmem : public ::testing::Test {
 protected:
  // Entries left by other code in the same process would change what vmem_exist reports and take
  // part of the byte budget, so clearing only in TearDown would not be enough.
  void SetUp() override {
    SharedGameFolder();
    AdvVmemClear();
  }
  void TearDown() override { AdvVmemClear(); }
  // Searches the log captured by M alone, so it has to be asked after Run and while that machine
  // is still alive.
  static bool InternalError(ScriptMachine& m) { return m.log().has("内部エラー"); }
};

// Every row writes once into a fresh block of 4 bytes. A set that does not fit must change nothing
// at all: vmem_set32 at offset 1 needs bytes 1 to 4, the block ends at 3, and bytes 1 to 3 must
// still be 0. The INT32_MAX row covers a range whose end does not fit in 32 bits.
TEST_F(Vmem, AccessesStayInsideTheBlock) {
  const struct {
    const char* command;
    int32_t offset;
    int64_t value;     // for a set
    int32_t read8[4];  // the four bytes afterwards
  } sets[] = {
      {"vmem_set32", 0, 0x44332211, {0x11, 0x22, 0x33, 0x44}},
      {"vmem_set32", 1, 0x44332211, {0, 0, 0, 0}},  // would end past the block
      {"vmem_set16", 2, 0x1ABCD, {0, 0, 0xCD, 0xAB}},  // only the low 16 bits
      {"vmem_set16", 3, 0x1111, {0, 0, 0, 0}},
      {"vmem_set8", 3, 0x1FF, {0, 0, 0, 0xFF}},
      {"vmem_set8", 4, 1, {0, 0, 0, 0}},
      {"vmem_set8", -1, 1, {0, 0, 0, 0}},
      {"vmem_set32", INT32_MAX, 1, {0, 0, 0, 0}},
  };
  for (const auto& c : sets) {
    Program p;
    p.call("vmem_create", 1, {imm(7), imm(4), imm(0)});
    p.call(c.command, 0, {imm(7), imm(c.offset), imm(c.value)});
    // Reads the block back byte by byte into registers 10 to 13, clear of register 1, which holds
    // the result of the create.
    for (int i = 0; i < 4; ++i) p.call("vmem_get8", 10 + i, {imm(7), imm(i)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m.reg(10 + i), c.read8[i]) << c.command << " " << c.offset << " " << i;
    AdvVmemClear();
  }
}

// After the set, bytes 1 to 4 hold 02 01 FF 80 and bytes 0 and 5 are still 0. The 16-bit read at 3
// therefore joins FF and 80 into 0x80FF, and the byte at 4 is 0x80.
TEST_F(Vmem, GetsReadLittleEndianAtAnyOffset) {
  Program p;
  p.call("vmem_create", 0, {imm(1), imm(6), imm(0)});
  p.call("vmem_set32", 0, {imm(1), imm(1), imm(0x80FF0102)});
  p.call("vmem_get32", 1, {imm(1), imm(1)});
  p.call("vmem_get16", 2, {imm(1), imm(3)});
  p.call("vmem_get16", 3, {imm(1), imm(5)});  // past the end
  p.call("vmem_get8", 4, {imm(1), imm(4)});
  // Needs bytes 3 to 6 of a block that ends at 5. Bytes 3 and 4 are not zero, so a result of 0
  // shows that no partial value is returned.
  p.call("vmem_get32", 5, {imm(1), imm(3)});
  p.call("vmem_get8", 6, {imm(2), imm(0)});   // no such id
  p.call("vmem_get32", 7, {imm(1), imm(-1)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  // Registers are signed 32-bit values and the top bit is set here, so the comparison is made
  // unsigned.
  EXPECT_EQ(static_cast<uint32_t>(m.reg(1)), 0x80FF0102u);
  EXPECT_EQ(m.reg(2), 0x80FF);  // unsigned
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 0x80);
  EXPECT_EQ(m.reg(5), 0);
  EXPECT_EQ(m.reg(6), 0);
  EXPECT_EQ(m.reg(7), 0);
}

TEST_F(Vmem, EntriesAndTheirKinds) {
  const struct {
    int32_t type;
    // Held in 64 bits so that one more than ADV_VMEM_MAX_BYTES cannot overflow in the table.
    int64_t size;
    int32_t created;
    // Expected in registers 2, 3 and 4. The type result also decides the log check at the end of
    // the loop: only the plain block rows have 0 there and must log nothing, while a map logs
    // through vmem_size and the rows with -1 through the failed lookups.
    int32_t exist, type_result, size_result;
  } cases[] = {
      {0, 16, 1, 1, 0, 16},
      {0, 0, 1, 1, 0, 0},
      {1, 100, 1, 1, 1, 0},   // a string map has no size
      {5, 100, 1, 0, -1, 0},  // another type: stored, no contents
      {0, -1, 0, 0, -1, 0},   // far too large: not created
      {0, int64_t(ADV_VMEM_MAX_BYTES) + 1, 0, 0, -1, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("vmem_create", 1, {imm(3), imm(c.size), imm(c.type)});
    p.call("vmem_exist", 2, {imm(3)});
    p.call("vmem_type", 3, {imm(3)});
    p.call("vmem_size", 4, {imm(3)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.created) << c.type << " " << c.size;
    EXPECT_EQ(m.reg(2), c.exist) << c.type << " " << c.size;
    EXPECT_EQ(m.reg(3), c.type_result) << c.type << " " << c.size;
    EXPECT_EQ(m.reg(4), c.size_result) << c.type << " " << c.size;
    // A missing id, or a size asked of an entry without a block, returns 0 to the interpreter.
    EXPECT_EQ(InternalError(m), c.type_result != 0) << c.type << " " << c.size;
    AdvVmemClear();
  }
}

// Follows entry 1 through a replacement, a refused replacement and two deletes, then lets
// vmem_clear remove the map with id 2. The size read after each create shows which block the id
// stands for at that point.
TEST_F(Vmem, CreateReplacesDeleteAndClearRemove) {
  Program p;
  p.call("vmem_create", 0, {imm(1), imm(8), imm(0)});
  p.call("vmem_set8", 0, {imm(1), imm(0), imm(9)});
  p.call("vmem_create", 1, {imm(1), imm(2), imm(0)});
  p.call("vmem_get8", 2, {imm(1), imm(0)});
  p.call("vmem_size", 3, {imm(1)});
  // The size has to be judged before the old entry is given up; otherwise the next call would no
  // longer find the block of 2 bytes.
  p.call("vmem_create", 4, {imm(1), imm(-5), imm(0)});  // refused: the old entry stays
  p.call("vmem_size", 5, {imm(1)});
  p.call("vmem_create", 0, {imm(2), imm(4), imm(1)});
  p.call("vmem_delete", 6, {imm(1)});
  // The id is already gone, so this second delete gives 0 where the first gave 1.
  p.call("vmem_delete", 7, {imm(1)});
  p.call("vmem_clear", 0);
  p.call("vmem_exist", 8, {imm(2)});
  p.end();
  ScriptMachine m(p);
  // Taken after the machine is built, because its constructor allocates the code and the tables.
  // By the end of the script the block, its replacement and the map are all removed, so the count
  // must be back at this value.
  const int blocks = KuvGetAllocCount();
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 0);  // the old contents are gone
  EXPECT_EQ(m.reg(3), 2);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.reg(5), 2);
  EXPECT_EQ(m.reg(6), 1);
  EXPECT_EQ(m.reg(7), 0);
  EXPECT_EQ(m.reg(8), 0);
  EXPECT_TRUE(InternalError(m));
  EXPECT_EQ(KuvGetAllocCount(), blocks);
}

// All blocks together hold at most ADV_VMEM_MAX_BYTES; a replaced block gives its bytes back.
TEST_F(Vmem, BlocksShareOneBudget) {
  // The test needs an even maximum: two halves then fill the budget exactly, and the single byte
  // asked for next is one too many.
  const int64_t half = ADV_VMEM_MAX_BYTES / 2;
  Program p;
  p.call("vmem_create", 1, {imm(1), imm(half), imm(0)});
  p.call("vmem_create", 2, {imm(2), imm(half), imm(0)});
  p.call("vmem_create", 3, {imm(3), imm(1), imm(0)});         // over the budget
  // Fits only if the bytes of the old block 2 are not counted beside the new ones. Afterwards one
  // byte is free, which the next create takes.
  p.call("vmem_create", 4, {imm(2), imm(half - 1), imm(0)});  // a replacement that fits
  p.call("vmem_create", 5, {imm(3), imm(1), imm(0)});
  p.call("vmem_create", 6, {imm(4), imm(100), imm(1)});       // a string map costs no block
  p.call("vmem_delete", 0, {imm(1)});
  // With block 1 deleted, half - 1 bytes of block 2 and 1 byte of block 3 are in use, so another
  // half fills the budget to the last byte.
  p.call("vmem_create", 7, {imm(5), imm(half), imm(0)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 1);
  EXPECT_EQ(m.reg(5), 1);
  EXPECT_EQ(m.reg(6), 1);
  EXPECT_EQ(m.reg(7), 1);
}

// Texts of string maps count against the budget of the blocks: each its bytes and 64 more.
TEST_F(Vmem, StringMapsShareTheBudgetOfTheBlocks) {
  const std::string hundred(100, 'x');
  Program p;
  // Leaves exactly 300 bytes free, the figure that the sums below start from.
  p.call("vmem_create", 0, {imm(1), imm(ADV_VMEM_MAX_BYTES - 300), imm(0)});
  p.call("vmem_create", 0, {imm(2), imm(0), imm(1)});
  p.call("vmem_set_str", 1, {imm(2), imm(1), p.text(hundred.c_str())});  // 164: 136 left
  p.call("vmem_set_str", 2, {imm(2), imm(2), p.text(hundred.c_str())});  // over
  p.call("vmem_get_str", 0, {imm(2), imm(2), strvar(1)});
  // Asks for one byte more than the 136 that are free, which shows that the refused text before it
  // was not charged and the stored one was.
  p.call("vmem_create", 3, {imm(3), imm(137), imm(0)});                  // over
  p.call("vmem_set_str", 4, {imm(2), imm(1), p.text("z")});              // 65 instead of 164
  // With the short text in place 300 - 65 = 235 bytes are free, so the 164 that were refused
  // before now fit.
  p.call("vmem_set_str", 5, {imm(2), imm(2), p.text(hundred.c_str())});
  p.call("vmem_create", 6, {imm(2), imm(0), imm(1)});                    // a new map frees the texts
  // Needs all 300 bytes, so it succeeds only if the replaced map gave back both of its texts, 65
  // and 164.
  p.call("vmem_create", 7, {imm(3), imm(300), imm(0)});
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[1], "old");
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[1], "");  // nothing was stored
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 1);
  EXPECT_EQ(m.reg(5), 1);
  EXPECT_EQ(m.reg(6), 1);
  EXPECT_EQ(m.reg(7), 1);
}

// Each row copies once between a block "abcdefgh", a block "xyz" and a string map. In the first
// row "abcd" goes to offset 2 and must arrive whole; a plain byte loop from the front would read
// bytes it had already overwritten and give "abababgh". A length of 0 succeeds between blocks but
// fails with a map, so the ids count even when nothing is to be moved.
TEST_F(Vmem, Copy) {
  const struct {
    int32_t dst_id, dst_offset, src_id, src_offset, length;
    int32_t result;
    const char* block1;  // bytes of block 1 afterwards
  } cases[] = {
      {1, 2, 1, 0, 4, 1, "ababcdgh"},  // overlapping forwards
      {1, 0, 1, 2, 4, 1, "cdefefgh"},  // overlapping backwards
      {1, 0, 2, 0, 3, 1, "xyzdefgh"},
      {1, 6, 2, 0, 3, 0, "abcdefgh"},  // the destination range ends past the block
      {1, 0, 2, 1, 3, 0, "abcdefgh"},  // the source range does
      {1, 0, 2, 0, 0, 1, "abcdefgh"},
      {1, 0, 2, 0, -1, 0, "abcdefgh"},
      {1, 0, 9, 0, 1, 0, "abcdefgh"},
      {1, 0, 3, 0, 0, 0, "abcdefgh"},  // a string map has no block
  };
  for (const auto& c : cases) {
    Program p;
    p.call("vmem_create", 0, {imm(1), imm(8), imm(0)});
    p.call("vmem_create", 0, {imm(2), imm(3), imm(0)});
    p.call("vmem_create", 0, {imm(3), imm(0), imm(1)});
    for (int i = 0; i < 8; ++i) p.call("vmem_set8", 0, {imm(1), imm(i), imm('a' + i)});
    for (int i = 0; i < 3; ++i) p.call("vmem_set8", 0, {imm(2), imm(i), imm('x' + i)});
    p.call("vmem_copy", 1, {imm(c.dst_id), imm(c.dst_offset), imm(c.src_id), imm(c.src_offset), imm(c.length)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.dst_offset << " " << c.src_id << " " << c.length;
    // Looks into the store directly rather than through more script calls. The entry is still
    // there after the run, and the pointer is good only until the clear below.
    const AdvVmemEntry* e = AdvVmemFind(1);
    ASSERT_NE(e, nullptr);
    // The length is given because the block holds 8 bytes with no terminating zero.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->lpBlock), 8), c.block1);
    AdvVmemClear();
  }
}

TEST_F(Vmem, StringMaps) {
  Program p;
  p.call("vmem_create", 0, {imm(4), imm(0), imm(1)});
  p.call("vmem_create", 0, {imm(5), imm(4), imm(0)});
  // Keys are plain numbers, not offsets, so a negative one is as good as any other.
  p.call("vmem_set_str", 1, {imm(4), imm(-3), p.text("first")});
  p.call("vmem_set_str", 2, {imm(4), imm(-3), p.text("second")});
  p.call("vmem_set_str", 3, {imm(5), imm(0), p.text("no map")});
  p.call("vmem_set_str", 4, {imm(6), imm(0), p.text("no entry")});
  p.call("vmem_get_str", 5, {imm(4), imm(-3), strvar(1)});
  p.call("vmem_get_str", 6, {imm(4), imm(99), strvar(2)});  // a missing key: empty
  // An entry of the wrong kind still gives 1 and empties the variable, while the missing entry 6
  // gives 0 and leaves the variable alone.
  p.call("vmem_get_str", 7, {imm(5), imm(0), strvar(3)});   // no map: empty
  // The last operand is the number 4 and not a variable; variable 4 is checked below to show that
  // the number was not taken as its index.
  p.call("vmem_get_str", 8, {imm(4), imm(-3), imm(4)});     // no string variable
  p.call("vmem_get_str", 9, {imm(6), imm(-3), strvar(5)});
  p.end();
  ScriptMachine m(p);
  // A known text in each variable tells one that was emptied from one that was never written.
  for (int i = 1; i <= 5; ++i) std::strcpy(m.ctx()->stringVariables[i], "old");
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  EXPECT_EQ(m.reg(2), 1);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 0);
  EXPECT_EQ(m.reg(5), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[1], "second");
  EXPECT_EQ(m.reg(6), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[2], "");
  EXPECT_EQ(m.reg(7), 1);
  EXPECT_STREQ(m.ctx()->stringVariables[3], "");
  EXPECT_EQ(m.reg(8), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[4], "old");
  EXPECT_EQ(m.reg(9), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[5], "old");
}

// The map itself takes a text of 3000 bytes; it is the read into a variable that fails. 2046 bytes
// still fit, but the test does not pin down the exact limit between the two.
TEST_F(Vmem, ATextLongerThanAVariableEmptiesIt) {
  Program p;
  p.call("vmem_create", 0, {imm(4), imm(0), imm(1)});
  p.call("vmem_set_str", 1, {imm(4), imm(1), p.text(std::string(3000, 'L'))});
  p.call("vmem_get_str", 2, {imm(4), imm(1), strvar(0)});
  p.call("vmem_set_str", 3, {imm(4), imm(2), p.text(std::string(2046, 'k'))});
  p.call("vmem_get_str", 4, {imm(4), imm(2), strvar(1)});
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[0], "old");
  m.Run();
  EXPECT_EQ(m.reg(1), 1);
  // Here 0 comes with an emptied variable, unlike a missing entry, where the old text stays.
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[0], "");
  EXPECT_TRUE(InternalError(m));
  EXPECT_EQ(m.reg(4), 1);
  EXPECT_EQ(std::strlen(m.ctx()->stringVariables[1]), 2046u);
}

TEST_F(Vmem, FileLoad) {
  advtest::PutFile(SharedGameFolder() / "ten.bin", "0123456789");
  advtest::PutFile(SharedGameFolder() / "three.bin", "abc");
  // The result is the number of bytes read. A file shorter than the block leaves the rest of it 0,
  // so three.bin gives 3 and a last byte of 0, while one that is too long is not cut down but
  // refused whole.
  const struct {
    const char* file;
    int32_t size;
    int32_t result;
    const char* block;
  } cases[] = {
      {"ten.bin", 8, 0, "\0\0\0\0\0\0\0\0"},  // larger than the block: nothing read
      {"ten.bin", 10, 10, "0123456789"},
      {"three.bin", 4, 3, "abc\0"},
      {"none.bin", 4, 0, "\0\0\0\0"},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("vmem_create", 0, {imm(1), imm(c.size), imm(0)});
    p.call("vmem_file_load", 1, {imm(1), p.file(c.file)});
    p.call("vmem_file_load", 2, {imm(2), p.file(c.file)});  // no such entry
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.file << " " << c.size;
    EXPECT_EQ(m.reg(2), 0);
    const AdvVmemEntry* e = AdvVmemFind(1);
    ASSERT_NE(e, nullptr);
    // Both strings are built with a length, since the zero bytes in the blocks would otherwise end
    // the comparison early.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e->lpBlock), c.size), std::string(c.block, c.size));
    if (std::strcmp(c.file, "none.bin") == 0) {
      EXPECT_TRUE(m.log().has("vmem_file_load error [NONE.BIN]"));
    }
    AdvVmemClear();
  }
}

// The block holds 77 78 79 7A, which is "wxyz", so offset 1 and length 2 must write "xy". A result
// of 0 has two meanings: a length of 0 creates an empty file, while a range outside the block
// creates none, as offset 2 with length 3 would end at 5 of 4.
TEST_F(Vmem, FileSaveWritesIntoTheSaveFolder) {
  const struct {
    int32_t offset, length;
    int32_t result;
    const char* written;  // null: no file
  } cases[] = {
      {0, 4, 4, "wxyz"}, {1, 2, 2, "xy"}, {0, 0, 0, ""}, {2, 3, 0, nullptr}, {-1, 2, 0, nullptr}, {0, -1, 0, nullptr},
  };
  for (const auto& c : cases) {
    // A file left by the row before would make a refused save look as if it had written.
    std::filesystem::remove(SharedSaveFolder() / "OUT.BIN");
    Program p;
    p.call("vmem_create", 0, {imm(1), imm(4), imm(0)});
    p.call("vmem_set32", 0, {imm(1), imm(0), imm(0x7A797877)});
    p.call("vmem_file_save", 1, {imm(1), p.file("out.bin"), imm(c.offset), imm(c.length)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.offset << " " << c.length;
    if (c.written) {
      EXPECT_EQ(advtest::GetFile(SharedSaveFolder() / "OUT.BIN"), c.written);
    } else {
      EXPECT_FALSE(std::filesystem::exists(SharedSaveFolder() / "OUT.BIN"));
    }
    EXPECT_FALSE(std::filesystem::exists(SharedGameFolder() / "OUT.BIN"));
    AdvVmemClear();
  }
}

TEST_F(Vmem, FileSaveRefusesNamesThatAreNotPlain) {
  Program p;
  // The names reach vmem_file_save through string variables, so they are known only when the
  // script runs and are not p.file operands.
  p.call("strcpy", 0, {strvar(0), p.text("..\\escape.bin"), imm(-1)});
  p.call("strcpy", 0, {strvar(1), p.text("/tmp/escape.bin"), imm(-1)});
  p.call("vmem_create", 0, {imm(1), imm(4), imm(0)});
  p.call("vmem_file_save", 1, {imm(1), strvar(0), imm(0), imm(4)});
  p.call("vmem_file_save", 2, {imm(1), strvar(1), imm(0), imm(4)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 0);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.log().count("vmem_file_save error ["), 2);
  // Looked for in capitals, the form in which a saved "out.bin" appears in the save folder.
  EXPECT_FALSE(std::filesystem::exists(SharedGameFolder() / "ESCAPE.BIN"));
  EXPECT_FALSE(std::filesystem::exists("/tmp/ESCAPE.BIN"));
}

TEST_F(Vmem, TheStoreOutlivesTheScript) {
  {
    // The first machine has to be destroyed before the second is built: its destructor takes away
    // the installed task data, whichever machine put it there.
    Program p;
    p.call("vmem_create", 0, {imm(11), imm(4), imm(0)});
    p.call("vmem_set8", 0, {imm(11), imm(0), imm(42)});
    p.end();
    ScriptMachine m(p);
    m.Run();
  }
  Program p;
  p.call("vmem_get8", 1, {imm(11), imm(0)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  // Only the first script wrote 42; a block that had been lost would read as 0.
  EXPECT_EQ(m.reg(1), 42);
}

}  // namespace
