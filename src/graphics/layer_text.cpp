// A layer's text list: save data and drawing onto the layer's sprite.
#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_save.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/sprite.h"

namespace {

// The limit counts bytes and is inclusive: 260 passes, 261 does not. Save, load and skip share it,
// so no text that is written can be refused for its length on reading.
constexpr uint32_t kSavedTextMax = 260;

AdvLayerTextList* ListOf(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  return layer ? layer->VecTagTextPtr : nullptr;
}

}  // namespace

// A missing layer or list is written as count 0. Each entry takes eight 4-byte words, a length and
// the bytes without a NUL, so a 5-byte text needs 32 + 4 + 5 = 41 bytes. AdvLayerTextLoad and
// AdvLayerTextSkip must follow any change here.
void AdvLayerTextSave(AdvContext* c, int32_t n, adv::ByteWriter& out) {
  const AdvLayerTextList* list = ListOf(c, n);
  const uint32_t count = list ? static_cast<uint32_t>(list->size()) : 0;
  out.u32(count);
  for (uint32_t i = 0; i < count; ++i) {
    const AdvLayerText& t = (*list)[i];
    out.i32(t.lKind);
    out.i32(t.lFontType);
    out.i32(t.lFontEffect);
    out.i32(t.lFontSize);
    out.u32(t.dwColour1);
    out.u32(t.dwColour2);
    out.i32(t.lX);
    out.i32(t.lY);
    // The count is already out, so an oversized text still needs its place: its length goes in as
    // 0, and loading then drops the entry.
    if (t.text.size() > kSavedTextMax) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error write layerEx over string count=%d", static_cast<int>(i));
      out.u32(0);
      continue;
    }
    out.u32(static_cast<uint32_t>(t.text.size()));
    out.bytes(t.text.data(), t.text.size());
  }
}

bool AdvLayerTextLoad(AdvContext* c, int32_t n, adv::ByteReader& in) {
  AdvLayerTextList* list = ListOf(c, n);
  if (!list) return false;
  if (!list->empty()) KuvDebugPrintf(KUV_LOG_ERROR, 0, "error AdvGraphicLoad: prev VecTagTextPtr");
  const uint32_t count = in.u32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    AdvLayerText t;
    t.lKind = in.i32();
    t.lFontType = in.i32();
    t.lFontEffect = in.i32();
    t.lFontSize = in.i32();
    t.dwColour1 = in.u32();
    t.dwColour2 = in.u32();
    t.lX = in.i32();
    t.lY = in.i32();
    const uint32_t length = in.u32();
    if (length > kSavedTextMax) {
      // Damaged data: the length cannot be trusted to skip the text either.
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error layerEx over string count=%d", static_cast<int>(i));
      return false;
    }
    // The entry's nine words have been read by now, so leaving it out keeps the reader at the next
    // entry.
    if (length == 0) continue;
    t.text.resize(length);
    if (!in.bytes(t.text.data(), length)) return false;
    list->push_back(std::move(t));
  }
  return in.ok();
}

bool AdvLayerTextSkip(adv::ByteReader& in) {
  const uint32_t count = in.u32();
  for (uint32_t i = 0; i < count && in.ok(); ++i) {
    // Kind to y position, the same eight words the save writes.
    in.skip(8 * 4);
    const uint32_t length = in.u32();
    if (length > kSavedTextMax) return false;
    in.skip(length);
  }
  return in.ok();
}

void AdvLayerTextRedraw(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvLayerGet(c, n);
  AdvLayerTextList* list = ListOf(c, n);
  if (!list) return;
  for (const AdvLayerText& t : *list) {
    if (!layer->lpImage || !layer->lpImage->hSprite) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error hSprite or lpImage = nullptr");
      continue;
    }
    // The font settings belong to no sprite, so each entry puts back what it found; otherwise the
    // next text drawn elsewhere would come out in this entry's font.
    const int32_t type = KuvFontGetType(), effect = KuvFontGetEffect(), size = KuvFontGetFontSize();
    uint32_t colour = 0, edge = 0;
    KuvFontGetColor(&colour, &edge);
    KuvFontSetType(t.lFontType);
    KuvFontSetEffect(t.lFontEffect);
    KuvFontSetFontSize(t.lFontSize);
    KuvFontSetColor(t.dwColour1, t.dwColour2);
    KuvSpriteCreateTextEx(layer->lpImage->hSprite, t.text.c_str(), t.lX, t.lY, -1);
    KuvFontSetType(type);
    KuvFontSetEffect(effect);
    KuvFontSetFontSize(size);
    KuvFontSetColor(colour, edge);
  }
}
