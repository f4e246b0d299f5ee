// The ".ani" and ".mix" writers.
#include "advasm/anim.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "advasm/program.h"

namespace {

// Builds small animation programs and a name list in memory and compares the bytes that come out.
// Operands lie at odd offsets, so this helper joins four single bytes, lowest first, which works
// at any alignment and on any host byte order. The tests read opcodes, operands and the trailer
// back through it, then check that unplaced labels, oversized operands and overlong names throw.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) | (uint32_t(b[at + 3]) << 24);
}

// Opcodes with unaligned 32-bit operands; label n at size - 12 - 4n, the entry at size - 4.
TEST(Ani, ProgramAndTrailer) {
  advasm::AniProgram a;
  // The label exists before it has a place; bind() gives it offset 2, after two one-byte opcodes.
  const int again = a.label();  // label 0
  a.op(advasm::AniOp::Prologue);
  a.op(advasm::AniOp::PrologueEnd);
  a.bind(again);  // offset 2
  a.op(advasm::AniOp::Move, {10, -20, 0, 500});
  const int tail = a.label_here();  // label 1, offset 19
  a.op(advasm::AniOp::Wait, {0xFFFFFFFFll});
  a.op(advasm::AniOp::Jump, {again});
  a.op(advasm::AniOp::End);
  const std::vector<uint8_t> b = a.bytes();
  // Move is one opcode byte and four operands, 17 bytes; Wait and Jump take 5 each and End 1. The
  // 30 bytes are followed by 4 per label and 8 more.
  const size_t program = 2 + 17 + 5 + 5 + 1;
  ASSERT_EQ(b.size(), program + 4 * 2 + 8);
  EXPECT_EQ(b[2], advasm::AniOp::Move);
  EXPECT_EQ(U32(b, 3), 10u);
  EXPECT_EQ(U32(b, 7), 0xFFFFFFECu);
  EXPECT_EQ(U32(b, 15), 500u);
  EXPECT_EQ(U32(b, 20), 0xFFFFFFFFu);
  EXPECT_EQ(U32(b, b.size() - 12 - 4 * 0), 2u);
  EXPECT_EQ(U32(b, b.size() - 12 - 4 * 1), static_cast<uint32_t>(19));
  EXPECT_EQ(tail, 1);
  EXPECT_EQ(U32(b, b.size() - 4), 0u);  // entry at the start by default
}

TEST(Ani, EntryAndErrors) {
  advasm::AniProgram a;
  a.op(advasm::AniOp::End);
  // End fills byte 0, so the entry becomes offset 1.
  a.set_entry_here();
  a.op(advasm::AniOp::Wait, {100});
  a.op(advasm::AniOp::End);
  const std::vector<uint8_t> b = a.bytes();
  EXPECT_EQ(b.size(), 7u + 8u);
  EXPECT_EQ(U32(b, b.size() - 4), 1u);

  advasm::AniProgram unplaced;
  // An unplaced label is refused in bytes(), while an operand wider than 32 bits is refused in
  // op() itself.
  unplaced.label();
  EXPECT_THROW(unplaced.bytes(), advasm::Error);
  advasm::AniProgram big;
  EXPECT_THROW(big.op(advasm::AniOp::Wait, {0x100000000ll}), advasm::Error);
}

TEST(Mix, RecordsOfThirtyTwoBytes) {
  const std::vector<uint8_t> b = advasm::MixListBytes({"vo_a001", "vo_b002", "ボイス"});
  ASSERT_EQ(b.size(), 3u * 32);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data())), "vo_a001");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 32)), "vo_b002");
  // The name is stored as Shift-JIS. The literal is split because a C right after \x83 would be
  // read as another hex digit.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data() + 64)),
            "\x83{\x83"
            "C\x83X");
  EXPECT_EQ(b[63], 0);
  // 32 characters would fill the record and leave no room for the closing zero.
  EXPECT_THROW(advasm::MixListBytes({std::string(32, 'v')}), advasm::Error);
}

}  // namespace
