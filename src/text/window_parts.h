// Small helpers shared by the message window's files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "text/text_window.h"

struct AdvContext;
struct AdvImage;
struct AdvLayoutRecord;

// The attached button group (0..15), or -1.
int AdvTextAttachedGroup(const AdvTextWindow& w);
// Base position and float position of an image.
void AdvTextImagePlace(AdvImage* image, int32_t x, int32_t y);
// Float word WORD of a sprite's information block.
float AdvTextInfoFloat(const uint32_t* info, int word);
// Dresses a loaded image as the window's file images are: placed at (x, y) with the layout's
// offset (LAYOUT may be null), the rotation of the sprite's information block INFO, the layout's
// scale when it gives one (else the block's) and the block's colour.
void AdvTextImageDress(AdvImage* image, const uint32_t* info, int32_t x, int32_t y, const AdvLayoutRecord* layout);
// The platform font's colours into the window's colours, and the window's colours back to the font.
void AdvTextReadFontColours(AdvTextWindow& w);
void AdvTextRestoreFontColours(AdvTextWindow& w);
// Paints the image's sprite with the text paint colour (not while fast-skipping).
void AdvTextPaint(AdvContext* context, const AdvImage* image);
// Appends TEXT to the NUL-terminated DESTINATION of CAPACITY bytes, cut where it would not fit.
void AdvTextAppend(char* destination, size_t capacity, const char* text);
// Clears the page block after the page rectangle.
void AdvTextPageClear(AdvTextWindow& w);
// Frees the timed-text task (its end step releases its sprite and mask).
void AdvTextTimedTaskFree(AdvTextWindow& w);
// True when the window is initialised; else logs "text initialize error : NAME".
bool AdvTextWindowReady(AdvContext* context, const char* name);
// The next power of two of N (N itself when it is one; 1 for N below 1).
int32_t AdvTextPowerOfTwo(int32_t n);
// Creates the text sprite for a WIDTH x HEIGHT box at system image 4 and the name sprite at 5.
bool AdvTextCreateTextSprite(AdvContext* context, int32_t width, int32_t height);
bool AdvTextCreateNameSprite(AdvContext* context);
