/*
 * Turns elapsed time into a progress value, normally running from 0 to 1. AdvEase picks the curve
 * by type: the low types go to functions that take elapsed and duration and deal with a zero
 * duration themselves, while 16 to 48 are first reduced to a ratio and handed to AdvEaseTable. The
 * table curves are not clamped, so some of them leave the range 0 to 1 on purpose-built paths such
 * as back and elastic. Apart from the sine table, built once on first use, nothing here keeps
 * state.
 */
#include "graphics/easing.h"

#include <cmath>

namespace {

// The shortened pi and the rounding shape the entries: entry 128 is exactly 1, but entry 256 comes
// out as 0.000001 rather than 0.
struct SineTable {
  float v[ADV_SINE_STEPS];
  SineTable() {
    for (int i = 0; i < ADV_SINE_STEPS; ++i) {
      const float angle = static_cast<float>(i) * (3.141592f / 256.0f);
      const double s = std::sin(static_cast<double>(angle));
      v[i] = static_cast<float>(std::round(s * 1e6) / 1e6);
    }
  }
};

constexpr float kPi = 3.14159265358979f;

// DURATION must not be 0; the callers test for that first or substitute a ratio of 1.
float Ratio(uint32_t elapsed, uint32_t duration) {
  return static_cast<float>(elapsed) / static_cast<float>(duration);
}

float Power(float t, int n) { return static_cast<float>(std::pow(static_cast<double>(t), n)); }
float Exp2(float x) { return static_cast<float>(std::pow(2.0, static_cast<double>(x))); }
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Cos(float x) { return static_cast<float>(std::cos(static_cast<double>(x))); }
float Sqrt(float x) { return static_cast<float>(std::sqrt(static_cast<double>(x))); }

// Families in the order of the types 16, 19, 22, ... each as in, out, in-out.
float PowerCurve(int form, float t, int n) {
  // The in-out form joins two halves at 0.5. With n = 2, t = 0.25 gives 2 * 0.0625 = 0.125 and t =
  // 0.75 gives 1 - 0.25 / 2 = 0.875.
  switch (form) {
    case 0: return Power(t, n);
    case 1: return 1.0f - Power(1.0f - t, n);
    default:
      return t < 0.5f ? Power(2.0f, n - 1) * Power(t, n) : 1.0f - Power(2.0f - 2.0f * t, n) / 2.0f;
  }
}

}  // namespace

const float* AdvSineTable() {
  static const SineTable table;
  return table.v;
}

float AdvEaseLinear(uint32_t elapsed, uint32_t duration) {
  if (duration == 0) return 1.0f;
  return std::fmin(1.0f, Ratio(elapsed, duration));
}

float AdvEaseLogAccel(uint32_t elapsed, uint32_t duration) {
  if (duration == 0) return 1.0f;
  const float d = static_cast<float>(duration), e = static_cast<float>(elapsed);
  // At half the duration this is about 0.17, and the cap of 1 is reached at roughly 98.5 percent.
  // When elapsed equals duration the logarithm is minus infinity, which the minimum below also
  // turns into 1.
  const float v = static_cast<float>(-0.55 * std::log10(static_cast<double>((d - e) / d)));
  // Past the duration the logarithm has no value: the curve is complete.
  if (std::isnan(v)) return 1.0f;
  return std::fmin(1.0f, v);
}

float AdvEaseLogDecel(uint32_t elapsed, uint32_t duration) {
  if (duration == 0) return 1.0f;
  if (elapsed == 0) return 0.0f;
  // The result stays 0 until about 5.6 percent of the duration, where the logarithm term drops
  // below 1; at a tenth of the duration it is 0.2.
  const float v = static_cast<float>(-0.8 * std::log10(static_cast<double>(Ratio(elapsed, duration))));
  return 1.0f - std::fmin(1.0f, v);
}

float AdvEaseSine(uint32_t elapsed, uint32_t duration) {
  const float t = duration == 0 ? 1.0f : Ratio(elapsed, duration);
  // 128/256 of pi is a quarter turn, so the curve peaks at t = 1, which is also the value used for
  // a zero duration.
  return std::fmin(1.0f, Sin(t * 128.0f / 256.0f * kPi));
}

float AdvEaseQuad(uint32_t elapsed, uint32_t duration) {
  if (duration == 0) return 1.0f;
  const float u = Ratio(elapsed, duration);
  return std::fmin(1.0f, u * (2.0f - u));
}

// Four parabola pieces, each shifted to its own centre and lifted so that neighbours meet at 1: at
// t = 1/2.75 the first piece gives 7.5625 / 7.5625 = 1.
float AdvEaseBounceOut(float t) {
  const float b = 7.5625f, d = 2.75f;
  if (t < 1.0f / d) return b * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return b * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return b * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return b * t * t + 0.984375f;
}

float AdvEaseTable(int32_t type, float t) {
  if (type < 16 || type > 48) return 1.0f;
  // Three consecutive types share a family: type 24 gives family 2 and form 2, the quad in-out
  // curve.
  const int family = (type - 16) / 3, form = (type - 16) % 3;
  switch (family) {
    case 0: return t;
    case 1:
      if (form == 0) return 1.0f - Cos(kPi * t / 2.0f);
      if (form == 1) return Sin(kPi * t / 2.0f);
      return -(Cos(kPi * t) - 1.0f) / 2.0f;
    case 2: return PowerCurve(form, t, 2);
    case 3: return PowerCurve(form, t, 3);
    case 4: return PowerCurve(form, t, 4);
    case 5: return PowerCurve(form, t, 5);
    case 6:
      // The ends are answered separately because the power never reaches them: at t = 0 the
      // formula would give 2^-10, about 0.001.
      if (form == 0) return t == 0.0f ? 0.0f : Exp2(10.0f * t - 10.0f);
      if (form == 1) return t == 1.0f ? 1.0f : 1.0f - Exp2(-10.0f * t);
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      return t < 0.5f ? Exp2(20.0f * t - 10.0f) / 2.0f : (2.0f - Exp2(10.0f - 20.0f * t)) / 2.0f;
    case 7:
      // T must lie in 0..1 here, or the square root gets a negative argument and yields NaN.
      if (form == 0) return 1.0f - Sqrt(1.0f - t * t);
      if (form == 1) return Sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
      if (t < 0.5f) return (1.0f - Sqrt(1.0f - (2.0f * t) * (2.0f * t))) / 2.0f;
      return (Sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
    case 8: {
      const float c1 = 1.70158f, c3 = 2.70158f, c2 = 2.5949094f;
      // c3 is c1 + 1, so the curve still ends at 1 although it dips below 0 first, to about -0.088
      // at t = 0.5.
      if (form == 0) return c3 * t * t * t - c1 * t * t;
      if (form == 1) return 1.0f + c3 * Power(t - 1.0f, 3) + c1 * Power(t - 1.0f, 2);
      if (t < 0.5f) return (2.0f * t) * (2.0f * t) * ((c2 + 1.0f) * 2.0f * t - c2) / 2.0f;
      const float u = 2.0f * t - 2.0f;
      return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
    }
    case 9: {
      const float c4 = 2.0943952f, c5 = 1.3962635f;
      if (t == 0.0f) return 0.0f;
      if (t == 1.0f) return 1.0f;
      if (form == 0) return -Exp2(10.0f * t - 10.0f) * Sin((10.0f * t - 10.75f) * c4);
      if (form == 1) return Exp2(-10.0f * t) * Sin((10.0f * t - 0.75f) * c4) + 1.0f;
      if (t < 0.5f) return -(Exp2(20.0f * t - 10.0f) * Sin((20.0f * t - 11.125f) * c5)) / 2.0f;
      return Exp2(10.0f - 20.0f * t) * Sin((20.0f * t - 11.125f) * c5) / 2.0f + 1.0f;
    }
    default:
      // The in form is the out form mirrored in time and value; the in-out form runs each at half
      // scale.
      if (form == 0) return 1.0f - AdvEaseBounceOut(1.0f - t);
      if (form == 1) return AdvEaseBounceOut(t);
      return t < 0.5f ? (1.0f - AdvEaseBounceOut(1.0f - 2.0f * t)) / 2.0f
                      : (1.0f + AdvEaseBounceOut(2.0f * t - 1.0f)) / 2.0f;
  }
}

float AdvEase(int32_t type, uint32_t elapsed, uint32_t duration) {
  switch (type) {
    case 0: return AdvEaseLinear(elapsed, duration);
    case 1: return AdvEaseLogAccel(elapsed, duration);
    case 2: return AdvEaseLogDecel(elapsed, duration);
    case 3: return AdvEaseSine(elapsed, duration);
    default:
      if (type < 16 || type > 48) return 1.0f;
      if (duration == 0) return 1.0f;
      return AdvEaseTable(type, Ratio(elapsed, duration));
  }
}
