// The cost of a save point on a 1280 x 720 screen: a snapshot of an engine with the message window
// set up, 20 layers with pictures and a full backlog (AdvSavePointTake), and of rebuilding the
// engine from it (AdvSnapshotResume), beside memcpy of the same number of bytes in the same run.
// Target: a save point within 4x of the memcpy bound.
//
// Then the load of a real scene: 20 and 64 layers each showing a screen-size PNG file (a picture
// with gradients, grain and alpha, written once into build/bench_data), restored with one render
// thread and with the renderer's pool; beside, in the same run, decoding the same files one after
// another (what the restore did before its pictures were decoded on the workers). The screen
// composed after each restore is compared with the one before the save.
//
// bench_savepoint [--threads N]: the restore with one thread and with N (default: the pool's size).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/task_data.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "kuv/core/hooks.h"
#include "kuv/core/log.h"
#include "kuv/core/backend.h"
#include "kuv/core/options.h"
#include "kuv/files/files.h"
#include "kuv/render/codec.h"
#include "kuv/render/workers.h"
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

constexpr int kSceneRounds = 5;

std::filesystem::path SceneFolder() { return std::filesystem::path(ADV_BINARY_DIR) / "bench_data" / "savepoint"; }

// Layer N's picture: smooth gradients with grain (as a photograph or a painting has), opaque for
// the background layer 0, with alpha for the others (bands and soft edges, as character pictures).
std::vector<uint32_t> ScenePicture(int n) {
  std::vector<uint32_t> px(static_cast<size_t>(kWidth) * kHeight);
  uint32_t grain = 12345u + static_cast<uint32_t>(n) * 7919u;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = static_cast<int>(grain >> 29);
      const int r = (x * 255 / kWidth + n * 37 + noise) & 255, g = (y * 255 / kHeight + n * 11 + noise) & 255;
      const int b = static_cast<int>(128 + 100 * std::sin((x + y + n * 50) / 90.0)) & 255;
      int a = 255;
      if (n > 0) {
        const int band = (x + n * 61) % 400;
        a = band < 150 ? 0 : band < 200 ? (band - 150) * 5 : band < 320 ? 255 : (400 - band) * 3;
        a = std::clamp(a, 0, 255);
      }
      px[static_cast<size_t>(y) * kWidth + x] =
          static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
    }
  return px;
}

std::string SceneName(int n) {
  char name[16];
  std::snprintf(name, sizeof name, "L%02d", n);
  return name;
}

// The 64 files, written once.
void WriteSceneFiles() {
  std::filesystem::create_directories(SceneFolder());
  for (int n = 0; n < 64; ++n) {
    const std::filesystem::path file = SceneFolder() / (SceneName(n) + ".png");
    if (std::filesystem::exists(file)) continue;
    const std::vector<uint32_t> px = ScenePicture(n);
    kuv::write_png(file.string(), px.data(), kWidth, kHeight);
  }
}

// Layers 0 .. count-1 show their file (named as a string variable would name it).
void FillSceneLayers(AdvContext* c, int count) {
  for (int n = 0; n < count; ++n) {
    AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
    image->hSprite = KuvSpriteLoad(c->renderer, (SceneName(n) + ".png").c_str(), 5000 - n);
    KuvSpriteViewCtrl(image->hSprite, 1);
    image->lFileNo = static_cast<int32_t>(0x10000000u);
    std::strcpy(image->szFileName, SceneName(n).c_str());
    c->layers[n].lpImage = image;
  }
}

std::vector<uint32_t> Screen() {
  const kuv::Framebuffer f = kuv::render_compose();
  return std::vector<uint32_t>(f.pixels, f.pixels + static_cast<size_t>(f.width) * f.height);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct SceneFigures {
  double restore_ms = 0, first_frame_ms = 0;
  bool same_screen = true;
};

// The restore of COUNT layers with THREADS render threads, median of kSceneRounds.
SceneFigures RestoreScene(AdvTaskData* data, int count, int threads) {
  kuv::render_stop();
  kuv::options().render_threads = threads;
  kuv::render_start(kWidth, kHeight);
  AdvContext* c = &data->ctx;
  AdvScriptReset(c);
  FillSceneLayers(c, count);
  const std::vector<uint32_t> before = Screen();
  AdvSavePointTake(c, 12);
  SceneFigures f;
  std::vector<double> restore, frame;
  for (int i = 0; i < kSceneRounds; ++i) {
    const double start = Now();
    const int ok = AdvSnapshotResume(c);
    const double restored = Now();
    const std::vector<uint32_t> after = Screen();
    frame.push_back((Now() - restored) * 1e3);
    restore.push_back((restored - start) * 1e3);
    f.same_screen = f.same_screen && ok && after == before;
  }
  f.restore_ms = Median(restore);
  f.first_frame_ms = Median(frame);
  AdvScriptReset(c);
  return f;
}

// The reference: the same files read and decoded one after another.
double DecodeScene(int count) {
  std::vector<double> rounds;
  for (int i = 0; i < kSceneRounds; ++i) {
    const double start = Now();
    for (int n = 0; n < count; ++n) {
      const std::filesystem::path file = SceneFolder() / (SceneName(n) + ".png");
      std::vector<uint8_t> bytes(std::filesystem::file_size(file));
      std::ifstream(file, std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      kuv::render::Image image;
      std::string error;
      kuv::render::decode_image(bytes.data(), bytes.size(), false, image, error);
    }
    rounds.push_back((Now() - start) * 1e3);
  }
  return Median(rounds);
}

void SceneLoads(AdvTaskData* data, int pool) {
  WriteSceneFiles();
  kuv::options().game_folder = SceneFolder().string();
  kuv::files_start();
  std::printf("load of a scene of screen-size PNG layers (%dx%d, gradients, grain, alpha), median of %d:\n",
              kWidth, kHeight, kSceneRounds);
  std::printf("  %-7s %-8s %12s %12s %16s %14s %s\n", "layers", "threads", "restore ms", "first frame",
              "decode alone ms", "restore/decode", "screen after the load");
  for (int count : {20, 64}) {
    const double decode = DecodeScene(count);
    for (int threads : {1, pool}) {
      const SceneFigures f = RestoreScene(data, count, threads);
      std::printf("  %-7d %-8d %12.1f %12.1f %16.1f %14.2f %s\n", count, threads, f.restore_ms, f.first_frame_ms,
                  decode, f.restore_ms / decode, f.same_screen ? "the same" : "DIFFERENT");
    }
  }
  kuv::files_stop();
}

}  // namespace

int main(int argc, char** argv) {
  int pool = 0;
  if (argc == 3 && std::strcmp(argv[1], "--threads") == 0) pool = std::atoi(argv[2]);
  if (pool <= 0) pool = kuv::render::workers_wanted();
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

  SceneLoads(data, pool);

  AdvSaveBufferFree(c);
  AdvTaskDataOverride(nullptr);
  std::free(data);
  kuv::render_stop();
  return 0;
}
