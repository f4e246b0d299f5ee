// The key words of each frame, built from the events a backend posts.
//
// A key that goes down in frame N is in Push at N and in On from N on; when it goes up in a later
// frame M it is in Pull at M. When it goes up in the very frame it went down (a quick click in a
// window, or a scripted click), the release is kept for the next frame, so Push and Pull of one
// press never fall into the same frame.
#pragma once
#include <cstdint>
#include <string>

namespace kuv {

struct InputEvent {
  enum Kind { KeyDown, KeyUp, Move, Leave, Wheel, Text } kind = Move;
  uint32_t bits = 0;  // KeyDown, KeyUp: KUV_KEY_* bits
  int x = 0, y = 0;   // Move: game-screen coordinates
  int wheel = 0;      // Wheel: delta, positive toward the player
  std::string text;   // Text: UTF-8
};

void input_reset();
// Queues an event for the next frame (main thread).
void input_post(const InputEvent& event);
// The start of a frame: applies the queued events and computes the frame's words, then hands
// the gestures recognised since the last frame to the gesture callback (kuv/input/touch.h).
void input_begin_frame(uint32_t now_ms);
// Counts input_begin_frame calls (and resets): what was computed from one frame's words can be
// kept until the number changes (the button groups' reactions are).
uint64_t input_frame_serial();
// The pointer position now (KuvCursorSetPos), game-screen coordinates.
void input_set_mouse(int x, int y);
// Whether the window-mode key (Alt+Enter) is reported in KuvInputGetKeyEx.
void input_set_window_key_enabled(bool enabled);
// Takes the oldest text typed or scripted; false when there is none.
bool input_take_text(std::string* text);

// Key-repeat timing of KuvInputGetKeyOnEx.
constexpr uint32_t kRepeatDelayMs = 400;
constexpr uint32_t kRepeatIntervalMs = 50;

}  // namespace kuv
