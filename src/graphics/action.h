// The action (tween) engine: sixteen sets of sixty lines; the entries of a line run one after
// the other, the lines of a set side by side. Every frame AdvActionUpdate advances the running
// sets; a running entry writes its progress into its image's per-frame deltas, a finished entry
// adds its whole change to the image's action block, and the end of a set folds the action
// blocks into the images' base values (AdvImageCommit).
#pragma once
#include <cstdint>

#include "util/bytes.h"

struct AdvContext;
struct AdvActionInstance;

enum {
  ADV_ACTION_SETS = 16,
  ADV_ACTION_LINES = 60,
  ADV_ACTION_ENTRIES = 120,
  ADV_ACTION_PARAMS = 15,
  ADV_ACTION_KINDS = 28,
  ADV_ACTION_ENTRY_BYTES = 72,
  ADV_ACTION_LINE_BYTES = 8 + ADV_ACTION_ENTRIES * ADV_ACTION_ENTRY_BYTES,  // 8648
};

enum AdvActionMode : uint32_t {
  ADV_ACTION_IDLE = 0,
  ADV_ACTION_RUN = 1,
  ADV_ACTION_SYNC_RUN = 2,
  ADV_ACTION_LOOP_RUN = 3,
};

// One entry: 18 words in save order.
struct AdvActionEntry {
  int32_t target;                  // image pool index (-1: none), or the raw first argument
  int32_t p[ADV_ACTION_PARAMS];    // p1..p15 are p[0]..p[14]
  int32_t kind;                    // 0..27
  int32_t duration;                // ms; 0 takes no time
};

struct AdvActionLineState {
  uint32_t started;   // 1 while the current entry is started
  int32_t endTime;    // ms after the set's start at which the current entry ends
  int32_t entry;      // the current entry; equal to the count when the line is done
};

struct AdvActionLine {
  int32_t count;                  // 0..120
  AdvActionInstance* instance;    // the current entry's record, the marker, or null
  AdvActionEntry entries[ADV_ACTION_ENTRIES];
};

struct AdvActionSet {
  uint32_t active;
  uint32_t cycleDone;   // an endless loop completed a cycle (until the next step)
  int32_t topLine;      // highest line with entries when started; only saved
  uint32_t startTime;   // start of the set or of its current cycle
  int32_t runTime;      // modes 1, 2: ms (unsigned compare); mode 3: cycles left, -1 endless
  uint32_t mode;        // AdvActionMode
  AdvActionLineState states[ADV_ACTION_LINES];
  AdvActionLine lines[ADV_ACTION_LINES];
};

struct AdvActionSystem {
  int32_t lActiveSet;                        // 0..15: the set the entry commands fill
  uint32_t clearReserve[ADV_ACTION_SETS];
  uint32_t stop[ADV_ACTION_SETS];
  AdvActionSet sets[ADV_ACTION_SETS];
  int32_t heldIndex;                         // the slot action_push took the held set from
  AdvActionSet* held;                        // heap copy (KuvMemoryAlloc), or null
};

// Marks a set running: top line, start time (mode and run time are set by the caller first).
void AdvActionSetStart(AdvActionSet* set);
// Frame step 10: advances every running set.
void AdvActionUpdate(AdvContext* context);
// Ends SET: running entries finish (at their value now when the slot's stop flag is 1), the
// entries that never started apply at once (not with the stop flag), the action blocks are
// committed, a sync run's script point is popped, and the set is cleared.
void AdvActionUninit(AdvContext* context, AdvActionSet* set);
// The set of a script set argument: -1 the active set, 0..15 that slot, else null.
AdvActionSet* AdvActionSetFromArg(AdvContext* context, int32_t arg);
// Zeroes SET (and the slot's stop flag when it is one of the sixteen).
void AdvActionSetClear(AdvContext* context, AdvActionSet* set);
// Ends and clears every set whose clear-reserve flag is set.
void AdvActionClearReserve(AdvContext* context);
// The button click path: ends and clears the active set, then AdvActionClearReserve.
void AdvActionClearActive(AdvContext* context);
// 1 while any running set is in sync-run mode.
int AdvActionSyncRunning(AdvContext* context);
// Task end and reset: drops the held copy, ends all sixteen sets, zeroes the system.
void AdvActionRelease(AdvContext* context);
// The reset's name for AdvActionRelease.
void AdvActionEndAll(AdvContext* context);
// One-level push and pop of the active set. Push returns 0 when the copy cannot be made.
int AdvActionPush(AdvContext* context);
void AdvActionPop(AdvContext* context);
// The action piece of a snapshot: appended with AdvSaveBufferAppend; the load reads the same
// layout, refusing (false, nothing applied) a piece that is cut short or names a line past 59
// or an entry count past 120.
void AdvActionSave(AdvContext* context);
bool AdvActionLoad(AdvContext* context, adv::ByteReader& in);
