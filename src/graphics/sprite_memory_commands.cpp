// Group 0x03: scripted access to the bytes of a locked layer sprite (lock, unlock, reads,
// writes and copies through buffer references).
#include <cstring>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/sprite_check.h"
#include "graphics/sprite_memory.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/variables.h"

namespace {

uint32_t LayerSprite(const AdvLayer* layer) { return layer->lpImage ? layer->lpImage->hSprite : 0; }

// A layer argument of the access commands: the graph error (command result 0) outside
// 0..127; USABLE is false when the layer has no picture to act on.
struct AccessLayer {
  bool valid = false;
  bool usable = false;
};

AccessLayer TestLayer(AdvContext* c, int32_t n) {
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  return {layer != nullptr, layer && LayerSprite(layer)};
}

// The byte address of a pointer and an offset, or 0 for a zero pointer or a negative offset.
uint64_t Address(int32_t pointer, int32_t offset) {
  if (pointer == 0 || offset < 0) return 0;
  return uint64_t{static_cast<uint32_t>(pointer)} + static_cast<uint64_t>(offset);
}

int CmdSpMemLock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), pointer_word = args.Int(), pitch_word = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!AdvSpriteIndexArg(pointer_word, ADV_TEMP_MEMORY_SIZE) || !AdvSpriteIndexArg(pitch_word, ADV_TEMP_MEMORY_SIZE))
    return 0;
  c->tempMemory[pointer_word] = 0;
  c->tempMemory[pitch_word] = 0;
  if (AdvSpriteFastSkip() || !LayerSprite(layer)) return 1;
  int32_t pitch = 0;
  const uint32_t reference = AdvSpriteMemoryLock(n, LayerSprite(layer), &pitch);
  if (!reference) return 1;
  c->tempMemory[pointer_word] = static_cast<int32_t>(reference);
  c->tempMemory[pitch_word] = pitch;
  return 1;
}

int CmdSpMemUnlock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!AdvSpriteFastSkip() && LayerSprite(layer)) AdvSpriteMemoryUnlock(n, LayerSprite(layer));
  return 1;
}

template <class T>
int Read(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), pointer = args.Int(), offset = args.Int();
  AdvSetResult(c, 0);
  const AccessLayer layer = TestLayer(c, n);
  if (!layer.valid) return 0;
  const uint64_t address = Address(pointer, offset);
  if (!layer.usable || !address) return 1;
  AdvSpriteBytes bytes(address, sizeof(T));
  if (!bytes.data()) return 1;
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  AdvSetResult(c, static_cast<int32_t>(value));
  return 1;
}

template <class T>
int Write(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), pointer = args.Int(), offset = args.Int(), value = args.Int();
  const AccessLayer layer = TestLayer(c, n);
  if (!layer.valid) return 0;
  const uint64_t address = Address(pointer, offset);
  if (!layer.usable || !address) return 1;
  AdvSpriteBytes bytes(address, sizeof(T));
  if (!bytes.data()) return 1;
  const T stored = static_cast<T>(value);
  std::memcpy(bytes.data(), &stored, sizeof stored);
  return 1;
}

// The seven arguments of the copy commands, tested: false when the command does nothing.
struct CopyArgs {
  uint64_t to = 0, from = 0;  // byte addresses
  uint64_t from_pointer = 0, from_offset = 0;
  int32_t count = 0;
  uint32_t from_sprite = 0;
};

// -1: a layer failed the layer test (result 0); 0: nothing to do; 1: copy.
int ReadCopyArgs(AdvContext* c, CopyArgs* out) {
  AdvArgs args(c);
  const int32_t n = args.Int(), pointer = args.Int(), offset = args.Int();
  const int32_t source = args.Int(), source_pointer = args.Int(), source_offset = args.Int();
  out->count = args.Int();
  const AccessLayer to = TestLayer(c, n);
  if (!to.valid) return -1;
  const AccessLayer from = TestLayer(c, source);
  if (!from.valid) return -1;
  out->to = Address(pointer, offset);
  out->from = Address(source_pointer, source_offset);
  out->from_pointer = static_cast<uint32_t>(source_pointer);
  out->from_offset = static_cast<uint32_t>(source_offset);
  out->from_sprite = LayerSprite(&c->layers[source]);
  return to.usable && from.usable && out->to && out->from && out->count > 0 ? 1 : 0;
}

// Overlapping ranges copy as if through a temporary buffer.
int CmdSpMemCopy(AdvContext* c) {
  CopyArgs a;
  const int state = ReadCopyArgs(c, &a);
  if (state <= 0) return state < 0 ? 0 : 1;
  const uint64_t count = static_cast<uint32_t>(a.count);
  AdvSpriteBytes to(a.to, count), from(a.from, count);
  if (to.data() && from.data()) std::memmove(to.data(), from.data(), count);
  return 1;
}

// The ring of sp_mem_copy_pixels: cell width x cell height x 4 bytes of the source sprite.
uint64_t RingBytes(uint32_t sprite) {
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  return uint64_t{info[KUV_INFO_CELL_WIDTH]} * info[KUV_INFO_CELL_HEIGHT] * 4;
}

// Byte 0 of COUNT destination pixels from byte 0 of the source pixels, the source taken as a
// ring from the source pointer: the copy goes on from the ring's start when it reaches its end.
// A source offset past the ring is taken modulo its size; an empty ring copies nothing.
int CmdSpMemCopyPixels(AdvContext* c) {
  CopyArgs a;
  const int state = ReadCopyArgs(c, &a);
  if (state <= 0) return state < 0 ? 0 : 1;
  const uint64_t size = RingBytes(a.from_sprite);
  if (size == 0) return 1;
  const uint64_t n = static_cast<uint32_t>(a.count), g = a.from_offset % size;
  // Pixels 0..j-1 come from the ring at g, pixels j..n-1 from its start.
  const uint64_t j = g + 4 * n <= size ? n : (size - g) / 4;
  auto span = [](uint64_t pixels) { return pixels ? 4 * (pixels - 1) + 1 : 0; };
  AdvSpriteBytes to(a.to, span(n)), head(a.from_pointer + g, span(j)), tail(a.from_pointer, span(n - j));
  if (!to.data() || (j && !head.data()) || (n > j && !tail.data())) return 1;
  for (uint64_t k = 0; k < j; ++k) to.data()[4 * k] = head.data()[4 * k];
  for (uint64_t k = j; k < n; ++k) to.data()[4 * k] = tail.data()[4 * (k - j)];
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x03004b, "sp_mem_read8", Read<uint8_t>},
    {0x03004c, "sp_mem_read32", Read<int32_t>},
    {0x03004d, "sp_mem_write8", Write<uint8_t>},
    {0x03004e, "sp_mem_write32", Write<int32_t>},
    {0x03004f, "sp_mem_copy", CmdSpMemCopy},
    {0x030050, "sp_mem_lock", CmdSpMemLock},
    {0x030051, "sp_mem_unlock", CmdSpMemUnlock},
    {0x030056, "sp_mem_copy_pixels", CmdSpMemCopyPixels},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
