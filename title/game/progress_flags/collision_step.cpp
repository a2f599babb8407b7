// The collision step of the motion body: the way from the recorded position to the scene object's
// position is walked in steps of a multiple of the contact radius; at each step the contacts are
// collected, classified and pushed out of, and the scene object is put at the corrected point.
#include "title/game/progress_flags/collision_step.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/game/progress_flags/motion_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

struct StepVec {
  float v[4];
};

StepVec step_load(uint32_t at) {
  return {{ldf32(at + Vec4::kX), ldf32(at + Vec4::kY), ldf32(at + Vec4::kZ), ldf32(at + Vec4::kW)}};
}

void step_store(uint32_t at, const StepVec& v) {
  for (uint32_t i = 0; i < 4; ++i) stf32(at + 4 * i, v.v[i]);
}

float step_add(GuestContext& c, float a, double b) { return static_cast<float>(c.fprec(static_cast<double>(a) + b)); }

// The shape count and pointer are written after the init call, so they survive anything it resets.
// One shape is attached, the body's own.
void step_prepare(GuestContext& c, uint32_t ret, uint32_t pool, uint32_t shape) {
  c.icall_this(ret, guest_addr::ContactQuery_Init, pool);
  st8(pool + ContactQuery::kShapeCount, 1);
  st32(pool + ContactQuery::kShapes, shape);
}

}  // namespace

// Takes the body in ECX and no stack arguments. On entry the scene object already stands at the
// wished position; the walk puts it back on the way there step by step, and after each step the
// recorded and scene positions are equal. The correction field ends as the sum of all pushes.
GUEST_FUNCTION(0x0CCD80, MotionBody_CollisionStep) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + MotionBody432::kScene);
  double k0 = static_cast<double>(ldf32(guest_data::FloatZero));
  double k1 = static_cast<double>(ldf32(guest_data::FloatOne));
  double seg = static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0));
  uint32_t recorded = self + MotionBody432::kRecordedPos;
  uint32_t position = scene + MotionScene::kPosition;
  uint32_t correction = self + MotionBody432::kCorrection;
  uint32_t shape = self + MotionBody432::kShapeVector;

  // 1.-2. The way, its length and its direction.
  StepVec from = step_load(recorded);
  StepVec to = step_load(position);
  StepVec d;
  for (int i = 0; i < 4; ++i) d.v[i] = static_cast<float>(c.fprec(static_cast<double>(to.v[i]) - static_cast<double>(from.v[i])));
  auto sq = [&](int i) { return c.fprec_mul(d.v[i], d.v[i]); };
  double q = c.fprec(c.fprec(sq(1) + sq(2)) + sq(0));
  // A NaN squared distance fails the comparison and becomes zero, so the walk is skipped.
  float left = static_cast<float>(q >= k0 ? c.fprec_sqrt(q) : k0);
  // Starts as the raw difference and is normalised only when longer than the minimum. A shorter
  // move keeps it, so its step covers difference times t: 0.5 along x with t = 0.5 moves 0.25.
  StepVec u{{d.v[0], d.v[1], d.v[2], 0.0f}};
  if (q >= k0) {
    double len = c.fprec_sqrt(q);
    if (len > seg) {
      double s = c.fprec(k1 / len);
      for (int i = 0; i < 3; ++i) u.v[i] = static_cast<float>(c.fprec(static_cast<double>(d.v[i]) * s));
      u.v[3] = static_cast<float>(c.fprec(k0 * s));
    }
  }

  {
    GuestLocal pool(c, ContactQuery::kSize, 4);
    GuestLocal matrix(c, Matrix4::kSize, 4);
    // 3.-5.
    step_prepare(c, site(1), pool.addr(), shape);
    float r = ld32(self + MotionBody432::kShapeKind) == 1 ? ldf32(self + MotionBody432::kShapeSegRadius)
                                                          : ldf32(self + MotionBody432::kShapeRadius);
    // Cleared once per call and not per step: the classification ORs its bits in, so after the
    // walk they cover every step.
    st16(self + MotionBody432::kContact, 0);
    st32(self + MotionBody432::kFloorSurfaces, 0);
    st32(self + MotionBody432::kFacingSurfaces, 0);
    guest_fill32(correction, 0, 4);
    StepVec sum{{0, 0, 0, 0}};

    // 6.-7. The walk.
    if (static_cast<double>(left) > k0) {
      do {
        float factor = (ld16(self + MotionBody432::kFlags) & CollisionStep::kFlagShortSteps) != 0
                           ? ldf32(guest_data::FloatQuarter)
                           : ldf32(guest_data::FloatThreeQuarters);
        // The step length stays on the x87 stack; only the remaining length is kept in a float
        // across the queries.
        double t = c.fprec(static_cast<double>(r) * static_cast<double>(factor));
        // The last step is cut to what remains, so the subtraction below yields exactly zero and
        // ends the loop. Radius 1 and distance 2.5 give steps of 0.75, 0.75, 0.75 and 0.25.
        if (t > left) t = left;
        // Each step starts from the corrected end of the one before, while direction and remaining
        // length stay those of the original way. Pushes therefore shift the rest of the path
        // without lengthening the walk.
        StepVec start = step_load(recorded);
        StepVec p;
        for (int i = 0; i < 4; ++i) {
          p.v[i] = step_add(c, start.v[i], c.fprec(static_cast<double>(u.v[i]) * t));
        }
        left = static_cast<float>(c.fprec(static_cast<double>(left) - t));

        // The pool still holds the last step's contacts, so it is set up afresh before the new
        // queries.
        step_prepare(c, site(2), pool.addr(), shape);
        c.icall_this(site(3), guest_addr::BuildRotationMatrix, matrix.addr(), scene + MotionScene::kVector,
                     static_cast<uint32_t>(ld8(scene + CollisionStep::kSceneRotationMode)));
        // The position goes in after the rotation call, which is handed the whole matrix and could
        // overwrite this row.
        uint32_t row3 = matrix + Matrix4::kTranslation;
        stf32(row3 + Vec4::kX, p.v[0]);
        stf32(row3 + Vec4::kY, p.v[1]);
        stf32(row3 + Vec4::kZ, p.v[2]);
        stf32(row3 + Vec4::kW, 1.0f);
        c.icall_this(site(4), guest_addr::ContactQuery_ComputeBounds, pool.addr(), matrix.addr(), CollisionStep::kQueryMode);
        uint32_t world = ld32(guest_data::ActiveAssetManager);
        c.icall_this(site(5), guest_addr::AssetManager_VolumeQueryPackage, world, pool.addr());
        c.icall_this(site(6), guest_addr::AssetManager_VolumeQueryObjects, world, pool.addr(), scene);
        c.icall_this(site(7), guest_addr::ContactQuery_ProcessInstances, pool.addr());

        // The push-out leaves its result here and the step adds it to the sum; a leftover from the
        // step before would count twice.
        guest_fill32(correction, 0, 4);
        // Classification comes first because the push-out goes by the kinds it stores in the
        // contacts.
        c.vcall(site(8), self, CollisionStep::kClassifySlot, pool.addr());
        c.vcall(site(9), self, CollisionStep::kPushOutSlot, pool.addr(), CollisionStep::kPushOutPasses);
        // W is dropped so that a push never alters the position's fourth component.
        stf32(correction + Vec4::kW, 0.0f);

        StepVec v = step_load(correction);
        for (int i = 0; i < 4; ++i) {
          sum.v[i] = step_add(c, sum.v[i], static_cast<double>(v.v[i]));
          stf32(position + 4 * static_cast<uint32_t>(i), step_add(c, p.v[i], static_cast<double>(v.v[i])));
        }
        st8(scene + CollisionStep::kSceneMatrixValid, 0);
        guest_copy(recorded, position, Vec4::kSize);
      } while (static_cast<double>(left) > k0);
    }
    // 8.
    step_store(correction, sum);
  }
  // 9.
  uint32_t owner = ld32(scene + CollisionStep::kSceneOwner);
  // The owner is told even when the body did not move and no step ran.
  if (owner != 0) c.vcall(site(10), owner, CollisionStep::kOwnerSlot);
  c.ret(0);
}
