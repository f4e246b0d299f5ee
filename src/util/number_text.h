// Numbers written in text.
#pragma once
#include <cstdint>

// Hexadecimal: the leading run of digits, letters a-f and x (either case) is accepted; it is
// read from its right end and ends at the first x met from the right, so "0x10" and "10" both
// give 16. `count` (optional) receives the run's length. Only the last 8 digits count.
uint32_t AdvParseHex(const char* text, int* count);

// Decimal: an optional sign, then digits up to the first other character. `count` (optional)
// receives the number of digits (the sign not counted). No digits give 0. Values beyond 32
// bits wrap around.
int32_t AdvParseDec(const char* text, int* count);
