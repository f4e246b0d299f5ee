/*
 * Pulls the version strings out of an executable image held in memory. AdvVersionReadPe goes from
 * the headers to the section table, maps the resource directory to a file offset, descends its
 * three levels and passes the bytes it finds to AdvVersionReadBlock. That function treats the
 * block as a tree of nodes: one pass finds the translation and gathers the string tables, a second
 * reads the table whose key matches. Integers are read through Bytes, so a bad offset ends in an
 * error result instead of a read past the end.
 */
#include "core/version_block.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "os/text.h"

namespace {

// A checked view of the file: every read names its offset and gives false past the end.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // The length is compared with what is left after offset, so no sum can wrap. With size 10,
  // offset 8 and length 4, 4 is more than the 2 bytes left and the answer is false.
  bool has(size_t offset, size_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool u16(size_t offset, uint32_t* v) const {
    if (!has(offset, 2)) return false;
    *v = data_[offset] | (data_[offset + 1] << 8);
    return true;
  }
  bool u32(size_t offset, uint32_t* v) const {
    if (!has(offset, 4)) return false;
    *v = static_cast<uint32_t>(data_[offset]) | (static_cast<uint32_t>(data_[offset + 1]) << 8) |
         (static_cast<uint32_t>(data_[offset + 2]) << 16) |
         (static_cast<uint32_t>(data_[offset + 3]) << 24);
    return true;
  }
  // This does no check of its own; the range must have passed has() first, as MapAddress ensures
  // for the offsets it returns.
  const uint8_t* at(size_t offset) const { return data_ + offset; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Section {
  uint32_t address, virtual_size, raw_size, raw_offset;
};

// The file offset of LENGTH bytes at the virtual address RVA, inside one section's raw data.
bool MapAddress(const std::vector<Section>& sections, const Bytes& file, uint32_t rva,
                uint32_t length, size_t* offset) {
  for (const Section& s : sections) {
    if (rva < s.address) continue;
    const uint64_t delta = rva - s.address;
    // delta is 64 bits wide, so the sum cannot wrap. For a section at 0x1000 with raw size 0x200
    // and raw offset 0x400, rva 0x1100 with length 0x80 gives delta 0x100, fits, and maps to file
    // offset 0x500. The raw size is used because bytes beyond it exist only in the loaded image.
    if (delta + length > s.raw_size) continue;
    const uint64_t at = s.raw_offset + delta;
    if (!file.has(static_cast<size_t>(at), length)) return false;
    *offset = static_cast<size_t>(at);
    return true;
  }
  return false;
}

// The headers: the section table and the resource directory's address.
bool ReadHeaders(const Bytes& file, std::vector<Section>* sections, uint32_t* resource_rva,
                 uint32_t* resource_size) {
  uint32_t mz = 0, pe_offset = 0, signature = 0;
  if (!file.u16(0, &mz) || mz != 0x5A4D || !file.u32(0x3C, &pe_offset)) return false;
  if (!file.u32(pe_offset, &signature) || signature != 0x4550) return false;
  const size_t coff = static_cast<size_t>(pe_offset) + 4;
  uint32_t section_count = 0, optional_size = 0, magic = 0;
  if (!file.u16(coff + 2, &section_count) || !file.u16(coff + 16, &optional_size)) return false;
  const size_t optional = coff + 20;
  if (!file.u16(optional, &magic)) return false;
  size_t count_at = 0;
  if (magic == 0x10B) count_at = 92;        // PE32
  else if (magic == 0x20B) count_at = 108;  // PE32+
  else return false;
  uint32_t directory_count = 0;
  if (count_at + 4 > optional_size || !file.u32(optional + count_at, &directory_count)) return false;
  // A directory entry is an address and a size, 8 bytes. The resource entry is therefore 92 + 4 +
  // 16 = 112 bytes into a PE32 optional header and 128 into a PE32+ one.
  const size_t resource_entry = count_at + 4 + 2 * 8;  // directory 2: resources
  if (directory_count < 3 || resource_entry + 8 > optional_size) return false;
  if (!file.u32(optional + resource_entry, resource_rva) ||
      !file.u32(optional + resource_entry + 4, resource_size))
    return false;
  // The section table starts where the optional header's declared size ends, not after a fixed
  // length. Its records are 40 bytes each.
  const size_t table = optional + optional_size;
  for (uint32_t i = 0; i < section_count; ++i) {
    Section s{};
    const size_t at = table + i * 40;
    if (!file.u32(at + 8, &s.virtual_size) || !file.u32(at + 12, &s.address) ||
        !file.u32(at + 16, &s.raw_size) || !file.u32(at + 20, &s.raw_offset))
      return false;
    sections->push_back(s);
  }
  return *resource_rva != 0 && *resource_size != 0;
}

// The entry of a resource directory with the given id (any entry when id is 0): its offset word.
bool FindEntry(const Bytes& resources, uint32_t directory, uint32_t id, uint32_t* target) {
  uint32_t named = 0, ids = 0;
  if (!resources.u16(directory + 12, &named) || !resources.u16(directory + 14, &ids)) return false;
  for (uint32_t i = 0; i < named + ids; ++i) {
    uint32_t name = 0, offset = 0;
    const size_t entry = directory + 16 + static_cast<size_t>(i) * 8;
    if (!resources.u32(entry, &name) || !resources.u32(entry + 4, &offset)) return false;
    // A set high bit marks an entry that has a name instead of a number, so it can never match a
    // wanted id. With id 0 the first entry is taken, whichever kind it is.
    if (id != 0 && (name & 0x80000000u ? true : name != id)) continue;
    *target = offset;
    return true;
  }
  return false;
}

// Type 16 (the version), its first name, its first language: the data entry's address and size.
bool FindVersionResource(const Bytes& resources, uint32_t* rva, uint32_t* size) {
  uint32_t offset = 0;
  const uint32_t wanted[3] = {16, 0, 0};
  for (int level = 0; level < 3; ++level) {
    if (!FindEntry(resources, offset & 0x7FFFFFFFu, wanted[level], &offset)) return false;
    // A clear high bit means the offset leads to a data entry, not to another directory. That is
    // accepted only at the third level, where the entry's first two words are the address and size
    // of the data.
    if (!(offset & 0x80000000u)) return level == 2 && resources.u32(offset, rva) &&
                                         resources.u32(offset + 4, size);
  }
  return false;  // deeper than three levels
}

void AppendUtf8(std::string* out, uint32_t c) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-16 text from `begin` up to a NUL or `end` (bytes), as UTF-8; *next := after the NUL.
std::string ReadUtf16(const Bytes& block, size_t begin, size_t end, size_t* next) {
  std::string out;
  size_t at = begin;
  uint32_t unit = 0;
  while (at + 2 <= end && block.u16(at, &unit)) {
    at += 2;
    if (unit == 0) break;
    uint32_t low = 0;
    // A pair of surrogates makes one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. When the second unit is not a low surrogate, the position stays before it and the
    // next round decodes it by itself.
    if (unit >= 0xD800 && unit < 0xDC00 && at + 2 <= end && block.u16(at, &low) &&
        low >= 0xDC00 && low < 0xE000) {
      at += 2;
      AppendUtf8(&out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    } else if (unit >= 0xD800 && unit < 0xE000) {
      out.push_back('?');
    } else {
      AppendUtf8(&out, unit);
    }
  }
  if (next) *next = at;
  return out;
}

// Rounds up to a multiple of 4: 5 becomes 8 and 8 stays 8. Offsets count from the start of the
// block, so the padding does too.
size_t Align4(size_t v) { return (v + 3) & ~static_cast<size_t>(3); }

// One node of the block: key, value and the range of its children.
struct Node {
  size_t begin = 0, end = 0;
  uint32_t value_length = 0, type = 0;
  std::string key;
  size_t value = 0, children = 0;
};

// A node starts with three 16-bit words (total length, value length, type), followed by the key,
// the value and the children, the last two aligned to 4. The total length covers the children, and
// limit is the end of the parent, so a child cannot reach outside it.
bool ReadNode(const Bytes& block, size_t at, size_t limit, Node* node) {
  uint32_t length = 0;
  if (!block.u16(at, &length) || !block.u16(at + 2, &node->value_length) ||
      !block.u16(at + 4, &node->type))
    return false;
  // The minimum of 6 also guarantees that ForChildren moves forward with every node and so comes
  // to an end.
  if (length < 6 || at + length > limit) return false;
  node->begin = at;
  node->end = at + length;
  size_t after_key = 0;
  node->key = ReadUtf16(block, at + 6, node->end, &after_key);
  // Alignment can step past the end of a node whose length is no multiple of 4. The clamp keeps
  // the subtraction in the size check below from wrapping.
  node->value = std::min(Align4(after_key), node->end);
  // Text values count UTF-16 units, binary ones bytes.
  const size_t value_bytes = node->type == 1 ? node->value_length * size_t{2} : node->value_length;
  if (value_bytes > node->end - node->value) return false;
  node->children = std::min(Align4(node->value + value_bytes), node->end);
  return true;
}

// Calls fn for every child of `parent`; false when one is malformed.
template <typename Fn>
bool ForChildren(const Bytes& block, const Node& parent, Fn fn) {
  size_t at = parent.children;
  // Fewer than 6 bytes cannot hold a node header, so a short tail is taken as padding and not as
  // an error.
  while (at + 6 <= parent.end) {
    Node child;
    if (!ReadNode(block, at, parent.end, &child)) return false;
    if (!fn(child)) return false;
    at = Align4(child.end);
  }
  return true;
}

// Folds ASCII letters only, which is enough for hexadecimal table names: the key may be "040904B0"
// while the name built from the translation is in lower case.
bool EqualIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const char x = a[i] >= 'A' && a[i] <= 'Z' ? a[i] + 32 : a[i];
    const char y = b[i] >= 'A' && b[i] <= 'Z' ? b[i] + 32 : b[i];
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string AdvVersionStrings::get(const char* name) const {
  const auto it = strings.find(name);
  return it == strings.end() ? std::string() : it->second;
}

AdvVersionError AdvVersionReadBlock(const uint8_t* data, size_t size, AdvVersionStrings* out) {
  const Bytes block(data, size);
  Node root;
  if (!ReadNode(block, 0, size, &root) || root.key != "VS_VERSION_INFO")
    return AdvVersionError::kBadBlock;
  // The first translation: language and code page name the string table.
  bool have_translation = false;
  char table_name[9] = {};
  std::vector<Node> tables;
  // Tables are only gathered in this pass, because the translation that selects one may come after
  // them in the block.
  const bool well_formed = ForChildren(block, root, [&](const Node& child) {
    if (child.key == "VarFileInfo") {
      return ForChildren(block, child, [&](const Node& var) {
        uint32_t language = 0, code_page = 0;
        if (var.key == "Translation" && !have_translation && var.value_length >= 4 &&
            block.u16(var.value, &language) && block.u16(var.value + 2, &code_page)) {
          // Both numbers come from 16-bit reads, so each gives exactly four digits: 0x0409 and
          // 0x04B0 become "040904b0", which with its NUL fills the 9 bytes.
          std::snprintf(table_name, sizeof table_name, "%04x%04x", language, code_page);
          have_translation = true;
        }
        return true;
      });
    }
    if (child.key == "StringFileInfo")
      return ForChildren(block, child, [&](const Node& table) {
        tables.push_back(table);
        return true;
      });
    return true;
  });
  if (!well_formed) return AdvVersionError::kBadBlock;
  if (!have_translation) return AdvVersionError::kNoTranslation;
  // The old strings are dropped only now, so the error returns above leave the caller's strings as
  // they were. If no table matches, the result is kNone with no strings.
  out->strings.clear();
  for (const Node& table : tables) {
    if (!EqualIgnoreCase(table.key, table_name)) continue;
    const bool ok = ForChildren(block, table, [&](const Node& entry) {
      // The length is doubled whatever the entry's type, while ReadNode checked a binary value in
      // bytes. The minimum keeps the text inside the entry in that case.
      const size_t text_end = std::min(entry.end, entry.value + entry.value_length * size_t{2});
      const std::string text = ReadUtf16(block, entry.value, text_end, nullptr);
      // emplace keeps the first value when a name occurs twice.
      out->strings.emplace(entry.key, adv::os::utf8_to_cp932(text));
      return true;
    });
    if (!ok) return AdvVersionError::kBadBlock;
    break;
  }
  return AdvVersionError::kNone;
}

AdvVersionError AdvVersionReadPe(const uint8_t* data, size_t size, AdvVersionStrings* out) {
  const Bytes file(data, size);
  std::vector<Section> sections;
  uint32_t resource_rva = 0, resource_size = 0;
  if (!ReadHeaders(file, &sections, &resource_rva, &resource_size)) return AdvVersionError::kNoBlock;
  size_t resource_offset = 0;
  if (!MapAddress(sections, file, resource_rva, resource_size, &resource_offset))
    return AdvVersionError::kNoBlock;
  // Directory offsets count from the start of the resource data, so they get a view of their own.
  // The address of the version data is relative to the image again and goes through MapAddress
  // with the whole file.
  const Bytes resources(file.at(resource_offset), resource_size);
  uint32_t version_rva = 0, version_size = 0;
  if (!FindVersionResource(resources, &version_rva, &version_size)) return AdvVersionError::kNoBlock;
  size_t version_offset = 0;
  // From here on a version resource is known to exist, so a failure is kBadBlock and no longer
  // kNoBlock.
  if (!MapAddress(sections, file, version_rva, version_size, &version_offset))
    return AdvVersionError::kBadBlock;
  return AdvVersionReadBlock(file.at(version_offset), version_size, out);
}
