// Text fields over the game window: the box the system opens as an edit child window. A field is
// a platform sprite in front of every engine sprite; its rectangle comes in window-client pixels
// and is mapped onto the game screen. The newest field has the focus: text typed in the window
// (SDL text input, Backspace) goes into it; headless, a scripted `text` event replaces its text
// and a --text value is typed into a new field before the frame after it opened.
#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "kuv/core/backend.h"
#include "kuv/core/hooks.h"
#include "kuv/core/log.h"
#include "kuv/core/options.h"
#include "kuv/core/platform_state.h"
#include "kuv/input/input.h"
#include "kuv/input/text_entry.h"
#include "os/text.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/sprite.h"
#include "platform/text_input.h"
#include "platform/window.h"

namespace kuv {
namespace {

// In front of every sprite the engine makes (its smallest priority is 0).
constexpr int32_t kFieldPriority = -100;

struct Field {
  int x = 0, y = 0, width = 0, height = 0, font_height = 0, font_type = 0;
  std::string text;
  KuvHandle sprite = 0;
  bool scripted_due = false;  // headless: the next --text value is still to be typed
};

struct FieldStore {
  std::mutex mutex;
  std::map<KuvHandle, Field> fields;
  KuvHandle next = 1;
  KuvHandle focused = 0;
  std::deque<std::string> scripted;
  bool scripted_loaded = false;
};

FieldStore& store() {
  static FieldStore instance;
  return instance;
}

bool headless_run() { return backend() ? backend()->headless() : true; }

// Window-client pixels to game-screen pixels, by the ratio of the screen to the window.
int to_game(int v, int game, int window) {
  if (window <= 0 || game <= 0) return v;
  return static_cast<int>(static_cast<long long>(v) * game / window);
}

void place(Field& f) {
  const int gw = platform().params.render_width, gh = platform().params.render_height;
  int ww = gw, wh = gh;
  KuvGetWindowSize(&ww, &wh);
  const int w = std::max(1, to_game(f.width, gw, ww)), h = std::max(1, to_game(f.height, gh, wh));
  if (f.sprite) KuvSpriteRelease(0, f.sprite);
  f.sprite = KuvSpriteCreate(0, w, h, kFieldPriority);
  KuvSpriteSetPos(f.sprite, static_cast<float>(to_game(f.x, gw, ww)), static_cast<float>(to_game(f.y, gh, wh)), 0);
  KuvSpriteViewCtrl(f.sprite, 1);
}

void redraw(const Field& f, bool focused) {
  const int gh = platform().params.render_height;
  int ww = 0, wh = gh;
  KuvGetWindowSize(&ww, &wh);
  draw_text_box(f.sprite, f.text, std::max(1, to_game(f.font_height, gh, wh)), f.font_type, focused);
}

Field* find(FieldStore& s, KuvHandle h) {
  auto it = s.fields.find(h);
  return it == s.fields.end() ? nullptr : &it->second;
}

}  // namespace

bool take_scripted_text(std::string* cp932) {
  FieldStore& s = store();
  if (!s.scripted_loaded) {
    for (const std::string& t : options().texts) s.scripted.push_back(adv::os::utf8_to_cp932(t));
    s.scripted_loaded = true;
  }
  if (s.scripted.empty()) return false;
  *cp932 = s.scripted.front();
  s.scripted.pop_front();
  return true;
}

void scripted_texts_reset() {
  FieldStore& s = store();
  s.scripted.clear();
  s.scripted_loaded = false;
}

void text_fields_advance() {
  FieldStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Field* f = find(s, s.focused);
  bool changed = false;
  const bool headless = headless_run();
  if (f && headless && f->scripted_due) {
    f->scripted_due = false;
    changed = take_scripted_text(&f->text) || changed;
  }
  std::string typed;
  while (input_take_text(&typed)) {
    if (!f) continue;  // nothing has the focus: the text goes nowhere
    if (headless) f->text = adv::os::utf8_to_cp932(typed);
    else f->text += typed_to_cp932(typed);
    changed = true;
  }
  if (f && !headless && (KuvInputGetKeyOnEx() & KUV_KEY_BACKSPACE) && !f->text.empty()) {
    erase_last_character(&f->text);
    changed = true;
  }
  if (f && changed) redraw(*f, true);
}

void text_fields_stop() {
  FieldStore& s = store();
  std::lock_guard<std::mutex> lock(s.mutex);
  for (auto& entry : s.fields) KuvSpriteRelease(0, entry.second.sprite);
  s.fields.clear();
  s.focused = 0;
  s.next = 1;
  s.scripted.clear();
  s.scripted_loaded = false;
}

}  // namespace kuv

using kuv::Field;

extern "C" KuvHandle KuvTextFieldCreate(int x, int y, int width, int height, int font_height, int font_type) {
  if (width <= 0 || height <= 0) return 0;
  kuv::FieldStore& s = kuv::store();
  std::lock_guard<std::mutex> lock(s.mutex);
  std::string stale;
  while (kuv::input_take_text(&stale)) {}  // typed before the field opened
  const KuvHandle h = s.next++;
  if (!s.next) s.next = 1;
  Field& f = s.fields[h];
  f = Field{x, y, width, height, font_height, font_type, {}, 0, true};
  kuv::place(f);
  if (!f.sprite) {
    s.fields.erase(h);
    return 0;
  }
  kuv::redraw(f, true);
  s.focused = h;
  return h;
}

extern "C" int KuvTextFieldMove(KuvHandle field, int x, int y, int width, int height, int font_height) {
  kuv::FieldStore& s = kuv::store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Field* f = kuv::find(s, field);
  if (!f || width <= 0 || height <= 0) return 0;
  f->x = x;
  f->y = y;
  f->width = width;
  f->height = height;
  f->font_height = font_height;
  kuv::place(*f);
  kuv::redraw(*f, s.focused == field);
  return 1;
}

extern "C" int KuvTextFieldSetText(KuvHandle field, const char* text) {
  kuv::FieldStore& s = kuv::store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Field* f = kuv::find(s, field);
  if (!f) return 0;
  f->text = text ? text : "";
  kuv::redraw(*f, s.focused == field);
  return 1;
}

extern "C" int KuvTextFieldGetText(KuvHandle field, char* text, int size) {
  kuv::FieldStore& s = kuv::store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Field* f = kuv::find(s, field);
  if (!text || size <= 0) return 0;
  return kuv::copy_text_bounded(f ? std::string_view(f->text) : std::string_view(), text, size);
}

extern "C" void KuvTextFieldRelease(KuvHandle field) {
  kuv::FieldStore& s = kuv::store();
  std::lock_guard<std::mutex> lock(s.mutex);
  Field* f = kuv::find(s, field);
  if (!f) return;
  KuvSpriteRelease(0, f->sprite);
  s.fields.erase(field);
  if (s.focused == field) s.focused = s.fields.empty() ? 0 : s.fields.rbegin()->first;
}

extern "C" void KuvMessageBeep(void) { kuv::log_line(16, "beep"); }
