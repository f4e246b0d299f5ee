// Image files of group 0x12: a layer's picture saved as JPEG or PNG (the platform writes only
// into the save folder), a picture file loaded into a layer, and the recorded stretch of one
// layer's picture into another.
#include <cstring>
#include <string>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_ops.h"
#include "graphics/sprite_check.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"

namespace {

enum { kStretchOperation = 8, kPathText = 260 };

uint32_t LayerSprite(const AdvLayer* layer) { return layer && layer->lpImage ? layer->lpImage->hSprite : 0; }

using SaveFunction = int32_t (*)(KuvHandle sprite, const char* path);

// save_jpeg, save_png, save_png24: layer, file.
template <SaveFunction Save>
int SaveImage(AdvContext* c, const char* done, const char* failed) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  std::string file = args.Text().text;
  if (file.size() > kPathText - 1) file.resize(kPathText - 1);
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (Save(LayerSprite(layer), file.c_str()) == 1)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, done, n, file.c_str());
  else
    KuvDebugPrintf(KUV_LOG_ERROR, 0, failed, n, file.c_str());
  return 1;
}

int SaveJpeg(AdvContext* c) {
  return SaveImage<KuvSpriteSaveTextureToFile>(c, "Save Jpeg %d, %s", "Can't Save Jpeg %d, %s");
}
int SavePng(AdvContext* c) {
  return SaveImage<KuvSpriteSaveTextureToPngFile>(c, "Save Png %d, %s", "Can't Save Png %d, %s");
}
int SavePng24(AdvContext* c) {
  return SaveImage<KuvSpriteSaveTextureToPng24File>(c, "Save Png24 %d, %s", "Can't Save Png24 %d, %s");
}

int LoadFile(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  const std::string file = args.Text().text;
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  const bool loaded = KuvSpriteLoadTextureToFile(LayerSprite(layer), file.c_str()) == 1;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, loaded ? "Load File %d, %s" : "Can't Load File %d, %s", n, file.c_str());
  AdvSetResult(c, loaded ? 1 : 0);
  return 1;
}

// Records the stretch in the destination's first slot, so that a restored layer repeats it,
// and runs it unless fast skip is on.
int GraphStretch(AdvContext* c) {
  AdvArgs args(c);
  const int32_t d = args.Int();
  const int32_t s = args.Int();
  const int32_t mode = args.Int();
  AdvLayer* destination = AdvLayerGet(c, d);
  AdvLayer* source = AdvLayerGet(c, s);
  if (!destination || !destination->lpImage || !source || !source->lpImage) return 1;
  AdvLayerSlot& slot = destination->slots[0];
  const uint32_t child = slot.dwType & ADV_SLOT_CHILD;  // a child link shares the first word
  std::memset(&slot, 0, sizeof slot);
  slot.dwType = child | kStretchOperation;
  slot.lSource = s;
  slot.p[0] = d;
  slot.p[1] = mode;
  destination->dwFlags |= ADV_LAYER_HAS_SLOTS;
  if (!AdvSpriteFastSkip()) AdvGraphStretch(c, d, s, mode);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x12002b, "save_jpeg", SaveJpeg},
    {0x12002d, "save_png", SavePng},
    {0x12002e, "graph_stretch", GraphStretch},
    {0x120030, "load_file", LoadFile},
    {0x120087, "save_png24", SavePng24},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
