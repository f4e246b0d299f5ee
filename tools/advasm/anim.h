// advasm::AniProgram: writes ".ani" animation programs. The program is one-byte opcodes, each
// followed by its 32-bit operands (little-endian, unaligned); the file ends with the label
// offsets (label 0 nearest the end), one unread word and the entry offset.
//
//   advasm::AniProgram a;
//   int loop = a.label_here();
//   a.op(advasm::AniOp::Move, {10, 0, 0, 500});
//   a.op(advasm::AniOp::Wait, {500});
//   a.op(advasm::AniOp::Jump, {loop});
//   a.write("/tmp/game/bounce.ani");
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace advasm {

// Opcodes of the animation player.
namespace AniOp {
inline constexpr uint8_t Move = 0;          // dx, dy, dz, ms
inline constexpr uint8_t Wait = 1;          // ms (0xFFFFFFFF: for ever)
inline constexpr uint8_t Scale = 2;         // percent, ms
inline constexpr uint8_t Alpha = 3;         // alpha, ms
inline constexpr uint8_t Rotate = 4;        // a, b, c, ms
inline constexpr uint8_t Offset = 7;        // dx, dy, dz (at once)
inline constexpr uint8_t RandomWait = 8;    // min, max
inline constexpr uint8_t Jump = 10;         // label
inline constexpr uint8_t SubNode = 11;      // slot, label
inline constexpr uint8_t RectPos = 12;      // x, y
inline constexpr uint8_t Rect = 13;         // x, y, w, h
inline constexpr uint8_t MoveAccel = 14;    // dx, dy, dz, ms
inline constexpr uint8_t MoveDecel = 15;    // dx, dy, dz, ms
inline constexpr uint8_t MoveTo = 17;       // curve, x, y, z, ms
inline constexpr uint8_t MoveSine = 18;     // dx, dy, dz, ms
inline constexpr uint8_t Keep = 19;         // the result stays at release
inline constexpr uint8_t Polar = 20;        // x, y, interval
inline constexpr uint8_t Ellipse = 21;      // ax, ay, rx, ry, dax, day, drx, dry, ms
inline constexpr uint8_t EllipseBack = 22;  // the same
inline constexpr uint8_t Nop = 251;
inline constexpr uint8_t Prologue = 252;  // at the entry: runs at load up to PrologueEnd
inline constexpr uint8_t PrologueEnd = 253;
inline constexpr uint8_t WaitPlain = 254;  // ms
inline constexpr uint8_t End = 255;
}  // namespace AniOp

class AniProgram {
 public:
  int label();  // a new label: 0, 1, 2, ...
  void bind(int label);
  int label_here();
  void set_entry_here();  // the entry offset (default 0)
  uint32_t here() const { return static_cast<uint32_t>(program_.size()); }

  // An opcode with its operands as given (no check of their number: tests write odd programs).
  void op(uint8_t opcode, std::initializer_list<int64_t> operands = {});
  void byte(uint8_t b);  // a lone byte

  std::vector<uint8_t> bytes() const;  // throws Error when a label is never placed
  void write(const std::filesystem::path& path) const;

 private:
  std::vector<uint8_t> program_;
  std::vector<int64_t> labels_;
  uint32_t entry_ = 0;
};

// A ".mix" voice list: one 32-byte NUL-padded record per name (voice file names without
// extension, given in UTF-8, stored in CP932, at most 31 bytes), no header.
std::vector<uint8_t> MixListBytes(const std::vector<std::string>& names);
void WriteMixList(const std::filesystem::path& path, const std::vector<std::string>& names);

}  // namespace advasm
