// JPEG through libjpeg(-turbo): decoded straight into BGRA rows; a truncated stream is an error.
// CMYK and YCCK pictures (print tools write them) come out of libjpeg as CMYK and are turned into
// RGB here.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include "kuv/render/codec.h"

namespace kuv::render {

namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void on_error(j_common_ptr info) {
  auto* errors = reinterpret_cast<ErrorManager*>(info->err);
  (*info->err->format_message)(info, errors->message);
  longjmp(errors->jump, 1);
}

// Warnings (premature end of data, corrupt entropy data) would fill the picture with made-up
// rows; they end the decode instead.
void on_message(j_common_ptr info, int level) {
  if (level < 0) on_error(info);
}

// One CMYK row of libjpeg (C, M, Y, K bytes per pixel) as opaque RGB pixels, in place. Files with
// an Adobe marker hold the inks inverted (255 = no ink), as Adobe's tools write them.
void cmyk_row_to_rgb(uint32_t* row, JDIMENSION width, bool inverted) {
  const auto* cmyk = reinterpret_cast<const uint8_t*>(row);
  for (JDIMENSION x = 0; x < width; ++x) {
    uint32_t c = cmyk[4 * x], m = cmyk[4 * x + 1], y = cmyk[4 * x + 2], k = cmyk[4 * x + 3];
    if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
    const uint32_t r = (c * k + 127) / 255, g = (m * k + 127) / 255, b = (y * k + 127) / 255;
    row[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
  }
}

// How many pixels one byte of the file may give. A Huffman-coded 8x8 block takes a few bits at
// least: 1024. Arithmetic coding has no such floor: a flat picture takes some 200 bytes whatever
// its size (2048 x 2048 in 215 bytes, 20,000 pixels a byte); 65536 a byte lets flat pictures of
// screen size through and still keeps a file of a few hundred bytes from claiming the limit.
int64_t pixels_per_byte_at_most(const jpeg_decompress_struct& info) { return info.arith_code ? 65536 : 1024; }

}  // namespace

bool decode_jpeg(const uint8_t* data, size_t size, bool header_only, Image& out, std::string& error) {
  jpeg_decompress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  errors.base.emit_message = on_message;
  std::vector<uint32_t>& pixels = out.pixels;
  if (setjmp(errors.jump)) {
    error = errors.message;
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  if (!image_size_ok(info.image_width, info.image_height, size, pixels_per_byte_at_most(info), error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  out.width = static_cast<int32_t>(info.image_width);
  out.height = static_cast<int32_t>(info.image_height);
  if (header_only) {
    jpeg_destroy_decompress(&info);
    return true;
  }
  const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
  info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  // The buffer grows row by row within one reservation, so a header that claims more rows than
  // the data holds fails (at the end of the data) before its whole size is used.
  const size_t width = info.output_width, all = width * info.output_height;
  if (all <= kOneAllocationPixels) pixels.reserve(all);
  while (info.output_scanline < info.output_height) {
    pixels.resize(size_t{info.output_scanline + 1} * width);
    uint32_t* line = pixels.data() + size_t{info.output_scanline} * width;
    JSAMPROW row = reinterpret_cast<JSAMPROW>(line);
    jpeg_read_scanlines(&info, &row, 1);
    if (cmyk) cmyk_row_to_rgb(line, info.output_width, info.saw_Adobe_marker);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool encode_jpeg(const uint32_t* pixels, int32_t width, int32_t height, int quality,
                 std::vector<uint8_t>& out) {
  if (!pixels || width <= 0 || height <= 0) return false;
  jpeg_compress_struct info{};
  ErrorManager errors{};
  info.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = on_error;
  unsigned char* buffer = nullptr;
  unsigned long bytes = 0;
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&info);
    free(buffer);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &bytes);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(const_cast<uint32_t*>(pixels) + size_t{info.next_scanline} * width);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  out.assign(buffer, buffer + bytes);
  jpeg_destroy_compress(&info);
  free(buffer);
  return true;
}

}  // namespace kuv::render
