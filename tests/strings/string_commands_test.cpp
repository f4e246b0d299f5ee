// Group 0x12, string variables: each case is a small assembled script run on the engine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "advasm/program.h"
#include "core/context.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advasm::strvar;
using advtest::ScriptMachine;

// Each test assembles a short script, runs it on a fresh engine and then reads registers, string
// variables and the log. A script refers to string variable N as 0x10000000 | N, with N from 0 to
// 15, and commands that need a variable refuse a plain number. Start texts are set either by a
// strcpy in the script or by writing into the context before Run. Texts are Shift-JIS bytes, so
// many cases turn on whether a two-byte character stays whole.
constexpr int32_t kRef = 0x10000000;

// Sets string variable N to TEXT with strcpy from a Text.dat entry.
void Put(Program& p, int n, const char* text) {
  // A count of -1 copies the whole text.
  p.call("strcpy", 0, {strvar(n), p.text_cp932(text), imm(-1)});
}

// The interpreter logs this text when a command handler reports failure. It tells a refused call
// from one that ran and merely answered -1.
bool InternalError(ScriptMachine& m) { return m.log().has("内部エラー"); }

TEST(StringCommands, StringRotatesThroughSixteenVariables) {
  Program p;
  // Each call hands out the variable at the counter, empties it and moves the counter on. The 17th
  // call comes round to variable 0 again, and the counter ends at 17 mod 16 = 1.
  for (int i = 0; i < 17; ++i) p.call("string", i + 1, {imm(0)});
  p.call("get_active_string_add_no", 20);
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[0], "old");
  m.Run();
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.reg(i + 1), kRef | i) << i;
  EXPECT_EQ(m.reg(17), kRef | 0);
  EXPECT_STREQ(m.ctx()->stringVariables[0], "");
  EXPECT_EQ(m.reg(20), 1);
}

// The counter moves by n modulo 16 and never goes negative: 14 + 5 = 19 gives 3, and 2 - 18 = -16
// gives 0. INT32_MIN is a multiple of 16 and also gives 0. With n = 0 the result is 0 instead of a
// reference, and nothing moves.
TEST(StringCommands, StringShiftMovesTheCounter) {
  const struct {
    int start;
    int32_t n;
    int32_t result;
    int counter;
  } cases[] = {
      {0, -1, kRef | 15, 15}, {0, 3, kRef | 3, 3}, {14, 5, kRef | 3, 3},
      {5, 0, 0, 5},           {2, -18, kRef | 0, 0}, {0, INT32_MIN, kRef | 0, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("string_shift", 1, {imm(c.n)});
    p.end();
    ScriptMachine m(p);
    m.ctx()->stringCounter = c.start;
    // The target variable is filled first, to show that a shift empties the variable it arrives
    // at.
    std::strcpy(m.ctx()->stringVariables[c.counter], "x");
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.n;
    EXPECT_EQ(m.ctx()->stringCounter, c.counter) << c.n;
    if (c.n != 0) {
      EXPECT_STREQ(m.ctx()->stringVariables[c.counter], "");
    }
  }
}

TEST(StringCommands, CopyAppendAndCount) {
  Program p;
  p.call("strcpy", 0, {strvar(0), p.text("abc"), imm(-1)});
  p.call("strcpy", 0, {strvar(1), p.text("abcdef"), imm(2)});
  p.call("strcat", 0, {strvar(1), strvar(0)});
  // Source and destination are the same variable. The length has to be fixed before copying, or
  // the text would grow under the copy: "ababc" becomes "ababcababc", 10 bytes.
  p.call("strcat", 0, {strvar(1), strvar(1)});
  p.call("strlen", 1, {strvar(1)});
  p.call("strlen", 2, {p.text("hello")});
  p.call("strcpy", 0, {strvar(2), p.text("xyz"), imm(99)});
  // 3 is a plain number and no reference, so the call is logged and variable 3 stays empty.
  p.call("strcpy", 0, {imm(3), p.text("nope"), imm(-1)});
  p.end();
  ScriptMachine m(p);
  std::strcpy(m.ctx()->stringVariables[0], "a much longer old text");
  m.Run();
  // Exactly the copied bytes remain.
  EXPECT_STREQ(m.ctx()->stringVariables[0], "abc");
  // The old text had a "c" at this byte, behind the new end. Finding 0 here shows that the rest
  // was cleared and not merely cut off by the NUL at byte 3.
  EXPECT_EQ(m.ctx()->stringVariables[0][4], 0);
  EXPECT_STREQ(m.ctx()->stringVariables[1], "ababcababc");
  EXPECT_EQ(m.reg(1), 10);
  EXPECT_EQ(m.reg(2), 5);
  EXPECT_STREQ(m.ctx()->stringVariables[2], "xyz");
  EXPECT_TRUE(m.log().has("strcpy : string型以外の型を指定しました。"));
  EXPECT_STREQ(m.ctx()->stringVariables[3], "");
}

TEST(StringCommands, AVariableHoldsAtMost2046Bytes) {
  Program p;
  const std::string half(1500, 'h');
  Put(p, 0, half.c_str());
  // 1500 + 1500 bytes exceed the limit, so the append stops at 2046. The variable is then full,
  // and cat_str_char answers 0 and adds nothing.
  p.call("strcat", 0, {strvar(0), strvar(0)});
  p.call("strlen", 1, {strvar(0)});
  p.call("cat_str_char", 2, {strvar(0), imm('z')});
  p.call("strlen", 3, {strvar(0)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 2046);
  EXPECT_EQ(m.reg(2), 0);
  EXPECT_EQ(m.reg(3), 2046);
  EXPECT_EQ(m.ctx()->stringVariables[0][2046], 0);
}

// Every cut of a text leaves its last character whole: the count of strcpy, the cut of strcut,
// the end of substr, the 2046 bytes of a variable, the 31 bytes of a file name, a text operand
// of at most 2048 bytes.
TEST(StringCommands, EveryCutEndsOnACharacterBoundary) {
  const std::string a = "\x82\xa0", i = "\x82\xa2";  // two two-byte characters
  const std::string x2045(2045, 'x'), x2046(2046, 'x'), a30(30, 'a');
  const struct {
    const char* what;
    // The lambdas capture nothing and so convert to plain function pointers; the text reaches them
    // as a parameter.
    void (*build)(Program&, const std::string&);
    std::string source;
    std::string v1;    // string variable 1 afterwards
    // What a row's command returns, if it returns something. For strlenf it is 30: of the 31 bytes
    // allowed, the last would hold only half of a character.
    int32_t result;    // V[1]
  } cases[] = {
      {"strcpy with a count", [](Program& p, const std::string& s) {
         p.call("strcpy", 0, {strvar(1), p.text_cp932(s.c_str()), imm(3)});
       }, a + i, a, 0},
      {"strcut", [](Program& p, const std::string& s) {
         Put(p, 1, s.c_str());
         p.call("strcut", 1, {strvar(1), imm(1)});
       }, "b" + a + i, "b", 3},
      {"substr", [](Program& p, const std::string& s) {
         p.call("substr", 0, {strvar(1), p.text_cp932(s.c_str()), imm(0), imm(2)});
       }, "b" + a + i, "b", 0},
      {"strcat at the variable's end", [](Program& p, const std::string& s) {
         Put(p, 1, s.c_str());
         // At 2045 bytes there is room for one more, but the character needs two, so it is left
         // out entirely.
         p.call("strcat", 0, {strvar(1), p.text_cp932("\x82\xa0")});
         p.call("strlen", 1, {strvar(1)});
       }, x2045, x2045, 2045},
      {"a file name of more than 31 bytes", [](Program& p, const std::string& s) {
         Put(p, 1, s.c_str());
         p.call("strlenf", 1, {strvar(1)});
       }, a30 + a + i, a30 + a + i, 30},
      {"a text operand of at most 2048 bytes", [](Program& p, const std::string& s) {
         // Position 2046 would be the lead byte of the final character. It reads as 0, because the
         // character does not fit whole and is dropped.
         p.call("get_str_char", 1, {p.text_cp932(s.c_str()), imm(2046)});
       }, x2046 + a, "", 0},
  };
  for (const auto& c : cases) {
    Program p;
    // Some rows call nothing that writes V[1], so it gets a known value first.
    p.mov(advasm::reg(1), imm(0));
    c.build(p, c.source);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(std::string(m.ctx()->stringVariables[1]), c.v1) << c.what;
    EXPECT_EQ(m.reg(1), c.result) << c.what;
  }
}

TEST(StringCommands, VariableNumbersOutOfRangeChangeNothing) {
  Program p;
  p.call("strcpy", 0, {strvar(16), p.text("lost"), imm(-1)});
  // This number and the plain 5 below are not accepted as string references, so both give -1 and
  // one log line each. strvar(40) has the right type but no such variable, and gives 0 instead.
  p.call("cat_str_char", 1, {imm(0x1FFFFFFF), imm('a')});
  p.call("cat_str_char", 2, {imm(5), imm('a')});
  p.call("cat_str_char", 3, {strvar(40), imm('a')});
  p.call("str_indexof", 4, {strvar(16), p.text("a"), imm(0), imm(-1)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_TRUE(m.log().has("AdvGetVarString(16): Out of Range"));
  EXPECT_EQ(m.reg(1), -1);
  EXPECT_EQ(m.reg(2), -1);
  EXPECT_EQ(m.log().count("cat_str_char : string型以外の型を指定しました。"), 2);
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_TRUE(m.log().has("AdvGetVarString(40): Out of Range"));
  EXPECT_EQ(m.reg(4), -1);
  EXPECT_TRUE(m.log().has("error str_indexof(), stringno=16 overflow"));
  for (int i = 0; i < 16; ++i) EXPECT_STREQ(m.ctx()->stringVariables[i], "") << i;
}

TEST(StringCommands, Wsprint) {
  // The values: 0 numbers 7, 255, 255, 65, 0...; 1 the text of variable 1 first; 2 the number 7,
  // then that text; 3 a File.dat name first.
  const struct {
    const char* format;
    int values;
    const char* expected;  // null: 2046 bytes of anything
  } cases[] = {
      {"%03d-%s", 2, "007-name"},
      {"[%d|%x|%X|%c]", 0, "[7|ff|FF|A]"},
      {"%%%'%n", 0, "%\"\r\n"},
      {"%5d|%-4d|", 0, "    7|255 |"},
      {"%08x", 0, "00000007"},
      {"%#x %.3d", 0, "0x7 255"},
      {"%D", 0, "7"},
      {"%hd", 0, "7"},
      {"%lu!", 0, "7!"},
      {"%3c|", 0, "  \a|"},
      {"", 0, ""},
      {"abc%", 0, "abc%"},  // a lone "%" at the end: no conversion, copied as text
      {"abc%5", 0, "abc%5"},
      {"%s at %5s then %d", 1, "name at %5s then %d"},  // a text conversion is never formatted
      {"%T.", 1, "name."},
      {"%f.", 3, "DATA.BIN."},
      {"%d %d %d %d %d %d %d %d %d.", 0, "7 255 255 65 0 0 0 0 ."},
      {"%99999d", 0, nullptr},  // the width is cut to the variable
  };
  for (const auto& c : cases) {
    Program p;
    Put(p, 1, "name");
    // Indexed by the row's values column. Entry 2 is the number 7 again, because in that row the
    // text comes second.
    const advasm::Operand first[] = {imm(7), strvar(1), imm(7), p.file("data.bin")};
    const advasm::Operand second = c.values == 2 ? strvar(1) : c.values == 0 ? imm(255) : imm(7);
    // The format is followed by exactly eight values. The row with nine "%d" prints eight numbers
    // and nothing for the ninth.
    p.call("wsprint", 0, {strvar(0), p.text(c.format), first[c.values], second, imm(255), imm(65), imm(0), imm(0), imm(0), imm(0)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    // In the row "%s at %5s then %d" the rest of the format comes out as typed once the text is
    // in, although a number is still waiting.
    if (c.expected) {
      EXPECT_STREQ(m.ctx()->stringVariables[0], c.expected) << c.format;
    } else {
      // The requested width of 99999 has to end at the variable's 2046 bytes and not run over it.
      EXPECT_EQ(std::strlen(m.ctx()->stringVariables[0]), 2046u) << c.format;
    }
    // All ten arguments were popped, no more.
    EXPECT_EQ(m.ctx()->stackDepth, 0) << c.format;
    EXPECT_FALSE(m.log().has("not stack")) << c.format;
  }
}

// A refused call must still take its ten arguments off the stack, or the commands after it would
// pop the wrong values.
TEST(StringCommands, WsprintWithoutAStringVariableChangesNothing) {
  Program p;
  p.call("wsprint", 0, {imm(0), p.text("%d"), imm(1), imm(2), imm(3), imm(4), imm(5), imm(6), imm(7), imm(8)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_TRUE(m.log().has("wsprint : string型以外の型を指定しました。"));
  EXPECT_FALSE(m.log().has("not stack"));
}

// The result counts the characters of the text before the cut, a two-byte character as one: wide
// gives 4 although it has 8 bytes, and "a\r\nb" gives 3 because CR and LF count together. A cut
// that is negative or past the end leaves the text as it was.
TEST(StringCommands, Strcut) {
  const std::string wide = "\x82\xa0\x82\xa2\x82\xa4\x82\xa6";  // four two-byte characters
  const struct {
    std::string text;
    int32_t n;
    int32_t count;
    std::string kept;
  } cases[] = {
      {wide, 2, 4, "\x82\xa0\x82\xa2"},
      {"abcdef", 2, 6, "abcde"},
      {"abc", 2, 3, "abc"},      // the cut lies past the end
      {"", 0, 0, ""},
      {"abcdef", 0, 6, "a"},
      {"abcdef", 10, 6, "abcdef"},
      {"abcdef", -1, 6, "abcdef"},
      {"a\r\nb", 1, 3, "a\r\n"},  // a CR takes the byte after it with it
      {"ab\x82", 5, 3, "ab\x82"},  // a lead byte at the end counts alone
  };
  for (const auto& c : cases) {
    Program p;
    p.call("strcut", 1, {strvar(0), imm(c.n)});
    p.end();
    ScriptMachine m(p);
    std::strcpy(m.ctx()->stringVariables[0], c.text.c_str());
    m.Run();
    EXPECT_EQ(m.reg(1), c.count) << c.text << " " << c.n;
    EXPECT_EQ(std::string(m.ctx()->stringVariables[0]), c.kept) << c.text << " " << c.n;
  }
}

// Everything from "<" to the next ">" is removed. An unclosed "<" takes the rest of the text with
// it, while a ">" without an opening stays.
TEST(StringCommands, StrslimRemovesMarkup) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {"one<br>two", "onetwo"}, {"<a><b>c", "c"}, {"open<rest", "open"}, {"a>b", "a>b"}, {"", ""},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("strslim", 1, {strvar(3)});
    // A plain number names no string variable, so the result is 0 and variable 3 is not touched a
    // second time.
    p.call("strslim", 2, {imm(3)});
    p.end();
    ScriptMachine m(p);
    std::strcpy(m.ctx()->stringVariables[3], c.before);
    m.Run();
    EXPECT_EQ(m.reg(1), 1);
    EXPECT_EQ(m.reg(2), 0);
    EXPECT_STREQ(m.ctx()->stringVariables[3], c.after) << c.before;
  }
}

// A length of -1 searches to the end; otherwise the match must lie inside the given range, as
// "cab" does at 2 within the first 5 bytes. Start 7 in a 6-byte text leaves a length of -1, so it
// is reported as a length error. 2 + 5 = 7 goes past the end, and INT32_MAX + 1 must be caught
// without wrapping.
TEST(StringCommands, StrIndexof) {
  const struct {
    int32_t start;
    int32_t length;
    const char* needle;
    int32_t result;
    int returned;
    const char* log;
  } cases[] = {
      {2, -1, "abc", 3, 1, nullptr},
      {0, -1, "abc", 0, 1, nullptr},
      {0, 5, "cab", 2, 1, nullptr},
      {4, -1, "abc", -1, 1, nullptr},
      {0, 0, "abc", -1, 1, nullptr},
      {6, -1, "", 6, 1, nullptr},
      {-1, -1, "a", -1, 0, "error str_indexof(), index < 0"},
      {7, -1, "a", -1, 0, "error str_indexof(), length < 0"},
      {0, -2, "a", -1, 0, "error str_indexof(), length < 0"},
      {2, 5, "a", -1, 0, "error str_indexof(), index over"},
      {INT32_MAX, 1, "a", -1, 0, "error str_indexof(), index over"},
  };
  for (const auto& c : cases) {
    // Each row runs twice, with the text in a variable and as a text operand, because both forms
    // must give the same answer.
    for (bool variable : {true, false}) {
      Program p;
      Put(p, 5, "abcabc");
      if (variable) p.call("str_indexof", 1, {strvar(5), p.text(c.needle), imm(c.start), imm(c.length)});
      else p.call("str_indexof", 1, {p.text("abcabc"), p.text(c.needle), imm(c.start), imm(c.length)});
      p.end();
      ScriptMachine m(p);
      m.Run();
      EXPECT_EQ(m.reg(1), c.result) << c.start << " " << c.length << " " << c.needle;
      // The register holds -1 both when nothing was found and when the arguments were bad; only
      // the log tells the two apart.
      EXPECT_EQ(InternalError(m), c.returned == 0) << c.start << " " << c.length;
      if (c.log) {
        EXPECT_TRUE(m.log().has(c.log)) << c.log;
      }
    }
  }
}

TEST(StringCommands, CharactersAndComparisons) {
  Program p;
  Put(p, 0, "Ab\xff");
  p.call("get_char", 1, {strvar(0), imm(0), imm(99)});
  p.call("get_char", 2, {strvar(0), imm(2), imm(0)});
  p.call("get_char", 3, {strvar(0), imm(3), imm(0)});  // the length: the NUL
  // Preset to 77 so that an untouched register can be told from one that was set to 0 or -1.
  p.mov(advasm::reg(4), imm(77));
  p.call("get_char", 4, {strvar(0), imm(4), imm(0)});  // beyond: unchanged
  p.mov(advasm::reg(5), imm(77));
  p.call("get_char", 5, {strvar(0), imm(-1), imm(0)});
  p.call("get_str_char", 6, {p.text("xyz"), imm(1)});
  // 2047 is past the end of "xyz" but still an accepted position and reads as 0. 2048 is the first
  // one refused.
  p.call("get_str_char", 7, {p.text("xyz"), imm(2047)});
  p.call("get_str_char", 8, {p.text("xyz"), imm(2048)});
  p.call("strcmpi", 9, {p.text("HeLLo"), p.text("hello")});
  // strcmpi gives 0 for equal texts whatever their case, and 1 here, where the first text is the
  // longer one.
  p.call("strcmpi", 10, {p.text("hello"), p.text("hell")});
  p.call("is_string", 11, {strvar(2)});
  p.call("is_string", 12, {imm(2)});
  p.call("str_contains", 13, {p.file("bg_Sky01.png"), p.file("sky")});
  p.call("str_contains", 14, {p.file("bg_Sky01.png"), p.file("sea")});
  p.call("strlenf", 15, {p.file("abc.txt")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), 'A');
  EXPECT_EQ(m.reg(2), -1);  // 0xff as a signed byte
  EXPECT_EQ(m.reg(3), 0);
  EXPECT_EQ(m.reg(4), 77);
  EXPECT_EQ(m.reg(5), 77);
  EXPECT_TRUE(m.log().has("get_char : 文字の位置指定がオーバーしています。[4/3]"));
  EXPECT_TRUE(m.log().has("get_char : 文字の位置指定がオーバーしています。[-1/3]"));
  EXPECT_EQ(m.reg(6), 'y');
  EXPECT_EQ(m.reg(7), 0);
  EXPECT_EQ(m.reg(8), -1);
  EXPECT_TRUE(m.log().has("get_str_char : string position error"));
  EXPECT_EQ(m.reg(9), 0);
  EXPECT_EQ(m.reg(10), 1);
  EXPECT_EQ(m.reg(11), 1);
  EXPECT_EQ(m.reg(12), 0);
  EXPECT_EQ(m.reg(13), 1);
  EXPECT_EQ(m.reg(14), 0);
  EXPECT_EQ(m.reg(15), 7);
}

// Besides the -1 in the register, a bad position makes the handler report failure, and that brings
// up the interpreter's own error message.
TEST(StringCommands, GetStrCharOutOfRangeReturnsZeroToTheInterpreter) {
  Program p;
  p.call("get_str_char", 1, {p.text("xyz"), imm(-5)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(m.reg(1), -1);
  EXPECT_TRUE(m.log().has("get_str_char : string position error"));
  EXPECT_TRUE(InternalError(m));
}

TEST(StringCommands, FileNameForms) {
  Program p;
  Put(p, 0, "base");
  p.call("strcatf", 0, {strvar(0), p.file("ext.png")});
  Put(p, 1, "x");
  p.call("strcpyf", 0, {strvar(1), p.file("abcdef"), imm(3)});
  Put(p, 2, "hello world");
  // File name operands arrive in upper case, so "WORLD" is searched for in a lower-case text and
  // not found.
  p.call("strreplace", 0, {strvar(2), p.file("WORLD"), p.file("ABC")});
  Put(p, 3, "hello world");
  p.call("strreplace", 0, {strvar(3), p.file("none"), p.file("ABC")});
  Put(p, 4, "aB");
  // The replacement is longer than the match and runs past the old end, so the text grows to
  // "aXYZ".
  p.call("strreplace", 0, {strvar(4), p.file("B"), p.file("XYZ")});
  Put(p, 5, "tail");
  // Variable 6 was never set and is empty. "XY" therefore overwrites the first two letters of
  // "tail" and gives "XYil".
  p.call("strreplace", 0, {strvar(5), strvar(6), p.file("XY")});  // an empty search matches at 0
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_STREQ(m.ctx()->stringVariables[0], "baseEXT.PNG");
  EXPECT_STREQ(m.ctx()->stringVariables[1], "ABC");
  EXPECT_STREQ(m.ctx()->stringVariables[2], "hello world");  // the search is upper-cased
  EXPECT_STREQ(m.ctx()->stringVariables[3], "hello world");
  EXPECT_STREQ(m.ctx()->stringVariables[4], "aXYZ");
  EXPECT_STREQ(m.ctx()->stringVariables[5], "XYil");
}

// The replacement covers only as many bytes as it has, and nothing closes up: "WORLD" starts at 6,
// "ABC" covers "WOR", and "LD!" remains.
TEST(StringCommands, StrreplaceOverwritesInPlace) {
  Program p;
  Put(p, 2, "HELLO WORLD!");
  p.call("strreplace", 0, {strvar(2), p.file("world"), p.file("abc")});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_STREQ(m.ctx()->stringVariables[2], "HELLO ABCLD!");
}

// With a length of 0 the result is the character code at the position. Otherwise that many
// characters are read as a decimal number, so "012" gives 12 and "012A" gives 0. A range that
// leaves the name, or a negative length, gives 0 as well, which cannot be told from a real zero.
TEST(StringCommands, Strgetcf) {
  const struct {
    const char* name;
    int32_t position;
    int32_t length;
    int32_t result;
  } cases[] = {
      {"EV012A", 2, 3, 12}, {"EV012A", 2, 4, 0}, {"EV012A", 0, 0, 'E'}, {"EV012A", 6, 0, 0},
      {"EV012A", 7, 0, 0},  {"EV012A", -1, 1, 0}, {"EV012A", 4, 3, 0}, {"EV012A", 1, -1, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.call("strgetcf", 1, {p.file(c.name), imm(c.position), imm(c.length)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(1), c.result) << c.position << " " << c.length;
  }
}

TEST(StringCommands, Substr) {
  const struct {
    int32_t start;
    int32_t length;
    const char* expected;
  } cases[] = {
      {1, 3, "bcd"}, {2, -1, "cdef"}, {4, 10, "ef"}, {6, 1, ""}, {7, 1, ""}, {-1, 2, ""}, {0, -2, ""},
  };
  for (const auto& c : cases) {
    Program p;
    // The destination starts with a text, because a start or length out of range must empty it and
    // not leave the old content. A length of -1 means the rest, and one that is too long is cut at
    // the end.
    Put(p, 1, "old text");
    p.call("substr", 0, {strvar(1), p.text("abcdef"), imm(c.start), imm(c.length)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_STREQ(m.ctx()->stringVariables[1], c.expected) << c.start << " " << c.length;
  }
}

TEST(StringCommands, DownloadTextEmptiesTheDestination) {
  Program p;
  Put(p, 1, "something");
  // Nothing is fetched: the destination is emptied and the result is -1, so a script sees a failed
  // download and no stale text.
  p.call("download_text", 1, {p.text("http://example.invalid/"), strvar(1)});
  // The destination is a plain number here, which gives the same -1 but also logs a type error.
  p.call("download_text", 2, {p.text("x"), imm(1)});
  p.end();
  ScriptMachine m(p);
  m.Run();
  EXPECT_STREQ(m.ctx()->stringVariables[1], "");
  EXPECT_EQ(m.reg(1), -1);
  EXPECT_EQ(m.reg(2), -1);
  EXPECT_TRUE(m.log().has("download_text dest not str type error"));
}

}  // namespace
