/*
 * Scans INI text in one forward pass without building a table: the section search gives the
 * position after the header, and the value search reads entries from there until a key matches or
 * another header comes. The copied value keeps its line end and quotes. A caller wanting the bare
 * text therefore trims first and unquotes after, as the closing quote is recognised only on the
 * last byte.
 */
#include "util/ini_reader.h"

#include <cstring>
#include <string>

#include "util/sjis.h"

namespace {

constexpr int kTokenLimit = 4095;

bool is_line_end(char c) { return c == '\n' || c == '\r'; }
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The position after the line that holds `pos`, its terminator (CR LF, CR or LF) included.
size_t skip_line(const char* text, size_t length, size_t pos) {
  while (pos < length && !is_line_end(text[pos])) ++pos;
  if (pos >= length) return pos;
  if (text[pos++] == '\r' && pos < length && text[pos] == '\n') ++pos;
  return pos;
}

}  // namespace

size_t AdvIniFindSection(const char* section, const char* text, size_t length) {
  const std::string header = std::string("[") + section + "]";
  size_t pos = 0;
  while (pos < length) {
    const char c = text[pos];
    if (c == ';') {
      pos = skip_line(text, length, pos);
    } else if (c == '[') {
      // The length test comes first, as the text need not end in NUL and memcmp must not run past
      // it.
      if (header.size() <= length - pos && std::memcmp(text + pos, header.data(), header.size()) == 0)
        return skip_line(text, length, pos);
      pos = skip_line(text, length, pos);
    } else {
      ++pos;
    }
  }
  return pos;
}

int AdvIniFindValueInText(char* dst, size_t capacity, const char* section, const char* key,
                          const char* text, size_t length) {
  size_t pos = AdvIniFindSection(section, text, length);
  char token[kTokenLimit + 3];
  bool found = false;
  while (pos < length && !found) {
    const char c = text[pos];
    if (is_line_end(c) || c == ';') {
      pos = skip_line(text, length, pos);
    } else if (c == '[') {
      return 0;
    } else {
      const size_t left = length - pos;
      const int limit = static_cast<int>(left < kTokenLimit ? left : kTokenLimit);
      pos += AdvSjisToken(token, text + pos, "=", limit, left);
      if (std::strstr(token, key)) {
        found = true;
      } else if (pos < length) {
        pos = skip_line(text, length, pos);
      }
    }
  }
  if (!found) return 0;
  while (pos < length && is_blank(text[pos]) && !is_line_end(text[pos])) ++pos;
  if (pos >= length || is_line_end(text[pos])) return 0;
  const size_t end = skip_line(text, length, pos);
  if (capacity == 0) return 0;
  // One byte is kept back for the NUL; a capacity of 0 has already returned, so the subtraction
  // cannot wrap.
  const size_t n = AdvSjisCutLength(text + pos, end - pos, capacity - 1);
  std::memcpy(dst, text + pos, n);
  dst[n] = 0;
  return 1;
}

size_t AdvIniTrimTrailing(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && is_blank(text[n - 1])) text[--n] = 0;
  return n;
}

void AdvIniUnquote(char* text) {
  const size_t n = std::strlen(text);
  if (n < 2 || text[0] != '"' || text[n - 1] != '"') return;
  // For ab in quotes n is 4: two bytes move down and the NUL lands at index 2.
  std::memmove(text, text + 1, n - 2);
  text[n - 2] = 0;
}
