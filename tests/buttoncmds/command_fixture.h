// The UI fixture with one more helper: a command run as op_call runs it, with its arguments on
// the value stack and its result in V[200], so that a test can drive commands between frames.
#pragma once
#include <initializer_list>
#include <string_view>
#include <vector>

#include "script/command.h"
#include "script/command_table.h"
#include "script/dispatch.h"
#include "script/value_stack.h"
#include "ui/ui_fixture.h"

namespace ui_test {

class CommandTest : public UiTest {
 protected:
  static constexpr int kResult = 200;
  static constexpr int32_t kUnset = 0x5A5A5A5A;

  // The handler's return; ARGS in script order (the first is popped first).
  int Call(std::string_view name, std::initializer_list<int64_t> args = {}) {
    const AdvCommandInfo* info = AdvCommandFindByName(name);
    EXPECT_NE(info, nullptr) << name;
    if (!info) return -1;
    const AdvCommandHandler handler = AdvCommandFind(info->code);
    EXPECT_NE(handler, nullptr) << name << " has no handler";
    if (!handler) return -1;
    const std::vector<int64_t> values(args);
    for (auto it = values.rbegin(); it != values.rend(); ++it) AdvStackPush(ctx(), static_cast<int32_t>(*it));
    ctx()->resultRegister = kResult;
    ctx()->registers[kResult] = kUnset;
    return handler(ctx());
  }
  int32_t Result() const { return reg(kResult); }
  bool Logged(std::string_view text) { return machine_->log().has(text); }
};

}  // namespace ui_test
