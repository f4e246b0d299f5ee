// Applying a layer's recorded image operations: at once when a command records one, and again
// after the layer's picture was loaded again.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/context.h"
#include "graphics/decode.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_ops.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_load.h"
#include "platform/file.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "util/sjis.h"

namespace {

// The slot's file name: the kept string-variable name, else the File.dat name (marked as used
// when MARK).
void SlotFileName(AdvContext* c, const AdvLayerSlot& slot, char name[33], bool mark = true) {
  std::memset(name, 0, 33);
  // The variable may have changed since the operation was recorded; the kept name makes a replay
  // load the same file.
  if (static_cast<uint32_t>(slot.lSource) & 0x10000000u) {
    std::memcpy(name, slot.szFileName, 32);
  } else {
    AdvGetFileName(c, name, static_cast<uint32_t>(slot.lSource), mark);
  }
  name[32] = 0;
}

// A temporary sprite of the slot's file, or 0.
uint32_t LoadTemporary(AdvContext* c, const AdvLayerSlot& slot) {
  // The caller owns the sprite and must release it.
  char name[33];
  SlotFileName(c, slot, name);
  int32_t w, h;
  AdvScreenSize(&w, &h);
  return AdvSpriteLoadUnlocked(name, w, h, 0);
}

// 0 stands both for a number outside the layers and for a layer without a picture; unlike the
// filters' lookup, this one logs nothing itself.
uint32_t SourceLayerSprite(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  return layer && layer->lpImage ? layer->lpImage->hSprite : 0;
}

using Op = int (*)(AdvContext* c, uint32_t dst, const AdvLayerSlot& s);

// One body for both mix operations, with the platform call as the template argument. p4 and p5
// come before the source sprite here, but last in the bitblt calls, so the argument lists must not
// be swapped.
template <int32_t (*Mix)(KuvHandle, int32_t, int32_t, int32_t, int32_t, KuvHandle, int32_t, int32_t)>
int MixFile(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  const uint32_t temp = LoadTemporary(c, s);
  if (!temp) return 0;
  // The mix's own result is not passed on: 1 means that the file was loaded.
  Mix(dst, s.p[0], s.p[1], s.p[4], s.p[5], temp, s.p[2], s.p[3]);
  KuvSpriteRelease(KuvRenderGetActive(), temp);
  return 1;
}

int Bitblt(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  KuvCopySpriteToSpriteRGB(dst, s.p[0], s.p[1], SourceLayerSprite(c, s.lSource), s.p[2], s.p[3], s.p[4], s.p[5]);
  return 1;
}

int BitbltFile(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  const uint32_t temp = LoadTemporary(c, s);
  if (!temp) return 0;
  KuvCopySpriteToSpriteRGB(dst, s.p[0], s.p[1], temp, s.p[2], s.p[3], s.p[4], s.p[5]);
  // Every replay loads the file anew, so the temporary sprite must go each time.
  KuvSpriteRelease(KuvRenderGetActive(), temp);
  return 1;
}

// True means that the file was opened, not that it was read in full; the vector's size tells how
// much arrived.
bool ReadGameFile(const char* name, std::vector<uint8_t>* out) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  out->resize(info[2]);
  size_t done = 0;
  // A read may give fewer bytes than asked: for 1000 bytes, 600 may come first and 400 in the next
  // round. The end of the file or an error stops the loop.
  while (done < out->size()) {
    const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  // Cuts off the zero bytes that were reserved but never read, so the decoder sees real data only.
  out->resize(done);
  return true;
}

int MaskTga(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  char name[33];
  SlotFileName(c, s, name);
  // Room for 32 bytes of name, the four of the extension and the terminator, 37 in all.
  char path[40];
  std::snprintf(path, sizeof path, "%s.tga", name);
  std::vector<uint8_t> file;
  if (!ReadGameFile(path, &file)) return 0;
  AdvPixelBuffer mask;
  // A file that opens but does not decode leaves the sprite as it was and still counts as done;
  // only a file that cannot be opened gives 0.
  if (AdvImageDecode(&mask, file.data(), file.size())) {
    // The view borrows the decoded pixels, so the buffer is freed only after the mask call.
    const KuvPixelBuffer view = {mask.width, mask.height, mask.pixels, mask.bytes};
    KuvSpriteMaskAlpha(dst, s.p[0], s.p[1], s.p[4], s.p[5], &view, s.p[2], s.p[3]);
    AdvPixelBufferFree(&mask);
  }
  return 1;
}

int ChannelCopy(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  KuvCopySpriteToSpriteChannel(dst, s.p[0], s.p[1], s.p[6], SourceLayerSprite(c, s.lSource), s.p[2], s.p[3],
                               s.p[4], s.p[5], s.p[7]);
  return 1;
}

// Works on the sprite alone: the slot's source, p2 and p3 are not used.
int DeleteNoAlpha(AdvContext*, uint32_t dst, const AdvLayerSlot& s) {
  KuvSpriteDeleteNoAlpha(dst, s.p[0], s.p[1], s.p[4], s.p[5]);
  return 1;
}

int DeleteNoAlpha255(AdvContext*, uint32_t dst, const AdvLayerSlot& s) {
  KuvSpriteDeleteNoAlpha255(dst, s.p[0], s.p[1], s.p[4], s.p[5]);
  return 1;
}

// The sprite of a layer that a filter slot names, tested as a command tests its layer: 0 after
// the graph error for a number outside 0..127, 0 for a layer without a picture.
uint32_t FilterLayerSprite(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  return layer && layer->lpImage ? layer->lpImage->hSprite : 0;
}

// Runs FILTER(destination sprite, source sprite) for a slot holding the destination layer in
// p0 and the source layer in its source word.
template <class Filter>
int WithFilterLayers(AdvContext* c, const AdvLayerSlot& s, Filter&& filter) {
  // The destination is tested first, and the source is not looked at when it fails, so at most one
  // of the two is reported.
  const uint32_t dst = FilterLayerSprite(c, s.p[0]);
  if (!dst) return 0;
  const uint32_t src = FilterLayerSprite(c, s.lSource);
  if (!src) return 0;
  return filter(dst, src) ? 1 : 0;
}

// The replayed layer's sprite is ignored: the slot names its own destination in p0, which can be
// another layer. The other filters and the stretch do the same.
int BoxBlur(AdvContext* c, uint32_t, const AdvLayerSlot& s) {
  return WithFilterLayers(c, s, [&](uint32_t dst, uint32_t src) {
    return KuvBoxBlurFilter(dst, src, s.p[1], s.p[2], s.p[3]);
  });
}

int GaussianBlur(AdvContext* c, uint32_t, const AdvLayerSlot& s) {
  return WithFilterLayers(c, s, [&](uint32_t dst, uint32_t src) { return KuvGaussianBlurFilter(dst, src, s.p[1]); });
}

int AlphaCopy(AdvContext* c, uint32_t, const AdvLayerSlot& s) {
  // Levels outside the range are pulled to its ends: 300 becomes 255 and -5 becomes 0.
  const int32_t level = std::clamp(s.p[1], 0, 255);
  return WithFilterLayers(c, s, [&](uint32_t dst, uint32_t src) { return KuvAlphaCopyFilter(dst, src, level); });
}

int MotionBlur(AdvContext* c, uint32_t, const AdvLayerSlot& s) {
  const double angle = AdvMotionBlurAngle(s.p[2]);
  return WithFilterLayers(c, s, [&](uint32_t dst, uint32_t src) {
    return KuvMotionBlurFilter(dst, src, s.p[1], angle, s.p[3]);
  });
}

// Recorded by graph_stretch: source layer, destination layer (p0), mode (p1).
int Stretch(AdvContext* c, uint32_t, const AdvLayerSlot& s) { return AdvGraphStretch(c, s.p[0], s.lSource, s.p[1]); }

// Fills the types without an operation, so that the table has no null entry and can be called
// without a test.
int Nothing(AdvContext*, uint32_t, const AdvLayerSlot&) { return 1; }

// Indexed by the slot type, so the order must match the ADV_OP values. A new type goes at its own
// number; the bound in AdvLayerApplySlot follows the table's size.
const Op kReplay[15] = {
    Nothing,                          // 0: empty slot
    MixFile<KuvMixSpriteToSprite>,    // 1 sp_mix_file_to_sprite
    Bitblt,                           // 2 sp_bitblt
    BitbltFile,                       // 3 sp_bitblt_file
    MaskTga,                          // 4 sp_set_mask
    BoxBlur,                          // 5 sp_boxblur
    ChannelCopy,                      // 6 sp_channel_copy
    DeleteNoAlpha,                    // 7 sp_delete_no_alpha
    Stretch,                          // 8 graph_stretch
    DeleteNoAlpha255,                 // 9 sp_delete_no_alpha255
    GaussianBlur,                     // 10 sp_gaussianblur
    Nothing,                          // 11
    AlphaCopy,                        // 12 sp_alpha_copy
    MotionBlur,                       // 13 sp_motionblur
    MixFile<KuvMixSpriteToSpriteEx>,  // 14 sp_mix_file_to_sprite_ex
};

}  // namespace

int AdvLayerApplySlot(AdvContext* c, int32_t n, int32_t slot) {
  AdvLayer* layer = AdvLayerGet(c, n);
  // The slot number is tested here, before it indexes the array below.
  if (!layer || !layer->lpImage || slot < 0 || slot >= ADV_LAYER_SLOT_OPS || AdvSpriteFastSkip()) return 1;
  // A pure child link becomes type 0 and so does nothing.
  const uint32_t type = layer->slots[slot].dwType & ~ADV_SLOT_CHILD;
  // Slot types also come from save data and may lie beyond the table; such a slot is passed over
  // as done.
  if (type >= std::size(kReplay)) return 1;
  return kReplay[type](c, layer->lpImage->hSprite, layer->slots[slot]);
}

void AdvLayerSlotPreload(AdvContext* c, const AdvLayerSlot& slot) {
  const uint32_t type = slot.dwType & ~ADV_SLOT_CHILD;
  // Only these three load their picture through the sprite loader. The mask operation reads its
  // file directly, so a preload would not help it.
  if (type != ADV_OP_MIX_FILE && type != ADV_OP_BITBLT_FILE && type != ADV_OP_MIX_FILE_EX) return;
  char name[33];
  // Not marked as used: that happens when the slot is really applied.
  SlotFileName(c, slot, name, false);
  AdvSpritePreload(name);
}

void AdvLayerReplaySlots(AdvContext* c, int32_t n) {
  // Slots run in ascending order because a later operation works on the pixels left by an earlier
  // one. Results are ignored, so one missing file does not stop the rest.
  for (int32_t slot = 0; slot < ADV_LAYER_SLOT_OPS; ++slot) AdvLayerApplySlot(c, n, slot);
}

int AdvGraphStretch(AdvContext* c, int32_t destination, int32_t source, int32_t mode) {
  AdvLayer* to = AdvSpriteLayerArg(c, destination);
  if (!to) return 0;
  AdvLayer* from = AdvSpriteLayerArg(c, source);
  if (!from) return 0;
  // With an empty layer on either side nothing is copied, but the result is still 1, while the
  // filters give 0 in that case.
  if (to->lpImage && from->lpImage) StretchImage(to->lpImage->hSprite, from->lpImage->hSprite, mode, 0);
  return 1;
}

double AdvMotionBlurAngle(int32_t units) {
  // The remainder keeps the sign of its operand, so negative angles are lifted into 0..4095: -1024
  // becomes 3072, three quarters of a turn.
  int32_t m = units % 4096;
  if (m < 0) m += 4096;
  // Pi in float precision times 1/2048, which is a full turn over 4096: 1024 units give about
  // 1.5708.
  return m * 3.1415927410125732 * 0.00048828125;
}

void AdvLayerSlotKeepName(AdvContext* c, AdvLayerSlot* slot, int32_t file) {
  // Cleared even when no name follows, so a reused slot keeps no old name; all 32 bytes also go
  // into the save data.
  std::memset(slot->szFileName, 0, sizeof slot->szFileName);
  if (!(static_cast<uint32_t>(file) & 0x10000000u)) return;
  // Without the marker bit the number is the variable's own: 0x10000005 reads variable 5.
  AdvSjisCopyCut(slot->szFileName, sizeof slot->szFileName, AdvGetVarString(c, static_cast<uint32_t>(file) & ~0x10000000u));
}
