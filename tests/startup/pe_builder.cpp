/*
 * Builds a minimal 32-bit PE image in memory whose one resource is a version block.
 * BuildVersionBlock nests the nodes from the inside out: strings, their table, StringFileInfo, an
 * optional translation, then the root with its fixed part. BuildPe writes the headers and resource
 * directories at fixed offsets and appends that block as the last bytes. Both rest on the
 * little-endian Put helpers, which grow the buffer when needed.
 */
#include "startup/pe_builder.h"

#include <cstring>

namespace startup_test {
namespace {

// Writing at b.size() appends, which AppendText relies on; a lower offset overwrites in place.
void Put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  if (b.size() < at + 2) b.resize(at + 2);
  b[at] = v & 0xFF;
  b[at + 1] = (v >> 8) & 0xFF;
}
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
// Aligns relative to the start of b. That still holds once a node is copied into its parent,
// because the parent is padded before each child goes in.
void Pad4(std::vector<uint8_t>& b) {
  while (b.size() % 4) b.push_back(0);
}
void AppendText(std::vector<uint8_t>& b, const std::u16string& s) {
  for (char16_t c : s) Put16(b, b.size(), c);
  Put16(b, b.size(), 0);
}

// One node: header, key, value, children; wLength covers all but the closing padding.
std::vector<uint8_t> Node(const std::u16string& key, const std::vector<uint8_t>& value,
                          uint16_t value_length, uint16_t type,
                          const std::vector<std::vector<uint8_t>>& children) {
  // Six bytes are held back for the three header words, filled in last because the total length is
  // not known until the children are in.
  std::vector<uint8_t> b(6, 0);
  AppendText(b, key);
  Pad4(b);
  b.insert(b.end(), value.begin(), value.end());
  for (const auto& child : children) {
    Pad4(b);
    b.insert(b.end(), child.begin(), child.end());
  }
  Put16(b, 0, static_cast<uint32_t>(b.size()));
  Put16(b, 2, value_length);
  Put16(b, 4, type);
  return b;
}

std::vector<uint8_t> StringNode(const VersionEntry& e) {
  std::vector<uint8_t> value;
  AppendText(value, e.value);
  // The value length counts UTF-16 units with the terminator, not bytes: "1.0" gives 4. The binary
  // translation pair below counts bytes instead, also 4.
  return Node(e.name, value, static_cast<uint16_t>(e.value.size() + 1), 1, {});
}

}  // namespace

std::vector<uint8_t> BuildVersionBlock(const VersionBlockSpec& spec) {
  std::vector<std::vector<uint8_t>> strings;
  for (const VersionEntry& e : spec.strings) strings.push_back(StringNode(e));
  const auto table = Node(spec.table_name, {}, 0, 1, strings);
  std::vector<std::vector<uint8_t>> children{Node(u"StringFileInfo", {}, 0, 1, {table})};
  if (spec.with_translation) {
    std::vector<uint8_t> pair;
    Put16(pair, 0, spec.language);
    Put16(pair, 2, spec.code_page);
    children.push_back(Node(u"VarFileInfo", {}, 0, 1, {Node(u"Translation", pair, 4, 0, {})}));
  }
  std::vector<uint8_t> fixed(52, 0);
  Put32(fixed, 0, 0xFEEF04BD);
  return Node(u"VS_VERSION_INFO", fixed, 52, 0, children);
}

std::vector<uint8_t> BuildPe(const std::vector<uint8_t>& block) {
  std::vector<uint8_t> f(kBlockStart, 0);
  f[0] = 'M';
  f[1] = 'Z';
  Put32(f, 0x3C, kPeOffset);
  std::memcpy(&f[kPeOffset], "PE\0\0", 4);
  const size_t coff = kPeOffset + 4, optional = coff + 20;
  Put16(f, coff, 0x14C);       // i386
  Put16(f, coff + 2, 1);       // one section
  Put16(f, coff + 16, 224);    // optional header size
  Put16(f, optional, 0x10B);   // PE32
  Put32(f, optional + 92, 16); // data directories
  // 0x58 is what precedes the block in the section: three directories of 16 + 8 bytes make 0x48,
  // and the data entry adds 16.
  const uint32_t resource_size = static_cast<uint32_t>(0x58 + block.size());
  Put32(f, optional + 96 + 16, 0x1000);
  Put32(f, optional + 96 + 20, resource_size);
  const size_t section = optional + 224;
  std::memcpy(&f[section], ".rsrc", 5);
  Put32(f, section + 8, resource_size);
  Put32(f, section + 12, 0x1000);
  Put32(f, section + 16, resource_size);
  Put32(f, section + 20, kResourceRaw);
  // Type 16 -> name 1 -> language 0x411 -> the data entry.
  const size_t r = kResourceRaw;
  Put16(f, r + 14, 1);
  Put32(f, r + 16, 16);
  // The high bit marks an offset to another directory. The third level leaves it clear, so its
  // 0x48 leads to the data entry.
  Put32(f, r + 20, 0x80000000u | 0x18);
  Put16(f, r + 0x18 + 14, 1);
  Put32(f, r + 0x18 + 16, 1);
  Put32(f, r + 0x18 + 20, 0x80000000u | 0x30);
  Put16(f, r + 0x30 + 14, 1);
  Put32(f, r + 0x30 + 16, 0x411);
  Put32(f, r + 0x30 + 20, 0x48);
  // The data entry takes an address in the loaded image, not an offset within the section like the
  // directories above, hence the added 0x1000.
  Put32(f, kDataEntry, 0x1000 + 0x58);
  Put32(f, kDataEntry + 4, static_cast<uint32_t>(block.size()));
  f.insert(f.end(), block.begin(), block.end());
  return f;
}

}  // namespace startup_test
