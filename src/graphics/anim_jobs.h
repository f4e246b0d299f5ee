// The timed operations (jobs) of the animation players: their records, step and finish
// callbacks, and the list each node keeps of them.
#pragma once
#include <cstdint>

struct AdvAnimNode;

// Curve flags of a move, tested in this order: decelerate, accelerate, sine, else linear.
enum : uint32_t { ADV_ANIM_CURVE_ACCEL = 1, ADV_ANIM_CURVE_DECEL = 2, ADV_ANIM_CURVE_SINE = 4 };

// Each starter allocates the job, takes its start time and links it at the head of NODE's list;
// false when no memory was had (nothing started). Durations of 0 count as 1 ms.
bool AdvAnimStartMove(AdvAnimNode* node, const int32_t d[3], const float f[3], uint32_t curve, uint32_t ms);
bool AdvAnimStartScale(AdvAnimNode* node, int32_t percent, uint32_t ms);
bool AdvAnimStartAlpha(AdvAnimNode* node, int32_t alpha, uint32_t ms);
bool AdvAnimStartRotation(AdvAnimNode* node, const int32_t r[3], uint32_t ms);
// e = ax, ay, rx, ry, dax, day, drx, dry; KEEP: the end offset stays (else the image returns).
bool AdvAnimStartEllipse(AdvAnimNode* node, const int32_t e[8], bool keep, uint32_t ms);
// Blocking: the node waits until the image has arrived at (x, y).
bool AdvAnimStartPolar(AdvAnimNode* node, int32_t x, int32_t y, uint32_t interval);
// Blocking waits: FOREVER never ends by itself.
bool AdvAnimStartWait(AdvAnimNode* node, uint32_t ms, bool forever);

// Calls every job's step in list order; a job whose step returns 0 is dropped without finish.
void AdvAnimJobsStep(AdvAnimNode* node);
// Frees every job; with FINISH, each one's finish callback runs first (in list order).
void AdvAnimJobsEnd(AdvAnimNode* node, bool finish);

