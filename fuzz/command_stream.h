// The input of the command-stream target: calls of script commands with their arguments, each
// followed by a few frames. One call is
//   u16 command (an index into the command table, modulo its size), little-endian
//   u8  head: bits 0-3 the number of arguments given (the others are 1), bits 4-5 the frames after
//   one byte per argument: below kPaletteSize a value of the palette, 0xFF then a raw u32, any
//       other byte B the small number B - kPaletteSize
// The seed generator writes the same form with EncodeCall.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "script/command_table.h"

namespace fuzz {

// Values scripts give where a small number is meant: edges of the 32-bit range, "none", string
// variables, sizes near the limits.
inline constexpr int32_t kPalette[] = {
    0,          1,          2,          3,          -1,         INT32_MAX,  INT32_MIN, 0x0FFFFFFF,
    0x10000000, 0x10000001, 0x10000003, 0x1000000F, 0x10000010, 2147483600, 100,       1000,
    127,        128,        255,        256,        0xFFFF,     16384,      16385,     1280,
    720,        -100,       0x7FFFFF00, 60000,      5000,       10000,      -10000,    0x40000000,
};
inline constexpr int kPaletteSize = sizeof kPalette / sizeof kPalette[0];
inline constexpr uint8_t kRawValue = 0xFF;
inline constexpr int kMaxArguments = 15;
inline constexpr int kMaxFramesAfter = 3;

struct StreamCall {
  const AdvCommandInfo* command = nullptr;
  std::vector<int32_t> args;
  int frames_after = 0;
};

// The next call of the input; false at its end.
inline bool NextCall(Input& in, StreamCall* call) {
  if (in.rest_size() < 3) return false;
  const uint32_t index = in.u8() | (uint32_t{in.u8()} << 8);
  const uint8_t head = in.u8();
  call->command = &kAdvCommandTable[index % kAdvCommandCount];
  call->frames_after = (head >> 4) & kMaxFramesAfter;
  call->args.clear();
  for (int i = 0; i < (head & 0x0F); ++i) {
    const uint8_t b = in.u8();
    call->args.push_back(b < kPaletteSize ? kPalette[b] : b == kRawValue ? static_cast<int32_t>(in.u32()) : b - kPaletteSize);
  }
  return true;
}

// Appends the bytes of one call of NAME (a name of the command table) with ARGS; values of the
// palette and small numbers take one byte, others five.
inline void EncodeCall(std::vector<uint8_t>& out, std::string_view name, const std::vector<int32_t>& args,
                       int frames_after = 1) {
  const AdvCommandInfo* command = AdvCommandFindByName(name);
  if (!command) return;
  const auto index = static_cast<uint32_t>(command - kAdvCommandTable);
  out.push_back(static_cast<uint8_t>(index));
  out.push_back(static_cast<uint8_t>(index >> 8));
  const size_t n = args.size() < kMaxArguments ? args.size() : kMaxArguments;
  out.push_back(static_cast<uint8_t>(n | ((frames_after & kMaxFramesAfter) << 4)));
  for (size_t i = 0; i < n; ++i) {
    const int32_t v = args[i];
    int found = -1;
    for (int k = 0; k < kPaletteSize && found < 0; ++k)
      if (kPalette[k] == v) found = k;
    if (found >= 0) {
      out.push_back(static_cast<uint8_t>(found));
    } else if (v >= 0 && v < kRawValue - kPaletteSize) {
      out.push_back(static_cast<uint8_t>(v + kPaletteSize));
    } else {
      out.push_back(kRawValue);
      for (int k = 0; k < 4; ++k) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    }
  }
}

}  // namespace fuzz
