// Typing into the game window with real key events: the player name field (full-width text,
// Backspace, Enter) and the two-field text dialog (Tab between the fields, Enter for OK).
#include <gtest/gtest.h>

#include "os/text.h"
#include "window/probe_fixture.h"

namespace window_test {
namespace {

std::string Sjis(const char8_t* utf8) { return adv::os::utf8_to_cp932(reinterpret_cast<const char*>(utf8)); }
std::string Utf8(const char8_t* utf8) { return reinterpret_cast<const char*>(utf8); }

TEST_F(ProbeWindow, TheNameFieldTakesTypedTextAndBackspace) {
  StartWithReference();
  x_->press("F2");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the field opens
  x_->type(Utf8(u8"ハルトx"));
  x_->press("BackSpace");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  WritePng(run_->file("window-name.png"), x_->capture(run_->window()));
  x_->press("Return");
  ASSERT_TRUE(run_->wait_for_result("name", "n", 1)) << run_->log();
  EXPECT_EQ(run_->result_text("name", "text"), Sjis(u8"ハルト"));
  x_->close(run_->window());
  EXPECT_EQ(run_->wait_for_end(), 0);
}

TEST_F(ProbeWindow, TheTextDialogTakesBothFieldsAndEnterPressesOk) {
  StartWithReference();
  x_->press("F3");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the dialog opens over the game
  x_->type("Aoi");
  x_->press("Tab");
  x_->type(Utf8(u8"こんにちは、葵です"));
  x_->press("BackSpace");
  x_->press("Tab");
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  WritePng(run_->file("window-dialog.png"), x_->capture(run_->window()));
  x_->press("Return");  // in the one-line name field: OK
  ASSERT_TRUE(run_->wait_for_result("stand", "ok", 1)) << run_->log();
  EXPECT_EQ(run_->result_text("stand", "name"), "Aoi");
  EXPECT_EQ(run_->result_text("stand", "text"), Sjis(u8"こんにちは、葵で"));
  x_->close(run_->window());
  EXPECT_EQ(run_->wait_for_end(), 0);
}

}  // namespace
}  // namespace window_test
