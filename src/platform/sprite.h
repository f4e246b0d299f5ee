// Platform functions: sprite family.
//
// A sprite is a picture of 32-bit 0xAARRGGBB pixels (bytes B, G, R, A in memory, straight alpha,
// rows top-down, pitch equal to the width) with the state the compositor draws it with. Handles
// carry a generation: 0 and stale handles are accepted everywhere and do nothing (or return 0).
// Every function may be called from the main thread and from the work thread.
#pragma once
#include "platform/api.h"

// The sprite information block: 92 words that KuvSpriteGetInfo fills and KuvSpriteSetInfo brings
// back whole. It is part of the save format, so it holds values only, never a pointer or a handle.
// Words marked (f) hold the bits of a 32-bit float; the others are 32-bit integers.
enum KuvSpriteInfoWord {
  KUV_INFO_SHOWN = 0,          // 1 shown, 0 hidden
  KUV_INFO_COLOR = 1,          // 0xAARRGGBB multiplied into the picture; its alpha is the opacity
  KUV_INFO_X = 2,              // (f) position of the top-left corner
  KUV_INFO_Y = 3,              // (f)
  KUV_INFO_Z = 4,              // (f) kept, not drawn
  KUV_INFO_OFFSET_X = 5,       // added to the position (KuvSpriteSetOffsetPos)
  KUV_INFO_OFFSET_Y = 6,
  KUV_INFO_WIDTH = 7,          // size of the pixels (never changed by KuvSpriteSetInfo)
  KUV_INFO_HEIGHT = 8,
  KUV_INFO_CELL_WIDTH = 9,     // size of one cell for KuvSpriteRectSetPos (0: the whole sprite)
  KUV_INFO_CELL_HEIGHT = 10,
  KUV_INFO_CENTER_X = 11,      // centre offset: scale and rotation turn about centre + this
  KUV_INFO_CENTER_Y = 12,
  KUV_INFO_PRIORITY = 13,      // smaller is drawn in front
  KUV_INFO_SCALE_X = 14,       // (f) 1.0 = 100 %
  KUV_INFO_SCALE_Y = 15,       // (f)
  KUV_INFO_ROTATE_X = 16,      // (f) degrees about the screen's x axis (tilt, drawn as cos foreshortening)
  KUV_INFO_ROTATE_Y = 17,      // (f) degrees about the screen's y axis (likewise)
  KUV_INFO_ROTATE_Z = 18,      // (f) degrees in the screen plane, clockwise
  KUV_INFO_RENDER_MODE = 19,   // blend mode, see KuvRenderMode
  KUV_INFO_RECT_LEFT = 20,     // source rectangle: left, top, right (exclusive), bottom (exclusive)
  KUV_INFO_RECT_TOP = 21,
  KUV_INFO_RECT_RIGHT = 22,
  KUV_INFO_RECT_BOTTOM = 23,
  KUV_INFO_RECT_OFFSET_X = 24, // origin of the cell grid (KuvSpriteSetOffsetRect)
  KUV_INFO_RECT_OFFSET_Y = 25,
  KUV_INFO_CELL_X = 26,        // the cell last chosen with KuvSpriteRectSetPos
  KUV_INFO_CELL_Y = 27,
  KUV_INFO_OPTION = 28,        // the filter option of KuvSpriteSetOption
  KUV_INFO_USER_88 = 88,       // words 88 to 91 belong to the caller; kept and saved, not drawn
  KUV_INFO_USER_89 = 89,       // (f)
  KUV_INFO_USER_90 = 90,       // (f)
  KUV_INFO_USER_91 = 91,
  KUV_INFO_WORDS = 92          // the block is 92 words (368 bytes); unlisted words are 0
};

// Render modes (KuvSpriteSetRenderMode; the script's mode + 1). Unknown modes draw as KUV_BLEND_ALPHA.
enum KuvRenderMode {
  KUV_BLEND_NONE = 0,      // as KUV_BLEND_ALPHA
  KUV_BLEND_ALPHA = 1,     // source over
  KUV_BLEND_ADD = 2,       // destination + source x alpha
  KUV_BLEND_SUBTRACT = 3,  // destination - source x alpha
  KUV_BLEND_MULTIPLY = 4,  // destination x source, weighted by alpha
  KUV_BLEND_SCREEN = 5     // 1 - (1 - destination)(1 - source), weighted by alpha
};

// A decoded picture handed to KuvSpriteMaskAlpha (the engine's pixel buffer has this layout).
struct KuvPixelBuffer {
  int32_t width;
  int32_t height;
  uint32_t* pixels;  // width x height, rows top-down
  int32_t bytes;     // width x height x 4
};

// The largest sprite the platform makes: a side of 16,384 pixels and 64 Mi pixels (256 MiB) in
// all. A larger size is refused with a log line (the sprite is 0).
enum : int32_t { KUV_SPRITE_MAX_SIDE = 16384 };
inline constexpr int64_t KUV_SPRITE_MAX_PIXELS = int64_t{1} << 26;

// KuvSpriteGetTransitionState results.
enum { KUV_TRANSITION_NONE = 0, KUV_TRANSITION_RUNNING = 1, KUV_TRANSITION_DONE = 2 };

// KuvMSpriteGetState bits. A movie that does not play (never started, stopped, or past its last
// picture without looping) reports KUV_MSPRITE_ENDED.
enum {
  KUV_MSPRITE_PLAYING = 0x01,
  KUV_MSPRITE_LOOPING = 0x02,
  KUV_MSPRITE_ENDED = 0x04,
  KUV_MSPRITE_LOCKED = 0x08,  // KuvMSpriteLock: the picture and the sound hold until unlocked
};

// Rectangles are int32_t[4] {left, top, right, bottom}, right and bottom exclusive.
#define KUV_SPRITE_FUNCTIONS(X)                                                                      \
  /* creation and release */                                                                       \
  X(KuvHandle, KuvSpriteCreate, (KuvHandle renderer, int32_t width, int32_t height, int32_t priority), \
    (renderer, width, height, priority))                                                           \
  X(KuvHandle, KuvSpriteLoad, (KuvHandle renderer, const char* path, int32_t priority),            \
    (renderer, path, priority))                                                                    \
  /* starts reading and decoding the picture PATH on a worker thread, so that the next             \
     KuvSpriteLoad of PATH takes it ready (a file whose time, size or inode changed in between is \
     read again); 1 when the file is there (only PNG, JPEG and BMP files are decoded ahead, not  \
     movies), 0 when not; logs nothing (the load reports) */                                      \
  X(int32_t, KuvSpritePreload, (const char* path), (path))                                         \
  /* the fast-skip form: the information block of the file (or of width x height when path is 0), \
     no pixels decoded; the pixels read as transparent */                                          \
  X(KuvHandle, KuvSpriteInfoCreate, (const char* path, int32_t width, int32_t height, int32_t priority), \
    (path, width, height, priority))                                                               \
  X(KuvHandle, KuvSpriteCopy,                                                                      \
    (KuvHandle renderer, KuvHandle source, const int32_t* source_rect, const int32_t* target_rect, \
     int32_t priority),                                                                            \
    (renderer, source, source_rect, target_rect, priority))                                        \
  X(int32_t, KuvSpriteRelease, (KuvHandle renderer, KuvHandle sprite), (renderer, sprite))         \
  X(int32_t, KuvSpriteReleaseArray, (KuvHandle renderer, const KuvHandle* sprites, int32_t count), \
    (renderer, sprites, count))                                                                    \
  /* placement and look */                                                                         \
  X(int32_t, KuvSpriteViewCtrl, (KuvHandle sprite, int32_t show), (sprite, show))                  \
  X(int32_t, KuvSpriteSetPos, (KuvHandle sprite, float x, float y, float z), (sprite, x, y, z))    \
  X(int32_t, KuvSpriteMovePos, (KuvHandle sprite, float dx, float dy, float dz), (sprite, dx, dy, dz)) \
  X(int32_t, KuvSpriteSetOffsetPos, (KuvHandle sprite, int32_t dx, int32_t dy), (sprite, dx, dy))  \
  X(int32_t, KuvSpriteConvertAspectPosition, (KuvHandle sprite, int32_t type), (sprite, type))     \
  X(int32_t, KuvSpriteSetScale, (KuvHandle sprite, float x, float y), (sprite, x, y))              \
  X(int32_t, KuvSpriteSetRotateEx, (KuvHandle sprite, int32_t a, int32_t b, int32_t c), (sprite, a, b, c)) \
  X(int32_t, KuvSpriteSetRotateExFloat, (KuvHandle sprite, float a, float b, float c), (sprite, a, b, c)) \
  X(int32_t, KuvSpriteSetColor, (KuvHandle sprite, uint32_t argb), (sprite, argb))                 \
  X(int32_t, KuvSpriteSetCenterOffset, (KuvHandle sprite, int32_t x, int32_t y), (sprite, x, y))   \
  X(int32_t, KuvSpriteSetRect, (KuvHandle sprite, const int32_t* rect), (sprite, rect))            \
  X(int32_t, KuvSpriteGetRect, (KuvHandle sprite, int32_t* rect), (sprite, rect))                  \
  X(int32_t, KuvSpriteRectSetPos, (KuvHandle sprite, int32_t cell_x, int32_t cell_y), (sprite, cell_x, cell_y)) \
  X(int32_t, KuvSpriteSetOffsetRect, (KuvHandle sprite, int32_t x, int32_t y), (sprite, x, y))     \
  X(int32_t, KuvSpriteSetRenderMode, (KuvHandle sprite, int32_t mode), (sprite, mode))             \
  X(int32_t, KuvSpriteSetOption, (KuvHandle sprite, uint32_t option), (sprite, option))            \
  X(int32_t, KuvSpriteChangePriority, (KuvHandle sprite, int32_t priority), (sprite, priority))    \
  /* information block (92 words, see KuvSpriteInfoWord) */                                       \
  X(int32_t, KuvSpriteGetInfo, (KuvHandle sprite, uint32_t* info), (sprite, info))                 \
  X(int32_t, KuvSpriteSetInfo, (KuvHandle sprite, const uint32_t* info), (sprite, info))           \
  X(int32_t, KuvSpriteGetWidth, (KuvHandle sprite), (sprite))                                      \
  X(int32_t, KuvSpriteGetHeight, (KuvHandle sprite), (sprite))                                     \
  /* pixels: Lock returns the buffer (0 on failure) and writes the pitch in pixels and the number  \
     of rows; locks nest and each Lock needs an Unlock */                                          \
  X(uint32_t*, KuvSpriteLock, (KuvHandle sprite, int32_t* pitch, int32_t* lines), (sprite, pitch, lines)) \
  X(int32_t, KuvSpriteUnlock, (KuvHandle sprite), (sprite))                                        \
  X(uint32_t, KuvGetPixel, (KuvHandle sprite, int32_t x, int32_t y), (sprite, x, y))               \
  X(int32_t, KuvSetPixel, (KuvHandle sprite, int32_t x, int32_t y, uint32_t argb), (sprite, x, y, argb)) \
  /* rect 0: the whole sprite */                                                                   \
  X(int32_t, KuvSpritePaint, (KuvHandle sprite, const int32_t* rect, uint32_t argb), (sprite, rect, argb)) \
  /* hit tests in screen coordinates: the visible cell, shown sprites only; flag 1 also needs a    \
     pixel with nonzero alpha under the point */                                                   \
  X(int32_t, KuvSpriteHit, (KuvHandle sprite, int32_t x, int32_t y, int32_t flag), (sprite, x, y, flag)) \
  X(KuvHandle, KuvSpriteGetForeground, (int32_t x, int32_t y), (x, y))                             \
  /* the last composed frame into the sprite's pixels (top-left aligned, clipped) */               \
  X(int32_t, KuvSpriteBackBafferCopy, (KuvHandle sprite), (sprite))                                \
  /* sprite-to-sprite operations; rectangles are clipped to both sprites */                        \
  X(int32_t, KuvMixSpriteToSprite,                                                                 \
    (KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, KuvHandle src, int32_t sx, int32_t sy), \
    (dst, x, y, w, h, src, sx, sy))                                                                \
  X(int32_t, KuvMixSpriteToSpriteEx,                                                               \
    (KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, KuvHandle src, int32_t sx, int32_t sy), \
    (dst, x, y, w, h, src, sx, sy))                                                                \
  X(int32_t, KuvCopySpriteToSpriteRGB,                                                             \
    (KuvHandle dst, int32_t x, int32_t y, KuvHandle src, int32_t sx, int32_t sy, int32_t w, int32_t h), \
    (dst, x, y, src, sx, sy, w, h))                                                                \
  X(int32_t, KuvCopySpriteToSpriteChannel,                                                         \
    (KuvHandle dst, int32_t x, int32_t y, int32_t dst_channel, KuvHandle src, int32_t sx, int32_t sy, \
     int32_t w, int32_t h, int32_t src_channel),                                                   \
    (dst, x, y, dst_channel, src, sx, sy, w, h, src_channel))                                      \
  X(int32_t, KuvSpriteDeleteNoAlpha, (KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h),  \
    (dst, x, y, w, h))                                                                             \
  X(int32_t, KuvSpriteDeleteNoAlpha255, (KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h), \
    (dst, x, y, w, h))                                                                             \
  X(int32_t, KuvSpriteMaskAlpha,                                                                   \
    (KuvHandle dst, int32_t x, int32_t y, int32_t w, int32_t h, const KuvPixelBuffer* mask,        \
     int32_t sx, int32_t sy),                                                                      \
    (dst, x, y, w, h, mask, sx, sy))                                                               \
  X(int32_t, KuvBoxBlurFilter, (KuvHandle dst, KuvHandle src, int32_t a, int32_t b, int32_t c),    \
    (dst, src, a, b, c))                                                                           \
  X(int32_t, KuvGaussianBlurFilter, (KuvHandle dst, KuvHandle src, int32_t v), (dst, src, v))      \
  X(int32_t, KuvMotionBlurFilter, (KuvHandle dst, KuvHandle src, int32_t a, double angle, int32_t c), \
    (dst, src, a, angle, c))                                                                       \
  X(int32_t, KuvAlphaCopyFilter, (KuvHandle dst, KuvHandle src, int32_t level), (dst, src, level)) \
  X(int32_t, StretchImage, (KuvHandle dst, KuvHandle src, int32_t mode, int32_t reserved),         \
    (dst, src, mode, reserved))                                                                    \
  /* image files: JPEG, PNG with alpha, PNG without alpha; load replaces the sprite's pixels */    \
  X(int32_t, KuvSpriteSaveTextureToFile, (KuvHandle sprite, const char* path), (sprite, path))     \
  X(int32_t, KuvSpriteSaveTextureToPngFile, (KuvHandle sprite, const char* path), (sprite, path))  \
  X(int32_t, KuvSpriteSaveTextureToPng24File, (KuvHandle sprite, const char* path), (sprite, path)) \
  X(int32_t, KuvSpriteLoadTextureToFile, (KuvHandle sprite, const char* path), (sprite, path))     \
  /* layer transitions: the transition owns the old sprite and releases it when it ends or is      \
     cancelled; duration in ms (0: done at once) */                                                \
  X(KuvHandle, KuvSpriteCreateTransitionHandle, (), ())                                            \
  X(int32_t, KuvSpriteSetTransition,                                                               \
    (KuvHandle renderer, KuvHandle new_sprite, KuvHandle old_sprite, int32_t type, uint32_t start_time, \
     int32_t duration, KuvHandle transition),                                                      \
    (renderer, new_sprite, old_sprite, type, start_time, duration, transition))                    \
  X(int32_t, KuvSpriteGetTransitionState, (KuvHandle transition), (transition))                    \
  X(int32_t, KuvSpriteCancelTransition, (KuvHandle transition), (transition))                      \
  X(int32_t, KuvSpriteReleaseTransitionHandle, (KuvHandle transition), (transition))               \
  /* cell animation: steps the visible cell along its row every interval ms */                     \
  X(KuvHandle, KuvAnimation, (KuvHandle sprite, int32_t loop, int32_t interval), (sprite, loop, interval)) \
  X(int32_t, KuvAnimationGetTime, (KuvHandle animation), (animation))                              \
  X(int32_t, KuvAnimationSetTime, (KuvHandle animation, int32_t interval), (animation, interval))  \
  X(int32_t, KuvAnimationReset, (KuvHandle animation), (animation))                                \
  X(int32_t, KuvAnimationRelease, (KuvHandle animation), (animation))                              \
  /* sprites drawn into the first one added (KuvTargetRenderListDraw) */                           \
  X(int32_t, KuvTargetRenderListClear, (), ())                                                     \
  X(int32_t, KuvTargetRenderListAdd, (KuvHandle sprite), (sprite))                                 \
  X(int32_t, KuvTargetRenderListDraw, (), ())                                                      \
  /* movie sprites: a sprite of the movie's size that shows its pictures while it plays (see       \
     KUV_MSPRITE_*); the fast-skip form is a movie sprite without pixels that never plays */       \
  X(KuvHandle, KuvMSpriteLoad, (KuvHandle renderer, const char* path, int32_t priority),           \
    (renderer, path, priority))                                                                    \
  X(KuvHandle, KuvMSpriteInfoCreate, (const char* path, int32_t width, int32_t height, int32_t priority), \
    (path, width, height, priority))                                                               \
  X(int32_t, KuvMSpriteCheck, (KuvHandle sprite), (sprite))                                        \
  X(int32_t, KuvMSpritePlay, (KuvHandle sprite, int32_t loop), (sprite, loop))                     \
  X(int32_t, KuvMSpriteStop, (KuvHandle sprite), (sprite))                                         \
  X(int32_t, KuvMSpriteLock, (KuvHandle sprite), (sprite))                                         \
  X(int32_t, KuvMSpriteUnlock, (KuvHandle sprite), (sprite))                                       \
  X(int32_t, KuvMSpriteSetLoop, (KuvHandle sprite, int32_t loop), (sprite, loop))                  \
  X(int32_t, KuvMSpriteSetLoopPoint, (KuvHandle sprite, int32_t start, int32_t end), (sprite, start, end)) \
  X(int32_t, KuvMSpriteSetVolumeEx, (KuvHandle sprite, int32_t volume), (sprite, volume))          \
  X(int32_t, KuvMSpriteGetState, (KuvHandle sprite), (sprite))

KUV_DECLARE(KUV_SPRITE_FUNCTIONS)
