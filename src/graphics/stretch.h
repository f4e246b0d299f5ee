// The resampling loops of sp_stretchblt: both buffers are used from their first pixel, the
// source as SH rows of SW pixels, the destination as rows of DW pixels.
#pragma once
#include <cstdint>

enum { ADV_STRETCH_NEAREST = 0, ADV_STRETCH_BYTE_BILINEAR = 1, ADV_STRETCH_BILINEAR = 2 };

// Resamples the source into the top-left ew x eh pixels of the destination, where ew and eh
// are the source size scaled by (DW / SW, DH / SH), at most DW x DH. Equal sizes copy SW x SH
// pixels whatever the mode; an unknown mode does nothing. The caller guarantees that the
// destination holds DW x DH pixels and the source SW x SH; sizes of 0 or less do nothing.
void AdvStretchPixels(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                      int32_t mode);
