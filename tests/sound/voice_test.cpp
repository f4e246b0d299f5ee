// Voices: single files and ".mix" lists, per-character volumes, the message road, voice_call
// hooks, autopan following a moving picture, waits, background voices and their ducking, range
// checks and the voice piece of the snapshot.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "advasm/anim.h"
#include "graphics/image.h"
#include "platform/file.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "sound/sound_fixture.h"
#include "sound/voice.h"
#include "text/history.h"
#include "text/text_window.h"

namespace {

using advasm::imm;
using advasm::Label;

// The lengths of the sound files matter to these tests: the short voices last 0.3 s and end within
// 25 frames, vo_long lasts 3 s and keeps its channel busy, and the background voices end after 1 s
// unless they loop. Voices sound at 880 Hz and background voices at 330 or 550 Hz, so a level can
// be measured for each.
class Voice : public soundtest::ScriptedSoundTest {
 protected:
  Voice() {
    p_.file("vo_a001");  // message voices the tests start directly
    p_.file("vo_b001");
  }
  void SetUp() override {
    SoundTest::SetUp();
    for (const char* name : {"vo_a001", "vo_a002", "vo_a003", "vo_a010", "vo_b001", "vo_b002", "vo_c001", "vo_c002"})
      PutWav(std::string(name) + ".wav", {0.3, 880.0, 0.4});
    PutWav("vo_long.wav", {3.0, 880.0, 0.4});
    PutWav("bgv_a.wav", {1.0, 330.0, 0.4});
    PutWav("bgv_b.wav", {1.0, 550.0, 0.4});
  }
  AdvVoiceInfo& Info(int entry) { return sound().config.voiceInfo[entry]; }
  // Fills an entry directly, without the set_voice_info command. The volume is in percent, and a
  // prefix too long for the field is cut and still terminated by snprintf.
  void SetInfo(int entry, const char* prefix, int volume, int enable) {
    AdvVoiceInfo& info = Info(entry);
    info.bSet = 1;
    info.bEnable = enable;
    info.lVolume = volume;
    std::snprintf(info.szPrefix, sizeof info.szPrefix, "%s", prefix);
  }
};

// The channel that was used comes back in register 1. When the voice has ended, the frame clears
// the handle but leaves the name, so a name in szName does not mean that the channel is sounding.
TEST_F(Voice, SingleFilePlaysOnItsChannelAndTheFrameReleasesItWhenItEnds) {
  Label play = Snippet("voice_play", {imm(8), p_.file("vo_a001"), imm(0), imm(0)});
  Begin();
  RunAt(play);
  EXPECT_EQ(reg(1), 8);
  EXPECT_STREQ(sound().voice[8].szName, "VO_A001");
  EXPECT_NE(KuvSoundPlayIs(sound().voice[8].hSound), 0);
  Frames(25);
  EXPECT_EQ(sound().voice[8].hSound, 0u);
  EXPECT_STREQ(sound().voice[8].szName, "VO_A001");  // only the handle goes
}

// For a list the channel argument is ignored: record i goes to channel i. The first play asks for
// channel 5 and fills 0, 1 and 2 instead, and its wait sets one mask bit per channel started,
// 0b111 = 7.
TEST_F(Voice, ListPlaysOneRecordPerChannelUpperCasedAndBounded) {
  PutBytes("vo_list.mix", advasm::MixListBytes({"vo_a001", "vo_b001", "vo_c001"}));
  // Nine names are one more than a list may start. Channels 0 to 7 are filled and channel 8 has to
  // stay empty, which shows that the reader stops at eight records whatever the length of the
  // file.
  std::vector<std::string> nine(9, "vo_a002");
  std::vector<uint8_t> long_list = advasm::MixListBytes(nine);
  long_list.resize(300);
  PutBytes("vo_long_list.mix", long_list);
  // A full 32 bytes without a zero byte: the name must be cut to 31 characters and terminated
  // inside its field. No sound file has that name, so the channel ends up without a handle.
  std::vector<uint8_t> unterminated(32, 'a');
  PutBytes("vo_bad.mix", unterminated);
  Label three = Snippet("voice_play", {imm(5), p_.file("vo_list"), imm(2), imm(0)});
  Label eight = Snippet("voice_play", {imm(0), p_.file("vo_long_list"), imm(0), imm(0)});
  Label bad = Snippet("voice_play", {imm(0), p_.file("vo_bad"), imm(0), imm(0)});
  Begin();
  RunAt(three);
  EXPECT_STREQ(sound().voice[0].szName, "VO_A001");
  EXPECT_STREQ(sound().voice[1].szName, "VO_B001");
  EXPECT_STREQ(sound().voice[2].szName, "VO_C001");
  for (int i = 0; i < 3; ++i) EXPECT_NE(KuvSoundPlayIs(sound().voice[i].hSound), 0) << i;
  for (int i = 3; i < 8; ++i) EXPECT_EQ(sound().voice[i].hSound, 0u) << i;
  EXPECT_EQ(sound().voice[5].szName[0], 0);
  EXPECT_EQ(sound().dwVoiceWaitMask, 0x7u);
  // The wait for the first list is still pending. It is dropped here so that it does not hold up
  // the script at the next label.
  sound().dwVoiceWaitMask = 0;
  RunAt(eight);
  for (int i = 0; i < 8; ++i) EXPECT_STREQ(sound().voice[i].szName, "VO_A002") << i;
  EXPECT_EQ(sound().voice[8].hSound, 0u);
  RunAt(bad);
  EXPECT_EQ(std::strlen(sound().voice[0].szName), 31u);
  EXPECT_EQ(sound().voice[0].hSound, 0u);
}

// Channel -1 asks for a free one. The list fills 0 to 7 while channel 8 stays empty, yet the
// answer is 0, so the search covers only the first eight and falls back to replacing channel 0.
// The handle of channel 1 is compared to show that the other voices go on undisturbed.
TEST_F(Voice, FirstEmptyChannelOrChannelZeroWhenAllAreBusy) {
  PutBytes("vo_full.mix", advasm::MixListBytes(std::vector<std::string>(8, "vo_long")));
  Label fill = Snippet("voice_play", {imm(0), p_.file("vo_full"), imm(0), imm(0)});
  Label any = Snippet("voice_play", {imm(-1), p_.file("vo_b001"), imm(0), imm(0)});
  Begin();
  RunAt(fill);
  const uint32_t second = sound().voice[1].hSound;
  RunAt(any);
  EXPECT_EQ(reg(1), 0);
  EXPECT_STREQ(sound().voice[0].szName, "VO_B001");
  EXPECT_EQ(sound().voice[1].hSound, second);
  EXPECT_NE(KuvSoundPlayIs(second), 0);
}

// The name alone picks the entry, by prefix and without regard to case. A match gives its
// percentage times 100, or 0 when it is disabled, and an unmatched "vo_" name takes the others
// entry. Names that do not begin with "vo_" get full volume, as does every name while the table is
// off.
TEST_F(Voice, PerCharacterVolume) {
  struct Case {
    const char* name;
    bool table_on;
    int32_t expected;
  };
  const Case cases[] = {
      {"VO_A010", true, 3000},   // entry 1 (vo_a) before the others
      {"vo_b001", true, 0},      // entry 2 disabled
      {"VO_Z001", true, 7000},   // the others entry
      {"BGM01", true, 10000},    // not a character voice
      {"vo\x82\xa0xx", true, 10000},
      {"VO_A010", false, 10000},  // the table is off
  };
  Begin();
  SetInfo(1, "vo_a", 30, 1);
  SetInfo(2, "VO_B", 90, 0);
  Info(ADV_VOICE_INFO_OTHERS) = {0, 1, 70, ""};  // counts here even though it is not set
  // One handle serves all cases, because the function takes the name separately and does not look
  // at what was loaded.
  const uint32_t h = KuvSoundLoad("vo_a001.wav", 1, nullptr);
  for (const Case& c : cases) {
    sound().config.bVoiceInfoEnable = c.table_on;
    // A value that no case expects, so a result of 10000 must have been written by the call and
    // cannot be a leftover.
    KuvSoundSetVolumeChannel(h, 1234);
    AdvVoiceCharacterVolume(sound(), h, c.name);
    EXPECT_EQ(KuvSoundGetVolumeChannel(h), c.expected) << c.name;
  }
}

// An entry at volume 0 keeps the voice from being started, yet the call still reports 1 and
// records the name. That return value therefore does not promise a handle in the channel.
TEST_F(Voice, MessageVoiceKeptSilentByTheTableStillReachesTheWindowAndTheBacklog) {
  Begin();
  SetInfo(0, "vo_a", 0, 1);
  // The backlog entry has to be open before the voice starts, since the voice name is written into
  // it.
  AdvHistoryAdd(ctx(), nullptr, ADV_HISTORY_OPEN);
  EXPECT_EQ(AdvTextVoiceStart(ctx(), static_cast<uint32_t>(FileNo("vo_a001"))), 1);
  EXPECT_EQ(sound().voice[0].hSound, 0u);
  EXPECT_STREQ(ctx()->textWindow.szVoice, "VO_A001");
  EXPECT_STREQ(ctx()->history.entries[0].szVoice, "VO_A001");
  EXPECT_TRUE(ctx()->textWindow.dwContent & ADV_TEXT_HAS_VOICE);
  EXPECT_TRUE(log().has("text : voice VO_A001"));
}

// The name is in the file table but has no sound file, so the number resolves and the load fails.
// The window and the backlog must then stay empty, as they would otherwise name a voice that
// cannot be played. The last call passes a number far outside the table, which is refused in the
// same way.
TEST_F(Voice, MessageVoiceThatCannotBeLoadedLeavesNoName) {
  p_.file("vo_missing");
  Begin();
  AdvHistoryAdd(ctx(), nullptr, ADV_HISTORY_OPEN);
  EXPECT_EQ(AdvTextVoiceStart(ctx(), static_cast<uint32_t>(FileNo("vo_missing"))), 0);
  EXPECT_EQ(ctx()->textWindow.szVoice[0], 0);
  EXPECT_EQ(ctx()->history.entries[0].szVoice[0], 0);
  EXPECT_EQ(AdvTextVoiceStart(ctx(), 0x0FFFFFFFu), 0);
}

// The done-when case: a voiced message over BGM lowers the BGM while it speaks.
TEST_F(Voice, VoicedMessageSpeaksOverTheLoweredBgm) {
  PutWav("bgm_a.wav", {3.0, 440.0, 0.5});
  Label setup = p_.label_here();
  p_.call("bgm_set_auto_volume", 1, {imm(1), imm(40)});
  p_.call("mute_bgm_auto_volume", 1, {imm(0)});
  p_.call("bgm_play", 1, {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  Frames(12);
  // The level before anybody speaks is the reference for both later checks, so they do not depend
  // on the absolute volume of the mix.
  const double bgm = ToneLevel(440, 100, 100);
  AdvTextVoiceStart(ctx(), static_cast<uint32_t>(FileNo("vo_a001")));
  Frames(12);
  // 40 percent was set as the lowered volume, hence 0.4 of the reference. The window from 250 to
  // 300 ms lies in the part captured after the voice began, and the 880 Hz check shows that the
  // voice really sounds there.
  EXPECT_NEAR(ToneLevel(440, 250, 50), 0.4 * bgm, 0.05 * bgm);
  EXPECT_GT(ToneLevel(880, 250, 50), 0.01);
  // Long enough for the 0.3 s voice to end and the BGM to climb back; the last 100 ms must then
  // hold the BGM at its old level and no voice.
  Frames(30);
  EXPECT_NEAR(ToneLevel(440, CapturedMs() - 100, 100), bgm, 0.05 * bgm);
  EXPECT_LT(ToneLevel(880, CapturedMs() - 100, 100), 1e-3);
}

// The labels run as subroutines and end with ret. Each puts an index in register 10 and then sets
// the user variable with that index to 1: start_a marks user 3, start_b user 1 and end_b user 2.
// The marks therefore show which hook ran, and user 3 staying 0 shows that the entry for vo_a was
// left alone.
TEST_F(Voice, VoiceCallRunsTheLabelsOfTheMatchingEntry) {
  Label start_a = p_.label_here();
  p_.mov(advasm::reg(10), imm(3));
  p_.mov(advasm::user(10), imm(1));
  p_.ret();
  Label start_b = p_.label_here();
  p_.mov(advasm::reg(10), imm(1));
  p_.mov(advasm::user(10), imm(1));
  p_.ret();
  Label end_b = p_.label_here();
  p_.mov(advasm::reg(10), imm(2));
  p_.mov(advasm::user(10), imm(1));
  p_.ret();
  Label setup = p_.label_here();
  p_.call("voice_call", 1, {imm(0), p_.file("vo_a"), start_a, Label::zero()});
  p_.call("voice_call", 1, {imm(1), p_.file("vo_b"), start_b, end_b});
  // There are eight entries, 0 to 7, so index 8 is refused with a log line.
  p_.call("voice_call", 1, {imm(8), p_.file("vo_c"), start_a, end_b});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  EXPECT_TRUE(log().has("over voice_call 8, VO_C"));
  AdvTextVoiceStart(ctx(), static_cast<uint32_t>(FileNo("vo_b001")));
  EXPECT_EQ(user(1), 1);
  EXPECT_EQ(user(3), 0);
  // State 1 means that the start hook ran and the end hook is still due. AdvVoiceCallEnd runs the
  // end hook once the voice is over and sets the state back to 0.
  EXPECT_EQ(sound().voiceCalls[1].lState, 1);
  AdvVoiceCallEnd(ctx());  // still speaking: nothing yet
  EXPECT_EQ(user(2), 0);
  Frames(25);
  AdvVoiceCallEnd(ctx());
  EXPECT_EQ(user(2), 1);
  EXPECT_EQ(sound().voiceCalls[1].lState, 0);
}

// The last argument of set_voice_autopan chooses what the second one means: with 0 it names a
// layer whose picture is followed, with 1 it is a fixed step from 0 to 20. The prefix "vo_lo" ties
// vo_long to the picture on layer 0, and "vo_b" puts vo_b001 at step 20.
TEST_F(Voice, AutopanFollowsAMovingPicture) {
  Label setup = p_.label_here();
  p_.call("voice_autopan_initialize", 1, {imm(100)});
  p_.call("voice_autopan_enable", 1, {imm(1)});
  p_.call("set_voice_autopan", 1, {imm(0), imm(0), p_.file("vo_lo"), imm(0)});
  p_.call("set_voice_autopan", 1, {imm(1), imm(20), p_.file("vo_b"), imm(1)});
  p_.jmp(park_);
  Label play = Snippet("voice_play", {imm(0), p_.file("vo_long"), imm(0), imm(0)});
  Label right = Snippet("voice_play", {imm(1), p_.file("vo_b001"), imm(0), imm(0)});
  Begin();
  // The picture exists before the voice is played, so the channel can bind to it and take its
  // first pan from it at once.
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, 0);
  ASSERT_NE(image, nullptr);
  image->hSprite = KuvSpriteCreate(0, 100, 100, 10);
  RunAt(setup);
  EXPECT_EQ(sound().autopan[0].lTarget, AdvImageIndex(0));
  RunAt(play);
  AdvVoiceChannel& ch = sound().voice[0];
  EXPECT_EQ(ch.autopan.lState, ADV_AUTOPAN_BOUND);
  EXPECT_EQ(ch.autopan.lLastPan, -9218);  // centre x 50 of 1280
  Frames(6);
  EXPECT_GT(RmsSide(0, 20, 60), 10 * RmsSide(1, 20, 60));
  // The sprite is 100 wide, so its centre moves to 1230. (1230 - 640) * 10000 / 640 = 9218.75, cut
  // to 9218, the mirror image of the -9218 at the start.
  image->t.pos[0] = 1180;
  Frames(6);
  EXPECT_EQ(ch.autopan.lLastPan, 9218);
  EXPECT_GT(RmsSide(1, CapturedMs() - 60, 60), 10 * RmsSide(0, CapturedMs() - 60, 60));
  RunAt(right);
  EXPECT_EQ(sound().voice[1].autopan.lLastPan, 10000);  // position step 20: the right edge
  AdvImageReleaseNow(image);
}

// Register 50 is set by the command after the play, so it stays 0 for as long as the script is
// held. The click fades the voice out in the frame that sees the key, and the script goes on one
// frame later.
TEST_F(Voice, WaitEndsOnAClickAndIsNotRegisteredDuringASceneSkip) {
  Label play = p_.label_here();
  p_.call("voice_play", 1, {imm(0), p_.file("vo_long"), imm(2), imm(0)});
  p_.mov(advasm::reg(50), imm(1));
  p_.jmp(park_);
  Label wait = Snippet("voice_wait", {imm(-1)});
  Begin();
  RunAt(play);
  Frames(5);
  EXPECT_EQ(reg(50), 0);
  EXPECT_EQ(sound().dwVoiceWaitMask, 1u);
  machine().KeyDown(KUV_KEY_ENTER);
  Frames(1);
  machine().KeyUp(KUV_KEY_ENTER);
  EXPECT_EQ(KuvSoundGetState(sound().voice[0].hSound), KUV_SOUND_FADING_OUT);
  Frames(1);
  EXPECT_EQ(reg(50), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
  // During a scene skip a wait must leave no trace: neither a mask bit nor an invalid time for the
  // buttons, either of which would slow the skip down.
  ctx()->sceneSkip = 1;
  RunAt(wait);
  EXPECT_EQ(sound().dwVoiceWaitMask, 0u);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
}

// Only a voice whose name begins with the slot's key ducks it: vo_b001 leaves the background voice
// playing, vo_a010 fades it into a pause. The frame notices the end of the voice and resumes the
// sound.
TEST_F(Voice, BackgroundVoiceDucksForItsKeyAndComesBackWhenTheVoiceEnds) {
  PutBytes("vo_list.mix", advasm::MixListBytes({"vo_a001", "vo_a002"}));
  Label setup = p_.label_here();
  // The BGV volume is 0 on a first start, so without this the level checks would have nothing to
  // measure.
  p_.call("set_bgv_volume", 1, {imm(100)});
  p_.call("bgv_play", 1, {imm(-1), p_.file("bgv_a"), imm(1), imm(0)});
  p_.call("set_bgv_auto_volume", 1, {imm(0), p_.file("vo_a")});
  p_.jmp(park_);
  Label speak = Snippet("voice_play", {imm(0), p_.file("vo_a010"), imm(0), imm(0)});
  Label other = Snippet("voice_play", {imm(0), p_.file("vo_b001"), imm(0), imm(0)});
  Label list = Snippet("voice_play", {imm(0), p_.file("vo_list"), imm(0), imm(0)});
  Begin();
  RunAt(setup);
  const uint32_t bgv = sound().bgv[0].hSound;
  ASSERT_NE(bgv, 0u);
  RunAt(other);
  EXPECT_EQ(KuvSoundGetState(bgv), KUV_SOUND_PLAYING);
  // Lets vo_b001 run out before channel 0 is used again for the voice that ducks.
  Frames(25);
  RunAt(speak);
  Frames(14);
  EXPECT_EQ(KuvSoundGetState(bgv), KUV_SOUND_PAUSED);
  EXPECT_LT(ToneLevel(330, CapturedMs() - 100, 100), 1e-3);
  Frames(11);  // the voice ends; the frame resumes the background voice over 1 s
  EXPECT_EQ(KuvSoundGetState(bgv), KUV_SOUND_PLAYING);
  Frames(70);
  EXPECT_GT(ToneLevel(330, CapturedMs() - 100, 100), 0.01);
  RunAt(list);  // a list never ducks
  Frames(5);
  EXPECT_EQ(KuvSoundGetState(bgv), KUV_SOUND_PLAYING);
  EXPECT_EQ(sound().bgv[0].hSound, bgv);  // a looping slot is never released by the frame
}

// Neither slot loops and 70 frames outlast the one-second files. Slot 0 loses its handle but stays
// enabled. Slot 1 has a key and keeps its handle although the sound is over, so a handle in a slot
// with a key does not mean that it is playing.
TEST_F(Voice, EndedBackgroundVoiceIsReleasedUnlessItHasAKey) {
  Label setup = p_.label_here();
  p_.call("bgv_play", 1, {imm(0), p_.file("bgv_a"), imm(0), imm(0)});
  p_.call("bgv_play", 1, {imm(1), p_.file("bgv_b"), imm(0), imm(0)});
  p_.call("set_bgv_auto_volume", 1, {imm(1), p_.file("vo_a")});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  Frames(70);
  EXPECT_EQ(sound().bgv[0].hSound, 0u);
  EXPECT_EQ(sound().bgv[0].bEnable, 1);
  EXPECT_NE(sound().bgv[1].hSound, 0u);
}

// Each index lies just outside its table or further out: channels run from 0 to 8 for voices and
// from 0 to 7 for background voices. A refused command must still take its arguments off the
// stack, or every later command of the script would read the wrong ones.
TEST_F(Voice, IndexesOutsideTheirTablesAreRefused) {
  const advasm::Operand f = p_.file("vo_a001");
  struct Case {
    const char* command;
    std::vector<advasm::Operand> args;
    bool internal_error;
  };
  const std::vector<Case> cases = {
      {"voice_play", {imm(9), f, imm(0), imm(0)}, true},
      {"voice_stop", {imm(10), imm(0)}, true},
      {"voice_wait", {imm(-2)}, true},
      {"set_voice_info", {imm(64), f, imm(50), imm(1)}, true},
      {"voice_enable", {imm(-2), imm(1), imm(1)}, true},
      {"is_voice_enable", {imm(100)}, true},
      {"get_voice_ex_volume", {imm(65)}, true},
      {"set_voice_ex_volume", {imm(70), imm(5), imm(1)}, true},
      {"set_voice_autopan", {imm(16), imm(0), f, imm(1)}, true},
      {"voice_call_clear", {imm(8)}, true},
      {"voice_call", {imm(-1), f, imm(0), imm(0)}, false},
      {"bgv_play", {imm(8), f, imm(1), imm(0)}, true},
      {"bgv_stop", {imm(-3), imm(0)}, true},
      {"bgv_enable", {imm(8), imm(1)}, true},
      {"bgv_pause", {imm(9), imm(1), imm(0)}, true},
      {"set_bgv_auto_volume", {imm(8), f}, true},
      {"set_bgv_auto_volume", {imm(-1), f}, true},
  };
  std::vector<Label> labels;
  for (const Case& c : cases) {
    labels.push_back(p_.label_here());
    p_.call(c.command, 1, std::span<const advasm::Operand>(c.args));
    p_.jmp(park_);
  }
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    // Cleared for each case, so that a message can only come from the command just run.
    log().clear();
    RunAt(labels[i]);
    EXPECT_EQ(log().has("内部エラー"), cases[i].internal_error) << cases[i].command;
    EXPECT_EQ(ctx()->stackDepth, 0) << cases[i].command;
  }
  for (const AdvVoiceChannel& ch : sound().voice) EXPECT_EQ(ch.hSound, 0u);
  for (const AdvBgvSlot& slot : sound().bgv) EXPECT_EQ(slot.hSound, 0u);
  // The log now holds only what the last case wrote, so the case with channel -1 has to stay at
  // the end of the table.
  EXPECT_TRUE(log().has("set_bgv_auto_volume error : failed ch -1"));
}

// Keys and prefixes are checked at their full length: one longer than 31 bytes is refused, not
// cut to 31 bytes and then matched against more voices than meant.
TEST_F(Voice, KeysLongerThan31BytesAreRefusedAtTheirFullLength) {
  const struct {
    size_t length;
    bool refused;
  } cases[] = {{31, false}, {32, true}, {40, true}};
  std::vector<Label> labels;
  for (const auto& c : cases) {
    labels.push_back(p_.label_here());
    // "VO_" and length - 3 letters make exactly the wanted length: 32 gives 3 + 29. A string
    // variable carries the key into both commands.
    const std::string key = "VO_" + std::string(c.length - 3, 'K');
    p_.call("strcpy", 0, {advasm::strvar(0), p_.text(key.c_str()), imm(-1)});
    p_.call("set_bgv_auto_volume", 1, {imm(3), advasm::strvar(0)});
    p_.call("set_voice_autopan", 1, {imm(5), imm(20), advasm::strvar(0), imm(1)});
    p_.jmp(park_);
  }
  Begin();
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    log().clear();
    // The 31-byte key of the first case is stored, so without clearing the slot and the prefix,
    // the refused cases would find it there and seem to have been accepted.
    sound().bgv[3].bKeySet = 0;
    std::memset(sound().bgv[3].szKey, 0, sizeof sound().bgv[3].szKey);
    std::memset(sound().autopan[5].szPrefix, 0, sizeof sound().autopan[5].szPrefix);
    RunAt(labels[i]);
    EXPECT_EQ(log().has("set_bgv_auto_volume_key : size over[VO_"), c.refused) << c.length;
    EXPECT_EQ(log().has("set_voice_autopan : size over[VO_"), c.refused) << c.length;
    EXPECT_EQ(sound().bgv[3].bKeySet, c.refused ? 0 : 1) << c.length;
    EXPECT_EQ(std::strlen(sound().bgv[3].szKey), c.refused ? 0u : c.length) << c.length;
    EXPECT_EQ(std::strlen(sound().autopan[5].szPrefix), c.refused ? 0u : c.length) << c.length;
  }
}

// The save function passes its callback no pointer of the caller's, so the bytes are gathered in a
// global. It has to be cleared before each save, as the callback only appends.
std::vector<uint8_t> g_snapshot;
void AppendToSnapshot(AdvContext*, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  g_snapshot.insert(g_snapshot.end(), p, p + size);
}

// Slot 1 loses its file between save and load. Slot 2 and the autopan entry must still come back
// complete, so a failed load may neither stop the restore nor shift the position in the reader.
TEST_F(Voice, SnapshotRestoresLoopingBackgroundVoicesPastOneThatCannotBeLoaded) {
  PutWav("bgv_gone.wav", {1.0, 220.0, 0.4});
  Label setup = p_.label_here();
  p_.call("bgv_play", 1, {imm(0), p_.file("bgv_a"), imm(1), imm(0)});
  p_.call("bgv_play", 1, {imm(1), p_.file("bgv_gone"), imm(1), imm(0)});
  p_.call("bgv_play", 1, {imm(2), p_.file("bgv_b"), imm(1), imm(0)});
  p_.call("bgv_play", 1, {imm(3), p_.file("bgv_b"), imm(0), imm(0)});
  p_.call("set_bgv_auto_volume", 1, {imm(2), p_.file("vo_c")});
  p_.call("set_voice_autopan", 1, {imm(4), imm(15), p_.file("vo_c"), imm(1)});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  g_snapshot.clear();
  AdvVoiceStateSave(ctx(), AppendToSnapshot);
  // Pins the size of the voice piece. A change to what is saved shows up here first, before the
  // reads below go wrong.
  ASSERT_EQ(g_snapshot.size(), 1376u);
  AdvVoiceReleaseAll(ctx());
  // Deleted only after the save, so that the snapshot really holds a looping slot whose file is
  // gone.
  std::filesystem::remove(std::filesystem::path(KuvGetFilePath()) / "bgv_gone.wav");
  adv::ByteReader in(g_snapshot.data(), g_snapshot.size());
  AdvVoiceStateLoad(ctx(), in);
  EXPECT_NE(KuvSoundPlayIs(sound().bgv[0].hSound), 0);
  EXPECT_EQ(sound().bgv[1].hSound, 0u);
  EXPECT_NE(KuvSoundPlayIs(sound().bgv[2].hSound), 0);
  EXPECT_STREQ(sound().bgv[2].szKey, "VO_C");
  EXPECT_EQ(sound().bgv[3].hSound, 0u);  // not looping: back without sound
  EXPECT_EQ(sound().autopan[4].lTarget, 15);
  EXPECT_STREQ(sound().autopan[4].szPrefix, "VO_C");
}

}  // namespace
