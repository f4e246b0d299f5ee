// Pieces of the run loop shared by the main run and the work-thread run.
#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>

#include "script/vm_state.h"

struct AdvContext;

// The in-run and async flags are plain fields of the zero-filled context that both threads
// touch: they are always accessed atomically through this view.
inline std::atomic_ref<int32_t> AdvShared(int32_t& field) { return std::atomic_ref<int32_t>(field); }

// POINT can fetch a whole word: inside the code and on a word boundary.
inline bool AdvCodeHasWordAt(const AdvVmState& vm, uint64_t point) {
  return point % 4 == 0 && point + 4 <= vm.codeSize;
}

// The script point can fetch a whole word.
inline bool AdvCodeContinues(const AdvVmState& vm) { return AdvCodeHasWordAt(vm, vm.scriptPoint) && vm.code; }

// Fetches the instruction word at the script point (script point += 4, current word := word).
inline uint32_t AdvFetchInstruction(AdvVmState& vm) {
  uint32_t word;
  std::memcpy(&word, vm.code + vm.scriptPoint, 4);
  vm.scriptPoint += 4;
  vm.currentWord = word;
  return word;
}

// The history skip has reached its target: a save point there, the jump back when one is set,
// the screen shown, and the load-after label.
void AdvHistorySkipEnd(AdvContext* context);
// Logs "[%d]内部エラー code = [0x%08X]" for a handler that returned 0.
void AdvLogInternalError(AdvContext* context);
// Runs WORD as a core operation; a word that is none is logged with UNKNOWN_LINE at levels 0
// and 10, a handler result of 0 with the internal-error line.
int AdvRunCoreInstruction(AdvContext* context, uint32_t word, const char* unknown_line);
