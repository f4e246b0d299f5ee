// Replaying a layer's recorded image operations after its picture was loaded again.
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/context.h"
#include "graphics/decode.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_load.h"
#include "platform/file.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/operands.h"
#include "script/value_stack.h"

namespace {

// The slot's file name: the kept string-variable name, else the File.dat name.
void SlotFileName(AdvContext* c, const AdvLayerSlot& slot, char name[33]) {
  std::memset(name, 0, 33);
  if (static_cast<uint32_t>(slot.lSource) & 0x10000000u) {
    std::memcpy(name, slot.szFileName, 32);
  } else {
    AdvGetFileName(c, name, static_cast<uint32_t>(slot.lSource), true);
  }
  name[32] = 0;
}

// A temporary sprite of the slot's file, or 0.
uint32_t LoadTemporary(AdvContext* c, const AdvLayerSlot& slot) {
  char name[33];
  SlotFileName(c, slot, name);
  int32_t w, h;
  AdvScreenSize(&w, &h);
  return AdvSpriteLoadUnlocked(name, w, h, 0);
}

uint32_t SourceLayerSprite(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  return layer && layer->lpImage ? layer->lpImage->hSprite : 0;
}

using Op = int (*)(AdvContext* c, uint32_t dst, const AdvLayerSlot& s);

template <int32_t (*Mix)(KuvHandle, int32_t, int32_t, int32_t, int32_t, KuvHandle, int32_t, int32_t)>
int MixFile(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  const uint32_t temp = LoadTemporary(c, s);
  if (!temp) return 0;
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
  KuvSpriteRelease(KuvRenderGetActive(), temp);
  return 1;
}

bool ReadGameFile(const char* name, std::vector<uint8_t>* out) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(name, info);
  if (fd < 0) return false;
  out->resize(info[2]);
  size_t done = 0;
  while (done < out->size()) {
    const ssize_t n = ::read(fd, out->data() + done, out->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  out->resize(done);
  return true;
}

int MaskTga(AdvContext* c, uint32_t dst, const AdvLayerSlot& s) {
  char name[33];
  SlotFileName(c, s, name);
  char path[40];
  std::snprintf(path, sizeof path, "%s.tga", name);
  std::vector<uint8_t> file;
  if (!ReadGameFile(path, &file)) return 0;
  AdvPixelBuffer mask;
  if (AdvImageDecode(&mask, file.data(), file.size())) {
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

int DeleteNoAlpha(AdvContext*, uint32_t dst, const AdvLayerSlot& s) {
  KuvSpriteDeleteNoAlpha(dst, s.p[0], s.p[1], s.p[4], s.p[5]);
  return 1;
}

int DeleteNoAlpha255(AdvContext*, uint32_t dst, const AdvLayerSlot& s) {
  KuvSpriteDeleteNoAlpha255(dst, s.p[0], s.p[1], s.p[4], s.p[5]);
  return 1;
}

// The filters and the stretch are replayed by the commands that record them; until those are
// built the slot is kept and replays as nothing.
int Nothing(AdvContext*, uint32_t, const AdvLayerSlot&) { return 1; }

const Op kReplay[15] = {
    Nothing,                        // 0: empty slot
    MixFile<KuvMixSpriteToSprite>,  // 1 sp_mix_file_to_sprite
    Bitblt,                         // 2 sp_bitblt
    BitbltFile,                     // 3 sp_bitblt_file
    MaskTga,                        // 4 sp_set_mask
    Nothing,                        // 5 sp_boxblur
    ChannelCopy,                    // 6 sp_channel_copy
    DeleteNoAlpha,                  // 7 sp_delete_no_alpha
    Nothing,                        // 8 graph_stretch
    DeleteNoAlpha255,               // 9 sp_delete_no_alpha255
    Nothing,                        // 10 sp_gaussianblur
    Nothing,                        // 11
    Nothing,                        // 12 sp_alpha_copy
    Nothing,                        // 13 sp_motionblur
    MixFile<KuvMixSpriteToSpriteEx>,  // 14 sp_mix_file_to_sprite_ex
};

}  // namespace

void AdvLayerReplaySlots(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  if (!layer || !layer->lpImage || AdvSpriteFastSkip()) return;
  for (const AdvLayerSlot& slot : layer->slots) {
    const uint32_t type = slot.dwType & ~ADV_SLOT_CHILD;
    if (type < 15) kReplay[type](c, layer->lpImage->hSprite, slot);
  }
}

void AdvLayerSlotKeepName(AdvContext* c, AdvLayerSlot* slot, int32_t file) {
  std::memset(slot->szFileName, 0, sizeof slot->szFileName);
  if (!(static_cast<uint32_t>(file) & 0x10000000u)) return;
  const char* text = AdvGetVarString(c, static_cast<uint32_t>(file) & ~0x10000000u);
  std::memcpy(slot->szFileName, text, strnlen(text, 32));
  slot->szFileName[31] = 0;
}
