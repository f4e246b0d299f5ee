// The markup renderer: draws (or measures) CP932 message text with inline tags into a locked
// sprite, glyph by glyph, wrapping at the box edge with the Japanese line-start rule, and records
// the rectangle of every glyph for the gradual reveal. Also the text expansion of player-name and
// variable marks, the small measuring routines, the ruby drawer and the wrapped save-slot text.
//
// Tags: <br> <center> <sN> </s> <g> </g> <reset> <r RUBY>BASE</r> <c#RRGGBB> <c#RRGGBB#RRGGBB>
// </c> <dN>...</d>; other tags are skipped. "\" + byte is one unit and never a tag.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/api.h"
#include "text/markup_links.h"

struct AdvContext;

struct AdvGlyphRect {
  int32_t left, top, right, bottom;
};

// Rectangles of the glyphs drawn by the latest renderer call given a reveal mask, and of the
// earlier parts of the current message.
std::vector<AdvGlyphRect>& AdvGlyphRectList();
std::vector<AdvGlyphRect>& AdvGlyphRectDoneList();

// Layout settings (process-wide, start at 0, not saved); the ruby flag is on unless the edition
// turns ruby off (start-up sets rubyFlag = 0 then).
struct AdvTextLayout {
  int32_t lineInterval;  // extra pixels between lines
  int32_t widthOffset;   // added to the sprite rectangle width; subtracted in the line-start test
  int32_t heightOffset;  // added to every unit's height and to the sprite rectangle height
  int32_t charSpace;     // extra pixels after every glyph
  int32_t stepMode;      // nonzero: the wrap test uses the real glyph advance
  int32_t rubyFlag;      // 1: ruby line = ruby size + 1; 0: ruby size - 2
};
AdvTextLayout& AdvTextLayoutGet();

// The reveal mode of the message window (process-wide, text_animation_set_mode).
struct AdvTextRevealMode {
  int32_t type;       // 0 sweep; nonzero per glyph
  int32_t fade;       // 1 fade the newest 64 order units in
  int32_t spaceSkip;  // nonzero: glyph sweep with type 0 and fade on
};
AdvTextRevealMode& AdvTextRevealModeGet();

// The rows of one line of the ruby line above the text: ruby size + 1 (ruby flag on) or ruby
// size - 2 (off); 0 without ruby.
int32_t AdvTextRubyLine(int32_t rubySize);

// length / unit for the reveal and auto times: a unit below 1 counts as 1, so that a font size
// of 0 or a spacing of minus the font size never divides by zero.
int32_t AdvTextPerUnit(int32_t length, int32_t unit);
// (LENGTH / UNIT) x SPEED: the reveal and auto times of a text, a 32-bit product that wraps
// (speeds come from scripts and system.dat).
int32_t AdvTextTimeFor(int32_t length, int32_t unit, int32_t speed);

struct AdvTextColours {
  uint32_t text;
  uint32_t edge;
};

// What the renderer changes of a reveal mask: the rows of one line of the line sweep, and the
// mask stride that the line sweep adds per line to the reveal length.
struct AdvMarkupMask {
  int32_t* lineUnit;
  int32_t stride;
};

// Everything the renderer reads of the engine, given explicitly.
struct AdvMarkupEnv {
  bool fastSkip = false;         // skip word bits 0x30: nothing is drawn, result 0
  AdvTextLayout layout{0, 0, 0, 0, 0, 1};  // the settings at start (ruby flag on)
  AdvTextRevealMode reveal{0, 1, 0};
  AdvMarkupLinks links{};
};

// Draws text into sprite (0: measures only) from the pens (0, 0 without them) inside width x
// height; the pens receive where drawing stopped. Returns the reveal length (0 when a draw
// failed, without a mask, or while fast-skipping).
int32_t AdvTextRenderMarkupEx(const AdvMarkupEnv& env, KuvHandle sprite, const char* text, int32_t* penX,
                              int32_t* penY, int32_t width, int32_t height, int32_t fontSize, int32_t rubySize,
                              AdvTextColours colours, const AdvMarkupMask* mask);
// The same with the engine's state (skip word, tips, backlog page, settings).
int32_t AdvTextRenderMarkup(AdvContext* context, KuvHandle sprite, const char* text, int32_t* penX, int32_t* penY,
                            int32_t width, int32_t height, int32_t fontSize, int32_t rubySize,
                            AdvTextColours colours, const AdvMarkupMask* mask);

// The memories and the player name the expansion reads.
struct AdvExpandEnv {
  const char* playerName = nullptr;
  int32_t playerNameLength = 0;  // bytes of the name (bounded by playerNameCapacity)
  int32_t playerNameCapacity = 0;
  const int32_t* systemMemory = nullptr;
  int32_t systemMemorySize = 0;
  const int32_t* userMemory = nullptr;
  int32_t userMemorySize = 0;
  const int32_t* tempMemory = nullptr;
  int32_t tempMemorySize = 0;
};

enum { ADV_TEXT_BUFFER_SIZE = 4096 };

// Copies source into destination (capacity bytes, always terminated), replacing "/n" with the
// player name and "&f[N]", "&m[N]", "&t[N]" with the memory word in full-width digits. A mark
// whose number is outside its memory is copied unchanged. Returns the bytes written.
size_t AdvTextExpandEx(const AdvExpandEnv& env, char* destination, size_t capacity, const char* source);
// The same for a 4096-byte destination with the engine's memories and player name.
size_t AdvTextExpand(AdvContext* context, char* destination, const char* source);

struct AdvTextExtent {
  int32_t width;
  int32_t height;
};

// The width and height of the rest of a line (for "<center>"); spacing is the character spacing.
AdvTextExtent AdvTextMeasureLine(const char* text, int32_t fontSize, int32_t width, int32_t spacing);
AdvTextExtent AdvTextMeasureLine(const char* text, int32_t fontSize, int32_t width);
// The width of plain text at size (by the current font type).
int32_t AdvTextWidth(const char* text, int32_t size, int32_t spacing);
int32_t AdvTextWidth(const char* text, int32_t size);
// Ruby of "<r" RUBY ">" BASE "</r>" (text starts after "<r"): with pixels 0 the ruby's width,
// else draws it centred over the base at (x, y) and returns the bytes of the ruby and its ">".
int32_t AdvTextDrawRuby(uint32_t* pixels, const char* text, int32_t x, int32_t y, int32_t pitch, int32_t lines,
                        int32_t rubySize);
// 1 for the 35 characters that may not begin a line.
int32_t AdvKinsokuCheck(uint32_t code);
// Plain wrapped copy of text (tags dropped) into a 4096-byte destination, ended by an ellipsis
// where it passes the height. Returns 1.
int32_t AdvTextWrapEllipsis(char* destination, const char* text, int32_t width, int32_t height, int32_t fontSize);
