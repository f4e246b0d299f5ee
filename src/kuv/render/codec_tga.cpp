// Truevision TGA reader: colour-mapped, true-colour and grey pictures, raw or run-length coded,
// any origin corner. Every header field is checked before it is used.
#include "kuv/render/codec.h"

namespace kuv::render {

namespace {

// Low byte first: the bytes 0x34 0x12 give 0x1234.
uint32_t u16(const uint8_t* p) { return p[0] | (p[1] << 8); }

// Returns false so that a check can store its message and leave the caller in one statement.
bool fail(std::string& error, const char* why) {
  error = why;
  return false;
}

// The fields have no defaults, so they may be used only after read_header has returned true; the
// two offsets are filled in last.
struct TgaHeader {
  uint32_t id_length, map_type, type, map_first, map_length, map_bits;
  uint32_t width, height, bits, descriptor;
  size_t map_offset, data_offset;
};

bool read_header(const uint8_t* d, size_t n, TgaHeader& h, std::string& error) {
  if (n < 18) return fail(error, "truncated header");
  h.id_length = d[0];
  h.map_type = d[1];
  h.type = d[2];
  h.map_first = u16(d + 3);
  h.map_length = u16(d + 5);
  h.map_bits = d[7];
  h.width = u16(d + 12);
  h.height = u16(d + 14);
  h.bits = d[16];
  h.descriptor = d[17];
  // Bit 3 marks run-length coding, so clearing it folds types 9, 10 and 11 onto 1, 2 and 3.
  uint32_t base = h.type & ~8u;
  if (h.type != 1 && h.type != 2 && h.type != 3 && h.type != 9 && h.type != 10 && h.type != 11)
    return fail(error, "unsupported image type");
  if (h.map_type > 1) return fail(error, "bad colour-map type");
  // A colour map must come with type 1 and with no other, so a true-colour picture that carries a
  // spare palette is refused.
  if ((base == 1) != (h.map_type == 1)) return fail(error, "colour map does not match the type");
  if (h.map_type == 1) {
    if (h.map_bits != 15 && h.map_bits != 16 && h.map_bits != 24 && h.map_bits != 32)
      return fail(error, "bad colour-map entry size");
    if (h.map_length == 0) return fail(error, "empty colour map");
  } else if (h.map_first != 0 || h.map_length != 0) {
    return fail(error, "colour-map fields without a colour map");
  }
  if (h.descriptor & 0xC0) return fail(error, "interleaved rows");
  uint32_t alpha_bits = h.descriptor & 15;
  switch (base) {
    case 1: if (h.bits != 8) return fail(error, "colour-mapped picture not 8 bits"); break;
    case 2:
      if (h.bits != 15 && h.bits != 16 && h.bits != 24 && h.bits != 32) return fail(error, "bad depth");
      // The alpha bits must fit the pixel: none at 24 bits, at most one at 15 or 16, at most eight
      // at 32.
      if ((h.bits == 24 && alpha_bits) || (h.bits <= 16 && alpha_bits > 1) || alpha_bits > 8)
        return fail(error, "bad alpha bits");
      break;
    case 3:
      // 8-bit grey, or 16 bits of grey and alpha (as PIL and GIMP write grey with alpha).
      if (!((h.bits == 8 && alpha_bits == 0) || (h.bits == 16 && (alpha_bits == 0 || alpha_bits == 8))))
        return fail(error, "grey picture not 8 bits, nor 16 bits of grey and alpha");
      break;
  }
  h.map_offset = 18 + h.id_length;
  // Entry sizes round up to whole bytes, so 15 bits take 2. Without a map map_length is 0, and
  // map_bits, unchecked in that case, has no effect.
  h.data_offset = h.map_offset + size_t{h.map_length} * ((h.map_bits + 7) / 8);
  // Later code subtracts data_offset from the file size in unsigned arithmetic, which would wrap
  // without this check.
  if (h.data_offset > n) return fail(error, "truncated colour map");
  return true;
}

// One stored pixel or colour-map entry; grey tells 16 bits are grey and alpha bytes.
uint32_t colour_of(const uint8_t* p, uint32_t bits, bool alpha, bool grey) {
  if (grey && bits == 16) return (uint32_t{p[1]} << 24) | p[0] * 0x010101u;
  switch (bits) {
    case 8: return 0xFF000000u | p[0] * 0x010101u;
    case 15:
    case 16: {
      uint32_t v = u16(p);
      uint32_t r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
      // The top bit counts as alpha only when the caller asks for it; otherwise the pixel is
      // opaque.
      uint32_t a = (!alpha || (v & 0x8000)) ? 255 : 0;
      // Repeating the top three bits at the bottom stretches 0..31 over 0..255: 31 gives 248 | 7 =
      // 255 and 16 gives 128 | 4 = 132.
      return (a << 24) | (((r << 3) | (r >> 2)) << 16) | (((g << 3) | (g >> 2)) << 8) | ((b << 3) | (b >> 2));
    }
    case 24: return 0xFF000000u | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
    default: return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
  }
}

// Reads the pixels in file order (rows as stored) into out.pixels.
bool read_pixels(const uint8_t* d, size_t n, const TgaHeader& h, std::vector<uint32_t>& px,
                 std::string& error) {
  const size_t count = size_t{h.width} * h.height;
  const uint32_t bpp = (h.bits + 7) / 8;
  const bool rle = h.type & 8;
  const bool mapped = (h.type & ~8u) == 1;
  const bool alpha16 = (h.descriptor & 15) == 1;
  const bool grey = (h.type & ~8u) == 3;
  const size_t map_entry = (h.map_bits + 7) / 8;
  bool bad = false;
  // A bad index only sets a flag and yields 0, so the loops need no error path per pixel; the flag
  // fails the whole read at the end.
  auto pixel = [&](const uint8_t* p) -> uint32_t {
    if (!mapped) return colour_of(p, h.bits, alpha16, grey);
    uint32_t index = p[0];
    // The map may start above index 0: with map_first 16 and map_length 4, indexes 16 to 19 are
    // valid and 18 reads entry 2. Testing the lower bound first keeps the subtraction from
    // wrapping.
    if (index < h.map_first || index - h.map_first >= h.map_length) {
      bad = true;
      return 0;
    }
    return colour_of(d + h.map_offset + (index - h.map_first) * map_entry, h.map_bits, h.map_bits == 16, false);
  };
  px.assign(count, 0);
  size_t i = h.data_offset, done = 0;
  if (!rle) {
    if (count * bpp > n - i) return fail(error, "pixel data truncated");
    for (; done < count; ++done, i += bpp) px[done] = pixel(d + i);
  } else {
    while (done < count) {
      if (i >= n) return fail(error, "RLE data truncated");
      uint32_t packet = d[i++];
      // The low seven bits hold the count less one, so 0x83 is a run of 4 and a packet covers 1 to
      // 128 pixels.
      size_t run = (packet & 0x7F) + 1;
      // The limit is what remains of the whole picture, not of the row, so a packet may continue
      // into the next row.
      if (run > count - done) return fail(error, "RLE run leaves the picture");
      if (packet & 0x80) {
        if (bpp > n - i) return fail(error, "RLE data truncated");
        uint32_t p = pixel(d + i);
        i += bpp;
        for (size_t k = 0; k < run; ++k) px[done++] = p;
      } else {
        if (run * bpp > n - i) return fail(error, "RLE data truncated");
        for (size_t k = 0; k < run; ++k, i += bpp) px[done++] = pixel(d + i);
      }
    }
  }
  if (bad) return fail(error, "colour-map index out of range");
  return true;
}

}  // namespace

bool decode_tga(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  TgaHeader h;
  if (!read_header(data, size, h, error)) return false;
  const uint32_t bpp = (h.bits + 7) / 8;
  // Raw data holds one pixel per bpp bytes; a run packet of 1 + bpp bytes at most 128 pixels.
  int64_t per_byte = (h.type & 8) ? 128 / (1 + bpp) + 1 : 1;
  // For 24-bit run-length data the bound is 128 / 4 + 1 = 33 pixels per byte; the added one makes
  // up for the fraction the division drops, as in 128 / 5 for 32 bits.
  if (!image_size_ok(h.width, h.height, size - h.data_offset, per_byte, error)) return false;
  out.width = static_cast<int32_t>(h.width);
  out.height = static_cast<int32_t>(h.height);
  if (header_only) return true;
  // Pixels are first read in stored order into a separate buffer, since turning rows or columns
  // round in place would overwrite pixels not yet moved.
  std::vector<uint32_t> px;
  if (!read_pixels(data, size, h, px, error)) return false;
  const bool right_to_left = h.descriptor & 0x10, top_down = h.descriptor & 0x20;
  out.pixels.resize(px.size());
  for (uint32_t row = 0; row < h.height; ++row) {
    // Without the top-down bit the first stored row is the bottom one: at height 3, row 0 goes to
    // y = 2.
    uint32_t y = top_down ? row : h.height - 1 - row;
    for (uint32_t x = 0; x < h.width; ++x) {
      uint32_t sx = right_to_left ? h.width - 1 - x : x;
      out.pixels[size_t{y} * h.width + x] = px[size_t{row} * h.width + sx];
    }
  }
  // A picture whose alpha is zero everywhere carries no alpha: writers leave the alpha bytes or
  // bits of 32-bit, 16-bit and grey-and-alpha pixels, and of colour-map entries, unset.
  bool any = false;
  // One pixel with non-zero alpha is enough to keep every alpha value as read.
  for (uint32_t p : out.pixels) any |= (p >> 24) != 0;
  if (!any)
    for (uint32_t& p : out.pixels) p |= 0xFF000000u;
  return true;
}

}  // namespace kuv::render
