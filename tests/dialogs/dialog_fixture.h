// A script machine for the text-input commands: snippets that each end at a pinned park, the
// platform's text fields drawn with the box font, and the texts a headless player types.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/sjis_text.h"
#include "kuv/core/hooks.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/input/input.h"
#include "kuv/input/text_entry.h"
#include "kuv/text/text.h"
#include "os/config.h"
#include "support/engine_machine.h"

namespace dialogtest {

inline std::string U8(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }
inline std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(reinterpret_cast<const char*>(utf8)); }

class DialogTest : public testing::Test {
 protected:
  DialogTest() : park_(p_.label()) {}
  void SetUp() override {
    kuv::text_use_box_font(true);
    kuv::options().texts.clear();
    kuv::options().answer.clear();
    kuv::scripted_texts_reset();
    adv::os::set_log_sink([](int level, const std::string& line) { kuv::log_line(level, line); });
  }
  void TearDown() override {
    adv::os::set_log_sink(nullptr);
    machine_.reset();
    kuv::text_fields_stop();
    kuv::options().texts.clear();
    kuv::options().answer.clear();
    kuv::text_use_box_font(false);
  }

  // One call, then back to the park.
  advasm::Label Snippet(std::string_view command, std::initializer_list<advasm::Operand> args, int result = 1) {
    advasm::Label l = p_.label_here();
    p_.call(command, result, args);
    p_.jmp(park_);
    return l;
  }
  void Begin() {
    p_.bind(park_);
    p_.nop();
    machine_ = std::make_unique<advtest::ScriptMachine>(p_);
    AdvContext* c = machine_->ctx();
    c->vm.scriptPointStack[0] = c->vm.labelBase + machine_->point(park_);
    c->vm.depth = 1;
  }
  void RunAt(const advasm::Label& label) {
    AdvContext* c = machine_->ctx();
    c->vm.scriptPoint = c->vm.labelBase + machine_->point(label);
    machine_->Run();
  }
  // The values a headless player types (--text), UTF-8.
  void Typed(std::vector<std::string> texts) {
    kuv::options().texts = std::move(texts);
    kuv::scripted_texts_reset();
  }
  // A frame of the platform: what was typed goes into the focused field.
  void Frame() {
    kuv::input_begin_frame(0);
    kuv::text_fields_advance();
  }
  // An input-script `text` line at this frame.
  void TypeLine(const std::string& utf8) {
    kuv::InputEvent e;
    e.kind = kuv::InputEvent::Text;
    e.text = utf8;
    kuv::input_post(e);
    Frame();
  }

  AdvContext* ctx() { return machine_->ctx(); }
  int32_t reg(int n) const { return machine_->reg(n); }
  advtest::LogCapture& log() { return machine_->log(); }

  advasm::Program p_;
  advasm::Label park_;
  std::unique_ptr<advtest::ScriptMachine> machine_;
};

}  // namespace dialogtest
