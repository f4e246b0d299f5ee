// The system commands: skip and auto with the window's buttons, the settings of system.dat,
// fonts, keys, window queries, date and time, the memory stack, call records and fast skips.
#include "buttoncmds/command_fixture.h"

#include "support/engine_run.h"

#include "core/task_data.h"
#include "os/config.h"
#include "os/local_time.h"
#include "platform/effect.h"
#include "platform/font.h"
#include "platform/list.h"
#include "platform/window.h"
#include "save/save_buffer.h"
#include "script/vm_shared.h"
#include "script/call_records.h"

namespace ui_test {
namespace {

// Starts each test with an idle script that has already run one frame, so commands can be called
// on a live context. Tests that need a script of their own drop this machine and start another.
class SystemCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    Program p;
    Idle(p);
    Start(p);
    Frame();
  }
  // Refers into the current machine's data, so a reference kept across machine_.reset() would
  // dangle.
  AdvSystemData& settings() { return machine_->data()->system; }
  // The cell row a sprite shows. The button tests read it to see the on or off picture without
  // looking at pixels.
  static uint32_t Row(KuvHandle sprite) {
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(sprite, info);
    return info[KUV_INFO_CELL_Y];
  }
};

TEST_F(SystemCommandTest, EveryButtonAndSystemCommandHasItsHandler) {
  for (size_t i = 0; i < kAdvCommandCount; ++i) {
    const AdvCommandInfo& info = kAdvCommandTable[i];
    const uint32_t group = AdvCommandGroup(info.code);
    // Commands of other groups are passed over, so a missing handler there does not fail this
    // test. EXPECT lets one run name every gap in these two groups.
    if (group == 0x08 || group == 0x09) {
      EXPECT_NE(AdvCommandFind(info.code), nullptr) << info.name;
    }
  }
}

// Refusal needs three things at once: skip is being turned on, the current message is unread, and
// the setting does not allow skipping unread text. The first case has all three, and each of the
// next three lacks one of them.
TEST_F(SystemCommandTest, SkipOnAnUnreadMessageIsRefusedUnlessUnreadTextMayBeSkipped) {
  struct Case {
    int32_t skip_unread, read, argument;
    uint8_t stored;
    bool refused;
  } cases[] = {
      {0, 0, 1, 0, true},
      {0, 1, 1, 1, false},
      {1, 0, 1, 1, false},
      {0, 0, 0, 0, false},    // turning it off is never refused
      {0, 1, 256, 0, false},  // one byte: 256 is 0
      {0, 1, 0x102, 2, false},
  };
  for (const Case& k : cases) {
    machine_->log().clear();
    // 9 is a value none of the cases stores, so a refused call shows as an unchanged 9 and an
    // accepted one as the stored byte. The log and message block are emptied too, so nothing
    // carries over from the case before.
    ctx()->skipMode = 9;
    ctx()->messages = AdvMessageBlock{};
    settings().bSkipUnread = k.skip_unread;
    ctx()->textWindow.bCurrentRead = k.read;
    ASSERT_EQ(Call("skip_set", {k.argument}), 1);
    EXPECT_EQ(ctx()->skipMode, k.refused ? 9 : k.stored) << k.argument;
    // A refusal also posts message 1 with parameter 0 and marks the block pending; an accepted
    // call must leave both untouched.
    EXPECT_EQ(ctx()->messages.slots[1].flag, k.refused ? 1 : 0);
    EXPECT_EQ(ctx()->messages.slots[1].parameter, 0);
    EXPECT_EQ(ctx()->messages.pending != 0, k.refused);
    EXPECT_EQ(Logged("cancel skip_set"), k.refused);
  }
  // The last case stored the low byte of 0x102, and the query gives that 2 back rather than a
  // plain 1.
  Call("skip_is");
  EXPECT_EQ(Result(), 2);
}

TEST_F(SystemCommandTest, SkipAndAutoShowTheirRowOnTheWindowsButtons) {
  MakeButton(0, 2, 10, 10, nullptr, nullptr, nullptr);
  MakeButton(0, 3, 60, 10, nullptr, nullptr, nullptr);
  // The third argument is the role: button 2 becomes the one skip_set updates (role 1), button 3
  // the one auto_set updates (role 3).
  ASSERT_EQ(Call("btn_expansion", {0, 2, 1}), 1);
  ASSERT_EQ(Call("btn_expansion", {0, 3, 3}), 1);
  const KuvHandle skip = AdvButtonSlot(ctx(), 0, 2)->lpImage->hSprite;
  const KuvHandle automatic = AdvButtonSlot(ctx(), 0, 3)->lpImage->hSprite;
  // With unread text allowed, skip_set cannot be refused here whatever the current message's read
  // state is.
  settings().bSkipUnread = 1;

  ctx()->textWindow.lButtonGroup = 0xFFFF;  // no group attached
  ASSERT_EQ(Call("skip_set", {1}), 1);
  // The command still pops its argument and returns normally; a missing group costs only the
  // button update and leaves a log line.
  EXPECT_TRUE(Logged("not skip button"));
  EXPECT_EQ(Row(skip), 0u);

  ctx()->textWindow.lButtonGroup = 0;
  ASSERT_EQ(Call("skip_set", {1}), 1);
  // On is row 3 and off is row 0, for both buttons.
  EXPECT_EQ(Row(skip), 3u);
  ASSERT_EQ(Call("auto_set", {1}), 1);
  EXPECT_EQ(Row(automatic), 3u);
  EXPECT_EQ(ctx()->autoWord, 1);
  ASSERT_EQ(Call("skip_set", {0}), 1);
  EXPECT_EQ(Row(skip), 0u);

  // Button 9 was not made, so auto_set finds no sprite to change. It logs that, yet the mode is
  // still switched off, as auto_is shows.
  ASSERT_EQ(Call("btn_expansion", {0, 9, 3}), 1);  // the auto role names no button
  ASSERT_EQ(Call("auto_set", {0}), 1);
  EXPECT_TRUE(Logged("*Warnning auto_set SpriteIcon is NULL !!"));
  Call("auto_is");
  EXPECT_EQ(Result(), 0);
}

// Values outside the range are not clamped to the nearer end: -1 becomes 100, not 0. The value is
// checked both through the getter and in the stored settings.
TEST_F(SystemCommandTest, AutoSpeedKeepsZeroToHundredElseHundred) {
  const struct {
    int32_t given, stored;
  } cases[] = {{0, 0}, {50, 50}, {100, 100}, {101, 100}, {-1, 100}};
  for (const auto& k : cases) {
    ASSERT_EQ(Call("auto_set_time", {k.given}), 1);
    Call("auto_get_time");
    EXPECT_EQ(Result(), k.stored) << k.given;
    EXPECT_EQ(settings().lAutoSpeed, k.stored);
  }
}

TEST_F(SystemCommandTest, SettingsAreKeptInTheSystemData) {
  struct Case {
    const char* setter;
    const char* getter;
    int32_t AdvSystemData::*field;
    int32_t value;
  } cases[] = {
      {"set_skip_unread", "get_skip_unread", &AdvSystemData::bSkipUnread, 1},
      {"aspect_position_enable", "get_aspect_position_enable", &AdvSystemData::bAspectPosition, 0},
      {"set_hide_cursor_time", "get_hide_cursor_time", &AdvSystemData::dwCursorHideTime, 3000},
      {"set_window_mode", "get_window_mode", &AdvSystemData::lWindowMode, 1},
      {"set_effect_enable", "get_effect_enable", &AdvSystemData::bEffectEnable, 0},
      {"set_allmosaicthumbnail", nullptr, &AdvSystemData::bAllMosaicThumbnail, 1},
  };
  for (const Case& k : cases) {
    // 7 differs from every value in the table, so a setter that wrote nothing would be caught even
    // where the value is 0.
    settings().*k.field = 7;
    ASSERT_EQ(Call(k.setter, {k.value}), 1) << k.setter;
    EXPECT_EQ(settings().*k.field, k.value) << k.setter;
    // This setting has no getter in the table, so the field check above has to do.
    if (!k.getter) continue;
    Call(k.getter);
    EXPECT_EQ(Result(), k.value) << k.getter;
  }
  // The table left effects off and the window mode at 1. Turning effects on again also shows that
  // the setter reaches the platform's own flag, and the last call puts the mode back to 0.
  Call("set_effect_enable", {1});
  EXPECT_EQ(KuvEffectEnableIs(), 1);
  Call("set_window_mode", {0});
}

TEST_F(SystemCommandTest, FontCommandsReachThePlatformFont) {
  // The setter returns the size it replaced, so a known size must be in place first.
  KuvFontSetFontSize(24);
  ASSERT_EQ(Call("set_font_size", {30}), 1);
  EXPECT_EQ(Result(), 24);  // the size it replaced
  Call("get_font_size");
  EXPECT_EQ(Result(), 30);
  ASSERT_EQ(Call("set_font_color", {0x112233, 0x445566}), 1);
  // Index 0 reads back the first colour given to the setter, index 1 the second.
  Call("get_font_color", {0});
  EXPECT_EQ(Result(), 0x112233);
  Call("get_font_color", {1});
  EXPECT_EQ(Result(), 0x445566);
  ASSERT_EQ(Call("set_font_effect", {2}), 1);
  Call("get_font_effect");
  EXPECT_EQ(Result(), 2);
  ASSERT_EQ(Call("set_font_type", {1}), 1);
  Call("get_font_type");
  EXPECT_EQ(Result(), 1);
}

// The two names sit on either side of the limit: 28 letters and .tga make 32 characters and are
// refused, 27 letters make 31 and pass. 0x10000001 and 0x10000002 name string variables 1 and 2.
TEST_F(SystemCommandTest, TgaNamesThatLeaveNoRoomForTheExtensionAreRefused) {
  std::snprintf(ctx()->stringVariables[1], ADV_STRING_VARIABLE_SIZE, "%s", std::string(28, 'A').c_str());
  std::snprintf(ctx()->stringVariables[2], ADV_STRING_VARIABLE_SIZE, "%s", std::string(27, 'B').c_str());
  ASSERT_EQ(Call("load_font_ex", {0x10000001}), 1);
  EXPECT_TRUE(Logged("load_font_ex : name too long"));
  ASSERT_EQ(Call("set_cursor", {0x10000001, 1, 1}), 1);
  EXPECT_TRUE(Logged("set_cursor : name too long"));
  // Without this, lines logged by the refused calls would still be there when the accepted ones
  // are checked.
  machine_->log().clear();
  ASSERT_EQ(Call("load_font_ex", {0x10000002}), 1);
  EXPECT_TRUE(Logged("load_font_ex " + std::string(27, 'B') + ".tga"));
  // 0x0FFFFFFF stands for no name at all, which set_cursor accepts and logs as NULL.
  ASSERT_EQ(Call("set_cursor", {0x0FFFFFFF, 0, 0}), 1);
  EXPECT_TRUE(Logged("set_cursor NULL"));
}

TEST_F(SystemCommandTest, KeyCommands) {
  ASSERT_EQ(Call("key_canncel", {8, 3}), 1);
  EXPECT_EQ(ctx()->keyCancelMask, 8u);
  EXPECT_EQ(ctx()->keyCancelArg, 3);
  ASSERT_EQ(Call("key_canncel", {0, 0}), 1);

  // The shift binds tighter than the bar, so this is Ctrl together with the F1 bit moved up two
  // places. A frame has to run before the command sees the keys.
  machine_->KeyDown(KUV_KEY_CTRL | KUV_KEY_F1 << 2);
  Frame();
  Call("get_on_key");
  EXPECT_EQ(static_cast<uint32_t>(Result()), KUV_KEY_CTRL | KUV_KEY_F1 << 2);

  ctx()->collectedKeys = 0x44;
  Call("get_collected_keys");
  EXPECT_EQ(Result(), 0x44);
  ASSERT_EQ(Call("clear_push_keys"), 1);
  EXPECT_EQ(ctx()->collectedKeys, 0u);

  ctx()->textWindow.bAdvance = 1;
  // No key-up was sent, so Ctrl and the function key are still down here. The command has to hide
  // them as well as drop the pending text advance.
  ASSERT_EQ(Call("input_clear"), 1);
  EXPECT_EQ(ctx()->textWindow.bAdvance, 0);
  Call("get_on_key");
  EXPECT_EQ(Result(), 0);  // held keys are hidden until released
}

TEST_F(SystemCommandTest, MouseAndWindowQueriesWriteTheirVariables) {
  MoveTo(33, 44);
  Frame();
  // A marker that must survive the next call: -1 as a target means that coordinate is not written.
  // The call after it skips x instead and replaces the marker with y.
  ctx()->tempMemory[11] = -7;
  ASSERT_EQ(Call("get_mouse_pos", {10, -1}), 1);
  EXPECT_EQ(ctx()->tempMemory[10], 33);
  EXPECT_EQ(ctx()->tempMemory[11], -7);
  ASSERT_EQ(Call("get_mouse_pos", {4096, 11}), 1);  // past TempMemory: nothing
  EXPECT_EQ(ctx()->tempMemory[11], 44);

  KuvWindowRect desktop{};
  KuvGetDesktopRect(&desktop);
  ASSERT_EQ(Call("get_monitor_size", {20, 21}), 1);
  EXPECT_EQ(ctx()->tempMemory[20], desktop.right - desktop.left);
  EXPECT_EQ(ctx()->tempMemory[21], desktop.bottom - desktop.top);

  const struct {
    int32_t index, value;
  } metrics[] = {{0, desktop.right - desktop.left}, {1, desktop.bottom - desktop.top}, {34, 136}, {35, 39},
                 {80, 1}, {94, 0}, {-3, 0}};
  // Indexes 0 and 1 must agree with the desktop rectangle read above. The last two, one of them
  // negative, must give 0.
  for (const auto& m : metrics) {
    Call("get_system_metrics", {m.index});
    EXPECT_EQ(Result(), m.value) << m.index;
  }

  ASSERT_EQ(Call("change_aspect_mode", {2}), 1);
  // Mode 7 is refused with a log line and leaves the earlier mode 2 in force; the final call
  // returns to mode 0.
  ASSERT_EQ(Call("change_aspect_mode", {7}), 1);
  EXPECT_TRUE(Logged("change_aspect_mode : mode 7 outside 0..3"));
  Call("get_aspect_mode");
  EXPECT_EQ(Result(), 2);
  Call("change_aspect_mode", {0});
}

TEST_F(SystemCommandTest, DateAndTimeNumbersComeFromTheLocalClock) {
  // The clock is fixed so that the numbers can be checked exactly. The configuration and the
  // elapsed source outlive the test's machine, so both are put back at the end.
  adv::os::Config config = adv::os::config();
  const adv::os::Config saved = config;
  config.time = "2026-03-04 12:34:56";
  adv::os::configure(config);
  adv::os::set_elapsed_source([] { return uint64_t{789}; });
  Call("get_time_number");
  // The time of day is written as digits, then milliseconds: 12:34:56 with 789 gives 123456789.
  // The latest time, 235959999, still fits 32 bits.
  EXPECT_EQ(Result(), 123456 * 1000 + 789);
  Call("get_date_number");
  // Year * 10000 + month * 100 + day: 20260000 + 300 + 4.
  EXPECT_EQ(Result(), 20260304);
  // Each target is a TempMemory index, and -1 leaves the day out.
  ASSERT_EQ(Call("get_date", {1, 2, -1}), 1);
  EXPECT_EQ(ctx()->tempMemory[1], 2026);
  EXPECT_EQ(ctx()->tempMemory[2], 3);
  adv::os::set_elapsed_source(nullptr);
  adv::os::configure(saved);
}

TEST_F(SystemCommandTest, MemoryStackKeepsThirtyTwoFrames) {
  // Pushes frames marked 0 to 32. The stack holds 32, so the last push is logged and dropped; the
  // pop then brings back 31, not 32, and leaves a depth of 31.
  for (int i = 0; i < 33; ++i) {
    ctx()->tempMemory[0] = i;
    ASSERT_EQ(Call("push_memory_stack"), 1);
  }
  EXPECT_TRUE(Logged("push memory stack over"));
  ctx()->tempMemory[0] = -1;
  ASSERT_EQ(Call("pop_memory_stack"), 1);
  EXPECT_EQ(ctx()->tempMemory[0], 31);
  EXPECT_EQ(ctx()->memoryStack.depth, 31);
  ctx()->userMemory[1023] = 5;
  ASSERT_EQ(Call("clear_m_vars"), 1);
  EXPECT_EQ(ctx()->userMemory[1023], 0);
}

// lpop with 0 removes one record and lpop with 2 removes two. The frame pop count is one less than
// a positive argument (2 gives 1), while 0 and INT32_MIN are stored as they are, so the smallest
// value is not decremented past the range.
TEST_F(SystemCommandTest, LpopPopsCallRecordsAndSetsTheFramePopCount) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Call("lpush", {0}), 1);
  Call("lsize");
  EXPECT_EQ(Result(), 3);
  ASSERT_EQ(Call("lpop", {0}), 1);  // one record, no frame pops
  EXPECT_EQ(ctx()->framePopCount, 0);
  Call("lsize");
  EXPECT_EQ(Result(), 2);
  ASSERT_EQ(Call("lpop", {2}), 1);
  EXPECT_EQ(ctx()->framePopCount, 1);
  EXPECT_EQ(KuvListGetDataCount(ctx()->retStack, ADV_TAG_DATA_ENTRY), 0);
  ASSERT_EQ(Call("lpop", {5}), 1);
  // Five pops are asked of an empty stack, and the count of 1 shows that the loop ends at the
  // first failure instead of logging five times.
  EXPECT_EQ(machine_->log().count("error : lpop non stack"), 1);  // stops at the empty stack
  ASSERT_EQ(Call("lpop", {INT32_MIN}), 1);
  EXPECT_EQ(ctx()->framePopCount, INT32_MIN);
  // Put back to zero so that the huge negative count is not left behind for whatever runs next on
  // this context.
  ctx()->framePopCount = 0;
}

// The return address pushed by hand takes the place of a real call. Register 1 staying 0 proves
// that the code after ret was passed over, and register 2 that the label was reached.
TEST_F(SystemCommandTest, LpushMakesTheNextRetGoToTheLabel) {
  Program p;
  Label target = p.label();
  p.call("lpush", 0, {target});
  p.ret();
  p.mov(advasm::reg(1), imm(9));  // never reached
  Idle(p);
  p.bind(target);
  p.mov(advasm::reg(2), imm(5));
  Idle(p);
  machine_.reset();
  Start(p);
  Frame();
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(reg(2), 5);
}

// get_async_key and is_active in a whole headless run: the held Ctrl key is seen by its virtual
// key codes, other keys are not.
TEST(SystemCommandRun, AsyncKeysFollowTheHeldKeysOfTheActiveWindow) {
  Program p;
  p.mov(advasm::reg(10), imm(0));
  Label loop = p.label_here();
  const int32_t codes[] = {0x11, 0xA3, 0x41, 0x10};
  for (int i = 0; i < 4; ++i) {
    p.call("get_async_key", 1, {imm(codes[i])});
    // Register 10 selects the UserMemory word that user(10) addresses, so it is loaded before each
    // access. Adding the result on every pass turns each word into a count of the frames in which
    // that key was down.
    p.mov(advasm::reg(10), imm(i));
    p.add(advasm::user(10), advasm::reg(1));
  }
  p.call("is_active", 2);
  p.mov(advasm::reg(10), imm(4));
  // Moved, not added, so this word holds the latest answer rather than a count.
  p.mov(advasm::user(10), advasm::reg(2));
  p.call("wait_frame", 0);
  p.jmp(loop);
  advtest::GameFolder game(p);
  advtest::GameRun run = advtest::Frames(12);
  // Down from frame 5 and up at frame 8, so the key is held for 8 - 5 = 3 frames.
  run.input = "5 down ctrl\n8 up ctrl\n";
  const advtest::GameResult r = game.Run(run);
  ASSERT_TRUE(r.last);
  EXPECT_EQ(r.last->userMemory[0], 3);  // frames 5, 6 and 7
  EXPECT_EQ(r.last->userMemory[1], 3);  // right Ctrl shares the bit
  EXPECT_EQ(r.last->userMemory[2], 0);
  EXPECT_EQ(r.last->userMemory[3], 0);
  EXPECT_EQ(r.last->userMemory[4], 1);
}

// UserMemory[n] := 1 (registers are not part of a snapshot, UserMemory is).
void Mark(Program& p, int n) {
  p.mov(advasm::reg(10), imm(n));
  p.mov(advasm::user(10), imm(1));
}

// The marks record how far the script got by the end of each frame: 0 and 1 after the first, 2
// after the second, 3 after the third. They are kept in UserMemory because the cancel restores a
// snapshot.
TEST_F(SystemCommandTest, SceneSkipRunsAtOnceAndItsCancelResumesFromASavePointThere) {
  Program p;
  p.call("scene_skip", 0, {imm(0)});
  Mark(p, 0);
  p.call("wait_frame", 0);  // passes while skipping
  Mark(p, 1);
  p.call("scene_skip", 0, {imm(1)});  // already skipping: no run inside a run
  p.call("cancel_scene_skip", 0);
  Mark(p, 2);
  p.call("wait_frame", 0);  // waits again
  Mark(p, 3);
  Idle(p);
  machine_.reset();
  Start(p);
  // Must come before the first frame, since the script begins with the skip and its cancel needs
  // the buffer for the save point it resumes from.
  ASSERT_EQ(AdvSaveBufferInit(ctx(), 64, 48), 1);
  Frame();
  EXPECT_EQ(ctx()->sceneSkip, 0);
  EXPECT_TRUE(Logged("cancel scene skip"));
  // The fast run went through the first wait; the rebuilt engine yields as a load does.
  const int32_t after_first[4] = {1, 1, 0, 0};
  const int32_t after_second[4] = {1, 1, 1, 0};  // the second wait waits
  for (int i = 0; i < 4; ++i) EXPECT_EQ(machine_->user(i), after_first[i]) << i;
  Frame();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(machine_->user(i), after_second[i]) << i;
  Frame();
  EXPECT_EQ(machine_->user(3), 1);
}

// A scene_skip called outside a run leaves no run marked as going on: a work-thread run waits
// for the main run to end and would otherwise wait for good.
TEST_F(SystemCommandTest, SceneSkipOutsideARunLeavesNoRunMarked) {
  Program p;
  p.call("wait_frame", 0);  // the script ends after a frame
  machine_.reset();
  Start(p);
  // No frame has run, so the flag starts clear, and a value left at the end could come only from
  // the command below.
  ASSERT_EQ(AdvShared(ctx()->vm.inRun).load(), 0);
  // Called from the test itself, so there is no enclosing run that would clear the flag later.
  ASSERT_EQ(Call("scene_skip", {0}), 1);
  EXPECT_EQ(AdvShared(ctx()->vm.inRun).load(), 0);
}

TEST_F(SystemCommandTest, HistorySkipFlagAndItsCancel) {
  ASSERT_EQ(Call("history_skip", {0x1234}), 1);
  EXPECT_EQ(ctx()->historySkipTarget, 0x1234u);
  Call("is_history_skip");
  EXPECT_EQ(Result(), 1);
  ASSERT_EQ(Call("cancel_history_skip"), 1);
  EXPECT_TRUE(Logged("cancel history skip"));
  Call("is_history_skip");
  EXPECT_EQ(Result(), 0);
  // The earlier lines are dropped so that the missing log line below speaks for this call alone.
  // With no skip active the command still pops its argument but reports nothing.
  machine_->log().clear();
  ASSERT_EQ(Call("cancel_scene_skip"), 1);  // nothing to cancel
  EXPECT_FALSE(Logged("cancel scene skip"));
}

}  // namespace
}  // namespace ui_test
