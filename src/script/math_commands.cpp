// Group 0x14: random numbers and calculator functions on fixed-point values (v means v / 10000).
#include <cmath>
#include <cstdint>

#include "core/context.h"
#include "platform/log.h"
#include "platform/time.h"
#include "script/command.h"
#include "script/math_commands.h"

int32_t AdvFixedResult(double value) {
  // Anything not finite or outside 32 bits after the truncation becomes the one "no number".
  if (!std::isfinite(value)) return INT32_MIN;
  const double scaled = std::trunc(value * 10000.0);
  if (!std::isfinite(scaled) || scaled < -2147483648.0 || scaled > 2147483647.0) return INT32_MIN;
  return static_cast<int32_t>(scaled);
}

int32_t AdvRandomRange(int32_t a, int32_t b, int32_t r) {
  // b - a + 1 in 32-bit arithmetic (it wraps as the script machine's integers do).
  const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a) + 1u);
  // An empty span (a = INT32_MIN, b = INT32_MAX) has no remainder: the result is a.
  if (span == 0) return a;
  // In 64 bits so that INT32_MIN % -1 cannot overflow; the remainder has the sign of r.
  const int64_t remainder = static_cast<int64_t>(r) % static_cast<int64_t>(span);
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(remainder));
}

namespace {

double Fixed(int32_t v) { return v / 10000.0; }

int CmdRandom(AdvContext* c) {
  AdvArgs args(c);
  const int32_t a = args.Int();
  const int32_t b = args.Int();
  const int32_t r = static_cast<int32_t>(KuvRandomEx());
  const int32_t result = AdvRandomRange(a, b, r);
  AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] random %d, %d", result, a, b);
  return 1;
}

int CmdAbs(AdvContext* c) {
  AdvArgs args(c);
  const int32_t a = args.Int();
  const int32_t result = a == INT32_MIN ? INT32_MIN : (a < 0 ? -a : a);
  AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] abs %d", result, a);
  return 1;
}

// One fixed-point argument, one function.
int Unary(AdvContext* c, double (*function)(double), const char* trace) {
  AdvArgs args(c);
  const int32_t x = args.Int();
  const int32_t result = AdvFixedResult(function(Fixed(x)));
  AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, result, x);
  return 1;
}

// Two fixed-point arguments.
int Binary(AdvContext* c, double (*function)(double, double), const char* trace) {
  AdvArgs args(c);
  const int32_t a = args.Int();
  const int32_t b = args.Int();
  const int32_t result = AdvFixedResult(function(Fixed(a), Fixed(b)));
  AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, result, a, b);
  return 1;
}

double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double Atan(double x) { return std::atan(x); }
double Log(double x) { return std::log(x); }
double Log10(double x) { return std::log10(x); }
double Sqrt(double x) { return std::sqrt(x); }
double Pow(double a, double b) { return std::pow(a, b); }
double Mul(double a, double b) { return a * b; }
double Div(double a, double b) { return a / b; }

int CmdSin(AdvContext* c) { return Unary(c, Sin, "[%d] sin %d"); }
int CmdCos(AdvContext* c) { return Unary(c, Cos, "[%d] cos %d"); }
int CmdTan(AdvContext* c) { return Unary(c, Tan, "[%d] tan %d"); }
int CmdAtan(AdvContext* c) { return Unary(c, Atan, "[%d] atan %d"); }
int CmdLog(AdvContext* c) { return Unary(c, Log, "[%d] log %d"); }
int CmdLog10(AdvContext* c) { return Unary(c, Log10, "[%d] log10 %d"); }
int CmdSqrt(AdvContext* c) { return Unary(c, Sqrt, "[%d] sqrt %d"); }
int CmdPow(AdvContext* c) { return Binary(c, Pow, "[%d] pow %d ^ %d"); }
int CmdMul(AdvContext* c) { return Binary(c, Mul, "[%d] mul %d * %d"); }
int CmdDiv(AdvContext* c) { return Binary(c, Div, "[%d] div %d / %d"); }

const AdvCommandEntry kCommands[] = {
    {0x140000, "random", CmdRandom}, {0x140001, "abs", CmdAbs},     {0x140002, "sin", CmdSin},
    {0x140003, "cos", CmdCos},       {0x140004, "tan", CmdTan},     {0x140005, "atan", CmdAtan},
    {0x140006, "log", CmdLog},       {0x140007, "log10", CmdLog10}, {0x140008, "pow", CmdPow},
    {0x140009, "sqrt", CmdSqrt},     {0x14000A, "mul", CmdMul},     {0x14000B, "div", CmdDiv},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
