// The markup renderer with the box font: exact glyph rectangles, pens and pixels.
#include <climits>

#include "markup/markup_fixture.h"

namespace {

using RectList = std::vector<AdvGlyphRect>;

// Draws short marked-up strings and compares the recorded rectangles, the pens, the sprite's
// pixels and the returned reveal length with values worked out by hand. The box font makes this
// exact: a full-width cell is as wide as the font size and a single byte half of that. Draw
// continues from the current pens, so tests that draw repeatedly zero x_ and y_ in between.
TEST_F(MarkupTest, PlainTextAdvancesByMeasuredWidths) {
  EXPECT_EQ(Draw("abc", 100, 100, 24), 36 + 64);
  EXPECT_EQ(Rects(), (RectList{{0, 0, 12, 24}, {12, 0, 24, 24}, {24, 0, 36, 24}}));
  EXPECT_EQ(x_, 36);
  EXPECT_EQ(y_, 0);
}

TEST_F(MarkupTest, WrapsAtTheBoxWidthWithTheLineStartException) {
  struct Case {
    const char8_t* text;
    RectList rects;
    int32_t x, y;
  } cases[] = {
      {u8"ああああ", {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {0, 10, 10, 20}}, 10, 10},
      // "、" may not begin a line: it stays on the line within one font size past the box.
      {u8"あああ、", {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {30, 0, 40, 10}}, 40, 0},
      {u8"あああい", {{0, 0, 10, 10}, {10, 0, 20, 10}, {20, 0, 30, 10}, {0, 10, 10, 20}}, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.text));
    x_ = y_ = 0;
    // Three cells of 10 fill the box of 30. A fourth would start at 30, so it moves to (0, 10)
    // unless it may not begin a line.
    Draw(Sjis(c.text), 30, 100, 10);
    EXPECT_EQ(Rects(), c.rects);
    EXPECT_EQ(x_, c.x);
    EXPECT_EQ(y_, c.y);
  }
}

TEST_F(MarkupTest, StepModeWrapsByTheRealAdvance) {
  // Each glyph is now 12 wide while the pen still advances by 10.
  KuvFontSetEffect(1);  // reaches 2 pixels past each cell
  const std::string text = Sjis(u8"ああああ");
  Draw(text, 36, 100, 10);
  ASSERT_EQ(Rects().size(), 4u);
  EXPECT_EQ(Rects()[3].top, 0);  // the plain test looks only at the pen
  // In step mode the fourth glyph would end at 30 + 12 = 42, past 36, so it wraps. Without it the
  // pen at 30 is still inside the box and the glyph stays.
  AdvTextLayoutGet().stepMode = 1;
  env_.layout.stepMode = 1;
  x_ = y_ = 0;
  Draw(text, 36, 100, 10);
  EXPECT_EQ(Rects(), (RectList{{0, 0, 12, 12}, {10, 0, 22, 12}, {20, 0, 32, 12}, {0, 10, 12, 22}}));
}

TEST_F(MarkupTest, SizeTagsMoveSmallerTextDownAndGrowTheLine) {
  // The line break moves down by 20, the tallest size on the line, although the last glyph before
  // it has size 10.
  Draw(Sjis(u8"<s20>あ</s>あ<br>あ"), 100, 100, 10);
  EXPECT_EQ(Rects(), (RectList{{0, 0, 20, 20}, {20, 0, 30, 10}, {0, 20, 10, 30}}));
  EXPECT_EQ(lineUnit_, 20);
  x_ = y_ = 0;
  // The reset tag takes the line unit back to 10, so the next line starts at 10 and not at 20.
  Draw(Sjis(u8"<s20>あ</s><reset><br>あ"), 100, 100, 10);
  EXPECT_EQ(Rects().back(), (AdvGlyphRect{0, 10, 10, 20}));
  x_ = y_ = 0;
  // Text smaller than the base size is moved down by the difference, 10 - 6 = 4 rows, to stand on
  // the same bottom edge.
  Draw(Sjis(u8"<s6>あ</s>あ"), 100, 100, 10);
  EXPECT_EQ(Rects(), (RectList{{0, 4, 6, 10}, {6, 0, 16, 10}}));
  EXPECT_EQ(KuvFontGetFontSize(), 10);
}

TEST_F(MarkupTest, RubyIsCentredAboveItsBase) {
  // Ruby size 4 with the ruby flag: a ruby line of 5 rows above the text.
  Draw(Sjis(u8"<rかな>漢字</r>"), 100, 100, 10, 4);
  // The rectangles include the ruby line: 5 rows plus 10 for the base text.
  EXPECT_EQ(Rects(), (RectList{{0, 0, 10, 15}, {10, 0, 20, 15}}));
  // The ruby is 8 wide over a base of 20: it starts at 6 and is 4 rows high.
  EXPECT_EQ(Pixel(sprite_, 5, 0), 0u);
  EXPECT_EQ(Pixel(sprite_, 6, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(sprite_, 13, 3), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(sprite_, 14, 0), 0u);
  // Row 4 is the spare row of the ruby line, between the ruby and the base.
  EXPECT_EQ(Pixel(sprite_, 6, 4), 0u);
  EXPECT_EQ(Pixel(sprite_, 0, 5), 0xFFFFFFFFu);
  EXPECT_EQ(Pixel(sprite_, 19, 14), 0xFFFFFFFFu);
  // Drawing ruby changes the font for a moment; both type and size must be back for the text that
  // follows.
  EXPECT_EQ(KuvFontGetType(), 0);
  EXPECT_EQ(KuvFontGetFontSize(), 10);
}

TEST_F(MarkupTest, MeasuringSkipsTheRubyText) {
  int32_t x = 0, y = 0;
  // No sprite and no mask means measuring. The pen ends at two base cells of 10, and the ruby adds
  // nothing.
  AdvTextRenderMarkupEx(env_, 0, Sjis(u8"<rかな>漢字</r>").c_str(), &x, &y, 100, 100, 10, 4, colours_, nullptr);
  EXPECT_EQ(x, 20);
}

TEST_F(MarkupTest, ColourTagsUseTheCallersEdgeAndComeBack) {
  // The effect adds an edge around the body, so the edge colour can be read at (0, 0) and the body
  // at (1, 1).
  KuvFontSetEffect(1);
  colours_ = {0x00FFFFFF, 0x000000FF};
  struct Case {
    const char8_t* text;
    uint32_t body, edge;  // of the first glyph
    uint32_t second;      // body of the second glyph
  } cases[] = {
      {u8"<c#FF0000>あ</c>あ", 0xFFFF0000, 0xFF0000FF, 0xFFFFFFFF},
      {u8"<c#00FF00#123456>あ</c>あ", 0xFF00FF00, 0xFF123456, 0xFFFFFFFF},
      // The edge colour is read only inside the tag, not from the text after it.
      {u8"<c#FF0000>あ#00FF00", 0xFFFF0000, 0xFF0000FF, 0xFFFF0000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(reinterpret_cast<const char*>(c.text));
    x_ = y_ = 0;
    Draw(Sjis(c.text), 200, 100, 10);
    EXPECT_EQ(Pixel(sprite_, 1, 1), c.body);
    EXPECT_EQ(Pixel(sprite_, 0, 0), c.edge);
    const AdvGlyphRect second = Rects().at(1);
    EXPECT_EQ(Pixel(sprite_, second.left + 1, 1), c.second);
    uint32_t text = 0, edge = 0;
    KuvFontGetColor(&text, &edge);
    // The caller's colours are back in the font even when the text never closes its colour tag, as
    // in the last case.
    EXPECT_EQ(text, colours_.text);
    EXPECT_EQ(edge, colours_.edge);
  }
}

TEST_F(MarkupTest, CenterPlacesTheRestInTheMiddleOfTheBox) {
  Draw(Sjis(u8"<center>ああ"), 100, 50, 10);
  // Two cells are 20 wide, so they start at (100 - 20) / 2 = 40; vertically it is (50 - 10) / 2 =
  // 20.
  EXPECT_EQ(Rects(), (RectList{{40, 20, 50, 30}, {50, 20, 60, 30}}));
  // The line unit grows to the full box height, so a line after the centred one would fall below
  // the box.
  EXPECT_EQ(lineUnit_, 50);
}

TEST_F(MarkupTest, UnknownTagsAreSkippedAndEscapesAreText) {
  Draw("a<foo>b\\<c", 100, 100, 10);
  // The unknown tag takes no room, and the backslash gives way to the "<" it protects: four glyphs
  // of width 5.
  EXPECT_EQ(Rects(), (RectList{{0, 0, 5, 10}, {5, 0, 10, 10}, {10, 0, 15, 10}, {15, 0, 20, 10}}));
}

TEST_F(MarkupTest, TextEndingInALeadByteDrawsNothingForIt) {
  Draw(Sjis(u8"あ") + "\x82", 100, 100, 10);
  // The lone lead byte still takes a half-width cell in the list and moves the pen, but leaves no
  // pixels.
  EXPECT_EQ(Rects(), (RectList{{0, 0, 10, 10}, {10, 0, 15, 10}}));
  EXPECT_EQ(Pixel(sprite_, 11, 1), 0u);
}

TEST_F(MarkupTest, StopsAtTheLastLineThatFits) {
  // Two cells fit on a line and two lines in the box. The fifth character wraps to y 20, where no
  // line of 10 fits, and drawing ends there.
  Draw(Sjis(u8"ああああああ"), 20, 20, 10);
  EXPECT_EQ(Rects().size(), 4u);
  EXPECT_EQ(x_, 0);  // the wrap that overflowed
  EXPECT_EQ(y_, 20);
}

TEST_F(MarkupTest, SetsTheFontSizeBeforeDrawingAndPutsTheBaseBack) {
  KuvFontSetFontSize(30);
  Draw(Sjis(u8"あ<s16>あ"), 100, 100, 10);
  EXPECT_EQ(Rects(), (RectList{{0, 0, 10, 10}, {10, 0, 26, 16}}));
  // The size goes back to the base size passed to the call, 10, not to the 30 that was set before
  // it.
  EXPECT_EQ(KuvFontGetFontSize(), 10);
}

TEST_F(MarkupTest, AbsurdSizesNeitherCrashNorDivideByZero) {
  for (int size : {0, -5, INT_MIN, 100000}) {
    SCOPED_TRACE(size);
    x_ = y_ = 0;
    // 64 is the fixed part of the reveal length, so a result below it would mean that a width went
    // negative or overflowed.
    EXPECT_GE(Draw(Sjis(u8"あ<s0>い<s99999>う"), 64, 64, size), 64);
  }
  env_.layout.charSpace = 1 << 16;
  env_.layout.lineInterval = -(1 << 16);
  for (int32_t pen : {INT_MAX, INT_MIN}) {
    // Pens, box and sizes at the integer limits, together with large spacings, push each sum
    // towards overflow. These calls have no expected values; they only have to return.
    int32_t x = pen, y = pen;
    const std::string text = Sjis(u8"<center>あ<rか>い</r>う");
    AdvTextRenderMarkupEx(env_, Sprite(16, 16), text.c_str(), &x, &y, INT_MAX, INT_MAX, INT_MAX, INT_MAX, colours_,
                          nullptr);
    AdvTextRenderMarkupEx(env_, 0, text.c_str(), &x, &y, INT_MIN, INT_MIN, INT_MIN, INT_MIN, colours_, nullptr);
  }
  EXPECT_GT(AdvTextWidth(Sjis(u8"ああ").c_str(), INT_MAX, INT_MAX), 0);
  EXPECT_GT(AdvTextMeasureLine(Sjis(u8"ああ").c_str(), INT_MAX, INT_MAX, INT_MAX).width, 0);
  char out[ADV_TEXT_BUFFER_SIZE];
  AdvTextWrapEllipsis(out, "abc", INT_MAX, INT_MAX, INT_MAX);
}

TEST_F(MarkupTest, MeasureModeMovesThePensOnly) {
  int32_t x = 5, y = 0;
  EXPECT_EQ(AdvTextRenderMarkupEx(env_, 0, "abc", &x, &y, 100, 100, 10, 0, colours_, nullptr), 0);
  // Three single bytes of 5 move the pen from 5 to 20.
  EXPECT_EQ(x, 20);
  EXPECT_TRUE(Rects().empty());
}

TEST_F(MarkupTest, FastSkipDrawsNothingAndKeepsThePens) {
  env_.fastSkip = true;
  x_ = 7;
  EXPECT_EQ(Draw("abc", 100, 100, 10), 0);
  EXPECT_EQ(x_, 7);
  // The pixel lies where the first glyph would have been drawn from pen 7.
  EXPECT_EQ(Pixel(sprite_, 8, 1), 0u);
}

TEST_F(MarkupTest, SetsTheSpriteRectangleToTheDrawnBox) {
  AdvTextLayoutGet().widthOffset = env_.layout.widthOffset = 3;
  AdvTextLayoutGet().heightOffset = env_.layout.heightOffset = 2;
  Draw(Sjis(u8"あ<br>あ"), 50, 40, 10);
  int32_t rect[4] = {};
  KuvSpriteGetRect(sprite_, rect);
  // Box width + width offset + one font size, the room for a hanging character.
  EXPECT_EQ(rect[2], 50 + 3 + 10);
  // The height follows the text, not the box: the last line's top 10, its size 10 and the offset
  // 2.
  EXPECT_EQ(rect[3], 10 + 10 + 2);
}

TEST_F(MarkupTest, LineSweepLengthAddsAStridePerLine) {
  env_.reveal = AdvTextRevealMode{0, 1, 0};
  const int32_t length = Draw(Sjis(u8"ああああ"), 30, 100, 10);
  // The stride is the mask's width, which Draw sets to the box width + 8.
  EXPECT_EQ(length, (30 + 8) + 10 + 64);  // one new line, then the last glyph's right end
}

TEST_F(MarkupTest, RecordsLinksOnOneAndTwoLines) {
  std::vector<AdvTipsEntry> entries(ADV_TIPS_ENTRIES);
  int32_t next = 0;
  uint8_t enter = 1, leave = 0;
  // The links point at these locals, so they must outlive the Draw call; next, enter and leave are
  // read back after it.
  env_.links = AdvMarkupLinks{entries.data(), &next, &enter, &leave, false, 0, 0};
  Draw(Sjis(u8"<d5>ああ</d>あ<d7>ああああ</d>"), 50, 100, 10);
  ASSERT_EQ(next, 2);
  EXPECT_EQ(enter, 1);
  EXPECT_EQ(leave, 1);
  const AdvTipsEntry& a = entries[0];
  EXPECT_EQ(a.lId, 5);
  EXPECT_EQ(a.bWrapped, 0);
  // The first link covers two cells from the left edge.
  EXPECT_EQ(std::vector<int32_t>({a.lX1, a.lY1, a.lEndX1, a.lBottom1}), std::vector<int32_t>({0, 0, 20, 10}));
  EXPECT_EQ(std::string(a.szText), Sjis(u8"ああ"));
  const AdvTipsEntry& b = entries[1];
  EXPECT_EQ(b.lId, 7);
  EXPECT_EQ(b.bWrapped, 1);
  // The second link starts at 30, after three cells. Two characters reach the box edge at 50, and
  // the other two continue at (0, 10) and end at 20.
  EXPECT_EQ(std::vector<int32_t>({b.lX1, b.lY1, b.lEndX1, b.lX2, b.lY2, b.lEndX2}),
            std::vector<int32_t>({30, 0, 50, 0, 10, 20}));
  EXPECT_EQ(std::string(b.szPart1), Sjis(u8"ああ"));
  EXPECT_EQ(std::string(b.szPart2), Sjis(u8"ああ"));
  // Besides its two parts, a wrapped link keeps the whole text without the break.
  EXPECT_EQ(std::string(b.szText), Sjis(u8"ああああ"));
}

}  // namespace
