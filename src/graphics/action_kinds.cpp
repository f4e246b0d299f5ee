/*
 * Carries out the entries of the action sets, with one row of functions per kind: start, finish,
 * step and instant. A start returns a heap record, the shared marker when the work is done on the
 * spot, or null on failure. For tweens, the step adds the progress so far to the image's frame
 * deltas each frame, and the finish adds the whole change to the action block and frees the
 * record. With stop at 1, the finish uses the same calculation as the step, so the image stays
 * where it was. Instant functions apply the whole change without a record.
 */
#include "graphics/action_kinds.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/easing.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sound.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/interpreter.h"
#include "text/text_window.h"
#include "util/int32.h"

namespace {

using adv::TruncToInt32;
using adv::WrapAdd;

// WrapAdd makes an overflowing sum wrap instead of being undefined.
void Add(int32_t& field, int32_t v) { field = WrapAdd(field, v); }
// The sum is formed in unsigned 16 bits and cast back, so 32767 + 1 becomes -32768. Intermediate
// colour sums may therefore leave 0..255 without trouble.
void Add16(int16_t& field, int32_t v) {
  field = static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint16_t>(field) + static_cast<uint16_t>(v)));
}
// Half a unit towards the sign of the change, to offset the later truncation: a move of 3 at
// progress 0.9 gives 3.5 * 0.9 = 3.15, so 3, where 2.7 would give 2. Zero gets 0.5, which still
// truncates to 0.
float Round(int32_t d) { return d >= 0 ? 0.5f : -0.5f; }

// One static record shared by the kinds that finish inside their start. It is recognised by
// address and must not be freed.
AdvActionInstance g_marker;

// Index -1, an entry without an image, gives null, which the callers test for.
AdvImage* ImageAt(int32_t index) { return index >= 0 ? AdvImagePoolAt(index) : nullptr; }
// Looks the number up at the time of the call, for the kinds whose entries store raw script
// numbers.
AdvImage* ImageOfNumber(int32_t number) {
  const int32_t index = AdvImageIndex(static_cast<uint32_t>(number));
  return ImageAt(index);
}
bool HasSprite(const AdvImage* image) { return image && image->hSprite != 0; }

// Builds the record of a running entry. A missing image is no failure here, because the steps and
// finishes test for it; null means the allocation failed.
AdvActionInstance* NewInstance(const AdvActionEntry& entry) {
  auto* inst = static_cast<AdvActionInstance*>(KuvMemoryAlloc(sizeof(AdvActionInstance), 1));
  if (!inst) return nullptr;
  std::memset(static_cast<void*>(inst), 0, sizeof *inst);
  inst->image = ImageAt(entry.target);
  inst->startTime = KuvtimeGetTime();
  inst->duration = static_cast<uint32_t>(entry.duration);
  // The record owns a copy of the entry, so steps and finishes read their parameters from it and
  // not from the set.
  inst->entry = entry;
  inst->cycleStart = inst->startTime;
  return inst;
}

// Logs "<name>のレイヤーがない" and the message context line.
void NoLayer(const char* name) {
  // A function-local static, so the text object is built on first use and then kept.
  static const AdvSjisText kSuffix(u8"のレイヤーがない");
  KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s%s", name, kSuffix.c_str());
  AdvLogNameVoice();
}

// The image of a step that writes deltas: null (after the message) when it cannot be used.
AdvImage* StepImage(AdvActionInstance* inst, const char* name) {
  // No image means silence, while an image without a sprite is logged on every step unless the
  // caller passes a null name. The finish functions of the tweens do not go through here and need
  // the image alone.
  if (!inst->image) return nullptr;
  if (!inst->image->hSprite) {
    if (name) NoLayer(name);
    return nullptr;
  }
  return inst->image;
}

uint32_t Elapsed(const AdvActionInstance* inst) {
  // Unsigned subtraction survives a wrap of the clock: a start of 0xFFFFFFF0 and a time of 0x10
  // give 32. The cap holds a late frame at the end value.
  return std::min(inst->duration, KuvtimeGetTime() - inst->startTime);
}
// e' = min(duration, now - start + 1)
uint32_t ElapsedPlusOne(const AdvActionInstance* inst) {
  // The extra millisecond keeps the first frame off zero, where the logarithm of kind 7 would be
  // infinite.
  return std::min(inst->duration, KuvtimeGetTime() - inst->startTime + 1);
}
float Lin(const AdvActionInstance* inst) { return AdvEaseLinear(Elapsed(inst), inst->duration); }
float Ease(const AdvActionInstance* inst, int32_t type) { return AdvEase(type, Elapsed(inst), inst->duration); }

// ---- moves: kinds 0, 7, 8, 15, 25, 26 ----

const char* MoveName(int32_t kind) {
  switch (kind) {
    case 0: return "ActionStraight";
    case 7: return "ActionDecele";
    case 8: return "ActionAccele";
    case 15: return "ActionStraight2";
    case 25: return "ActionStraightDecele";
    // Stands for kind 26, as the other move kinds have their own cases.
    default: return "ActionEaseMove";
  }
}

// Stores each axis as integer, float and rounding half, ready for MoveNow. Kind 25 does not use
// these fields: MoveNow reads its two legs from the entry.
void SetMove(AdvActionInstance* inst, const int32_t* d) {
  for (int i = 0; i < 3; ++i) {
    inst->d[i] = d[i];
    inst->f[i] = static_cast<float>(d[i]);
    inst->r[i] = Round(d[i]);
  }
}

AdvActionInstance* StartMove(const AdvActionEntry& entry) {
  AdvActionInstance* inst = NewInstance(entry);
  if (inst) SetMove(inst, entry.p);
  return inst;
}

// Share of the move completed, from the curve of the entry's kind. Kinds 7, 8 and 15 treat a zero
// duration as complete, which also avoids dividing by it.
float MoveProgress(const AdvActionInstance* inst) {
  const uint32_t d = inst->duration;
  switch (inst->entry.kind) {
    case 7: {
      if (d == 0) return 1.0f;
      const float ratio = static_cast<float>(ElapsedPlusOne(inst)) / static_cast<float>(d);
      // Quick at first, then slowing: a tenth of the time gives 1 - 0.8 = 0.2, half gives about
      // 0.76 and the end gives 1. The clamp stops smaller ratios from going below 0.
      return 1.0f - std::fmin(1.0f, static_cast<float>(-0.8 * std::log10(static_cast<double>(ratio))));
    }
    case 8: {
      if (d == 0) return 1.0f;
      // The ratio is the time left, so the curve starts slowly: half the time gives about 0.17 and
      // nine tenths 0.55. With nothing left the logarithm is minus infinity, and the clamp turns
      // the result into 1.
      const float ratio = static_cast<float>(d - ElapsedPlusOne(inst)) / static_cast<float>(d);
      return std::fmin(1.0f, static_cast<float>(-0.55 * std::log10(static_cast<double>(ratio))));
    }
    case 15: {
      const float t = d == 0 ? 1.0f : static_cast<float>(Elapsed(inst)) / static_cast<float>(d);
      // A quarter of a sine wave, fast and then easing off: half the time gives about 0.71.
      return std::fmin(1.0f, static_cast<float>(std::sin(static_cast<double>(t * 3.14159265f / 2.0f))));
    }
    case 26: return Ease(inst, inst->entry.p[3]);
    default: return Lin(inst);
  }
}

// The move at this moment: i32 and float per axis.
void MoveNow(const AdvActionInstance* inst, int32_t* out, float* outf) {
  // Kind 25 is a linear leg of p[3] ms followed by a decelerating one of p[7] ms, so it cannot use
  // a single progress value.
  if (inst->entry.kind == 25) {
    const AdvActionEntry& e = inst->entry;
    const int32_t time1 = e.p[3], time2 = e.p[7];
    const uint32_t el = Elapsed(inst);
    // The moment time1 itself still belongs to the first leg. Widening to 64 bits keeps a negative
    // time1 negative in the comparison with the unsigned elapsed time.
    if (static_cast<int64_t>(el) <= time1) {
      const float q = time1 == 0 ? 1.0f : std::fmin(1.0f, static_cast<float>(el) / static_cast<float>(time1));
      for (int i = 0; i < 3; ++i) {
        const float d1 = static_cast<float>(e.p[i]), r1 = Round(e.p[i]);
        out[i] = TruncToInt32((d1 + r1) * q);
        outf[i] = (d1 + r1) * q;
      }
      return;
    }
    float q = 1.0f;
    if (time2 != 0) {
      const float u = (static_cast<float>(el) - static_cast<float>(time1)) / static_cast<float>(time2);
      // Decelerates as u * (2 - u), so half of the second leg's time covers 0.75 of its distance.
      q = std::fmin(1.0f, u * (2.0f - u));
    }
    for (int i = 0; i < 3; ++i) {
      const float d1 = static_cast<float>(e.p[i]);
      const float d2 = static_cast<float>(e.p[4 + i]), r2 = Round(e.p[4 + i]);
      // The second leg starts from the full first distance. With 100 then 40, halfway through the
      // second time, 40.5 * 0.75 + 100 truncates to 130.
      out[i] = TruncToInt32((d2 + r2) * q + d1);
      outf[i] = (d2 + r2) * q + d1;
    }
    return;
  }
  const float p = MoveProgress(inst);
  for (int i = 0; i < 3; ++i) {
    out[i] = TruncToInt32((static_cast<float>(inst->d[i]) + inst->r[i]) * p);
    outf[i] = (inst->f[i] + inst->r[i]) * p;
  }
}

// Integer and float positions are parallel tallies, so a change has to be added to both.
void AddMove(AdvImageDelta& a, const int32_t* d, const float* f) {
  Add(a.x, d[0]);
  Add(a.y, d[1]);
  Add(a.z, d[2]);
  a.fx += f[0];
  a.fy += f[1];
  a.fz += f[2];
}

// The whole change of a move entry (kind 25: both moves).
void MoveWhole(const AdvActionEntry& e, int32_t* d, float* f) {
  for (int i = 0; i < 3; ++i) {
    d[i] = e.kind == 25 ? WrapAdd(e.p[i], e.p[4 + i]) : e.p[i];
    f[i] = e.kind == 25 ? static_cast<float>(e.p[i]) + static_cast<float>(e.p[4 + i]) : static_cast<float>(e.p[i]);
  }
}

void StepMove(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, MoveName(inst->entry.kind));
  if (!image) return;
  int32_t d[3];
  float f[3];
  MoveNow(inst, d, f);
  for (int i = 0; i < 3; ++i) {
    // Added, not assigned, so moves running on several lines for one image combine within the
    // frame.
    Add(image->frame.posA[i], d[i]);
    image->frame.fposA[i] += f[i];
  }
}

// With stop at 1 the distance covered so far becomes permanent, otherwise the full distance does.
// A missing sprite does not prevent this.
void FinishMove(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    int32_t d[3];
    float f[3];
    if (stop == 1)
      MoveNow(inst, d, f);
    else
      MoveWhole(inst->entry, d, f);
    AddMove(image->action, d, f);
  }
  AdvActionInstanceFree(inst);
}

// Has no record to work from, so it looks up the image itself and adds the full distance.
void InstantMove(const AdvActionEntry& e) {
  AdvImage* image = ImageAt(e.target);
  if (!image) return;
  int32_t d[3];
  float f[3];
  MoveWhole(e, d, f);
  AddMove(image->action, d, f);
}

// ---- kind 6: move to a position slot ----

AdvActionInstance* StartMovepos(const AdvActionEntry& entry) {
  AdvActionInstance* inst = NewInstance(entry);
  if (!inst || !inst->image) return inst;
  const AdvImage* i = inst->image;
  int32_t x = 0, y = 0;
  AdvCalcSlotPos(i->hSprite, entry.p[0], 0, &x, &y);
  // Fixes the distance to the slot once, net of what already shifts x: a slot at 400 with base
  // 300, offset 10, frame 5 and action 20 leaves 65. Movement added later by another line also
  // shifts where the image ends. The slot's y is not used.
  inst->change = adv::WrapSub(x, adv::WrapSum({i->t.pos[0], i->t.posOffset[0], i->frame.posA[0], i->action.x}));
  return inst;
}

void StepMovepos(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionMovepos");
  if (!image) return;
  const float c = static_cast<float>(inst->change) + Round(inst->change);
  // Only x moves, along the ease curve named by p[1].
  Add(image->frame.posA[0], TruncToInt32(c * Ease(inst, inst->entry.p[1])));
}

void FinishMovepos(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    if (stop == 1) {
      const float c = static_cast<float>(inst->change) + Round(inst->change);
      const float q = Ease(inst, inst->entry.p[1]);
      Add(image->action.x, TruncToInt32(c * q));
      image->action.fx += c * q;
    } else {
      // The exact distance without the rounding half, as in MoveWhole.
      Add(image->action.x, inst->change);
      image->action.fx += static_cast<float>(inst->change);
    }
  }
  AdvActionInstanceFree(inst);
}

void InstantMovepos(const AdvActionEntry& e) {
  AdvImage* i = ImageAt(e.target);
  if (!i) return;
  int32_t x = 0, y = 0;
  AdvCalcSlotPos(i->hSprite, e.p[0], 0, &x, &y);
  // The distance is worked out at this moment, because the entry had no start to fix it. Integer
  // and float are each measured against their own sums, so both land on the slot.
  Add(i->action.x, adv::WrapSub(x, adv::WrapSum({i->t.pos[0], i->t.posOffset[0], i->frame.posA[0], i->action.x})));
  i->action.fx += static_cast<float>(x) - (i->t.fpos[0] + i->t.fposOffset[0] + i->frame.fposA[0] + i->action.fx);
}

// ---- kinds 1 and 10: shakes ----

void ShakeSet(AdvImage* image, int32_t x, int32_t y) {
  // Assigned, not added: with two shakes on one image, the one stepped last in a frame decides the
  // offset.
  image->frame.shakeX = x;
  image->frame.shakeY = y;
}

void StepShake(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionShake");
  if (!image) return;
  // The spread shrinks as time passes. With p[1] at 10 the start has n = 11 and offsets of -5..5,
  // and the end has n = 1 and no offset.
  uint32_t n = static_cast<uint32_t>(TruncToInt32((1.0f - Lin(inst)) * static_cast<float>(inst->entry.p[1]))) + 1;
  // An amplitude of -1 at the start makes the sum 0, which must not reach the modulo.
  if (n == 0) n = 1;
  const uint32_t h = n >> 1;
  // The subtraction is unsigned, and the cast turns a wrapped result back into a negative offset.
  auto draw = [&] { return static_cast<int32_t>(KuvRandomEx() % n - h); };
  switch (inst->entry.p[0]) {
    case 0: ShakeSet(image, 0, draw()); break;
    case 1: ShakeSet(image, draw(), 0); break;
    case 2: {
      // Drawn into a local first, since the order in which call arguments are evaluated is not
      // fixed.
      const int32_t x = draw();
      ShakeSet(image, x, draw());
      break;
    }
    default: ShakeSet(image, 0, 0); break;
  }
}

void FinishShake(AdvActionInstance* inst, int) {
  // A shake leaves no lasting change, so the stop value is ignored and its rows have no instant
  // function.
  if (inst->image) ShakeSet(inst->image, 0, 0);
  AdvActionInstanceFree(inst);
}

void StepShake2(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionShake2");
  if (!image) return;
  const uint32_t now = KuvtimeGetTime();
  const int32_t period = inst->entry.p[2];
  // A period of 0 or less has no cycle to divide: every frame is a cycle's end.
  float phi = period > 0 ? static_cast<float>(now - inst->cycleStart) / static_cast<float>(period) : 2.0f;
  // Past the end of a period the next cycle begins now and this frame is drawn at 360 degrees,
  // where the sine is about 0.
  if (phi > 1.0f) {
    inst->cycleStart = now;
    phi = 1.0f;
  }
  // Turns the phase into whole degrees and then radians: 50 ms into a period of 200 is 90 degrees,
  // the full swing.
  const float s = static_cast<float>(
      std::sin(static_cast<double>(static_cast<float>(TruncToInt32(phi * 360.0f)) * 3.141592f / 180.0f)));
  const float a = static_cast<float>(inst->entry.p[1]);
  // Falls from 1 to 0 over the entry. Cases 2 and 3 scale the amplitude by it, so 20 has become 10
  // at half time; cases 0 and 1 keep the amplitude constant.
  const float fall =
      inst->duration == 0 ? 0.0f
                          : 1.0f - static_cast<float>(now - inst->startTime) / static_cast<float>(inst->duration);
  switch (inst->entry.p[0]) {
    case 0: ShakeSet(image, 0, TruncToInt32(s * a)); break;
    case 1: ShakeSet(image, TruncToInt32(s * a), 0); break;
    case 2: ShakeSet(image, 0, TruncToInt32(s * static_cast<float>(TruncToInt32(fall * a)))); break;
    case 3: ShakeSet(image, TruncToInt32(s * static_cast<float>(TruncToInt32(fall * a))), 0); break;
    default: ShakeSet(image, 0, 0); break;
  }
}

// ---- kinds 4, 14: rotations ----

void RotationNow(const AdvActionInstance* inst, int32_t* out, float* outf) {
  const bool eased = inst->entry.kind == 14;
  const float q = eased ? Ease(inst, inst->entry.p[0]) : Lin(inst);
  // Kind 14 keeps its ease type in p[0], which moves its three angles up by one word.
  const int32_t* a = eased ? inst->entry.p + 1 : inst->entry.p;
  for (int i = 0; i < 3; ++i) {
    // Only the eased kind gets the rounding half; kind 4 truncates the plain product.
    const float v = static_cast<float>(a[i]) + (eased ? Round(a[i]) : 0.0f);
    out[i] = TruncToInt32(v * q);
    outf[i] = v * q;
  }
}

void AddRotation(AdvImageDelta& d, const int32_t* a, const float* f) {
  for (int i = 0; i < 3; ++i) {
    Add(d.rotation[i], a[i]);
    d.frotation[i] += f[i];
  }
}

void WholeRotation(const AdvActionEntry& e, int32_t* a, float* f) {
  // The same shift of the angles as in RotationNow; the two must change together.
  const int32_t* src = e.kind == 14 ? e.p + 1 : e.p;
  for (int i = 0; i < 3; ++i) {
    a[i] = src[i];
    f[i] = static_cast<float>(src[i]);
  }
}

void StepRotation(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, inst->entry.kind == 14 ? "ActionRotateEx" : "ActionRotate");
  if (!image) return;
  int32_t a[3];
  float f[3];
  RotationNow(inst, a, f);
  for (int i = 0; i < 3; ++i) {
    // Rotation also keeps integer and float tallies, and both receive the same progress.
    Add(image->frame.rotationA[i], a[i]);
    image->frame.frotationA[i] += f[i];
  }
}

void FinishRotation(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    int32_t a[3];
    float f[3];
    // A stopped rotation keeps its present angles, and a completed one adds the exact angles from
    // the entry.
    if (stop == 1)
      RotationNow(inst, a, f);
    else
      WholeRotation(inst->entry, a, f);
    AddRotation(image->action, a, f);
  }
  AdvActionInstanceFree(inst);
}

void InstantRotation(const AdvActionEntry& e) {
  AdvImage* image = ImageAt(e.target);
  if (!image) return;
  int32_t a[3];
  float f[3];
  WholeRotation(e, a, f);
  AddRotation(image->action, a, f);
}

// ---- kinds 5, 13: scale ----

int32_t ScalePercent(const AdvActionEntry& e) { return e.kind == 13 ? e.p[1] : e.p[0]; }
float ScaleNow(const AdvActionInstance* inst) {
  const float q = inst->entry.kind == 13 ? Ease(inst, inst->entry.p[0]) : Lin(inst);
  // The parameter is a percentage to add: 50 at half progress adds 0.25 to the scale.
  return static_cast<float>(ScalePercent(inst->entry)) * q / 100.0f;
}

void StepScale(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, inst->entry.kind == 13 ? "ActionScaleEx" : "ActionScale");
  if (!image) return;
  const float s = ScaleNow(inst);
  // The two kinds add to separate per-frame fields, yet their finishes meet in the single
  // action.scale.
  float* axes = inst->entry.kind == 13 ? image->frame.scaleA : image->frame.scaleB;
  axes[0] += s;
  axes[1] += s;
}

void FinishScale(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image)
    image->action.scale += stop == 1 ? ScaleNow(inst) : static_cast<float>(ScalePercent(inst->entry)) / 100.0f;
  AdvActionInstanceFree(inst);
}

void InstantScale(const AdvActionEntry& e) {
  if (AdvImage* image = ImageAt(e.target)) image->action.scale += static_cast<float>(ScalePercent(e)) / 100.0f;
}

// ---- kinds 2, 27, 17: colour ----

float FadeProgress(const AdvActionInstance* inst) {
  // Clamped so the fade cannot pass its full change or reverse, whatever the ease curve returns.
  if (inst->entry.kind == 27) return std::fmin(1.0f, std::fmax(0.0f, Ease(inst, inst->entry.p[1])));
  return Lin(inst);
}
// Takes the low 16 bits as a signed value, so 65281 is read as -255.
int32_t Alpha16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

void StepFade(AdvActionInstance* inst) {
  // The null name keeps a fade on an image without a sprite out of the log.
  AdvImage* image = StepImage(inst, nullptr);
  if (!image) return;
  Add16(image->frame.colourA[0], TruncToInt32(static_cast<float>(Alpha16(inst->entry.p[0])) * FadeProgress(inst)));
}

void FinishFade(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    const int32_t a = Alpha16(inst->entry.p[0]);
    // Index 0 of the colour arrays is alpha; a negative change lowers it.
    Add16(image->action.colour[0], stop == 1 ? TruncToInt32(static_cast<float>(a) * FadeProgress(inst)) : a);
  }
  AdvActionInstanceFree(inst);
}

void InstantFade(const AdvActionEntry& e) {
  if (AdvImage* image = ImageAt(e.target)) Add16(image->action.colour[0], Alpha16(e.p[0]));
}

void StepColour(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionColor");
  if (!image) return;
  const float q = Lin(inst);
  // The three changes go to indices 1 to 3, because index 0 is left to the fades.
  for (int i = 0; i < 3; ++i)
    Add16(image->frame.colourA[1 + i], TruncToInt32(static_cast<float>(Alpha16(inst->entry.p[i])) * q));
}

void FinishColour(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    const float q = Lin(inst);
    for (int i = 0; i < 3; ++i) {
      const int32_t c = Alpha16(inst->entry.p[i]);
      Add16(image->action.colour[1 + i], stop == 1 ? TruncToInt32(static_cast<float>(c) * q) : c);
    }
  }
  AdvActionInstanceFree(inst);
}

void InstantColour(const AdvActionEntry& e) {
  if (AdvImage* image = ImageAt(e.target))
    for (int i = 0; i < 3; ++i) Add16(image->action.colour[1 + i], Alpha16(e.p[i]));
}

// ---- kind 16: rectangle ----

void RectNow(const AdvActionInstance* inst, int32_t* out) {
  // Uses the elapsed time plus one, so the first frame already shows some movement. The ease type
  // is in p[0] and the four changes in p[1]..p[4].
  const float q = AdvEase(inst->entry.p[0], ElapsedPlusOne(inst), inst->duration);
  for (int i = 0; i < 4; ++i) {
    const int32_t d = inst->entry.p[1 + i];
    out[i] = TruncToInt32((static_cast<float>(d) + Round(d)) * q);
  }
}

void StepRect(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionMoveRect");
  if (!image) return;
  int32_t r[4];
  RectNow(inst, r);
  for (int i = 0; i < 4; ++i) Add(image->frame.rect[i], r[i]);
}

void FinishRect(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    int32_t r[4];
    // The stopped rectangle includes the rounding halves through RectNow; the finished one takes
    // the plain parameters.
    if (stop == 1)
      RectNow(inst, r);
    else
      for (int i = 0; i < 4; ++i) r[i] = inst->entry.p[1 + i];
    for (int i = 0; i < 4; ++i) Add(image->action.rect[i], r[i]);
  }
  AdvActionInstanceFree(inst);
}

void InstantRect(const AdvActionEntry& e) {
  if (AdvImage* image = ImageAt(e.target))
    for (int i = 0; i < 4; ++i) Add(image->action.rect[i], e.p[1 + i]);
}

// ---- kinds 18, 19: circles ----

void CircleAt(const AdvActionEntry& e, float q, int32_t* x, int32_t* y) {
  const float* s = AdvSineTable();
  // Unsigned sums with the mask of 511 make 512 steps a turn in both directions: a start of 500
  // plus half of 100 is 550, which reads entry 38, and -1 reads entry 511.
  const uint32_t ix = static_cast<uint32_t>(TruncToInt32(static_cast<float>(e.p[4]) * q)) + static_cast<uint32_t>(e.p[0]);
  // The extra 128 puts y a quarter turn ahead of x, so equal start angles trace a round path.
  const uint32_t iy =
      static_cast<uint32_t>(TruncToInt32(static_cast<float>(e.p[5]) * q)) + static_cast<uint32_t>(e.p[1]) + 128u;
  const float rx = static_cast<float>(WrapAdd(TruncToInt32(static_cast<float>(e.p[6]) * q), e.p[2]));
  const float ry = static_cast<float>(WrapAdd(TruncToInt32(static_cast<float>(e.p[7]) * q), e.p[3]));
  *x = TruncToInt32(rx * s[ix & 511]);
  *y = TruncToInt32(ry * s[iy & 511]);
}

void StepCircle(AdvActionInstance* inst) {
  AdvImage* image = StepImage(inst, "ActionCircle");
  if (!image) return;
  int32_t x, y;
  CircleAt(inst->entry, Ease(inst, inst->entry.p[8]), &x, &y);
  // The circle's offset goes into posB, separate from the posA deltas that the moves use.
  Add(image->frame.posB[0], x);
  Add(image->frame.posB[1], y);
}

void FinishCircle(AdvActionInstance* inst, int stop) {
  if (AdvImage* image = inst->image) {
    int32_t x, y;
    CircleAt(inst->entry, stop == 1 ? Ease(inst, inst->entry.p[8]) : 1.0f, &x, &y);
    // Kind 18 leaves the end offset on the image. Kind 19 puts it in the frame delta alone, so the
    // image is drawn there this once and then returns. A stop keeps the present offset for both
    // kinds.
    if (stop == 1 || inst->entry.p[9] == 1) {
      Add(image->action.x, x);
      Add(image->action.y, y);
    } else {
      Add(image->frame.posB[0], x);
      Add(image->frame.posB[1], y);
    }
  }
  AdvActionInstanceFree(inst);
}

void InstantCircle(const AdvActionEntry& e) {
  AdvImage* image = ImageAt(e.target);
  // A returning circle has no lasting change, so without a run there is nothing to apply.
  if (!image || e.p[9] != 1) return;
  int32_t x, y;
  CircleAt(e, 1.0f, &x, &y);
  Add(image->action.x, x);
  Add(image->action.y, y);
}

// ---- kind 9: sound effect ----

AdvActionInstance* StartSe(const AdvActionEntry& e) {
  AdvContext* c = AdvContextGet();
  // The channel comes straight from the script and is checked before it indexes the array. Each
  // path returns the marker, since a sound leaves no record to step.
  if (!c || e.target < 0 || e.target >= ADV_SE_CHANNELS) return AdvActionMarker();
  AdvSeChannel& ch = c->sound.se[e.target];
  const int32_t loop = e.p[0];
  // These skip bits suppress one-shot sounds, while looping ones still start because they go on
  // playing.
  if ((isAdvSkipIs() & 0x35) && loop == 0) return AdvActionMarker();
  if (loop) ch.dwFlags |= 1;
  if (e.p[1]) {
    ch.dwFlags |= 4;
    // The entry's duration serves as the fade length here.
    KuvSoundPlayFade(ch.hSound, loop, e.duration);
  } else {
    KuvSoundPlay(ch.hSound, loop);
  }
  return AdvActionMarker();
}

// ---- kinds 11, 12: animation cells ----

AdvActionInstance* StartAnimation(const AdvActionEntry& e) {
  AdvImage* image = ImageAt(e.target);
  if (!image) return AdvActionMarker();
  if (!image->hSprite) {
    NoLayer("ActionAnimation");
    return AdvActionMarker();
  }
  // Selects the cell first and then reads back the rectangle it resolved to.
  KuvSpriteRectSetPos(image->hSprite, e.p[0], e.p[1]);
  int32_t rect[4] = {};
  KuvSpriteGetRect(image->hSprite, rect);
  // When the image has its own base rectangle, the action block stores the difference: a base of
  // 100 and a cell at 160 give 60. Otherwise it stores the rectangle itself. The values replace
  // earlier ones instead of adding to them.
  for (int i = 0; i < 4; ++i) image->action.rect[i] = image->t.bRect ? rect[i] - image->t.rect[i] : rect[i];
  return AdvActionMarker();
}

AdvActionInstance* StartAnimationEx(const AdvActionEntry& e) {
  AdvImage* image = ImageAt(e.target);
  if (!image) return AdvActionMarker();
  if (!image->hSprite) {
    NoLayer("ActionAnimationEx");
    return AdvActionMarker();
  }
  // Turns position and size into edges: 10, 20, 30, 40 becomes 10, 20, 40, 60.
  const int32_t rect[4] = {e.p[0], e.p[1], WrapAdd(e.p[0], e.p[2]), WrapAdd(e.p[1], e.p[3])};
  for (int i = 0; i < 4; ++i) image->action.rect[i] = image->t.bRect ? rect[i] - image->t.rect[i] : rect[i];
  KuvSpriteSetRect(image->hSprite, image->action.rect);
  return AdvActionMarker();
}

// ---- kinds 20, 21: mask wipes ----

// The three locked sprites of a wipe, limited to the area all three cover.
class WipePixels {
 public:
  // Locks the from, mask and to sprites for the lifetime of the object. Callers must test ok()
  // before touching pixels.
  explicit WipePixels(AdvImage* const* images) {
    for (int k = 0; k < 3; ++k) {
      sprite_[k] = images[k] ? images[k]->hSprite : 0;
      // Leaves before the first lock, so the destructor has nothing to release.
      if (!sprite_[k]) return;
    }
    width_ = KuvSpriteGetWidth(sprite_[0]);
    height_ = KuvSpriteGetHeight(sprite_[0]);
    for (int k = 0; k < 3; ++k) {
      int32_t pitch = 0, lines = 0;
      pixels_[k] = KuvSpriteLock(sprite_[k], &pitch, &lines);
      // A failed lock leaves ok_ false, while the sprites that did lock are still released by the
      // destructor.
      if (!pixels_[k]) continue;
      pitch_[k] = pitch;
      // The row length is counted in pixels, and the width must not exceed it or the sprite's own
      // width. A mask of 320 with images of 640 limits the wipe to 320.
      width_ = std::min({width_, pitch, KuvSpriteGetWidth(sprite_[k])});
      height_ = std::min(height_, lines);
    }
    ok_ = pixels_[0] && pixels_[1] && pixels_[2] && width_ > 0 && height_ > 0;
  }
  ~WipePixels() {
    for (int k = 0; k < 3; ++k)
      if (pixels_[k]) KuvSpriteUnlock(sprite_[k]);
  }
  bool ok() const { return ok_; }
  int width() const { return width_; }
  int height() const { return height_; }
  // Does no range check; x and y must stay below width() and height().
  uint32_t* at(int k, int x, int y) { return pixels_[k] + static_cast<size_t>(y) * pitch_[k] + x; }

 private:
  uint32_t sprite_[3] = {};
  uint32_t* pixels_[3] = {};
  int32_t pitch_[3] = {};
  int32_t width_ = 0, height_ = 0;
  bool ok_ = false;
};

// Copies the from pixels into the to sprite, with alpha 0 when CLEAR.
void WipeCopy(AdvImage* const* images, bool clear) {
  WipePixels px(images);
  if (!px.ok()) return;
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      // Alpha is the top byte, so the mask keeps the colour and makes the pixel transparent.
      const uint32_t v = *px.at(0, x, y);
      *px.at(2, x, y) = clear ? (v & 0x00FFFFFFu) : v;
    }
}

AdvActionInstance* StartWipe(const AdvActionEntry& e) {
  AdvImage* images[3] = {ImageOfNumber(e.target), ImageOfNumber(e.p[0]), ImageOfNumber(e.p[1])};
  const char* missing[3] = {"action_set_mask not [from] Image",
                            e.kind == 21 ? "action_set_mask not [msak] Image" : "action_set_mask not [mask] Image",
                            "action_set_mask not [to] Image"};
  for (int k = 0; k < 3; ++k)
    if (!HasSprite(images[k])) {
      KuvDebugPrintf(KUV_LOG_ERROR, 0, "%s", missing[k]);
      AdvLogNameVoice();
      return nullptr;
    }
  const int32_t mw = KuvSpriteGetWidth(images[1]->hSprite), tw = KuvSpriteGetWidth(images[2]->hSprite);
  const int32_t mh = KuvSpriteGetHeight(images[1]->hSprite), th = KuvSpriteGetHeight(images[2]->hSprite);
  // Differing sizes are logged but do not stop the wipe, which WipePixels limits to the common
  // area.
  if (mw != tw || mh != th) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "action_set_mask size error w=[%d]!=[%d] h=[%d]!=[%d]", mw, tw, mh, th);
    AdvLogNameVoice();
  }
  AdvActionInstance* inst = NewInstance(e);
  if (!inst) return nullptr;
  // The target is an image number here, so the image NewInstance fetched with it as a pool index
  // is discarded.
  inst->image = nullptr;
  for (int k = 0; k < 3; ++k) inst->images[k] = images[k];
  // Puts the colours in place before the first step, which changes only alpha. Kind 20 begins
  // transparent and kind 21 fully shown.
  WipeCopy(images, e.kind == 20);
  return inst;
}

void StepWipe(AdvActionInstance* inst) {
  // Checked again on each step, as a sprite may have gone since the start.
  for (AdvImage* image : inst->images)
    if (!HasSprite(image)) return;
  WipePixels px(inst->images);
  if (!px.ok()) return;
  const uint32_t level = static_cast<uint8_t>(TruncToInt32(Lin(inst) * 255.0f));
  // A soft edge of 31 levels runs ahead of the wipe; the limit of 255 applies from level 225 on.
  const uint32_t upper = level < 225 ? level + 31 : 255;
  const bool in = inst->entry.kind == 20;
  for (int y = 0; y < px.height(); ++y)
    for (int x = 0; x < px.width(); ++x) {
      // The mask's low byte is inverted, so pixels of 255 change first and those of 0 last.
      const uint32_t m = 255u - (*px.at(1, x, y) & 0xFFu);
      const uint32_t a = *px.at(0, x, y) >> 24;
      uint32_t out;
      // Behind the edge a pixel has fully changed, and ahead of it not yet. In between, with level
      // 100, upper 131, m 115 and alpha 255, 16 * 255 >> 5 = 127, so kind 20 shows 127 and kind 21
      // shows 128.
      if (m < level)
        out = in ? a : 0;
      else if (m < upper)
        out = in ? ((upper - m) * a) >> 5 : a - std::min(a, ((upper - m) * a) >> 5);
      else
        out = in ? 0 : a;
      uint32_t* to = px.at(2, x, y);
      *to = (*to & 0x00FFFFFFu) | (std::min(out, 255u) << 24);
    }
}

void FinishWipe(AdvActionInstance* inst, int stop) {
  // A stop freezes the wipe at its present level. A normal end copies once more with the start's
  // choice reversed: kind 20 ends fully shown and kind 21 transparent. This also settles mask
  // pixels of 0, which the steps do not reach.
  if (stop == 1)
    StepWipe(inst);
  else if (HasSprite(inst->images[0]) && HasSprite(inst->images[1]) && HasSprite(inst->images[2]))
    WipeCopy(inst->images, inst->entry.kind == 21);
  AdvActionInstanceFree(inst);
}

// For kinds 20, 21 and 24: an entry that did not start leaves its images unchanged.
void InstantNothing(const AdvActionEntry&) {}

// ---- kinds 22, 23: show and hide a layer ----

AdvActionInstance* StartGraph(const AdvActionEntry& e) {
  // The target is a layer number stored raw by the command, so its range is checked before the
  // lookup.
  if (e.target < 0 || e.target >= ADV_LAYER_COUNT) {
    static const AdvSjisText kLine(u8"graph error : 範囲外の値を指定しています。no = %d");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), e.target);
    return nullptr;
  }
  AdvContext* c = AdvContextGet();
  AdvLayer* layer = c ? AdvLayerGet(c, e.target) : nullptr;
  if (!layer || !layer->lpImage) return nullptr;
  KuvSpriteViewCtrl(layer->lpImage->hSprite, e.kind == 22 ? 1 : 0);
  return AdvActionMarker();
}

// ---- kind 24: hold an alpha ----

void HoldAlpha(AdvActionInstance* inst) {
  AdvImage* i = inst->image;
  if (!i) return;
  // Writes alpha into the base colour and clears the offsets stacked on it, so the held value
  // shows unshifted. As this is also the step, it repeats each frame; a fade stepped later in the
  // same frame still adds to the cleared delta.
  i->t.dwColour = (static_cast<uint32_t>(inst->alpha) << 24) | (i->t.dwColour & 0x00FFFFFFu);
  i->t.colourOffset[0] = 0;
  i->frame.colourA[0] = 0;
  i->action.colour[0] = 0;
  i->anime.colour[0] = 0;
}

AdvActionInstance* StartSetAlpha(const AdvActionEntry& e) {
  AdvImage* image = ImageOfNumber(e.target);
  if (!HasSprite(image)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "action_set_alpha not Image");
    AdvLogNameVoice();
    return nullptr;
  }
  AdvActionInstance* inst = NewInstance(e);
  if (!inst) return nullptr;
  // Replaces the image NewInstance looked up, because the target is an image number and not a pool
  // index.
  inst->image = image;
  // Only the low byte counts, so 256 gives 0.
  inst->alpha = static_cast<uint8_t>(e.p[0]);
  // Applied at once, so the alpha holds without waiting for the first step.
  HoldAlpha(inst);
  return inst;
}

// Alpha is already in the base colour, so only the record is left to release.
void FinishRelease(AdvActionInstance* inst, int) { AdvActionInstanceFree(inst); }

// Indexed by kind, so the order of the rows is fixed by the numbers the entry commands store.
// Columns are start, finish, step and instant. Rows whose start returns the marker need no finish
// or step, and the wait has no functions because it only takes time.
const AdvActionKindRow kRows[ADV_ACTION_KINDS] = {
    {StartMove, FinishMove, StepMove, InstantMove},                      // 0 straight
    {NewInstance, FinishShake, StepShake, nullptr},                      // 1 shake
    {NewInstance, FinishFade, StepFade, InstantFade},                    // 2 fade
    {nullptr, nullptr, nullptr, nullptr},                                // 3 wait
    {NewInstance, FinishRotation, StepRotation, InstantRotation},        // 4 rotate
    {NewInstance, FinishScale, StepScale, InstantScale},                 // 5 scale
    {StartMovepos, FinishMovepos, StepMovepos, InstantMovepos},          // 6 movepos
    {StartMove, FinishMove, StepMove, InstantMove},                      // 7 decelerate
    {StartMove, FinishMove, StepMove, InstantMove},                      // 8 accelerate
    {StartSe, nullptr, nullptr, nullptr},                                // 9 sound effect
    {NewInstance, FinishShake, StepShake2, nullptr},                     // 10 shake2
    {StartAnimation, nullptr, nullptr, nullptr},                         // 11 animation
    {StartAnimationEx, nullptr, nullptr, nullptr},                       // 12 animation ex
    {NewInstance, FinishScale, StepScale, InstantScale},                 // 13 scale ex
    {NewInstance, FinishRotation, StepRotation, InstantRotation},        // 14 rotate ex
    {StartMove, FinishMove, StepMove, InstantMove},                      // 15 straight2
    {NewInstance, FinishRect, StepRect, InstantRect},                    // 16 move rect
    {NewInstance, FinishColour, StepColour, InstantColour},              // 17 colour
    {NewInstance, FinishCircle, StepCircle, InstantCircle},              // 18 circle (kept)
    {NewInstance, FinishCircle, StepCircle, InstantCircle},              // 19 circle (returning)
    {StartWipe, FinishWipe, StepWipe, InstantNothing},                   // 20 mask wipe in
    {StartWipe, FinishWipe, StepWipe, InstantNothing},                   // 21 mask wipe out
    {StartGraph, nullptr, nullptr, nullptr},                             // 22 graph show
    {StartGraph, nullptr, nullptr, nullptr},                             // 23 graph hide
    {StartSetAlpha, FinishRelease, HoldAlpha, InstantNothing},           // 24 set alpha
    {StartMove, FinishMove, StepMove, InstantMove},                      // 25 straight, decelerate
    {StartMove, FinishMove, StepMove, InstantMove},                      // 26 eased move
    {NewInstance, FinishFade, StepFade, InstantFade},                    // 27 eased fade
};

}  // namespace

const AdvActionKindRow* AdvActionKindGet(int32_t kind) {
  // Kinds outside 0..27 give null, which the caller must test before using the row.
  if (kind < 0 || kind >= ADV_ACTION_KINDS) return nullptr;
  return &kRows[kind];
}

AdvActionInstance* AdvActionMarker() { return &g_marker; }

void AdvActionInstanceFree(AdvActionInstance* instance) {
  // Accepts null and the marker, so callers can pass whatever a start returned.
  if (instance && instance != &g_marker) KuvMemoryFree(instance);
}
