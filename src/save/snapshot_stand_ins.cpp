/*
 * Writes an empty effect or raster block as one fixed word and accepts only that same word when
 * reading it back.
 */
#include "save/snapshot_stand_ins.h"

#include <cstdint>

#include "save/save_buffer.h"

namespace {

void AppendWord(AdvContext* context, uint32_t word) {
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
  AdvSaveBufferAppend(context, bytes, sizeof bytes);
}

// N words that must all be VALUE.
bool WordsAre(adv::ByteReader& in, int n, uint32_t value) {
  // Too few bytes fail before anything is read.
  if (!in.has(size_t(n) * 4)) return false;
  bool all = true;
  // The read comes before && so that a mismatch still consumes all n words.
  for (int i = 0; i < n; ++i) all = (in.u32() == value) && all;
  return all;
}

}  // namespace

void AdvEffectBlockSaveEmpty(AdvContext* context) { AppendWord(context, 0); }
bool AdvEffectBlockLoadEmpty(adv::ByteReader& in) { return WordsAre(in, 1, 0); }

void AdvRasterBlockSaveEmpty(AdvContext* context) { AppendWord(context, 0xFFFFFFFFu); }
bool AdvRasterBlockLoadEmpty(adv::ByteReader& in) { return WordsAre(in, 1, 0xFFFFFFFFu); }

