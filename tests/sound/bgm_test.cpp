// BGM: play, stop, fades, the crossfade slot rule, the user-volume fade, the auto volume, the
// slot checks and the snapshot piece.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/sound.h"
#include "sound/bgm.h"
#include "sound/sound_fixture.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::Program;
using soundtest::Tone;

class Bgm : public soundtest::ScriptedSoundTest {
 protected:
  // The base SetUp must run too: it points the engine at the temporary folder, resets the mixer
  // and starts the virtual clock. Both pieces last 3 s, longer than any capture here, so silence
  // comes from a command. Their pitches differ so that ToneLevel can separate them in one mix.
  void SetUp() override {
    SoundTest::SetUp();
    PutWav("bgm_a.wav", {3.0, 440.0, 0.5});
    PutWav("bgm_b.wav", {3.0, 660.0, 0.5});
  }
};

TEST_F(Bgm, FadeInRisesAndStopFallsSilentAndTheFrameReleasesTheSlot) {
  // Snippets have to be laid down before Begin, which binds the park label they jump to and starts
  // the machine with the finished program.
  Label play = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(5), imm(250), imm(0), imm(0), imm(0)});
  Label stop = Snippet("bgm_stop", {imm(0), imm(200)});
  Begin();
  RunAt(play);
  EXPECT_EQ(reg(1), 0);
  Frames(66);  // the fade-in lasts 4 x 250 ms
  EXPECT_LT(Rms(0, 100), 0.25 * Rms(1000, 100));
  EXPECT_GT(Rms(1000, 100), 0.01);
  // bgm_stop clears lFile at once, but the handle outlives it: the sound still fades, and a later
  // engine frame zeroes hSound. Twenty frames are 333 ms, so the last 60 ms lie well past the 200
  // ms fade.
  RunAt(stop);
  EXPECT_EQ(sound().bgm[0].lFile, 0);
  Frames(20);
  EXPECT_LT(Rms(CapturedMs() - 60, 60), 1e-4);
  EXPECT_EQ(sound().bgm[0].hSound, 0u);
}

TEST_F(Bgm, SkipDividesTheFadeBySixteen) {
  Label play = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(5), imm(500), imm(0), imm(0), imm(0)});
  Begin();
  ctx()->skipMode = 1;
  RunAt(play);
  // 500 / 16 gives 31 in whole numbers, and the fade-in lasts four times that, 124 ms. Both
  // windows below start after it, so their levels should agree.
  EXPECT_TRUE(log().has("bgm_play  0, BGM_A, 5, 31, 0, 0, 0"));
  Frames(12);  // 124 ms of fade-in, then full level
  EXPECT_NEAR(Rms(140, 50), Rms(170, 30), 0.1 * Rms(170, 30));
}

TEST_F(Bgm, CrossfadeMovesThePlayingPieceToSlotOneAndStopAllFadesBoth) {
  Label a = Snippet("bgm_play", {imm(-1), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label b = Snippet("bgm_play", {imm(-1), p_.file("bgm_b"), imm(5), imm(100), imm(0), imm(0), imm(0)});
  Label stop = Snippet("bgm_stop", {imm(-1), imm(100)});
  Begin();
  RunAt(a);
  Frames(5);
  const uint32_t first = sound().bgm[0].hSound;
  RunAt(b);
  EXPECT_EQ(sound().bgm[1].hSound, first);
  EXPECT_EQ(sound().bgm[1].lFile, static_cast<int32_t>(p_.file_number("bgm_a")));
  EXPECT_EQ(sound().bgm[0].lFile, static_cast<int32_t>(p_.file_number("bgm_b")));
  EXPECT_NE(sound().bgm[0].hSound, first);
  EXPECT_NE(sound().bgm[0].hSound, 0u);
  // The second piece starts at 83 ms and fades in over 400 ms. The window from 400 ms opens 317 ms
  // into that fade, late enough for both tones to be heard together.
  Frames(30);
  EXPECT_GT(ToneLevel(440, 400, 100), 0.01);
  EXPECT_GT(ToneLevel(660, 400, 100), 0.01);
  RunAt(stop);
  EXPECT_EQ(KuvSoundGetState(sound().bgm[0].hSound), KUV_SOUND_FADING_OUT);
  EXPECT_EQ(KuvSoundGetState(sound().bgm[1].hSound), KUV_SOUND_FADING_OUT);
  Frames(12);
  EXPECT_EQ(sound().bgm[0].hSound, 0u);
  EXPECT_EQ(sound().bgm[1].hSound, 0u);
  EXPECT_LT(Rms(CapturedMs() - 50, 50), 1e-4);
}

// bgm_play into a slot whose piece still plays: the old piece is stopped and released, so
// bgm_stop(-1, 0) silences everything. A piece already fading out after bgm_stop goes on fading,
// held by the free slot 1.
TEST_F(Bgm, PlayingIntoAPlayingSlotLeavesNoPieceBehind) {
  const struct {
    const char* what;
    bool stopped_first;  // bgm_stop(0, 1000) before the second bgm_play
  } cases[] = {{"playing", false}, {"fading out", true}};
  Label a = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label fade = Snippet("bgm_stop", {imm(0), imm(1000)});
  Label b = Snippet("bgm_play", {imm(0), p_.file("bgm_b"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label stop = Snippet("bgm_stop", {imm(-1), imm(0)});
  Begin();
  // Both cases share one engine, so each has to end with no BGM channel in use. The count of 0 at
  // the bottom checks that, and covers the fading piece in slot 1 as well.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunAt(a);
    Frames(5);
    const uint32_t first = sound().bgm[0].hSound;
    if (c.stopped_first) RunAt(fade);
    RunAt(b);
    Frames(12);
    // A window of 100 ms holds 66 periods of 660 Hz and 44 of 440 Hz, so neither tone leaks into
    // the other's reading. In the second case the old piece is about 200 ms into its 1000 ms fade
    // and still loud enough to measure.
    EXPECT_GT(ToneLevel(660, CapturedMs() - 100, 100), 0.01);
    if (c.stopped_first) {
      EXPECT_EQ(sound().bgm[1].hSound, first);  // its fade goes on, held by slot 1
      EXPECT_GT(ToneLevel(440, CapturedMs() - 100, 100), 0.01);
    } else {
      EXPECT_EQ(KuvSoundPlayIs(first), 0);
      EXPECT_LT(ToneLevel(440, CapturedMs() - 100, 100), 1e-3);
    }
    RunAt(stop);
    Frames(3);
    EXPECT_LT(Rms(CapturedMs() - 30, 30), 1e-4);
    EXPECT_EQ(KuvSoundGetChannelCount(ADV_SOUND_TYPE_BGM), 0);
  }
}

TEST_F(Bgm, UserVolumeFadeReachesItsTargetAndASecondFadeStartsFromTheVolumeReached) {
  Label play = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label down = Snippet("bgm_set_volume_users", {imm(0), imm(50), imm(1000)});
  Label up = Snippet("bgm_set_volume_users", {imm(0), imm(100), imm(1000)});
  Begin();
  RunAt(play);
  RunAt(down);
  const uint32_t h = sound().bgm[0].hSound;
  Frames(31);  // the last frame runs 500 ms after the start
  EXPECT_EQ(KuvSoundGetVolumeChannel(h), 7500);
  // RunAt works at the time of the next frame, about 517 ms into the fade, where a straight line
  // from 100 to 50 gives 74.2. The expected start is the whole percent 75, which leaves a delta of
  // 25 and no jump from the 7500 already set.
  RunAt(up);
  EXPECT_EQ(sound().bgm[0].lUserVolume, 75);
  EXPECT_EQ(sound().bgm[0].lFadeDelta, 25);
  EXPECT_EQ(KuvSoundGetVolumeChannel(h), 7500);
  // The first of these frames runs at 0 ms of the new fade, so the 61st runs at 1000 ms. One frame
  // fewer would still be inside the fade.
  Frames(61);
  EXPECT_EQ(KuvSoundGetVolumeChannel(h), 10000);
  EXPECT_EQ(sound().bgm[0].lUserVolume, 100);
  EXPECT_EQ(sound().bgm[0].dwFlags & ADV_BGM_FADING, 0u);
}

TEST_F(Bgm, HalfwayFadeOfTheTableCase) {
  Label play = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label down = Snippet("bgm_set_volume_users", {imm(0), imm(50), imm(1000)});
  Begin();
  RunAt(play);
  RunAt(down);
  Frames(31);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().bgm[0].hSound), 7500);
  Frames(30);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().bgm[0].hSound), 5000);
  EXPECT_EQ(sound().bgm[0].lUserVolume, 50);
}

// A fade that ran past its time without being stepped (a held slot) is folded in as finished.
TEST_F(Bgm, FoldingAFinishedFadeNeverOvershoots) {
  Label load = Snippet("bgm_load", {imm(0), p_.file("bgm_a"), imm(0), imm(0), imm(0)});
  Label down = Snippet("bgm_set_volume_users", {imm(0), imm(50), imm(100)});
  Label again = Snippet("bgm_set_volume_users", {imm(0), imm(80), imm(0)});
  Begin();
  RunAt(load);
  RunAt(down);
  // Sixty frames are 1000 ms, ten times the length of the fade. Extending its line that far would
  // give 100 - 50 x 10 = -400 as the start of the next one; it has to count as the finished 50.
  Frames(60);  // a held slot is not stepped by the frame
  RunAt(again);
  EXPECT_EQ(sound().bgm[0].lUserVolume, 80);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().bgm[0].hSound), 8000);
}

TEST_F(Bgm, LoadHoldsThePieceUntilPlay2) {
  Label load = Snippet("bgm_load", {imm(1), p_.file("bgm_a"), imm(0), imm(0), imm(0)});
  Label play = Snippet("bgm_play2", {imm(1), imm(1), imm(0)});
  Begin();
  RunAt(load);
  Frames(10);
  EXPECT_NE(sound().bgm[1].hSound, 0u);
  // The flags must equal ADV_BGM_HELD exactly, with no other bit set while the piece waits.
  // bgm_play2 names only the slot, since the file is known from the load.
  EXPECT_EQ(sound().bgm[1].dwFlags, ADV_BGM_HELD);
  EXPECT_LT(Rms(0, 160), 1e-4);
  RunAt(play);
  Frames(10);
  EXPECT_GT(Rms(CapturedMs() - 100, 100), 0.01);
}

TEST_F(Bgm, AutoVolumeLowersWhileAVoiceSpeaksAndComesBackAfter) {
  // The voice has amplitude 0: it lowers the music for 500 ms without adding sound of its own to
  // the measurement.
  PutWav("vo_quiet.wav", {0.5, 1000.0, 0.0});
  Label setup = p_.label_here();
  p_.call("bgm_set_auto_volume", 1, {imm(1), imm(50)});
  p_.call("mute_bgm_auto_volume", 1, {imm(0)});
  p_.call("bgm_play", 1, {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  p_.jmp(park_);
  Label voice = Snippet("voice_play", {imm(0), p_.file("vo_quiet"), imm(0), imm(0)});
  Begin();
  RunAt(setup);
  Frames(12);
  const double full = ToneLevel(440, 100, 100);
  RunAt(voice);
  Frames(24);
  // The voice starts at 200 ms of the capture, so this window opens 50 ms later; the music has to
  // be down to half by then.
  EXPECT_NEAR(ToneLevel(440, 250, 100), full / 2, full * 0.05);
  Frames(30);  // the voice ended 500 ms after it started
  EXPECT_NEAR(ToneLevel(440, CapturedMs() - 100, 100), full, full * 0.05);
}

TEST_F(Bgm, AutoVolumeOffWhileMutedStaysSilent) {
  Label setup = p_.label_here();
  p_.call("bgm_play", 1, {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  // The mute comes before auto volume is switched off, so the switch meets a silent slot and must
  // not bring the music back.
  p_.call("bgm_mute", 1, {imm(1)});
  p_.call("bgm_set_auto_volume", 1, {imm(0), imm(50)});
  p_.jmp(park_);
  Begin();
  RunAt(setup);
  Frames(10);
  EXPECT_LT(Rms(0, 160), 1e-4);
}

TEST_F(Bgm, SlotsOutsideTheirRangeAreRefused) {
  struct Case {
    const char* command;
    std::vector<advasm::Operand> args;
  };
  const advasm::Operand f = p_.file("bgm_a");
  // Slot -1 is refused by bgm_load although bgm_play and bgm_stop accept it, so the allowed range
  // depends on the command.
  const std::vector<Case> cases = {
      {"bgm_play", {imm(2), f, imm(1), imm(0), imm(0), imm(0), imm(0)}},
      {"bgm_load", {imm(-1), f, imm(0), imm(0), imm(0)}},
      {"bgm_play2", {imm(7), imm(1), imm(0)}},
      {"bgm_stop", {imm(2), imm(0)}},
      {"bgm_pause", {imm(-5), imm(1), imm(0)}},
      {"bgm_set_volume_users", {imm(3), imm(50), imm(0)}},
      {"get_bgm_filename", {imm(1000000)}},
  };
  std::vector<Label> labels;
  for (const Case& c : cases) {
    labels.push_back(p_.label_here());
    p_.call(c.command, 1, std::span<const advasm::Operand>(c.args));
    p_.jmp(park_);
  }
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    // Cleared for each command; otherwise the messages of the one before would satisfy both
    // checks.
    log().clear();
    RunAt(labels[i]);
    EXPECT_TRUE(log().has("sound ch entry error")) << cases[i].command;
    EXPECT_TRUE(log().has("内部エラー")) << cases[i].command;
  }
  EXPECT_EQ(sound().bgm[0].hSound, 0u);
  EXPECT_EQ(sound().bgm[1].hSound, 0u);
}

TEST_F(Bgm, StatusQueriesPassThePlatformOn) {
  Label play = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label ch = Snippet("get_bgm_ch", {}, 2);
  Label handle = Snippet("get_bgm_pos", {imm(0), imm(-1)}, 3);
  Label file = Snippet("get_bgm_pos", {imm(0), imm(-2)}, 4);
  Label over = Snippet("get_bgm_pos", {imm(2), imm(0)}, 5);
  Label kuv = Snippet("sound_ch_to_kuv_ch", {imm(3), imm(0)}, 6);
  Label kuv_over = Snippet("sound_ch_to_kuv_ch", {imm(4), imm(16)}, 7);
  Label name = Snippet("get_bgm_filename", {imm(0)}, 8);
  Begin();
  RunAt(play);
  Frames(2);
  // Each query writes its own result register, 2 to 8, so all of them can run before anything is
  // checked. In get_bgm_pos a second argument of -1 asks for the platform handle and -2 for the
  // file number.
  for (Label l : {ch, handle, file, over, kuv, kuv_over, name}) RunAt(l);
  EXPECT_EQ(reg(2), 0);
  EXPECT_EQ(static_cast<uint32_t>(reg(3)), sound().bgm[0].hSound);
  EXPECT_EQ(reg(4), static_cast<int32_t>(p_.file_number("bgm_a")));
  EXPECT_EQ(reg(5), -1);
  EXPECT_TRUE(log().has("error get_bgm_pos ch over [2]"));
  EXPECT_EQ(reg(6), static_cast<int32_t>(sound().bgm[0].hSound & 0xF));
  EXPECT_EQ(reg(7), -1);
  EXPECT_EQ(reg(8), static_cast<int32_t>(p_.file_number("bgm_a")));
}

// The save callback has no parameter for user data, so its pieces are gathered here. The buffer
// only grows and has to be cleared before a save.
std::vector<uint8_t> g_snapshot;
void AppendToSnapshot(AdvContext*, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  g_snapshot.insert(g_snapshot.end(), p, p + size);
}

TEST_F(Bgm, SnapshotKeepsTheFadeTargetAndDropsAPieceFadingOut) {
  Label play0 = Snippet("bgm_play", {imm(0), p_.file("bgm_a"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label play1 = Snippet("bgm_play", {imm(1), p_.file("bgm_b"), imm(1), imm(0), imm(0), imm(0), imm(0)});
  Label fade = Snippet("bgm_set_volume_users", {imm(0), imm(40), imm(1000)});
  Label stop1 = Snippet("bgm_stop", {imm(1), imm(2000)});
  Begin();
  RunAt(play0);
  RunAt(play1);
  RunAt(fade);
  Frames(30);
  sound().bgm[1].lFile = 7;  // still named, but fading out
  RunAt(stop1);
  // bgm_stop zeroes lFile, so the name is put back by hand. The slot then looks occupied, and only
  // the state of its sound tells the save that the piece is on its way out.
  sound().bgm[1].lFile = static_cast<int32_t>(p_.file_number("bgm_b"));
  g_snapshot.clear();
  AdvBgmStateSave(ctx(), AppendToSnapshot);
  ASSERT_EQ(g_snapshot.size(), 184u);
  AdvBgmSlot saved[2];
  std::memcpy(saved, g_snapshot.data(), sizeof saved);
  // At the save the fade is about halfway, near 70 percent. The target 40 is stored with the
  // fading flag off, so a load has no half-done fade to resume.
  EXPECT_EQ(saved[0].lUserVolume, 40);
  EXPECT_EQ(saved[0].dwFlags & ADV_BGM_FADING, 0u);
  const AdvBgmSlot zero{};
  EXPECT_EQ(std::memcmp(&saved[1], &zero, sizeof zero), 0);

  AdvBgmRelease(ctx());
  adv::ByteReader in(g_snapshot.data(), g_snapshot.size());
  AdvBgmStateLoad(ctx(), in, false);
  EXPECT_NE(sound().bgm[0].hSound, 0u);
  EXPECT_EQ(sound().bgm[1].hSound, 0u);
  EXPECT_EQ(KuvSoundGetVolumeChannel(sound().bgm[0].hSound), 4000);
  EXPECT_NE(KuvSoundPlayIs(sound().bgm[0].hSound), 0);
  Frames(12);
  EXPECT_LT(Rms(CapturedMs() - 200, 100), Rms(CapturedMs() - 100, 100));  // 3 s fade-in
}

}  // namespace
