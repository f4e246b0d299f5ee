// The run loop: the decoded instructions dispatched by computed goto, each handler ending in its
// own copy of the jump to the next one. The script point lives in the entry pointer while the
// operations that touch only the script machine run; it reaches the context before every other
// operation, which are the only ones that look at it.
#include "script/run_loop.h"

#include <chrono>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/task.h"
#include "script/core_ops_pure.h"
#include "script/decoded_code.h"
#include "script/interpreter.h"
#include "script/vm_shared.h"

namespace {

using adv_ops::BinaryResult;
using adv_ops::S;
using adv_ops::U;

// Jumps and commands of a work-thread run between two offers of the render lock.
constexpr int kWorkOfferInterval = 256;

// Destination cells and source values by operand class (script/decoded_code.h).
#define ADV_DST_C(f) AdvDecodedCell(c, f)
#define ADV_DST_U(f) AdvUserCell(c, f)
#define ADV_DST_G(f) AdvOperandCell(c, f)
#define ADV_SRC_C(f) (*AdvDecodedCell(c, uint32_t(f)))
#define ADV_SRC_I(f) S(uint32_t(f))
#define ADV_SRC_U(f) (*AdvUserCell(c, uint32_t(f)))
#define ADV_SRC_G(f) AdvOperandValue(c, uint32_t(f))

bool AtPinnedPoint(const AdvVmState& vm, uint32_t point) {
  return vm.depth > 0 && vm.depth <= ADV_SCRIPT_POINT_STACK_SIZE && point == vm.scriptPointStack[vm.depth - 1];
}

bool AtHistoryTarget(const AdvContext* context, uint32_t point) {
  return context->historySkip && point - context->historySkipTarget < 12;
}

// What the main run does after an operation other than the script machine's own.
enum class After { kGoOn, kStop, kReturn };

After AfterInstruction(AdvContext* context) {
  AdvVmState& vm = context->vm;
  if (vm.stop) return After::kStop;
  if (AdvFastSkipIs(context)) {
    if (vm_step_hook.load(std::memory_order_relaxed)) {
      static const AdvSjisText kLine(u8"★エラー スキップ中に非同期関数が動作しています!!!");
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kLine.c_str());
      return After::kReturn;
    }
    return After::kGoOn;
  }
  if (vm.yield) return After::kStop;
  if (vm_step_hook.load(std::memory_order_relaxed)) return After::kReturn;
  return After::kGoOn;
}

// The main run's question every few thousand jumps and commands: has the platform been asked to
// end the run (the window closed, a signal, --frames reached)? A run that has gone on for a
// second of wall time says so once, so that an author sees why the game does not move.
class EndCheck {
 public:
  bool RunIsToEnd(uint32_t point) {
    if (KuvEndRequested()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (!started_) {
      start_ = now;
      started_ = true;
    } else if (!told_ && now - start_ >= std::chrono::seconds(1)) {
      told_ = true;
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "[%d]script runs without yielding", static_cast<int>(point));
    }
    return false;
  }

 private:
  std::chrono::steady_clock::time_point start_;
  bool started_ = false;
  bool told_ = false;
};

// The script point names a whole word of the code.
inline bool Fetchable(uint32_t point, uint32_t size) { return point % 4 == 0 && size >= 4 && point <= size - 4; }

// Tail merging would fold the copies of the dispatch back into one jump; GCC is told not to
// (clang has no such attribute).
#if defined(__GNUC__) && !defined(__clang__)
#define ADV_KEEP_DISPATCH_COPIES __attribute__((optimize("no-crossjumping", "no-gcse")))
#else
#define ADV_KEEP_DISPATCH_COPIES
#endif

template <bool kWork>
ADV_KEEP_DISPATCH_COPIES int Run(AdvContext* const c, const AdvDecodedCode& code) {
  AdvVmState& vm = c->vm;
  const AdvDecodedOp* const base = code.ops.data();
  const uint8_t* const words = code.code;
  static const AdvSjisText kUnknownMain(u8"[%d]内部コマンドエラー1 code = [0x%08X]");
  static const AdvSjisText kUnknownWork(u8"[%d]内部コマンドエラー2 code = [0x%08X]");
  const char* const unknown = kWork ? kUnknownWork.c_str() : kUnknownMain.c_str();
#define X_KIND(name) &&k_##name,
  static const void* const kFast[ADV_DK_COUNT] = {ADV_DECODED_KINDS(X_KIND)};
#undef X_KIND
  // While points are pinned or a history skip runs, every instruction is looked at first.
#define X_KIND(name) &&check,
  static const void* const kChecked[ADV_DK_COUNT] = {ADV_DECODED_KINDS(X_KIND)};
#undef X_KIND
  const void* const* table = kFast;
  const AdvDecodedOp* e = base;
  uint32_t pc = vm.scriptPoint;
  int budget = kWork ? kWorkOfferInterval : kAdvEndCheckInterval;
  EndCheck end_check;

#define ADV_DISPATCH() goto* table[e->kind]
#define ADV_NEXT(words_) \
  do {                   \
    e += (words_);       \
    ADV_DISPATCH();      \
  } while (0)
#define ADV_JUMP(target)                                      \
  do {                                                        \
    e = base + (target);                                      \
    if (__builtin_expect(--budget == 0, 0)) goto budget_out;  \
    ADV_DISPATCH();                                           \
  } while (0)
#define ADV_POINT() (static_cast<uint32_t>(e - base) * 4)

  goto resume;

// ---- the operations of the script machine ------------------------------------------------------

#define ADV_BINARY_HANDLER(OP, DST, SRC)                   \
  k_##OP##_##DST##SRC : {                                  \
    int32_t* d = ADV_DST_##DST(e->a);                      \
    const int32_t s = ADV_SRC_##SRC(e->b);                 \
    *d = BinaryResult(ADV_OP_##OP, *d, s);                 \
    ADV_NEXT(3);                                           \
  }
#define ADV_BINARY_HANDLERS(OP, number) ADV_DECODED_PAIRS(ADV_BINARY_HANDLER, OP)
  ADV_DECODED_BINARY(ADV_BINARY_HANDLERS)
#undef ADV_BINARY_HANDLERS
#undef ADV_BINARY_HANDLER

k_NOP:
  ADV_NEXT(1);

k_JMP:
  ADV_JUMP(e->a);

#define ADV_JZ_HANDLER(OP, SRC)                            \
  k_JZ_##SRC : if (ADV_SRC_##SRC(e->b) == 0) ADV_JUMP(e->a); \
  ADV_NEXT(3);
  ADV_DECODED_SOURCES(ADV_JZ_HANDLER, JZ)
#undef ADV_JZ_HANDLER

#define ADV_PUSH_HANDLER(OP, SRC)         \
  k_PUSH_##SRC : {                        \
    AdvPushValue(c, ADV_SRC_##SRC(e->a)); \
    ADV_NEXT(2);                          \
  }
  ADV_DECODED_SOURCES(ADV_PUSH_HANDLER, PUSH)
#undef ADV_PUSH_HANDLER

#define ADV_POP_HANDLER(OP, DST)        \
  k_POP_##DST : {                       \
    AdvPopInto(c, ADV_DST_##DST(e->a)); \
    ADV_NEXT(2);                        \
  }
  ADV_DECODED_DESTINATIONS(ADV_POP_HANDLER, POP)
#undef ADV_POP_HANDLER

k_LNOT : {
  int32_t* r = AdvDecodedCell(c, e->a);
  *r = *r == 0 ? 1 : 0;
  ADV_NEXT(2);
}

k_NEG : {
  int32_t* r = AdvDecodedCell(c, e->a);
  *r = S(0u - U(*r));
  ADV_NEXT(2);
}

// ---- everything else: the context sees the script point ----------------------------------------

k_CALL : {
  pc = ADV_POINT();
  uint32_t result_register;
  std::memcpy(&result_register, words + pc + 8, 4);
  if (!kWork) {
    c->instructionPoint = pc;
    vm.yield = 0;
  }
  vm.scriptPoint = pc + 12;
  vm.currentWord = e->a;
  c->resultRegister = result_register;
  const auto* slot = reinterpret_cast<const AdvCommandHandler*>(e->b);
  const AdvCommandHandler handler = slot ? *slot : nullptr;
  if ((handler ? handler(c) : 0) == 0) AdvLogInternalError(c);
  goto after_other;
}

k_OTHER : {
  pc = ADV_POINT();
  uint32_t word;
  std::memcpy(&word, words + pc, 4);
  if (!kWork) {
    c->instructionPoint = pc;
    vm.yield = 0;
  }
  vm.scriptPoint = pc + 4;
  vm.currentWord = word;
  AdvRunCoreInstruction(c, word, unknown);
  goto after_other;
}

k_STOP:
  pc = ADV_POINT();
  goto stop;

after_other:
  pc = vm.scriptPoint;
  if (kWork) {
    if (!AdvShared(vm.async).load()) goto work_end;
    budget = kWorkOfferInterval;
    goto work_offer;
  }
  switch (AfterInstruction(c)) {
    case After::kGoOn:
      break;
    case After::kStop:
      goto stop;
    case After::kReturn:
      AdvShared(vm.inRun).store(0);
      return 1;
  }
  if (--budget == 0) {
    budget = kAdvEndCheckInterval;
    if (end_check.RunIsToEnd(pc)) goto stop;
  }
  goto resume;

check:
  pc = ADV_POINT();
  goto resume;

// ---- where the run goes on, stops or offers the lock ---------------------------------------------

resume:
  // PC is the script point of the next instruction.
  if (!Fetchable(pc, code.size)) goto stop;
  if (!kWork) {
    if (vm_step_hook.load(std::memory_order_relaxed)) goto stop;
    if (vm.depth > 0 && AtPinnedPoint(vm, pc)) goto stop;
    if (c->historySkip && AtHistoryTarget(c, pc)) {
      vm.scriptPoint = pc;
      c->instructionPoint = pc;
      AdvHistorySkipEnd(c);
      pc = vm.scriptPoint;
      goto stop;
    }
    table = vm.depth == 0 && !c->historySkip ? kFast : kChecked;
  }
  e = base + pc / 4;
  goto* kFast[e->kind];

budget_out:
  // A jump to E used up the budget.
  pc = ADV_POINT();
  if (kWork) {
    budget = kWorkOfferInterval;
    goto work_offer;
  }
  budget = kAdvEndCheckInterval;
  if (end_check.RunIsToEnd(pc)) goto stop;
  ADV_DISPATCH();

work_offer:
  // The frame thread may take the render lock here; what it changed of the script point counts.
  vm.scriptPoint = pc;
  if (KuvRenderLockYield()) {
    if (!AdvShared(vm.async).load()) goto work_end;
    pc = vm.scriptPoint;
  }
  goto resume;

stop:
  vm.scriptPoint = pc;
  if (kWork) {
    // Like the main run, the work-thread run ends where the code ends.
    AdvShared(vm.async).store(0);
    goto work_end;
  }
  AdvShared(vm.inRun).store(0);
  return AdvShared(vm.async).load() ? 0 : 1;

work_end:
  return 0;

#undef ADV_DISPATCH
#undef ADV_NEXT
#undef ADV_JUMP
#undef ADV_POINT
}

}  // namespace

int AdvRunMain(AdvContext* context, const AdvDecodedCode& code) { return Run<false>(context, code); }

void AdvRunWork(AdvContext* context, const AdvDecodedCode& code) { Run<true>(context, code); }
