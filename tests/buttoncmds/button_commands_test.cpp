// The button commands: groups, buttons made from images and layers, release, links and tips,
// the range checks of both forms, locks and status, sizes, sliders, toggles, roles and children.
#include "buttoncmds/command_fixture.h"

#include "graphics/display_request.h"
#include "graphics/layer.h"
#include "graphics/layout.h"
#include "platform/list.h"
#include "script/call_records.h"

namespace ui_test {
namespace {

// Handlers stamp V[1] click, V[2] hover, V[3] leave; the picture "btn" is 40 x 60.
struct ButtonScript {
  // SetUp hands this program to Start, and the tests take label and file numbers from it because
  // the commands receive numbers, not names.
  Program p;
  Label click, on, off;
  advasm::File file;
  ButtonScript() {
    file = p.file("btn");
    // SetUp writes a picture for "btn" only. "nofile" therefore makes a load fail, and "alias"
    // gets its picture through a layout record that names another file.
    p.file("nofile");
    p.file("alias");
    Idle(p);
    click = Stamp(p, 1);
    on = Stamp(p, 2);
    off = Stamp(p, 3);
  }
};

// Passed for both sounds of btn_init, which then stores 0 for each of the two sound ids.
constexpr uint32_t kNone = 0x0FFFFFFF;

// Drives the commands directly through Call between frames and then reads the slots in the
// context, the platform's sprite info or the script's registers. Work that a command puts off
// becomes visible only after AdvRunDisplayRequests or a Frame, so many tests check the state both
// before and after that step.
class ButtonCommandTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Rows 0 to 19 have one colour and rows 20 to 59 another. At 40 x 60 the picture holds three
    // cells of 40 x 20, the size PlacedButton shows.
    advtest::WritePng(folder_.path() / "btn.png", 40, 60, [](int, int y) { return y < 20 ? 0xFF102030u : 0xFF405060u; });
    Start(s_.p);
    file_ = static_cast<int32_t>(s_.p.file_number("btn"));
    missing_ = static_cast<int32_t>(s_.p.file_number("nofile"));
    Frame();
  }
  // A failed ASSERT here leaves only this helper. The calling test goes on and may then fail on
  // the missing group as well.
  void Init(int group) { ASSERT_EQ(Call("btn_init", {group, kNone, kNone}), 1); }
  // Button N of group 0 at (x, y), shown 40 x 20, with the script's three labels.
  void PlacedButton(int n, int x, int y) {
    // The labels go in as script label numbers; the command turns them into script positions when
    // it fills the slot.
    ASSERT_EQ(Call("btn_set_ex", {0, n, file_, s_.click.number, s_.on.number, s_.off.number, 0, x, y, 0, 0, 40, 20}),
              1);
    // Showing a new button waits for the display requests. Running them here lets the caller move
    // the pointer over it at once.
    AdvRunDisplayRequests(ctx());
  }
  // Indexes the live arrays without a range check, so callers must keep the group within 0 to 15
  // and the button within 0 to 127.
  AdvButton& Slot(int group, int n) { return ctx()->buttons.groups[group].buttons[n]; }
  // A handle counts as dead when the platform refuses the query; the words it fills in are not
  // looked at.
  static bool Alive(KuvHandle sprite) {
    uint32_t info[KUV_INFO_WORDS] = {};
    return KuvSpriteGetInfo(sprite, info) != 0;
  }
  // The result of the query is not checked, so use this on a live sprite and Alive on one that may
  // be gone.
  static uint32_t Info(KuvHandle sprite, int word) {
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(sprite, info);
    return info[word];
  }

  ButtonScript s_;
  int32_t file_ = 0, missing_ = 0;
};

TEST_F(ButtonCommandTest, InitMakesTheGroupOnceAndTheNoneValueGivesNoSound) {
  Init(0);
  const AdvButtonGroup& g = ctx()->buttons.groups[0];
  EXPECT_EQ(g.bInit, 1);
  EXPECT_NE(g.hGroup, 0);
  EXPECT_EQ(g.lSoundIds[0], 0);
  EXPECT_EQ(g.lSoundIds[1], 0);
  for (int32_t special : g.lSpecial) EXPECT_EQ(special, -1);
  // The handle is kept to show that the second btn_init leaves the existing platform group in
  // place. That call still returns 1 and only logs that the group is initialised already.
  const int32_t platform = g.hGroup;
  EXPECT_EQ(Call("btn_init", {0, kNone, kNone}), 1);
  EXPECT_TRUE(Logged("btn_init[0] : 既に初期化されています。"));
  EXPECT_EQ(g.hGroup, platform);
  // 16 is the first number past the last group, 15. The command logs it and still returns 1.
  EXPECT_EQ(Call("btn_init", {16, kNone, kNone}), 1);
  EXPECT_TRUE(Logged("btn_init  16 over ID"));
}

TEST_F(ButtonCommandTest, SetLoadsTheImageHiddenAndTheNextRunShowsIt) {
  Init(0);
  ASSERT_EQ(Call("btn_set", {0, 3, file_, s_.click.number, 0, 0, 0}), 1);
  const AdvButton& b = Slot(0, 3);
  ASSERT_NE(b.lpImage, nullptr);
  EXPECT_EQ(b.lpImage->lFileNo, file_);
  // The slot holds the position the label resolves to, while a label argument of 0 is stored as 0,
  // meaning no handler.
  EXPECT_EQ(b.lClickLabel, static_cast<int32_t>(machine_->point(s_.click)));
  EXPECT_EQ(b.lOnLabel, 0);
  // The place in the image pool is worked out from group and button number, not taken from a free
  // list. This is why a high group and number can have no image slot at all.
  EXPECT_EQ(b.lpImage, AdvImagePoolAt(AdvButtonImageIndex(0, 3)));
  EXPECT_EQ(static_cast<int32_t>(Info(b.lpImage->hSprite, KUV_INFO_PRIORITY)), AdvButtonPriority(ctx(), 3));
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_SHOWN), 0u);
  AdvRunDisplayRequests(ctx());
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_SHOWN), 1u);
}

TEST_F(ButtonCommandTest, SetThroughALayoutRecordTakesItsFilePriorityClassOffsetsScaleAndColour) {
  advtest::LayoutEntry entry;
  // Key and file are in upper case here although the script names them in lower case, so the match
  // must not depend on case.
  entry.key = "ALIAS";
  entry.file = "BTN";
  entry.flags = ADV_LAYOUT_POSITION | ADV_LAYOUT_SCALE | ADV_LAYOUT_COLOUR;
  entry.priorityClass = 1;
  entry.x = 5;
  entry.y = 6;
  // A percentage: 50 becomes the factor 0.5 checked below.
  entry.scale = 50;
  entry.colour = 0x80FFFFFF;
  const std::vector<uint8_t> bytes = advtest::GraphicDatBytes({entry});
  ASSERT_EQ(AdvLayoutLoadBytes(bytes.data(), bytes.size()), 1);
  Init(0);
  const int32_t alias = static_cast<int32_t>(s_.p.file_number("alias"));
  const int result = Call("btn_set", {0, 4, alias, 0, 0, 0, 0});
  // The layout table is shared by the whole process. It is freed before the first check on the
  // result, so that a failing ASSERT cannot leave it loaded for later tests.
  AdvLayoutFree();
  ASSERT_EQ(result, 1);
  const AdvImage* image = Slot(0, 4).lpImage;
  ASSERT_NE(image, nullptr);
  // The image keeps the number of the file the script asked for, even though the pixels came from
  // the file in the layout record.
  EXPECT_EQ(image->lFileNo, alias);
  // The record's position lands in the offset, apart from the base position in pos.
  EXPECT_EQ(image->t.posOffset[0], 5);
  EXPECT_EQ(image->t.posOffset[1], 6);
  EXPECT_FLOAT_EQ(image->t.scale[0], 0.5f);
  EXPECT_EQ(image->t.dwColour, 0x80FFFFFFu);
  // Priority class 1 adds one step to the priority that the button number gives.
  EXPECT_EQ(static_cast<int32_t>(Info(image->hSprite, KUV_INFO_PRIORITY)),
            AdvButtonPriority(ctx(), 4) + ADV_LAYOUT_PRIORITY_STEP);
  EXPECT_EQ(Info(image->hSprite, KUV_INFO_WIDTH), 40u);  // the layout's file was loaded
}

TEST_F(ButtonCommandTest, SetExPlacesAnEnabledButtonThatTheDispatchClicks) {
  Init(0);
  PlacedButton(2, 100, 50);
  const AdvButton& b = Slot(0, 2);
  ASSERT_NE(b.lpImage, nullptr);
  EXPECT_EQ(b.lpImage->t.pos[0], 100);
  EXPECT_EQ(b.lpImage->t.pos[1], 50);
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_CELL_WIDTH), 40u);
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_CELL_HEIGHT), 20u);
  // The button covers x 100 to 139 and y 50 to 69, so (110, 60) lies inside it.
  MoveTo(110, 60);
  Frame();
  EXPECT_GT(reg(2), 0);  // hovered
  Frame(4);
  ClickAt(110, 60);
  Frame();
  EXPECT_GT(reg(1), 0);
  EXPECT_EQ(ctx()->buttons.groups[0].lLastClicked, 2);
}

TEST_F(ButtonCommandTest, SetOverAnExistingButtonKeepsTipsAndTheDisabledFlagButNotTheLink) {
  Init(0);
  ASSERT_EQ(Call("btn_set", {0, 1, file_, 0, 0, 0, 0}), 1);
  ASSERT_EQ(Call("btn_set", {0, 2, file_, 0, 0, 0, 0}), 1);
  // The link is noted in both buttons. Setting button 1 again clears only its own side: button 1
  // then answers 0, while button 2 still answers 1.
  ASSERT_EQ(Call("btn_link", {0, 1, 2}), 1);
  ASSERT_EQ(Call("btn_set_tips", {0, 1, 77}), 1);
  ASSERT_EQ(Call("btn_enable", {0, 1, 0}), 1);
  // Saved now because the second btn_set gives the slot a new sprite, and the old handle is needed
  // to see when it dies.
  const KuvHandle old_sprite = Slot(0, 1).lpImage->hSprite;
  ASSERT_EQ(Call("btn_set", {0, 1, file_, s_.click.number, 0, 0, 0}), 1);
  EXPECT_NE(Slot(0, 1).lpImage->hSprite, old_sprite);
  Call("btn_get_tips", {0, 1});
  EXPECT_EQ(Result(), 77);
  // Bit 0 of the flags means disabled, so a set bit here is the effect of btn_enable with 0.
  EXPECT_EQ(Slot(0, 1).dwFlags & 1u, 1u);
  Call("btn_get_link", {0, 1});
  EXPECT_EQ(Result(), 0);
  Call("btn_get_link", {0, 2});
  EXPECT_EQ(Result(), 1);
  AdvRunDisplayRequests(ctx());  // the old sprite goes with the run
  EXPECT_FALSE(Alive(old_sprite));
}

TEST_F(ButtonCommandTest, SetRefusesBadNumbersMissingFilesAndGroupsNotInitialised) {
  Init(0);
  // Group 15 must be initialised so that its button 127 passes the group check and fails at the
  // image pool instead.
  Init(15);
  struct Case {
    int64_t group, button;
    bool missing_file;
    const char* line;
  } cases[] = {
      {16, 0, false, "btn group over error : 16"},
      {-1, 0, false, "btn group over error : -1"},
      {0, 128, false, "btn count over error : 128"},
      {0, 4, true, "sprite load error"},
      {5, 0, false, "not initialised"},
      {15, 127, false, "no image slot"},  // past the image pool
  };
  for (const Case& k : cases) {
    // Without this, a line logged by an earlier case could satisfy the check of a later one.
    machine_->log().clear();
    EXPECT_EQ(Call("btn_set", {k.group, k.button, k.missing_file ? missing_ : file_, 0, 0, 0, 0}), 0) << k.line;
    EXPECT_TRUE(Logged(k.line)) << k.line;
    // Slot does no range check, so the cases with a number outside the arrays must not reach it.
    if (k.group >= 0 && k.group < 16 && k.button < 128) {
      EXPECT_EQ(Slot(k.group, k.button).lpImage, nullptr) << k.line;
    }
  }
}

TEST_F(ButtonCommandTest, QueryFormErrorsLogTheCommandsOwnLineAndTheRunGoesOn) {
  Init(0);
  struct Case {
    const char* name;
    std::vector<int64_t> args;
    // The expected return value differs between commands even for the same kind of bad number, so
    // each case states its own.
    int ret;
    const char* line;
  } cases[] = {
      {"btn_show", {0, 200}, 1, "btn_show  0, 200 over NO"},
      {"btn_hide", {16, 0}, 1, "btn_hide  16, 0 over ID"},
      {"btn_set_pos", {0, -1, 1, 1}, 1, "btn_set_pos  0, -1 over NO"},
      {"btn_enable", {0, 128, 1}, 1, "btn_enable  0, 128, 1 over NO"},
      {"btn_lock", {16, 0}, 1, "***btn_lock 16, 0 over ID"},
      {"btn_slide_end", {0, 300}, 1, "btn_slide_end  0, 300 over NO"},
      {"btn_set_child", {16, 0, 0, 0, 0}, 1, "ArgumentOutOfRange Error: grp=16 parent=0 child=0"},
      {"btn_set_child", {0, -2, 0, 0, 0}, 1, "ArgumentOutOfRange Error: grp=0 parent=-2 child=0"},
      {"btn_is_processing", {16}, 0, "***btn_is_processing group 16 error"},
      {"btn_expansion", {0, 1, 5}, 0, "error : btn_expansion"},
      {"btn_get_alpha", {0, 128}, 0, "btn count over error : 128"},
  };
  for (const Case& k : cases) {
    machine_->log().clear();
    // Call takes an initializer_list, which cannot be built from a vector at run time, so each
    // argument count is spelled out. The default branch reads five arguments; a new case with none
    // or with more than five needs its own branch.
    const int ret = [&] {
      switch (k.args.size()) {
        case 1: return Call(k.name, {k.args[0]});
        case 2: return Call(k.name, {k.args[0], k.args[1]});
        case 3: return Call(k.name, {k.args[0], k.args[1], k.args[2]});
        case 4: return Call(k.name, {k.args[0], k.args[1], k.args[2], k.args[3]});
        default: return Call(k.name, {k.args[0], k.args[1], k.args[2], k.args[3], k.args[4]});
      }
    }();
    EXPECT_EQ(ret, k.ret) << k.name;
    EXPECT_TRUE(Logged(k.line)) << k.line;
  }
  struct Answer {
    const char* name;
    int64_t group;
  } minus_one[] = {{"btn_is_lock", -1}, {"btn_get_push", 16}, {"btn_get_onmouse", 16}, {"btn_get_offmouse", 20}};
  // These queries report a bad group through the result register: the handler returns 1 and the
  // script reads -1. The cases lie on both sides of the range 0 to 15.
  for (const Answer& a : minus_one) {
    EXPECT_EQ(Call(a.name, {a.group}), 1);
    EXPECT_EQ(Result(), -1) << a.name;
  }
}

TEST_F(ButtonCommandTest, ReleaseOfTheHoveredButtonRunsItsLeaveHandler) {
  Init(0);
  PlacedButton(2, 100, 50);
  MoveTo(110, 60);
  Frame();
  // The stamps count up in the order the handlers run. Hover gets 1 here, so the 2 found in V[3]
  // later shows that the leave handler ran next.
  ASSERT_EQ(reg(2), 1);
  ASSERT_EQ(Call("btn_release", {0, 2}), 1);
  EXPECT_EQ(Slot(0, 2).lpImage, nullptr);
  EXPECT_EQ(ctx()->buttons.groups[0].lpHovered, nullptr);
  EXPECT_EQ(ctx()->buttons.groups[0].lLastLeft, 2);
  // The release itself only ends the hover and notes the button as last left; the handler needs
  // this frame to run.
  Frame();
  EXPECT_EQ(reg(3), 2);  // the off handler ran in the next run
  EXPECT_EQ(Call("btn_release", {0, 500}), 1);  // no such button: nothing
  // A bad group makes the command return 0, whereas a bad button number in a good group is ignored
  // with 1.
  EXPECT_EQ(Call("btn_release", {16, 0}), 0);
}

TEST_F(ButtonCommandTest, UninitFreesTheGroupButKeepsItsLastNumbersAndRoles) {
  Init(0);
  PlacedButton(2, 100, 50);
  ASSERT_EQ(Call("btn_expansion", {0, 2, 1}), 1);
  // Written by hand so that no click has to be played. The value 4 differs from the button in use,
  // so it cannot come from there by accident.
  ctx()->buttons.groups[0].lLastClicked = 4;
  const KuvHandle sprite = Slot(0, 2).lpImage->hSprite;
  ASSERT_EQ(Call("btn_uninit", {0}), 1);
  const AdvButtonGroup& g = ctx()->buttons.groups[0];
  EXPECT_EQ(g.bInit, 0);
  EXPECT_EQ(g.hGroup, 0);
  EXPECT_EQ(Slot(0, 2).lpImage, nullptr);
  // Roles and last numbers outlive btn_uninit, but not equally: the next btn_init sets the roles
  // back to -1 and leaves the last clicked number at 4.
  EXPECT_EQ(g.lSpecial[0], 2);
  EXPECT_EQ(g.lLastClicked, 4);
  EXPECT_TRUE(Alive(sprite));  // released with the next run
  AdvRunDisplayRequests(ctx());
  EXPECT_FALSE(Alive(sprite));
  Init(0);
  EXPECT_EQ(g.lSpecial[0], -1);
  EXPECT_EQ(g.lLastClicked, 4);
}

TEST_F(ButtonCommandTest, StatusBitsAndLocks) {
  Init(0);
  PlacedButton(2, 100, 50);
  ASSERT_EQ(Call("btn_set", {0, 3, file_, 0, 0, 0, 0}), 1);
  ASSERT_EQ(Call("btn_enable", {0, 3, 0}), 1);
  struct Case {
    int64_t group, button;
    // The status is a sum of bits: 1 invalid-time guard, 2 group not initialised, 4 locked, 8
    // disabled, 16 no such button. Button 0 of the unused group 4 therefore gives 2 + 16 = 18.
    int32_t status;
  } cases[] = {
      {0, 2, 0},       // existing, enabled, initialised, unlocked, no guard
      {0, 3, 8},       // disabled
      {0, 9, 16},      // no such button
      {4, 0, 2 | 16},  // group not initialised
  };
  // Switches the guard off, since its bit would otherwise be added to the expected values.
  ctx()->buttons.dwInvalidTime = 0;
  for (const Case& k : cases) {
    Call("btn_get_status", {k.group, k.button});
    EXPECT_EQ(Result(), k.status) << k.group << "," << k.button;
  }
  Call("btn_get_status", {0, 128});
  EXPECT_EQ(Result(), -1);

  ASSERT_EQ(Call("btn_lock", {0, 100}), 1);
  EXPECT_EQ(ctx()->buttons.groups[0].dwLockTime, 100u);
  EXPECT_EQ(ctx()->buttons.groups[0].dwLockStart, Now());
  // A time of 0 asks for a lock without end, stored as the largest unsigned value with a start of
  // 0.
  ASSERT_EQ(Call("btn_lock", {0, 0}), 1);
  EXPECT_EQ(ctx()->buttons.groups[0].dwLockTime, 0xFFFFFFFFu);
  EXPECT_EQ(ctx()->buttons.groups[0].dwLockStart, 0u);
  Call("btn_is_lock", {0});
  EXPECT_EQ(Result(), 1);
  Call("btn_get_status", {0, 2});
  EXPECT_EQ(Result(), 4);
  Frame(30);  // a lock without time never runs out
  Call("btn_is_lock", {0});
  EXPECT_EQ(Result(), 1);
  ASSERT_EQ(Call("btn_unlock", {0}), 1);
  Call("btn_is_lock", {0});
  EXPECT_EQ(Result(), 0);
  ASSERT_EQ(Call("btn_set_invalid_time", {-1}), 1);
  Call("btn_get_status", {0, 2});
  // The guard bit stands alone, which also shows that btn_unlock took the lock bit 4 away.
  EXPECT_EQ(Result(), 1);
}

TEST_F(ButtonCommandTest, GetWhWritesSixWordsUpToVariable120) {
  Init(0);
  PlacedButton(2, 100, 50);
  // Fills the surroundings with a marker, so that a refused call can be told from one that wrote
  // something.
  for (int i = 118; i < 128; ++i) ctx()->tempMemory[i] = -7;
  // The six words would fill 121 to 126. The refusal shows in the result register as 0, not in the
  // return value, which stays 1.
  ASSERT_EQ(Call("btn_get_wh", {0, 2, 121}), 1);
  EXPECT_EQ(Result(), 0);
  EXPECT_EQ(ctx()->tempMemory[121], -7);
  ASSERT_EQ(Call("btn_get_wh", {0, 2, 120}), 1);
  EXPECT_EQ(Result(), 1);
  // Position, then the size of the visible cell, then the size of the whole picture.
  const int32_t expected[6] = {100, 50, 40, 20, 40, 60};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(ctx()->tempMemory[120 + k], expected[k]) << k;
  Call("btn_get_wh", {0, 2, -1});
  EXPECT_EQ(Result(), 0);
  Call("btn_get_wh", {0, 9, 10});
  EXPECT_EQ(Result(), 0);

  ctx()->tempMemory[5] = ctx()->tempMemory[6] = -7;
  // A destination of -1 means that this coordinate is not wanted: x goes to variable 5 and y is
  // dropped.
  ASSERT_EQ(Call("btn_get_pos", {0, 2, 5, -1}), 1);
  EXPECT_EQ(ctx()->tempMemory[5], 100);
  EXPECT_EQ(ctx()->tempMemory[6], -7);
}

TEST_F(ButtonCommandTest, SlideGetFollowsThePointerInsideTheRangeAndSlideSetPlacesTheKnob) {
  Init(0);
  PlacedButton(2, 100, 50);
  AdvImage* image = Slot(0, 2).lpImage;
  Call("btn_slide_get", {0, 2, 50, 0, 0});
  EXPECT_EQ(Result(), 0);  // the pointer is outside: the offset as it stands
  struct Case {
    int x;
    // The knob is 40 wide with its base at 100, so its centre rests at 120. Pointer 130 gives 10,
    // pointer 90 gives -30 and is held at 0, and pointer 400 gives 280 and is held at the range,
    // 50.
    int32_t expected;
  } cases[] = {{130, 10}, {90, 0}, {400, 50}};  // knob centre 20 px right of its base
  for (const Case& k : cases) {
    MoveTo(k.x, 60);
    Frame();
    ASSERT_EQ(Call("btn_slide_get", {0, 2, 50, 0, 0}), 1);
    EXPECT_EQ(Result(), k.expected) << k.x;
    EXPECT_EQ(image->t.posOffset[0], k.expected) << k.x;
  }
  MoveTo(110, 50 + 10 + 33);  // y: 33 past the centre of the knob
  Frame();
  Call("btn_slide_get", {0, 2, 200, 1, 1});
  EXPECT_EQ(Result(), 33);
  // Range 200 makes a step of 2. The command answers the raw 33, while the offset is moved up to
  // the next step: 33 + 1 = 34.
  EXPECT_EQ(image->t.posOffset[1], 33 + 33 % 2);  // snapped to the step of range / 100
  ASSERT_EQ(Call("btn_slide_set", {0, 2, 200, 0, 25}), 1);
  // The last argument is a percentage of the range: 25 percent of 200 is 50.
  EXPECT_EQ(image->t.posOffset[0], 50);
  EXPECT_FLOAT_EQ(image->t.fposOffset[0], 50.0f);
}

TEST_F(ButtonCommandTest, SlideEndHoldsTheScriptWhileTheLeftButtonIsHeld) {
  // This test needs its own script with a drag loop. It can still use "btn", because SetUp has
  // already written the picture to the folder.
  Program p;
  const advasm::File f = p.file("btn");
  p.call("btn_init", 0, {imm(0), none(), none()});
  p.call("btn_set_ex", 0, {imm(0), imm(2), f, imm(0), imm(0), imm(0), imm(0), imm(100), imm(50), imm(0), imm(0),
                           imm(40), imm(20)});
  p.call("btn_slide_begin", 0, {imm(0), imm(2)});
  Label drag = p.label_here();
  p.call("btn_slide_get", 7, {imm(0), imm(2), imm(50), imm(0), imm(0)});
  p.call("btn_slide_end", 5, {imm(0), imm(2)});
  // V[5] is 0 while the mouse button is down, which repeats the drag. On release it becomes -1,
  // the jump is not taken, and V[6] records that the loop was left.
  p.jz(drag, advasm::reg(5));
  p.mov(advasm::reg(6), imm(1));
  Idle(p);
  machine_.reset();
  Start(p);
  MoveTo(130, 60);
  // Pressed before the first frame, so that btn_slide_end finds the button held on its first pass.
  machine_->KeyDown(KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(reg(5), 0);
  EXPECT_EQ(reg(7), 10);
  MoveTo(140, 60);
  Frame();
  EXPECT_EQ(reg(6), 0);  // still dragging
  EXPECT_EQ(reg(7), 20);
  machine_->KeyUp(KUV_KEY_LBUTTON);
  Frame();
  EXPECT_EQ(reg(5), -1);
  EXPECT_EQ(reg(6), 1);
}

TEST_F(ButtonCommandTest, ToggleRowComesWithTheNextRunAndAlphaStaysInTheColour) {
  Init(0);
  PlacedButton(2, 100, 50);
  const KuvHandle sprite = Slot(0, 2).lpImage->hSprite;
  ASSERT_EQ(Call("btn_set_toggle", {0, 2, 1}), 1);
  Call("btn_get_toggle", {0, 2});
  EXPECT_EQ(Result(), 1);
  Call("btn_get_toggle", {0, 7});
  EXPECT_EQ(Result(), 0);  // no such button
  EXPECT_EQ(Info(sprite, KUV_INFO_CELL_Y), 0u);
  AdvRunDisplayRequests(ctx());
  // Each toggle value owns three rows, one for each button state, so value 1 starts at row 3.
  EXPECT_EQ(Info(sprite, KUV_INFO_CELL_Y), 3u);
  // Three times this value does not fit in 32 bits. The run must get through it, and the toggle
  // must read back unchanged.
  ASSERT_EQ(Call("btn_set_toggle", {0, 2, 0x7FFFFFFF}), 1);  // a row past every picture
  AdvRunDisplayRequests(ctx());
  Call("btn_get_toggle", {0, 2});
  EXPECT_EQ(Result(), 0x7FFFFFFF);

  ASSERT_EQ(Call("btn_set_alpha", {0, 2, 0x180}), 1);
  Call("btn_get_alpha", {0, 2});
  // Only the low byte of 0x180 is kept. It goes into the top byte of the colour, and the check
  // below shows the other three bytes untouched.
  EXPECT_EQ(Result(), 0x80);
  EXPECT_EQ(Slot(0, 2).lpImage->t.dwColour & 0x00FFFFFFu, 0x00FFFFFFu);
  Call("btn_get_alpha", {0, 7});
  EXPECT_EQ(Result(), -1);
}

TEST_F(ButtonCommandTest, ExpansionStoresRolesAndMovesTheNameRecordAndVoice2Buttons) {
  Init(0);
  PlacedButton(2, 100, 50);
  PlacedButton(3, 200, 50);
  PlacedButton(4, 300, 50);
  struct Case {
    int64_t button, style;
    int slot;
    int32_t stored;
    // Also keeps the priority check away from numbers without an image and from -1, which Slot
    // could not index.
    int32_t priority;  // 0: unchanged
    const char* error;
  } cases[] = {
      {9, 1, 0, 9, 0, nullptr},  // skip: any number
      {8, 3, 1, 8, 0, nullptr},  // auto
      {7, 2, 2, 7, 0, nullptr},  // voice
      {2, 4, 3, 2, 4870, nullptr},
      {9, 4, 3, 2, 0, "error : btn_expansion BTN_STYLE_NAME"},
      {-1, 4, 3, -1, 0, nullptr},  // clears the role
      {3, 8, 4, 3, 4870, nullptr},
      {200, 9, 4, 3, 0, "error : btn_expansion BTN_STYLE_REC/REC2"},
      {4, 10, 5, 4, 4869, nullptr},
  };
  // The cases build on each other, so their order matters. Style 4 with the missing button 9 must
  // leave the 2 stored by the case before it, and style 9 with 200 must leave the 3 that style 8
  // put in the same slot.
  for (const Case& k : cases) {
    machine_->log().clear();
    // Returns 1 for a refused button too; the refusal shows only in the log and in the unchanged
    // slot.
    ASSERT_EQ(Call("btn_expansion", {0, k.button, k.style}), 1);
    EXPECT_EQ(ctx()->buttons.groups[0].lSpecial[k.slot], k.stored) << k.style;
    if (k.priority) {
      EXPECT_EQ(static_cast<int32_t>(Info(Slot(0, k.button).lpImage->hSprite, KUV_INFO_PRIORITY)), k.priority);
    }
    if (k.error) {
      EXPECT_TRUE(Logged(k.error)) << k.error;
    }
  }
  EXPECT_EQ(AdvButtonSpecialGet(ctx(), 0, ADV_BUTTON_STYLE_SKIP), 9);
  EXPECT_EQ(AdvButtonSpecialGet(ctx(), 0, ADV_BUTTON_STYLE_REC), 3);
}

TEST_F(ButtonCommandTest, AChildButtonFollowsItsParentAtItsOffset) {
  Init(0);
  PlacedButton(2, 100, 50);
  PlacedButton(3, 0, 0);
  ASSERT_EQ(Call("btn_set_child", {0, 2, 3, 7, 9}), 1);
  AdvImage* child = Slot(0, 3).lpImage;
  EXPECT_EQ(child->t.posOffset[0], 7);
  EXPECT_EQ(child->t.posOffset[1], 9);
  Slot(0, 2).lpImage->t.pos[0] = 140;
  // Sets the child's colour and remembers it in one step, to show that the update moves the child
  // without touching its alpha.
  const uint32_t colour = child->t.dwColour = 0x80FFFFFF;
  AdvButtonChildUpdate(ctx());
  EXPECT_EQ(child->t.dwColour, colour);
  const int32_t moved = child->t.pos[0];
  // The child takes the parent's position as it is. Its own offset of 7 stays in posOffset and is
  // not added to pos.
  EXPECT_EQ(moved, 140);
  ASSERT_EQ(Call("btn_set_child", {0, -1, 3, 0, 0}), 1);  // the link ends
  Slot(0, 2).lpImage->t.pos[0] = 300;
  AdvButtonChildUpdate(ctx());
  EXPECT_EQ(child->t.pos[0], moved);
}

TEST_F(ButtonCommandTest, BltMakesAShownButtonFromALayersPixels) {
  Init(0);
  AdvLayer* layer = AdvLayerGet(ctx(), 5);
  ASSERT_NE(layer, nullptr);
  // Builds the layer's image by hand, a green 30 x 40 sprite at (12, 34), so no file is needed.
  AdvImage* source = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 5);
  source->hSprite = KuvSpriteCreate(ctx()->renderer, 30, 40, 100);
  KuvSpritePaint(source->hSprite, nullptr, 0xFF00FF00u);
  KuvSpriteSetPos(source->hSprite, 12, 34, 0);
  layer->lpImage = source;
  ASSERT_EQ(Call("btn_blt", {0, 6, 7, s_.click.number, 0, 0, 0, 0, 0, 30, 20}), 0);  // empty layer
  EXPECT_TRUE(Logged("btn_blt : layer 7 holds no image"));
  ASSERT_EQ(Call("btn_blt", {0, 6, 5, s_.click.number, 0, 0, 0, 0, 0, 30, 20}), 1);
  const AdvButton& b = Slot(0, 6);
  ASSERT_NE(b.lpImage, nullptr);
  // The pixels come from a layer, so there is no file number to keep.
  EXPECT_EQ(b.lpImage->lFileNo, 0);
  EXPECT_EQ(b.lpImage->t.pos[0], 12);
  EXPECT_EQ(b.lpImage->t.pos[1], 34);
  // Unlike a button from btn_set, this one is shown without a run of the display requests.
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_SHOWN), 1u);
  EXPECT_EQ(Info(b.lpImage->hSprite, KUV_INFO_WIDTH), 30u);
  // The mask drops the alpha byte, so only the colour is compared.
  EXPECT_EQ(KuvGetPixel(b.lpImage->hSprite, 3, 3) & 0x00FFFFFFu, 0x0000FF00u);
  EXPECT_EQ(b.lClickLabel, static_cast<int32_t>(machine_->point(s_.click)));
}

TEST_F(ButtonCommandTest, EnableAllAndTheHoverQueries) {
  Init(0);
  PlacedButton(2, 100, 50);
  PlacedButton(3, 200, 50);
  // Button -1 stands for every button in the group.
  ASSERT_EQ(Call("btn_enable", {0, -1, 0}), 1);
  EXPECT_EQ(Slot(0, 2).dwFlags & 1u, 1u);
  EXPECT_EQ(Slot(0, 3).dwFlags & 1u, 1u);
  MoveTo(210, 60);
  Frame();
  Call("btn_get_onmouse_btn_no", {0});
  EXPECT_EQ(Result(), -1);  // disabled buttons are not hit
  ASSERT_EQ(Call("btn_enable", {0, -1, 1}), 1);
  // The pointer has not moved; a new frame alone is enough to find the button that was just
  // enabled.
  Frame();
  Call("btn_get_onmouse_btn_no", {0});
  EXPECT_EQ(Result(), 3);
  Frame(4);
  Call("btn_get_onmouse", {0});
  EXPECT_EQ(Result(), 3);
  ASSERT_EQ(Call("btn_onmouse_clear", {0}), 1);
  EXPECT_EQ(ctx()->buttons.groups[0].lpHovered, nullptr);
  Call("btn_get_offmouse", {0});
  // Clearing the hover counts as leaving, so the button is reported as left although the pointer
  // still rests on it.
  EXPECT_EQ(Result(), 3);
}

}  // namespace
}  // namespace ui_test
