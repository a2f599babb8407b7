// The sink cycle object: creator, set-up of its heights and the five-state update. The creator
// runs inside the compiler's exception frame in the title; no document gives its handler, so the
// frame stays out.
#include "title/game/objects_2/sink_cycle.h"

#include "runtime/core/guest.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"

namespace {

// Widens a guest float to double, so that rounding happens only at the explicit fprec calls and
// float stores.
double sink_f(uint32_t at) { return ldf32(at); }

// Moves the object vertically. The kWorldValid byte is cleared with every change of y; code here
// that writes y directly clears it as well.
void sink_set_y(uint32_t scene, double y) {
  stf32(scene + SceneObjectApi::kPosition + Vec4::kY, static_cast<float>(y));
  st8(scene + SceneObjectApi::kWorldValid, 0);
}

// Speed += gravity; y -= speed; EAX-free helper returning the new y.
double sink_fall_step(GuestContext& c, uint32_t self, uint32_t scene) {
  // A positive speed points down. The sum is stored as a float and read back before it is
  // subtracted, and the new y is read back too, so callers compare the rounded value that is in
  // memory. From speed 0 with a gravity of g, the first step lowers y by g and the second by 2g,
  // apart from rounding.
  double speed = c.fprec(sink_f(guest_data::Float_2FCE6C) + sink_f(self + SinkCycleObject::kSpeed));
  stf32(self + SinkCycleObject::kSpeed, static_cast<float>(speed));
  double y = c.fprec(sink_f(scene + SceneObjectApi::kPosition + Vec4::kY) - sink_f(self + SinkCycleObject::kSpeed));
  sink_set_y(scene, y);
  return sink_f(scene + SceneObjectApi::kPosition + Vec4::kY);
}

}  // namespace

GUEST_FUNCTION(0x4B220, SinkCycleObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, SinkCycleObject::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    c.icall_this(site(2), guest_addr::TimedObject_Construct, block);
    // Stored after the base constructor has run, so this table is the one that stays in the
    // object's first word.
    st32(block, guest_data::SinkCycleObject_vtable);
  }
  // EAX is set again because the constructor call may have changed it; a failed allocation returns
  // 0.
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x4B290, SinkCycleObject_Create_Entry4B290, SinkCycleObject_Create);

// EAX = 2, or -1 without a scene object.
GUEST_FUNCTION(0x4A050, SinkCycleObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Leaves before any field is written, so the object keeps its old contents when -1 is returned.
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, SinkCycleObject::kVariant,
               SinkCycleObject::kModelType, 0u, 0u, 1u);
  // Read again, since the attach call works on the whole object and may have replaced the pointer.
  scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(2), guest_addr::SceneObject_ClearGroupBits, scene, guest_data::AssetManager, 1u);
  st32(self + SinkCycleObject::kPhase, 0);
  double h = 60.0;
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record != 0) {
    st32(self + SinkCycleObject::kPhase, ld32(record + SinkCycleObject::kRecordPhase));
    // A height outside the range from FloatFive to Float_2FCE64 is not clamped to the nearer bound
    // but replaced by 60; the bounds themselves are accepted.
    h = sink_f(record + SinkCycleObject::kRecordHeight);
    if (h < sink_f(guest_data::FloatFive)) {
      h = 60.0;
    } else if (h > sink_f(guest_data::Float_2FCE64)) {
      h = 60.0;
    }
  }
  // All heights derive from the y the object has at set-up. With a base of 100, a height of 60 and
  // a gap of 20, the top is 160, the rest height 140 and the lower mark 80.
  double base = sink_f(scene + SceneObjectApi::kPosition + Vec4::kY);
  double rest_gap = sink_f(guest_data::FloatTwenty);
  stf32(self + SinkCycleObject::kBase, static_cast<float>(base));
  stf32(self + SinkCycleObject::kTop, static_cast<float>(c.fprec(h + base)));
  stf32(self + SinkCycleObject::kRest, static_cast<float>(c.fprec(sink_f(self + SinkCycleObject::kTop) - rest_gap)));
  stf32(self + SinkCycleObject::kBelowBase, static_cast<float>(c.fprec(base - rest_gap)));
  stf32(self + SinkCycleObject::kGone, static_cast<float>(c.fprec(base - sink_f(guest_data::Float_2F4CD0))));
  st32(scene + SceneObjectApi::kPosition + Vec4::kY, ld32(self + SinkCycleObject::kRest));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  // The result comes back on the x87 stack and must be popped, which the store into the timer
  // does. State 1 follows, as the object already stands at its rest height.
  c.icall_cdecl(site(3), guest_addr::FramesUntilCyclePoint, ld32(self + SinkCycleObject::kPhase), SinkCycleObject::kPeriod);
  stf32(self + SinkCycleObject::kTimer, static_cast<float>(c.fpop()));
  st32(self + SinkCycleObject::kState, 1);
  c.g_eax = 2;
  c.ret(0);
}

// EAX = 2. A table word that names none of the bodies runs none.
GUEST_FUNCTION(0x4A170, SinkCycleObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  double zero = sink_f(guest_data::FloatZero);
  double timer = sink_f(self + SinkCycleObject::kTimer);
  // The timer steps before the state is looked at, so a timer of 1 runs out and takes effect
  // within the same update. It also counts down in states that don't test it.
  if (timer > zero) stf32(self + SinkCycleObject::kTimer, static_cast<float>(c.fprec(timer - sink_f(guest_data::FloatOne))));
  uint32_t state = ld32(self + SinkCycleObject::kState);
  // Keeps the table read below within its kStates entries.
  if (state >= SinkCycleObject::kStates) {
    c.g_eax = 2;
    return c.ret(0);
  }
  // The table holds code addresses; less the function's entry they become the offsets used as case
  // labels. The link from state number to body therefore lives in guest data, not in the order of
  // the cases. The bodies set these next states: settle 1, wait 2, fall 3, bob 4, sink 0.
  uint32_t body = ld32(guest_data::SinkCycleObject_Update_JumpTable + 4 * state) - site.entry;
  uint32_t pos = scene + SceneObjectApi::kPosition;
  switch (body) {
    case SinkCycleObject::kBodySettle: {
      double y = c.fprec(sink_f(pos + Vec4::kY) - sink_f(guest_data::Float_2F0AA0));
      // The last step would usually overshoot, so y is set to exactly the rest height. The wait is
      // computed anew from the phase for each round.
      if (y <= sink_f(self + SinkCycleObject::kRest)) {
        sink_set_y(scene, sink_f(self + SinkCycleObject::kRest));
        c.icall_cdecl(site(1), guest_addr::FramesUntilCyclePoint, ld32(self + SinkCycleObject::kPhase), SinkCycleObject::kPeriod);
        stf32(self + SinkCycleObject::kTimer, static_cast<float>(c.fpop()));
        st32(self + SinkCycleObject::kState, 1);
      } else {
        sink_set_y(scene, y);
      }
      break;
    }
    case SinkCycleObject::kBodyWait:
      if (sink_f(self + SinkCycleObject::kTimer) <= zero) {
        c.icall_cdecl(site(2), guest_addr::Sound_StartAtPoint, SinkCycleObject::kSound, pos);
        st32(self + SinkCycleObject::kTimer, SinkCycleObject::kBobFramesBits);
        // The sinking of the previous round leaves its speed behind; without this the next fall
        // would start at that speed.
        st32(self + SinkCycleObject::kSpeed, 0);
        st32(self + SinkCycleObject::kWord1212, 0);
        st32(self + SinkCycleObject::kState, 2);
      }
      break;
    case SinkCycleObject::kBodyFall: {
      double y = sink_fall_step(c, self, scene);
      // y is not set back to the base, so the bob begins slightly below it. The effect takes x and
      // z from the object but a fixed y.
      if (y < sink_f(self + SinkCycleObject::kBase)) {
        GuestVec4 orient{guest_data::DefaultOrientation};
        c.icall_cdecl(site(3), guest_addr::CreateTypedObject, SinkCycleObject::kModelType, SinkCycleObject::kEffect,
                      ld32(pos + Vec4::kX), SinkCycleObject::kEffectYBits, ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW),
                      ld32(orient.at(0)), ld32(orient.at(1)), ld32(orient.at(2)), ld32(orient.at(3)), 0u, Objects2::kOneBits);
        // Loaded a second time because the timer has been counting down during the fall.
        st32(self + SinkCycleObject::kTimer, SinkCycleObject::kBobFramesBits);
        st32(self + SinkCycleObject::kState, 3);
      }
      break;
    }
    case SinkCycleObject::kBodyBob: {
      double y = sink_fall_step(c, self, scene);
      double base = sink_f(self + SinkCycleObject::kBase);
      double speed = sink_f(self + SinkCycleObject::kSpeed);
      // Below the base, a brake proportional to the depth works against gravity: with a scale of
      // 0.1, a depth of 5 and a speed of 2, the speed becomes 1.5. Enough braking makes it
      // negative and the object rises. y has already moved, so the change shows in the next
      // update.
      if (y < base && speed > sink_f(guest_data::Float_2FCE68)) {
        double brake = c.fprec(sink_f(guest_data::ProximityStrengthScale) * c.fprec(base - y));
        stf32(self + SinkCycleObject::kSpeed, static_cast<float>(c.fprec(speed - brake)));
      }
      // The bob ends on time alone, and the sink goes on from whatever height and speed the object
      // has then.
      if (sink_f(self + SinkCycleObject::kTimer) <= zero) st32(self + SinkCycleObject::kState, 4);
      break;
    }
    case SinkCycleObject::kBodySink: {
      double y = sink_fall_step(c, self, scene);
      // Gravity acts without a brake here, so the object drops past the kGone height. It is then
      // put at the top, from where the settle body lowers it to rest.
      if (y < sink_f(self + SinkCycleObject::kGone)) {
        st32(pos + Vec4::kY, ld32(self + SinkCycleObject::kTop));
        st8(scene + SceneObjectApi::kWorldValid, 0);
        st32(self + SinkCycleObject::kState, 0);
      }
      break;
    }
    default:
      break;
  }
  // Set after the switch because the calls made in the bodies may change EAX.
  c.g_eax = 2;
  c.ret(0);
}
