// Every command of the command table reaches a handler: a script never meets a code that the
// assembler accepts and the engine ignores.
#include <gtest/gtest.h>

#include <string>

#include "script/command_table.h"
#include "script/dispatch.h"

namespace {

TEST(CommandTable, EveryCommandHasAHandler) {
  AdvGroupTableBuild();
  std::string missing;
  for (size_t i = 0; i < kAdvCommandCount; ++i)
    if (!AdvCommandFind(kAdvCommandTable[i].code)) missing += std::string(" ") + kAdvCommandTable[i].name;
  EXPECT_EQ(missing, "");
}

}  // namespace
