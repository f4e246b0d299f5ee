// The text room's own calls beside the platform font functions (for the frame loop and tests).
#pragma once
#include <cstddef>
#include <cstdint>

namespace kuv {

// Every glyph a filled cell of exact size (full width: size x size; half width: size/2 x size),
// in place of the faces. --box-font sets it at start; tests call it directly.
void text_use_box_font(bool on);

// Installs an extra font from the bytes of a ".tga" sheet (KuvExFontLoad reads the file and
// calls this); false, keeping the old sheet, when the bytes are no usable sheet.
bool text_set_ex_font(const uint8_t* data, size_t size);

// Forgets every cached glyph (the benchmark's cold runs) and tells how many there are.
void text_cache_clear();
size_t text_cache_size();

// Puts the font state back to its start: size 24, type 0, effect 0, text colour 0x00FFFFFF,
// edge colour 0x00000000, no extra font.
void text_reset_state();

}  // namespace kuv
