// The body group: steps its awake bodies, forwards per-body calls, samples the largest activity
// of its bodies every period and puts itself and its bodies to sleep when the ring's peak stays
// below the threshold.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/symbols/engine_float_routines.h"
#include "title/symbols/game_class_factories.h"

namespace {

uint32_t group_body(uint32_t group, int32_t i) {
  return ld32(ld32(group + BodyGroup::kBodies) + 4 * static_cast<uint32_t>(i));
}

bool group_takes_calls(uint32_t body) {
  return ld8(body + RigidBody::kAwake) != 0 &&
         !(ld8(body + RigidBody::kFlags) & RigidBody::kOutOfGroupCalls);
}

// ((v.v) + k |w|): squared linear speed plus the weighted angular speed.
float group_activity(uint32_t body, float weight) {
  uint32_t v = body + RigidBody::kVelocity;
  uint32_t w = body + RigidBody::kAngularVelocity;
  float vx = ldf32(v + Vec4::kX), vy = ldf32(v + Vec4::kY), vz = ldf32(v + Vec4::kZ);
  float wx = ldf32(w + Vec4::kX), wy = ldf32(w + Vec4::kY), wz = ldf32(w + Vec4::kZ);
  float sq = (wx * wx + wy * wy) + wz * wz;
  float spin = sq >= 0.0f ? static_cast<float>(std::sqrt(static_cast<double>(sq))) : 0.0f;
  return ((vx * vx + vy * vy) + vz * vz) + weight * spin;
}

}  // namespace

GUEST_FUNCTION(0x242710, BodyGroup_StepBodies) {
  uint32_t self = c.g_ecx;
  float dt = c.arg_f32(0);
  int32_t n = lds32(self + BodyGroup::kBodyCount);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t body = group_body(self, i);
    if (group_takes_calls(body)) c.vcall(site(1), body, RigidBody::kSlotStep, dt);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x242750, BodyGroup_BroadcastSlot19) {
  uint32_t self = c.g_ecx;
  int32_t n = lds32(self + BodyGroup::kBodyCount);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t body = group_body(self, i);
    if (group_takes_calls(body)) c.vcall(site(1), body, RigidBody::kSlot19);
  }
  c.ret(0);
}

GUEST_FUNCTION(0x242790, BodyGroup_BroadcastSlot20) {
  uint32_t self = c.g_ecx;
  int32_t n = lds32(self + BodyGroup::kBodyCount);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t body = group_body(self, i);
    if (group_takes_calls(body) && ld8(body + RigidBody::kSlot20Enabled) != 0) {
      c.vcall(site(1), body, RigidBody::kSlot20);
    }
  }
  c.ret(0);
}

// The group's byte first, then every body whose byte differs (no flag test).
GUEST_FUNCTION(0x2427D0, BodyGroup_SetAwake) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  uint8_t awake = static_cast<uint8_t>(arg);
  st8(self + BodyGroup::kAwake, awake);
  int32_t n = lds32(self + BodyGroup::kBodyCount);
  for (int32_t i = 0; i < n; ++i) {
    uint32_t body = group_body(self, i);
    if (ld8(body + RigidBody::kAwake) != awake)
      c.vcall(site(1), body, RigidBody::kSlotSetAwake, arg);
  }
  c.ret(4);
}

// Every sampling period: the bodies' peak activity into the ring, and sleep when the ring's peak
// is below the threshold; otherwise the awake bodies are stepped.
GUEST_FUNCTION(0x242810, BodyGroup_Step) {
  uint32_t self = c.g_ecx;
  float dt = c.arg_f32(0);
  uint32_t monitor = self + BodyGroup::kMonitor;
  if (ld32(monitor + SleepMonitor::kRing) != 0) {
    float countdown = ldf32(monitor + SleepMonitor::kCountdown) - dt;
    stf32(monitor + SleepMonitor::kCountdown, countdown);
    if (countdown < 0.0f) {
      float weight = ldf32(guest_data::FloatThreeTenths);
      float peak = 0.0f;
      int32_t n = lds32(self + BodyGroup::kBodyCount);
      for (int32_t i = 0; i < n; ++i) {
        float e = group_activity(group_body(self, i), weight);
        if (e > peak) peak = e;
      }
      uint32_t index = ld32(monitor + SleepMonitor::kIndex);
      stf32(ld32(monitor + SleepMonitor::kRing) + 4 * index, peak);
      index += 1;
      st32(monitor + SleepMonitor::kIndex, index);
      if (index >= ld32(monitor + SleepMonitor::kLength)) st32(monitor + SleepMonitor::kIndex, 0);
      st32(monitor + SleepMonitor::kCountdown, ld32(monitor + SleepMonitor::kPeriod));
      c.icall_this(site(1), guest_addr::BodyGroup_PeakActivity, self);
      float p = static_cast<float>(c.fpop());
      if (p < ldf32(monitor + SleepMonitor::kThreshold)) {
        c.vcall(site(2), self, RigidBody::kSlotSetAwake, 0u);
        c.ret(4);
        return;
      }
    }
  }
  c.call_this(site(3), BodyGroup_StepBodies, self, dt);
  c.ret(4);
}
