// The choice state: showing and hiding the choices, closing and releasing a block, and its
// snapshot piece.
#include "ui/select.h"

#include <cstring>

#include "core/context.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/interpreter.h"
#include "script/script_thread.h"
#include "ui/button.h"
#include "ui/system_button.h"
#include "util/bytes.h"

namespace {

// Set while a waiting choice holds system buttons 3, 17 and 18 disabled.
bool g_keys_taken = false;

// Hidden choices keep their handles and still count. The scan covers all slots and does not rely
// on lCount.
bool AnySprite(const AdvSelectState& s) {
  for (int i = 0; i < ADV_SELECT_ITEMS; ++i)
    if (s.hButtonSprites[i] || s.hTextSprites[i]) return true;
  return false;
}

int32_t CheckedLabel(const AdvContext* context, uint32_t label) {
  const uint32_t size = context->vm.codeSize;
  return size >= 12 && label <= size - 12 ? static_cast<int32_t>(label) : 0;
}

// A value with the string bit is no table index and passes unchanged. Another value must lie below
// the record count, else it becomes 0.
int32_t CheckedFile(const AdvContext* context, uint32_t value) {
  if (value & ADV_OPERAND_STRING_BIT) return static_cast<int32_t>(value);
  const uint32_t size = context->tables.fileListSize;
  const uint32_t count = size > ADV_TABLE_HEADER_SIZE ? (size - ADV_TABLE_HEADER_SIZE) / ADV_FILE_RECORD_SIZE : 0;
  return value < count ? static_cast<int32_t>(value) : 0;
}

}  // namespace

void AdvSelectTakeKeys(AdvContext* context, int take) {
  AdvSystemButtonEnableChoiceKeys(context, take ? 0 : 1);
  // Remembered outside the select state, so that clearing that state does not lose the fact that
  // the buttons are held.
  g_keys_taken = take != 0;
}

namespace {

// Releases the first COUNT choices' sprites and forgets every handle, so that later shows and
// closes of the window leave them alone.
void ReleaseChoiceSprites(AdvSelectState& s, int count) {
  KuvSpriteReleaseArray(KuvRenderGetActive(), s.hButtonSprites, count);
  KuvSpriteReleaseArray(KuvRenderGetActive(), s.hTextSprites, count);
  std::memset(s.hButtonSprites, 0, sizeof s.hButtonSprites);
  std::memset(s.hTextSprites, 0, sizeof s.hTextSprites);
}

}  // namespace

void AdvSelectReleaseSprites(AdvContext* context) {
  AdvSelectState& s = context->select;
  // The count is held to the array size: -1 releases none, and one above ADV_SELECT_ITEMS releases
  // ADV_SELECT_ITEMS.
  ReleaseChoiceSprites(s, s.lCount < 0 ? 0 : (s.lCount > ADV_SELECT_ITEMS ? ADV_SELECT_ITEMS : s.lCount));
}

void AdvSelectColour(AdvContext* context, int i) {
  AdvSelectState& s = context->select;
  // Flag 2 marks a choice that can be picked. Others keep their colour at about half opacity:
  // 0xFF336699 becomes 0x7F336699. The index must lie inside the arrays.
  const bool selectable = (s.dwFlags[i] & 2) != 0;
  KuvSpriteSetColor(s.hButtonSprites[i],
                    selectable ? s.dwNormalColor : ((s.dwNormalColor & 0xFFFFFF) | 0x7F000000u));
  KuvSpriteSetColor(s.hTextSprites[i], selectable ? 0xFFFFFFFFu : 0x7FFFFFFFu);
}

void AdvSelectShow(AdvContext* context, int show) {
  AdvSelectState& s = context->select;
  s.bShown = show;
  for (int i = 0; i < s.lCount && i < ADV_SELECT_ITEMS; ++i) {
    if (show) {
      AdvSelectColour(context, i);
    } else {
      // Hiding only sets the colour to 0. The sprites and handles stay, and a later show works the
      // colours out again from the flags.
      KuvSpriteSetColor(s.hButtonSprites[i], 0);
      KuvSpriteSetColor(s.hTextSprites[i], 0);
    }
  }
}

void AdvSelectClose(AdvContext* context) {
  // With the handles gone, a second close ends here, so the guard, the input clearing and the
  // message happen once per block.
  if (!AnySprite(context->select)) return;
  AdvSelectReleaseSprites(context);
  if (isAdvSkipIs() == 0) AdvButtonGuardSet(context, 100);
  AdvSelectTakeKeys(context, 0);
  KuvInputClear();
  AdvMessagePost(context, 2, 1);
}

void AdvSelectReleaseAllSprites(AdvContext* context) { ReleaseChoiceSprites(context->select, ADV_SELECT_ITEMS); }

void AdvSelectRelease(AdvContext* context) {
  AdvSelectState& s = context->select;
  // The sprites must go before the memset, which would lose their handles. All slots are released,
  // whatever lCount says.
  AdvSelectReleaseAllSprites(context);
  std::memset(&s, 0, sizeof s);
  // A choice left by a reset or a load gives back the system buttons it had disabled.
  if (g_keys_taken) AdvSelectTakeKeys(context, 0);
}

void AdvSelectSave(AdvContext* context, adv::ByteWriter& out, size_t limit) {
  const AdvSelectState& s = context->select;
  // Seven values of four bytes make the 28 bytes that AdvSelectLoad asks for, in the same order.
  adv::ByteWriter piece;
  piece.i32(s.lImage);
  piece.u32(s.dwNormalColor);
  piece.u32(s.dwHoverColor);
  piece.u32(s.dwThirdColor);
  piece.i32(s.lHoverLabel);
  piece.i32(s.lLeaveLabel);
  piece.i32(s.lClickLabel);
  if (out.size() + piece.size() > limit) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
    return;
  }
  out.bytes(piece.data(), piece.size());
}

int AdvSelectLoad(AdvContext* context, adv::ByteReader& in) {
  // The size is tested before the first assignment, so a short block leaves the state unchanged.
  // Colours are taken as they are; the file and the labels are checked and fall back to 0.
  if (!in.has(28)) return 0;
  AdvSelectState& s = context->select;
  s.lImage = CheckedFile(context, in.u32());
  s.dwNormalColor = in.u32();
  s.dwHoverColor = in.u32();
  s.dwThirdColor = in.u32();
  s.lHoverLabel = CheckedLabel(context, in.u32());
  s.lLeaveLabel = CheckedLabel(context, in.u32());
  s.lClickLabel = CheckedLabel(context, in.u32());
  return 1;
}
