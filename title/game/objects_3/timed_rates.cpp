// The timed rate objects that bob or tilt by the value of their last message, and the eight-slot
// sequencer whose slots fire as their phases wrap.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/platform.h"

namespace {

// Shared opening of both updates. It uses call sites 1 to 3 of the caller's own numbering, so the
// updates must continue from site 4.
void timed_rate_snapshot(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  c.icall_this(site(2), guest_addr::Object_ClearModelSlotA, self);
  c.icall_this(site(3), guest_addr::Object_ClearModelSlotB, self);
}

// Copies a parameter only when its word is non-zero, so a zero keeps the value the object already
// holds. The test is on the raw bits, so a float of -0.0 (0x80000000) counts as set.
void timed_rate_take(uint32_t self, uint32_t node, uint32_t word, uint32_t field) {
  uint32_t w = ld32(node + word);
  if (w != 0) st32(self + field, w);
}

// Copies the value as raw bits through two pointers, from the record to its parameter record to
// the value. A null record leaves the field as it was, and both arguments are removed either way.
void timed_rate_receive(GuestContext& c, uint32_t field) {
  uint32_t record = c.arg(1);
  if (record != 0) {
    st32(c.g_ecx + field, ld32(ld32(record + TimedRate::kParamRecord) + TimedRate::kParamValue));
  }
  c.ret(8);
}

// The guest routine takes its operands on the x87 stack, dividend first and 2 pi on top. The
// remainder keeps the sign of x, so a negative phase stays negative.
double timed_rate_fmod(GuestContext& c, uint32_t ret, double x) {
  c.fpush(x);
  c.fpush(ldf64(guest_data::DoubleTwoPi));
  c.icall(ret, guest_addr::Crt_fmod);
  return c.fpop();
}

}  // namespace

// The snapshot is taken even when there is no scene object, in which case the answer is -1 and
// nothing is attached.
GUEST_FUNCTION(0x57150, TimedRateObjectA_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_SnapshotTransform, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_AttachModelResource, self, TimedRate::kModel, 0u, 0u, 0u, 1u);
  c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, TimedRate::kGroupMask);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    timed_rate_take(self, node, PlacedParamWords::kWord52, TimedRate::kASpeed);
    timed_rate_take(self, node, PlacedParamWords::kWord56, TimedRate::kAAmplitude);
  }
  // Called after the parameters are stored, so the object's own handler sees the final speed and
  // amplitude.
  c.vcall(site(4), self, PlacedSlots::kSetupDone, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// The phase grows by factor times speed while the factor is above the threshold, and the vertical
// offset is the sine of the phase times the amplitude. With speed 0.5, factor 2 and phase 0.25 the
// new phase is 1.25. A lower factor holds the object at its present offset instead of returning it
// to the middle.
GUEST_FUNCTION(0x571D0, TimedRateObjectA_Update) {
  uint32_t self = c.g_ecx;
  timed_rate_snapshot(c, site, self);
  double rate = 0.0;
  float factor = ldf32(self + TimedRate::kAFactor);
  if (factor > ldf32(guest_data::FloatThreeTenths)) rate = c.fprec_mul(factor, ldf32(self + TimedRate::kASpeed));
  // Without a scene object the phase and offset stay as they are, but the move below still runs.
  if (ld32(self + RegisteredObject::kSceneObject) != 0) {
    double q = timed_rate_fmod(c, site(4), c.fprec_add(ldf32(self + TimedRate::kAPhase), rate));
    stf32(self + TimedRate::kAPhase, static_cast<float>(q));
    for (uint32_t k : {Vec4::kW, Vec4::kZ, Vec4::kY, Vec4::kX}) st32(self + TimedRate::kOffset + k, 0);
    // The sine is taken from the phase as stored in single precision, not from the wider
    // remainder.
    c.fpush(ldf32(self + TimedRate::kAPhase));
    x87_op_fsin(c);
    double sn = c.fpop();
    stf32(self + TimedRate::kOffset + Vec4::kY,
          static_cast<float>(c.fprec_mul(sn, ldf32(self + TimedRate::kAAmplitude))));
  }
  c.icall_this(site(5), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x57280, TimedRateObjectA_Receive) { timed_rate_receive(c, TimedRate::kAFactor); }

GUEST_FUNCTION(0x572A0, TimedRateObjectB_LoadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    // The flags are copied even when they are zero, unlike the two parameters after them.
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    timed_rate_take(self, node, PlacedParamWords::kWord52, TimedRate::kBStep);
    timed_rate_take(self, node, PlacedParamWords::kWord56, TimedRate::kBThreshold);
  }
  c.ret(0);
}

// Turns the scene object's X angle by at most one step per call, towards 0 when the level is above
// the threshold and towards the tilted angle otherwise. A level equal to the threshold counts as
// tilted. Without a scene object it returns before the move.
GUEST_FUNCTION(0x572E0, TimedRateObjectB_Update) {
  uint32_t self = c.g_ecx;
  timed_rate_snapshot(c, site, self);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  float target = ldf32(self + TimedRate::kBLevel) > ldf32(self + TimedRate::kBThreshold)
                     ? 0.0f
                     : std::bit_cast<float>(TimedRate::kTiltedBits);
  float a = ldf32(scene + TimedRate::kSceneAngleX);
  // Clamping makes the angle land exactly on the target, and this test then holds it there. From
  // -1.0 with step 0.5 it goes to -1.5, then -2.0 is cut back to the tilted angle, about -1.5708.
  if (!(a == target)) {
    double step = ldf32(self + TimedRate::kBStep);
    if (a < target) {
      a = static_cast<float>(c.fprec_add(a, step));
      if (a >= target) a = target;
    } else {
      a = static_cast<float>(c.fprec_sub(a, step));
      if (a <= target) a = target;
    }
  }
  stf32(scene + TimedRate::kSceneAngleX, a);
  // The angle was written straight into the scene object, so its transform is marked as not valid
  // before the move runs.
  st8(scene + PlacedScene::kTransformValid, 0);
  c.icall_this(site(4), guest_addr::TimedObject_MoveAndCarry, self);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x57390, TimedRateObjectB_Receive) { timed_rate_receive(c, TimedRate::kBLevel); }

GUEST_FUNCTION(0x573B0, TimerArcObject_LoadParameters) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    timed_rate_take(self, node, PlacedParamWords::kWord52, TimerArcObject::kRate);
    if (ld32(node + PlacedParamWords::kWord56) != 0) {
      // The word is scaled by 2 pi and a second factor. With 0.25 and a factor of 0.5 the spacing
      // is pi/4, which spreads eight slots over one full turn.
      double s = c.fprec_mul(ldf32(node + PlacedParamWords::kWord56), ldf32(guest_data::FloatTwoPi));
      s = c.fprec_mul(s, ldf32(guest_data::Float_2F619C));
      stf32(self + TimerArcObject::kSpacing, static_cast<float>(s));
    }
  }
  // Done even without a resource node. With zero as the last phase, a first update with
  // non-negative phases cannot look like a wrap.
  guest_fill32(self + TimerArcObject::kPhases, 0, TimerArcObject::kSlots);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (one word, not read), pops 4.
GUEST_FUNCTION(0x57430, TimerArcObject_Update) {
  uint32_t self = c.g_ecx;
  // The phase is worked out afresh from the clock on each call rather than accumulated, so slot i
  // stands at clock times rate plus i spacings.
  float a = static_cast<float>(c.fprec_mul(ldf32(guest_data::GameClock), ldf32(self + TimerArcObject::kRate)));
  for (uint32_t i = 0; i < TimerArcObject::kSlots; ++i) {
    float q = static_cast<float>(timed_rate_fmod(c, site(1), a));
    uint32_t at = self + TimerArcObject::kPhases + 4 * i;
    // A phase lower than the one stored by the last call is taken as a wrap. A slot fires at most
    // once per call, however many turns have passed.
    if (q < ldf32(at)) {
      c.icall_this(site(2), guest_addr::ListenerRegistry_NotifySlot, guest_data::ListenerRegistry, self,
                   TimerArcObject::kMessage, i);
    }
    stf32(at, q);
    a = static_cast<float>(c.fprec_add(a, ldf32(self + TimerArcObject::kSpacing)));
  }
  c.g_eax = 2;
  c.ret(4);
}
