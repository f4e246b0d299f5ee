// The animation players of ".ani" programs: 128 slots, each running one small byte-coded
// program that moves, scales, rotates, fades and re-frames one image. A program runs until it
// waits; the timed operations it starts (jobs) write their progress into the image's frame
// deltas (set B) and their whole change into its animation block.
//
// ".ani" file (little-endian): the program from byte 0 (one-byte opcodes, 32-bit operands without
// alignment); at size - 4 the entry offset, at size - 8 a word the player does not read, at
// size - 12 - 4n the offset of label n.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvImage;
struct AdvAnimNode;

// Node states.
enum {
  ADV_ANIM_SUB_NEW = 0,   // a sub-node not run yet
  ADV_ANIM_PROLOGUE = 1,  // the start prologue runs at load
  ADV_ANIM_RUNNING = 2,
  ADV_ANIM_WAITING = 3,   // on a wait or polar job
  ADV_ANIM_LOADED = 4,    // loaded and stopped, waiting for AdvAnimStart
};

enum { ADV_ANIM_SLOTS = 128, ADV_ANIM_SUB_NODES = 8 };

// One timed operation of a program; its record follows the header in the same block.
struct AdvAnimJob {
  int (*step)(AdvAnimNode* node, AdvAnimJob* job);     // 0 when the job is done
  void (*finish)(AdvAnimNode* node, AdvAnimJob* job);  // lands the end value at once; may be null
  AdvAnimJob* next;
};

struct AdvAnimNode {
  uint32_t used;
  uint32_t discard;            // 1: the animation block is dropped at release, 0: folded
  uint32_t state;
  AdvImage* image;
  const uint8_t* program;      // the whole file; owned by a slot, borrowed by its sub-nodes
  uint32_t size;
  uint32_t pc;
  AdvAnimJob* jobs;            // newest first
  AdvAnimNode* sub[ADV_ANIM_SUB_NODES];
  AdvAnimNode* prev;
  AdvAnimNode* next;
  uint32_t bStepLimitLogged;   // the per-run opcode limit was reported for this node
};

// Loads NAME + ".ani" into the first free slot for IMAGE, sets the image's dwAnimeNo, runs a
// start prologue and leaves it stopped (during fast skip: runs it at once). 1, or 0 with
// dwAnimeNo 0 when nothing was loaded.
int AdvAnimLoad(const char* name, AdvImage* image);
// The same from a program already read: takes BUFFER (from KuvMemoryAlloc) of SIZE bytes, freed
// here when refused. PATH names the file in log lines.
int AdvAnimLoadProgram(const char* path, uint8_t* buffer, uint32_t size, AdvImage* image);

// 0 does nothing (1); above 128 logs "*** ERROR AdvAnimStart %d (1-128)" (0); a slot in state 4
// becomes state 2 and runs at once.
int AdvAnimStart(uint32_t number);
// Starts slot NUMBER when it is loaded and not started (state 4); no log line.
void AdvAnimRun(uint32_t number);
// The interpreter: runs NODE's program until it waits or the run stops; 0 when the program
// reached its end, else 1.
int AdvAnimRun(AdvAnimNode* node);
// One frame of NODE: its program (unless waiting), then every job; 0 when the program ended.
int AdvAnimStep(AdvAnimNode* node);

// Frame step 11: every live slot and its sub-nodes step; ended players are released.
void AdvAnimUpdateAll(AdvContext* context);
// Releases every used slot (task end and reset).
void AdvAnimReleaseAll(AdvContext* context);

// Releases a player: jobs finished and freed, set B cleared, the animation block folded into the
// image's offsets unless discard is set, the slot cleared. Nothing for a free node or slot.
void AdvAnimNodeRelease(AdvAnimNode* node);
void AdvAnimNodeRelease(uint32_t number);
// The node state of a used slot 1..128, else 0 (no log line).
int AdvAnimNodeState(uint32_t number);

// The commands' forms, each with its "*** ERROR Name %d (1-128)" line above 128 and nothing for 0:
void AdvAnimUnload(uint32_t number);      // releases a used slot
void AdvAnimFinish(uint32_t number);      // releases a used slot with its result dropped
int AdvAnimGetStatus(uint32_t number);    // the state of a used slot, else 0
int IsAnim(uint32_t number);              // the used flag

// Slot NUMBER (1..128), or null.
AdvAnimNode* AdvAnimSlot(uint32_t number);
