// The argument rules shared by the sprite commands of group 0x03.
#pragma once
#include <cstdint>

struct AdvContext;
struct AdvLayer;

// The layer record of N; outside 0..127 logs "graph error : 範囲外の値を指定しています。no = %d"
// and gives null (the command then returns 0).
AdvLayer* AdvSpriteLayerArg(AdvContext* context, int32_t n);
// The same check and message for any table index (face slots).
bool AdvSpriteIndexArg(int32_t n, int32_t count);
// Skip-word tests: fast skip (bits 0x30) and any skip.
bool AdvSpriteFastSkip();
// The 32-byte name of a file operand for trace lines ("" for none).
struct AdvTraceName {
  char text[33] = {};
};
AdvTraceName AdvSpriteTraceName(AdvContext* context, int32_t file);
