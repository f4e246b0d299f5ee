// The engine of the snapshot target and of its seeds: a small story (a message window, a message,
// a picture, background music) laid into a script machine with a renderer, the box font, a
// virtual clock and the save buffers of a 320 x 240 screen; the save folder is the scratch folder.
#pragma once
#include <cstdlib>
#include <cstring>
#include <memory>

#include "advasm/program.h"
#include "core/task_data.h"
#include "fuzz_support.h"
#include "kuv/core/clock.h"
#include "kuv/text/text.h"
#include "platform/render.h"
#include "save/save_buffer.h"
#include "save/save_folder.h"
#include "script/script_load.h"
#include "support/engine_machine.h"
#include "text/markup.h"
#include "text/text_window.h"

namespace fuzz {

inline advasm::Program SnapshotStory() {
  using advasm::imm;
  using advasm::none;
  advasm::Program p;
  p.call("text_init", 0, {imm(24), imm(16), imm(20), imm(280), imm(100), imm(16), imm(0), imm(0)});
  p.call("sp_set", 0, {p.file("BG01"), imm(3), imm(10), imm(2)});
  p.call("bgm_play", 1, {imm(0), p.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  p.mov(advasm::user(20), imm(7));
  p.call("text", 1, {none(), none(), p.text(reinterpret_cast<const char*>(u8"こんにちは<br>hello")), imm(0)});
  // Saved script points must lie inside the code.
  for (int i = 0; i < 64; ++i) p.call("wait_frame", 0);
  return p;
}

class SnapshotMachine {
 public:
  SnapshotMachine() {
    kuv::clock_start(true);
    ResetStatics();
    std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", ScratchFolder().c_str());
    static const advasm::CompiledFiles files = SnapshotStory().build();
    machine_ = std::make_unique<advtest::ScriptMachine>(files);
    AdvContext* c = ctx();
    c->renderer = KuvRenderInit();
    KuvRenderSetActive(c->renderer);
    AdvSystemData& s = machine_->data()->system;
    s.lTextSpeed = 50;
    s.lAutoSpeed = 50;
    s.lTextBaseFile = -1;
    s.lTextWindowAlpha = -1;
    s.lNewestSaveSlot = -1;
    AdvSystemTables& t = machine_->data()->tables;
    t.dwReadFlagsSize = 64;
    t.lpReadFlags = static_cast<uint8_t*>(std::calloc(t.dwReadFlagsSize, 1));
    ok_ = AdvSaveBufferInit(c, 320, 240) == 1;
    c->saveBuffer.lLoadAfter = -1;
  }
  ~SnapshotMachine() {
    AdvSaveBufferFree(ctx());
    AdvSystemTablesFree(machine_->data()->tables);
    machine_.reset();
    kuv::text_reset_state();
    std::memset(AdvSaveFolderPath, 0, sizeof AdvSaveFolderPath);
  }
  SnapshotMachine(const SnapshotMachine&) = delete;
  SnapshotMachine& operator=(const SnapshotMachine&) = delete;

  bool ok() const { return ok_; }
  // Back to the state a new machine starts in, without making a new one: the engine reset as a
  // load resets it, the memories a reset keeps cleared, the text settings and the clock back.
  void Reset() {
    AdvContext* c = ctx();
    AdvScriptReset(c);
    std::memset(c->tempMemory, 0, sizeof c->tempMemory);
    std::memset(c->systemMemory, 0, sizeof c->systemMemory);
    AdvSystemTables& t = machine_->data()->tables;
    std::memset(t.lpReadFlags, 0, t.dwReadFlagsSize);
    c->saveBuffer.lLoadAfter = -1;
    ResetStatics();
  }
  AdvContext* ctx() { return machine_->ctx(); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      kuv::clock_begin_frame(++frame_);
      machine_->ScriptFrames(1);
    }
  }

 private:
  void ResetStatics() {
    kuv::text_reset_state();
    kuv::text_use_box_font(true);
    frame_ = 1;
    kuv::clock_begin_frame(frame_);
    AdvTextLayoutGet() = AdvTextLayout{0, 0, 0, 0, 0, 1};
    AdvTextRevealModeGet() = AdvTextRevealMode{0, 1, 0};
    AdvGlyphRectList().clear();
    AdvGlyphRectDoneList().clear();
  }

  std::unique_ptr<advtest::ScriptMachine> machine_;
  int64_t frame_ = 1;
  bool ok_ = false;
};

}  // namespace fuzz
