// The shared loader, the pans, the first-start volumes and the sound block of system.dat.
#include <gtest/gtest.h>

#include "platform/sound.h"
#include "sound/sound_fixture.h"
#include "sound/sound_load.h"
#include "sound/sound_settings.h"
#include "util/bytes.h"

namespace {

using advasm::imm;
using advasm::Label;

// Scripted tests emit their commands first, each sequence ending in a jump to park_, and call
// Begin() only then. RunAt(label) afterwards executes one sequence, so a label has to be taken
// before the commands it stands for.
class Loader : public soundtest::ScriptedSoundTest {};

// The two files named "both" hold different tones, so the captured sound tells which one was
// opened: 880 Hz is the OGG, 440 Hz the WAV. ONLY_WAV has no OGG beside it and must still give a
// handle. The script's upper-case names find files stored in lower case.
TEST_F(Loader, TriesOggFirstThenWav) {
  PutWav("only_wav.wav", {0.5, 440.0, 0.5});
  PutWav("both.wav", {0.5, 440.0, 0.5});
  if (!PutOgg("both.ogg", {0.5, 880.0, 0.5})) GTEST_SKIP() << "oggenc is not available";
  Begin();
  EXPECT_NE(AdvSoundLoad(ctx(), "ONLY_WAV", ADV_SOUND_TYPE_SE0, 0.0f, nullptr), 0u);
  const KuvHandle both = AdvSoundLoad(ctx(), "BOTH", ADV_SOUND_TYPE_SE0, 0.0f, nullptr);
  ASSERT_NE(both, 0u);
  KuvSoundPlay(both, 0);
  Frames(12);
  EXPECT_GT(ToneLevel(880, 50, 100), 10 * ToneLevel(440, 50, 100));
}

// A skipped load and a failed load both return 0, so the empty log is what tells them apart here.
// BGM still gets a non-zero handle during a scene skip.
TEST_F(Loader, SceneSkipLoadsNothingButReservesBgm) {
  PutWav("se_a.wav", {0.5, 440.0, 0.5});
  Begin();
  ctx()->sceneSkip = 1;
  EXPECT_EQ(AdvSoundLoad(ctx(), "SE_A", ADV_SOUND_TYPE_SE0, 0.0f, nullptr), 0u);
  EXPECT_EQ(AdvSoundLoad(ctx(), "SE_A", ADV_SOUND_TYPE_VOICE, 0.0f, nullptr), 0u);
  EXPECT_NE(AdvSoundLoad(ctx(), "SE_A", ADV_SOUND_TYPE_BGM, 0.0f, nullptr), 0u);
  EXPECT_FALSE(log().has("sound load error"));
}

TEST_F(Loader, AFailureIsLoggedExceptForVoices) {
  Begin();
  EXPECT_EQ(AdvSoundLoad(ctx(), "NOPE", ADV_SOUND_TYPE_SE1, 2.0f, nullptr), 0u);
  EXPECT_TRUE(log().has("sound load error [NOPE]"));
  // The log accumulates, so the SE message has to go before its absence can be checked for the
  // voice.
  log().clear();
  EXPECT_EQ(AdvSoundLoad(ctx(), "NOPE", ADV_SOUND_TYPE_VOICE, 0.0f, nullptr), 0u);
  EXPECT_FALSE(log().has("sound load error"));
  // The message holds at most 31 bytes of the name. The closing bracket in the expected text
  // proves the cut: with all 80 letters logged, no bracket would follow the 31st.
  const std::string long_name(80, 'X');
  EXPECT_EQ(AdvSoundLoad(ctx(), long_name.c_str(), ADV_SOUND_TYPE_SE0, 0.0f, nullptr), 0u);
  EXPECT_TRUE(log().has("sound load error [" + std::string(31, 'X') + "]"));
}

// Both mappings are linear and clamp at the ends. With a range of 10000, x gives (x - 640) * 10000
// / 640, so 320 becomes -5000. A step gives (step - 10) * 1000, so 5 becomes -5000 as well. Values
// below 0 or above 1280 and 20 stay at the edge.
TEST_F(Loader, Pans) {
  Begin();
  sound().config.lAutopanRange = 10000;
  struct Case {
    bool from_slot;
    int32_t value;
    int32_t pan;
  };
  const Case cases[] = {
      {false, -5, -10000}, {false, 0, -10000}, {false, 320, -5000}, {false, 640, 0},
      {false, 1280, 10000}, {false, 1281, 10000}, {true, -1, -10000}, {true, 0, -10000},
      {true, 5, -5000},    {true, 10, 0},       {true, 20, 10000},  {true, 21, 10000},
  };
  for (const Case& c : cases) {
    const int32_t pan = c.from_slot ? AdvSoundPanFromSlot(sound(), c.value) : AdvSoundPanFromX(sound(), c.value);
    EXPECT_EQ(pan, c.pan) << (c.from_slot ? "step " : "x ") << c.value;
  }
}

// Script commands speak in percent and the configuration stores hundredths of a percent, so 30 is
// kept as 3000. The getters leave their result in register 2. BGV is the one volume that starts at
// 0.
TEST_F(Loader, FirstStartVolumesAndTheVolumeCommands) {
  struct Case {
    const char* get;
    std::vector<advasm::Operand> get_args;
    int32_t first_start;
  };
  const std::vector<Case> cases = {
      {"get_master_volume", {}, 50}, {"bgm_get_volume", {}, 50},        {"voice_get_volume", {}, 50},
      {"get_bgv_volume", {}, 0},     {"se_get_volume", {imm(0)}, 50}, {"se_get_volume", {imm(1)}, 50},
      {"se_get_volume", {imm(2)}, 50},
  };
  std::vector<Label> labels;
  for (const Case& c : cases) {
    labels.push_back(p_.label_here());
    p_.call(c.get, 2, std::span<const advasm::Operand>(c.get_args));
    p_.jmp(park_);
  }
  Label set = p_.label_here();
  p_.call("set_master_volume", 1, {imm(30)});
  p_.call("mute_master_volume", 1, {imm(1)});
  // The volume comes first and the SE group second: group 1 is set to 20 percent, which the test
  // finds as 2000 in ADV_VOLUME_SE1.
  p_.call("se_set_volume", 1, {imm(20), imm(1)});
  p_.call("set_bgv_volume", 1, {imm(70)});
  p_.jmp(park_);
  Begin();
  for (size_t i = 0; i < cases.size(); ++i) {
    RunAt(labels[i]);
    EXPECT_EQ(reg(2), cases[i].first_start) << cases[i].get << " " << i;
  }
  RunAt(set);
  const AdvSoundConfig& c = sound().config;
  EXPECT_EQ(c.lVolume[ADV_VOLUME_MASTER], 3000);
  EXPECT_EQ(c.bAudible[ADV_VOLUME_MASTER], 0);
  EXPECT_EQ(c.lVolume[ADV_VOLUME_SE1], 2000);
  EXPECT_EQ(c.lVolume[ADV_VOLUME_BGV], 7000);
  RunAt(labels[0]);
  EXPECT_EQ(reg(2), 30);  // muting keeps the stored volume
}

TEST_F(Loader, SoundBlockRoundTripKeepsTheBgvVolume) {
  Label set = p_.label_here();
  p_.call("set_bgv_volume", 1, {imm(30)});
  p_.call("voice_set_volume", 1, {imm(80)});
  p_.call("bgv_mute", 1, {imm(1)});
  p_.jmp(park_);
  Begin();
  RunAt(set);
  adv::ByteWriter out;
  AdvSoundConfigWrite(out, sound().config);
  ASSERT_EQ(out.size(), kAdvSoundConfigFileSize);
  // Starting from zeroes means the 3000 and 8000 below can only come from the bytes written. The
  // flag has the opposite sense of the command: bgv_mute 1 is stored as bAudible 0.
  AdvSoundConfig read{};
  adv::ByteReader in(out.data(), out.size());
  EXPECT_TRUE(AdvSoundConfigRead(in, read));
  EXPECT_EQ(read.lVolume[ADV_VOLUME_BGV], 3000);
  EXPECT_EQ(read.bAudible[ADV_VOLUME_BGV], 0);
  EXPECT_EQ(read.lVolume[ADV_VOLUME_VOICE], 8000);
}

// The saved BGV volume and mute take effect when the block is read, as the other volumes do.
TEST_F(Loader, ReadingTheBlockSendsTheSavedBgvVolumeAndMute) {
  // Different frequencies let both sounds be measured in the same 100 ms of capture. Their
  // amplitudes are equal, so the ratio of the two levels is the ratio of their volumes alone.
  PutWav("bgv_a.wav", {1.0, 330.0, 0.4});
  PutWav("se_a.wav", {1.0, 550.0, 0.4});
  Begin();
  for (int muted : {0, 1}) {
    AdvSoundConfig saved = sound().config;
    saved.lVolume[ADV_VOLUME_BGV] = 3000;
    saved.bAudible[ADV_VOLUME_BGV] = muted ? 0 : 1;
    adv::ByteWriter out;
    AdvSoundConfigWrite(out, saved);
    // Without this reset the second pass would inherit the volume sent by the first, and a read
    // that sends nothing could go unnoticed.
    KuvSoundSetVolume(10000, ADV_SOUND_TYPE_BGV);  // what the platform starts with
    adv::ByteReader in(out.data(), out.size());
    AdvSoundConfigRead(in, sound().config);
    const KuvHandle bgv = AdvSoundLoad(ctx(), "BGV_A", ADV_SOUND_TYPE_BGV, 0.0f, nullptr);
    const KuvHandle se = AdvSoundLoad(ctx(), "SE_A", ADV_SOUND_TYPE_SE0, 0.0f, nullptr);
    KuvSoundPlay(bgv, 0);
    KuvSoundPlay(se, 0);
    Frames(10);
    const double bgv_level = ToneLevel(330, CapturedMs() - 100, 100);
    const double se_level = ToneLevel(550, CapturedMs() - 100, 100);
    if (muted) EXPECT_LT(bgv_level, 1e-4);
    else EXPECT_NEAR(bgv_level / se_level, 0.6, 0.03);  // BGV 3000 beside SE group 0 at 5000
    // Both files last one second, longer than the frames run in a pass, so they are released here
    // to keep their tones out of the next measurement.
    KuvSoundRelease(bgv);
    KuvSoundRelease(se);
  }
}

}  // namespace
