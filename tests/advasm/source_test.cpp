// The text syntax: a source assembles to the same files as the builder; bad source is an
// error naming the line, and the command then writes nothing.
#include "advasm/source.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>

// Assembles source text and compares the result with a program made by direct builder calls, then
// checks the error texts and the command-line tool. kSource and Builder() describe the same
// program and must be changed together. The tool test writes kSource to disk, runs the tool as a
// child process and compares its script with the builder's. This declaration gives posix_spawn the
// environment to hand to that child.
extern char** environ;

namespace {

// start and done are used before they are defined, and table is a name inside an operand, so the
// source also covers forward labels and named offsets.
const char kSource[] = R"(; a small program with every kind of line
.stamp 0x00C0FFEE
.entry start
.scramble text, point
.text greeting, "こんにちは"
.text later, 20, "later text"
.file bg, "bg01"
.mem table, 1, 2, 0x30000

helper:
    add r0, 1
    ret
start:  mov r0, 10              ; a counter
loop:
    call text_w, r1, none, none, greeting, 0
    call sp_load, r2, 5, bg, f"chara01", $3
    mov user[r1], sys[r2]
    mov stack[4], temp[r3]
    mov temp[r3+ebp+2], mem[r4+table]
    mov memi[r5+1], local[6]
    mov ebp, -1
    push "inline"
    pop r7
    sub r0, 1
    gosub helper
    lnot r0
    neg r0
    jz done, r0
    jmp loop
done: end
)";

// The calls follow the order of the source lines, because the results are compared byte for byte.
// Label numbers go into the code, so labels are also made in the order the source first mentions
// them: start, helper, loop, done.
advasm::Program Builder() {
  advasm::Program p;
  p.set_stamp(0x00C0FFEE);
  advasm::Label start = p.label();
  // The entry may be set while the label has no place yet; the bind after the helper supplies it.
  p.set_entry(start);
  p.set_scrambled(advasm::Table::Text, true);
  p.set_scrambled(advasm::Table::Point, true);
  const advasm::Text greeting = p.text("こんにちは");
  // The result is dropped because no instruction refers to this text, but the entry must still be
  // there to match the source.
  p.text("later text", 20);
  const advasm::File bg = p.file("bg01");
  const uint32_t table = p.mem_words({1, 2, 0x30000});
  advasm::Label helper = p.label_here();
  p.add(advasm::reg(0), advasm::imm(1));
  p.ret();
  p.bind(start);
  p.mov(advasm::reg(0), advasm::imm(10));
  advasm::Label loop = p.label_here();
  // The 1 is the register written as r1 in the source, given here as a bare number.
  p.call("text_w", 1, {advasm::kNone, advasm::kNone, greeting, advasm::imm(0)});
  p.call("sp_load", 2, {advasm::imm(5), bg, p.file("chara01"), advasm::strvar(3)});
  p.mov(advasm::user(1), advasm::sys(2));
  p.mov(advasm::stack(4), advasm::temp(3));
  // mem_words returned the position of the table, which the source reaches by name as
  // mem[r4+table].
  p.mov(advasm::temp(3, 2), advasm::mem(4, static_cast<int>(table)));
  p.mov(advasm::mem_indirect(5, 1), advasm::local(6));
  p.mov(advasm::ebp(), advasm::imm(-1));
  p.push(p.text("inline"));
  p.pop(advasm::reg(7));
  p.sub(advasm::reg(0), advasm::imm(1));
  p.gosub(helper);
  p.lnot(0);
  p.neg(0);
  // done is made at its first use and placed after the jump back, so jz refers forward.
  advasm::Label done = p.label();
  p.jz(done, advasm::reg(0));
  p.jmp(loop);
  p.bind(done);
  p.end();
  return p;
}

TEST(Source, AssemblesToTheSameFilesAsTheBuilder) {
  const advasm::CompiledFiles text = advasm::AssembleSource(kSource, "small.asm").build();
  const advasm::CompiledFiles built = Builder().build();
  EXPECT_EQ(text.script, built.script);
  EXPECT_EQ(text.text, built.text);
  EXPECT_EQ(text.file, built.file);
  EXPECT_EQ(text.point, built.point);
  EXPECT_EQ(text.mem, built.mem);
}

TEST(Source, AcceptsFullOperationNamesAndRawWords) {
  // .word puts its values into the code unchanged and in order, so it matches two raw() calls.
  const advasm::CompiledFiles a = advasm::AssembleSource("op_mov r0, 1\nop_end\n.word 0x00020000, 5\n", "a").build();
  advasm::Program p;
  p.mov(advasm::reg(0), advasm::imm(1));
  p.end();
  p.raw(0x00020000);
  p.raw(5);
  EXPECT_EQ(a.script, p.build().script);
}

TEST(Source, ErrorsNameTheLineAndTheReason) {
  struct Case {
    const char* source;
    const char* message;
  };
  const Case cases[] = {
      {"nop\ncall no_such_command, r0\n", "t.asm:2: unknown command \"no_such_command\""},
      {"jmp nowhere\nnop\n", "t.asm:1: undefined label \"nowhere\""},
      {"nop\n\nmov r0, 0x100000000\n", "t.asm:3: immediate 0x100000000 is out of range"},
      {"mov r0, -2147483649\n", "t.asm:1: immediate -2147483649 is out of range"},
      {"frobnicate r0\n", "t.asm:1: unknown instruction \"frobnicate\""},
      {"mov r255, 1\n", "t.asm:1: register r255 is out of range"},
      {"mov r0\n", "t.asm:1: mov takes 2 operands, not 1"},
      {"a:\na:\n", "t.asm:2: label \"a\" is defined twice"},
      {".text t, \"x\"\n.file t, \"y\"\n", "t.asm:2: \"t\" is already defined on line 1"},
      {".bogus 1\n", "t.asm:1: unknown directive .bogus"},
      {"push \"unterminated\n", "t.asm:1: bad string"},
      {"push \"\\q\"\n", "t.asm:1: unknown escape \\q"},
      {".scratch none\npush $0\n", "t.asm:2: op_push: value 0x10000000 cannot be an immediate"},
      {"mov temp[r1+5], 0\n", "t.asm:1: temp[] takes an offset only with ebp"},
      {"push stack[64]\n", "t.asm:1: value-stack slot 64 is out of range"},
      {"push f\"a_name_that_is_longer_than_31_bytes\"\n", "t.asm:1: file name"},
      {"mov r0, 1,\n", "t.asm:1: empty operand"},
  };
  for (const Case& c : cases) {
    try {
      advasm::AssembleSource(c.source, "t.asm");
      // Reached only if nothing was thrown. AssembleSource must find these errors itself, since
      // build() is not called.
      ADD_FAILURE() << "no error for: " << c.source;
    } catch (const advasm::Error& e) {
      // rfind with position 0 matches only at the start, so a case may give just the beginning of
      // a message, as "t.asm:1: file name" does.
      EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what() << "\n  wanted: " << c.message;
    }
  }
}

// Returns the tool's exit code, or -1 if it could not be started or waited for, or did not exit
// normally.
int RunAdvasm(const std::filesystem::path& source, const std::filesystem::path& out) {
  const std::string tool = std::string(ADV_BINARY_DIR) + "/advasm";
  // argv keeps bare pointers into these strings, so they need names and must live until the spawn
  // is done.
  const std::string src = source.string(), dst = out.string();
  char* argv[] = {const_cast<char*>(tool.c_str()), const_cast<char*>(src.c_str()), const_cast<char*>("-o"),
                  const_cast<char*>(dst.c_str()), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, tool.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Source, TheCommandWritesTheFilesOrNothing) {
  const std::filesystem::path dir = std::filesystem::path(ADV_BINARY_DIR) / "test_output" / "advasm_command";
  // Output left by an earlier run would spoil the checks that a folder does not exist.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the tool starts.
  std::ofstream(dir / "good.asm") << kSource;
  std::ofstream(dir / "bad.asm") << "nop\njmp nowhere\n";

  EXPECT_EQ(RunAdvasm(dir / "good.asm", dir / "good"), 0);
  const advasm::CompiledFiles want = Builder().build();
  std::ifstream script(dir / "good" / "Script.src", std::ios::binary);
  // The script is compared in full; for the four other files only their existence is checked.
  EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(script), {}), want.script);
  for (const char* name : {"Text.dat", "File.dat", "Point.dat", "Mem.dat"})
    EXPECT_TRUE(std::filesystem::exists(dir / "good" / name)) << name;

  // The error is on the second line, after a valid nop, and still not even the output folder may
  // appear.
  EXPECT_EQ(RunAdvasm(dir / "bad.asm", dir / "bad"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "bad"));
  // missing.asm was not written above, so this covers a source that cannot be opened.
  EXPECT_EQ(RunAdvasm(dir / "missing.asm", dir / "missing"), 1);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
