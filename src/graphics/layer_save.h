// The layer save block of the snapshot: the face table, then layers 0..63 (a lone 0 for an
// empty layer or one being removed by a transition).
#pragma once
#include <cstddef>
#include <cstdint>

#include "util/bytes.h"

struct AdvContext;
struct AdvImageTransform;
struct AdvLayerText;

// Appends the block to OUT; every piece goes in only while OUT stays within LIMIT bytes, else
// "save buffer over" is logged and that piece is left out.
void AdvGraphicSave(AdvContext* context, adv::ByteWriter& out, size_t limit);
// Restores the block (the engine has been reset before): 1, or 0 for damaged data (what was
// read up to the damage stays). The layers' pictures are decoded ahead on the platform's worker
// threads; the recorded operations are applied once every layer's picture is back.
int AdvGraphicLoad(AdvContext* context, adv::ByteReader& in);

// The 148-byte transform unit, shared with the button and message-window blocks.
void AdvImageTransformWrite(adv::ByteWriter& out, const AdvImageTransform& t);
void AdvImageTransformRead(adv::ByteReader& in, AdvImageTransform* t);
// One layer's text list in save data.
void AdvLayerTextSave(AdvContext* context, int32_t layer, adv::ByteWriter& out);
bool AdvLayerTextLoad(AdvContext* context, int32_t layer, adv::ByteReader& in);
// Passes over one layer's text list in save data; false when it is damaged.
bool AdvLayerTextSkip(adv::ByteReader& in);
