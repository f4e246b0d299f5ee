// The empty forms of snapshot pieces whose owners keep no state of them yet: the screen effects, the raster effects and the action sets. Each writes the form an engine
// without such state writes, at its exact size, and reads it back (anything else is refused).
#pragma once
#include <cstddef>

#include "util/bytes.h"

struct AdvContext;

enum {
  ADV_EFFECT_BLOCK_EMPTY_SIZE = 4,    // no effect flags
  ADV_RASTER_BLOCK_EMPTY_SIZE = 4,    // the terminator alone
};

void AdvEffectBlockSaveEmpty(AdvContext* context);
bool AdvEffectBlockLoadEmpty(adv::ByteReader& in);
void AdvRasterBlockSaveEmpty(AdvContext* context);
bool AdvRasterBlockLoadEmpty(adv::ByteReader& in);
