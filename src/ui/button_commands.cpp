// Group 0x08, groups and buttons: creating and releasing groups, making buttons from images
// (btn_set, btn_set_ex) and from a layer's pixels (btn_blt), releasing them, links, tips and
// child images.
#include "ui/button_commands.h"

#include <cstdio>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/anim.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/button.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "sound/sound_load.h"

namespace {

// Carries out the script commands that create and remove buttons in the groups held by c->buttons.
// A command pops its operands in script order, checks the group and button numbers and then works
// on one slot of that group. btn_init has to come first, because AllocButtonImage refuses a group
// that is not initialised. btn_set and btn_set_ex share SetButton, while btn_blt builds its sprite
// from a layer; each empties the slot, allocates a bank image, registers its sprite with the
// platform group and then fills the slot. The range checks at the end also serve the other button
// commands.
constexpr int32_t kSoundTypeSe0 = 5;

// An information word holds the raw bits of a float, so they are copied, not converted: 0x3F800000
// reads as 1.0, where a numeric cast would give 1065353216. memcpy also avoids the aliasing
// trouble of reading through a cast pointer.
float InfoFloat(const uint32_t* info, int word) {
  float f;
  std::memcpy(&f, &info[word], sizeof f);
  return f;
}

void PutInfoFloat(uint32_t* info, int word, float f) { std::memcpy(&info[word], &f, sizeof f); }

// ---- btn_init / btn_uninit ---------------------------------------------------------------

// A sound reference of btn_init: its loaded handle, 0 for none or a failed load.
KuvHandle LoadGroupSound(AdvContext* c, int32_t id) {
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(id), true);
  return name[0] ? AdvSoundLoad(c, name, kSoundTypeSe0, 1.0f, nullptr) : 0;
}

int CmdBtnInit(AdvContext* c) {
  AdvArgs args(c);
  // Declarators of one declaration are initialised from left to right, so the operands are popped
  // in this order. As arguments of a single call their order would be unspecified.
  const int32_t group = args.Int(), sound0 = args.Int(), sound1 = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_init %d, %d, %d", group, sound0, sound1);
  if (group < 0 || group >= ADV_BUTTON_GROUPS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_init  %d over ID", group);
    return 1;
  }
  // Tested before any sound is loaded, so a second btn_init on a live group changes nothing and
  // leaves no extra sound handles behind.
  if (c->buttons.groups[group].bInit) {
    static const AdvSjisText kLine(u8"btn_init[%d] : 既に初期化されています。");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), group);
    return 1;
  }
  // ADV_FILE_NONE gives the group both number 0 and handle 0 for that sound; the two sounds are
  // decided separately, so one can be present without the other.
  const bool has0 = static_cast<uint32_t>(sound0) != ADV_FILE_NONE;
  const bool has1 = static_cast<uint32_t>(sound1) != ADV_FILE_NONE;
  const KuvHandle hover = has0 ? LoadGroupSound(c, sound0) : 0;
  const KuvHandle click = has1 ? LoadGroupSound(c, sound1) : 0;
  AdvButtonGroupInit(c, group, has0 ? sound0 : 0, has1 ? sound1 : 0, hover, click);
  return 1;
}

// A bad group is logged and the command still returns 1, unlike the commands built on
// AdvButtonSetupCheck, which return 0.
int CmdBtnUninit(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_uninit  %d", group);
  if (group < 0 || group >= ADV_BUTTON_GROUPS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_uninit  %d over ID", group);
    return 1;
  }
  AdvButtonGroupUninit(c, group);
  return 1;
}

// ---- btn_set / btn_set_ex --------------------------------------------------------------------

struct ButtonOrder {
  // click, on and off are script labels that end up in the slot's label fields, and entry goes
  // unchanged to KuvButtonEntryEx. btn_blt fills the same structure but leaves file and the
  // placement at their defaults.
  int32_t group = 0, button = 0, file = 0;
  uint32_t click = 0, on = 0, off = 0;
  int32_t entry = 0;
  bool placed = false;          // btn_set_ex: x, y and the shown size go into the sprite first
  int32_t x = 0, y = 0, width = 0, height = 0;
};

// Unregisters an existing button and releases its image; the slot keeps its tips and flags.
void RemoveButton(AdvContext* c, int32_t group, int32_t button) {
  AdvButton& b = c->buttons.groups[group].buttons[button];
  // An empty slot needs no work. Otherwise the platform entry goes first, since deleting it needs
  // the sprite handle that the image holds; clearing lpImage is what marks the slot as empty for
  // the other commands.
  if (!b.lpImage) return;
  KuvButtonDelete(AdvButtonPlatformGroup(c, group), b.lpImage->hSprite);
  AdvImageRelease(b.lpImage);
  b.lpImage = nullptr;
}

// The name to load (the layout's file when graphic.dat has a record) and the priority.
struct ResolvedName {
  char name[32] = {};    // as the operand names it
  char load[32] = {};    // what is loaded
  AdvLayoutRecord layout = {};
  int32_t priority = 0;
};

// Starts from the operand's own name and the button's priority. A layout record replaces the name
// to load and shifts the priority by its class: class 2 adds twice ADV_LAYOUT_PRIORITY_STEP.
// r.name keeps the operand's name, because the layout is searched by it and SetButton may store it
// in the image.
ResolvedName Resolve(AdvContext* c, int32_t file, int32_t button) {
  ResolvedName r;
  AdvGetFileName(c, r.name, static_cast<uint32_t>(file), true);
  std::memcpy(r.load, r.name, sizeof r.load);
  r.priority = AdvButtonPriority(c, button);
  if (AdvLayoutFind(r.name, &r.layout)) {
    std::memcpy(r.load, r.layout.szFile, sizeof r.load);
    // The copy takes all 32 bytes, so a file name that fills them would have no terminator without
    // this.
    r.load[31] = 0;
    r.priority += r.layout.lPriorityClass * ADV_LAYOUT_PRIORITY_STEP;
  }
  return r;
}

// btn_set_ex: the position and the shown size go into the sprite's information.
void PlaceSprite(KuvHandle sprite, const ButtonOrder& o) {
  uint32_t info[KUV_INFO_WORDS] = {};
  // The block is read, changed in four words and written back whole, so the remaining words keep
  // the sprite's own values. Position goes in as float bits, the cell size as plain integers.
  KuvSpriteGetInfo(sprite, info);
  PutInfoFloat(info, KUV_INFO_X, static_cast<float>(o.x));
  PutInfoFloat(info, KUV_INFO_Y, static_cast<float>(o.y));
  info[KUV_INFO_CELL_WIDTH] = static_cast<uint32_t>(o.width);
  info[KUV_INFO_CELL_HEIGHT] = static_cast<uint32_t>(o.height);
  KuvSpriteSetInfo(sprite, info);
}

// The image takes the sprite's placement and look, with the layout's offsets, scale and colour.
void TakeSprite(AdvImage* image, const uint32_t* info, const AdvLayoutRecord& layout) {
  // Integer and float forms are filled side by side and have to agree. The integer form drops the
  // fraction toward zero: 12.75 becomes 12 and -3.5 becomes -3.
  AdvImageTransform& t = image->t;
  t.fpos[0] = InfoFloat(info, KUV_INFO_X);
  t.fpos[1] = InfoFloat(info, KUV_INFO_Y);
  t.pos[0] = static_cast<int32_t>(t.fpos[0]);
  t.pos[1] = static_cast<int32_t>(t.fpos[1]);
  t.posOffset[0] = layout.lX;
  t.posOffset[1] = layout.lY;
  t.fposOffset[0] = static_cast<float>(layout.lX);
  t.fposOffset[1] = static_cast<float>(layout.lY);
  for (int k = 0; k < 3; ++k) {
    t.frotation[k] = InfoFloat(info, KUV_INFO_ROTATE_X + k);
    t.rotation[k] = static_cast<int32_t>(t.frotation[k]);
  }
  // A layout scale is a percentage for both axes, so 150 gives 1.5. Without the flag the sprite's
  // x and y scales are taken over and may differ.
  if (layout.dwFlags & ADV_LAYOUT_SCALE) {
    t.scale[0] = t.scale[1] = static_cast<float>(layout.lScale) / 100.0f;
  } else {
    t.scale[0] = InfoFloat(info, KUV_INFO_SCALE_X);
    t.scale[1] = InfoFloat(info, KUV_INFO_SCALE_Y);
  }
  t.dwColour = (layout.dwFlags & ADV_LAYOUT_COLOUR) ? layout.dwColour : info[KUV_INFO_COLOR];
}

// The new bank image of the button, or null (logged) when the group is not initialised or the
// slot lies past the image pool (group 15's last buttons).
AdvImage* AllocButtonImage(AdvContext* c, int32_t group, int32_t button, const char* command) {
  // The index counts through the whole image pool and is negative for a slot without an image.
  // AdvImageAlloc wants the number within the bank, which is why the bank's base is subtracted
  // below.
  const int32_t index = AdvButtonImageIndex(group, button);
  if (!c->buttons.groups[group].bInit || index < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s %d, %d : the group is not initialised or the button has no image slot",
                   command, group, button);
    return nullptr;
  }
  return AdvImageAlloc(ADV_IMAGE_KIND_BANK, index - ADV_IMAGE_BANK_BASE);
}

// The slot gets the image and the labels; tips and flags keep their values.
void FillSlot(AdvContext* c, const ButtonOrder& o, AdvImage* image) {
  AdvButton& b = c->buttons.groups[o.group].buttons[o.button];
  b.lpImage = image;
  b.lClickLabel = static_cast<int32_t>(o.click);
  b.lOnLabel = static_cast<int32_t>(o.on);
  b.lOffLabel = static_cast<int32_t>(o.off);
  // Setting a button drops its link, so btn_link has to come after both buttons have been set.
  b.lLink = 0;
}

// The old button is removed before the new one is tried, so a failed allocation or load leaves the
// slot empty and does not bring the old button back. FillSlot runs only after the sprite exists,
// so a slot never gets an image without one here.
int SetButton(AdvContext* c, const ButtonOrder& o) {
  if (!AdvButtonSetupCheck(o.group, o.button)) return 0;
  RemoveButton(c, o.group, o.button);
  const ResolvedName r = Resolve(c, o.file, o.button);
  AdvImage* image = AllocButtonImage(c, o.group, o.button, o.placed ? "btn_set_ex" : "btn_set");
  if (!image) return 0;
  image->hSprite = AdvSpriteLoadUnlocked(r.load, 0, 0, r.priority);
  if (!image->hSprite) {
    AdvImageReleaseNow(image);
    return 0;
  }
  KuvButtonEntryEx(AdvButtonPlatformGroup(c, o.group), image->hSprite, o.entry);
  // The placement has to reach the sprite before its information is read below, because TakeSprite
  // copies x and y from that block into the image.
  if (o.placed) PlaceSprite(image->hSprite, o);
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  image->lFileNo = o.file;
  // A string variable can hold another text later, so for such a reference the name found now is
  // kept along with the number.
  if (static_cast<uint32_t>(o.file) & ADV_FILE_STRING_VARIABLE) std::memcpy(image->szFileName, r.name, 32);
  TakeSprite(image, info, r.layout);
  AdvImageApplyLayout(image, r.layout, 0xFFFFFFFF);
  FillSlot(c, o, image);
  AdvImageApply(image);
  // Only the placed form sets a state here, enabled and with row 0, the same call that
  // btn_set_state makes.
  if (o.placed) AdvButtonSetState(c, o.group, o.button, 1, 0);
  AdvDisplayRequestQueue(c, ADV_REQUEST_BUTTON_SET, o.group, o.button);
  return 1;
}

// The arguments both forms share, in pop order.
ButtonOrder ReadOrder(AdvArgs& args) {
  ButtonOrder o;
  o.group = args.Int();
  o.button = args.Int();
  o.file = args.Int();
  o.click = args.Label();
  o.on = args.Label();
  o.off = args.Label();
  o.entry = args.Int();
  return o;
}

int CmdBtnSet(AdvContext* c) {
  AdvArgs args(c);
  const ButtonOrder o = ReadOrder(args);
  const int result = SetButton(c, o);
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(o.file), false);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set  %d, %d, %s, %d, %d, %d, %d", o.group, o.button, name,
                 static_cast<int>(o.click), static_cast<int>(o.on), static_cast<int>(o.off), o.entry);
  return result;
}

int CmdBtnSetEx(AdvContext* c) {
  AdvArgs args(c);
  ButtonOrder o = ReadOrder(args);
  o.placed = true;
  o.x = args.Int();
  o.y = args.Int();
  // These two operands are only traced, but they must be popped here because width and height come
  // after them.
  const int32_t traced0 = args.Int(), traced1 = args.Int();
  o.width = args.Int();
  o.height = args.Int();
  const int result = SetButton(c, o);
  char name[32];
  AdvGetFileName(c, name, static_cast<uint32_t>(o.file), false);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_ex  %d, %d, %s, %d, %d, %d, %d, %d, %d, %d, %d", o.group, o.button,
                 name, static_cast<int>(o.click), static_cast<int>(o.on), static_cast<int>(o.off), o.entry, o.x,
                 o.y, traced0, traced1);
  return result;
}

// ---- btn_blt -----------------------------------------------------------------------------------

// The source layer's image, or null (logged) for a layer outside 0..127 or an empty layer.
AdvImage* SourceLayerImage(AdvContext* c, int32_t layer) {
  AdvLayer* l = AdvLayerGet(c, layer);
  if (!l || !l->lpImage || !l->lpImage->hSprite) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_blt : layer %d holds no image", layer);
    return nullptr;
  }
  return l->lpImage;
}

// The image takes the source sprite's placement and look; its colour loses the alpha byte.
void TakeSource(AdvImage* image, const uint32_t* info) {
  AdvImageTransform& t = image->t;
  t.fpos[0] = InfoFloat(info, KUV_INFO_X);
  t.fpos[1] = InfoFloat(info, KUV_INFO_Y);
  t.pos[0] = static_cast<int32_t>(t.fpos[0]);
  t.pos[1] = static_cast<int32_t>(t.fpos[1]);
  // No layout record is involved here, so the offsets come from the source sprite, where they are
  // stored as integers and not as float bits.
  t.posOffset[0] = static_cast<int32_t>(info[KUV_INFO_OFFSET_X]);
  t.posOffset[1] = static_cast<int32_t>(info[KUV_INFO_OFFSET_Y]);
  for (int k = 0; k < 3; ++k) {
    t.frotation[k] = InfoFloat(info, KUV_INFO_ROTATE_X + k);
    t.rotation[k] = static_cast<int32_t>(t.frotation[k]);
  }
  t.scale[0] = InfoFloat(info, KUV_INFO_SCALE_X);
  t.scale[1] = InfoFloat(info, KUV_INFO_SCALE_Y);
  // For example 0x80FFFFFF becomes 0x00FFFFFF: the tint stays and the top byte is cleared.
  t.dwColour = info[KUV_INFO_COLOR] & 0x00FFFFFFu;
  t.colourOffset[0] = 0;
}

int CmdBtnBlt(AdvContext* c) {
  AdvArgs args(c);
  ButtonOrder o;
  o.group = args.Int();
  o.button = args.Int();
  const int32_t layer = args.Int();
  o.click = args.Label();
  o.on = args.Label();
  o.off = args.Label();
  o.entry = args.Int();
  // Two operands are popped and dropped; without these calls rect_w and rect_h would receive their
  // values.
  args.Int();
  args.Int();
  const int32_t rect_w = args.Int(), rect_h = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_blt  %d, %d, %d, %d, %d, %d, %d", o.group, o.button, layer,
                 static_cast<int>(o.click), static_cast<int>(o.on), static_cast<int>(o.off), o.entry);
  if (!AdvButtonSetupCheck(o.group, o.button)) return 0;
  // Looked up before the old button is removed, so a layer without an image leaves the existing
  // button untouched.
  const AdvImage* source = SourceLayerImage(c, layer);
  if (!source) return 0;
  RemoveButton(c, o.group, o.button);
  AdvImage* image = AllocButtonImage(c, o.group, o.button, "btn_blt");
  if (!image) return 0;
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(source->hSprite, info);
  const int32_t w = static_cast<int32_t>(info[KUV_INFO_WIDTH]), h = static_cast<int32_t>(info[KUV_INFO_HEIGHT]);
  // The sprite is as large as the whole source, not as the rectangle. With a source of 100 by 120
  // and a rectangle of 100 by 40, all 120 rows are copied and the rectangle set below covers the
  // top 40.
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), w, h, AdvButtonPriority(c, o.button));
  if (!image->hSprite) {
    AdvImageReleaseNow(image);
    return 0;
  }
  KuvCopySpriteToSpriteRGB(image->hSprite, 0, 0, source->hSprite, 0, 0, w, h);
  const int32_t rect[4] = {0, 0, rect_w, rect_h};
  KuvSpriteSetRect(image->hSprite, rect);
  KuvSpriteSetOffsetRect(image->hSprite, rect_w, rect_h);
  // The view stays off until the placement has been applied and is turned on afterwards. No
  // display request is queued, unlike in SetButton, so the button does not wait for one.
  KuvSpriteViewCtrl(image->hSprite, 0);
  KuvButtonEntryEx(AdvButtonPlatformGroup(c, o.group), image->hSprite, o.entry);
  TakeSource(image, info);
  FillSlot(c, o, image);
  AdvImageApply(image);
  KuvSpriteViewCtrl(image->hSprite, 1);
  AdvAnimStart(image->dwAnimeNo);
  return 1;
}

// ---- btn_release -------------------------------------------------------------------------------

void ReleaseButton(AdvContext* c, int32_t group, int32_t n) {
  AdvButtonGroup& g = c->buttons.groups[group];
  AdvButton& b = g.buttons[n];
  if (!b.lpImage) return;
  KuvButtonDelete(AdvButtonPlatformGroup(c, group), b.lpImage->hSprite);
  AdvImageRelease(b.lpImage);
  // The group may still point at this slot as the hovered one. The number is recorded as last
  // left, the leave handling runs, and both hover pointers are cleared so that they do not outlive
  // the button.
  if (g.lpHovered == &b) {
    g.lLastLeft = n;
    AdvButtonLeave(c, &b);
    g.lpHovered = nullptr;
    g.lpHoveredImage = nullptr;
  }
  // Wiped last, because AdvButtonLeave is handed this slot and still finds its labels in it.
  // Unlike RemoveButton, this also drops tips, flags and link.
  b = AdvButton{};
}

int CmdBtnRelease(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_release  %d, %d", group, button);
  if (!AdvButtonSetupGroupCheck(group)) return 0;
  if (button == -1) {
    // -1 releases the whole group, and empty slots return at once. Another number outside 0..127
    // is passed over without a log, and the command still returns 1.
    for (int32_t n = 0; n < ADV_BUTTONS_PER_GROUP; ++n) ReleaseButton(c, group, n);
  } else if (button >= 0 && button < ADV_BUTTONS_PER_GROUP) {
    ReleaseButton(c, group, button);
  }
  return 1;
}

// ---- links, tips and child images -------------------------------------------------------------

int CmdBtnLink(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), a = args.Int(), b = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_link  %d, %d, %d", group, a, b);
  if (!AdvButtonSetupCheck(group, a) || !AdvButtonSetupCheck(group, b)) return 0;
  AdvButtonGroup& g = c->buttons.groups[group];
  // The link is stored in both directions, so btn_get_link answers with the partner from either
  // side.
  g.buttons[a].lLink = b;
  g.buttons[b].lLink = a;
  return 1;
}

// btn_get_link and btn_get_tips: one word of a set-up button as the result, traced by TRACE
// (value, group, button).
int GetButtonWord(AdvContext* c, int32_t AdvButton::*word, const char* trace) {
  // WORD picks the slot field, so one body serves both queries. Only the numbers are checked, not
  // whether an image exists; on bad numbers no result is set.
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int();
  if (!AdvButtonSetupCheck(group, button)) return 0;
  const int32_t value = c->buttons.groups[group].buttons[button].*word;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, trace, value, group, button);
  AdvSetResult(c, value);
  return 1;
}

int CmdBtnGetLink(AdvContext* c) { return GetButtonWord(c, &AdvButton::lLink, "btn_get_link  %d(%d, %d)"); }

int CmdBtnSetTips(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), button = args.Int(), tips = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "btn_set_tips  %d(%d, %d)", group, button, tips);
  if (!AdvButtonSetupCheck(group, button)) return 0;
  // Written to the slot and not to the image, so the value outlives a new btn_set but not a
  // btn_release.
  c->buttons.groups[group].buttons[button].lTips = tips;
  return 1;
}

int CmdBtnGetTips(AdvContext* c) { return GetButtonWord(c, &AdvButton::lTips, "btn_get_tips  %d(%d, %d)"); }

int CmdBtnSetChild(AdvContext* c) {
  AdvArgs args(c);
  const int32_t group = args.Int(), parent = args.Int(), child = args.Int();
  const int32_t x = args.Int(), y = args.Int();
  const bool parent_ok = parent == -1 || (parent >= 0 && parent < ADV_BUTTONS_PER_GROUP);
  const int32_t child_index = AdvButtonImageIndex(group, child);
  if (group < 0 || group >= ADV_BUTTON_GROUPS || !parent_ok || child_index < 0) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn_set_child  ArgumentOutOfRange Error: grp=%d parent=%d child=%d", group,
                   parent, child);
    return 1;
  }
  // Parent -1 detaches the child: a null image and number 0 are passed on, and x and y are not
  // used.
  if (parent == -1) {
    AdvButtonChildSet(group, child, nullptr, 0);
    return 1;
  }
  AdvImage* image = AdvImagePoolAt(child_index);
  // The parent is named by a packed number: class bits, group from bit 20 up, button in the low
  // bits. Group 2 and parent 5 give 0x00200005 besides the class bits.
  const uint32_t number = ADV_IMAGE_CLASS_BANK | static_cast<uint32_t>(group) << 20 | static_cast<uint32_t>(parent);
  AdvButtonChildSet(group, child, image, number);
  image->t.posOffset[0] = x;
  image->t.posOffset[1] = y;
  image->t.fposOffset[0] = static_cast<float>(x);
  image->t.fposOffset[1] = static_cast<float>(y);
  return 1;
}

// The high part of each code is the group, 0x08, and the low 16 bits are the command. A handler
// must pop exactly the operands its command carries.
const AdvCommandEntry kCommands[] = {
    {0x080000, "btn_init", CmdBtnInit},
    {0x080001, "btn_uninit", CmdBtnUninit},
    {0x080003, "btn_set", CmdBtnSet},
    {0x080008, "btn_release", CmdBtnRelease},
    {0x08001b, "btn_blt", CmdBtnBlt},
    {0x08001c, "btn_link", CmdBtnLink},
    {0x08001e, "btn_get_link", CmdBtnGetLink},
    {0x08001f, "btn_set_tips", CmdBtnSetTips},
    {0x080020, "btn_get_tips", CmdBtnGetTips},
    {0x080029, "btn_set_ex", CmdBtnSetEx},
    {0x08002d, "btn_set_child", CmdBtnSetChild},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace

bool AdvButtonSetupGroupCheck(int32_t group) {
  // The cast turns a negative number into a huge one, so -1 becomes 4294967295 and a single
  // comparison covers both ends of the range.
  if (static_cast<uint32_t>(group) < ADV_BUTTON_GROUPS) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn group over error : %d", group);
  return false;
}

bool AdvButtonSetupCheck(int32_t group, int32_t button) {
  // The group is tested first and a failure stops here, so at most one message is logged.
  if (!AdvButtonSetupGroupCheck(group)) return false;
  if (static_cast<uint32_t>(button) < ADV_BUTTONS_PER_GROUP) return true;
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "btn count over error : %d", button);
  return false;
}

AdvImage* AdvButtonImageOf(AdvContext* context, int32_t group, int32_t button) {
  AdvButton* b = AdvButtonSlot(context, group, button);
  return b ? b->lpImage : nullptr;
}

// Indexes the table without a check, so callers must have validated the group already.
uint32_t AdvButtonPlatformGroup(AdvContext* context, int32_t group) {
  return static_cast<uint32_t>(context->buttons.groups[group].hGroup);
}
