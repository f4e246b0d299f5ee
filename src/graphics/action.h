// The action (tween) engine.
#pragma once
#include <cstdint>

struct AdvContext;

enum { ADV_ACTION_SETS = 16 };

struct AdvActionSystem {
  int32_t lActiveSet;     // the set started by action_sync_run, or -1
  int32_t bSyncRun;       // 1 while a set runs in sync-run mode
  uint32_t dwClearReserve;
  void* lpSets[ADV_ACTION_SETS];
};

// Frame step 10.
void AdvActionUpdate(AdvContext* context);
// Ends every action set.
void AdvActionEndAll(AdvContext* context);
// Nonzero while a set started by action_sync_run runs.
int AdvActionSyncRunning(AdvContext* context);
