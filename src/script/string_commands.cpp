// Group 0x12, string variables: the rotating temporary variable, copying, appending, cutting,
// formatting, searching, measuring and comparing texts.
//
// Every write into a variable is cut at 2046 bytes and ends with a NUL inside the 2047-byte
// buffer. A variable number above 15 reaches AdvGetVarString's range error and an empty scratch
// buffer, so nothing lasting changes. Sources are copied out before the destination is written,
// so a variable may be its own source.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/context.h"
#include "core/sjis_text.h"
#include "platform/log.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_tables.h"
#include "script/value_stack.h"
#include "script/variables.h"
#include "util/sjis.h"

namespace {

constexpr size_t kVariableText = ADV_STRING_VARIABLE_SIZE - 1;  // 2046 bytes and a NUL
constexpr size_t kTextLimit = 4096;
constexpr int kFormatValues = 8;

// A text operand of at most LIMIT bytes, its closing NUL included.
std::string FetchText(AdvContext* ctx, uint32_t value, size_t limit) {
  std::string buffer(4 + limit, '\0');
  AdvGetText(ctx, buffer.data(), value, buffer.size());
  return std::string(buffer.c_str() + 4);
}

std::string FetchName(AdvContext* ctx, uint32_t value) {
  char name[32];
  AdvGetFileName(ctx, name, value, false);
  return std::string(name, strnlen(name, sizeof name));
}

// The variable holds exactly the stored bytes afterwards (cut at a character boundary): the rest
// of its buffer is cleared.
void Store(char* variable, const std::string& text) {
  AdvSjisCopyCut(variable, ADV_STRING_VARIABLE_SIZE, text.data(), text.size());
}

bool IsReference(uint32_t value) { return (value & ADV_OPERAND_STRING_BIT) != 0; }

// The variable a destination operand names, or null (logged with MESSAGE) for a value that is no
// string-variable reference.
char* Destination(AdvContext* ctx, uint32_t value, const AdvSjisText& message) {
  if (!IsReference(value)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", message.c_str());
    return nullptr;
  }
  return AdvGetVarString(ctx, value & ~ADV_OPERAND_STRING_BIT);
}

#define ADV_TYPE_ERROR(name) \
  static const AdvSjisText kTypeError(u8"" name u8" : string型以外の型を指定しました。")

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The first COUNT bytes of SOURCE, never half a character (a negative count: all of them).
std::string Prefix(const std::string& source, int32_t count) {
  if (count < 0) return source;
  return source.substr(0, AdvSjisCutLength(source.data(), source.size(), static_cast<size_t>(count)));
}

// One numeric conversion of a format: "%" [flags -#0] [width] [.precision] [h|l] type, with type
// d, D, i, u, x, X or c, formatted with VALUE; D formats as d. The rest of TOKEN is copied as text,
// and so is a whole token whose conversion is not numeric, so that nothing but these conversions
// ever reaches the C formatter.
std::string FormatNumber(const std::string& token, int32_t value) {
  size_t i = 1;
  bool left = false, zero = false, alternate = false;
  for (; i < token.size() && std::strchr("-#0", token[i]); ++i) {
    if (token[i] == '-') left = true;
    else if (token[i] == '0') zero = true;
    else alternate = true;
  }
  // Widths and precisions beyond the variable's size are cut to it.
  auto number = [&]() {
    long n = -1;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i)
      n = std::min<long>((n < 0 ? 0 : n) * 10 + (token[i] - '0'), static_cast<long>(kVariableText));
    return static_cast<int>(n);
  };
  const int width = number();
  int precision = -1;
  if (i < token.size() && token[i] == '.') {
    ++i;
    precision = std::max(number(), 0);
  }
  bool half = false;
  if (i < token.size() && (token[i] == 'h' || token[i] == 'l')) half = token[i++] == 'h';
  if (i >= token.size() || !std::strchr("dDiuxXc", token[i])) return token;
  const char type = token[i++];
  const std::string rest = token.substr(i);
  if (type == 'c') {
    const std::string one(1, static_cast<char>(value & 0xFF));
    const size_t pad = width > 1 ? static_cast<size_t>(width - 1) : 0;
    return (left ? one + std::string(pad, ' ') : std::string(pad, ' ') + one) + rest;
  }
  std::string spec = "%";
  if (left) spec += '-';
  if (zero) spec += '0';
  if (alternate) spec += '#';
  if (width >= 0) spec += std::to_string(width);
  if (precision >= 0) spec += "." + std::to_string(precision);
  char out[2 * kVariableText + 64];
  int n;
  if (type == 'd' || type == 'D' || type == 'i') {
    spec += 'd';
    n = std::snprintf(out, sizeof out, spec.c_str(),
                      half ? static_cast<int>(static_cast<int16_t>(value)) : static_cast<int>(value));
  } else {
    spec += type;
    const unsigned v = half ? static_cast<uint16_t>(value) : static_cast<uint32_t>(value);
    n = std::snprintf(out, sizeof out, spec.c_str(), v);
  }
  if (n < 0) n = 0;
  return std::string(out, std::min(static_cast<size_t>(n), sizeof out - 1)) + rest;
}

// ---- commands ----------------------------------------------------------------------------

// str_contains a, b: 1 when a contains b, ASCII case ignored.
int CmdStrContains(AdvContext* ctx) {
  AdvArgs args(ctx);
  const std::string a = Lower(FetchName(ctx, static_cast<uint32_t>(args.Int())));
  const std::string b = Lower(FetchName(ctx, static_cast<uint32_t>(args.Int())));
  AdvSetResult(ctx, std::strstr(a.c_str(), b.c_str()) ? 1 : 0);
  return 1;
}

// strcatf destination, source (file name)
int CmdStrcatf(AdvContext* ctx) {
  ADV_TYPE_ERROR("strcatf");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string source = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  if (char* v = Destination(ctx, dst, kTypeError)) Store(v, std::string(v) + source);
  return 1;
}

// strgetcf source (file name), position, length
int CmdStrgetcf(AdvContext* ctx) {
  AdvArgs args(ctx);
  const std::string source = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  const int32_t position = args.Int();
  const int32_t length = args.Int();
  int32_t result = 0;
  const int64_t end = int64_t(position) + length;
  if (position >= 0 && length >= 0 && end <= static_cast<int64_t>(source.size())) {
    if (length == 0) {
      // The position may be the name's end: its NUL gives 0.
      result = static_cast<int8_t>(source.c_str()[position]);
    } else {
      int32_t number = 0;
      bool digits = true;
      for (int32_t k = position; k < end && digits; ++k) {
        const char c = source[static_cast<size_t>(k)];
        if (c < '0' || c > '9') digits = false;
        else number = number * 10 + (c - '0');
      }
      result = digits ? number : 0;
    }
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]strgetcf %s, %d, %d", result, source.c_str(), position, length);
  AdvSetResult(ctx, result);
  return 1;
}

// String variable COUNTER modulo 16 (negative counters count backwards), cleared.
uint32_t TakeVariable(AdvContext* ctx, int32_t counter) {
  const uint32_t n = static_cast<uint32_t>(((counter % 16) + 16) % 16);
  std::memset(ctx->stringVariables[n], 0, ADV_STRING_VARIABLE_SIZE);
  return n;
}

// string (one value, discarded)
int CmdString(AdvContext* ctx) {
  AdvArgs args(ctx);
  args.Int();
  const uint32_t n = TakeVariable(ctx, ctx->stringCounter);
  ctx->stringCounter = static_cast<int32_t>((n + 1) % 16);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "string %d", static_cast<int>(n));
  AdvSetResult(ctx, static_cast<int32_t>(ADV_OPERAND_STRING_BIT | n));
  return 1;
}

// strcpyf destination, source (file name), count
int CmdStrcpyf(AdvContext* ctx) {
  ADV_TYPE_ERROR("strcpyf");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string source = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  const int32_t count = args.Int();
  if (char* v = Destination(ctx, dst, kTypeError)) Store(v, Prefix(source, count));
  return 1;
}

// wsprint destination, format, then always 8 values
int CmdWsprint(AdvContext* ctx) {
  ADV_TYPE_ERROR("wsprint");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const uint32_t format_operand = static_cast<uint32_t>(args.Int());
  int32_t values[kFormatValues];
  for (int32_t& v : values) v = args.Int();
  const std::string format = FetchText(ctx, format_operand, kTextLimit);
  std::string out;
  int next = 0;
  size_t pos = 0;
  while (pos < format.size() && out.size() < kVariableText) {
    const size_t percent = format.find('%', pos);
    if (percent == std::string::npos) {
      out += format.substr(pos);
      break;
    }
    out += format.substr(pos, percent - pos);
    const char c = percent + 1 < format.size() ? format[percent + 1] : '\0';
    pos = percent + 2;
    switch (c) {
      case '%': out += '%'; continue;
      case '\'': out += '"'; continue;
      case 'n': out += "\r\n"; continue;
      case 's': case 'S': case 't': case 'T':
        // Beyond the eighth value a conversion inserts nothing.
        if (next < kFormatValues) out += FetchText(ctx, static_cast<uint32_t>(values[next++]), kTextLimit);
        continue;
      case 'f': case 'F':
        if (next < kFormatValues) out += FetchName(ctx, static_cast<uint32_t>(values[next++]));
        continue;
      default: break;
    }
    // A numeric conversion: from "%" up to and including the first of d, D, x, X, c (a
    // double-byte character is never tested), or the rest of the format.
    size_t end = percent + 1;
    while (end < format.size()) {
      const unsigned char b = static_cast<unsigned char>(format[end]);
      if (b >= 0x80) { end += end + 1 < format.size() ? 2 : 1; continue; }
      if (std::strchr("dDxXc", b)) { ++end; break; }
      ++end;
    }
    if (end > format.size()) end = format.size();
    const std::string token = format.substr(percent, end - percent);
    pos = end;
    if (next < kFormatValues) out += FormatNumber(token, values[next++]);
  }
  if (char* v = Destination(ctx, dst, kTypeError)) Store(v, out);
  return 1;
}

// strreplace destination, search (file name), replacement (file name)
int CmdStrreplace(AdvContext* ctx) {
  ADV_TYPE_ERROR("strreplace");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string search = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  const std::string replacement = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  char* v = Destination(ctx, dst, kTypeError);
  if (!v) return 1;
  const char* found = std::strstr(v, search.c_str());
  if (!found) return 1;
  // The replacement overwrites the bytes from the match on; the rest stays where it is. One
  // that reaches past the old end ends the text right after it.
  std::string text(v);
  const size_t at = static_cast<size_t>(found - v);
  if (at + replacement.size() >= text.size()) text = text.substr(0, at) + replacement;
  else text.replace(at, replacement.size(), replacement);
  Store(v, text);
  return 1;
}

// strlenf source (file name)
int CmdStrlenf(AdvContext* ctx) {
  AdvArgs args(ctx);
  const std::string source = FetchName(ctx, static_cast<uint32_t>(args.Int()));
  const int32_t length = static_cast<int32_t>(source.size());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]strlenf %s", length, source.c_str());
  AdvSetResult(ctx, length);
  return 1;
}

// strslim variable: removes every run from "<" up to and including the next ">".
int CmdStrslim(AdvContext* ctx) {
  ADV_TYPE_ERROR("strslim");
  AdvArgs args(ctx);
  char* v = Destination(ctx, static_cast<uint32_t>(args.Int()), kTypeError);
  if (!v) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const std::string before(v);
  std::string after;
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == '<') {
      const size_t close = before.find('>', i + 1);
      if (close == std::string::npos) break;
      i = close;
      continue;
    }
    after += before[i];
  }
  Store(v, after);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "strslim [%s][%s]", before.c_str(), after.c_str());
  AdvSetResult(ctx, 1);
  return 1;
}

// strcut variable, n: keeps the first n characters, counting two bytes a character.
int CmdStrcut(AdvContext* ctx) {
  ADV_TYPE_ERROR("strcut");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const int32_t n = args.Int();
  char* v = Destination(ctx, dst, kTypeError);
  if (!v) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const size_t length = std::strlen(v);
  int32_t count = 0;
  for (size_t pos = 0; pos < length;) {
    const unsigned char b = static_cast<unsigned char>(v[pos]);
    // A lead byte or CR takes its following byte with it, unless the text ends there.
    pos += (b >= 0x80 || b == '\r') && pos + 1 < length ? 2 : 1;
    ++count;
  }
  // A negative n cuts nothing.
  if (n >= 0 && count > n) {
    const size_t at = 2 * static_cast<size_t>(n);
    const size_t two_byte_cut = at < length && static_cast<unsigned char>(v[at]) >= 0x80 ? at : at + 1;
    const size_t cut = AdvSjisCutLength(v, length, two_byte_cut);
    if (cut < length) std::memset(v + cut, 0, ADV_STRING_VARIABLE_SIZE - cut);
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "strcut [%s][%d]", v, n);
  AdvSetResult(ctx, count);
  return 1;
}

// strcpy destination, source, count (-1: all of it)
int CmdStrcpy(AdvContext* ctx) {
  ADV_TYPE_ERROR("strcpy");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string source = FetchText(ctx, static_cast<uint32_t>(args.Int()), kTextLimit);
  const int32_t count = args.Int();
  if (char* v = Destination(ctx, dst, kTypeError)) Store(v, Prefix(source, count));
  return 1;
}

// strcat destination, source
int CmdStrcat(AdvContext* ctx) {
  ADV_TYPE_ERROR("strcat");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string source = FetchText(ctx, static_cast<uint32_t>(args.Int()), kTextLimit);
  if (char* v = Destination(ctx, dst, kTypeError)) Store(v, std::string(v) + source);
  return 1;
}

// is_string value
int CmdIsString(AdvContext* ctx) {
  AdvArgs args(ctx);
  AdvSetResult(ctx, IsReference(static_cast<uint32_t>(args.Int())) ? 1 : 0);
  return 1;
}

// get_char variable, position, a third value
int CmdGetChar(AdvContext* ctx) {
  ADV_TYPE_ERROR("get_char");
  static const AdvSjisText kOver(u8"get_char : 文字の位置指定がオーバーしています。[%d/%d]");
  AdvArgs args(ctx);
  const uint32_t variable = static_cast<uint32_t>(args.Int());
  const int32_t position = args.Int();
  args.Int();
  const char* v = Destination(ctx, variable, kTypeError);
  if (!v) return 1;
  const int32_t length = static_cast<int32_t>(std::strlen(v));
  if (position < 0 || position > length) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kOver.c_str(), position, length);
    return 1;
  }
  AdvSetResult(ctx, static_cast<int8_t>(v[position]));
  return 1;
}

// strlen text
int CmdStrlen(AdvContext* ctx) {
  AdvArgs args(ctx);
  const std::string text = FetchText(ctx, static_cast<uint32_t>(args.Int()), kTextLimit);
  const int32_t length = static_cast<int32_t>(text.size());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]strlen %s", length, text.c_str());
  AdvSetResult(ctx, length);
  return 1;
}

// strcmpi a, b: 0 when equal ignoring ASCII case, else 1
int CmdStrcmpi(AdvContext* ctx) {
  AdvArgs args(ctx);
  const std::string a = Lower(FetchText(ctx, static_cast<uint32_t>(args.Int()), kTextLimit));
  const std::string b = Lower(FetchText(ctx, static_cast<uint32_t>(args.Int()), kTextLimit));
  AdvSetResult(ctx, a == b ? 0 : 1);
  return 1;
}

// substr destination, source, start, length (-1: to the end)
int CmdSubstr(AdvContext* ctx) {
  ADV_TYPE_ERROR("substr");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const std::string source = FetchText(ctx, static_cast<uint32_t>(args.Int()), 2048);
  const int32_t start = args.Int();
  const int32_t length = args.Int();
  char* v = Destination(ctx, dst, kTypeError);
  if (!v) return 1;
  // A start outside the text or a length below -1 gives an empty text; a length past the end
  // stops at the end.
  std::string part;
  if (start >= 0 && static_cast<size_t>(start) <= source.size() && length >= -1) {
    // The end of the part lies on a character boundary of the source.
    const size_t from = static_cast<size_t>(start);
    const size_t to = length < 0 ? source.size()
                                 : AdvSjisCutLength(source.data(), source.size(), from + static_cast<size_t>(length));
    if (to > from) part = source.substr(from, to - from);
  }
  Store(v, part);
  return 1;
}

// get_str_char source, position
int CmdGetStrChar(AdvContext* ctx) {
  AdvArgs args(ctx);
  const uint32_t operand = static_cast<uint32_t>(args.Int());
  const int32_t position = args.Int();
  char buffer[4 + 2048];
  AdvGetText(ctx, buffer, operand, sizeof buffer);
  if (position < 0 || position > 2047) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "get_str_char : string position error");
    AdvSetResult(ctx, -1);
    return 0;
  }
  AdvSetResult(ctx, static_cast<int8_t>(buffer[4 + position]));
  return 1;
}

// string_shift n
int CmdStringShift(AdvContext* ctx) {
  AdvArgs args(ctx);
  const int32_t n = args.Int();
  if (n == 0) {
    AdvSetResult(ctx, 0);
    return 1;
  }
  const int32_t previous = ctx->stringCounter;
  const uint32_t reached = TakeVariable(ctx, static_cast<int32_t>((int64_t(previous) + n % 16) % 16));
  ctx->stringCounter = static_cast<int32_t>(reached);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "string %d : prevno=%d => actno=%d", n, previous, static_cast<int>(reached));
  AdvSetResult(ctx, static_cast<int32_t>(ADV_OPERAND_STRING_BIT | reached));
  return 1;
}

// cat_str_char destination, byte
int CmdCatStrChar(AdvContext* ctx) {
  ADV_TYPE_ERROR("cat_str_char");
  AdvArgs args(ctx);
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  const int32_t byte = args.Int();
  if (!IsReference(dst) || (dst & ~ADV_OPERAND_STRING_BIT) == ADV_OPERAND_NONE) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", kTypeError.c_str());
    AdvSetResult(ctx, -1);
    return 1;
  }
  char* v = AdvGetVarString(ctx, dst & ~ADV_OPERAND_STRING_BIT);
  const size_t length = std::strlen(v);
  if (length < kVariableText) {
    v[length] = static_cast<char>(byte & 0xFF);
    v[length + 1] = 0;
  }
  AdvSetResult(ctx, 0);
  return 1;
}

// download_text source, destination: nothing is downloaded; the destination is emptied.
int CmdDownloadText(AdvContext* ctx) {
  AdvArgs args(ctx);
  args.Int();
  const uint32_t dst = static_cast<uint32_t>(args.Int());
  if (IsReference(dst)) AdvGetVarString(ctx, dst & ~ADV_OPERAND_STRING_BIT)[0] = 0;
  else KuvDebugPrintf(KUV_LOG_ERROR, 0, "download_text dest not str type error");
  AdvSetResult(ctx, -1);
  return 1;
}

// str_indexof haystack, needle, start, length (-1: to the end)
int CmdStrIndexof(AdvContext* ctx) {
  AdvArgs args(ctx);
  const uint32_t haystack_operand = static_cast<uint32_t>(args.Int());
  const uint32_t needle_operand = static_cast<uint32_t>(args.Int());
  const int32_t start = args.Int();
  const int32_t length = args.Int();
  AdvSetResult(ctx, -1);
  std::string haystack;
  if (IsReference(haystack_operand)) {
    const uint32_t n = haystack_operand & ~ADV_OPERAND_STRING_BIT;
    if (n >= ADV_STRING_VARIABLE_COUNT) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "error str_indexof(), stringno=%d overflow", static_cast<int>(n));
      return 0;
    }
    haystack = ctx->stringVariables[n];
  } else {
    haystack = FetchText(ctx, haystack_operand, kTextLimit);
  }
  const std::string needle = FetchText(ctx, needle_operand, 27);
  if (start < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error str_indexof(), index < 0");
    return 0;
  }
  const int64_t size = static_cast<int64_t>(haystack.size());
  const int64_t part = length == -1 ? size - start : length;
  if (part < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error str_indexof(), length < 0");
    return 0;
  }
  if (start + part > size) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error str_indexof(), index over");
    return 0;
  }
  const std::string piece = haystack.substr(static_cast<size_t>(start), static_cast<size_t>(part));
  const char* found = std::strstr(piece.c_str(), needle.c_str());
  AdvSetResult(ctx, found ? static_cast<int32_t>(found - piece.c_str()) + start : -1);
  return 1;
}

// get_active_string_add_no
int CmdGetActiveStringAddNo(AdvContext* ctx) {
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_active_string_add_no => %d", ctx->stringCounter);
  AdvSetResult(ctx, ctx->stringCounter);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x120003, "str_contains", CmdStrContains},
    {0x120004, "strcatf", CmdStrcatf},
    {0x120005, "strgetcf", CmdStrgetcf},
    {0x120006, "string", CmdString},
    {0x120007, "strcpyf", CmdStrcpyf},
    {0x120009, "wsprint", CmdWsprint},
    {0x120012, "strreplace", CmdStrreplace},
    {0x120015, "strlenf", CmdStrlenf},
    {0x120038, "strslim", CmdStrslim},
    {0x120039, "strcut", CmdStrcut},
    {0x12003a, "strcpy", CmdStrcpy},
    {0x12003b, "strcat", CmdStrcat},
    {0x12004d, "is_string", CmdIsString},
    {0x120050, "get_char", CmdGetChar},
    {0x12006b, "strlen", CmdStrlen},
    {0x12006d, "strcmpi", CmdStrcmpi},
    {0x120077, "substr", CmdSubstr},
    {0x120078, "get_str_char", CmdGetStrChar},
    {0x120080, "string_shift", CmdStringShift},
    {0x120081, "cat_str_char", CmdCatStrChar},
    {0x120082, "download_text", CmdDownloadText},
    {0x120083, "str_indexof", CmdStrIndexof},
    {0x120086, "get_active_string_add_no", CmdGetActiveStringAddNo},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
