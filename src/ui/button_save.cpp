// The button block of the snapshot: groups 0..3 with their sound references, special buttons
// and every button that has a file number.
#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer_save.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/button.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/operands.h"
#include "sound/sound_load.h"
#include "ui/button.h"
#include "util/bytes.h"
#include "util/sjis.h"

namespace {

// Save and load both loop over this count, so it fixes the block's layout. Groups from this number
// up are not written, and a load releases them.
constexpr int kSavedGroups = 4;
constexpr uint32_t kSoundTypeSe0 = 5;

// One piece of the block, left out with "save buffer over" when it would pass LIMIT.
void Put(adv::ByteWriter& out, size_t limit, const adv::ByteWriter& piece) {
  // The test covers the whole piece, so no record is cut in the middle: at limit 100 with 96 bytes
  // written, 4 more fit exactly, while an 8-byte piece is left out entirely.
  if (out.size() + piece.size() > limit) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
    return;
  }
  out.bytes(piece.data(), piece.size());
}

void PutU32(adv::ByteWriter& out, size_t limit, uint32_t v) {
  adv::ByteWriter piece;
  piece.u32(v);
  Put(out, limit, piece);
}

void SaveButton(const AdvButtonGroup& g, const AdvButton& b, adv::ByteWriter& out, size_t limit) {
  const AdvImage* image = b.lpImage;
  // The reader takes a file number of 0 for an empty slot: a button without one (a drawn
  // button) is written as an empty slot, so that everything after it stays aligned.
  if (!image || image->lFileNo == 0) {
    PutU32(out, limit, 0);
    return;
  }
  // The fields go into a local piece first, so Put takes or drops the entry as a unit. Their order
  // must match ReadButton, where the eight values after the file number land in words[0] to
  // words[7].
  adv::ByteWriter piece;
  piece.i32(image->lFileNo);
  piece.u32(0);  // image reference, rewritten on load
  piece.i32(b.lClickLabel);
  piece.i32(b.lOnLabel);
  piece.i32(b.lOffLabel);
  piece.u32(0);
  piece.i32(b.lLink);
  piece.i32(b.lTips);
  piece.u32(b.dwFlags);
  uint32_t info[KUV_INFO_WORDS] = {};
  // For the hovered button the copy kept in the group is written in place of the sprite's current
  // values.
  if (g.lpHovered == &b) {
    std::memcpy(info, g.hoveredInfo, sizeof info);
  } else {
    KuvSpriteGetInfo(image->hSprite, info);
  }
  for (uint32_t word : info) piece.u32(word);
  AdvImageTransformWrite(piece, image->t);
  // The name follows only when the file number carries the string bit. ReadButton tests the same
  // bit to know whether 32 more bytes are there.
  if (static_cast<uint32_t>(image->lFileNo) & ADV_OPERAND_STRING_BIT) piece.text(image->szFileName, 32);
  Put(out, limit, piece);
}

// A label from a save: an offset inside the code, else 0 (no handler).
int32_t CheckedLabel(const AdvContext* c, int32_t label) {
  // Below 12 the subtraction would wrap, hence the first test. With a code size of 100, labels 0
  // to 88 pass and 89 gives 0; -1 turns into a huge unsigned value and gives 0 too.
  const uint32_t size = c->vm.codeSize;
  return size >= 12 && static_cast<uint32_t>(label) <= size - 12 ? label : 0;
}

bool FileNumberKnown(const AdvContext* c, int32_t file) {
  if (static_cast<uint32_t>(file) & ADV_OPERAND_STRING_BIT) return true;
  const uint32_t size = c->tables.fileListSize;
  // A table no longer than its header counts as having no records, which also keeps the unsigned
  // subtraction from wrapping.
  const uint32_t count = size > ADV_TABLE_HEADER_SIZE ? (size - ADV_TABLE_HEADER_SIZE) / ADV_FILE_RECORD_SIZE : 0;
  return file > 0 && static_cast<uint32_t>(file) < count;
}

KuvHandle LoadSound(AdvContext* c, int32_t id) {
  if (id == 0 || !FileNumberKnown(c, id)) return 0;
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(id), false);
  return name[0] ? AdvSoundLoad(c, name, kSoundTypeSe0, 1.0f, nullptr) : 0;
}

struct SavedButton {
  int32_t file;
  int32_t words[8];
  uint32_t info[KUV_INFO_WORDS];
  AdvImageTransform t;
  char name[32];
};

// The caller must have set s->file already, because its string bit decides whether a name is read.
bool ReadButton(adv::ByteReader& in, SavedButton* s) {
  for (int32_t& w : s->words) w = in.i32();
  for (uint32_t& w : s->info) w = in.u32();
  AdvImageTransformRead(in, &s->t);
  std::memset(s->name, 0, sizeof s->name);
  if (static_cast<uint32_t>(s->file) & ADV_OPERAND_STRING_BIT) in.bytes(s->name, 32);
  // A saved name may fill all 32 bytes, and it is used as a C string later.
  s->name[31] = 0;
  return in.ok();
}

// Makes the button of a saved entry: its image, sprite and platform entry.
void RestoreButton(AdvContext* c, int gi, int n, const SavedButton& s) {
  AdvButtonGroup& g = c->buttons.groups[gi];
  const int32_t index = AdvButtonImageIndex(gi, n);
  // Leaving early here does not disturb the next button, since ReadButton has already consumed the
  // whole entry.
  if (index < 0 || !FileNumberKnown(c, s.file)) return;
  AdvButton& b = g.buttons[n];
  b.lClickLabel = CheckedLabel(c, s.words[1]);
  b.lOnLabel = CheckedLabel(c, s.words[2]);
  b.lOffLabel = CheckedLabel(c, s.words[3]);
  b.lLink = s.words[5];
  b.lTips = s.words[6];
  b.dwFlags = static_cast<uint32_t>(s.words[7]);
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_BANK, index - ADV_IMAGE_BANK_BASE);
  if (!image) return;
  image->t = s.t;
  char name[32] = {};
  if (static_cast<uint32_t>(s.file) & ADV_OPERAND_STRING_BIT) {
    std::memcpy(name, s.name, sizeof name);
    std::memcpy(image->szFileName, s.name, sizeof image->szFileName);
  } else {
    AdvGetFileName(c, name, static_cast<uint32_t>(s.file), false);
  }
  AdvLayoutRecord layout{};
  const bool has_layout = AdvLayoutFind(name, &layout) != 0;
  // The layout's file replaces the name only for loading the sprite. The image keeps the saved
  // name and number, so the next save writes the same reference again.
  if (has_layout && layout.szFile[0]) AdvSjisCopyCut(name, sizeof name, layout.szFile);
  image->hSprite = AdvSpriteLoadUnlocked(name, 0, 0, static_cast<int32_t>(s.info[KUV_INFO_PRIORITY]));
  KuvButtonEntry(static_cast<KuvHandle>(g.hGroup), image->hSprite);
  KuvSpriteSetInfo(image->hSprite, s.info);
  if (has_layout) AdvImageApplyLayout(image, layout, 0x6000);
  image->lFileNo = s.file;
  b.lpImage = image;
}

bool LoadGroup(AdvContext* c, int gi, adv::ByteReader& in) {
  AdvButtonGroupRelease(c, gi);
  const int32_t init = in.i32();
  if (!in.ok()) return false;
  if (!init) return true;
  const int32_t id0 = in.i32(), id1 = in.i32();
  int32_t specials[6];
  for (int32_t& s : specials) s = in.i32();
  // The whole header is read and tested before the group is set up or a sound is loaded.
  if (!in.ok()) return false;
  AdvButtonGroupInit(c, gi, id0, id1, LoadSound(c, id0), LoadSound(c, id1));
  AdvButtonGroup& g = c->buttons.groups[gi];
  std::memcpy(g.lSpecial, specials, sizeof specials);
  // An empty slot takes one word and a filled one a full entry, so n follows the stream: file
  // words 0, 0, 57 leave slots 0 and 1 empty and put file 57 in slot 2.
  for (int n = 0; n < ADV_BUTTONS_PER_GROUP; ++n) {
    SavedButton s;
    s.file = in.i32();
    if (!in.ok()) return false;
    if (s.file == 0) continue;
    if (!ReadButton(in, &s)) return false;
    RestoreButton(c, gi, n, s);
  }
  return true;
}

}  // namespace

void AdvButtonSave(AdvContext* context, adv::ByteWriter& out, size_t limit) {
  for (int gi = 0; gi < kSavedGroups; ++gi) {
    const AdvButtonGroup& g = context->buttons.groups[gi];
    if (!g.bInit) {
      PutU32(out, limit, 0);
      continue;
    }
    adv::ByteWriter head;
    head.i32(1);
    head.i32(g.lSoundIds[0]);
    head.i32(g.lSoundIds[1]);
    for (int32_t s : g.lSpecial) head.i32(s);
    Put(out, limit, head);
    for (const AdvButton& b : g.buttons) SaveButton(g, b, out, limit);
  }
}

int AdvButtonLoad(AdvContext* context, adv::ByteReader& in) {
  for (int gi = kSavedGroups; gi < ADV_BUTTON_GROUPS; ++gi) AdvButtonGroupRelease(context, gi);
  int ok = 1;
  for (int gi = 0; gi < kSavedGroups && ok; ++gi) {
    // The loop stops at the first damaged group because the start of the next one can no longer be
    // found.
    if (!LoadGroup(context, gi, in)) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "button block: damaged save data (group %d)", gi);
      ok = 0;
    }
  }
  context->buttons.dwGuardStart = 0;
  context->buttons.dwInvalidTime = 0;
  return ok;
}
