// The rolling body as one side of a two-body collision: its side of the pair record, and the
// normal impulse exchanged with the body on the other side, which is pushed apart from it.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/common/layouts.h"
#include "title/engine/float_classes_b/rolling_body.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_global_setup.h"

GUEST_FUNCTION(0x21CEF0, RollingBody_FillPairSide) {
  // The side number must be set in the record beforehand, since it picks the entry written in each
  // array. Shape, owner and transform are stored as addresses, so body and owner must stay in
  // place while the record is used; position and radius are copies.
  uint32_t self = c.g_ecx;
  uint32_t pair = c.arg(0);
  uint32_t n = ld8(pair + BodyPair::kSide);
  uint32_t owner = ld32(self + RollingBody::kOwner);
  st32(pair + BodyPair::kShape + 4 * n, self + RollingBody::kShapeCentre);
  st8(pair + BodyPair::kFilled + n, 1);
  st32(pair + BodyPair::kOwner + 4 * n, owner);
  st32(pair + BodyPair::kTransform + 4 * n, owner + RollingBodyPairFields::kOwnerTransform);
  guest_copy(pair + BodyPair::kPosition + Vec4::kSize * n, self + RollingBody::kPosition, Vec4::kSize);
  st32(pair + BodyPair::kRadius + 4 * n, ld32(self + RollingBody::kParams + RollingBodyParams::kRadius));
  st32(pair + BodyPair::kFloat176 + 4 * n, ld32(guest_data::Float_2F0D9C));
  st16(pair + BodyPair::kCollisionGroup + 2 * n,
       ld16(self + RollingBodyPairFields::kCollisionGroup));
  st16(pair + BodyPair::kFlags + 2 * n, ld16(self + RollingBodyPairFields::kFlags62));
  c.set_al(1);
  c.ret(4);
}

// Only against another rolling body; approaching bodies exchange the impulse of their combined
// bounce, the other body takes its new velocity through its own slot, and both are pushed apart
// by half the depth along the normal each way.
GUEST_FUNCTION(0x21CFC0, RollingBody_RespondToPair) {
  uint32_t self = c.g_ecx;
  uint32_t pair = c.arg(0);
  uint32_t n = ld8(pair + BodyPair::kSide);
  // n indexes this body's entries and m the other's.
  uint32_t m = n == 0 ? 1 : 0;
  // Both sides must be filled first: the owner address is read through before anything is tested.
  // Only the body found behind it may be zero.
  uint32_t other = ld32(ld32(pair + BodyPair::kOwner + 4 * m) + RollingBodyPairFields::kOwnerBody);
  if (other == 0) {
    c.ret(4);
    return;
  }
  // The descriptor comes back in eax. The search runs along its chain, so classes derived from the
  // rolling body pass too. The field reads below depend on this check, and both early exits leave
  // the side's flags unmasked.
  c.vcall(site(1), other, RollingBodyPairFields::kSlotDescriptor);
  if (!class_chain_contains(c.g_eax, guest_data::RollingBody_TypeDescriptor)) {
    c.ret(4);
    return;
  }
  float one = ldf32(guest_data::FloatOne);
  float half = ldf32(guest_data::FloatHalf);
  float normal[4];
  float d[4];
  for (uint32_t i = 0; i < 4; ++i) {
    normal[i] = ldf32(pair + BodyPair::kNormal + 4 * i);
    d[i] = ldf32(self + RollingBody::kVelocity + 4 * i) - ldf32(other + RollingBody::kVelocity + 4 * i);
  }
  float vn = 0.0f * normal[3] + (d[0] * normal[0] + (d[2] * normal[2] + d[1] * normal[1]));
  // Written as "not above zero" so that vn = 0 and a NaN enter as well. At zero the impulse is
  // zero, but the velocity is still handed over and the bodies are still pushed apart.
  if (!(vn > 0.0f)) {
    uint32_t self_params = self + RollingBody::kParams;
    uint32_t other_params = other + RollingBody::kParams;
    // The stored restitution already has one added by store_rolling_body_params, so the mean needs
    // no further 1 +. With 1.5 on both sides and vn = -2, j = 0.5 x 3 x -2 = -3.
    float j = half * (ldf32(self_params + RollingBodyParams::kRestitution) +
                      ldf32(other_params + RollingBodyParams::kRestitution)) *
              vn;
    // Both masses must be nonzero, as they are divided by. Masses of 2 and 2 give inverses of 0.5
    // and mu = 1.
    float self_inv = one / ldf32(self_params + RollingBodyParams::kMass);
    float other_inv = one / ldf32(other_params + RollingBodyParams::kMass);
    float mu = one / (self_inv + other_inv);
    float impulse[4];
    for (uint32_t i = 0; i < 4; ++i) impulse[i] = normal[i] * j * mu;
    for (uint32_t i = 0; i < 4; ++i) {
      uint32_t v = self + RollingBody::kVelocity + 4 * i;
      // The impulse has the negative sign of vn, so subtracting it drives this body along the
      // normal: -1 - 0.5 x -3 = 0.5.
      stf32(v, ldf32(v) - self_inv * impulse[i]);
    }
    {
      // The slot takes an address, so the vector must lie in guest memory, and it lasts only until
      // this block ends. The other body's velocity field is not written here.
      GuestLocal taken(c, Vec4::kSize, 4);
      float scale = ldf32(guest_data::Float_2F0790);
      for (uint32_t i = 0; i < 4; ++i)
        stf32(taken.addr() + 4 * i,
              (ldf32(other + RollingBody::kVelocity + 4 * i) + other_inv * impulse[i]) * scale);
      c.vcall(site(2), other, RollingBodyPairFields::kSlotTakeVelocity, taken.addr());
    }
    float depth = ldf32(pair + BodyPair::kDepth);
    for (uint32_t i = 0; i < 4; ++i) {
      float push = normal[i] * half * depth;
      uint32_t sp = self + RollingBody::kPosition + 4 * i;
      uint32_t op = other + RollingBody::kPosition + 4 * i;
      stf32(sp, ldf32(sp) + push);
      stf32(op, ldf32(op) - push);
      // The other body's previous position follows its moved one; this body's own is left alone.
      st32(other + RollingBody::kPreviousPosition + 4 * i, ld32(op));
    }
  }
  uint32_t flags = pair + BodyPair::kFlags + 2 * n;
  st16(flags, ld16(flags) & RollingBodyPairFields::kKeptFlags);
  c.ret(4);
}
