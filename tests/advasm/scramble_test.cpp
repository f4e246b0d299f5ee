// The table scrambler: reversible, word-wise, leaving the odd tail bytes plain.
#include "script/scramble.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Scrambles buffers in place, unscrambles them and compares them with a known byte pattern.
// Neighbouring bytes of the pattern differ, which makes a shifted or swapped byte show up. The
// other tests use zeros and null buffers instead.
std::vector<uint8_t> Pattern(size_t n) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 7 + 3);
  return v;
}

TEST(Scramble, RoundTripsEveryLengthAndAlignment) {
  // Offsets 0 to 3 cover every alignment of a 32-bit word, and lengths up to 41 cover every tail
  // size, with up to ten whole words.
  for (size_t misalign = 0; misalign < 4; ++misalign) {
    for (size_t len = 0; len <= 41; ++len) {
      std::vector<uint8_t> buf(misalign + len);
      const std::vector<uint8_t> plain = Pattern(len);
      std::copy(plain.begin(), plain.end(), buf.begin() + misalign);
      AdvDataScramble(buf.data() + misalign, len);
      // Below 4 bytes there is no whole word, so the data stays as it was.
      if (len >= 4) {
        EXPECT_NE(std::vector<uint8_t>(buf.begin() + misalign, buf.end()), plain) << len;
      }
      // The tail that is no whole word stays plain.
      for (size_t i = len / 4 * 4; i < len; ++i) EXPECT_EQ(buf[misalign + i], plain[i]) << len << " " << i;
      AdvDataUnscramble(buf.data() + misalign, len);
      EXPECT_EQ(std::vector<uint8_t>(buf.begin() + misalign, buf.end()), plain) << len;
    }
  }
}

TEST(Scramble, EqualPlainWordsDoNotShowAsEqualWords) {
  std::vector<uint8_t> zeros(64, 0);
  AdvDataScramble(zeros.data(), zeros.size());
  // Each word is compared with the one before it, 15 pairs in all.
  for (size_t i = 4; i < zeros.size(); i += 4)
    EXPECT_FALSE(std::equal(zeros.begin() + i, zeros.begin() + i + 4, zeros.begin() + i - 4)) << i;
}

TEST(Scramble, NullBufferIsIgnored) {
  // There is nothing to compare: the test passes if both calls return, although the length is not
  // 0.
  AdvDataScramble(nullptr, 16);
  AdvDataUnscramble(nullptr, 16);
}

}  // namespace
