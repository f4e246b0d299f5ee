/*
 * Splits CP932 text into drawing units and maps character codes to Unicode. The two halves are
 * independent: read_unit looks only at the bytes it is given, while code_point keeps a
 * process-wide table that it fills through iconv one code at a time. A caller steps through a
 * string by adding each unit's byte count, which is at least 1, so such a loop moves forward even
 * on malformed text.
 */
#include "kuv/text/units.h"

#include <iconv.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace kuv::text {
namespace {

// Marks a table entry not decoded yet. It lies beyond the last Unicode code point and differs from
// 0, so failed lookups are remembered too.
constexpr uint32_t kUnknown = 0xFFFFFFFFu;

// Decodes one character with iconv; 0 when CP932 has no such character.
uint32_t decode_with_iconv(uint32_t code) {
  static std::mutex mutex;
  static iconv_t converter = iconv_open("UTF-32LE", "CP932");
  if (converter == reinterpret_cast<iconv_t>(-1)) return code < 0x80 ? code : 0;
  char in[2];
  size_t in_left = 0;
  if (code > 0xFF) {
    in[0] = static_cast<char>(code >> 8);
    in[1] = static_cast<char>(code & 0xFF);
    in_left = 2;
  } else {
    in[0] = static_cast<char>(code);
    in_left = 1;
  }
  unsigned char out[8] = {};
  char* in_ptr = in;
  char* out_ptr = reinterpret_cast<char*>(out);
  size_t out_left = sizeof out;
  // The converter is shared and carries state, so one thread uses it at a time and each call first
  // resets it.
  std::lock_guard<std::mutex> lock(mutex);
  iconv(converter, nullptr, nullptr, nullptr, nullptr);
  // Success means all input was used and exactly one four-byte code point came out: 0x82A0 gives
  // 42 30 00 00, which is U+3042.
  if (iconv(converter, &in_ptr, &in_left, &out_ptr, &out_left) == static_cast<size_t>(-1) || in_left != 0 ||
      out_left != sizeof out - 4) {
    return 0;
  }
  return out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<uint32_t>(out[3]) << 24);
}

}  // namespace

Unit read_unit(const char* text, const char* end, bool percent_cells) {
  Unit unit;
  const auto* p = reinterpret_cast<const uint8_t*>(text);
  const auto* e = reinterpret_cast<const uint8_t*>(end);
  const uint8_t b = p[0];
  if (is_lead_byte(b)) {
    if (p + 1 < e && p[1] != 0) {
      unit.kind = UnitKind::kChar;
      unit.full_width = true;
      unit.code = (b << 8) | p[1];
      unit.bytes = 2;
    } else {
      unit.bytes = 1;  // kBad: a lead byte with nothing after it
    }
    return unit;
  }
  if (b == '\\' && p + 1 < e && p[1] != 0) {
    // An escape draws the byte after the backslash as it stands.
    unit.kind = UnitKind::kChar;
    unit.code = p[1];
    unit.bytes = 2;
    return unit;
  }
  if (b == '%' && percent_cells && p + 1 < e && p[1] >= '0' && p[1] <= '9') {
    unit.kind = UnitKind::kPercent;
    unit.full_width = true;
    size_t n = 1;
    uint32_t cell = 0;
    while (p + n < e && p[n] >= '0' && p[n] <= '9') {
      // Further digits are consumed but ignored once the number has six, so it cannot overflow:
      // "%1234567" gives cell 123456 and takes 8 bytes.
      if (cell < 100000) cell = cell * 10 + (p[n] - '0');
      ++n;
    }
    unit.code = cell;
    unit.bytes = n;
    return unit;
  }
  unit.kind = UnitKind::kChar;
  unit.code = b;
  unit.bytes = 1;
  return unit;
}

uint32_t code_point(uint32_t code) {
  static std::unique_ptr<std::atomic<uint32_t>[]> table = [] {
    auto t = std::make_unique<std::atomic<uint32_t>[]>(0x10000);
    for (size_t i = 0; i < 0x10000; ++i) t[i].store(kUnknown, std::memory_order_relaxed);
    return t;
  }();
  if (code > 0xFFFF) return 0;
  uint32_t cp = table[code].load(std::memory_order_relaxed);
  if (cp == kUnknown) {
    cp = decode_with_iconv(code);
    // Threads that race here decode the same code to the same value, so relaxed order is enough.
    table[code].store(cp, std::memory_order_relaxed);
  }
  return cp;
}

}  // namespace kuv::text
