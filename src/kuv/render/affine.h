// The sampled drawing of a zoomed or turned sprite with plain alpha blending onto the opaque frame.
#pragma once
#include <cstdint>

#include "kuv/render/compose.h"

namespace kuv::render {

// Draws the part of the sprite inside AREA. Each pixel depends only on its own position, not on
// how the frame is cut into areas, so the bands of a frame can be drawn in any order by any thread.
void draw_affine(uint32_t* frame, int32_t width, const Box& area, const Sprite& s, const Placement& p);

// Whether rows are sampled 8 pixels at a time where the processor can (on by default); the
// picture is the same either way.
void set_affine_simd(bool on);

}  // namespace kuv::render
