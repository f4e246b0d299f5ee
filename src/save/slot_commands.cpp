// Group 0x0a, the slot part: peeking at slot and history files, drawing their titles, texts,
// dates, times and thumbnails onto layers, and copying, swapping, deleting and locking them.
#include <cstring>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/sjis_text.h"
#include "core/task_data.h"
#include "os/file.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/sprite_load.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/slot_file.h"
#include "save/slot_swap.h"
#include "save/snapshot_pieces.h"
#include "script/command.h"
#include "script/operands.h"
#include "text/markup.h"
#include "util/int32.h"

namespace {

// Added to c->priorityBase when a command here has to create a sprite; a sprite the layer already
// has keeps its own priority.
enum : int32_t { kSavePriority = 4866 };

// The file of SLOT, or nothing (logged).
bool PeekSlot(int32_t slot, std::vector<uint8_t>* file, bool both_logs) {
  // The load empties the vector before anything else, so after a false return the caller holds no
  // stale bytes.
  const AdvPeek peek = AdvSlotFileLoad(AdvSlotPath(slot), file);
  if (peek != ADV_PEEK_OK) AdvPeekLog(peek, slot, both_logs);
  return peek == ADV_PEEK_OK;
}

// The last-write time of SLOT's file, or nothing (logged as a failed peek).
bool SlotTime(int32_t slot, adv::os::LocalTime* time, bool both_logs) {
  const std::string path = AdvSlotPath(slot);
  // An existing file whose time cannot be read also falls through, and the second existence test
  // below then logs it as unopenable rather than missing. The time is left unset on failure.
  if (adv::os::path_exists(path.c_str()) && AdvSlotFileTime(path, time)) return true;
  AdvPeekLog(adv::os::path_exists(path.c_str()) ? ADV_PEEK_UNOPENABLE : ADV_PEEK_MISSING, slot, both_logs);
  return false;
}

// The index comes straight from a script operand. One outside the array drops the value silently,
// so a script passing -1 for the minute still receives the hour and second.
void SetTemp(AdvContext* c, int32_t index, int32_t value) {
  if (index >= 0 && index < ADV_TEMP_MEMORY_SIZE) c->tempMemory[index] = value;
}

// The save font for a slot text; put back when the object ends.
class SaveFont {
 public:
  // All five settings are read before any is changed, because the destructor puts back all five
  // even when size_only changed just the size. With size_only the text keeps the colour, type and
  // effect in force at the time.
  SaveFont(const AdvSaveBuffer& s, bool size_only) {
    KuvFontGetColor(&colour_, &edge_);
    size_ = KuvFontGetFontSize();
    type_ = KuvFontGetType();
    effect_ = KuvFontGetEffect();
    KuvFontSetFontSize(s.sFontSize);
    if (size_only) return;
    KuvFontSetColor(s.dwFontColor1, s.dwFontColor2);
    KuvFontSetType(s.sFontType);
    KuvFontSetEffect(s.sFontEffect);
  }
  // Also runs on the early return in DrawSlotText when no image can be allocated, so the save font
  // never leaks into later text.
  ~SaveFont() {
    KuvFontSetColor(colour_, edge_);
    KuvFontSetFontSize(size_);
    KuvFontSetType(type_);
    KuvFontSetEffect(effect_);
  }

 private:
  uint32_t colour_ = 0, edge_ = 0;
  int32_t size_ = 0, type_ = 0, effect_ = 0;
};

// Draws TEXT onto the layer's picture at (x, y), or makes the layer's picture from it there.
void DrawSlotText(AdvContext* c, uint32_t code, int32_t n, const char* text, int32_t x, int32_t y, bool title) {
  AdvLayer* layer = AdvLayerGet(c, n);
  if (!layer) return;
  {
    // The inner block ends the font's life before the display request is queued.
    SaveFont font(c->saveBuffer, title);
    // With a sprite present, x and y are a place inside that picture. Without one, the text
    // becomes the whole picture and x and y become the image's position instead.
    if (layer->lpImage && layer->lpImage->hSprite) {
      KuvSpriteCreateTextEx(layer->lpImage->hSprite, text, x, y, -1);
    } else {
      AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
      if (!image) return;
      image->hSprite = KuvSpriteCreateText(KuvRenderGetActive(), text, adv::WrapAdd(c->priorityBase, kSavePriority), -1);
      image->t.pos[0] = x;
      image->t.pos[1] = y;
      // Titles set the float position as well as the integer one; save texts and stamps leave it
      // as the allocation gave it.
      if (title) {
        image->t.fpos[0] = static_cast<float>(x);
        image->t.fpos[1] = static_cast<float>(y);
      }
      layer->lpImage = image;
    }
  }
  // The code is the calling command's own number, such as 0xa0006 for a title, so it has to match
  // that command's entry in kCommands.
  AdvDisplayRequestQueue(c, code, n);
}

struct SlotDraw {
  int32_t layer, slot, x, y;
};
// Shared by the drawing commands, which all start with these four operands. The order of the
// statements is the operand order, and a command with more operands, such as CmdDrawStamp, reads
// them afterwards.
SlotDraw PopDraw(AdvArgs& args) {
  SlotDraw d;
  d.layer = args.Int();
  d.slot = args.Int();
  d.x = args.Int();
  d.y = args.Int();
  return d;
}

int CmdGetTime(AdvContext* c) {
  AdvArgs args(c);
  // Declarators are evaluated left to right, which fixes the operand order. Int() calls written as
  // arguments of one function call would have no fixed order.
  const int32_t slot = args.Int(), ih = args.Int(), im = args.Int(), is = args.Int();
  adv::os::LocalTime t;
  // When the time cannot be had, the script's temp words keep their old values. The handler still
  // returns 1, as all handlers here do on failure.
  if (!SlotTime(slot, &t, false)) return 1;
  SetTemp(c, ih, t.hour);
  SetTemp(c, im, t.minute);
  SetTemp(c, is, t.second);
  return 1;
}

int CmdGetDate(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int(), iy = args.Int(), im = args.Int(), id = args.Int(), iw = args.Int();
  adv::os::LocalTime t;
  if (!SlotTime(slot, &t, false)) return 1;
  SetTemp(c, iy, t.year);
  SetTemp(c, im, t.month);
  SetTemp(c, id, t.day);
  // The weekday goes out as the number LocalTime holds, the same one AdvSaveDateText uses with 0
  // for Sunday.
  SetTemp(c, iw, t.day_of_week);
  return 1;
}

// Copies the stored thumbnail into the layer's sprite at (x, y), clipped to the sprite.
void CopyThumbnail(KuvHandle sprite, const AdvStoredThumbnail& t, int32_t x, int32_t y) {
  int32_t pitch = 0, lines = 0;
  // The pitch counts pixels, not bytes, since it is added to a uint32_t pointer below. A failed
  // lock returns without an unlock.
  uint32_t* pixels = KuvSpriteLock(sprite, &pitch, &lines);
  if (!pixels) return;
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(sprite, info);
  // A locked row can be longer than the visible picture, so the smaller of the two bounds the
  // copy.
  const int32_t width = std::min<int32_t>(static_cast<int32_t>(info[KUV_INFO_WIDTH]), pitch);
  for (int32_t row = 0; row < t.height; ++row) {
    const int32_t ty = y + row;
    if (ty < 0 || ty >= lines) continue;
    // The range of source columns that land on the sprite. With x = -10, a thumbnail 100 wide and
    // a sprite 80 wide, from is 10 and to is 90, so 80 pixels go to sprite columns 0 to 79.
    const int32_t from = std::max(0, -x), to = std::min(t.width, width - x);
    // A thumbnail wholly to the left or right gives an empty or negative range, and a negative one
    // would become a huge size_t in the memcpy.
    if (to > from)
      std::memcpy(pixels + int64_t(ty) * pitch + x + from, t.pixels + int64_t(row) * t.width + from,
                  size_t(to - from) * 4);
  }
  KuvSpriteUnlock(sprite);
}

// The file and its thumbnail are checked before the layer is touched, so a missing or bad save
// leaves the current picture as it was.
int CmdThumbnailSet(AdvContext* c) {
  AdvArgs args(c);
  SlotDraw d = PopDraw(args);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "thumbnail_set  %d, %d, %d, %d", d.layer, d.slot, d.x, d.y);
  std::vector<uint8_t> file;
  AdvStoredThumbnail thumb;
  if (!PeekSlot(d.slot, &file, true)) return 1;
  if (!AdvSlotThumbnail(file, &thumb)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "thumbnail_set : bad thumbnail in SaveFileNo(%d)", d.slot);
    return 1;
  }
  AdvLayer* layer = AdvLayerGet(c, d.layer);
  if (!layer) return 1;
  if (!layer->lpImage || !layer->lpImage->hSprite) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, d.layer);
    if (!image) return 1;
    // The new sprite is exactly as large as the thumbnail, and the image position carries x and y.
    image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), thumb.width, thumb.height, adv::WrapAdd(c->priorityBase, kSavePriority));
    image->t.pos[0] = d.x;
    image->t.pos[1] = d.y;
    layer->lpImage = image;
    // The offset is already in the image position; leaving it in d would shift the pixels a second
    // time and clip them.
    d.x = d.y = 0;
  }
  // Sprite creation may have failed, in which case nothing is copied but the display request is
  // still queued.
  if (layer->lpImage->hSprite) CopyThumbnail(layer->lpImage->hSprite, thumb, d.x, d.y);
  AdvDisplayRequestQueue(c, 0xa0005, d.layer);
  return 1;
}

int CmdGetTitle(AdvContext* c) {
  AdvArgs args(c);
  const SlotDraw d = PopDraw(args);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_get_title  %d, %d, %d, %d", d.layer, d.slot, d.x, d.y);
  std::vector<uint8_t> file;
  // The title reference is the second word of the file, bytes 4 to 7, so a shorter file has none.
  if (!PeekSlot(d.slot, &file, true) || file.size() < 8) return 1;
  uint32_t title = 0;
  std::memcpy(&title, file.data() + 4, 4);
  // The reference is resolved against the current Text.dat, which bounds it.
  char text[260];
  AdvGetText(c, text, title, sizeof text);
  // Drawing starts four bytes into the resolved text. The final true selects the title treatment:
  // only the font size is changed, and the float position is set.
  DrawSlotText(c, 0xa0006, d.layer, text + 4, d.x, d.y, true);
  return 1;
}

int CmdGetSaveText(AdvContext* c) {
  AdvArgs args(c);
  const SlotDraw d = PopDraw(args);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "get_save_text  %d, %d, %d, %d", d.layer, d.slot, d.x, d.y);
  std::vector<uint8_t> file;
  if (!PeekSlot(d.slot, &file, true)) return 1;
  const std::string stored = AdvSlotSaveText(file);
  static thread_local char wrapped[ADV_SAVE_TEXT_SIZE];
  // The buffer outlives the call, so the text of the previous slot has to be cleared first.
  std::memset(wrapped, 0, sizeof wrapped);
  const AdvSaveBuffer& s = c->saveBuffer;
  // Wraps with the same font size that DrawSlotText sets through SaveFont, so the line breaks fit
  // the glyphs that are drawn.
  AdvTextWrapEllipsis(wrapped, stored.c_str(), s.lTextWidth, s.lTextHeight, s.sFontSize);
  DrawSlotText(c, 0xa0010, d.layer, wrapped, d.x, d.y, false);
  return 1;
}

// The formatter and request code are template arguments, so each instance has the plain handler
// signature that kCommands needs. The code given there must repeat the entry's own number.
template <std::string (*Format)(const adv::os::LocalTime&, int32_t), uint32_t kCode>
int CmdDrawStamp(AdvContext* c) {
  AdvArgs args(c);
  const SlotDraw d = PopDraw(args);
  const int32_t style = args.Int();
  adv::os::LocalTime t;
  if (!SlotTime(d.slot, &t, true)) return 1;
  // An unknown style formats to an empty string, which is still passed on to be drawn. The
  // temporary string lives until the call returns.
  DrawSlotText(c, kCode, d.layer, Format(t, style).c_str(), d.x, d.y, false);
  return 1;
}

// Looks at the size alone without reading the contents. An empty file counts as no save.
bool SlotHasData(int32_t slot) {
  std::vector<uint8_t> file;
  const int fd = adv::os::open_read(AdvSlotPath(slot).c_str());
  if (fd < 0) return false;
  const int64_t size = adv::os::file_size(fd);
  adv::os::close_file(fd);
  return size > 0;
}

int CmdIsSave(AdvContext* c) {
  const int32_t slot = AdvArgs(c).Int();
  int32_t found = 0;
  // Here -1 asks whether any of slots 0 to 999 holds data and stops at the first that does. It
  // does not mean continue.dat, as it does for the slot-file operations.
  if (slot == -1) {
    for (int32_t n = 0; n <= 999 && !found; ++n) found = SlotHasData(n) ? 1 : 0;
  } else {
    found = SlotHasData(slot) ? 1 : 0;
  }
  AdvSetResult(c, found);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] is_save %d", found, slot);
  return 1;
}

// The script result is set only on success; a missing file or bad index leaves the earlier result
// standing. The log text is used as a format and must take exactly one %d.
int UserWordFrom(AdvContext* c, const std::string& path, int32_t index, const char* log) {
  std::vector<uint8_t> file;
  int32_t word = 0;
  if (AdvSlotFileLoad(path, &file) == ADV_PEEK_OK && AdvSlotUserWord(file, index, &word)) {
    AdvSetResult(c, word);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, log, word);
  }
  return 1;
}

int CmdSaveUserMemory(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int(), index = args.Int();
  return UserWordFrom(c, AdvSlotPath(slot), index, "[%d] save_get_usermemory");
}

int CmdHistUserMemory(AdvContext* c) {
  AdvArgs args(c);
  // History ids are unsigned, so an operand of -1 names history file 4294967295.
  const uint32_t id = static_cast<uint32_t>(args.Int());
  const int32_t index = args.Int();
  return UserWordFrom(c, AdvHistoryPath(id), index, "[%d] histsave_get_usermemory");
}

int CmdIsHistoryFile(AdvContext* c) {
  const std::string path = AdvHistoryPath(static_cast<uint32_t>(AdvArgs(c).Int()));
  // A path at or over the limit counts as not found, and so does a folder of that name. Unlike
  // is_save, an empty file counts as found.
  const bool found = path.size() < ADV_HISTORY_PATH_LIMIT && adv::os::path_exists(path.c_str()) &&
                     !adv::os::is_directory(path.c_str());
  AdvSetResult(c, found ? 1 : 0);
  return 1;
}

int CmdDeleteFile(AdvContext* c) {
  AdvSetResult(c, AdvSlotDelete(AdvArgs(c).Int()));
  return 1;
}

int CmdMoveFile(AdvContext* c) {
  AdvArgs args(c);
  const int32_t a = args.Int(), b = args.Int();
  // The two slots are exchanged, so this is a swap in spite of the command's name.
  AdvSetResult(c, AdvSlotMove(a, b));
  return 1;
}

int CmdCopyFile(AdvContext* c) {
  AdvArgs args(c);
  // The destination comes first. Both are plain integers, so reversing them would still compile
  // and would overwrite the wrong save.
  const int32_t to = args.Int(), from = args.Int();
  AdvSetResult(c, AdvSlotCopy(to, from));
  return 1;
}

int CmdSaveLock(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int(), value = args.Int();
  // The outcome is not passed to the script; a failure shows only in the log.
  AdvSlotLock(slot, value);
  return 1;
}

int CmdIsSaveLock(AdvContext* c) {
  const int32_t slot = AdvArgs(c).Int();
  std::vector<uint8_t> file;
  int32_t word = 0;
  // The lock is the first word of the file and is returned whole, not reduced to 0 or 1. A missing
  // or too short file gives 0, the same as a stored 0.
  if (AdvSlotFileLoad(AdvSlotPath(slot), &file) == ADV_PEEK_OK && file.size() >= 4) std::memcpy(&word, file.data(), 4);
  AdvSetResult(c, word);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] is_save_lock", word);
  return 1;
}

// The thumbnail made from an image file; zero pixels when the picture cannot be read.
int CmdLoadThumbnail(AdvContext* c) {
  const uint32_t operand = static_cast<uint32_t>(AdvArgs(c).Int());
  AdvSaveBuffer& s = c->saveBuffer;
  // With no file named, only the source flag changes and the stored thumbnail pixels stay as they
  // are.
  if (operand == ADV_OPERAND_NONE) {
    s.bThumbFromScreen = 1;
    return 1;
  }
  s.bThumbFromScreen = 0;
  char name[32];
  AdvGetFileName(c, name, operand, true);
  int32_t sw = 0, sh = 0;
  AdvScreenSize(&sw, &sh);
  const KuvHandle sprite = AdvSpriteLoad(name, sw, sh, 0);
  // Stays zero when the sprite fails to load, which makes w and h zero and the picture unusable
  // below.
  uint32_t info[KUV_INFO_WORDS] = {};
  if (sprite) KuvSpriteGetInfo(sprite, info);
  const int32_t w = static_cast<int32_t>(info[KUV_INFO_WIDTH]), h = static_cast<int32_t>(info[KUV_INFO_WIDTH + 1]);
  int32_t pitch = 0, lines = 0;
  uint32_t* pixels = sprite ? KuvSpriteLock(sprite, &pitch, &lines) : nullptr;
  // The last two tests keep every row copy inside the locked memory.
  const bool usable = pixels && w > 0 && h > 0 && w <= pitch && h <= lines;
  // The pixels are packed without row gaps into a copy, so the sprite can be unlocked and released
  // before the scaling starts.
  std::vector<uint32_t> copy(usable ? size_t(w) * h : 0);
  for (int32_t y = 0; usable && y < h; ++y) std::memcpy(copy.data() + size_t(y) * w, pixels + size_t(y) * pitch, size_t(w) * 4);
  if (pixels) KuvSpriteUnlock(sprite);
  if (sprite) KuvSpriteRelease(KuvRenderGetActive(), sprite);
  // Tested only after the sprite is released, so this return does not leak it.
  if (!s.lpThumbPixels) return 1;
  if (!usable) {
    std::memset(s.lpThumbPixels, 0, size_t(std::max(0, s.lThumbBytes)));
    return 1;
  }
  AdvTaskData* data = AdvTaskDataGet();
  // Either the save buffer's own flag or the system-wide one asks for the mosaic; without task
  // data only the first counts.
  if (s.bMosaic || (data && data->system.bAllMosaicThumbnail))
    KuvThumbnailCreateMosaicEx(s.lpThumbPixels, s.lThumbWidth, s.lThumbHeight, copy.data(), w, h, 6);
  else
    KuvThumbnailCreateEx(s.lpThumbPixels, s.lThumbWidth, s.lThumbHeight, copy.data(), w, h);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "load_thumbnail %s", name);
  return 1;
}

// The drawing handlers repeat their number as the display request code, so a number changed here
// must be changed there too.
const AdvCommandEntry kCommands[] = {
    {0x0a0003, "save_get_time", CmdGetTime},
    {0x0a0005, "thumbnail_set", CmdThumbnailSet},
    {0x0a0006, "save_get_title", CmdGetTitle},
    {0x0a0008, "save_get_date", CmdGetDate},
    {0x0a0009, "is_save", CmdIsSave},
    {0x0a000a, "save_get_usermemory", CmdSaveUserMemory},
    {0x0a000d, "save_draw_time", CmdDrawStamp<AdvSaveTimeText, 0xa000d>},
    {0x0a000e, "save_draw_date", CmdDrawStamp<AdvSaveDateText, 0xa000e>},
    {0x0a0010, "get_save_text", CmdGetSaveText},
    {0x0a001c, "delete_file", CmdDeleteFile},
    {0x0a001d, "move_file", CmdMoveFile},
    {0x0a001e, "copy_file", CmdCopyFile},
    {0x0a001f, "load_thumbnail", CmdLoadThumbnail},
    {0x0a0020, "save_lock", CmdSaveLock},
    {0x0a0021, "is_save_lock", CmdIsSaveLock},
    {0x0a0027, "is_history_file", CmdIsHistoryFile},
    {0x0a0028, "histsave_get_usermemory", CmdHistUserMemory},
};
// Hands the table over during static initialisation; no handler above is called directly from
// here.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
