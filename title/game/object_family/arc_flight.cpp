// The arc probe that tests an object's coming ballistic path a few segments at a time, and the
// arc flight step that drives it, holds a target and stretches toward it.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_family/behaviour_steps.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/game_gameplay_helpers.h"

using namespace family_steps;
using family_fp::Vec;

namespace {

// Spreads the collision test of a trajectory over several flight steps, so that the time at which
// the flight must end is known ahead of the object's arrival. The flight step sets up the probe
// embedded in the object, advances it until its finished flag is set, and copies the probe's time
// into the object's blast time. Flown time adds up in kRemaining; passing that limit, a hard
// impact or a contact hands the step to virtual slot 121. In the blast phase the shared ramp
// counts the same field down instead. Both routines keep their progress in guest memory between
// calls.
constexpr uint32_t kArcSegmentsPerStep = 2;
// At two segments a step, a clear arc of six is finished on the third step, the launching step
// included.
constexpr uint32_t kArcSegmentCount = 6;
// Asks for both the impact time and the surface normal. Finishing adds 4 and a hit adds 8, so
// these flags end as 0x1F after a hit.
constexpr uint32_t kArcProbeFlags = 0x13;
constexpr double kArcLongest = 150.0;
constexpr double kArcShortest = 30.0;
constexpr uint32_t kArcBlastFlags = 1;
constexpr float kArcContactRadius = 0.25f;
constexpr uint32_t kArcContactFlags = 2;
constexpr float kArcContactStrike = 0.5f;

// P(t) through Trajectory_PositionAt into out.
void arc_point(GuestContext& c, uint32_t ret, uint32_t probe, uint32_t out, double t) {
  // The curve parameter is narrowed to a float only here; callers keep it wider so that its steps
  // round once.
  c.icall_this(ret, guest_addr::Trajectory_PositionAt, probe, out, static_cast<float>(t));
}

}  // namespace

// (most segments): EAX = 1 once the probe has finished (hit or end of the arc), else 0.
GUEST_FUNCTION(0xD3510, ArcProbe_Step) {
  uint32_t self = c.g_ecx;
  int32_t most = static_cast<int32_t>(c.arg(0));
  auto done = [&](uint32_t answer) {
    c.g_eax = answer;
    c.ret(4);
  };
  if ((ld32(self + ArcProbe::kFlags) & ArcProbe::kFlagFinished) != 0) return done(1);
  double t0 = ldf32(self + ArcProbe::kParamStart), t1 = ldf32(self + ArcProbe::kParamEnd);
  // An empty, reversed or unordered range answers 1 without setting the finished flag or touching
  // the point and time.
  if (!(t0 < t1)) return done(1);
  int32_t n = lds32(self + ArcProbe::kSegments);
  double dt = family_fp::div(c, family_fp::sub(c, t1, t0), static_cast<double>(n));
  int32_t k = lds32(self + ArcProbe::kTested);
  // Caps the work at what is left: with 6 segments, 4 tested and a limit of 4, only 2 run.
  int32_t m = n - k < most ? n - k : most;
  uint32_t answer = 0;
  {
    GuestLocal a(c, Vec4::kSize, 4);
    GuestLocal b(c, Vec4::kSize, 4);
    GuestLocal d(c, Vec4::kSize, 4);
    GuestLocal query(c, FamilySegmentQuery::kSize, 16);
    // Each parameter is computed from the start as j x dt + t0 rather than by repeated addition,
    // so rounding errors do not pile up along the arc.
    auto param = [&](int32_t j) { return family_fp::add(c, family_fp::mul(c, static_cast<double>(j), dt), t0); };
    arc_point(c, site(1), self, a.addr(), param(k));
    arc_point(c, site(2), self, b.addr(), param(k + 1));
    bool hit = false;
    double f = 0;
    for (int32_t i = 0; i < m; ++i) {
      family_fp::store(d.addr(), family_fp::sub4(c, family_fp::load(b.addr()), family_fp::load(a.addr())));
      st32(query + SegmentQuery::kHitPart, 0);
      c.icall_this(site(3), guest_addr::Segment_Set, query.addr(), a.addr(), d.addr(), 0u, 0u, 0u, 0u);
      c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
      c.icall_this(site(5), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
      // Both queries work on the same record, so the limit is read after the second and covers
      // packages and objects together.
      f = ldf32(query + SegmentQuery::kLimit);
      if (f < ldf32(guest_data::Float_31905C)) {
        hit = true;
        break;
      }
      ++k;
      // Stored after each clear segment, so the next call resumes here. A hit leaves the loop
      // earlier and its segment is not counted.
      st32(self + ArcProbe::kTested, static_cast<uint32_t>(k));
      guest_copy(a.addr(), b.addr(), Vec4::kSize);
      arc_point(c, site(6), self, b.addr(), param(k + 1));
    }
    if (!hit) {
      if (k >= n) {
        guest_copy(self + ArcProbe::kPoint, b.addr(), Vec4::kSize);
        // A clear arc takes its time from the end parameter, scaled by the factor the flight step
        // applies to frame time, so the two can be compared.
        stf32(self + ArcProbe::kTime, static_cast<float>(family_fp::mul(c, t1, ldf32(guest_data::Float_2F0A98))));
        st32(self + ArcProbe::kFlags, ld32(self + ArcProbe::kFlags) | ArcProbe::kFlagFinished);
        answer = 1;
      }
    } else {
      Vec av = family_fp::load(a.addr()), dv = family_fp::load(d.addr());
      Vec impact;
      // The impact is A + f x D, with the product rounded to float before the addition. From A.x =
      // 1 and D.x = 1, a fraction of 0.5 gives 1.5.
      for (int i = 0; i < 4; ++i) impact[i] = static_cast<float>(family_fp::add(c, av[i], static_cast<float>(family_fp::mul(c, f, dv[i]))));
      family_fp::store(self + ArcProbe::kPoint, impact);
      uint32_t flags = ld32(self + ArcProbe::kFlags) | ArcProbe::kFlagFinished | ArcProbe::kFlagHit;
      st32(self + ArcProbe::kFlags, flags);
      // Without this flag a hit leaves the time field as it was.
      if ((flags & ArcProbe::kFlagTime) != 0) {
        Vec p0 = family_fp::load(self + ArcProbe::kStart), v = family_fp::load(self + ArcProbe::kVelocity);
        double dx = family_fp::sub(c, p0[0], impact[0]), dz = family_fp::sub(c, p0[2], impact[2]);
        double across = family_fp::sqrt(c, family_fp::add(c, family_fp::mul(c, dx, dx), family_fp::mul(c, dz, dz)));
        double speed = family_fp::sqrt(c, family_fp::add(c, family_fp::mul(c, v[0], v[0]), family_fp::mul(c, v[2], v[2])));
        // Uses only x and z, so height plays no part: 1.5 across at speed 1 with a factor of 2
        // gives 3.
        double time = family_fp::div(c, family_fp::mul(c, ldf32(guest_data::Float_2F0A98), across), speed);
        stf32(self + ArcProbe::kTime, static_cast<float>(time));
      }
      if ((flags & ArcProbe::kFlagNormal) != 0) {
        GuestLocal corners(c, 3 * Vec4::kSize, 4);
        GuestLocal pairs(c, 3 * WordPair::kSize, 4);
        c.icall_this(site(7), guest_addr::EntryRef_GetTriangle, query + SegmentQuery::kHitPartRef, corners.addr(), pairs.addr());
        Vec c0 = family_fp::load(corners.addr());
        Vec e1 = family_fp::sub4(c, family_fp::load(corners + Vec4::kSize), c0);
        Vec e2 = family_fp::sub4(c, family_fp::load(corners + 2 * Vec4::kSize), c0);
        // Cross product of the two edges from the first corner; the corner order therefore decides
        // which way the normal points.
        double nx = family_fp::sub(c, family_fp::mul(c, e1[1], e2[2]), family_fp::mul(c, e1[2], e2[1]));
        double ny = family_fp::sub(c, family_fp::mul(c, e1[2], e2[0]), family_fp::mul(c, e1[0], e2[2]));
        double nz = family_fp::sub(c, family_fp::mul(c, e1[0], e2[1]), family_fp::mul(c, e1[1], e2[0]));
        double l2 = family_fp::sq3(c, nx, nz, ny);
        double k0 = family_fp::k0();
        Vec normal;
        double len = l2 < k0 ? 0.0 : family_fp::sqrt(c, l2);
        // A triangle without area has no direction to normalise, so the x axis stands in and the
        // division by zero length is avoided.
        if (l2 < k0 || len == k0) {
          normal[0] = family_fp::k2();
          normal[1] = k0;
        } else {
          double s = family_fp::div(c, family_fp::k2(), len);
          normal[0] = family_fp::mul(c, nx, s);
          normal[1] = family_fp::mul(c, ny, s);
          normal[2] = family_fp::mul(c, nz, s);
          normal[3] = family_fp::mul(c, k0, s);
        }
        family_fp::store(self + ArcProbe::kNormal, normal);
      }
      answer = 1;
    }
  }
  // Runs after the block so that the guest locals are released before the return pops the
  // argument.
  done(answer);
}

GUEST_FUNCTION(0xD8140, FamilyObject_StepArcFlight) {
  uint32_t self = c.g_ecx;
  uint32_t so = scene_of(self);
  uint32_t record = record_of(self);
  const uint32_t pos = so + FamilyScene::kPosition;
  Vec v = family_fp::round4(family_fp::motion_of(c, record));
  // Set ahead of the blast return, so the mark appears in every phase.
  st32(self + FamilyArcObject::kHoldFlags, ld32(self + FamilyArcObject::kHoldFlags) | FamilyArcObject::kHoldStepped);
  int32_t phase = lds32(self + FamilyObject::kPhase);
  if (phase == FamilyObject::kPhaseBlast) return answer_step(c, blast_ramp(c, site(1), self, kArcBlastFlags));
  uint32_t probe = self + FamilyVariantObject::kProbe;
  // Any phase other than blast or flying counts as a launch.
  if (phase != FamilyObject::kPhaseFlying) {
    double gravity = ldf32(record + FamilyMotionRecord::kGravity);
    // Twice the upward speed over gravity is the time to fall back to launch height; it is then
    // scaled and padded. With speed 4, gravity 0.5, scale 0.5 and padding 20 this gives 28.
    double t = family_fp::add(c, family_fp::mul(c, family_fp::div(c, family_fp::add(c, v[1], v[1]), gravity),
                                                ldf32(guest_data::Float_2F0790)),
                              ldf32(guest_data::FloatTwenty));
    if (t > ldf32(guest_data::Float_309D9C)) {
      t = kArcLongest;
    } else if (t < ldf32(guest_data::Float_2F4CD0)) {
      t = kArcShortest;
    }
    float a = static_cast<float>(family_fp::mul(c, gravity, ldf32(guest_data::Float_319074)));
    c.icall_this(site(2), guest_addr::Trajectory_Set, probe, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ),
                 ld32(pos + Vec4::kW), static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]),
                 static_cast<float>(v[3]), a, 0u, static_cast<float>(t), kArcSegmentCount, kArcProbeFlags);
    st32(self + FamilyObject::kProbeWord, 0);
    // Sets the flying phase, so the launch block is skipped on later steps.
    launch_snapshot(self);
  }
  if ((ld8(probe + ArcProbe::kFlags) & ArcProbe::kFlagFinished) == 0) {
    c.icall_this(site(3), guest_addr::ArcProbe_Step, probe, kArcSegmentsPerStep);
    // Until the probe finishes, the blast time already in the object remains the limit.
    if (c.al() != 0) st32(self + FamilyObject::kBlastTime, ld32(probe + ArcProbe::kTime));
  }
  uint32_t spin = so + FamilyScene::kRotation + Vec4::kZ;
  double a0 = ldf32(spin);
  c.icall_this(site(4), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r = c.fpop();
  st8(so + FamilyScene::kMatrixValid, 0);
  // The roll builds up from step to step, since facing rewrites only pitch and yaw. From 0, a
  // random 0.25 x 2 plus a fixed 0.25 gives 0.75.
  double jitter = family_fp::add(c, a0, family_fp::mul(c, r, ldf32(guest_data::Float_2F0AA4)));
  stf32(spin, static_cast<float>(family_fp::add(c, jitter, ldf32(guest_data::Float_315CB4))));
  double flown = family_fp::add(c, ldf32(self + FamilyObject::kRemaining),
                                family_fp::mul(c, frame_time(), ldf32(guest_data::Float_2F0A98)));
  stf32(self + FamilyObject::kRemaining, static_cast<float>(flown));
  // Compares the flown time as stored in float, not the wider sum.
  if (ldf32(self + FamilyObject::kRemaining) > ldf32(self + FamilyObject::kBlastTime) ||
      hard_impact(self, ldf32(guest_data::FloatTenThousandth)))
    return answer_step(c, fallback(c, site(5), self));
  c.icall_this(site(6), guest_addr::FamilyObject_FindContact, self, kArcContactRadius, 0u);
  if (c.al() != 0) {
    // The strike comes before the fallback, whose answer ends this step.
    c.icall_this(site(7), guest_addr::FamilyObject_StrikeInRadius, self, kArcContactFlags, kArcContactStrike);
    return answer_step(c, fallback(c, site(8), self));
  }
  uint32_t g = 0;
  uint32_t held = ld32(self + FamilyArcObject::kHeldTarget);
  if (held != 0) {
    c.icall_this(site(9), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, held, 0u);
    g = c.g_eax;
    // The target is held by ID and looked up on each step, so one that has vanished is noticed
    // here and dropped.
    if (g == 0) {
      st32(self + FamilyArcObject::kHeldTarget, 0);
      st32(self + FamilyArcObject::kHoldFlags, ld32(self + FamilyArcObject::kHoldFlags) | FamilyArcObject::kHoldLetGo);
    }
  }
  // Nothing in this routine clears the let-go mark, so once it is set the object stops turning
  // along its motion.
  if ((ld32(self + FamilyArcObject::kHoldFlags) & FamilyArcObject::kHoldLetGo) == 0) face(c, site(10), self, v);
  if (g != 0) {
    Vec d = family_fp::sub4(c, family_fp::load(ld32(g + FamilyObject::kSceneObject) + FamilyScene::kPosition), family_fp::load(pos));
    double s = family_fp::sq3(c, d[1], d[2], d[0]);
    double dist = s >= family_fp::k0() ? family_fp::sqrt(c, s) : family_fp::k0();
    double reach = ldf32(guest_data::FloatThree);
    // Out of reach, the hold ends, but this step still stretches to the full reach and faces the
    // target; the next step finds no held ID.
    if (dist > reach) {
      st32(self + FamilyArcObject::kHeldTarget, 0);
      st32(self + FamilyArcObject::kHoldFlags, ld32(self + FamilyArcObject::kHoldFlags) | FamilyArcObject::kHoldLetGo);
      dist = reach;
    }
    uint32_t scale = so + FamilyScene::kScale;
    // The same constant scales the random roll above, so changing it alters both.
    double grow = ldf32(guest_data::Float_2F0AA4);
    st8(so + FamilyScene::kMatrixValid, 0);
    // Length is set afresh from the distance, while x and y grow by a fixed amount on every held
    // step. At distance 2 and factor 0.5, z becomes 1.
    stf32(scale + Vec4::kZ, static_cast<float>(family_fp::mul(c, dist, ldf32(guest_data::Float_319070))));
    st8(so + FamilyScene::kMatrixValid, 0);
    stf32(scale + Vec4::kX, static_cast<float>(family_fp::add(c, ldf32(scale + Vec4::kX), grow)));
    st8(so + FamilyScene::kMatrixValid, 0);
    stf32(scale + Vec4::kY, static_cast<float>(family_fp::add(c, ldf32(scale + Vec4::kY), grow)));
    // Overrides the pitch and yaw set from the motion, so it has to come second.
    face(c, site(11), self, family_fp::round4(d), SumOrder::kXZY);
  }
  answer_step(c, kGoOn);
}
