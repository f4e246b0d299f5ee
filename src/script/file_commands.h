// File and folder commands of group 0x12.
#pragma once
#include <string>

// The escapes of text_file_save: a backslash and an apostrophe become a double quote, a
// backslash and n become CR LF; at most 4095 bytes result.
std::string AdvTextFileEscapes(const std::string& text);
