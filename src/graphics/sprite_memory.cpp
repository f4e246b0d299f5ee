#include "graphics/sprite_memory.h"

#include <algorithm>
#include <vector>

#include "platform/sprite.h"

namespace {

struct LockedBuffer {
  int32_t layer;
  uint32_t sprite;
  uint64_t base;   // the reference: number of the buffer's first byte
  uint64_t bytes;  // pitch x 4 x height at the lock
  uint64_t span;   // numbers reserved: the bytes rounded up, plus a gap to the next buffer
  int32_t depth;   // nested locks
};

constexpr uint64_t kFirstNumber = 0x10000;
constexpr uint64_t kEndNumber = 0x80000000u;  // references stay positive int32 values
constexpr uint64_t kGrain = 0x10000;

std::vector<LockedBuffer>& Buffers() {
  static std::vector<LockedBuffer> list;
  return list;
}

uint64_t& Cursor() {
  static uint64_t next = kFirstNumber;
  return next;
}

void DropReleased() {
  std::erase_if(Buffers(), [](const LockedBuffer& b) { return KuvSpriteGetWidth(b.sprite) <= 0; });
}

const LockedBuffer* Overlapping(uint64_t at, uint64_t span) {
  for (const LockedBuffer& b : Buffers())
    if (at < b.base + b.span && b.base < at + span) return &b;
  return nullptr;
}

// The first free range of SPAN numbers from the cursor on, wrapping once to the start; 0 when
// none is free. The cursor moves past it, so numbers are not handed out again soon.
uint64_t FreeRange(uint64_t span) {
  if (span > kEndNumber - kFirstNumber) return 0;
  uint64_t at = Cursor();
  bool wrapped = false;
  for (;;) {
    if (at + span > kEndNumber) {
      if (wrapped) return 0;
      wrapped = true;
      at = kFirstNumber;
    }
    const LockedBuffer* hit = Overlapping(at, span);
    if (!hit) break;
    at = hit->base + hit->span;
  }
  Cursor() = at + span;
  return at;
}

std::vector<LockedBuffer>::iterator OfLayer(int32_t n) {
  return std::find_if(Buffers().begin(), Buffers().end(), [n](const LockedBuffer& b) { return b.layer == n; });
}

// Ends the locks kept for a layer whose sprite was replaced.
void Forget(std::vector<LockedBuffer>::iterator it) {
  for (int32_t i = 0; i < it->depth; ++i) KuvSpriteUnlock(it->sprite);
  Buffers().erase(it);
}

}  // namespace

uint32_t AdvSpriteMemoryLock(int32_t n, uint32_t sprite, int32_t* pitch) {
  *pitch = 0;
  DropReleased();
  auto it = OfLayer(n);
  if (it != Buffers().end() && it->sprite != sprite) {
    Forget(it);
    it = Buffers().end();
  }
  int32_t row_pixels = 0, lines = 0;
  if (!KuvSpriteLock(sprite, &row_pixels, &lines)) return 0;
  if (it != Buffers().end()) {
    ++it->depth;
    *pitch = row_pixels;
    return static_cast<uint32_t>(it->base);
  }
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  const uint64_t height = std::min<uint64_t>(static_cast<uint32_t>(lines), info[KUV_INFO_HEIGHT]);
  const uint64_t bytes = static_cast<uint64_t>(row_pixels) * 4 * height;
  const uint64_t span = (bytes + kGrain - 1) / kGrain * kGrain + kGrain;
  const uint64_t base = FreeRange(span);
  if (!base) {
    KuvSpriteUnlock(sprite);
    return 0;
  }
  Buffers().push_back({n, sprite, base, bytes, span, 1});
  *pitch = row_pixels;
  return static_cast<uint32_t>(base);
}

void AdvSpriteMemoryUnlock(int32_t n, uint32_t sprite) {
  auto it = OfLayer(n);
  if (it == Buffers().end()) return;
  if (it->sprite != sprite) {
    Forget(it);
    return;
  }
  KuvSpriteUnlock(sprite);
  if (--it->depth == 0) Buffers().erase(it);
}

AdvSpriteBytes::AdvSpriteBytes(uint64_t address, uint64_t length) {
  if (length == 0) return;
  const auto& list = Buffers();
  auto it = std::find_if(list.begin(), list.end(), [&](const LockedBuffer& b) {
    return address >= b.base && address - b.base + length <= b.bytes;
  });
  if (it == list.end()) return;
  int32_t row_pixels = 0, lines = 0;
  uint32_t* pixels = KuvSpriteLock(it->sprite, &row_pixels, &lines);
  if (!pixels) return;
  sprite_ = it->sprite;
  const uint64_t offset = address - it->base;
  if (offset + length > static_cast<uint64_t>(row_pixels) * 4 * static_cast<uint32_t>(lines)) return;
  data_ = reinterpret_cast<uint8_t*>(pixels) + offset;
}

AdvSpriteBytes::~AdvSpriteBytes() {
  if (sprite_) KuvSpriteUnlock(sprite_);
}
