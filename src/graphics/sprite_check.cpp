/*
 * Checks the layer and table indexes that sprite commands take from a script, logging an error for
 * one out of range, and supplies their skip test and trace names.
 */
#include "graphics/sprite_check.h"

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "platform/log.h"
#include "script/interpreter.h"
#include "script/operands.h"

bool AdvSpriteIndexArg(int32_t n, int32_t count) {
  if (n >= 0 && n < count) return true;
  static const AdvSjisText kLine(u8"graph error : 範囲外の値を指定しています。no = %d");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), n);
  return false;
}

AdvLayer* AdvSpriteLayerArg(AdvContext* context, int32_t n) {
  return AdvSpriteIndexArg(n, ADV_LAYER_COUNT) ? &context->layers[n] : nullptr;
}

bool AdvSpriteFastSkip() { return (isAdvSkipIs() & 0x30) != 0; }

AdvTraceName AdvSpriteTraceName(AdvContext* context, int32_t file) {
  AdvTraceName name;
  if (static_cast<uint32_t>(file) != ADV_FILE_NONE)
    AdvGetFileName(context, name.text, static_cast<uint32_t>(file), false);
  // The buffer has 33 bytes, so a name that fills all 32 still ends in a NUL.
  name.text[32] = 0;
  return name;
}
