// The run loop's decoded code against the core operations' table handlers: the same program,
// run once by AdvScriptRun and once word by word through the table handlers, leaves the same
// values everywhere and stops at the same point. Operand classes, jumps into any word and out
// of the code, instructions cut by the end of the code and the value stack's limits.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "script/command_table.h"
#include "script/vm_shared.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Operand;
using advasm::Program;
using advasm::reg;
using advtest::ScriptMachine;

// Runs the code word by word through the table handlers, as the choice block does.
void RunByTableHandlers(ScriptMachine& m) {
  AdvContext* c = m.ctx();
  AdvVmState& vm = c->vm;
  while (!vm.stop && AdvCodeContinues(vm)) AdvRunCoreInstruction(c, AdvFetchInstruction(vm), "[%d] %08X");
}

template <typename T, size_t N>
bool Same(const T (&a)[N], const T (&b)[N]) {
  return std::memcmp(a, b, sizeof a) == 0;
}

// The values a program can reach and where it stopped, alike in both runs.
void ExpectSameRun(const advasm::CompiledFiles& files, const std::string& name) {
  ScriptMachine decoded(files);
  decoded.Run();
  ScriptMachine handlers(files);
  RunByTableHandlers(handlers);
  const AdvContext& a = *decoded.ctx();
  const AdvContext& b = *handlers.ctx();
  EXPECT_TRUE(Same(a.registers, b.registers)) << name;
  EXPECT_TRUE(Same(a.userMemory, b.userMemory)) << name;
  EXPECT_TRUE(Same(a.systemMemory, b.systemMemory)) << name;
  EXPECT_TRUE(Same(a.tempMemory, b.tempMemory)) << name;
  EXPECT_TRUE(Same(a.valueStack, b.valueStack)) << name;
  EXPECT_TRUE(Same(a.localFrame, b.localFrame)) << name;
  EXPECT_EQ(a.stackDepth, b.stackDepth) << name;
  EXPECT_EQ(a.ebp, b.ebp) << name;
  EXPECT_EQ(a.esp, b.esp) << name;
  EXPECT_EQ(a.vm.scriptPoint, b.vm.scriptPoint) << name;
}

const uint16_t kBinaryOps[] = {ADV_OP_MOV, ADV_OP_ADD, ADV_OP_SUB, ADV_OP_MUL, ADV_OP_DIV,
                               ADV_OP_MOD, ADV_OP_AND, ADV_OP_OR,  ADV_OP_XOR, ADV_OP_EQ,
                               ADV_OP_NE,  ADV_OP_LE,  ADV_OP_GE,  ADV_OP_LT,  ADV_OP_GT,
                               ADV_OP_LOR, ADV_OP_LAND, ADV_OP_SHL, ADV_OP_SAR};

// Every two-operand operation on one pair of operands, for two pairs of values; each result is
// copied out to TempMemory[V[200]].
Program BinaryProgram(const Operand& dst, const Operand& src, bool src_immediate) {
  Program p;
  p.set_scratch_register(250);  // builds the values that do not fit one immediate word
  p.mov(reg(1), imm(5));     // UserMemory / SystemMemory / TempMemory index, inside
  p.mov(reg(2), imm(5000));  // outside every table
  p.mov(reg(200), imm(1000));
  const int32_t values[][2] = {{-7, 3}, {INT_MIN, -1}, {0x1234, 0}};
  for (const auto& v : values) {
    for (uint16_t op : kBinaryOps) {
      p.mov(dst, imm(v[0]));
      if (!src_immediate) p.mov(src, imm(v[1]));
      const Operand operands[] = {dst, src};
      p.op(op, operands);
      p.mov(advasm::temp(200), dst);
      p.add(reg(200), imm(1));
    }
  }
  p.end();
  return p;
}

TEST(DecodedCode, TwoOperandOperationsOnEveryOperandClass) {
  const Operand register_300_index{Operand::Kind::UserMemory, 0, 300, 0};  // kind 1 past V[254]
  const struct {
    const char* name;
    Operand dst, src;
    bool src_immediate;
  } cases[] = {
      {"register, register", reg(3), reg(4), false},
      {"register, itself", reg(3), reg(3), false},
      {"register, immediate", reg(3), imm(3), true},
      {"register, negative immediate", reg(3), imm(-2), true},
      {"register, user memory", reg(3), advasm::user(1), false},
      {"register, user memory outside", reg(3), advasm::user(2), false},
      {"register, system memory", reg(3), advasm::sys(1), false},
      {"stack slot, ebp", advasm::stack(5), advasm::ebp(), false},
      {"user memory, register", advasm::user(1), reg(4), false},
      {"user memory, immediate", advasm::user(1), imm(3), true},
      {"user memory, itself", advasm::user(1), advasm::user(1), false},
      {"user memory outside, user memory", advasm::user(2), advasm::user(1), false},
      {"user memory, temp memory", advasm::user(1), advasm::temp(1), false},
      {"user memory by V[300], register", register_300_index, reg(4), false},
      {"system memory, register", advasm::sys(1), reg(4), false},
      {"immediate, immediate", imm(9), imm(3), true},
      {"immediate, register", imm(9), reg(4), false},
      {"local frame, temp memory", advasm::local(0), advasm::temp(1), false},
  };
  for (const auto& c : cases) ExpectSameRun(BinaryProgram(c.dst, c.src, c.src_immediate).build(), c.name);
}

// BODY after a jump to label 1, which is moved to LABEL_OFFSET; the jump is taken the first
// time only, so that a jump back into the header runs into BODY.
constexpr uint32_t kBody = 36;  // BODY's offset from the start of the code

advasm::CompiledFiles JumpProgram(const std::function<void(Program&)>& body, uint32_t label_offset) {
  Program p;
  advasm::Label target = p.label();
  p.mov(reg(8), reg(7));
  p.add(reg(7), imm(1));
  p.jz(target, reg(8));
  body(p);
  p.bind(target);
  p.end();
  advasm::CompiledFiles files = p.build();
  std::memcpy(files.point.data() + files.point.size() - 4, &label_offset, 4);  // label 1
  return files;
}

TEST(DecodedCode, JumpsIntoAnyWordAndOutOfTheCode) {
  auto mov_of_nop = [](Program& p) {
    // mov V[5], 0x00010016: its source word is itself op_nop
    p.raw(AdvCoreOpWord(ADV_OP_MOV));
    p.raw(0x40000005);
    p.raw(AdvCoreOpWord(ADV_OP_NOP));
    p.add(reg(0), imm(1));
    p.end();
  };
  auto add_into_add = [](Program& p) {
    // add V[6], 0x00010002: from its source word on, the words read as add V[0], 1
    p.raw(AdvCoreOpWord(ADV_OP_ADD));
    p.raw(0x40000006);
    p.raw(AdvCoreOpWord(ADV_OP_ADD));
    p.raw(0x40000000);
    p.raw(1);
    p.end();
  };
  const uint32_t code_size = static_cast<uint32_t>(JumpProgram(mov_of_nop, 0).script.size());
  const struct {
    const char* name;
    std::function<void(Program&)> body;
    uint32_t label_offset;  // from the start of the code (script point 12 + offset)
  } cases[] = {
      {"the source word of a mov", mov_of_nop, kBody + 8},
      {"the destination word of a mov", mov_of_nop, kBody + 4},
      {"the start of the mov", mov_of_nop, kBody},
      {"an operand that reads as an instruction", add_into_add, kBody + 8},
      {"the end of the code", mov_of_nop, code_size - 12},
      {"past the end", mov_of_nop, code_size},
      {"a misaligned point", mov_of_nop, kBody + 2},
      {"the header (the offset wraps)", mov_of_nop, 0xFFFFFFF4u},
      {"the last word", mov_of_nop, code_size - 16},
  };
  for (const auto& c : cases) ExpectSameRun(JumpProgram(c.body, c.label_offset), c.name);
}

// Instructions whose words run past the end of the code read 0 for the missing words.
TEST(DecodedCode, InstructionsCutByTheEndOfTheCode) {
  const struct {
    const char* name;
    std::vector<uint32_t> tail;
  } cases[] = {
      {"mov without its source", {AdvCoreOpWord(ADV_OP_MOV), 0x40000003}},
      {"add without operands", {AdvCoreOpWord(ADV_OP_ADD)}},
      {"jz without its condition", {AdvCoreOpWord(ADV_OP_JZ), 99}},  // label 99: none, no jump
      {"call without its register", {AdvCoreOpWord(ADV_OP_CALL), 0x140001}},
      {"push without its operand", {AdvCoreOpWord(ADV_OP_PUSH)}},
  };
  for (const auto& c : cases) {
    Program p;
    p.mov(reg(3), imm(9));
    for (uint32_t word : c.tail) p.raw(word);
    ExpectSameRun(p.build(), c.name);
  }
}

// Pushes past the 64 slots and pops past the bottom, on each operand class.
TEST(DecodedCode, ValueStackLimits) {
  const Operand operands[] = {reg(3), imm(-4), advasm::user(1), advasm::sys(1)};
  for (const Operand& operand : operands) {
    Program p;
    p.mov(reg(1), imm(7));
    p.mov(reg(3), imm(11));
    for (int i = 0; i < 70; ++i) {
      p.push(operand);
      p.add(reg(3), imm(1));
    }
    for (int i = 0; i < 75; ++i) {
      p.pop(i % 2 ? reg(4) : advasm::user(1));
      p.add(advasm::temp(4), reg(4));
    }
    p.lnot(3);
    p.raw(AdvCoreOpWord(ADV_OP_NEG));
    p.raw(300);  // no such register
    p.end();
    ExpectSameRun(p.build(), "push and pop");
  }
}

}  // namespace
