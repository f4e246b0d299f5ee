// The Program builder: instructions, labels and the four tables.
#include "advasm/program.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "advasm/cp932.h"
#include "advasm/output.h"
#include "script/command_table.h"

namespace advasm {
namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// For the memory kinds the index is a register number too, so loading a scratch value into that
// register would change what the operand refers to. Stack and local-frame indexes are slot numbers
// and do not count.
bool UsesRegister(const Operand& o, int r) {
  switch (o.kind) {
    case Operand::Kind::UserMemory:
    case Operand::Kind::SystemMemory:
    case Operand::Kind::Register:
    case Operand::Kind::TempMemory:
    case Operand::Kind::MemWord:
    case Operand::Kind::MemIndirect:
      return static_cast<int>(o.index) == r;
    default:
      return false;
  }
}

// Such a value has to be built in a register. The value of a file record is an id, so it is not
// tested.
bool IsWideImmediate(const Operand& o) { return o.kind == Operand::Kind::Immediate && !IsImmediateValue(o.value); }

void CheckRegisterNumber(const char* what, int r) {
  if (r < 0 || r >= kRegisterCount)
    throw Error(std::string(what) + " " + std::to_string(r) + " is out of range 0.." +
                std::to_string(kRegisterCount - 1));
}

const char* OpName(uint16_t number) {
  const AdvCoreOpInfo* info = AdvCoreOpFind(number);
  return info ? info->name : "?";
}

}  // namespace

Program::Program() = default;

// --- header ---------------------------------------------------------------------------------

void Program::set_stamp(uint32_t stamp) { stamp_ = stamp; }

// The label need not be placed yet, since build looks up its offset. Label 0 passes and stands for
// the start of the code.
void Program::set_entry(Label label) {
  if (label.number > labels_.size()) throw Error("entry: label " + std::to_string(label.number) + " does not exist");
  entry_ = label;
}

void Program::set_scrambled(bool on) { std::fill(std::begin(scrambled_), std::end(scrambled_), on); }

void Program::set_scrambled(Table table, bool on) { scrambled_[static_cast<int>(table)] = on; }

// --- labels ---------------------------------------------------------------------------------

Label Program::label() {
  // -1 marks a label that is not placed yet. Numbers start at 1, so label n lives in labels_[n -
  // 1]: the first call fills slot 0 and returns 1.
  labels_.push_back(-1);
  return Label{static_cast<uint32_t>(labels_.size())};
}

void Program::bind(Label label) {
  if (label.number == 0) throw Error("label 0 always stands for offset 0 and cannot be placed");
  if (label.number > labels_.size()) throw Error("label " + std::to_string(label.number) + " does not exist");
  int64_t& slot = labels_[label.number - 1];
  if (slot >= 0) throw Error("label " + std::to_string(label.number) + " is placed twice");
  slot = here();
}

Label Program::label_here() {
  Label l = label();
  bind(l);
  return l;
}

// Bytes from the first code word, without the 12-byte header of Script.src: after three words it
// is 12.
uint32_t Program::here() const { return static_cast<uint32_t>(code_.size() * 4); }

// --- tables ---------------------------------------------------------------------------------

Text Program::add_text(std::string bytes, uint32_t number) {
  if (bytes.find('\0') != std::string::npos) throw Error("a text cannot hold a NUL byte");
  // The offset counts the 16-byte table header, so the first text is at 16. "AB" takes 4 number
  // bytes, 2 text bytes and a NUL, which puts the next text at 23.
  const size_t offset = 16 + text_body_.size();
  if (offset >= 0x10000000u) throw Error("Text.dat is full (offsets must stay below 0x10000000)");
  for (int i = 0; i < 4; ++i) text_body_.push_back(static_cast<uint8_t>(number >> (8 * i)));
  text_body_.insert(text_body_.end(), bytes.begin(), bytes.end());
  text_body_.push_back(0);
  // The count covers both the number of texts and the highest number: at 3, a text numbered 9
  // makes it 10, and one numbered 2 after that makes it 11.
  text_count_ = std::max(text_count_ + 1, number + 1);
  text_next_number_ = std::max(text_next_number_, number + 1);
  return Text{static_cast<uint32_t>(offset), number};
}

Text Program::text(std::string_view utf8) { return add_text(Utf8ToCp932(utf8), text_next_number_); }

Text Program::text(std::string_view utf8, uint32_t number) { return add_text(Utf8ToCp932(utf8), number); }

Text Program::text_cp932(std::string_view bytes, uint32_t number) { return add_text(std::string(bytes), number); }

Text Program::text_cp932(std::string_view bytes) { return add_text(std::string(bytes), text_next_number_); }

File Program::file(std::string_view utf8_name) {
  // Names are stored and compared in upper case, so "bg01" and "BG01" are one file.
  std::string name = UpperCaseName(Utf8ToCp932(utf8_name));
  if (name.empty()) throw Error("a file name cannot be empty");
  if (name.find('\0') != std::string::npos) throw Error("a file name cannot hold a NUL byte");
  if (name.size() > 31)
    throw Error("file name \"" + std::string(utf8_name) + "\" is " + std::to_string(name.size()) +
                " bytes in CP932; File.dat holds at most 31");
  // The id is the position in order of adding and stays fixed. It is not the record number in
  // File.dat, which file_order works out.
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].bytes == name) return File{static_cast<uint32_t>(i)};
  files_.push_back(FileName{std::move(name)});
  return File{static_cast<uint32_t>(files_.size() - 1)};
}

// Gives the record number for each id. With "B" added first and "A" second, the sorted ids are 1,
// 0 and the result is 2, 1, so a new name can move the records of earlier ones.
std::vector<uint32_t> Program::file_order() const {
  std::vector<uint32_t> ids(files_.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<uint32_t>(i);
  // Records compare as 32 NUL-padded unsigned bytes: the same as comparing the names bytewise
  // as unsigned with a shorter name first.
  std::sort(ids.begin(), ids.end(), [this](uint32_t a, uint32_t b) {
    // Names have at most 31 bytes, so they fit and the rest stays zero. They are also distinct, so
    // no two records tie.
    uint8_t ra[32] = {}, rb[32] = {};
    std::memcpy(ra, files_[a].bytes.data(), files_[a].bytes.size());
    std::memcpy(rb, files_[b].bytes.data(), files_[b].bytes.size());
    return std::memcmp(ra, rb, 32) < 0;
  });
  // Record 0 stays empty: the engine reads file number 0 as "no file" (a stopped BGM slot, an
  // absent layer), so no named file may have it.
  std::vector<uint32_t> record(files_.size());
  for (size_t pos = 0; pos < ids.size(); ++pos) record[ids[pos]] = static_cast<uint32_t>(pos + 1);
  return record;
}

// The number holds for the names added so far; a later file that sorts before this one moves it up
// by one.
uint32_t Program::file_number(std::string_view utf8_name) const {
  const std::string name = UpperCaseName(Utf8ToCp932(utf8_name));
  for (size_t i = 0; i < files_.size(); ++i)
    if (files_[i].bytes == name) return file_order()[i];
  throw Error("file name \"" + std::string(utf8_name) + "\" was never added");
}

uint32_t Program::mem_words(std::span<const int32_t> words) {
  // An index in words, not bytes. An empty span adds nothing and returns the current end.
  const uint32_t first = static_cast<uint32_t>(mem_.size());
  mem_.insert(mem_.end(), words.begin(), words.end());
  return first;
}

uint32_t Program::mem_words(std::initializer_list<int32_t> words) {
  return mem_words(std::span<const int32_t>(words.begin(), words.size()));
}

// --- scratch register -------------------------------------------------------------------------

void Program::set_scratch_register(int n) {
  // -1 turns the scratch register off; a wide immediate that needs it then throws.
  if (n != -1) CheckRegisterNumber("scratch register", n);
  scratch_ = n;
}

int Program::scratch_register() const { return scratch_; }

// --- encoding ---------------------------------------------------------------------------------

void Program::emit(uint32_t word) {
  // Counted in words: 0x3FFFFFF0 / 4 = 0x0FFFFFFC, which keeps byte offsets, with the file header
  // added, within 32 bits.
  if (code_.size() >= 0x3FFFFFF0u / 4) throw Error("the code is too long");
  code_.push_back(word);
}

void Program::emit_operand(const Operand& operand) {
  if (operand.kind == Operand::Kind::FileRecord) {
    if (operand.value >= files_.size()) throw Error("file operand of an unknown file");
    // The record number depends on the full set of names, so the position of the word is noted and
    // build fills it in. This comes before emit, as code_.size() would be one word too far
    // afterwards.
    file_fixups_.push_back(FileFixup{code_.size(), operand.value});
    emit(0);
    return;
  }
  emit(EncodeOperand(operand));
}

// Three words: value >> 4 moved in, shifted left by 4, the low 4 bits or'ed in.
void Program::build_wide(int r, uint32_t value) {
  // For 0x12345678 this moves in 0x01234567, shifts it to 0x12345670 and ors in 8. Each part is
  // below 0x10000000 and so can stand as a plain immediate. For 0x20000000 the low bits are 0 and
  // the or is left out.
  emit(AdvCoreOpWord(ADV_OP_MOV));
  emit(EncodeOperand(reg(r)));
  emit(value >> 4);
  emit(AdvCoreOpWord(ADV_OP_SHL));
  emit(EncodeOperand(reg(r)));
  emit(4);
  if (value & 15u) {
    emit(AdvCoreOpWord(ADV_OP_OR));
    emit(EncodeOperand(reg(r)));
    emit(value & 15u);
  }
}

// May emit whole instructions, so callers run it before they emit their own operation word;
// otherwise these would land between that word and its operands. The earlier content of the
// scratch register is lost.
Operand Program::prepare_source(const Operand& src, const Operand* dst, uint16_t number) {
  if (!IsWideImmediate(src)) return src;
  if (scratch_ < 0)
    throw Error(std::string(OpName(number)) + ": value " + Hex(src.value) +
                " cannot be an immediate (0x10000000..0x9FFFFFFF) and no scratch register is set");
  // Building the value would overwrite the register before the operation uses it: adding
  // 0x12345678 to V[3] with scratch register 3 would lose the old V[3].
  if (dst && UsesRegister(*dst, scratch_))
    throw Error(std::string(OpName(number)) + ": value " + Hex(src.value) + " must be built in V[" +
                std::to_string(scratch_) + "], which the destination uses");
  build_wide(scratch_, src.value);
  return reg(scratch_);
}

void Program::binary(uint16_t number, const Operand& dst, const Operand& src) {
  // Only a source may go through the scratch register; for a destination the result would land in
  // the copy.
  if (IsWideImmediate(dst) || dst.kind == Operand::Kind::FileRecord)
    throw Error(std::string(OpName(number)) + ": the destination cannot be " +
                (dst.kind == Operand::Kind::FileRecord ? std::string("a file record") : Hex(dst.value)));
  // Only mov can do this, because it ignores the old value of the register, while an add still
  // needs it.
  if (number == ADV_OP_MOV && dst.kind == Operand::Kind::Register && IsWideImmediate(src)) {
    build_wide(static_cast<int>(dst.index), src.value);  // built in place, no scratch needed
    return;
  }
  const Operand s = prepare_source(src, &dst, number);
  emit(AdvCoreOpWord(number));
  emit_operand(dst);
  emit_operand(s);
}

void Program::unary(uint16_t number, const Operand& operand) {
  const Operand s = prepare_source(operand, nullptr, number);
  emit(AdvCoreOpWord(number));
  emit_operand(s);
}

// --- core operations ------------------------------------------------------------------------

void Program::mov(const Operand& d, const Operand& s) { binary(ADV_OP_MOV, d, s); }
void Program::add(const Operand& d, const Operand& s) { binary(ADV_OP_ADD, d, s); }
void Program::sub(const Operand& d, const Operand& s) { binary(ADV_OP_SUB, d, s); }
void Program::mul(const Operand& d, const Operand& s) { binary(ADV_OP_MUL, d, s); }
void Program::div(const Operand& d, const Operand& s) { binary(ADV_OP_DIV, d, s); }
void Program::and_(const Operand& d, const Operand& s) { binary(ADV_OP_AND, d, s); }
void Program::or_(const Operand& d, const Operand& s) { binary(ADV_OP_OR, d, s); }
void Program::xor_(const Operand& d, const Operand& s) { binary(ADV_OP_XOR, d, s); }
void Program::jmp(const Operand& l) { unary(ADV_OP_JMP, l); }

void Program::jz(Label label, const Operand& cond) {
  if (label.number > labels_.size()) throw Error("op_jz: label " + std::to_string(label.number) + " does not exist");
  const Operand c = prepare_source(cond, nullptr, ADV_OP_JZ);
  emit(AdvCoreOpWord(ADV_OP_JZ));
  // The label goes out as its bare number, which Point.dat maps to an offset, so it may be placed
  // later.
  emit(label.number);
  emit_operand(c);
}

void Program::gosub(const Operand& l) { unary(ADV_OP_GOSUB, l); }
void Program::eq(const Operand& d, const Operand& s) { binary(ADV_OP_EQ, d, s); }
void Program::ne(const Operand& d, const Operand& s) { binary(ADV_OP_NE, d, s); }
void Program::le(const Operand& d, const Operand& s) { binary(ADV_OP_LE, d, s); }
void Program::ge(const Operand& d, const Operand& s) { binary(ADV_OP_GE, d, s); }
void Program::lt(const Operand& d, const Operand& s) { binary(ADV_OP_LT, d, s); }
void Program::gt(const Operand& d, const Operand& s) { binary(ADV_OP_GT, d, s); }
void Program::lor(const Operand& d, const Operand& s) { binary(ADV_OP_LOR, d, s); }
void Program::land(const Operand& d, const Operand& s) { binary(ADV_OP_LAND, d, s); }

void Program::lnot(int r) {
  CheckRegisterNumber("op_lnot: register", r);
  emit(AdvCoreOpWord(ADV_OP_LNOT));
  // This operation takes the bare register number, not an operand word: register 3 is written as
  // 3, not as 0x40000003.
  emit(static_cast<uint32_t>(r));
}

void Program::end() { emit(AdvCoreOpWord(ADV_OP_END)); }
void Program::nop() { emit(AdvCoreOpWord(ADV_OP_NOP)); }

void Program::call(uint32_t code, int result_register) {
  CheckRegisterNumber("op_call: result register", result_register);
  emit(AdvCoreOpWord(ADV_OP_CALL));
  emit(code);
  emit(static_cast<uint32_t>(result_register));
}

void Program::call(std::string_view command, int result_register) {
  const AdvCommandInfo* info = AdvCommandFindByName(command);
  if (!info) throw Error("unknown command \"" + std::string(command) + "\"");
  call(info->code, result_register);
}

void Program::call(std::string_view command, int result_register, std::span<const Operand> args) {
  // The name and the register are checked before the pushes, so a mistake in either throws before
  // an argument is emitted.
  if (!AdvCommandFindByName(command)) throw Error("unknown command \"" + std::string(command) + "\"");
  CheckRegisterNumber("op_call: result register", result_register);
  // The last argument goes first: a, b, c are pushed as c, b, a. Several wide arguments can share
  // the scratch register, as each one is pushed before the next is built.
  for (size_t i = args.size(); i-- > 0;) push(args[i]);
  call(command, result_register);
}

void Program::call(std::string_view command, int result_register, std::initializer_list<Operand> args) {
  call(command, result_register, std::span<const Operand>(args.begin(), args.size()));
}

void Program::ret() { emit(AdvCoreOpWord(ADV_OP_RET)); }
void Program::reset() { emit(AdvCoreOpWord(ADV_OP_RESET)); }
void Program::mod(const Operand& d, const Operand& s) { binary(ADV_OP_MOD, d, s); }
void Program::shl(const Operand& d, const Operand& s) { binary(ADV_OP_SHL, d, s); }
void Program::sar(const Operand& d, const Operand& s) { binary(ADV_OP_SAR, d, s); }

void Program::neg(int r) {
  CheckRegisterNumber("op_neg: register", r);
  emit(AdvCoreOpWord(ADV_OP_NEG));
  emit(static_cast<uint32_t>(r));
}

void Program::pop(const Operand& d) {
  if (IsWideImmediate(d) || d.kind == Operand::Kind::FileRecord)
    throw Error("op_pop: the destination cannot be a wide immediate or a file record");
  emit(AdvCoreOpWord(ADV_OP_POP));
  emit_operand(d);
}

void Program::push(const Operand& s) { unary(ADV_OP_PUSH, s); }
void Program::enter(const Operand& count) { unary(ADV_OP_ENTER, count); }
void Program::leave(const Operand& count) { unary(ADV_OP_LEAVE, count); }

// Checks the operand count against the operation table and then hands over to the named methods,
// so both ways give the same words and the same checks.
void Program::op(uint16_t number, std::span<const Operand> operands) {
  const AdvCoreOpInfo* info = AdvCoreOpFind(number);
  if (!info) throw Error("no core operation " + std::to_string(number));
  size_t wanted = info->words;
  // Callers pass two operands for these layouts, a label and a condition or a command code and a
  // result register, whatever word count the table gives.
  if (info->layout == ADV_OP_LAYOUT_LABEL_COND || info->layout == ADV_OP_LAYOUT_CALL) wanted = 2;
  if (operands.size() != wanted)
    throw Error(std::string(info->name) + " takes " + std::to_string(wanted) + " operands, not " +
                std::to_string(operands.size()));
  auto raw_number = [&](const Operand& o, const char* what) -> uint32_t {
    if (o.kind != Operand::Kind::Immediate) throw Error(std::string(info->name) + ": " + what + " must be a number");
    return o.value;
  };
  switch (info->layout) {
    case ADV_OP_LAYOUT_NONE:
      emit(AdvCoreOpWord(number));
      break;
    case ADV_OP_LAYOUT_DST_SRC:
      binary(number, operands[0], operands[1]);
      break;
    case ADV_OP_LAYOUT_DST:
      pop(operands[0]);
      break;
    case ADV_OP_LAYOUT_SRC:
    case ADV_OP_LAYOUT_LABEL:
      unary(number, operands[0]);
      break;
    case ADV_OP_LAYOUT_LABEL_COND:
      jz(Label{raw_number(operands[0], "the label")}, operands[1]);
      break;
    case ADV_OP_LAYOUT_RAW_REG: {
      const Operand& o = operands[0];
      if (o.kind != Operand::Kind::Register) throw Error(std::string(info->name) + " takes a register");
      number == ADV_OP_LNOT ? lnot(static_cast<int>(o.index)) : neg(static_cast<int>(o.index));
      break;
    }
    case ADV_OP_LAYOUT_CALL: {
      const uint32_t result = raw_number(operands[1], "the result register");
      // A result above 0x7FFFFFFF, such as 0xFFFFFFFF, becomes -1, which call refuses as out of
      // range.
      call(raw_number(operands[0], "the command code"), static_cast<int>(result > 0x7FFFFFFF ? -1 : result));
      break;
    }
  }
}

void Program::raw(uint32_t word) { emit(word); }

// --- output ---------------------------------------------------------------------------------

namespace {

void PutU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Twelve zero bytes and the count make the 16-byte header; SealTable later sets byte 0.
std::vector<uint8_t> TableHeader(uint32_t count) {
  std::vector<uint8_t> out(12, 0);
  PutU32(out, count);
  return out;
}
}  // namespace

CompiledFiles Program::build() const {
  // Has to come first: a -1 left in labels_ would go into Point.dat as the offset 0xFFFFFFFF.
  for (size_t i = 0; i < labels_.size(); ++i)
    if (labels_[i] < 0) throw Error("label " + std::to_string(i + 1) + " is never placed");

  CompiledFiles out;

  // Script.src: magic, stamp, entry, code with the file records filled in.
  std::vector<uint32_t> code = code_;
  const std::vector<uint32_t> record = file_order();
  // Filled into a copy, so the builder keeps its zeros and can be extended and built again with
  // other record numbers.
  for (const FileFixup& f : file_fixups_) code[f.word] = record[f.id];
  out.script = {'S', 'v', '2', '0'};
  PutU32(out.script, stamp_);
  // Counted from the start of the file: magic, stamp and entry take 4 bytes each before the code,
  // so label 0 gives 12.
  PutU32(out.script, 12 + (entry_.number ? static_cast<uint32_t>(labels_[entry_.number - 1]) : 0));
  for (uint32_t w : code) PutU32(out.script, w);

  out.text = TableHeader(text_count_);
  out.text.insert(out.text.end(), text_body_.begin(), text_body_.end());

  out.file = TableHeader(static_cast<uint32_t>(files_.size() + 1));
  out.file.insert(out.file.end(), 32, 0);  // record 0: no file
  std::vector<uint32_t> by_record(files_.size());
  // Turns the id-to-record list around, with 1 taken off because by_record leaves out the empty
  // record: records 2, 1 give the ids 1, 0.
  for (size_t id = 0; id < files_.size(); ++id) by_record[record[id] - 1] = static_cast<uint32_t>(id);
  for (uint32_t id : by_record) {
    const std::string& name = files_[id].bytes;
    out.file.insert(out.file.end(), name.begin(), name.end());
    out.file.insert(out.file.end(), 32 - name.size(), 0);
  }

  // Point.dat: label n is the word at size - 4n, so the last label comes first.
  out.point = TableHeader(static_cast<uint32_t>(labels_.size()));
  // With two labels the table has 24 bytes: label 1 is at 20 and label 2 at 16.
  for (size_t n = labels_.size(); n > 0; --n) PutU32(out.point, static_cast<uint32_t>(labels_[n - 1]));

  out.mem = TableHeader(static_cast<uint32_t>(mem_.size()));
  for (int32_t w : mem_) PutU32(out.mem, static_cast<uint32_t>(w));

  // Sealing is the last step, because scrambling covers all the bytes after the header and nothing
  // may be added later. Script.src has its own header and is not sealed.
  SealTable(out.text, scrambled_[static_cast<int>(Table::Text)]);
  SealTable(out.file, scrambled_[static_cast<int>(Table::File)]);
  SealTable(out.point, scrambled_[static_cast<int>(Table::Point)]);
  SealTable(out.mem, scrambled_[static_cast<int>(Table::Mem)]);
  return out;
}

void Program::write(const std::filesystem::path& dir) const {
  // Built in full first, so an error in the program leaves the folder untouched. It must live
  // through the call, as the list holds pointers into it.
  const CompiledFiles f = build();
  WriteFiles(dir, {{kScriptFileName, &f.script},
                   {kTextFileName, &f.text},
                   {kFileFileName, &f.file},
                   {kPointFileName, &f.point},
                   {kMemFileName, &f.mem}});
}

}  // namespace advasm
