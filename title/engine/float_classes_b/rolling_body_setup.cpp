// Construction of the rolling body, its parameters, and the upward speed that is stored first
// and applied at the body's next step.
#include "title/engine/float_classes_b/rolling_body.h"

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_factories.h"

GUEST_FUNCTION(0x21B070, RollingBody_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Node339b18_ctor, self);
  st32(self, guest_data::RollingBody_vtable);
  st32(self + RollingBody::kFlags, 0);
  st32(self + RollingBody::kWord68, 0);
  guest_fill32(self + RollingBody::kClearedFirst, 0, RollingBody::kClearedWords);
  st32(self + RollingBody::kFloat332, 0);
  st32(self + RollingBody::kFloat336, ld32(guest_data::FloatOne));
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x21B0F0, RollingBody_GetDescriptor) {
  c.g_eax = guest_data::RollingBody_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x21AFB0, RollingBody_SetParams) {
  uint32_t self = c.g_ecx;
  uint32_t p = self + RollingBody::kParams;
  guest_copy(p, c.arg(0), 4 * RollingBodyParams::kWords);
  float one = ldf32(guest_data::FloatOne);
  stf32(p + RollingBodyParams::kParam12, ldf32(p + RollingBodyParams::kParam12) + one);
  stf32(p + RollingBodyParams::kParam24, ldf32(p + RollingBodyParams::kParam24) * ldf32(guest_data::Float_2F61A0));
  stf32(p + RollingBodyParams::kParam36, ldf32(p + RollingBodyParams::kParam36) * ldf32(guest_data::FloatTenth));
  float radius = ldf32(p + RollingBodyParams::kRadius);
  stf32(p + RollingBodyParams::kParam20, (one - ldf32(p + RollingBodyParams::kParam20)) / (radius * radius));
  float h = ldf32(guest_data::FloatHalf);
  float scaled = h * ldf32(p + RollingBodyParams::kParam16);
  stf32(p + RollingBodyParams::kParam16, scaled > h ? h : scaled);
  c.ret(4);
}

// A pending speed is not replaced without force.
GUEST_FUNCTION(0x21AEE0, RollingBody_SetRiseSpeed) {
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  bool force = (c.arg(1) & 0xFF) != 0;
  bool notify = (c.arg(2) & 0xFF) != 0;
  if (ldf32(self + RollingBody::kPendingRise) > ldf32(guest_data::FloatHundredth) && !force) {
    c.ret(12);
    return;
  }
  st32(self + RollingBody::kPendingRise, value);
  if (notify) c.vcall(site(1), self, RollingBody::kSlotRiseNotify);
  c.ret(12);
}

// The pending speed, limited so that the velocity stays under the rise limit, goes into the
// vertical velocity.
GUEST_FUNCTION(0x21AF20, RollingBody_ApplyRiseSpeed) {
  uint32_t self = c.g_ecx;
  float d = ldf32(self + RollingBody::kPendingRise);
  if (!(d > ldf32(guest_data::FloatHundredth))) {
    c.ret(0);
    return;
  }
  uint32_t vy = self + RollingBody::kVelocity + Vec4::kY;
  float over = (ldf32(vy) + d) - ldf32(self + RollingBody::kRiseLimit);
  if (over > 0.0f) {
    d = d - over;
    if (d < 0.0f) d = 0.0f;
  }
  if (ldf32(self + RollingBody::kContactNormal + Vec4::kY) > ldf32(guest_data::FloatThreeTenths))
    stf32(vy, ldf32(vy) + d);
  if (d < ldf32(vy)) stf32(vy, d);
  stf32(self + RollingBody::kPendingRise, 0.0f);
  c.ret(0);
}
