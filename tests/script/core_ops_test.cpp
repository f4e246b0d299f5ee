// The core operations and the operand kinds, run by the interpreter on assembled programs.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "script/command_table.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// One row runs `a op b` in place: `a` starts in the destination register and is overwritten by the
// result, so "keeps" in a name means the operation left `a` as it was.
struct BinaryCase {
  const char* name;
  uint16_t op;
  int64_t a;
  int64_t b;
  int32_t expected;
};

class BinaryOps : public testing::TestWithParam<BinaryCase> {};

// V[0] := a; V[1] := b; V[0] op= V[1]; end.
TEST_P(BinaryOps, ComputesOnRegisters) {
  const BinaryCase& c = GetParam();
  Program p;
  p.mov(reg(0), imm(c.a));
  p.mov(reg(1), imm(c.b));
  // The destination comes first. Swapping the two would still pass for add or xor, but not for
  // sub, div or the shifts.
  const advasm::Operand operands[] = {reg(0), reg(1)};
  p.op(c.op, operands);
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(0), c.expected) << c.name;
}

// The rows pin results that plain C++ leaves undefined or that a rewrite could easily change.
// Signed overflow wraps; 0x10000 * 0x10001 is 0x100010000, of which the low 32 bits, 0x10000,
// remain. Division truncates toward zero, so -7 / 2 is -3 with remainder -1. A zero divisor leaves
// the destination alone, and INT_MIN / -1 must give INT_MIN instead of trapping. Shift counts use
// their low five bits: 33 acts as 1, and 32 as 0.
INSTANTIATE_TEST_SUITE_P(
    Table, BinaryOps,
    testing::Values(
        BinaryCase{"mov", ADV_OP_MOV, 5, -9, -9},
        BinaryCase{"add", ADV_OP_ADD, 5, -9, -4},
        BinaryCase{"add wraps", ADV_OP_ADD, INT_MAX, 1, INT_MIN},
        BinaryCase{"sub", ADV_OP_SUB, 5, 9, -4},
        BinaryCase{"sub wraps", ADV_OP_SUB, INT_MIN, 1, INT_MAX},
        BinaryCase{"mul low bits", ADV_OP_MUL, 0x10000, 0x10001, 0x10000},
        BinaryCase{"div truncates", ADV_OP_DIV, -7, 2, -3},
        BinaryCase{"div by zero keeps", ADV_OP_DIV, -7, 0, -7},
        BinaryCase{"INT_MIN div -1", ADV_OP_DIV, INT_MIN, -1, INT_MIN},
        BinaryCase{"mod sign of dividend", ADV_OP_MOD, -7, 2, -1},
        BinaryCase{"mod by zero keeps", ADV_OP_MOD, 7, 0, 7},
        BinaryCase{"INT_MIN mod -1", ADV_OP_MOD, INT_MIN, -1, 0},
        BinaryCase{"and", ADV_OP_AND, 0xC, 0xA, 0x8},
        BinaryCase{"or", ADV_OP_OR, 0xC, 0xA, 0xE},
        BinaryCase{"xor", ADV_OP_XOR, 0xC, 0xA, 0x6},
        BinaryCase{"eq true", ADV_OP_EQ, 3, 3, 1},
        BinaryCase{"eq false", ADV_OP_EQ, 3, 4, 0},
        BinaryCase{"ne", ADV_OP_NE, 3, 4, 1},
        BinaryCase{"le signed", ADV_OP_LE, -1, 0, 1},
        BinaryCase{"ge equal", ADV_OP_GE, 2, 2, 1},
        BinaryCase{"lt signed", ADV_OP_LT, -5, 3, 1},
        BinaryCase{"lt equal", ADV_OP_LT, 3, 3, 0},
        BinaryCase{"gt", ADV_OP_GT, 3, -3, 1},
        BinaryCase{"lor", ADV_OP_LOR, 0, 7, 1},
        BinaryCase{"lor none", ADV_OP_LOR, 0, 0, 0},
        BinaryCase{"land", ADV_OP_LAND, 2, 7, 1},
        BinaryCase{"land one zero", ADV_OP_LAND, 2, 0, 0},
        BinaryCase{"shl by 33 shifts by 1", ADV_OP_SHL, 3, 33, 6},
        BinaryCase{"shl into the sign", ADV_OP_SHL, 1, 31, INT_MIN},
        BinaryCase{"sar copies the sign", ADV_OP_SAR, -8, 1, -4},
        BinaryCase{"sar by 32 is by 0", ADV_OP_SAR, -8, 32, -8}),
    [](const testing::TestParamInfo<BinaryCase>& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter name, so "INT_MIN div
      // -1" becomes "INT_MIN_div__1". The names must still differ from one another after the
      // replacement.
      std::string name = info.param.name;
      for (char& ch : name)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return name;
    });

struct UnaryCase {
  const char* name;
  bool negate;
  int32_t value;
  int32_t expected;
};

TEST(UnaryOps, NegAndLnotOnRegisters) {
  // Negating INT_MIN gives INT_MIN again, because 2147483648 does not fit in 32 signed bits.
  const UnaryCase cases[] = {
      {"lnot 0", false, 0, 1},   {"lnot 5", false, 5, 0},     {"neg 5", true, 5, -5},
      {"neg -5", true, -5, 5},   {"neg INT_MIN", true, INT_MIN, INT_MIN},
  };
  for (const UnaryCase& c : cases) {
    Program p;
    p.mov(reg(3), imm(c.value));
    if (c.negate) p.neg(3); else p.lnot(3);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(3), c.expected) << c.name;
  }
}

// Each operand kind is written through op_mov and read back through op_mov into V[9].
struct KindCase {
  const char* name;
  std::function<advasm::Operand(Program&)> operand;  // sets up what it needs first
  std::function<int32_t(ScriptMachine&)> where;      // the cell the operand names
};

TEST(OperandKinds, EveryKindNamesItsCell) {
  // For the memory kinds the operand carries a register number, not the index: user(1) names the
  // cell whose index is in V[1]. The indexes 1023 and 4095 are the last valid ones;
  // OutOfRangeIndexesStayInside takes the next ones up.
  const KindCase cases[] = {
      {"register", [](Program&) { return reg(7); }, [](ScriptMachine& m) { return m.reg(7); }},
      {"user memory", [](Program& p) { p.mov(reg(1), imm(1023)); return advasm::user(1); },
       [](ScriptMachine& m) { return m.user(1023); }},
      {"system memory", [](Program& p) { p.mov(reg(1), imm(5)); return advasm::sys(1); },
       [](ScriptMachine& m) { return m.ctx()->systemMemory[5]; }},
      {"stack slot by number", [](Program&) { return advasm::stack(40); },
       [](ScriptMachine& m) { return m.ctx()->valueStack[40]; }},
      {"temp memory", [](Program& p) { p.mov(reg(1), imm(4095)); return advasm::temp(1); },
       [](ScriptMachine& m) { return m.ctx()->tempMemory[4095]; }},
      {"temp memory in the frame",
       [](Program& p) {
         // The frame form adds ebp, the index register and the constant: 100 + 2 + 3 = 105.
         p.mov(advasm::ebp(), imm(100));
         p.mov(reg(1), imm(2));
         return advasm::temp(1, 3);
       },
       [](ScriptMachine& m) { return m.ctx()->tempMemory[105]; }},
      {"local frame",
       [](Program& p) {
         // enter takes its three values from the value stack, hence the three pushes before it.
         // local(1) then counts back from esp: 3 - 1 = slot 2.
         p.push(imm(0));
         p.push(imm(0));
         p.push(imm(0));
         p.enter(imm(3));  // esp = 3
         return advasm::local(1);
       },
       [](ScriptMachine& m) { return m.ctx()->localFrame[2]; }},
      {"ebp", [](Program&) { return advasm::ebp(); }, [](ScriptMachine& m) { return m.ctx()->ebp; }},
      {"mem.dat word",
       [](Program& p) {
         // The cell is V[1] plus the constant, 1 + 1 = word 2. The check adds 4 because the words
         // given to mem_words start at the fifth word of memTable.
         p.mem_words({10, 20, 30});
         p.mov(reg(1), imm(1));
         return advasm::mem(1, 1);
       },
       [](ScriptMachine& m) { return reinterpret_cast<int32_t*>(m.ctx()->tables.memTable)[4 + 2]; }},
      {"mem.dat indirect",
       [](Program& p) {
         // The base read from word 0 is added to V[1]: 2 + 1 = word 3.
         p.mem_words({2 << 16, 0, 0, 0, 0});  // word 0 holds the base 2 in bits 16..27
         p.mov(reg(1), imm(1));
         return advasm::mem_indirect(1, 0);
       },
       [](ScriptMachine& m) { return reinterpret_cast<int32_t*>(m.ctx()->tables.memTable)[4 + 3]; }},
  };
  for (const KindCase& c : cases) {
    Program p;
    // This call comes before the mov below because it also emits the instructions that load the
    // index register, ebp or the local frame. A case must not use V[9], which receives the value
    // read back.
    advasm::Operand operand = c.operand(p);
    p.mov(operand, imm(4242));
    p.mov(reg(9), operand);
    p.end();
    ScriptMachine m(p);
    m.Run();
    // Reading back alone would not notice a write and a read that both went to the same wrong
    // cell, so the cell is also looked up directly in the context.
    EXPECT_EQ(c.where(m), 4242) << c.name;
    EXPECT_EQ(m.reg(9), 4242) << c.name;
  }
}

TEST(OperandKinds, ImmediatesAreTheWordItself) {
  // The words are emitted raw to test the interpreter's own reading of them. A word with 0, 0xA or
  // 0xF in its top four bits is a plain signed number here, whereas 1 to 8 there select the
  // operand kinds used in the next test.
  const struct {
    uint32_t word;
    int32_t value;
  } cases[] = {{0x00000000, 0},         {0x0FFFFFFF, 268435455}, {0xFFFFFFFF, -1},
               {0xA0000000, -0x60000000}, {0x00001234, 0x1234}};
  for (const auto& c : cases) {
    Program p;
    p.raw(AdvCoreOpWord(ADV_OP_MOV));
    p.raw(0x40000002);  // V[2]
    p.raw(c.word);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(2), c.value) << std::hex << c.word;
  }
}

// An index outside its table names a scratch cell: nothing outside is touched, reads give 0.
TEST(OperandKinds, OutOfRangeIndexesStayInside) {
  // In "register 300 as index" the index register itself is out of range (0x12C = 300). Such an
  // operand must not fall back to index 0, or the 77 would land in UserMemory[0] and fail the scan
  // below. In "local frame below 0" esp is still 0, so the slot would be 0 - 5 = -5.
  const struct {
    const char* name;
    int32_t index;  // V[1]
    uint32_t word;  // the operand word
  } cases[] = {
      {"user memory 1024", 1024, 0x10000001},  {"user memory -1", -1, 0x10000001},
      {"system memory 1024", 1024, 0x20000001}, {"temp memory 4096", 4096, 0x50000001},
      {"temp memory huge frame", 0x7FFFFFFF, 0x5FFF0001}, {"mem.dat past the file", 100, 0x60000001},
      {"mem.dat indirect past", 0, 0x70FF0001},  {"register 255", 0, 0x400000FF},
      {"register 300 as index", 0, 0x1000012C},  {"stack slot 64", 0, 0x30000040},
      {"local frame below 0", 0, 0x80000005},
  };
  for (const auto& c : cases) {
    Program p;
    p.mem_words({1, 2});
    p.mov(reg(1), imm(c.index));
    p.raw(AdvCoreOpWord(ADV_OP_MOV));
    p.raw(c.word);
    p.raw(77);
    // The scratch cell must not remember the 77 just written, so reading the same operand again
    // gives 0.
    p.raw(AdvCoreOpWord(ADV_OP_MOV));
    p.raw(0x40000009);  // V[9] := the same operand
    p.raw(c.word);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(9), 0) << c.name;
    for (int i = 0; i < ADV_USER_MEMORY_SIZE; ++i) ASSERT_EQ(m.user(i), 0) << c.name;
  }
}

TEST(Jumps, JzGoesOnWhenTrueAndJumpsWhenZero) {
  for (int condition : {0, 1}) {
    Program p;
    advasm::Label target = p.label();
    p.mov(reg(0), imm(condition));
    p.jz(target, reg(0));
    p.mov(reg(1), imm(11));  // only when the condition is true
    p.bind(target);
    // Both paths meet here, so V[2] is 22 for either condition and only V[1] tells them apart.
    p.mov(reg(2), imm(22));
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), condition ? 11 : 0);
    EXPECT_EQ(m.reg(2), 22);
  }
}

TEST(Jumps, LabelZeroIsTheFirstCodeWordNotTheEntry) {
  Program p;
  advasm::Label entry = p.label();
  p.add(reg(0), imm(1));  // code offset 0: runs again after the jump to label 0
  // This result is never used: V[1] is overwritten after the entry.
  p.gt(reg(1), imm(0));
  p.bind(entry);
  p.add(reg(5), imm(1));
  p.mov(reg(1), reg(5));
  p.gt(reg(1), imm(1));
  advasm::Label done = p.label();
  p.mov(reg(2), reg(1));
  // jz jumps on zero, so the test is inverted. The first pass has V[5] = 1, 1 > 1 gives 0, lnot
  // makes it 1 and the jump back is reached; the second has 2 > 1, which ends as 0 and jumps to
  // done.
  p.lnot(2);
  p.jz(done, reg(2));  // after the second pass: stop
  p.jmp(advasm::Label::zero());
  p.bind(done);
  p.end();
  p.set_entry(entry);
  ScriptMachine m(p);
  m.Run();
  // V[0] would stay 0 if label 0 meant the entry, and would reach 2 if the run had begun at code
  // offset 0.
  EXPECT_EQ(m.reg(0), 1);  // label 0 ran the first word once
  EXPECT_EQ(m.reg(5), 2);
}

TEST(Jumps, LabelBeyondPointDatDoesNotJump) {
  Program p;
  p.jmp(imm(500));
  p.mov(reg(0), imm(1));
  // Written raw to give jz a label number that no bound label has. The condition is 0, so a valid
  // label would be taken. As a signed number the label is -1, which a test against the upper bound
  // alone would let through.
  p.raw(AdvCoreOpWord(ADV_OP_JZ));
  p.raw(0xFFFFFFFF);  // label number beyond the table
  p.raw(0);           // condition: immediate 0
  p.mov(reg(1), imm(1));
  p.end();
  ScriptMachine m(p);
  m.Run();
  // Each refused jump must also step over its own operands, so that the mov after it runs.
  EXPECT_EQ(m.reg(0), 1);
  EXPECT_EQ(m.reg(1), 1);
}

}  // namespace
