// The wobble-and-home object: creator, saved state bits, set-up from the record, trigger and the
// per-frame wobble, flight and sway. The creator runs inside the compiler's exception frame in the
// title; no document gives its handler, so the frame stays out.
#include "title/game/objects_2/wobble_homing.h"

#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/game/objects_2/objects_2.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Goes through the emulated x87 stack so that the sine is the one FSIN gives; the push and pop
// balance, leaving the stack depth unchanged.
double wobble_sin(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fsin(c);
  return c.fpop();
}

double wobble_cos(GuestContext& c, double x) {
  c.fpush(x);
  x87_op_fcos(c);
  return c.fpop();
}

// Rounds twice, as the x87 does: the sum at the current control word's precision, then to f32 at
// the store.
void wobble_add(GuestContext& c, uint32_t at, double v) {
  stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) + v)));
}

}  // namespace

GUEST_FUNCTION(0x49570, WobbleHomingObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, WobbleHomingObject::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the set-up and is returned as 0.
  if (block != 0) {
    c.icall_this(site(2), guest_addr::HandleTimedObject_Construct, block);
    // The table is stored after the base construct, so this class's methods are the ones that stay
    // in place.
    st32(block, guest_data::WobbleHomingObject_vtable);
    st32(block + WobbleHomingObject::kFlags, 0);
  }
  c.g_eax = block;
  c.ret(0);
}

GUEST_ENTRY(0x495F0, WobbleHomingObject_Create_Entry495F0, WobbleHomingObject_Create);

GUEST_FUNCTION(0x49AB0, WobbleHomingObject_SerializeState) {
  uint32_t self = c.g_ecx;
  c.icall_cdecl(site(1), guest_addr::GetBitStream);
  // Only the flag word goes through the stream. Amplitude, speed and phase are set afresh by
  // InitFromRecord, which reads the flags to tell which stage the object had reached.
  c.icall_this(site(2), guest_addr::BitStream_SerializeBits, c.g_eax, WobbleHomingObject::kSavedBits,
               self + WobbleHomingObject::kFlags);
  c.ret(0);
}

// EAX = 2, or -1 without a resource record.
GUEST_FUNCTION(0x4A460, WobbleHomingObject_InitFromRecord) {
  uint32_t self = c.g_ecx;
  // These defaults are written before the record is looked at, so they also hold when the routine
  // gives up with -1.
  st32(self + WobbleHomingObject::kAmplitude, Objects2::kOneBits);
  st32(self + WobbleHomingObject::kSpeed, 0);
  st32(self + WobbleHomingObject::kPhase, 1);
  uint32_t record = ld32(self + RegisteredObject::kResourceNode);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  st32(self + WobbleHomingObject::kPhase, ld32(record + WobbleHomingObject::kRecordPhase));
  uint32_t flags = ld32(self + WobbleHomingObject::kFlags);
  // An object that had arrived is placed by its virtual alone; the early return keeps the record's
  // position from being written over it.
  if ((flags & WobbleHomingObject::kArrived) != 0) {
    st32(self + WobbleHomingObject::kFlags, WobbleHomingObject::kRestoredArrived);
    c.vcall(site(1), self, WobbleHomingObject::kSlotPlace);
    c.g_eax = 2;
    return c.ret(0);
  }
  // Anything not in flight starts over as purely wobbling, as the whole word is replaced. An
  // object in flight keeps its flags, but with speed 0 and the record's position it flies the
  // route again from the beginning.
  if ((flags & WobbleHomingObject::kFlying) == 0) {
    st32(self + WobbleHomingObject::kFlags, WobbleHomingObject::kWobble);
    c.vcall(site(2), self, Objects2::kSlotSetFlags37, WobbleHomingObject::kSlotSetFlags37Arg, 0u);
  }
  // Placing comes before the position is written, so the record's point is the one that remains.
  c.vcall(site(3), self, WobbleHomingObject::kSlotPlace);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t p = scene + SceneObjectApi::kPosition;
  st32(p + Vec4::kX, ld32(record + WobbleHomingRecord::kX));
  st32(p + Vec4::kY, ld32(record + WobbleHomingRecord::kY));
  st32(p + Vec4::kZ, ld32(record + WobbleHomingRecord::kZ));
  st32(p + Vec4::kW, 0);
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.g_eax = 2;
  c.ret(0);
}

// (word, not read; object), pops 8: only a wobbling object (word exactly 4) starts to fly.
GUEST_FUNCTION(0x4A560, WobbleHomingObject_Trigger) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(1);
  // The whole word is compared, not just the bit, so a second trigger during decay or flight
  // cannot restart the sequence.
  if (ld32(self + WobbleHomingObject::kFlags) == WobbleHomingObject::kWobble) {
    st8(self + WobbleHomingObject::kTriggerByte, ld8(self + WobbleHomingObject::kTriggerByte) | 1u);
    st32(self + WobbleHomingObject::kFlags, WobbleHomingObject::kTriggered);
  }
  if (other != 0) c.icall_this(site(1), guest_addr::EmptyFunction, other);
  c.ret(8);
}

// EAX = 2.
GUEST_FUNCTION(0x496D0, WobbleHomingObject_Update) {
  // Works in three stages: the wobble turns the object, the motion part levels it and flies it,
  // and a small sway is added in every state.
  uint32_t self = c.g_ecx;
  uint32_t s = ld32(self + RegisteredObject::kSceneObject);
  uint32_t rot = s + SceneObjectApi::kRotation;
  uint32_t pos = s + SceneObjectApi::kPosition;
  double half = ldf32(guest_data::FloatHalf);
  if ((ld32(self + WobbleHomingObject::kFlags) & WobbleHomingObject::kWobble) != 0) {
    // The phase shifts the frame count, so objects with different phases wobble out of step.
    uint32_t n = WobbleHomingObject::kPhaseFrames * ld32(self + WobbleHomingObject::kPhase) + ld32(guest_data::FrameCounter);
    double a = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2FCE5C)),
                           x87_step::fild_unsigned(c, n));
    double w1 = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F3880)), wobble_sin(c, a));
    // One cosine serves both y and z, which therefore move together, a quarter cycle away from x.
    double cs = wobble_cos(c, a);
    double w2 = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2FCE58)), cs);
    double w3 = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatThousandth)), cs);
    // While decaying, the amplitude loses a fixed step per frame. With a step of 0.25 it would go
    // 0.75, 0.5, 0.25, 0, and the fourth frame clears both bits and ends the wobble.
    if ((ld32(self + WobbleHomingObject::kFlags) & WobbleHomingObject::kDecaying) != 0) {
      double amp = c.fprec(static_cast<double>(ldf32(self + WobbleHomingObject::kAmplitude)) -
                           ldf32(guest_data::ProximityStrengthScale));
      stf32(self + WobbleHomingObject::kAmplitude, static_cast<float>(amp));
      if (amp <= static_cast<double>(ldf32(guest_data::FloatZero))) {
        st32(self + WobbleHomingObject::kFlags,
             ld32(self + WobbleHomingObject::kFlags) & ~(WobbleHomingObject::kWobble | WobbleHomingObject::kDecaying));
        st32(self + WobbleHomingObject::kAmplitude, 0);
      }
    }
    // Read back from the object, so the frame that ends the decay uses the cleared 0 and adds
    // nothing.
    double amp = ldf32(self + WobbleHomingObject::kAmplitude);
    wobble_add(c, rot + Vec4::kX, c.fprec(w1 * amp));
    wobble_add(c, rot + Vec4::kY, c.fprec(amp * w2));
    wobble_add(c, rot + Vec4::kZ, c.fprec(amp * w3));
    st8(s + SceneObjectApi::kWorldValid, 0);
  }
  // The flags are read again because the decay may just have cleared the wobble bit; levelling
  // then begins in the same frame.
  uint32_t flags = ld32(self + WobbleHomingObject::kFlags);
  if ((flags & WobbleHomingObject::kMotion) != 0) {
    if ((flags & WobbleHomingObject::kWobble) == 0) {
      // With the wobble over, x and z are halved each frame, for example 0.8, 0.4, 0.2, so the
      // tilt fades smoothly while y is kept.
      st32(rot + Vec4::kW, 0);
      stf32(rot + Vec4::kX, static_cast<float>(c.fprec(half * ldf32(rot + Vec4::kX))));
      stf32(rot + Vec4::kZ, static_cast<float>(c.fprec(half * ldf32(rot + Vec4::kZ))));
      st8(s + SceneObjectApi::kWorldValid, 0);
    }
    if ((flags & WobbleHomingObject::kArrived) == 0) {
      GuestLocal before(c, 16);
      // The old position is saved because the step virtual moves the object in place; the
      // difference is then cut down to the current speed.
      GuestVec4 o{before.addr()};
      o.copy_from(GuestVec4{pos});
      c.vcall(site(1), self, WobbleHomingObject::kSlotStep);
      GuestVec4 q{pos};
      float d[4];
      for (int i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(q.get(i)) - o.get(i)));
      c.icall_cdecl(site(2), guest_addr::Distance3D, pos, before.addr());
      // The distance comes back on the x87 stack and has to be popped to keep the stack balanced.
      double dist = c.fpop();
      double speed = ldf32(self + WobbleHomingObject::kSpeed);
      // The share of the step that the speed allows: at speed 2 a step of 8 gives 0.25, and the
      // object goes a quarter of the way. At speed 0 it stays where it was for that frame and only
      // gains speed.
      double k = c.fprec_div(speed, dist);
      if (k < static_cast<double>(ldf32(guest_data::FloatOne))) {
        for (int i = 0; i < 4; ++i) q.set(i, static_cast<float>(c.fprec(static_cast<double>(o.get(i)) + c.fprec(d[i] * k))));
        // The limit is tested before the increase, so the speed can end up above it by less than
        // one increment. The new speed counts from the next frame.
        if (speed < static_cast<double>(ldf32(guest_data::Float_2FC2A8))) {
          stf32(self + WobbleHomingObject::kSpeed,
                static_cast<float>(c.fprec(static_cast<double>(ldf32(guest_data::ProximityStrengthScale)) + speed)));
        }
      } else {
        // The speed covers the whole step, so the position the virtual chose is kept and the
        // flight ends.
        st32(self + WobbleHomingObject::kFlags,
             (ld32(self + WobbleHomingObject::kFlags) & ~WobbleHomingObject::kFlying) | WobbleHomingObject::kArrived);
      }
      st8(s + SceneObjectApi::kWorldValid, 0);
      before.release();
    } else {
      c.vcall(site(3), self, WobbleHomingObject::kSlotStep);
    }
  }
  // The sway uses the bare frame counter without the phase, so all these objects sway in step.
  double t = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F0AA4)),
                         x87_step::fild_unsigned(c, ld32(guest_data::FrameCounter)));
  {
    GuestLocal sway(c, 16);
    GuestVec4 v{sway.addr()};
    v.set(0, static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_2F387C)),
                                            wobble_sin(c, t))));
    v.set(1, 0.0f);
    // Half the angle makes the z sway take twice as long per cycle as the x sway.
    v.set(2, static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatThousandth)),
                                            wobble_cos(c, c.fprec(half * t)))));
    v.set(3, 0.0f);
    c.icall_this(site(4), guest_addr::SceneObject_AddVector216, s, sway.addr());
  }
  c.g_eax = 2;
  c.ret(0);
}
