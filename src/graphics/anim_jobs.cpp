/*
 * Plays timed changes on a node's image. The AdvAnimStart functions put job records on the node's
 * list, and AdvAnimJobsStep runs their step callbacks against the clock. A step adds the part
 * reached so far to image->frame while time is left, and at the end adds the whole change to
 * image->anime, except for an ellipse without keep, which leaves nothing there. AdvAnimJobsEnd
 * empties the list early and can land the jobs on their end values first. Changes are added, not
 * assigned, so several jobs can act on one image together. Polar moves and waits also set the node
 * running again when they end by themselves.
 */
#include "graphics/anim_jobs.h"

#include <cmath>

#include "graphics/anim.h"
#include "graphics/easing.h"
#include "graphics/image.h"
#include "platform/log.h"
#include "platform/memory.h"
#include "platform/time.h"
#include "util/int32.h"

namespace {

using JobStep = int (*)(AdvAnimNode*, AdvAnimJob*);
using JobFinish = void (*)(AdvAnimNode*, AdvAnimJob*);

// The time of a timed change: its start and its length (0 counts as 1).
struct Timing {
  uint32_t start;
  uint32_t ms;
  // The unsigned difference survives a wrap of the clock: start 0xFFFFFFF0 and now 0x10 give 32.
  // The cap at ms keeps progress from passing the end when a step comes late.
  uint32_t Elapsed() const {
    const uint32_t e = KuvtimeGetTime() - start;
    return e < ms ? e : ms;
  }
  bool Over() const { return KuvtimeGetTime() - start >= ms; }
  // Runs from 0 to 1 and divides by ms, so a Timing has to come from StartNow, which never stores
  // a length of 0.
  float T() const { return static_cast<float>(Elapsed()) / static_cast<float>(ms); }
};

// The whole-number and float changes are stored separately because the image keeps both kinds of
// position, and the caller may have worked them out from different bases.
struct MoveJob {
  AdvAnimJob head;
  int32_t d[3];
  float f[3];
  uint32_t curve;
  Timing time;
};

struct ScaleJob {
  AdvAnimJob head;
  int32_t percent;
  Timing time;
};

struct AlphaJob {
  AdvAnimJob head;
  int32_t alpha;
  Timing time;
};

struct RotationJob {
  AdvAnimJob head;
  int32_t r[3];
  Timing time;
};

// ax and ay are start indexes into the sine table, rx and ry start radii. dax, day, drx and dry
// are what is added to them over the whole time.
struct EllipseJob {
  AdvAnimJob head;
  int32_t ax, ay, rx, ry, dax, day, drx, dry;
  bool keep;
  Timing time;
};

// (ax, ay) is the offset reached so far and (cos, sin) the step of length 1 added to it on a tick.
// The float position is carried from call to call, so fractions are not lost.
struct PolarJob {
  AdvAnimJob head;
  int32_t x, y;
  float cos, sin;
  float ax, ay;
  uint32_t interval;
  uint32_t lastTick;
  uint32_t ticks;
  double distance;
};

struct WaitJob {
  AdvAnimJob head;
  uint32_t start, ms;
  bool forever;
};

// Works only while head is the first member of the job type: then the list's pointer and the
// record's pointer are the same address. KuvMemoryFree on an AdvAnimJob pointer depends on this as
// well.
template <typename Job>
Job* As(AdvAnimJob* job) {
  return reinterpret_cast<Job*>(job);
}

// Links the record before its own fields are filled in, so a starter must set them before the list
// is next stepped. The newest job comes first in the list.
template <typename Job>
Job* NewJob(AdvAnimNode* node, JobStep step, JobFinish finish) {
  auto* job = static_cast<Job*>(KuvMemoryAlloc(sizeof(Job), 1));
  if (!job) {
    KuvDebugPrintf(KUV_LOG_ERROR, 0, "anime job memory error");
    return nullptr;
  }
  job->head.step = step;
  job->head.finish = finish;
  job->head.next = node->jobs;
  node->jobs = &job->head;
  return job;
}

Timing StartNow(uint32_t ms) { return Timing{KuvtimeGetTime(), ms ? ms : 1}; }

// Takes three values in a row. Callers pass &anime.x and &anime.fx, so x, y, z and fx, fy, fz must
// stay adjacent and in that order.
void Add3(int32_t* to, const int32_t* v) {
  for (int k = 0; k < 3; ++k) to[k] = adv::WrapAdd(to[k], v[k]);
}
void Add3(float* to, const float* v) {
  for (int k = 0; k < 3; ++k) to[k] += v[k];
}

// ---- moves (ops 0, 14, 15, 17, 18) ----

float MoveProgress(const MoveJob& j) {
  // The elapsed time is already capped at the length, so the easing functions are not asked for a
  // point past the end. With several flags set the first test wins: a curve of 3 decelerates.
  const uint32_t e = j.time.Elapsed();
  if (j.curve & ADV_ANIM_CURVE_DECEL) return AdvEaseLogDecel(e, j.time.ms);
  if (j.curve & ADV_ANIM_CURVE_ACCEL) return AdvEaseLogAccel(e, j.time.ms);
  if (j.curve & ADV_ANIM_CURVE_SINE) return AdvEaseSine(e, j.time.ms);
  return AdvEaseLinear(e, j.time.ms);
}

// Returning 0 drops the job without calling MoveFinish, so this step has to put the end offset
// into anime itself. Without an image the job still runs out its time.
int MoveStep(AdvAnimNode* node, AdvAnimJob* job) {
  MoveJob& j = *As<MoveJob>(job);
  AdvImage* image = node->image;
  const float p = MoveProgress(j);
  int32_t d[3];
  float f[3];
  for (int k = 0; k < 3; ++k) {
    // Each part is taken from the full change, not from the last step, so rounding does not build
    // up: a change of 5 at progress 0.5 gives 2 here and 2.5 in the float track.
    d[k] = adv::TruncToInt32(static_cast<float>(j.d[k]) * p);
    f[k] = j.f[k] * p;
  }
  const bool over = j.time.Over();
  if (image) {
    if (over) {
      Add3(&image->anime.x, d);
      Add3(&image->anime.fx, f);
    } else {
      Add3(image->frame.posB, d);
      Add3(image->frame.fposB, f);
    }
  }
  return over ? 0 : 1;
}

// Lands the move at once by adding the full change, whatever the curve or the time already passed.
// Parts shown earlier went to frame, not to anime, so they are not counted twice there.
void MoveFinish(AdvAnimNode* node, AdvAnimJob* job) {
  const MoveJob& j = *As<MoveJob>(job);
  if (!node->image) return;
  Add3(&node->image->anime.x, j.d);
  Add3(&node->image->anime.fx, j.f);
}

// ---- scale (op 2) ----

float ScaleChange(int32_t percent) { return static_cast<float>(percent) / 100.0f; }

void ScaleFinish(AdvAnimNode* node, AdvAnimJob* job) {
  if (node->image) node->image->anime.scale += ScaleChange(As<ScaleJob>(job)->percent);
}

int ScaleStep(AdvAnimNode* node, AdvAnimJob* job) {
  const ScaleJob& j = *As<ScaleJob>(job);
  if (j.time.Over()) {
    ScaleFinish(node, job);
    return 0;
  }
  if (AdvImage* image = node->image) {
    // Halfway through a change of 50 percent this is 0.25, added alike to both axes.
    const float s = j.time.T() * ScaleChange(j.percent);
    image->frame.scaleB[0] += s;
    image->frame.scaleB[1] += s;
  }
  return 1;
}

// ---- alpha (op 3) ----

int AlphaStep(AdvAnimNode* node, AdvAnimJob* job) {
  const AlphaJob& j = *As<AlphaJob>(job);
  AdvImage* image = node->image;
  if (j.time.Over()) {
    if (image) image->anime.colour[0] = static_cast<int16_t>(adv::WrapAdd(image->anime.colour[0], j.alpha));
    return 0;
  }
  if (image) {
    // For an alpha change of -255 at half time the product is -127.5, which is cut to -127. The
    // sum is then narrowed to the 16 bits of the colour field.
    const int32_t a = adv::TruncToInt32(j.time.T() * static_cast<float>(j.alpha));
    image->frame.colourB[0] = static_cast<int16_t>(adv::WrapAdd(image->frame.colourB[0], a));
  }
  return 1;
}

void AlphaFinish(AdvAnimNode* node, AdvAnimJob* job) {
  AdvImage* image = node->image;
  if (!image) return;
  image->anime.colour[0] = static_cast<int16_t>(adv::WrapAdd(image->anime.colour[0], As<AlphaJob>(job)->alpha));
  // The full change is now in anime, so a part that a step has put into frame must not be shown on
  // top of it. This clears the parts of other alpha jobs on the image as well.
  image->frame.colourB[0] = 0;
}

// ---- rotation (op 4) ----

void RotationAdd(AdvImage* image, const RotationJob& j, float t, bool to_anime) {
  int32_t r[3];
  float f[3];
  for (int k = 0; k < 3; ++k) {
    f[k] = static_cast<float>(j.r[k]) * t;
    r[k] = adv::TruncToInt32(f[k]);
  }
  // Both tracks must go to the same place: frame for a turn under way, anime for one that has
  // ended.
  Add3(to_anime ? image->anime.rotation : image->frame.rotationB, r);
  Add3(to_anime ? image->anime.frotation : image->frame.frotationB, f);
}

int RotationStep(AdvAnimNode* node, AdvAnimJob* job) {
  const RotationJob& j = *As<RotationJob>(job);
  // The clock is tested once, and the result picks both the factor and the target, so the full
  // turn goes to anime exactly when the job is dropped.
  const bool over = j.time.Over();
  if (node->image) RotationAdd(node->image, j, over ? 1.0f : j.time.T(), over);
  return over ? 0 : 1;
}

void RotationFinish(AdvAnimNode* node, AdvAnimJob* job) {
  if (node->image) RotationAdd(node->image, *As<RotationJob>(job), 1.0f, true);
}

// ---- ellipses (ops 21, 22) ----

void EllipseAt(const EllipseJob& j, float q, int32_t* x, int32_t* y) {
  const float* sine = AdvSineTable();
  // The mask keeps the index within 0 to 511, also for negative angles: -1 becomes 511. The y
  // index is moved on by 128 entries, so a start of 400 reads entry 528 & 511 = 16.
  const uint32_t ix = static_cast<uint32_t>(adv::WrapAdd(adv::TruncToInt32(static_cast<float>(j.dax) * q), j.ax)) & 511u;
  const uint32_t iy =
      static_cast<uint32_t>(adv::WrapAdd(adv::WrapAdd(adv::TruncToInt32(static_cast<float>(j.day) * q), j.ay), 128)) & 511u;
  // The radius grows or shrinks along with the angle: rx = 100 and drx = 10 give 105 at q = 0.5.
  // Adding as double avoids overflow of two large whole numbers.
  const double radius_x = static_cast<double>(adv::TruncToInt32(static_cast<float>(j.drx) * q)) + j.rx;
  const double radius_y = static_cast<double>(adv::TruncToInt32(static_cast<float>(j.dry) * q)) + j.ry;
  *x = adv::TruncToInt32(radius_x * sine[ix]);
  *y = adv::TruncToInt32(radius_y * sine[iy]);
}

void EllipseAddFrame(AdvImage* image, int32_t x, int32_t y) {
  image->frame.posB[0] = adv::WrapAdd(image->frame.posB[0], x);
  image->frame.posB[1] = adv::WrapAdd(image->frame.posB[1], y);
  image->frame.fposB[0] += static_cast<float>(x);
  image->frame.fposB[1] += static_cast<float>(y);
}

// The end of an ellipse: op 21 keeps the end offset, op 22 shows it for this last frame only.
void EllipseEnd(AdvImage* image, const EllipseJob& j) {
  int32_t x, y;
  EllipseAt(j, 1.0f, &x, &y);
  if (!j.keep) {
    EllipseAddFrame(image, x, y);
    return;
  }
  image->anime.x = adv::WrapAdd(image->anime.x, x);
  image->anime.y = adv::WrapAdd(image->anime.y, y);
  image->anime.fx += static_cast<float>(x);
  image->anime.fy += static_cast<float>(y);
}

int EllipseStep(AdvAnimNode* node, AdvAnimJob* job) {
  const EllipseJob& j = *As<EllipseJob>(job);
  const bool over = j.time.Over();
  if (AdvImage* image = node->image) {
    if (over) {
      EllipseEnd(image, j);
    } else {
      int32_t x, y;
      EllipseAt(j, j.time.T(), &x, &y);
      EllipseAddFrame(image, x, y);
    }
  }
  return over ? 0 : 1;
}

// With keep off this touches only frame, so ending such an ellipse early leaves the image's
// lasting position as it was.
void EllipseFinish(AdvAnimNode* node, AdvAnimJob* job) {
  if (node->image) EllipseEnd(node->image, *As<EllipseJob>(job));
}

// ---- polar move (op 20) ----

void PolarLand(AdvImage* image, const PolarJob& j) {
  if (!image) return;
  image->anime.x = adv::WrapAdd(image->anime.x, j.x);
  image->anime.y = adv::WrapAdd(image->anime.y, j.y);
  image->anime.fx += static_cast<float>(j.x);
  image->anime.fy += static_cast<float>(j.y);
}

bool PolarArrived(const PolarJob& j) {
  // For a target of (3, 4) the step is (0.6, 0.8): four ticks reach (2.4, 3.2), which rounds to
  // (2, 3), and the fifth reaches (3, 4) and lands.
  if (adv::TruncToInt32(j.ax + 0.5f) == j.x && adv::TruncToInt32(j.ay + 0.5f) == j.y) return true;
  // The unit steps can pass the target between two ticks without rounding onto it (and a
  // target of (0, 0) is never reached): one step past its distance the move lands anyway.
  return j.ticks >= j.distance + 1.0;
}

// Moves at most one unit per call, however late the call is, so a slow frame rate makes the move
// longer. Between ticks the offset is still added to frame, or the image would jump back to its
// start.
int PolarStep(AdvAnimNode* node, AdvAnimJob* job) {
  PolarJob& j = *As<PolarJob>(job);
  const uint32_t now = KuvtimeGetTime();
  if (now - j.lastTick >= j.interval) {
    j.lastTick = now;
    j.ax += j.cos;
    j.ay += j.sin;
    ++j.ticks;
    if (PolarArrived(j)) {
      // Adds the exact target and not (ax, ay), so a rounding error or a step too far does not
      // stay in the position.
      PolarLand(node->image, j);
      // The node was blocked by this job; without this its program would not go on.
      node->state = ADV_ANIM_RUNNING;
      return 0;
    }
  }
  if (AdvImage* image = node->image) {
    image->frame.posB[0] = adv::WrapAdd(image->frame.posB[0], adv::TruncToInt32(j.ax));
    image->frame.posB[1] = adv::WrapAdd(image->frame.posB[1], adv::TruncToInt32(j.ay));
    image->frame.fposB[0] += j.ax;
    image->frame.fposB[1] += j.ay;
  }
  return 1;
}

void PolarFinish(AdvAnimNode* node, AdvAnimJob* job) { PolarLand(node->image, *As<PolarJob>(job)); }

// ---- waits (ops 1, 254, 8) ----

int WaitStep(AdvAnimNode* node, AdvAnimJob* job) {
  const WaitJob& j = *As<WaitJob>(job);
  // A wait of 0 ms ends at its first step, since the length is kept as given and not raised to 1.
  if (j.forever || KuvtimeGetTime() - j.start < j.ms) return 1;
  node->state = ADV_ANIM_RUNNING;
  return 0;
}

}  // namespace

bool AdvAnimStartMove(AdvAnimNode* node, const int32_t d[3], const float f[3], uint32_t curve, uint32_t ms) {
  auto* job = NewJob<MoveJob>(node, MoveStep, MoveFinish);
  if (!job) return false;
  for (int k = 0; k < 3; ++k) {
    job->d[k] = d[k];
    job->f[k] = f[k];
  }
  job->curve = curve;
  job->time = StartNow(ms);
  return true;
}

bool AdvAnimStartScale(AdvAnimNode* node, int32_t percent, uint32_t ms) {
  auto* job = NewJob<ScaleJob>(node, ScaleStep, ScaleFinish);
  if (!job) return false;
  job->percent = percent;
  job->time = StartNow(ms);
  return true;
}

bool AdvAnimStartAlpha(AdvAnimNode* node, int32_t alpha, uint32_t ms) {
  auto* job = NewJob<AlphaJob>(node, AlphaStep, AlphaFinish);
  if (!job) return false;
  job->alpha = alpha;
  job->time = StartNow(ms);
  return true;
}

bool AdvAnimStartRotation(AdvAnimNode* node, const int32_t r[3], uint32_t ms) {
  auto* job = NewJob<RotationJob>(node, RotationStep, RotationFinish);
  if (!job) return false;
  for (int k = 0; k < 3; ++k) job->r[k] = r[k];
  job->time = StartNow(ms);
  return true;
}

bool AdvAnimStartEllipse(AdvAnimNode* node, const int32_t e[8], bool keep, uint32_t ms) {
  auto* job = NewJob<EllipseJob>(node, EllipseStep, EllipseFinish);
  if (!job) return false;
  job->ax = e[0];
  job->ay = e[1];
  job->rx = e[2];
  job->ry = e[3];
  job->dax = e[4];
  job->day = e[5];
  job->drx = e[6];
  job->dry = e[7];
  job->keep = keep;
  job->time = StartNow(ms);
  return true;
}

bool AdvAnimStartPolar(AdvAnimNode* node, int32_t x, int32_t y, uint32_t interval) {
  auto* job = NewJob<PolarJob>(node, PolarStep, PolarFinish);
  if (!job) return false;
  // atan2 accepts (0, 0) and gives angle 0, so no division by a zero distance is needed to find
  // the direction.
  const double theta = std::atan2(static_cast<double>(y), static_cast<double>(x));
  job->x = x;
  job->y = y;
  job->cos = static_cast<float>(std::cos(theta));
  job->sin = static_cast<float>(std::sin(theta));
  job->interval = interval;
  job->lastTick = KuvtimeGetTime();
  job->distance = std::hypot(static_cast<double>(x), static_cast<double>(y));
  return true;
}

bool AdvAnimStartWait(AdvAnimNode* node, uint32_t ms, bool forever) {
  // A wait has no end value to apply, hence no finish callback; AdvAnimJobsEnd tests for that.
  auto* job = NewJob<WaitJob>(node, WaitStep, nullptr);
  if (!job) return false;
  job->start = KuvtimeGetTime();
  job->ms = ms;
  job->forever = forever;
  return true;
}

void AdvAnimJobsStep(AdvAnimNode* node) {
  // Holds the address of the pointer that leads to the current job, so the first job and a later
  // one are unlinked in the same way. A step callback must not free its job or change the list.
  AdvAnimJob** link = &node->jobs;
  while (AdvAnimJob* job = *link) {
    if (job->step(node, job)) {
      link = &job->next;
      continue;
    }
    *link = job->next;
    KuvMemoryFree(job);
  }
}

void AdvAnimJobsEnd(AdvAnimNode* node, bool finish) {
  AdvAnimJob* job = node->jobs;
  // The list is detached before any callback runs, so the node does not point to freed records.
  // Nothing here changes node->state; a caller that ends a blocking job must do that.
  node->jobs = nullptr;
  while (job) {
    // Read before the job is freed, as the link lies inside the record.
    AdvAnimJob* next = job->next;
    if (finish && job->finish) job->finish(node, job);
    KuvMemoryFree(job);
    job = next;
  }
}
