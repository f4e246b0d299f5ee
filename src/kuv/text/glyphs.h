// Drawn glyphs: a character's coverage with its effect, cached per face, size and effect.
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "kuv/text/faces.h"

namespace kuv::text {

// The reach of an effect to the right of and below the cell.
int effect_reach(int effect);

// A glyph as drawn: the body in the text colour over the edge in the edge colour.
struct Glyph {
  int advance = 0;
  int width = 0;   // advance + reach
  int height = 0;  // size + reach
  std::vector<uint8_t> body;
  std::vector<uint8_t> edge;  // empty for effect 0
  // The rows and columns that hold any coverage (ink_x1 <= ink_x0 when none).
  int ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
};

// Places a cell's coverage into a glyph with the effect's edge and shadow.
void build_glyph(const Coverage& cell, int effect, Glyph& out);

struct GlyphKey {
  uint32_t face = 0;   // face id (0 the box font), or the extra sheet's id with the top bit set
  uint32_t code = 0;   // CP932 code of the character, or the cell number
  uint16_t size = 0;
  uint8_t effect = 0;
  uint8_t slot = 0;
  bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
  size_t operator()(const GlyphKey& k) const {
    uint64_t v = (static_cast<uint64_t>(k.face) << 32) ^ k.code ^ (static_cast<uint64_t>(k.size) << 20) ^
                 (static_cast<uint64_t>(k.effect) << 17) ^ (static_cast<uint64_t>(k.slot) << 60);
    v ^= v >> 33;
    v *= 0xff51afd7ed558ccdULL;
    v ^= v >> 33;
    return static_cast<size_t>(v);
  }
};

// Bounded cache: when full it starts again empty.
class GlyphCache {
 public:
  const Glyph* find(const GlyphKey& key) const;
  const Glyph* insert(const GlyphKey& key, Glyph glyph);
  void clear() { map_.clear(); }
  size_t size() const { return map_.size(); }

 private:
  static constexpr size_t kLimit = 16384;
  std::unordered_map<GlyphKey, std::unique_ptr<Glyph>, GlyphKeyHash> map_;
};

}  // namespace kuv::text
