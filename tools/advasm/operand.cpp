// Operand constructors and the operand word encoding: kind << 28 | h << 16 | n.
#include <cstdio>
#include <string>

#include "advasm/program.h"

namespace advasm {
namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Both ends are allowed: with bounds 0 and 31 the value 31 passes and 32 throws.
void CheckRange(const char* what, int64_t v, int64_t lo, int64_t hi) {
  if (v < lo || v > hi)
    throw Error(std::string(what) + " " + std::to_string(v) + " is out of range " + std::to_string(lo) + ".." +
                std::to_string(hi));
}

Operand Make(Operand::Kind kind, uint32_t index, uint32_t offset = 0) {
  Operand o;
  o.kind = kind;
  o.index = index;
  o.offset = offset;
  return o;
}

// The number becomes the top four bits of the operand word. Immediate and FileRecord fall to 0,
// but EncodeOperand deals with both before it asks for a number.
uint32_t KindNumber(Operand::Kind kind) {
  switch (kind) {
    case Operand::Kind::UserMemory:
      return 1;
    case Operand::Kind::SystemMemory:
      return 2;
    case Operand::Kind::Stack:
      return 3;
    case Operand::Kind::Register:
      return 4;
    case Operand::Kind::TempMemory:
      return 5;
    case Operand::Kind::MemWord:
      return 6;
    case Operand::Kind::MemIndirect:
      return 7;
    case Operand::Kind::LocalFrame:
      return 8;
    case Operand::Kind::Ebp:
      return 9;
    default:
      return 0;
  }
}

}  // namespace

Operand imm(int64_t value) {
  // -1 and 0xFFFFFFFF give the same operand. Values of 0x10000000..0x9FFFFFFF are accepted
  // although they have no operand word, so that Program can build them in a register.
  if (value < INT32_MIN || value > int64_t(UINT32_MAX))
    throw Error("immediate " + std::to_string(value) + " does not fit 32 bits");
  Operand o;
  o.value = static_cast<uint32_t>(value);
  return o;
}

Operand none() { return imm(kNoneValue); }

Operand strvar(int n) {
  // A string variable is a marked immediate, not an operand kind; the limit keeps its number
  // within the low 28 bits.
  CheckRange("string variable", n, 0, 0x0FFFFFFF);
  return imm(kStringVariableBit | static_cast<uint32_t>(n));
}

Operand reg(int n) {
  CheckRange("register", n, 0, kRegisterCount - 1);
  return Make(Operand::Kind::Register, n);
}

Operand user(int r) {
  CheckRange("register", r, 0, kRegisterCount - 1);
  return Make(Operand::Kind::UserMemory, r);
}

Operand sys(int r) {
  CheckRange("register", r, 0, kRegisterCount - 1);
  return Make(Operand::Kind::SystemMemory, r);
}

Operand stack(int slot) {
  CheckRange("value-stack slot", slot, 0, kValueStackSlots - 1);
  return Make(Operand::Kind::Stack, slot);
}

Operand temp(int r, int frame_offset) {
  CheckRange("register", r, 0, kRegisterCount - 1);
  CheckRange("frame offset", frame_offset, 0, kMaxFrameOffset);
  return Make(Operand::Kind::TempMemory, r, frame_offset);
}

Operand mem(int r, int word) {
  CheckRange("register", r, 0, kRegisterCount - 1);
  CheckRange("Mem.dat word", word, 0, kMaxFrameOffset);
  return Make(Operand::Kind::MemWord, r, word);
}

Operand mem_indirect(int r, int word) {
  CheckRange("register", r, 0, kRegisterCount - 1);
  CheckRange("Mem.dat word", word, 0, kMaxFrameOffset);
  return Make(Operand::Kind::MemIndirect, r, word);
}

Operand local(int n) {
  CheckRange("local-frame index", n, 0, kLocalFrameSize - 1);
  return Make(Operand::Kind::LocalFrame, n);
}

Operand ebp() { return Make(Operand::Kind::Ebp, 0); }

// A top hex digit of 1..9 would be read as an operand kind, so those values are barred: 0x0FFFFFFF
// and 0xFFFFFFFF (-1) pass, while 0x40000002 would mean register 2.
bool IsImmediateValue(uint32_t value) { return value < 0x10000000u || value >= 0xA0000000u; }

uint32_t EncodeOperand(const Operand& o) {
  switch (o.kind) {
    case Operand::Kind::Immediate:
      if (!IsImmediateValue(o.value))
        throw Error("value " + Hex(o.value) + " cannot be an immediate (0x10000000..0x9FFFFFFF)");
      return o.value;
    case Operand::Kind::FileRecord:
      // Record numbers follow the order of the names and can shift with a new file, so
      // Program::emit_operand handles this kind itself and does not come here.
      throw Error("a file record number is known only when the program is built");
    default:
      // Kind 6 with offset 5 and index 3 gives 0x60050003. The offset has 12 bits and the index
      // 16; upper bits of a larger value would be lost here, so the constructors check the ranges
      // first.
      return (KindNumber(o.kind) << 28) | ((o.offset & 0x0FFFu) << 16) | (o.index & 0xFFFFu);
  }
}

}  // namespace advasm
