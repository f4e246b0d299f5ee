// CP932 <-> UTF-8 with iconv. One converter per direction and thread, opened on first use.
#include "os/text.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace adv::os {
namespace {

// Converts between CP932 and UTF-8 and compares CP932 text. The conversion functions return pure
// ASCII as it is and give other text to a thread-local Converter, which runs iconv in a loop while
// two callbacks decide what a bad character becomes and how many bytes it covers. Being per
// thread, the iconv state needs no lock. The object owns its descriptor and closes it, so copying
// is disabled.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; at an invalid or unconvertible character calls on_bad(first
  // byte) and skips the character (skip bytes).
  template <typename OnBad, typename SkipLength>
  std::string convert(std::string_view in, OnBad on_bad, SkipLength skip_length) {
    std::string out;
    // When iconv has no such converter the text passes through unconverted; utf8_to_cp932_exact
    // checks ok() itself to report that as a failure.
    if (!ok()) return std::string(in);
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buffer[256];
    while (left > 0) {
      char* dst = buffer;
      size_t room = sizeof buffer;
      const size_t result = iconv(cd_, &src, &left, &dst, &room);
      // iconv has advanced src and left past what it converted, so the output is kept before the
      // error is examined. A full buffer (E2BIG) just means another round.
      out.append(buffer, dst - buffer);
      if (result != static_cast<size_t>(-1)) continue;
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL (a cut character at the end).
      const size_t skip = std::min(left, skip_length(std::string_view(src, left)));
      on_bad(out, std::string_view(src, skip));
      src += skip;
      left -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
  }

 private:
  iconv_t cd_;
};

// s must not be empty. Counts only the continuation bytes really present: E3 81 41 announces three
// bytes but gives 2, so the letter 0x41 is still converted. A stray continuation byte gives 1.
size_t utf8_sequence_length(std::string_view s) {
  const unsigned char c = static_cast<unsigned char>(s[0]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
  size_t valid = 1;
  while (valid < n && valid < s.size() && (static_cast<unsigned char>(s[valid]) & 0xC0) == 0x80) ++valid;
  return valid;
}

bool is_ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string cp932_to_utf8(std::string_view cp932) {
  if (is_ascii(cp932)) return std::string(cp932);
  thread_local Converter converter("UTF-8", "CP932");
  return converter.convert(
      cp932, [](std::string& out, std::string_view bad) { out.append(bad); },
      [](std::string_view) { return size_t{1}; });
}

std::string utf8_to_cp932(std::string_view utf8) {
  if (is_ascii(utf8)) return std::string(utf8);
  thread_local Converter converter("CP932", "UTF-8");
  return converter.convert(
      utf8, [](std::string& out, std::string_view) { out.push_back('?'); }, utf8_sequence_length);
}

bool utf8_to_cp932_exact(std::string_view utf8, std::string* cp932) {
  if (is_ascii(utf8)) {
    cp932->assign(utf8);
    return true;
  }
  thread_local Converter converter("CP932", "UTF-8");
  // On false *cp932 has been overwritten as well, with the bad characters left out, so it must not
  // be used as the full text.
  bool whole = converter.ok();
  *cp932 = converter.convert(
      utf8, [&whole](std::string&, std::string_view) { whole = false; }, utf8_sequence_length);
  return whole;
}

bool sjis_equal_ignore_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Testing a alone is enough, since b must hold the same lead byte to match. 0x83 0x41 and 0x83
    // 0x61 differ, although 0x41 and 0x61 alone are "A" and "a".
    if (is_sjis_lead(static_cast<unsigned char>(a[i])) && i + 1 < a.size()) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

}  // namespace adv::os
