// The engine context: every record of the running engine, one plain zero-filled block inside the
// task data. Each record belongs to its subsystem's folder; containers live outside the block.
// Every command handler receives it; AdvContextGet() reaches it from anywhere.
#pragma once
#include <cstdint>

#include "graphics/action.h"
#include "graphics/display_request.h"
#include "graphics/effect_state.h"
#include "graphics/layer.h"
#include "platform/api.h"
#include "save/save_buffer.h"
#include "script/gesture.h"
#include "script/script_tables.h"
#include "script/script_thread.h"
#include "script/variables.h"
#include "script/vm_state.h"
#include "sound/movie.h"
#include "sound/sound_state.h"
#include "text/history.h"
#include "text/text_window.h"
#include "text/tips_link.h"
#include "ui/button.h"
#include "ui/player_name.h"
#include "ui/select.h"
#include "ui/system_button.h"
#include "ui/wait.h"

struct AdvContext {
  KuvHandle renderer;  // KuvRenderInit's handle
  AdvTextWindow textWindow;
  AdvSaveBuffer saveBuffer;
  AdvButtonSystem buttons;
  AdvSystemButton systemButtons[ADV_SYSTEM_BUTTONS];
  AdvHistory history;
  AdvWaitState wait;
  AdvSoundState sound;
  AdvSelectState select;
  AdvLayer layers[ADV_LAYER_COUNT];
  AdvFaceSlot faces[ADV_FACE_SLOT_COUNT];

  // The script machine.
  AdvScriptTables tables;
  int32_t immediate;  // the last immediate operand decoded
  int32_t valueStack[ADV_VALUE_STACK_SIZE];
  int32_t registers[ADV_REGISTER_COUNT];
  int32_t userMemory[ADV_USER_MEMORY_SIZE];
  int32_t tempMemory[ADV_TEMP_MEMORY_SIZE];
  int32_t systemMemory[ADV_SYSTEM_MEMORY_SIZE];
  int32_t ebp;
  int32_t esp;
  int32_t localFrame[ADV_LOCAL_FRAME_SIZE];
  void* debugViews[5];  // addresses of userMemory, tempMemory, systemMemory, ebp, esp
  void* soundDebugViews[3];  // addresses of the SE channels, BGM slots, background voices
  int32_t stackDepth;   // values on valueStack (0..64)
  uint32_t resultRegister;
  AdvMemoryStack memoryStack;
  int32_t stringCounter;
  char stringVariables[ADV_STRING_VARIABLE_COUNT][ADV_STRING_VARIABLE_SIZE];
  KuvHandle dataFiles;  // list of open data files
  AdvVmState vm;

  // Engine words.
  uint32_t instructionPoint;  // script point of the instruction being run
  KuvHandle retStack;         // call records, thread frames and display requests
  int32_t priorityBase;       // AdvPriorityBase
  uint32_t keyCancelMask;
  int32_t keyCancelArg;
  uint32_t collectedKeys;     // pushed keys since the last clear
  uint8_t skipMode;
  int32_t autoWord;
  int32_t sceneSkip;
  int32_t sceneSkipArg;
  int32_t historySkip;
  uint32_t historySkipTarget;
  int32_t framePopCount;      // set by lpop
  uint32_t savePosition[3];   // AdvSavePosition
  int32_t historyIds[2];      // restored from a snapshot
  AdvBacklogOptions backlogOptions;
  AdvRunState runState;
  int32_t beginSkip;
  uint32_t beginSkipBits;
  int32_t skipParam;          // set_skip_param
  int32_t platform3D;         // Kuv3DIs at load, for the image code

  AdvEffectState effect;
  AdvActionSystem actions;

  AdvScriptThread thread;
  AdvPlayerNameState playerName;
  AdvMovieWait movieWait;
  AdvRunTiming runTiming;
  AdvMessageBlock messages;
  AdvTipsState tips;
  AdvGestureBlock gesture;

  // Out-of-range accesses read and write here instead of outside their table.
  int32_t outOfRange;
};

// The context of the running engine task.
AdvContext* AdvContextGet();
