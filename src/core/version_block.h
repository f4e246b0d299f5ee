// The version block of a Windows executable (VS_VERSIONINFO in its resources), read with every
// offset and length checked against the file, and the string table it names.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

// Why a version block could not be used; the numbers are the ones the start-up box shows.
enum class AdvVersionError : int {
  kNone = 0,
  kNoBlock = 1,         // no version resource (or not an executable)
  kBadBlock = 2,        // a version resource that does not hold a well-formed block
  kNoTranslation = 3,   // no \VarFileInfo\Translation
};

struct AdvVersionStrings {
  // The strings of the first translation's table (names as in the block, e.g. "CompanyName"),
  // values converted to CP932.
  std::map<std::string, std::string> strings;
  // Text for a name; empty when missing.
  std::string get(const char* name) const;
};

// Finds the version resource of a PE file (PE32 or PE32+) and reads its strings.
AdvVersionError AdvVersionReadPe(const uint8_t* data, size_t size, AdvVersionStrings* out);

// Reads a VS_VERSIONINFO block as it is stored in the resource.
AdvVersionError AdvVersionReadBlock(const uint8_t* data, size_t size, AdvVersionStrings* out);
