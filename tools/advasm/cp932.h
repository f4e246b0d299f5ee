// UTF-8 to CP932 conversion for the texts and names the assembler stores.
#pragma once
#include <string>
#include <string_view>

namespace advasm {

// Converts UTF-8 text to CP932 bytes; throws Error naming the text when a character has no
// CP932 form or the input is not valid UTF-8.
std::string Utf8ToCp932(std::string_view utf8);

// Upper-cases ASCII a..z; a byte of 0x80 or more is taken with the byte after it as one
// double-byte character and neither is changed.
std::string UpperCaseName(std::string_view cp932);

}  // namespace advasm
