#include "kuv/text/faces.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <atomic>
#include <cstring>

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

void set_size(FT_Face ft, int size) {
  Face* f = face_of(ft);
  if (f && f->size == size) return;
  FT_Set_Pixel_Sizes(ft, 0, static_cast<FT_UInt>(size));
  if (f) f->size = size;
}

// Loads and renders a glyph, with the sans face standing in for characters a face lacks.
FT_GlyphSlot load_glyph(FT_Face& ft, uint32_t code_point, int size) {
  FT_UInt index = FT_Get_Char_Index(ft, code_point);
  if (index == 0 && set().faces[0].face && ft != set().faces[0].face) {
    FT_UInt fallback = FT_Get_Char_Index(set().faces[0].face, code_point);
    if (fallback != 0) {
      ft = set().faces[0].face;
      index = fallback;
    }
  }
  set_size(ft, size);
  if (FT_Load_Glyph(ft, index, FT_LOAD_RENDER | FT_LOAD_NO_BITMAP) != 0) return nullptr;
  return ft->glyph;
}

int baseline(FT_Face ft, int size) {
  const long asc = ft->ascender, desc = ft->descender;
  if (asc - desc <= 0) return size * 7 / 8;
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
  if (f.bytes.empty() ||
      FT_New_Memory_Face(s.library, f.bytes.data(), static_cast<FT_Long>(f.bytes.size()), 0, &f.face) != 0) {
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

int face_half_advance(const FaceChoice& face, uint32_t code_point, int size) {
  if (face.slot == 3) return std::max(1, size / 2);
  FT_Face ft = usable(face.slot);
  if (!ft) return std::max(1, size / 2);
  FT_UInt index = FT_Get_Char_Index(ft, code_point);
  if (index == 0 && set().faces[0].face && ft != set().faces[0].face &&
      FT_Get_Char_Index(set().faces[0].face, code_point) != 0) {
    ft = set().faces[0].face;
    index = FT_Get_Char_Index(ft, code_point);
  }
  if (index == 0) return std::max(1, size / 2);
  set_size(ft, size);
  if (FT_Load_Glyph(ft, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return std::max(1, size / 2);
  return std::max(1, static_cast<int>((ft->glyph->advance.x + 32) >> 6));
}

void face_render(const FaceChoice& face, uint32_t code_point, int size, bool full_width, Coverage& out) {
  out.width = full_width ? size : face_half_advance(face, code_point, size);
  out.height = size;
  out.alpha.assign(static_cast<size_t>(out.width) * out.height, face.slot == 3 ? 255 : 0);
  out.ink_x0 = out.ink_y0 = out.ink_x1 = out.ink_y1 = 0;
  if (face.slot == 3) out.ink_all();
  if (face.slot == 3 || code_point == 0) return;
  FT_Face ft = usable(face.slot);
  if (!ft) return;
  FT_GlyphSlot glyph = load_glyph(ft, code_point, size);
  if (!glyph) return;
  int left = glyph->bitmap_left;
  if (full_width) {
    // Centre a full-width glyph whose own advance differs from the cell.
    const int advance = static_cast<int>((glyph->advance.x + 32) >> 6);
    left += (size - advance) / 2;
  }
  copy_bitmap(glyph->bitmap, left, baseline(ft, size) - glyph->bitmap_top, out);
}

std::string face_file(int slot) {
  if (slot < 0 || slot > 1) return {};
  return set().faces[slot].file;
}

}  // namespace kuv::text
