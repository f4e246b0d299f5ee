// The interpreter of ".ani" programs. Every read of an opcode, an operand or a label offset is
// checked against the file: a program that leaves its file ends with a log line, and one run
// carries out at most kMaxOpsPerRun opcodes, so a program that jumps without waiting cannot hold
// up a frame.
#include <cstring>

#include "graphics/anim.h"
#include "graphics/anim_jobs.h"
#include "graphics/image.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/sprite.h"
#include "platform/time.h"
#include "script/interpreter.h"
#include "util/int32.h"

namespace {

constexpr int kMaxOpsPerRun = 4096;
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

enum Op : uint8_t {
  kMove = 0,
  kWait = 1,
  kScale = 2,
  kAlpha = 3,
  kRotation = 4,
  kAddOffset = 7,
  kRandomWait = 8,
  kJump = 10,
  kSubNode = 11,
  kCell = 12,
  kRect = 13,
  kMoveAccel = 14,
  kMoveDecel = 15,
  kMoveTo = 17,
  kMoveSine = 18,
  kKeepResult = 19,
  kPolar = 20,
  kEllipseKeep = 21,
  kEllipseReturn = 22,
  kNothing = 251,
  kPrologueMark = 252,
  kPrologueEnd = 253,
  kWaitPlain = 254,
};

enum class Next { kGo, kStop, kEnd };

// Reads opcodes and operands at the node's pc; a read past the file fails and stays failed.
class Reader {
 public:
  explicit Reader(AdvAnimNode* node) : node_(node) {}
  bool ok() const { return ok_; }
  uint8_t Byte() {
    if (!ok_ || node_->pc >= node_->size) return Fail();
    return node_->program[node_->pc++];
  }
  int32_t Int() { return static_cast<int32_t>(Word()); }
  uint32_t Word() {
    if (!ok_ || node_->pc > node_->size || node_->size - node_->pc < 4) return Fail();
    uint32_t v;
    std::memcpy(&v, node_->program + node_->pc, 4);
    node_->pc += 4;
    return v;  // the files are little-endian, as every target of this engine
  }
  template <size_t N>
  void Ints(int32_t (&out)[N]) {
    for (int32_t& v : out) v = Int();
  }

 private:
  uint8_t Fail() {
    ok_ = false;
    return 0;
  }
  AdvAnimNode* node_;
  bool ok_ = true;
};

// The offset of label N: the word at size - 12 - 4N, which must lie in the file and point into it.
bool LabelOffset(const AdvAnimNode* node, uint32_t n, uint32_t* offset) {
  const uint64_t back = 12 + uint64_t{n} * 4;
  if (back > node->size) return false;
  uint32_t v;
  std::memcpy(&v, node->program + (node->size - back), 4);
  if (v >= node->size) return false;
  *offset = v;
  return true;
}

bool IsSlot(const AdvAnimNode* node) {
  for (uint32_t n = 1; n <= ADV_ANIM_SLOTS; ++n)
    if (AdvAnimSlot(n) == node) return true;
  return false;
}

void FreeSubNode(AdvAnimNode* sub) {
  AdvAnimJobsEnd(sub, false);
  KuvMemoryFree(sub);
}

void Block(AdvAnimNode* node, bool started) {
  if (started) node->state = ADV_ANIM_WAITING;
}

void Move(AdvAnimNode* node, Reader& in, uint32_t curve) {
  int32_t d[3];
  in.Ints(d);
  const uint32_t ms = in.Word();
  if (!in.ok()) return;
  const float f[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
  AdvAnimStartMove(node, d, f, curve, ms);
}

// Op 17: the move that brings base position + position offset to (x, y, z).
void MoveTo(AdvAnimNode* node, Reader& in) {
  const uint32_t bits = in.Word();
  int32_t target[3];
  in.Ints(target);
  const uint32_t ms = in.Word();
  if (!in.ok()) return;
  int32_t d[3];
  float f[3];
  const AdvImage* image = node->image;
  for (int k = 0; k < 3; ++k) {
    const int32_t base = image ? adv::WrapAdd(image->t.posOffset[k], image->t.pos[k]) : 0;
    const float fbase = image ? image->t.fposOffset[k] + image->t.fpos[k] : 0.0f;
    d[k] = adv::WrapSub(target[k], base);
    f[k] = static_cast<float>(target[k]) - fbase;
  }
  uint32_t curve = 0;
  if (bits & ADV_ANIM_CURVE_DECEL) {
    curve = ADV_ANIM_CURVE_DECEL;
  } else if (bits & ADV_ANIM_CURVE_ACCEL) {
    curve = ADV_ANIM_CURVE_ACCEL;
  } else if (bits & ADV_ANIM_CURVE_SINE) {
    curve = ADV_ANIM_CURVE_SINE;
  }
  AdvAnimStartMove(node, d, f, curve, ms);
}

void AddOffset(AdvAnimNode* node, Reader& in) {
  int32_t d[3];
  in.Ints(d);
  AdvImage* image = node->image;
  if (!in.ok() || !image) return;
  image->anime.x = adv::WrapAdd(image->anime.x, d[0]);
  image->anime.y = adv::WrapAdd(image->anime.y, d[1]);
  image->anime.z = adv::WrapAdd(image->anime.z, d[2]);
  image->anime.fx += static_cast<float>(d[0]);
  image->anime.fy += static_cast<float>(d[1]);
  image->anime.fz += static_cast<float>(d[2]);
}

void RandomWait(AdvAnimNode* node, Reader& in) {
  const uint32_t low = in.Word(), high = in.Word();
  if (!in.ok()) return;
  const uint32_t span = high - low;
  // An empty range (max = min) waits min: the remainder has nothing to divide by.
  const uint32_t ms = span ? low + KuvRandom() % span : low;
  Block(node, AdvAnimStartWait(node, ms, false));
}

bool Jump(AdvAnimNode* node, Reader& in) {
  const uint32_t label = in.Word();
  uint32_t offset;
  if (!in.ok()) return false;
  if (!LabelOffset(node, label, &offset)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime label error : label=%u size=%u", label, node->size);
    return false;
  }
  node->pc = offset;
  return true;
}

// Op 11: a parallel node at the label in sub-node slot S (a label outside the file makes none).
// Sub-nodes share their slot's program (it is never written) and are stepped only from their
// slot, so their own sub-nodes would never run: a sub-node's op 11 makes none.
bool SubNode(AdvAnimNode* node, Reader& in) {
  const uint32_t s = in.Word(), label = in.Word();
  if (!in.ok()) return false;
  uint32_t offset;
  if (!LabelOffset(node, label, &offset)) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime label error : label=%u size=%u", label, node->size);
    return true;
  }
  if (s >= ADV_ANIM_SUB_NODES) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime sub node error : %u (0-7)", s);
    return true;
  }
  if (!IsSlot(node)) return true;
  auto* sub = static_cast<AdvAnimNode*>(KuvMemoryAlloc(sizeof(AdvAnimNode), 1));
  if (!sub) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime sub node memory error");
    return true;
  }
  sub->used = 1;
  sub->image = node->image;
  sub->program = node->program;
  sub->size = node->size;
  sub->pc = offset;
  sub->state = ADV_ANIM_SUB_NEW;
  if (node->sub[s]) FreeSubNode(node->sub[s]);
  node->sub[s] = sub;
  return true;
}

void Cell(AdvAnimNode* node, Reader& in) {
  const int32_t x = in.Int(), y = in.Int();
  if (in.ok() && node->image) KuvSpriteRectSetPos(node->image->hSprite, x, y);
}

void Rect(AdvAnimNode* node, Reader& in) {
  const int32_t x = in.Int(), y = in.Int(), w = in.Int(), h = in.Int();
  if (!in.ok() || !node->image) return;
  const int32_t rect[4] = {x, y, adv::WrapAdd(x, w), adv::WrapAdd(y, h)};
  KuvSpriteSetRect(node->image->hSprite, rect);
}

// Carries out the opcode OP whose operands follow at pc.
Next Execute(AdvAnimNode* node, uint8_t op, Reader& in) {
  switch (op) {
    case kMove: Move(node, in, 0); break;
    case kMoveAccel: Move(node, in, ADV_ANIM_CURVE_ACCEL); break;
    case kMoveDecel: Move(node, in, ADV_ANIM_CURVE_DECEL); break;
    case kMoveSine: Move(node, in, ADV_ANIM_CURVE_SINE); break;
    case kMoveTo: MoveTo(node, in); break;
    case kScale: {
      const int32_t percent = in.Int();
      const uint32_t ms = in.Word();
      if (in.ok()) AdvAnimStartScale(node, percent, ms);
      break;
    }
    case kAlpha: {
      const int32_t alpha = in.Int();
      const uint32_t ms = in.Word();
      if (in.ok()) AdvAnimStartAlpha(node, alpha, ms);
      break;
    }
    case kRotation: {
      int32_t r[3];
      in.Ints(r);
      const uint32_t ms = in.Word();
      if (in.ok()) AdvAnimStartRotation(node, r, ms);
      break;
    }
    case kPolar: {
      const int32_t x = in.Int(), y = in.Int();
      const uint32_t interval = in.Word();
      if (in.ok()) Block(node, AdvAnimStartPolar(node, x, y, interval));
      break;
    }
    case kEllipseKeep:
    case kEllipseReturn: {
      int32_t e[8];
      in.Ints(e);
      const uint32_t ms = in.Word();
      if (in.ok()) AdvAnimStartEllipse(node, e, op == kEllipseKeep, ms);
      break;
    }
    case kAddOffset: AddOffset(node, in); break;
    case kWait: {
      const uint32_t ms = in.Word();
      if (in.ok()) Block(node, AdvAnimStartWait(node, ms, ms == kWaitForever));
      break;
    }
    case kWaitPlain: {
      const uint32_t ms = in.Word();
      if (in.ok()) Block(node, AdvAnimStartWait(node, ms, false));
      break;
    }
    case kRandomWait: RandomWait(node, in); break;
    case kJump:
      if (!Jump(node, in)) return Next::kEnd;
      break;
    case kSubNode:
      if (!SubNode(node, in)) return Next::kEnd;
      break;
    case kCell: Cell(node, in); break;
    case kRect: Rect(node, in); break;
    case kKeepResult: node->discard = 0; break;
    case kNothing:
    case kPrologueMark: break;
    case kPrologueEnd:
      if (node->state == ADV_ANIM_PROLOGUE) {
        node->state = ADV_ANIM_RUNNING;
        return Next::kStop;
      }
      break;
    default: return Next::kEnd;
  }
  return in.ok() ? Next::kGo : Next::kEnd;
}

// The program has ended: pc stays on the ending opcode, so that a later run ends there again
// instead of going on with whatever bytes follow it.
int Ended(AdvAnimNode* node, uint32_t at, bool damaged) {
  if (damaged) KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime program error : pc=%u size=%u", at, node->size);
  node->pc = at;
  return 0;
}

}  // namespace

int AdvAnimRun(AdvAnimNode* node) {
  if (!node || !node->used || !node->program) return 0;
  // Read once: nothing a program does changes the skip word.
  const bool fast_skip = (isAdvSkipIs() & 0x10) != 0;
  for (int ops = 0; ops < kMaxOpsPerRun; ++ops) {
    const uint32_t at = node->pc;
    Reader in(node);
    const uint8_t op = in.Byte();
    if (!in.ok()) return Ended(node, at, true);
    const Next next = Execute(node, op, in);
    if (next == Next::kEnd) return Ended(node, at, !in.ok());
    if (next == Next::kStop) return 1;
    if (fast_skip) {
      if (node->state == ADV_ANIM_WAITING) {
        // Fast skip: waits pass at once and running jobs land on their end values.
        AdvAnimJobsEnd(node, true);
        node->state = ADV_ANIM_RUNNING;
      } else if (op == kJump) {
        return 1;  // a looping program advances one pass per frame
      }
    }
    if (node->state == ADV_ANIM_WAITING) return 1;
  }
  if (!node->bStepLimitLogged) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime program runs %d steps without waiting : pc=%u", kMaxOpsPerRun, node->pc);
    node->bStepLimitLogged = 1;
  }
  return 1;
}
