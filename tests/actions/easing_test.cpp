// The progress curves and the sine table.
#include <gtest/gtest.h>

#include <cmath>

#include "graphics/easing.h"

namespace {

// Checks the sine table and the easing functions against fixed values and small formulas. The
// table is tested on its own. AdvEase, which picks a curve by number from elapsed time and
// duration, is tested at its ends, at half time and where it leaves 0 to 1. The functions called
// by name get direct checks. The tests share no state, so their order does not matter.
TEST(SineTable, HasTheQuarterPointsAndSixDecimals) {
  const float* s = AdvSineTable();
  struct Case {
    int index;
    float value;
  } cases[] = {{0, 0.0f}, {128, 1.0f}, {256, 0.000001f}, {384, -1.0f}, {64, 0.707107f}, {511, -0.012273f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(s[c.index], c.value) << c.index;
  for (int i = 0; i < ADV_SINE_STEPS; ++i) {
    // A value with six decimals becomes nearly whole when scaled by 1e6. The 0.05 leaves room for
    // float rounding, which near 1.0 is about 0.03 after scaling.
    const double scaled = static_cast<double>(s[i]) * 1e6;
    EXPECT_NEAR(scaled, std::round(scaled), 0.05) << i;
  }
}

TEST(Ease, EngineCurvesAtTheirEnds) {
  // A duration of 0 gives 1 even at elapsed 0, and time past the end stays at 1. Types 5, 15, 49
  // and -1 give 1 already at half time.
  struct Case {
    int type;
    uint32_t elapsed, duration;
    float value;
  } cases[] = {
      {0, 0, 100, 0.0f},   {0, 50, 100, 0.5f},  {0, 150, 100, 1.0f}, {0, 7, 0, 1.0f},
      {1, 0, 100, 0.0f},   {1, 100, 100, 1.0f}, {1, 5, 0, 1.0f},     {1, 200, 100, 1.0f},
      {2, 0, 100, 0.0f},   {2, 100, 100, 1.0f}, {2, 5, 0, 1.0f},
      {3, 0, 100, 0.0f},   {3, 100, 100, 1.0f}, {3, 0, 0, 1.0f},
      {5, 50, 100, 1.0f},  {15, 50, 100, 1.0f}, {49, 50, 100, 1.0f}, {-1, 50, 100, 1.0f},
      {16, 25, 100, 0.25f}, {17, 25, 100, 0.25f}, {18, 25, 100, 0.25f},
      {22, 50, 100, 0.25f}, {23, 50, 100, 0.75f}, {24, 50, 100, 0.5f},
      {34, 0, 100, 0.0f},  {35, 100, 100, 1.0f}, {43, 0, 100, 0.0f}, {44, 100, 100, 1.0f},
      {40, 0, 100, 0.0f},  {40, 0, 0, 1.0f},     {47, 100, 100, 1.0f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(AdvEase(c.type, c.elapsed, c.duration), c.value, 1e-5) << c.type << " " << c.elapsed;
}

TEST(Ease, LogCurvesAtHalfTime) {
  // log10(0.5) is about -0.301, so type 1 gives about 0.166, type 2 about 0.759 and type 3 about
  // 0.707.
  EXPECT_NEAR(AdvEase(1, 50, 100), -0.55 * std::log10(0.5), 1e-5);
  EXPECT_NEAR(AdvEase(2, 50, 100), 1.0 + 0.8 * std::log10(0.5), 1e-5);
  EXPECT_NEAR(AdvEase(3, 50, 100), std::sin(3.14159265 / 4), 1e-5);
}

TEST(Ease, BackAndElasticOvershoot) {
  EXPECT_LT(AdvEase(40, 50, 100), 0.0f);    // back in dips below 0
  EXPECT_GT(AdvEase(41, 50, 100), 1.0f);    // back out passes 1
  EXPECT_GT(AdvEase(44, 10, 100), 1.0f);    // elastic out rings above 1 early on
}

TEST(Ease, EveryTableCurveRunsFromZeroToOne) {
  for (int type = 16; type <= 48; ++type) {
    EXPECT_NEAR(AdvEaseTable(type, 0.0f), 0.0f, 1e-5) << type;
    EXPECT_NEAR(AdvEaseTable(type, 1.0f), 1.0f, 1e-5) << type;
  }
}

TEST(Ease, QuadAndBounce) {
  // The values fit t * (2 - t): t = 0.5 gives 0.75 and t = 2 gives 0.
  EXPECT_FLOAT_EQ(AdvEaseQuad(50, 100), 0.75f);
  EXPECT_FLOAT_EQ(AdvEaseQuad(1, 0), 1.0f);
  EXPECT_FLOAT_EQ(AdvEaseQuad(200, 100), 0.0f);  // past the end the parabola falls again
  EXPECT_FLOAT_EQ(AdvEaseBounceOut(0.0f), 0.0f);
  EXPECT_NEAR(AdvEaseBounceOut(1.0f), 1.0f, 1e-5);
}

}  // namespace
