// Writes the seed corpora of the fuzz targets: valid files of every format, made with the same
// builders the tests and the assembler use. Usage: fuzz_make_seeds OUT_FOLDER
// (one sub-folder per target; the Ogg seeds are made from the WAV seeds by scripts/fuzz.sh).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "advasm/program.h"
#include "advasm/source.h"
#include "anim/ani_builder.h"
#include "command_stream.h"
#include "core/access_data.h"
#include "core/system_data.h"
#include "files/zip_builder.h"
#include "graphics/layout.h"
#include "kuv/render/codec.h"
#include "startup/pe_builder.h"
#include "support/graphics_files.h"
#include "support/jpeg_files.h"
#include "support/wav_files.h"
#include "save/save_files.h"
#include "snapshot_machine.h"
#include "util/bytes.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// main sets this from its one argument before it calls the first seed function, and Put joins
// every path onto it. A Put before that would write relative to the working directory.
fs::path g_out;

// Opens the file with truncation, so a second run replaces a seed of the same name, while files
// under names no longer produced stay in the folder. The folders are made first because ofstream
// does not create them.
void Put(const std::string& target, const std::string& name, const Bytes& bytes) {
  const fs::path path = g_out / target / name;
  fs::create_directories(path.parent_path());
  // Binary mode keeps "\r\n" and raw bytes as they are on every platform. The unnamed stream
  // closes at the end of this statement, so the file is complete on disk when Put returns and can
  // be read back at once.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

// The length comes from the string, so NUL bytes inside it reach the file. Callers add each NUL as
// a separate '\0' character, because a literal with a NUL inside would be cut there when it became
// a std::string.
void Put(const std::string& target, const std::string& name, const std::string& text) {
  Put(target, name, Bytes(text.begin(), text.end()));
}

// Joins the parts with nothing between them and no lengths. Where a part can vary in size, the
// caller has to supply the NUL or marker that lets the reader split the input again.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// ---- compiled scripts --------------------------------------------------------------------

// Small games in assembler source: messages, choices, pictures, sound, variables, calls.
const char* const kScripts[] = {
    R"(.stamp 20261218
.entry start
start:  mov r0, 3
loop:   call wait, r1, 100, 1
        sub r0, 1
        jz done, r0
        jmp loop
done:   end
)",
    R"(.stamp 1
.entry start
.text hello, "こんにちは<br>世界"
.text second, "<r かな>漢字</r>と<c#FF0000>色</c>"
start:  call text_init, r1, 24, 40, 560, 1200, 120, 40, 520, 0
        call text_w, r1, none, none, hello, 0
        call text_w, r1, none, none, second, 100
        gosub sub1
        mov user[r2], 5
        add r3, user[r2]
        end
sub1:   push 7
        pop r4
        ret
)",
    R"(.stamp 2
.entry start
.scramble
.file bg, "BG01"
.mem table, 1, 2, 3, 4
start:  call sp_set, r1, bg, 3, 10, 2
        call sp_load, r1, bg, 7, 0
        call run, r1, 1, 500, 0
        mov r5, mem[r0+table]
        call bgm_play, r1, 0, f"bgm_a", 1, 0, 0, 0, 0
        call se_play_ex, r1, 0, f"se_a01", 1, 0, 0
        call select_begin, r1, 0
        call select, r1, "はい", yes, 20, 20, 3, 0
        call select, r1, "いいえ", no, 20, 60, 3, 0
        call end_select, r1
yes:    mov r6, 1
        jmp start
no:     end
)",
    R"(.stamp 3
.entry start
start:  enter 4
        mov local[1], 9
        mov temp[r0+ebp+1], 2
        div r1, r0
        mod r1, r0
        shl r1, 40
        sar r1, -3
        lnot r1
        neg r1
        call get_private_profile_int, r2, "sec", "key", 5, "a.ini"
        leave 4
        call wait, r1, 100, 1
        jmp start
)",
};

// Each source is assembled and its five compiled parts are joined in the fixed order script, file,
// text, mem, point. The number is used up whether or not the build succeeds, so if source 1 fails
// the rest are still program0, program2 and program3.
void ScriptSeeds() {
  // CommandScriptSeeds writes to the same target with the same marker and part order, so the two
  // must be changed together.
  const std::string marker = "\n--adv-fuzz-part--\n";
  int n = 0;
  for (const char* source : kScripts) {
    try {
      const advasm::CompiledFiles f = advasm::AssembleSource(source, "seed.asm").build();
      const Bytes sep = Text(marker);
      Put("script", "program" + std::to_string(n++), Cat({f.script, sep, f.file, sep, f.text, sep, f.mem, sep, f.point}));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fuzz_make_seeds: script seed %d skipped: %s\n", n++, e.what());
    }
  }
}

// ---- the save-folder files ---------------------------------------------------------------

void SystemDataSeeds() {
  // Gives tables of three sizes. The leading text count is read_size / 8, so 0, 0 and 5, and the
  // access table has read_size / 2 + 1 bytes, so 1, 3 and 21 and never empty.
  for (uint32_t read_size : {0u, 4u, 40u}) {
    AdvSystemData system{};
    system.lNewestSaveSlot = -1;
    system.lAutoSpeed = 50;
    system.lTextSpeed = 50;
    system.bEffectEnable = 1;
    system.nameColor[0].bSet = 1;
    system.nameColor[0].lNameLength = 4;
    // Copies the four letters without a terminator; lNameLength carries the length, and the rest
    // of the field is zero from the value initialisation above.
    std::memcpy(system.nameColor[0].szName, "name", 4);
    AdvSoundConfig sound{};
    std::vector<int32_t> memory(ADV_SYSTEM_MEMORY_WORDS, 0);
    memory[1] = 77;
    std::vector<uint8_t> reads(read_size, 0x5A), access(read_size / 2 + 1, 0x33);
    AdvSystemTables tables{};
    // data() of an empty vector may or may not be null, so the empty table is given as an explicit
    // null pointer with size 0.
    tables.lpReadFlags = reads.empty() ? nullptr : reads.data();
    tables.dwReadFlagsSize = read_size;
    tables.lpAccessFlags = access.data();
    tables.dwAccessFlagsSize = static_cast<uint32_t>(access.size());
    // Holds only pointers to the locals above, which must stay alive and unresized until
    // AdvSystemDataSerialize has returned.
    AdvSystemFiles files;
    files.system = &system;
    files.sound = &sound;
    files.system_memory = memory.data();
    files.tables = &tables;
    // Two count bytes first (the target's text and file counts), then the file.
    Put("system_data", "system" + std::to_string(read_size),
        Cat({Bytes{static_cast<uint8_t>(read_size / 8), 1}, AdvSystemDataSerialize(files)}));
  }
}

void AccessSeeds() {
  AdvEntryFileList list;
  AdvEntryFileAdd(list, "BG01");
  AdvEntryFileAdd(list, "voice/a0001");
  // This name is exactly 32 characters long without its terminator: 24 up to "BYTES" and 8
  // underscores.
  AdvEntryFileAdd(list, "NAME_OF_THIRTY_TWO_BYTES________");
  Put("access_data", "three", AdvAccessSerialize(list));
  AdvEntryFileList one;
  AdvEntryFileAdd(one, "x");
  Put("access_data", "one", AdvAccessSerialize(one));
}

// Both files are nine 32-bit values in a row, 36 bytes with no header. The second one starts with
// a negative value, so the sign has to survive the reading.
void ConfigSeeds() {
  adv::ByteWriter out;
  for (int32_t w : {100, 80, 1280, 720, 8, 0, 0, 0, 1}) out.i32(w);
  Put("config_file", "window", out.buffer());
  adv::ByteWriter small;
  for (int32_t w : {-20, 0, 100, 30, 9, 1, 2, 3, 1}) small.i32(w);
  Put("config_file", "small", small.buffer());
}

// ---- game data ---------------------------------------------------------------------------

void GraphicSeeds() {
  // The flags tell which fields of an entry count. The first entry fills what its flags name,
  // while the colour of the second and both flagged settings of the third stay at the builder's
  // defaults.
  std::vector<advtest::LayoutEntry> entries(3);
  entries[0].key = "BG01";
  entries[0].flags = ADV_LAYOUT_POSITION | ADV_LAYOUT_SCALE;
  entries[0].file = "BG01_B";
  entries[0].x = 10;
  entries[0].scale = 150;
  entries[1].key = "BG02";
  entries[1].flags = ADV_LAYOUT_ANIME | ADV_LAYOUT_COLOUR;
  entries[1].anime = "wave";
  entries[2].key = "CH_GIRL";
  entries[2].flags = ADV_LAYOUT_RENDER_MODE | ADV_LAYOUT_CENTER;
  // Three names, each ended by a NUL, go before the file. The first two are keys of entries; "BG0"
  // is only the beginning of two keys, so an exact lookup must miss it.
  const Bytes names = Text(std::string("BG01") + '\0' + "CH_GIRL" + '\0' + "BG0" + '\0');
  // The two seeds hold the same names and entries and differ only in the last argument, so both
  // forms of the file describe the same data.
  Put("graphic_dat", "plain", Cat({names, advtest::GraphicDatBytes(entries, false)}));
  Put("graphic_dat", "scrambled", Cat({names, advtest::GraphicDatBytes(entries, true)}));
}

// The anim_program input: mode, clock frames per step, player steps, then the ".ani" file.
void AnimSeeds() {
  // With the layout above this is mode 0 and 12 player steps of 6 clock frames, 72 frames in all.
  // The other two programs get 10 steps of 5 and 16 steps of 2.
  const Bytes prefix = {0, 6, 12};
  advtest::AniProgram moves;
  moves.op(0, {10, 20, 0, 500}).op(14, {5, 0, 0, 200}).op(15, {0, 5, 0, 200}).op(18, {1, 1, 1, 100})
      .op(17, {2, 100, 50, 0, 300}).op(1, {600}).op(19).op(255);
  Put("anim_program", "moves", Cat({prefix, moves.bytes()}));
  advtest::AniProgram looks;
  looks.entry().op(252).op(7, {1, 2, 3}).op(253).op(2, {50, 300}).op(3, {-128, 300}).op(4, {90, 0, 45, 300})
      .op(12, {1, 0}).op(13, {0, 0, 16, 16}).op(254, {300}).op(255);
  Put("anim_program", "prologue_looks", Cat({Bytes{1, 5, 10}, looks.bytes()}));
  // Unlike the two programs before it, this one has no closing op 255: each labelled part ends
  // with an op 10 that carries the number of its own label.
  advtest::AniProgram paths;
  paths.op(11, {0, 1}).op(21, {0, 0, 10, 10, 64, 64, 5, 5, 400}).op(20, {6, 8, 1}).op(8, {50, 150}).label(0)
      .op(22, {128, 0, 20, 0, 0, 0, 0, 0, 100}).op(1, {100}).op(10, {0})
      .label(1).op(7, {0, 1, 0}).op(1, {50}).op(10, {1});
  Put("anim_program", "paths_and_loops", Cat({Bytes{0, 2, 16}, paths.bytes()}));
}

void FavouriteSeeds() {
  // The last field of the first row has both a comma and quotes inside its quotes. The rows end
  // differently, "\r\n" and then "\n", and the second one starts with the largest 32-bit signed
  // value.
  Put("favourites", "two", std::string("1,0,\"AOI\",\"V_AOI01\",\"hello, \"you\"\"\r\n"
                                        "2147483647,-5,\"\",\"V|1\",\"\"\n"));
  // The quote is opened and never closed, and the row stops after its third field.
  Put("favourites", "refused", std::string("12,0,\"open"));
}

void TipsSeeds() {
  // Marks first (up to a NUL), then the CSV: four columns a row.
  Put("tips_csv", "kana", std::string("1021") + '\0' +
                              "1,\x82\xa0\x82\xa2,Word,Text\r\n2,\x83\x4a\x83\x69,Kana,\"quoted, text\"\r\n");
  // The marks are empty, so the input starts with the NUL and the CSV begins at byte 1. Its only
  // row has three columns, one fewer than a full row, and no line end.
  Put("tips_csv", "short", std::string("") + '\0' + "a,b,c");
}

void ArchiveSeeds() {
  // Mixes both separators with spaces, a tab and line ends around the names, and begins its second
  // line with a separator, which leaves an empty field.
  Put("archive_dat", "fields", std::string("sys|voice , bgm\r\n|img,\t se \n"));
  Put("archive_dat", "one", std::string("data"));
  // Holds a parent path, an absolute path and a drive prefix. 0x82 is a lead byte in Shift-JIS, so
  // the backslash after the first one can be taken as its second byte instead of a path separator;
  // the last 0x82 has no second byte.
  Put("archive_dat", "refused", std::string("..\\up|/abs|c:x|ok\x82\\,\x82"));
}

// The same version block is stored inside a PE image and bare, so the input can be entered at
// either level.
void VersionSeeds() {
  startup_test::VersionBlockSpec spec;
  spec.strings = {{u"CompanyName", u"Maker"}, {u"ProductName", u"Game"}, {u"OriginalFilename", u"game.exe"},
                  {u"FileVersion", u"1.0.0.0"}};
  const Bytes block = startup_test::BuildVersionBlock(spec);
  Put("version_block", "pe", startup_test::BuildPe(block));
  Put("version_block", "block", block);
  // Only this flag changes; the strings set above remain, so the third seed differs from "pe" just
  // by the translation entry.
  spec.with_translation = false;
  Put("version_block", "no_translation", startup_test::BuildPe(startup_test::BuildVersionBlock(spec)));
}

void ZipSeeds() {
  std::vector<files_test::ZipItem> items = {
      {"a.txt", "hello, archive", false, false},
      {"DATA\\B.BIN", std::string(300, 'b') + "tail", true, false},
      {"c/d.png", "\x89PNG not really", false, true},
  };
  const std::string zip = files_test::build_zip(items);
  Put("zip_archive", "three", Bytes(zip.begin(), zip.end()));
  const std::string empty = files_test::build_zip({});
  Put("zip_archive", "empty", Bytes(empty.begin(), empty.end()));
  // One entry has a non-ASCII name in its header. The other has a plain header name plus an extra
  // field with a different name; the field is built from both because the Info-ZIP Unicode path
  // field carries a checksum of the header name.
  const std::string named = files_test::build_zip(
      {{"ユニ.txt", "unflagged utf8"}, {"x.txt", "x", false, false, files_test::unicode_path_field("x.txt", "表.txt")}});
  Put("zip_archive", "names", Bytes(named.begin(), named.end()));
  // Archives as other tools write them (ZIP64 records, data descriptors, extra fields).
  for (const char* tool : {"infozip", "infozip_zip64", "sevenzip", "bsdtar", "python"}) {
    // The fixtures come from the source tree, not from the output folder, so the tool needs that
    // tree at run time.
    std::ifstream in(std::string(ADV_SOURCE_DIR) + "/tests/files/fixtures/" + tool + ".pac", std::ios::binary);
    Put("zip_archive", tool, Bytes(std::istreambuf_iterator<char>(in), {}));
  }
}

// ---- text --------------------------------------------------------------------------------

void IniSeeds() {
  // Packs the odd cases into one file: a comment, spaces around "=", a quoted value, text after a
  // second "[Game]", a key without "=", a value without a key, a lone "\r" as line end, and a last
  // line with no end.
  const std::string text =
      "; comment\r\n[Game]\r\nwidth_size = 1280\r\nname=\"quoted value\"\r\n[Game]x\nkey\n=late\r[Other]\nk=v";
  // The capacity byte, then section and key (NUL-ended), then the file.
  Put("ini_reader", "game", std::string("\x20") + "Game" + '\0' + "size" + '\0' + text);
  // Capacity 2 and a section that does not occur in the file, so the lookup has to end without a
  // match.
  Put("ini_reader", "missing", std::string("\x02") + "Nope" + '\0' + "k" + '\0' + text);
  // The profile target: capacity, mode, section, key, file.
  Put("profile", "game", std::string("\x10\x01") + "game" + '\0' + "NAME" + '\0' + text);
  // Section and key both exist here, and the key is on the last line, which has no line end.
  Put("profile", "delete", std::string("\x03\x06") + "Other" + '\0' + "k" + '\0' + text);
  // Nothing follows the NUL of the key, so the file part has zero bytes.
  Put("profile", "empty", std::string("\x08\x01") + "s" + '\0' + "k" + '\0');
}

// Each input is nine settings bytes followed by the text. The usual settings give a width of 0x60
// * 4 = 384 and a height of 0x50 * 2 = 160 with font size 24. The length 9 is passed explicitly
// because the bytes include zeros, and without it the string would stop after six of them.
void MarkupSeeds() {
  // The settings bytes: width/4, height/2, font size, ruby size, flags, interval, offsets, spacing.
  const std::string settings("\x60\x50\x18\x0a\x0a\x02\x00\x00\x01", 9);
  // Beside well-formed tags these hold an escaped "<", an index far out of the ordinary, an
  // unknown tag, and a tag cut off by the end of the text.
  const char* const texts[] = {
      "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd<br>\x90\xa2\x8a\x45",
      "<center>middle</center><s32>big</s><g>grey</g><reset>plain",
      "<r \x82\xa9\x82\xc8>\x8a\xbf\x8e\x9a</r> and <c#FF0000>red</c><c#00FF00#000000>edged</c>",
      "<d3>delayed</d> \\<not a tag> /n &f[1] &m[2] &t[7] &m[99999]",
      "\x81\x41\x81\x42\x81\x75 line start rule \x81\x76\x81\x42 <unknown tag> <s",
  };
  int n = 0;
  for (const char* t : texts) Put("markup", "text" + std::to_string(n++), settings + t);
  // Here the width is 2 * 4 = 8 while the font size is 16, so a line is narrower than one
  // full-size glyph and wrapping has to cope with that.
  Put("markup", "narrow", std::string("\x02\x0c\x10\x08\x1f\xfe\x03\x02\x04", 9) + texts[0] + texts[2]);
}

// ---- pictures ----------------------------------------------------------------------------

std::vector<uint32_t> Picture(int w, int h) {
  std::vector<uint32_t> p(static_cast<size_t>(w) * h);
  // Each colour byte depends on the position, so swapped axes or channels show. Pixel (2, 1) is
  // 0x80281E40: 2 * 20 = 0x28 and 1 * 30 = 0x1E. From x = 13 on the product passes 255 and its
  // ninth bit lands in the top byte, which becomes 0x81.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[static_cast<size_t>(y) * w + x] = 0x80000000u | (x * 20) << 16 | (y * 30) << 8 | 0x40;
  return p;
}

Bytes Bmp24(int w, int h) {
  // BMP rows are padded to a multiple of four bytes. For width 3 this is (9 + 3) & ~3 = 12, so
  // three zero bytes follow the nine colour bytes of each row.
  const int row = (w * 3 + 3) & ~3;
  adv::ByteWriter out;
  out.u8('B');
  out.u8('M');
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. A 3 x 2
  // picture has 2 * 12 = 24 pixel bytes, so the file size is 78.
  out.u32(static_cast<uint32_t>(54 + row * h));
  out.u32(0);
  out.u32(54);
  out.u32(40);
  out.i32(w);
  // A positive height means the rows are stored bottom up, so y = 0 below is the lowest row of the
  // picture.
  out.i32(h);
  out.u16(1);
  out.u16(24);
  out.u32(0);
  out.u32(static_cast<uint32_t>(row * h));
  out.zeros(16);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The order in the file is blue, green, red, so red is the constant 0x80.
      out.u8(static_cast<uint8_t>(x * 40));
      out.u8(static_cast<uint8_t>(y * 40));
      out.u8(0x80);
    }
    out.zeros(static_cast<size_t>(row - w * 3));
  }
  return out.buffer();
}

// The picture files of the decoder tests (written by other tools, and the variants refused), each
// in the target of its extension.
void FixturePictureSeeds() {
  const fs::path fixtures = fs::path(ADV_SOURCE_DIR) / "tests/render/fixtures";
  const std::pair<const char*, const char*> targets[] = {
      {".png", "image_png"}, {".jpg", "image_jpeg"}, {".bmp", "image_bmp"}, {".tga", "image_tga"}};
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fixtures)) {
    for (const auto& [extension, target] : targets) {
      // The comparison is exact, so ".jpeg" or an upper-case extension is passed over, and files
      // of other kinds match no target.
      if (entry.path().extension() != extension) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      // The extra parentheses around the first iterator keep this from being parsed as a function
      // declaration.
      const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // The name includes the parent folder, so files of the same name from two tool folders do
      // not overwrite each other. Only the last folder counts: two equal folder names at different
      // depths would still collide.
      Put(target, "fixture_" + entry.path().parent_path().filename().string() + "_" + entry.path().filename().string(), bytes);
    }
  }
}

void ImageSeeds() {
  const std::vector<uint32_t> pic = Picture(5, 4);
  Bytes png, png_rgb, jpeg;
  kuv::render::encode_png(pic.data(), 5, 4, true, png);
  kuv::render::encode_png(pic.data(), 5, 4, false, png_rgb);
  kuv::render::encode_jpeg(pic.data(), 5, 4, 80, jpeg);
  Put("image_png", "rgba", png);
  Put("image_png", "rgb", png_rgb);
  Put("image_jpeg", "small", jpeg);
  // JPEG works in blocks of 8 x 8 pixels. 17 x 9 needs 3 x 2 of them, with a single column in the
  // last block across and a single row in the last one down.
  const std::vector<uint32_t> big = Picture(17, 9);
  Bytes jpeg_big;
  kuv::render::encode_jpeg(big.data(), 17, 9, 30, jpeg_big);
  Put("image_jpeg", "odd", jpeg_big);
  Put("image_bmp", "bgr24", Bmp24(3, 2));
  std::vector<uint32_t> palette(256);
  for (int i = 0; i < 256; ++i) palette[i] = 0xFF000000u | i * 0x010101u;
  // The rows are three pixels wide but padded to four bytes, so the fourth and eighth values are
  // padding and not pixels.
  Put("image_bmp", "pal8", advtest::Bmp8Bytes(3, 2, palette, {0, 1, 2, 0, 3, 4, 5, 0}));
  Put("image_tga", "rgb24", advtest::TgaBytes(2, 2, 24, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
  Put("image_tga", "rgba32", advtest::TgaBytes(1, 2, 32, {1, 2, 3, 4, 5, 6, 7, 8}));
  Put("image_tga", "grey8", advtest::TgaBytes(3, 1, 8, {0, 128, 255}));
  const std::vector<uint32_t> two = {0xFF0000, 0x00FF00};
  // A run of four alternating pixels (1, 0, 1, 0), an end of line, three literal pixels in two
  // bytes, a move right by one, then the end of the bitmap: one use of each kind of RLE record.
  Put("image_bmp", "rle4", advtest::RleBmpBytes(4, 2, 4, two, {4, 0x10, 0, 0, 0, 3, 0x01, 0x10, 0, 2, 1, 0, 0, 1}));
  // The three literal pixels 0, 1, 0 take a fourth zero byte, because literal runs are padded to
  // an even length. The last pixel of that row is never written.
  Put("image_bmp", "rle8", advtest::RleBmpBytes(4, 2, 8, two, {3, 1, 1, 0, 0, 0, 0, 3, 0, 1, 0, 0, 0, 1}));
  Put("image_jpeg", "ycck", advtest::CmykJpegBytes(8, 8, std::vector<uint32_t>(64, 0x20406080u), true, true));
  Put("image_jpeg", "cmyk", advtest::CmykJpegBytes(8, 8, std::vector<uint32_t>(64, 0x20406080u), false, false));
  FixturePictureSeeds();
}

// ---- sound -------------------------------------------------------------------------------

advtest::WavFile Wav(int channels, int bits, int rate, int frames, uint16_t format = 1) {
  advtest::WavFile f;
  f.format = format, f.channels = channels, f.bits = bits, f.rate = rate;
  // The product is taken before the division, so 20 mono frames of 24 bits give 480 / 8 = 60
  // bytes. Since 37 is odd, the pattern goes through all 256 byte values before it repeats.
  for (int i = 0; i < frames * channels * bits / 8; ++i) f.data.push_back(static_cast<uint8_t>(i * 37));
  return f;
}

void WavSeeds() {
  Put("sound_wav", "mono8", advtest::WavBytes(Wav(1, 8, 8000, 40)));
  Put("sound_wav", "stereo16", advtest::WavBytes(Wav(2, 16, 44100, 30)));
  Put("sound_wav", "mono24", advtest::WavBytes(Wav(1, 24, 48000, 20)));
  Put("sound_wav", "stereo32", advtest::WavBytes(Wav(2, 32, 22050, 10)));
  Put("sound_wav", "float32", advtest::WavBytes(Wav(2, 32, 44100, 10, 3)));
  Put("sound_wav", "float64", advtest::WavBytes(Wav(1, 64, 96000, 10, 3)));
  Put("sound_wav", "alaw", advtest::WavBytes(Wav(1, 8, 8000, 20, 6)));
  Put("sound_wav", "mulaw", advtest::WavBytes(Wav(2, 8, 8000, 20, 7)));
  // 0xFFFE is the extensible format: the mask 0x3F has one bit for each of the six channels, and
  // 20 of the 24 bits in a sample are valid.
  advtest::WavFile surround = Wav(6, 24, 48000, 10, 0xFFFE);
  surround.channel_mask = 0x3F, surround.valid_bits = 20;
  // A chunk before the format means a reader has to walk the chunks instead of expecting fmt at a
  // fixed offset.
  surround.before_fmt = {{"JUNK", std::vector<uint8_t>(28)}};
  // The contents are 4 + 4 + 4 + 3 = 15 bytes, an odd length, after which RIFF asks for a padding
  // byte.
  surround.after_data = {{"LIST", {'I', 'N', 'F', 'O', 'I', 'N', 'A', 'M', 3, 0, 0, 0, 'a', 'b', 0}}};
  Put("sound_wav", "surround24", advtest::WavBytes(surround));
  advtest::WavFile streamed = Wav(2, 16, 44100, 10);
  // Both sizes are zero although 40 bytes of samples follow, as in a file whose writer never went
  // back to fill in its header.
  streamed.riff_size = 0, streamed.data_size = 0;
  Put("sound_wav", "streamed", advtest::WavBytes(streamed));
  advtest::WavFile rf64 = Wav(2, 16, 44100, 10);
  // In RF64 a 32-bit size of 0xFFFFFFFF means that the real one is in the ds64 chunk, which
  // therefore has to come before the format.
  rf64.magic = "RF64", rf64.riff_size = 0xFFFFFFFF, rf64.data_size = 0xFFFFFFFF;
  adv::ByteWriter ds64;
  // The 64-bit values are written low half first: RIFF size 0, data size 40, then 10 sample frames
  // and an empty table, 28 bytes in all.
  ds64.u32(0), ds64.u32(0), ds64.u32(static_cast<uint32_t>(rf64.data.size())), ds64.u32(0);
  ds64.u32(10), ds64.u32(0), ds64.u32(0);
  rf64.before_fmt = {{"ds64", ds64.buffer()}};
  Put("sound_wav", "rf64", advtest::WavBytes(rf64));
}

// ---- save files --------------------------------------------------------------------------

// The story saved at its message, and again after more frames.
void SnapshotSeeds() {
  // Must run before the machine is made, so that the engine starts with the log dropped and the OS
  // layer headless.
  fuzz::QuietLog();
  fuzz::SnapshotMachine machine;
  if (!machine.ok()) return;
  int n = 0;
  for (int frames : {3, 20}) {
    // The machine is kept between rounds, so the second snapshot is taken after 3 + 20 = 23
    // frames.
    machine.Frames(frames);
    if (!machine.ctx()->saveBuffer.bValid) continue;
    // The machine points the save folder at the scratch folder, so this file never lands among the
    // seeds; the second round writes over the same slot.
    const std::string path = AdvSlotPath(2);
    if (AdvSaveFileWrite(machine.ctx(), path.c_str()) != 1) continue;
    std::ifstream in(path, std::ios::binary);
    // The number grows only when a seed is written, so the names have no gaps even if the first
    // round is skipped.
    Put("snapshot", "story" + std::to_string(n++), Bytes(std::istreambuf_iterator<char>(in), {}));
  }
  if (n == 0) std::fprintf(stderr, "fuzz_make_seeds: no snapshot seed (the story took no save point)\n");
}

// ---- command streams ----------------------------------------------------------------------

// Scenes in calls: pictures placed, moved, turned and linked, actions, the message window, buttons,
// sound, a save and a load, and the values at the 32-bit edges that once overflowed.
struct SeedCall {
  const char* name;
  std::vector<int32_t> args;
};
// Each inner list becomes one input, and its position gives the number in the file name, so adding
// a scene anywhere but at the end renames the later ones. Calls run in the order listed: a picture
// is set before it is moved, and the save comes before the load.
const std::vector<std::vector<SeedCall>> kStreams = {
    {{"sp_set", {1, 1, 10, 2}}, {"run", {}}, {"sp_set_ex", {1, 2, 2147483600, 0, 0}}, {"sp_set_offset", {2, 100, 0}},
     {"sp_set_rotate", {1, 30, 0, 0}}, {"sp_set_child", {1, 2, 0, 0, 0}}, {"run", {}}},
    {{"sp_set", {1, 1, 10, 2}}, {"action_straight", {0, 1, 100, 50, 0, 500}}, {"action_rotate", {0, 1, 360, 0, 0, 500}},
     {"action_run", {-1, 0}}, {"sp_set_offset", {1, INT32_MAX, 0}}},
    {{"text_init", {24, 16, 20, 280, 100, 16, 0, 0}}, {"text", {0x0FFFFFFF, 0x0FFFFFFF, 0x10000003, 0}},
     {"text_w", {0x0FFFFFFF, 0x10000000, 0x10000002, 100}}, {"save_point", {0}}, {"save", {0, 0}}, {"load", {0}}},
    {{"btn_init", {1, 0x0FFFFFFF, 0x0FFFFFFF}}, {"btn_set", {1, 0, 1, 0, 0, 0, 0}}, {"btn_set", {1, 1, 1, 40, 40, 0, 0}},
     {"run", {}}},
    {{"bgm_play", {0, 1, 1, 0, 0, 0, 0}}, {"bgm_set_volume_users", {0, INT32_MIN, 0}},
     {"set_voice_info", {0, 0x0FFFFFFF, 100, 1}}, {"set_voice_ex_volume", {0, INT32_MAX, 1}}},
    {{"face_init", {0, 1, 0, 0, INT32_MAX}}, {"select_set_offset", {0, INT32_MAX}}, {"voice_autopan_initialize", {INT32_MAX}},
     {"text_time_task_create", {0x0FFFFFFF, 10, 10, INT32_MAX, INT32_MAX}}, {"set_priority", {INT32_MAX / 134}},
     {"sp_set", {1, 1, 10, 2}}, {"run", {}}},
};

// Streams of calls of any command with values of the palette, from a fixed seed.
std::vector<uint8_t> RandomStream(uint32_t seed, int calls) {
  std::vector<uint8_t> out;
  // The xorshift below stays at zero forever once its state is zero. The multiplication spreads
  // neighbouring seeds apart, and none of the seeds 1 to 16 gives a zero start.
  uint32_t x = seed * 2654435761u + 1;
  auto next = [&x] {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
  };
  for (int i = 0; i < calls; ++i) {
    const AdvCommandInfo& command = kAdvCommandTable[next() % kAdvCommandCount];
    // Between 0 and 5 arguments, whatever the command expects, so calls with too few and too many
    // are covered.
    std::vector<int32_t> args(next() % 6);
    // About two values in three are 1, which keeps many calls plausible; the rest come from the
    // palette. Adding or removing a draw changes everything after it for the same seed.
    for (int32_t& v : args) v = next() % 3 ? 1 : fuzz::kPalette[next() % fuzz::kPaletteSize];
    fuzz::EncodeCall(out, command.name, args, static_cast<int>(next() % 3));
  }
  return out;
}

void CommandSeeds() {
  int n = 0;
  for (const auto& stream : kStreams) {
    std::vector<uint8_t> bytes;
    for (const SeedCall& call : stream) fuzz::EncodeCall(bytes, call.name, call.args);
    Put("commands", "scene" + std::to_string(n++), bytes);
  }
  for (uint32_t seed = 1; seed <= 16; ++seed) Put("commands", "random" + std::to_string(seed), RandomStream(seed, 24));
}

// The same random calls as compiled scripts for the script target: each call, then a frame.
void CommandScriptSeeds() {
  const std::string marker = "\n--adv-fuzz-part--\n";
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    advasm::Program p;
    // The returned values are not needed: the two lines only give the file and text tables an
    // entry that numeric arguments can refer to.
    p.file("SWEEP");
    p.text("sweep<br>text");
    uint32_t x = seed * 40503u + 7;
    for (int i = 0; i < 24; ++i) {
      // The low bits of this kind of generator repeat after short cycles, so the draws below shift
      // them away before taking a remainder.
      x = x * 1103515245u + 12345u;
      const AdvCommandInfo& command = kAdvCommandTable[(x >> 8) % kAdvCommandCount];
      // Such a round adds neither a call nor a frame, so a script can hold fewer than 24 calls.
      if (std::strcmp(command.name, "sleep") == 0) continue;
      std::vector<advasm::Operand> args;
      // count is fixed here from the same x that chose the command; the updates of x inside the
      // loop do not change it.
      for (uint32_t k = 0, count = (x >> 4) % 6; k < count; ++k) {
        x = x * 1103515245u + 12345u;
        // One x decides both whether the value is 1 and, from higher bits, which palette entry is
        // used otherwise.
        args.push_back(advasm::imm((x >> 9) % 3 ? 1 : fuzz::kPalette[(x >> 12) % fuzz::kPaletteSize]));
      }
      p.call(command.name, 1, std::span<const advasm::Operand>(args));
      p.call("wait_frame", 0);
    }
    p.end();
    // A program that the assembler rejects costs only its own seed; the loop goes on with the next
    // one.
    try {
      const advasm::CompiledFiles f = p.build();
      const Bytes sep = Text(marker);
      Put("script", "calls" + std::to_string(seed), Cat({f.script, sep, f.file, sep, f.text, sep, f.mem, sep, f.point}));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "fuzz_make_seeds: command script seed %u skipped: %s\n", seed, e.what());
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_make_seeds OUT_FOLDER\n");
    return 2;
  }
  // Has to come before the seed functions, which all write below it.
  g_out = argv[1];
  ScriptSeeds();
  SystemDataSeeds();
  AccessSeeds();
  ConfigSeeds();
  GraphicSeeds();
  AnimSeeds();
  FavouriteSeeds();
  TipsSeeds();
  ArchiveSeeds();
  VersionSeeds();
  ZipSeeds();
  IniSeeds();
  MarkupSeeds();
  ImageSeeds();
  WavSeeds();
  SnapshotSeeds();
  CommandSeeds();
  CommandScriptSeeds();
  // Script and snapshot seeds that were skipped are reported on stderr only and leave the exit
  // code at 0.
  return 0;
}
