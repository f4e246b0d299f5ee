// Windows bitmap reader: core and info headers (12 to 124 bytes), 1/4/8/16/24/32 bits, RLE8 and
// RLE4, bit fields (with alpha: compression 6), bottom-up and top-down rows. Every header field is
// checked before it is used.
#include <cstring>

#include "kuv/render/codec.h"

namespace kuv::render {

namespace {

uint32_t u16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t u32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t{p[3]} << 24); }

struct BmpHeader {
  uint32_t data_offset = 0;
  uint32_t header_size = 0;
  int64_t width = 0;
  int64_t height = 0;  // rows; top_down tells the order
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = 0;
  uint32_t palette_offset = 0;
  uint32_t palette_entry = 4;  // bytes per palette entry
  uint32_t palette_count = 0;
  uint32_t masks[4] = {};      // red, green, blue, alpha bit fields
};

bool fail(std::string& error, const char* why) {
  error = why;
  return false;
}

// A mask must be one run of set bits; gives its shift and width.
bool mask_shape(uint32_t mask, int& shift, int& width) {
  shift = width = 0;
  if (mask == 0) return true;
  while (!(mask & 1)) {
    mask >>= 1;
    ++shift;
  }
  while (mask & 1) {
    mask >>= 1;
    ++width;
  }
  return mask == 0 && width <= 16;
}

uint32_t mask_value(uint32_t v, uint32_t mask, int shift, int width, uint32_t none) {
  if (mask == 0) return none;
  uint32_t x = (v & mask) >> shift;
  uint32_t max = (1u << width) - 1;
  return (x * 255 + max / 2) / max;
}

bool read_header(const uint8_t* d, size_t n, BmpHeader& h, std::string& error) {
  if (n < 14 + 12) return fail(error, "truncated header");
  uint32_t file_size = u32(d + 2);
  if (file_size != 0 && file_size > n) return fail(error, "file shorter than its header says");
  if (u16(d + 6) != 0 || u16(d + 8) != 0) return fail(error, "reserved fields not zero");
  h.data_offset = u32(d + 10);
  h.header_size = u32(d + 14);
  static const uint32_t kSizes[] = {12, 40, 52, 56, 108, 124};
  bool known = false;
  for (uint32_t s : kSizes) known |= s == h.header_size;
  if (!known) return fail(error, "unknown header size");
  if (14 + h.header_size > n) return fail(error, "truncated header");
  uint32_t planes;
  if (h.header_size == 12) {
    h.width = u16(d + 18);
    h.height = u16(d + 20);
    planes = u16(d + 22);
    h.bits = u16(d + 24);
    h.palette_entry = 3;
  } else {
    h.width = static_cast<int32_t>(u32(d + 18));
    int32_t height = static_cast<int32_t>(u32(d + 22));
    if (height == INT32_MIN) return fail(error, "bad height");
    h.top_down = height < 0;
    h.height = height < 0 ? -int64_t{height} : height;
    planes = u16(d + 26);
    h.bits = u16(d + 28);
    h.compression = u32(d + 30);
  }
  if (planes != 1) return fail(error, "planes not 1");
  if (h.compression == 4 || h.compression == 5)
    return fail(error, "unsupported compression (JPEG or PNG data inside a bitmap)");
  switch (h.bits) {
    case 1: case 4: case 8: case 16: case 24: case 32: break;
    default: return fail(error, "unsupported bit depth");
  }
  switch (h.compression) {
    case 0: break;
    case 1: if (h.bits != 8 || h.top_down) return fail(error, "bad RLE8 header"); break;
    case 2: if (h.bits != 4 || h.top_down) return fail(error, "bad RLE4 header"); break;
    case 3:
    case 6: if (h.bits != 16 && h.bits != 32) return fail(error, "bit fields need 16 or 32 bits"); break;
    default: return fail(error, "unsupported compression");
  }
  uint32_t header_end = 14 + h.header_size;
  if (h.compression == 3 || h.compression == 6) {
    // Red, green, blue (and alpha for compression 6, or in a header of 56 bytes or more) masks
    // follow the first 40 bytes of the header, inside it or after it.
    const uint32_t count = h.compression == 6 || h.header_size >= 56 ? 4 : 3;
    const uint32_t in_header = (h.header_size - 40) / 4;
    const uint32_t need = count > in_header ? 4 * (count - in_header) : 0;
    if (header_end + need > n) return fail(error, "truncated bit fields");
    for (uint32_t i = 0; i < count; ++i) h.masks[i] = u32(d + 54 + 4 * i);
    header_end += need;
    for (int i = 0; i < 4; ++i)
      for (int j = i + 1; j < 4; ++j)
        if (h.masks[i] & h.masks[j]) return fail(error, "overlapping bit fields");
    for (uint32_t m : h.masks) {
      int s, w;
      if (!mask_shape(m, s, w)) return fail(error, "bad bit field");
    }
  } else if (h.bits == 16) {
    h.masks[0] = 0x7C00;
    h.masks[1] = 0x03E0;
    h.masks[2] = 0x001F;
  } else if (h.bits == 32) {
    h.masks[0] = 0x00FF0000;
    h.masks[1] = 0x0000FF00;
    h.masks[2] = 0x000000FF;
    h.masks[3] = 0xFF000000;
  }
  if (h.bits <= 8) {
    uint32_t used = h.header_size == 12 ? 0 : u32(d + 46);
    uint32_t important = h.header_size == 12 ? 0 : u32(d + 50);
    uint32_t max = 1u << h.bits;
    if (used > max) return fail(error, "palette count too large");
    h.palette_count = used ? used : max;
    if (important > h.palette_count) return fail(error, "important colour count too large");
    h.palette_offset = header_end;
    header_end += h.palette_count * h.palette_entry;
  }
  if (h.data_offset < header_end || h.data_offset > n) return fail(error, "bad data offset");
  return true;
}

size_t row_bytes(const BmpHeader& h) { return ((static_cast<size_t>(h.width) * h.bits + 31) / 32) * 4; }

uint32_t palette_colour(const uint8_t* d, const BmpHeader& h, uint32_t index, bool& bad) {
  if (index >= h.palette_count) {
    bad = true;
    return 0;
  }
  const uint8_t* e = d + h.palette_offset + index * h.palette_entry;
  return 0xFF000000u | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
}

bool decode_rows(const uint8_t* d, size_t n, const BmpHeader& h, Image& out, std::string& error) {
  size_t stride = row_bytes(h);
  if (stride * h.height > n - h.data_offset) return fail(error, "pixel data truncated");
  int shift[4], width[4];
  for (int i = 0; i < 4; ++i) mask_shape(h.masks[i], shift[i], width[i]);
  out.pixels.assign(static_cast<size_t>(h.width) * h.height, 0);
  bool bad = false, any_alpha = false;
  for (int64_t row = 0; row < h.height; ++row) {
    const uint8_t* src = d + h.data_offset + stride * row;
    int64_t y = h.top_down ? row : h.height - 1 - row;
    uint32_t* dst = out.pixels.data() + y * h.width;
    for (int64_t x = 0; x < h.width; ++x) {
      uint32_t p;
      switch (h.bits) {
        case 1: p = palette_colour(d, h, (src[x >> 3] >> (7 - (x & 7))) & 1, bad); break;
        case 4: p = palette_colour(d, h, (src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15, bad); break;
        case 8: p = palette_colour(d, h, src[x], bad); break;
        case 24: p = 0xFF000000u | (uint32_t{src[3 * x + 2]} << 16) | (uint32_t{src[3 * x + 1]} << 8) | src[3 * x]; break;
        default: {
          uint32_t v = h.bits == 16 ? u16(src + 2 * x) : u32(src + 4 * x);
          uint32_t a = mask_value(v, h.masks[3], shift[3], width[3], 255);
          if (h.masks[3] && a) any_alpha = true;
          p = (a << 24) | (mask_value(v, h.masks[0], shift[0], width[0], 0) << 16) |
              (mask_value(v, h.masks[1], shift[1], width[1], 0) << 8) |
              mask_value(v, h.masks[2], shift[2], width[2], 0);
        }
      }
      dst[x] = p;
    }
  }
  if (bad) return fail(error, "palette index out of range");
  // A 32-bit picture whose alpha bytes are all zero carries no alpha.
  if (h.masks[3] && !any_alpha)
    for (uint32_t& p : out.pixels) p |= 0xFF000000u;
  return true;
}

// The palette index of pixel K of a run: both nibbles of the byte in turn for 4 bits (high
// first), the byte itself for 8.
uint32_t run_index(const BmpHeader& h, uint8_t byte, int k) {
  if (h.bits == 8) return byte;
  return (k & 1) ? byte & 15 : byte >> 4;
}

// Run-length data of 8 bits (compression 1) or 4 bits (compression 2), bottom row first: runs
// (count, index byte), end of line (0 0), end of picture (0 1), delta (0 2 dx dy) and absolute runs
// (0 n, then n indexes padded to 16 bits). A stream that ends before its end code (a file cut
// short) shows the picture as far as it goes; pixels never reached stay transparent. Pixels a run
// or a delta puts past the end of a row are dropped (writers encode a row's padding pixel of an odd
// width), and the stream ends at the top of the picture.
bool decode_rle(const uint8_t* d, size_t n, const BmpHeader& h, Image& out, std::string& error) {
  out.pixels.assign(static_cast<size_t>(h.width) * h.height, 0);
  size_t i = h.data_offset;
  int64_t x = 0, row = 0;  // row counts from the bottom
  bool bad = false;
  auto put = [&](uint32_t index) {
    if (x < h.width) out.pixels[(h.height - 1 - row) * h.width + x] = palette_colour(d, h, index, bad);
    ++x;
  };
  const size_t pixels_per_byte = h.bits == 4 ? 2 : 1;
  while (i + 2 <= n && row < h.height) {
    const uint8_t count = d[i], value = d[i + 1];
    i += 2;
    if (count > 0) {
      for (int k = 0; k < count; ++k) put(run_index(h, value, k));
    } else if (value == 0) {
      x = 0;
      ++row;
    } else if (value == 1) {
      break;
    } else if (value == 2) {
      if (i + 2 > n) break;
      x += d[i];
      row += d[i + 1];
      i += 2;
    } else {
      const size_t bytes = (value + pixels_per_byte - 1) / pixels_per_byte;
      for (int k = 0; k < value; ++k) {
        const size_t at = i + static_cast<size_t>(k) / pixels_per_byte;
        if (at >= n) break;
        put(run_index(h, d[at], k));
      }
      i += bytes + (bytes & 1);
    }
  }
  if (bad) return fail(error, "palette index out of range");
  return true;
}

}  // namespace

bool decode_bmp(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  BmpHeader h;
  if (!read_header(data, size, h, error)) return false;
  // Uncompressed rows must all be present; run-length data gives at most 255 pixels per 2 bytes.
  const bool rle = h.compression == 1 || h.compression == 2;
  int64_t per_byte = rle ? 128 : 64;
  if (!image_size_ok(h.width, h.height, size - h.data_offset, per_byte, error)) return false;
  out.width = static_cast<int32_t>(h.width);
  out.height = static_cast<int32_t>(h.height);
  if (header_only) return true;
  return rle ? decode_rle(data, size, h, out, error) : decode_rows(data, size, h, out, error);
}

}  // namespace kuv::render
