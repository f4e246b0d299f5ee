// The platform's font state (size, type, effect, colours) kept around a drawing of the platform's
// own (text boxes, the debug panel) and put back when it ends.
#pragma once
#include <cstdint>

#include "platform/font.h"

namespace kuv {

class FontStateKeeper {
 public:
  FontStateKeeper() : size_(KuvFontGetFontSize()), type_(KuvFontGetType()), effect_(KuvFontGetEffect()) {
    KuvFontGetColor(&text_, &edge_);
  }
  ~FontStateKeeper() {
    KuvFontSetFontSize(size_);
    KuvFontSetType(type_);
    KuvFontSetEffect(effect_);
    KuvFontSetColor(text_, edge_);
  }
  FontStateKeeper(const FontStateKeeper&) = delete;
  FontStateKeeper& operator=(const FontStateKeeper&) = delete;

 private:
  int32_t size_, type_, effect_;
  uint32_t text_ = 0, edge_ = 0;
};

}  // namespace kuv
