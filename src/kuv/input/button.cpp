// Button groups: sprites that react to the pointer. Each frame a group works out, once, which of
// its buttons is under the pointer and which one was clicked, plays its hover and click sounds and
// shows each button's row for its state (base row + 0 normal, + 1 hovered, + 2 pressed).
#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "kuv/input/button_group.h"
#include "kuv/input/input.h"
#include "platform/button.h"
#include "platform/input.h"
#include "platform/sound.h"
#include "platform/sprite.h"

namespace kuv {
namespace {

// Keeps groups of sprites in a slot table and turns the frame's pointer and key words into one
// reaction per group. KuvButtonGetReaction drives it: the first question of a frame hit-tests the
// buttons, settles the click, plays sounds and sets rows, and later questions in that frame get
// the kept answer. The frame must have been started by input_begin_frame, and a group nobody asks
// about does not see that frame's press or release. The exported functions take one shared
// recursive lock and look groups up by handle, so a stale handle gets 0.
struct Button {
  KuvHandle sprite = 0;
  int param = 0;
  bool enabled = true;
  int row = 0;      // base row: the row of the normal look
  int shown = -1;   // the row last chosen, -1 none yet
};

struct Group {
  uint32_t generation = 0;
  bool used = false;
  KuvHandle sounds[2] = {};  // hover, click
  std::vector<Button> buttons;
  KuvHandle hovered = 0;     // under the pointer in the last computed frame
  KuvHandle pressed = 0;     // release mode: the button the press went down on
  KuvHandle pending = 0;     // KuvButtonSetReaction: reported as a click at the next computation
  uint64_t serial = 0;       // input frame of the cached reaction
  // Needed beside serial: the input frame count also starts at 0, so a new group would otherwise
  // look already computed before the first frame.
  bool computed = false;
  KuvHandle clicked = 0;
  uint32_t reaction[4] = {};
};

struct Groups {
  std::recursive_mutex mutex;
  std::vector<Group> groups;
  int mode = 0;  // 0 react on press, 1 on release
};

Groups& groups() {
  static Groups instance;
  return instance;
}

constexpr uint32_t kIndexBits = 12;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;

// The low 12 bits hold index + 1, so no handle is 0, and the bits above hold the generation. Slot
// 0 in generation 1 gives 0x1001.
KuvHandle MakeHandle(size_t index, uint32_t generation) {
  return (generation << kIndexBits) | static_cast<uint32_t>(index + 1);
}

Group* Find(KuvHandle handle) {
  Groups& all = groups();
  const uint32_t index = handle & kIndexMask;
  if (index == 0 || index > all.groups.size()) return nullptr;
  Group& g = all.groups[index - 1];
  // Rebuilding the handle compares the generation too, so a handle kept from before a release does
  // not reach the group that now uses the slot.
  if (!g.used || MakeHandle(index - 1, g.generation) != handle) return nullptr;
  return &g;
}

Button* FindButton(Group& g, KuvHandle sprite) {
  if (!sprite) return nullptr;
  for (Button& b : g.buttons)
    if (b.sprite == sprite) return &b;
  return nullptr;
}

int32_t Priority(KuvHandle sprite) {
  uint32_t info[KUV_INFO_WORDS] = {};
  // A sprite without info ranks last, yet HitSprite can still choose it when nothing else is hit.
  if (!KuvSpriteGetInfo(sprite, info)) return INT32_MAX;
  return static_cast<int32_t>(info[KUV_INFO_PRIORITY]);
}

// The enabled, shown button whose visible cell lies under (x, y); the smallest priority wins,
// the earlier entry on a tie.
KuvHandle HitSprite(const Group& g, int x, int y) {
  // The input side reports (-1, -1) once the pointer has left the window.
  if (x < 0 || y < 0) return 0;
  KuvHandle best = 0;
  int32_t best_priority = INT32_MAX;
  for (const Button& b : g.buttons) {
    if (!b.enabled || !KuvSpriteHit(b.sprite, x, y, 0)) continue;
    const int32_t priority = Priority(b.sprite);
    // Strictly less keeps the earlier entry on a tie: priorities 5, 3, 3 pick the second button.
    // The test on best lets a first hit of INT32_MAX count.
    if (!best || priority < best_priority) {
      best = b.sprite;
      best_priority = priority;
    }
  }
  return best;
}

void ShowRow(Button& b, int state) {
  const int row = b.row + state;
  // Touches the sprite only when the row changes; setting shown to -1 beforehand forces the next
  // call through.
  if (row == b.shown) return;
  b.shown = row;
  KuvSpriteRectSetPos(b.sprite, 0, row);
}

void ShowRows(Group& g, uint32_t held) {
  for (Button& b : g.buttons) {
    int state = 0;
    // The pressed look needs the pointer on the button. The clicked test keeps it for the frame of
    // a release-mode click, when the mouse button is no longer held.
    if (b.enabled && b.sprite == g.hovered) state = (held & KUV_KEY_LBUTTON) || b.sprite == g.clicked ? 2 : 1;
    ShowRow(b, state);
  }
}

// This frame's reaction, worked out on the first question of the frame.
void Compute(Group& g, int mode) {
  const uint64_t serial = input_frame_serial();
  // Without this a second question in the same frame would play the sounds again and find pending
  // already used up.
  if (g.computed && g.serial == serial) return;
  g.computed = true;
  g.serial = serial;
  const KuvHandle under = HitSprite(g, KuvInputGetMouseX(), KuvInputGetMouseY());
  const uint32_t push = KuvInputGetKeyPush(), pull = KuvInputGetKeyPull();
  KuvHandle clicked = 0;
  if (mode == 0) {
    if (push & KUV_KEY_LBUTTON) clicked = under;
  } else {
    // A click needs press and release on the same button: down on A and up on A clicks A, down on
    // A and up on B clicks nothing. The release is compared before pressed is cleared.
    if (push & KUV_KEY_LBUTTON) g.pressed = under;
    if ((pull & KUV_KEY_LBUTTON) && under && under == g.pressed) clicked = under;
    if (pull & KUV_KEY_LBUTTON) g.pressed = 0;
  }
  // A requested reaction replaces a real click of the same frame. It is used up here even if its
  // button is no longer in the group.
  if (g.pending) {
    if (FindButton(g, g.pending)) clicked = g.pending;
    g.pending = 0;
  }
  // Compared with the previous hover before that is overwritten below, so the sound plays on
  // entering a button and not while resting on it.
  if (under && under != g.hovered) KuvSoundPlay(g.sounds[0], 0);
  if (clicked) KuvSoundPlay(g.sounds[1], 0);
  g.hovered = under;
  g.clicked = clicked;
  g.reaction[0] = clicked;
  g.reaction[1] = under;
  g.reaction[2] = 0;  // no click reaction holds input: never processing
  g.reaction[3] = g.pressed;
  ShowRows(g, KuvInputGetKeyOn());
}

// Clears the sprite from the kept reaction as well, so a repeated question in the same frame no
// longer reports a button that was deleted or disabled.
void Forget(Group& g, KuvHandle sprite) {
  if (g.hovered == sprite) g.hovered = 0;
  if (g.pressed == sprite) g.pressed = 0;
  if (g.pending == sprite) g.pending = 0;
  if (g.clicked == sprite) g.clicked = 0;
  for (uint32_t& word : g.reaction)
    if (word == sprite) word = 0;
}

// Runs f under the lock with the group and button found, and returns 1; returns 0 without calling
// f when either is unknown.
template <typename F>
int WithButton(KuvHandle group, KuvHandle sprite, F f) {
  std::lock_guard<std::recursive_mutex> lock(groups().mutex);
  Group* g = Find(group);
  if (!g) return 0;
  Button* b = FindButton(*g, sprite);
  if (!b) return 0;
  f(*g, *b);
  return 1;
}

}  // namespace

void button_groups_reset() {
  Groups& all = groups();
  std::lock_guard<std::recursive_mutex> lock(all.mutex);
  for (Group& g : all.groups) {
    if (!g.used) continue;
    KuvSoundRelease(g.sounds[0]);
    KuvSoundRelease(g.sounds[1]);
    // The generation outlives the wipe, so handles from before the reset stay invalid when the
    // slot is used again.
    const uint32_t generation = g.generation;
    g = Group{};
    g.generation = generation;
  }
  all.mode = 0;
}

}  // namespace kuv

using kuv::Group;

extern "C" KuvHandle KuvButtonCreateEx(KuvHandle hover_sound, KuvHandle click_sound, int) {
  kuv::Groups& all = kuv::groups();
  std::lock_guard<std::recursive_mutex> lock(all.mutex);
  size_t index = 0;
  while (index < all.groups.size() && all.groups[index].used) ++index;
  // The last usable index is 4094, whose index + 1 = 4095 just fills the 12 bits.
  if (index > kuv::kIndexMask - 1) return 0;
  if (index == all.groups.size()) all.groups.emplace_back();
  Group& g = all.groups[index];
  // Generations run from 1 to 0xFFFFF, the 20 bits left in a handle, and wrap back to 1, skipping
  // the 0 of a slot never used.
  const uint32_t generation = ((g.generation + 1) & 0xFFFFF) ? (g.generation + 1) & 0xFFFFF : 1;
  g = Group{};
  g.generation = generation;
  g.used = true;
  g.sounds[0] = hover_sound;
  g.sounds[1] = click_sound;
  return kuv::MakeHandle(index, generation);
}

extern "C" int KuvButtonRelease(KuvHandle group) {
  std::lock_guard<std::recursive_mutex> lock(kuv::groups().mutex);
  Group* g = kuv::Find(group);
  if (!g) return 0;
  KuvSoundRelease(g->sounds[0]);
  KuvSoundRelease(g->sounds[1]);
  const uint32_t generation = g->generation;
  *g = Group{};
  g->generation = generation;
  return 1;
}

extern "C" int KuvButtonEntryEx(KuvHandle group, KuvHandle sprite, int param) {
  std::lock_guard<std::recursive_mutex> lock(kuv::groups().mutex);
  Group* g = kuv::Find(group);
  if (!g || !sprite) return 0;
  // Entering a sprite twice changes only its param; its place in the order, row and enabled state
  // stay.
  if (kuv::Button* b = kuv::FindButton(*g, sprite)) {
    b->param = param;
    return 1;
  }
  kuv::Button b;
  b.sprite = sprite;
  b.param = param;
  g->buttons.push_back(b);
  return 1;
}

extern "C" int KuvButtonEntry(KuvHandle group, KuvHandle sprite) { return KuvButtonEntryEx(group, sprite, 0); }

extern "C" int KuvButtonDelete(KuvHandle group, KuvHandle sprite) {
  std::lock_guard<std::recursive_mutex> lock(kuv::groups().mutex);
  Group* g = kuv::Find(group);
  if (!g) return 0;
  auto it = std::find_if(g->buttons.begin(), g->buttons.end(),
                         [&](const kuv::Button& b) { return b.sprite == sprite; });
  if (it == g->buttons.end()) return 0;
  g->buttons.erase(it);
  kuv::Forget(*g, sprite);
  return 1;
}

extern "C" int KuvButtonCtrl(KuvHandle group, KuvHandle sprite, int enable) {
  return kuv::WithButton(group, sprite, [&](Group& g, kuv::Button& b) {
    b.enabled = enable != 0;
    if (!b.enabled) {
      // Drops hover, press and pending click at once. If the button is enabled again under the
      // pointer, the next computation counts it as newly entered and plays the hover sound.
      kuv::Forget(g, sprite);
      kuv::ShowRow(b, 0);
    }
  });
}

extern "C" int KuvButtonSetPos(KuvHandle group, KuvHandle sprite, int row) {
  return kuv::WithButton(group, sprite, [&](Group& g, kuv::Button& b) {
    b.row = row;
    // Forces the sprite to be set even if the new row equals the one last shown. A pressed look
    // comes back only with the next computation.
    b.shown = -1;
    kuv::ShowRow(b, b.enabled && g.hovered == sprite ? 1 : 0);
  });
}

extern "C" int KuvButtonReset(KuvHandle group, KuvHandle sprite) {
  return kuv::WithButton(group, sprite, [&](Group& g, kuv::Button& b) {
    // Forgetting the press means that letting go over the button no longer clicks it. The hover is
    // kept, so the next computation can show the hovered row again.
    if (g.pressed == sprite) g.pressed = 0;
    b.shown = -1;
    kuv::ShowRow(b, 0);
  });
}

// If this frame's reaction is already worked out, the click is reported in the next frame that is
// asked about.
extern "C" int KuvButtonSetReaction(KuvHandle group, KuvHandle sprite) {
  return kuv::WithButton(group, sprite, [&](Group& g, kuv::Button&) { g.pending = sprite; });
}

extern "C" KuvHandle KuvButtonGetReaction(KuvHandle group, uint32_t* reaction) {
  kuv::Groups& all = kuv::groups();
  std::lock_guard<std::recursive_mutex> lock(all.mutex);
  Group* g = kuv::Find(group);
  if (!g) {
    if (reaction) std::memset(reaction, 0, 4 * sizeof(uint32_t));
    return 0;
  }
  kuv::Compute(*g, all.mode);
  if (reaction) std::memcpy(reaction, g->reaction, sizeof g->reaction);
  return g->clicked;
}

extern "C" int KuvButtonHitTest(KuvHandle group, int x, int y) { return KuvButtonGetHitSprite(group, x, y) != 0; }

extern "C" KuvHandle KuvButtonGetHitSprite(KuvHandle group, int x, int y) {
  std::lock_guard<std::recursive_mutex> lock(kuv::groups().mutex);
  Group* g = kuv::Find(group);
  return g ? kuv::HitSprite(*g, x, y) : 0;
}

extern "C" int KuvButtonIsProcessing(KuvHandle group) {
  std::lock_guard<std::recursive_mutex> lock(kuv::groups().mutex);
  (void)group;
  return 0;
}

extern "C" void KuvButtonMode(int mode) {
  kuv::Groups& all = kuv::groups();
  std::lock_guard<std::recursive_mutex> lock(all.mutex);
  // Applies to every group, but a reaction already computed this frame stands until the next one.
  all.mode = mode ? 1 : 0;
}
