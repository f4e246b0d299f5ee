/*
 * Turns UTF-8 into CP932 through iconv and upper-cases CP932 names without touching double-byte
 * characters. The two functions share no state, but a file name has to be converted first, because
 * the upper-casing expects CP932 bytes.
 */
#include "advasm/cp932.h"

#include <iconv.h>

#include <cerrno>

#include "advasm/program.h"

namespace advasm {

std::string Utf8ToCp932(std::string_view utf8) {
  if (utf8.empty()) return {};
  iconv_t cd = iconv_open("CP932", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) throw Error("cannot convert to CP932: iconv has no CP932");
  // CP932 needs at most two bytes for a character and UTF-8 at least one, so the output cannot run
  // out of room.
  std::string out(utf8.size() * 2 + 8, '\0');
  char* in = const_cast<char*>(utf8.data());
  size_t in_left = utf8.size();
  char* dst = out.data();
  size_t out_left = out.size();
  size_t r = iconv(cd, &in, &in_left, &dst, &out_left);
  // Saved before iconv_close, which may change errno.
  const int err = errno;
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) {
    const size_t at = utf8.size() - in_left;
    throw Error("text \"" + std::string(utf8) + "\" cannot be stored in CP932 (byte " + std::to_string(at) +
                (err == EILSEQ ? ": no CP932 form or not UTF-8)" : ": incomplete UTF-8)"));
  }
  out.resize(out.size() - out_left);
  return out;
}

std::string UpperCaseName(std::string_view cp932) {
  std::string out(cp932);
  for (size_t i = 0; i < out.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(out[i]);
    if (c >= 0x80) {
      // A trail byte can equal an ASCII letter, as in 0x83 0x61; changing it would make another
      // character.
      ++i;  // the trail byte stays as it is
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

}  // namespace advasm
