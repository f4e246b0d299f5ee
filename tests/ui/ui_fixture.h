// A script machine with a renderer, the box font, the virtual clock (frame n starts at
// (n - 1) x 1000 / 60 ms), a game folder with a choice picture, and input helpers, for the tests
// of buttons, system buttons, choices and waits.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "advasm/program.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "kuv/core/clock.h"
#include "kuv/core/hooks.h"
#include "kuv/core/options.h"
#include "kuv/input/button_group.h"
#include "kuv/input/input.h"
#include "kuv/text/text.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "support/engine_machine.h"
#include "support/graphics_files.h"
#include "ui/button.h"

namespace ui_test {

using advasm::imm;
using advasm::Label;
using advasm::none;
using advasm::Program;
using advasm::reg;

// Choice pictures are 100 x 20 cells, 3 rows.
constexpr int kChoiceW = 100, kChoiceH = 20;

class UiTest : public testing::Test {
 protected:
  void SetUp() override {
    kuv::text_reset_state();
    kuv::text_use_box_font(true);
    kuv::clock_start(true);
    kuv::clock_begin_frame(frame_);
    kuv::button_groups_reset();
    saved_game_folder_ = kuv::options().game_folder;
    kuv::options().game_folder = folder_.path().string();
    advtest::WritePng(folder_.path() / "choice.png", kChoiceW, kChoiceH, [](int, int) { return 0xFF808080u; });
  }
  void TearDown() override {
    if (machine_) {
      AdvSystemTablesFree(machine_->data()->tables);
      machine_.reset();
    }
    kuv::button_groups_reset();
    kuv::options().game_folder = saved_game_folder_;
    kuv::text_use_box_font(false);
    kuv::text_reset_state();
  }

  void Start(const Program& p) {
    machine_ = std::make_unique<advtest::ScriptMachine>(p);
    AdvContext* c = ctx();
    c->renderer = KuvRenderInit();
    KuvRenderSetActive(c->renderer);
  }

  // One script step at the next frame's time.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      kuv::clock_begin_frame(++frame_);
      machine_->ScriptFrames(1);
    }
  }
  uint32_t Now() const { return static_cast<uint32_t>((frame_ - 1) * 1000 / 60); }

  void MoveTo(int x, int y) {
    kuv::InputEvent e;
    e.kind = kuv::InputEvent::Move;
    e.x = x;
    e.y = y;
    kuv::input_post(e);
  }
  // Input for the next frame: a key that goes down and up (the release shows in the frame after).
  void Key(uint32_t bits) {
    machine_->KeyDown(bits);
    machine_->KeyUp(bits);
  }
  void ClickAt(int x, int y) {
    MoveTo(x, y);
    Key(KUV_KEY_LBUTTON);
  }

  // Button N of GROUP: a shown 40 x 20 sprite at (x, y) with the given labels.
  AdvButton* MakeButton(int group, int n, int x, int y, const Label* click, const Label* on, const Label* off) {
    AdvContext* c = ctx();
    if (!c->buttons.groups[group].bInit) AdvButtonGroupInit(c, group, 0, 0, 0, 0);
    const KuvHandle s = KuvSpriteCreate(c->renderer, 40, 60, AdvButtonPriority(c, n));
    uint32_t info[KUV_INFO_WORDS] = {};
    KuvSpriteGetInfo(s, info);
    info[KUV_INFO_CELL_WIDTH] = 40;
    info[KUV_INFO_CELL_HEIGHT] = 20;
    KuvSpriteSetInfo(s, info);
    KuvSpriteSetPos(s, static_cast<float>(x), static_cast<float>(y), 0);
    KuvSpriteViewCtrl(s, 1);
    EXPECT_NE(AdvButtonAdd(c, group, n, s), nullptr);
    AdvButton* b = AdvButtonSlot(c, group, n);
    b->lClickLabel = click ? static_cast<int32_t>(machine_->point(*click)) : 0;
    b->lOnLabel = on ? static_cast<int32_t>(machine_->point(*on)) : 0;
    b->lOffLabel = off ? static_cast<int32_t>(machine_->point(*off)) : 0;
    return b;
  }

  AdvContext* ctx() { return machine_->ctx(); }
  int32_t reg(int n) const { return machine_->reg(n); }

  std::unique_ptr<advtest::ScriptMachine> machine_;
  advtest::TempFolder folder_;
  std::string saved_game_folder_;
  int64_t frame_ = 600;  // 10 s in: a sync start of 0 lies far back
};

// A handler that stamps the order it ran in: V[9] += 1, V[slot] := V[9], ret.
inline Label Stamp(Program& p, int slot) {
  Label l = p.label_here();
  p.add(reg(9), imm(1));
  p.mov(reg(slot), reg(9));
  p.ret();
  return l;
}

// The idle loop: a frame at a time, for ever.
inline void Idle(Program& p) {
  Label loop = p.label_here();
  p.call("wait_frame", 0);
  p.jmp(loop);
}

}  // namespace ui_test
