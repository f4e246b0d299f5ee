/*
 * Keeps the window parameters in config.dat as a 36-byte record and converts between that record
 * and the platform's parameter block. The default and shut-down writers build a record from
 * parameters and pass it to the same atomic write. The file order is fixed by two matching loops,
 * one reading and one writing, where word_100 comes before word_96; a change to one must be made
 * in the other.
 */
#include "core/config_file.h"

#include <cstdlib>
#include <string>

#include "core/sjis_text.h"
#include "os/file.h"
#include "os/message_box.h"
#include "platform/window.h"
#include "util/bytes.h"

namespace {

// A position or size beyond this no display has; such a record is not from this program.
constexpr int32_t kLargestCoordinate = 1 << 16;

// Position and size are checked by magnitude only, so -65536 to 65536 passes, negative values
// included. Widening to 64 bits before std::abs avoids the overflow that the smallest 32-bit value
// would cause.
bool Plausible(const AdvConfigRecord& r) {
  for (int32_t v : {r.x, r.y, r.width, r.height})
    if (std::abs(static_cast<int64_t>(v)) > kLargestCoordinate) return false;
  return true;
}

}  // namespace

// Bytes after the 36th are ignored, so a longer file still loads. The caller's record is written
// only after the checks have passed and is otherwise left as it was.
bool AdvConfigRead(const std::string& path, AdvConfigRecord* out) {
  std::string bytes;
  if (!adv::os::read_whole_file(path.c_str(), &bytes) || bytes.size() < ADV_CONFIG_SIZE) return false;
  adv::ByteReader in(reinterpret_cast<const uint8_t*>(bytes.data()), ADV_CONFIG_SIZE);
  AdvConfigRecord r{};
  for (int32_t* word : {&r.x, &r.y, &r.width, &r.height, &r.flags, &r.word_84, &r.word_100,
                        &r.word_96, &r.word_104})
    *word = in.i32();
  if (!in.ok() || !Plausible(r)) return false;
  *out = r;
  return true;
}

bool AdvConfigWrite(const std::string& path, const AdvConfigRecord& r) {
  adv::ByteWriter out;
  for (int32_t word : {r.x, r.y, r.width, r.height, r.flags, r.word_84, r.word_100, r.word_96,
                       r.word_104})
    out.i32(word);
  return adv::os::write_file_atomic(path.c_str(), out.data(), out.size());
}

// Width and height are replaced separately: a stored 100 x 600 gives the screen's width with
// height 600. Zero and negative sizes, which Plausible lets through, are caught here too.
void AdvConfigToParams(const AdvConfigRecord& r, int32_t screen_width, int32_t screen_height,
                       KuvInitParams* p) {
  p->window_x = r.x;
  p->window_y = r.y;
  p->window_width = r.width < ADV_MIN_TRACK_WIDTH ? screen_width : r.width;
  p->window_height = r.height < ADV_MIN_TRACK_HEIGHT ? screen_height : r.height;
  p->flags = r.flags;
  p->word_84 = r.word_84;
  p->word_100 = r.word_100;
  p->word_96 = r.word_96;
  p->word_104 = r.word_104;
}

// The values follow the declaration order of AdvConfigRecord, so reordering its fields would
// silently swap words here.
AdvConfigRecord AdvConfigFromParams(const KuvInitParams& p) {
  return AdvConfigRecord{p.window_x, p.window_y, p.window_width, p.window_height,
                         p.flags | 0x08, p.word_84, p.word_100, p.word_96, p.word_104};
}

void AdvConfigWriteDefault(const std::string& path, KuvInitParams* p) {
  // The centre must be computed first, because the record copies the position from the parameters.
  // The closing 1 goes to the file only; p->word_104 keeps its value.
  KuvWindowGetPosCenter(p->window_width, p->window_height, &p->window_x, &p->window_y);
  AdvConfigRecord r{p->window_x, p->window_y, p->window_width, p->window_height, p->flags,
                    p->word_84, p->word_100, p->word_96, 1};
  AdvConfigWrite(path, r);
}

void AdvConfigSaveAtExit(const std::string& folder) {
  const std::string path = folder + "/config.dat";
  // A config.dat that cannot be created (no folder, a folder that takes no files, a folder in its
  // place) is skipped without a word; only a write that fails once it could be created is shown.
  if (!adv::os::can_create_file(path.c_str())) return;
  KuvInitParams params{};
  KuvGetSystemParameters(&params);
  if (AdvConfigWrite(path, AdvConfigFromParams(params))) return;
  static const AdvSjisText kText(u8"コンフィグ情報の保存に失敗しました。\n");
  static const AdvSjisText kTitle(u8"エラー報告");
  const std::string text = kText.str() + path;
  adv::os::message_box(text.c_str(), kTitle.c_str(), adv::os::MB_TOPMOST | adv::os::MB_ICONWARNING);
}
