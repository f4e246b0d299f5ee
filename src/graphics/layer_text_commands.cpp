// Group 0x03: texts on layers (sp_text, kept in the layer's text list), marked-up text drawn into
// a layer's sprite (draw_text) and the size of a text.
#include <cstring>

#include "core/context.h"
#include "graphics/display_request.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/sprite_check.h"
#include "platform/font.h"
#include "platform/log.h"
#include "platform/render.h"
#include "platform/sprite.h"
#include "script/command.h"
#include "script/operands.h"
#include "script/value_stack.h"
#include "text/markup.h"
#include "text/text_window.h"

namespace {

// Text operands of these commands: the 4-byte text number, then the text.
constexpr size_t kTextCapacity = 260;

struct TextOperand {
  char bytes[kTextCapacity] = {};
  const char* text() const { return bytes + 4; }
};

TextOperand PopText(AdvContext* c) {
  TextOperand t;
  AdvGetText(c, t.bytes, static_cast<uint32_t>(AdvStackPop(c)), sizeof t.bytes);
  return t;
}

float InfoFloat(const uint32_t* info, int word) {
  float f;
  std::memcpy(&f, &info[word], sizeof f);
  return f;
}

// The entry of the text list for TEXT at (x, y) with the current font.
AdvLayerText CurrentFontText(const char* text, int32_t x, int32_t y) {
  AdvLayerText t;
  t.lKind = 1;
  t.lFontType = static_cast<int16_t>(KuvFontGetType());
  t.lFontEffect = static_cast<int16_t>(KuvFontGetEffect());
  t.lFontSize = static_cast<int16_t>(KuvFontGetFontSize());
  KuvFontGetColor(&t.dwColour1, &t.dwColour2);
  t.lX = x;
  t.lY = y;
  t.text = text;
  return t;
}

int TextError(const char* text) {
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "sp_text create error[%s]", text);
  return 0;
}

// Step 4: a layer without an image gets a text sprite of its own at (x, y, z).
int NewTextSprite(AdvContext* c, int32_t n, AdvLayerText entry, int32_t x, int32_t y, int32_t z) {
  AdvLayer* layer = &c->layers[n];
  AdvImage* image = AdvImageAlloc(ADV_IMAGE_KIND_LAYER, n);
  if (!image) return TextError(entry.text.c_str());
  layer->lpImage = image;  // kept without a sprite when the sprite cannot be made
  image->hSprite = KuvSpriteCreateText(KuvRenderGetActive(), entry.text.c_str(), AdvLayerPriority(c, n), -1);
  if (!image->hSprite) return TextError(entry.text.c_str());
  entry.lX = entry.lY = 0;
  layer->VecTagTextPtr->push_back(std::move(entry));
  uint32_t info[KUV_INFO_WORDS] = {};
  KuvSpriteGetInfo(image->hSprite, info);
  // A reload makes an empty transparent sprite and draws the text list onto it.
  std::memset(image->szFileName, 0, sizeof image->szFileName);
  std::memcpy(image->szFileName, "#00000000", 9);
  AdvImageTransformSetPos(&image->t, x, y, z);
  image->lFileNo = 0x10000000;
  for (int k = 0; k < 3; ++k) {
    image->t.frotation[k] = InfoFloat(info, KUV_INFO_ROTATE_X + k);
    image->t.rotation[k] = static_cast<int32_t>(image->t.frotation[k]);
  }
  image->t.scale[0] = InfoFloat(info, KUV_INFO_SCALE_X);
  image->t.scale[1] = InfoFloat(info, KUV_INFO_SCALE_Y);
  image->t.dwColour = info[KUV_INFO_COLOR];
  AdvDisplayRequestQueue(c, ADV_REQUEST_SP_TEXT, n);
  return 1;
}

int CmdSpText(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  const TextOperand text = PopText(c);
  const int32_t x = args.Int(), y = args.Int(), z = args.Int();
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_text  %d, %s, %d, %d, %d", n, text.text(), x, y, z);
  AdvLayerText entry = CurrentFontText(text.text(), x, y);
  if (static_cast<uint32_t>(n) >= ADV_LAYER_COUNT) {
    // An image number: drawn onto that image, not recorded.
    const AdvImage* image = AdvImageFromNumber(static_cast<uint32_t>(n));
    if (!image || !KuvSpriteCreateTextEx(image->hSprite, text.text(), x, y, -1)) return TextError(text.text());
    return 1;
  }
  AdvLayer* layer = &c->layers[n];
  if (!layer->lpImage) return NewTextSprite(c, n, std::move(entry), x, y, z);
  if (!AdvSpriteFastSkip() && !KuvSpriteCreateTextEx(layer->lpImage->hSprite, text.text(), x, y, -1))
    return TextError(text.text());
  layer->VecTagTextPtr->push_back(std::move(entry));
  return 1;
}

int CmdDrawText(AdvContext* c) {
  AdvArgs args(c);
  const int32_t n = args.Int();
  const TextOperand text = PopText(c);
  const int32_t x = args.Int(), y = args.Int(), extra = args.Int();
  AdvLayer* layer = AdvSpriteLayerArg(c, n);
  if (!layer) return 0;
  if (!layer->lpImage || !layer->lpImage->hSprite) return 1;
  const uint32_t sprite = layer->lpImage->hSprite;
  const int32_t width = KuvSpriteGetWidth(sprite), height = KuvSpriteGetHeight(sprite);
  int32_t rect[4] = {};
  KuvSpriteGetRect(sprite, rect);
  const AdvTextWindow& w = c->textWindow;
  int32_t pen_x = x, pen_y = y;
  AdvTextRenderMarkup(c, sprite, text.text(), &pen_x, &pen_y, width, height, w.lFontSize, w.lRubySize,
                      AdvTextColours{w.dwColour, w.dwEdgeColour}, nullptr);
  KuvSpriteSetRect(sprite, rect);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "draw_text  %d, %s, %d, %d, %d", n, text.text(), x, y, extra);
  return 1;
}

int CmdSpTextGetSize(AdvContext* c) {
  const TextOperand text = PopText(c);
  int32_t width = 0, height = 0;
  KuvFontGetSize(text.text(), &width, &height);
  const uint32_t result = (static_cast<uint32_t>(height) << 16) ^ (static_cast<uint32_t>(width) & 0xFFFFu);
  KuvDebugPrintf(KUV_LOG_TRACE, 0, "sp_text_get_size  %s, (w=%d [%08X], h=%d [%08X]) / ret=&H%08X", text.text(),
                 width, width, height, height, result);
  AdvSetResult(c, static_cast<int32_t>(result));
  return 1;
}

const AdvCommandEntry kCommands[] = {
    {0x030016, "sp_text", CmdSpText},
    {0x03003a, "draw_text", CmdDrawText},
    {0x030042, "sp_text_get_size", CmdSpTextGetSize},
};
const AdvCommandRegistration kRegistration(kCommands);

}  // namespace
