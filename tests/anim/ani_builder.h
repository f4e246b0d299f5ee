// Builds ".ani" animation programs for tests and fuzz seeds: opcodes with 32-bit operands, labels
// at the current offset, and the closing table (labels, an unused word, the entry offset).
#pragma once
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "util/bytes.h"

namespace advtest {

class AniProgram {
 public:
  // Opcode OP followed by its operands.
  AniProgram& op(uint8_t op, std::initializer_list<int64_t> operands = {}) {
    code_.u8(op);
    for (int64_t v : operands) code_.u32(static_cast<uint32_t>(v));
    return *this;
  }
  // Label N points at the next opcode.
  AniProgram& label(uint32_t n) {
    labels_[n] = static_cast<uint32_t>(code_.size());
    return *this;
  }
  // The entry point is the next opcode (default: offset 0).
  AniProgram& entry() {
    entry_ = static_cast<uint32_t>(code_.size());
    return *this;
  }
  // Raw bytes (for damaged programs).
  AniProgram& raw(std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) code_.u8(b);
    return *this;
  }
  AniProgram& entryAt(uint32_t offset) {
    entry_ = offset;
    return *this;
  }

  std::vector<uint8_t> bytes() const {
    adv::ByteWriter out;
    out.bytes(code_.data(), code_.size());
    const uint32_t count = labels_.empty() ? 0 : labels_.rbegin()->first + 1;
    for (uint32_t n = count; n-- > 0;) {
      auto it = labels_.find(n);
      out.u32(it == labels_.end() ? 0 : it->second);
    }
    out.u32(0);  // not read by the player
    out.u32(entry_);
    return out.buffer();
  }

 private:
  adv::ByteWriter code_;
  std::map<uint32_t, uint32_t> labels_;
  uint32_t entry_ = 0;
};

}  // namespace advtest
