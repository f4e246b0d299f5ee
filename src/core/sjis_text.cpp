#include "core/sjis_text.h"

#include <iconv.h>

#include <cerrno>

namespace {

// Converts TEXT between the two encodings; a byte sequence that cannot be converted gives "?".
std::string Convert(const char* to, const char* from, const std::string& text, size_t skip_width) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string out;
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buffer[256];
  while (in_left > 0) {
    char* dst = buffer;
    size_t dst_left = sizeof buffer;
    size_t r = iconv(cd, &in, &in_left, &dst, &dst_left);
    out.append(buffer, dst - buffer);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      // Skip the character that cannot be converted (one byte, or one UTF-8 sequence).
      size_t n = 1;
      if (skip_width > 1) {
        unsigned char c = static_cast<unsigned char>(*in);
        n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      }
      if (n > in_left) n = in_left;
      in += n;
      in_left -= n;
      out.push_back('?');
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string AdvUtf8ToSjis(const std::string& utf8) { return Convert("CP932", "UTF-8", utf8, 4); }

std::string AdvSjisToUtf8(const std::string& sjis) { return Convert("UTF-8", "CP932", sjis, 1); }

AdvSjisText::AdvSjisText(const char8_t* utf8)
    : text_(AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8))) {}
