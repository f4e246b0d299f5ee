// Screen transitions (KuvEffectEx: crossfades and wipes from the last presented frame) and the
// raster wave effects of sprites and of the screen (the KuvSetFxEffect family).
#include <algorithm>
#include <cmath>

#include "kuv/render/compose.h"
#include "platform/effect.h"

namespace kuv::render {

// Keeps the state of the one screen transition and of the screen wave, and does the arithmetic for
// both and for sprite waves. KuvEffectEx copies the presented frame as the starting picture;
// render_compose then calls blend_effect with the progress until the time is up. Waves are started
// and stopped through set_wave and read each frame through wave_amplitude and wave_phase. The
// exported functions take the store lock before touching this shared state, while the helpers rely
// on their caller holding it.
ScreenEffect& screen_effect() {
  static ScreenEffect e;
  return e;
}

// Sprites with a priority at or above the threshold are drawn before the wave and move with it;
// the rest are drawn over it, unmoved.
ScreenRaster& screen_raster() {
  static ScreenRaster r;
  return r;
}

// The unsigned difference stays right when the 32-bit clock wraps: start 0xFFFFFFF0 and now 0x10
// give 32.
bool screen_effect_running(uint32_t now) {
  const ScreenEffect& e = screen_effect();
  return e.running && now - e.start < e.time;
}

namespace {

// A number not listed here is drawn as a plain crossfade by the default case of blend_effect.
enum EffectNumber {
  kWipeRight = 2, kWipeLeft = 3, kWipeDown = 4, kWipeUp = 5, kBoxOut = 6, kBoxIn = 7,
  kBlindsRows = 8, kBlindsColumns = 9, kThroughBlack = 10, kThroughWhite = 11
};

inline uint32_t mix(uint32_t a, uint32_t b, uint32_t w) {  // w of b, 0..256
  uint32_t out = 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= ((ca * (256 - w) + cb * w) >> 8) << shift;
  }
  return out;
}

// Weight 0..256 of the new frame at a distance d into the revealed side of an edge.
inline uint32_t edge(float d, float soft) { return static_cast<uint32_t>(std::clamp(d / soft, 0.0f, 1.0f) * 256); }

}  // namespace

void blend_effect(const ScreenEffect& e, float progress, const uint32_t* to, uint32_t* out,
                  int32_t width, int32_t height) {
  progress = std::clamp(progress, 0.0f, 1.0f);
  const uint32_t* from = e.from.data();
  // One parameter sets both the width of a soft edge and the size of a blind, 32 when not given
  // and at most 256.
  const float soft = e.parameter > 0 ? std::min(e.parameter, 256) : 32;
  const int32_t band = e.parameter > 0 ? std::min(e.parameter, 256) : 32;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      size_t i = static_cast<size_t>(y) * width + x;
      uint32_t w;
      switch (e.number) {
        // The edge travels the width plus its softness, so the last column finishes too: at width
        // 640 and soft 32, x = 639 ends at distance 33, full weight.
        case kWipeRight: w = edge(progress * (width + soft) - x, soft); break;
        case kWipeLeft: w = edge(progress * (width + soft) - (width - 1 - x), soft); break;
        case kWipeDown: w = edge(progress * (height + soft) - y, soft); break;
        case kWipeUp: w = edge(progress * (height + soft) - (height - 1 - y), soft); break;
        case kBoxOut:
        case kBoxIn: {
          // Distance from the centre as a fraction of the half size (0 centre, 1 edge).
          float dx = std::fabs(x + 0.5f - width / 2.0f) / (width / 2.0f);
          float dy = std::fabs(y + 0.5f - height / 2.0f) / (height / 2.0f);
          float r = std::max(dx, dy);
          // Overshoots by the soft edge, so that the farthest pixels reach full weight at progress
          // 1.
          float reach = progress * (1 + soft / width);
          w = e.number == kBoxOut ? edge((reach - r) * width, soft) : edge((reach - (1 - r)) * width, soft);
          break;
        }
        // A hard edge inside each band: at progress 0.5 with bands of 32, rows 0 to 16 show the
        // new frame and 17 to 31 the old.
        case kBlindsRows: w = edge(progress * band - (y % band) + 1, 1); break;
        case kBlindsColumns: w = edge(progress * band - (x % band) + 1, 1); break;
        case kThroughBlack:
        case kThroughWhite: {
          uint32_t mid = e.number == kThroughBlack ? 0xFF000000u : 0xFFFFFFFFu;
          // Each half of the time runs a full 0 to 256 fade: progress 0.25 is weight 128 towards
          // the middle colour.
          out[i] = progress < 0.5f ? mix(from[i], mid, static_cast<uint32_t>(progress * 512))
                                   : mix(mid, to[i], static_cast<uint32_t>((progress - 0.5f) * 512));
          continue;
        }
        default: w = static_cast<uint32_t>(progress * 256); break;
      }
      out[i] = w >= 256 ? to[i] : w == 0 ? from[i] : mix(from[i], to[i], w);
    }
  }
}

// States are 0 off, 1 running and 2 fading out in a straight line: amplitude 20 with a stop time
// of 1000 is 15 after 250. Reading it also switches a finished fade to state 0, and that check
// keeps a stop time of 0 from reaching the division.
float wave_amplitude(Wave& w, uint32_t now) {
  if (w.state == 1) return w.amplitude;
  if (w.state != 2) return 0;
  uint32_t elapsed = now - w.stop_start;
  if (elapsed >= w.stop_time) {
    w.state = 0;
    return 0;
  }
  return w.amplitude * (1.0f - static_cast<float>(elapsed) / w.stop_time);
}

// Speed is in turns per second: speed 1 gives a quarter turn after 250 ms. The remainder keeps the
// number small enough for float precision.
float wave_phase(const Wave& w, uint32_t now) {
  return 2 * 3.14159265f * w.speed * static_cast<float>(static_cast<int32_t>(now - w.start) % 3600000) / 1000.0f;
}

}  // namespace kuv::render

using namespace kuv::render;

namespace {

// Starts or stops a wave; true when the request made sense.
bool set_wave(Wave& w, int32_t mode, int32_t parameter, const void* params, uint32_t now) {
  if (mode == KUV_FX_START) {
    // Without params, the parameter is the amplitude; with them it is ignored.
    KuvFxWave shape{parameter, 1.0f, 1.0f};
    if (params) shape = *static_cast<const KuvFxWave*>(params);
    w = Wave{};
    w.state = 1;
    w.amplitude = static_cast<float>(std::clamp(shape.amplitude, -256, 256));
    // std::clamp would let NaN through into the sine, so a non-finite speed becomes 0.
    w.speed = std::isfinite(shape.speed) ? std::clamp(shape.speed, -1000.0f, 1000.0f) : 0;
    w.frequency = std::isfinite(shape.frequency) ? std::clamp(shape.frequency, -1000.0f, 1000.0f) : 0;
    w.start = now;
    return true;
  }
  if (mode == KUV_FX_STOP) {
    if (w.state == 0) return true;
    // Must come before the stop fields are overwritten: a second stop during a fade then goes on
    // from the height reached, without a jump.
    w.amplitude = wave_amplitude(w, now);
    // For a stop, the parameter is the fade time; 0 or less ends the wave at once.
    w.state = parameter > 0 ? 2 : 0;
    w.stop_start = now;
    w.stop_time = static_cast<uint32_t>(std::max(parameter, 0));
    return true;
  }
  return false;
}

bool screen_target(uint32_t id) { return (id & 0x10000000u) != 0; }

KuvHandle target_sprite(const void* target) { return target ? *static_cast<const KuvHandle*>(target) : 0; }

}  // namespace

extern "C" {

int32_t KuvEffectEx(int32_t number, int32_t time, int32_t parameter, int32_t) {
  StoreLock lock(store_mutex());
  ScreenEffect& e = screen_effect();
  // The old transition ends even when no new one starts.
  e.running = false;
  e.from.clear();
  if (!e.enabled || time <= 0) return 1;
  const uint32_t* frame = presented_frame();
  size_t n = static_cast<size_t>(frame_width()) * frame_height();
  // A copy, since the scene is redrawn while the transition runs. If a transition was on screen,
  // this is its blended output, so the new one carries on from what was shown.
  if (frame) e.from.assign(frame, frame + n);
  else e.from.assign(n, 0xFF000000u);
  e.number = number;
  e.parameter = parameter;
  e.time = static_cast<uint32_t>(time);
  e.start = now_ms();
  e.running = true;
  return 1;
}

int32_t KuvEffectIs() {
  StoreLock lock(store_mutex());
  return screen_effect_running(now_ms()) ? 1 : 0;
}

int32_t KuvEffectEnable(int32_t on) {
  StoreLock lock(store_mutex());
  ScreenEffect& e = screen_effect();
  e.enabled = on != 0;
  if (!e.enabled) e.running = false;
  return 1;
}

int32_t KuvEffectEnableIs() {
  StoreLock lock(store_mutex());
  return screen_effect().enabled ? 1 : 0;
}

// For a sprite, target points to its handle; for the screen, it points to the priority threshold
// and is needed only to start.
int32_t KuvSetFxEffect(const void* target, uint32_t id, int32_t mode, int32_t parameter, const void* params) {
  StoreLock lock(store_mutex());
  uint32_t now = now_ms();
  if (screen_target(id)) {
    ScreenRaster& r = screen_raster();
    if (mode == KUV_FX_START) {
      if (!target) return 0;
      r.threshold = *static_cast<const int32_t*>(target);
    }
    return set_wave(r.wave, mode, parameter, params, now) ? 1 : 0;
  }
  Sprite* s = sprite_get(target_sprite(target));
  if (!s || !set_wave(s->wave, mode, parameter, params, now)) return 0;
  touch(*s);
  return 1;
}

int32_t KuvGetFxEffectState(const void* target, uint32_t id) {
  StoreLock lock(store_mutex());
  uint32_t now = now_ms();
  if (screen_target(id)) {
    // Called for its side effect: a fade that has run out is reported as 0, not 2.
    wave_amplitude(screen_raster().wave, now);
    return screen_raster().wave.state;
  }
  Sprite* s = sprite_get(target_sprite(target));
  if (!s) return 0;
  wave_amplitude(s->wave, now);
  return s->wave.state;
}

int32_t KuvReleaseFxEffect(const void* target, uint32_t id) {
  StoreLock lock(store_mutex());
  if (screen_target(id)) {
    // Drops the wave at once, without a fade, and resets the threshold with it.
    screen_raster() = ScreenRaster{};
    return 1;
  }
  Sprite* s = sprite_get(target_sprite(target));
  if (!s) return 0;
  s->wave = Wave{};
  touch(*s);
  return 1;
}

int32_t KuvSpriteGetFxEffectState(KuvHandle sprite) {
  return KuvGetFxEffectState(&sprite, KUV_FX_ANY_OF_SPRITE);
}

}  // extern "C"
