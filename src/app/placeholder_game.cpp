// The stand-in game: proves the frame loop, the input words and the composition are alive.
#include "app/placeholder_game.h"

#include <cstdint>

#include "platform/input.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "platform/task.h"

namespace adv {
namespace {

constexpr int kFramesToRun = 600;

struct PlaceholderData {
  int frames;
  int clicks;
  KuvHandle renderer;
  KuvHandle box;
};

void placeholder_frame(void* data) {
  // The cast relies on the data size given to KuvTaskCreate in placeholder_game_start, so the
  // block must stay as large as PlaceholderData.
  auto* d = static_cast<PlaceholderData*>(data);
  ++d->frames;
  if (KuvInputGetKeyPush() & KUV_KEY_LBUTTON) {
    ++d->clicks;
    KuvDebugPrintf(KUV_LOG_NOTICE, 0, "frame %d: click at %d, %d", d->frames, KuvInputGetMouseX(),
                   KuvInputGetMouseY());
  }
  if (d->box) {
    // The box moves 8 units a frame and starts over every 160 frames: frame 159 gives 1272, frame
    // 160 gives 0.
    KuvSpriteSetPos(d->box, static_cast<float>((d->frames * 8) % 1280), 328.0f, 0.0f);
    // An odd click count picks the first colour and an even one the second, so each click flips
    // it.
    KuvSpritePaint(d->box, nullptr, d->clicks % 2 ? 0xFFFF8030u : 0xFF3080FFu);
  }
  if (d->frames >= kFramesToRun || (KuvInputGetKeyPush() & KUV_KEY_ESCAPE)) KuvEnd();
}

// Sets up the drawing once, then names placeholder_frame as the next step. Without a renderer the
// box stays 0, and the frames still count and take input.
void placeholder_first_frame(void* data) {
  auto* d = static_cast<PlaceholderData*>(data);
  d->renderer = KuvRenderInit();
  d->box = d->renderer ? KuvSpriteCreate(d->renderer, 64, 64, 100) : 0;
  if (d->box) KuvSpriteViewCtrl(d->box, 1);
  KuvTaskChangeNextImm(placeholder_frame);
}

void placeholder_end(void* data) {
  auto* d = static_cast<PlaceholderData*>(data);
  KuvDebugPrintf(KUV_LOG_NOTICE, 0, "placeholder game: %d frames, %d clicks", d->frames, d->clicks);
  // The sprite goes first because its release still needs the renderer's handle.
  if (d->box) KuvSpriteRelease(d->renderer, d->box);
  if (d->renderer) KuvRenderUninit(d->renderer);
}

}  // namespace

int placeholder_game_start() {
  int ok = 0;
  const KuvHandle task = KuvTaskCreate(placeholder_first_frame, placeholder_end,
                                       sizeof(PlaceholderData), &ok, 1, 0, "StartFunc");
  if (!ok) return 0;
  KuvTaskSetTaskData(task);
  return 1;
}

}  // namespace adv
