// Ending a window run: the window's close button and SIGTERM both end the run normally, with the
// system files written on the way out.
#include <gtest/gtest.h>
#include <signal.h>

#include <functional>

#include "window/probe_fixture.h"

namespace window_test {
namespace {

struct Ending {
  const char* name;
  std::function<void(XClient&, GameRun&)> end;
};

TEST_F(ProbeWindow, ClosingTheWindowOrSigtermEndsTheRunWithSystemDatWritten) {
  const Ending endings[] = {
      {"the close button", [](XClient& x, GameRun& run) { x.close(run.window()); }},
      {"SIGTERM", [](XClient&, GameRun& run) { kill(run.pid(), SIGTERM); }},
  };
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    fs::remove_all(run_->save());
    StartWithReference();
    // system.dat is written at the start; it must come back at the end.
    ASSERT_TRUE(fs::exists(run_->save() / "system.dat"));
    fs::remove(run_->save() / "system.dat");
    e.end(*x_, *run_);
    EXPECT_EQ(run_->wait_for_end(), 0) << run_->log();
    EXPECT_TRUE(fs::exists(run_->save() / "system.dat")) << run_->log();
    EXPECT_TRUE(fs::exists(run_->save() / "config.dat"));
  }
}

}  // namespace
}  // namespace window_test
