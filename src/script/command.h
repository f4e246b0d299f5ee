// Command handlers: how a command of any group receives its arguments and returns its result.
//
// A handler takes the context, pops its arguments in the order the script wrote them, writes
// its result with AdvSetResult and returns 1 (0 makes the run loop log an internal error):
//
//   int CmdGetPrivateProfileInt(AdvContext* ctx) {
//     AdvArgs args(ctx);
//     AdvFileName ini = args.FileName(false);
//     AdvText section = args.Text();
//     int32_t fallback = args.Int();
//     AdvSetResult(ctx, ...);
//     return 1;
//   }
//
// A family of commands declares its table in its own .cpp; it is registered before main and
// merged into the group table when the script is loaded:
//
//   namespace {
//   const AdvCommandEntry kCommands[] = {
//       {0x120025, "get_private_profile_int", CmdGetPrivateProfileInt},
//   };
//   const AdvCommandRegistration kRegistration(kCommands);
//   }
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

struct AdvContext;

using AdvCommandHandler = int (*)(AdvContext* context);

struct AdvCommandEntry {
  uint32_t code;  // 0xGGNNNN
  const char* name;
  AdvCommandHandler handler;
};

// Adds a family's entries to the registry (before main, from a static object).
class AdvCommandRegistration {
 public:
  AdvCommandRegistration(const AdvCommandEntry* entries, size_t count);
  template <size_t N>
  explicit AdvCommandRegistration(const AdvCommandEntry (&entries)[N])
      : AdvCommandRegistration(entries, N) {}
};

// A text operand: the Text.dat entry's text number and its text (CP932), or a string
// variable's text (number 0), or empty.
struct AdvText {
  uint32_t number = 0;
  std::string text;
};

// A file-name operand: 32 bytes, NUL-terminated.
struct AdvFileName {
  char name[32] = {};
  const char* c_str() const { return name; }
  bool empty() const { return name[0] == 0; }
};

// Pops typed arguments from the value stack.
class AdvArgs {
 public:
  explicit AdvArgs(AdvContext* context) : context_(context) {}
  // An integer (AdvStackPop).
  int32_t Int();
  // A text operand, read with AdvGetText.
  AdvText Text();
  // A file-name operand, read with AdvGetFileName; MARK records the access.
  AdvFileName FileName(bool mark);
  // A label number, resolved to its Point.dat offset (a jump goes to 12 + offset). A number
  // outside Point.dat gives 0 and sets *valid to false when given.
  uint32_t Label(bool* valid = nullptr);

 private:
  AdvContext* context_;
};

// V[result register] := value (the register named by the op_call being run).
void AdvSetResult(AdvContext* context, int32_t value);
