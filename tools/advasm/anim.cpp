// The ".ani" program writer and the ".mix" voice-list writer.
#include "advasm/anim.h"

#include "advasm/cp932.h"
#include "advasm/output.h"
#include "advasm/program.h"

namespace advasm {
namespace {

// Low byte first whatever the host's byte order: 500 (0x1F4) goes out as F4 01 00 00.
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

int AniProgram::label() {
  // -1 marks a label that is not placed yet; bind replaces it with an offset, and bytes throws
  // while one is left.
  labels_.push_back(-1);
  return static_cast<int>(labels_.size() - 1);
}

void AniProgram::bind(int label) {
  if (label < 0 || static_cast<size_t>(label) >= labels_.size())
    throw Error("animation label " + std::to_string(label) + " does not exist");
  if (labels_[label] >= 0) throw Error("animation label " + std::to_string(label) + " is placed twice");
  labels_[label] = here();
}

int AniProgram::label_here() {
  const int l = label();
  bind(l);
  return l;
}

void AniProgram::set_entry_here() { entry_ = here(); }

void AniProgram::op(uint8_t opcode, std::initializer_list<int64_t> operands) {
  program_.push_back(opcode);
  for (int64_t v : operands) {
    // Signed and unsigned 32-bit values both pass, so -1 and 0xFFFFFFFF give the same four bytes.
    // A label is stored as its plain number, so a jump may name one that is bound later.
    if (v < INT32_MIN || v > int64_t(UINT32_MAX))
      throw Error("animation operand " + std::to_string(v) + " does not fit 32 bits");
    PutU32(program_, static_cast<uint32_t>(v));
  }
}

void AniProgram::byte(uint8_t b) { program_.push_back(b); }

std::vector<uint8_t> AniProgram::bytes() const {
  std::vector<uint8_t> out = program_;
  // Written backwards so that label n sits at size - 12 - 4n: with two labels the tail is label 1,
  // label 0, the unread word, the entry.
  for (size_t n = labels_.size(); n > 0; --n) {
    if (labels_[n - 1] < 0) throw Error("animation label " + std::to_string(n - 1) + " is never placed");
    PutU32(out, static_cast<uint32_t>(labels_[n - 1]));
  }
  PutU32(out, 0);  // not read by the player
  PutU32(out, entry_);
  return out;
}

void AniProgram::write(const std::filesystem::path& path) const { WriteFile(path, bytes()); }

std::vector<uint8_t> MixListBytes(const std::vector<std::string>& names) {
  std::vector<uint8_t> out;
  for (const std::string& utf8 : names) {
    const std::string name = Utf8ToCp932(utf8);
    // Checked after the conversion, since the two encodings differ in length; 31 bytes leave room
    // for a closing NUL.
    if (name.size() > 31 || name.find('\0') != std::string::npos)
      throw Error("voice name \"" + utf8 + "\" does not fit a 32-byte record");
    out.insert(out.end(), name.begin(), name.end());
    out.insert(out.end(), 32 - name.size(), 0);
  }
  return out;
}

void WriteMixList(const std::filesystem::path& path, const std::vector<std::string>& names) {
  WriteFile(path, MixListBytes(names));
}

}  // namespace advasm
