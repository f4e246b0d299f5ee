/*
 * Runs the engine's main task from creation to shut-down. The first frame loads the system data,
 * the used-file list and the script, then switches the task to the per-frame update. The end
 * function runs the script's end label, releases the script and saves. The flag bNoSystemData
 * joins both ends: set when the first frame gets no system data, it keeps the end from writing
 * files.
 */
#include "core/main_task.h"

#include <string>

#include "core/access_data.h"
#include "core/task_data.h"
#include "platform/effect.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/task.h"
#include "platform/window.h"
#include "save/save_folder.h"
#include "script/call_records.h"
#include "script/interpreter.h"
#include "script/script_load.h"

int AdvStartupWord = 1;

namespace {

AdvTaskData* Data(void* task_data) { return static_cast<AdvTaskData*>(task_data); }

AdvSystemFiles SystemFiles(AdvTaskData* data) { return AdvSystemFilesOf(data); }

// Reads system.dat, or builds and writes the defaults; false when even those cannot be built.
bool LoadSystemData(AdvTaskData* data) {
  AdvSystemFiles files = SystemFiles(data);
  AdvGameCounts counts;
  AdvReadGameCounts(counts, /*log=*/false);  // a missing file is reported by the step it stops
  switch (AdvSystemDataLoad(files, counts.text_count, counts.file_count)) {
    case AdvSystemDataRead::kRead:
      // Stored settings take effect on the platform only in this case, after a successful read.
      KuvEffectEnable(data->system.bEffectEnable);
      KuvWindowChangeMode(data->system.lWindowMode);
      KuvCursorSetAutoHideTime(data->system.dwCursorHideTime);
      return true;
    case AdvSystemDataRead::kNoMemory:
      // Running out of memory says nothing about the file's contents, so this case does not go
      // through AdvSystemDataInit.
      return AdvSystemDataKeepFile(files) != 0;
    default:
      return AdvSystemDataInit(files) != 0;
  }
}

void LoadAccessData(AdvTaskData* data) {
  auto* list = new AdvEntryFileList;
  // The tables hold the list until SaveSystemFiles deletes it. It is stored before loading, so a
  // missing or refused file still leaves a list to add to.
  data->tables.lpEntryFileList = list;
  AdvAccessLoad(*list, AdvSaveFolderPath);
}

// The end label runs once as a handler subroutine, whatever state the script is in.
void RunEndLabel(AdvContext* context) {
  if (context->vm.endLabel == 0) return;
  context->sceneSkip = 0;
  context->historySkip = 0;
  // The current script point is pushed as the return record before it is overwritten. Labels are
  // offsets from labelBase, and 0 means there is no label.
  AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_HANDLER);
  context->vm.scriptPoint = context->vm.labelBase + context->vm.endLabel;
  AdvScriptRun(context);
}

void SaveSystemFiles(AdvTaskData* data) {
  // Saving comes before the frees below, which take away the data being written.
  if (!data->tables.bNoSystemData) {
    AdvSystemDataSave(SystemFiles(data));
    AdvAccessSave(data->tables.lpEntryFileList, AdvSaveFolderPath);
  }
  AdvSystemTablesFree(data->tables);
  delete data->tables.lpEntryFileList;
  data->tables.lpEntryFileList = nullptr;
}

}  // namespace

KuvHandle AdvMainTaskStart(void (*end)(void*)) {
  int ok = 0;
  KuvHandle task = KuvTaskCreate(AdvMainTaskFirstFrame, end, sizeof(AdvTaskData), &ok, 1, 0, "StartFunc");
  if (!ok) return 0;
  KuvTaskSetTaskData(task);
  return task;
}

int AdvMainTaskCreate() { return AdvMainTaskStart() != 0; }

void AdvMainTaskFirstFrame(void* task_data) {
  AdvTaskData* data = Data(task_data);
  if (!LoadSystemData(data)) {
    // Set before KuvEnd, so the end function finds it when it decides about saving.
    data->tables.bNoSystemData = 1;
    KuvEnd();
    return;
  }
  LoadAccessData(data);
  data->AdvStartWord = AdvStartupWord;
  AdvScriptLoad(&data->ctx);
  KuvTaskChangeNext(AdvMainTaskFrame);
}

void AdvMainTaskFrame(void* task_data) { AdvFrameUpdate(&Data(task_data)->ctx); }

void AdvMainTaskEnd(void* task_data) {
  AdvTaskData* data = Data(task_data);
  AdvWorkRunStop(&data->ctx);
  // The end label needs the script still loaded, so it runs before the release. Saving comes last
  // and so includes what the label changed in the system data.
  RunEndLabel(&data->ctx);
  AdvScriptRelease(&data->ctx);
  SaveSystemFiles(data);
}
