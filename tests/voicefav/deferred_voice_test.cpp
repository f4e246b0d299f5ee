// Deferred voice loading: a message's voice loads on the platform's work thread while the
// interpreter is parked, and the message, its voices and its name come in the frame the worker
// is seen done.
#include <gtest/gtest.h>

#include "advasm/anim.h"
#include "kuv/core/threads.h"
#include "kuv/text/text.h"
#include "platform/render.h"
#include "platform/sound.h"
#include "script/vm_state.h"
#include "sound/sound_fixture.h"
#include "sound/voice.h"
#include "sound/voice_deferred.h"
#include "text/history.h"
#include "text/message_kinds.h"
#include "text/text_peers.h"
#include "text/text_window.h"

namespace {

using advasm::imm;
using advasm::Label;

class DeferredVoice : public soundtest::ScriptedSoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    kuv::text_use_box_font(true);
    kuv::threads_start();
    for (const char* name : {"vo_a001", "vo_b001", "vo_c001"}) PutWav(std::string(name) + ".wav", {0.5, 880.0, 0.4});
    PutBytes("vo_list.mix", advasm::MixListBytes({"vo_a001", "vo_b001", "vo_c001"}));
    init_ = Snippet("text_init", {imm(24), imm(16), imm(20), imm(600), imm(100), imm(16), imm(0), imm(0)}, 0);
    mode_ = Snippet("text_set_voice_thread", {imm(1)}, 2);
  }
  void TearDown() override {
    kuv::threads_stop();
    AdvTextVoiceThreadMode() = 0;
    kuv::text_use_box_font(false);
    SoundTest::TearDown();
  }
  // A message with VOICE, shown in the deferred mode.
  Label Message(advasm::Operand voice, const char* text = "hello") {
    return Snippet("text", {voice, p_.text("nm"), p_.text(text), imm(-1)}, 0);
  }
  void Open() {
    Begin();
    ctx()->renderer = KuvRenderInit();
    KuvRenderSetActive(ctx()->renderer);
    RunAt(init_);
    RunAt(mode_);
  }
  // Frames until the message is on screen; the frames it took.
  int FramesUntilShown() {
    for (int i = 1; i <= 300; ++i) {
      Frames(1);
      if (ctx()->textWindow.szText[0]) return i;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return -1;
  }
  AdvTextWindow& window() { return ctx()->textWindow; }

  Label init_, mode_;
};

TEST_F(DeferredVoice, AVoiceListStartsAllItsVoicesInTheFrameTheMessageShows) {
  Label message = Message(p_.file("vo_list"));
  Open();
  RunAt(message);
  EXPECT_NE(vm_step_hook.load(), nullptr);  // parked on the hook until the worker is done
  EXPECT_EQ(window().szText[0], 0);
  ASSERT_GT(FramesUntilShown(), 0);
  for (int i = 0; i < 3; ++i) EXPECT_NE(KuvSoundPlayIs(sound().voice[i].hSound), 0) << i;
  for (int i = 3; i < 8; ++i) EXPECT_EQ(sound().voice[i].hSound, 0u) << i;
  EXPECT_EQ(sound().voice[0].szName[0], 0);  // the job gives the channels no names
  EXPECT_STREQ(window().szText, "hello");
  EXPECT_STREQ(window().szVoice, "VO_LIST");
  EXPECT_TRUE(window().dwContent & ADV_TEXT_HAS_VOICE);
  EXPECT_STREQ(ctx()->history.entries[0].szVoice, "VO_LIST");
  EXPECT_TRUE(log().has("text : voice VO_LIST"));  // the line of a voice the worker loaded
  EXPECT_EQ(vm_step_hook.load(), nullptr);
  EXPECT_EQ(AdvVoiceLoadPending(ctx()), 0);
  EXPECT_NE(window().dwState, 0u);  // the message is active
}

TEST_F(DeferredVoice, WhileSkippingNoJobStartsAndTheNameStillReachesTheWindowAndBacklog) {
  Label message = Message(p_.file("vo_a001"));
  Open();
  ctx()->skipMode = 1;
  RunAt(message);
  EXPECT_EQ(vm_step_hook.load(), nullptr);  // drawn at once
  EXPECT_STREQ(window().szText, "hello");
  EXPECT_STREQ(window().szVoice, "VO_A001");
  EXPECT_STREQ(ctx()->history.entries[0].szVoice, "VO_A001");
  EXPECT_TRUE(log().has("text* : voice VO_A001"));  // the line of a voice passed over
  EXPECT_EQ(sound().voice[0].hSound, 0u);
  EXPECT_EQ(AdvVoiceLoadPending(ctx()), 0);
  ctx()->skipMode = 0;
}

TEST_F(DeferredVoice, AVoiceThatFailsToLoadLeavesNoNameAndRunsNoVoiceCallHook) {
  Label hook = p_.label_here();
  p_.mov(advasm::reg(7), imm(1));
  p_.ret();
  Label call = Snippet("voice_call", {imm(0), p_.file("vo_"), hook, Label::zero()});
  Label missing = Message(p_.file("vo_missing"));
  Label present = Message(p_.file("vo_a001"), "again");
  Open();
  RunAt(call);
  RunAt(missing);
  ASSERT_GT(FramesUntilShown(), 0);
  EXPECT_EQ(window().szVoice[0], 0);
  EXPECT_FALSE(window().dwContent & ADV_TEXT_HAS_VOICE);
  EXPECT_EQ(ctx()->history.entries[0].szVoice[0], 0);
  EXPECT_EQ(reg(7), 0);
  // The same hook runs for a voice that loads.
  window().szText[0] = 0;
  RunAt(present);
  ASSERT_GT(FramesUntilShown(), 0);
  EXPECT_STREQ(window().szVoice, "VO_A001");
  EXPECT_EQ(reg(7), 1);
}

TEST_F(DeferredVoice, ADisabledCharactersVoiceLoadsAndPlaysAtChannelVolumeZero) {
  Label message = Message(p_.file("vo_a001"));
  Open();
  AdvVoiceInfo& info = sound().config.voiceInfo[0];
  info = {1, 0, 80, "vo_a"};
  sound().config.bVoiceInfoEnable = 1;
  RunAt(message);
  ASSERT_GT(FramesUntilShown(), 0);
  const KuvHandle h = sound().voice[0].hSound;
  EXPECT_NE(KuvSoundPlayIs(h), 0);
  EXPECT_EQ(KuvSoundGetVolumeChannel(h), 0);
  EXPECT_STREQ(window().szVoice, "VO_A001");
}

}  // namespace
