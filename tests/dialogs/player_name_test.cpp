// Player name input: the field opens over the screen, the player types, the check accepts only
// full-width names, the end stores an accepted name, and the stored name reaches string
// variables and survives resets of the window.
#include <cstring>

#include "dialog_fixture.h"
#include "kuv/core/platform_state.h"
#include "platform/sprite.h"
#include "platform/text_input.h"
#include "support/engine_run.h"
#include "script/script_load.h"
#include "ui/player_name.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::strvar;
using dialogtest::Sjis;
using dialogtest::U8;

// Runs the player name commands as script snippets and reads their effects from the context's
// playerName, register 1 and the log. A begin copies the default into szName and opens the field,
// typed text reaches the field only with a platform frame, a check accepts or restores the field's
// text, and an end closes the window. Because a check and an end are separate snippets, a test
// chooses their order, and only a name that passed a check replaces the begin's copy. Snippets
// have to be added before Begin(), which builds the machine from the finished program.
class PlayerName : public dialogtest::DialogTest {
 protected:
  // Window and render sizes start equal, so script coordinates map one to one until a test changes
  // the window size.
  void SetUp() override {
    DialogTest::SetUp();
    kuv::platform().params.render_width = kuv::platform().params.window_width = 1280;
    kuv::platform().params.render_height = kuv::platform().params.window_height = 720;
  }
  Label BeginWith(const std::string& name, int characters = 8) {
    return Snippet("player_name_set_begin",
                   {p_.text(name), imm(characters), imm(100), imm(200), imm(300), imm(40), imm(24)}, 0);
  }
  // With no open window the handle passed is 0; the zeroed buffer then reads as an empty string.
  std::string FieldText() {
    char text[260] = {};
    KuvTextFieldGetText(ctx()->playerName.lpWindow ? ctx()->playerName.lpWindow->hField : 0, text, sizeof text);
    return text;
  }
  // The length is bounded because a 32-byte name fills szName without a closing NUL.
  std::string Stored() { return std::string(ctx()->playerName.szName, strnlen(ctx()->playerName.szName, 32)); }

  // Member initialisers run after the base has made p_ and park_, so these three snippets come
  // first in the program of each test.
  Label check_ = Snippet("player_name_set_check", {});
  Label end_ = Snippet("player_name_set_end", {}, 0);
  Label changed_ = Snippet("is_playername", {});
};

TEST_F(PlayerName, ATypedNameIsCheckedAndStoredAtTheEnd) {
  Label begin = BeginWith(U8(u8"ユウキ"));
  Label get = Snippet("player_name_get_str", {strvar(2)});
  Begin();
  Typed({reinterpret_cast<const char*>(u8"ハルト")});
  // The typed text is only queued here: the field still shows the default until Frame() delivers
  // it.
  RunAt(begin);
  ASSERT_NE(ctx()->playerName.lpWindow, nullptr);
  EXPECT_EQ(FieldText(), Sjis(u8"ユウキ"));
  EXPECT_EQ(Stored(), Sjis(u8"ユウキ"));  // the default goes into the name at once
  EXPECT_TRUE(log().has("player_name_set_begin"));
  Frame();  // the player types
  EXPECT_EQ(FieldText(), Sjis(u8"ハルト"));
  RunAt(check_);
  EXPECT_EQ(reg(1), 1);
  RunAt(changed_);
  EXPECT_EQ(reg(1), 1);
  RunAt(end_);
  EXPECT_EQ(ctx()->playerName.lpWindow, nullptr);
  EXPECT_EQ(Stored(), Sjis(u8"ハルト"));
  // The length is in Shift-JIS bytes: three full-width characters of two bytes each give 6.
  EXPECT_EQ(ctx()->playerName.lNameLength, 6);
  RunAt(get);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(std::string(ctx()->stringVariables[2]), Sjis(u8"ハルト"));
}

TEST_F(PlayerName, OnlyFullWidthNamesPassAndARefusalPutsTheStoredNameBack) {
  Label begin = BeginWith(U8(u8"ユウキ"));
  Begin();
  RunAt(begin);
  // Empty, only full-width spaces, half-width letters, full-width with one half-width letter, and
  // half-width katakana: each one fails the check for its own reason.
  const char* refused[] = {"", reinterpret_cast<const char*>(u8"\u3000\u3000"), "ab",
                           reinterpret_cast<const char*>(u8"ハルトa"), reinterpret_cast<const char*>(u8"ｱｲ")};
  for (const char* text : refused) {
    // The typed line replaces the field's text instead of adding to it, so the empty line really
    // empties the field.
    TypeLine(text);
    RunAt(check_);
    EXPECT_EQ(reg(1), 0) << text;
    EXPECT_EQ(FieldText(), Sjis(u8"ユウキ")) << text;
  }
  // One beep for each of the five refusals.
  EXPECT_EQ(log().count("beep"), 5);
  // The unchanged default passes, and counts as no change.
  RunAt(check_);
  EXPECT_EQ(reg(1), 1);
  RunAt(changed_);
  EXPECT_EQ(reg(1), 0);
}

TEST_F(PlayerName, EndWithoutACheckKeepsTheOldNameAndTheCommandsNeedAnOpenField) {
  Label direct = Snippet("player_name_set_direct", {p_.text(U8(u8"アキラ"))}, 0);
  Label begin = BeginWith(U8(u8"ユウキ"), 3);
  Label reset = Snippet("player_name_reset", {}, 0);
  Begin();
  RunAt(direct);
  RunAt(begin);
  TypeLine(reinterpret_cast<const char*>(u8"ハルト"));
  // A reset puts the begin's default back but leaves the field open, so more can be typed before
  // the end.
  RunAt(reset);
  EXPECT_EQ(FieldText(), Sjis(u8"ユウキ"));
  TypeLine(reinterpret_cast<const char*>(u8"ハルト"));
  RunAt(end_);
  EXPECT_EQ(Stored(), Sjis(u8"ユウキ"));  // the begin's copy, not the typed text
  EXPECT_EQ(ctx()->playerName.lNameLength, 6);  // still set_direct's length
  // The end has closed the window: a check now gives 0, and all three commands log that they did
  // not run.
  RunAt(check_);
  EXPECT_EQ(reg(1), 0);
  RunAt(end_);
  RunAt(reset);
  for (const char* line : {"player_name_set_check not run", "player_name_set_end not run", "player_name_reset not run"})
    EXPECT_TRUE(log().has(line)) << line;
}

TEST_F(PlayerName, TooLongNamesAreRefusedWithABoxAndAShortNameLeavesNoTail) {
  // One byte more than the 32 that szName holds.
  const std::string long_name(33, 'A');
  Label begin_long = BeginWith(long_name);
  Label direct_long = Snippet("player_name_set_direct", {p_.text(long_name)}, 0);
  // Six characters make 12 bytes, which fit; they are stored so that the 2-byte name after them
  // has old bytes to clear.
  Label direct_long_old = Snippet("player_name_set_direct", {p_.text(U8(u8"アキラアキラ"))}, 0);
  Label direct_short = Snippet("player_name_set_direct", {p_.text(U8(u8"ア"))}, 0);
  Label direct_full = Snippet("player_name_set_direct", {p_.text(std::string(32, 'B'))}, 0);
  Label get = Snippet("player_name_get_str", {strvar(0)});
  Label get_bad = Snippet("player_name_get_str", {imm(3)});
  Begin();
  RunAt(begin_long);
  EXPECT_EQ(ctx()->playerName.lpWindow, nullptr);
  RunAt(direct_long);
  EXPECT_EQ(log().count("\"player_name_set_begin\""), 1);
  EXPECT_EQ(log().count("\"player_name_set_direct\""), 1);
  RunAt(direct_long_old);
  RunAt(direct_short);
  EXPECT_EQ(ctx()->playerName.lNameLength, 2);
  for (size_t i = 2; i < 32; ++i) EXPECT_EQ(ctx()->playerName.szName[i], 0) << i;
  RunAt(direct_full);  // 32 bytes fit, without a closing NUL
  RunAt(get);
  EXPECT_EQ(std::string(ctx()->stringVariables[0]), std::string(32, 'B'));
  // A plain number is no string variable, so the command gives -1 instead of 0.
  RunAt(get_bad);
  EXPECT_EQ(reg(1), -1);
}

TEST_F(PlayerName, ACheckAfterAFieldThatCouldNotBeMadeFindsNoName) {
  // A width of 0 makes no field: the box says so and the check reads an empty name.
  Label begin = Snippet("player_name_set_begin",
                        {p_.text(U8(u8"ユウキ")), imm(8), imm(100), imm(200), imm(0), imm(40), imm(24)}, 0);
  Begin();
  RunAt(begin);
  ASSERT_NE(ctx()->playerName.lpWindow, nullptr);
  // The window record exists even without a field, so a non-null lpWindow does not prove that
  // hField is usable.
  EXPECT_EQ(ctx()->playerName.lpWindow->hField, 0u);
  RunAt(check_);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(FieldText(), "");
}

TEST_F(PlayerName, TheFieldFollowsTheWindowSizeAndGoesWithAReset) {
  Label begin = BeginWith(U8(u8"ユウキ"));
  Label relayout = Snippet("player_name_relayout", {}, 0);
  Begin();
  RunAt(begin);
  AdvNameWindow* w = ctx()->playerName.lpWindow;
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->placed[0], 100);
  // Twice the render size in both directions: x 100 becomes 200, y 200 becomes 400, width 300
  // becomes 600, and the last argument 24 becomes 48.
  kuv::platform().params.window_width = 2560;
  kuv::platform().params.window_height = 1440;
  RunAt(relayout);
  EXPECT_EQ(w->placed[0], 200);
  EXPECT_EQ(w->placed[1], 400);
  EXPECT_EQ(w->placed[2], 600);
  EXPECT_EQ(w->placed[4], 48);
  // The reset takes the window away, so w must not be read after this call.
  AdvScriptReset(ctx());
  EXPECT_EQ(ctx()->playerName.lpWindow, nullptr);
  EXPECT_EQ(ctx()->playerName.szName[0], 0);
}

TEST(PlayerNameRun, AHeadlessPlayerTypesTheTextOptionAndTheInputScript) {
  advasm::Program p;
  advasm::Label check_loop = p.label();
  p.call("player_name_set_begin", 0,
         {p.text(U8(u8"ユウキ")), imm(8), imm(100), imm(200), imm(300), imm(40), imm(24)});
  // The wait lets frames pass; without one the queued text would not be in the field when the
  // check reads it.
  p.call("wait", 0, {imm(100), imm(0)});
  p.call("player_name_set_check", 1, {});
  p.mov(advasm::reg(10), advasm::reg(1));  // the --text value: accepted
  p.call("player_name_set_end", 0, {});
  // Copied now, because the second begin overwrites the stored name.
  p.call("player_name_get_str", 1, {strvar(1)});
  p.call("player_name_set_begin", 0, {p.text(""), imm(8), imm(100), imm(200), imm(300), imm(40), imm(24)});
  p.bind(check_loop);
  p.call("wait", 0, {imm(50), imm(0)});
  p.call("player_name_set_check", 1, {});
  p.jz(check_loop, advasm::reg(1));  // refused until the input script types a full-width name
  p.call("player_name_set_end", 0, {});
  p.end();
  advtest::GameFolder game(p);
  advtest::GameRun run = advtest::Frames(120);
  run.texts = {reinterpret_cast<const char*>(u8"ハルト")};
  // At frame 30 "abc" is refused and the loop goes round again; at frame 60 the full-width name
  // passes, well before the cap of 120 frames.
  run.input = std::string("30 text abc\n60 text ") + reinterpret_cast<const char*>(u8"カナデ") + "\n";
  advtest::GameResult r = game.Run(run);
  EXPECT_EQ(r.last->registers[10], 1);
  EXPECT_EQ(std::string(r.last->stringVariables[1]), Sjis(u8"ハルト"));
  EXPECT_EQ(std::string(r.last->playerName.szName, 6), Sjis(u8"カナデ"));
  EXPECT_TRUE(r.has("beep"));
}

}  // namespace
