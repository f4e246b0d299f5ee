// The probe game in a window on a virtual screen of its own, with the headless picture of its
// test card for reference.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <thread>
#include <utility>

#include "support/virtual_screen.h"
#include "window/window_run.h"
#include "window/x_client.h"

namespace window_test {

constexpr int kGameW = 1280, kGameH = 720;
// Frame of the marker that tells the probe is up, and the run's frame limit (it ends by the test).
constexpr int kProbeUp = 20, kProbeFrames = 100000;

class ProbeWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!screen_.ok()) GTEST_SKIP() << screen_.error();
    x_ = std::make_unique<XClient>(screen_.name());
    ASSERT_TRUE(x_->ok()) << "cannot reach " << screen_.name();
    const fs::path folder = fs::path(ADV_BINARY_DIR) / "test_scratch/window" / ("probe-" + std::to_string(getpid()));
    fs::remove_all(folder);
    MakeProbeGame(folder);
    run_ = std::make_unique<GameRun>(folder);
    fs::remove_all(folder);
  }

  // The card as a headless run shows it, then the window run, up and showing the card.
  void StartWithReference() {
    ASSERT_EQ(run_->play_headless({"--frames", "10", "--screenshot", "10:" + run_->file("headless-card.png").string()}), 0)
        << run_->log();
    reference_ = ReadPng(run_->file("headless-card.png"));
    ASSERT_EQ(reference_.width, kGameW);
    fs::remove_all(run_->save());
    ASSERT_TRUE(run_->start_window(screen_, *x_, {"--frames", std::to_string(kProbeFrames)}, {kProbeUp}))
        << run_->failure();
    ASSERT_TRUE(run_->wait_for_frame(kProbeUp)) << run_->log();
  }

  // Clicks game point (GX, GY) through the window as it is now; where the game saw the click.
  std::pair<int, int> ClickAt(int window_x, int window_y) {
    const int n = run_->result("click", "n", 0) + 1;
    x_->click(run_->window(), window_x, window_y);
    EXPECT_TRUE(run_->wait_for_result("click", "n", n)) << "click " << n << " not seen";
    return {run_->result("click", "x"), run_->result("click", "y")};
  }

  advtest::VirtualScreen screen_;
  std::unique_ptr<XClient> x_;
  std::unique_ptr<GameRun> run_;
  kuv::render::Image reference_;
};

}  // namespace window_test
