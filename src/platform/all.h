// Every platform family, and the list of all platform functions.
#pragma once
#include "platform/button.h"
#include "platform/debug.h"
#include "platform/effect.h"
#include "platform/file.h"
#include "platform/file_dialog.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/list.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/render.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "platform/task.h"
#include "platform/text_input.h"
#include "platform/thread.h"
#include "platform/time.h"
#include "platform/video.h"
#include "platform/window.h"

// Joins the families' function lists into one, so that a single macro X can be applied to every
// entry. X receives the return type, the name, the parameters and the argument names, the last two
// in parentheses. Nothing but spaces separates the lists, so X must supply its own semicolon, as
// KUV_DECLARE_ONE does. A new family needs its include and its list here.
#define KUV_ALL_FUNCTIONS(X)                                                                   \
  KUV_BUTTON_FUNCTIONS(X) KUV_DEBUG_FUNCTIONS(X) KUV_EFFECT_FUNCTIONS(X) KUV_FILE_FUNCTIONS(X) \
  KUV_FILE_DIALOG_FUNCTIONS(X)                                                                \
  KUV_FONT_FUNCTIONS(X) KUV_INPUT_FUNCTIONS(X) KUV_LIST_FUNCTIONS(X) KUV_LOG_FUNCTIONS(X)      \
  KUV_MEMORY_FUNCTIONS(X) KUV_RENDER_FUNCTIONS(X) KUV_SOUND_FUNCTIONS(X)                      \
  KUV_SPRITE_FUNCTIONS(X) KUV_TASK_FUNCTIONS(X) KUV_TEXT_INPUT_FUNCTIONS(X)                   \
  KUV_THREAD_FUNCTIONS(X) KUV_TIME_FUNCTIONS(X) KUV_VIDEO_FUNCTIONS(X) KUV_WINDOW_FUNCTIONS(X)
