// The command table: every command of groups 0x02 to 0x17 with its code 0xGGNNNN and name, and
// the core operations of group 0x01. The engine's dispatch and the assembler both read it, so a
// name and its code are written down exactly once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

// One command reachable through op_call.
struct AdvCommandInfo {
  uint32_t code;     // 0xGGNNNN: group GG, number NNNN within the group
  const char* name;  // the script's command name
};

// All commands, sorted by code. Unassigned numbers inside a group have no entry.
extern const AdvCommandInfo kAdvCommandTable[];
extern const size_t kAdvCommandCount;

// The lowest and highest group that holds commands.
enum : uint32_t {
  ADV_COMMAND_GROUP_FIRST = 0x02,
  ADV_COMMAND_GROUP_LAST = 0x17,
  ADV_COMMAND_GROUP_COUNT = 0x18,  // entries of the group table, indexed by code >> 16
};

inline constexpr uint32_t AdvCommandGroup(uint32_t code) { return code >> 16; }
inline constexpr uint32_t AdvCommandNumber(uint32_t code) { return code & 0xFFFFu; }

// The entry of a code or name; nullptr when none.
const AdvCommandInfo* AdvCommandFindByCode(uint32_t code);
const AdvCommandInfo* AdvCommandFindByName(std::string_view name);

// Number of handler slots group `group` needs: its highest command number + 1 (0 for a group
// without commands). Numbers below it without an entry are empty slots.
uint32_t AdvCommandGroupLength(uint32_t group);

// How the words after a core instruction word are laid out.
enum AdvCoreOpLayout : uint8_t {
  ADV_OP_LAYOUT_NONE,        // no words
  ADV_OP_LAYOUT_DST_SRC,     // destination operand, then source operand
  ADV_OP_LAYOUT_DST,         // one operand written (op_pop)
  ADV_OP_LAYOUT_SRC,         // one operand read (op_push, op_enter, op_leave)
  ADV_OP_LAYOUT_LABEL,       // one operand holding a label number (op_jmp, gosub)
  ADV_OP_LAYOUT_LABEL_COND,  // raw label-number word, then a condition operand (op_jz)
  ADV_OP_LAYOUT_RAW_REG,     // raw word, register number in its low 16 bits (op_lnot, op_neg)
  ADV_OP_LAYOUT_CALL,        // raw command code, raw result-register number (op_call)
};

// One core operation: instruction word 0x00010000 + number.
struct AdvCoreOpInfo {
  uint16_t number;   // 0x01..0x21
  const char* name;  // e.g. "op_mov", "gosub", "ret"
  uint8_t words;     // words that follow the instruction word
  AdvCoreOpLayout layout;
};

enum : uint32_t {
  ADV_CORE_GROUP_WORD = 0x00010000u,  // instruction word = this + operation number
  ADV_CORE_OP_FIRST = 0x01,
  ADV_CORE_OP_LAST = 0x21,
  ADV_CORE_OP_COUNT = 33,
  ADV_CORE_OP_SLOTS = 34,  // handler slots indexed by the low 16 bits; slot 0 is empty
};

// The 33 operations, in number order (kAdvCoreOpTable[i].number == i + 1).
extern const AdvCoreOpInfo kAdvCoreOpTable[ADV_CORE_OP_COUNT];

inline constexpr uint32_t AdvCoreOpWord(uint16_t number) { return ADV_CORE_GROUP_WORD + number; }

// The entry of an operation number (1..0x21) or name; nullptr when none.
const AdvCoreOpInfo* AdvCoreOpFind(uint32_t number);
const AdvCoreOpInfo* AdvCoreOpFindByName(std::string_view name);

// Operation numbers the engine and assembler name directly.
enum : uint16_t {
  ADV_OP_MOV = 0x01,
  ADV_OP_ADD,
  ADV_OP_SUB,
  ADV_OP_MUL,
  ADV_OP_DIV,
  ADV_OP_AND,
  ADV_OP_OR,
  ADV_OP_XOR,
  ADV_OP_JMP,
  ADV_OP_JZ,
  ADV_OP_GOSUB,
  ADV_OP_EQ,
  ADV_OP_NE,
  ADV_OP_LE,
  ADV_OP_GE,
  ADV_OP_LT,
  ADV_OP_GT,
  ADV_OP_LOR,
  ADV_OP_LAND,
  ADV_OP_LNOT,
  ADV_OP_END,
  ADV_OP_NOP,
  ADV_OP_CALL,
  ADV_OP_RET,
  ADV_OP_RESET,
  ADV_OP_MOD,
  ADV_OP_SHL,
  ADV_OP_SAR,
  ADV_OP_NEG,
  ADV_OP_POP,
  ADV_OP_PUSH,
  ADV_OP_ENTER,
  ADV_OP_LEAVE,
};
