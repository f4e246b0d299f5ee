// Picture files written by other tools (ImageMagick, PIL, cjpeg, netpbm, ffmpeg) and by small
// writers that lay out the variants those tools do not write; tests/render/fixtures/make_fixtures.py
// made them and checked each against ImageMagick's or PIL's decode. Each file holds one of the
// patterns below.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kuv/render/codec.h"
#include "render_support.h"

namespace {

// A pattern is rows of letters split by '/'; a letter is a colour (0xAARRGGBB, straight alpha).
// Hex digits are greys n * 0x11.
uint32_t colour_of(char c) {
  // Case matters: 'B' and 'C' are blue and cyan, while 'b' and 'c' fall through to the greys 0xBB
  // and 0xCC. The lower-case colour letters lie outside a to f, so they cannot hide a grey; a new
  // letter has to keep to that and needs its own case.
  switch (c) {
    case 'K': return 0xFF000000;
    case 'W': return 0xFFFFFFFF;
    case 'R': return 0xFFFF0000;
    case 'G': return 0xFF00FF00;
    case 'B': return 0xFF0000FF;
    case 'Y': return 0xFFFFFF00;
    case 'C': return 0xFF00FFFF;
    case 'M': return 0xFFFF00FF;
    case 't': return 0x00000000;  // transparent: only the alpha is compared
    case 'h': return 0x80FF0000;
    case 'q': return 0x400000FF;
    case 'x': return 0x80777777;
    case 'u': return 0x40CCCCCC;
    default: {
      // For '5', n is 5, 5 * 0x11 is 0x55, and the last factor copies it into red, green and blue:
      // 0xFF555555. 'a' gives n = 10 and so 0xFFAAAAAA.
      const uint32_t n = c <= '9' ? c - '0' : c - 'a' + 10;
      return 0xFF000000u | (n * 0x11) * 0x010101u;
    }
  }
}

// Five columns make the rows of 1-bit and 4-bit pictures end inside a byte and the rows of 24-bit
// bitmaps need padding. No row or column order repeats when reversed, so a flipped or mirrored
// decode fails.
const char* const kColour = "RGBWK/YCMKW/BRGCY";
// Four colours, as many as a 2-bit palette can hold.
const char* const kFour = "RGBWR/GBWRG/WRGBW";
const char* const kTwo = "KWKWK/WKWKW/KKWWK";
const char* const kGrey = "01234/56789/abcde";
// The digits 0, 5, a and f are the four levels 2 bits can store: 0x00, 0x55, 0xAA and 0xFF.
const char* const kGrey2 = "05af0/a5f05/fa50f";
const char* const kGreyKey = "0123t/t6789/abtde";   // the key grey 0x55 is transparent
const char* const kGreyKey2 = "0taf0/atf0t/fat0f";  // 2 bits, the key grey 0x55 is transparent
// Greys with three strengths of alpha: opaque digits, 'x' at 0x80, 'u' at 0x40, and 't' fully
// clear.
const char* const kGreyAlpha = "0x7ut/u0tx7/f7xu0";
const char* const kColourKey = "RGBtK/YCtKW/tRGCY";  // the key magenta is transparent
// Mixes opaque colours with red at alpha 0x80 and blue at 0x40, so a decoder that drops the alpha
// or multiplies it into the colour is caught.
const char* const kAlpha = "RhqtW/tKhqG/BtWhq";
const char* const kAlpha1 = "RGBtK/tWRGt/BKtWR";     // alpha 0 or 255 only
const char* const kTwoClear = "tWtWt/WtWtW/ttWWt";
const char* const kFourAlpha = "RhtWR/htWRh/WRhtW";
// Three wide and five high, unlike the other lossless patterns, so swapped width and height show
// up.
const char* const kTall = "RGB/WKY/CMR/GBW/KYC";
const char* const kDot = "h";
// The single pixel for JPEG, which has no alpha to hold the 'h' of kDot.
const char* const kYellowDot = "Y";
// JPEG files hold cells of 16 x 16 pixels (odd sizes cut the last cells short).
const char* const kJpegCells = "RGB/WKY";
const char* const kJpegGreyCells = "0f7/c38";
// A single letter fits a JPEG of any size, because compare clamps each cell's row and column to
// the last one the pattern has.
const char* const kFlat = "5";  // one grey all over

// Splits a pattern into its rows: "RGB/WKY" gives "RGB" and "WKY". There is at least one row, even
// for an empty pattern, so compare can read rows[0]. Rows of one pattern must be equally long,
// because compare takes the width from the first.
std::vector<std::string> rows_of(const char* pattern) {
  std::vector<std::string> rows(1);
  for (const char* p = pattern; *p; ++p) {
    if (*p == '/')
      rows.emplace_back();
    else
      rows.back().push_back(*p);
  }
  return rows;
}

std::vector<uint8_t> fixture(const std::string& name) {
  // Binary mode and the stream buffer iterators keep each byte as it is, with no newline
  // translation or skipped white space. A file that cannot be opened comes back as an empty
  // vector, not as an error.
  std::ifstream in(std::string(ADV_SOURCE_DIR) + "/tests/render/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The largest channel difference; only the alpha counts where the pattern is transparent.
int worst_channel(uint32_t got, uint32_t want) {
  // What colour lies under a fully transparent pixel is left to the file's writer, so there the
  // result is just the decoded alpha, which is 0 when right.
  return (want >> 24) == 0 ? static_cast<int>(got >> 24) : render_test::channel_diff(got, want);
}

// The first pixel that differs from the pattern, or "" when all agree. Lossless files must match
// exactly; a JPEG is compared inside its cells (3 pixels from a cell's edge) within a tolerance.
std::string compare(const kuv::render::Image& image, const char* pattern, bool jpeg) {
  const std::vector<std::string> rows = rows_of(pattern);
  // A 1 x 1 JPEG is compared as a single pixel: with cells of 16 it would lie inside the skipped
  // edge and nothing would be checked.
  const int cell = jpeg && (image.width > 1 || image.height > 1) ? 16 : 1;
  const int tolerance = jpeg ? 24 : 0;
  // Only pictures compared pixel by pixel must have the pattern's size. A JPEG in cells may be cut
  // short, so its size is not held against the pattern here.
  if (cell == 1 && (image.width != static_cast<int>(rows[0].size()) || image.height != static_cast<int>(rows.size())))
    return "size " + std::to_string(image.width) + "x" + std::to_string(image.height);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // Leaves positions 3 to 12 of each 16 x 16 cell. Nearer the edge, subsampled chroma and the
      // block transform mix in the neighbouring cell's colour, which would break the tolerance
      // without the decoder being wrong.
      if (cell > 1 && (x % cell < 3 || x % cell >= cell - 3 || y % cell < 3 || y % cell >= cell - 3)) continue;
      // Pixel 20,5 of a JPEG is in column 20 / 16 = 1 and row 0, the 'G' of "RGB/WKY". With a cell
      // of 1, pixel and letter positions are the same.
      const size_t row = std::min<size_t>(y / cell, rows.size() - 1), column = std::min<size_t>(x / cell, rows[0].size() - 1);
      const uint32_t want = colour_of(rows[row][column]), got = image.pixels[static_cast<size_t>(y) * image.width + x];
      if (worst_channel(got, want) > tolerance) {
        // Even two coordinates of 11 characters and both colours fit: the text is then 58
        // characters long.
        char text[64];
        std::snprintf(text, sizeof text, "pixel %d,%d is %08X, wanted %08X", x, y, got, want);
        return text;
      }
    }
  return "";
}

// Pairs a fixture, named from the fixtures folder, with the picture it must decode to. The folder
// matters too: names starting with "jpeg/" are compared by cells and with a tolerance.
struct Variant {
  const char* file;
  const char* pattern;
};

// A file's pattern has to fit what its format can store: formats with one alpha bit take kAlpha1,
// and two-colour files kTwo or kTwoClear. Files named x8, noalpha or alpha_unset have a spare or
// unused alpha field and expect kColour, where each pixel is opaque.
const Variant kVariants[] = {
      {"png/ffmpeg_gray.png", kGrey}, {"png/ffmpeg_monob.png", kTwo}, {"png/ffmpeg_rgba.png", kAlpha},
      {"png/ffmpeg_rgba64be.png", kAlpha}, {"png/grey1.png", kTwo}, {"png/grey16.png", kGrey},
      {"png/grey16_shifted.png", kGrey}, {"png/grey16_trns.png", kGreyKey}, {"png/grey1_adam7.png", kTwo},
      {"png/grey2.png", kGrey2}, {"png/grey2_trns.png", kGreyKey2}, {"png/grey4.png", kGrey},
      {"png/grey4_trns.png", kGreyKey}, {"png/grey8.png", kGrey}, {"png/grey8_trns.png", kGreyKey},
      {"png/greyalpha16.png", kGreyAlpha}, {"png/greyalpha8.png", kGreyAlpha},
      {"png/im_grey16.png", kGrey}, {"png/im_interlaced.png", kAlpha}, {"png/im_palette.png", kColour},
      {"png/im_png24.png", kColour}, {"png/im_png32.png", kAlpha}, {"png/im_png48.png", kColour},
      {"png/im_png64.png", kAlpha}, {"png/im_png8.png", kAlpha1}, {"png/palette1.png", kTwo},
      {"png/palette1_trns.png", kTwoClear}, {"png/palette2.png", kFour},
      {"png/palette2_trns.png", kFourAlpha}, {"png/palette4.png", kColour},
      {"png/palette4_adam7.png", kColour}, {"png/palette4_trns.png", kAlpha},
      {"png/palette8.png", kColour}, {"png/palette8_trns.png", kAlpha}, {"png/pil_1.png", kTwo},
      {"png/pil_I16.png", kGrey}, {"png/pil_L.png", kGrey}, {"png/pil_LA.png", kGreyAlpha},
      {"png/pil_P_bits2.png", kFour}, {"png/pil_P_trns.png", kTwoClear}, {"png/pil_RGBA.png", kAlpha},
      {"png/pil_RGBA_icc.png", kAlpha}, {"png/pil_RGB_trns.png", kColourKey},
      {"png/pil_apng.png", kAlpha}, {"png/rgb16.png", kColour}, {"png/rgb16_trns.png", kColourKey},
      {"png/rgb8.png", kColour}, {"png/rgb8_tall.png", kTall}, {"png/rgb8_trns.png", kColourKey},
      {"png/rgba16.png", kAlpha}, {"png/rgba16_adam7_tall.png", kTall}, {"png/rgba8.png", kAlpha},
      {"png/rgba8_adam7.png", kAlpha}, {"png/rgba8_big_icc.png", kAlpha},
      {"png/rgba8_chunks.png", kAlpha}, {"png/rgba8_dot_adam7.png", kDot},
      {"jpeg/cjpeg_420.jpg", kJpegCells}, {"jpeg/cjpeg_422.jpg", kJpegCells},
      {"jpeg/cjpeg_440.jpg", kJpegCells}, {"jpeg/cjpeg_444.jpg", kJpegCells},
      {"jpeg/cjpeg_arithmetic.jpg", kJpegCells}, {"jpeg/cjpeg_arithmetic_flat.jpg", kFlat},
      {"jpeg/cjpeg_arithmetic_progressive.jpg", kJpegCells}, {"jpeg/cjpeg_dot.jpg", kYellowDot},
      {"jpeg/cjpeg_grey.jpg", kJpegGreyCells}, {"jpeg/cjpeg_odd.jpg", kJpegCells},
      {"jpeg/cjpeg_optimize.jpg", kJpegCells}, {"jpeg/cjpeg_progressive.jpg", kJpegCells},
      {"jpeg/cjpeg_restart.jpg", kJpegCells}, {"jpeg/cjpeg_rgb.jpg", kJpegCells},
      {"jpeg/ffmpeg_yuvj420p.jpg", kJpegCells}, {"jpeg/ffmpeg_yuvj422p.jpg", kJpegCells},
      {"jpeg/ffmpeg_yuvj444p.jpg", kJpegCells}, {"jpeg/im_cmyk.jpg", kJpegCells},
      {"jpeg/im_comment.jpg", kJpegCells}, {"jpeg/im_grey.jpg", kJpegGreyCells},
      {"jpeg/pil_exif.jpg", kJpegCells}, {"jpeg/pil_icc_444.jpg", kJpegCells},
      {"jpeg/pil_progressive_odd.jpg", kJpegCells}, {"jpeg/trailing_data.jpg", kJpegCells},
      {"bmp/core1.bmp", kTwo}, {"bmp/core24.bmp", kColour}, {"bmp/core4.bmp", kColour},
      {"bmp/core8.bmp", kColour}, {"bmp/ffmpeg_bgr24.bmp", kColour},
      {"bmp/ffmpeg_bgr4_byte.bmp", kColour}, {"bmp/ffmpeg_bgra.bmp", kAlpha},
      {"bmp/ffmpeg_gray.bmp", kGrey}, {"bmp/ffmpeg_monob.bmp", kTwo}, {"bmp/im_1555.bmp", kAlpha1},
      {"bmp/im_565.bmp", kColour}, {"bmp/im_bmp2.bmp", kColour}, {"bmp/im_bmp3_24.bmp", kColour},
      {"bmp/im_bmp3_palette.bmp", kColour}, {"bmp/im_bmp3_two.bmp", kTwo},
      {"bmp/im_bmp4_alpha.bmp", kAlpha}, {"bmp/im_bmp_alpha.bmp", kAlpha}, {"bmp/im_rle8.bmp", kColour},
      {"bmp/info1.bmp", kTwo}, {"bmp/info16_555.bmp", kColour}, {"bmp/info16_555_fields.bmp", kColour},
      {"bmp/info16_565_fields.bmp", kColour}, {"bmp/info24.bmp", kColour}, {"bmp/info24_tall.bmp", kTall},
      {"bmp/info24_topdown.bmp", kColour}, {"bmp/info32_alpha.bmp", kAlpha},
      {"bmp/info32_alphafields.bmp", kAlpha}, {"bmp/info32_fields.bmp", kColour},
      {"bmp/info32_x8.bmp", kColour}, {"bmp/info4_short.bmp", kFour}, {"bmp/info8_full.bmp", kColour},
      {"bmp/info8_short.bmp", kColour}, {"bmp/info8_topdown.bmp", kColour},
      {"bmp/netpbm_os2_24.bmp", kColour}, {"bmp/netpbm_os2_4.bmp", kColour},
      {"bmp/netpbm_windows_24.bmp", kColour}, {"bmp/netpbm_windows_8.bmp", kColour},
      {"bmp/pil_1.bmp", kTwo}, {"bmp/pil_L.bmp", kGrey}, {"bmp/pil_P.bmp", kColour},
      {"bmp/pil_RGB.bmp", kColour}, {"bmp/pil_RGBA.bmp", kAlpha}, {"bmp/rle4.bmp", kColour},
      {"bmp/rle8.bmp", kColour}, {"bmp/v3_32_alpha.bmp", kAlpha}, {"bmp/v4_32_alpha.bmp", kAlpha},
      {"bmp/v5_16_1555.bmp", kAlpha1}, {"bmp/v5_16_4444.bmp", kAlpha1},
      {"bmp/v5_24_topdown.bmp", kColour}, {"bmp/v5_32_abgr.bmp", kAlpha}, {"bmp/v5_32_alpha.bmp", kAlpha},
      {"bmp/v5_8.bmp", kColour},
      {"tga/ffmpeg_bgr24.tga", kColour}, {"tga/ffmpeg_bgr24_rle.tga", kColour},
      {"tga/ffmpeg_bgra.tga", kAlpha}, {"tga/ffmpeg_bgra_rle.tga", kAlpha},
      {"tga/ffmpeg_gray.tga", kGrey}, {"tga/ffmpeg_gray_rle.tga", kGrey}, {"tga/grey8.tga", kGrey},
      {"tga/grey8_rle.tga", kGrey}, {"tga/greyalpha16.tga", kGreyAlpha},
      {"tga/greyalpha16_rle.tga", kGreyAlpha}, {"tga/mapped15.tga", kColour},
      {"tga/mapped16.tga", kAlpha1}, {"tga/mapped24.tga", kColour}, {"tga/mapped24_first3.tga", kColour},
      {"tga/mapped24_rle.tga", kColour}, {"tga/mapped32.tga", kAlpha},
      {"tga/mapped32_alpha_unset.tga", kColour}, {"tga/pil_L.tga", kGrey}, {"tga/pil_LA.tga", kGreyAlpha},
      {"tga/pil_LA_rle.tga", kGreyAlpha}, {"tga/pil_P.tga", kColour}, {"tga/pil_RGBA_top_id.tga", kAlpha},
      {"tga/pil_RGB_rle.tga", kColour}, {"tga/true15.tga", kColour}, {"tga/true15_rle.tga", kColour},
      {"tga/true16.tga", kAlpha1}, {"tga/true16_alpha_unset.tga", kColour},
      {"tga/true16_noalpha.tga", kColour}, {"tga/true16_rle.tga", kAlpha1}, {"tga/true24.tga", kColour},
      {"tga/true24_bottom-right.tga", kColour}, {"tga/true24_rle.tga", kColour},
      {"tga/true24_rle_across_rows.tga", kTwo}, {"tga/true24_tall.tga", kTall},
      {"tga/true24_top-right.tga", kColour}, {"tga/true24_top.tga", kColour}, {"tga/true32.tga", kAlpha},
      {"tga/true32_rle.tga", kAlpha}, {"tga/true32_top_rle_id_footer.tga", kAlpha},
      {"tga/true32_x8.tga", kColour},
};

TEST(PictureVariants, FilesOfOtherToolsGiveTheirPixels) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.file);
    const std::vector<uint8_t> bytes = fixture(v.file);
    ASSERT_FALSE(bytes.empty());
    kuv::render::Image image;
    std::string error;
    if (!kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error)) {
      // Recorded without ending the test, so one unreadable variant does not hide the results of
      // those after it.
      ADD_FAILURE() << error;
      continue;
    }
    // Must come before compare, which indexes the pixels by width and height without a check of
    // its own.
    ASSERT_EQ(image.pixels.size(), static_cast<size_t>(image.width) * image.height);
    // rfind from position 0 can match only at the start, so it tests for the "jpeg/" prefix. An
    // empty result means that no compared pixel differs.
    EXPECT_EQ(compare(image, v.pattern, std::string(v.file).rfind("jpeg/", 0) == 0), "");
    kuv::render::Image header;
    // The header-only decode has to agree with the full one on the size.
    ASSERT_TRUE(kuv::render::decode_image(bytes.data(), bytes.size(), true, header, error)) << error;
    EXPECT_EQ(header.width, image.width);
    EXPECT_EQ(header.height, image.height);
  }
}

// Every variant cut short, and with a byte of each eighth changed: the decoder refuses it, or
// gives a whole picture, inside its buffers (the sanitizer build checks the inside).
TEST(PictureVariants, DamagedFilesFailOrGiveAWholePicture) {
  for (const Variant& v : kVariants) {
    SCOPED_TRACE(v.file);
    const std::vector<uint8_t> bytes = fixture(v.file);
    std::vector<std::vector<uint8_t>> damaged;
    // Cuts at half the file and just before its last byte. The last byte may be one the picture
    // does not need, so a whole picture is accepted as well as a refusal.
    for (size_t n : {bytes.size() / 2, bytes.size() - 1}) damaged.emplace_back(bytes.begin(), bytes.begin() + n);
    for (size_t i = 1; i < 8; ++i) {
      damaged.push_back(bytes);
      // With i from 1 to 7, an 80-byte file is changed at bytes 10, 20 and so on to 70, each in a
      // fresh copy. XOR with a nonzero value cannot leave the byte as it was.
      damaged.back()[bytes.size() * i / 8] ^= 0xA5;
    }
    for (const std::vector<uint8_t>& file : damaged) render_test::expect_whole_or_refused(file);
  }
}

// Variants the decoders do not read fail with a reason and no picture.
TEST(PictureVariants, UnreadVariantsFailWithAReason) {
  // The reason ties each refusal to the feature that causes it; a file turned away for something
  // else fails the test. It is matched as a part of the message, case included, so rewording the
  // decoder's errors can break these entries.
  const struct {
    const char* file;
    const char* reason;  // a part of the error
  } cases[] = {
      {"refused/bmp_2bit.bmp", "bit depth"},
      {"refused/bmp_jpeg.bmp", "compression"},
      {"refused/bmp_png.bmp", "compression"},
      {"refused/bmp_os2v2.bmp", "header size"},
      {"refused/jpeg_12bit.jpg", "precision"},
      {"refused/jpeg_lossless.jpg", "SOF type"},
      {"refused/jpeg_no_end.jpg", "Premature end"},
      {"refused/tga_index16.tga", "colour-mapped picture not 8 bits"},
      {"refused/tga_1bit.tga", "grey picture"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::vector<uint8_t> bytes = fixture(c.file);
    // A missing fixture stops here, where its absence is plain, and not below as an error with the
    // wrong reason.
    ASSERT_FALSE(bytes.empty());
    kuv::render::Image image;
    std::string error;
    EXPECT_FALSE(kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Holds even when the fault is found late, as in a JPEG without its end: rows decoded before
    // then must not be left in the image.
    EXPECT_TRUE(image.pixels.empty());
  }
}

}  // namespace
