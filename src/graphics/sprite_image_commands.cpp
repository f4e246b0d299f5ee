// Group 0x03: the image operations that a layer records in its slots and applies at once
// (mixes, copies and masks from files and layers, blurs, channel copies, alpha removal), so
// that they are applied again when the layer's picture is loaded again.
#include <cstring>
#include <initializer_list>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/layer_ops.h"
#include "graphics/sprite_check.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"

namespace {

bool HasPicture(const AdvLayer* layer) { return layer->lpImage && layer->lpImage->hSprite; }

// A slot argument 0..7 (the graph error otherwise).
bool SlotArg(int32_t slot) { return AdvSpriteIndexArg(slot, ADV_LAYER_SLOT_OPS); }

// Marks the layer, ORs TYPE into the slot's first word and sets its source; the operation
// words are written by the caller, the others keep their values.
AdvLayerSlot& Record(AdvLayer* layer, int32_t slot, uint32_t type, int32_t source) {
  layer->dwFlags |= ADV_LAYER_HAS_SLOTS;
  AdvLayerSlot& s = layer->slots[slot];
  s.dwType |= type;
  s.lSource = source;
  std::memset(s.szFileName, 0, sizeof s.szFileName);
  return s;
}

void PutWords(AdvLayerSlot& s, int first, std::initializer_list<int32_t> values) {
  for (int32_t v : values) s.p[first++] = v;
}

// ---- operations with a file -------------------------------------------------------------

struct FileOperation {
  uint32_t type;
  const char* trace;   // command name in the trace line
  bool keepsResult;    // the command returns what the application returns
};

int RunFileOperation(AdvContext* c, const FileOperation& op) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int();
  const int32_t file = args.Int(), sx = args.Int(), sy = args.Int(), slot = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer || !SlotArg(slot)) return 0;
  if (static_cast<uint32_t>(file) == ADV_FILE_NONE || !HasPicture(layer)) return 1;
  AdvLayerSlot& s = Record(layer, slot, op.type, file);
  PutWords(s, 0, {x, y, sx, sy, w, h});
  AdvLayerSlotKeepName(c, &s, file);
  const int result = AdvLayerApplySlot(c, n, slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s %d, %d, %d, %d, %d, %d, %d, %d, %d", op.trace, n, x, y, w, h, file, sx, sy,
                 slot);
  return op.keepsResult ? result : 1;
}

int CmdSpMixFileToSprite(AdvContext* c) {
  return RunFileOperation(c, {ADV_OP_MIX_FILE, "sp_mix_file_to_sprite", true});
}
int CmdSpMixFileToSpriteEx(AdvContext* c) {
  return RunFileOperation(c, {ADV_OP_MIX_FILE_EX, "sp_mix_file_to_sprite", true});
}
int CmdSpBitbltFile(AdvContext* c) { return RunFileOperation(c, {ADV_OP_BITBLT_FILE, "sp_bitblt_file", false}); }
int CmdSpSetMask(AdvContext* c) { return RunFileOperation(c, {ADV_OP_MASK_TGA, "sp_set_mask", true}); }

// ---- operations with a source layer -----------------------------------------------------

// The destination and source layer tests of a recording command: null (graph error logged)
// outside 0..127.
struct LayerPair {
  AdvLayer* to = nullptr;
  AdvLayer* from = nullptr;
  bool Valid() const { return to && from; }
  bool Pictures() const { return HasPicture(to) && HasPicture(from); }
};

LayerPair TestLayers(AdvContext* c, int32_t n, int32_t source) {
  LayerPair pair;
  if (!(pair.to = AdvSpriteLayerArg(c, n))) return pair;
  pair.from = AdvSpriteLayerArg(c, source);
  return pair;
}

int CmdSpBitblt(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int();
  const int32_t source = args.Int(), sx = args.Int(), sy = args.Int(), slot = args.Int();
  const LayerPair layers = TestLayers(c, n, source);
  if (!layers.Valid()) return 0;
  if (slot != -1 && !SlotArg(slot)) return 0;
  if (!layers.Pictures()) return 1;
  if (slot == -1) {
    if (!AdvSpriteFastSkip())
      KuvCopySpriteToSpriteRGB(layers.to->lpImage->hSprite, x, y, layers.from->lpImage->hSprite, sx, sy, w, h);
  } else {
    PutWords(Record(layers.to, slot, ADV_OP_BITBLT, source), 0, {x, y, sx, sy, w, h});
    AdvLayerApplySlot(c, n, slot);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_bitblt %d, %d, %d, %d, %d, %d, %d, %d, %d", n, x, y, w, h, source, sx, sy,
                 slot);
  return 1;
}

int CmdSpChannelCopy(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int();
  const int32_t to_channel = args.Int(), source = args.Int(), sx = args.Int(), sy = args.Int();
  const int32_t from_channel = args.Int(), slot = args.Int();
  const LayerPair layers = TestLayers(c, n, source);
  if (!layers.Valid() || !SlotArg(slot)) return 0;
  if (!layers.Pictures()) return 1;
  PutWords(Record(layers.to, slot, ADV_OP_CHANNEL_COPY, source), 0, {x, y, sx, sy, w, h, to_channel, from_channel});
  AdvLayerApplySlot(c, n, slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_channel_copy %d, xywhc(%d, %d, %d, %d, %d), %d, xyc(%d, %d, %d)", n, x, y, w,
                 h, to_channel, source, sx, sy, slot);
  return 1;
}

// ---- filters from a source layer --------------------------------------------------------

// A filter command: the operation values after the two layers, then the slot. The trace shows
// the layers and the values.
struct FilterOperation {
  uint32_t type;
  const char* trace;  // "NAME  " before the numbers; "err " is put in between on failure
  int values;         // 1 or 3
};

int RunFilter(AdvContext* c, const FilterOperation& op) {
  AdvArgs args(c);
  const int32_t n = args.Int(), source = args.Int();
  int32_t v[3] = {};
  for (int i = 0; i < op.values; ++i) v[i] = args.Int();
  const int32_t slot = args.Int();
  const LayerPair layers = TestLayers(c, n, source);
  if (!layers.Valid() || !SlotArg(slot)) return 0;
  if (!layers.Pictures()) return 1;
  // Destination layer, then the values; the words up to p5 that the values leave are cleared.
  PutWords(Record(layers.to, slot, op.type, source), 0, {n, v[0], v[1], v[2], 0, 0});
  const bool done = AdvLayerApplySlot(c, n, slot) != 0;
  const char* mark = done ? "" : "err ";
  if (op.values == 1)
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s%s%d, %d, %d", op.trace, mark, n, source, v[0]);
  else
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s%s%d, %d, %d, %d, %d", op.trace, mark, n, source, v[0], v[1], v[2]);
  return 1;
}

int CmdSpBoxblur(AdvContext* c) { return RunFilter(c, {ADV_OP_BOX_BLUR, "sp_boxblur  ", 3}); }
int CmdSpGaussianblur(AdvContext* c) { return RunFilter(c, {ADV_OP_GAUSSIAN_BLUR, "sp_boxblur  ", 1}); }
int CmdSpAlphaCopy(AdvContext* c) { return RunFilter(c, {ADV_OP_ALPHA_COPY, "sp_alpha_copy  ", 1}); }
int CmdSpMotionblur(AdvContext* c) { return RunFilter(c, {ADV_OP_MOTION_BLUR, "sp_motionblur  ", 3}); }

// ---- alpha removal ----------------------------------------------------------------------

int RunDeleteNoAlpha(AdvContext* c, uint32_t type, const char* trace) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int(), slot = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer || !SlotArg(slot)) return 0;
  if (!HasPicture(layer)) return 1;
  // The source word and p2, p3 are not used and keep their values.
  layer->dwFlags |= ADV_LAYER_HAS_SLOTS;
  AdvLayerSlot& s = layer->slots[slot];
  s.dwType |= type;
  PutWords(s, 0, {x, y});
  PutWords(s, 4, {w, h});
  std::memset(s.szFileName, 0, sizeof s.szFileName);
  AdvLayerApplySlot(c, n, slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "%s %d, xywh(%d, %d, %d, %d), %d", trace, n, x, y, w, h, slot);
  return 1;
}

int CmdSpDeleteNoAlpha(AdvContext* c) { return RunDeleteNoAlpha(c, ADV_OP_DELETE_NO_ALPHA, "sp_delete_no_alpha"); }
int CmdSpDeleteNoAlpha255(AdvContext* c) {
  return RunDeleteNoAlpha(c, ADV_OP_DELETE_NO_ALPHA255, "sp_delete_no_alpha255");
}

const AdvCommandEntry kCommands[] = {
    {0x03001f, "sp_mix_file_to_sprite", CmdSpMixFileToSprite},
    {0x030026, "sp_bitblt", CmdSpBitblt},
    {0x030037, "sp_set_mask", CmdSpSetMask},
    {0x030038, "sp_bitblt_file", CmdSpBitbltFile},
    {0x03003f, "sp_boxblur", CmdSpBoxblur},
    {0x030043, "sp_channel_copy", CmdSpChannelCopy},
    {0x030044, "sp_delete_no_alpha", CmdSpDeleteNoAlpha},
    {0x030046, "sp_delete_no_alpha255", CmdSpDeleteNoAlpha255},
    {0x030047, "sp_gaussianblur", CmdSpGaussianblur},
    {0x030048, "sp_alpha_copy", CmdSpAlphaCopy},
    {0x03005b, "sp_motionblur", CmdSpMotionblur},
    {0x03005e, "sp_mix_file_to_sprite_ex", CmdSpMixFileToSpriteEx},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
