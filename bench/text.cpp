// Drawing a 200-character Japanese message with ruby and colours into a 1000 x 200 sprite through
// the markup renderer, with a cold glyph cache (emptied before every draw) and a warm one. The
// reference is FreeType alone rendering the same glyphs (FT_Load_Char with FT_LOAD_RENDER, at the
// same sizes, from the same face file), once per glyph drawn and once per distinct glyph.
// Prints CPU time per message for each and the ratios.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <time.h>

#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/sjis_text.h"
#include "kuv/text/faces.h"
#include "kuv/text/text.h"
#include "kuv/text/units.h"
#include "platform/font.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "text/markup.h"

namespace {

constexpr int kFontSize = 24;
constexpr int kRubySize = 10;
// The renderer loop and the FreeType loop both repeat this often and divide by it, so their
// figures are each for one message and can be set against each other.
constexpr int kRuns = 200;

double cpu_seconds() {
  timespec t;
  // The process clock adds up the CPU time of all threads and leaves out time spent waiting.
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// 200 base characters: a paragraph with ruby groups and colour tags.
std::string message() {
  const char8_t* pieces[] = {
      u8"<r\u3068\u304a>遠</r>い山の向こうに、<c#FF8080>小さな村</c>があった。",
      u8"村の人々は朝早く起きて畑を耕し、夕方には川で魚を釣って暮らしていた。",
      u8"<r\u3072\u3068\u308a>一人</r>の少年が<c#80C0FF#202040>古い地図</c>を見つけたのは、ある雨の日のことだった。",
      u8"地図には見たこともない<r\u3057\u307e>島</r>が描かれていて、その中央に赤い印がついていた。",
      u8"少年は胸が高鳴るのを感じながら、<c#FFFF80>旅の支度</c>を始めた。祖母は黙って頷いた。",
      u8"夜明け前、彼は静かに家を出て、海へ続く道を歩き出した。星がまだ空に残っていた。彼は振り返らなかった。",
  };
  std::string utf8;
  for (const char8_t* p : pieces) utf8 += reinterpret_cast<const char*>(p);
  // The renderer and glyphs_of both walk these CP932 bytes, so the two sides count the same text.
  return AdvUtf8ToSjis(utf8);
}

// The glyphs the message draws, in order: (CP932 code, size).
std::vector<std::pair<uint32_t, int>> glyphs_of(const std::string& text, int* base_count) {
  std::vector<std::pair<uint32_t, int>> out;
  *base_count = 0;
  bool in_ruby = false;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      // The reading stands inside the tag itself, so only "<r" is skipped and the bytes up to '>'
      // count as ruby glyphs. The first group gives two glyphs at size 10, then one at 24 for the
      // base character. Any other tag, "</r>" included, clears the flag.
      in_ruby = text.compare(i, 2, "<r") == 0;
      if (text.compare(i, 2, "<r") == 0) {
        i += 2;
        continue;
      }
      // A byte search is enough here, because '>' (0x3E) lies below the range of CP932 trail
      // bytes. Each such tag must be closed: npos + 1 is 0 and would start the walk over.
      i = text.find('>', i) + 1;
      continue;
    }
    if (text[i] == '>' && in_ruby) {
      in_ruby = false;
      ++i;
      continue;
    }
    // Plain char may be signed, so the byte is made unsigned before the lead-byte test and the
    // shift. The bytes 0x82 0xC6 give the code 0x82C6.
    const auto b = static_cast<uint8_t>(text[i]);
    const uint32_t code = kuv::text::is_lead_byte(b) ? (b << 8) | static_cast<uint8_t>(text[i + 1]) : b;
    out.emplace_back(code, in_ruby ? kRubySize : kFontSize);
    if (!in_ruby) ++*base_count;
    i += kuv::text::is_lead_byte(b) ? 2 : 1;
  }
  return out;
}

// Gives the CPU seconds of one pass over GLYPHS, or 0 if the library or the face does not open.
// Opening the face and converting the codes happen before the clock starts.
double freetype_alone(const std::vector<std::pair<uint32_t, int>>& glyphs) {
  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) != 0) return 0;
  const std::string file = kuv::text::face_file(0);
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) return 0;
  std::vector<uint32_t> code_points;
  for (const auto& g : glyphs) code_points.push_back(kuv::text::code_point(g.first));
  const double start = cpu_seconds();
  for (int run = 0; run < kRuns; ++run) {
    // No glyph has size 0, so the first one of each pass sets the size. After that only a change
    // of size costs a call, as between ruby and base text.
    int size = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
      if (glyphs[i].second != size) {
        size = glyphs[i].second;
        FT_Set_Pixel_Sizes(face, 0, size);
      }
      // Embedded bitmaps are refused, so each glyph is rasterised from its outline.
      FT_Load_Char(face, code_points[i], FT_LOAD_RENDER | FT_LOAD_NO_BITMAP);
    }
  }
  const double seconds = (cpu_seconds() - start) / kRuns;
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return seconds;
}

double draw_messages(KuvHandle sprite, const std::string& text, bool cold) {
  AdvMarkupEnv env;
  env.reveal = AdvTextRevealMode{1, 1, 0};
  int32_t line_unit = kFontSize;
  AdvMarkupMask mask{&line_unit, 1008};
  double total = 0;
  for (int run = 0; run < kRuns; ++run) {
    // Wiping the sprite and emptying the cache stay outside the timed span; only the markup call
    // is measured.
    KuvSpritePaint(sprite, nullptr, 0);
    if (cold) kuv::text_cache_clear();
    int32_t x = 0, y = 0;
    const double start = cpu_seconds();
    AdvTextRenderMarkupEx(env, sprite, text.c_str(), &x, &y, 1000, 200, kFontSize, kRubySize,
                          AdvTextColours{0x00FFFFFF, 0x00000000}, &mask);
    total += cpu_seconds() - start;
  }
  return total / kRuns;
}

}  // namespace

int main() {
  kuv::text_reset_state();
  KuvFontSetEffect(0);
  const std::string text = message();
  int base = 0;
  const auto glyphs = glyphs_of(text, &base);
  // Size is part of the key: a character used both as ruby and as base text needs two renderings
  // and counts twice.
  const std::set<std::pair<uint32_t, int>> distinct(glyphs.begin(), glyphs.end());
  const std::vector<std::pair<uint32_t, int>> unique(distinct.begin(), distinct.end());
  const KuvHandle renderer = KuvRenderInit();
  const KuvHandle sprite = KuvSpriteCreate(renderer, 1000, 200, 100);
  if (!sprite) {
    std::fprintf(stderr, "no sprite\n");
    return 1;
  }
  draw_messages(sprite, text, false);  // faces opened, code points decoded
  // A message cut off at the sprite's edge would cost less and flatter the timings, so the
  // benchmark stops instead.
  if (AdvGlyphRectList().size() < static_cast<size_t>(base)) {
    std::fprintf(stderr, "the message did not fit: %zu of %d glyphs drawn\n", AdvGlyphRectList().size(), base);
    return 1;
  }
  // The cold runs come first; the last of them leaves the message's glyphs cached for the warm
  // runs.
  const double cold = draw_messages(sprite, text, true);
  const double warm = draw_messages(sprite, text, false);
  const double ft_all = freetype_alone(glyphs);
  const double ft_unique = freetype_alone(unique);
  std::printf("message: %d base characters, %zu glyphs with ruby, %zu distinct; font %d, ruby %d, 1000x200 sprite\n",
              base, glyphs.size(), unique.size(), kFontSize, kRubySize);
  std::printf("renderer, cold cache:            %8.1f us per message\n", cold * 1e6);
  std::printf("renderer, warm cache:            %8.1f us per message\n", warm * 1e6);
  std::printf("FreeType alone, every glyph:     %8.1f us\n", ft_all * 1e6);
  std::printf("FreeType alone, distinct glyphs: %8.1f us\n", ft_unique * 1e6);
  std::printf("cold / FreeType every glyph:     %8.2f (target <= 1.5)\n", cold / ft_all);
  // A glyph repeated within one message needs rendering only once even from an empty cache, so
  // this is the stricter of the two comparisons.
  std::printf("cold / FreeType distinct glyphs: %8.2f\n", cold / ft_unique);
  std::printf("cold / warm:                     %8.2f (target >= 4)\n", cold / warm);
  KuvSpriteRelease(renderer, sprite);
  return 0;
}
