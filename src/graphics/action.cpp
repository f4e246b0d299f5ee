/*
 * Plays timed effects kept in sets of parallel lines, where each line works through its entries
 * one after another. AdvActionSetStart stamps the start time, AdvActionUpdate advances the active
 * sets, and AdvActionUninit ends a set and clears it. AdvActionPush and AdvActionPop move one set
 * aside and back, and AdvActionSave and AdvActionLoad carry the sets through a snapshot. A line
 * owns the record in its instance pointer. Copying a set therefore hands its records over: the
 * source must then be zeroed or freed without releasing them.
 */
#include "graphics/action.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/action_kinds.h"
#include "graphics/image.h"
#include "os/message_box.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "save/save_buffer.h"
#include "script/interpreter.h"
#include "util/int32.h"

namespace {

int32_t SlotIndex(AdvContext* c, const AdvActionSet* set) {
  const AdvActionSet* first = c->actions.sets;
  if (set < first || set >= first + ADV_ACTION_SETS) return -1;
  return static_cast<int32_t>(set - first);
}

// Clears a set to what a zero-filled one reads as. Only the entries below a line's count are ever
// read (the entry commands fill the next one from zero, the snapshot writes and reads no more),
// so only those are cleared: the 16 sets are 8 MB, and a reset clears them all.
void Zero(AdvActionSet* set) {
  // Records are not released here. Call DropInstances first, unless they now belong to a copy of
  // the set.
  for (AdvActionLine& line : set->lines) {
    const int32_t used = std::clamp(line.count, 0, static_cast<int32_t>(ADV_ACTION_ENTRIES));
    std::memset(static_cast<void*>(line.entries), 0, sizeof(AdvActionEntry) * static_cast<size_t>(used));
    line.count = 0;
    line.instance = nullptr;
  }
  std::memset(static_cast<void*>(set->states), 0, sizeof set->states);
  set->active = set->cycleDone = set->mode = set->startTime = 0;
  set->topLine = set->runTime = 0;
}

// Releases the records a set holds without applying them (a set that is being replaced).
void DropInstances(AdvActionSet* set) {
  for (AdvActionLine& line : set->lines) {
    AdvActionInstanceFree(line.instance);
    line.instance = nullptr;
  }
}

// The current entry of LINE is done: its record finishes (STOP as given) or is released.
void FinishInstance(AdvActionLine& line, const AdvActionKindRow* row, int stop) {
  AdvActionInstance* inst = line.instance;
  // The line lets go of the record before finish or free runs, so it cannot be released again
  // through the line. finish takes over the record, as nothing here frees it afterwards.
  line.instance = nullptr;
  if (!inst) return;
  if (inst != AdvActionMarker() && row && row->finish)
    row->finish(inst, stop);
  else
    AdvActionInstanceFree(inst);
}

// Also the test for a line that is over: its entry index has then reached count. Empty lines and
// counts out of range fail it too.
bool Valid(const AdvActionLine& line, const AdvActionLineState& state) {
  return line.count > 0 && line.count <= ADV_ACTION_ENTRIES && state.entry >= 0 && state.entry < line.count;
}

// One line's step at ELAPSED ms after the set's start.
void StepLine(AdvActionLine& line, AdvActionLineState& state, uint32_t elapsed) {
  // One call may pass several entries. With durations 100, 0, 200 and a call at 130 ms, the first
  // entry finishes, the second starts and finishes, and the third starts with its end at 300.
  while (Valid(line, state)) {
    const AdvActionEntry& entry = line.entries[state.entry];
    const AdvActionKindRow* row = AdvActionKindGet(entry.kind);
    if (state.started) {
      const int32_t left = static_cast<int32_t>(static_cast<uint32_t>(state.endTime) - elapsed);
      if (left > 0) {
        if (line.instance && line.instance != AdvActionMarker() && row && row->step) row->step(line.instance);
        return;
      }
      FinishInstance(line, row, 0);
      state.started = 0;
      state.entry += 1;
      continue;
    }
    AdvActionInstance* inst = nullptr;
    if (row && row->start) {
      const AdvActionEntry copy = entry;
      inst = row->start(copy);
      if (!inst) {
        // For other kinds a null result leaves started at 0 and endTime unchanged, so the line
        // waits here. The planned end does not move, so a late start shortens the effect. Kinds 11
        // and 12 get the marker instead and let their duration pass.
        if (entry.kind != 11 && entry.kind != 12) return;  // tried again next frame
        inst = AdvActionMarker();
      }
    }
    line.instance = inst;
    // The end is added to the previous entry's end, not to the current time, so late frames do not
    // add up to a drift.
    state.endTime = adv::WrapAdd(state.endTime, entry.duration);
    state.started = 1;
    if (entry.duration != 0) return;
  }
}

bool LinesDone(const AdvActionSet& set) {
  for (int i = 0; i < ADV_ACTION_LINES; ++i)
    if (Valid(set.lines[i], set.states[i])) return false;
  return true;
}

}  // namespace

AdvActionSet* AdvActionSetFromArg(AdvContext* c, int32_t arg) {
  AdvActionSystem& a = c->actions;
  if (arg == -1) {
    if (a.lActiveSet < 0 || a.lActiveSet >= ADV_ACTION_SETS) a.lActiveSet = 0;
    return &a.sets[a.lActiveSet];
  }
  // The cast turns negative numbers other than -1 into large ones, so a single comparison rejects
  // both sides of the range.
  if (static_cast<uint32_t>(arg) >= ADV_ACTION_SETS) return nullptr;
  return &a.sets[arg];
}

void AdvActionSetClear(AdvContext* c, AdvActionSet* set) {
  DropInstances(set);
  Zero(set);
  const int32_t slot = SlotIndex(c, set);
  if (slot >= 0) c->actions.stop[slot] = 0;
}

// The line states are not reset here; they must already be zero, as AdvActionSetClear leaves them.
// topLine becomes the highest line with entries, or 0 when there are none.
void AdvActionSetStart(AdvActionSet* set) {
  set->active = 1;
  set->topLine = 0;
  for (int i = ADV_ACTION_LINES - 1; i >= 0; --i)
    if (set->lines[i].count != 0) {
      set->topLine = i;
      break;
    }
  set->startTime = KuvtimeGetTime();
}

// Ends a set early or on time. Without the stop flag the outcome of each remaining entry is
// applied at once; with it the running entries are told to stop and the rest are skipped.
void AdvActionUninit(AdvContext* c, AdvActionSet* set) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_uninit");
  const int32_t slot = SlotIndex(c, set);
  const int stop = slot >= 0 ? (c->actions.stop[slot] == 1 ? 1 : 0) : 0;
  for (int i = 0; i < ADV_ACTION_LINES; ++i) {
    AdvActionLine& line = set->lines[i];
    AdvActionLineState& state = set->states[i];
    if (!Valid(line, state)) continue;
    if (state.started) {
      FinishInstance(line, AdvActionKindGet(line.entries[state.entry].kind), stop);
      state.started = 0;
      // Steps past the entry just finished, so that the loop below does not apply it a second
      // time. With four entries and the second running, only the third and fourth go through
      // instant.
      state.entry += 1;
    }
    if (stop == 1) continue;
    for (int k = state.entry; k < line.count; ++k) {
      const AdvActionKindRow* row = AdvActionKindGet(line.entries[k].kind);
      if (row && row->instant) row->instant(line.entries[k]);
    }
  }
  AdvImageCommit();
  // mode has to be read before AdvActionSetClear zeroes it.
  if (set->mode == ADV_ACTION_SYNC_RUN && (isAdvSkipIs() & 0x30) == 0) AdvScriptPointPop(c);
  AdvActionSetClear(c, set);
}

void AdvActionUpdate(AdvContext* c) {
  for (AdvActionSet& set : c->actions.sets) {
    if (!set.active) continue;
    set.cycleDone = 0;
    const uint32_t now = KuvtimeGetTime();
    // Unsigned subtraction stays correct when the timer wraps between the start and now.
    const uint32_t elapsed = now - set.startTime;
    if (set.mode == ADV_ACTION_SYNC_RUN && (isAdvSkipIs() != 0 || elapsed >= static_cast<uint32_t>(set.runTime))) {
      AdvActionUninit(c, &set);
      continue;
    }
    for (int i = 0; i < ADV_ACTION_LINES; ++i) StepLine(set.lines[i], set.states[i], elapsed);
    // The lines have been stepped already, so this mode gets a last step at or after runTime
    // before it ends. A sync set is ended above without one.
    if (set.mode == ADV_ACTION_RUN) {
      if (elapsed >= static_cast<uint32_t>(set.runTime)) AdvActionUninit(c, &set);
    } else if (set.mode == ADV_ACTION_LOOP_RUN && LinesDone(set)) {
      set.startTime = KuvtimeGetTime();
      if (set.runTime == -1) {
        set.cycleDone = 1;
      } else {
        // In loop mode runTime counts rounds, not milliseconds: 3 goes to 2, 1 and 0, and the set
        // ends after the third round. -1 repeats without end, and INT32_MIN is left alone because
        // lowering it would overflow.
        set.runTime -= (set.runTime == INT32_MIN ? 0 : 1);
        if (set.runTime == 0) {
          AdvActionUninit(c, &set);
          continue;
        }
      }
      // Puts each line back to its first entry with an end time of 0, to match the new start time.
      // The lines are all finished here, so no record is lost.
      std::memset(set.states, 0, sizeof set.states);
    }
  }
}

void AdvActionClearReserve(AdvContext* c) {
  AdvActionSystem& a = c->actions;
  for (int i = 0; i < ADV_ACTION_SETS; ++i) {
    if (!a.clearReserve[i]) continue;
    // A running set has its outcome applied before it goes; one that is not active is cleared
    // without applying its entries.
    if (a.sets[i].active) AdvActionUninit(c, &a.sets[i]);
    AdvActionSetClear(c, &a.sets[i]);
    a.clearReserve[i] = 0;
    a.stop[i] = 0;
  }
}

void AdvActionClearActive(AdvContext* c) {
  AdvActionSet* set = AdvActionSetFromArg(c, -1);
  if (set->active) AdvActionUninit(c, set);
  AdvActionSetClear(c, set);
  AdvActionClearReserve(c);
}

int AdvActionSyncRunning(AdvContext* c) {
  for (const AdvActionSet& set : c->actions.sets)
    if (set.active && set.mode == ADV_ACTION_SYNC_RUN) return 1;
  return 0;
}

void AdvActionRelease(AdvContext* c) {
  AdvActionSystem& a = c->actions;
  // The held set is given up without applying its entries. Its records go first, since they can be
  // reached only through this block.
  if (a.held) {
    DropInstances(a.held);
    KuvMemoryFree(a.held);
    a.held = nullptr;
  }
  for (AdvActionSet& set : a.sets) AdvActionUninit(c, &set);  // each ends cleared
  a.lActiveSet = 0;
  a.heldIndex = 0;
  std::memset(a.clearReserve, 0, sizeof a.clearReserve);
  std::memset(a.stop, 0, sizeof a.stop);
}

void AdvActionEndAll(AdvContext* c) { AdvActionRelease(c); }

// Returns 1 also when the active set is not running and there is nothing to put aside. 0 means no
// memory, and the active set then carries on in its slot.
int AdvActionPush(AdvContext* c) {
  AdvActionSystem& a = c->actions;
  AdvActionSet* active = AdvActionSetFromArg(c, -1);
  if (!active->active) return 1;
  if (!a.held) {
    a.held = static_cast<AdvActionSet*>(KuvMemoryAlloc(sizeof(AdvActionSet), 0));
    if (!a.held) {
      static const AdvSjisText kText(u8"メモリ不足の可能性があります。");
      static const AdvSjisText kTitle(u8"警告");
      adv::os::message_box(kText.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
      return 0;
    }
  } else {
    // Only one set can be held, so the older one is first put back in its slot and ended there,
    // which applies its outcome.
    AdvActionSet* home = AdvActionSetFromArg(c, a.heldIndex);
    if (!home) home = &a.sets[0];
    // The slot the held set returns to may be the active one: keep the active set aside first.
    std::unique_ptr<AdvActionSet> keep;
    if (home == active) {
      keep = std::make_unique<AdvActionSet>();
      *keep = *active;
      // The records now belong to keep, so the slot is zeroed and not dropped; releasing them
      // would leave keep with dead pointers.
      Zero(active);
    } else {
      DropInstances(home);
    }
    *home = *a.held;
    AdvActionUninit(c, home);
    if (keep) *active = *keep;
  }
  a.heldIndex = a.lActiveSet;
  *a.held = *active;
  // The running records moved to the held set with the copy, so they must not be released here.
  Zero(active);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_push");
  return 1;
}

void AdvActionPop(AdvContext* c) {
  AdvActionSystem& a = c->actions;
  if (!a.held) return;
  AdvActionSet* home = AdvActionSetFromArg(c, a.heldIndex);
  if (!home) home = &a.sets[0];
  // Whatever runs in the slot is ended and its records are released before the copy overwrites the
  // pointers.
  AdvActionUninit(c, home);
  *home = *a.held;
  // Frees the block alone, as its records belong to the slot again. startTime was copied
  // unchanged, so the time spent aside counts as elapsed.
  KuvMemoryFree(a.held);
  a.held = nullptr;
  a.heldIndex = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "action_pop");
}

// ---- the snapshot piece ----

namespace {

void PutWord(AdvContext* c, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
  AdvSaveBufferAppend(c, b, sizeof b);
}

void PutLine(AdvContext* c, int index, const AdvActionLine& line) {
  PutWord(c, static_cast<uint32_t>(index));
  // Zero-filled, so entries above count are stored as zeros and the record has the same size for
  // any line.
  std::unique_ptr<uint8_t[]> bytes(new uint8_t[ADV_ACTION_LINE_BYTES]());
  auto put = [&](size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[at + k] = uint8_t(v >> (8 * k));
  };
  put(0, static_cast<uint32_t>(line.count));
  put(4, 0);  // the record reference: meaningless outside this run
  for (int e = 0; e < line.count && e < ADV_ACTION_ENTRIES; ++e) {
    const AdvActionEntry& entry = line.entries[e];
    const size_t base = 8 + size_t(e) * ADV_ACTION_ENTRY_BYTES;
    put(base, static_cast<uint32_t>(entry.target));
    for (int p = 0; p < ADV_ACTION_PARAMS; ++p) put(base + 4 + 4 * p, static_cast<uint32_t>(entry.p[p]));
    put(base + 64, static_cast<uint32_t>(entry.kind));
    put(base + 68, static_cast<uint32_t>(entry.duration));
  }
  AdvSaveBufferAppend(c, bytes.get(), ADV_ACTION_LINE_BYTES);
}

// Reads the sixteen set records: APPLY false only checks them; APPLY true replaces each set
// (its running records released unapplied) with what the piece holds.
bool ReadSets(AdvContext* c, adv::ByteReader& in, bool apply) {
  for (int s = 0; s < ADV_ACTION_SETS; ++s) {
    uint32_t active = 0;
    if (!in.get(active)) return false;
    AdvActionSet* set = apply ? &c->actions.sets[s] : nullptr;
    if (set) {
      DropInstances(set);
      Zero(set);
    }
    if (active == 0) continue;
    uint32_t w[6];
    for (uint32_t& v : w)
      if (!in.get(v)) return false;
    if (w[5] < ADV_ACTION_RUN || w[5] > ADV_ACTION_LOOP_RUN) return false;
    if (set) {
      set->active = active;
      set->cycleDone = w[0];
      set->topLine = static_cast<int32_t>(w[1]);
      set->startTime = w[3];
      set->runTime = static_cast<int32_t>(w[4]);
      set->mode = w[5];
    }
    for (;;) {
      uint32_t index = 0;
      if (!in.get(index)) return false;
      if (index == 0xFFFFFFFFu) break;
      // This one check covers the whole line record, so the reads below need none of their own.
      if (index >= ADV_ACTION_LINES || !in.has(ADV_ACTION_LINE_BYTES)) return false;
      const uint32_t count = in.u32();
      in.u32();  // the record reference
      if (count > ADV_ACTION_ENTRIES) return false;
      AdvActionLine* line = set ? &set->lines[index] : nullptr;
      if (line) std::memset(static_cast<void*>(line), 0, sizeof *line);
      for (int e = 0; e < ADV_ACTION_ENTRIES; ++e) {
        AdvActionEntry entry;
        entry.target = in.i32();
        for (int32_t& p : entry.p) p = in.i32();
        entry.kind = in.i32();
        entry.duration = in.i32();
        // Entries above count are read and thrown away, which keeps the reader in step with the
        // fixed-size record.
        if (uint32_t(e) >= count) continue;
        if (entry.kind < 0 || entry.kind >= ADV_ACTION_KINDS) return false;
        if (line) line->entries[e] = entry;
      }
      if (line) line->count = static_cast<int32_t>(count);
    }
    // Replaces the stored start time. The line states were zeroed and are not in the piece, so a
    // loaded set plays again from its first entries.
    if (set) set->startTime = KuvtimeGetTime();
  }
  return true;
}

}  // namespace

// The order of the words must match AdvActionLoad and ReadSets. An inactive set takes a single
// word, and a held set is not stored.
void AdvActionSave(AdvContext* c) {
  const AdvActionSystem& a = c->actions;
  PutWord(c, static_cast<uint32_t>(a.lActiveSet));
  for (uint32_t v : a.clearReserve) PutWord(c, v);
  for (uint32_t v : a.stop) PutWord(c, v);
  for (const AdvActionSet& set : a.sets) {
    PutWord(c, set.active);
    if (!set.active) continue;
    for (uint32_t v : {set.cycleDone, static_cast<uint32_t>(set.topLine), 0u, set.startTime,
                       static_cast<uint32_t>(set.runTime), set.mode})
      PutWord(c, v);
    for (int i = 0; i < ADV_ACTION_LINES; ++i)
      if (set.lines[i].count != 0) PutLine(c, i, set.lines[i]);
    PutWord(c, 0xFFFFFFFFu);
  }
}

bool AdvActionLoad(AdvContext* c, adv::ByteReader& in) {
  // The check runs on a copy, so in still stands at the start of the piece for the second pass. A
  // piece that fails leaves the current sets untouched.
  adv::ByteReader check = in;
  uint32_t active = 0;
  // The 128 bytes are the clearReserve and stop arrays, 32 words in all.
  if (!check.get(active) || active >= ADV_ACTION_SETS || !check.has(128)) return false;
  for (int i = 0; i < 32; ++i) check.u32();
  if (!ReadSets(c, check, false)) return false;

  AdvActionSystem& a = c->actions;
  a.lActiveSet = static_cast<int32_t>(in.u32());
  for (uint32_t& v : a.clearReserve) v = in.u32();
  for (uint32_t& v : a.stop) v = in.u32();
  KuvUpdateTime();
  return ReadSets(c, in, true);
}
