// The screen-effect block of a snapshot: a flags word, then four words for each running shake,
// snow, petal fall and screen raster. Fading and stopping effects and the flash are not kept.
#include <initializer_list>

#include "core/context.h"
#include "graphics/effect_state.h"
#include "save/save_buffer.h"

namespace {

constexpr uint32_t kSavedBits = ADV_EFFECT_SHAKE | ADV_EFFECT_SNOW | ADV_EFFECT_SAKURA | ADV_EFFECT_RASTER;

void PutWords(AdvContext* c, std::initializer_list<int32_t> words) {
  uint8_t bytes[16];
  size_t n = 0;
  for (int32_t w : words)
    for (int i = 0; i < 4; ++i) bytes[n++] = static_cast<uint8_t>(static_cast<uint32_t>(w) >> (8 * i));
  AdvSaveBufferAppend(c, bytes, n);
}

uint32_t RunningFlags(const AdvEffectState& e) {
  uint32_t flags = 0;
  if (e.shake.lState == ADV_EFFECT_RUNNING) flags |= ADV_EFFECT_SHAKE;
  if (e.snow.lState == ADV_EFFECT_RUNNING) flags |= ADV_EFFECT_SNOW;
  if (e.sakura.lState == ADV_EFFECT_RUNNING) flags |= ADV_EFFECT_SAKURA;
  if (e.raster.lState == ADV_EFFECT_RUNNING) flags |= ADV_EFFECT_RASTER;
  return flags;
}

// A file operand a writer can have stored: none, a string variable, or a File.dat record.
bool FileOperandValid(const AdvContext* c, uint32_t value) {
  if (value == ADV_OPERAND_NONE) return true;
  if (value & ADV_OPERAND_STRING_BIT) {
    const uint32_t n = value & ~ADV_OPERAND_STRING_BIT;
    return n == ADV_OPERAND_NONE || n < ADV_STRING_VARIABLE_COUNT;
  }
  const uint64_t end = ADV_TABLE_HEADER_SIZE + (uint64_t{value} + 1) * ADV_FILE_RECORD_SIZE;
  return end <= c->tables.fileListSize;
}

struct Piece {
  int32_t w[4];
};

Piece ReadPiece(adv::ByteReader& in) {
  Piece p{};
  for (int32_t& w : p.w) w = in.i32();
  return p;
}

}  // namespace

void AdvEffectSave(AdvContext* c) {
  const AdvEffectState& e = c->effect;
  const uint32_t flags = RunningFlags(e);
  PutWords(c, {static_cast<int32_t>(flags)});
  if (flags & ADV_EFFECT_SHAKE) PutWords(c, {e.shake.lMode, e.shake.lAmplitude, e.shake.lTime, e.shake.lTargets});
  if (flags & ADV_EFFECT_SNOW) PutWords(c, {e.snow.lFile, e.snow.lMode, e.snow.lCount, e.snow.lWind});
  if (flags & ADV_EFFECT_SAKURA) PutWords(c, {e.sakura.lFile, e.sakura.lMode, e.sakura.lCount, e.sakura.lWind});
  if (flags & ADV_EFFECT_RASTER)
    PutWords(c, {e.raster.lLayer, e.raster.lSpeed1, e.raster.lSpeed2, e.raster.lParam});
}

bool AdvEffectBlockCheck(AdvContext* c, adv::ByteReader& in) {
  if (!in.has(4)) return false;
  const uint32_t flags = in.u32();
  if (flags & ~kSavedBits) return false;
  for (uint32_t bit : {ADV_EFFECT_SHAKE, ADV_EFFECT_SNOW, ADV_EFFECT_SAKURA, ADV_EFFECT_RASTER}) {
    if (!(flags & bit)) continue;
    if (!in.has(16)) return false;
    const Piece p = ReadPiece(in);
    if ((bit == ADV_EFFECT_SNOW || bit == ADV_EFFECT_SAKURA) && !FileOperandValid(c, static_cast<uint32_t>(p.w[0])))
      return false;
  }
  return true;
}

// The effects start again in the order shake, snow, petals, raster, each with the values in its
// own argument order, straight from the block (not through the restored value stack).
bool AdvEffectRestore(AdvContext* c, adv::ByteReader& in, uint32_t resume_point) {
  adv::ByteReader check = in;
  if (!AdvEffectBlockCheck(c, check)) return false;
  const uint32_t flags = in.u32();
  if (flags & ADV_EFFECT_SHAKE) {
    const Piece p = ReadPiece(in);
    // A timed shake holds the script where the snapshot resumes.
    const uint32_t point = c->vm.scriptPoint;
    c->vm.scriptPoint = resume_point;
    AdvEffectShakeStart(c, p.w[0], p.w[1], p.w[2], p.w[3]);
    c->vm.scriptPoint = point;
  }
  if (flags & ADV_EFFECT_SNOW) {
    const Piece p = ReadPiece(in);  // file, mode, count, wind
    AdvEffectSnowStart(c, p.w[0], p.w[1], p.w[3], p.w[2]);
  }
  if (flags & ADV_EFFECT_SAKURA) {
    const Piece p = ReadPiece(in);
    AdvEffectSakuraStart(c, p.w[0], p.w[1], p.w[3], p.w[2]);
  }
  if (flags & ADV_EFFECT_RASTER) {
    const Piece p = ReadPiece(in);
    AdvEffectRasterStart(c, p.w[0], p.w[1], p.w[2], p.w[3]);
  }
  return true;
}
