// The test's own X client on a virtual screen: finds the windows of a process, reads what they
// show, and sends real input through the server (XTEST), as a player's mouse and keyboard would.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kuv/render/codec.h"

typedef struct _XDisplay Display;

namespace window_test {

using XWindow = unsigned long;

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;  // the client area on the screen
};

class XClient {
 public:
  explicit XClient(const std::string& display_name);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool ok() const { return display_ != nullptr; }

  // The shown window of process PID whose type is a dialog (DIALOG true) or a normal window,
  // within TIMEOUT_MS; 0 when none appeared.
  XWindow wait_for_window(pid_t pid, bool dialog, int timeout_ms);
  // A shown dialog window of any process (boxes that carry no process id), or 0.
  XWindow wait_for_dialog(int timeout_ms);
  bool shown(XWindow w);
  Geometry geometry(XWindow w);
  // Waits until the window's client area is WIDTH x HEIGHT.
  bool wait_for_size(XWindow w, int width, int height, int timeout_ms);

  // What the window shows now, as 0xFFRRGGBB pixels (empty when it is not all on the screen).
  kuv::render::Image capture(XWindow w);

  // Input at window-client coordinates; keys by X key name ("Return", "F1", "Alt_L").
  // Activates W through the window manager; false when it did not get the focus.
  bool focus(XWindow w);
  bool focused(XWindow w);
  void move(XWindow w, int x, int y);
  // The pointer to the screen's top left corner, off any window a test opens.
  void park_pointer();
  void click(XWindow w, int x, int y);
  void press(const std::string& key);
  void key_down(const std::string& key);
  void key_up(const std::string& key);
  // Mouse button NUMBER (1 left, 2 middle, 3 right) pressed or released where the pointer is.
  void button(int number, bool down);
  // The wheel turned STEPS notches, positive toward the player.
  void wheel(int steps);
  // Types UTF-8 TEXT character by character (any character: a free key code is mapped to it).
  void type(const std::string& utf8);

  // The window manager's resize and full-screen requests, and the close button.
  // Resizes W's client area and waits until it has that size; the window is moved to the top
  // left corner, so that all of it is on the screen (and can be read).
  bool resize(XWindow w, int width, int height);
  void close(XWindow w);

 private:
  unsigned long atom(const char* name);
  // A client message of TYPE about window ABOUT, sent to TO with the event MASK.
  void send_message(XWindow to, XWindow about, const char* type, long first, long mask);
  void sync();
  // A key code that gives KEYSYM without Shift.
  int key_code(unsigned long keysym);

  Display* display_ = nullptr;
  std::vector<int> free_codes_;                   // key codes with no symbol, not given yet
  std::map<unsigned long, int> given_codes_;      // symbols given to free key codes
};

}  // namespace window_test
