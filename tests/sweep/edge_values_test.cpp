// Script values at the 32-bit edges that once overflowed or reached absurd sizes, each run as a
// short command sequence in a whole headless run (frames drawn and mixed, then a save point, a
// save and a load). The sanitizer build fails a case on any report; the composed position of
// layer 1's picture, where a case names it, is the 32-bit sum that wraps.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "save/save_buffer.h"
#include "sweep/command_driver.h"

namespace {

// One command by name. Arguments left out at the end are filled with kOrdinary by CallCommand, so
// a short list still gives the handler a full stack.
struct Call {
  const char* name;
  std::vector<int32_t> args;
};

// A case passes when its calls find their handlers and the load afterwards leaves a valid save
// buffer; x adds a check of the picture's position where the sum is known.
struct EdgeCase {
  const char* what;
  std::vector<Call> calls;
  std::optional<int32_t> x;  // the composed x of layer 1's picture afterwards
};

// sp_set places layer 1's 24 x 16 picture by slot 10 on a 320 x 240 screen, bottom anchor.
const EdgeCase kCases[] = {
    {"a base x near the top, then an offset", {{"sp_set_ex", {1, 1, 2147483600, 0, 0}}, {"sp_set_offset", {1, 100, 0}}},
     static_cast<int32_t>(2147483600u + 100u)},
    {"an offset of INT_MAX on a shown picture", {{"sp_set_ex", {1, 1, 8, 0, 0}}, {"sp_set_offset", {1, INT32_MAX, 0}}},
     static_cast<int32_t>(8u + 0x7FFFFFFFu)},
    {"an offset of INT_MIN below a negative base", {{"sp_set_ex", {1, 1, -5, 0, 0}}, {"sp_set_offset", {1, INT32_MIN, 0}}},
     static_cast<int32_t>(0x80000000u - 5u)},
    {"a child following a parent at the edge",
     {{"sp_set_ex", {1, 2, 2147483600, 0, 0}}, {"sp_set_child", {1, 2, 0, 0, 0}}, {"sp_set_offset", {1, INT32_MAX, 0}}},
     std::nullopt},
    {"a rotation of INT_MAX turned further",
     {{"sp_set_rotate", {1, INT32_MAX, INT32_MAX, INT32_MAX}}, {"action_rotate", {0, 1, 100, 100, 100, 0}},
      {"action_run", {-1, 0}}},
     std::nullopt},
    {"a straight action of INT_MAX",
     {{"sp_set_ex", {1, 1, 100, 0, 0}}, {"action_straight", {0, 1, INT32_MAX, INT32_MAX, 0, 0}}, {"action_run", {-1, 0}}},
     std::nullopt},
    {"a priority base at the top", {{"set_priority", {INT32_MAX / 134}}, {"sp_set", {1, 1, 10, 2}}, {"run", {}}},
     std::nullopt},
    {"face slots stepped by INT_MAX", {{"face_init", {0, 1, 0, 0, INT32_MAX}}}, std::nullopt},
    {"a choice row of INT_MAX", {{"select_set_offset", {0, INT32_MAX}}}, std::nullopt},
    {"a music volume fade from INT_MIN to none", {{"bgm_set_volume_users", {0, INT32_MIN, 0}},
                                                  {"bgm_set_volume_users", {0, 0x0FFFFFFF, 100}}}, std::nullopt},
    {"a voice volume of INT_MAX",
     {{"set_voice_info", {0, 0x0FFFFFFF, 100, 1}}, {"set_voice_ex_volume", {0, INT32_MAX, 1}}}, std::nullopt},
    {"an autopan range of INT_MAX", {{"voice_autopan_initialize", {INT32_MAX}}}, std::nullopt},
    {"a message window of INT_MAX sizes", {{"text_init", {INT32_MAX, 16, 20, INT32_MAX, INT32_MAX, 16, 0, INT32_MAX}}},
     std::nullopt},
    {"a timed text of INT_MAX sizes", {{"text_time_task_create", {0x0FFFFFFF, 10, 10, INT32_MAX, INT32_MAX}}},
     std::nullopt},
    {"stand-edit limits of INT_MAX", {{"stand_edit", {INT32_MAX, INT32_MAX, INT32_MAX}}}, std::nullopt},
    {"an auto time for a font of INT_MAX",
     {{"text_init", {INT32_MAX, 1, 1, 1, 1, 1, 1, 1}}, {"text_cat", {0x0FFFFFFF, 0x0FFFFFFF, 0x0FFFFFFF, 0}}},
     std::nullopt},
    {"a click-wait icon after a window at x INT_MAX with a ruby of INT_MAX",
     {{"text_init", {24, INT32_MAX, INT32_MAX, 280, 100, 16, 0, INT32_MAX}}, {"text_set_icon_mode", {1}},
      {"text_w", {0x0FFFFFFF, 0x0FFFFFFF, 0x10000007, 0}}},
     std::nullopt},
    {"a thumbnail of INT_MIN x INT_MIN", {{"save_set_thumbnail_size", {INT32_MIN, INT32_MIN}}}, std::nullopt},
    {"a thumbnail of INT_MAX x INT_MAX", {{"save_set_thumbnail_size", {INT32_MAX, INT32_MAX}}}, std::nullopt},
    {"a backlog page of a window INT_MAX wide",
     {{"text_init", {24, 16, 20, INT32_MAX, 100, 16, 0, 0}}, {"history_begin", {}}}, std::nullopt},
    {"a name field at x 2147483600", {{"player_name_set_begin", {0x0FFFFFFF, 1, 2147483600, 77, 1, 1, 1}}},
     std::nullopt},
};

// Calls are three frames apart, so what one call set up is composed and mixed before the next one
// changes it.
constexpr int kFramesAfterCall = 3;
constexpr int kPosWord = 100;  // TempMemory words sp_get_pos writes

class EdgeValues : public testing::TestWithParam<EdgeCase> {};

// The lambda is a timeline driven by the frame number. With two calls, step 0 builds the scene,
// steps 1 and 4 make the calls, step 7 reads the position and saves, step 8 loads, steps 9 to 12
// let the loaded state run, and step 13 ends the run.
TEST_P(EdgeValues, RunSaveAndLoadWithoutAReport) {
  const EdgeCase& edge = GetParam();
  std::optional<int32_t> x;
  bool restored = false;
  int frame = 0;
  sweep::CommandRun run;
  const int frames = run.Run([&](AdvContext* c) {
    const int step = frame++;
    const int calls = static_cast<int>(edge.calls.size());
    if (step == 0) {
      sweep::SetUpScene(c);
    } else if (step <= calls * kFramesAfterCall) {
      // Steps 1, 4, 7 and so on make a call; the division below turns them into indexes 0, 1, 2.
      // The steps between do nothing and let the engine run.
      if ((step - 1) % kFramesAfterCall == 0) {
        const Call& call = edge.calls[static_cast<size_t>((step - 1) / kFramesAfterCall)];
        // CallCommand gives -1 for a name or code without a handler, so a misspelt command fails
        // here instead of passing as a call that did nothing.
        EXPECT_GE(sweep::CallCommand(c, call.name, call.args), 0) << call.name;
      }
    } else if (step == calls * kFramesAfterCall + 1) {
      // The position is read before the save and load, so it shows what the calls produced and not
      // what the load rebuilt.
      sweep::CallCommand(c, "sp_get_pos", {1, kPosWord, -1, -1});
      x = c->tempMemory[kPosWord];
      // The save point is taken first, so that the save after it has a state from this frame to
      // store.
      sweep::CallCommand(c, "save_point", {0});
      sweep::CallCommand(c, "save", {0, 0});
    } else if (step == calls * kFramesAfterCall + 2) {
      sweep::CallCommand(c, "load", {0});
      restored = c->saveBuffer.bValid != 0;
    } else if (step > calls * kFramesAfterCall + 6) {
      return false;
    }
    return true;
  });
  // Zero frames means the step was not reached, and the checks below would then say nothing about
  // the case.
  ASSERT_GT(frames, 0);
  EXPECT_TRUE(restored);
  if (edge.x) {
    // Both sides are optional, so a run that ended before the position was read fails as well.
    EXPECT_EQ(x, edge.x);
  }
}

// GoogleTest takes only letters, digits and underscores in a parameter name and wants each name
// once. Spaces and punctuation become underscores, so two descriptions that differ only in those
// would clash.
std::string CaseName(const testing::TestParamInfo<EdgeCase>& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
}

// GoogleTest finds this overload through the argument's namespace and prints the description in a
// failure instead of the raw bytes of the struct.
void PrintTo(const EdgeCase& edge, std::ostream* out) { *out << edge.what; }

INSTANTIATE_TEST_SUITE_P(Cases, EdgeValues, testing::ValuesIn(kCases), CaseName);

}  // namespace
