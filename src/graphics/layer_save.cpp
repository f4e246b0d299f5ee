#include "graphics/layer_save.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_ops.h"
#include "graphics/layout.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_load.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/operands.h"

namespace {

constexpr uint32_t kFilterOptions[14] = {0, 1, 2, 3, 4, 0x105, 0x205, 0x305, 0x405, 0x505, 0x605, 0x705, 0x805,
                                         0xFFFFFFFF};

void AppendPiece(adv::ByteWriter& out, const adv::ByteWriter& piece, size_t limit) {
  if (out.size() + piece.size() > limit) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
    return;
  }
  out.bytes(piece.data(), piece.size());
}

void WriteSlot(adv::ByteWriter& out, const AdvLayerSlot& s) {
  out.u32(s.dwType);
  out.i32(s.lSource);
  out.words(s.p, std::size(s.p));
  out.bytes(s.szFileName, 32);
  out.bytes(s.reserved, 8);
}

void ReadSlot(adv::ByteReader& in, AdvLayerSlot* s) {
  s->dwType = in.u32();
  s->lSource = in.i32();
  for (int32_t& v : s->p) v = in.i32();
  in.bytes(s->szFileName, 32);
  in.bytes(s->reserved, 8);
}

void WriteLayer(AdvContext* c, int32_t n, adv::ByteWriter& out) {
  const AdvLayer& layer = c->layers[n];
  const AdvImage* image = layer.lpImage;
  // The reader stops at a 0: nothing else may follow it, whatever the image says.
  if (!image || layer.lTransitionState == ADV_TRANSITION_REMOVE || image->lFileNo == 0) {
    out.u32(0);
    return;
  }
  out.i32(image->lFileNo);
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  out.words(info, KUV_INFO_WORDS);
  AdvImageTransformWrite(out, image->t);
  uint8_t layout[ADV_LAYOUT_RECORD_BYTES];
  AdvLayoutRecordWrite(image->layout, layout);
  out.bytes(layout, sizeof layout);
  out.u32(image->dwAnimeNo);
  out.u32(layer.dwFlags);
  out.i32(layer.lUserValue);
  out.i32(layer.lShakeAxis);
  out.i32(layer.lShakeAmplitude);
  out.i32(layer.lShakeDuration);
  out.u32(layer.dwShakeStart);
  out.i32(layer.lMovieLoop);
  for (const AdvLayerSlot& s : layer.slots) WriteSlot(out, s);
  AdvLayerTextSave(c, n, out);
  if (static_cast<uint32_t>(image->lFileNo) & 0x10000000u) out.bytes(image->szFileName, 32);
}

struct Restored {
  int32_t file = 0;
  uint32_t info[KUV_INFO_WORDS] = {};
  uint32_t anime = 0;
};

// Step b: the fixed fields into the image and the layer.
bool ReadFixed(adv::ByteReader& in, int32_t n, AdvLayer* layer, AdvImage* image, Restored* r) {
  for (uint32_t& w : r->info) w = in.u32();
  AdvImageTransformRead(in, &image->t);
  uint8_t layout[ADV_LAYOUT_RECORD_BYTES] = {};
  in.bytes(layout, sizeof layout);
  AdvLayoutRecordRead(layout, &image->layout);
  r->anime = in.u32();
  layer->dwFlags = in.u32();
  layer->lUserValue = in.i32();
  layer->lShakeAxis = in.i32();
  layer->lShakeAmplitude = in.i32();
  layer->lShakeDuration = in.i32();
  layer->dwShakeStart = in.u32();
  layer->lMovieLoop = in.i32();
  for (AdvLayerSlot& s : layer->slots) ReadSlot(in, &s);
  if (r->anime > 128) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR load layer=%d dwAnimeNo=%d / lFileNo=%d / szFileName=%.32s", n,
                   r->anime, r->file, image->szFileName);
    r->anime = 0;
  }
  return in.ok();
}

// The name a restored layer loads: the kept string-variable name or the File.dat name, replaced
// by the layout table's file when the table has a record for it (then in FOUND, and true).
bool RestoredName(AdvContext* c, int32_t file, const char* kept, bool mark, char name[33], AdvLayoutRecord* found) {
  std::memset(name, 0, 33);
  if (static_cast<uint32_t>(file) & 0x10000000u) {
    std::memcpy(name, kept, 32);
  } else {
    AdvGetFileName(c, name, static_cast<uint32_t>(file), mark);
  }
  name[32] = 0;
  if (!AdvLayoutFind(name, found)) return false;
  std::memset(name, 0, 33);
  std::memcpy(name, found->szFile, 32);
  return true;
}

// Steps d and e: the name (through the layout table), the sprite and its platform state.
void LoadSprite(AdvContext* c, AdvImage* image, const Restored& r, AdvLayoutRecord* layout) {
  char name[33];
  AdvLayoutRecord found;
  if (RestoredName(c, r.file, image->szFileName, true, name, &found)) {
    *layout = found;
  } else if (image->layout.dwFlags) {
    *layout = image->layout;
  } else {
    *layout = {};
  }
  image->hSprite = AdvSpriteLoadUnlocked(name, static_cast<int32_t>(r.info[KUV_INFO_WIDTH]),
                                         static_cast<int32_t>(r.info[KUV_INFO_HEIGHT]),
                                         static_cast<int32_t>(r.info[KUV_INFO_PRIORITY]));
  if (image->hSprite) KuvSpriteSetInfo(image->hSprite, r.info);
  image->lFileNo = r.file;
}

// Step h: filters, shake, movie, layout.
void RestoreLook(AdvLayer* layer, AdvImage* image, uint32_t anime, const AdvLayoutRecord& layout) {
  if (!AdvSpriteFastSkip())
    for (int bit = 1; bit <= 13; ++bit)
      if (layer->dwFlags & (1u << bit)) KuvSpriteSetOption(image->hSprite, kFilterOptions[bit]);
  if ((layer->dwFlags & ADV_LAYER_SHAKE) && layer->lShakeDuration == -1) layer->dwShakeStart = KuvtimeGetTime();
  if (layer->dwFlags & ADV_LAYER_MOVIE) KuvMSpritePlay(image->hSprite, layer->lMovieLoop);
  if (anime) {
    AdvImageApplyLayout(image, layout, ADV_LAYOUT_RENDER_MODE | ADV_LAYOUT_ANIME);
    if (image->dwAnimeNo && AdvAnimNodeState(image->dwAnimeNo) == ADV_ANIM_LOADED) AdvAnimRun(image->dwAnimeNo);
  } else {
    AdvImageApplyLayout(image, layout, ADV_LAYOUT_RENDER_MODE);
  }
}

// What the second pass needs of a layer whose picture the first pass loaded.
struct Loaded {
  bool present = false;
  uint32_t anime = 0;
  AdvLayoutRecord layout = {};
};

// Steps a to e: the layer's fields and its picture.
bool LoadLayer(AdvContext* c, int32_t n, adv::ByteReader& in, Loaded* loaded) {
  Restored r;
  r.file = in.i32();
  if (!in.ok()) return false;
  if (r.file == 0) return true;
  AdvLayer* layer = &c->layers[n];
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
  if (!image) return false;
  if (!ReadFixed(in, n, layer, image, &r) || !AdvLayerTextLoad(c, n, in) ||
      ((static_cast<uint32_t>(r.file) & 0x10000000u) && !in.bytes(image->szFileName, 32))) {
    AdvImageReleaseNow(image);
    return false;
  }
  LoadSprite(c, image, r, &loaded->layout);
  layer->lpImage = image;
  loaded->present = true;
  loaded->anime = r.anime;
  return true;
}

// Steps f to h, once every layer's picture is back: an operation that reads another layer (a
// copy, a blur, an alpha copy) finds that layer's picture whatever its number.
void FinishLayer(AdvContext* c, int32_t n, const Loaded& loaded) {
  AdvLayer* layer = &c->layers[n];
  if (!loaded.present || !layer->lpImage) return;
  if (layer->dwFlags & ADV_LAYER_HAS_SLOTS) AdvLayerReplaySlots(c, n);
  AdvLayerTextRedraw(c, n);
  RestoreLook(layer, layer->lpImage, loaded.anime, loaded.layout);
}

// Starts decoding the pictures the block will load, the layers' in order and then those of
// their file operations, on the platform's worker threads; reads a copy of the reader and stops
// quietly where the data is damaged (the restore itself reports it).
void PreloadPictures(AdvContext* c, adv::ByteReader in) {
  std::vector<AdvLayerSlot> operations;
  for (int32_t n = 0; n < ADV_LAYER_SAVED; ++n) {
    const int32_t file = in.i32();
    if (!in.ok()) break;
    if (file == 0) continue;
    in.skip(KUV_INFO_WORDS * 4);
    AdvImageTransform transform;
    AdvImageTransformRead(in, &transform);
    in.skip(ADV_LAYOUT_RECORD_BYTES + 4);
    const uint32_t flags = in.u32();
    in.skip(4 + 16 + 4);
    AdvLayerSlot slots[ADV_LAYER_SLOT_OPS];
    for (AdvLayerSlot& slot : slots) ReadSlot(in, &slot);
    char kept[32] = {};
    if (!AdvLayerTextSkip(in) || ((static_cast<uint32_t>(file) & 0x10000000u) && !in.bytes(kept, 32))) break;
    char name[33];
    AdvLayoutRecord found;
    RestoredName(c, file, kept, false, name, &found);
    AdvSpritePreload(name);
    if (flags & ADV_LAYER_HAS_SLOTS) operations.insert(operations.end(), std::begin(slots), std::end(slots));
  }
  for (const AdvLayerSlot& slot : operations) AdvLayerSlotPreload(c, slot);
}

}  // namespace

void AdvImageTransformWrite(adv::ByteWriter& out, const AdvImageTransform& t) {
  for (int32_t v : t.pos) out.i32(v);
  for (int32_t v : t.posOffset) out.i32(v);
  for (int32_t v : t.rotation) out.i32(v);
  for (int32_t v : t.rotationOffset) out.i32(v);
  out.i32(t.bRect);
  for (int32_t v : t.rect) out.i32(v);
  for (float v : t.scale) out.f32(v);
  for (float v : t.scaleOffset) out.f32(v);
  out.u32(t.dwColour);
  for (int16_t v : t.colourOffset) out.u16(static_cast<uint16_t>(v));
  out.i32(t.lAspectType);
  for (float v : t.fpos) out.f32(v);
  for (float v : t.fposOffset) out.f32(v);
  for (float v : t.frotation) out.f32(v);
  for (float v : t.frotationOffset) out.f32(v);
}

void AdvImageTransformRead(adv::ByteReader& in, AdvImageTransform* t) {
  for (int32_t& v : t->pos) v = in.i32();
  for (int32_t& v : t->posOffset) v = in.i32();
  for (int32_t& v : t->rotation) v = in.i32();
  for (int32_t& v : t->rotationOffset) v = in.i32();
  t->bRect = in.i32();
  for (int32_t& v : t->rect) v = in.i32();
  for (float& v : t->scale) v = in.f32();
  for (float& v : t->scaleOffset) v = in.f32();
  t->dwColour = in.u32();
  for (int16_t& v : t->colourOffset) v = static_cast<int16_t>(in.u16());
  t->lAspectType = in.i32();
  for (float& v : t->fpos) v = in.f32();
  for (float& v : t->fposOffset) v = in.f32();
  for (float& v : t->frotation) v = in.f32();
  for (float& v : t->frotationOffset) v = in.f32();
}

void AdvGraphicSave(AdvContext* c, adv::ByteWriter& out, size_t limit) {
  adv::ByteWriter faces(128);
  for (const AdvFaceSlot& f : c->faces) {
    faces.i32(f.lLayer);
    faces.i32(f.lPriorityOffset);
    faces.i32(f.lAnchorX);
    faces.i32(f.lAnchorY);
  }
  AppendPiece(out, faces, limit);
  for (int32_t n = 0; n < ADV_LAYER_SAVED; ++n) {
    const size_t start = out.size();
    WriteLayer(c, n, out);
    if (out.size() <= limit) continue;
    // A layer left out would shift every later one: it goes as absent when that still fits.
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
    const bool was_absent = out.size() - start <= 4;
    out.truncate(start);
    if (!was_absent && start + 4 <= limit) out.u32(0);
  }
}

int AdvGraphicLoad(AdvContext* c, adv::ByteReader& in) {
  for (AdvFaceSlot& f : c->faces) {
    f.lLayer = in.i32();
    f.lPriorityOffset = in.i32();
    f.lAnchorX = in.i32();
    f.lAnchorY = in.i32();
  }
  if (!in.ok()) return 0;
  PreloadPictures(c, in);
  Loaded loaded[ADV_LAYER_SAVED];
  for (int32_t n = 0; n < ADV_LAYER_SAVED; ++n)
    if (!LoadLayer(c, n, in, &loaded[n])) return 0;
  for (int32_t n = 0; n < ADV_LAYER_SAVED; ++n) FinishLayer(c, n, loaded[n]);
  AdvFaceShow(c, 0);
  return 1;
}
