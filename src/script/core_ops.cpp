// The core operations. Values are 32-bit signed; arithmetic wraps modulo 2^32 (done on unsigned
// values, so that no overflow is undefined).
#include "script/core_ops.h"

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

int32_t* OutOfRange(AdvContext* c) {
  c->outOfRange = 0;
  return &c->outOfRange;
}

// The next raw word of the code (0 past its end); the script point moves on by 4.
uint32_t FetchWord(AdvContext* c) {
  AdvVmState& vm = c->vm;
  uint32_t word = 0;
  if (uint64_t(vm.scriptPoint) + 4 <= vm.codeSize) std::memcpy(&word, vm.code + vm.scriptPoint, 4);
  vm.scriptPoint += 4;
  return word;
}

int32_t* Register(AdvContext* c, uint32_t n) {
  return n < ADV_REGISTER_COUNT ? &c->registers[n] : nullptr;
}

int32_t* Element(AdvContext* c, int32_t* table, uint32_t size, int64_t index) {
  return index >= 0 && index < int64_t(size) ? &table[index] : OutOfRange(c);
}

// Mem.dat word INDEX counted from the start of the file, or null outside it.
int32_t* MemWord(AdvContext* c, int64_t index) {
  if (!c->tables.memTable || index < 0 || (index + 1) * 4 > int64_t(c->tables.memTableSize)) return nullptr;
  return reinterpret_cast<int32_t*>(c->tables.memTable) + index;
}

int32_t* Operand(AdvContext* c, uint32_t w) {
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

uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }
int32_t S(uint32_t v) { return static_cast<int32_t>(v); }

// Decodes destination then source and applies F(dst, src) -> new dst.
template <typename F>
int Binary(AdvContext* c, F f) {
  int32_t* dst = AdvGetOperand(c);
  int32_t* src = AdvGetOperand(c);
  *dst = f(*dst, *src);
  return 1;
}

// Jumps to label N when it is in Point.dat; a label outside it has no effect.
void JumpToLabel(AdvContext* c, uint32_t n) {
  if (!AdvPointValid(&c->tables, n)) return;
  c->vm.scriptPoint = c->vm.labelBase + AdvPointOffset(&c->tables, n);
}

int OpMov(AdvContext* c) { return Binary(c, [](int32_t, int32_t s) { return s; }); }
int OpAdd(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return S(U(d) + U(s)); }); }
int OpSub(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return S(U(d) - U(s)); }); }
int OpMul(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return S(U(d) * U(s)); }); }

// Truncated division; by 0 the destination stays. INT_MIN / -1 wraps to INT_MIN.
int OpDiv(AdvContext* c) {
  return Binary(c, [](int32_t d, int32_t s) {
    if (s == 0) return d;
    if (d == INT_MIN && s == -1) return INT_MIN;
    return d / s;
  });
}

// Remainder of the truncated division (sign of the dividend); by 0 the destination stays.
// INT_MIN % -1 is 0.
int OpMod(AdvContext* c) {
  return Binary(c, [](int32_t d, int32_t s) {
    if (s == 0) return d;
    if (s == -1) return 0;
    return d % s;
  });
}

int OpAnd(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return d & s; }); }
int OpOr(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return d | s; }); }
int OpXor(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return d ^ s; }); }
int OpEq(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d == s); }); }
int OpNe(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d != s); }); }
int OpLe(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d <= s); }); }
int OpGe(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d >= s); }); }
int OpLt(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d < s); }); }
int OpGt(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d > s); }); }
int OpLor(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d || s); }); }
int OpLand(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return int32_t(d && s); }); }
int OpShl(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return S(U(d) << (s & 31)); }); }
int OpSar(AdvContext* c) { return Binary(c, [](int32_t d, int32_t s) { return d >> (s & 31); }); }

int OpJmp(AdvContext* c) {
  uint32_t label = U(*AdvGetOperand(c));
  JumpToLabel(c, label);
  return 1;
}

int OpJz(AdvContext* c) {
  uint32_t label = FetchWord(c);
  int32_t condition = *AdvGetOperand(c);
  if (condition == 0) JumpToLabel(c, label);
  return 1;
}

int OpGosub(AdvContext* c) {
  uint32_t label = U(*AdvGetOperand(c));
  if (!AdvPointValid(&c->tables, label)) return 1;
  uint32_t back = c->vm.scriptPoint;
  AdvDataEntryPush(c, ADV_TAG_DATA_ENTRY, back, ADV_RETURN_CONTINUE);
  JumpToLabel(c, label);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s", "");
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "gosub %d [%d] stack(%d)", S(back), S(c->vm.scriptPoint),
                 c->stackDepth);
  return 1;
}

int OpLnot(AdvContext* c) {
  int32_t* r = Register(c, FetchWord(c) & 0xFFFF);
  if (r) *r = *r == 0 ? 1 : 0;
  return 1;
}

int OpNeg(AdvContext* c) {
  int32_t* r = Register(c, FetchWord(c) & 0xFFFF);
  if (r) *r = S(0u - U(*r));
  return 1;
}

// Ends the program; the run stops here even during fast skip.
int OpEnd(AdvContext* c) {
  KuvEnd();
  c->vm.yield = 1;
  c->vm.stop = 1;
  return 1;
}

int OpNop(AdvContext*) { return 1; }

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
  int32_t* dst = AdvGetOperand(c);
  *dst = AdvStackPop(c);
  return 1;
}

int OpPush(AdvContext* c) {
  AdvStackPush(c, *AdvGetOperand(c));
  return 1;
}

// K times: LocalFrame[esp] := popped value, esp += 1; then esp is pushed. Once the value stack
// is empty every further pop gives 0, so a long run of them is done in one step.
int OpEnter(AdvContext* c) {
  int32_t k = *AdvGetOperand(c);
  int32_t i = 0;
  for (; i < k && c->stackDepth > 0; ++i) {
    int32_t value = AdvStackPop(c);
    if (c->esp >= 0 && c->esp < ADV_LOCAL_FRAME_SIZE) c->localFrame[c->esp] = value;
    c->esp = S(U(c->esp) + 1);
  }
  if (i < k) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not stack");
    uint32_t rest = U(k - i);
    for (int64_t slot = c->esp; slot < int64_t(c->esp) + rest && slot < ADV_LOCAL_FRAME_SIZE; ++slot)
      if (slot >= 0) c->localFrame[slot] = 0;
    c->esp = S(U(c->esp) + rest);
  }
  AdvStackPush(c, c->esp);
  return 1;
}

int OpLeave(AdvContext* c) {
  int32_t k = *AdvGetOperand(c);
  c->esp = S(U(c->esp) - U(k));
  if (c->stackDepth > 0) {
    c->stackDepth -= 1;
  } else {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not stack");
  }
  return 1;
}

}  // namespace

int32_t* AdvGetOperand(AdvContext* context) { return Operand(context, FetchWord(context)); }

const AdvCoreOp AdvCoreOpTable[ADV_CORE_OP_SLOTS] = {
    nullptr, OpMov, OpAdd,  OpSub,   OpMul,  OpDiv, OpAnd,  OpOr,  OpXor,   OpJmp,  OpJz,    OpGosub,
    OpEq,    OpNe,  OpLe,   OpGe,    OpLt,   OpGt,  OpLor,  OpLand, OpLnot, OpEnd,  OpNop,   OpCall,
    OpRet,   OpReset, OpMod, OpShl,  OpSar,  OpNeg, OpPop,  OpPush, OpEnter, OpLeave,
};
