// The 128 animation slots: loading ".ani" files, starting, the frame step and releasing.
#include "graphics/anim.h"

#include <unistd.h>

#include <cstring>

#include "core/context.h"
#include "core/sjis_text.h"
#include "graphics/anim_jobs.h"
#include "graphics/image.h"
#include "graphics/layer.h"
#include "graphics/used_list.h"
#include "os/file.h"
#include "platform/file.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "script/interpreter.h"
#include "util/int32.h"

namespace {

// Slots 1..128; the record after them anchors the live list.
AdvAnimNode g_slots[ADV_ANIM_SLOTS + 2];
// The anchor sits just past slot 128, so AdvAnimSlot never hands it out and IsSlot rejects it. Its
// next is the first live player.
AdvAnimNode& Anchor() { return g_slots[ADV_ANIM_SLOTS + 1]; }

// Larger files are refused: a program is a few hundred bytes.
constexpr uint32_t kMaxProgramBytes = 16u << 20;
// The entry word and the word before it close every file.
constexpr uint32_t kTrailerBytes = 8;

// Range check and used check in one: callers get null for 0, for numbers above 128 and for free
// slots alike.
AdvAnimNode* Used(uint32_t number) {
  AdvAnimNode* node = AdvAnimSlot(number);
  return node && node->used ? node : nullptr;
}

// Number 0 means none; above 128 logs "*** ERROR NAME %d (1-128)". The used slot, or null.
AdvAnimNode* Checked(uint32_t number, const char* name) {
  if (number == 0) return nullptr;
  if (number > ADV_ANIM_SLOTS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR %s %d (1-128)", name, number);
    return nullptr;
  }
  return Used(number);
}

// Valid only for nodes inside g_slots. A sub-node is a separate heap block, so AdvAnimNodeRelease
// tests IsSlot before it asks for a number.
uint32_t NumberOf(const AdvAnimNode* node) { return static_cast<uint32_t>(node - g_slots); }

bool IsSlot(const AdvAnimNode* node) { return node >= g_slots + 1 && node <= g_slots + ADV_ANIM_SLOTS; }

// The image of a layer that one of the layers 0..63 links as a child.
bool IsLinkedChild(const AdvImage* image) {
  // Every slot of the 64 layers is scanned at each call. Without a context the answer is false,
  // and Fold then takes its base-colour path.
  AdvContext* c = AdvContextGet();
  if (!c) return false;
  for (int32_t n = 0; n < 64; ++n) {
    for (const AdvLayerSlot& slot : c->layers[n].slots) {
      if (!(slot.dwType & ADV_SLOT_CHILD)) continue;
      const AdvLayer* child = AdvLayerGet(c, slot.lSource);
      if (child && child->lpImage == image) return true;
    }
  }
  return false;
}

// Keeps the low 16 bits, so a sum past 32767 wraps to negative instead of being clamped.
int16_t Sum16(int a, int b) { return static_cast<int16_t>(a + b); }

uint8_t Clamp8(int v) { return static_cast<uint8_t>(v > 255 ? 255 : (v < 0 ? 0 : v)); }

// Release step 4: the animation block goes into the image's offsets.
void Fold(AdvImage* image) {
  const AdvImageDelta& a = image->anime;
  AdvImageTransform& t = image->t;
  t.posOffset[0] = adv::WrapAdd(t.posOffset[0], a.x);
  t.posOffset[1] = adv::WrapAdd(t.posOffset[1], a.y);
  t.posOffset[2] = adv::WrapAdd(t.posOffset[2], a.z);
  // The block holds a single scale, which goes to both axes alike.
  t.scaleOffset[0] += a.scale;
  t.scaleOffset[1] += a.scale;
  t.fposOffset[0] += a.fx;
  t.fposOffset[1] += a.fy;
  t.fposOffset[2] += a.fz;
  for (int k = 0; k < 3; ++k) {
    t.rotationOffset[k] = adv::WrapAdd(t.rotationOffset[k], a.rotation[k]);
    t.frotationOffset[k] += a.frotation[k];
  }
  // A linked child keeps its colour change as signed offsets and its own dwColour stays untouched.
  // For other images the change is merged into dwColour below.
  if (IsLinkedChild(image)) {
    for (int k = 0; k < 4; ++k) t.colourOffset[k] = Sum16(t.colourOffset[k], a.colour[k]);
    return;
  }
  // Channels A, R, G, B: bytes 3, 2, 1, 0 of the colour.
  uint32_t colour = 0;
  // Worked example: dwColour 0x80FF0010 with changes 200, 0, 0, -32 gives A 128 + 200, clamped to
  // 255, and B 16 - 32, clamped to 0, so the result is 0xFFFF0000. The old colourOffset is cleared
  // without being added.
  for (int k = 0; k < 4; ++k) {
    const int shift = 24 - 8 * k;
    const int channel = static_cast<int>((t.dwColour >> shift) & 0xFF) + a.colour[k];
    colour |= uint32_t{Clamp8(channel)} << shift;
    t.colourOffset[k] = 0;
  }
  t.dwColour = colour;
}

// Release step 3: the set B fields the player writes.
void ClearSetB(AdvImage* image) {
  AdvImageFrameDelta& f = image->frame;
  std::memset(f.posB, 0, sizeof f.posB);
  std::memset(f.rotationB, 0, sizeof f.rotationB);
  f.scaleB[0] = f.scaleB[1] = 0.0f;
  f.colourB[0] = 0;
  std::memset(f.fposB, 0, sizeof f.fposB);
  std::memset(f.frotationB, 0, sizeof f.frotationB);
}

// A sub-node that ended (or is replaced): freed with its jobs, no finish callbacks.
void DiscardSub(AdvAnimNode* node, int s) {
  // The program is not freed here, because a sub-node only borrows the buffer of its slot.
  AdvAnimJobsEnd(node->sub[s], false);
  KuvMemoryFree(node->sub[s]);
  node->sub[s] = nullptr;
}

AdvAnimNode* FreeSlot() {
  // The lowest free number wins, so a released number is soon reused and a number kept from
  // earlier may then name another player.
  for (uint32_t n = 1; n <= ADV_ANIM_SLOTS; ++n)
    if (!g_slots[n].used) return &g_slots[n];
  return nullptr;
}

// The whole file PATH, or null after its log line.
uint8_t* ReadFile(const char* path, uint32_t* size) {
  uint32_t info[3] = {};
  const int fd = KuvFileCreate(path, info);
  if (fd < 0) {
    static const AdvSjisText kLine(u8"[%s] の読み込みに失敗");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), path);
    return nullptr;
  }
  *size = info[2];
  // The lower bound guarantees that the trailer exists before anything reads at size - 4; the
  // upper bound caps the allocation.
  if (*size < kTrailerBytes || *size > kMaxProgramBytes) {
    ::close(fd);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime file refused [%s] : size=%u", path, *size);
    return nullptr;
  }
  auto* buffer = static_cast<uint8_t*>(KuvMemoryAlloc(*size, 0));
  if (!buffer) {
    ::close(fd);
    static const AdvSjisText kLine(u8"[%s] の読み込みに失敗。-1");
    KuvDebugPrintf(KUV_LOG_ERROR, 0, kLine.c_str(), path);
    return nullptr;
  }
  const int64_t got = adv::os::read_file(fd, buffer, *size);
  ::close(fd);
  // A short read counts as a failure, so a partly filled buffer never reaches the loader.
  if (got != static_cast<int64_t>(*size)) {
    KuvMemoryFree(buffer);
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "Read Error [%s]", path);
    return nullptr;
  }
  return buffer;
}

}  // namespace

AdvAnimNode* AdvAnimSlot(uint32_t number) {
  return number >= 1 && number <= ADV_ANIM_SLOTS ? &g_slots[number] : nullptr;
}

int AdvAnimLoad(const char* name, AdvImage* image) {
  if (!image) return 0;
  image->dwAnimeNo = 0;
  char path[40] = {};
  // At most 32 bytes of the name are used; with ".ani" and the terminator that is 37 of the 40
  // bytes. The zero fill supplies the end mark that strcat needs.
  std::memcpy(path, name, strnlen(name, 32));
  std::strcat(path, ".ani");
  uint32_t size = 0;
  uint8_t* buffer = ReadFile(path, &size);
  if (!buffer) return 0;
  return AdvAnimLoadProgram(path, buffer, size, image);
}

int AdvAnimLoadProgram(const char* path, uint8_t* buffer, uint32_t size, AdvImage* image) {
  if (!image || !buffer) {
    KuvMemoryFree(buffer);
    return 0;
  }
  image->dwAnimeNo = 0;
  uint32_t entry = 0;
  // Copied bytewise since the offset may be unaligned. The size test comes first because size - 4
  // would wrap for a tiny file; entry then stays 0 for the log line.
  if (size >= kTrailerBytes && size <= kMaxProgramBytes) std::memcpy(&entry, buffer + size - 4, 4);
  if (size < kTrailerBytes || size > kMaxProgramBytes || entry >= size) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime file refused [%s] : size=%u entry=%u", path, size, entry);
    KuvMemoryFree(buffer);
    return 0;
  }
  AdvAnimNode* node = FreeSlot();
  if (!node) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime slot over [%s] (1-128)", path);
    KuvMemoryFree(buffer);
    return 0;
  }
  // Must precede the list push, since it would wipe the links.
  std::memset(static_cast<void*>(node), 0, sizeof *node);
  image->dwAnimeNo = NumberOf(node);
  node->used = 1;
  node->discard = 1;
  node->image = image;
  node->program = buffer;
  node->size = size;
  node->state = ADV_ANIM_RUNNING;
  AdvUsedListPush(Anchor(), node);
  node->pc = entry;
  // The entry check above makes this read valid. A prologue runs now, whatever the skip state, and
  // the result of that run is ignored.
  if (buffer[entry] == 252) {
    node->state = ADV_ANIM_PROLOGUE;
    AdvAnimRun(node);
  }
  // With either bit set the program runs on at once. If it ends there the slot is released again,
  // so the function can return 1 with dwAnimeNo already back at 0.
  if (isAdvSkipIs() & 0x30) {
    if (!AdvAnimRun(node)) AdvAnimNodeRelease(node);
  } else {
    // Overwrites the state the prologue left; pc is not reset, so a later start does not go back
    // to the entry.
    node->state = ADV_ANIM_LOADED;
  }
  return 1;
}

int AdvAnimStart(uint32_t number) {
  if (number == 0) return 1;
  if (number > ADV_ANIM_SLOTS) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "*** ERROR AdvAnimStart %d (1-128)", number);
    return 0;
  }
  // The result reports only the range: a free or already started slot also gives 1.
  AdvAnimRun(number);
  return 1;
}

void AdvAnimRun(uint32_t number) {
  AdvAnimNode* node = Used(number);
  if (!node || node->state != ADV_ANIM_LOADED) return;
  node->state = ADV_ANIM_RUNNING;
  // The result is dropped, so a program that ends at once is not released here.
  AdvAnimRun(node);
}

int AdvAnimStep(AdvAnimNode* node) {
  if (!node || !node->used) return 0;
  // A loaded player does not step its jobs either, so those begun by a prologue stand still until
  // the start.
  if (node->state == ADV_ANIM_LOADED) return 1;
  int alive = 1;
  if (node->state != ADV_ANIM_WAITING) alive = AdvAnimRun(node);
  // Jobs step after the program, so one started this frame also advances this frame, even when the
  // program has just ended.
  AdvAnimJobsStep(node);
  return alive;
}

void AdvAnimUpdateAll(AdvContext*) {
  AdvAnimNode* node = Anchor().next;
  while (node) {
    // Read before stepping, because a release zeroes the node and its links.
    AdvAnimNode* next = node->next;
    for (int s = 0; s < ADV_ANIM_SUB_NODES; ++s)
      if (node->sub[s] && !AdvAnimStep(node->sub[s])) DiscardSub(node, s);
    if (!AdvAnimStep(node)) AdvAnimNodeRelease(node);
    node = next;
  }
}

void AdvAnimNodeRelease(AdvAnimNode* node) {
  if (!node || !node->used) return;
  for (AdvAnimNode*& sub : node->sub) {
    if (!sub) continue;
    AdvAnimJobsEnd(sub, true);
    KuvMemoryFree(sub);
    sub = nullptr;
  }
  // Finishing must come before the fold: the finish callbacks land the end values that Fold then
  // carries over.
  AdvAnimJobsEnd(node, true);
  if (IsSlot(node)) KuvMemoryFree(const_cast<uint8_t*>(node->program));
  node->program = nullptr;
  if (AdvImage* image = node->image) {
    // The image may have been given a newer player since, and that number must survive.
    if (IsSlot(node) && image->dwAnimeNo == NumberOf(node)) image->dwAnimeNo = 0;
    ClearSetB(image);
    if (node->discard == 0) Fold(image);
    // Cleared in both cases; after a fold, leaving it would count the change twice.
    std::memset(&image->anime, 0, sizeof image->anime);
  }
  AdvUsedListRemove(node);
  // Comes last, as the list removal needs the links; a zero used flag makes the slot free again.
  std::memset(static_cast<void*>(node), 0, sizeof *node);
}

void AdvAnimNodeRelease(uint32_t number) { AdvAnimNodeRelease(Used(number)); }

int AdvAnimNodeState(uint32_t number) {
  const AdvAnimNode* node = Used(number);
  return node ? static_cast<int>(node->state) : 0;
}

void AdvAnimReleaseAll(AdvContext*) {
  for (uint32_t n = 1; n <= ADV_ANIM_SLOTS; ++n) AdvAnimNodeRelease(Used(n));
  std::memset(static_cast<void*>(&Anchor()), 0, sizeof(AdvAnimNode));
}

void AdvAnimUnload(uint32_t number) { AdvAnimNodeRelease(Checked(number, "AdvAnimUnload")); }

void AdvAnimFinish(uint32_t number) {
  AdvAnimNode* node = Checked(number, "AdvAnimFinish");
  if (!node) return;
  // Set before the release so that Fold is skipped; the jobs are still finished and freed.
  node->discard = 1;
  AdvAnimNodeRelease(node);
}

int AdvAnimGetStatus(uint32_t number) {
  const AdvAnimNode* node = Checked(number, "AdvAnimGetStatus");
  return node ? static_cast<int>(node->state) : 0;
}

// Also 1 for a slot that is loaded but not started.
int IsAnim(uint32_t number) { return Checked(number, "IsAnim") ? 1 : 0; }
