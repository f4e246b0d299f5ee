// Position-dependent reversible word transformation: word i is XORed with a value mixed from
// i, rotated by an amount taken from i, then XORed with the scrambled word before it, so that
// runs of equal plain words (zero padding) do not show as equal scrambled words.
#include "script/scramble.h"

#include <cstdint>

namespace {

uint32_t LoadWord(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void StoreWord(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// A well-spread value for word index i (an integer hash; any fixed mixing would do).
uint32_t IndexMix(uint32_t i) {
  uint32_t x = i * 0x9E3779B9u + 0x7F4A7C15u;
  x ^= x >> 16;
  x *= 0x85EBCA6Bu;
  x ^= x >> 13;
  x *= 0xC2B2AE35u;
  x ^= x >> 16;
  return x;
}

uint32_t RotateLeft(uint32_t v, unsigned n) {
  n &= 31;
  return n ? (v << n) | (v >> (32 - n)) : v;
}
uint32_t RotateRight(uint32_t v, unsigned n) {
  n &= 31;
  return n ? (v >> n) | (v << (32 - n)) : v;
}

unsigned RotationOf(uint32_t i) { return (i % 31u) + 1u; }

}  // namespace

void AdvDataScramble(void* buffer, size_t length) {
  if (!buffer) return;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  const size_t words = length / 4;
  uint32_t previous = 0;
  for (size_t k = 0; k < words; ++k) {
    const uint32_t i = static_cast<uint32_t>(k);
    uint32_t w = LoadWord(p + 4 * k);
    w = RotateLeft(w ^ IndexMix(i), RotationOf(i)) ^ previous;
    StoreWord(p + 4 * k, w);
    previous = w;
  }
}

void AdvDataUnscramble(void* buffer, size_t length) {
  if (!buffer) return;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  const size_t words = length / 4;
  uint32_t previous = 0;
  for (size_t k = 0; k < words; ++k) {
    const uint32_t i = static_cast<uint32_t>(k);
    const uint32_t s = LoadWord(p + 4 * k);
    StoreWord(p + 4 * k, RotateRight(s ^ previous, RotationOf(i)) ^ IndexMix(i));
    previous = s;
  }
}
