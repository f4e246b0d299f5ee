// A script machine with a renderer, the box font, a fixed virtual clock (frame n starts at
// (n - 1) x 1000 / 60 ms) and read-mark tables, for the message window's tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "advasm/program.h"
#include "core/sjis_text.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "kuv/core/clock.h"
#include "kuv/text/text.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "support/engine_machine.h"
#include "text/markup.h"
#include "text/message_kinds.h"
#include "text/text_window.h"

namespace message_test {

using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::reg;

inline const char* U8(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }
inline std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

class MessageTest : public testing::Test {
 public:
  // text_init (font, x, y, width, height, name x, name y, ruby) as the program's first call.
  static void Init(Program& p, int font = 24, int width = 600, int height = 100) {
    p.call("text_init", 0, {imm(font), imm(16), imm(20), imm(width), imm(height), imm(16), imm(0), imm(0)});
  }

 protected:
  void SetUp() override {
    kuv::text_reset_state();
    kuv::text_use_box_font(true);
    kuv::clock_start(true);
    kuv::clock_begin_frame(frame_);
    AdvTextLayoutGet() = AdvTextLayout{0, 0, 0, 0, 0, 1};
    AdvTextRevealModeGet() = AdvTextRevealMode{0, 1, 0};
    AdvTextWindowSettingsGet() = AdvTextWindowSettings{0, ADV_TEXT_PRIORITY_DEFAULT, 0, 0, 0};
    AdvTextClickThrough() = 0;
    AdvGlyphRectList().clear();
    AdvGlyphRectDoneList().clear();
  }
  void TearDown() override {
    Stop();
    kuv::text_use_box_font(false);
    kuv::text_reset_state();
    AdvTextRevealModeGet() = AdvTextRevealMode{0, 1, 0};
  }

  void Start(const Program& p, int textSpeed = 50, int autoSpeed = 50) {
    machine_ = std::make_unique<advtest::ScriptMachine>(p);
    AdvContext* c = ctx();
    c->renderer = KuvRenderInit();
    KuvRenderSetActive(c->renderer);
    AdvSystemData& s = machine_->data()->system;
    s.lTextSpeed = textSpeed;
    s.lAutoSpeed = autoSpeed;
    s.lTextBaseFile = -1;
    s.lTextWindowAlpha = -1;
    AdvSystemTables& t = machine_->data()->tables;
    t.dwReadFlagsSize = 64;
    t.lpReadFlags = static_cast<uint8_t*>(std::calloc(t.dwReadFlagsSize, 1));
  }

  void Stop() {
    if (!machine_) return;
    AdvSystemTablesFree(machine_->data()->tables);
    machine_.reset();
  }

  // One script step at the next frame's time.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      kuv::clock_begin_frame(++frame_);
      machine_->ScriptFrames(1);
    }
  }
  // The next frame with a click in it (and the release before the one after).
  void Click() {
    machine_->KeyDown(0x800000);
    Frame();
    machine_->KeyUp(0x800000);
  }

  AdvContext* ctx() { return machine_->ctx(); }
  AdvTextWindow& window() { return ctx()->textWindow; }
  uint32_t state() { return window().dwState; }
  uint32_t TextAlpha(int x, int y) { return KuvGetPixel(window().lpText->hSprite, x, y) >> 24; }

  std::unique_ptr<advtest::ScriptMachine> machine_;
  int64_t frame_ = 1;
};

}  // namespace message_test
