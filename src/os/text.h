// Conversion between the engine's CP932 text and the UTF-8 that people and file systems see.
#pragma once
#include <string>
#include <string_view>

namespace adv::os {

// CP932 to UTF-8. A byte that is not valid CP932 is copied through unchanged.
std::string cp932_to_utf8(std::string_view cp932);

// UTF-8 to CP932. A character without a CP932 form (or an invalid byte) becomes '?', as the
// Windows "A" functions report such characters.
std::string utf8_to_cp932(std::string_view utf8);

// UTF-8 to CP932 only when every character is valid UTF-8 with a CP932 form; false otherwise.
bool utf8_to_cp932_exact(std::string_view utf8, std::string* cp932);

// The Shift-JIS lead-byte rule for paths: 0x81..0x9F and 0xE0..0xFC.
inline bool is_sjis_lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Compares two CP932 texts ignoring ASCII case; the trail byte of a double-byte character is
// compared exactly.
bool sjis_equal_ignore_case(std::string_view a, std::string_view b);

}  // namespace adv::os
