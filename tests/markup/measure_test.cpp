// Text expansion, the measuring helpers, the line-start table and the wrapped save-slot text.
#include <cstring>

#include "markup/markup_fixture.h"

namespace {

// Checks text helpers through their return values and output buffers. Expansion is tested with
// hand-made memories, while the measuring and wrapping tests use the box font, where at size 10 a
// full-width cell is 10 wide and a single byte 5.
struct ExpandCase {
  std::string source;
  std::string expected;
};

TEST(TextExpand, ReplacesNameAndVariableMarks) {
  int32_t system[4] = {7, 0, 0, 0}, user[8] = {0, 0, 0, -12, 0, 0, 0, 0}, temp[8] = {0, 0, 0, 0, 0, 1234, 0, 0};
  const char name[32] = "Taro";
  // Each memory is passed with its element count, which is what makes &m[9999] detectable as out
  // of range.
  AdvExpandEnv env{name, 4, 32, system, 4, user, 8, temp, 8};
  const std::string fw_minus = "\x81\x7C";
  auto fw = [](const char* digits) {
    std::string s;
    // A full-width digit is the byte 0x82 followed by 0x4F plus the digit, so 7 becomes 82 56.
    for (const char* d = digits; *d; ++d) s += std::string{'\x82', static_cast<char>(0x4F + (*d - '0'))};
    return s;
  };
  const ExpandCase cases[] = {
      {"/n" + Sjis(u8"は"), "Taro" + Sjis(u8"は")},
      {"&m[3]", fw_minus + fw("12")},
      {"a&f[0]b", "a" + fw("7") + "b"},
      {"&t[5]", fw("1234")},
      {"&t[1]", fw("0")},
      {"&x[1]", "&x[1]"},         // an unknown kind
      {"&m[9999]", "&m[9999]"},   // outside the memory
      {"&m[-1]", "&m[-1]"},
      {"&m[3", "&m[3"},           // no "]"
      {"<c#FF0000>/n</c>", "<c#FF0000>Taro</c>"},
      {"<c/n>", "<c/n>"},         // a tag is copied unchanged
      {"%12", "%12"},
  };
  for (const ExpandCase& c : cases) {
    SCOPED_TRACE(c.source);
    char out[ADV_TEXT_BUFFER_SIZE];
    const size_t n = AdvTextExpandEx(env, out, sizeof out, c.source.c_str());
    EXPECT_EQ(std::string(out), c.expected);
    // The result counts bytes without the terminator: the full-width -12 is 6.
    EXPECT_EQ(n, c.expected.size());
  }
}

TEST(TextExpand, StopsAtTheCapacityWithoutSplittingACharacter) {
  int32_t user[4] = {-5, 0, 0, 0};
  AdvExpandEnv env{nullptr, 0, 0, nullptr, 0, user, 4, nullptr, 0};
  // Three bytes are usable beside the terminator. The minus takes two, and the digit 5 would need
  // two more, so it is dropped whole.
  char out[4];
  AdvTextExpandEx(env, out, sizeof out, "&m[0]");
  EXPECT_EQ(std::string(out), "\x81\x7C");
  std::string long_text(5000, 'a');
  char big[ADV_TEXT_BUFFER_SIZE];
  EXPECT_EQ(AdvTextExpandEx(env, big, sizeof big, long_text.c_str()), sizeof big - 1);
  EXPECT_EQ(AdvTextExpandEx(env, nullptr, 0, "a"), 0u);
}

TEST(TextExpand, PlayerNameIsBoundedByItsBuffer) {
  char name[4] = {'A', 'B', 'C', 'D'};  // no terminator
  // The stated length 40 exceeds the buffer size 4, so the smaller one must win; otherwise the
  // copy would read past the array.
  AdvExpandEnv env{name, 40, 4, nullptr, 0, nullptr, 0, nullptr, 0};
  char out[64];
  AdvTextExpandEx(env, out, sizeof out, "/n!");
  EXPECT_EQ(std::string(out), "ABCD!");
}

TEST(Kinsoku, KnowsTheLineStartCharacters) {
  for (const char8_t* c : {u8"、", u8"。", u8"ー", u8"っ", u8"ヶ", u8"」", u8"　"}) {
    const std::string s = Sjis(c);
    // Lead and trail byte form one 16-bit code. The casts to uint8_t keep a signed char from
    // spreading its sign bit over the lead byte.
    EXPECT_EQ(AdvKinsokuCheck((static_cast<uint8_t>(s[0]) << 8) | static_cast<uint8_t>(s[1])), 1) << s;
  }
  for (const char8_t* c : {u8"あ", u8"「", u8"漢"}) {
    const std::string s = Sjis(c);
    EXPECT_EQ(AdvKinsokuCheck((static_cast<uint8_t>(s[0]) << 8) | static_cast<uint8_t>(s[1])), 0) << s;
  }
  EXPECT_EQ(AdvKinsokuCheck(','), 0);
}

TEST_F(MarkupTest, MeasureLineCountsUnitsAndSizeTags) {
  struct Case {
    std::string text;
    int32_t width, w, h;
  } cases[] = {
      {Sjis(u8"ああ"), 100, 20, 10},
      {"ab", 100, 10, 10},
      {Sjis(u8"<s20>あ<br>あ"), 100, 40, 20},  // <br> does not end the measured line
      {Sjis(u8"あああ"), 15, 20, 10},           // stops at the first unit past the width
      {Sjis(u8"ああ、"), 20, 30, 10},           // a line-start character may hang
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const AdvTextExtent e = AdvTextMeasureLine(c.text.c_str(), 10, c.width, 0);
    EXPECT_EQ(e.width, c.w);
    EXPECT_EQ(e.height, c.h);
  }
}

TEST_F(MarkupTest, WidthFollowsTheFontType) {
  const std::string text = Sjis(u8"あa");
  // The extra 1 is added to each character: 10 + 1 for the full-width one and 5 + 1 for the single
  // byte.
  EXPECT_EQ(AdvTextWidth(text.c_str(), 10, 1), 11 + 6);
  KuvFontSetType(1);
  EXPECT_EQ(AdvTextWidth(text.c_str(), 10, 1), 11);
}

TEST_F(MarkupTest, RubyWithoutItsEndIsLoggedAndSkipped) {
  uint32_t pixels[64] = {};
  // The result 3 steps past "ab>", so the caller can go on with "cd".
  EXPECT_EQ(AdvTextDrawRuby(pixels, "ab>cd", 0, 0, 8, 8, 4), 3);
  for (uint32_t p : pixels) EXPECT_EQ(p, 0u);
}

TEST_F(MarkupTest, WrapEllipsisBreaksLinesAndEndsWithAnEllipsis) {
  char out[ADV_TEXT_BUFFER_SIZE];
  // Width 30 holds three cells and height 24 two lines. Of the seven characters the last line
  // keeps two, its third cell goes to the ellipsis, and the colour tag is dropped.
  AdvTextWrapEllipsis(out, Sjis(u8"あ<c#FF0000>ああああああ").c_str(), 30, 24, 10);
  EXPECT_EQ(std::string(out), Sjis(u8"あああ\nああ…"));
  AdvTextWrapEllipsis(out, "ab", 100, 100, 10);
  EXPECT_EQ(std::string(out), "ab");
  // Height 0 still gives one line. "ab" fills the width of 10, and both bytes make room for the
  // two-byte ellipsis.
  AdvTextWrapEllipsis(out, "abcdefgh", 10, 0, 10);  // single bytes: two of them give way
  EXPECT_EQ(std::string(out), "\x81\x63");
}

TEST(TextPerUnit, NeverDividesByZero) {
  EXPECT_EQ(AdvTextPerUnit(640, 24), 26);
  // A unit of zero or less counts as 1, so the whole 640 comes back.
  EXPECT_EQ(AdvTextPerUnit(640, 0), 640);
  EXPECT_EQ(AdvTextPerUnit(640, -24), 640);
}

}  // namespace
