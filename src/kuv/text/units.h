// CP932 text as drawing units, and the code points of its characters.
#pragma once
#include <cstddef>
#include <cstdint>

namespace kuv::text {

enum class UnitKind {
  kChar,     // a character: full-width (two bytes) or half-width (one byte, or an escaped byte)
  kPercent,  // "%" and decimal digits: one cell of the extra font
  kBad       // a byte that is no character (a lead byte at the end of the text)
};

struct Unit {
  UnitKind kind = UnitKind::kBad;
  bool full_width = false;
  uint32_t code = 0;     // CP932 code of a character (lead * 256 + trail, or the byte); cell of a percent unit
  size_t bytes = 0;      // bytes of the text the unit takes
};

// Two-byte characters start with 0x81..0x9F or 0xE0..0xFC.
inline bool is_lead_byte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

// Reads the unit at text (which holds at least one byte before the end); end limits the read.
Unit read_unit(const char* text, const char* end, bool percent_cells);

// The Unicode code point of a CP932 character code, 0 when it has none (cached; thread-safe).
uint32_t code_point(uint32_t cp932_code);

}  // namespace kuv::text
