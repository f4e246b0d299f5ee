// The raster-effect slots of layer pictures: starting an effect, reclaiming ended ones, the
// release, the reset and the snapshot block.
#include "graphics/raster.h"

#include <cstring>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/used_list.h"
#include "platform/effect.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "save/save_buffer.h"

AdvFxWait AdvFxWaitState;

namespace {

AdvFxSlot g_slots[ADV_FX_SLOTS];
AdvFxSlot g_anchor;  // its next is the head of the used list

enum : uint32_t { kTerminator = 0xFFFFFFFFu };

void Free(AdvFxSlot* slot) {
  if (slot->lpParams) KuvMemoryFree(slot->lpParams);
  AdvUsedListRemove(slot);
  std::memset(static_cast<void*>(slot), 0, sizeof *slot);
}

// The sprite handle of the layer image that SLOT names, or null.
const uint32_t* SlotSprite(const AdvFxSlot* slot) {
  AdvImage* image = AdvImageFromNumber(static_cast<uint32_t>(slot->lLayer));
  return image ? &image->hSprite : nullptr;
}

AdvFxSlot* FreeSlot() {
  for (AdvFxSlot& slot : g_slots)
    if (slot.lState == ADV_FX_FREE) return &slot;
  return nullptr;
}

void ForgetLayerPointer(AdvContext* c, const AdvFxSlot* slot) {
  for (AdvLayer& layer : c->layers)
    if (layer.lpFx == slot) layer.lpFx = nullptr;
}

void PutWord(AdvContext* c, uint32_t word) {
  const uint8_t bytes[4] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
  AdvSaveBufferAppend(c, bytes, sizeof bytes);
}

// One record of the block: its fields, as far as the record has them.
struct Record {
  uint32_t state = 0;
  int32_t layer = 0, flag = 0, speed1 = 0, speed2 = 0, parameter = 0;
  bool restart() const { return state == ADV_FX_RUNNING && flag == 0; }
};

// Reads the next record; false at the terminator or on a record that no writer makes: more than
// eight, a state other than running or stopping, a layer outside the table, too few bytes.
bool NextRecord(adv::ByteReader& in, int index, Record* r, bool* end) {
  *end = false;
  if (!in.has(4)) return false;
  r->state = in.u32();
  if (r->state == kTerminator) {
    *end = true;
    return true;
  }
  if (index >= ADV_FX_SLOTS || (r->state != ADV_FX_RUNNING && r->state != ADV_FX_STOPPING)) return false;
  if (r->state != ADV_FX_RUNNING) return true;
  if (!in.has(8)) return false;
  r->layer = in.i32();
  r->flag = in.i32();
  if (r->layer < 0 || r->layer >= ADV_LAYER_COUNT) return false;
  if (r->flag != 0) return true;
  if (!in.has(12)) return false;
  r->speed1 = in.i32();
  r->speed2 = in.i32();
  r->parameter = in.i32();
  return true;
}

// Walks the block, calling EACH for every record; false when it is damaged.
template <typename Each>
bool Walk(adv::ByteReader& in, Each each) {
  for (int index = 0;; ++index) {
    Record r;
    bool end = false;
    if (!NextRecord(in, index, &r, &end)) return false;
    if (end) return true;
    each(r);
  }
}

}  // namespace

KuvFxWave AdvFxWaveOf(int32_t parameter, int32_t speed1, int32_t speed2) {
  auto speed = [](int32_t v) { return static_cast<float>(static_cast<double>(static_cast<uint32_t>(v)) * 0.01); };
  return KuvFxWave{parameter, speed(speed1), speed(speed2)};
}

AdvFxSlot* AdvFxSlotAt(int index) { return index >= 0 && index < ADV_FX_SLOTS ? &g_slots[index] : nullptr; }
AdvFxSlot* AdvFxListHead() { return g_anchor.next; }

int AdvFxRelease(AdvFxSlot** slot) {
  if (!slot || !*slot) return 0;
  KuvReleaseFxEffect(SlotSprite(*slot), KUV_FX_ANY_OF_SPRITE);
  Free(*slot);
  *slot = nullptr;
  return 1;
}

void AdvFxSweep(AdvContext* c) {
  for (AdvFxSlot& slot : g_slots) {
    if (slot.lState != ADV_FX_STOPPING) continue;
    const uint32_t* sprite = SlotSprite(&slot);
    if (!sprite) continue;
    if (KuvSpriteGetFxEffectState(*sprite) != 0) continue;
    ForgetLayerPointer(c, &slot);
    Free(&slot);
  }
}

void AdvRasterReset(AdvContext* c) {
  for (AdvFxSlot* slot = g_anchor.next; slot; slot = slot->next)
    if (slot->lpParams) KuvMemoryFree(slot->lpParams);
  std::memset(static_cast<void*>(g_slots), 0, sizeof g_slots);
  std::memset(static_cast<void*>(&g_anchor), 0, sizeof g_anchor);
  AdvFxWaitState = {};
  // The layers' pointers would name cleared slots (the layer release follows in the reset).
  for (AdvLayer& layer : c->layers) layer.lpFx = nullptr;
}

int AdvFxStart(AdvContext* c, int32_t n, int32_t speed1, int32_t speed2, int32_t parameter) {
  AdvLayer* layer = AdvLayerGet(c, n);
  if (!layer || !layer->lpImage) return 1;
  auto* params = static_cast<int32_t*>(KuvMemoryAlloc(12, 0));
  if (!params) return 0;
  params[0] = speed1;
  params[1] = speed2;
  params[2] = parameter;
  AdvFxSweep(c);
  // The layer's earlier effect gives way: left in the list it would run on unseen by the
  // commands and come back after every load.
  AdvFxRelease(&layer->lpFx);
  AdvFxSlot* slot = FreeSlot();
  if (!slot) {
    KuvMemoryFree(params);
    return 1;
  }
  slot->lLayer = n;
  slot->lFlag = 0;
  slot->lState = ADV_FX_RUNNING;
  slot->lpParams = params;
  AdvUsedListPush(g_anchor, slot);
  layer->lpFx = slot;
  const KuvFxWave wave = AdvFxWaveOf(parameter, speed1, speed2);
  KuvSetFxEffect(&layer->lpImage->hSprite, KUV_FX_SPRITE, KUV_FX_START, parameter, &wave);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "fx_raster_start %d, %d, %d, %d", n, speed1, speed2, parameter);
  return 1;
}

void AdvFxSave(AdvContext* c) {
  for (const AdvFxSlot* slot = g_anchor.next; slot; slot = slot->next) {
    PutWord(c, static_cast<uint32_t>(slot->lState));
    if (slot->lState != ADV_FX_RUNNING) continue;
    PutWord(c, static_cast<uint32_t>(slot->lLayer));
    PutWord(c, static_cast<uint32_t>(slot->lFlag));
    if (slot->lFlag != 0) continue;
    const int32_t* p = slot->lpParams;
    for (int i = 0; i < 3; ++i) PutWord(c, p ? static_cast<uint32_t>(p[i]) : 0);
  }
  PutWord(c, kTerminator);
}

bool AdvFxBlockCheck(adv::ByteReader& in) {
  return Walk(in, [](const Record&) {});
}

// Running effects start again in the order they were written; stopping ones are gone. The
// values go straight to the start, not through the restored value stack.
bool AdvFxRestore(AdvContext* c, adv::ByteReader& in) {
  return Walk(in, [c](const Record& r) {
    if (r.restart()) AdvFxStart(c, r.layer, r.speed1, r.speed2, r.parameter);
  });
}
