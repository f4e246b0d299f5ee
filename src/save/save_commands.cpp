// Group 0x0a, the save and load part: slots, history files, the save point and its lock, the
// previous save point and the settings the snapshot carries.
#include <cstring>
#include <string>

#include "core/access_data.h"
#include "core/context.h"
#include "core/system_data.h"
#include "core/task_data.h"
#include "graphics/action.h"
#include "os/file.h"
#include "platform/debug.h"
#include "platform/log.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/save_folder.h"
#include "save/slot_file.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/script_load.h"
#include "script/value_stack.h"
#include "script/vm_state.h"
#include "text/markup.h"
#include "ui/button.h"

namespace {

// The cast turns negative numbers into huge ones, so one comparison covers both ends: -1 becomes
// 4294967295 and is refused, and so is 1000.
bool SlotInRange(int32_t slot) { return static_cast<uint32_t>(slot) <= 999; }

int CmdSave(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int(), newest = args.Int();
  // Without a valid save point there is nothing to save. The script is not told: this path, like
  // the failures below, returns 1 and sets no result.
  if (!c->saveBuffer.bValid) return 1;
  if (!SlotInRange(slot)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : save file no [%d]", slot);
    return 1;
  }
  const std::string path = AdvSlotPath(slot);
  // The newest slot changes only once the file is written.
  if (AdvSaveFileWrite(c, path.c_str()) && newest) AdvNewestSlot() = slot;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save  %s", path.c_str());
  return 1;
}

// The steps after a snapshot was restored by a load: the restored state becomes the current
// snapshot, the previous data goes, input waits 100 ms.
void AfterRestore(AdvContext* c) {
  // Action sets 7 and 8 do not survive a load: they are ended when active and cleared.
  for (int n : {7, 8}) {
    AdvActionSet* set = &c->actions.sets[n];
    if (set->active) AdvActionUninit(c, set);
    AdvActionSetClear(c, set);
  }
  AdvClickLatch = {0, 0, 1};
  // A load from slot 1000 uses up the data it came from as well; save_point 1000 has to pack it
  // anew.
  c->saveBuffer.lPreviousLength = 0;
  // vm.scriptPoint is the restored one by now, so this has to follow AdvSnapshotRead. While the
  // save point is locked the call takes nothing.
  AdvSavePointTake(c, c->vm.scriptPoint);
  AdvButtonGuardSet(c, 100);
}

// The snapshot of SLOT into the buffer: 1, or 0 (logged).
int FetchSlot(AdvContext* c, int32_t slot) {
  // 1000 is no file but the packed previous save point in memory. It is tested first because
  // SlotInRange would refuse it.
  if (slot == 1000) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "load prev");
    return AdvRleUnpack(c);
  }
  if (!SlotInRange(slot)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error : load file no [%d]", slot);
    return 0;
  }
  const std::string path = AdvSlotPath(slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "load %s", path.c_str());
  return AdvSaveFileRead(c, path.c_str());
}

// Resets the engine, fetches the snapshot into the buffer, then restores it from there. The reset
// comes before the slot is checked, so even a slot number out of range leaves the engine reset;
// history_load checks its file first.
int CmdLoad(AdvContext* c) {
  AdvArgs args(c);
  const int32_t slot = args.Int();
  AdvScriptReset(c);
  // The order of the two calls matters: AdvSnapshotRead must see only a buffer that FetchSlot has
  // just filled.
  if (!FetchSlot(c, slot) || !AdvSnapshotRead(c)) {
    // Nothing of the slot is restored: the engine stays reset and the run yields.
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "load : slot %d not restored", slot);
    c->saveBuffer.lPreviousLength = 0;
    c->vm.yield = 1;
    return 1;
  }
  // Cell 509 is the one history_save and history_load set to the id of their file.
  c->systemMemory[509] = c->historyIds[0];
  AfterRestore(c);
  // Comes after AfterRestore, so that the save point is taken at the restored script point before
  // a load-after label is entered.
  AdvLoadAfterStart(c);
  return 1;
}

// Result -1 means restored, 0 means not. A missing file is refused before the reset, so the script
// simply runs on; a file that turns out unreadable later leaves the engine reset.
int CmdHistoryLoad(AdvContext* c) {
  AdvArgs args(c);
  const uint32_t id = static_cast<uint32_t>(args.Int());
  // Both skip values are kept aside and put back after the reset and the restore, whether or not
  // the load worked, so a skip in progress outlives the jump.
  const int32_t skip = c->historySkip;
  const uint32_t target = c->historySkipTarget;
  const std::string path = AdvHistoryPath(id);
  if (path.size() >= ADV_HISTORY_PATH_LIMIT || !adv::os::path_exists(path.c_str())) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "history_load [%s] - path not enough length or not found", path.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_load [%s]", path.c_str());
  AdvScriptReset(c);
  bool ok = AdvSaveFileRead(c, path.c_str());
  // The flag covers just the restore and is cleared on failure too; left set, it would keep the
  // BGM from starting in later loads.
  AdvHistoryLoading = 1;
  ok = ok && AdvSnapshotRead(c);
  AdvHistoryLoading = 0;
  c->historySkip = skip;
  c->historySkipTarget = target;
  // Set here for both outcomes, since this command does not go through AdvLoadAfterStart.
  c->vm.yield = 1;
  if (!ok) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "history_load [%s] - not restored", path.c_str());
    AdvSetResult(c, 0);
    return 1;
  }
  c->systemMemory[509] = static_cast<int32_t>(id);  // the id of the file just loaded
  AfterRestore(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "history_load ok [%s]", path.c_str());
  AdvSetResult(c, -1);
  return 1;
}

int CmdSetTitle(AdvContext* c) {
  AdvArgs args(c);
  c->saveBuffer.lTitle = args.Int();
  // Only the text number is kept as the title; the text itself is looked up here for the debug log
  // alone.
  if (KuvDebugIs()) {
    char text[260];
    AdvGetText(c, text, static_cast<uint32_t>(c->saveBuffer.lTitle), sizeof text);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_title %s", text + 4);
  }
  return 1;
}

// The outcome of the resize is not reported: 640 x 480 is over the limit and gives an empty
// thumbnail, yet the log shows the size asked for. A snapshot taken before the change keeps its
// own thumbnail when saved, because RefreshHeader compares the byte counts.
int CmdThumbnailSize(AdvContext* c) {
  AdvArgs args(c);
  const int32_t w = args.Int(), h = args.Int();
  AdvSaveBufferThumbnailSize(c, w, h);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_thumbnail_size  %d, %d", w, h);
  return 1;
}

int CmdSavePoint(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  // 1000 packs the snapshot already held, not the state of this moment, and the lock does not stop
  // it. Any other number takes a new save point and is otherwise just logged.
  if (n == 1000)
    AdvRlePack(c);
  else
    AdvSavePointTake(c, c->vm.scriptPoint);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_point %d", n);
  return 1;
}

// Takes effect at the next capture; pixels already in the buffer stay as they are.
int CmdMosaicSet(AdvContext* c) {
  AdvArgs args(c);
  c->saveBuffer.bMosaic = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_thumbnail_mosaic_set %d", c->saveBuffer.bMosaic);
  return 1;
}

int CmdTextRect(AdvContext* c) {
  AdvArgs args(c);
  // Separate statements fix the order of the operands, width before height.
  c->saveBuffer.lTextWidth = args.Int();
  c->saveBuffer.lTextHeight = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_text_rect  %d, %d", c->saveBuffer.lTextWidth, c->saveBuffer.lTextHeight);
  return 1;
}

// Only the low 16 bits are kept, as for the font type and effect below: 70000 becomes 4464.
int CmdFontSize(AdvContext* c) {
  c->saveBuffer.sFontSize = static_cast<int16_t>(AdvArgs(c).Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_font_size %d", c->saveBuffer.sFontSize);
  return 1;
}
int CmdFontType(AdvContext* c) {
  c->saveBuffer.sFontType = static_cast<int16_t>(AdvArgs(c).Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_font_type %d", c->saveBuffer.sFontType);
  return 1;
}
int CmdFontEffect(AdvContext* c) {
  c->saveBuffer.sFontEffect = static_cast<int16_t>(AdvArgs(c).Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_font_effect %d", c->saveBuffer.sFontEffect);
  return 1;
}
int CmdFontColor(AdvContext* c) {
  AdvArgs args(c);
  c->saveBuffer.dwFontColor1 = static_cast<uint32_t>(args.Int());
  c->saveBuffer.dwFontColor2 = static_cast<uint32_t>(args.Int());
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_font_color 0x%06X, 0x%06X", c->saveBuffer.dwFontColor1,
                 c->saveBuffer.dwFontColor2);
  return 1;
}

// The number moves only when save wrote its file and its second operand was nonzero.
int CmdNewestSlot(AdvContext* c) {
  const int32_t slot = AdvNewestSlot();
  AdvSetResult(c, slot);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] get_new_savefile", slot);
  return 1;
}

// The text reaches the file when save runs, through RefreshHeader, so setting it after the save
// point still counts for that save.
int CmdSetText(AdvContext* c) {
  AdvText text = AdvArgs(c).Text();
  AdvTextExpand(c, c->saveBuffer.szSaveText, text.text.c_str());
  // RefreshHeader copies all 4096 bytes, so the last one is forced to zero to keep the stored text
  // terminated.
  c->saveBuffer.szSaveText[ADV_SAVE_TEXT_SIZE - 1] = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_set_text %s", c->saveBuffer.szSaveText);
  return 1;
}

int CmdThumbnailRenew(AdvContext* c) {
  // With the flag at 0 the pixels stay as they are; AdvSaveBufferReset turns it back on.
  if (c->saveBuffer.bThumbFromScreen) AdvThumbnailCapture(c);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "thumbnail_renew");
  return 1;
}

// The label comes from the value stack and is turned into a script offset at once. -1 (none) and 0
// pass through unchanged, and a label the tables do not know becomes -1, so a bad label acts like
// none. The log shows the label, not the offset.
int CmdLoadAfter(AdvContext* c) {
  const int32_t label = AdvStackPop(c);
  int32_t offset = label;
  if (label != -1 && label != 0) {
    const bool valid = AdvPointValid(&c->tables, static_cast<uint32_t>(label));
    offset = valid ? static_cast<int32_t>(AdvPointOffset(&c->tables, static_cast<uint32_t>(label))) : -1;
  }
  c->saveBuffer.lLoadAfter = offset;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "set_load_after_process %d", label);
  return 1;
}

// Works on the task data rather than the context and does not depend on a save point; before the
// task data exists it does nothing.
int CmdSystemDataSave(AdvContext*) {
  AdvTaskData* data = AdvTaskDataGet();
  if (!data) return 1;
  AdvSystemDataSave(AdvSystemFilesOf(data));
  AdvAccessSave(data->tables.lpEntryFileList, AdvSaveFolderPath);
  return 1;
}

int CmdIsPrevData(AdvContext* c) {
  // The length is nonzero only after AdvRlePack succeeded; loads and save_point_clear set it back
  // to 0.
  const int32_t held = c->saveBuffer.lPreviousLength != 0 ? 1 : 0;
  AdvSetResult(c, held);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d] is_prev_data", held);
  return 1;
}

// Only the two marks go, not the bytes: bValid 0 stops save, and length 0 stops load from slot
// 1000.
int CmdSavePointClear(AdvContext* c) {
  c->saveBuffer.bValid = 0;
  c->saveBuffer.lPreviousLength = 0;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_point_clear");
  return 1;
}

// Any nonzero value stops new save points, the one after a load included. A valid snapshot already
// held can still be saved, since save tests bValid alone.
int CmdSavePointLock(AdvContext* c) {
  c->saveBuffer.bLock = AdvArgs(c).Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "save_point_lock %d", c->saveBuffer.bLock);
  return 1;
}

int CmdHistorySave(AdvContext* c) {
  AdvHistorySave(c);
  return 1;
}

// The upper half of a code is the group and the lower half the command: 0x0a0022 is command 0x22
// of group 0x0a. The numbers have gaps, so an entry's place in the table says nothing about its
// code.
const AdvCommandEntry kCommands[] = {
    {0x0a0000, "save", CmdSave},
    {0x0a0001, "load", CmdLoad},
    {0x0a0002, "save_set_title", CmdSetTitle},
    {0x0a0004, "save_set_thumbnail_size", CmdThumbnailSize},
    {0x0a0007, "save_set_font_size", CmdFontSize},
    {0x0a000b, "save_point", CmdSavePoint},
    {0x0a000c, "save_thumbnail_mosaic_set", CmdMosaicSet},
    {0x0a000f, "save_set_text_rect", CmdTextRect},
    {0x0a0011, "get_new_savefile", CmdNewestSlot},
    {0x0a0015, "save_set_text", CmdSetText},
    {0x0a0016, "thumbnail_renew", CmdThumbnailRenew},
    {0x0a0017, "save_set_font_type", CmdFontType},
    {0x0a0018, "set_load_after_process", CmdLoadAfter},
    {0x0a0019, "system_data_save", CmdSystemDataSave},
    {0x0a001a, "save_set_font_effect", CmdFontEffect},
    {0x0a001b, "save_set_font_color", CmdFontColor},
    {0x0a0022, "is_prev_data", CmdIsPrevData},
    {0x0a0023, "save_point_clear", CmdSavePointClear},
    {0x0a0024, "save_point_lock", CmdSavePointLock},
    {0x0a0025, "history_save", CmdHistorySave},
    {0x0a0026, "history_load", CmdHistoryLoad},
};
// Its constructor runs during static initialization and hands over the table; no other code here
// refers to the handlers.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
