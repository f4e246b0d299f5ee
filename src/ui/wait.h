// The wait commands' state.
#pragma once
#include <cstdint>

struct AdvWaitState {
  uint32_t dwStart;
  uint32_t dwLength;      // 0 none; 0xFFFFFFFF without limit
  uint32_t dwSyncLength;
  uint32_t dwSyncStart;
  uint32_t dwSavedStart;
  uint32_t dwSavedLength;
  int32_t bSkippable;
  int32_t bCleared;
};
