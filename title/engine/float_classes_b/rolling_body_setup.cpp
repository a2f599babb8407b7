// Construction of the rolling body, its parameters, and the upward speed that is stored first
// and applied at the body's next step.
#include "title/engine/float_classes_b/rolling_body.h"

#include <cmath>

#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/rolling_body_quat.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

namespace {

// The ten parameters copied, then the derived ones rewritten in place.
void store_rolling_body_params(uint32_t self, uint32_t params) {
  uint32_t p = self + RollingBody::kParams;
  // The raw parameters are copied afresh each time, and the lines below rework the copy. Handing
  // the body's own block back in would derive twice, for instance adding one to the restitution
  // again.
  guest_copy(p, params, 4 * RollingBodyParams::kWords);
  float one = ldf32(guest_data::FloatOne);
  // Stored as one plus the coefficient, the form RollingBody_RespondToPair multiplies the approach
  // speed by: 0.5 becomes 1.5.
  stf32(p + RollingBodyParams::kRestitution, ldf32(p + RollingBodyParams::kRestitution) + one);
  stf32(p + RollingBodyParams::kSteeringSpin, ldf32(guest_data::Float_2F61A0) * ldf32(p + RollingBodyParams::kSteeringSpin));
  stf32(p + RollingBodyParams::kSpeedLimit, ldf32(guest_data::FloatTenth) * ldf32(p + RollingBodyParams::kSpeedLimit));
  float radius = ldf32(p + RollingBodyParams::kRadius);
  // For radius 2 and damping 0.25 this is (1 - 0.25) / 4 = 0.1875. The radius must not be zero, or
  // the quotient is no longer finite.
  stf32(p + RollingBodyParams::kRollDamping, (one - ldf32(p + RollingBodyParams::kRollDamping)) / (radius * radius));
  float h = ldf32(guest_data::FloatHalf);
  float scaled = h * ldf32(p + RollingBodyParams::kFriction);
  // Friction is halved and capped at a half: 0.6 gives 0.3, 1.5 gives 0.75 and so 0.5. The order
  // of the comparison matters for a NaN, which compares false and is kept.
  stf32(p + RollingBodyParams::kFriction, h < scaled ? h : scaled);
}

// The node base, then the body's own table and cleared fields.
void construct_rolling_body(GuestContext& c, uint32_t ret, uint32_t self) {
  // The base runs first, so the table address and cleared fields written below are the ones that
  // last.
  c.icall_this(ret, guest_addr::Node339b18_ctor, self);
  st32(self, guest_data::RollingBody_vtable);
  st32(self + RollingBody::kFlags, 0);
  st32(self + RollingBody::kShapeObject, 0);
  guest_fill32(self + RollingBody::kDisplacement, 0, RollingBody::kClearedWords);
  st32(self + RollingBody::kStepAccumulator, 0);
  st32(self + RollingBody::kStepRate, ld32(guest_data::FloatOne));
}

}  // namespace

GUEST_FUNCTION(0x21B070, RollingBody_ctor) {
  uint32_t self = c.g_ecx;
  construct_rolling_body(c, site(1), self);
  c.g_eax = self;
  c.ret(0);
}

// The class's creator, reached through a function pointer of the title image.
GUEST_FUNCTION(0x21D6D0, RollingBody_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RollingBodyPairFields::kBodySize, 0u);
  uint32_t block = c.g_eax;
  // A null block skips construction and is returned as it is, so callers must test the result.
  if (block != 0) construct_rolling_body(c, site(2), block);
  c.g_eax = block;
  c.ret(0);
}

GUEST_FUNCTION(0x21B0F0, RollingBody_GetDescriptor) {
  c.g_eax = guest_data::RollingBody_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x21AFB0, RollingBody_SetParams) {
  // Only the parameter block changes. The acceleration and shape size that RollingBody_Init worked
  // out from gravity and radius keep their old values.
  store_rolling_body_params(c.g_ecx, c.arg(0));
  c.ret(4);
}

// Parameters, position, identity rotations and the resting state.
GUEST_FUNCTION(0x21B100, RollingBody_Init) {
  uint32_t self = c.g_ecx;
  uint32_t start = c.arg(0);
  // Must come before the acceleration and shape size below, which read gravity and radius from the
  // stored block.
  store_rolling_body_params(self, c.arg(1));
  guest_copy(self + RollingBody::kPosition, start, Vec4::kSize);
  guest_copy(self + RollingBody::kPreviousPosition, start, Vec4::kSize);
  stf32(self + RollingBody::kAcceleration + Vec4::kX, 0.0f);
  stf32(self + RollingBody::kAcceleration + Vec4::kY,
        ldf32(self + RollingBody::kParams + RollingBodyParams::kGravity) * ldf32(guest_data::Float_33AB64));
  stf32(self + RollingBody::kAcceleration + Vec4::kZ, 0.0f);
  stf32(self + RollingBody::kAcceleration + Vec4::kW, 0.0f);
  guest_fill32(self + RollingBody::kVelocity, 0, 4);
  uint32_t n = 0;
  for (uint32_t q : {RollingBody::kOrientation, RollingBody::kSpin, RollingBody::kSteeringSpin}) {
    {
      // The zero angles are made anew for each quaternion and handed over by address, so nothing a
      // call might leave in them reaches the next one.
      GuestLocal angles(c, Vec4::kSize, 4);
      guest_fill32(angles.addr(), 0, 4);
      c.icall_this(site(++n), guest_addr::QuatFromEuler, self + q, angles.addr(),
                   static_cast<uint32_t>(RollingBody::kIdentityOrder));
    }
    normalise_rolling_quat(self + q);
  }
  guest_fill32(self + RollingBody::kDisplacement, 0, 4);
  guest_fill32(self + RollingBody::kSecondAccumulator, 0, 4);
  float one = ldf32(guest_data::FloatOne);
  stf32(self + RollingBody::kContactNormal + Vec4::kX, 0.0f);
  // The normal starts straight up, which is above the 0.3 that RollingBody_ApplyRiseSpeed asks
  // for, so a rise speed can take effect before the first contact.
  stf32(self + RollingBody::kContactNormal + Vec4::kY, one);
  stf32(self + RollingBody::kContactNormal + Vec4::kZ, 0.0f);
  stf32(self + RollingBody::kContactNormal + Vec4::kW, 0.0f);
  stf32(self + RollingBody::kPendingRise, 0.0f);
  guest_fill32(self + RollingBody::kSteeringAccel, 0, 4);
  st8(self + RollingBody::kBrakePending, 0);
  st8(self + RollingBody::kSteeringEnabled, 0);
  st8(self + RollingBody::kInContact, 0);
  stf32(self + RollingBody::kSpinBrake, one);
  st32(self + RollingBody::kRiseLimit, ld32(guest_data::FloatHalf));
  guest_fill32(self + RollingBody::kShapeCentre, 0, 4);
  st32(self + RollingBody::kShapeSize, ld32(self + RollingBody::kParams + RollingBodyParams::kRadius));
  st32(self + RollingBody::kShapeKind, 0);
  c.g_eax = 1;
  c.ret(8);
}

GUEST_FUNCTION(0x21C0F0, RollingBody_GetOrientation) {
  uint32_t out = c.arg(0);
  guest_copy(out, c.g_ecx + RollingBody::kOrientation, Vec4::kSize);
  c.g_eax = out;
  c.ret(4);
}

// A pending speed is not replaced without force.
GUEST_FUNCTION(0x21AEE0, RollingBody_SetRiseSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  // Both switches count by their low byte only: 0x100 means false.
  bool force = (c.arg(1) & 0xFF) != 0;
  bool notify = (c.arg(2) & 0xFF) != 0;
  // A NaN pending speed compares false here and is therefore replaced.
  if (ldf32(self + RollingBody::kPendingRise) > ldf32(guest_data::FloatHundredth) && !force) {
    c.ret(12);
    return;
  }
  st32(self + RollingBody::kPendingRise, value);
  // The notice follows the store, so the slot can already read the new speed; a refused speed
  // gives no notice.
  if (notify) c.vcall(site(1), self, RollingBody::kSlotRiseNotify);
  c.ret(12);
}

// The pending speed, limited so that the velocity stays under the rise limit, goes into the
// vertical velocity.
GUEST_FUNCTION(0x21AF20, RollingBody_ApplyRiseSpeed) {
  uint32_t self = c.g_ecx;
  float d = ldf32(self + RollingBody::kPendingRise);
  // A speed at or below the threshold is neither applied nor cleared.
  if (!(d > ldf32(guest_data::FloatHundredth))) {
    c.ret(0);
    return;
  }
  uint32_t vy = self + RollingBody::kVelocity + Vec4::kY;
  // With vy = 2, a pending speed of 5 and a limit of 4, over is 3 and d drops to 2. If vy alone is
  // past the limit, d would turn negative and is held at zero.
  float over = (ldf32(vy) + d) - ldf32(self + RollingBody::kRiseLimit);
  if (over > 0.0f) {
    d = d - over;
    if (d < 0.0f) d = 0.0f;
  }
  if (ldf32(self + RollingBody::kContactNormal + Vec4::kY) > ldf32(guest_data::FloatThreeTenths))
    stf32(vy, ldf32(vy) + d);
  // Caps the rise at d even without ground contact: 2 + 2 = 4 comes down to 2, and d = 0 stops any
  // upward motion. A falling vy is below d and stays.
  if (d < ldf32(vy)) stf32(vy, d);
  stf32(self + RollingBody::kPendingRise, 0.0f);
  c.ret(0);
}
