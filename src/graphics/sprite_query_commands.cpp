// Group 0x03: reading back the state of layers and images (file, colour, rotation, scale,
// composed position, rectangle, user word, shown state, a pixel, information words).
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/context.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/layer_load.h"
#include "graphics/placement_args.h"
#include "graphics/sprite_check.h"
#include "platform/log.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "util/int32.h"

namespace {

// An image the query needs: null logs "not image : NAME NUMBER" and gives the result -1.
AdvImage* QueriedImage(AdvContext* c, int32_t number, const char* name) {
  AdvImage* image = AdvPlacementImage(number);
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not image : %s %d", name, number);
    AdvSetResult(c, -1);
  }
  return image;
}

// TempMemory words FIRST .. FIRST + COUNT - 1 exist; otherwise the graph error line, nothing written.
bool TempWords(int32_t first, int32_t count) {
  // The sum is taken in 64 bits, so a FIRST near the int32 maximum cannot wrap round and pass the
  // test.
  if (first >= 0 && int64_t{first} + count <= ADV_TEMP_MEMORY_SIZE) return true;
  // The limit passed on is the number of valid starting words, which matches the test above: with
  // COUNT 4 the last accepted start is ADV_TEMP_MEMORY_SIZE - 4, and the next one up is refused.
  return AdvSpriteIndexArg(first, ADV_TEMP_MEMORY_SIZE - count + 1);
}

// trunc((composed scale + 0.005) x 100), held inside the int32 range (NaN gives 0).
int32_t ScalePercent(const AdvImage& i, int axis) {
  // Six parts make up the scale: the base and its offset, two factors from the frame, and the
  // action and anime scales, which have no axis of their own and count alike for x and y.
  const float scale = i.t.scale[axis] + i.t.scaleOffset[axis] + i.frame.scaleA[axis] + i.frame.scaleB[axis] +
                      i.action.scale + i.anime.scale;
  // Adding half a percent before the cut rounds a positive scale to the nearest percent. A float
  // 0.29 is slightly below 0.29 and would cut to 28; with the addition it is about 29.5 and gives
  // 29.
  const double percent = std::trunc((static_cast<double>(scale + 0.005f)) * 100.0);
  // NaN is the one value unequal to itself. It has to be caught here, since both range tests below
  // are false for it and converting it to an integer is undefined.
  if (!(percent == percent)) return 0;
  if (percent >= 2147483647.0) return INT32_MAX;
  if (percent <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(percent);
}

int CmdGetFilename(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  // The script may pass the string variable with its flag bit set; clearing the bit leaves the
  // plain index that is checked below.
  const int32_t variable = static_cast<int32_t>(static_cast<uint32_t>(args.Int()) & ~ADV_FILE_STRING_VARIABLE);
  AdvImage* image = AdvImageFromNumber(static_cast<uint32_t>(number));
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "not image : get_filename %d", number);
    AdvSetResult(c, -1);
    return 1;
  }
  if (!AdvSpriteIndexArg(variable, ADV_STRING_VARIABLE_COUNT)) return 0;
  // File number 0 leaves the string variable as it was, and the command still succeeds with result
  // 0.
  if (image->lFileNo != 0) {
    // The buffer starts zeroed because its full 33 bytes are copied to the variable, including
    // those behind a short name.
    char name[33] = {};
    // The flag bit in the file number tells where the name comes from: set, it is the copy kept in
    // the image; clear, it is looked up by number.
    if (static_cast<uint32_t>(image->lFileNo) & ADV_FILE_STRING_VARIABLE)
      std::memcpy(name, image->szFileName, sizeof image->szFileName);
    else
      AdvGetFileName(c, name, static_cast<uint32_t>(image->lFileNo), false);
    std::memcpy(c->stringVariables[variable], name, sizeof name);
  }
  AdvSetResult(c, image->lFileNo);
  return 1;
}

int CmdSpGetColor(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  AdvImage* image = QueriedImage(c, number, "sp_get_color");
  if (!image) return 1;
  // The top byte of dwColour is the alpha that sp_get_alpha returns. 0x80FF4020 gives 0x00FF4020
  // here and 128 there. With that byte masked off the result cannot be negative, so -1 stays free
  // to mean a missing image.
  const uint32_t rgb = image->t.dwColour & 0x00FFFFFF;
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[0x%08X]sp_get_color %d", rgb, number);
  AdvSetResult(c, static_cast<int32_t>(rgb));
  return 1;
}

int CmdSpGetAlpha(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  AdvImage* image = QueriedImage(c, number, "sp_get_alpha");
  if (!image) return 1;
  const int32_t alpha = static_cast<int32_t>(image->t.dwColour >> 24);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_get_alpha %d, %d", number, alpha);
  AdvSetResult(c, alpha);
  return 1;
}

int CmdSpGetRotate(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), axis = args.Int();
  AdvImage* image = QueriedImage(c, number, "sp_get_rotate");
  if (!image) return 1;
  // An axis outside 0 to 2 must be turned away before it indexes the rotation arrays and kTraces.
  // The result is then the image number itself, not -1.
  if (axis < 0 || axis > 2) {
    AdvSetResult(c, number);
    return 1;
  }
  static const char* const kTraces[] = {"sp_get_rotate [x] %d, %d", "sp_get_rotate [y] %d, %d",
                                        "sp_get_rotate [z] %d, %d"};
  const int32_t value = adv::WrapSum({image->t.rotation[axis], image->t.rotationOffset[axis]});
  KuvDebugPrintf(KUV_LOG_TRACE, 0, kTraces[axis], number, value);
  AdvSetResult(c, value);
  return 1;
}

// Stores the composed x, y and z in three TempMemory words chosen by the script, where -1 skips an
// axis: words 10, -1, 12 put x in word 10 and z in word 12. If two axes name the same word, the
// later axis stays. The script result is not set here.
int CmdSpGetPos(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  int32_t words[3];
  for (int32_t& w : words) w = args.Int();
  // The words are checked together before the first write, so one bad index leaves TempMemory
  // untouched even if the others were good.
  for (int32_t w : words)
    if (w != -1 && !TempWords(w, 1)) return 0;
  AdvImage* image = AdvPlacementImage(number);
  // A missing image is no failure here: the command returns 1 and the chosen words keep their old
  // values.
  if (!image) return 1;
  for (int axis = 0; axis < 3; ++axis)
    if (words[axis] != -1) c->tempMemory[words[axis]] = AdvImageComposedPos(image, axis);
  return 1;
}

// Shared body of the two info commands. WORD indexes the info array unchecked, so callers must
// pass a constant below KUV_INFO_WORDS. A missing image gives -1 without a log line.
int InfoWord(AdvContext* c, int word) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) {
    AdvSetResult(c, -1);
    return 1;
  }
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  AdvSetResult(c, static_cast<int32_t>(info[word]));
  return 1;
}

int CmdSpGetInfo9(AdvContext* c) { return InfoWord(c, KUV_INFO_CELL_WIDTH); }
int CmdSpGetInfo10(AdvContext* c) { return InfoWord(c, KUV_INFO_CELL_HEIGHT); }

// The user value belongs to the layer, not to its image, so it can be read while the layer is
// empty.
int CmdSpGetValue(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  AdvSetResult(c, layer->lUserValue);
  return 1;
}

int ScaleQuery(AdvContext* c, int axis, const char* name) {
  AdvArgs args(c);
  const int32_t number = args.Int();
  AdvImage* image = QueriedImage(c, number, name);
  if (!image) return 1;
  AdvSetResult(c, ScalePercent(*image, axis));
  return 1;
}

// The plain scale query reads axis 0, so it gives the same number as sp_get_scale_x; a different y
// scale shows only through sp_get_scale_y.
int CmdSpGetScale(AdvContext* c) { return ScaleQuery(c, 0, "sp_get_scale"); }
int CmdSpGetScaleX(AdvContext* c) { return ScaleQuery(c, 0, "sp_get_scale_x"); }
int CmdSpGetScaleY(AdvContext* c) { return ScaleQuery(c, 1, "sp_get_scale_y"); }

// Numbers from ADV_LAYER_COUNT up are taken as image numbers and looked up in the pool; lower ones
// are layers. The two differ in what counts as present: an image needs a sprite handle, a layer
// just an attached image.
int CmdIsSp(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  if (n >= ADV_LAYER_COUNT) {
    const int32_t index = AdvImageIndex(static_cast<uint32_t>(n));
    // A negative index means the number names no image, so the pool must not be asked for it.
    const AdvImage* image = index < 0 ? nullptr : AdvImagePoolAt(index);
    const int32_t result = image && image->hSprite ? 1 : 0;
    AdvSetResult(c, result);
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]is_sp %x", result, n);
    return 1;
  }
  // -1 is caught before the layer check so that the script gets a definite result of 0, although
  // the command itself returns 0 too.
  if (n == -1) {
    KuvDebugPrintf(KUV_LOG_TRACE, 0, "error paramater is_sp %d", n);
    AdvSetResult(c, 0);
    return 0;
  }
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  const int32_t result = layer->lpImage ? 1 : 0;
  AdvSetResult(c, result);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "[%d]is_sp %d", result, n);
  return 1;
}

int CmdSpGetShow(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  // An empty layer is a normal case and counts as not shown; the test also guards the use of
  // lpImage below.
  if (!layer->lpImage) {
    AdvSetResult(c, 0);
    return 1;
  }
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(layer->lpImage->hSprite, info);
  const int32_t shown = static_cast<int32_t>(info[KUV_INFO_SHOWN]);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_get_show %d => %d", n, shown);
  AdvSetResult(c, shown);
  return 1;
}

int CmdSpGetPixel(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int(), x = args.Int(), y = args.Int();
  if (!AdvSpriteLayerArg(c, n)) return 0;
  // The result is set to 0 before the early exits, so a skipped read and a missing image both
  // leave 0 instead of a stale value.
  AdvSetResult(c, 0);
  if (AdvSpriteFastSkip()) return 1;
  AdvImage* image = AdvPlacementImage(n);
  if (!image) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "error, sp_get_pixel  %d, %d, %d", n, x, y);
    return 0;
  }
  AdvSetResult(c, static_cast<int32_t>(KuvGetPixel(image->hSprite, x, y)));
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_get_pixel  %d, %d, %d", n, x, y);
  return 1;
}

int CmdSpGetRect(AdvContext* c) {
  AdvArgs args(c);
  const int32_t number = args.Int(), word = args.Int();
  AdvImage* image = AdvPlacementImage(number);
  if (!image) return 0;
  // Room for four words is checked before the copy, which fills consecutive words: word 10
  // receives the rectangle in words 10 to 13.
  if (!TempWords(word, 4)) return 0;
  int32_t rect[4] = {};
  KuvSpriteGetRect(image->hSprite, rect);
  std::memcpy(&c->tempMemory[word], rect, sizeof rect);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_get_rect  %d, %d => %d, %d, %d, %d", number, word, rect[0], rect[1], rect[2],
                 rect[3]);
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x030008, "get_filename", CmdGetFilename},
    {0x030015, "sp_get_color", CmdSpGetColor},
    {0x03001a, "sp_get_alpha", CmdSpGetAlpha},
    {0x03001b, "sp_get_rotate", CmdSpGetRotate},
    {0x03001c, "sp_get_pos", CmdSpGetPos},
    {0x03001d, "sp_get_info9", CmdSpGetInfo9},
    {0x03001e, "sp_get_info10", CmdSpGetInfo10},
    {0x030023, "sp_get_value", CmdSpGetValue},
    {0x030024, "sp_get_scale", CmdSpGetScale},
    {0x030030, "is_sp", CmdIsSp},
    {0x030040, "sp_get_pixel", CmdSpGetPixel},
    {0x030045, "sp_get_show", CmdSpGetShow},
    {0x030049, "sp_get_rect", CmdSpGetRect},
    {0x030058, "sp_get_scale_x", CmdSpGetScaleX},
    {0x030059, "sp_get_scale_y", CmdSpGetScaleY},
};
// Constructing this static object hands the table over during program start. The handlers are
// local to this namespace, so a new command is reachable only once it has a row above.
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
