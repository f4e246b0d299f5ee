#include "window/x_client.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <thread>

namespace window_test {
namespace {

using Clock = std::chrono::steady_clock;

// Polls TEST every 10 ms for at most TIMEOUT_MS.
bool poll_until(int timeout_ms, const std::function<bool()>& test) {
  const auto until = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (test()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Decodes the next UTF-8 character of TEXT at *AT (an invalid byte stands for itself).
unsigned long next_code_point(const std::string& text, size_t* at) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(*at);
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  if (*at + extra >= text.size() + (extra ? 0 : 1)) extra = 0;
  unsigned long cp = extra ? lead & (0x3F >> extra) : lead;
  for (int i = 1; i <= extra; ++i) cp = cp << 6 | (byte(*at + i) & 0x3F);
  *at += 1 + extra;
  return cp;
}

// Windows come and go while the tree is read: a request about one that is gone is no failure.
int ignore_error(Display*, XErrorEvent*) { return 0; }

}  // namespace

XClient::XClient(const std::string& display_name) {
  XSetErrorHandler(ignore_error);
  display_ = XOpenDisplay(display_name.c_str());
  if (!display_) return;
  int event_base = 0, error_base = 0, major = 0, minor = 0;
  if (!XTestQueryExtension(display_, &event_base, &error_base, &major, &minor)) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
}

XClient::~XClient() {
  if (display_) XCloseDisplay(display_);
}

unsigned long XClient::atom(const char* name) { return XInternAtom(display_, name, False); }

void XClient::sync() { XSync(display_, False); }

namespace {

// The CARDINAL or ATOM property NAME of W, or 0.
unsigned long property_word(Display* d, Window w, Atom name, Atom kind) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  unsigned long value = 0;
  if (XGetWindowProperty(d, w, name, 0, 1, False, kind, &type, &format, &count, &after, &data) == Success &&
      data && count == 1 && format == 32)
    value = *reinterpret_cast<unsigned long*>(data);
  if (data) XFree(data);
  return value;
}

// Every window under ROOT, depth first.
void all_windows(Display* d, Window root, std::vector<Window>* out) {
  Window parent_return = 0, root_return = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(d, root, &root_return, &parent_return, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    out->push_back(children[i]);
    all_windows(d, children[i], out);
  }
  if (children) XFree(children);
}

}  // namespace

bool XClient::shown(XWindow w) {
  XWindowAttributes a{};
  return XGetWindowAttributes(display_, w, &a) && a.map_state == IsViewable;
}

XWindow XClient::wait_for_window(pid_t pid, bool dialog, int timeout_ms) {
  XWindow found = 0;
  const Atom pid_atom = atom("_NET_WM_PID"), type_atom = atom("_NET_WM_WINDOW_TYPE");
  const Atom dialog_type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  poll_until(timeout_ms, [&] {
    std::vector<Window> windows;
    all_windows(display_, DefaultRootWindow(display_), &windows);
    for (Window w : windows) {
      if (property_word(display_, w, pid_atom, XA_CARDINAL) != static_cast<unsigned long>(pid)) continue;
      const bool is_dialog = property_word(display_, w, type_atom, XA_ATOM) == dialog_type;
      if (is_dialog == dialog && shown(w)) {
        found = w;
        return true;
      }
    }
    return false;
  });
  return found;
}

XWindow XClient::wait_for_dialog(int timeout_ms) {
  XWindow found = 0;
  const Atom type_atom = atom("_NET_WM_WINDOW_TYPE"), dialog_type = atom("_NET_WM_WINDOW_TYPE_DIALOG");
  poll_until(timeout_ms, [&] {
    std::vector<Window> windows;
    all_windows(display_, DefaultRootWindow(display_), &windows);
    for (Window w : windows) {
      if (property_word(display_, w, type_atom, XA_ATOM) == dialog_type && shown(w)) {
        found = w;
        return true;
      }
    }
    return false;
  });
  return found;
}

Geometry XClient::geometry(XWindow w) {
  XWindowAttributes a{};
  Geometry g;
  if (!XGetWindowAttributes(display_, w, &a)) return g;
  Window child = 0;
  XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
  g.width = a.width;
  g.height = a.height;
  return g;
}

bool XClient::wait_for_size(XWindow w, int width, int height, int timeout_ms) {
  return poll_until(timeout_ms, [&] {
    const Geometry g = geometry(w);
    return g.width == width && g.height == height;
  });
}

kuv::render::Image XClient::capture(XWindow w) {
  kuv::render::Image image;
  const Geometry g = geometry(w);
  if (g.width <= 0 || g.height <= 0) return image;
  XImage* x = XGetImage(display_, w, 0, 0, g.width, g.height, AllPlanes, ZPixmap);
  if (!x) return image;
  image.width = g.width;
  image.height = g.height;
  image.pixels.resize(static_cast<size_t>(g.width) * g.height);
  for (int y = 0; y < g.height; ++y)
    for (int px = 0; px < g.width; ++px)
      image.pixels[static_cast<size_t>(y) * g.width + px] = 0xFF000000u | (XGetPixel(x, px, y) & 0xFFFFFFu);
  XDestroyImage(x);
  return image;
}

bool XClient::focused(XWindow w) {
  Atom type = 0;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  bool found = false;
  if (XGetWindowProperty(display_, w, atom("_NET_WM_STATE"), 0, 32, False, XA_ATOM, &type, &format, &count, &after,
                         &data) == Success && data && format == 32) {
    const auto* atoms = reinterpret_cast<unsigned long*>(data);
    for (unsigned long i = 0; i < count; ++i) found = found || atoms[i] == atom("_NET_WM_STATE_FOCUSED");
  }
  if (data) XFree(data);
  return found;
}

// Asks the window manager to activate W, as a click on it would, and waits until it has: the
// window's first click after it gains the focus is taken as the activating click and dropped.
bool XClient::focus(XWindow w) {
  // Source 2, a pager: the request of the player.
  send_message(DefaultRootWindow(display_), w, "_NET_ACTIVE_WINDOW", 2, SubstructureRedirectMask | SubstructureNotifyMask);
  const bool done = poll_until(3000, [&] { return focused(w); });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done;
}

void XClient::move(XWindow w, int x, int y) {
  const Geometry g = geometry(w);
  XTestFakeMotionEvent(display_, -1, g.x + x, g.y + y, CurrentTime);
  sync();
}

void XClient::park_pointer() {
  XTestFakeMotionEvent(display_, -1, 0, 0, CurrentTime);
  sync();
}

void XClient::click(XWindow w, int x, int y) {
  move(w, x, y);
  // The pointer arrives a moment before the press, as with a hand on a mouse.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  XTestFakeButtonEvent(display_, 1, True, CurrentTime);
  sync();
  // Held for a moment, as a hand does: the press and the release land in different frames.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  XTestFakeButtonEvent(display_, 1, False, CurrentTime);
  sync();
}

void XClient::button(int number, bool down) {
  XTestFakeButtonEvent(display_, static_cast<unsigned int>(number), down ? True : False, CurrentTime);
  sync();
}

void XClient::wheel(int steps) {
  // Buttons 4 and 5 are the wheel turned away from the player and toward the player.
  for (int i = 0; i < std::abs(steps); ++i) {
    button(steps > 0 ? 5 : 4, true);
    button(steps > 0 ? 5 : 4, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
}

int XClient::key_code(unsigned long keysym) {
  // A key that gives the symbol unshifted.
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  if (code && XkbKeycodeToKeysym(display_, code, 0, 0) == keysym) return code;
  const auto given = given_codes_.find(keysym);
  if (given != given_codes_.end()) return given->second;
  // Otherwise a key code that carries nothing gets this one symbol, once: a code is never mapped
  // anew while the game may still be reading a key press of it.
  if (free_codes_.empty() && given_codes_.empty()) {
    int low = 0, high = 0, per = 0;
    XDisplayKeycodes(display_, &low, &high);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(low), high - low + 1, &per);
    for (int c = high; c >= low; --c) {
      bool empty = true;
      for (int i = 0; i < per; ++i) empty = empty && map[(c - low) * per + i] == NoSymbol;
      if (empty) free_codes_.push_back(c);
    }
    XFree(map);
  }
  if (free_codes_.empty()) return 0;
  const int spare = free_codes_.back();
  free_codes_.pop_back();
  KeySym syms[2] = {keysym, keysym};
  XChangeKeyboardMapping(display_, spare, 2, syms, 1);
  sync();
  given_codes_[keysym] = spare;
  return spare;
}

void XClient::key_down(const std::string& key) {
  const size_t mapped = given_codes_.size();
  const int code = key_code(XStringToKeysym(key.c_str()));
  if (given_codes_.size() != mapped) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  sync();
}

void XClient::key_up(const std::string& key) {
  XTestFakeKeyEvent(display_, key_code(XStringToKeysym(key.c_str())), False, CurrentTime);
  sync();
}

void XClient::press(const std::string& key) {
  key_down(key);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  key_up(key);
}

void XClient::type(const std::string& utf8) {
  // Latin-1 characters are their own key symbols; the others are 0x1000000 + the code point.
  std::vector<int> codes;
  const size_t mapped = given_codes_.size();
  for (size_t at = 0; at < utf8.size();) {
    const unsigned long cp = next_code_point(utf8, &at);
    codes.push_back(key_code(cp < 0x100 ? cp : 0x1000000ul + cp));
  }
  // The game sees new key codes before their first press.
  if (given_codes_.size() != mapped) std::this_thread::sleep_for(std::chrono::milliseconds(150));
  for (int code : codes) {
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool XClient::resize(XWindow w, int width, int height) {
  // A request made while the manager is still placing the window can be lost: it is repeated.
  for (int attempt = 0; attempt < 3; ++attempt) {
    XMoveResizeWindow(display_, w, 0, 0, width, height);
    sync();
    if (wait_for_size(w, width, height, 1500)) return true;
  }
  return false;
}

// What a window manager sends when the player clicks the close button.
void XClient::close(XWindow w) {
  send_message(w, w, "WM_PROTOCOLS", static_cast<long>(atom("WM_DELETE_WINDOW")), NoEventMask);
}

void XClient::send_message(XWindow to, XWindow about, const char* type, long first, long mask) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = about;
  e.xclient.message_type = atom(type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = first;
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(display_, to, False, mask, &e);
  sync();
}

}  // namespace window_test
