// Group 0x14: fixed-point calculator functions and random numbers, run from assembled scripts.
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

#include "script/math_commands.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::Program;
using advtest::ScriptMachine;

// Runs one command with its arguments; the result is in V[0].
std::unique_ptr<ScriptMachine> RunMath(const char* command, std::initializer_list<advasm::Operand> args) {
  // Each call runs a one-command script on a machine of its own, so stack, registers and log hold
  // nothing from an earlier case. The whole machine is handed back, not just the result, because
  // some tests also read its log.
  Program p;
  p.call(command, 0, args);
  p.end();
  auto m = std::make_unique<ScriptMachine>(p);
  m->Run();
  return m;
}

// Operands and results are integers scaled by 10000: 15000 times 20000 is 1.5 times 2.0, so the
// result 3.0 is stored as 30000. Digits past the fourth decimal are cut, not rounded: atan(1.0) is
// 0.78539..., which gives 7853. A result that is undefined, infinite or too large comes back as
// INT32_MIN.
TEST(MathCommands, FixedPointResults) {
  const struct {
    const char* command;
    int64_t a;
    int64_t b;  // unused by the one-argument commands
    int32_t expected;
  } cases[] = {
      {"sin", 15708, 0, 9999},     // 0.99999... truncated toward zero
      {"sin", -15708, 0, -9999},   // toward zero for negative results too
      {"sin", 0, 0, 0},
      {"cos", 0, 0, 10000},
      {"cos", 31416, 0, -9999},
      {"tan", 0, 0, 0},
      {"atan", 10000, 0, 7853},
      {"sqrt", 20000, 0, 14142},
      {"sqrt", 0, 0, 0},
      {"sqrt", -10000, 0, INT32_MIN},  // square root of a negative value
      {"log", 10000, 0, 0},
      {"log", 0, 0, INT32_MIN},        // logarithm of 0
      {"log", -10000, 0, INT32_MIN},
      {"log10", 1000000, 0, 20000},    // log10(100)
      {"log10", 0, 0, INT32_MIN},
      {"mul", 15000, 20000, 30000},
      {"mul", -15000, 20000, -30000},
      {"mul", 2000000000, 20000, INT32_MIN},  // 400000.0 does not fit once scaled
      {"div", 10000, 30000, 3333},
      {"div", -10000, 30000, -3333},
      {"div", 10000, 0, INT32_MIN},    // division by 0
      {"div", 0, 0, INT32_MIN},        // 0 / 0
      {"pow", 20000, 5000, 14142},     // 2 ^ 0.5
      {"pow", 20000, 20000, 40000},
      {"pow", 0, -10000, INT32_MIN},   // 0 ^ -1
      {"pow", -10000, 5000, INT32_MIN},  // (-1) ^ 0.5
  };
  for (const auto& c : cases) {
    const std::string name = c.command;
    // A one-argument command gets a alone; passing b as well would push a value that the command
    // either takes in place of a or leaves on the stack.
    const bool binary = name == "mul" || name == "div" || name == "pow";
    const int32_t got =
        binary ? RunMath(c.command, {imm(c.a), imm(c.b)})->reg(0) : RunMath(c.command, {imm(c.a)})->reg(0);
    EXPECT_EQ(got, c.expected) << c.command << " " << c.a << " " << c.b;
  }
}

// Calls the conversion directly with doubles. The value is multiplied by 10000 and truncated, so
// the largest that fits is 214748.3647. INT32_MIN is both the proper result for -214748.3648 and
// the marker for a failed conversion, so the result alone does not tell the two apart.
TEST(MathCommands, FixedResultLimits) {
  const struct {
    double value;
    int32_t expected;
  } cases[] = {
      {0.99999, 9999},
      {-0.99999, -9999},
      {214748.3647, 2147483647},
      {-214748.3648, INT32_MIN},
      {214748.3648, INT32_MIN},   // one past the largest value
      {-214748.3649, INT32_MIN},
      {1.0 / 0.0, INT32_MIN},
      {-1.0 / 0.0, INT32_MIN},
      {0.0 / 0.0, INT32_MIN},
  };
  for (const auto& c : cases) EXPECT_EQ(AdvFixedResult(c.value), c.expected) << c.value;
}

// INT32_MIN has no positive counterpart in 32 bits, so it is returned unchanged; -INT32_MAX is the
// lowest value that can be negated.
TEST(MathCommands, Abs) {
  const struct {
    int64_t a;
    int32_t expected;
  } cases[] = {{-5, 5}, {5, 5}, {0, 0}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}, {-INT32_MAX, INT32_MAX}};
  for (const auto& c : cases) EXPECT_EQ(RunMath("abs", {imm(c.a)})->reg(0), c.expected) << c.a;
}

// The expected values follow a + r % (b - a + 1), with the span wrapping at 32 bits. For 1..6 the
// span is 6, so r = 5 gives 6 and r = 6 starts again at 1. For a = 6, b = 1 the span is -4 and 7 %
// -4 is 3, so the result is 9, outside both bounds.
TEST(MathCommands, RandomRangeArithmetic) {
  const struct {
    int32_t a, b, r, expected;
  } cases[] = {
      {1, 6, 0, 1},
      {1, 6, 5, 6},
      {1, 6, 6, 1},
      {1, 6, 2147483647, 1 + 2147483647 % 6},
      {5, 5, 12345, 5},
      {-3, 3, 10, -3 + 10 % 7},
      {1, 6, -1, 0},                    // the remainder keeps the sign of r
      {6, 1, 7, 6 + 7 % -4},            // b < a: a negative span, as the formula gives
      {INT32_MIN, INT32_MAX, 77, INT32_MIN},  // the span wraps to 0: the result is a
      {0, INT32_MAX, 123, 123},         // the span wraps to -2147483648
      {INT32_MIN, -1, 5, INT32_MIN + 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(AdvRandomRange(c.a, c.b, c.r), c.expected) << c.a << " " << c.b << " " << c.r;
  }
}

TEST(MathCommands, RandomStaysInItsRange) {
  const struct {
    int64_t a, b;
  } ranges[] = {{1, 6}, {5, 5}, {-10, 10}, {0, 1}};
  for (const auto& range : ranges) {
    Program p;
    // The 40 draws go to V[0] to V[39] of a single run; both bounds belong to the range.
    for (int i = 0; i < 40; ++i) p.call("random", i, {imm(range.a), imm(range.b)});
    p.end();
    ScriptMachine m(p);
    m.Run();
    for (int i = 0; i < 40; ++i) {
      EXPECT_GE(m.reg(i), range.a) << i;
      EXPECT_LE(m.reg(i), range.b) << i;
    }
  }
}

// A remainder by 0 is undefined in C++, so when the span wraps to 0 the command has to give a
// without dividing.
TEST(MathCommands, RandomWithAWrappingSpanDoesNotStop) {
  auto m = RunMath("random", {imm(INT32_MIN), imm(INT32_MAX)});
  EXPECT_EQ(m->reg(0), INT32_MIN);
  EXPECT_TRUE(m->log().has("[-2147483648] random -2147483648, 2147483647"));
}

TEST(MathCommands, Traces) {
  const struct {
    const char* command;
    // The arrays behind these lists live as long as the cases array, because brace initialization
    // of the member extends their lifetime.
    std::initializer_list<advasm::Operand> args;
    const char* line;
  } cases[] = {
      {"abs", {imm(-5)}, "[5] abs -5"},
      {"sin", {imm(15708)}, "[9999] sin 15708"},
      {"cos", {imm(0)}, "[10000] cos 0"},
      {"tan", {imm(0)}, "[0] tan 0"},
      {"atan", {imm(10000)}, "[7853] atan 10000"},
      {"log", {imm(10000)}, "[0] log 10000"},
      {"log10", {imm(100000)}, "[10000] log10 100000"},
      {"sqrt", {imm(20000)}, "[14142] sqrt 20000"},
      {"pow", {imm(20000), imm(5000)}, "[14142] pow 20000 ^ 5000"},
      {"mul", {imm(15000), imm(20000)}, "[30000] mul 15000 * 20000"},
      {"div", {imm(10000), imm(0)}, "[-2147483648] div 10000 / 0"},
      {"random", {imm(5), imm(5)}, "[5] random 5, 5"},
  };
  for (const auto& c : cases) {
    auto m = RunMath(c.command, c.args);
    EXPECT_TRUE(m->log().has(c.line)) << c.line;
  }
}

// Without arguments every pop logs "not stack" and reads 0; the command still gives its result.
TEST(MathCommands, EmptyStackGoesOn) {
  // Zeros stand in for the missing operands: cos(0) is 1.0, hence 10000, 0 / 0 gives INT32_MIN,
  // and random 0, 0 has a span of 1 and so can give only 0.
  const struct {
    const char* command;
    int not_stack_lines;
    int32_t expected;
  } cases[] = {
      {"cos", 1, 10000},
      {"sqrt", 1, 0},
      {"div", 2, INT32_MIN},
      {"random", 2, 0},
  };
  for (const auto& c : cases) {
    Program p;
    p.call(c.command, 0);
    p.end();
    ScriptMachine m(p);
    m.Run();
    EXPECT_EQ(m.reg(0), c.expected) << c.command;
    EXPECT_EQ(m.log().count("not stack"), c.not_stack_lines) << c.command;
    // A pop from the empty stack must leave the depth at 0 and not take it below.
    EXPECT_EQ(m.ctx()->stackDepth, 0) << c.command;
  }
}

}  // namespace
