/*
 * Checks the ini scanner on texts held in memory, without files or a script machine. The section
 * search yields the offset just behind a header line, and the value search copies the raw rest of
 * the key's line, with its quotes and line end. Trimming and unquoting are separate steps that
 * clean such a raw value in place, in that order. Texts are passed with their length, which bounds
 * the scan in place of a closing NUL.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "util/ini_reader.h"

namespace {

// The value found (with its terminator), or "<none>".
std::string find(const std::string& text, const char* section, const char* key) {
  // The marker survives when the scanner finds no value, since dst is then left untouched; this
  // tells a missing value from a copied one.
  char dst[4096];
  std::strcpy(dst, "<none>");
  AdvIniFindValueInText(dst, sizeof dst, section, key, text.data(), text.size());
  return dst;
}

TEST(IniFindSection, PrefixMatchAndCommentsAnywhere) {
  const std::string text = "x=1\n;[ab]\n[abc]\nk=2\n[ab]tail\nk=3\n";
  // The header must match up to its bracket, so [abc] is passed over for "ab", as is the commented
  // ;[ab]. Text after the bracket, as in [ab]tail, does no harm.
  EXPECT_EQ(AdvIniFindSection("ab", text.data(), text.size()), text.find("k=3"));
  EXPECT_EQ(AdvIniFindSection("abc", text.data(), text.size()), text.find("k=2"));
  EXPECT_GE(AdvIniFindSection("zz", text.data(), text.size()), text.size());
  EXPECT_GE(AdvIniFindSection("a", "", 0), 0u);
}

struct ValueCase {
  const char* name;
  std::string text;
  const char* section;
  const char* key;
  std::string value;
};

// Three results are easy to break: an empty value counts as not found and does not run into the
// next line; the search ends at the next header, so a second [s] is not reached; a key line
// without = takes the value behind the next = that follows, here x's 1.
TEST(IniFindValue, TheSystemsOwnRules) {
  const ValueCase cases[] = {
      {"lf", "[s]\nk=v\n", "s", "k", "v\n"},
      {"crlf", "[s]\r\nk=v\r\nj=w\r\n", "s", "j", "w\r\n"},
      {"lone cr", "[s]\rk=v\rj=w\r", "s", "j", "w\r"},
      {"no terminator", "[s]\nk=v", "s", "k", "v"},
      {"blanks after =", "[s]\nk=  \t v x \n", "s", "k", "v x \n"},
      {"empty value lf", "[s]\nk=\nj=1\n", "s", "k", "<none>"},
      {"empty value crlf", "[s]\r\nk=  \r\nj=1\r\n", "s", "k", "<none>"},
      {"empty value lone cr", "[s]\rk=\rj=1\r", "s", "k", "<none>"},
      {"empty at end", "[s]\nk=", "s", "k", "<none>"},
      {"doubled section: first wins", "[s]\na=1\n[s]\nb=2\n", "s", "b", "<none>"},
      {"doubled section: first value", "[s]\na=1\n[s]\na=2\n", "s", "a", "1\n"},
      {"prefix header", "[ab]x\nk=7\n", "ab", "k", "7\n"},
      {"substring key", "[s]\nwidth_size=3\nsize=4\n", "s", "size", "3\n"},
      {"leading blanks in key", "[s]\n  k=5\n", "s", "k", "5\n"},
      {"case matters", "[s]\nK=1\n", "s", "k", "<none>"},
      {"section case matters", "[S]\nk=1\n", "s", "k", "<none>"},
      {"next section ends", "[s]\na=1\n[t]\nk=2\n", "s", "k", "<none>"},
      {"comment line", "[s]\n;k=1\nk=2\n", "s", "k", "2\n"},
      {"line without = runs on", "[s]\nkey\nx=1\n", "s", "key", "1\n"},
      {"quotes kept by the scanner", "[s]\nk=\"a b\"\n", "s", "k", "\"a b\"\n"},
      {"missing section", "[t]\nk=1\n", "s", "k", "<none>"},
      {"missing key", "[s]\na=1\n", "s", "k", "<none>"},
      {"two-byte key", "[s]\n\x83\x4C=\x82\xA0\n", "s", "\x83\x4C", "\x82\xA0\n"},
  };
  for (const ValueCase& c : cases) EXPECT_EQ(find(c.text, c.section, c.key), c.value) << c.name;
}

TEST(IniFindValue, CutsToCapacityAndStaysInsideTheText) {
  const std::string text = "[s]\nk=" + std::string(100, 'v');
  char dst[10];
  ASSERT_EQ(AdvIniFindValueInText(dst, sizeof dst, "s", "k", text.data(), text.size()), 1);
  // Ten bytes hold nine characters and the NUL; a cut value still counts as found.
  EXPECT_EQ(std::string(dst), std::string(9, 'v'));
  // A text without closing NUL: only `length` bytes are looked at.
  const char raw[] = {'[', 's', ']', '\n', 'k', '=', '1', '2', 'X'};
  char v[16];
  // The length of 8 leaves out the ninth byte, X, so reading past it would give "12X".
  ASSERT_EQ(AdvIniFindValueInText(v, sizeof v, "s", "k", raw, 8), 1);
  EXPECT_STREQ(v, "12");
}

TEST(IniTrimAndUnquote, AsTheStringReaderUsesThem) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"\"a b\"\r\n", "a b"}, {"\"\"", ""}, {"\"", "\""}, {"x \t\n", "x"},
               {"\"a\" b", "\"a\" b"}, {"a\"", "a\""}};
  for (const auto& c : cases) {
    char buffer[64];
    std::strcpy(buffer, c.in);
    // Trimming comes first because the closing quote must be the last character to be recognized.
    // Quotes go only as a pair around the whole text: a lone quote, or one with text behind the
    // closing quote, stays.
    AdvIniTrimTrailing(buffer);
    AdvIniUnquote(buffer);
    EXPECT_STREQ(buffer, c.out) << c.in;
  }
}

}  // namespace
