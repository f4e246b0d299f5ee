// 32-bit integer arithmetic on script and file values, which may be anything: sums, differences
// and products wrap around as on the 32-bit machine the scripts were written for, and a real
// number becomes an integer toward zero, held inside the 32-bit range.
#pragma once
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace adv {

inline int32_t WrapAdd(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t WrapSub(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

inline int32_t WrapMul(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

inline int32_t WrapSum(std::initializer_list<int32_t> terms) {
  uint32_t sum = 0;
  for (int32_t t : terms) sum += static_cast<uint32_t>(t);
  return static_cast<int32_t>(sum);
}

// Toward zero, kept inside the 32-bit range; NaN gives 0.
inline int32_t TruncToInt32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// V held inside LOW..HIGH.
inline int32_t ClampInt64(int64_t v, int32_t low, int32_t high) {
  return v < low ? low : v > high ? high : static_cast<int32_t>(v);
}

}  // namespace adv
