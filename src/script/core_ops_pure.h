// The core operations that touch only values and the script point: arithmetic, logic,
// comparisons and jumps. They read the code through a cursor that the run loop keeps in a
// register, so that its hot path is one switch; the handlers of AdvCoreOpTable wrap the same
// functions around the context's script point.
#pragma once
#include <climits>
#include <cstdint>
#include <cstring>

#include "core/context.h"
#include "script/command_table.h"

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

// The run loop's cursor: it is used only for an instruction that starts at least 12 bytes before
// the end of the code, so that every operand word it reads lies inside the code.
struct AdvInsideCursor {
  const uint8_t* code;
  uint32_t size;
  uint32_t pc;
  // Point.dat and the label base, which do not change while the script runs.
  const uint8_t* points;
  uint32_t pointsSize;
  uint32_t labelBase;

  uint32_t Next() {
    uint32_t word;
    std::memcpy(&word, code + pc, 4);
    pc += 4;
    return word;
  }
};

inline AdvCodeCursor AdvCursorOf(const AdvContext* c) {
  return {c->vm.code, c->vm.codeSize, c->vm.scriptPoint};
}

// The cell an operand word names: memories, Mem.dat, the stack and the frame (out of line).
int32_t* AdvIndexedOperand(AdvContext* c, uint32_t w);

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

inline void JumpToLabel(const AdvContext*, AdvInsideCursor& cur, uint32_t n) {
  uint32_t offset = 0;
  if (n != 0) {
    if (!cur.points || n > cur.pointsSize / 4) return;
    std::memcpy(&offset, cur.points + cur.pointsSize - 4 * n, 4);
  }
  cur.pc = cur.labelBase + offset;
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

inline int32_t* RawRegister(AdvContext* c, uint32_t word) {
  uint32_t n = word & 0xFFFF;
  return n < ADV_REGISTER_COUNT ? &c->registers[n] : nullptr;
}

}  // namespace adv_ops

// The operations, each as one statement on context C and cursor CUR.
#define ADV_PURE_OPS(X)                                                                       \
  X(ADV_OP_MOV, Binary(c, cur, [](int32_t, int32_t s) { return s; }))                         \
  X(ADV_OP_ADD, Binary(c, cur, [](int32_t d, int32_t s) { return S(U(d) + U(s)); }))          \
  X(ADV_OP_SUB, Binary(c, cur, [](int32_t d, int32_t s) { return S(U(d) - U(s)); }))          \
  X(ADV_OP_MUL, Binary(c, cur, [](int32_t d, int32_t s) { return S(U(d) * U(s)); }))          \
  X(ADV_OP_DIV, Binary(c, cur, Div))                                                          \
  X(ADV_OP_MOD, Binary(c, cur, Mod))                                                          \
  X(ADV_OP_AND, Binary(c, cur, [](int32_t d, int32_t s) { return d & s; }))                   \
  X(ADV_OP_OR, Binary(c, cur, [](int32_t d, int32_t s) { return d | s; }))                    \
  X(ADV_OP_XOR, Binary(c, cur, [](int32_t d, int32_t s) { return d ^ s; }))                   \
  X(ADV_OP_EQ, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d == s); }))          \
  X(ADV_OP_NE, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d != s); }))          \
  X(ADV_OP_LE, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d <= s); }))          \
  X(ADV_OP_GE, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d >= s); }))          \
  X(ADV_OP_LT, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d < s); }))           \
  X(ADV_OP_GT, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d > s); }))           \
  X(ADV_OP_LOR, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d || s); }))         \
  X(ADV_OP_LAND, Binary(c, cur, [](int32_t d, int32_t s) { return int32_t(d && s); }))        \
  X(ADV_OP_SHL, Binary(c, cur, [](int32_t d, int32_t s) { return S(U(d) << (s & 31)); }))     \
  X(ADV_OP_SAR, Binary(c, cur, [](int32_t d, int32_t s) { return d >> (s & 31); }))           \
  X(ADV_OP_JMP, Jmp(c, cur))                                                                  \
  X(ADV_OP_JZ, Jz(c, cur))                                                                    \
  X(ADV_OP_LNOT, Lnot(c, cur))                                                                \
  X(ADV_OP_NEG, Neg(c, cur))                                                                  \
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
