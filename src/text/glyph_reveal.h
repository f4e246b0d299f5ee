// The gradual reveal of drawn text: the drawn alpha is saved into the mask and cleared in the
// sprite, every pixel gets an order value, and each reveal gives back the alpha of the pixels
// whose order lies below a threshold, the newest 64 order units fading in.
#pragma once
#include <cstdint>

#include "platform/api.h"
#include "text/text_window.h"

// Line height of a mask: line interval + font size + (2 for font effect 3) + the ruby line.
int32_t AdvGlyphLineHeight(int32_t fontSize, int32_t rubySize, int32_t effect);
// Frees the old buffers and allocates them for a width x height text box (inactive).
void AdvGlyphMaskAlloc(int32_t width, int32_t height, int32_t fontSize, int32_t rubySize, AdvGlyphMask* mask);
void AdvGlyphMaskFree(AdvGlyphMask* mask);
// Hides the drawn text of SPRITE and fills the order map (nothing while fast-skipping): the
// line sweep (type 0, fade, no space skip) orders pixels line by line, otherwise the glyph
// rectangles of AdvGlyphRectDoneList (order 0) and AdvGlyphRectList are walked. 0 when the
// sprite cannot be locked.
int AdvGlyphMaskCapture(KuvHandle sprite, AdvGlyphMask* mask);
// The same, with the fast-skip test given.
int AdvGlyphMaskCaptureEx(KuvHandle sprite, AdvGlyphMask* mask, bool fastSkip);
// Gives back the alpha of pixels whose order is below THRESHOLD. 0 when the sprite cannot be
// locked; 1 otherwise (also when the mask is not active).
int AdvGlyphReveal(KuvHandle sprite, AdvGlyphMask* mask, int32_t threshold);
