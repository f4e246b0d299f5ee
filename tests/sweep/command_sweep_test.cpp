// Every command called with hostile arguments: indexes past their tables and negative numbers. Nothing may read or write outside its tables
// (the sanitizer build watches), hang or crash; what a command does with such values is its own.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "graphics/graphics_fixture.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/script_load.h"
#include "script/value_stack.h"

namespace {

// Commands that wait on the wall clock or leave the run by design.
const std::set<std::string> kSkipped = {"sleep"};

constexpr int kArguments = 16;

struct Pattern {
  const char* name;
  int32_t (*value)(int argument);
};

const Pattern kPatterns[] = {
    {"zeros", [](int) { return 0; }},
    {"minus one", [](int) { return -1; }},
    {"past the tables", [](int) { return 5000; }},
    {"counting", [](int i) { return i * 7 - 20; }},
};

class CommandSweep : public graphics_test::GraphicsTest {
 protected:
  void SetUp() override {
    GraphicsTest::SetUp();
    advasm::Program p;
    p.call("wait_frame", 0);
    p.end();
    Start(p);
    for (int i = 0; i < 16; ++i) std::strcpy(ctx()->stringVariables[i], "sweep");
  }
  void Call(const AdvCommandInfo& command, const Pattern& pattern) {
    AdvContext* c = ctx();
    c->stackDepth = 0;
    for (int i = kArguments - 1; i >= 0; --i) AdvStackPush(c, pattern.value(i));
    c->resultRegister = 200;
    AdvCommandFind(command.code)(c);
  }
};

TEST_F(CommandSweep, HostileArgumentsStayInsideTheTables) {
  AdvGroupTableBuild();
  for (const Pattern& pattern : kPatterns) {
    for (size_t i = 0; i < kAdvCommandCount; ++i) {
      const AdvCommandInfo& command = kAdvCommandTable[i];
      if (kSkipped.count(command.name) || !AdvCommandFind(command.code)) continue;
      SCOPED_TRACE(std::string(pattern.name) + ": " + command.name);
      Call(command, pattern);
    }
    AdvScriptReset(ctx());
  }
}

}  // namespace
