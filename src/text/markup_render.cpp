// The markup renderer: one pass over the text, drawing each unit into the locked sprite.
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/font.h"
#include "platform/sprite.h"
#include "text/markup.h"
#include "text/markup_scan.h"
#include "util/sjis.h"

using namespace adv_markup;

namespace {

// Draws marked-up text into a sprite, or just moves the pens when there is no sprite.
// AdvTextRenderMarkupEx makes one MarkupWalk per call; its Run locks the sprite and sets up the
// font, then hands tags to Tag, which changes the state and returns where to go on, and other
// units to Unit, which wraps and draws them. Finish puts the base font size and colours back,
// unlocks the sprite and returns the pens. With a mask, glyph rectangles collect in the shared
// AdvGlyphRectList, from which the reveal length may be worked out.
constexpr int32_t kMaxTagSize = 512;  // the largest font size the platform draws
constexpr int32_t kCoordinateLimit = 1 << 24;

// Six hexadecimal digits (fewer when the text has fewer) as 0x00RRGGBB.
uint32_t ReadColour(const char* p, const char* end) {
  uint32_t v = 0;
  // Digits fill from the low end and the first other character stops the reading: "FF8000" gives
  // 0x00FF8000, while "F80" gives 0x00000F80.
  for (int i = 0; i < 6 && p + i < end; ++i) {
    const char c = p[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else break;
    v = (v << 4) | static_cast<uint32_t>(d);
  }
  return v;
}

// The end must not lie before the beginning, since their difference becomes an unsigned length.
void CopyBounded(char* dst, const char* begin, const char* end) {
  AdvSjisCopyCut(dst, ADV_TIPS_TEXT_SIZE, begin, static_cast<size_t>(end - begin));
}

// Holds the state of a single walk. It keeps a reference to the environment and a pointer to the
// mask, so both must outlive it.
class MarkupWalk {
 public:
  MarkupWalk(const AdvMarkupEnv& env, const AdvMarkupMask* mask, AdvTextColours colours)
      : env_(env), mask_(mask), colours_(colours) {}

  // Runs the whole walk; returns 0 when a draw failed.
  int32_t Run(KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY, int32_t width, int32_t height,
              int32_t fontSize, int32_t rubySize);
  // The widths of the drawn glyphs.
  int32_t Sum() const { return sum_; }

 private:
  void Start(int32_t fontSize, int32_t rubySize);
  const char* Tag(const char* p);
  const char* SizeTag(const char* p);
  const char* RubyTag(const char* p);
  const char* ColourTag(const char* p);
  const char* LinkOpen(const char* p);
  const char* LinkClose(const char* p);
  // Returns false when the walk must stop (overflow or a failed draw).
  bool Unit(const char* p, const TextUnit& unit);
  bool Wrap(const char* unitStart);
  bool Draw(const std::string& unit);
  void Finish(KuvHandle sprite, int32_t* penX, int32_t* penY);
  void GrowLineUnit(int32_t rows) {
    if (mask_ && mask_->lineUnit) *mask_->lineUnit += rows;
  }
  bool Recording() const { return env_.links.entries && env_.links.nextIndex; }
  AdvTipsEntry& Link() { return env_.links.entries[std::clamp(*env_.links.nextIndex, 0, ADV_TIPS_ENTRIES - 1)]; }

  const AdvMarkupEnv& env_;
  const AdvMarkupMask* mask_;
  AdvTextColours colours_;
  uint32_t* pixels_ = nullptr;
  // Taken from the sprite lock; without a sprite they stay at the box's width and height.
  int32_t pitch_ = 0, lines_ = 0;
  int32_t width_ = 0, height_ = 0;
  // rubyLine_ is the room kept above the glyphs of a line for ruby text.
  int32_t rubySize_ = 0, rubyLine_ = 0;
  // yOffset_ lowers glyphs of a smaller size so that their bottoms meet those of the size before.
  int32_t x_ = 0, y_ = 0, yOffset_ = 0;
  // line_ is the current line height: a larger size raises it and "<reset>" returns it to
  // baseLine_. font_ is the current size, baseFont_ the size "</s>" goes back to.
  int32_t baseLine_ = 0, line_ = 0, baseFont_ = 0, font_ = 0;
  int32_t savedType_ = 0;
  bool typeChanged_ = false;
  bool inLink_ = false, linkWrapped_ = false;
  const char* linkText_ = nullptr;
  // The unit that opened the link's latest new line; set whenever linkWrapped_ is true, and the
  // point where the two parts are divided.
  const char* linkWrapPoint_ = nullptr;
  bool centred_ = false, first_ = true, drawOk_ = true;
  // lastRight_ is the right edge of the last drawn glyph with the character spacing added.
  int32_t sum_ = 0, lastRight_ = 0;
};

void MarkupWalk::Start(int32_t fontSize, int32_t rubySize) {
  rubySize_ = rubySize;
  // A ruby size of 10 reserves 11 with rubyFlag and 8 without; size 0 reserves nothing.
  rubyLine_ = rubySize == 0 ? 0 : rubySize + (env_.layout.rubyFlag ? 1 : -2);
  // The size drawn with is set before the first draw, so drawing and measuring agree.
  KuvFontSetFontSize(fontSize);
  KuvFontSetColor(colours_.text, colours_.edge);
  KuvFontBegin();
  // An interval of 4, size 24, effect 3 and a ruby line of 11 make a line of 41.
  baseLine_ = env_.layout.lineInterval + fontSize + (KuvFontGetEffect() == 3 ? 2 : 0) + rubyLine_;
  line_ = baseLine_;
  baseFont_ = font_ = fontSize;
  savedType_ = KuvFontGetType();
  if (env_.links.enterAllowed) *env_.links.enterAllowed = 0;
}

const char* MarkupWalk::SizeTag(const char* p) {
  size_t digits = 0;
  // A tag without digits reads as 0 and becomes 1; a number above 512 becomes 512.
  const int32_t n = std::clamp(ReadDigits(p + 2, &digits), 1, kMaxTagSize);
  KuvFontEnd();
  KuvFontSetFontSize(n);
  KuvFontBegin();
  yOffset_ = std::max(font_ - n, 0);
  if (n > font_) {
    line_ += n - font_;
    GrowLineUnit(n - font_);
  }
  font_ = n;
  p += 2 + digits;
  return *p ? p + 1 : p;
}

const char* MarkupWalk::RubyTag(const char* p) {
  const char* ruby = p + 2;
  KuvFontEnd();
  // This first call has no pixels and only measures, so that the pen can move to the next line
  // before the ruby and its base are drawn.
  const int32_t w = AdvTextDrawRuby(nullptr, ruby, x_, y_, pitch_, lines_, rubySize_);
  if (x_ + w > width_) {
    x_ = 0;
    y_ += line_;
  }
  // The ruby is drawn at y_ itself; Draw puts the base text rubyLine_ lower.
  if (pixels_) AdvTextDrawRuby(pixels_, ruby, x_, y_, pitch_, lines_, rubySize_);
  KuvFontBegin();
  // The base text follows the ruby's ">" and is drawn as ordinary text.
  return AfterTagEnd(ruby);
}

const char* MarkupWalk::ColourTag(const char* p) {
  const char* first = std::strchr(p + 2, '#');
  if (!first) return p + 2;  // no colour anywhere: the walk goes on after "<c"
  const char* end = AfterTagEnd(p);
  const uint32_t text = ReadColour(first + 1, first + 1 + std::strlen(first + 1));
  // The edge colour is read only inside the tag itself.
  const char* second = nullptr;
  // The test keeps the length passed to memchr from going negative when the "#" was found beyond
  // this tag. Without a second "#" the edge colour of the call is used.
  if (first < end) second = static_cast<const char*>(std::memchr(first + 1, '#', static_cast<size_t>(end - first - 1)));
  const uint32_t edge = second ? ReadColour(second + 1, end) : colours_.edge;
  KuvFontSetColor(text, edge);
  return end;
}

const char* MarkupWalk::LinkOpen(const char* p) {
  const char* after = AfterTagEnd(p);
  if (!Recording()) return after;
  size_t digits = 0;
  const int32_t id = ReadDigits(p + 2, &digits);
  // Index 31 starts over at 0, so links opened here use entries 0 to 30.
  if (*env_.links.nextIndex == 31 || *env_.links.nextIndex < 0 || *env_.links.nextIndex >= ADV_TIPS_ENTRIES) {
    *env_.links.nextIndex = 0;
  }
  AdvTipsEntry& e = Link();
  e.lId = digits ? id : -1;
  e.lX1 = x_;
  e.lY1 = y_;
  // Entries are reused, so the flag of an earlier link must be cleared.
  e.bWrapped = 0;
  e.lFontType = KuvFontGetType();
  e.lFontSize = KuvFontGetFontSize();
  e.lFontEffect = KuvFontGetEffect();
  if (env_.links.colourOn) KuvFontSetColor(env_.links.textColour, env_.links.edgeColour);
  inLink_ = true;
  linkWrapped_ = false;
  linkText_ = after;
  linkWrapPoint_ = nullptr;
  return after;
}

const char* MarkupWalk::LinkClose(const char* p) {
  // A closing tag without an open recorded link is just stepped over.
  if (!Recording() || !inLink_) return p + 4;
  AdvTipsEntry& e = Link();
  const int32_t spacing = env_.layout.charSpace;
  e.szText[0] = e.szPart1[0] = e.szPart2[0] = 0;
  CopyBounded(e.szText, linkText_, p);
  // Wrap has already stored the end of the first line and shifted lX1, so a wrapped link needs
  // only its second line completed here.
  if (linkWrapped_) {
    e.lEndX2 = x_ + spacing;
    e.lBottom2 = y_ + line_;
    CopyBounded(e.szPart1, linkText_, linkWrapPoint_);
    CopyBounded(e.szPart2, linkWrapPoint_, p);
  } else {
    if (e.lX1 > 0) e.lX1 += spacing;
    e.lEndX1 = x_ + spacing;
    e.lBottom1 = y_ + line_;
  }
  e.lEndFontSize = KuvFontGetFontSize();
  e.lEndLineHeight = line_;
  if (++*env_.links.nextIndex >= ADV_TIPS_ENTRIES) *env_.links.nextIndex = 1;
  if (env_.links.enterAllowed) *env_.links.enterAllowed = 1;
  if (env_.links.leaveAllowed) *env_.links.leaveAllowed = 1;
  if (env_.links.colourOn) KuvFontSetColor(colours_.text, colours_.edge);
  inLink_ = false;
  return p + 4;
}

// Recognises a tag by its first bytes, in order; returns where the walk goes on.
const char* MarkupWalk::Tag(const char* p) {
  if (StartsWith(p, "<br>")) {
    x_ = 0;
    y_ += line_;
    return p + 4;
  }
  // Tested before "<c", which would otherwise take it for a colour tag; "<reset>" stands before
  // "<r" for the same reason.
  if (StartsWith(p, "<center>")) {
    const AdvTextExtent e = AdvTextMeasureLine(p + 8, baseFont_, width_, env_.layout.charSpace);
    // The line after the tag is centred in the whole box, whatever the pen was: a line of 100 in a
    // box of 400 starts at 150. The measure begins with the base size.
    x_ = (width_ - e.width) >> 1;
    y_ = ((height_ - e.height) >> 1) - rubySize_ - rubyLine_;
    centred_ = true;
    if (mask_ && mask_->lineUnit) *mask_->lineUnit = height_;
    return p + 8;
  }
  if (StartsWith(p, "<s")) return SizeTag(p);
  if (StartsWith(p, "</s>")) {
    KuvFontEnd();
    KuvFontSetFontSize(baseFont_);
    KuvFontBegin();
    // line_ is left as it is, so a line made higher by a large size stays so until "<reset>".
    font_ = baseFont_;
    yOffset_ = 0;
    return p + 4;
  }
  if (StartsWith(p, "<g>")) {
    const int32_t type = KuvFontGetType();
    // A second "<g>" before "</g>" must not overwrite the type saved by the first.
    if (!typeChanged_) savedType_ = type;
    typeChanged_ = true;
    KuvFontSetType(type == 0 || type == 1 ? type : 0);
    return p + 3;
  }
  if (StartsWith(p, "</g>")) {
    KuvFontSetType(savedType_);
    typeChanged_ = false;
    return p + 4;
  }
  if (StartsWith(p, "<reset>")) {
    line_ = baseLine_;
    KuvFontSetColor(colours_.text, colours_.edge);
    return p + 7;
  }
  if (StartsWith(p, "<r")) return RubyTag(p);
  if (StartsWith(p, "<c")) return ColourTag(p);
  if (StartsWith(p, "</c>")) {
    KuvFontSetColor(colours_.text, colours_.edge);
    return p + 4;
  }
  if (StartsWith(p, "<d")) return LinkOpen(p);
  if (StartsWith(p, "</d>")) return LinkClose(p);
  // An unknown tag is skipped whole and draws nothing.
  return AfterTagEnd(p);
}

bool MarkupWalk::Wrap(const char* unitStart) {
  if (inLink_ && Recording()) {
    AdvTipsEntry& e = Link();
    e.bWrapped = 1;
    if (e.lX1 > 0) e.lX1 += env_.layout.charSpace;
    // Must come before the pen moves, since the first line of the link ends where the pen stands
    // now.
    e.lEndX1 = x_ + env_.layout.charSpace;
    e.lBottom1 = y_ + line_;
    linkWrapped_ = true;
    linkWrapPoint_ = unitStart;
  }
  y_ += line_;
  x_ = 0;
  // With lines of 30 in a box of 64, tops at 0 and 30 pass, but 60 + 30 does not. Stopping here
  // leaves drawOk_ true, so overflow still counts as success.
  if (y_ + line_ > height_) return false;  // the text overflows the box: the rest is not drawn
  if (inLink_ && Recording()) {
    AdvTipsEntry& e = Link();
    e.lX2 = 0;
    e.lY2 = y_;
  }
  return true;
}

// Places the glyph from the edge of the one before it instead of trusting the summed widths.
bool MarkupWalk::Draw(const std::string& unit) {
  const int32_t step = KuvDrawTextStepX(KuvFontGetEffect());
  // The first glyph after "<center>" starts from the computed position; lastRight_ still belongs
  // to the text before the tag.
  if (centred_) {
    x_ -= step;
    centred_ = false;
  } else if (x_ > 0 && !first_) {
    x_ = lastRight_ - step;
  }
  const int32_t r = KuvFontDrawText(pixels_, unit.c_str(), x_, y_ + rubyLine_ + yOffset_, pitch_, lines_);
  first_ = false;
  if (KuvFontHasDrawTextRect()) {
    int32_t rc[4] = {0, 0, 0, 0};
    KuvFontGetDrawTextRect(rc);
    // The top is raised by the ruby line, but not above 0, so the rectangle takes in the ruby over
    // the glyph.
    AdvGlyphRect rect{rc[0], std::max(rc[1] - rubyLine_, 0), rc[2] + env_.layout.charSpace, rc[3]};
    if (mask_) AdvGlyphRectList().push_back(rect);
    sum_ += rect.right - rect.left;
    lastRight_ = rect.right;
  }
  if (r == 0) drawOk_ = false;
  return r != 0;
}

bool MarkupWalk::Unit(const char* p, const TextUnit& unit) {
  // At most 15 bytes of a long percent unit are drawn, though Run steps over all of it.
  const std::string bytes(p, std::min<size_t>(unit.bytes, 15));
  int32_t w = font_;
  if (!IsFullWidth(unit)) {
    int32_t h = 0;
    KuvFontGetSize(bytes.c_str(), &w, &h);
  }
  const AdvTextLayout& layout = env_.layout;
  bool wrap;
  // Step mode tests where the glyph would end, the other mode where the pen stands. With width
  // 240, no spacing and a pen at 220, a glyph of 24 wraps in step mode and is drawn in the other.
  if (layout.stepMode) {
    const int32_t from = x_ > 0 ? lastRight_ - KuvDrawTextStepX(KuvFontGetEffect()) : 0;
    wrap = from + w + layout.charSpace > width_;
  } else {
    wrap = x_ + layout.charSpace >= width_;
  }
  // With width 240, size 24 and no width offset, a line-start character at 240 ends at 264 and
  // hangs; another at 264 would end at 288 and wraps.
  if (wrap && unit.kind == UnitKind::kDouble && AdvKinsokuCheck(unit.code) &&
      x_ + w - layout.widthOffset <= width_ + font_) {
    wrap = false;  // a line-start character hangs on the line within one font size past the box
  }
  if (wrap && !Wrap(p)) return false;
  // Without pixels the walk still wraps and advances, so the pens can be worked out without
  // drawing.
  if (pixels_ && !Draw(bytes)) return false;
  x_ += w;
  return true;
}

void MarkupWalk::Finish(KuvHandle sprite, int32_t* penX, int32_t* penY) {
  KuvFontEnd();
  // Covers a "<g>" that was never closed.
  if (typeChanged_) KuvFontSetType(savedType_);
  if (pixels_) KuvSpriteUnlock(sprite);
  KuvFontSetFontSize(baseFont_);
  KuvFontSetColor(colours_.text, colours_.edge);
  if (sprite) {
    // The extra font size on the right leaves room for a hanging character.
    const int32_t rect[4] = {0, 0, width_ + env_.layout.widthOffset + font_, y_ + line_ + env_.layout.heightOffset};
    KuvSpriteSetRect(sprite, rect);
  }
  // Handed back so that a later call can go on from here.
  if (penX) *penX = x_;
  if (penY) *penY = y_;
}

int32_t MarkupWalk::Run(KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY, int32_t width,
                        int32_t height, int32_t fontSize, int32_t rubySize) {
  // Positions and the box stay within a range in which no sum of pixels can overflow.
  x_ = penX ? std::clamp(*penX, -kCoordinateLimit, kCoordinateLimit) : 0;
  y_ = penY ? std::clamp(*penY, -kCoordinateLimit, kCoordinateLimit) : 0;
  width_ = std::clamp(width, -kCoordinateLimit, kCoordinateLimit);
  height_ = std::clamp(height, -kCoordinateLimit, kCoordinateLimit);
  pitch_ = width;
  lines_ = height;
  if (sprite) {
    pixels_ = KuvSpriteLock(sprite, &pitch_, &lines_);
    // Leaves before Start, so neither the font nor the caller's pens have changed.
    if (!pixels_) return 0;
  }
  Start(fontSize, rubySize);
  for (const char* p = text; *p;) {
    if (*p == '<') {
      p = Tag(p);
      continue;
    }
    const TextUnit unit = ReadUnit(p);
    if (!Unit(p, unit)) break;
    p += unit.bytes;
  }
  Finish(sprite, penX, penY);
  return drawOk_ ? 1 : 0;
}

// The reveal length: glyph widths + 64, or in the line sweep the last glyph's right end plus a
// mask stride per line before it, + 64.
int32_t RevealLength(const AdvTextRevealMode& mode, const AdvMarkupMask& mask, int32_t sum) {
  if (mode.type != 0 || !mode.fade || mode.spaceSkip) return sum + 64;
  int32_t total = 0;
  const AdvGlyphRect* previous = nullptr;
  for (const auto* list : {&AdvGlyphRectDoneList(), &AdvGlyphRectList()}) {
    for (const AdvGlyphRect& r : *list) {
      // A glyph whose top is at least one glyph height lower begins a new line. With a stride of
      // 1024, two lines and a last right edge of 300, the length is 1024 + 300 + 64 = 1388.
      if (previous && r.top - previous->top >= previous->bottom - previous->top) total += mask.stride;
      previous = &r;
    }
  }
  return total + (previous ? previous->right : 0) + 64;
}

}  // namespace

int32_t AdvTextRenderMarkupEx(const AdvMarkupEnv& env, KuvHandle sprite, const char* text, int32_t* penX,
                              int32_t* penY, int32_t width, int32_t height, int32_t fontSize, int32_t rubySize,
                              AdvTextColours colours, const AdvMarkupMask* mask) {
  if (env.fastSkip || !text) return 0;
  // Glyphs still needed must be copied to AdvGlyphRectDoneList before this call.
  if (mask) AdvGlyphRectList().clear();
  MarkupWalk walk(env, mask, colours);
  const int32_t ok = walk.Run(sprite, text, penX, penY, width, height, std::clamp(fontSize, 1, kMaxTagSize),
                              std::clamp(rubySize, 0, kMaxTagSize));
  // A call without a mask returns 0 even when everything was drawn.
  if (!ok || !mask) return 0;
  return RevealLength(env.reveal, *mask, walk.Sum());
}
