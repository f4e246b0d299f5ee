// The script thread and the script messages.
#pragma once
#include <cstdint>

struct AdvScriptThread {
  int32_t active;        // 0/1
  int32_t enabled;       // 0/1
  int32_t runningCount;  // 1 while a turn has started and not yet returned
  uint32_t entry;        // Point.dat offset of the thread's label
  int32_t id;            // the label number given to create_thread
};

enum { ADV_MESSAGE_SLOTS = 8 };

struct AdvMessageSlot {
  int32_t flag;       // 1 = posted
  int32_t parameter;
};

struct AdvMessageBlock {
  int32_t pending;        // nonzero while any message waits
  uint32_t handlerLabel;  // Point.dat offset of the handler (0 = none)
  AdvMessageSlot slots[ADV_MESSAGE_SLOTS];
};

// Posts message N (0..7) with parameter P: slot N's parameter and flag, then pending.
void AdvMessagePost(struct AdvContext* context, int n, int32_t p);

// 1 while a turn of the script thread is under way (a DataEntry of kind 3 is among the tag-2
// records of the ret stack), else 0. Commands that would block refuse to then.
int AdvInScriptThread(struct AdvContext* context);
