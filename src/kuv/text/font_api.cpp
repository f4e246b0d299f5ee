// The platform font functions: process-wide font state, drawing and measuring of CP932 text.
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <string>

#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "kuv/text/compose.h"
#include "kuv/text/ex_sheet.h"
#include "kuv/text/faces.h"
#include "kuv/text/glyphs.h"
#include "kuv/text/text.h"
#include "kuv/text/units.h"
#include "platform/file.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/sprite.h"

namespace {

using namespace kuv::text;

constexpr int kMinSize = 1;
// The upper bound also keeps every size within the 16-bit size field of GlyphKey, so the cast in
// glyph_for loses nothing.
constexpr int kMaxSize = 512;
constexpr int kDefaultSize = 24;
constexpr uint32_t kMaxFontFile = 128u << 20;
constexpr int kMaxSpriteSide = 8192;

// Each field is read and written with mutex held. Helpers that take a FontState& rely on the
// caller having locked it.
struct FontState {
  std::recursive_mutex mutex;
  bool started = false;
  int size = kDefaultSize;
  int type = 0;
  int effect = 0;
  uint32_t text = 0x00FFFFFF;
  uint32_t edge = 0x00000000;
  // Left, top, right and bottom of the last drawing, with the effect's reach included on the right
  // and bottom.
  int32_t rect[4] = {0, 0, 0, 0};
  int depth = 0;
  GlyphCache cache;
  ExSheet sheet;
  // Counts up and is not reset by text_stop or text_reset_state, so a new sheet cannot match
  // glyphs cached from an earlier one.
  uint32_t sheet_ids = 0;
};

// A function-local static is built on first use, so calls made during static initialisation of
// other code also find a complete object.
FontState& state() {
  static FontState s;
  return s;
}

// Starts the faces on first use when the frame loop has not (tests, tools).
void ensure_started(FontState& s) {
  if (s.started) return;
  s.started = true;
  faces_start();
}

int clamp_size(int32_t size) { return std::clamp<int32_t>(size, kMinSize, kMaxSize); }

// The drawable effect: unknown effects draw plain.
int drawn_effect(int effect) { return effect >= 0 && effect <= 3 ? effect : 0; }

// The returned pointer belongs to the cache and holds only until the next call, because an insert
// into a full cache drops all its glyphs. Use the glyph before asking for another.
const Glyph* glyph_for(FontState& s, const Unit& unit, const FaceChoice& face, int size, int effect) {
  GlyphKey key{face.id, unit.code, static_cast<uint16_t>(size), static_cast<uint8_t>(effect),
               static_cast<uint8_t>(face.slot)};
  // Sheet cells replace the face part of the key with the sheet's id, so cell 65 and the character
  // with code 65 stay separate entries.
  if (unit.kind == UnitKind::kPercent) {
    key.face = s.sheet.id | 0x80000000u;
    key.slot = 4;
  } else if (unit.kind == UnitKind::kBad) {
    // The added bit lies above the 16-bit character codes, so the blank for a bad byte cannot
    // share an entry with a real character.
    key.code = 0x10000u | unit.code;
  }
  if (const Glyph* hit = s.cache.find(key)) return hit;
  Coverage cell;
  if (unit.kind == UnitKind::kPercent) {
    ex_sheet_render(s.sheet, unit.code, size, cell);
  } else if (unit.kind == UnitKind::kBad) {
    // A bad byte takes up a blank half-width cell: 12 x 24 at size 24. The minimum of 1 matters at
    // size 1, where half the size rounds down to 0.
    cell.width = std::max(1, size / 2);
    cell.height = size;
    cell.alpha.assign(static_cast<size_t>(cell.width) * size, 0);
  } else {
    face_render(face, unit.code, size, unit.full_width, cell);
  }
  Glyph glyph;
  build_glyph(cell, effect, glyph);
  return s.cache.insert(key, std::move(glyph));
}

// Walks the text's units; calls each(glyph, pen x) and returns the total advance.
template <typename Each>
long long walk(FontState& s, const char* text, size_t length, Each each) {
  ensure_started(s);
  // Face, effect and the percent rule are picked once, so a whole string is measured or drawn with
  // the same settings.
  const FaceChoice face = face_for_type(s.type);
  const int effect = drawn_effect(s.effect);
  // Without a sheet, "%12" is read as three ordinary characters instead of cell 12.
  const bool cells = !s.sheet.alpha.empty();
  const char* end = text + length;
  long long pen = 0;
  for (const char* p = text; p < end && *p;) {
    const Unit unit = read_unit(p, end, cells);
    p += unit.bytes;
    const Glyph* glyph = glyph_for(s, unit, face, s.size, effect);
    // The callback gets the pen position before this glyph's advance is added, so the first glyph
    // is at 0.
    each(*glyph, pen);
    pen += glyph->advance;
  }
  return pen;
}

// A negative length means the whole text, and a length past the terminator is cut back to it. The
// text must be NUL-terminated even when a length is given. A cut inside a two-byte character
// leaves a lone lead byte, which walk turns into a blank.
size_t text_length(const char* text, int32_t length) {
  const size_t full = std::char_traits<char>::length(text);
  return length < 0 ? full : std::min(full, static_cast<size_t>(length));
}

int32_t clamp32(long long v) { return static_cast<int32_t>(std::clamp<long long>(v, INT32_MIN, INT32_MAX)); }

int32_t draw_locked(FontState& s, uint32_t* pixels, const char* text, size_t length, int32_t x, int32_t y,
                    int32_t pitch, int32_t lines) {
  const int reach = effect_reach(drawn_effect(s.effect));
  const long long advance = walk(s, text, length, [&](const Glyph& g, long long pen) {
    const long long gx = x + pen;
    // Glyphs wholly left or right of the buffer are skipped, which also makes the cast to int fit.
    // With pitch 640 and a glyph 26 wide, gx from -25 to 639 is drawn. The pen still moves on for
    // skipped glyphs.
    if (gx < pitch && gx > -static_cast<long long>(g.width)) {
      compose_glyph(pixels, pitch, lines, static_cast<int>(gx), y, g, s.text, s.edge);
    }
  });
  // The rectangle covers the whole text, including parts outside the buffer. At x 10, y 20, size
  // 24, effect 3 and advance 48 it becomes 10, 20, 62, 48.
  s.rect[0] = x;
  s.rect[1] = y;
  s.rect[2] = clamp32(x + advance + reach);
  s.rect[3] = clamp32(static_cast<long long>(y) + s.size + reach);
  return 1;
}

// Reads a whole file through the search path; empty when it is missing or too large.
std::vector<uint8_t> read_file(const char* name) {
  uint32_t info[3] = {0, 0, 0};
  const int fd = KuvFileCreate(name, info);
  std::vector<uint8_t> bytes;
  if (fd <= 0) return bytes;  // 0 is never a font file (and is what a missing file layer answers)
  // The third info word is used as the file's size and is checked before any memory is reserved
  // for it.
  if (info[2] > 0 && info[2] <= kMaxFontFile) {
    bytes.resize(info[2]);
    size_t got = 0;
    while (got < bytes.size()) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    // A file that ends early or fails midway is dropped whole, so callers see either all the bytes
    // or none.
    if (got != bytes.size()) bytes.clear();
  }
  close(fd);
  return bytes;
}

}  // namespace

namespace kuv {

void text_start() {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The box choice is handed over before the faces start, and the cache is emptied last so that no
  // glyph from before the start is reused.
  faces_use_box(options().box_font);
  s.started = true;
  faces_start();
  s.cache.clear();
}

void text_stop() {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.cache.clear();
  s.sheet = ExSheet{};
  faces_stop();
  // Clearing the flag lets the next drawing or measuring call start the faces again. Size, type,
  // effect and colours survive the stop.
  s.started = false;
}

void text_use_box_font(bool on) {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  faces_use_box(on);
}

bool text_set_ex_font(const uint8_t* data, size_t size) {
  ExSheet sheet;
  // Decoding goes into a local sheet before the lock is taken, so a bad file leaves the installed
  // sheet alone and drawing does not wait for the decoder.
  if (!data || !decode_tga_coverage(data, size, sheet) || sheet.cells() == 0) return false;
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  // The id is kept to 31 bits because glyph_for sets the top bit itself; two ids differing only
  // there would share cache keys.
  sheet.id = ++s.sheet_ids & 0x7FFFFFFFu;
  s.sheet = std::move(sheet);
  return true;
}

void text_cache_clear() {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.cache.clear();
}

size_t text_cache_size() {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.cache.size();
}

void text_reset_state() {
  FontState& s = state();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.size = kDefaultSize;
  s.type = s.effect = 0;
  s.text = 0x00FFFFFF;
  s.edge = 0;
  s.sheet = ExSheet{};
  std::fill(std::begin(s.rect), std::end(s.rect), 0);
}

}  // namespace kuv

// Declares s and a lock that lasts to the end of the enclosing block, so use it once per scope and
// after the argument checks.
#define FONT_LOCK          \
  FontState& s = state(); \
  std::lock_guard<std::recursive_mutex> lock(s.mutex)

extern "C" int32_t KuvFontLoad(const char* name) {
  if (!name || !*name) return 0;
  FONT_LOCK;
  ensure_started(s);
  std::vector<uint8_t> bytes = read_file(name);
  if (bytes.empty() || !faces_load(std::move(bytes))) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "font: cannot open the font file %s", name);
    return 0;
  }
  // Cached glyphs may come from the faces in use before the load, so they are dropped and drawn
  // afresh.
  s.cache.clear();
  return 1;
}

extern "C" int32_t KuvFontUnload() {
  FONT_LOCK;
  faces_unload();
  s.cache.clear();
  return 1;
}

extern "C" int32_t KuvExFontLoad(const char* name) {
  if (!name || !*name) return 0;
  std::vector<uint8_t> bytes = read_file(name);
  if (!kuv::text_set_ex_font(bytes.data(), bytes.size())) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "font: cannot open the extra font %s", name);
    return 0;
  }
  return 1;
}

extern "C" int32_t KuvExFontUnload() {
  FONT_LOCK;
  // Cached cells of the old sheet can stay, since the next sheet gets a new id and never looks
  // them up.
  s.sheet = ExSheet{};
  return 1;
}

extern "C" int32_t KuvFontBegin() {
  FONT_LOCK;
  ensure_started(s);
  return ++s.depth;
}

extern "C" int32_t KuvFontEnd() {
  FONT_LOCK;
  // A surplus end call is ignored, so the depth does not go below 0.
  if (s.depth > 0) --s.depth;
  return 1;
}

extern "C" int32_t KuvFontDrawText(uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t pitch,
                                   int32_t lines) {
  if (!pixels || !text) return 0;
  FONT_LOCK;
  return draw_locked(s, pixels, text, text_length(text, -1), x, y, pitch, lines);
}

extern "C" int32_t KuvDrawTextStepX(int32_t effect) { return effect_reach(drawn_effect(effect)); }

extern "C" int32_t KuvFontHasDrawTextRect() { return 1; }

extern "C" int32_t KuvFontGetDrawTextRect(int32_t* rect) {
  if (!rect) return 0;
  FONT_LOCK;
  // Writes four values, so the caller's array must have room for them.
  std::copy(std::begin(s.rect), std::end(s.rect), rect);
  return 1;
}

extern "C" int32_t KuvFontGetSize(const char* text, int32_t* width, int32_t* height) {
  if (!text) return 0;
  FONT_LOCK;
  // Measures with the same walk as drawing, so both agree on the advance. The effect's reach is
  // not part of the reported size.
  const long long advance = walk(s, text, text_length(text, -1), [](const Glyph&, long long) {});
  if (width) *width = clamp32(advance);
  if (height) *height = s.size;
  return 1;
}

extern "C" int32_t KuvFontSetColor(uint32_t text, uint32_t edge) {
  FONT_LOCK;
  s.text = text;
  s.edge = edge;
  return 1;
}

extern "C" int32_t KuvFontGetColor(uint32_t* text, uint32_t* edge) {
  FONT_LOCK;
  if (text) *text = s.text;
  if (edge) *edge = s.edge;
  return 1;
}

extern "C" int32_t KuvFontSetFontSize(int32_t size) {
  FONT_LOCK;
  const int old = s.size;
  s.size = clamp_size(size);
  return old;
}

extern "C" int32_t KuvFontGetFontSize() {
  FONT_LOCK;
  return s.size;
}

extern "C" int32_t KuvFontSetType(int32_t type) {
  FONT_LOCK;
  const int old = s.type;
  s.type = type;
  return old;
}

extern "C" int32_t KuvFontGetType() {
  FONT_LOCK;
  return s.type;
}

extern "C" int32_t KuvFontSetEffect(int32_t effect) {
  FONT_LOCK;
  const int old = s.effect;
  // The value is stored unchecked and reduced by drawn_effect only when used, so the getter
  // returns exactly what was set.
  s.effect = effect;
  return old;
}

extern "C" int32_t KuvFontGetEffect() {
  FONT_LOCK;
  return s.effect;
}

// The sprite calls run outside the font lock, so that the font lock is only ever taken after the
// sprite's (as the renderer does: it locks the sprite, then draws).
extern "C" KuvHandle KuvSpriteCreateText(KuvHandle renderer, const char* text, int32_t priority, int32_t length) {
  if (!text) return 0;
  const size_t n = text_length(text, length);
  int width = 0, height = 0;
  {
    FONT_LOCK;
    const int reach = effect_reach(drawn_effect(s.effect));
    const long long advance = walk(s, text, n, [](const Glyph&, long long) {});
    // The sprite is wide enough for the last glyph's effect: advance 48 with reach 4 gives 52.
    // Empty plain text still gets width 1, and long text is cut at kMaxSpriteSide.
    width = static_cast<int>(std::clamp<long long>(advance + reach, 1, kMaxSpriteSide));
    height = s.size + reach;
  }
  const KuvHandle sprite = KuvSpriteCreate(renderer, width, height, priority);
  if (!sprite) return 0;
  int32_t pitch = 0, lines = 0;
  uint32_t* pixels = KuvSpriteLock(sprite, &pitch, &lines);
  if (!pixels) {
    // The new sprite has not reached the caller yet, so it must be released here or its handle
    // would be lost.
    KuvSpriteRelease(renderer, sprite);
    return 0;
  }
  {
    FONT_LOCK;
    draw_locked(s, pixels, text, n, 0, 0, pitch, lines);
  }
  KuvSpriteUnlock(sprite);
  return sprite;
}

extern "C" int32_t KuvSpriteCreateTextEx(KuvHandle sprite, const char* text, int32_t x, int32_t y, int32_t length) {
  if (!text) return 0;
  int32_t pitch = 0, lines = 0;
  uint32_t* pixels = KuvSpriteLock(sprite, &pitch, &lines);
  if (!pixels) return 0;
  {
    FONT_LOCK;
    draw_locked(s, pixels, text, text_length(text, length), x, y, pitch, lines);
  }
  KuvSpriteUnlock(sprite);
  return 1;
}
