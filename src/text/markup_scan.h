// Reading marked-up CP932 text: units and tags.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace adv_markup {

enum class UnitKind { kDouble, kPercent, kEscape, kSingle };

struct TextUnit {
  UnitKind kind;
  size_t bytes;
  uint32_t code;  // lead * 256 + trail for a two-byte character, else the first byte
};

inline bool IsLead(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
inline bool IsTrail(uint8_t b) { return b >= 0x40 && b <= 0xFC; }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The unit at p (p[0] is not 0).
inline TextUnit ReadUnit(const char* p) {
  const auto b0 = static_cast<uint8_t>(p[0]);
  const auto b1 = static_cast<uint8_t>(p[1]);
  if (IsLead(b0) && IsTrail(b1)) return {UnitKind::kDouble, 2, static_cast<uint32_t>((b0 << 8) | b1)};
  if (b0 == '\\' && b1 != 0) return {UnitKind::kEscape, 2, b0};
  if (b0 == '%' && IsDigit(p[1])) {
    size_t n = 1;
    while (IsDigit(p[n])) ++n;
    return {UnitKind::kPercent, n, b0};
  }
  return {UnitKind::kSingle, 1, b0};
}

// A unit drawn as wide as the font size (two-byte characters and percent units).
inline bool IsFullWidth(const TextUnit& u) { return u.kind == UnitKind::kDouble || u.kind == UnitKind::kPercent; }

inline bool StartsWith(const char* p, const char* prefix) { return std::strncmp(p, prefix, std::strlen(prefix)) == 0; }

// The byte after the next ">" from p, or the end of the text when there is none.
inline const char* AfterTagEnd(const char* p) {
  const char* close = std::strchr(p, '>');
  return close ? close + 1 : p + std::strlen(p);
}

// Decimal digits at p: their value (bounded) and count.
inline int32_t ReadDigits(const char* p, size_t* count) {
  size_t n = 0;
  int64_t v = 0;
  while (IsDigit(p[n])) {
    if (v < 100000000) v = v * 10 + (p[n] - '0');
    ++n;
  }
  if (count) *count = n;
  return static_cast<int32_t>(v);
}

}  // namespace adv_markup
