// The faces text is drawn with: FreeType faces found with fontconfig (sans for type 0, serif for
// type 1), the face loaded from a font file, and the box font of tests.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kuv::text {

// Coverage of one character in its cell: width = advance, height = font size.
struct Coverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // width * height, rows top-down
  // The part that can hold coverage (x1 <= x0 when none).
  int ink_x0 = 0, ink_y0 = 0, ink_x1 = 0, ink_y1 = 0;
  void ink_all() { ink_x0 = ink_y0 = 0, ink_x1 = width, ink_y1 = height; }
};

// Which face a font type draws with; the id changes when the face behind it changes, so that
// cached glyphs of an older face are never used.
struct FaceChoice {
  int slot = 0;      // 0 sans, 1 serif, 2 loaded, 3 box
  uint32_t id = 0;
};

// Starts FreeType and finds the default faces; false (and a log line) when none can be opened,
// in which case every type draws with the box font.
bool faces_start();
void faces_stop();

// Opens font file bytes as the loaded face (replacing the old one); false when FreeType cannot.
bool faces_load(std::vector<uint8_t> bytes);
void faces_unload();

// Selects the box font instead of every face (tests).
void faces_use_box(bool on);
bool faces_box();

FaceChoice face_for_type(int type);

// The advance of a half-width character (full-width characters advance by the size); code is the
// character's CP932 code, looked up through the face's Unicode, Shift-JIS or symbol map.
int face_half_advance(const FaceChoice& face, uint32_t code, int size);

// Renders a CP932 character into a cell of its advance (size for full width) by size pixels.
void face_render(const FaceChoice& face, uint32_t code, int size, bool full_width, Coverage& out);

// The file of a default face (for the benchmark's reference timing); empty when none.
std::string face_file(int slot);

}  // namespace kuv::text
