#include "kuv/text/faces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <atomic>
#include <cstring>

#include "kuv/text/units.h"
#include "platform/log.h"

namespace kuv::text {
namespace {

struct Face {
  FT_Face face = nullptr;
  std::vector<uint8_t> bytes;  // the file of a face opened from memory
  std::string file;
  int size = 0;                // the pixel size last set on the face
  uint32_t id = 0;
};

struct FaceSet {
  FT_Library library = nullptr;
  Face faces[3];  // sans, serif, loaded
  bool box = false;
  uint32_t next_id = 1;
};

FaceSet& set() {
  static FaceSet s;
  return s;
}

void close_face(Face& f) {
  if (f.face) FT_Done_Face(f.face);
  f = Face{};
}

// Picks the character map text is looked up in: Unicode, else Shift-JIS (keyed by CP932 codes),
// else MS-Symbol, else the first the face has. False when the face has none.
bool choose_charmap(FT_Face ft) {
  if (ft->charmap && ft->charmap->encoding == FT_ENCODING_UNICODE) return true;
  for (FT_Encoding e : {FT_ENCODING_UNICODE, FT_ENCODING_SJIS, FT_ENCODING_MS_SYMBOL})
    if (FT_Select_Charmap(ft, e) == 0) return true;
  if (ft->num_charmaps > 0) return FT_Set_Charmap(ft, ft->charmaps[0]) == 0;
  return ft->charmap != nullptr;
}

uint32_t be32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// An sfnt's table directory (of face 0 for a collection) and every table it names lie inside the
// file; FreeType reads some tables only when a glyph is drawn, so a cut file would open. Files of
// other kinds (BDF, PCF, Type 1) are left to FreeType's own checks.
bool sfnt_tables_inside(const std::vector<uint8_t>& b) {
  const size_t n = b.size();
  if (n < 12) return true;
  size_t face = 0;
  if (std::memcmp(b.data(), "ttcf", 4) == 0) {
    if (n < 16 || be32(b.data() + 8) == 0) return false;
    face = be32(b.data() + 12);
    if (face > n - 12) return false;
  }
  const uint32_t tag = be32(b.data() + face);
  if (tag != 0x00010000u && tag != 0x4F54544Fu && tag != 0x74727565u) return face == 0;  // 'OTTO', 'true'
  const size_t tables = (size_t{b[face + 4]} << 8) | b[face + 5];
  if (tables * 16 > n - face - 12) return false;
  for (size_t i = 0; i < tables; ++i) {
    const uint8_t* entry = b.data() + face + 12 + i * 16;
    const uint64_t offset = be32(entry + 8), length = be32(entry + 12);
    if (offset > n || length > n - offset) return false;
  }
  return true;
}

// Asks fontconfig for the file of a Japanese face of the given family.
bool find_face_file(FcConfig* config, const char* family, std::string& file, int& index) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
  FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(config, pattern, &result);
  FcPatternDestroy(pattern);
  if (!match) return false;
  FcChar8* path = nullptr;
  bool found = FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path;
  if (found) {
    file = reinterpret_cast<const char*>(path);
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
  }
  FcPatternDestroy(match);
  return found;
}

bool open_default(FcConfig* config, Face& f, const char* family) {
  std::string file;
  int index = 0;
  if (!config || !find_face_file(config, family, file, index)) return false;
  if (FT_New_Face(set().library, file.c_str(), index, &f.face) != 0) {
    f.face = nullptr;
    return false;
  }
  choose_charmap(f.face);
  f.file = file;
  f.id = set().next_id++;
  return true;
}

// The face of a slot, falling back to the sans face and then to the box font.
FT_Face usable(int slot) {
  FaceSet& s = set();
  if (slot >= 0 && slot < 3 && s.faces[slot].face) return s.faces[slot].face;
  if (s.faces[0].face) return s.faces[0].face;
  return nullptr;
}

Face* face_of(FT_Face ft) {
  for (Face& f : set().faces)
    if (f.face == ft) return &f;
  return nullptr;
}

// Sets the pixel size on the face (once per change of size).
void set_size(FT_Face ft, int size) {
  Face* f = face_of(ft);
  if (f && f->size == size) return;
  FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size));
  if (f) f->size = size;
}

// The glyph of a CP932 character in a face, through the face's character map.
FT_UInt glyph_index(FT_Face ft, uint32_t code) {
  if (!ft->charmap) return 0;
  switch (ft->charmap->encoding) {
    case FT_ENCODING_UNICODE: {
      const uint32_t cp = code_point(code);
      return cp ? FT_Get_Char_Index(ft, cp) : 0;
    }
    case FT_ENCODING_MS_SYMBOL:
      if (code > 0xFF) return 0;
      if (FT_UInt index = FT_Get_Char_Index(ft, 0xF000u | code)) return index;
      return FT_Get_Char_Index(ft, code);
    default:  // Shift-JIS, and maps of other encodings keyed by the byte value
      return FT_Get_Char_Index(ft, code);
  }
}

// A loaded glyph and the face it came from.
struct Loaded {
  FT_Face face = nullptr;
  FT_GlyphSlot glyph = nullptr;
};

Loaded load_from(FT_Face ft, FT_UInt index, int size, FT_Int32 flags) {
  set_size(ft, size);
  if (FT_Load_Glyph(ft, index, flags | FT_LOAD_NO_BITMAP) != 0) return {};
  return {ft, ft->glyph};
}

// Loads a glyph, with the sans face standing in for a character the face lacks or cannot load.
Loaded load_glyph(FT_Face ft, uint32_t code, int size, FT_Int32 flags) {
  FT_Face sans = set().faces[0].face;
  const FT_UInt index = glyph_index(ft, code);
  if (index != 0 || !sans || ft == sans) {
    Loaded got = load_from(ft, index, size, flags);
    if (got.glyph || !sans || ft == sans) return got;
  }
  const FT_UInt fallback = glyph_index(sans, code);
  if (fallback != 0) return load_from(sans, fallback, size, flags);
  return index != 0 ? Loaded{} : load_from(ft, 0, size, flags);
}

// Ascender and descender in font units, when they describe a line of about one em; the hhea
// values first, then the OS/2 typographic ones. Fonts with huge or empty values get none.
bool line_metrics(FT_Face ft, long& asc, long& desc) {
  const long em = ft->units_per_EM;
  auto fits = [em](long a, long d) { return a > 0 && d <= 0 && (a - d) * 5 >= em * 4 && (a - d) * 2 <= em * 3; };
  if (em > 0 && fits(ft->ascender, ft->descender)) {
    asc = ft->ascender, desc = ft->descender;
    return true;
  }
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(ft, FT_SFNT_OS2));
  if (em > 0 && os2 && fits(os2->sTypoAscender, os2->sTypoDescender)) {
    asc = os2->sTypoAscender, desc = os2->sTypoDescender;
    return true;
  }
  return false;
}

// The baseline's row in a cell of size pixels.
int baseline(FT_Face ft, int size) {
  long asc = 0, desc = 0;
  if (!line_metrics(ft, asc, desc)) return size * 7 / 8;
  return static_cast<int>((static_cast<long long>(size) * asc + (asc - desc) / 2) / (asc - desc));
}

// Places the glyph's bitmap into the cell (clipped to it) and notes where it lies.
void copy_bitmap(const FT_Bitmap& bitmap, int left, int top, Coverage& out) {
  const int x0 = std::max(left, 0), x1 = std::min(left + static_cast<int>(bitmap.width), out.width);
  const int y0 = std::max(top, 0), y1 = std::min(top + static_cast<int>(bitmap.rows), out.height);
  if (x0 >= x1 || y0 >= y1 || !bitmap.buffer) return;
  for (int y = y0; y < y1; ++y) {
    const unsigned char* src = bitmap.buffer + static_cast<long>(y - top) * bitmap.pitch;
    uint8_t* dst = out.alpha.data() + static_cast<size_t>(y) * out.width;
    if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
      std::memcpy(dst + x0, src + (x0 - left), static_cast<size_t>(x1 - x0));
    } else if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
      for (int x = x0; x < x1; ++x) {
        const int col = x - left;
        dst[x] = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
      }
    }
  }
  out.ink_x0 = x0, out.ink_x1 = x1, out.ink_y0 = y0, out.ink_y1 = y1;
}

// A 26.6 length in whole pixels.
int pixels(long v26_6) { return static_cast<int>((v26_6 + 32) >> 6); }

}  // namespace

bool faces_start() {
  FaceSet& s = set();
  if (s.library) return s.faces[0].face != nullptr;
  if (FT_Init_FreeType(&s.library) != 0) {
    s.library = nullptr;
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "font: FreeType cannot start; the box font stands in");
    return false;
  }
  // A configuration of our own, released once the two files are known.
  FcConfig* config = FcInitLoadConfigAndFonts();
  const bool sans = open_default(config, s.faces[0], "sans-serif");
  const bool serif = open_default(config, s.faces[1], "serif");
  if (config) FcConfigDestroy(config);
  if (!sans && !serif) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "font: no Japanese face found; the box font stands in");
    return false;
  }
  if (!sans) std::swap(s.faces[0], s.faces[1]);
  return true;
}

void faces_stop() {
  FaceSet& s = set();
  for (Face& f : s.faces) close_face(f);
  if (s.library) FT_Done_FreeType(s.library);
  s.library = nullptr;
}

bool faces_load(std::vector<uint8_t> bytes) {
  FaceSet& s = set();
  if (!s.library && !faces_start() && !s.library) return false;
  Face f;
  f.bytes = std::move(bytes);
  if (f.bytes.empty() || !sfnt_tables_inside(f.bytes) ||
      FT_New_Memory_Face(s.library, f.bytes.data(), static_cast<FT_Long>(f.bytes.size()), 0, &f.face) != 0) {
    f.face = nullptr;
    return false;
  }
  if (!choose_charmap(f.face) || !FT_IS_SCALABLE(f.face)) {
    close_face(f);
    return false;
  }
  f.id = s.next_id++;
  close_face(s.faces[2]);
  s.faces[2] = std::move(f);
  return true;
}

void faces_unload() { close_face(set().faces[2]); }

void faces_use_box(bool on) { set().box = on; }
bool faces_box() { return set().box; }

FaceChoice face_for_type(int type) {
  FaceSet& s = set();
  const int slot = type == 0 ? 0 : type == 1 ? 1 : 2;
  if (s.box) return {3, 0};
  FT_Face ft = usable(slot);
  if (!ft) return {3, 0};
  Face* f = face_of(ft);
  return {static_cast<int>(f - s.faces), f->id};
}

int face_half_advance(const FaceChoice& face, uint32_t code, int size) {
  const int half = std::max(1, size / 2);
  if (face.slot == 3) return half;
  FT_Face ft = usable(face.slot);
  if (!ft) return half;
  const Loaded got = load_glyph(ft, code, size, FT_LOAD_DEFAULT);
  if (!got.glyph || got.glyph->glyph_index == 0) return half;
  return std::max(1, pixels(got.glyph->advance.x));
}

void face_render(const FaceChoice& face, uint32_t code, int size, bool full_width, Coverage& out) {
  out.width = full_width ? size : face_half_advance(face, code, size);
  out.height = size;
  out.alpha.assign(static_cast<size_t>(out.width) * out.height, face.slot == 3 ? 255 : 0);
  out.ink_x0 = out.ink_y0 = out.ink_x1 = out.ink_y1 = 0;
  if (face.slot == 3) out.ink_all();
  if (face.slot == 3 || code_point(code) == 0) return;
  FT_Face ft = usable(face.slot);
  if (!ft) return;
  const Loaded got = load_glyph(ft, code, size, FT_LOAD_RENDER);
  if (!got.glyph) return;
  int left = got.glyph->bitmap_left;
  if (full_width) {
    // Centre a full-width glyph whose own advance differs from the cell.
    left += (size - pixels(got.glyph->advance.x)) / 2;
  }
  const int top = baseline(got.face, size) - got.glyph->bitmap_top;
  copy_bitmap(got.glyph->bitmap, left, top, out);
}

std::string face_file(int slot) {
  if (slot < 0 || slot > 1) return {};
  return set().faces[slot].file;
}

}  // namespace kuv::text
