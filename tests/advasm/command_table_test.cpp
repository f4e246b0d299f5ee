// The command table: one entry per command, ordered, with the groups' empty numbers left empty.
#include "script/command_table.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Walks the command and core operation tables and checks the lookups built on them. A command code
// holds its group above the low 16 bits and its number within the group below, so strictly rising
// codes also rule out duplicates. The group counts, the empty numbers and the lookups by name and
// code then check the same table from different sides. Core operations have a separate table with
// its own lookups.
TEST(CommandTable, CodesAscendAndNamesAreUnique) {
  std::set<std::string> names;
  for (size_t i = 0; i < kAdvCommandCount; ++i) {
    const AdvCommandInfo& c = kAdvCommandTable[i];
    if (i > 0) {
      EXPECT_LT(kAdvCommandTable[i - 1].code, c.code) << c.name;
    }
    EXPECT_GE(AdvCommandGroup(c.code), uint32_t{ADV_COMMAND_GROUP_FIRST}) << c.name;
    EXPECT_LE(AdvCommandGroup(c.code), uint32_t{ADV_COMMAND_GROUP_LAST}) << c.name;
    EXPECT_TRUE(names.insert(c.name).second) << "duplicate name " << c.name;
  }
}

// Commands per group and the handler slots each group needs (highest number + 1).
TEST(CommandTable, GroupsHoldTheirCommands) {
  // A group with gaps needs more slots than it has commands. Group 0x03 has 93 commands and 96
  // slots, and its three gaps are the numbers 0, 1 and 0x0a tested below.
  struct Case {
    uint32_t group;
    size_t commands;
    uint32_t slots;
  };
  const Case cases[] = {
      {0x02, 68, 68}, {0x03, 93, 96}, {0x04, 21, 21}, {0x05, 19, 19}, {0x06, 11, 11},   {0x07, 13, 13},
      {0x08, 48, 49}, {0x09, 65, 65}, {0x0a, 38, 41}, {0x0b, 14, 14}, {0x0c, 3, 3},     {0x0d, 31, 31},
      {0x0e, 26, 26}, {0x0f, 14, 14}, {0x10, 6, 6},   {0x11, 46, 47}, {0x12, 162, 165}, {0x13, 4, 4},
      {0x14, 12, 12}, {0x15, 5, 5},   {0x16, 3, 3},   {0x17, 3, 3},
  };
  size_t total = 0;
  for (const Case& c : cases) {
    size_t n = 0;
    // The comparison adds 1 for a command of this group and 0 for the others.
    for (size_t i = 0; i < kAdvCommandCount; ++i) n += AdvCommandGroup(kAdvCommandTable[i].code) == c.group;
    EXPECT_EQ(n, c.commands) << "group " << c.group;
    EXPECT_EQ(AdvCommandGroupLength(c.group), c.slots) << "group " << c.group;
    total += n;
  }
  // If the sums agree, no command lies in a group that the list above leaves out.
  EXPECT_EQ(total, kAdvCommandCount);
  EXPECT_EQ(AdvCommandGroupLength(0x00), 0u);
  EXPECT_EQ(AdvCommandGroupLength(0x01), 0u);
  EXPECT_EQ(AdvCommandGroupLength(0x18), 0u);
}

TEST(CommandTable, EmptyNumbersHaveNoEntry) {
  // Most of these are gaps inside a group. 0x1200a5 is one past the last slot of group 0x12, whose
  // 165 slots end at 0xa4, and the last two codes lie in groups without commands.
  for (uint32_t code : {0x030000u, 0x030001u, 0x03000au, 0x080002u, 0x0a0012u, 0x0a0013u, 0x0a0014u, 0x110016u,
                        0x120000u, 0x12000au, 0x120011u, 0x1200a5u, 0x010001u, 0x180000u})
    EXPECT_EQ(AdvCommandFindByCode(code), nullptr) << std::hex << code;
}

TEST(CommandTable, LooksUpByNameAndCode) {
  struct Case {
    uint32_t code;
    const char* name;
  };
  const Case cases[] = {
      {0x020000, "text_init"},
      {0x02000f, "text_w"},
      {0x020043, "text_init_ex"},
      {0x030002, "sp_set"},
      {0x030005, "sp_cls"},
      {0x080003, "btn_set"},
      {0x0a0005, "thumbnail_set"},
      {0x0d0000, "voice_play"},
      {0x0f0000, "debug_print"},
      {0x120001, "app_exec"},
      {0x120024, "get_private_profile_string"},
      {0x1200a4, "player_name_get_str"},
      {0x14000a, "mul"},
      {0x150000, "create_thread"},
      {0x170002, "get_message_param"},
  };
  for (const Case& c : cases) {
    const AdvCommandInfo* by_code = AdvCommandFindByCode(c.code);
    // ASSERT ends the test here, because the next line reads through the pointer.
    ASSERT_NE(by_code, nullptr) << c.name;
    EXPECT_STREQ(by_code->name, c.name);
    const AdvCommandInfo* by_name = AdvCommandFindByName(c.name);
    ASSERT_NE(by_name, nullptr) << c.name;
    EXPECT_EQ(by_name->code, c.code);
  }
  EXPECT_EQ(AdvCommandFindByName("no_such_command"), nullptr);
  EXPECT_EQ(AdvCommandFindByName(""), nullptr);
  EXPECT_EQ(AdvCommandFindByName("op_mov"), nullptr);  // core operations are not commands
}

TEST(CoreOpTable, NumbersNamesAndLayouts) {
  // words counts the operand words after the instruction word: op_jz has 2, a label and a
  // condition, and op_end has none.
  struct Case {
    uint16_t number;
    const char* name;
    uint8_t words;
    AdvCoreOpLayout layout;
  };
  const Case cases[] = {
      {0x01, "op_mov", 2, ADV_OP_LAYOUT_DST_SRC},   {0x09, "op_jmp", 1, ADV_OP_LAYOUT_LABEL},
      {0x0a, "op_jz", 2, ADV_OP_LAYOUT_LABEL_COND}, {0x0b, "gosub", 1, ADV_OP_LAYOUT_LABEL},
      {0x14, "op_lnot", 1, ADV_OP_LAYOUT_RAW_REG},  {0x15, "op_end", 0, ADV_OP_LAYOUT_NONE},
      {0x17, "op_call", 2, ADV_OP_LAYOUT_CALL},     {0x18, "ret", 0, ADV_OP_LAYOUT_NONE},
      {0x1d, "op_neg", 1, ADV_OP_LAYOUT_RAW_REG},   {0x1e, "op_pop", 1, ADV_OP_LAYOUT_DST},
      {0x1f, "op_push", 1, ADV_OP_LAYOUT_SRC},      {0x21, "op_leave", 1, ADV_OP_LAYOUT_SRC},
  };
  for (const Case& c : cases) {
    const AdvCoreOpInfo* op = AdvCoreOpFindByName(c.name);
    ASSERT_NE(op, nullptr) << c.name;
    EXPECT_EQ(op->number, c.number) << c.name;
    EXPECT_EQ(op->words, c.words) << c.name;
    EXPECT_EQ(op->layout, c.layout) << c.name;
    // Both lookups must return the same table entry, not just equal contents.
    EXPECT_EQ(AdvCoreOpFind(c.number), op);
  }
  // Entry i holds number i + 1, with no gaps, so numbers start at 1. That is why 0 finds nothing
  // below, nor does 0x22, one past op_leave.
  for (uint32_t i = 0; i < ADV_CORE_OP_COUNT; ++i) EXPECT_EQ(kAdvCoreOpTable[i].number, i + 1);
  EXPECT_EQ(AdvCoreOpFind(0), nullptr);
  EXPECT_EQ(AdvCoreOpFind(0x22), nullptr);
  // The instruction word has 1 in its upper half and the operation number, 0x17, in its lower
  // half.
  EXPECT_EQ(AdvCoreOpWord(ADV_OP_CALL), 0x00010017u);
}

}  // namespace
