// Display requests queued by the show-type commands and applied by the run commands.
#pragma once
#include <cstdint>

struct AdvContext;

struct AdvDisplayRequest {
  uint32_t dwCode;     // the queuing command's code
  int32_t lArgs[10];
};

// The run state of group 0x16 (an engine word) and the run timing record.
struct AdvRunState {
  int32_t bRunning;
};

struct AdvRunTiming {
  uint32_t dwStart;
  uint32_t dwLength;
};

// Applies every queued display request in order and frees them.
void AdvRunDisplayRequests(AdvContext* context);
// The display step at the end of a history skip (layer 65 black, then run_no_wait).
void AdvForceRunNoWait(AdvContext* context);
