// File and folder commands of group 0x12.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The escapes of text_file_save: a backslash and an apostrophe become a double quote, a
// backslash and n become CR LF; at most 4095 bytes result.
std::string AdvTextFileEscapes(const std::string& text);
// The whole entry the platform's file service finds under NAME; false when there is none, it is
// larger than LIMIT bytes or it cannot be read.
bool AdvReadEntry(const char* name, std::vector<char>* bytes, uint32_t limit);
