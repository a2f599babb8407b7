// The rolling body's per-call update: fixed sub-steps driven by the step accumulator, each one
// gathering collision candidates, finding the contacts at the current position (or, for a fast
// body, at the first of several positions back along its path that touches something), resolving
// them and integrating velocity, position, spin and orientation; then the display position and
// orientation written to the node that shows the body.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/engine/float_classes_b/rolling_body.h"
#include "title/engine/float_classes_b/rolling_body_quat.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

float body_constant(uint32_t constant) { return ldf32(constant); }

// A NaN fails the comparison too and gives 0, so it never reaches the square root.
float sqrt_or_zero(float s) { return s >= 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(s))) : 0.0f; }

void put_translation(uint32_t set, float x, float y, float z) {
  // Only the translation row is written, so the identity part that sub_step sets up once survives
  // each move along the path.
  uint32_t row = set + ContactQuery::kPlacement + Matrix4::kTranslation;
  stf32(row + Vec4::kX, x);
  stf32(row + Vec4::kY, y);
  stf32(row + Vec4::kZ, z);
  stf32(row + Vec4::kW, body_constant(guest_data::FloatOne));
}

// out = p (x) q, w last, p on the left.
void rolling_quat_product(uint32_t out, uint32_t p, uint32_t q) {
  // All eight components are read before anything is written, so out may be the same quaternion as
  // p or q. sub_step relies on this for both the spin and the orientation.
  float px = ldf32(p + Vec4::kX), py = ldf32(p + Vec4::kY), pz = ldf32(p + Vec4::kZ), pw = ldf32(p + Vec4::kW);
  float qx = ldf32(q + Vec4::kX), qy = ldf32(q + Vec4::kY), qz = ldf32(q + Vec4::kZ), qw = ldf32(q + Vec4::kW);
  float x = pw * qx + px * qw + py * qz - pz * qy;
  float y = pw * qy - px * qz + py * qw + pz * qx;
  float z = pw * qz + px * qy - py * qx + pz * qw;
  float w = pw * qw - px * qx - py * qy - pz * qz;
  stf32(out + Vec4::kX, x);
  stf32(out + Vec4::kY, y);
  stf32(out + Vec4::kZ, z);
  stf32(out + Vec4::kW, w);
}

// The candidates around the body: through the asset manager, or those of the shape object's entry
// in its package. A shape object whose ID does not resolve gathers nothing.
void gather(GuestContext& c, GuestSite site, uint32_t self, uint32_t set) {
  uint32_t shape = ld32(self + RollingBody::kShapeObject);
  if (shape == 0) {
    uint32_t manager = ld32(guest_data::ActiveAssetManager);
    c.icall_this(site(3), guest_addr::AssetManager_VolumeQueryPackage, manager, set);
    c.icall_this(site(4), guest_addr::AssetManager_VolumeQueryObjects, manager, set, ld32(self + RollingBody::kOwner));
    return;
  }
  st32(set + RollingBodyQuery::kShapeObject, shape);
  st32(set + RollingBodyQuery::kShapeWord, 0);
  guest_copy(set + ContactQuery::kInstanceMatrix, shape + RollingBodyQuery::kShapeMatrix, ContactQuery::kMatrixSize);
  uint32_t root = package_file_root(ld32(shape + RollingBodyQuery::kShapePackage));
  if (root == 0) return;
  uint32_t table = root + RollingBodyQuery::kRootTable;
  c.icall_cdecl(site(5), guest_addr::IdTable_Find, ld32(shape + RollingBodyQuery::kShapeId), table,
                RollingBodyQuery::kEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t first = id_table_entry_base(table);
  // The index is compared as signed, so a lookup result of 0xFFFFFFFF becomes -1 and ends the
  // gathering here. The sub-step itself carries on.
  if (index < 0 || first == 0) return;
  uint32_t entry = first + RollingBodyQuery::kEntrySize * static_cast<uint32_t>(index);
  c.vcall(site(6), ld32(entry + RollingBodyQuery::kEntryObject), RollingBodyQuery::kSlotGather, set, 0u, 1u, 0u);
}

void sub_step(GuestContext& c, GuestSite site, uint32_t self, uint32_t set) {
  float one = body_constant(guest_data::FloatOne);
  uint32_t position = self + RollingBody::kPosition;
  uint32_t velocity = self + RollingBody::kVelocity;
  // Each sub-step pays for itself with 1.0 from the accumulator, which is what ends the loop in
  // RollingBody_Step.
  stf32(self + RollingBody::kStepAccumulator, ldf32(self + RollingBody::kStepAccumulator) - one);
  c.icall_this(site(1), guest_addr::ContactQuery_Init, set);
  guest_fill32(set + ContactQuery::kPlacement, 0, ContactQuery::kMatrixSize / 4);
  for (uint32_t i = 0; i < 3; ++i) st32(set + ContactQuery::kPlacement + Matrix4::element(i, i), ld32(guest_data::FloatOne));
  put_translation(set, ldf32(position + Vec4::kX), ldf32(position + Vec4::kY), ldf32(position + Vec4::kZ));
  guest_fill32(self + RollingBody::kShapeCentre, 0, 4);
  // The query points at the centre inside the body rather than at a copy. It is zeroed first, so
  // the placement alone decides where the shape is tested.
  st32(set + ContactQuery::kShapes, self + RollingBody::kShapeCentre);
  st8(set + ContactQuery::kShapeCount, 1);
  float vx = ldf32(velocity + Vec4::kX), vy = ldf32(velocity + Vec4::kY), vz = ldf32(velocity + Vec4::kZ);
  float speed = sqrt_or_zero(vy * vy + vx * vx + vz * vz);
  float radius = ldf32(self + RollingBody::kParams + RollingBodyParams::kRadius);
  // n grows with the distance covered per sub-step relative to the radius. With radius 1 and the
  // constant at 0.5, speed 2 gives n = 4; a slow body gives 0 and is tested only where it stands.
  int32_t n = sse_cvt_to_int32(static_cast<double>(speed / (radius * body_constant(guest_data::Float_2F0AF0))), 0, true);
  if (n == 0) {
    c.icall_this(site(2), guest_addr::ContactQuery_ComputeBounds, set, set + ContactQuery::kPlacement,
                 RollingBodyQuery::kPreparePasses);
    gather(c, site, self, set);
    c.icall_this(site(7), guest_addr::ContactQuery_ProcessInstances, set);
  } else {
    float count = static_cast<float>(n + 1);
    // For n = 4, count is 5 and f is 0.8, so start is the position minus 0.8 v. That is also the
    // first position the loop below tests.
    float f = one - one / count;
    float d[4], start[4], p[4], v[4];
    for (uint32_t i = 0; i < 4; ++i) {
      p[i] = ldf32(position + 4 * i);
      v[i] = ldf32(velocity + 4 * i);
      d[i] = f * v[i];
      start[i] = p[i] - d[i];
    }
    float len = sqrt_or_zero(d[0] * d[0] + (d[2] * d[2] + d[1] * d[1]));
    put_translation(set, p[0], p[1], p[2]);
    float half = body_constant(guest_data::FloatHalf);
    for (uint32_t i = 0; i < 4; ++i) stf32(set + ContactQuery::kCentre + 4 * i, half * (start[i] + p[i]));
    // This sphere must cover the whole path, as candidates are gathered once for all tested
    // positions. With v = (2, 0, 0), position x = 0 and shape size 1, the centre is at x = -0.8
    // and the radius is 0.8 + 1 = 1.8.
    stf32(set + ContactQuery::kRadius, half * len + ldf32(self + RollingBody::kShapeSize));
    gather(c, site, self, set);
    if (ld32(set + ContactQuery::kInstanceCount) != 0) {
      // Runs from the oldest position forward, so the first touch found is the earliest on the
      // path. s falls from 0.8 to 0 when n = 4, making the last test the current position itself.
      for (int32_t j = 1; j <= n + 1; ++j) {
        float s = one - static_cast<float>(j) / count;
        float t[4];
        for (uint32_t i = 0; i < 4; ++i) t[i] = s * v[i];
        put_translation(set, p[0] - t[0], p[1] - t[1], p[2] - t[2]);
        c.icall_this(site(8), guest_addr::ContactQuery_ProcessInstances, set);
        if (ld32(set + ContactQuery::kContactCount) != 0) {
          // The body goes back to the touching position before the contacts are resolved, and the
          // break keeps that position's contacts in the set. If nothing touches, the position is
          // left unchanged.
          for (uint32_t i = 0; i < 4; ++i) stf32(position + 4 * i, p[i] - t[i]);
          break;
        }
      }
    }
  }
  c.vcall(site(9), self, RollingBody::kSlotResolve, set);
  guest_fill32(self + RollingBody::kShapeCentre, 0, 4);
  float vel[4];
  // Velocity is loaded only after the resolve call, so a change made there enters the integration.
  for (uint32_t i = 0; i < 4; ++i) vel[i] = ldf32(velocity + 4 * i);
  if (ld16(self + RollingBody::kHoldAcceleration) == 0)
    for (uint32_t i = 0; i < 4; ++i) vel[i] = vel[i] + ldf32(self + RollingBody::kAcceleration + 4 * i);
  if (ld8(self + RollingBody::kSteeringEnabled) != 0)
    for (uint32_t i = 0; i < 4; ++i) vel[i] = vel[i] + ldf32(self + RollingBody::kSteeringAccel + 4 * i);
  // Set again on every sub-step, so clearing the byte suspends steering for one sub-step only.
  st8(self + RollingBody::kSteeringEnabled, 1);
  for (uint32_t i = 0; i < 4; ++i) stf32(velocity + 4 * i, vel[i]);
  uint32_t accel = self + RollingBody::kAcceleration;
  guest_fill32(accel, 0, 4);
  // The acceleration is used once and then starts over from gravity, even when it was held and not
  // applied. Gravity -4 with a factor of 0.125 gives -0.5.
  stf32(accel + Vec4::kY, ldf32(self + RollingBody::kParams + RollingBodyParams::kGravity) * body_constant(guest_data::Float_33AB64));
  guest_copy(self + RollingBody::kPreviousPosition, position, Vec4::kSize);
  // Uses the velocity just updated, with no time factor because one sub-step is the unit of time.
  // The position before the move is saved first, as the display position is built from it.
  for (uint32_t i = 0; i < 4; ++i) stf32(position + 4 * i, ldf32(position + 4 * i) + vel[i]);
  uint32_t spin = self + RollingBody::kSpin;
  // The steering spin is multiplied in again on each sub-step, so spin builds up. With a quarter
  // turn of steering, spin is a quarter and then a half turn, and the orientation, which uses the
  // updated spin, reaches three quarters after two sub-steps.
  rolling_quat_product(spin, self + RollingBody::kSteeringSpin, spin);
  normalise_rolling_quat(spin);
  rolling_quat_product(self + RollingBody::kOrientation, spin, self + RollingBody::kOrientation);
  normalise_rolling_quat(self + RollingBody::kOrientation);
}

}  // namespace

// Adds the scaled step rate to the accumulator, runs a sub-step for each whole unit and carries
// the rest to the next call. An addition of 2.5 from zero runs two sub-steps and leaves 0.5.
GUEST_FUNCTION(0x21D770, RollingBody_Step) {
  uint32_t self = c.g_ecx;
  float one = body_constant(guest_data::FloatOne);
  uint32_t position = self + RollingBody::kPosition;
  uint32_t previous = self + RollingBody::kPreviousPosition;
  if ((ld8(self + RollingBody::kFlags) & RollingBody::kFlagHoldDisplacement) != 0) {
    for (uint32_t i = 0; i < 4; ++i)
      stf32(position + 4 * i, ldf32(self + RollingBody::kDisplacement + 4 * i) + ldf32(position + 4 * i) +
                                  ldf32(self + RollingBody::kThirdAccumulator + 4 * i));
  }
  // Gives the display position a base when no sub-step runs in this call; otherwise each sub-step
  // overwrites it.
  guest_copy(previous, position, Vec4::kSize);
  uint32_t acc = self + RollingBody::kStepAccumulator;
  stf32(acc, ldf32(self + RollingBody::kStepRate) * body_constant(guest_data::BaseOverFrameRate) + ldf32(acc));
  if (ldf32(acc) >= one) {
    GuestLocal set(c, ContactQuery::kSize, 16);
    do {
      sub_step(c, site, self, set.addr());
    } while (ldf32(acc) >= one);
  }
  float a = ldf32(acc);
  // Carries the display position on by the leftover fraction of a sub-step. With a = 0.5, velocity
  // (0.5, -0.5) and acceleration (0, -0.5), the base (0, 5) becomes (0.25, 5). The simulated
  // position is not touched.
  for (uint32_t i = 0; i < 4; ++i)
    stf32(previous + 4 * i, ldf32(previous + 4 * i) + a * (ldf32(self + RollingBody::kVelocity + 4 * i) -
                                                           ldf32(self + RollingBody::kAcceleration + 4 * i)));
  // With the flag clear, the owner gets the carried-on position but the orientation exactly as the
  // last sub-step left it.
  if ((ld8(self + RollingBody::kFlags) & RollingBody::kFlagKeepOwner) == 0) {
    uint32_t owner = ld32(self + RollingBody::kOwner);
    guest_copy(owner + RollingBodyOwner::kPosition, previous, Vec4::kSize);
    st8(owner + RollingBodyOwner::kMatrixValid, 0);
    guest_copy(owner + RollingBodyOwner::kRotation, self + RollingBody::kOrientation, Vec4::kSize);
    st8(owner + RollingBodyOwner::kMatrixValid, 0);
  }
  c.ret(0);
}
