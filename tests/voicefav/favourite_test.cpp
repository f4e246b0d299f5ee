// Favourite voices: adding, numbering, deleting, swapping and reading favourites, the memo table,
// voice-list expansion, and the text file in the save folder with its bounded reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "advasm/anim.h"
#include "os/file.h"
#include "save/save_folder.h"
#include "sound/favourite_voices.h"
#include "sound/sound_fixture.h"
#include "text/text_window.h"

namespace {

using advasm::imm;
using advasm::Label;
using advasm::strvar;

// Labels are built with Snippet before Begin, then run with RunAt, and a command's result is read
// from reg(1). The favourites store and the save folder path are globals outside the fixture, so
// both are set up before a test and cleared after it.
class Favourites : public soundtest::ScriptedSoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // PutSaved opens its file with a plain ofstream, which creates no directories, so the folder
    // has to exist before a test writes into it.
    std::filesystem::create_directories(save_.path());
    std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save_.path().c_str());
    // Zeroing the store also zeroes its capacity, so a test that adds favourites runs favmax
    // first.
    std::memset(&AdvFavoriteStoreGet(), 0, sizeof(AdvFavoriteStore));
  }
  void TearDown() override {
    AdvSaveFolderPath[0] = 0;
    std::memset(&AdvFavoriteStoreGet(), 0, sizeof(AdvFavoriteStore));
    SoundTest::TearDown();
  }
  Label Init(const char* path) { return Snippet("favinit", {p_.text(path)}, 0); }
  // A number of -1 asks for the next free number. The command parameter lets the same operands
  // build favaddex as well.
  Label Add(int number, const char* name, const char* voice, const char* text, const char* command = "favadd") {
    return Snippet(command, {imm(number), p_.text(name), p_.text(voice), p_.text(text)});
  }
  AdvFavoriteStore& store() { return AdvFavoriteStoreGet(); }
  // Binary mode keeps the CR LF pairs, so a test can compare the file byte for byte. A file that
  // cannot be opened gives an empty string.
  std::string FileText(const char* name) {
    std::ifstream in(save_.path() / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the next command runs. Older content is replaced.
  void PutSaved(const char* name, const std::string& bytes) {
    std::ofstream(save_.path() / name, std::ios::binary) << bytes;
  }

  advtest::TempFolder save_;
};

TEST_F(Favourites, AddingNeedsACapacityAndNumbersFollowTheLargest) {
  Label add_next = Add(-1, "HERO", "VO_HERO001", "Hi");
  Label add3 = Add(3, "A", "v", "t");
  Label add7 = Add(7, "B", "v", "t");
  Label max = Snippet("favmax", {imm(4)}, 0);
  Label del0 = Snippet("favdel", {imm(0)});
  Begin();
  // With no capacity set, the add returns -1, stores nothing and writes one log line.
  RunAt(add_next);
  EXPECT_EQ(reg(1), -1);  // no favmax yet
  EXPECT_EQ(store().count, 0);
  EXPECT_EQ(log().count("favadd : "), 1);
  RunAt(max);
  RunAt(add3);
  RunAt(add7);
  // The largest number in the store is 7, so the next is 8; the unused numbers 4 to 6 are not
  // filled in.
  RunAt(add_next);
  EXPECT_EQ(reg(1), 8);
  RunAt(add_next);
  EXPECT_EQ(reg(1), 9);
  // The records numbered 3, 7, 8 and 9 fill the capacity of 4, so a fifth is refused.
  RunAt(add_next);
  EXPECT_EQ(reg(1), -1);  // count reached the capacity
  // A store of deleted records only numbers from 0.
  std::memset(&store(), 0, sizeof store());
  RunAt(max);
  RunAt(add7);
  RunAt(del0);
  EXPECT_EQ(reg(1), 1);
  // Deleting marks the record with number -1 and leaves it in its slot. The deleted 7 no longer
  // counts as the largest number, so the add below gets 0.
  EXPECT_EQ(store().records[0].number, -1);
  RunAt(add_next);
  EXPECT_EQ(reg(1), 0);
}

TEST_F(Favourites, StoredTextHasNoMarkupAndFieldsAreCutToTheirLimits) {
  // The three long fields all exceed their limits: 300 bytes against 254 for the name, 200 against
  // 127 for the voice, and 400 against 254 for the text.
  const std::string long_name(300, 'n');
  // 200 two-byte characters: the cut at 254 bytes keeps whole characters.
  std::string wide;
  for (int i = 0; i < 200; ++i) wide += "\x82\xa0";
  Label coloured = Add(-1, "HERO", "VO_HERO001", "<c#ff0000>Hello</c>");
  Label longs = Snippet("favadd", {imm(-1), strvar(0), strvar(1), strvar(2)});
  Label max = Snippet("favmax", {imm(10)}, 0);
  Begin();
  std::snprintf(ctx()->stringVariables[0], ADV_STRING_VARIABLE_SIZE, "%s", long_name.c_str());
  std::snprintf(ctx()->stringVariables[1], ADV_STRING_VARIABLE_SIZE, "%s", std::string(200, 'v').c_str());
  std::snprintf(ctx()->stringVariables[2], ADV_STRING_VARIABLE_SIZE, "%s", wide.c_str());
  RunAt(max);
  RunAt(coloured);
  RunAt(longs);
  EXPECT_STREQ(store().records[0].text, "Hello");
  // The log line shows the text operand as the script gave it, tags included, while the stored
  // text has them removed.
  EXPECT_TRUE(log().has("favadd [-1][HERO][VO_HERO001][<c#ff0000>Hello</c>]"));
  EXPECT_EQ(std::strlen(store().records[1].name), 254u);
  EXPECT_EQ(std::strlen(store().records[1].voice), 127u);
  // 254 bytes are exactly 127 of the two-byte characters.
  EXPECT_EQ(std::strlen(store().records[1].text), 254u);
}

TEST_F(Favourites, TheCurrentMessageIsTakenWithANameOperandOfZero) {
  // The zero operands make favadd take name, voice and text from the text window, and the text
  // loses its markup on this path too.
  Label add = Snippet("favadd", {imm(-1), imm(0), imm(0), imm(0)});
  Label max = Snippet("favmax", {imm(10)}, 0);
  Begin();
  AdvTextWindow& w = ctx()->textWindow;
  std::strcpy(w.szName, "HERO");
  std::strcpy(w.szVoice, "VO_HERO002");
  std::strcpy(w.szText, "<r>ok</r> then");
  RunAt(max);
  RunAt(add);
  EXPECT_EQ(reg(1), 0);
  EXPECT_STREQ(store().records[0].name, "HERO");
  EXPECT_STREQ(store().records[0].voice, "VO_HERO002");
  EXPECT_STREQ(store().records[0].text, "ok then");
}

TEST_F(Favourites, TheFileHoldsOneLinePerLiveRecordAndReadsBackCompacted) {
  Label init = Init("fav.txt");
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label first = Add(2, "OLD", "VO_OLD", "gone");
  Label hero = Add(5, "HERO", "VO_HERO001", "Hi");
  // The first operand is the record's index, not its number: index 1 is the record numbered 5.
  // 0x1FF keeps its low byte 0xFF, which is -1 as a signed byte.
  Label flag = Snippet("favsetflag", {imm(1), imm(0x1FF)});
  Label del0 = Snippet("favdel", {imm(0)});
  Label save = Snippet("favsave", {});
  Label load = Snippet("favload", {});
  Begin();
  RunAt(init);
  RunAt(max);
  RunAt(first);
  RunAt(hero);
  RunAt(flag);
  EXPECT_EQ(store().records[1].flag, -1);  // the low byte, signed
  RunAt(save);
  EXPECT_EQ(reg(1), 1);
  // A line holds the number padded to six digits, the signed flag, then the three quoted fields,
  // and ends in CR LF.
  EXPECT_EQ(FileText("fav.txt"), "000002,0,\"OLD\",\"VO_OLD\",\"gone\"\r\n000005,-1,\"HERO\",\"VO_HERO001\",\"Hi\"\r\n");
  RunAt(del0);
  // The deleted record still occupies index 0, so the live one is still at index 1. Saving skips
  // the deleted slot, and loading then puts the live record at index 0.
  store().records[1].flag = 1;
  RunAt(save);
  EXPECT_EQ(FileText("fav.txt"), "000005,1,\"HERO\",\"VO_HERO001\",\"Hi\"\r\n");
  RunAt(load);
  EXPECT_EQ(reg(1), 1);
  EXPECT_EQ(store().count, 1);
  EXPECT_EQ(store().records[0].number, 5);
  EXPECT_EQ(store().records[0].flag, 1);
  EXPECT_STREQ(store().records[0].name, "HERO");
  EXPECT_STREQ(store().records[0].voice, "VO_HERO001");
  EXPECT_STREQ(store().records[0].text, "Hi");
  EXPECT_TRUE(log().has("favload [fav.txt]"));
}

TEST_F(Favourites, TheReaderRefusesAFileThatIsNotAFavouritesFileAndKeepsTheList) {
  const std::string good = "000001,0,\"A\",\"V\",\"T\"\r\n";
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"number not digits", "00x001,0,\"A\",\"V\",\"T\"\r\n"},
      {"number too long", "12345678901,0,\"A\",\"V\",\"T\"\r\n"},
      {"flag out of range", "000001,300,\"A\",\"V\",\"T\"\r\n"},
      {"no quotes", "000001,0,A,V,T\r\n"},
      {"missing field", "000001,0,\"A\",\"V\"\r\n"},
      {"unclosed text", "000001,0,\"A\",\"V\",\"T\r\n"},
      {"NUL in a field", std::string("000001,0,\"A\",\"V\0\",\"\",\"T\"\r\n", 26)},
      {"bad second line", good + "garbage\r\n"},
      {"too big", good + std::string(1 << 20, 'x')},
  };
  Label init = Init("fav.txt");
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label keep = Add(9, "KEEP", "VO_KEEP", "kept");
  Label load = Snippet("favload", {});
  Begin();
  RunAt(init);
  RunAt(max);
  RunAt(keep);
  // A refused file must leave the list as it was, even when its first line is good, as in the bad
  // second line case. Records therefore cannot go into the store before the whole file has been
  // accepted.
  for (const auto& c : cases) {
    PutSaved("fav.txt", c.bytes);
    RunAt(load);
    EXPECT_EQ(reg(1), -1) << c.what;
    EXPECT_EQ(store().count, 1) << c.what;
    EXPECT_STREQ(store().records[0].name, "KEEP") << c.what;
  }
  EXPECT_TRUE(log().has("favload error [fav.txt]"));
  // Quotes and commas inside a field, LF line ends and a last line without one still read.
  PutSaved("fav.txt", "000004,-2,\"say \"hi\", then\",\"VO_A\",\"x,y\"\n000010,3,\"B\",\"VO_B\",\"z\"");
  RunAt(load);
  EXPECT_EQ(reg(1), 2);
  // A field ends at the three bytes quote, comma, quote. Here the inner quote and comma are
  // followed by a space, so they stay in the name.
  EXPECT_STREQ(store().records[0].name, "say \"hi\", then");
  EXPECT_EQ(store().records[0].flag, -2);
  EXPECT_STREQ(store().records[0].text, "x,y");
  EXPECT_EQ(store().records[1].number, 10);
}

// Every record the store takes in, from a file or from a script, is written in a form that reads
// back to the same record: a field cut to its limit never ends in the "," that would join it to the
// next separator, and no field keeps a separator or a line feed of its own.
TEST_F(Favourites, EveryRecordTakenInWritesBackTheSame) {
  const std::string long_voice = std::string(125, 'V') + "\",";  // cut after the comma: 127 bytes
  const struct {
    const char* what;
    std::string file;  // a file to read, or empty for the record added below
    // Null means the name is not compared with an expected value. Voice and text are used just for
    // the records added directly; the round trip below compares what was stored.
    const char* name;
    const char* voice;
    const char* text;
  } cases[] = {
      {"a voice cut after a quote and a comma", "000001,0,\"N\",\"" + long_voice + "x\",\"T\"\r\n", "N",
       nullptr, "T"},
      {"a name cut after a quote and a comma", "000001,0,\"" + std::string(252, 'n') + "\",x\",\"V\",\"T\"\r\n",
       nullptr, "V", "T"},
      {"a script name holding a separator", "", "A\",\"B", "VO_A", "T"},
      {"a script voice ending in a quote and a comma", "", "A", "VO_A\",", "T"},
      {"a script text holding a line feed", "", "A", "VO_A", "one\ntwo"},
  };
  Label init = Init("fav.txt");
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label save = Snippet("favsave", {});
  Label load = Snippet("favload", {});
  Begin();
  RunAt(init);
  RunAt(max);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resetting the count empties the list but keeps the capacity from favmax, which AdvFavAdd
    // needs.
    store().count = 0;
    if (!c.file.empty()) {
      PutSaved("fav.txt", c.file);
      RunAt(load);
      ASSERT_EQ(reg(1), 1);
    } else {
      ASSERT_EQ(AdvFavAdd(1, c.name, c.voice, c.text), 1);
    }
    // This has to be a copy, because the load below overwrites the record in the store.
    const AdvFavoriteRecord taken = store().records[0];
    if (c.name) {
      // A name is expected to stop at its first separator, so A","B is stored as A. Without a
      // separator, find returns npos and substr keeps the whole name.
      EXPECT_STREQ(taken.name, std::string(c.name).substr(0, std::string(c.name).find("\",\"")).c_str());
    }
    RunAt(save);
    RunAt(load);
    ASSERT_EQ(reg(1), 1);
    const AdvFavoriteRecord& back = store().records[0];
    // If a stored field ended in a quote and a comma, the closing quote written after it would
    // complete a separator. The reader would then end the field two bytes early and the following
    // fields would shift.
    EXPECT_STREQ(back.name, taken.name);
    EXPECT_STREQ(back.voice, taken.voice);
    EXPECT_STREQ(back.text, taken.text);
  }
}

TEST_F(Favourites, ReadingStopsAfter1024RecordsAndIgnoresTheCapacity) {
  std::string bytes;
  // These are 6 lines more than the limit of 1024. They share the number 1, so loading accepts
  // duplicate numbers, and no favmax has run, so the capacity is still 0.
  for (int i = 0; i < 1030; ++i) bytes += "000001,0,\"A\",\"V\",\"T\"\r\n";
  PutSaved("many.txt", bytes);
  Label init = Init("many.txt");
  Label load = Snippet("favload", {});
  Begin();
  RunAt(init);
  RunAt(load);
  EXPECT_EQ(reg(1), 1024);
}

// Fields longer than their limits are cut, and what is cut reads back the same after a save, also
// where the cut falls just after a quote and a comma inside the field.
TEST_F(Favourites, CutFieldsReadBackTheSame) {
  // 252 letters, the quote and the comma make 254 bytes, so XYZ is cut off. The trailing comma is
  // then dropped as well, leaving 253 bytes that end in the quote.
  const std::string long_name = std::string(252, 'N') + "\",XYZ";    // cut after the comma at 254
  const std::string long_voice = std::string(125, 'V') + "\",XYZ";   // cut after the comma at 127
  PutSaved("fav.txt", "000001,0,\"" + long_name + "\",\"" + long_voice + "\",\"T\"\r\n");
  Label init = Init("fav.txt");
  Label load = Snippet("favload", {});
  Label save = Snippet("favsave", {});
  Begin();
  RunAt(init);
  RunAt(load);
  ASSERT_EQ(reg(1), 1);
  // Copied, since the second load writes over the same slot.
  const AdvFavoriteRecord first = store().records[0];
  EXPECT_EQ(std::string(first.name), std::string(252, 'N') + "\"");
  EXPECT_EQ(std::string(first.voice), std::string(125, 'V') + "\"");
  RunAt(save);
  RunAt(load);
  ASSERT_EQ(reg(1), 1);
  EXPECT_STREQ(store().records[0].name, first.name);
  EXPECT_STREQ(store().records[0].voice, first.voice);
  EXPECT_STREQ(store().records[0].text, "T");
}

TEST_F(Favourites, TheFileStaysInsideTheSaveFolder) {
  Label init = Init("../outside.txt");
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label add = Add(1, "A", "V", "T");
  Label save = Snippet("favsave", {});
  Label load = Snippet("favload", {});
  Label none = Snippet("favinit", {imm(-1)}, 0);
  Begin();
  RunAt(init);
  RunAt(max);
  RunAt(add);
  RunAt(save);
  // A failed save returns 0, whereas a failed load returns -1.
  EXPECT_EQ(reg(1), 0);
  EXPECT_TRUE(log().has("file name refused [../outside.txt]"));
  EXPECT_TRUE(log().has("favsave error [../outside.txt]"));
  EXPECT_FALSE(std::filesystem::exists(save_.path().parent_path() / "outside.txt"));
  RunAt(load);
  EXPECT_EQ(reg(1), -1);
  // favinit with -1 in place of a name empties the list and leaves no file to use, so the save and
  // load after it fail with their usual results.
  RunAt(none);
  EXPECT_EQ(store().count, 0);
  RunAt(save);
  EXPECT_EQ(reg(1), 0);
  RunAt(load);
  EXPECT_EQ(reg(1), -1);
}

TEST_F(Favourites, AddExSpellsOutTheVoiceList) {
  PutBytes("vo_trio.mix", advasm::MixListBytes({"vo_a001", "vo_b001", "vo_c001"}));
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label trio = Add(-1, "N", "vo_trio", "t", "favaddex");
  Label piped = Add(-1, "N", "vo_trio|X", "t", "favaddex");
  Label single = Add(-1, "N", "vo_none", "t", "favaddex");
  Begin();
  RunAt(max);
  RunAt(trio);
  RunAt(piped);
  RunAt(single);
  // The list's own name stays in front, followed by its members in upper case, joined with bars. A
  // voice that already contains a bar, or that names no list, is stored unchanged.
  EXPECT_STREQ(store().records[0].voice, "vo_trio|VO_A001|VO_B001|VO_C001");
  EXPECT_STREQ(store().records[1].voice, "vo_trio|X");
  EXPECT_STREQ(store().records[2].voice, "vo_none");
}

TEST_F(Favourites, ReadingFieldsAndTheMemoStayInsideTheirTables) {
  Label max = Snippet("favmax", {imm(10)}, 0);
  Label add = Add(42, "HERO", "VO_H", "line");
  // The operands are the record index, the field and the destination. Field 0 is the number, 2 the
  // name and 4 the text.
  Label name = Snippet("favget", {imm(0), imm(2), strvar(3)});
  Label number_str = Snippet("favget", {imm(0), imm(0), strvar(3)});
  Label number = Snippet("favget", {imm(0), imm(0), imm(0)});
  Label text_int = Snippet("favget", {imm(0), imm(4), imm(0)});
  Label bad_field = Snippet("favget", {imm(0), imm(9), strvar(3)});
  Label bad_index = Snippet("favget", {imm(1), imm(0), imm(0)});
  Label search = Snippet("favsearchno", {imm(42)});
  Label search_missing = Snippet("favsearchno", {imm(41)});
  Label swap_bad = Snippet("favswap", {imm(0), imm(1)});
  Label set_mem = Snippet("favsetmem", {imm(4095), imm(77)}, 0);
  Label get_mem = Snippet("favgetmem", {imm(4095)});
  Label set_mem_bad = Snippet("favsetmem", {imm(4096), imm(1)});
  Label get_mem_bad = Snippet("favgetmem", {imm(-1)});
  Label flag_bad = Snippet("favgetflag", {imm(5)});
  Begin();
  RunAt(max);
  RunAt(add);
  RunAt(name);
  EXPECT_EQ(reg(1), 1);
  EXPECT_STREQ(ctx()->stringVariables[3], "HERO");
  RunAt(number_str);
  EXPECT_EQ(reg(1), 42);
  // The variable still held HERO from the read before, so the empty string shows that asking for
  // the number clears a string destination. The number itself comes back in the register.
  EXPECT_STREQ(ctx()->stringVariables[3], "");
  RunAt(number);
  EXPECT_EQ(reg(1), 42);
  // The register is primed with 5 so that a command that sets no result can be told from one that
  // returns 0 or -1.
  ctx()->registers[1] = 5;
  RunAt(text_int);
  EXPECT_EQ(reg(1), 5);  // no result
  EXPECT_TRUE(log().has("favget[0] : "));
  RunAt(bad_field);
  EXPECT_EQ(reg(1), -1);
  // Index 1 equals the record count, the first index past the end.
  RunAt(bad_index);
  EXPECT_EQ(reg(1), -1);
  // The search takes a favourite's number, 42, and returns its index, 0.
  RunAt(search);
  EXPECT_EQ(reg(1), 0);
  RunAt(search_missing);
  EXPECT_EQ(reg(1), -1);
  ctx()->registers[1] = 5;
  RunAt(swap_bad);
  EXPECT_EQ(reg(1), 5);
  EXPECT_TRUE(log().has("favswap [0][1] : "));
  // 4095 is the last memo slot; 4096 and -1 below lie just outside the table on either side.
  RunAt(set_mem);
  RunAt(get_mem);
  EXPECT_EQ(reg(1), 77);
  // The register still holds 77 from the read, so the 0 shows that the refused write sets a
  // result.
  RunAt(set_mem_bad);
  EXPECT_EQ(reg(1), 0);
  RunAt(get_mem_bad);
  EXPECT_EQ(reg(1), 0);
  EXPECT_TRUE(log().has("favgetmem : "));
  RunAt(flag_bad);
  EXPECT_EQ(reg(1), 0);
}

}  // namespace
