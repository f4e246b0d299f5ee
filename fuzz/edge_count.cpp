// Built without coverage instrumentation and without the sanitizers (fuzz/CMakeLists.txt): the
// scan runs after every frame and must not feed the counters or the comparison tracing it reads.
#include "edge_count.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" {
extern uint8_t __start___sancov_cntrs[] __attribute__((weak));
extern uint8_t __stop___sancov_cntrs[] __attribute__((weak));
}

namespace fuzz {
namespace {

// One bit per counter byte: bit 7 of each byte of a word marks a counter seen nonzero.
std::vector<uint64_t> g_seen;

size_t Words() {
  if (!__start___sancov_cntrs || !__stop___sancov_cntrs) return 0;
  return static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs) / 8;
}

// Bit 7 of each byte of W set where that byte is nonzero.
uint64_t NonzeroBytes(uint64_t w) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full, kHigh = 0x8080808080808080ull;
  return (((w & kLow7) + kLow7) | w) & kHigh;
}

}  // namespace

void EdgesBegin() { g_seen.assign(Words() + 1, 0); }

bool EdgesGrew() {
  const size_t words = Words();
  if (g_seen.size() != words + 1) EdgesBegin();
  bool grew = false;
  const uint8_t* base = __start___sancov_cntrs;
  for (size_t i = 0; i < words; ++i) {
    uint64_t w;
    std::memcpy(&w, base + 8 * i, 8);
    const uint64_t m = NonzeroBytes(w);
    grew |= (m & ~g_seen[i]) != 0;
    g_seen[i] |= m;
  }
  // The bytes past the last whole word.
  uint64_t tail = 0;
  const size_t rest = static_cast<size_t>(__stop___sancov_cntrs - __start___sancov_cntrs) - 8 * words;
  if (rest) std::memcpy(&tail, base + 8 * words, rest);
  const uint64_t m = NonzeroBytes(tail);
  grew |= (m & ~g_seen[words]) != 0;
  g_seen[words] |= m;
  return grew;
}

}  // namespace fuzz
