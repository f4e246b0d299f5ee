// Every command of the table called with each argument in turn set to a hostile value (the
// others ordinary), in a whole headless run: a few frames after every call draw, tween and mix
// what it set up, and a save point, a save and a load end each part. Nothing may overflow, read
// or write outside its tables or allocate an absurd block: the sanitizer build fails the test on
// any report (an allocation above 320 MiB is one, see below).
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "save/save_buffer.h"
#include "sweep/command_driver.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/common_interface_defs.h>
// A single allocation this large is a report: no size a script gives may get that far.
extern "C" const char* __asan_default_options() { return "max_allocation_size_mb=320:allocator_may_return_null=0"; }
#endif

namespace {

struct Hostile {
  const char* name;
  int32_t value;
};

// The string-variable value names variable 1 + the argument's index.
constexpr int32_t kStringVariable = 0x10000000;
const Hostile kHostile[] = {
    {"INT_MAX", INT32_MAX},        {"INT_MIN", INT32_MIN}, {"none", 0x0FFFFFFF},
    {"string variable", kStringVariable}, {"2^28", 1 << 28}, {"-1", -1}, {"0", 0},
};
constexpr int kHostileCount = sizeof kHostile / sizeof kHostile[0];

constexpr int kFramesAfterCall = 3;
constexpr int kFramesAfterLoad = 6;
constexpr size_t kCommandsPerPart = 24;

// A run of at most kCommandsPerPart commands of one group, in table order.
struct Part {
  uint32_t group;
  int number;
  size_t first, count;
};

void PrintTo(const Part& part, std::ostream* out) {
  *out << "group " << std::hex << part.group << std::dec << " part " << part.number;
}

std::vector<Part> Parts() {
  std::vector<Part> parts;
  for (size_t i = 0; i < kAdvCommandCount;) {
    const uint32_t group = AdvCommandGroup(kAdvCommandTable[i].code);
    size_t end = i;
    while (end < kAdvCommandCount && AdvCommandGroup(kAdvCommandTable[end].code) == group) ++end;
    for (int number = 1; i < end; ++number) {
      const size_t count = std::min(kCommandsPerPart, end - i);
      parts.push_back({group, number, i, count});
      i += count;
    }
  }
  return parts;
}

std::string PartName(const testing::TestParamInfo<Part>& info) {
  char name[32];
  std::snprintf(name, sizeof name, "group_%02x_part_%d", info.param.group, info.param.number);
  return name;
}

// What is being called, for the sanitizer's report.
char g_current[160] = "setting up";

// Walks one part: for each command a call with ordinary arguments (which tells how many it
// pops), then one call per argument and hostile value; after the last, a save point, a save to
// slot 0 and a load of it.
class Sweeper {
 public:
  explicit Sweeper(const Part& part) : part_(part) {}

  bool Step(AdvContext* c) {
    if (!scene_) {
      sweep::SetUpScene(c);
      scene_ = true;
      return true;
    }
    if (wait_ > 0) {
      --wait_;
      return true;
    }
    wait_ = kFramesAfterCall - 1;
    if (command_ < part_.count) {
      CallNext(c);
      return true;
    }
    return Finish(c);
  }
  bool finished() const { return finished_; }
  bool restored() const { return restored_; }

 private:
  void CallNext(AdvContext* c) {
    const AdvCommandInfo& command = kAdvCommandTable[part_.first + command_];
    if (sweep::CommandSkipped(command)) return NextCommand();
    std::vector<int32_t> args(sweep::kPushedArguments, sweep::kOrdinary);
    if (argument_ < 0) {
      std::snprintf(g_current, sizeof g_current, "%s with ordinary arguments", command.name);
      arity_ = sweep::CallCommand(c, command.code, args);
      argument_ = 0;
      if (arity_ <= 0) NextCommand();
      return;
    }
    const Hostile& h = kHostile[value_];
    args[static_cast<size_t>(argument_)] = h.value == kStringVariable ? kStringVariable + 1 + argument_ : h.value;
    std::snprintf(g_current, sizeof g_current, "%s with argument %d = %s", command.name, argument_, h.name);
    sweep::CallCommand(c, command.code, args);
    if (++value_ < kHostileCount) return;
    value_ = 0;
    if (++argument_ >= arity_) NextCommand();
  }
  void NextCommand() {
    ++command_;
    argument_ = -1;
    value_ = 0;
  }
  bool Finish(AdvContext* c) {
    switch (finish_step_++) {
      case 0:
        std::snprintf(g_current, sizeof g_current, "a save point and a save");
        c->saveBuffer.bLock = 0;
        sweep::CallCommand(c, "save_point", {0});
        sweep::CallCommand(c, "save", {0, 0});
        return true;
      case 1:
        std::snprintf(g_current, sizeof g_current, "a load");
        sweep::CallCommand(c, "load", {0});
        restored_ = c->saveBuffer.bValid != 0;
        return true;
      default:
        if (finish_step_ < 2 + kFramesAfterLoad) return true;
        finished_ = true;
        return false;
    }
  }

  const Part part_;
  bool scene_ = false;
  int wait_ = 0;
  size_t command_ = 0;
  int argument_ = -1, arity_ = 0, value_ = 0;
  int finish_step_ = 0;
  bool finished_ = false, restored_ = false;
};

class ArgumentSweep : public testing::TestWithParam<Part> {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    __sanitizer_set_death_callback([] { std::fprintf(stderr, "command sweep: while calling %s\n", g_current); });
#endif
  }
};

TEST_P(ArgumentSweep, HostileArgumentsThenASaveAndALoad) {
  Sweeper sweeper(GetParam());
  sweep::CommandRun run;
  ASSERT_GT(run.Run([&sweeper](AdvContext* c) { return sweeper.Step(c); }), 0);
  EXPECT_TRUE(sweeper.finished());
  EXPECT_TRUE(sweeper.restored()) << "the save point taken after the sweep did not load again";
}

INSTANTIATE_TEST_SUITE_P(Commands, ArgumentSweep, testing::ValuesIn(Parts()), PartName);

}  // namespace
