// The input words of the frame: Push, Pull, On, OnEx, Ex, the wheel and the mouse.
#include "kuv/input/input.h"

#include <algorithm>
#include <deque>
#include <mutex>
#include <vector>

#include "kuv/input/touch.h"
#include "platform/input.h"

namespace kuv {
namespace {

// Collects posted events in a queue and, once per frame, folds them into key words, wheel, pointer
// position and a text queue that the exported getters read. input_begin_frame applies a release
// kept from the last frame, then the queue in order, then works out repeats, and last delivers
// touch gestures. All of it lives in one state under a plain mutex that each function takes for
// itself. Between frames the words stay put, apart from changes by the clear, reset and set-mouse
// calls.
struct InputState {
  std::mutex mutex;
  std::vector<InputEvent> queue;
  std::deque<std::string> texts;

  uint32_t held = 0;            // keys down
  uint32_t ignored = 0;         // held keys that KuvInputClear made invisible until released
  uint32_t release_next = 0;    // releases kept for the next frame
  uint32_t repeat_at[32] = {};  // per bit: the time of its next repeat pulse
  uint32_t cancel_mask = 0;
  int cancel_value = 0;
  bool window_key = true;

  uint32_t push = 0, pull = 0, on_ex = 0, ex = 0;
  int wheel = 0;
  int mouse_x = -1, mouse_y = -1;
  uint32_t now = 0;
  uint64_t serial = 0;
};

InputState& state() {
  static InputState instance;
  return instance;
}

// bit must not be 0, for which __builtin_ctz is undefined; the loops that call this stop at 0.
int bit_index(uint32_t bit) { return __builtin_ctz(bit); }

void key_down(InputState& s, uint32_t bits, uint32_t& pressed_now) {
  // A KeyDown for a key already held is dropped, so a repeated event gives no second Push: held 01
  // and bits 11 leave 10.
  const uint32_t fresh = bits & ~s.held;
  s.held |= fresh;
  s.push |= fresh;
  pressed_now |= fresh;
  for (uint32_t rest = fresh; rest; rest &= rest - 1)
    s.repeat_at[bit_index(rest & -rest)] = s.now + kRepeatDelayMs;
}

void key_up(InputState& s, uint32_t bits, uint32_t pressed_now) {
  uint32_t released = bits & s.held;
  // A key pressed in this same frame stays held and its release waits in release_next. Down and up
  // in frame 5 give Push at 5 and Pull at 6.
  const uint32_t keep = released & pressed_now;
  s.release_next |= keep;
  released &= ~keep;
  s.held &= ~released;
  // Must come before ignored is cleared: the release of a key hidden by KuvInputClear is not
  // reported, but its next press is.
  s.pull |= released & ~s.ignored;
  s.ignored &= ~released;
}

// The repeat pulses that fall due now, for keys held since an earlier frame.
uint32_t due_repeats(InputState& s, uint32_t pressed_now) {
  uint32_t due = 0;
  // Keys pressed in this frame are left out, as Push already gives them their first pulse.
  for (uint32_t rest = s.held & ~pressed_now; rest; rest &= rest - 1) {
    const int i = bit_index(rest & -rest);
    // The signed difference survives the 32-bit clock wrapping: now 10 and repeat_at 0xFFFFFFF6
    // give 20, so the pulse is due.
    if (static_cast<int32_t>(s.now - s.repeat_at[i]) >= 0) {
      due |= 1u << i;
      // Steps from the planned time, not from now. A press at 1000 is due at 1400; a frame at 1405
      // pulses and plans 1450, not 1455.
      s.repeat_at[i] += kRepeatIntervalMs;
      // After a long frame, pulse once and go on from now rather than catching up.
      if (static_cast<int32_t>(s.now - s.repeat_at[i]) >= 0) s.repeat_at[i] = s.now + kRepeatIntervalMs;
    }
  }
  return due;
}

void apply(InputState& s, const InputEvent& e, uint32_t& pressed_now) {
  switch (e.kind) {
    case InputEvent::KeyDown: key_down(s, e.bits, pressed_now); break;
    case InputEvent::KeyUp: key_up(s, e.bits, pressed_now); break;
    case InputEvent::Move: s.mouse_x = e.x; s.mouse_y = e.y; break;
    case InputEvent::Leave: s.mouse_x = -1; s.mouse_y = -1; break;
    case InputEvent::Wheel: s.wheel += e.wheel; break;
    case InputEvent::Text: s.texts.push_back(e.text); break;
  }
}

// Masks on reading only, so a cancelled key is still tracked and shows up correctly when the mask
// is lifted.
uint32_t visible(const InputState& s, uint32_t word) { return word & ~s.cancel_mask; }

}  // namespace

void input_reset() {
  touch_reset();
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.clear();
  s.texts.clear();
  s.held = s.ignored = s.release_next = 0;
  std::fill(std::begin(s.repeat_at), std::end(s.repeat_at), 0u);
  s.cancel_mask = 0;
  s.cancel_value = 0;
  s.window_key = true;
  s.push = s.pull = s.on_ex = s.ex = 0;
  s.wheel = 0;
  s.mouse_x = s.mouse_y = -1;
  s.now = 0;
  // Goes on counting instead of returning to 0, so reactions kept from before the reset are not
  // taken for current.
  ++s.serial;
}

void input_post(const InputEvent& event) {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.queue.push_back(event);
}

namespace {

// The frame's words from the queued events.
void compute_words(uint32_t now_ms) {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.now = now_ms;
  ++s.serial;
  s.push = s.pull = s.ex = 0;
  s.wheel = 0;
  uint32_t pressed_now = 0;
  const uint32_t kept = s.release_next;
  s.release_next = 0;
  // Runs before the queue with pressed_now still 0, so the kept release goes through now, and a
  // new press of the same key in this frame counts as fresh.
  key_up(s, kept, pressed_now);
  for (const InputEvent& e : s.queue) apply(s, e, pressed_now);
  s.queue.clear();
  s.on_ex = (s.push | due_repeats(s, pressed_now)) & ~s.ignored;
  if (s.window_key && (s.push & KUV_KEY_ENTER) && (s.held & KUV_KEY_ALT)) s.ex |= KUV_KEY_EX_WINDOW_MODE;
}

}  // namespace

void input_begin_frame(uint32_t now_ms) {
  compute_words(now_ms);
  // Called after compute_words has let go of the mutex, which is not recursive: a gesture callback
  // that reads the input words would otherwise deadlock.
  touch_deliver();
}

uint64_t input_frame_serial() {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.serial;
}

void input_set_mouse(int x, int y) {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.mouse_x = x;
  s.mouse_y = y;
}

void input_set_window_key_enabled(bool enabled) {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  s.window_key = enabled;
}

bool input_take_text(std::string* text) {
  InputState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  if (s.texts.empty()) return false;
  *text = s.texts.front();
  s.texts.pop_front();
  return true;
}

}  // namespace kuv

namespace {
// f runs with the mutex held, so it must not call another input function that locks.
template <typename F>
auto with_state(F f) {
  kuv::InputState& s = kuv::state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return f(s);
}
}  // namespace

extern "C" uint32_t KuvInputGetKeyPush(void) {
  return with_state([](kuv::InputState& s) { return kuv::visible(s, s.push); });
}
extern "C" uint32_t KuvInputGetKeyPull(void) {
  return with_state([](kuv::InputState& s) { return kuv::visible(s, s.pull); });
}
extern "C" uint32_t KuvInputGetKeyOn(void) {
  return with_state([](kuv::InputState& s) { return kuv::visible(s, s.held & ~s.ignored); });
}
extern "C" uint32_t KuvInputGetKeyOnEx(void) {
  return with_state([](kuv::InputState& s) { return kuv::visible(s, s.on_ex); });
}
extern "C" uint32_t KuvInputGetKeyEx(void) {
  return with_state([](kuv::InputState& s) { return s.ex; });
}
extern "C" uint32_t KuvInputGetWheel(void) {
  return with_state([](kuv::InputState& s) {
    const int delta = std::clamp(s.wheel, -32768, 32767);
    // The signed delta sits in the low 16 bits: -120 comes back as 0xFF88, and the caller has to
    // read it as int16_t.
    return static_cast<uint32_t>(static_cast<uint16_t>(static_cast<int16_t>(delta)));
  });
}
extern "C" int KuvInputGetMouseX(void) {
  return with_state([](kuv::InputState& s) { return s.mouse_x; });
}
extern "C" int KuvInputGetMouseY(void) {
  return with_state([](kuv::InputState& s) { return s.mouse_y; });
}
extern "C" void KuvInputClear(void) {
  with_state([](kuv::InputState& s) {
    s.push = s.pull = s.on_ex = s.ex = 0;
    s.wheel = 0;
    // The keys stay in held, so further KeyDown events for them are not new presses. They are
    // hidden until released; events still queued are applied next frame.
    s.ignored |= s.held;
    return 0;
  });
}
extern "C" void KuvInputKeyRepeatClear(void) {
  with_state([](kuv::InputState& s) {
    for (uint32_t rest = s.held; rest; rest &= rest - 1)
      s.repeat_at[kuv::bit_index(rest & -rest)] = s.now + kuv::kRepeatDelayMs;
    // Drops this frame's repeat pulses but keeps first presses.
    s.on_ex &= s.push;
    return 0;
  });
}
extern "C" void KuvInputKeyCancel(uint32_t mask, int value) {
  with_state([&](kuv::InputState& s) {
    s.cancel_mask = mask;
    s.cancel_value = value;
    return 0;
  });
}
