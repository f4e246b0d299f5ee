// Test fixtures of the picture code: a graphic.dat generator and small picture files.
#pragma once
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kuv/core/backend.h"
#include "script/scramble.h"
#include "util/bytes.h"

namespace advtest {

// One record of graphic.dat as a test writes it.
struct LayoutEntry {
  std::string key;       // up to 32 bytes
  uint32_t flags = 0;
  std::string file;      // loaded in place of the key
  std::string anime;
  int32_t priorityClass = 0, renderMode = 0, x = 0, y = 0, scale = 100;
  uint32_t colour = 0xFFFFFFFF;
  int32_t centerX = 0, centerY = 0;
  std::vector<uint8_t> keyBytes;  // when set: the 32 key bytes exactly (bytes after the NUL)
};

// The bytes of a graphic.dat holding ENTRIES, grouped by first byte; scrambled after byte 16
// when SCRAMBLED (header byte 0 "$").
inline std::vector<uint8_t> GraphicDatBytes(const std::vector<LayoutEntry>& entries, bool scrambled = false) {
  std::map<uint8_t, std::vector<const LayoutEntry*>> groups;
  for (const LayoutEntry& e : entries) {
    uint8_t first = e.keyBytes.empty() ? static_cast<uint8_t>(e.key[0]) : e.keyBytes[0];
    groups[first].push_back(&e);
  }
  adv::ByteWriter out;
  out.u8(scrambled ? '$' : 'G');
  out.zeros(15);
  adv::ByteWriter records;
  uint16_t counts[255] = {};
  uint32_t offsets[255] = {};
  for (auto& [first, list] : groups) {
    if (first < 255) {
      counts[first] = static_cast<uint16_t>(list.size());
      offsets[first] = static_cast<uint32_t>(records.size());
    }
    for (const LayoutEntry* e : list) {
      if (e->keyBytes.empty()) {
        records.text(e->key.c_str(), 32);
      } else {
        records.bytes(e->keyBytes.data(), 32);
      }
      records.u32(e->flags);
      records.text(e->file.c_str(), 32);
      records.text(e->anime.c_str(), 32);
      records.i32(e->priorityClass);
      records.i32(e->renderMode);
      records.i32(e->x);
      records.i32(e->y);
      records.i32(e->scale);
      records.u32(e->colour);
      records.i32(e->centerX);
      records.i32(e->centerY);
    }
  }
  for (int i = 0; i < 255; ++i) {
    out.u16(counts[i]);
    out.u16(0);
    out.u32(offsets[i]);
  }
  out.bytes(records.data(), records.size());
  std::vector<uint8_t> bytes = out.buffer();
  if (scrambled) AdvDataScramble(bytes.data() + 16, bytes.size() - 16);
  return bytes;
}

inline void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// A PNG of W x H pixels given by FN(x, y) -> 0xAARRGGBB.
template <typename Fn>
inline void WritePng(const std::filesystem::path& path, int w, int h, Fn fn) {
  std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y) * w + x] = fn(x, y);
  std::filesystem::create_directories(path.parent_path());
  kuv::write_png(path.string(), pixels.data(), w, h);
}

// An uncompressed TGA: rows given bottom-up as stored.
inline std::vector<uint8_t> TgaBytes(int w, int h, int depth, const std::vector<uint8_t>& data, uint8_t map_type = 0) {
  adv::ByteWriter out;
  out.u8(0);
  out.u8(map_type);
  out.u8(depth == 8 ? 3 : 2);
  out.zeros(9);
  out.u16(static_cast<uint16_t>(w));
  out.u16(static_cast<uint16_t>(h));
  out.u8(static_cast<uint8_t>(depth));
  out.u8(0);
  out.bytes(data.data(), data.size());
  return out.buffer();
}

// A BMP of 8 bits with a 256-entry palette; DATA holds the padded rows bottom-up.
inline std::vector<uint8_t> Bmp8Bytes(int w, int h, const std::vector<uint32_t>& palette, const std::vector<uint8_t>& data) {
  adv::ByteWriter out;
  const uint32_t offset = 54 + 1024;
  out.u8('B');
  out.u8('M');
  out.u32(static_cast<uint32_t>(offset + data.size()));
  out.u32(0);
  out.u32(offset);
  out.u32(40);
  out.u32(static_cast<uint32_t>(w));
  out.u32(static_cast<uint32_t>(h));
  out.u16(1);
  out.u16(8);
  out.zeros(24);
  for (int i = 0; i < 256; ++i) out.u32(i < static_cast<int>(palette.size()) ? palette[i] : 0);
  out.bytes(data.data(), data.size());
  return out.buffer();
}

// A run-length BMP of BITS 4 (compression 2) or 8 (compression 1) with PALETTE (16 or 256 entries,
// 0x00RRGGBB) and the run-length STREAM as stored.
inline std::vector<uint8_t> RleBmpBytes(int w, int h, int bits, const std::vector<uint32_t>& palette,
                                        const std::vector<uint8_t>& stream) {
  adv::ByteWriter out;
  const uint32_t colours = bits == 4 ? 16 : 256;
  const uint32_t offset = 54 + 4 * colours;
  out.u8('B');
  out.u8('M');
  out.u32(static_cast<uint32_t>(offset + stream.size()));
  out.u32(0);
  out.u32(offset);
  out.u32(40);
  out.i32(w);
  out.i32(h);
  out.u16(1);
  out.u16(static_cast<uint16_t>(bits));
  out.u32(bits == 4 ? 2 : 1);
  out.u32(static_cast<uint32_t>(stream.size()));
  out.zeros(8);
  out.u32(colours);
  out.u32(0);
  for (uint32_t i = 0; i < colours; ++i) out.u32(i < palette.size() ? palette[i] : 0);
  out.bytes(stream.data(), stream.size());
  return out.buffer();
}

}  // namespace advtest
