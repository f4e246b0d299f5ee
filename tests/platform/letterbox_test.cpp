// Mouse positions in a scaled window map back to game-screen coordinates; -1 outside the picture.
#include <gtest/gtest.h>

#include "kuv/backend/sdl/letterbox.h"

namespace {

TEST(Letterbox, PictureKeepsTheAspectAndIsCentred) {
  // The scale is the smaller of the width and height ratios: 640x480 gives min(0.5, 0.67) = 0.5,
  // so a 640x360 picture with (480 - 360) / 2 = 60 rows above it.
  struct Case {
    int draw_w, draw_h;
    kuv::PictureRect expected;
  } cases[] = {
      {1280, 720, {0, 0, 1280, 720}},
      {2560, 1440, {0, 0, 2560, 1440}},
      {1280, 1024, {0, 152, 1280, 720}},  // bars above and below
      {1920, 720, {320, 0, 1280, 720}},   // bars left and right
      {640, 480, {0, 60, 640, 360}},
  };
  for (const Case& c : cases) {
    const kuv::PictureRect r = kuv::letterbox(1280, 720, c.draw_w, c.draw_h);
    EXPECT_EQ(r.x, c.expected.x) << c.draw_w << "x" << c.draw_h;
    EXPECT_EQ(r.y, c.expected.y) << c.draw_w << "x" << c.draw_h;
    EXPECT_EQ(r.w, c.expected.w) << c.draw_w << "x" << c.draw_h;
    EXPECT_EQ(r.h, c.expected.h) << c.draw_w << "x" << c.draw_h;
  }
}

TEST(Letterbox, DrawablePositionsToGameCoordinates) {
  const kuv::PictureRect r = kuv::letterbox(1280, 720, 1280, 1024);  // {0, 152, 1280, 720}
  // The left and top edges belong to the picture, the right and bottom ones do not: rows run from
  // 152 to 152 + 719 = 871, so 872 is already outside.
  struct Case {
    double px, py;
    bool inside;
    int gx, gy;
  } cases[] = {
      {0, 152, true, 0, 0},     {1279, 871, true, 1279, 719}, {640, 512, true, 640, 360},
      {640, 151, false, 0, 0},  {640, 872, false, 0, 0},      {-1, 500, false, 0, 0},
      {1280, 500, false, 0, 0},
  };
  for (const Case& c : cases) {
    int gx = 0, gy = 0;
    EXPECT_EQ(kuv::picture_to_game(r, 1280, 720, c.px, c.py, &gx, &gy), c.inside) << c.px << "," << c.py;
    // Outside rows carry zeros for gx and gy that are not compared.
    if (c.inside) {
      EXPECT_EQ(gx, c.gx);
      EXPECT_EQ(gy, c.gy);
    }
  }
  const kuv::PictureRect half = kuv::letterbox(1280, 720, 640, 360);
  int gx = 0, gy = 0;
  // At half size each position doubles: 320.5 gives 641. Dropping the fraction before scaling
  // would give 640.
  ASSERT_TRUE(kuv::picture_to_game(half, 1280, 720, 320.5, 180.5, &gx, &gy));
  EXPECT_EQ(gx, 641);
  EXPECT_EQ(gy, 361);
}

}  // namespace
