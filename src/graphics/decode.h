// Pixel helpers run in the engine: decoding a BMP or uncompressed TGA held in memory into a
// pixel buffer (the alpha-mask operation of layers), a bilinear resize and a row-reversing copy.
// Pixels are 0xAARRGGBB.
#pragma once
#include <cstddef>
#include <cstdint>

struct AdvPixelBuffer {
  int32_t width;
  int32_t height;
  uint32_t* pixels;   // width x height, rows top-down; free with AdvPixelBufferFree
  int32_t bytes;      // width x height x 4
};

// 1 with BUFFER filled from FILE (SIZE bytes), 0 on failure (pixels null). Headers are checked
// against the data: sizes, depths and pixel offsets that leave the file are refused.
int AdvImageDecode(AdvPixelBuffer* buffer, const uint8_t* file, size_t size);
void AdvPixelBufferFree(AdvPixelBuffer* buffer);
// Writes the source scaled by (scale_x, scale_y) into the top-left part of the destination.
void AdvImageResizeBilinear(int32_t dst_width, uint32_t* dst, int32_t dst_height, const uint32_t* src,
                            int32_t src_width, int32_t src_height, float scale_x, float scale_y);
// Copies width x height pixels with the rows in reverse order.
void AdvImageFlipCopy(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height);
