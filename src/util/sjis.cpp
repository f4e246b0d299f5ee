/*
 * Cuts, splits and edits Shift-JIS byte strings, keeping no state between calls. The cut functions
 * share one walk by the strict rule; the field function finds its field by the wide rule and then
 * cuts it with that same walk. A walk has to begin at the start of the text, because a trail byte
 * can have the value of a lead byte, a letter or a separator.
 */
#include "util/sjis.h"

#include <cstring>

namespace {

bool is_wide_lead(uint8_t c) { return c >= 0x80; }

bool in_set(uint8_t c, const char* set) {
  for (const char* p = set; *p; ++p)
    if (static_cast<uint8_t>(*p) == c) return true;
  return false;
}

}  // namespace

int AdvIsSjisLead(uint8_t byte) {
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC) ? 1 : 0;
}

// Example: a single byte and two double-byte characters (length 5) with limit 4 take n through 1
// and 3; the next step would reach 5, so 3 is returned.
size_t AdvSjisCutLength(const char* text, size_t length, size_t limit) {
  if (length <= limit) return length;
  size_t n = 0;
  while (n < limit) {
    const size_t step = AdvIsSjisLead(static_cast<uint8_t>(text[n])) && n + 1 < length ? 2 : 1;
    if (n + step > limit) break;
    n += step;
  }
  return n;
}

size_t AdvSjisCopyCut(char* dst, size_t capacity, const char* text, size_t length) {
  // Without this return, capacity - 1 would wrap to the largest size_t.
  if (capacity == 0) return 0;
  const size_t n = AdvSjisCutLength(text, strnlen(text, length), capacity - 1);
  std::memmove(dst, text, n);
  std::memset(dst + n, 0, capacity - n);
  return n;
}

std::string AdvSjisCutText(std::string text, size_t limit) {
  text.resize(AdvSjisCutLength(text.data(), text.size(), limit));
  return text;
}

// `dst` must not be `src`, since the first write would empty the text. With limit 4, a count of 4
// does not stop the loop yet, a two-byte character makes it 6, and the NUL takes the seventh byte.
int AdvSjisToken(char* dst, const char* src, const char* separators, int limit,
                 size_t src_length) {
  dst[0] = 0;
  if (!separators) separators = "";
  size_t count = 0;
  while (count < src_length && src[count] != 0) {
    const uint8_t c = static_cast<uint8_t>(src[count]);
    size_t width = 1;
    if (is_wide_lead(c)) {
      // The trail byte is copied untested, unless the text ends right after the lead byte.
      if (count + 1 < src_length && src[count + 1] != 0) width = 2;
    } else if (in_set(c, separators)) {
      break;
    }
    std::memcpy(dst + count, src + count, width);
    count += width;
    dst[count] = 0;
    // Compared as signed, so that a negative limit stops after the first character.
    if (static_cast<long long>(count) > limit) break;
  }
  return static_cast<int>(count) + 1;
}

int AdvSjisField(char* dst, size_t capacity, const char* src, int n, char separator) {
  const uint8_t sep = static_cast<uint8_t>(separator);
  size_t pos = 0;
  for (int found = 0; found < n;) {
    const uint8_t c = static_cast<uint8_t>(src[pos]);
    if (c == 0) return 0;
    if (is_wide_lead(c)) {
      // A lead byte right before the NUL counts as one byte, so the walk still meets the NUL.
      pos += src[pos + 1] != 0 ? 2 : 1;
      continue;
    }
    if (c == sep) ++found;
    ++pos;
  }
  size_t end = pos;
  while (src[end] != 0) {
    const uint8_t c = static_cast<uint8_t>(src[end]);
    if (is_wide_lead(c)) {
      end += src[end + 1] != 0 ? 2 : 1;
    } else if (c == sep) {
      break;
    } else {
      ++end;
    }
  }
  if (capacity == 0) return 1;
  const size_t length = AdvSjisCutLength(src + pos, end - pos, capacity - 1);
  std::memcpy(dst, src + pos, length);
  dst[length] = 0;
  return static_cast<int>(length) + 1;
}

int AdvStrStripChars(char* buffer, const char* set, int scan, int set_count) {
  enum { kBuffer = 260 };
  char copy[kBuffer + 1];
  std::memcpy(copy, buffer, kBuffer);
  copy[kBuffer] = 0;
  if (scan > kBuffer) scan = kBuffer;
  size_t set_length = set ? strnlen(set, set_count > 0 ? static_cast<size_t>(set_count) : 0) : 0;
  // The text is rebuilt from the copy; bytes past `scan` or past the first NUL become 0.
  std::memset(buffer, 0, kBuffer);
  int kept = 0;
  for (int i = 0; i < scan && copy[i] != 0; ++i) {
    if (set_length > 0 && std::memchr(set, copy[i], set_length)) continue;
    buffer[kept++] = copy[i];
  }
  if (kept < kBuffer) buffer[kept] = 0;
  return kept;
}

size_t AdvLineLength(const char* text) {
  size_t i = 0;
  while (text[i] != 0) {
    if (text[i] == '\r') return text[i + 1] == '\n' ? i + 2 : i + 1;
    if (text[i] == '\n') return i + 1;
    ++i;
  }
  return i;
}

int AdvStrUpperAscii(char* buffer) {
  for (size_t i = 0; buffer[i] != 0; ++i) {
    const uint8_t c = static_cast<uint8_t>(buffer[i]);
    if (c >= 0x80) {
      // A trail byte can have the value of a small letter and is stepped over, but stepping over
      // the NUL would leave the text.
      if (buffer[i + 1] == 0) break;
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      buffer[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return 1;
}
