// Platform functions: font family.
//
// Text is CP932 bytes. It is drawn in units: a two-byte character (lead byte 0x81..0x9F or
// 0xE0..0xFC and a trail byte), "%" followed by decimal digits (one cell of the extra font when
// one is loaded, else the characters themselves), a backslash followed by a byte (draws that
// byte), or any other single byte. A full-width unit advances by the font size, a half-width one
// by the face's measured advance.
//
// The font state is process-wide: size (clamped to 1..512), type (0 the Japanese sans face, 1 the
// serif face, any other value the face loaded with KuvFontLoad, or the sans face when none is),
// effect (0 plain, 1 edge, 2 shadow, 3 edge and shadow, drawn in the edge colour; others plain)
// and the two colours. Colours are 0xAARRGGBB; an alpha byte of 0 (0x00RRGGBB) means opaque.
//
// Drawing composites the glyphs over the pixels already in the buffer (straight alpha), clipped to
// the buffer on every side. Every draw reports its cell rectangle {left, top, right, bottom}
// (right and bottom exclusive): left = x, top = y, right = x + advance + KuvDrawTextStepX(effect),
// bottom = y + size + KuvDrawTextStepX(effect); so right - KuvDrawTextStepX(effect) is the next
// pen position. Every function may be called from any thread.
#pragma once
#include <cstdint>
#include "platform/api.h"

#define KUV_FONT_FUNCTIONS(X)                                                                     \
  /* faces: KuvFontLoad opens any font file FreeType reads (found through the search path) as    \
     the face of the types other than 0 and 1; KuvExFontLoad opens a ".tga" sheet of 16 square    \
     cells per row for the "%" units. Each returns 1, or 0 (and logs) when the file is missing   \
     or bad; a failed load keeps the face that was loaded before */                               \
  X(int32_t, KuvFontLoad, (const char* name), (name))                                            \
  X(int32_t, KuvFontUnload, (), ())                                                              \
  X(int32_t, KuvExFontLoad, (const char* name), (name))                                          \
  X(int32_t, KuvExFontUnload, (), ())                                                            \
  /* bracket a run of draws (they nest); drawing outside a bracket works as well */               \
  X(int32_t, KuvFontBegin, (), ())                                                               \
  X(int32_t, KuvFontEnd, (), ())                                                                 \
  /* draws text at (x, y) into pixels (pitch pixels per row, lines rows) with the current state; \
     1 on success (also when nothing was inside the buffer), 0 without pixels or text */          \
  X(int32_t, KuvFontDrawText,                                                                    \
    (uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t pitch, int32_t lines),    \
    (pixels, text, x, y, pitch, lines))                                                           \
  /* the reach of an effect to the right and below the cell: 0, 2, 2, 4 for effects 0..3 */      \
  X(int32_t, KuvDrawTextStepX, (int32_t effect), (effect))                                       \
  /* 1: KuvFontGetDrawTextRect reports the rectangle of the last draw (always so here) */        \
  X(int32_t, KuvFontHasDrawTextRect, (), ())                                                     \
  X(int32_t, KuvFontGetDrawTextRect, (int32_t* rect), (rect))                                    \
  /* the advance width of the text and the font size, with the current state; 0 without text */  \
  X(int32_t, KuvFontGetSize, (const char* text, int32_t* width, int32_t* height),                \
    (text, width, height))                                                                        \
  X(int32_t, KuvFontSetColor, (uint32_t text, uint32_t edge), (text, edge))                      \
  X(int32_t, KuvFontGetColor, (uint32_t* text, uint32_t* edge), (text, edge))                    \
  /* each setter returns the value it replaced */                                                 \
  X(int32_t, KuvFontSetFontSize, (int32_t size), (size))                                         \
  X(int32_t, KuvFontGetFontSize, (), ())                                                         \
  X(int32_t, KuvFontSetType, (int32_t type), (type))                                             \
  X(int32_t, KuvFontGetType, (), ())                                                             \
  X(int32_t, KuvFontSetEffect, (int32_t effect), (effect))                                       \
  X(int32_t, KuvFontGetEffect, (), ())                                                           \
  /* a sprite just large enough for the text (advance + reach by size + reach), transparent,     \
     with the text drawn at (0, 0); length -1 (or any negative) draws up to the terminator,      \
     else at most length bytes. 0 on failure */                                                   \
  X(KuvHandle, KuvSpriteCreateText,                                                              \
    (KuvHandle renderer, const char* text, int32_t priority, int32_t length),                    \
    (renderer, text, priority, length))                                                           \
  /* draws the text onto an existing sprite at (x, y); 1, or 0 when the sprite cannot be locked */ \
  X(int32_t, KuvSpriteCreateTextEx,                                                              \
    (KuvHandle sprite, const char* text, int32_t x, int32_t y, int32_t length),                  \
    (sprite, text, x, y, length))

KUV_DECLARE(KUV_FONT_FUNCTIONS)
