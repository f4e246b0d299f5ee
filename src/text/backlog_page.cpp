// The backlog page: measuring the entries, building a page of sprites and buttons upward from the
// bottom of the page rectangle, the highlight and the voice replay.
#include "text/backlog_page.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/context.h"
#include "graphics/anim.h"
#include "graphics/image.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/button.h"
#include "platform/font.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/call_records.h"
#include "script/operands.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/int32.h"

namespace {

// Turns history entries into a page of sprites, with entry lTop at the bottom and higher indices
// stacked above it. Opening measures the entries for the scroll limit and height, then builds the
// first page; a build releases the old page before filling slots 0 to lLines - 1. Updating
// recolours those slots and replays the voice of a clicked text, and closing releases everything.
// The per-slot arrays in AdvHistory share one index, which is also the button number within the
// face and jump groups. Voice names are pointers into the history entries, not copies.
constexpr uint32_t kHighlightColour = 0xFF4E4E4E;
constexpr int32_t kTextPriority = 4867;
constexpr int32_t kMarkPriority = 4871;


// Clamping keeps loops inside the fixed arrays whatever number is stored: with 128 slots, a count
// of 200 is treated as 128 and a negative one as 0.
int32_t Count(const AdvHistory& h) { return std::clamp(h.lCount, 0, static_cast<int32_t>(ADV_HISTORY_ENTRIES)); }
int32_t Lines(const AdvHistory& h) { return std::clamp(h.lLines, 0, static_cast<int32_t>(ADV_HISTORY_ENTRIES)); }

// The marker is an empty name whose second byte is 0x81; a name that is merely empty still counts
// as a speaker. The cast is needed where char is signed, since 0x81 would then read as -127 and
// never match.
bool NoSpeaker(const AdvHistoryEntry& e) {
  return e.szName[0] == 0 && static_cast<uint8_t>(e.szName[1]) == 0x81;
}

// The entry's fields as NUL-terminated texts (a restored entry may fill its whole field).
struct EntryTexts {
  char name[sizeof AdvHistoryEntry::szName];
  char text[sizeof AdvHistoryEntry::szText];
  char voice[sizeof AdvHistoryEntry::szVoice];
};
EntryTexts TextsOf(const AdvHistoryEntry& e) {
  // Zeroing the struct and copying one byte less than each field leaves the last byte 0, which
  // terminates a completely filled field.
  EntryTexts t{};
  std::memcpy(t.name, e.szName, sizeof t.name - 1);
  std::memcpy(t.text, e.szText, sizeof t.text - 1);
  std::memcpy(t.voice, e.szVoice, sizeof t.voice - 1);
  return t;
}

// Measures what has been drawn, so it is called after Draw. The rectangle starts zeroed, giving
// height 0 if the call leaves it unwritten.
int32_t RectHeight(KuvHandle sprite) {
  int32_t rect[4] = {0, 0, 0, 0};
  KuvSpriteGetRect(sprite, rect);
  return rect[3];
}


// Draws TEXT into SPRITE with the window's box and fonts.
void Draw(AdvContext* context, KuvHandle sprite, const char* text, AdvTextColours colours) {
  const AdvTextWindow& w = context->textWindow;
  AdvTextRenderMarkup(context, sprite, text, nullptr, nullptr, w.lWidth, w.lHeight, w.lFontSize, w.lRubySize,
                      colours, nullptr);
}

AdvTextColours CurrentColours(const AdvTextWindow& w) { return AdvTextColours{w.dwColour, w.dwEdgeColour}; }

// "VO" + two bytes: "IC" + those two when the first is a digit, else "IC99"; false without "VO".
bool FaceIcon(const char* voice, char (&icon)[32]) {
  // The tests run left to right and stop at the first mismatch, so a voice name shorter than two
  // characters is not read past its terminator.
  if (std::toupper(static_cast<unsigned char>(voice[0])) != 'V' ||
      std::toupper(static_cast<unsigned char>(voice[1])) != 'O')
    return false;
  // Only the first of the two bytes is tested: "vo12_003" gives "IC12", "VO1x" gives "IC1x" and
  // "VOab" gives "IC99".
  const bool digit = std::isdigit(static_cast<unsigned char>(voice[2])) != 0;
  icon[0] = 'I';
  icon[1] = 'C';
  icon[2] = digit ? voice[2] : '9';
  icon[3] = digit ? voice[3] : '9';
  icon[4] = 0;
  return true;
}

void Place(KuvHandle sprite, int32_t x, int32_t y) {
  KuvSpriteSetPos(sprite, static_cast<float>(x), static_cast<float>(y), 0.0f);
}

// The sprites and buttons of page element K go away.
void ReleaseElement(AdvContext* context, int k) {
  // Used for the element that did not fit. Its slot lies outside lLines, so a later ReleasePage
  // would not release its sprites.
  AdvHistory& h = context->history;
  for (KuvHandle* sprite : {&h.hExtraImages[k], &h.hNameSprites[k], &h.hTextSprites[k], &h.hMarkSprites[k]}) {
    KuvSpriteRelease(context->renderer, *sprite);
    *sprite = 0;
  }
  if (h.hFaceButtons[k]) AdvHistoryButtonDelete(context, h.lFaceGroup, k);
  if (h.hJumpButtons[k]) AdvHistoryButtonDelete(context, h.lJumpGroup, k);
  h.hFaceButtons[k] = h.hJumpButtons[k] = 0;
  h.lpVoiceNames[k] = nullptr;
}

// Elements stay unshown until they are known to fit. The name sprite is switched either way,
// because an entry without a speaker has one too.
void ShowElement(const AdvHistory& h, int k, bool speaker) {
  for (KuvHandle sprite : {h.hTextSprites[k], h.hMarkSprites[k], h.hExtraImages[k], h.hFaceButtons[k],
                           h.hJumpButtons[k]})
    if (sprite) KuvSpriteViewCtrl(sprite, 1);
  KuvSpriteViewCtrl(h.hNameSprites[k], speaker ? 1 : 0);
}

// Releases the slots counted by lLines, then clears the arrays and sets lLines to 0, so a second
// call finds nothing to release.
void ReleasePage(AdvContext* context) {
  AdvHistory& h = context->history;
  const int32_t lines = Lines(h);
  for (KuvHandle* array : {h.hExtraImages, h.hNameSprites, h.hTextSprites, h.hMarkSprites})
    KuvSpriteReleaseArray(context->renderer, array, lines);
  for (int k = 0; k < lines; ++k) {
    // Buttons are found by group and slot, not by handle. The group must therefore be the same as
    // when the page was built, or the deletion looks in the wrong group.
    if (h.hFaceButtons[k]) AdvHistoryButtonDelete(context, h.lFaceGroup, k);
    if (h.hJumpButtons[k]) AdvHistoryButtonDelete(context, h.lJumpGroup, k);
  }
  std::memset(h.lpVoiceNames, 0, sizeof h.lpVoiceNames);
  for (KuvHandle* array : {h.hNameSprites, h.hTextSprites, h.hMarkSprites, h.hFaceButtons, h.hJumpButtons,
                           h.hExtraImages})
    std::memset(array, 0, sizeof(KuvHandle) * ADV_HISTORY_ENTRIES);
  h.lLines = 0;
}

// Texts of element K; the new y (the top of the name line).
int32_t BuildTexts(AdvContext* context, int k, const AdvHistoryEntry& e, const EntryTexts& t, int32_t y,
                   int32_t x0) {
  AdvHistory& h = context->history;
  AdvTextWindow& w = context->textWindow;
  const int32_t priority = adv::WrapAdd(context->priorityBase, kTextPriority);
  // The order matters: the window's font colours are read first, the speaker's name may then
  // change them, and both Draw calls below use the result. The caller restores the colours after
  // each entry.
  AdvTextReadFontColours(w);
  AdvTextColorByName(context, t.name);
  // Points into the history entry, since the terminated copy in t belongs to one pass of the
  // caller's loop and would be gone by the time of a click.
  h.lpVoiceNames[k] = e.szVoice;
  h.hTextSprites[k] = KuvSpriteCreate(context->renderer, AdvTextPowerOfTwo(adv::WrapSum({w.lWidth, w.lFontSize, 8})),
                                      AdvTextPowerOfTwo(adv::WrapAdd(w.lHeight, 4)), priority);
  Draw(context, h.hTextSprites[k], t.text, CurrentColours(w));
  // Y starts as the bottom edge of the element. The height is known only once the text is drawn,
  // so the sprite is placed afterwards.
  y = adv::WrapSub(y, RectHeight(h.hTextSprites[k]));
  h.hNameSprites[k] = KuvSpriteCreate(context->renderer, 1024, 64, priority);
  Draw(context, h.hNameSprites[k], t.name, CurrentColours(w));
  // Without a speaker the element is only as high as its text, and lTextY is not applied. The
  // early return also leaves out the mark and the face button.
  if (NoSpeaker(e)) {
    KuvSpriteViewCtrl(h.hNameSprites[k], 0);
    Place(h.hTextSprites[k], adv::WrapAdd(h.lTextX, x0), y);
    return y;
  }
  if (t.voice[0] && h.bMark)
    h.hMarkSprites[k] = AdvSpriteLoadUnlocked(h.szMarkImage, 0, 0, adv::WrapAdd(context->priorityBase, kMarkPriority));
  char icon[32];
  const AdvBacklogOptions& options = context->backlogOptions;
  // The button hangs from the top of the text, because y has not yet been moved up by the name's
  // height.
  if (options.bFaceButtons && e.bFaceButton && FaceIcon(t.voice, icon))
    AdvHistoryButtonCreate(context, h.lFaceGroup, k, icon, adv::WrapAdd(h.lFaceX, x0), adv::WrapAdd(h.lFaceY, y),
                           static_cast<uint32_t>(h.lFaceLabel), 0, ADV_HISTORY_FACE_BUTTON);
  // Name, text and mark are all placed from the top of the name line. With y 700, text height 60
  // and name height 30, y becomes 610; the text goes to 610 + lTextY, so lTextY must hold the
  // distance below the name.
  y = adv::WrapSub(y, RectHeight(h.hNameSprites[k]));
  Place(h.hNameSprites[k], adv::WrapAdd(h.lNameX, x0), adv::WrapAdd(h.lNameY, y));
  Place(h.hTextSprites[k], adv::WrapAdd(h.lTextX, x0), adv::WrapAdd(h.lTextY, y));
  Place(h.hMarkSprites[k], adv::WrapAdd(h.lMarkX, x0), adv::WrapAdd(h.lMarkY, y));
  return y;
}

void BuildExtra(AdvContext* context, int k, int32_t y, int32_t x0) {
  AdvHistory& h = context->history;
  if (!context->backlogOptions.bExtraImages) return;
  h.hExtraImages[k] = AdvSpriteLoadUnlocked(h.szExtraImage, 0, 0, adv::WrapAdd(context->priorityBase, kMarkPriority));
  // With a line spacing of 40 and an image height of 20 this gives y - 10; lExtraY is added only
  // after the check below.
  const int32_t ey = adv::WrapSub(y, adv::WrapSub(h.lLineSpacing, KuvSpriteGetHeight(h.hExtraImages[k])) / 2);
  // An image starting above the page is dropped by itself; the entry it belongs to can still stay.
  if (ey < h.lPageTop) {
    KuvSpriteRelease(context->renderer, h.hExtraImages[k]);
    h.hExtraImages[k] = 0;
    return;
  }
  Place(h.hExtraImages[k], adv::WrapAdd(h.lExtraX, x0), adv::WrapAdd(h.lExtraY, ey));
}

// Label number N as a script offset (0 for label 0 and for numbers outside Point.dat).
int32_t LabelOffset(AdvContext* context, uint32_t n) {
  return AdvPointValid(&context->tables, n) ? static_cast<int32_t>(AdvPointOffset(&context->tables, n)) : 0;
}

// The image takes its placement as a button image does.
void PlaceButtonImage(AdvImage* image, const char* name, bool hasLayout, const AdvLayoutRecord& layout,
                      int32_t fileNo, int32_t x, int32_t y) {
  uint32_t info[92] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  // The general placement comes first and the layout record last, so that values from the record
  // are applied on top.
  AdvTextImageDress(image, info, x, y, hasLayout ? &layout : nullptr);
  image->lFileNo = fileNo;
  // Copies the whole field regardless of the string's length, so the name must lie in a buffer at
  // least that large.
  std::memcpy(image->szFileName, name, sizeof image->szFileName);
  if (hasLayout) AdvImageApplyLayout(image, layout, 0xFFFFFFFFu);
}

}  // namespace

// Stacks entries upward until one crosses lPageTop. With a page from 0 to 600, elements 100 high
// and spacing 20, their tops are 500, 380, 260, 140 and 20; the sixth would start at -100, so
// lLines becomes 5.
void AdvHistoryPageBuild(AdvContext* context, int32_t top) {
  AdvHistory& h = context->history;
  ReleasePage(context);
  const int32_t count = Count(h);
  // The old page is already released here, so a top outside the range leaves the page empty and
  // lTop unchanged. A top equal to the count is accepted and also gives an empty page.
  if (top < 0 || top > count) return;
  h.lTop = top;
  int32_t y = h.lPageBottom;
  const int32_t x0 = AdvTextLayoutGet().rubyFlag ? h.lPageLeft : 0;
  const AdvBacklogOptions& options = context->backlogOptions;
  int k = 0;
  for (int32_t i = top; i < count && k < ADV_HISTORY_ENTRIES; ++i) {
    const AdvHistoryEntry& e = h.entries[i];
    const EntryTexts t = TextsOf(e);
    y = BuildTexts(context, k, e, t, y, x0);
    AdvTextRestoreFontColours(context->textWindow);
    // Entries with the id -1 get no jump button, and neither does the page while no jump image has
    // been named.
    if (options.bJumpButtons && h.szJumpImage[0] && e.lHistoryId != -1)
      AdvHistoryButtonCreate(context, h.lJumpGroup, k, h.szJumpImage, adv::WrapAdd(h.lJumpX, x0), adv::WrapAdd(h.lJumpY, y),
                             static_cast<uint32_t>(h.lJumpClickLabel), static_cast<uint32_t>(h.lJumpOnLabel),
                             ADV_HISTORY_JUMP_BUTTON);
    BuildExtra(context, k, y, x0);
    // The fit can be tested only after building, since the heights come from the drawn text.
    // Entries further on would lie higher still, so the loop ends here.
    if (y < h.lPageTop) {
      ReleaseElement(context, k);
      break;
    }
    ShowElement(h, k, !NoSpeaker(e));
    // The spacing is taken off after the fit test, so the topmost entry needs no free gap above
    // it.
    y = adv::WrapSub(y, h.lLineSpacing);
    ++k;
  }
  h.lLines = k;
}

void AdvHistoryPageOpen(AdvContext* context) {
  AdvHistory& h = context->history;
  const AdvTextWindow& w = context->textWindow;
  ReleasePage(context);
  h.bPageOpen = 1;
  // Drops the highlight of a page that was opened before and not closed.
  KuvSpriteRelease(context->renderer, h.hHighlight);
  // This sprite first serves as scratch space for measuring the texts and becomes the highlight
  // only at the end of the function.
  h.hHighlight = KuvSpriteCreate(context->renderer, AdvTextPowerOfTwo(adv::WrapAdd(w.lWidth, w.lFontSize)),
                                 AdvTextPowerOfTwo(w.lHeight), adv::WrapAdd(context->priorityBase, kTextPriority));
  AdvTextColours colours{};
  KuvFontGetColor(&colours.text, &colours.edge);
  int32_t y = h.lPageTop;
  h.lTopLimit = 0;
  // Walks from the highest index down to find the smallest top from which the rest fits. With a
  // page from 0 to 600, spacing 20 and eight entries 100 high, entries 7 to 3 end at 100, 220,
  // 340, 460 and 580; entry 2 reaches 700, so the limit is 3.
  for (int32_t i = Count(h) - 1; i >= 0; --i) {
    const AdvHistoryEntry& e = h.entries[i];
    const EntryTexts t = TextsOf(e);
    Draw(context, h.hHighlight, t.text, colours);
    y = adv::WrapAdd(y, RectHeight(h.hHighlight));
    if (!NoSpeaker(e)) {
      Draw(context, h.hHighlight, t.name, colours);
      y = adv::WrapAdd(y, RectHeight(h.hHighlight));
    }
    if (y >= h.lPageBottom) {
      h.lTopLimit = i + 1;
      break;
    }
    y = adv::WrapAdd(y, h.lLineSpacing);
  }
  // A limit other than 0 means the page is full, and the height is that of the rectangle.
  // Otherwise the spacing added after the last entry is taken off again: three entries of 100 with
  // spacing 20 give 360 - 20 = 340.
  h.lHeight = adv::WrapSub(adv::WrapSub(h.lTopLimit != 0 ? h.lPageBottom : y, h.lPageTop),
                           h.lTopLimit == 0 ? h.lLineSpacing : 0);
  AdvHistoryPageBuild(context, 0);
  const int32_t empty[4] = {0, 0, 0, 0};
  // The empty rectangle hides the leftovers of measuring until a voiced text is hovered.
  KuvSpriteSetRect(h.hHighlight, empty);
  KuvSpritePaint(h.hHighlight, nullptr, kHighlightColour);
  KuvSpriteSetRenderMode(h.hHighlight, 2);
}

void AdvHistoryPageUpdate(AdvContext* context) {
  AdvHistory& h = context->history;
  const int32_t empty[4] = {0, 0, 0, 0};
  // The highlight is hidden before the hit test; otherwise it could be the foreground sprite found
  // in place of the text it covers.
  KuvSpriteViewCtrl(h.hHighlight, 0);
  KuvSpriteSetRect(h.hHighlight, empty);
  const KuvHandle under = KuvSpriteGetForeground(KuvInputGetMouseX(), KuvInputGetMouseY());
  // In release mode a click counts when the key is let go, otherwise when it goes down.
  const uint32_t keys = context->buttons.bReleaseMode ? KuvInputGetKeyPull() : KuvInputGetKeyPush();
  for (int k = 0; k < Lines(h); ++k) {
    // The normal colour is set on each update before the hover test, which is how an entry loses
    // its hover colour when the mouse leaves.
    KuvSpriteSetColor(h.hNameSprites[k], h.dwTextColor);
    KuvSpriteSetColor(h.hTextSprites[k], h.dwTextColor);
    const char* voice = h.lpVoiceNames[k];
    // Only the text sprite of a voiced entry reacts, not its name sprite. The test for a zero
    // handle keeps an empty slot from matching when nothing lies under the mouse.
    if (!voice || !voice[0] || !h.hTextSprites[k] || h.hTextSprites[k] != under) continue;
    KuvSpriteSetColor(h.hNameSprites[k], h.dwHoverColor);
    KuvSpriteSetColor(h.hTextSprites[k], h.dwHoverColor);
    uint32_t info[92] = {};
    int32_t rect[4] = {0, 0, 0, 0};
    KuvSpriteGetInfo(under, info);
    KuvSpriteGetRect(under, rect);
    KuvSpriteSetPos(h.hHighlight, AdvTextInfoFloat(info, KUV_INFO_X), AdvTextInfoFloat(info, KUV_INFO_Y), 0.0f);
    KuvSpriteSetRect(h.hHighlight, rect);
    KuvSpriteViewCtrl(h.hHighlight, 1);
    if (!(keys & KUV_KEY_LBUTTON)) continue;
    char name[sizeof AdvHistoryEntry::szVoice] = {};
    // The entry's field may lack a terminator, so the length is bounded and the zeroed buffer
    // supplies one.
    std::memcpy(name, voice, strnlen(voice, sizeof name - 1));
    // Voices still in use are ended and released before the replay starts.
    AdvVoiceCallEnd(context);
    AdvTextVoicesRelease(context);
    AdvVoicePlayFile(context, 0, name, 0x80, 0, 0);
  }
}

void AdvHistoryPageClose(AdvContext* context) {
  AdvHistory& h = context->history;
  h.bPageOpen = 0;
  ReleasePage(context);
  KuvSpriteRelease(context->renderer, h.hHighlight);
  // Cleared so that the release at the next opening does not get a stale handle.
  h.hHighlight = 0;
}

// Puts a button into slot N of a group, replacing the one there, and returns false if the slot,
// the group, the image or the sprite is not available. When the image or sprite fails, the earlier
// button has already been removed.
bool AdvHistoryButtonCreate(AdvContext* context, int group, int n, const char* name, int32_t x, int32_t y,
                            uint32_t clickLabel, uint32_t onLabel, int kind) {
  AdvButton* b = AdvButtonSlot(context, group, n);
  const int32_t index = AdvButtonImageIndex(group, n);
  // The slot and index checks come first, so groups[group] is read only after they have passed.
  if (!b || index < 0 || !context->buttons.groups[group].bInit) return false;
  const KuvHandle platform = static_cast<KuvHandle>(context->buttons.groups[group].hGroup);
  if (b->lpImage) {
    // The platform button goes first because it is identified by the sprite handle stored in the
    // image.
    KuvButtonDelete(platform, b->lpImage->hSprite);
    AdvImageRelease(b->lpImage);
    b->lpImage = nullptr;
  }
  char file[32] = {};
  std::memcpy(file, name, strnlen(name, sizeof file - 1));
  AdvLayoutRecord layout{};
  const bool hasLayout = AdvLayoutFind(file, &layout) != 0;
  int32_t priority = AdvButtonPriority(context, n);
  // A layout record can shift the priority by whole steps of its class and name a different file
  // to load.
  if (hasLayout) {
    priority = adv::WrapAdd(priority, adv::WrapMul(ADV_LAYOUT_PRIORITY_STEP, layout.lPriorityClass));
    if (layout.szFile[0]) std::memcpy(file, layout.szFile, sizeof file - 1);
  }
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_BANK, index - ADV_IMAGE_BANK_BASE);
  if (!image) return false;
  int32_t width = 0, height = 0;
  AdvScreenSize(&width, &height);
  const KuvHandle sprite = AdvSpriteLoadUnlocked(file, width, height, priority);
  if (!sprite) {
    // The image record was allocated before the sprite was loaded, so it has to be given back on
    // failure.
    AdvImageReleaseNow(image);
    return false;
  }
  image->hSprite = sprite;
  // The handle is filed under the same N as the page slot; this is what tells ReleasePage and
  // ReleaseElement that there is a button to delete.
  AdvHistory& h = context->history;
  (kind == ADV_HISTORY_FACE_BUTTON ? h.hFaceButtons : h.hJumpButtons)[n] = sprite;
  KuvButtonEntryEx(platform, sprite, 1);
  PlaceButtonImage(image, file, hasLayout, layout, AdvFileFind(&context->tables, file), x, y);
  *b = AdvButton{};
  // The slot has just been reset, so nothing of the previous button remains, and lOffLabel keeps
  // its default because it is not set here.
  b->lpImage = image;
  b->lClickLabel = LabelOffset(context, clickLabel);
  b->lOnLabel = LabelOffset(context, onLabel);
  AdvImageApply(image);
  KuvSpriteViewCtrl(sprite, 1);
  if (image->dwAnimeNo) AdvAnimStart(image->dwAnimeNo);
  // The position is set again at the end, after the layout and animation steps, so that x and y
  // have the last word.
  Place(sprite, x, y);
  return true;
}

// Removes one button, or a whole group when N is -1. An empty slot is passed over, and the handle
// arrays in AdvHistory are left for the caller to clear.
void AdvHistoryButtonDelete(AdvContext* context, int group, int n) {
  if (n == -1) {
    for (int i = 0; i < ADV_BUTTONS_PER_GROUP; ++i) AdvHistoryButtonDelete(context, group, i);
    return;
  }
  AdvButton* b = AdvButtonSlot(context, group, n);
  if (!b || !b->lpImage) return;
  AdvButtonGroup& g = context->buttons.groups[group];
  KuvButtonDelete(static_cast<KuvHandle>(g.hGroup), b->lpImage->hSprite);
  AdvImageRelease(b->lpImage);
  b->lTips = 0;
  // Deleting the hovered button counts as the mouse leaving it: the off label still runs, and this
  // must happen before the slot is wiped.
  if (g.lpHovered == b) {
    g.lLastLeft = n;
    if (b->lOffLabel) {
      KuvDebugPrintf(KUV_LOG_TRACE, 0, "off btn[%d] ret / %d", b->lOffLabel, static_cast<int>(context->vm.scriptPoint));
      // The current script point is saved before the jump overwrites it, so that the script can
      // carry on from there after the off label's code.
      AdvDataEntryPush(context, ADV_TAG_DATA_ENTRY, context->vm.scriptPoint, ADV_RETURN_CONTINUE);
      context->vm.scriptPoint = context->vm.labelBase + static_cast<uint32_t>(b->lOffLabel);
    }
    // Cleared because the hovered button's image has been released and its slot is about to be
    // reset.
    g.lpHovered = nullptr;
    g.lpHoveredImage = nullptr;
  }
  *b = AdvButton{};
}
