// Text input dialogs: the edit dialog's counter and result, the stand-edit check of names and
// lines with the markup it stores, and the posting commands that are not offered.
#include <cstring>
#include <vector>

#include "dialog_fixture.h"
#include "ui/text_dialog.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::strvar;
using dialogtest::Sjis;
using dialogtest::U8;

// Tests text input from the inside out: first the stand-edit check and its conversions as plain
// function calls, then the edit and stand_edit commands run as script snippets, and last the
// posting commands. For the dialogs, queued texts play the part of the player, register 1 tells OK
// (1) from cancel (0), and the log shows the counter, the boxes and the answer. Accepted text is
// read back through string variables. Sources are UTF-8, while the engine stores Shift-JIS, so
// expected values are converted before they are compared.
std::string Utf8(const char8_t* text) { return reinterpret_cast<const char*>(text); }

// The width counts columns: a full-width character takes two, a half-width one takes the number in
// half. "ABCD" in 4 columns fits with half 1, but with half 2 it needs 8 and stops after "AB".
// With width 2, "A" leaves one column, too few for a full-width character, so a "<br>" is stored
// if a further line is allowed. A refused text still leaves the part before the refusal in the
// output.
TEST(StandEditValidate, NamesAndLinesAgainstTheirLimits) {
  const struct {
    const char* what;
    std::string source;
    int width, lines, half;
    int result;
    std::string stored;
  } cases[] = {
      {"five full-width in a name of four", Sjis(u8"あいうえお"), 8, 1, 2, ADV_STAND_EDIT_TOO_LONG, Sjis(u8"あいうえ")},
      {"four full-width in a name of four", Sjis(u8"あいうえ"), 8, 1, 2, ADV_STAND_EDIT_OK, Sjis(u8"あいうえ")},
      {"percent", Sjis(u8"あ%い"), 20, 2, 2, ADV_STAND_EDIT_RESERVED, Sjis(u8"あ")},
      {"markup", "a<b", 20, 2, 2, ADV_STAND_EDIT_RESERVED, "a"},
      {"backslash", "a\\n", 20, 2, 2, ADV_STAND_EDIT_RESERVED, "a"},
      {"control", "a\tb", 20, 2, 2, ADV_STAND_EDIT_CONTROL, "a"},
      {"break", Sjis(u8"あ\r\nい"), 20, 2, 2, ADV_STAND_EDIT_OK, Sjis(u8"あ<br>い")},
      {"lone line feed", Sjis(u8"あ\nい"), 20, 2, 2, ADV_STAND_EDIT_OK, Sjis(u8"あ<br>い")},
      {"break in one line", Sjis(u8"あ\r\nい"), 20, 1, 2, ADV_STAND_EDIT_TOO_LONG, Sjis(u8"あ")},
      {"break into a third line", "a\r\nb\r\nc", 20, 2, 2, ADV_STAND_EDIT_TOO_LONG, "a<br>b<br>"},
      {"ABCD in half units", "ABCD", 4, 1, 1, ADV_STAND_EDIT_OK, "ABCD"},
      {"ABCD in full units", "ABCD", 4, 1, 2, ADV_STAND_EDIT_TOO_LONG, "AB"},
      {"full-width after an odd column", Sjis(u8"Aあ"), 2, 2, 1, ADV_STAND_EDIT_OK, Sjis(u8"A<br>あ")},
      {"full-width with no further line", Sjis(u8"Aあ"), 2, 1, 1, ADV_STAND_EDIT_TOO_LONG, "A"},
  };
  for (const auto& c : cases) {
    char out[400];
    // The filler makes a missing closing NUL visible, since the comparison would then run on into
    // the x's.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(AdvStandEditValidate(c.source.c_str(), out, sizeof out, c.width, c.lines, c.half), c.result) << c.what;
    EXPECT_EQ(std::string(out), c.stored) << c.what;
  }
}

TEST(StandEditValidate, WrapsAtAFullLineWithoutABreakAndKeepsInsideItsBuffer) {
  std::string twenty, twenty_five;
  // Twenty characters are 40 columns, exactly two lines of 20; the five added below make 50 and go
  // over.
  for (int i = 0; i < 20; ++i) twenty += Sjis(u8"あ");
  twenty_five = twenty + Sjis(u8"いいいいい");
  char out[400];
  EXPECT_EQ(AdvStandEditValidate(twenty.c_str(), out, sizeof out, 20, 2, 2), ADV_STAND_EDIT_OK);
  EXPECT_EQ(std::string(out), twenty);  // no "<br>": the window wraps there itself
  EXPECT_EQ(AdvStandEditValidate(twenty_five.c_str(), out, sizeof out, 20, 2, 2), ADV_STAND_EDIT_TOO_LONG);
  // Limits larger than the buffer: the line is refused as too long, never written past the end.
  std::string long_line;
  for (int i = 0; i < 300; ++i) long_line += Sjis(u8"あ");
  char small[400];
  // The limits allow 200 x 10 columns, or 1000 full-width characters, so only the 400-byte buffer
  // can stop these 600 bytes.
  EXPECT_EQ(AdvStandEditValidate(long_line.c_str(), small, sizeof small, 200, 10, 2), ADV_STAND_EDIT_TOO_LONG);
  EXPECT_LT(std::strlen(small), sizeof small);
}

TEST(StandEditValidate, StoredLinesGoBackToTheDialogWithLineBreaks) {
  EXPECT_EQ(AdvStandEditToDialog(Sjis(u8"あ<br>い").c_str()), Sjis(u8"あ\r\nい"));
  // Only "<br>" is turned back; at other markup or a percent sign the copy ends and keeps what
  // came before.
  EXPECT_EQ(AdvStandEditToDialog(Sjis(u8"あ<b>い").c_str()), Sjis(u8"あ"));
  EXPECT_EQ(AdvStandEditToDialog("ab%c"), "ab");
  // A line break counts as one and a full-width character as two: 1 + 1 + 2 = 4, although the text
  // has 5 bytes.
  EXPECT_EQ(AdvEditTextCount(Sjis(u8"a\r\nあ").c_str()), 4);
}

class Edit : public dialogtest::DialogTest {
 protected:
  // The destination is string variable 4, and the answer goes to register 1.
  Label EditWith(const std::string& initial, int maximum) {
    return Snippet("edit", {strvar(4), p_.text("caption"), p_.text(initial), imm(maximum)});
  }
  std::string Var(int n) { return ctx()->stringVariables[n]; }
};

TEST_F(Edit, TheTypedTextUpToTheMaximumIsTaken) {
  Label edit = EditWith("", 10);
  Begin();
  Typed({Utf8(u8"こんにちは")});
  RunAt(edit);
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(Var(4), Sjis(u8"こんにちは"));
  EXPECT_TRUE(log().has("[10/10] -> ok"));  // a count equal to the maximum shows it twice
  EXPECT_TRUE(log().has(reinterpret_cast<const char*>(u8"edit こんにちは")));
}

TEST_F(Edit, AnOverLongOrEmptyTextKeepsOkDisabled) {
  Label edit = EditWith("", 4);
  Label edit_text = EditWith("abc", 4);
  Begin();
  // Six bytes against a maximum of 4 turn OK off, so the headless player can only cancel.
  Typed({"abcdef"});
  RunAt(edit);
  EXPECT_EQ(reg(1), 0);
  EXPECT_TRUE(log().has("[6/4(over 2)] -> cancel"));
  EXPECT_TRUE(log().has("cansel edit"));
  // An empty typed text is still a change, unlike typing nothing at all, which leaves OK in its
  // first state.
  Typed({""});
  RunAt(edit_text);
  EXPECT_EQ(reg(1), 0);  // emptied: OK is off after the change
  EXPECT_TRUE(log().has("[0/4] -> cancel"));
  // A refused text, then one that fits.
  Typed({"abcdef", "abcd"});
  RunAt(edit);
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(Var(4), "abcd");
}

TEST_F(Edit, TheFirstTextKeepsItsLineBreaksAndOkStartsEnabled) {
  // The script text holds a backslash and a letter, not control characters: the "\n" pair becomes
  // a real line break, the "\t" pair stays as it is.
  Label edit = EditWith("one\\ntwo\\t", 100);
  Label empty = EditWith("", 100);
  Begin();
  RunAt(edit);
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(Var(4), "one\r\ntwo\\t");
  RunAt(empty);
  EXPECT_EQ(reg(1), 1);  // nothing was changed: OK keeps its first state
  EXPECT_EQ(Var(4), "");
}

// A first text over the maximum opens with OK enabled and the plain counter; OK keeps at most the
// maximum in bytes, never half a character.
TEST_F(Edit, AnOverLongFirstTextOpensWithOkAndIsCutToTheMaximum) {
  // In the second case the first character ends at byte 2 and the next would end at 4, over the
  // maximum of 3, so one is kept. In the third, 1 + 2 = 3 bytes fit and 5 would not.
  const struct {
    std::string initial;
    int maximum;
    std::string status, kept;
  } cases[] = {
      {"abcdef", 4, "[6/4] -> ok", "abcd"},
      {Utf8(u8"あいう"), 3, "[6/3] -> ok", Sjis(u8"あ")},
      {Utf8(u8"aあい"), 4, "[5/4] -> ok", Sjis(u8"aあ")},
  };
  std::vector<Label> edits;
  // All edits go into the program before Begin(), as the machine is built from it there.
  for (const auto& c : cases) edits.push_back(EditWith(c.initial, c.maximum));
  Begin();
  for (size_t i = 0; i < std::size(cases); ++i) {
    RunAt(edits[i]);
    EXPECT_EQ(reg(1), 1) << cases[i].status;
    EXPECT_TRUE(log().has(cases[i].status)) << cases[i].status;
    EXPECT_EQ(Var(4), cases[i].kept) << cases[i].status;
  }
}

TEST_F(Edit, CancelAndABadDestinationGiveZero) {
  Label edit = EditWith("abc", 10);
  Label bad = Snippet("edit", {imm(4), p_.text("caption"), p_.text("abc"), imm(10)});
  // A maximum this large is lowered to 1023, as the counter in the log shows.
  Label huge = Snippet("edit", {strvar(4), p_.text("caption"), p_.text("abc"), imm(100000)});
  Begin();
  kuv::options().answer = "cancel";
  RunAt(edit);
  EXPECT_EQ(reg(1), 0);
  EXPECT_EQ(Var(4), "");
  // The answer stays set between runs; left in place, it would cancel the next two edits as well.
  kuv::options().answer.clear();
  RunAt(bad);
  EXPECT_EQ(reg(1), 0);
  EXPECT_TRUE(log().has("edit : "));
  RunAt(huge);
  EXPECT_TRUE(log().has("[3/1023] -> ok"));
}

class StandEdit : public dialogtest::DialogTest {
 protected:
  // Limits are given in full-width characters, so the defaults allow a name of 4 and two lines of
  // 10.
  Label Open(int name_characters = 4, int line_characters = 10, int lines = 2) {
    return Snippet("stand_edit", {imm(name_characters), imm(line_characters), imm(lines)});
  }
  // The copies land in string variables 1 and 2, which Var() reads after the snippets have run.
  Label get_name_ = Snippet("stand_edit_get_name", {strvar(1)}, 0);
  Label get_text_ = Snippet("stand_edit_get_text", {strvar(2)}, 0);
  std::string Var(int n) { return ctx()->stringVariables[n]; }
};

TEST_F(StandEdit, ANameAndALineAreStoredAsMarkupAndComeBackNextTime) {
  Label add = Snippet("stand_edit_add_name", {p_.text(U8(u8"ユウキ"))}, 0);
  Label add2 = Snippet("stand_edit_add_name", {p_.text(U8(u8"アキラ"))}, 0);
  Label open = Open();
  Begin();
  RunAt(add);
  RunAt(add2);
  RunAt(open);  // nothing typed: the first name of the sorted list is chosen
  EXPECT_EQ(reg(1), 1);
  EXPECT_TRUE(log().has("STAND EDIT OK"));
  RunAt(get_name_);
  EXPECT_EQ(Var(1), Sjis(u8"アキラ"));
  // The texts are used in order: the first goes into the name, the second into the line.
  Typed({Utf8(u8"ハルト"), Utf8(u8"あ\r\nい")});
  RunAt(open);
  RunAt(get_name_);
  RunAt(get_text_);
  EXPECT_EQ(Var(1), Sjis(u8"ハルト"));
  EXPECT_EQ(Var(2), Sjis(u8"あ<br>い"));
  // Next time the stored name comes first and the line opens with its line break.
  RunAt(open);
  // The stored "<br>" was turned back into a line break for the dialog; the log writes that break
  // as "\n".
  EXPECT_TRUE(log().has(Utf8(u8"\"ハルト\" \"あ\\nい\" -> ok")));
  RunAt(get_text_);
  EXPECT_EQ(Var(2), Sjis(u8"あ<br>い"));
}

TEST_F(StandEdit, RefusedNamesAndLinesTellWhyAndKeepTheDialogOpen) {
  Label open = Open();
  Begin();
  const struct {
    std::u8string name, line;
    const char8_t* box;
  } cases[] = {
      {u8"あいうえお", u8"ok", u8"名前が最大文字数を超えています"},
      {u8"ab%", u8"ok", u8"名前に使用出来ない半角文字が入っています"},
      {u8"ユウキ", u8"あ%", u8"台詞に使用出来ない半角文字が入っています"},
      {u8"ユウキ", u8"あいうえおかきくけこさしすせそたちつてとなにぬねの", u8"台詞が最大文字数を超えています"},
  };
  // A refusal does not close the dialog; with no typed text left, the headless player cancels,
  // hence the 0. The log is cleared for each case so that an earlier box cannot satisfy the next
  // one.
  for (const auto& c : cases) {
    log().clear();
    Typed({Utf8(c.name.c_str()), Utf8(c.line.c_str())});
    RunAt(open);
    EXPECT_EQ(reg(1), 0) << Utf8(c.box);
    EXPECT_TRUE(log().has(Utf8(c.box))) << Utf8(c.box);
    EXPECT_TRUE(log().has("STAND EDIT CANCEL"));
  }
  // Twenty full-width characters fill the two lines exactly.
  Typed({Utf8(u8"ユウキ"), Utf8(u8"あいうえおかきくけこさしすせそたちつてと")});
  RunAt(open);
  EXPECT_EQ(reg(1), 1);
  RunAt(get_text_);
  EXPECT_EQ(Var(2), Sjis(u8"あいうえおかきくけこさしすせそたちつてと"));
}

TEST_F(StandEdit, TheCopiesNeedAStringVariableAndHalfWidthUnitsAreSwitched) {
  Label bad_number = Snippet("stand_edit_get_name", {strvar(16)}, 0);
  Label not_string = Snippet("stand_edit_get_text", {imm(3)}, 0);
  Label half_on = Snippet("stand_edit_halfwidth", {imm(1)});
  Label half_off = Snippet("stand_edit_halfwidth", {imm(0)});
  // One line of two full-width characters is 4 columns: "ABCD" takes 4 with half-width units on
  // and 8 with them off. The name "AB" fits both ways, so only the line decides.
  Label open = Open(2, 2, 1);
  Begin();
  RunAt(bad_number);
  RunAt(not_string);
  EXPECT_TRUE(log().has(Utf8(u8"文字変数の番号が異常です 16")));
  EXPECT_TRUE(log().has(Utf8(u8"文字変数ではありません 3")));
  EXPECT_EQ(log().count(Utf8(u8"内部エラー")), 2);
  RunAt(half_on);
  EXPECT_EQ(reg(1), 0);
  Typed({"AB", "ABCD"});
  RunAt(open);
  EXPECT_EQ(reg(1), 1);  // four half-width units fit a line of two full-width characters
  RunAt(half_off);
  EXPECT_EQ(reg(1), 1);
  Typed({"AB", "ABCD"});
  RunAt(open);
  EXPECT_EQ(reg(1), 0);
}

class Posting : public dialogtest::DialogTest {};

TEST_F(Posting, EveryPostingCommandSaysItIsNotSupported) {
  const struct {
    const char* name;
    int values;
    int32_t result;  // -99: none written
  } cases[] = {
      {"is_tweet", 0, 0}, {"twitter", 2, -99}, {"result_tweet", 0, -1},
      {"get_tweet_key", 2, -99}, {"set_tweet_key", 2, -99}, {"tweet_authorize", 0, -99},
  };
  std::vector<Label> labels;
  for (const auto& c : cases) {
    // The number of arguments differs by command, so the call is built by hand from a vector;
    // Snippet takes a fixed list.
    std::vector<advasm::Operand> args(static_cast<size_t>(c.values), imm(7));
    labels.push_back(p_.label_here());
    p_.call(c.name, 1, args);
    p_.jmp(park_);
  }
  Begin();
  for (size_t i = 0; i < labels.size(); ++i) {
    // The marker tells a command that writes no result from one that writes 0 or -1.
    ctx()->registers[1] = -99;
    RunAt(labels[i]);
    EXPECT_EQ(reg(1), cases[i].result) << cases[i].name;
    // Even an unsupported command has to take its arguments off the stack, or they would pile up
    // with each call.
    EXPECT_EQ(ctx()->stackDepth, 0) << cases[i].name;
    EXPECT_TRUE(log().has(std::string(cases[i].name) + " : NOT SUPPORT")) << cases[i].name;
  }
  // One internal-error box for each of the six commands.
  EXPECT_EQ(log().count(Utf8(u8"内部エラー")), 6);
}

}  // namespace
