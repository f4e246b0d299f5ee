// Progress curves shared by the action kinds, the animation player and the screen effects, and
// the 512-step sine table (512 steps make a full turn).
#pragma once
#include <cstdint>

enum { ADV_SINE_STEPS = 512 };

// Entry i = sin(i * 3.141592 / 256), the angle in single precision, rounded to six decimals.
// Index with (step & 511); the cosine of step i is entry (i + 128) & 511.
const float* AdvSineTable();

// Ease types: 0 linear, 1 logarithmic accelerate, 2 logarithmic decelerate, 3 sine, 16..48 the
// table curves (in, out and in-out of linear, sine, quad, cubic, quart, quint, expo, circ, back,
// elastic, bounce); any other type gives 1. ELAPSED and DURATION are unsigned milliseconds.
float AdvEase(int32_t type, uint32_t elapsed, uint32_t duration);

float AdvEaseLinear(uint32_t elapsed, uint32_t duration);    // 1 at duration 0, else min(1, e/d)
float AdvEaseLogAccel(uint32_t elapsed, uint32_t duration);  // min(1, -0.55 log10((d - e)/d))
float AdvEaseLogDecel(uint32_t elapsed, uint32_t duration);  // 1 - min(1, -0.8 log10(e/d))
float AdvEaseSine(uint32_t elapsed, uint32_t duration);      // min(1, sin(t * pi/2))
float AdvEaseQuad(uint32_t elapsed, uint32_t duration);      // min(1, u(2 - u))
// The table curve TYPE (16..48) at T, not clamped; other types give 1.
float AdvEaseTable(int32_t type, float t);
float AdvEaseBounceOut(float t);
