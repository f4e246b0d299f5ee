// Compositing glyphs into a 32-bit buffer (0xAARRGGBB, straight alpha).
#pragma once
#include <cstdint>

#include "kuv/text/glyphs.h"

namespace kuv::text {

// A colour as drawn: an alpha byte of 0 means opaque.
inline uint32_t opaque_colour(uint32_t argb) { return (argb >> 24) == 0 ? (argb | 0xFF000000u) : argb; }

// Draws the glyph with its top-left at (x, y): the edge in edge colour, then the body in the text
// colour, each composited over the pixels there; clipped to pitch x lines.
void compose_glyph(uint32_t* pixels, int pitch, int lines, int x, int y, const Glyph& glyph, uint32_t text,
                   uint32_t edge);

}  // namespace kuv::text
