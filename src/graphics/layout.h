// The optional layout table graphic.dat: a base name maps to another file and to a prepared look
// (render mode, animation, colour, scale, position, centre offset).
//
// File (little-endian): 16-byte header (byte 0 "$": the rest is scrambled), a first-byte index of
// 255 entries {u16 count, u16 unused, u32 offset of the first record from byte 2056}, then the
// 132-byte records.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvContext;
struct AdvImage;

// One layout record (132 bytes in the file and in the layer save block).
struct AdvLayoutRecord {
  char szKey[32];
  uint32_t dwFlags;
  char szFile[32];
  char szAnime[32];
  int32_t lPriorityClass;   // the sprite priority grows by 134 x class
  int32_t lRenderMode;      // the platform mode is this + 1
  int32_t lX, lY;
  int32_t lScale;           // percent
  uint32_t dwColour;
  int32_t lCenterX, lCenterY;
};

enum : uint32_t {
  ADV_LAYOUT_RENDER_MODE = 0x2000,
  ADV_LAYOUT_ANIME = 0x4000,
  ADV_LAYOUT_CENTER = 0x18000,
  ADV_LAYOUT_POSITION = 0x60000,
  ADV_LAYOUT_COLOUR = 0x80000,
  ADV_LAYOUT_SCALE = 0x100000,
};

enum {
  ADV_LAYOUT_RECORD_BYTES = 132,
  ADV_LAYOUT_INDEX_ENTRIES = 255,
  ADV_LAYOUT_RECORDS_AT = 2056,
  ADV_LAYOUT_PRIORITY_STEP = 134,
};

// Loads graphic.dat when the game has one: 1 when a table was read, 0 otherwise (no table; a
// table whose index points outside the file is refused with one log line).
int AdvLayoutLoad(AdvContext* context);
// The same from bytes in memory (a copy is kept); 0 and no table for a damaged file.
int AdvLayoutLoadBytes(const uint8_t* data, size_t size);
// Frees the table and marks it absent.
void AdvLayoutFree(AdvContext* context = nullptr);
// 1 and a copy of the first record whose 32-byte key equals NAME's 32 bytes (a name without a
// NUL inside 32 bytes is compared over its 32 bytes), else 0 with OUT zeroed.
int AdvLayoutFind(const char* name, AdvLayoutRecord* out);
// Applies the record to the image's sprite, restricted to the flag bits in MASK (-1: all).
void AdvImageApplyLayout(AdvImage* image, const AdvLayoutRecord& record, uint32_t mask);

// The record in the 132-byte form of the file and the save block.
void AdvLayoutRecordRead(const uint8_t* bytes, AdvLayoutRecord* out);
void AdvLayoutRecordWrite(const AdvLayoutRecord& record, uint8_t* bytes);
