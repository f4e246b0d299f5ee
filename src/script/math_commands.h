// The arithmetic of the math commands (group 0x14), shared with their tests.
#pragma once
#include <cstdint>

// A computed value as a fixed-point script value: value x 10000 truncated toward zero; a value
// that is not finite or does not fit 32 bits gives -2147483648.
int32_t AdvFixedResult(double value);
// random's result for A, B and the generator's value R: a + (r mod (b - a + 1)), remainder with
// the sign of r, in 32-bit arithmetic; a when b - a + 1 is 0.
int32_t AdvRandomRange(int32_t a, int32_t b, int32_t r);
