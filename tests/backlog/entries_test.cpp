// Backlog entries added by set_history and set_history_alt, the recording switch and the entry
// queries of group 0x0e.
#include <gtest/gtest.h>

#include <string>

#include "advasm/program.h"
#include "core/context.h"
#include "core/sjis_text.h"
#include "support/engine_machine.h"

namespace {

using advasm::imm;
using advasm::none;
using advasm::Program;
using advasm::reg;
using advasm::strvar;

const char* U8(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }
std::string Sjis(const char8_t* utf8) { return AdvUtf8ToSjis(U8(utf8)); }

void SetHistory(Program& p, advasm::Operand voice, advasm::Operand name, advasm::Operand text,
                const char* command = "set_history") {
  p.call(command, 1, {voice, name, text});
}

// set_history with its arguments pushed first; the code offset of its op_call.
uint32_t PushedCall(Program& p, advasm::Operand voice, advasm::Operand name, advasm::Operand text) {
  // Pushed last argument first, so that voice ends up on top. Doing it by hand lets here() be read
  // after the pushes: the offset is then that of the call itself, which is what an entry records.
  p.push(text);
  p.push(name);
  p.push(voice);
  const uint32_t at = p.here();
  p.call("set_history", 1);
  return at;
}

TEST(BacklogEntries, SetHistoryFillsTheNewestEntry) {
  Program p;
  SetHistory(p, none(), none(), p.text(U8(u8"語り")));
  const uint32_t second = PushedCall(p, p.file("vo01a"), p.text(U8(u8"名前")), p.text(U8(u8"台詞&m[3]")));
  p.end();
  advtest::ScriptMachine m(p);
  m.ctx()->userMemory[3] = 12;
  m.Run();
  const AdvHistory& h = m.ctx()->history;
  EXPECT_EQ(h.lCount, 2);
  const AdvHistoryEntry& narration = h.entries[1];
  EXPECT_EQ(narration.szName[0], 0);  // no speaker
  // Checks the raw field behind the empty string: a missing name still leaves 0x81 in the second
  // byte.
  EXPECT_EQ(static_cast<uint8_t>(narration.szName[1]), 0x81);
  EXPECT_EQ(narration.szText, Sjis(u8"語り"));
  EXPECT_EQ(narration.lHistoryId, -1);  // jump buttons off
  const AdvHistoryEntry& line = h.entries[0];
  EXPECT_EQ(line.szName, Sjis(u8"名前"));
  EXPECT_EQ(line.szText, Sjis(u8"台詞１２"));  // expanded
  EXPECT_STREQ(line.szVoice, "VO01A");
  // Recorded script points are 12 above the offsets that here() gives; history_get_text returns
  // the same sum.
  EXPECT_EQ(static_cast<uint32_t>(line.lScriptPoint), 12 + second);
  EXPECT_STREQ(m.ctx()->textWindow.szVoice, "VO01A");
  EXPECT_EQ(m.ctx()->saveBuffer.szSaveText, Sjis(u8"台詞１２"));
  EXPECT_TRUE(m.log().has("set_history"));
}

TEST(BacklogEntries, TheOldestDropsOutAfter128) {
  Program p;
  SetHistory(p, none(), none(), p.text("first"));
  SetHistory(p, none(), none(), p.text("second"));
  // The loop adds "x" 127 times, since the counter is lowered before it is tested. With the two
  // entries before it that makes 129, one more than fits, so "first" is gone and "second" sits at
  // index 127.
  p.mov(reg(0), imm(127));
  const advasm::Label loop = p.label_here();
  SetHistory(p, none(), none(), p.text("x"));
  p.sub(reg(0), imm(1));
  const advasm::Label out = p.label();
  p.jz(out, reg(0));
  p.jmp(loop);
  p.bind(out);
  p.call("history_get_count", 3);
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  const AdvHistory& h = m.ctx()->history;
  EXPECT_EQ(h.lCount, 128);
  EXPECT_EQ(m.reg(3), 128);
  EXPECT_STREQ(h.entries[127].szText, "second");
  EXPECT_STREQ(h.entries[0].szText, "x");
}

TEST(BacklogEntries, RecordingSwitchAndClear) {
  Program p;
  SetHistory(p, none(), none(), p.text("a"));
  p.call("history_record_enable", 1, {imm(0)});
  SetHistory(p, none(), none(), p.text("b"));
  p.call("history_get_count", 10);
  p.call("history_record_enable", 1, {imm(1)});
  SetHistory(p, none(), none(), p.text("c"));
  p.call("history_get_count", 11);
  p.call("history_clear", 1);
  p.call("history_get_count", 12);
  p.end();
  advtest::ScriptMachine m(p);
  // Set to something other than 0 so that the zeros checked after the run show a reset.
  m.ctx()->savePosition[1] = m.ctx()->savePosition[2] = 5;
  m.Run();
  EXPECT_EQ(m.reg(10), 1);
  EXPECT_EQ(m.reg(11), 2);
  EXPECT_EQ(m.reg(12), 0);
  EXPECT_EQ(m.ctx()->history.entries[0].szText[0], 0);
  EXPECT_EQ(m.ctx()->savePosition[1], 0u);
  EXPECT_EQ(m.ctx()->savePosition[2], 0u);
}

TEST(BacklogEntries, HistoryIdsFollowTheJumpButtonsAndTheAltCommand) {
  Program p;
  p.call("history_jump_btn_mode", 1, {imm(1), imm(0), imm(0)});
  SetHistory(p, none(), none(), p.text("on"));
  p.call("history_jump_btn_mode", 1, {imm(0), imm(0), imm(0)});
  SetHistory(p, none(), none(), p.text("alt"), "set_history_alt");
  // By now index 1 is the entry made with jump buttons on and index 0 the alt one made with them
  // off. Index 128 is one past the last, and answers -1.
  p.call("history_get_id", 10, {imm(1)});
  p.call("history_get_id", 11, {imm(0)});
  p.call("history_get_id", 12, {imm(128)});
  p.end();
  advtest::ScriptMachine m(p);
  // Both entries take their id from this word. The alt entry also takes its script point from the
  // snapshot point below, not from the offset of its own call.
  m.ctx()->systemMemory[509] = 0x1234;
  m.ctx()->saveBuffer.lSnapshotPoint = 0x40;
  m.Run();
  EXPECT_EQ(m.reg(10), 0x1234);
  EXPECT_EQ(m.reg(11), 0x1234);  // always for set_history_alt
  EXPECT_EQ(m.ctx()->history.entries[0].lScriptPoint, 0x40);
  EXPECT_EQ(m.reg(12), -1);
}

TEST(BacklogEntries, GetTextCopiesTheEntryAndGivesItsScriptPoint) {
  Program p;
  const uint32_t at = PushedCall(p, p.file("v1"), p.text("Ann"), p.text("hello"));
  // The results come as name, voice, text, while set_history takes voice, name, text.
  p.call("history_get_text", 10, {imm(0), strvar(0), strvar(1), strvar(2)});
  // A number where a string variable belongs: the command logs an error and returns 0.
  p.call("history_get_text", 11, {imm(0), strvar(0), imm(5), strvar(2)});
  p.call("history_get_text", 12, {imm(-1), strvar(3), strvar(3), strvar(3)});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  EXPECT_EQ(static_cast<uint32_t>(m.reg(10)), 12 + at);
  EXPECT_STREQ(m.ctx()->stringVariables[0], "Ann");
  EXPECT_STREQ(m.ctx()->stringVariables[1], "V1");
  EXPECT_STREQ(m.ctx()->stringVariables[2], "hello");
  EXPECT_EQ(m.reg(11), 0);
  EXPECT_TRUE(m.log().has("history_get_text : string型以外の型を指定しました。"));
  EXPECT_EQ(m.reg(12), 0);
  EXPECT_STREQ(m.ctx()->stringVariables[3], "");
}

TEST(BacklogEntries, InitKeepsTheCountAndClearsTheEntries) {
  Program p;
  SetHistory(p, none(), none(), p.text("a"));
  p.call("history_set", 1, {p.file("mark")});
  // The seventh value is the line spacing. The two colours come without alpha and are stored with
  // 0xFF on top, so 0x123456 becomes 0xFF123456.
  p.call("history_init", 1, {imm(1), imm(2), imm(3), imm(4), imm(5), imm(6), imm(7), imm(0x123456), imm(0x654321)});
  p.end();
  advtest::ScriptMachine m(p);
  m.Run();
  const AdvHistory& h = m.ctx()->history;
  EXPECT_EQ(h.lCount, 1);
  EXPECT_EQ(h.entries[0].szText[0], 0);
  EXPECT_EQ(h.bMark, 0);
  EXPECT_EQ(h.lLineSpacing, 7);
  EXPECT_EQ(h.dwTextColor, 0xFF123456u);
  EXPECT_EQ(h.dwHoverColor, 0xFF654321u);
  // No history_set_rect ran, so history_init itself must give the page a width.
  EXPECT_GT(h.lPageRight, 0);
  EXPECT_TRUE(m.log().has("history_init 1, 2, 3, 4, 5, 6, 7, 0xff123456, 0xff654321"));
}

}  // namespace
