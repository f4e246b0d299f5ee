/*
 * Turns the leading digits of a text into 32-bit numbers, working in uint32_t so that decimal
 * overflow wraps. Hex is measured first and then put together from its last digit; decimal is
 * built from the left, with the sign applied at the end.
 */
#include "util/number_text.h"

#include <cstddef>

namespace {

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool in_hex_run(char c) { return hex_digit(c) >= 0 || c == 'x' || c == 'X'; }

}  // namespace

uint32_t AdvParseHex(const char* text, int* count) {
  int length = 0;
  while (in_hex_run(text[length])) ++length;
  if (count) *count = length;
  uint32_t value = 0;
  int shift = 0;
  for (int i = length - 1; i >= 0; --i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) break;  // the x
    // Digits past the eighth are dropped, as a shift of 32 or more is undefined.
    if (shift < 32) value |= static_cast<uint32_t>(digit) << shift;
    shift += 4;
  }
  return value;
}

int32_t AdvParseDec(const char* text, int* count) {
  size_t i = 0;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  uint32_t value = 0;
  int digits = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i, ++digits)
    value = value * 10u + static_cast<uint32_t>(text[i] - '0');
  if (count) *count = digits;
  if (negative) value = 0u - value;
  return static_cast<int32_t>(value);
}
