// Group 0x03: pixel work on a layer's sprite that leaves no record: painting, the alpha fill,
// multiplying channels, single pixels and the stretch of one layer into another.
#include <algorithm>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/placement_args.h"
#include "graphics/sprite_check.h"
#include "graphics/stretch.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "util/number_text.h"

namespace {

uint32_t LayerSprite(const AdvLayer* layer) { return layer->lpImage ? layer->lpImage->hSprite : 0; }

// A locked sprite buffer: PITCH pixels per row, LINES rows; unlocked when it goes.
class LockedPixels {
 public:
  // A failed lock leaves the pixel pointer null, which callers and the destructor test.
  explicit LockedPixels(uint32_t sprite) : sprite_(sprite), pixels_(KuvSpriteLock(sprite, &pitch_, &lines_)) {}
  ~LockedPixels() {
    if (pixels_) KuvSpriteUnlock(sprite_);
  }
  // A copy would unlock the same sprite a second time when it is destroyed.
  LockedPixels(const LockedPixels&) = delete;
  LockedPixels& operator=(const LockedPixels&) = delete;
  uint32_t* pixels() const { return pixels_; }
  int32_t pitch() const { return pitch_; }
  int32_t lines() const { return lines_; }
  // The product is formed in 64 bits and covers whole rows up to the pitch. It is 0 after a failed
  // lock, so loops bounded by it do not run.
  int64_t count() const { return pixels_ ? int64_t{pitch_} * lines_ : 0; }

 private:
  uint32_t sprite_;
  // These must stay declared above the pixel pointer. Members are initialised in declaration
  // order, and the lock writes the pitch and line count while the pointer is being initialised;
  // declared below it, they would be reset to 0 afterwards.
  int32_t pitch_ = 0, lines_ = 0;
  uint32_t* pixels_;
};

// The colour of sp_paint: the hexadecimal number after the first character of the operand's
// name ("#AARRGGBB"); none gives 0.
uint32_t PaintColour(AdvContext* c, int32_t operand) {
  // Tested before the name lookup, so a missing operand paints with colour 0.
  if (static_cast<uint32_t>(operand) == ADV_FILE_NONE) return 0;
  char name[33] = {};
  AdvGetFileName(c, name, static_cast<uint32_t>(operand), false);
  return AdvParseHex(name[0] ? name + 1 : name, nullptr);
}

int CmdSpPaint(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), operand = args.Int();
  int32_t rect[4];
  for (int32_t& v : rect) v = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!LayerSprite(layer)) return 1;
  const uint32_t colour = PaintColour(c, operand);
  // Four zeros select the whole sprite, passed to the platform as a null rectangle.
  const bool whole = !rect[0] && !rect[1] && !rect[2] && !rect[3];
  KuvSpritePaint(LayerSprite(layer), whole ? nullptr : rect, colour);
  // The paint covered the texts drawn on the layer.
  AdvLayerTextClear(c, n);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_paint %d, 0x%08X, %d, %d, %d, %d", n, colour, rect[0], rect[1], rect[2],
                 rect[3]);
  return 1;
}

int CmdSpFillAlpha(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), alpha = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!LayerSprite(layer)) return 1;
  LockedPixels locked(LayerSprite(layer));
  // Only the low byte of the argument counts: 256 gives alpha 0 and -1 gives 255. The colour bytes
  // of each pixel are kept.
  const uint32_t a = static_cast<uint32_t>(alpha & 0xFF) << 24;
  for (int64_t i = 0; i < locked.count(); ++i) locked.pixels()[i] = (locked.pixels()[i] & 0x00FFFFFFu) | a;
  return 1;
}

// Each byte of the pixel times the matching byte of ARGB, in 1/65536 steps (255 x 255 gives 254).
uint32_t MultiplyBytes(uint32_t pixel, uint32_t argb) {
  uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // Multiplying by 257 and dropping 16 bits approximates a division by 255. The result rounds
    // down: 128 x 255 x 257 is 8388480, which gives 127. A factor of 255 therefore lowers every
    // non-zero byte by one, and repeated calls add up.
    const uint32_t v = (((pixel >> shift) & 0xFF) * ((argb >> shift) & 0xFF) * 257) >> 16;
    out |= (v & 0xFF) << shift;
  }
  return out;
}

// A layer without a sprite is an error here, with a message and result 0, whereas sp_paint and
// sp_fill_alpha return 1 for it.
int CmdSpUpdateArgb(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), w = args.Int(), h = args.Int(), argb = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!LayerSprite(layer)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not image... sp_update_argb %d", n);
    return 0;
  }
  {
    // The inner block ends the lock before the trace is written.
    LockedPixels locked(LayerSprite(layer));
    // The rectangle is clipped to the buffer.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + std::max(w, 0), locked.pitch());
    // Sums are made in 64 bits so that a large origin plus size cannot overflow. With y = -3 and h
    // = 10 the rows are 0 to 6; a negative size counts as 0 and leaves the range empty.
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + std::max(h, 0), locked.lines());
    for (int64_t row = y0; locked.pixels() && row < y1; ++row)
      for (int64_t col = x0; col < x1; ++col) {
        uint32_t& p = locked.pixels()[row * locked.pitch() + col];
        p = MultiplyBytes(p, static_cast<uint32_t>(argb));
      }
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_update_argb  %d, (%d,%d),(%d,%d),%X", n, x, y, w, h, static_cast<uint32_t>(argb));
  return 1;
}

int CmdSpSetPixel(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int(), argb = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  AdvImage* image = AdvPlacementImage(n);
  if (!image || !image->hSprite) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error, sp_set_pixel  %d, %d, %d, (hex)%08X", n, x, y,
                   static_cast<uint32_t>(argb));
    return 0;
  }
  // During fast skip the pixel is left alone, but the command still traces and succeeds.
  if (!AdvSpriteFastSkip()) KuvSetPixel(image->hSprite, x, y, static_cast<uint32_t>(argb));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_set_pixel  %d, %d, %d, (hex)%08X", n, x, y, static_cast<uint32_t>(argb));
  return 1;
}

int CmdSpStretchblt(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), dx = args.Int(), dy = args.Int(), dw = args.Int(), dh = args.Int();
  const int32_t source = args.Int(), sx = args.Int(), sy = args.Int(), sw = args.Int(), sh = args.Int();
  const int32_t mode = args.Int(), slot = args.Int();
  AdvLayer* to = AdvSpriteLayerArg(c, n);
  if (!to) return 0;
  AdvLayer* from = AdvSpriteLayerArg(c, source);
  if (!from) return 0;
  // -1 is accepted as a slot; other values must pass the index test, which comes before the test
  // for missing sprites and so gives 0 even when there is nothing to stretch.
  if (slot != -1 && !AdvSpriteIndexArg(slot, ADV_LAYER_SLOT_OPS)) return 0;
  if (!LayerSprite(to) || !LayerSprite(from)) return 1;
  {
    LockedPixels dst(LayerSprite(to));
    LockedPixels src(LayerSprite(from));
    // Sizes that do not fit their buffer are not resampled.
    const bool fits = dw > 0 && dh > 0 && sw > 0 && sh > 0 && int64_t{dw} * dh <= dst.count() &&
                      int64_t{sw} * sh <= src.count();
    // A failed lock has a count of 0, and the smallest accepted size is 1 pixel, so the resampler
    // is not called with a null buffer.
    if (fits) AdvStretchPixels(dst.pixels(), dw, dh, src.pixels(), sw, sh, mode);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_stretchblt %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", n, dx, dy, dw, dh,
                 source, sx, sy, sw, sh, mode);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x030028, "sp_paint", CmdSpPaint},
    {0x03003c, "sp_fill_alpha", CmdSpFillAlpha},
    {0x030041, "sp_set_pixel", CmdSpSetPixel},
    {0x03005d, "sp_update_argb", CmdSpUpdateArgb},
    {0x03005f, "sp_stretchblt", CmdSpStretchblt},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
