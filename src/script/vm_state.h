// The interpreter's state inside the engine context, and its process-wide words.
#pragma once
#include <atomic>
#include <cstdint>

struct AdvContext;
struct AdvDecodedCode;

enum { ADV_SCRIPT_POINT_STACK_SIZE = 32 };

struct AdvVmState {
  uint8_t* code;           // the Script.src bytes
  uint32_t codeSize;       // bytes
  uint32_t scriptPoint;    // byte offset of the next word to fetch
  uint32_t labelBase;      // always 12: labels are relative to the start of the code
  uint32_t entry;          // the header's entry offset (restart point)
  uint32_t currentWord;    // last instruction word fetched; op_call puts its command code here
  uint32_t endLabel;       // Point.dat offset of the end label (0 = none)
  int32_t inRun;           // 1 while a run executes instructions (shared with the work thread)
  int32_t yield;           // set by a command to end the current run after it returns
  int32_t async;           // 1 while a work-thread run is active (shared with the work thread)
  uint32_t scriptPointStack[ADV_SCRIPT_POINT_STACK_SIZE];
  int32_t depth;           // entries of scriptPointStack in use (0..32)
  int32_t stop;            // op_end ran: the current run stops, fast skip or not
  int32_t loaded;          // 1 once AdvScriptLoad has succeeded: only then does a run start
  AdvDecodedCode* decoded; // the run loop's decoding of the code (script/decoded_code.h)
};

// The context the interpreter runs in (get_script_thread_id returns it).
enum {
  ADV_RUN_MAIN = 0,
  ADV_RUN_THREAD = 1,
  ADV_RUN_BUTTON = 2,
  ADV_RUN_SYSTEM_BUTTON = 3,
  ADV_RUN_WORK_THREAD = 4,
};
// Written by the work-thread run too, hence atomic.
extern std::atomic<int> vm_run_mode;

// A replacement script step (the deferred-voice path installs one), or none.
using AdvStepHook = void (*)(AdvContext* context);
extern std::atomic<AdvStepHook> vm_step_hook;

// The click latch switched by the message commands: while on and armed, a click stays in the
// skip word of the main script until the latch is cleared.
struct AdvClickLatchState {
  int32_t on;
  int32_t bits;
  int32_t armed;
};
extern AdvClickLatchState AdvClickLatch;
