// Raster-effect slots: eight remembered platform raster effects of layer pictures, so that a
// snapshot can record the running ones and a load can start them again.
#pragma once
#include <cstdint>

#include "platform/effect.h"
#include "util/bytes.h"

struct AdvContext;

enum { ADV_FX_SLOTS = 8, ADV_FX_FREE = 0, ADV_FX_RUNNING = 1, ADV_FX_STOPPING = 2 };

struct AdvFxSlot {
  int32_t lLayer;      // also an image number of the layer class
  int32_t lState;      // ADV_FX_*
  int32_t lFlag;       // 0 for every slot the commands fill: the parameters are kept
  int32_t* lpParams;   // {speed 1, speed 2, parameter}
  AdvFxSlot* next;     // the list of used slots, newest first
  AdvFxSlot* prev;
};

// The wait of fx_effect_wait: set by its first call, cleared when the wait ends.
struct AdvFxWait {
  int32_t bWaiting;
  int32_t lLayer;
};
extern AdvFxWait AdvFxWaitState;

// Frees every listed slot's parameters and clears the slots, the list, the wait record and the
// layers' slot pointers (reset).
void AdvRasterReset(AdvContext* context);
// Releases a slot: the platform effect of its layer's sprite, its parameters, its place in the
// list; *SLOT becomes null. 0 for a null slot, else 1.
int AdvFxRelease(AdvFxSlot** slot);
// Frees the stopping slots whose platform effect has ended.
void AdvFxSweep(AdvContext* context);
// fx_raster_start on LAYER: 0 only when the parameter block cannot be allocated.
int AdvFxStart(AdvContext* context, int32_t layer, int32_t speed1, int32_t speed2, int32_t parameter);

// The wave the raster commands hand to the platform: the speeds, read as unsigned numbers, / 100.
KuvFxWave AdvFxWaveOf(int32_t parameter, int32_t speed1, int32_t speed2);

// The raster-effect block of a snapshot: appends it / checks one without applying anything /
// restarts the running effects of a checked one. Both readers leave IN after the terminator.
void AdvFxSave(AdvContext* context);
bool AdvFxBlockCheck(adv::ByteReader& in);
bool AdvFxRestore(AdvContext* context, adv::ByteReader& in);

// The slot table and the head of the used list (for tests).
AdvFxSlot* AdvFxSlotAt(int index);
AdvFxSlot* AdvFxListHead();
