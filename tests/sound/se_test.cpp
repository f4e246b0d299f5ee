// Sound effects: channels, the info table and channel volumes, waits (click, end, skip, reset),
// pans, skip mode, range checks and the snapshot piece.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input.h"
#include "platform/sound.h"
#include "script/script_load.h"
#include "sound/se.h"
#include "sound/sound_fixture.h"

namespace {

using advasm::imm;
using advasm::Label;

class Se : public soundtest::ScriptedSoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    PutWav("se_a01.wav", {2.0, 440.0, 0.5});
    PutWav("se_short.wav", {0.2, 660.0, 0.5});
  }
};

TEST_F(Se, FirstFreeChannelAndChannelZeroReusedWhenAllAreBusy) {
  Label play = Snippet("se_play_ex", {imm(-1), p_.file("se_a01"), imm(1), imm(0), imm(0)});
  Label other = Snippet("se_play_ex", {imm(-1), p_.file("se_short"), imm(1), imm(0), imm(1)});
  Begin();
  // se_play_ex returns the channel it took. With -1 that is the first free one, so the loop fills
  // them in order; once all are busy, channel 0 is taken over and its old sound stopped.
  for (int i = 0; i < ADV_SE_CHANNELS; ++i) {
    RunAt(play);
    EXPECT_EQ(reg(1), i);
  }
  const uint32_t first = sound().se[0].hSound;
  RunAt(other);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(sound().se[0].lFile, FileNo("se_short"));
  EXPECT_EQ(sound().se[0].lGroup, 1);
  EXPECT_NE(sound().se[0].hSound, first);
  EXPECT_EQ(KuvSoundPlayIs(first), 0);
}

TEST_F(Se, InfoTableSetsTheChannelVolumeAndALaterMatchWins) {
  struct Case {
    std::vector<std::pair<const char*, int>> entries;  // prefix, volume percent
    int32_t expected;
  };
  // An entry applies when the file name begins with its prefix: se_a01 matches both se_a and se_,
  // and the later entry's 80 wins. Percent times 100 gives the platform volume, kept within 0 to
  // 10000, so 150 becomes 10000. Without a match the volume stays full.
  const std::vector<Case> cases = {
      {{{"se_a", 50}}, 5000},
      {{{"se_a", 50}, {"se_", 80}}, 8000},
      {{{"se_a", 150}}, 10000},
      {{{"se_a", -20}}, 0},  // a negative volume is silent, not full
      {{{"se_b", 30}}, 10000},
  };
  std::vector<std::vector<Label>> setups;
  for (const Case& c : cases) {
    std::vector<Label> labels;
    for (size_t i = 0; i < c.entries.size(); ++i)
      labels.push_back(Snippet("set_se_info", {imm(static_cast<int>(i)), p_.file(c.entries[i].first),
                                               imm(c.entries[i].second), imm(1)}));
    setups.push_back(labels);
  }
  // The table outlives a case, so its entries are emptied between cases. Left in place, the second
  // case's se_ entry at 80 would win over the third case's 150 and give 8000.
  Label clear = p_.label_here();
  for (int i = 0; i < ADV_SE_INFOS; ++i) p_.call("set_se_info", 1, {imm(i), advasm::kNone, imm(0), imm(0)});
  p_.jmp(park_);
  Label play = Snippet("se_play_ex", {imm(4), p_.file("se_a01"), imm(0), imm(0), imm(0)});
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    RunAt(clear);
    for (Label l : setups[i]) RunAt(l);
    RunAt(play);
    EXPECT_EQ(KuvSoundGetVolumeChannel(sound().se[4].hSound), cases[i].expected) << "case " << i;
  }
}

TEST_F(Se, ChannelVolumeIsLimitedAndANegativeOneIsSilent) {
  Label play = Snippet("se_play_ex", {imm(3), p_.file("se_a01"), imm(1), imm(0), imm(0)});
  Label loud = Snippet("se_set_ch_volume", {imm(3), imm(150), imm(1)});
  Label soft = Snippet("se_set_ch_volume", {imm(3), imm(40), imm(1)});
  Label negative = Snippet("se_play_ch_ex", {imm(5), p_.file("se_a01"), imm(1), imm(0), imm(0), imm(-20), imm(0)});
  Begin();
  RunAt(play);
  RunAt(loud);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().se[3].hSound), 10000);
  RunAt(soft);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().se[3].hSound), 4000);
  RunAt(negative);
  EXPECT_EQ(reg(1), 5);
  EXPECT_EQ(sound().seParams[5].lFlags, 3);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().se[5].hSound), 0);
}

// Volume groups 0, 1, 2 are the platform types 5, 4, 6: muting one group silences only its sounds.
TEST_F(Se, EachVolumeGroupHasItsOwnType) {
  PutWav("se_g1.wav", {2.0, 660.0, 0.5});
  PutWav("se_g2.wav", {2.0, 880.0, 0.5});
  Label setup = p_.label_here();
  p_.call("se_play_ex", 1, {imm(0), p_.file("se_a01"), imm(1), imm(0), imm(0)});
  p_.call("se_play_ex", 1, {imm(1), p_.file("se_g1"), imm(1), imm(0), imm(1)});
  p_.call("se_play_ex", 1, {imm(2), p_.file("se_g2"), imm(1), imm(0), imm(2)});
  p_.jmp(park_);
  // Over the 50 ms windows below these pitches fit 22, 33 and 44 whole periods, so each can be
  // measured while the others play.
  const double hz[3] = {440, 660, 880};
  Label mute[3], unmute[3];
  for (int g = 0; g < 3; ++g) {
    mute[g] = Snippet("se_mute", {imm(1), imm(g)});
    unmute[g] = Snippet("se_mute", {imm(0), imm(g)});
  }
  Begin();
  RunAt(setup);
  EXPECT_EQ(KuvSoundGetChannelCount(KUV_SOUND_SE0), 1);
  EXPECT_EQ(KuvSoundGetChannelCount(KUV_SOUND_SE1), 1);
  EXPECT_EQ(KuvSoundGetChannelCount(KUV_SOUND_SE2), 1);
  for (int g = 0; g < 3; ++g) {
    RunAt(mute[g]);
    // Six frames are 100 ms and only the last 50 are measured, which gives the mute time to take
    // effect. An unmute is checked by the round after it, where that group counts as one of the
    // others.
    Frames(6);
    for (int other = 0; other < 3; ++other) {
      const double level = ToneLevel(hz[other], CapturedMs() - 50, 50);
      if (other == g) EXPECT_LT(level, 1e-3) << "group " << g;
      else EXPECT_GT(level, 0.01) << "group " << g << " beside " << other;
    }
    RunAt(unmute[g]);
  }
}

TEST_F(Se, HeldChannelStaysLoadedAfterItsSoundEndsAndPlaysAgain) {
  Label load = Snippet("se_load", {p_.file("se_short"), imm(5), imm(0)});
  Label play = Snippet("se_play", {imm(5), imm(0), imm(0)});
  Label refused = Snippet("se_play_ex", {imm(5), p_.file("se_a01"), imm(0), imm(0), imm(0)});
  Begin();
  RunAt(load);
  const uint32_t h = sound().se[5].hSound;
  ASSERT_NE(h, 0u);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  // The sound ends after 200 ms of the 500 that follow. The held channel must keep its handle, so
  // the second se_play restarts it without a load. se_play_ex brings a file of its own, so it is
  // refused and leaves the handle alone.
  RunAt(play);
  Frames(30);
  EXPECT_EQ(sound().se[5].hSound, h);
  EXPECT_TRUE(sound().se[5].dwFlags & ADV_SE_HELD);
  EXPECT_EQ(KuvSoundPlayIs(h), 0);
  RunAt(play);
  EXPECT_NE(KuvSoundPlayIs(h), 0);
  RunAt(refused);
  EXPECT_TRUE(log().has("指定したチャンネルは現在使用不可です [se_play_ex]"));
  EXPECT_EQ(sound().se[5].hSound, h);
}

TEST_F(Se, WaitHoldsTheScriptAndBlocksInputUntilAClickFadesTheSoundOut) {
  Label play = p_.label_here();
  p_.call("se_play_ex", 1, {imm(0), p_.file("se_a01"), imm(2), imm(0), imm(0)});
  p_.mov(advasm::reg(50), imm(1));
  p_.jmp(park_);
  Begin();
  // Flag 2 makes the command wait, so RunAt returns with the script still short of the mov.
  // Register 50 shows when it gets past.
  RunAt(play);
  Frames(10);
  EXPECT_EQ(reg(50), 0);
  // The waited channel is stored plus one: channel 0 gives 1, and 0 means that no wait is pending.
  EXPECT_EQ(sound().lSeWaitChannel, 1);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0xFFFFFFFFu);
  // The button has to be down while an engine frame runs, hence the release only after Frames(1).
  machine().KeyDown(KUV_KEY_LBUTTON);
  Frames(1);
  machine().KeyUp(KUV_KEY_LBUTTON);
  EXPECT_EQ(sound().lSeWaitChannel, 0);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
  EXPECT_EQ(KuvSoundGetState(sound().se[0].hSound), KUV_SOUND_FADING_OUT);
  Frames(1);  // the wait's end yielded; the script goes on in the next frame
  EXPECT_EQ(reg(50), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(Se, WaitEndsWhenTheSoundEnds) {
  Label play = p_.label_here();
  p_.call("se_play_ex", 1, {imm(0), p_.file("se_short"), imm(2), imm(0), imm(0)});
  p_.mov(advasm::reg(50), imm(1));
  p_.jmp(park_);
  Begin();
  RunAt(play);
  // At 100 ms the 200 ms sound still plays. The 12 frames after that reach 300 ms, enough for its
  // end and for the script to go on.
  Frames(6);
  EXPECT_EQ(reg(50), 0);
  Frames(12);
  EXPECT_EQ(reg(50), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

// During a scene skip no wait is registered, so the next SE command is not swallowed.
TEST_F(Se, WaitIsNotRegisteredDuringASceneSkip) {
  Label run = p_.label_here();
  p_.call("se_load", 1, {p_.file("se_a01"), imm(3), imm(0)});
  // Flag 2 asks for a wait and flag 8 lets the sound play in spite of the skip. Result 6 in
  // register 2 shows that the command after it ran in full.
  p_.call("se_play", 1, {imm(3), imm(2 | 8), imm(0)});
  p_.call("se_play_ex", 2, {imm(6), p_.file("se_a01"), imm(8), imm(0), imm(0)});
  p_.jmp(park_);
  Begin();
  ctx()->sceneSkip = 1;
  RunAt(run);
  EXPECT_EQ(sound().lSeWaitChannel, 0);
  EXPECT_EQ(ctx()->buttons.dwInvalidTime, 0u);
  EXPECT_EQ(reg(2), 6);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(Se, ResetClearsAPendingWait) {
  Label play = Snippet("se_play_ex", {imm(0), p_.file("se_a01"), imm(2), imm(0), imm(0)});
  Label next = Snippet("se_play_ex", {imm(1), p_.file("se_short"), imm(0), imm(0), imm(0)}, 2);
  Begin();
  RunAt(play);
  EXPECT_EQ(sound().lSeWaitChannel, 1);
  // The script is left in the middle of a wait. A wait number kept past the reset could swallow
  // the next command, so register 2 has to receive that command's channel.
  AdvScriptReset(ctx());
  EXPECT_EQ(sound().lSeWaitChannel, 0);
  EXPECT_EQ(sound().se[0].hSound, 0u);
  RunAt(next);
  EXPECT_EQ(reg(2), 1);
  EXPECT_EQ(ctx()->stackDepth, 0);
}

TEST_F(Se, SkipModeClaimsTheChannelButPlaysOnlyLoopsAndSkipPlaySounds) {
  Label once = Snippet("se_play_ex", {imm(-1), p_.file("se_a01"), imm(0), imm(0), imm(0)}, 2);
  Label forced = Snippet("se_play_ex", {imm(-1), p_.file("se_a01"), imm(8), imm(0), imm(0)}, 3);
  Begin();
  ctx()->skipMode = 1;
  // The plain sound still reports channel 0, but it loads nothing and leaves the channel free.
  // That is why the second call, with flag 8, gets 0 again and not 1.
  RunAt(once);
  EXPECT_EQ(reg(2), 0);
  EXPECT_EQ(sound().se[0].hSound, 0u);
  RunAt(forced);
  EXPECT_EQ(reg(3), 0);
  EXPECT_NE(KuvSoundPlayIs(sound().se[0].hSound), 0);
}

TEST_F(Se, PendingPanGoesToTheNextSoundWithThePanFlag) {
  Label setup = p_.label_here();
  p_.call("voice_autopan_initialize", 1, {imm(100)});
  // The pan is set before any sound exists and waits for one with flag 0x20. That sound takes it
  // as -10000, fully left, and the pending value goes back to 0 so that later sounds don't inherit
  // it.
  p_.call("se_set_pan", 1, {imm(0)});
  p_.call("se_play_ex", 2, {imm(-1), p_.file("se_a01"), imm(0x20), imm(0), imm(0)});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  EXPECT_EQ(sound().se[0].lPan, -10000);
  EXPECT_EQ(sound().lPendingSePan, 0);
  Frames(10);
  EXPECT_GT(soundtest::SoundTest::RmsSide(0, 50, 100), 0.01);
  EXPECT_LT(soundtest::SoundTest::RmsSide(1, 50, 100), 1e-4);
}

TEST_F(Se, ChannelsGroupsAndEntriesOutsideTheirTablesAreRefused) {
  const advasm::Operand f = p_.file("se_a01");
  struct Case {
    const char* command;
    std::vector<advasm::Operand> args;
    bool internal_error;
  };
  // Groups run from 0 to 2, so 3 is the first one refused. The last two commands are refused
  // without the internal error message, which is what the flag records.
  const std::vector<Case> cases = {
      {"se_load", {f, imm(16), imm(0)}, true},
      {"se_load", {f, imm(0), imm(3)}, true},
      {"se_play", {imm(16), imm(0), imm(0)}, true},
      {"se_play_ex", {imm(16), f, imm(0), imm(0), imm(0)}, true},
      {"se_play_ex", {imm(0), f, imm(0), imm(0), imm(-1)}, true},
      {"se_play_ch_ex", {imm(-2), f, imm(0), imm(0), imm(0), imm(100), imm(0)}, true},
      {"se_stop", {imm(20), imm(0)}, true},
      {"se_set_volume", {imm(50), imm(3)}, true},
      {"se_get_volume", {imm(-1)}, true},
      {"se_mute", {imm(1), imm(9)}, true},
      {"se_unload", {imm(16)}, true},
      {"se_wait", {imm(16)}, true},
      {"se_set_freq", {imm(-1), imm(22050), imm(1)}, true},
      {"se_get_ch_freq", {imm(16)}, true},
      {"se_set_ch_volume", {imm(-3), imm(50), imm(1)}, true},
      {"set_se_info", {imm(4), f, imm(50), imm(1)}, false},
      {"se_enable", {imm(-1), imm(1)}, false},
  };
  std::vector<Label> labels;
  for (const Case& c : cases) {
    labels.push_back(p_.label_here());
    p_.call(c.command, 1, std::span<const advasm::Operand>(c.args));
    p_.jmp(park_);
  }
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    log().clear();
    RunAt(labels[i]);
    EXPECT_EQ(log().has("内部エラー"), cases[i].internal_error) << cases[i].command;
    // A refused command still has to take its arguments off the stack, or they would pile up under
    // the next one.
    EXPECT_EQ(ctx()->stackDepth, 0) << cases[i].command;
  }
  // The file exists, so only the range checks keep these channels empty. The volume of group 0
  // must also be unchanged by the refused se_set_volume.
  for (const AdvSeChannel& ch : sound().se) EXPECT_EQ(ch.hSound, 0u);
  EXPECT_EQ(sound().config.lVolume[ADV_VOLUME_SE0], 5000);
}

std::vector<uint8_t> g_snapshot;
void AppendToSnapshot(AdvContext*, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  g_snapshot.insert(g_snapshot.end(), p, p + size);
}

TEST_F(Se, SnapshotRestoresLoopsFadingInAndHeldSoundsSilent) {
  Label setup = p_.label_here();
  // Three kinds of channel: 1 loops and must come back playing, 2 is held and must come back
  // loaded but silent, 3 is a one-shot and must not come back.
  p_.call("se_play_ex", 1, {imm(1), p_.file("se_a01"), imm(1), imm(0), imm(0)});
  p_.call("se_load", 1, {p_.file("se_short"), imm(2), imm(2)});
  p_.call("se_play_ex", 1, {imm(3), p_.file("se_a01"), imm(0), imm(0), imm(0)});
  p_.call("set_se_info", 1, {imm(2), p_.file("se_a"), imm(30), imm(1)});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  g_snapshot.clear();
  AdvSeStateSave(ctx(), AppendToSnapshot);
  ASSERT_EQ(g_snapshot.size(), 1396u);
  AdvSeReleaseAll(ctx());
  // With the channels released and the table wiped, what is found after the load came from the
  // snapshot. Entry 2 matches se_a01, so channel 1 must return at 30 x 100 = 3000.
  std::memset(sound().seInfo, 0, sizeof sound().seInfo);
  adv::ByteReader in(g_snapshot.data(), g_snapshot.size());
  AdvSeStateLoad(ctx(), in);
  EXPECT_EQ(sound().seInfo[2].lVolume, 30);
  EXPECT_NE(KuvSoundPlayIs(sound().se[1].hSound), 0);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().se[1].hSound), 3000);
  ASSERT_NE(sound().se[2].hSound, 0u);
  EXPECT_EQ(KuvSoundPlayIs(sound().se[2].hSound), 0);
  EXPECT_EQ(sound().se[2].lGroup, 2);
  EXPECT_EQ(sound().se[3].hSound, 0u);
  // No frame has run before this, so 0 ms of the capture is the moment of the load, and the last
  // 100 ms end halfway into the fade.
  Frames(60);
  EXPECT_LT(Rms(0, 100), Rms(900, 100));  // the loop fades in over 2 s
}

}  // namespace
