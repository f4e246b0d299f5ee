// The message window's block of the snapshot and its reader.
#include <cstring>
#include <vector>

#include "core/context.h"
#include "core/task_data.h"
#include "graphics/image.h"
#include "graphics/layer_save.h"
#include "graphics/layout.h"
#include "graphics/sprite_load.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/operands.h"
#include "text/glyph_reveal.h"
#include "text/markup.h"
#include "text/text_peers.h"
#include "text/window_parts.h"
#include "util/bytes.h"
#include "util/int32.h"

namespace {

// Writes the message window into the snapshot buffer and rebuilds it from there. Saving goes piece
// by piece through PieceWriter, while loading first parses the whole block into a SavedWindow and
// then lets Apply release the live window and build the new one. The stream has no tags, so the
// read order in Parse must match the write order in AdvTextWindowSave. Pixels are not stored:
// pictures are loaded again from their file numbers, and name and text are drawn again from their
// strings.
enum { kInfoWords = 92, kInfoBytes = 368, kTransformBytes = ADV_IMAGE_TRANSFORM_BYTES };
// The file operand of "no frame" and "no icon" is 0, so a picture of File.dat record 0 cannot be
// kept (as in the layer and button blocks). Blocks written by earlier builds of this runtime used
// the "no name" operand for it; the reader takes that as none too.
constexpr int32_t kNoPicture = 0;
constexpr int32_t kOldNoPicture = 0x0FFFFFFF;

// Appends the pieces one by one; a piece that does not fit is left out and writing goes on.
class PieceWriter {
 public:
  PieceWriter(uint8_t* buffer, uint32_t capacity, uint32_t* position)
      : buffer_(buffer), capacity_(capacity), position_(position) {}
  void Put(const adv::ByteWriter& piece) {
    const size_t n = piece.size();
    // The position is compared before the subtraction, which is unsigned and would wrap. With
    // capacity 100 and position 96 there are 4 bytes left, so an 8-byte piece is refused and the
    // position stays at 96.
    if (!buffer_ || *position_ > capacity_ || n > capacity_ - *position_) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "save buffer over");
      return;
    }
    std::memcpy(buffer_ + *position_, piece.data(), n);
    *position_ += static_cast<uint32_t>(n);
  }

 private:
  uint8_t* buffer_;
  uint32_t capacity_;
  uint32_t* position_;
};

adv::ByteWriter Word(int32_t v) {
  adv::ByteWriter w;
  w.i32(v);
  return w;
}

// A missing image is written as a zeroed transform, because the reader expects one at this place
// whether or not the image exists.
adv::ByteWriter TransformPiece(const AdvImage* image) {
  adv::ByteWriter w;
  AdvImageTransform t{};
  if (image) t = image->t;
  AdvImageTransformWrite(w, t);
  return w;
}

// The length varies: no picture is a single word, a picture is its file number, 92 information
// words, the transform and, for icons, a time. ReadPicture makes the same choice from the first
// word.
adv::ByteWriter PicturePiece(const AdvImage* image, KuvHandle animation, bool icon) {
  adv::ByteWriter w;
  if (!image || !image->hSprite || image->lFileNo == kNoPicture) {
    w.i32(kNoPicture);
    return w;
  }
  w.i32(image->lFileNo);
  uint32_t info[kInfoWords] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  for (uint32_t v : info) w.u32(v);
  AdvImageTransformWrite(w, image->t);
  // The icon flag decides whether this word exists, not the animation handle, so an icon without
  // animation stores 0 and the reader stays in step.
  if (icon) w.i32(animation ? KuvAnimationGetTime(animation) : 0);
  return w;
}

adv::ByteWriter TextPiece(const char* text, size_t size) {
  adv::ByteWriter w;
  w.text(text, size);
  return w;
}

struct SavedPicture {
  bool present = false;
  int32_t operand = 0;
  uint32_t info[kInfoWords] = {};
  AdvImageTransform transform{};
  int32_t animationTime = 0;
};

// Holds a parsed block until it is known to be good. The order of fields and page is that of the
// pointer lists in Apply and the value lists in AdvTextWindowSave; the two long texts are vectors,
// which keeps them off the stack.
struct SavedWindow {
  int32_t mode = 0, iconMode = 0;
  int32_t fields[9] = {};
  int32_t page[9] = {};
  std::vector<char> pageText = std::vector<char>(ADV_TEXT_WINDOW_TEXT_SIZE);
  AdvImageTransform text{}, name{}, pageImage{};
  SavedPicture frame;
  SavedPicture icons[ADV_TEXT_ICONS];
  char szName[ADV_TEXT_WINDOW_NAME_SIZE] = {};
  std::vector<char> szText = std::vector<char>(ADV_TEXT_WINDOW_TEXT_SIZE);
  char szVoice[ADV_TEXT_WINDOW_VOICE_SIZE] = {};
  int32_t readOn = 0;
  uint32_t readText = 0, readEdge = 0;
};

void ReadPicture(adv::ByteReader& in, SavedPicture& p, bool icon) {
  p.operand = in.i32();
  p.present = p.operand != kNoPicture && p.operand != kOldNoPicture;
  if (!p.present) return;
  for (uint32_t& v : p.info) v = in.u32();
  AdvImageTransformRead(in, &p.transform);
  if (icon) p.animationTime = in.i32();
}

bool Parse(adv::ByteReader& in, SavedWindow& s) {
  s.mode = in.i32();
  s.iconMode = in.i32();
  for (int32_t& v : s.fields) v = in.i32();
  for (int32_t& v : s.page) v = in.i32();
  in.text(s.pageText.data(), ADV_TEXT_WINDOW_TEXT_SIZE, s.pageText.size());
  AdvImageTransformRead(in, &s.text);
  AdvImageTransformRead(in, &s.name);
  // The page transform is in the stream just for page mode, which is why the mode has to be read
  // first.
  if (s.mode == ADV_TEXT_MODE_PAGE) AdvImageTransformRead(in, &s.pageImage);
  ReadPicture(in, s.frame, false);
  for (SavedPicture& icon : s.icons) ReadPicture(in, icon, true);
  in.text(s.szName, sizeof s.szName, sizeof s.szName);
  in.text(s.szText.data(), ADV_TEXT_WINDOW_TEXT_SIZE, s.szText.size());
  in.text(s.szVoice, sizeof s.szVoice, sizeof s.szVoice);
  s.readOn = in.i32();
  s.readText = in.u32();
  s.readEdge = in.u32();
  // The reader's state is tested once for the whole block. A mode outside 0..2, such as 3, fails
  // even when all the bytes could be read.
  return in.ok() && s.mode >= 0 && s.mode <= 2;
}

AdvImage* SpriteImage(int32_t index, int32_t width, int32_t height, const AdvImageTransform& t) {
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, index);
  if (!image) return nullptr;
  image->hSprite = KuvSpriteCreate(KuvRenderGetActive(), width, height, AdvTextWindowSettingsGet().lSpritePriority);
  if (image->hSprite) KuvSpriteViewCtrl(image->hSprite, 0);
  image->t = t;
  return image;
}

AdvImage* RestorePicture(AdvContext* context, int32_t index, SavedPicture& p, int32_t operand) {
  char name[32] = {};
  AdvGetFileName(context, name, static_cast<uint32_t>(operand), false);
  AdvLayoutRecord layout{};
  // A layout record may name another file to load instead. The copy takes the full 32 bytes, so
  // the end is terminated by hand below.
  if (AdvLayoutFind(name, &layout) && layout.szFile[0]) std::memcpy(name, layout.szFile, sizeof name);
  name[sizeof name - 1] = 0;
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_SYSTEM, index);
  if (!image) return nullptr;
  image->t = p.transform;
  int32_t w = 0, h = 0;
  if (index == 0) AdvScreenSize(&w, &h);
  image->hSprite = AdvSpriteLoadUnlocked(name, w, h, static_cast<int32_t>(p.info[KUV_INFO_PRIORITY]));
  if (!image->hSprite) {
    AdvImageReleaseNow(image);
    return nullptr;
  }
  // A window alpha in the system data overrides the frame's saved one, in both the information
  // block and the transform. Alpha 128 turns 0xFF336699 into 0x80336699; -1 keeps the saved value.
  const int32_t alpha = AdvTaskDataGet()->system.lTextWindowAlpha;
  if (index == 0 && alpha != -1) {
    p.info[KUV_INFO_COLOR] = (p.info[KUV_INFO_COLOR] & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
    image->t.dwColour = (image->t.dwColour & 0x00FFFFFFu) | (static_cast<uint32_t>(alpha & 0xFF) << 24);
  }
  p.info[KUV_INFO_SHOWN] = 0;
  KuvSpriteSetInfo(image->hSprite, p.info);
  AdvImageApplyLayout(image, layout, 0x6000);
  KuvSpriteViewCtrl(image->hSprite, 0);
  // PicturePiece takes the file number from here, so the next save depends on it.
  image->lFileNo = operand;
  return image;
}

// Release comes first and the numbers second, since the mask and sprite sizes are computed from
// them. Text is drawn last, once its sprites and mask exist.
void Apply(AdvContext* context, SavedWindow& s) {
  AdvTextWindowRelease(context);
  AdvTextWindow& w = context->textWindow;
  w.bInit = 1;
  w.lMode = s.mode;
  w.lIconMode = s.iconMode;
  int32_t* fields[9] = {&w.lFontSize, &w.lRubySize, &w.lX, &w.lY, &w.lWidth, &w.lHeight, &w.lNameX, &w.lNameY,
                        &w.lButtonGroup};
  for (int i = 0; i < 9; ++i) *fields[i] = s.fields[i];
  int32_t* page[9] = {&w.lPageX, &w.lPageY, &w.lPageWidth, &w.lPageHeight, &w.bNameLine, &w.lLastTextX,
                      &w.lLastTextBottom, &w.lPagePenX, &w.lPagePenY};
  for (int i = 0; i < 9; ++i) *page[i] = s.page[i];
  std::memcpy(w.szPageText, s.pageText.data(), sizeof w.szPageText);
  w.szPageText[sizeof w.szPageText - 1] = 0;
  const int group = AdvTextAttachedGroup(w);
  if (group >= 0) AdvButtonView(context, group, -1, 0);
  // The box is one font size wider than the text width. Font 24 and width 600 give 624, for which
  // the sprite is 1024 wide; a height of 120 gives 128. The mask keeps the unrounded size.
  const int32_t boxWidth = adv::WrapAdd(w.lFontSize, w.lWidth);
  AdvGlyphMaskAlloc(boxWidth, w.lHeight, w.lFontSize, w.lRubySize, &w.mask);
  w.lpText = SpriteImage(4, AdvTextPowerOfTwo(boxWidth), AdvTextPowerOfTwo(w.lHeight), s.text);
  w.lpName = SpriteImage(5, 1024, 64, s.name);
  if (w.lMode == ADV_TEXT_MODE_PAGE) {
    int32_t sw = 0, sh = 0;
    AdvScreenSize(&sw, &sh);
    w.lpPage = SpriteImage(6, sw, sh, s.pageImage);
  }
  if (s.frame.present) {
    // A frame file set in the system data wins over the one in the snapshot; -1 means none is set.
    const int32_t stored = AdvTaskDataGet()->system.lTextBaseFile;
    w.lpFrame = RestorePicture(context, 0, s.frame, stored != -1 ? stored : s.frame.operand);
  }
  for (int n = 0; n < ADV_TEXT_ICONS; ++n) {
    if (!s.icons[n].present) continue;
    // System image 0 is the frame, so icon n uses n + 1. A picture that fails to load leaves the
    // icon empty and without animation.
    w.icons[n].lpImage = RestorePicture(context, n + 1, s.icons[n], s.icons[n].operand);
    if (w.icons[n].lpImage) w.icons[n].hAnimation = KuvAnimation(w.icons[n].lpImage->hSprite, 1, s.icons[n].animationTime);
  }
  w.lIcon = 0;
  // These colours are not in the block. They are read before any markup is drawn and given back to
  // the font at the end, so colour changes during drawing do not remain.
  KuvFontGetColor(&w.dwFontColour, &w.dwFontEdgeColour);
  w.dwColour = w.dwFontColour;
  w.dwEdgeColour = w.dwFontEdgeColour;
  std::memcpy(w.szName, s.szName, sizeof w.szName);
  w.szName[sizeof w.szName - 1] = 0;
  std::memcpy(w.szText, s.szText.data(), sizeof w.szText);
  w.szText[sizeof w.szText - 1] = 0;
  std::memcpy(w.szVoice, s.szVoice, sizeof w.szVoice);
  w.szVoice[sizeof w.szVoice - 1] = 0;
  AdvTextWindowSettings& settings = AdvTextWindowSettingsGet();
  settings.bReadColours = s.readOn;
  settings.dwReadColour = s.readText;
  settings.dwReadEdgeColour = s.readEdge;
  const AdvTextColours current{w.dwColour, w.dwEdgeColour};
  if (w.szName[0] && w.lpName) {
    AdvTextRenderMarkup(context, w.lpName->hSprite, w.szName, nullptr, nullptr, 1024, 64, w.lFontSize, 0, current,
                        nullptr);
    w.dwContent |= ADV_TEXT_HAS_NAME;
  }
  if (w.szText[0] && w.lpText) {
    const AdvTextColours colours = settings.bReadColours ? AdvTextColours{s.readText, s.readEdge} : current;
    const AdvMarkupMask mask{&w.mask.lLineUnit, w.mask.lStride};
    // The pen goes in by address, so it is set to the origin before the redraw; the icon is placed
    // once the text has been laid out.
    w.lPenX = w.lPenY = 0;
    w.lTextLength = AdvTextRenderMarkup(context, w.lpText->hSprite, w.szText, &w.lPenX, &w.lPenY, w.lWidth,
                                        w.lHeight, w.lFontSize, w.lRubySize, colours, &mask);
    AdvTextIconPlace(context);
  }
  if (w.szVoice[0]) w.dwContent |= ADV_TEXT_HAS_VOICE;
  KuvFontSetColor(w.dwFontColour, w.dwFontEdgeColour);
}

}  // namespace

void AdvTextWindowSave(AdvContext* context, uint8_t* buffer, uint32_t capacity, uint32_t* position) {
  const AdvTextWindow& w = context->textWindow;
  PieceWriter out(buffer, capacity, position);
  out.Put(Word(w.bInit));
  // A closed window is one zero word, which the loader steps over with its 4 bytes.
  if (!w.bInit) return;
  out.Put(Word(w.lMode));
  out.Put(Word(w.lIconMode));
  adv::ByteWriter fields;
  for (int32_t v : {w.lFontSize, w.lRubySize, w.lX, w.lY, w.lWidth, w.lHeight, w.lNameX, w.lNameY, w.lButtonGroup})
    fields.i32(v);
  out.Put(fields);
  adv::ByteWriter page;
  for (int32_t v : {w.lPageX, w.lPageY, w.lPageWidth, w.lPageHeight, w.bNameLine, w.lLastTextX, w.lLastTextBottom,
                    w.lPagePenX, w.lPagePenY})
    page.i32(v);
  page.text(w.szPageText, sizeof w.szPageText);
  out.Put(page);
  out.Put(TransformPiece(w.lpText));
  out.Put(TransformPiece(w.lpName));
  if (w.lMode == ADV_TEXT_MODE_PAGE) out.Put(TransformPiece(w.lpPage));
  out.Put(PicturePiece(w.lpFrame, 0, false));
  for (const AdvTextIcon& icon : w.icons) out.Put(PicturePiece(icon.lpImage, icon.hAnimation, true));
  out.Put(TextPiece(w.szName, sizeof w.szName));
  out.Put(TextPiece(w.szText, sizeof w.szText));
  out.Put(TextPiece(w.szVoice, sizeof w.szVoice));
  const AdvTextWindowSettings& settings = AdvTextWindowSettingsGet();
  adv::ByteWriter read;
  read.i32(settings.bReadColours);
  read.u32(settings.dwReadColour);
  read.u32(settings.dwReadEdgeColour);
  out.Put(read);
}

int AdvTextWindowLoad(AdvContext* context, const uint8_t* buffer, uint32_t size, uint32_t* position) {
  if (!buffer || *position > size) return 0;
  adv::ByteReader in(buffer + *position, size - *position);
  const int32_t init = in.i32();
  if (!in.ok()) return 0;
  if (init == 0) {
    *position += 4;
    AdvTextWindowRelease(context);
    return 1;
  }
  SavedWindow saved;
  // Failing here leaves both the position and the live window as they were, because nothing has
  // been applied yet.
  if (!Parse(in, saved)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "text window load error");
    return 0;
  }
  *position += static_cast<uint32_t>(in.position());
  Apply(context, saved);
  return 1;
}
