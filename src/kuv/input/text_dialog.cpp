// Modal text dialogs. Headless, each field takes the next --text value (the dialog's fields one by
// one); OK is pressed unless --answer is "cancel", and a refused OK takes the next values, or
// cancels when none are left. In a window the dialog is drawn over the game screen and runs its
// own event loop until OK (Enter in a one-line field, or a click) or Cancel (Escape, a click, or a
// closed window). Every dialog is logged as one line:
//   dialog "TITLE" "FIELD" ... [STATUS] -> ok|cancel
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kuv/core/backend.h"
#include "kuv/core/clock.h"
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
#include "platform/task.h"
#include "platform/time.h"
#include "platform/text_input.h"

namespace kuv {
namespace {

// Runs a modal text dialog, either from scripted values or as sprites with an event loop of its
// own. Both ways put the field texts into the caller's buffers, call the changed callback to learn
// the status and whether OK is allowed, ask the accept callback when OK is pressed, and end in
// finish, which logs the dialog and gives the result. The window keeps working copies of the texts
// and copies them out before each callback. KuvTextDialogRun checks the fields first, since the
// window has room for two.
constexpr int32_t kDialogPriority = -200;
constexpr int kStatusSize = 256;

// Only a is lowered, so b must be given in lower case: "Cancel" matches "cancel".
bool same_word(const std::string& a, const char* b) {
  if (a.size() != std::strlen(b)) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
  return true;
}

// The defaults serve a dialog without a changed callback: OK allowed, no status.
struct Check {
  bool ok_allowed = true;
  std::string status;
};

Check run_changed(KuvTextDialog* d) {
  Check c;
  if (!d->changed) return c;
  // Zeroed, so a callback that writes nothing leaves an empty status.
  char status[kStatusSize] = {};
  c.ok_allowed = d->changed(d->arg, d, status, sizeof status) != 0;
  c.status = status;
  return c;
}

// A dialog without an accept callback takes any OK. Callers test ok_allowed first, so accept is
// not asked while changed forbids OK.
bool run_accept(KuvTextDialog* d) { return !d->accept || d->accept(d->arg, d) != 0; }

int finish(const KuvTextDialog* d, bool ok, const std::string& status = {}) {
  std::string line = std::string("dialog \"") + (d->title ? d->title : "") + "\"";
  for (int i = 0; i < d->field_count; ++i) {
    std::string text = d->fields[i].text;
    // Turns each line break into a backslash and an n, so a multi-line field still logs as one
    // line.
    for (size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) text.replace(at, 2, "\\n");
    line += " \"" + text + "\"";
  }
  if (!status.empty()) line += " [" + status + "]";
  log_line(16, line + (ok ? " -> ok" : " -> cancel"));
  return ok ? 1 : 0;
}

int run_headless(KuvTextDialog* d) {
  const bool cancel = same_word(options().answer, "cancel");
  Check c = run_changed(d);  // the dialog opens
  for (;;) {
    bool typed = false;
    for (int i = 0; i < d->field_count; ++i) {
      std::string text;
      // With no value left the field keeps its present text.
      if (!take_scripted_text(&text)) continue;
      copy_text_bounded(text, d->fields[i].text, d->fields[i].size);
      typed = true;
    }
    if (typed) c = run_changed(d);
    // Tested after a round of values has been taken and checked, so a cancelled dialog also uses
    // up its values and logs them.
    if (cancel) return finish(d, false, c.status);
    if (c.ok_allowed && run_accept(d)) return finish(d, true, c.status);
    // Ends the loop: with nothing new typed, a refused OK would be refused again. With values "a"
    // and "b" and "a" refused, the second round tries "b".
    if (!typed) return finish(d, false, c.status);
  }
}

// The dialog drawn over the game screen in a window.
class WindowDialog {
 public:
  explicit WindowDialog(KuvTextDialog* d) : d_(d) {
    const int gw = platform().params.render_width, gh = platform().params.render_height;
    // Leaves 20 pixels on each side, within 200 to 640: a game width of 640 gives 600, and 1280
    // gives 640.
    width_ = std::min(640, std::max(200, gw - 40));
    // y runs down the panel, and boxes, choices and buttons are kept relative to it. A one-line
    // field with three choices has its box at 74, its choices at 104 and the status at 170; the
    // buttons follow at 196, for a height of 230.
    int y = 8 + kLine * 2;  // title, note
    for (int i = 0; i < d->field_count; ++i) {
      const KuvTextDialogField& f = d->fields[i];
      y += kLine;  // label
      boxes_[i] = {8, y, width_ - 16, f.multi_line ? kLine * 3 : kLine + 4};
      y += boxes_[i].h + 4;
      choices_y_[i] = y;
      y += std::min(f.choice_count, kChoiceLines) * kLine;
    }
    status_y_ = y;
    y += kLine + 4;
    ok_ = {width_ - 8 - 2 * kButton - 8, y, kButton, kLine + 4};
    cancel_ = {width_ - 8 - kButton, y, kButton, kLine + 4};
    height_ = std::min(gh, y + kLine + 12);
    x_ = (gw - width_) / 2;
    y_ = (gh - height_) / 2;
    panel_ = KuvSpriteCreate(0, width_, height_, kDialogPriority);
    KuvSpriteSetPos(panel_, static_cast<float>(x_), static_cast<float>(y_), 0);
    KuvSpriteViewCtrl(panel_, 1);
    for (int i = 0; i < d->field_count; ++i) {
      texts_[i] = d->fields[i].text;
      fields_[i] = KuvSpriteCreate(0, boxes_[i].w, boxes_[i].h, kDialogPriority - 1);
      KuvSpriteSetPos(fields_[i], static_cast<float>(x_ + boxes_[i].x), static_cast<float>(y_ + boxes_[i].y), 0);
      KuvSpriteViewCtrl(fields_[i], 1);
    }
  }
  ~WindowDialog() {
    KuvSpriteRelease(0, panel_);
    for (KuvHandle f : fields_) KuvSpriteRelease(0, f);
    // Keeps the Enter or click that closed the dialog from reaching the game; keys still down stay
    // hidden until they are released.
    KuvInputClear();
  }
  // The destructor releases the sprites, so a copy would release them twice.
  WindowDialog(const WindowDialog&) = delete;
  WindowDialog& operator=(const WindowDialog&) = delete;

  int run() {
    // Gives the callback the opening texts and draws the panel before the first frame is shown.
    changed();
    for (;;) {
      if (!backend()->pump_events(platform().frame)) {
        KuvEnd();
        return finish(d_, false);
      }
      // The clock is brought up to date before the frame begins, because key repeat is timed by
      // the value passed in.
      KuvUpdateTime();
      input_begin_frame(KuvtimeGetTime());
      const int action = handle_input();
      if (action < 0) return finish(d_, false);
      if (action > 0 && check_.ok_allowed) {
        // Enter or a click on OK leaves handle_input before changed() runs, so text typed in the
        // same frame is not yet in the caller's buffers.
        store();
        if (run_accept(d_)) return finish(d_, true);
      }
      backend()->present(render_compose());
      std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
  }

 private:
  struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    // The right and bottom edges are outside: x 8 and w 100 cover 8 to 107.
    bool has(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
  };
  static constexpr int kLine = 22, kButton = 110, kChoiceLines = 6, kFont = 18;

  // 1 OK, -1 Cancel, 0 nothing.
  int handle_input() {
    bool edited = false;
    std::string typed;
    // Text is taken before the keys, so characters that arrive together with Enter or Tab go to
    // the field that had the focus.
    while (input_take_text(&typed)) {
      texts_[focus_] += typed_to_cp932(typed);
      edited = true;
    }
    // The repeating word lets a held Backspace go on erasing; the other keys use Push and act once
    // per press.
    const uint32_t keys = KuvInputGetKeyOnEx();
    const uint32_t push = KuvInputGetKeyPush();
    if ((keys & KUV_KEY_BACKSPACE) && !texts_[focus_].empty()) {
      erase_last_character(&texts_[focus_]);
      edited = true;
    }
    if (push & KUV_KEY_ESCAPE) return -1;
    if (push & KUV_KEY_TAB) focus_ = (focus_ + 1) % d_->field_count;
    if (push & KUV_KEY_ENTER) {
      if (!d_->fields[focus_].multi_line) return 1;
      texts_[focus_] += "\r\n";
      edited = true;
    }
    if (push & KUV_KEY_LBUTTON) {
      const int mx = KuvInputGetMouseX() - x_, my = KuvInputGetMouseY() - y_;
      if (ok_.has(mx, my)) return 1;
      if (cancel_.has(mx, my)) return -1;
      for (int i = 0; i < d_->field_count; ++i) {
        if (boxes_[i].has(mx, my)) focus_ = i;
        const KuvTextDialogField& f = d_->fields[i];
        // The test for a point above the list is needed because division rounds toward zero: -5 /
        // 22 is 0 and would pick the first choice. 30 pixels below the top gives row 1.
        const int row = my >= choices_y_[i] ? (my - choices_y_[i]) / kLine : -1;
        if (row >= 0 && row < std::min(f.choice_count, kChoiceLines) && mx >= 8 && mx < width_ - 8) {
          texts_[i] = f.choices[row] ? f.choices[row] : "";
          focus_ = i;
          edited = true;
        }
      }
    }
    // Without an edit the panel is still redrawn, which shows a focus moved by Tab or a click.
    if (edited) changed();
    else redraw();
    return 0;
  }

  void store() {
    for (int i = 0; i < d_->field_count; ++i) copy_text_bounded(texts_[i], d_->fields[i].text, d_->fields[i].size);
  }
  // The callback reads the caller's buffers, so they are filled first, and the drawing needs the
  // new status and OK state, so it comes last. Text the callback writes into a field is not read
  // back; the next store() overwrites it.
  void changed() {
    store();
    check_ = run_changed(d_);
    redraw();
  }
  void text_at(const std::string& text, int x, int y, uint32_t colour) {
    KuvFontSetColor(colour, colour);
    if (!text.empty()) KuvSpriteCreateTextEx(panel_, text.c_str(), x, y, -1);
  }
  void button(const Rect& r, const std::string& label, bool enabled) {
    const int32_t edge[4] = {r.x, r.y, r.x + r.w, r.y + r.h};
    const int32_t face[4] = {r.x + 1, r.y + 1, r.x + r.w - 1, r.y + r.h - 1};
    // Painting the face one pixel smaller over the edge colour leaves a one-pixel border.
    KuvSpritePaint(panel_, edge, 0xFF606060u);
    KuvSpritePaint(panel_, face, enabled ? 0xFFFFFFFFu : 0xFFD0D0D0u);
    text_at(label, r.x + 8, r.y + 2, enabled ? 0xFF000000u : 0xFF909090u);
  }
  void redraw() {
    KuvSpritePaint(panel_, nullptr, 0xFF404040u);
    const int32_t inner[4] = {2, 2, width_ - 2, height_ - 2};
    KuvSpritePaint(panel_, inner, 0xFFECECECu);
    // The setters' results are kept as the previous values and put back below, with the colours,
    // so the game's own text is not drawn in the dialog's font.
    const int32_t size = KuvFontSetFontSize(kFont), type = KuvFontSetType(0), effect = KuvFontSetEffect(0);
    uint32_t colour = 0, edge = 0;
    KuvFontGetColor(&colour, &edge);
    text_at(d_->title ? d_->title : "", 8, 6, 0xFF000000u);
    text_at(d_->note ? d_->note : "", 8, 6 + kLine, 0xFF303030u);
    for (int i = 0; i < d_->field_count; ++i) {
      const KuvTextDialogField& f = d_->fields[i];
      text_at(f.label ? f.label : "", 8, boxes_[i].y - kLine + 2, 0xFF000000u);
      for (int row = 0; row < std::min(f.choice_count, kChoiceLines); ++row)
        text_at(f.choices[row] ? f.choices[row] : "", 16, choices_y_[i] + row * kLine, 0xFF204080u);
    }
    text_at(check_.status, 8, status_y_, 0xFF000000u);
    button(ok_, "OK", check_.ok_allowed);
    button(cancel_, adv::os::utf8_to_cp932(reinterpret_cast<const char*>(u8"キャンセル")), true);
    KuvFontSetFontSize(size);
    KuvFontSetType(type);
    KuvFontSetEffect(effect);
    KuvFontSetColor(colour, edge);
    // Each field is a sprite of its own, drawn after the font is restored; the font size is passed
    // in, and the last argument marks the focused field.
    for (int i = 0; i < d_->field_count; ++i) draw_text_box(fields_[i], texts_[i], kFont, 0, i == focus_);
  }

  KuvTextDialog* d_;
  int x_ = 0, y_ = 0, width_ = 0, height_ = 0, status_y_ = 0;
  Rect boxes_[2], ok_, cancel_;
  int choices_y_[2] = {};
  std::string texts_[2];
  KuvHandle panel_ = 0;
  KuvHandle fields_[2] = {};
  int focus_ = 0;
  Check check_;
};

}  // namespace
}  // namespace kuv

extern "C" int KuvTextDialogRun(KuvTextDialog* dialog) {
  // A dialog that cannot be run returns 0, the same as a cancel, but is not logged.
  if (!dialog || dialog->field_count < 1 || dialog->field_count > 2) return 0;
  for (int i = 0; i < dialog->field_count; ++i)
    if (!dialog->fields[i].text || dialog->fields[i].size <= 0) return 0;
  // Having no backend counts as headless, as there is nothing to pump events or present.
  if (!kuv::backend() || kuv::backend()->headless()) return kuv::run_headless(dialog);
  kuv::WindowDialog window(dialog);
  return window.run();
}
