// The compiled code decoded once for the run loop: for every word offset of Script.src, the
// instruction that starts there, with its handler chosen and its operands resolved to cells of
// the context or to immediates where that is fixed. The code words stay the truth: script points,
// save files and jumps name word offsets, a jump into any word finds the instruction decoded from
// there, and whatever the decoded form does not cover runs through the core operations' table
// handlers on the words themselves. Nothing rewrites the code while a script runs.
#pragma once
#include <cstdint>
#include <vector>

#include "script/command.h"

struct AdvContext;

// The two-operand operations the decoded form runs itself.
#define ADV_DECODED_BINARY(X) \
  X(MOV, ADV_OP_MOV)          \
  X(ADD, ADV_OP_ADD)          \
  X(SUB, ADV_OP_SUB)          \
  X(MUL, ADV_OP_MUL)          \
  X(DIV, ADV_OP_DIV)          \
  X(MOD, ADV_OP_MOD)          \
  X(AND, ADV_OP_AND)          \
  X(OR, ADV_OP_OR)            \
  X(XOR, ADV_OP_XOR)          \
  X(EQ, ADV_OP_EQ)            \
  X(NE, ADV_OP_NE)            \
  X(LE, ADV_OP_LE)            \
  X(GE, ADV_OP_GE)            \
  X(LT, ADV_OP_LT)            \
  X(GT, ADV_OP_GT)            \
  X(LOR, ADV_OP_LOR)          \
  X(LAND, ADV_OP_LAND)        \
  X(SHL, ADV_OP_SHL)          \
  X(SAR, ADV_OP_SAR)

// How an operand is reached: C a fixed cell (a register, a value-stack slot, ebp), I an
// immediate, U UserMemory indexed by a register, G any other kind (decoded when it runs, as the
// table handlers do). A destination is never I: a result written to an immediate goes to the
// scratch word, which G does.
#define ADV_DECODED_PAIRS(X, OP) \
  X(OP, C, C) X(OP, C, I) X(OP, C, U) X(OP, C, G) X(OP, U, C) X(OP, U, I) X(OP, U, U) X(OP, U, G) \
  X(OP, G, C) X(OP, G, U) X(OP, G, G)
#define ADV_DECODED_SOURCES(X, OP) X(OP, C) X(OP, I) X(OP, U) X(OP, G)
#define ADV_DECODED_DESTINATIONS(X, OP) X(OP, C) X(OP, U) X(OP, G)

// Every kind of decoded instruction, in the order of the run loop's handler table.
#define ADV_DECODED_PAIR_KIND(OP, DST, SRC) X_KIND(OP##_##DST##SRC)
#define ADV_DECODED_ONE_KIND(OP, A) X_KIND(OP##_##A)
#define ADV_DECODED_BINARY_KINDS(OP, number) ADV_DECODED_PAIRS(ADV_DECODED_PAIR_KIND, OP)
#define ADV_DECODED_KINDS(X_KIND)                          \
  X_KIND(STOP)   /* no whole word here: the run stops */    \
  X_KIND(OTHER)  /* the table handler on the code words */  \
  X_KIND(CALL)                                              \
  X_KIND(NOP)                                               \
  X_KIND(JMP)                                               \
  ADV_DECODED_SOURCES(ADV_DECODED_ONE_KIND, JZ)             \
  ADV_DECODED_SOURCES(ADV_DECODED_ONE_KIND, PUSH)           \
  ADV_DECODED_DESTINATIONS(ADV_DECODED_ONE_KIND, POP)       \
  X_KIND(LNOT)                                              \
  X_KIND(NEG)                                               \
  ADV_DECODED_BINARY(ADV_DECODED_BINARY_KINDS)

enum AdvDecodedKind : uint16_t {
#define X_KIND(name) ADV_DK_##name,
  ADV_DECODED_KINDS(X_KIND)
#undef X_KIND
  ADV_DK_COUNT
};

// One instruction. Operand fields by class: C the cell's byte offset in the context, I the
// value, U the index register's number, G the operand word. A jump's target is an entry index.
struct AdvDecodedOp {
  uint16_t kind;
  uint16_t spare;
  uint32_t a;  // destination, only operand, jump target, or the command code of op_call
  uint64_t b;  // source, jz's condition, or op_call's handler slot
};

struct AdvDecodedCode {
  // What the decoding was made from: it is made again when any of them changes.
  const uint8_t* code = nullptr;
  uint32_t size = 0;
  uint32_t labelBase = 0;
  const uint8_t* points = nullptr;
  uint32_t pointsSize = 0;
  const AdvContext* context = nullptr;
  // Entry i is the instruction at byte 4 x i; the entries past the last whole word are STOP.
  std::vector<AdvDecodedOp> ops;
};

// The decoded form of the context's code, made at the first call after the code was loaded or
// replaced; null when there is no code.
AdvDecodedCode* AdvDecodedCodeOf(AdvContext* context);
// Frees it (with the code, by AdvScriptRelease).
void AdvDecodedCodeFree(AdvContext* context);

// The cell at byte offset OFFSET of the context (operand class C).
inline int32_t* AdvDecodedCell(AdvContext* context, uint32_t offset) {
  return reinterpret_cast<int32_t*>(reinterpret_cast<char*>(context) + offset);
}
