// Sizes from scripts and files meet the sprite store: a sprite larger than any picture is
// refused with one log line before anything is allocated, and an empty picture file is no
// picture.
#include <string>

#include "render_support.h"

namespace {

using render_test::ImageFileTest;
using render_test::RenderTest;

struct SizeCase {
  int32_t width, height;
  bool made;
};

class SpriteSizes : public RenderTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(SpriteSizes, ASpriteLargerThanAnyPictureIsRefusedWithALine) {
  const SizeCase& c = GetParam();
  ::testing::internal::CaptureStderr();
  // The information-only form takes the same size check without allocating the pixels.
  const KuvHandle sprite = KuvSpriteInfoCreate(nullptr, c.width, c.height, 1);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(sprite != 0, c.made);
  EXPECT_EQ(said.find("refused") != std::string::npos, !c.made) << said;
  if (c.made) {
    EXPECT_EQ(KuvSpriteGetWidth(sprite), c.width);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SpriteSizes,
                         ::testing::Values(SizeCase{KUV_SPRITE_MAX_SIDE, 1, true}, SizeCase{1, KUV_SPRITE_MAX_SIDE, true},
                                           SizeCase{8192, 8192, true}, SizeCase{KUV_SPRITE_MAX_SIDE + 1, 1, false},
                                           SizeCase{1, KUV_SPRITE_MAX_SIDE + 1, false},
                                           SizeCase{KUV_SPRITE_MAX_SIDE, 4097, false},
                                           SizeCase{INT32_MAX, INT32_MAX, false}, SizeCase{1 << 28, 1, false}));

TEST_F(RenderTest, AScriptSizedSpriteOfTheLimitsHasItsPixels) {
  const KuvHandle sprite = KuvSpriteCreate(0, KUV_SPRITE_MAX_SIDE, 2, 1);
  ASSERT_NE(sprite, 0u);
  KuvSetPixel(sprite, KUV_SPRITE_MAX_SIDE - 1, 1, 0xFF102030u);
  EXPECT_EQ(KuvGetPixel(sprite, KUV_SPRITE_MAX_SIDE - 1, 1), 0xFF102030u);
  EXPECT_EQ(KuvSpriteCreate(0, KUV_SPRITE_MAX_SIDE + 1, 2, 1), 0u);
}

TEST_F(ImageFileTest, AnEmptyFileIsNoPictureAndLeavesNoHead) {
  render_test::write_file(folder_ / "void.png", {});
  EXPECT_EQ(KuvSpriteLoad(0, "void.png", 1), 0u);
  EXPECT_EQ(KuvSpriteInfoCreate("void.png", 0, 0, 1), 0u);
  const uint8_t* head = KuvGetlpPool();
  EXPECT_EQ(head[0], 0);
}

}  // namespace
