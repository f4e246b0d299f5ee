// The cost of a save point on a 1280 x 720 screen: a snapshot of an engine with the message window
// set up, 20 layers with pictures and a full backlog (AdvSavePointTake), and of rebuilding the
// engine from it (AdvSnapshotResume), beside memcpy of the same number of bytes in the same run.
// Target: a save point within 4x of the memcpy bound.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/task_data.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "kuv/core/hooks.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "platform/list.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "save/save_buffer.h"
#include "script/script_load.h"

namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr int kRounds = 400;

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <typename Step>
double PerRound(Step step) {
  const double start = Now();
  for (int i = 0; i < kRounds; ++i) step();
  return (Now() - start) / kRounds;
}

// Layers 0..19 hold a 64 x 64 colour picture named by the layer's own name.
void FillLayers(AdvContext* c) {
  for (int n = 0; n < 20; ++n) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
    image->hSprite = KuvSpriteCreate(c->renderer, 64, 64, 1000 + n);
    image->lFileNo = static_cast<int32_t>(0x10000000u);
    std::strcpy(image->szFileName, "#FF336699");
    c->layers[n].lpImage = image;
  }
}

void FillBacklog(AdvContext* c) {
  c->history.lCount = ADV_HISTORY_ENTRIES;
  for (AdvHistoryEntry& e : c->history.entries) {
    std::memset(e.szName, 'n', 20);
    std::memset(e.szText, 't', 300);
    std::memset(e.szVoice, 'v', 12);
  }
}

void FillWindow(AdvContext* c) {
  AdvTextWindow& w = c->textWindow;
  w.bInit = 1;
  w.lFontSize = 24;
  w.lWidth = 1000;
  w.lHeight = 160;
  std::memset(w.szText, 'x', 200);
  std::memset(w.szName, 'y', 10);
}

}  // namespace

int main() {
  kuv::options().log_level = 0;  // the resume's trace lines would measure the terminal
  kuv::log_start();
  kuv::render_start(kWidth, kHeight);
  AdvTaskData* data = static_cast<AdvTaskData*>(std::calloc(1, sizeof(AdvTaskData)));
  AdvTaskDataOverride(data);
  AdvContext* c = &data->ctx;
  c->renderer = KuvRenderInit();
  KuvRenderSetActive(c->renderer);
  c->retStack = KuvListCreate();
  c->vm.codeSize = 1 << 20;
  c->vm.labelBase = 12;
  AdvSaveBufferInit(c, kWidth, kHeight);
  AdvScriptReset(c);
  FillLayers(c);
  FillBacklog(c);
  FillWindow(c);
  kuv::render_compose();

  AdvSavePointTake(c, 12);
  const size_t bytes = static_cast<size_t>(c->saveBuffer.lSnapshotRead);
  std::vector<uint8_t> from(bytes, 1), to(bytes);
  const double copy = PerRound([&] {
    std::memcpy(to.data(), from.data(), bytes);
    from[0] = to[bytes - 1];
  });
  const double take = PerRound([&] { AdvSavePointTake(c, 12); });
  c->saveBuffer.bThumbFromScreen = 0;
  const double without_capture = PerRound([&] { AdvSavePointTake(c, 12); });
  c->saveBuffer.bThumbFromScreen = 1;
  // The usual case between two messages: the message box changed, so its part of the thumbnail
  // is averaged again. Composing the frame is counted apart and taken off.
  KuvHandle box = KuvSpriteCreate(c->renderer, 1000, 160, 5);
  KuvSpriteSetPos(box, 140, 540, 0);
  KuvSpriteViewCtrl(box, 1);
  uint32_t colour = 0xFF102030;
  const auto change = [&] {
    KuvSpritePaint(box, nullptr, colour += 0x010101);
    kuv::render_compose();
  };
  const double compose = PerRound(change);
  const double after_change = PerRound([&] {
    change();
    AdvSavePointTake(c, 12);
  }) - compose;
  KuvSpriteRelease(c->renderer, box);
  int resumed = 0;
  const double resume = PerRound([&] { resumed += AdvSnapshotResume(c); });

  std::printf("save point: snapshot of %zu bytes (valid %d), window, 20 layers, full backlog\n", bytes,
              c->saveBuffer.bValid);
  std::printf("  memcpy of the same bytes   %8.1f us\n", copy * 1e6);
  std::printf("  AdvSavePointTake           %8.1f us   %.2fx memcpy (target <= 4x)\n", take * 1e6, take / copy);
  std::printf("  without the screen capture  %8.1f us   %.2fx memcpy\n", without_capture * 1e6,
              without_capture / copy);
  std::printf("  after a message-box change  %8.1f us   %.2fx memcpy\n", after_change * 1e6, after_change / copy);
  std::printf("  AdvSnapshotResume          %8.1f us   %.2fx memcpy (%d of %d restored)\n", resume * 1e6,
              resume / copy, resumed, kRounds);

  AdvSaveBufferFree(c);
  AdvTaskDataOverride(nullptr);
  std::free(data);
  kuv::render_stop();
  return 0;
}
