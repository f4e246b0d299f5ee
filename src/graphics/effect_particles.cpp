// Falling snow and cherry petals: the particle sprites, their fall paths, the per-frame fall
// and the fade-out.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/easing.h"
#include "graphics/effect_state.h"
#include "graphics/sprite_load.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/operands.h"

namespace {

// Particle i belongs to row i % 3 in both effects. The row sets the sprite priority, 10 lower for
// each step, and also affects the fall time.
constexpr int kRows = 3;
constexpr int32_t kSnowPriority = 4990;
constexpr int32_t kSakuraPriority = 5000;
// Must stay a power of two, because the flap wraps its frame number with a mask of this value
// minus 1.
constexpr int kPetalFrames = 8;

struct Screen {
  int32_t w, h;
};

Screen ScreenNow() {
  Screen s{};
  AdvScreenSize(&s.w, &s.h);
  return s;
}

// Clearing the top bit keeps the number non-negative, so the remainder taken in RandomMod is never
// negative.
int32_t Random() { return static_cast<int32_t>(KuvRandomEx() & 0x7FFFFFFF); }
// A random number modulo N (N below 1 counts as 1).
int32_t RandomMod(int64_t n) { return static_cast<int32_t>(Random() % std::max<int64_t>(n, 1)); }

// Converts with saturation, since casting an out-of-range float to an integer is undefined. The
// negated comparison also catches NaN, which becomes 0.
int32_t Trunc(float v) {
  if (!(v > -2147483648.0f)) return v != v ? 0 : INT32_MIN;
  if (v >= 2147483648.0f) return INT32_MAX;
  return static_cast<int32_t>(v);
}

// Counts above LIMIT as unsigned numbers become LIMIT, 0 becomes 1.
int32_t ClampCount(int32_t count, int32_t limit) {
  // The unsigned comparison sends negative counts to the limit as well: -1 becomes LIMIT, not 1.
  if (static_cast<uint32_t>(count) > static_cast<uint32_t>(limit)) return limit;
  return count == 0 ? 1 : count;
}

uint32_t CellHeight(uint32_t sprite, uint32_t (&info)[KUV_INFO_WORDS]) {
  // Words the query does not fill in read as 0. CutPetals goes on to read the width and height
  // from the same array.
  std::memset(info, 0, sizeof info);
  KuvSpriteGetInfo(sprite, info);
  return info[KUV_INFO_CELL_HEIGHT];
}

// Takes the handle by reference and clears it, so releasing the same record twice does nothing the
// second time.
void Release(uint32_t& sprite) {
  if (sprite) KuvSpriteRelease(KuvRenderGetActive(), sprite);
  sprite = 0;
}

// A fresh fall path from above the screen to below it, drifting by WIND, for a sprite of cell
// height H; the duration is the caller's.
template <typename Particle>
void NewPath(Particle& p, Screen screen, int32_t h, int32_t wind) {
  // On an 800 by 600 screen with h = 32, the end x lies in -200..999 and the start y in
  // -1231..-32. The wide spread of start heights keeps the particles from arriving together.
  const int32_t half = screen.w >> 1;
  const int32_t x = RandomMod(int64_t{screen.w} + half) - (half >> 1);
  p.lStartX = x - wind;
  p.lEndX = x;
  p.lStartY = -(RandomMod(int64_t{screen.h} * 2) + h);
  p.lEndY = screen.h + h;
}

// Widened before the subtraction, so the difference of two 32-bit positions cannot overflow.
int64_t FallLength(const AdvSnowFlake& p) { return int64_t{p.lEndY} - p.lStartY; }
int64_t FallLength(const AdvSakuraPetal& p) { return int64_t{p.lEndY} - p.lStartY; }

// One frame of the fall: the offset from the start, swaying on the sine table.
template <typename Particle>
void Fall(Particle& p, uint32_t now) {
  const uint32_t duration = p.dwDuration;
  // The unsigned difference stays right when the millisecond clock wraps, and the limit keeps the
  // fraction at or below 1.
  const uint32_t t = std::min(now - p.dwStart, duration);
  // A record without motion (duration 0) stays at its start.
  const float f = duration ? static_cast<float>(t) / static_cast<float>(duration) : 0.0f;
  // The sway advances one table step per update, not per millisecond, so a full swing takes 512
  // updates. Counting in unsigned arithmetic lets the phase wrap without signed overflow.
  const uint32_t phase = static_cast<uint32_t>(p.lPhase);
  p.lPhase = static_cast<int32_t>(phase + 1);
  // Subtracted below, the negative factor becomes a swing to the right first: at phase 128 sway is
  // -50 and dx gains 50.
  const int32_t sway = Trunc(AdvSineTable()[phase & 511] * -50.0f);
  const int32_t dx = Trunc(static_cast<float>(int64_t{p.lEndX} - p.lStartX) * f) - sway;
  const int32_t dy = Trunc(static_cast<float>(FallLength(p)) * f);
  KuvSpriteSetOffsetPos(p.hSprite, dx, dy);
  // At the end the particle starts the same path again; no new one is drawn, and the phase runs
  // on, so only the sway differs.
  if (t == duration) p.dwStart = now;
}

// The fade colour of a fading block; true when the fade has ended.
bool FadeColour(uint32_t fade_start, int32_t fade_duration, uint32_t now, uint32_t* colour) {
  const uint32_t duration = static_cast<uint32_t>(fade_duration);
  // Halfway through the fade the alpha is 127, giving the colour 0x7FFFFFFF. With duration 0 the
  // fade ends on its first update.
  const uint32_t e = std::min(now - fade_start, duration);
  *colour = duration == 0 ? 0xFFFFFFFFu
                          : (static_cast<uint32_t>(Trunc((1.0f - static_cast<float>(e) / duration) * 255.0f)) & 0xFF)
                                    << 24 |
                                0xFFFFFFu;
  return e >= duration;
}

// Runs the fade and the fall of the first COUNT of N particles; true when the block ended.
template <typename Block, typename Particle, size_t N, typename Step>
bool UpdateBlock(Block& block, Particle (&particles)[N], Step step, void (*release)(AdvContext*), AdvContext* c) {
  // One clock reading serves the whole block, so the fade and all falls of a frame agree on the
  // time.
  const uint32_t now = KuvtimeGetTime();
  // A negative count becomes 0. Particles past the count keep their sprites but are neither moved
  // nor recoloured.
  const size_t count = std::min<size_t>(N, static_cast<size_t>(std::max(block.lCount, 0)));
  if (block.lState == ADV_EFFECT_FADING) {
    uint32_t colour = 0;
    const bool ended = FadeColour(block.dwFadeStart, block.lFadeDuration, now, &colour);
    for (size_t i = 0; i < count; ++i) KuvSpriteSetColor(particles[i].hSprite, colour);
    if (ended) {
      // The release zeroes the block and its handles, so the fall loop must not run after it.
      release(c);
      return true;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    step(particles[i], now);
    Fall(particles[i], now);
  }
  return false;
}

void LogSnowLoadError(AdvContext* c, const char* name) {
  static const AdvSjisText kLine(u8"[%d]スプライトの読み込みに失敗。[%s]");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), static_cast<int>(c->vm.scriptPoint), name);
}

// Cuts the petals from the sheet (their earlier sprites released); false for a sheet without
// strips.
bool CutPetals(AdvContext* c, uint32_t sheet, int32_t mode, Screen screen) {
  auto& b = c->effect.sakura;
  uint32_t info[KUV_INFO_WORDS];
  const int32_t h = static_cast<int32_t>(CellHeight(sheet, info));
  const int32_t w7 = static_cast<int32_t>(info[KUV_INFO_WIDTH]), w8 = static_cast<int32_t>(info[KUV_INFO_HEIGHT]);
  // These checks come before any petal is touched, so a rejected sheet leaves the earlier petals
  // as they were. They also guarantee at least one strip for the division below.
  if (h <= 0 || w8 <= 0 || h > w8 || w7 <= 0) return false;
  const int32_t strips = w8 / h;
  const uint32_t now = KuvtimeGetTime();
  for (int i = 0; i < ADV_SAKURA_PETALS; ++i) {
    AdvSakuraPetal& p = b.petals[i];
    const int row = i % kRows;
    // Rows 0, 1 and 2 are drawn at 0.5, 0.75 and full size.
    const float scale = 1.0f - static_cast<float>(2 - row) * 0.25f;
    // A sheet 256 high with cells of 32 has 8 strips, so the top edge is a multiple of 32 from 0
    // to 224.
    const int32_t top = RandomMod(strips) * h;
    const int32_t source[4] = {0, top, w7, top + h};
    const int32_t target[4] = {0, 0, Trunc(static_cast<float>(w7) * scale), Trunc(static_cast<float>(h) * scale)};
    Release(p.hSprite);
    p.hSprite = KuvSpriteCopy(KuvRenderGetActive(), sheet, source, target, kSakuraPriority - 10 * row);
    KuvSpriteViewCtrl(p.hSprite, 1);
    p.lPhase = Random() & 0x1FF;
    // Any other mode keeps the path and duration already in the record, so a petal follows its old
    // track with a new picture.
    if (mode == 0) {
      NewPath(p, screen, h, b.lWind);
      // Ten milliseconds per pixel, less about a second per row: a fall of 1000 pixels in row 2
      // takes 10000 - 2048 = 7952 ms.
      p.dwDuration = static_cast<uint32_t>(FallLength(p) * 10 - row * 1024);
    }
    KuvSpriteSetPos(p.hSprite, static_cast<float>(p.lStartX), static_cast<float>(p.lStartY), 0);
    p.wFrame = 0;
    // An interval of 50 to 99 ms, drawn per petal, keeps the petals from flapping in step.
    p.dwFrameInterval = static_cast<uint32_t>(RandomMod(50) + 50);
    p.dwFrameTimer = now;
    p.dwStart = now;
  }
  return true;
}

}  // namespace

// The handles have to be released before the block is zeroed, or they would be lost. The active
// bit lies outside the block and stays as it is.
void AdvEffectSnowRelease(AdvContext* c) {
  auto& b = c->effect.snow;
  for (AdvSnowFlake& f : b.flakes) Release(f.hSprite);
  std::memset(&b, 0, sizeof b);
}

void AdvEffectSakuraRelease(AdvContext* c) {
  auto& b = c->effect.sakura;
  for (AdvSakuraPetal& p : b.petals) Release(p.hSprite);
  std::memset(&b, 0, sizeof b);
}

int AdvEffectSnowStart(AdvContext* c, int32_t file, int32_t mode, int32_t wind, int32_t count) {
  auto& b = c->effect.snow;
  b.lFile = file;
  b.lMode = mode;
  b.lCount = ClampCount(count, ADV_SNOW_FLAKES);
  b.lWind = std::clamp(wind, -512, 512);
  // Snow never has wind 0, unlike the petals.
  if (b.lWind == 0) b.lWind = 1;
  AdvFileName name;
  AdvGetFileName(c, name.name, static_cast<uint32_t>(file), true);
  const int32_t spread = 512 - std::abs(b.lWind);
  // Milliseconds per pixel: 11 at wind 1, 6 at wind 256 and 1 at wind 512, so stronger wind means
  // a faster fall.
  const int32_t k = spread / 51 + 1;
  const Screen screen = ScreenNow();
  const uint32_t now = KuvtimeGetTime();
  for (int i = 0; i < ADV_SNOW_FLAKES; ++i) {
    AdvSnowFlake& f = b.flakes[i];
    const int row = i % kRows;
    Release(f.hSprite);  // a snow that falls already gives its flakes up one by one
    f.hSprite = AdvSpriteLoadUnlocked(name.c_str(), screen.w, screen.h, kSnowPriority - 10 * row);
    if (!f.hSprite) {
      LogSnowLoadError(c, name.c_str());
      // Flakes made for a snow that is not falling would belong to nobody.
      if (!(c->effect.dwActiveBits & ADV_EFFECT_SNOW)) AdvEffectSnowRelease(c);
      return 0;
    }
    KuvSpriteViewCtrl(f.hSprite, 1);
    uint32_t info[KUV_INFO_WORDS];
    const int32_t h = static_cast<int32_t>(CellHeight(f.hSprite, info));
    f.lPhase = Random() & 0x1FF;
    if (mode == 0) {
      NewPath(f, screen, h, b.lWind);
      // With wind 256, a fall of 1000 pixels in row 2 takes 6 * 1000 - 2 * 256 = 5488 ms.
      f.dwDuration = static_cast<uint32_t>(FallLength(f) * k - int64_t{row} * spread);
      // Set only with a new path. In other modes the old start time stays, so a running fall
      // continues from where it was.
      f.dwStart = now;
    }
    KuvSpriteSetPos(f.hSprite, static_cast<float>(f.lStartX), static_cast<float>(f.lStartY), 0);
    // The row also selects the cell of the picture the flake shows.
    KuvSpriteRectSetPos(f.hSprite, row, 0);
  }
  // Set only once every flake has loaded; the failure branch above reads this bit to tell a
  // restart from a first start.
  c->effect.dwActiveBits |= ADV_EFFECT_SNOW;
  b.lState = ADV_EFFECT_RUNNING;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "snow %s, %d, %d, %d", name.c_str(), mode, b.lWind, b.lCount);
  return 1;
}

int AdvEffectSakuraStart(AdvContext* c, int32_t file, int32_t mode, int32_t wind, int32_t count) {
  auto& b = c->effect.sakura;
  b.lFile = file;
  b.lMode = mode;
  b.lCount = ClampCount(count, ADV_SAKURA_PETALS);
  b.lWind = std::clamp(wind, -512, 512);
  AdvFileName name;
  AdvGetFileName(c, name.name, static_cast<uint32_t>(file), true);
  const Screen screen = ScreenNow();
  // The sheet only serves as the source for the petal copies and is released whether or not the
  // cutting succeeds.
  uint32_t sheet = AdvSpriteLoadUnlocked(name.c_str(), screen.w, screen.h, kSakuraPriority);
  const bool cut = sheet && CutPetals(c, sheet, mode, screen);
  Release(sheet);
  if (!cut) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "sakura graphic load error [%s]", name.c_str());
    return 0;
  }
  c->effect.dwActiveBits |= ADV_EFFECT_SAKURA;
  b.lState = ADV_EFFECT_RUNNING;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sakura %s, %d, %d, %d", name.c_str(), mode, b.lWind, b.lCount);
  return 1;
}

int AdvEffectSnowUpdate(AdvContext* c) {
  auto& b = c->effect.snow;
  return UpdateBlock(b, b.flakes, [](AdvSnowFlake&, uint32_t) {}, AdvEffectSnowRelease, c) ? 1 : 0;
}

int AdvEffectSakuraUpdate(AdvContext* c) {
  auto& b = c->effect.sakura;
  auto flap = [](AdvSakuraPetal& p, uint32_t now) {
    // Each petal has its own timer, and a late update advances one frame only, without catching
    // up.
    if (now - p.dwFrameTimer < p.dwFrameInterval) return;
    p.wFrame = static_cast<uint16_t>((p.wFrame + 1) & (kPetalFrames - 1));
    KuvSpriteRectSetPos(p.hSprite, p.wFrame, 0);
    p.dwFrameTimer = now;
  };
  return UpdateBlock(b, b.petals, flap, AdvEffectSakuraRelease, c) ? 1 : 0;
}
