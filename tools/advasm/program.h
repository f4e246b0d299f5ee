// advasm::Program: builds a compiled script (Script.src and its tables Text.dat, File.dat,
// Point.dat, Mem.dat) instruction by instruction, then writes the five files.
//
//   advasm::Program p;
//   advasm::Label loop = p.label();
//   p.mov(advasm::reg(0), advasm::imm(10));
//   p.bind(loop);
//   p.call("text_w", 1, {advasm::kNone, advasm::kNone, p.text("こんにちは"), advasm::imm(0)});
//   p.sub(advasm::reg(0), advasm::imm(1));
//   p.jz(loop, advasm::reg(0));   // ... jumps when the value is 0
//   p.end();
//   p.write("/tmp/game");
//
// Every mistake (unknown command, a register out of range, an unplaced label, a name too long
// for File.dat, ...) throws advasm::Error with a message that says what is wrong.
#pragma once
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace advasm {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The operand value that the text and file-name commands read as "no text" / "no name".
inline constexpr uint32_t kNoneValue = 0x0FFFFFFFu;
// Text and file-name operands with this bit name string variable (value & 0x0FFFFFFF).
inline constexpr uint32_t kStringVariableBit = 0x10000000u;

// Limits of the operand fields.
inline constexpr int kRegisterCount = 255;  // V[0]..V[254]
inline constexpr int kValueStackSlots = 64;
inline constexpr int kLocalFrameSize = 512;
inline constexpr int kMaxFrameOffset = 0x0FFF;  // the 12-bit h field of kinds 5, 6, 7

// One operand of a core operation. Build it with the functions below.
struct Operand {
  enum class Kind : uint8_t {
    Immediate,     // kind 0 / 0xA..0xF: the word itself
    UserMemory,    // kind 1: UserMemory[V[index]]
    SystemMemory,  // kind 2: SystemMemory[V[index]]
    Stack,         // kind 3: value-stack slot `index` from the bottom
    Register,      // kind 4: V[index]
    TempMemory,    // kind 5: TempMemory[V[index] + (offset ? offset + ebp : 0)]
    MemWord,       // kind 6: Mem.dat word 4 + V[index] + offset
    MemIndirect,   // kind 7: Mem.dat word 4 + V[index] + bits 16..27 of Mem.dat word 4 + offset
    LocalFrame,    // kind 8: AdvLocalFrame[esp - index]
    Ebp,           // kind 9: the frame register ebp
    FileRecord,    // an immediate File.dat record number, known once every name is in
  };
  Kind kind = Kind::Immediate;
  uint32_t value = 0;   // Immediate: the 32-bit value; FileRecord: the file's id in the Program
  uint32_t index = 0;   // the n field
  uint32_t offset = 0;  // the h field

  bool operator==(const Operand&) const = default;
};

// Immediate: any 32-bit value, given signed or unsigned (-2147483648 .. 4294967295). Values
// 0x10000000..0x9FFFFFFF do not fit one word; the Program builds them in its scratch register.
Operand imm(int64_t value);
Operand none();           // imm(0x0FFFFFFF): "no text" / "no file name"
Operand strvar(int n);    // imm(0x10000000 | n): string variable n as a text or file operand
Operand reg(int n);       // V[n], n 0..254
Operand user(int reg);    // UserMemory[V[reg]]
Operand sys(int reg);     // SystemMemory[V[reg]]
Operand stack(int slot);  // value-stack slot 0..63
// TempMemory[V[reg]] when frame_offset is 0, else TempMemory[V[reg] + frame_offset + ebp]
// (frame_offset 1..4095).
Operand temp(int reg, int frame_offset = 0);
Operand mem(int reg, int word = 0);           // Mem.dat word `word` (0 = first after the header) + V[reg]
Operand mem_indirect(int reg, int word = 0);  // Mem.dat word V[reg] + bits 16..27 of word `word`
Operand local(int n);                         // AdvLocalFrame[esp - n], n 0..511
Operand ebp();

inline constexpr Operand kNone{Operand::Kind::Immediate, kNoneValue, 0, 0};

// The 32-bit operand word of an operand whose value is known (not a wide immediate and not a
// file record); throws Error otherwise.
uint32_t EncodeOperand(const Operand& operand);
// True when the value fits one immediate word.
bool IsImmediateValue(uint32_t value);

// A label: its number is its Point.dat entry (label n is the word at size - 4n); label 0 is
// offset 0, the first code word, and is never placed.
struct Label {
  uint32_t number = 0;
  operator Operand() const { return imm(number); }  // a label-number argument
  static Label zero() { return Label{0}; }
};

// A Text.dat entry: its byte offset (the operand value) and its text number.
struct Text {
  uint32_t offset = 0;
  uint32_t number = 0;
  operator Operand() const { return imm(offset); }
};

// A File.dat name: its record number is fixed only when the names are sorted at write.
struct File {
  uint32_t id = 0;
  operator Operand() const {
    Operand o;
    o.kind = Operand::Kind::FileRecord;
    o.value = id;
    return o;
  }
};

// The five files as bytes.
struct CompiledFiles {
  std::vector<uint8_t> script;  // Script.src
  std::vector<uint8_t> text;    // Text.dat
  std::vector<uint8_t> file;    // File.dat
  std::vector<uint8_t> point;   // Point.dat
  std::vector<uint8_t> mem;     // Mem.dat
};

// Names of the five files in a game folder.
inline constexpr const char* kScriptFileName = "Script.src";
inline constexpr const char* kTextFileName = "Text.dat";
inline constexpr const char* kFileFileName = "File.dat";
inline constexpr const char* kPointFileName = "Point.dat";
inline constexpr const char* kMemFileName = "Mem.dat";

enum class Table : uint8_t { Text, File, Point, Mem };

class Program {
 public:
  Program();

  // --- header -------------------------------------------------------------------------------
  void set_stamp(uint32_t stamp);  // the build stamp (header word 1)
  void set_entry(Label label);     // first instruction to run (default: the first code word)
  // Tables written with "$" and scrambled bytes 16..end. Off by default.
  void set_scrambled(bool on);
  void set_scrambled(Table table, bool on);

  // --- labels ---------------------------------------------------------------------------------
  Label label();           // a new label, numbered 1, 2, ... in order of creation
  void bind(Label label);  // places it at the current code offset (once)
  Label label_here();      // label() + bind()
  uint32_t here() const;   // current code offset (bytes from the start of the code)

  // --- tables ---------------------------------------------------------------------------------
  // A Text.dat entry from UTF-8, stored in CP932. Numbers count 0, 1, ... unless given.
  Text text(std::string_view utf8);
  Text text(std::string_view utf8, uint32_t number);
  // The same with bytes that are already CP932 (stored as given).
  Text text_cp932(std::string_view bytes, uint32_t number);
  Text text_cp932(std::string_view bytes);
  // A File.dat name from UTF-8: stored in CP932, ASCII letters upper-cased (double-byte
  // characters untouched), at most 31 bytes. The same name twice gives the same record.
  File file(std::string_view utf8_name);
  // Record number of a name among the names added so far (names sort by unsigned bytes).
  uint32_t file_number(std::string_view utf8_name) const;
  // Appends Mem.dat words; returns the index of the first (0 = first word after the header).
  uint32_t mem_words(std::span<const int32_t> words);
  uint32_t mem_words(std::initializer_list<int32_t> words);

  // --- scratch register -------------------------------------------------------------------------
  // The register used to build values that cannot be immediates (default V[254]); -1 refuses
  // such values instead.
  void set_scratch_register(int n);
  int scratch_register() const;

  // --- core operations (in number order) ------------------------------------------------------
  void mov(const Operand& dst, const Operand& src);
  void add(const Operand& dst, const Operand& src);
  void sub(const Operand& dst, const Operand& src);
  void mul(const Operand& dst, const Operand& src);
  void div(const Operand& dst, const Operand& src);
  void and_(const Operand& dst, const Operand& src);
  void or_(const Operand& dst, const Operand& src);
  void xor_(const Operand& dst, const Operand& src);
  void jmp(const Operand& label_number);      // a Label, or any operand holding a label number
  void jz(Label label, const Operand& cond);  // jumps when cond's value is 0
  void gosub(const Operand& label_number);
  void eq(const Operand& dst, const Operand& src);
  void ne(const Operand& dst, const Operand& src);
  void le(const Operand& dst, const Operand& src);
  void ge(const Operand& dst, const Operand& src);
  void lt(const Operand& dst, const Operand& src);
  void gt(const Operand& dst, const Operand& src);
  void lor(const Operand& dst, const Operand& src);
  void land(const Operand& dst, const Operand& src);
  void lnot(int reg);
  void end();
  void nop();
  // op_call of a command by name or code; the result goes to V[result_register].
  void call(std::string_view command, int result_register);
  void call(uint32_t code, int result_register);
  // Pushes the arguments last first (so the command's first pop is the first argument), then calls.
  void call(std::string_view command, int result_register, std::initializer_list<Operand> args);
  void call(std::string_view command, int result_register, std::span<const Operand> args);
  void ret();
  void reset();
  void mod(const Operand& dst, const Operand& src);
  void shl(const Operand& dst, const Operand& src);
  void sar(const Operand& dst, const Operand& src);
  void neg(int reg);
  void pop(const Operand& dst);
  void push(const Operand& src);
  void enter(const Operand& count);
  void leave(const Operand& count);

  // Any operation by number with its operands, checked against the operation's layout.
  void op(uint16_t number, std::span<const Operand> operands);
  // A raw code word (for tests of malformed code).
  void raw(uint32_t word);

  // --- output -------------------------------------------------------------------------------
  CompiledFiles build() const;                         // throws Error (e.g. a label never placed)
  void write(const std::filesystem::path& dir) const;  // creates dir; all five files or none

  const std::vector<uint32_t>& code() const { return code_; }

 private:
  struct FileName {
    std::string bytes;  // CP932, upper-cased
  };
  struct FileFixup {
    size_t word;  // index into code_
    uint32_t id;
  };

  void emit(uint32_t word);
  void emit_operand(const Operand& operand);
  void binary(uint16_t number, const Operand& dst, const Operand& src);
  void unary(uint16_t number, const Operand& operand);
  Operand prepare_source(const Operand& src, const Operand* dst, uint16_t number);
  void build_wide(int reg, uint32_t value);
  Text add_text(std::string bytes, uint32_t number);
  std::vector<uint32_t> file_order() const;  // record number of each file id

  uint32_t stamp_ = 0;
  Label entry_{0};
  bool scrambled_[4] = {false, false, false, false};
  int scratch_ = kRegisterCount - 1;
  std::vector<uint32_t> code_;
  std::vector<int64_t> labels_;  // offset of label n at [n - 1]; -1 = not placed
  std::vector<uint8_t> text_body_;
  uint32_t text_next_number_ = 0;
  uint32_t text_count_ = 0;
  std::vector<FileName> files_;
  std::vector<FileFixup> file_fixups_;
  std::vector<int32_t> mem_;
};

}  // namespace advasm
