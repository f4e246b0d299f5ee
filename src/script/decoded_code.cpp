#include "script/decoded_code.h"

#include <cstring>

#include "core/context.h"
#include "script/command_table.h"
#include "script/dispatch.h"

namespace {

uint32_t WordAt(const AdvDecodedCode& d, uint32_t index) {
  uint32_t word;
  std::memcpy(&word, d.code + 4 * uint64_t(index), 4);
  return word;
}

uint32_t CellOffset(const AdvContext* c, const int32_t* cell) {
  return static_cast<uint32_t>(reinterpret_cast<const char*>(cell) - reinterpret_cast<const char*>(c));
}

// An operand word's class and field (see AdvDecodedOp).
struct Operand {
  char kind;  // 'C', 'I', 'U' or 'G'
  uint32_t field;
};

Operand Classify(const AdvContext* c, uint32_t w) {
  const uint32_t kind = w >> 28;
  const uint32_t n = w & 0xFFFF;
  if (kind == 4 && n < ADV_REGISTER_COUNT) return {'C', CellOffset(c, &c->registers[n])};
  if (kind == 3 && n < ADV_VALUE_STACK_SIZE) return {'C', CellOffset(c, &c->valueStack[n])};
  if (kind == 9) return {'C', CellOffset(c, &c->ebp)};
  if (kind == 0 || kind >= 0xA) return {'I', w};
  if (kind == 1 && n < ADV_REGISTER_COUNT) return {'U', n};
  return {'G', w};
}

// A destination: an immediate is written to the scratch word, which the general class does.
Operand Destination(const AdvContext* c, uint32_t w) {
  Operand o = Classify(c, w);
  return o.kind == 'I' ? Operand{'G', w} : o;
}

int ClassIndex(char kind, const char* order) { return static_cast<int>(std::strchr(order, kind) - order); }

// The entry index a jump to label N lands on, or -1 when the table handler must run it: a label
// beyond Point.dat (no jump), or a point that is no word of the code or of the stops after it.
int64_t JumpTarget(const AdvDecodedCode& d, uint32_t n, size_t entries) {
  uint32_t offset = 0;
  if (n != 0) {
    if (!d.points || n > d.pointsSize / 4) return -1;
    std::memcpy(&offset, d.points + d.pointsSize - 4 * uint64_t(n), 4);
  }
  const uint32_t point = d.labelBase + offset;
  if (point % 4 != 0 || point / 4 >= entries) return -1;
  return point / 4;
}

AdvDecodedOp Other() { return AdvDecodedOp{ADV_DK_OTHER, 0, 0, 0}; }

// The first kind (destination C, source C) of a two-operand operation, or -1 for the others.
int BinaryKinds(uint32_t op) {
#define X_FIRST(OP, number) \
  if (op == number) return ADV_DK_##OP##_CC;
  ADV_DECODED_BINARY(X_FIRST)
#undef X_FIRST
  return -1;
}

// The kind for the operand classes, in the order of ADV_DECODED_PAIRS (a G destination with an
// I source is G, G: both go through the general decoding, which keeps the scratch word's order).
uint16_t BinaryKind(int first, const Operand& dst, const Operand& src) {
  static const int kPair[3][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {8, 10, 9, 10}};
  return static_cast<uint16_t>(first + kPair[ClassIndex(dst.kind, "CUG")][ClassIndex(src.kind, "CIUG")]);
}

AdvDecodedOp Decode(const AdvContext* c, const AdvDecodedCode& d, uint32_t i, size_t entries) {
  const uint32_t word = WordAt(d, i);
  const uint32_t op = word - ADV_CORE_GROUP_WORD;
  if (op < ADV_CORE_OP_FIRST || op > ADV_CORE_OP_LAST) return Other();
  // An instruction whose words run past the end of the code is left to the table handlers,
  // which read every word with a check.
  const uint32_t words = 1 + AdvCoreOpFind(op)->words;
  if (uint64_t(i + words) * 4 > d.size) return Other();
  const uint32_t w1 = words > 1 ? WordAt(d, i + 1) : 0;
  const uint32_t w2 = words > 2 ? WordAt(d, i + 2) : 0;
  switch (op) {
    case ADV_OP_NOP:
      return {ADV_DK_NOP, 0, 0, 0};
    case ADV_OP_CALL:
      return {ADV_DK_CALL, 0, w1, reinterpret_cast<uintptr_t>(AdvCommandSlot(w1))};
    case ADV_OP_JMP: {
      const Operand label = Classify(c, w1);
      const int64_t target = label.kind == 'I' ? JumpTarget(d, label.field, entries) : -1;
      if (target < 0) return Other();
      return {ADV_DK_JMP, 0, uint32_t(target), 0};
    }
    case ADV_OP_JZ: {
      const int64_t target = JumpTarget(d, w1, entries);
      if (target < 0) return Other();
      const Operand cond = Classify(c, w2);
      return {uint16_t(ADV_DK_JZ_C + ClassIndex(cond.kind, "CIUG")), 0, uint32_t(target), cond.field};
    }
    case ADV_OP_PUSH: {
      const Operand src = Classify(c, w1);
      return {uint16_t(ADV_DK_PUSH_C + ClassIndex(src.kind, "CIUG")), 0, src.field, 0};
    }
    case ADV_OP_POP: {
      const Operand dst = Destination(c, w1);
      return {uint16_t(ADV_DK_POP_C + ClassIndex(dst.kind, "CUG")), 0, dst.field, 0};
    }
    case ADV_OP_LNOT:
    case ADV_OP_NEG: {
      const uint32_t n = w1 & 0xFFFF;
      if (n >= ADV_REGISTER_COUNT) return Other();
      return {op == ADV_OP_LNOT ? ADV_DK_LNOT : ADV_DK_NEG, 0, CellOffset(c, &c->registers[n]), 0};
    }
    default:
      break;
  }
  const int first = BinaryKinds(op);
  if (first < 0) return Other();  // gosub, end, ret, reset, enter, leave
  const Operand dst = Destination(c, w1);
  const Operand src = Classify(c, w2);
  return {BinaryKind(first, dst, src), 0, dst.field, src.field};
}

bool Matches(const AdvDecodedCode* d, const AdvContext* c) {
  const AdvVmState& vm = c->vm;
  return d->code == vm.code && d->size == vm.codeSize && d->labelBase == vm.labelBase &&
         d->points == c->tables.pointList && d->pointsSize == c->tables.pointListSize && d->context == c;
}

}  // namespace

AdvDecodedCode* AdvDecodedCodeOf(AdvContext* context) {
  AdvVmState& vm = context->vm;
  if (!vm.code) return nullptr;
  if (vm.decoded && Matches(vm.decoded, context)) return vm.decoded;
  AdvGroupTableBuild();
  if (!vm.decoded) vm.decoded = new AdvDecodedCode;
  AdvDecodedCode& d = *vm.decoded;
  d.code = vm.code;
  d.size = vm.codeSize;
  d.labelBase = vm.labelBase;
  d.points = context->tables.pointList;
  d.pointsSize = context->tables.pointListSize;
  d.context = context;
  // One entry per word offset up to the end of the code, and one more: every point a run can
  // stop at has an entry.
  const size_t entries = size_t(d.size / 4) + 1;
  d.ops.assign(entries, AdvDecodedOp{ADV_DK_STOP, 0, 0, 0});
  for (uint32_t i = 0; uint64_t(i) * 4 + 4 <= d.size; ++i) d.ops[i] = Decode(context, d, i, entries);
  return &d;
}

void AdvDecodedCodeFree(AdvContext* context) {
  delete context->vm.decoded;
  context->vm.decoded = nullptr;
}
