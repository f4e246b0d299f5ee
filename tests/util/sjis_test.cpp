#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "util/number_text.h"
#include "util/sjis.h"

namespace {

struct TokenCase {
  const char* source;
  const char* separators;
  int limit;
  const char* token;
  int result;
};

TEST(SjisCut, EndsOnACharacterBoundary) {
  const struct {
    std::string text;
    size_t limit;
    size_t kept;
  } cases[] = {
      {"abcdef", 4, 4},
      {"abc", 9, 3},                   // nothing to cut
      {"a\x82\xa0\x82\xa2", 2, 1},    // the second byte of a character: the character goes
      {"a\x82\xa0\x82\xa2", 3, 3},
      {"a\x82\xa0\x82\xa2", 4, 3},
      {"\xb1\x82\xa0", 2, 1},          // half-width katakana are single bytes
      {"\xb1\xb2\xb3", 2, 2},
      {"\xe0\x40\xfc\x40", 3, 2},      // lead bytes up to 0xFC
      {"ab\x82", 2, 2},
      {"ab\x82", 3, 3},                 // a lead byte that ends the text stands alone
      {"\x82\xa0", 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdvSjisCutLength(c.text.data(), c.text.size(), c.limit), c.kept) << c.text << " " << c.limit;
    char dst[8];
    std::memset(dst, 'Z', sizeof dst);
    const size_t capacity = std::min(c.limit + 1, sizeof dst);
    EXPECT_EQ(AdvSjisCopyCut(dst, capacity, c.text.c_str()), std::min(c.kept, capacity - 1)) << c.text;
    EXPECT_EQ(dst[capacity - 1], 0) << c.text;
    EXPECT_EQ(AdvSjisCutText(c.text, c.limit), c.text.substr(0, c.kept)) << c.text;
  }
}

TEST(SjisToken, SplitsAtSeparatorsAndKeepsTwoByteCharactersWhole) {
  const TokenCase cases[] = {
      {"key=value", "=", 100, "key", 4},
      {"abc", "=", 100, "abc", 4},
      {"", "=", 100, "", 1},
      {"=x", "=", 100, "", 1},
      // 0x83 0x3D: the trail byte equals the separator and stays in the character.
      {"\x83=\x83=b=c", "=", 100, "\x83=\x83=b", 6},
      // Half-width katakana take two bytes by the wide rule.
      {"\xB1=x", "=", 100, "\xB1=x", 4},
      {"a,b;c", ",;", 100, "a", 2},
      // The copy ends once more than `limit` bytes are copied.
      {"abcdefgh", "=", 3, "abcd", 5},
      // A text that ends in a lead byte keeps the lone byte and stops at the NUL.
      {"ab\x83", "=", 100, "ab\x83", 4},
  };
  for (const TokenCase& c : cases) {
    char dst[128];
    std::memset(dst, 'Z', sizeof dst);
    EXPECT_EQ(AdvSjisToken(dst, c.source, c.separators, c.limit), c.result) << c.source;
    EXPECT_STREQ(dst, c.token) << c.source;
  }
}

TEST(SjisToken, NeverReadsPastTheGivenLength) {
  // The text has no NUL within the length: the two-byte character at its end is not split
  // over the bound.
  const char text[4] = {'a', 'b', '\x83', '\x40'};
  char dst[16];
  EXPECT_EQ(AdvSjisToken(dst, text, "=", 100, 3), 4);
  EXPECT_STREQ(dst, "ab\x83");
  EXPECT_EQ(AdvSjisToken(dst, text, "=", 100, 2), 3);
  EXPECT_STREQ(dst, "ab");
}

struct FieldCase {
  const char* source;
  int n;
  char separator;
  size_t capacity;
  const char* field;  // null: the destination stays untouched
  int result;
};

TEST(SjisField, SelectsTheNthFieldWithEmptyFieldsAndBounds) {
  const FieldCase cases[] = {
      {"a,,b", 0, ',', 32, "a", 2},
      {"a,,b", 1, ',', 32, "", 1},
      {"a,,b", 2, ',', 32, "b", 2},
      {"a,,b", 3, ',', 32, nullptr, 0},
      {"a,", 1, ',', 32, "", 1},
      {"", 0, ',', 32, "", 1},
      {"", 1, ',', 32, nullptr, 0},
      // 0x81 0x2C (a trail byte equal to the comma) is no separator.
      {"\x81,x,y", 1, ',', 32, "y", 2},
      {"\x81,x,y", 0, ',', 32, "\x81,x", 4},
      {"abcdef,g", 0, ',', 4, "abc", 4},
      // A two-byte character that would not fit is left out whole.
      {"ab\x82\xA0", 0, ',', 4, "ab", 3},
      {"x\x83", 1, ',', 32, nullptr, 0},
      {"COMPANY/BRAND", 1, '/', 32, "BRAND", 6},
  };
  for (const FieldCase& c : cases) {
    char dst[32];
    std::strcpy(dst, "untouched");
    EXPECT_EQ(AdvSjisField(dst, c.capacity, c.source, c.n, c.separator), c.result)
        << c.source << " " << c.n;
    EXPECT_STREQ(dst, c.field ? c.field : "untouched") << c.source << " " << c.n;
  }
}

TEST(StrStripChars, RemovesTheSetBytesWithoutDoubleByteRule) {
  char buffer[260] = {};
  std::strcpy(buffer, " ar\tc1 \r\n|ar c2");
  const char set[] = "\r\n \t";
  EXPECT_EQ(AdvStrStripChars(buffer, set, static_cast<int>(std::strlen(buffer)), 4), 9);
  EXPECT_STREQ(buffer, "arc1|arc2");

  std::strcpy(buffer, "a b");
  EXPECT_EQ(AdvStrStripChars(buffer, "", 3, 0), 3);
  EXPECT_STREQ(buffer, "a b");

  // Only the first `scan` bytes are looked at.
  std::strcpy(buffer, "a b c");
  EXPECT_EQ(AdvStrStripChars(buffer, " ", 2, 1), 1);
  EXPECT_STREQ(buffer, "a");
}

TEST(LineLength, CountsTheTerminator) {
  const struct {
    const char* text;
    size_t length;
  } cases[] = {{"ab\r\ncd", 4}, {"ab\rcd", 3}, {"ab\ncd", 3}, {"ab", 2}, {"", 0}, {"\n", 1}};
  for (const auto& c : cases) EXPECT_EQ(AdvLineLength(c.text), c.length) << c.text;
}

TEST(SjisLead, StrictRule) {
  const struct {
    int byte;
    int lead;
  } cases[] = {{0x80, 0}, {0x81, 1}, {0x9F, 1}, {0xA0, 0}, {0xB1, 0}, {0xDF, 0},
               {0xE0, 1}, {0xFC, 1}, {0xFD, 0}, {0x5C, 0}, {0x00, 0}};
  for (const auto& c : cases) EXPECT_EQ(AdvIsSjisLead(static_cast<uint8_t>(c.byte)), c.lead) << c.byte;
}

TEST(StrUpperAscii, LeavesTrailBytesAlone) {
  char text[] = "ab\x82" "a" "cd\xB1" "z";
  EXPECT_EQ(AdvStrUpperAscii(text), 1);
  EXPECT_STREQ(text, "AB\x82" "a" "CD\xB1" "z");
  char tail[] = "x\x82";
  AdvStrUpperAscii(tail);
  EXPECT_STREQ(tail, "X\x82");
}

TEST(ParseHex, AcceptsDigitsLettersAndX) {
  const struct {
    const char* text;
    uint32_t value;
    int count;
  } cases[] = {
      {"ff0000", 0xFF0000, 6}, {"0x10", 16, 4},         {"zz", 0, 0},
      {"FFaa00", 0xFFAA00, 6}, {"80FF0000", 0x80FF0000, 8}, {"12g4", 0x12, 2},
      {"", 0, 0},              {"1x2", 2, 3},
      // Beyond 8 digits only the last 8 count.
      {"123456789", 0x23456789, 9},
  };
  for (const auto& c : cases) {
    int count = -1;
    EXPECT_EQ(AdvParseHex(c.text, &count), c.value) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  EXPECT_EQ(AdvParseHex("ab", nullptr), 0xABu);
}

TEST(ParseDec, SignDigitsAndWrap) {
  const struct {
    const char* text;
    int32_t value;
    int count;
  } cases[] = {
      {"-12ab", -12, 2}, {"+", 0, 0},     {"", 0, 0},         {"+7", 7, 1},
      {"0042", 42, 4},   {"x1", 0, 0},    {"-", 0, 0},        {"2147483647", 2147483647, 10},
      {"-2147483648", INT32_MIN, 10},
      // 2^32 + 5 wraps to 5.
      {"4294967301", 5, 10},
  };
  for (const auto& c : cases) {
    int count = -1;
    EXPECT_EQ(AdvParseDec(c.text, &count), c.value) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
}

}  // namespace
