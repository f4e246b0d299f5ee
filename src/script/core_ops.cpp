// The core operations. Values are 32-bit signed; arithmetic wraps modulo 2^32 (done on unsigned
// values, so that no overflow is undefined).
#include "script/core_ops.h"

#include "script/core_ops_pure.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "core/context.h"
#include "graphics/display_request.h"
#include "platform/log.h"
#include "platform/task.h"
#include "script/call_records.h"
#include "script/dispatch.h"
#include "script/operands.h"
#include "script/script_load.h"
#include "script/value_stack.h"

static_assert(std::endian::native == std::endian::little, "code words are read in place");

namespace {

inline int32_t* OutOfRange(AdvContext* c) {
  c->outOfRange = 0;
  return &c->outOfRange;
}

// The next raw word of the code (0 past its end); the script point moves on by 4.
inline uint32_t FetchWord(AdvContext* c) {
  AdvVmState& vm = c->vm;
  uint32_t word = 0;
  if (uint64_t(vm.scriptPoint) + 4 <= vm.codeSize) std::memcpy(&word, vm.code + vm.scriptPoint, 4);
  vm.scriptPoint += 4;
  return word;
}

inline int32_t* Register(AdvContext* c, uint32_t n) {
  return n < ADV_REGISTER_COUNT ? &c->registers[n] : nullptr;
}

inline int32_t* Element(AdvContext* c, int32_t* table, uint32_t size, int64_t index) {
  return index >= 0 && index < int64_t(size) ? &table[index] : OutOfRange(c);
}

// Mem.dat word INDEX counted from the start of the file, or null outside it.
inline int32_t* MemWord(AdvContext* c, int64_t index) {
  if (!c->tables.memTable || index < 0 || (index + 1) * 4 > int64_t(c->tables.memTableSize)) return nullptr;
  return reinterpret_cast<int32_t*>(c->tables.memTable) + index;
}

}  // namespace

int32_t* AdvIndexedOperand(AdvContext* c, uint32_t w) {
  uint32_t kind = w >> 28;
  uint32_t n = w & 0xFFFF;
  uint32_t h = (w >> 16) & 0x0FFF;
  switch (kind) {
    case 1:
    case 2:
    case 5:
    case 6:
    case 7: {
      const int32_t* v = Register(c, n);
      if (!v) return OutOfRange(c);
      int64_t index = *v;
      if (kind == 1) return Element(c, c->userMemory, ADV_USER_MEMORY_SIZE, index);
      if (kind == 2) return Element(c, c->systemMemory, ADV_SYSTEM_MEMORY_SIZE, index);
      if (kind == 5) {
        int64_t k = h == 0 ? 0 : int64_t(h) + c->ebp;
        return Element(c, c->tempMemory, ADV_TEMP_MEMORY_SIZE, index + k);
      }
      int64_t b = h;
      if (kind == 7) {
        const int32_t* base = MemWord(c, 4 + int64_t(h));
        if (!base) return OutOfRange(c);
        b = (uint32_t(*base) >> 16) & 0x0FFF;
      }
      int32_t* word = MemWord(c, 4 + index + b);
      return word ? word : OutOfRange(c);
    }
    case 3:
      return n < ADV_VALUE_STACK_SIZE ? &c->valueStack[n] : OutOfRange(c);
    case 4: {
      int32_t* r = Register(c, n);
      return r ? r : OutOfRange(c);
    }
    case 8:
      return Element(c, c->localFrame, ADV_LOCAL_FRAME_SIZE, int64_t(c->esp) - n);
    case 9:
      return &c->ebp;
    default:  // 0 and 0xA..0xF: the word itself
      c->immediate = static_cast<int32_t>(w);
      return &c->immediate;
  }
}

namespace {

using adv_ops::S;
using adv_ops::U;

inline int32_t* NextOperand(AdvContext* c) { return AdvGetOperand(c); }

// A table handler of the operations the run loop runs in place.
template <uint32_t Op>
int PureOp(AdvContext* c) {
  AdvCodeCursor cur = AdvCursorOf(c);
  AdvRunPureOp(c, cur, Op);
  c->vm.scriptPoint = cur.pc;
  return 1;
}

bool LabelValid(const AdvContext* c, uint32_t n) {
  return n == 0 || (c->tables.pointList && n <= c->tables.pointListSize / 4);
}

void JumpToLabel(AdvContext* c, uint32_t n) {
  AdvCodeCursor cur = AdvCursorOf(c);
  adv_ops::JumpToLabel(c, cur, n);
  c->vm.scriptPoint = cur.pc;
}

// A call past the limit of call records is refused: the script goes on after the gosub.
int OpGosub(AdvContext* c) {
  uint32_t label = U(*NextOperand(c));
  if (!LabelValid(c, label) || !AdvCallRecordRoom(c)) return 1;
  uint32_t back = c->vm.scriptPoint;
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, back, ADV_RETURN_CONTINUE);
  JumpToLabel(c, label);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", "");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "gosub %d [%d] stack(%d)", S(back), S(c->vm.scriptPoint),
                 c->stackDepth);
  return 1;
}

// Ends the program; the run stops here even during fast skip.
int OpEnd(AdvContext* c) {
  KuvEnd();
  c->vm.yield = 1;
  c->vm.stop = 1;
  return 1;
}

int OpCall(AdvContext* c) {
  uint32_t code = FetchWord(c);
  c->resultRegister = FetchWord(c);
  c->vm.currentWord = code;
  AdvCommandHandler handler = AdvCommandFind(code);
  return handler ? handler(c) : 0;
}

int OpRet(AdvContext* c) { return AdvReturn(c); }

int OpReset(AdvContext* c) {
  AdvRunDisplayRequests(c);
  AdvScriptReset(c);
  return 1;
}

int OpPop(AdvContext* c) {
  AdvPopInto(c, NextOperand(c));
  return 1;
}

int OpPush(AdvContext* c) {
  AdvPushValue(c, *NextOperand(c));
  return 1;
}

// K times: LocalFrame[esp] := popped value, esp += 1; then esp is pushed. Once the value stack
// is empty every further pop gives 0, so a long run of them is done in one step.
int OpEnter(AdvContext* c) {
  int32_t k = *NextOperand(c);
  int32_t i = 0;
  for (; i < k && c->stackDepth > 0; ++i) {
    int32_t value = AdvStackPop(c);
    if (c->esp >= 0 && c->esp < ADV_LOCAL_FRAME_SIZE) c->localFrame[c->esp] = value;
    c->esp = S(U(c->esp) + 1);
  }
  if (i < k) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not stack");
    uint32_t rest = U(k - i);
    // Only the slots inside the frame are cleared: from a negative esp the walk starts at 0.
    const int64_t end = std::min<int64_t>(int64_t(c->esp) + rest, ADV_LOCAL_FRAME_SIZE);
    for (int64_t slot = std::max<int64_t>(c->esp, 0); slot < end; ++slot) c->localFrame[slot] = 0;
    c->esp = S(U(c->esp) + rest);
  }
  AdvStackPush(c, c->esp);
  return 1;
}

int OpLeave(AdvContext* c) {
  int32_t k = *NextOperand(c);
  c->esp = S(U(c->esp) - U(k));
  if (c->stackDepth > 0) {
    c->stackDepth -= 1;
  } else {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not stack");
  }
  return 1;
}

}  // namespace

int32_t* AdvGetOperand(AdvContext* context) {
  AdvCodeCursor cur = AdvCursorOf(context);
  int32_t* cell = AdvOperandCell(context, cur.Next());
  context->vm.scriptPoint = cur.pc;
  return cell;
}

const AdvCoreOp AdvCoreOpTable[ADV_CORE_OP_SLOTS] = {
    nullptr,
    PureOp<ADV_OP_MOV>, PureOp<ADV_OP_ADD>, PureOp<ADV_OP_SUB>, PureOp<ADV_OP_MUL>,
    PureOp<ADV_OP_DIV>, PureOp<ADV_OP_AND>, PureOp<ADV_OP_OR>, PureOp<ADV_OP_XOR>,
    PureOp<ADV_OP_JMP>, PureOp<ADV_OP_JZ>, OpGosub,
    PureOp<ADV_OP_EQ>, PureOp<ADV_OP_NE>, PureOp<ADV_OP_LE>, PureOp<ADV_OP_GE>,
    PureOp<ADV_OP_LT>, PureOp<ADV_OP_GT>, PureOp<ADV_OP_LOR>, PureOp<ADV_OP_LAND>,
    PureOp<ADV_OP_LNOT>, OpEnd, PureOp<ADV_OP_NOP>, OpCall,
    OpRet, OpReset, PureOp<ADV_OP_MOD>, PureOp<ADV_OP_SHL>,
    PureOp<ADV_OP_SAR>, PureOp<ADV_OP_NEG>, OpPop, OpPush,
    OpEnter, OpLeave,
};
