// Texts on layers: sp_text (a text sprite of its own or drawn onto a picture, kept in the layer's
// text list), draw_text (marked-up text drawn into the sprite, not kept) and sp_text_get_size.
#include <cstring>
#include <iterator>

#include "graphics/display_request.h"
#include "graphics/graphics_fixture.h"
#include "kuv/text/text.h"
#include "platform/list.h"
#include "script/call_records.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/value_stack.h"

namespace layertext_test {
namespace {

// The colour of the BG picture; a pixel that still has it was not drawn on.
constexpr uint32_t kBg = 0xFF102030;

class LayerText : public graphics_test::GraphicsTest {
 protected:
  // The font settings are global, so they are reset before the box font is switched on. Its glyphs
  // let the tests look for the text colour at fixed pixels. The empty script just provides a
  // context, since the tests call the handlers directly.
  void SetUp() override {
    GraphicsTest::SetUp();
    kuv::text_reset_state();
    kuv::text_use_box_font(true);
    Picture("BG.png", 64, 32, kBg);
    advasm::Program p;
    p.end();
    Start(p);
    KuvFontSetFontSize(10);
    KuvFontSetColor(0xFFFF0000, 0xFF000000);
  }
  // Switches the box font off again, so that tests elsewhere in the same process do not inherit
  // it.
  void TearDown() override {
    GraphicsTest::TearDown();
    kuv::text_use_box_font(false);
    kuv::text_reset_state();
  }

  // String variable N holding TEXT, as a text or file operand.
  int32_t Var(int n, const char* text) {
    // A second call with the same N overwrites the text, so two operands of one command need
    // different numbers.
    std::strcpy(ctx()->stringVariables[n], text);
    return static_cast<int32_t>(0x10000000 | n);
  }
  // Calls a handler as the script would. The arguments are pushed last to first, which leaves the
  // first on top, and the handler must take them all. Returns the result register, preset to -777
  // to expose a command that stores nothing; the handler's own return value goes to last_return_.
  int32_t Cmd(const char* name, std::initializer_list<int32_t> args) {
    AdvCommandHandler handler = AdvCommandFind(AdvCommandFindByName(name)->code);
    AdvContext* c = ctx();
    c->stackDepth = 0;
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) AdvStackPush(c, *it);
    c->resultRegister = 200;
    c->registers[200] = -777;
    last_return_ = handler(c);
    EXPECT_EQ(c->stackDepth, 0) << name;
    return c->registers[200];
  }
  const AdvLayerTextList& List(int n) { return *ctx()->layers[n].VecTagTextPtr; }
  // Counts the waiting display requests that carry this code, without removing them.
  int Queued(uint32_t code) {
    int count = 0;
    const int n = KuvListGetDataCount(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST);
    for (int i = 0; i < n; ++i)
      count += static_cast<AdvDisplayRequest*>(KuvListGetData(ctx()->retStack, ADV_TAG_DISPLAY_REQUEST, i))->dwCode == code;
    return count;
  }
  int last_return_ = 0;
};

TEST_F(LayerText, TheFirstTextOfAnEmptyLayerMakesItsSpriteTheNextDrawsOntoIt) {
  Cmd("sp_text", {5, Var(1, "AB"), 10, 20, 3});
  EXPECT_EQ(last_return_, 1);
  const AdvImage* image = ctx()->layers[5].lpImage;
  ASSERT_NE(image, nullptr);
  const uint32_t sprite = image->hSprite;
  ASSERT_NE(sprite, 0u);
  EXPECT_EQ(image->t.pos[0], 10);
  EXPECT_EQ(image->t.pos[1], 20);
  EXPECT_EQ(image->t.pos[2], 3);
  EXPECT_FLOAT_EQ(image->t.fpos[1], 20.0f);
  // A text sprite has no picture file, so its layer records a name in the form of a colour.
  EXPECT_EQ(image->lFileNo, 0x10000000);
  EXPECT_STREQ(image->szFileName, "#00000000");
  EXPECT_EQ(Queued(ADV_REQUEST_SP_TEXT), 1);
  uint32_t info[KUV_INFO_WORDS];
  KuvSpriteGetInfo(sprite, info);
  // The priority falls as the layer number rises: layer 5 gets 4994.
  EXPECT_EQ(info[KUV_INFO_PRIORITY], static_cast<uint32_t>(4999 - 5));
  ASSERT_EQ(List(5).size(), 1u);
  const AdvLayerText& first = List(5)[0];
  EXPECT_EQ(first.lKind, 1);
  // The arguments 10, 20 went into the position of the new sprite, so the text itself is recorded
  // at 0, 0 inside it.
  EXPECT_EQ(first.lX, 0);
  EXPECT_EQ(first.lY, 0);
  EXPECT_EQ(first.lFontSize, 10);
  EXPECT_EQ(first.dwColour1, 0xFFFF0000u);
  EXPECT_EQ(first.dwColour2, 0xFF000000u);
  EXPECT_EQ(first.text, "AB");
  EXPECT_EQ(KuvGetPixel(sprite, 1, 1), 0xFFFF0000u);
  EXPECT_TRUE(machine().log().has("sp_text  5, AB, 10, 20, 3"));

  // A second colour tells the new text's pixels from those of the first.
  KuvFontSetColor(0xFF00FF00, 0xFF000000);
  Cmd("sp_text", {5, Var(1, "C"), 1, 0, 0});
  EXPECT_EQ(ctx()->layers[5].lpImage->hSprite, sprite);
  ASSERT_EQ(List(5).size(), 2u);
  // Now that the layer has a sprite, the arguments are a place inside it and the layer does not
  // move. No further display request is queued either.
  EXPECT_EQ(List(5)[1].lX, 1);
  EXPECT_EQ(List(5)[1].text, "C");
  EXPECT_EQ(KuvGetPixel(sprite, 2, 2), 0xFF00FF00u);
  EXPECT_EQ(Queued(ADV_REQUEST_SP_TEXT), 1);
}

TEST_F(LayerText, DuringFastSkipTheTextIsRecordedWithoutDrawing) {
  Cmd("sp_set_ex", {Var(2, "BG"), 3, 0, 0, 0});
  const uint32_t sprite = ctx()->layers[3].lpImage->hSprite;
  // The skip flag is set for this one call, so the sprite is loaded normally before it and the
  // second sp_text draws again.
  ctx()->sceneSkip = 1;
  Cmd("sp_text", {3, Var(1, "AB"), 4, 4, 0});
  ctx()->sceneSkip = 0;
  EXPECT_EQ(last_return_, 1);
  ASSERT_EQ(List(3).size(), 1u);
  EXPECT_EQ(List(3)[0].lX, 4);
  EXPECT_EQ(KuvGetPixel(sprite, 5, 5), kBg);
  Cmd("sp_text", {3, Var(1, "AB"), 4, 4, 0});
  EXPECT_EQ(KuvGetPixel(sprite, 5, 5), 0xFFFF0000u);
  // Repeating a text adds a second record; equal entries are not merged.
  EXPECT_EQ(List(3).size(), 2u);
}

TEST_F(LayerText, AnImageNumberIsDrawnOntoAndNothingIsRecorded) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, 4);
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), 40, 20, 0);
  // The high bits of the number select the kind of image and the low bits its index, here 4. Text
  // lists belong to layers, so all of them stay empty.
  Cmd("sp_text", {0x01000004, Var(1, "A"), 0, 0, 0});
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(KuvGetPixel(image->hSprite, 1, 1), 0xFFFF0000u);
  for (int n = 0; n < ADV_LAYER_COUNT; ++n) ASSERT_TRUE(List(n).empty());
  // A record without a sprite, and a number that names no image.
  Cmd("sp_text", {0x01000005, Var(1, "A"), 0, 0, 0});
  EXPECT_EQ(last_return_, 0);
  Cmd("sp_text", {-1, Var(1, "A"), 0, 0, 0});
  EXPECT_EQ(last_return_, 0);
  EXPECT_EQ(machine().log().count("sp_text create error[A]"), 2);
  // The image was allocated by this test and not through a layer, so the test releases it.
  AdvImageReleaseNow(image);
}

TEST_F(LayerText, TextSizeIsHeightAboveWidth) {
  int32_t w = 0, h = 0;
  KuvFontGetSize("ABC", &w, &h);
  ASSERT_GT(w, 0);
  // The height is in the upper 16 bits: a width of 30 at height 10 would give 10 * 65536 + 30 =
  // 655390.
  EXPECT_EQ(Cmd("sp_text_get_size", {Var(1, "ABC")}), (h << 16) + w);
  EXPECT_EQ(h, 10);
}

TEST_F(LayerText, DrawTextRendersIntoThePictureAndKeepsItsRectangle) {
  Cmd("sp_set_ex", {Var(2, "BG"), 3, 0, 0, 0});
  const uint32_t sprite = ctx()->layers[3].lpImage->hSprite;
  // The rectangle is smaller than the 64 x 32 picture, so a command that reset it to the full size
  // would be noticed.
  const int32_t rect[4] = {2, 2, 30, 20};
  KuvSpriteSetRect(sprite, rect);
  AdvTextWindow& w = ctx()->textWindow;
  // draw_text takes its size and colours from the text window, not from the font settings sp_text
  // uses. Blue text instead of the red set in SetUp proves it.
  w.lFontSize = 10;
  w.dwColour = 0xFF0000FF;
  w.dwEdgeColour = 0xFF000000;
  Cmd("draw_text", {3, Var(1, "AB"), 20, 8, 99});
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(KuvGetPixel(sprite, 22, 10), 0xFF0000FFu);
  EXPECT_EQ(KuvGetPixel(sprite, 5, 5), kBg);
  int32_t now[4] = {};
  KuvSpriteGetRect(sprite, now);
  EXPECT_EQ(std::vector<int32_t>(now, now + 4), std::vector<int32_t>(rect, rect + 4));
  EXPECT_TRUE(List(3).empty());
  EXPECT_TRUE(machine().log().has("draw_text  3, AB, 20, 8, 99"));
  // An empty layer counts as success but gets no sprite, unlike with sp_text; a layer number out
  // of range returns 0.
  Cmd("draw_text", {4, Var(1, "AB"), 0, 0, 0});
  EXPECT_EQ(last_return_, 1);
  EXPECT_EQ(ctx()->layers[4].lpImage, nullptr);
  Cmd("draw_text", {128, Var(1, "AB"), 0, 0, 0});
  EXPECT_EQ(last_return_, 0);
}

}  // namespace
}  // namespace layertext_test
