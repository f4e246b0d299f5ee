// Platform font functions: rectangles, pixels, effects, clipping and clamping with the box font;
// glyph cells of a real Japanese face.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "kuv/core/options.h"
#include "kuv/text/ex_sheet.h"
#include "kuv/text/faces.h"
#include "platform/file.h"
#include "kuv/text/text.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/sprite.h"

namespace {

// Draws text through the platform font calls into plain pixel arrays and checks the rectangles,
// pixels and return values. Canvas lends its buffer to KuvFontDrawText, and last_rect reads back
// the rectangle of the latest draw, so it has to be called before the next one. Size, colour,
// effect and type are state shared between calls, which the fixtures reset around each test. With
// the box font the expected numbers are exact; with real faces the amount of ink is held between
// bounds. Strings are written in UTF-8 and converted here to the Shift JIS the calls take.
std::string sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

// Pixels are 32 bits each, row after row, with alpha in the top byte.
struct Canvas {
  int width, height;
  std::vector<uint32_t> pixels;
  Canvas(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  // There is no range check, so x and y must lie inside the canvas.
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  int32_t draw(const std::string& text, int x, int y) {
    return KuvFontDrawText(pixels.data(), text.c_str(), x, y, width, height);
  }
  // Counts in a half-open box: x1 and y1 are not included, so neighbouring cells can share an edge
  // without counting a pixel twice.
  int count_nonzero_alpha(int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += (at(x, y) >> 24) != 0;
    return n;
  }
};

struct Rect {
  int32_t l, t, r, b;
  bool operator==(const Rect&) const = default;
};
// Lets a failed comparison print the four numbers instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Rect& r) {
  return os << "{" << r.l << "," << r.t << "," << r.r << "," << r.b << "}";
}
Rect last_rect() {
  int32_t r[4] = {};
  KuvFontGetDrawTextRect(r);
  return {r[0], r[1], r[2], r[3]};
}

class BoxFont : public ::testing::Test {
 protected:
  void SetUp() override {
    kuv::text_reset_state();
    // The box font fills the whole cell of a character, so results do not depend on which fonts
    // are installed.
    kuv::text_use_box_font(true);
    kuv::text_cache_clear();
  }
  void TearDown() override {
    kuv::text_use_box_font(false);
    kuv::text_reset_state();
  }
};

// At size 10 a full-width character advances 10 and a half-width one 5. Effects 1 and 2 add 2 to
// the width and height, and effect 3 adds 4: one kana gives 10, 12 or 14.
TEST_F(BoxFont, CellRectanglesFollowAdvanceAndEffectReach) {
  const std::string kana = sjis(u8"あ");
  struct Case {
    std::string text;
    int size, effect, x, y;
    Rect rect;
  } cases[] = {
      {kana, 10, 0, 2, 3, {2, 3, 12, 13}},
      {"a", 10, 0, 0, 0, {0, 0, 5, 10}},
      {kana + "a", 10, 0, 0, 0, {0, 0, 15, 10}},
      {kana, 10, 1, 0, 0, {0, 0, 12, 12}},
      {kana, 10, 2, 0, 0, {0, 0, 12, 12}},
      {kana, 10, 3, 0, 0, {0, 0, 14, 14}},
      {kana, 10, 7, 0, 0, {0, 0, 10, 10}},   // unknown effects draw plain
      {"\\<", 10, 0, 0, 0, {0, 0, 5, 10}},   // an escape is one half-width unit
      {"%12", 10, 0, 0, 0, {0, 0, 15, 10}},  // without an extra font: three characters
      {"\x82", 10, 0, 0, 0, {0, 0, 5, 10}},  // a lead byte at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    KuvFontSetFontSize(c.size);
    KuvFontSetEffect(c.effect);
    Canvas canvas(32, 32);
    EXPECT_EQ(canvas.draw(c.text, c.x, c.y), 1);
    EXPECT_EQ(last_rect(), c.rect);
    // Taking the effect's reach off the right edge leaves the position after the last advance:
    // with effect 1 at x 0, 12 - 2 = 10.
    EXPECT_EQ(last_rect().r - KuvDrawTextStepX(c.effect), c.x + (c.rect.r - c.rect.l) - KuvDrawTextStepX(c.effect));
  }
}

TEST_F(BoxFont, StepXIsTheReachOfEachEffect) {
  // Numbers outside the known effects, negative and very large ones included, give 0.
  const int expected[][2] = {{0, 0}, {1, 2}, {2, 2}, {3, 4}, {4, 0}, {-1, 0}, {INT_MAX, 0}};
  for (const auto& e : expected) EXPECT_EQ(KuvDrawTextStepX(e[0]), e[1]) << e[0];
}

TEST_F(BoxFont, FillsExactlyTheCellInTheTextColour) {
  KuvFontSetFontSize(6);
  // The alpha of this colour is zero, yet the cell comes out opaque, as 0xFF112233.
  KuvFontSetColor(0x00112233, 0);
  Canvas canvas(16, 16);
  canvas.draw(sjis(u8"字"), 4, 5);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      // Size 6 at 4,5 covers x 4 to 9 and y 5 to 10.
      const bool inside = x >= 4 && x < 10 && y >= 5 && y < 11;
      ASSERT_EQ(canvas.at(x, y), inside ? 0xFF112233u : 0u) << x << "," << y;
    }
}

TEST_F(BoxFont, EffectsDrawEdgeAndShadowInTheEdgeColour) {
  // At size 4, effect 1 puts the text at 1,1 with an edge all round, filling 0 to 5. Effect 2
  // keeps the text at 0,0 with a shadow down and right, so 4,0 stays empty. Effect 3 has both, and
  // its shadow reaches 7,7.
  const uint32_t text = 0xFFFF0000, edge = 0xFF0000FF;
  struct Probe {
    int effect, x, y;
    uint32_t pixel;
  } probes[] = {
      {1, 0, 0, edge}, {1, 1, 1, text}, {1, 5, 5, edge}, {1, 6, 6, 0},
      {2, 0, 0, text}, {2, 5, 5, edge}, {2, 4, 0, 0},    {2, 3, 3, text},
      {3, 0, 0, edge}, {3, 1, 1, text}, {3, 7, 7, edge}, {3, 7, 0, 0},  {3, 8, 8, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << "effect " << p.effect << " at " << p.x << "," << p.y);
    KuvFontSetFontSize(4);
    KuvFontSetEffect(p.effect);
    KuvFontSetColor(text, edge);
    Canvas canvas(12, 12);
    canvas.draw(sjis(u8"あ"), 0, 0);
    EXPECT_EQ(canvas.at(p.x, p.y), p.pixel);
  }
}

TEST_F(BoxFont, CompositesOverWhatIsThere) {
  KuvFontSetFontSize(2);
  // Unlike a zero alpha, 0x80 is used as given: red at 128/255 over opaque blue leaves about 128
  // red and 127 blue. The tolerance of 1 allows for rounding.
  KuvFontSetColor(0x80FF0000, 0);
  Canvas canvas(4, 4, 0xFF0000FF);
  canvas.draw(sjis(u8"あ"), 0, 0);
  const uint32_t p = canvas.at(0, 0);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xFF), 127, 1);
  EXPECT_EQ(canvas.at(3, 3), 0xFF0000FFu);
}

TEST_F(BoxFont, ClipsOnEverySide) {
  KuvFontSetFontSize(10);
  // The filled count is the overlap of a 10 x 10 cell with the 8 x 8 canvas: at -3,-3 it is 7 x 7
  // = 49, at 5,5 it is 3 x 3 = 9. The extreme positions would overflow an int if the cell size
  // were simply added to them.
  struct Case {
    int x, y, filled;
  } cases[] = {{-3, -3, 49}, {5, 5, 9}, {8, 0, 0}, {0, 8, 0}, {-10, 0, 0}, {INT_MIN, INT_MIN, 0},
               {INT_MAX, 0, 0}, {0, INT_MAX, 0}, {INT_MAX - 5, INT_MAX - 5, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    Canvas canvas(8, 8);
    // A draw that falls wholly outside the canvas still succeeds.
    EXPECT_EQ(canvas.draw(sjis(u8"あ"), c.x, c.y), 1);
    EXPECT_EQ(canvas.count_nonzero_alpha(0, 0, 8, 8), c.filled);
  }
}

TEST_F(BoxFont, SizesAreClampedAndSettersReturnTheOldValue) {
  KuvFontSetFontSize(20);
  // The setter returns the size before the call, and a size of 0 is raised to 1.
  EXPECT_EQ(KuvFontSetFontSize(0), 20);
  EXPECT_EQ(KuvFontGetFontSize(), 1);
  KuvFontSetFontSize(-40);
  EXPECT_EQ(KuvFontGetFontSize(), 1);
  KuvFontSetFontSize(1 << 30);
  // 512 is the upper limit. A cell that large covers the whole canvas, hence 64 filled pixels
  // below.
  EXPECT_EQ(KuvFontGetFontSize(), 512);
  Canvas canvas(8, 8);
  EXPECT_EQ(canvas.draw(sjis(u8"あ"), 0, 0), 1);
  EXPECT_EQ(canvas.count_nonzero_alpha(0, 0, 8, 8), 64);
  // The type is stored as given, without clamping; the 0 returned is the value after the reset.
  EXPECT_EQ(KuvFontSetType(5), 0);
  EXPECT_EQ(KuvFontGetType(), 5);
  EXPECT_EQ(KuvFontSetEffect(3), 0);
  EXPECT_EQ(KuvFontGetEffect(), 3);
}

TEST_F(BoxFont, ColoursComeBackAsTheyWereSet) {
  KuvFontSetColor(0x00FF8000, 0x12345678);
  uint32_t text = 0, edge = 0;
  KuvFontGetColor(&text, &edge);
  // The zero alpha comes back unchanged, although such a colour is drawn opaque.
  EXPECT_EQ(text, 0x00FF8000u);
  EXPECT_EQ(edge, 0x12345678u);
}

TEST_F(BoxFont, MeasuresAdvanceAndSize) {
  KuvFontSetFontSize(10);
  int32_t w = -1, h = -1;
  EXPECT_EQ(KuvFontGetSize((sjis(u8"あい") + "ab").c_str(), &w, &h), 1);
  // Two full-width and two half-width characters: 10 + 10 + 5 + 5.
  EXPECT_EQ(w, 30);
  EXPECT_EQ(h, 10);
  // Empty text is no error: the call succeeds and sets the width to 0.
  EXPECT_EQ(KuvFontGetSize("", &w, &h), 1);
  EXPECT_EQ(w, 0);
}

TEST_F(BoxFont, RefusesMissingPointersAndFiles) {
  int32_t w = 0, h = 0;
  // A missing pointer or file makes the call return 0, with no crash.
  EXPECT_EQ(KuvFontDrawText(nullptr, "a", 0, 0, 8, 8), 0);
  uint32_t px[4] = {};
  EXPECT_EQ(KuvFontDrawText(px, nullptr, 0, 0, 2, 2), 0);
  EXPECT_EQ(KuvFontGetSize(nullptr, &w, &h), 0);
  EXPECT_EQ(KuvFontGetDrawTextRect(nullptr), 0);
  EXPECT_EQ(KuvFontLoad(nullptr), 0);
  EXPECT_EQ(KuvFontLoad("no such font.dat"), 0);
  EXPECT_EQ(KuvExFontLoad("no such sheet.tga"), 0);
  EXPECT_EQ(KuvFontHasDrawTextRect(), 1);
}

TEST_F(BoxFont, TextSpritesFitTheirTextAndDrawOntoSprites) {
  KuvFontSetFontSize(10);
  KuvFontSetEffect(1);
  KuvFontSetColor(0x00FF0000, 0x000000FF);
  const KuvHandle renderer = KuvRenderInit();
  const std::string text = sjis(u8"あい") + "a";
  const KuvHandle sprite = KuvSpriteCreateText(renderer, text.c_str(), 100, -1);
  ASSERT_NE(sprite, 0u);
  // The text is 10 + 10 + 5 wide, and the edge of effect 1 adds 2. The edge also moves the text to
  // 1,1, as the two pixels below show.
  EXPECT_EQ(KuvSpriteGetWidth(sprite), 25 + 2);
  EXPECT_EQ(KuvSpriteGetHeight(sprite), 12);
  EXPECT_EQ(KuvGetPixel(sprite, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(KuvGetPixel(sprite, 1, 1), 0xFFFF0000u);
  // The limit counts bytes, not characters: 2 is one Shift JIS kana, so the width is 10 + 2.
  const KuvHandle part = KuvSpriteCreateText(renderer, text.c_str(), 100, 2);  // the first character only
  EXPECT_EQ(KuvSpriteGetWidth(part), 12);

  const KuvHandle target = KuvSpriteCreate(renderer, 20, 20, 100);
  // Without an effect the text begins exactly at the given point, so 14,15 stays empty. The text
  // is wider than the space left in the sprite and is cut at its edge.
  KuvFontSetEffect(0);
  EXPECT_EQ(KuvSpriteCreateTextEx(target, text.c_str(), 15, 15, -1), 1);
  EXPECT_EQ(KuvGetPixel(target, 15, 15), 0xFFFF0000u);
  EXPECT_EQ(KuvGetPixel(target, 14, 15), 0u);
  EXPECT_EQ(KuvSpriteCreateTextEx(0, text.c_str(), 0, 0, -1), 0);
  EXPECT_EQ(KuvSpriteCreateText(renderer, nullptr, 100, -1), 0u);
  for (KuvHandle h : {sprite, part, target}) KuvSpriteRelease(renderer, h);
}

// A grey TGA sheet of 16 x 2 cells of 2 x 2 pixels; cell n is filled with the value n * 8.
std::vector<uint8_t> grey_sheet(bool rle) {
  const int w = 32, h = 4;
  // The 18-byte TGA header: type 3 is plain grey and 11 is run-length coded grey, with 8 bits per
  // pixel and rows from the top down.
  std::vector<uint8_t> file = {0, 0, static_cast<uint8_t>(rle ? 11 : 3), 0, 0, 0, 0, 0, 0, 0, 0, 0,
                               static_cast<uint8_t>(w), 0, static_cast<uint8_t>(h), 0, 8, 0x20};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The pixel at 2,2 belongs to cell 1 * 16 + 1 = 17 and gets the value 136. The last cell,
      // 31, gives 248, which still fits a byte.
      const int cell = (y / 2) * 16 + x / 2;
      if (rle) file.push_back(0);  // a raw packet of one pixel
      file.push_back(static_cast<uint8_t>(cell * 8));
    }
  }
  return file;
}

TEST_F(BoxFont, ExtraFontDrawsPercentCellsAtTheFontSize) {
  for (bool rle : {false, true}) {
    SCOPED_TRACE(rle);
    const std::vector<uint8_t> sheet = grey_sheet(rle);
    ASSERT_TRUE(kuv::text_set_ex_font(sheet.data(), sheet.size()));
    KuvFontSetFontSize(6);
    KuvFontSetColor(0xFFFFFFFF, 0);
    Canvas canvas(32, 8);
    canvas.draw("%17a%99", 0, 0);
    // The sheet's 2 x 2 cells are scaled to the font size, 6, and "a" takes 3. A cell past the
    // sheet leaves no ink but still advances by 6.
    EXPECT_EQ(last_rect(), (Rect{0, 0, 6 + 3 + 6, 6}));
    EXPECT_EQ(canvas.at(0, 0) >> 24, 17u * 8);
    EXPECT_EQ(canvas.at(5, 5) >> 24, 17u * 8);
    EXPECT_EQ(canvas.at(6, 0) >> 24, 0xFFu);  // "a" in the box font
    EXPECT_EQ(canvas.count_nonzero_alpha(9, 0, 15, 6), 0);  // cell 99 is past the sheet
    // While a sheet is loaded, "%12" means a cell; other tests expect it to be three plain
    // characters.
    KuvExFontUnload();
  }
}

TEST(ExSheet, RefusesBadFiles) {
  kuv::text::ExSheet sheet;
  std::vector<uint8_t> good = grey_sheet(false);
  // One byte too few for the last pixel.
  std::vector<uint8_t> short_pixels(good.begin(), good.end() - 1);
  std::vector<uint8_t> bad_kind = good;
  // The header still says that there is no colour map, so this type has nothing to look its pixels
  // up in.
  bad_kind[2] = 1;  // colour-mapped
  std::vector<uint8_t> zero_size = good;
  // Clears the low byte of the width; the high byte is already 0, so the width becomes 0.
  zero_size[12] = 0;
  std::vector<uint8_t> rle_truncated = grey_sheet(true);
  // Leaves 12 bytes after the header, six packets of the 128 the picture needs.
  rle_truncated.resize(30);
  for (const auto* file : {&short_pixels, &bad_kind, &zero_size, &rle_truncated}) {
    EXPECT_FALSE(kuv::text::decode_tga_coverage(file->data(), file->size(), sheet));
  }
  EXPECT_FALSE(kuv::text::decode_tga_coverage(good.data(), 10, sheet));
  // The undamaged file decodes, which shows that the refusals above come from the damage.
  EXPECT_TRUE(kuv::text::decode_tga_coverage(good.data(), good.size(), sheet));
  EXPECT_FALSE(kuv::text_set_ex_font(nullptr, 0));
}

// A sheet of 16 cells of 2 x 2 pixels in one TGA form; cell n has the coverage n * 16, given as
// the grey level or as the alpha, as each form holds it.
struct SheetForm {
  const char* name;
  // These go into the header as they are. The low four bits of the descriptor give the number of
  // alpha bits, so 0x28 means rows from the top and 8 bits of alpha.
  uint8_t map_type, image_type, bits, descriptor;
  std::vector<uint8_t> (*pixel)(uint8_t v);
};

std::vector<uint8_t> SheetFile(const SheetForm& form) {
  std::vector<uint8_t> file = {0, form.map_type, form.image_type, 0, 0, 0, 0, 0, 0, 0, 0, 0, 32, 0, 2, 0,
                               form.bits, form.descriptor};
  if (form.map_type) {  // a 256-entry grey map of 24-bit entries
    // The map length is little-endian, so 0, 1 is 256.
    file[5] = 0, file[6] = 1, file[7] = 24;
    // Entry i is the grey level i, so an index stands for the same value as a grey pixel.
    for (int i = 0; i < 256; ++i) file.insert(file.end(), 3, static_cast<uint8_t>(i));
  }
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 32; ++x) {
      const std::vector<uint8_t> px = form.pixel(static_cast<uint8_t>((x / 2) * 16));
      file.insert(file.end(), px.begin(), px.end());
    }
  return file;
}

TEST(ExSheet, EveryTgaFormGivesTheSameCoverage) {
  // Where alpha is the same in every pixel, whether 255 or 0, the coverage has to come from the
  // grey level. Where the colour is white throughout, it has to come from alpha.
  const SheetForm forms[] = {
      {"grey", 0, 3, 8, 0x20, [](uint8_t v) { return std::vector<uint8_t>{v}; }},
      {"true colour 24", 0, 2, 24, 0x20, [](uint8_t v) { return std::vector<uint8_t>{v, v, v}; }},
      {"true colour 32, opaque", 0, 2, 32, 0x28, [](uint8_t v) { return std::vector<uint8_t>{v, v, v, 255}; }},
      {"true colour 32, alpha unset", 0, 2, 32, 0x20, [](uint8_t v) { return std::vector<uint8_t>{v, v, v, 0}; }},
      {"true colour 32, coverage in alpha", 0, 2, 32, 0x28,
       [](uint8_t v) { return std::vector<uint8_t>{255, 255, 255, v}; }},
      {"colour-mapped", 1, 1, 8, 0x20, [](uint8_t v) { return std::vector<uint8_t>{v}; }},
      {"grey and alpha", 0, 3, 16, 0x28, [](uint8_t v) { return std::vector<uint8_t>{255, v}; }},
  };
  for (const SheetForm& form : forms) {
    const std::vector<uint8_t> file = SheetFile(form);
    kuv::text::ExSheet sheet;
    ASSERT_TRUE(kuv::text::decode_tga_coverage(file.data(), file.size(), sheet)) << form.name;
    ASSERT_EQ(sheet.cells(), 16) << form.name;
    for (int x = 0; x < 32; ++x) {
      // Pixels 0 and 1 belong to cell 0, pixels 2 and 3 to cell 1 with coverage 16, and so on up
      // to 240. The second row starts at index 32 and repeats the first.
      EXPECT_EQ(sheet.alpha[x], (x / 2) * 16) << form.name << " x " << x;
      EXPECT_EQ(sheet.alpha[32 + x], (x / 2) * 16) << form.name << " x " << x;
    }
  }
}

class RealFace : public ::testing::Test {
 protected:
  void SetUp() override {
    kuv::text_reset_state();
    kuv::text_use_box_font(false);
  }
  void TearDown() override { kuv::text_reset_state(); }
};

TEST_F(RealFace, JapaneseGlyphsFillTheirCells) {
  for (int type : {0, 1}) {
    SCOPED_TRACE(type);
    KuvFontSetType(type);
    KuvFontSetFontSize(24);
    Canvas canvas(100, 40);
    const std::string text = sjis(u8"漢字かな");
    ASSERT_EQ(canvas.draw(text, 0, 0), 1);
    // Four full-width characters of 24 make 96.
    EXPECT_EQ(last_rect(), (Rect{0, 0, 96, 24}));
    for (int cell = 0; cell < 4; ++cell) {
      const int inked = canvas.count_nonzero_alpha(cell * 24, 0, cell * 24 + 24, 24);
      // More than 40 inked pixels show that a glyph was drawn, and fewer than 576 that it is not a
      // solid box.
      EXPECT_GT(inked, 40) << cell;
      EXPECT_LT(inked, 24 * 24) << cell;
    }
    // No ink may spill below the cells or to the right of the last one.
    EXPECT_EQ(canvas.count_nonzero_alpha(0, 24, 100, 40), 0);
    EXPECT_EQ(canvas.count_nonzero_alpha(96, 0, 100, 24), 0);
  }
}

TEST_F(RealFace, HalfWidthCharactersAdvanceByTheirMeasuredWidth) {
  KuvFontSetFontSize(24);
  int32_t w = 0, h = 0;
  KuvFontGetSize("A", &w, &h);
  // The width of "A" depends on the face, so it is bounded here and then used to check that
  // drawing advances by what was measured.
  EXPECT_GT(w, 6);
  EXPECT_LT(w, 24);
  EXPECT_EQ(h, 24);
  Canvas canvas(64, 32);
  canvas.draw("A", 3, 0);
  EXPECT_EQ(last_rect(), (Rect{3, 0, 3 + w, 24}));
  EXPECT_GT(canvas.count_nonzero_alpha(3, 0, 3 + w, 24), 20);
}

// Font files found through the search path of a game folder.
class FontFiles : public RealFace {
 protected:
  void SetUp() override {
    RealFace::SetUp();
    folder_ = ::testing::TempDir() + "font-XXXXXX";
    // mkdtemp replaces the X characters in place, so folder_ holds the real name afterwards.
    ASSERT_NE(mkdtemp(folder_.data()), nullptr);
    saved_ = kuv::options();
    kuv::options().game_folder = folder_;
    KuvSystemPathInit();
  }
  void TearDown() override {
    // The fonts are unloaded while the search path and the folder still exist; the base class is
    // torn down last, in reverse of SetUp.
    KuvFontUnload();
    KuvExFontUnload();
    KuvSystemPathUninit();
    kuv::options() = saved_;
    std::filesystem::remove_all(folder_);
    RealFace::TearDown();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before a test loads it.
    std::ofstream(folder_ + "/" + name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::string folder_;
  kuv::Options saved_;
};

TEST_F(FontFiles, LoadedFaceDrawsTheOtherTypes) {
  KuvFontSetFontSize(24);
  KuvFontBegin();  // the faces start with the first font call
  KuvFontEnd();
  ASSERT_FALSE(kuv::text::face_file(1).empty());
  // Type 1 is drawn from this same file, so type 2 with the copy loaded must give identical
  // pixels.
  std::filesystem::copy_file(kuv::text::face_file(1), folder_ + "/font.dat");
  Write("bad.dat", {'n', 'o', 't', ' ', 'a', ' ', 'f', 'o', 'n', 't'});
  EXPECT_EQ(KuvFontLoad("bad.dat"), 0);
  EXPECT_EQ(KuvFontLoad("font.dat"), 1);
  KuvFontSetType(2);
  Canvas loaded(24, 24);
  loaded.draw(sjis(u8"永"), 0, 0);
  KuvFontSetType(1);
  Canvas serif(24, 24);
  serif.draw(sjis(u8"永"), 0, 0);
  EXPECT_GT(loaded.count_nonzero_alpha(0, 0, 24, 24), 40);
  EXPECT_EQ(loaded.pixels, serif.pixels);  // the same file as the serif face
  EXPECT_EQ(KuvFontLoad("bad.dat"), 0);   // a failed load keeps the loaded face
  // Type 1 was selected for the comparison, so the loaded face has to be chosen again.
  KuvFontSetType(2);
  Canvas again(24, 24);
  again.draw(sjis(u8"永"), 0, 0);
  EXPECT_EQ(again.pixels, serif.pixels);
}

TEST_F(FontFiles, ExtraFontFromASheetFile) {
  Write("sheet.tga", grey_sheet(true));
  ASSERT_EQ(KuvExFontLoad("sheet.tga"), 1);
  KuvFontSetFontSize(4);
  Canvas canvas(8, 8);
  // A single digit at the end of the text is enough: cell 3 has the value 3 * 8 = 24.
  canvas.draw("%3", 0, 0);
  EXPECT_EQ(canvas.at(1, 1) >> 24, 24u);
  EXPECT_EQ(last_rect(), (Rect{0, 0, 4, 4}));
}

}  // namespace
