// Buffer references of the layer sprites that sp_mem_lock locks for scripted pixel access.
//
// A script receives a 32-bit number standing for the first byte of a locked pixel buffer, adds
// byte offsets to it and hands it back. Each lock is given its own range of numbers, starting
// at 0x10000 and never reused while the lock lasts; numbers move on with every lock, so a
// reference kept from an earlier lock does not reach a later buffer. Every access is tested:
// it is made only when all its bytes lie inside a buffer that is still locked, and the sprite
// is locked again around the access, so a released sprite or a replaced buffer is never touched.
#pragma once
#include <cstdint>

// Locks SPRITE for layer N: the buffer reference (0 when the sprite cannot be locked or no
// range of numbers is free) and its pitch in pixels. A second lock of the same sprite nests
// and gives the same reference; references of released sprites are dropped here.
uint32_t AdvSpriteMemoryLock(int32_t n, uint32_t sprite, int32_t* pitch);
// Ends one lock of layer N (the platform unlock of SPRITE); the reference dies with the last.
void AdvSpriteMemoryUnlock(int32_t n, uint32_t sprite);

// LENGTH bytes at byte address ADDRESS (reference + offset) of a locked buffer, held locked
// while this lives; data() is null when any byte lies outside every locked buffer.
class AdvSpriteBytes {
 public:
  AdvSpriteBytes(uint64_t address, uint64_t length);
  ~AdvSpriteBytes();
  AdvSpriteBytes(const AdvSpriteBytes&) = delete;
  AdvSpriteBytes& operator=(const AdvSpriteBytes&) = delete;
  uint8_t* data() const { return data_; }

 private:
  uint32_t sprite_ = 0;
  uint8_t* data_ = nullptr;
};
