/*
 * Plays a whole program through the platform's init, main loop and uninit, and returns what the
 * run left behind. GameFolder writes the program to a temporary folder; its Run sets the options,
 * starts the engine task and an observer, and collects context, frame count and log. Observer and
 * end callback copy the context into memory that the result owns, so tests can read it after
 * KuvUninit. They share g_observation, so runs cannot overlap.
 */
#include "support/engine_run.h"

#include <cstring>
#include <fstream>

#include "core/main_task.h"
#include "core/task_data.h"
#include "kuv/core/options.h"
#include "platform/file.h"
#include "platform/task.h"
#include "save/save_folder.h"

namespace advtest {

namespace {

// What the observer task keeps while a run goes on.
struct Observation {
  // Not owned: it points at the context held by the GameResult that is being filled.
  AdvContext* last = nullptr;
  int frames = 0;
};
Observation g_observation;

// Runs after the engine task every frame and copies its context.
void ObserverStep(void*) {
  AdvContext* context = AdvContextGet();
  // Frames without a loaded script are neither copied nor counted.
  if (!context || !context->vm.code) return;
  // A flat copy: pointers in it still lead to the engine's memory, so only plain values are fit to
  // be read after the run.
  std::memcpy(static_cast<void*>(g_observation.last), context, sizeof(AdvContext));
  g_observation.frames += 1;
}

// The engine's end callback, after a last copy of the context as the final frame left it.
void EndAfterCopy(void* task_data) {
  AdvContext* context = &static_cast<AdvTaskData*>(task_data)->ctx;
  // Has to come before AdvMainTaskEnd, which ends the task whose context is copied.
  std::memcpy(static_cast<void*>(g_observation.last), context, sizeof(AdvContext));
  AdvMainTaskEnd(task_data);
}

// As AdvMainTaskCreate, with the copying end callback, and the observer after it.
int StartEngineAndObserver() {
  if (!AdvMainTaskStart(EndAfterCopy)) return 0;
  int ok = 0;
  KuvTaskCreate(ObserverStep, nullptr, 0, &ok, 2, 0, "observer");
  return ok;
}

}  // namespace

int RunPlatform(int width, int height, int (*start)()) {
  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.render_width = params.window_width = width;
  params.render_height = params.window_height = height;
  params.start = start;
  const int started = KuvInit(&params);
  if (started) {
    KuvRun();
    KuvUninit();
  }
  return started;
}

advasm::Program NeverYielding(bool in_end_label) {
  using advasm::imm;
  using advasm::reg;
  advasm::Program p;
  advasm::Label last = p.label();
  advasm::Label spin = p.label();
  auto spin_here = [&] {
    p.bind(spin);
    p.add(reg(0), imm(1));
    p.jmp(spin);
  };
  p.call("set_last_process", 0, {last});
  if (in_end_label) p.end(); else spin_here();
  p.bind(last);
  p.mov(reg(5), imm(20));
  // The index is taken from register 5, which holds 20, so this writes SystemMemory[20].
  p.mov(advasm::sys(5), imm(7));
  if (in_end_label) spin_here();
  p.ret();
  return p;
}

int32_t SavedSystemMemory(const std::filesystem::path& save_folder, int n) {
  std::ifstream in(save_folder / "system.dat", std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // For n = 20 this is 3762 + 80 = 3842, so the file needs at least 3846 bytes.
  const size_t at = 3762 + 4 * static_cast<size_t>(n);  // SystemMemory starts at byte 3762
  if (bytes.size() < at + 4) return -1;
  int32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}

int GameResult::count(std::string_view text) const {
  int n = 0;
  for (const std::string& line : log) n += line.find(text) != std::string::npos;
  return n;
}

GameFolder::GameFolder(const advasm::Program& program)
    : game_(root_.path() / "game"), save_(root_.path() / "save") {
  program.write(game_);
  std::filesystem::create_directories(save_);
}

GameResult GameFolder::Run(const GameRun& run) {
  // The files are written only by the constructor, so they stay missing in later runs of the same
  // folder.
  for (const std::string& name : run.files_to_remove) std::filesystem::remove(game_ / name);
  GameResult result;
  result.save_folder = save_;
  result.folder = root_.path();
  result.last = std::make_unique<AdvContext>();
  g_observation = {result.last.get(), 0};

  kuv::Options& o = kuv::options();
  // Starts from the defaults so that no option of an earlier run carries over.
  o = kuv::Options();
  o.headless = true;
  o.frames = run.frames;
  o.game_folder = game_.string();
  o.log_file = (root_.path() / "run.log").string();
  o.log_level = 16;
  o.texts = run.texts;
  for (const auto& [frame, name] : run.screenshots)
    o.screenshots.push_back({frame, (root_.path() / name).string()});
  if (!run.input.empty()) {
    o.input_file = (root_.path() / "input.txt").string();
    std::ofstream(o.input_file) << run.input;
  }
  std::snprintf(AdvSaveFolderPath, sizeof AdvSaveFolderPath, "%s", save_.c_str());
  KuvFileSetSaveFolder(AdvSaveFolderPath);

  KuvInitParams params;
  KuvDefaultCreate(&params);
  params.start = StartEngineAndObserver;
  result.started = KuvInit(&params);
  if (result.started) {
    KuvRun();
    KuvUninit();
  }
  result.frames_seen = g_observation.frames;
  // Drops the pointer, since the context now belongs to the caller through the result.
  g_observation = {};
  std::ifstream in(root_.path() / "run.log");
  for (std::string line; std::getline(in, line);) result.log.push_back(line);
  AdvSaveFolderPath[0] = 0;
  return result;
}

}  // namespace advtest
