// Font files made by other tools (tests/font/fixtures, see make_fixtures.py there): each is loaded
// as the game's font and its glyphs compared with those of a reference face drawn the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/sjis_text.h"
#include "kuv/core/options.h"
#include "kuv/text/text.h"
#include "platform/file.h"
#include "platform/font.h"
#include "support/engine_machine.h"
#include "support/temp_folder.h"

namespace {

constexpr int kSize = 32;

std::string sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

std::vector<uint8_t> fixture(const std::string& name) {
  std::ifstream in(std::string(ADV_SOURCE_DIR) + "/tests/font/fixtures/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where one drawn character put ink, in its own canvas, and how far it advanced.
struct Drawn {
  int advance = 0;
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // ink box (x1 <= x0 when none)
  int ink = 0;
};

Drawn draw_one(const std::string& unit) {
  const int side = kSize * 2;
  std::vector<uint32_t> pixels(static_cast<size_t>(side) * side, 0);
  EXPECT_EQ(KuvFontDrawText(pixels.data(), unit.c_str(), 0, 0, side, side), 1);
  int32_t rect[4] = {};
  KuvFontGetDrawTextRect(rect);
  Drawn d;
  d.advance = rect[2] - rect[0];
  d.x0 = d.y0 = side;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      if ((pixels[static_cast<size_t>(y) * side + x] >> 24) == 0) continue;
      ++d.ink;
      d.x0 = std::min(d.x0, x), d.y0 = std::min(d.y0, y);
      d.x1 = std::max(d.x1, x + 1), d.y1 = std::max(d.y1, y + 1);
    }
  }
  if (d.ink == 0) d.x0 = d.y0 = 0;
  return d;
}

// The reference a character is compared with: the IPAMincho subset, or the sans face (IPAGothic).
enum class Reference { kSubset, kSans };

struct Variant {
  const char* name;            // the fixture, or a made-up broken file
  std::vector<uint8_t> (*bytes)();
  bool loads;
  const char8_t* text;         // the characters checked
  Reference reference;
  int tolerance;               // pixels the ink box may differ by (outlines converted or rescaled)
};

std::vector<uint8_t> cut_font() {
  std::vector<uint8_t> b = fixture("unicode.ttf");
  b.resize(b.size() / 2);
  return b;
}
std::vector<uint8_t> garbage() { return std::vector<uint8_t>(600, 0x5A); }
std::vector<uint8_t> collection_past_its_end() {
  // A collection header naming three faces whose offsets lie past the file.
  std::vector<uint8_t> b = {'t', 't', 'c', 'f', 0, 1, 0, 0, 0, 0, 0, 3};
  for (int i = 0; i < 3; ++i) b.insert(b.end(), {0x00, 0x10, 0x00, 0x00});
  b.resize(64, 0);
  return b;
}
std::vector<uint8_t> truncated_tables() {
  // The table directory of the subset with every table cut off.
  std::vector<uint8_t> b = fixture("unicode.ttf");
  b.resize(12 + 16 * ((b[4] << 8) | b[5]));
  return b;
}

#define FIXTURE(file) [] { return fixture(file); }

const Variant kVariants[] = {
    {"unicode.ttf", FIXTURE("unicode.ttf"), true, u8"Agあ漢", Reference::kSubset, 0},
    // Without a Unicode map FreeType's auto-hinter cannot tell the script: hinting moves a pixel.
    {"sjis_cmap.ttf", FIXTURE("sjis_cmap.ttf"), true, u8"Agあ漢", Reference::kSubset, 1},
    {"symbol_cmap.ttf", FIXTURE("symbol_cmap.ttf"), true, u8"Ag", Reference::kSubset, 1},
    {"cff.otf", FIXTURE("cff.otf"), true, u8"Agあ漢", Reference::kSubset, 2},
    {"collection.dat", FIXTURE("collection.dat"), true, u8"Agあ漢", Reference::kSubset, 0},
    {"odd_upm.ttf", FIXTURE("odd_upm.ttf"), true, u8"Agあ漢", Reference::kSubset, 2},
    {"tall_metrics.ttf", FIXTURE("tall_metrics.ttf"), true, u8"Agあ漢", Reference::kSubset, 1},
    // Characters the subset lacks: full-width punctuation, half-width katakana, a symbol.
    {"unicode.ttf (missing glyphs)", FIXTURE("unicode.ttf"), true, u8"。、ｱﾟ★", Reference::kSans, 0},
    {"symbol_cmap.ttf (missing glyphs)", FIXTURE("symbol_cmap.ttf"), true, u8"zあ", Reference::kSans, 0},
    // A face of bitmap strikes only is refused (fonts of such games are outline fonts).
    {"bitmap.bdf", FIXTURE("bitmap.bdf"), false, u8"Aあ", Reference::kSans, 0},
    {"cut file", cut_font, false, u8"Aあ", Reference::kSans, 0},
    {"garbage", garbage, false, u8"Aあ", Reference::kSans, 0},
    {"collection past its end", collection_past_its_end, false, u8"Aあ", Reference::kSans, 0},
    {"tables past the end", truncated_tables, false, u8"Aあ", Reference::kSans, 0},
};

class FontVariants : public ::testing::TestWithParam<Variant> {
 protected:
  void SetUp() override {
    kuv::text_reset_state();
    kuv::text_use_box_font(false);
    saved_ = kuv::options();
    kuv::options().game_folder = folder_.str();
    KuvSystemPathInit();
    KuvFontSetFontSize(kSize);
    KuvFontBegin();  // the faces start with the first font call
    KuvFontEnd();
  }
  void TearDown() override {
    KuvFontUnload();
    KuvSystemPathUninit();
    kuv::options() = saved_;
    kuv::text_reset_state();
  }
  bool load(const std::string& file, const std::vector<uint8_t>& bytes) {
    std::ofstream(folder_ / file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return KuvFontLoad(file.c_str()) == 1;
  }
  // Draws each character with the loaded face (type 2) and with the reference.
  void compare(const Variant& v) {
    const std::string text = sjis(v.text);
    for (size_t i = 0; i < text.size();) {
      const auto lead = static_cast<unsigned char>(text[i]);
      const size_t n = (lead >= 0x81 && lead <= 0x9F) || lead >= 0xE0 ? 2 : 1;
      const std::string unit = text.substr(i, n);
      i += n;
      SCOPED_TRACE(AdvSjisToUtf8(unit.c_str()));
      KuvFontSetType(2);
      const Drawn got = draw_one(unit);
      if (v.reference == Reference::kSans) {
        KuvFontSetType(0);
      } else {
        ASSERT_TRUE(load("reference.dat", fixture("unicode.ttf")));
      }
      const Drawn want = draw_one(unit);
      if (v.reference == Reference::kSubset) {
        ASSERT_TRUE(load("font.dat", v.bytes()));
      }
      EXPECT_GT(got.ink, 0);
      EXPECT_NEAR(got.advance, want.advance, v.tolerance);
      EXPECT_NEAR(got.x0, want.x0, v.tolerance);
      EXPECT_NEAR(got.x1, want.x1, v.tolerance);
      EXPECT_NEAR(got.y0, want.y0, v.tolerance);
      EXPECT_NEAR(got.y1, want.y1, v.tolerance);
      EXPECT_NEAR(got.ink, want.ink, want.ink / (v.tolerance > 1 ? 5 : 10));
      // Nothing is cut at the top of the cell (the ink box above holds the bottom to the reference's).
      EXPECT_GT(got.y0, 0);
    }
  }
  advtest::TempFolder folder_;
  kuv::Options saved_;
};

TEST_P(FontVariants, DrawTheRightGlyphs) {
  const Variant& v = GetParam();
  advtest::LogCapture log;
  EXPECT_EQ(load("font.dat", v.bytes()), v.loads);
  EXPECT_EQ(log.has("font: cannot open the font file font.dat"), !v.loads);
  compare(v);
}

INSTANTIATE_TEST_SUITE_P(Files, FontVariants, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c; ++c)
                             name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                           return name;
                         });

}  // namespace
