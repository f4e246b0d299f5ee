// Display requests: show-type commands load their picture hidden and queue a request; the run
// commands apply the queue in order (and `run` starts one screen transition).
#pragma once
#include <cstdint>

struct AdvContext;

struct AdvDisplayRequest {
  uint32_t dwCode;     // as a rule the queuing command's code
  int32_t lArgs[10];
};

// Request codes.
enum : uint32_t {
  ADV_REQUEST_SP_SET = 0x30002,
  ADV_REQUEST_SP_SET_EX = 0x30003,
  ADV_REQUEST_SPRITE_RELEASE = 0x30005,
  ADV_REQUEST_CLS_TRANSITION = 0x3000d,
  ADV_REQUEST_FACE_SET = 0x30014,
  ADV_REQUEST_SP_TEXT = 0x30016,
  ADV_REQUEST_SP_DRAW = 0x3002b,
  ADV_REQUEST_VIEW_SHOW = 0x3002e,
  ADV_REQUEST_VIEW_HIDE = 0x3002f,
  ADV_REQUEST_TRANSITION = 0x30032,
  ADV_REQUEST_BUTTON_SET = 0x80003,
  ADV_REQUEST_BUTTON_HIDE = 0x80004,
  ADV_REQUEST_BUTTON_SHOW = 0x80005,
  ADV_REQUEST_BUTTON_TOGGLE = 0x8000d,
  ADV_REQUEST_ANIME_START = 0xF0000001,
};

// The run state of group 0x16.
struct AdvRunState {
  uint8_t bStacking;     // run_stack(1)
  int32_t lDeferred;     // 0 none, 1 a deferred run, 2 a deferred run_no_wait
  int32_t lEffect, lTime, lParam;
};

struct AdvRunTiming {
  uint32_t dwStart;
  uint32_t dwLength;
};

// While set, applied transitions receive their layer's transition parameter.
extern int32_t AdvRunNoWait;

// Queues REQUEST {code, args...} (remaining arguments 0); 1, or 0 when it could not be queued.
int AdvDisplayRequestQueue(AdvContext* context, uint32_t code, int32_t a0 = 0, int32_t a1 = 0,
                           int32_t a2 = 0);
// Applies every queued display request in order and frees them. 1.
int AdvRunDisplayRequests(AdvContext* context);
// Drops the queue without applying it, except the sprite releases, which are performed.
void AdvDisplayRequestsDrop(AdvContext* context);
// The display step at the end of a history skip: the queue applied without a transition.
void AdvForceRunNoWait(AdvContext* context);
