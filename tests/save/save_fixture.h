// A script machine with the save buffers of a 320 x 240 screen and a temporary save folder.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "advasm/program.h"
#include "core/task_data.h"
#include "os/file.h"
#include "platform/render.h"
#include "save/save_buffer.h"
#include "save/save_files.h"
#include "save/save_folder.h"
#include "save/slot_file.h"
#include "save/slot_swap.h"
#include "script/script_load.h"
#include "support/engine_machine.h"

namespace save_test {

using advasm::imm;
using advasm::Label;
using advasm::Program;
using advasm::reg;

// Gives each test a save folder of its own and, once Start or StartIdle has run, a script machine
// with save buffers. SetUp only points the global folder path at the temporary folder, because the
// program comes from the test. ctx(), Held and Hold need the machine; File, Read and Write work
// without it.
inline constexpr size_t kThumbBytes = 32 * 24 * 4;
// 142732 + 32 * 24 * 4 = 145804 bytes, valid for the 320 x 240 screen that Start sets up.
inline constexpr size_t kFreshSnapshot = 142732 + kThumbBytes;

class SaveTest : public testing::Test {
 protected:
  void SetUp() override {
    // The last byte is never written and stays 0, so a path that is cut still ends.
    std::strncpy(AdvSaveFolderPath, folder_.path().string().c_str(), sizeof AdvSaveFolderPath - 1);
  }
  void TearDown() override {
    AdvSaveWriteFile = adv::os::write_file_atomic;
    AdvSaveMoveFile = adv::os::move_file;
    // A test may end without a machine. The buffers and tables are freed first, because they are
    // reached through it.
    if (machine_) {
      AdvSaveBufferFree(ctx());
      AdvSystemTablesFree(machine_->data()->tables);
      machine_.reset();
    }
    std::memset(AdvSaveFolderPath, 0, sizeof AdvSaveFolderPath);
  }
  // The program padded so that saved script points lie inside its code.
  void Start(Program& p) {
    for (int i = 0; i < 64; ++i) p.call("wait_frame", 0);
    machine_ = std::make_unique<advtest::ScriptMachine>(p);
    ASSERT_EQ(AdvSaveBufferInit(ctx(), 320, 240), 1);
    ctx()->saveBuffer.lLoadAfter = -1;
    machine_->data()->system.lNewestSaveSlot = -1;
  }
  void StartIdle() {
    Program p;
    Start(p);
  }
  AdvContext* ctx() { return machine_->ctx(); }
  // A copy, so it outlasts the next save point.
  std::vector<uint8_t> Held() {
    const AdvSaveBuffer& s = ctx()->saveBuffer;
    return std::vector<uint8_t>(s.lpSnapshot, s.lpSnapshot + s.lSnapshotRead);
  }
  std::filesystem::path File(const std::string& name) const { return folder_.path() / name; }
  // The stream is a temporary, so the file is closed when the statement ends.
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(File(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // A missing file reads as empty.
  std::vector<uint8_t> Read(const std::string& name) const {
    std::ifstream in(File(name), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Puts BYTES into the snapshot buffer as a file read does.
  void Hold(const std::vector<uint8_t>& bytes) {
    AdvSaveBuffer& s = ctx()->saveBuffer;
    std::memcpy(s.lpSnapshot, bytes.data(), bytes.size());
    s.lSnapshotRead = static_cast<int32_t>(bytes.size());
    s.lSnapshotPosition = 0;
    s.bIncomplete = 0;
  }

  advtest::TempFolder folder_;
  std::unique_ptr<advtest::ScriptMachine> machine_;
};

inline uint32_t WordAt(const std::vector<uint8_t>& b, size_t offset) {
  uint32_t v = 0;
  // memcpy allows offsets that are not aligned.
  std::memcpy(&v, b.data() + offset, 4);
  return v;
}
inline void SetWord(std::vector<uint8_t>& b, size_t offset, uint32_t v) { std::memcpy(b.data() + offset, &v, 4); }

}  // namespace save_test
