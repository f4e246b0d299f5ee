// Operand words and instruction words as the interpreter decodes them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "advasm/program.h"

namespace {

using advasm::Operand;
using Words = std::vector<uint32_t>;

// Every operand kind: kind << 28 | h << 16 | n.
TEST(Encoding, OperandKinds) {
  struct Case {
    const char* what;
    Operand operand;
    uint32_t word;
  };
  // temp(5, 0xFFF) shows all three fields: 5 << 28, 0xFFF << 16 and 5 give 0x5FFF0005. Top digits
  // 1 to 9 mark the other kinds, so an immediate must have 0 or A to F there. This makes
  // 0x0FFFFFFF the highest positive and 0xA0000000 the lowest negative one. The none operand has
  // the same word as the immediate 0x0FFFFFFF.
  const Case cases[] = {
      {"immediate 0", advasm::imm(0), 0x00000000},
      {"immediate max positive", advasm::imm(0x0FFFFFFF), 0x0FFFFFFF},
      {"immediate -1", advasm::imm(-1), 0xFFFFFFFF},
      {"immediate 0xFFFFFFFF", advasm::imm(0xFFFFFFFFll), 0xFFFFFFFF},
      {"immediate lowest negative", advasm::imm(-0x60000000ll), 0xA0000000},
      {"none", advasm::kNone, 0x0FFFFFFF},
      {"UserMemory[V[3]]", advasm::user(3), 0x10000003},
      {"SystemMemory[V[254]]", advasm::sys(254), 0x200000FE},
      {"stack slot 63", advasm::stack(63), 0x3000003F},
      {"register 0", advasm::reg(0), 0x40000000},
      {"register 254", advasm::reg(254), 0x400000FE},
      {"TempMemory[V[5]]", advasm::temp(5), 0x50000005},
      {"TempMemory[V[5] + 4095 + ebp]", advasm::temp(5, 0xFFF), 0x5FFF0005},
      {"Mem.dat word V[2] + 7", advasm::mem(2, 7), 0x60070002},
      {"Mem.dat indirect word 1", advasm::mem_indirect(9, 1), 0x70010009},
      {"local frame esp - 511", advasm::local(511), 0x800001FF},
      {"ebp", advasm::ebp(), 0x90000000},
      {"label 3", advasm::Label{3}, 0x00000003},
  };
  for (const Case& c : cases) EXPECT_EQ(advasm::EncodeOperand(c.operand), c.word) << c.what;
}

TEST(Encoding, OperandsOutOfTheirRangeAreRefused) {
  // Most cases throw while the operand is being made. The last three make a valid operand that
  // fails only in EncodeOperand, since its value has a top digit taken by another kind: 0x10000000
  // would read as user memory, and strvar(0) stands for that same value.
  const std::function<void()> bad[] = {
      [] { advasm::reg(255); },
      [] { advasm::reg(-1); },
      [] { advasm::user(255); },
      [] { advasm::stack(64); },
      [] { advasm::temp(0, 0x1000); },
      [] { advasm::mem(0, -1); },
      [] { advasm::local(512); },
      [] { advasm::imm(0x100000000ll); },
      [] { advasm::imm(-0x80000001ll); },
      [] { advasm::EncodeOperand(advasm::imm(0x10000000)); },
      [] { advasm::EncodeOperand(advasm::imm(0x9FFFFFFF)); },
      [] { advasm::EncodeOperand(advasm::strvar(0)); },
  };
  for (size_t i = 0; i < std::size(bad); ++i) EXPECT_THROW(bad[i](), advasm::Error) << "case " << i;
}

// Each call starts from a new Program, so label numbers and the scratch register do not carry over
// between cases.
Words CodeOf(const std::function<void(advasm::Program&)>& build) {
  advasm::Program p;
  build(p);
  return p.code();
}

// Every core operation with the words that follow it.
TEST(Encoding, CoreOperations) {
  using advasm::imm;
  using advasm::reg;
  using P = advasm::Program&;
  struct Case {
    const char* name;
    std::function<void(P)> build;
    Words words;
  };
  // d encodes as 0x40000001 and s as 7, the two words seen in most cases. The lambdas hold them by
  // reference, which works because they run before this test returns.
  const Operand d = advasm::reg(1), s = advasm::imm(7);
  // The first word of an instruction is 0x00010000 plus the operation number. Jumps carry a label
  // number, not an address, and the first label made is 1 because 0 is taken by Label::zero().
  // lnot and neg carry a bare register number without the register kind, so neg(254) ends in 254
  // and not 0x400000FE. A call by code also accepts 0x120000, which has no entry in the command
  // table.
  const Case cases[] = {
      {"mov", [&](P p) { p.mov(d, s); }, {0x00010001, 0x40000001, 7}},
      {"add", [&](P p) { p.add(d, s); }, {0x00010002, 0x40000001, 7}},
      {"sub", [&](P p) { p.sub(d, s); }, {0x00010003, 0x40000001, 7}},
      {"mul", [&](P p) { p.mul(d, s); }, {0x00010004, 0x40000001, 7}},
      {"div", [&](P p) { p.div(d, s); }, {0x00010005, 0x40000001, 7}},
      {"and", [&](P p) { p.and_(d, s); }, {0x00010006, 0x40000001, 7}},
      {"or", [&](P p) { p.or_(d, s); }, {0x00010007, 0x40000001, 7}},
      {"xor", [&](P p) { p.xor_(d, s); }, {0x00010008, 0x40000001, 7}},
      {"jmp", [&](P p) { p.jmp(p.label_here()); }, {0x00010009, 1}},
      {"jz", [&](P p) { p.jz(p.label_here(), reg(2)); }, {0x0001000A, 1, 0x40000002}},
      {"gosub", [&](P p) { p.gosub(p.label_here()); }, {0x0001000B, 1}},
      {"eq", [&](P p) { p.eq(d, s); }, {0x0001000C, 0x40000001, 7}},
      {"ne", [&](P p) { p.ne(d, s); }, {0x0001000D, 0x40000001, 7}},
      {"le", [&](P p) { p.le(d, s); }, {0x0001000E, 0x40000001, 7}},
      {"ge", [&](P p) { p.ge(d, s); }, {0x0001000F, 0x40000001, 7}},
      {"lt", [&](P p) { p.lt(d, s); }, {0x00010010, 0x40000001, 7}},
      {"gt", [&](P p) { p.gt(d, s); }, {0x00010011, 0x40000001, 7}},
      {"lor", [&](P p) { p.lor(d, s); }, {0x00010012, 0x40000001, 7}},
      {"land", [&](P p) { p.land(d, s); }, {0x00010013, 0x40000001, 7}},
      {"lnot", [&](P p) { p.lnot(9); }, {0x00010014, 9}},
      {"end", [&](P p) { p.end(); }, {0x00010015}},
      {"nop", [&](P p) { p.nop(); }, {0x00010016}},
      {"call", [&](P p) { p.call("text_w", 3); }, {0x00010017, 0x0002000F, 3}},
      {"call by code", [&](P p) { p.call(0x120000u, 0); }, {0x00010017, 0x00120000, 0}},
      {"ret", [&](P p) { p.ret(); }, {0x00010018}},
      {"reset", [&](P p) { p.reset(); }, {0x00010019}},
      {"mod", [&](P p) { p.mod(d, s); }, {0x0001001A, 0x40000001, 7}},
      {"shl", [&](P p) { p.shl(d, s); }, {0x0001001B, 0x40000001, 7}},
      {"sar", [&](P p) { p.sar(d, s); }, {0x0001001C, 0x40000001, 7}},
      {"neg", [&](P p) { p.neg(254); }, {0x0001001D, 254}},
      {"pop", [&](P p) { p.pop(advasm::user(4)); }, {0x0001001E, 0x10000004}},
      {"push", [&](P p) { p.push(imm(-1)); }, {0x0001001F, 0xFFFFFFFF}},
      {"enter", [&](P p) { p.enter(imm(2)); }, {0x00010020, 2}},
      {"leave", [&](P p) { p.leave(imm(2)); }, {0x00010021, 2}},
      {"call with arguments, last pushed first",
       [&](P p) {
         // The pushes appear as 3, 2, 1, so the first argument is on top of the stack when the
         // call runs.
         p.call("text_w", 0, {imm(1), imm(2), imm(3)});
       },
       {0x0001001F, 3, 0x0001001F, 2, 0x0001001F, 1, 0x00010017, 0x0002000F, 0}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.build), c.words) << c.name;
}

// Values that are no immediates are built in a register: value >> 4, shifted by 4, low bits or'ed.
TEST(Encoding, WideValuesAreBuiltFromSeveralInstructions) {
  struct Case {
    const char* name;
    std::function<void(advasm::Program&)> build;
    Words words;
  };
  // 0x12345678 has top digit 1 and cannot be an immediate. Its upper part 0x01234567 can: shifted
  // left by 4 it gives 0x12345670, and or'ing 8 completes it. A mov into a register uses that
  // register for the steps, while other instructions build the value in the scratch register, 254
  // unless changed, and then use it as their source.
  const Case cases[] = {
      {"mov into a register builds in place",
       [](advasm::Program& p) { p.mov(advasm::reg(3), advasm::imm(0x12345678)); },
       {0x00010001, 0x40000003, 0x01234567, 0x0001001B, 0x40000003, 4, 0x00010007, 0x40000003, 8}},
      {"low bits 0 need no or",
       [](advasm::Program& p) { p.mov(advasm::reg(3), advasm::imm(0x10000000)); },
       {0x00010001, 0x40000003, 0x01000000, 0x0001001B, 0x40000003, 4}},
      {"a string-variable argument goes through the scratch register",
       [](advasm::Program& p) { p.push(advasm::strvar(2)); },
       {0x00010001, 0x400000FE, 0x01000000, 0x0001001B, 0x400000FE, 4, 0x00010007, 0x400000FE, 2, 0x0001001F,
        0x400000FE}},
      {"another scratch register",
       [](advasm::Program& p) {
         // The low digit of 0x9FFFFFF0 is 0, so the or is left out: 0x09FFFFFF is shifted in
         // register 7 and the add follows.
         p.set_scratch_register(7);
         p.add(advasm::user(1), advasm::imm(0x9FFFFFF0));
       },
       {0x00010001, 0x40000007, 0x09FFFFFF, 0x0001001B, 0x40000007, 4, 0x00010002, 0x10000001, 0x40000007}},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeOf(c.build), c.words) << c.name;
}

TEST(Encoding, MisusesAreRefused) {
  using P = advasm::Program&;
  // user(254) finds its address through register 254, so building the wide source there would
  // destroy the index before the add reads it. The calls with 255 go one past the highest
  // register, and 0x22 is one past the last core operation.
  const std::function<void(P)> bad[] = {
      [](P p) {
        // strvar(0) is too wide for an immediate, so push has nowhere to build it once the scratch
        // register is turned off.
        p.set_scratch_register(-1);
        p.push(advasm::strvar(0));
      },                                                               // no scratch register
      [](P p) { p.add(advasm::user(254), advasm::imm(0x20000000)); },  // destination uses the scratch
      [](P p) { p.mov(advasm::imm(0x20000000), advasm::reg(0)); },     // wide destination
      [](P p) { p.call("no_such_command", 0); },
      [](P p) { p.call("text_w", 255); },
      [](P p) { p.lnot(255); },
      [](P p) { p.jz(advasm::Label{5}, advasm::reg(0)); },  // label never made
      [](P p) { p.bind(advasm::Label::zero()); },
      [](P p) {
        // label_here() has already placed the label, so this bind is the second placement.
        advasm::Label l = p.label_here();
        p.bind(l);
      },  // placed twice
      [](P p) {
        // Making a label without placing it is accepted; the error comes from build(), when its
        // position is needed.
        p.label();
        (void)p.build();
      },  // never placed
      [](P p) { p.op(0x22, {}); },
  };
  for (size_t i = 0; i < std::size(bad); ++i) {
    // A new Program per case keeps the scratch setting and labels of one misuse from causing the
    // error of the next.
    advasm::Program p;
    EXPECT_THROW(bad[i](p), advasm::Error) << "case " << i;
  }
}

}  // namespace
