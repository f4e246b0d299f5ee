#include "kuv/text/compose.h"

#include <algorithm>
#include <cstring>

namespace kuv::text {
namespace {

// Source over destination with straight alpha; sa is the source alpha (1..254 or over a
// destination that is not transparent).
inline uint32_t over(uint32_t dst, uint32_t colour, unsigned sa) {
  const unsigned da = dst >> 24;
  const unsigned keep = da * (255 - sa);   // destination weight x 255
  const unsigned oa255 = sa * 255 + keep;  // output alpha x 255
  auto channel = [&](int shift) {
    const unsigned s = (colour >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    return ((s * sa * 255 + d * keep) + oa255 / 2) / oa255;
  };
  const unsigned oa = (oa255 + 127) / 255;
  return (oa << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
}

void compose_plane(uint32_t* pixels, int pitch, int x, int y, int x0, int x1, int y0, int y1,
                   const std::vector<uint8_t>& plane, int width, uint32_t colour) {
  const unsigned ca = colour >> 24;
  const uint32_t rgb = colour & 0x00FFFFFFu;
  for (int row = y0; row < y1; ++row) {
    const uint8_t* cov = plane.data() + static_cast<size_t>(row) * width;
    uint32_t* dst = pixels + static_cast<size_t>(y + row) * pitch;
    for (int col = x0; col < x1; ++col) {
      if (col + 8 <= x1) {
        uint64_t eight;
        std::memcpy(&eight, cov + col, 8);
        if (eight == 0) {  // skip blank stretches of the glyph eight pixels at a time
          col += 7;
          continue;
        }
      }
      const unsigned c = cov[col];
      const unsigned sa = ca == 255 ? c : (c * ca + 127) / 255;
      uint32_t& out = dst[x + col];
      const uint32_t d = out;
      if ((d >> 24) == 0 || sa == 255) {
        // Over a transparent pixel (the usual case in a cleared text sprite) the glyph's colour
        // and coverage are the result; no coverage leaves the pixel as it is (without a branch).
        const uint32_t keep = 0u - static_cast<uint32_t>(sa == 0);
        out = (d & keep) | ((rgb | (sa << 24)) & ~keep);
      } else if (sa != 0) {
        out = over(d, colour, sa);
      }
    }
  }
}

}  // namespace

void compose_glyph(uint32_t* pixels, int pitch, int lines, int x, int y, const Glyph& glyph, uint32_t text,
                   uint32_t edge) {
  if (!pixels || pitch <= 0 || lines <= 0) return;
  // Clip the glyph's rows and columns to the buffer (64-bit so that far positions cannot overflow).
  const long long gx0 = std::max<long long>(glyph.ink_x0, -static_cast<long long>(x));
  const long long gy0 = std::max<long long>(glyph.ink_y0, -static_cast<long long>(y));
  const long long gx1 = std::min<long long>(glyph.ink_x1, static_cast<long long>(pitch) - x);
  const long long gy1 = std::min<long long>(glyph.ink_y1, static_cast<long long>(lines) - y);
  if (gx0 >= gx1 || gy0 >= gy1) return;
  const auto x0 = static_cast<int>(gx0), x1 = static_cast<int>(gx1);
  const auto y0 = static_cast<int>(gy0), y1 = static_cast<int>(gy1);
  if (!glyph.edge.empty()) {
    compose_plane(pixels, pitch, x, y, x0, x1, y0, y1, glyph.edge, glyph.width, opaque_colour(edge));
  }
  compose_plane(pixels, pitch, x, y, x0, x1, y0, y1, glyph.body, glyph.width, opaque_colour(text));
}

}  // namespace kuv::text
