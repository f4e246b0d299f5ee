// The core operations that touch only values and the script point: arithmetic, logic,
// comparisons and jumps, read from the code words through a cursor. The handlers of
// AdvCoreOpTable run them on the context's script point; the run loop's decoded form
// (script/decoded_code.h) computes the same results with AdvBinaryResult. The operand cells and
// the common case of PUSH and POP are shared by both too.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/context.h"
#include "script/command_table.h"
#include "script/value_stack.h"

// The script point and the code it reads.
struct AdvCodeCursor {
  const uint8_t* code;
  uint32_t size;
  uint32_t pc;

  // The next word (0 past the end of the code); the script point moves on by 4.
  uint32_t Next() {
    uint32_t word = 0;
    if (uint64_t(pc) + 4 <= size) std::memcpy(&word, code + pc, 4);
    pc += 4;
    return word;
  }
};

inline AdvCodeCursor AdvCursorOf(const AdvContext* c) {
  return {c->vm.code, c->vm.codeSize, c->vm.scriptPoint};
}

// The cell an operand word names: memories, Mem.dat, the stack and the frame (out of line).
int32_t* AdvIndexedOperand(AdvContext* c, uint32_t w);

// UserMemory[V[n]], the game's variables, for a register number N below ADV_REGISTER_COUNT; an
// index outside UserMemory names the scratch word, as the general decoding does.
__attribute__((always_inline)) inline int32_t* AdvUserCell(AdvContext* c, uint32_t n) {
  const uint32_t index = uint32_t(c->registers[n]);
  return index < ADV_USER_MEMORY_SIZE ? &c->userMemory[index] : AdvIndexedOperand(c, 0x10000000u | n);
}

__attribute__((always_inline)) inline int32_t* AdvOperandCell(AdvContext* c, uint32_t w) {
  uint32_t kind = w >> 28;
  if (kind == 4) {
    uint32_t n = w & 0xFFFF;
    if (n < ADV_REGISTER_COUNT) return &c->registers[n];
  } else if (kind == 0 || kind >= 0xA) {
    c->immediate = static_cast<int32_t>(w);
    return &c->immediate;
  } else if (kind == 1) {  // UserMemory[V[n]], the game's variables
    uint32_t n = w & 0xFFFF;
    if (n < ADV_REGISTER_COUNT && uint32_t(c->registers[n]) < ADV_USER_MEMORY_SIZE)
      return &c->userMemory[c->registers[n]];
  }
  return AdvIndexedOperand(c, w);
}

// The value an operand word names (the same cell as AdvOperandCell, read at once).
__attribute__((always_inline)) inline int32_t AdvOperandValue(AdvContext* c, uint32_t w) {
  uint32_t kind = w >> 28;
  if (kind == 4) {
    uint32_t n = w & 0xFFFF;
    if (n < ADV_REGISTER_COUNT) return c->registers[n];
  } else if (kind == 0 || kind >= 0xA) {
    c->immediate = static_cast<int32_t>(w);
    return static_cast<int32_t>(w);
  } else if (kind == 1) {
    uint32_t n = w & 0xFFFF;
    if (n < ADV_REGISTER_COUNT && uint32_t(c->registers[n]) < ADV_USER_MEMORY_SIZE)
      return c->userMemory[c->registers[n]];
  }
  return *AdvIndexedOperand(c, w);
}

// PUSH, and POP into DESTINATION. The common case is done in place; a broken depth, a push that
// fills the stack (which logs) and a pop from an empty stack go to AdvStackPush and AdvStackPop.
__attribute__((always_inline)) inline void AdvPushValue(AdvContext* c, int32_t value) {
  const int32_t depth = c->stackDepth;
  if (uint32_t(depth) < ADV_VALUE_STACK_SIZE - 1) {
    c->valueStack[depth] = value;
    c->stackDepth = depth + 1;
  } else {
    AdvStackPush(c, value);
  }
}

__attribute__((always_inline)) inline void AdvPopInto(AdvContext* c, int32_t* destination) {
  const int32_t depth = c->stackDepth;
  if (depth > 0 && depth <= ADV_VALUE_STACK_SIZE) {
    c->stackDepth = depth - 1;
    *destination = c->valueStack[depth - 1];
  } else {
    *destination = AdvStackPop(c);
  }
}

namespace adv_ops {

inline uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
inline int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

// Decodes destination then source and stores F(dst, src) into the destination.
template <typename Cursor, typename F>
__attribute__((always_inline)) inline void Binary(AdvContext* c, Cursor& cur, F f) {
  int32_t* dst = AdvOperandCell(c, cur.Next());
  int32_t src = AdvOperandValue(c, cur.Next());
  *dst = f(*dst, src);
}

// Jumps to label N when it is in Point.dat; a label outside it has no effect.
inline void JumpToLabel(const AdvContext* c, AdvCodeCursor& cur, uint32_t n) {
  const AdvScriptTables& t = c->tables;
  uint32_t offset = 0;
  if (n != 0) {
    if (!t.pointList || n > t.pointListSize / 4) return;
    std::memcpy(&offset, t.pointList + t.pointListSize - 4 * n, 4);
  }
  cur.pc = c->vm.labelBase + offset;
}

// Truncated division; by 0 the destination stays. INT_MIN / -1 wraps to INT_MIN.
inline int32_t Div(int32_t d, int32_t s) {
  if (s == 0) return d;
  if (d == INT_MIN && s == -1) return INT_MIN;
  return d / s;
}

// Remainder of the truncated division (sign of the dividend); by 0 the destination stays.
// INT_MIN % -1 is 0.
inline int32_t Mod(int32_t d, int32_t s) {
  if (s == 0) return d;
  if (s == -1) return 0;
  return d % s;
}

// The result of two-operand operation OP on destination value D and source value S.
__attribute__((always_inline)) inline int32_t BinaryResult(uint32_t op, int32_t d, int32_t s) {
  switch (op) {
    case ADV_OP_MOV: return s;
    case ADV_OP_ADD: return S(U(d) + U(s));
    case ADV_OP_SUB: return S(U(d) - U(s));
    case ADV_OP_MUL: return S(U(d) * U(s));
    case ADV_OP_DIV: return Div(d, s);
    case ADV_OP_MOD: return Mod(d, s);
    case ADV_OP_AND: return d & s;
    case ADV_OP_OR: return d | s;
    case ADV_OP_XOR: return d ^ s;
    case ADV_OP_EQ: return int32_t(d == s);
    case ADV_OP_NE: return int32_t(d != s);
    case ADV_OP_LE: return int32_t(d <= s);
    case ADV_OP_GE: return int32_t(d >= s);
    case ADV_OP_LT: return int32_t(d < s);
    case ADV_OP_GT: return int32_t(d > s);
    case ADV_OP_LOR: return int32_t(d || s);
    case ADV_OP_LAND: return int32_t(d && s);
    case ADV_OP_SHL: return S(U(d) << (s & 31));
    case ADV_OP_SAR: return d >> (s & 31);
    default: return d;
  }
}

inline int32_t* RawRegister(AdvContext* c, uint32_t word) {
  uint32_t n = word & 0xFFFF;
  return n < ADV_REGISTER_COUNT ? &c->registers[n] : nullptr;
}

}  // namespace adv_ops

// The operations, each as one statement on context C and cursor CUR.
#define ADV_BINARY_OP(op) Binary(c, cur, [](int32_t d, int32_t s) { return BinaryResult(op, d, s); })
#define ADV_PURE_OPS(X)                          \
  X(ADV_OP_MOV, ADV_BINARY_OP(ADV_OP_MOV))   \
  X(ADV_OP_ADD, ADV_BINARY_OP(ADV_OP_ADD))   \
  X(ADV_OP_SUB, ADV_BINARY_OP(ADV_OP_SUB))   \
  X(ADV_OP_MUL, ADV_BINARY_OP(ADV_OP_MUL))   \
  X(ADV_OP_DIV, ADV_BINARY_OP(ADV_OP_DIV))   \
  X(ADV_OP_MOD, ADV_BINARY_OP(ADV_OP_MOD))   \
  X(ADV_OP_AND, ADV_BINARY_OP(ADV_OP_AND))   \
  X(ADV_OP_OR, ADV_BINARY_OP(ADV_OP_OR))     \
  X(ADV_OP_XOR, ADV_BINARY_OP(ADV_OP_XOR))   \
  X(ADV_OP_EQ, ADV_BINARY_OP(ADV_OP_EQ))     \
  X(ADV_OP_NE, ADV_BINARY_OP(ADV_OP_NE))     \
  X(ADV_OP_LE, ADV_BINARY_OP(ADV_OP_LE))     \
  X(ADV_OP_GE, ADV_BINARY_OP(ADV_OP_GE))     \
  X(ADV_OP_LT, ADV_BINARY_OP(ADV_OP_LT))     \
  X(ADV_OP_GT, ADV_BINARY_OP(ADV_OP_GT))     \
  X(ADV_OP_LOR, ADV_BINARY_OP(ADV_OP_LOR))   \
  X(ADV_OP_LAND, ADV_BINARY_OP(ADV_OP_LAND)) \
  X(ADV_OP_SHL, ADV_BINARY_OP(ADV_OP_SHL))   \
  X(ADV_OP_SAR, ADV_BINARY_OP(ADV_OP_SAR))   \
  X(ADV_OP_JMP, Jmp(c, cur))                 \
  X(ADV_OP_JZ, Jz(c, cur))                   \
  X(ADV_OP_LNOT, Lnot(c, cur))               \
  X(ADV_OP_NEG, Neg(c, cur))                 \
  X(ADV_OP_NOP, (void)0)

namespace adv_ops {

template <typename Cursor>
__attribute__((always_inline)) inline void Jmp(AdvContext* c, Cursor& cur) {
  uint32_t label = U(AdvOperandValue(c, cur.Next()));
  JumpToLabel(c, cur, label);
}

template <typename Cursor>
__attribute__((always_inline)) inline void Jz(AdvContext* c, Cursor& cur) {
  uint32_t label = cur.Next();
  if (AdvOperandValue(c, cur.Next()) == 0) JumpToLabel(c, cur, label);
}

template <typename Cursor>
inline void Lnot(AdvContext* c, Cursor& cur) {
  if (int32_t* r = RawRegister(c, cur.Next())) *r = *r == 0 ? 1 : 0;
}

template <typename Cursor>
inline void Neg(AdvContext* c, Cursor& cur) {
  if (int32_t* r = RawRegister(c, cur.Next())) *r = S(0u - U(*r));
}

}  // namespace adv_ops

// Runs operation OP when it is one of these; false for every other operation.
__attribute__((always_inline)) inline bool AdvRunPureOp(AdvContext* c, AdvCodeCursor& cur, uint32_t op) {
  using namespace adv_ops;
  switch (op) {
#define ADV_PURE_CASE(number, statement) \
  case number:                           \
    statement;                           \
    return true;
    ADV_PURE_OPS(ADV_PURE_CASE)
#undef ADV_PURE_CASE
    default:
      return false;
  }
}
