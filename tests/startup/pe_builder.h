// Builds small Windows executables for the version-block tests: a PE32 header, one resource
// section, and a VS_VERSIONINFO block with the given strings.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace startup_test {

struct VersionEntry {
  std::u16string name, value;
};

struct VersionBlockSpec {
  std::vector<VersionEntry> strings;
  bool with_translation = true;
  uint16_t language = 0x0411, code_page = 0x04B0;
  std::u16string table_name = u"041104b0";
};

std::vector<uint8_t> BuildVersionBlock(const VersionBlockSpec& spec);
// A PE32 file whose resources hold `block` as the version resource.
std::vector<uint8_t> BuildPe(const std::vector<uint8_t>& block);

// Offsets inside what BuildPe makes, for the corruption cases.
enum : size_t {
  kPeOffset = 0x80,
  kResourceRaw = 0x200,
  kDataEntry = kResourceRaw + 0x48,
  kBlockStart = kResourceRaw + 0x58,
};

}  // namespace startup_test
