// The beam emitter's frame: the on/off cycle with its blink, the beams cast from the origin
// point along the emitter's forward axis, clipped by the world queries and the active character,
// the hit call on the character and the placement of each beam; the sweep that swings the
// emitter before it casts, and the single-segment hit test of the family.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/game/objects_7/beam_rotation.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"
#include "title/symbols/platform.h"

namespace {

namespace Beam = BeamEmitter;

constexpr uint32_t kUpdateQuerySize = 196;
// Of this record only the leading vector is read here, as the position of the origin point.
constexpr uint32_t kUpdatePointRecordSize = 48;
constexpr uint32_t kRotationModeDefault = 4;

// Clearing the pointer after the destroy call makes repeated calls harmless, which matters because
// the frame calls this again on each frame the beam is off.
void beam_destroy_end(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t end = ld32(self + Beam::kEndEffect);
  if (end == 0) return;
  c.icall_this(ret, guest_addr::RegisteredObject_Destroy, end);
  st32(self + Beam::kEndEffect, 0);
}

// The on/off cycle: the timer advanced as CountdownTimer_Update does, the state switched when it
// runs out, the blink set in the last half second of the on phase.
void beam_cycle(GuestContext& c, uint32_t self) {
  uint32_t timer = self + Beam::kCycleTimer;
  double zero = ldf32(guest_data::FloatZero);
  float clock = ldf32(guest_data::GameClock);
  bool ran_out = true;
  // A timer already at zero skips the countdown and counts as run out, without refreshing its last
  // clock; the phase switch below then writes both fields.
  if (ldf32(timer + CountdownTimer::kRemaining) != zero) {
    // Takes off the time since the last clock: 1.5 left with the clock going from 10.0 to 10.25
    // leaves 1.25. Results at or below zero are stored as exactly 0, which is why the equality
    // test afterwards is reliable.
    double r = c.fprec_sub(ldf32(timer + CountdownTimer::kRemaining),
                           c.fprec_sub(clock, ldf32(timer + CountdownTimer::kLastClock)));
    stf32(timer + CountdownTimer::kRemaining, r > zero ? static_cast<float>(r) : 0.0f);
    stf32(timer + CountdownTimer::kLastClock, clock);
    ran_out = ldf32(timer + CountdownTimer::kRemaining) == zero;
  }
  if (ld32(self + GameObject::kBehaviourState) == Beam::kStateOn) {
    if (ran_out) {
      // The new phase starts with its full duration. Overshoot is dropped: with 0.02 left and 0.05
      // elapsed, the extra 0.03 is not taken from the next phase.
      st32(timer + CountdownTimer::kRemaining, ld32(self + Beam::kOffDuration));
      stf32(timer + CountdownTimer::kLastClock, clock);
      st32(self + GameObject::kBehaviourState, Beam::kStateOff);
    } else if (ldf32(timer + CountdownTimer::kRemaining) < ldf32(guest_data::FloatHalf)) {
      // The caller clears the blink byte before each call, so it can be non-zero only in frames
      // that reach this line. It then follows the chosen bits of the frame counter's low byte.
      st8(self + Beam::kBlink, ld8(guest_data::FrameCounter) & Beam::kBlinkFrameBits);
    }
  } else if (ran_out) {
    st32(timer + CountdownTimer::kRemaining, ld32(self + Beam::kOnDuration));
    stf32(timer + CountdownTimer::kLastClock, clock);
    // The caller tests the state after this function returns, so a switch in either direction
    // takes effect in the same frame.
    st32(self + GameObject::kBehaviourState, Beam::kStateOn);
  }
}

}  // namespace

namespace {

// The frame of BeamEmitter_Update; its locals are gone when it returns.
void beam_update_frame(GuestContext& c, GuestSite site, uint32_t self) {
  // Leaving here touches nothing: the drawn bytes, the blink and the cycle timer keep their
  // values. The timer works from clock differences, so the next full frame subtracts the whole
  // gap.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  // The title reads the character's scene object before any test: without one there is no frame.
  if (character == 0 || ld32(character + RegisteredObject::kSceneObject) == 0) {
    return;
  }
  GuestLocal facing(c, Vec4::kSize), origin(c, Vec4::kSize), beam(c, Vec4::kSize), matrix(c, Matrix4::kSize),
      query(c, kUpdateQuerySize), rot(c, Vec4::kSize), in(c, Vec4::kSize), point(c, kUpdatePointRecordSize);
  st32(query.addr() + SegmentQuery::kHitPart, 0);
  uint32_t char_scene = ld32(character + RegisteredObject::kSceneObject);
  // Only the character's yaw is used, so pitch and roll do not affect the facing vector. That
  // vector is needed much later, as an argument of the contact call.
  GuestVec4{rot.addr()}.store({{0.0f, ldf32(char_scene + SceneNode::kRotation + Vec4::kY), 0.0f, 0.0f}});
  c.icall_this(site(1), guest_addr::BuildRotationMatrix, matrix.addr(), rot.addr(), kRotationModeDefault);
  st32(in.addr() + Vec4::kX, 0);
  st32(in.addr() + Vec4::kY, 0);
  st32(in.addr() + Vec4::kZ, Beam::kFacingZ);
  st32(in.addr() + Vec4::kW, 0);
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, facing.addr(), in.addr(), matrix.addr());
  st8(self + Beam::kBlink, 0);
  // Cleared before any of the exits below, so a frame that casts nothing leaves no beam marked as
  // drawn.
  guest_fill(self + Beam::kDrawn, 0, Beam::kBeams);
  // Only the low byte of the flags word is read here, so the flags tested this way must lie in its
  // low eight bits.
  if ((ld8(self + GameObject::kWord952) & Beam::kFlagCycle) != 0) beam_cycle(c, self);
  // Written as a negated "greater than" so that a NaN length is also refused. A length equal to
  // FloatOne casts nothing either.
  if (ld32(self + GameObject::kBehaviourState) != Beam::kStateOn ||
      !(ldf32(self + Beam::kLength) > ldf32(guest_data::FloatOne))) {
    beam_destroy_end(c, site(3), self);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    return;
  }
  c.icall_this(site(4), guest_addr::SceneObject_QueryAttachments, scene, Beam::kOriginPoint, point.addr(), 0u, 0u);
  GuestVec4 o{origin.addr()};
  // A non-zero EAX means the origin point was found; otherwise the node's own position serves as
  // the start.
  if (c.g_eax != 0) {
    o.copy_from(GuestVec4{point.addr()});
  } else {
    o.copy_from(GuestVec4{scene + SceneNode::kPosition});
  }
  beam_angle_matrix(c, matrix.addr(), ldf32(scene + SceneNode::kRotation + Vec4::kX),
                    ldf32(scene + SceneNode::kRotation + Vec4::kY), ldf32(scene + SceneNode::kRotation + Vec4::kZ));
  // Transforming (0, 0, -length, 0) yields -length times row 2 of the matrix. With all angles 0
  // that is (0, 0, -length); with a yaw of a quarter turn it is (-length, 0, 0).
  GuestVec4{in.addr()}.store({{0.0f, 0.0f, -ldf32(self + Beam::kLength), 0.0f}});
  c.icall_std(site(5), guest_addr::Xgx_VectorTransform, beam.addr(), in.addr(), matrix.addr());
  GuestVec4 start{self + Beam::kSegmentStart}, vec{self + Beam::kSegmentVector};
  uint32_t count = ld16(self + Beam::kCount);
  // The per-beam arrays hold ten beams: a larger count casts only those.
  for (uint32_t i = 0; i < count && i < Beam::kBeams; ++i) {
    // Bit i enables beam i: a mask of 0x0005 casts beams 0 and 2. The end effect is a single
    // field, not one per beam, so a clear bit for any beam within the count destroys it.
    if ((ld16(self + Beam::kMask) & (1u << i)) == 0) {
      beam_destroy_end(c, site(6), self);
      continue;
    }
    GuestVec4 off{self + Beam::kOrigins + i * Vec4::kSize};
    // The offset is added without passing through the matrix, so the layout of the origins does
    // not turn with the emitter.
    for (int k = 0; k < 4; ++k) start.set(k, static_cast<float>(c.fprec_add(o.get(k), off.get(k))));
    // The vector is shortened further down, so each beam has to start again from the full-length
    // one.
    vec.copy_from(GuestVec4{beam.addr()});
    c.icall_this(site(7), guest_addr::Segment_Set, query.addr(), start.addr, vec.addr, 0u, 0u, 0u, 0u);
    uint8_t flags = ld8(self + GameObject::kWord952);
    // Both queries work on the same record, the second on whatever the first left in it, so
    // swapping them can change the result.
    if ((flags & Beam::kFlagQueryA) != 0) {
      c.icall_this(site(8), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    }
    if ((flags & Beam::kFlagQueryB) != 0) {
      c.icall_this(site(9), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    }
    double s = 0.0;
    for (int k = 0; k < 4; ++k) s = c.fprec_add(s, c.fprec_mul(vec.get(k), vec.get(k)));
    if (s >= ldf32(guest_data::FloatZero)) {
      double n = c.fprec_sqrt(s);
      // A vector too short to normalise is left as it is, which also avoids dividing by zero.
      if (n > ldf32(guest_data::NormaliseMinLength)) {
        double f = c.fprec_div(ldf32(guest_data::FloatOne), n);
        for (int k = 0; k < 4; ++k) vec.set(k, static_cast<float>(c.fprec_mul(vec.get(k), f)));
      }
    }
    // The limit acts as a fraction of the full length: a length of 20 and a limit of 0.25 turn the
    // unit vector into one 5 long.
    double scale = c.fprec_mul(ldf32(self + Beam::kLength), ldf32(query.addr() + SegmentQuery::kLimit));
    for (int k = 0; k < 4; ++k) vec.set(k, static_cast<float>(c.fprec_mul(vec.get(k), scale)));
    // The character is tested against the already clipped vector, so one standing beyond the
    // clipped end is not reached. The result is saved at once because the following calls
    // overwrite EAX.
    c.icall_std(site(10), guest_addr::Segment_HitActiveCharacter, start.addr, vec.addr);
    bool hit = c.al() != 0;
    if (ld8(query.addr() + SegmentQuery::kResult) != 0) {
      c.icall_this(site(11), guest_addr::EntryRef_GetU16At6, query.addr() + SegmentQuery::kHitPartRef);
      if ((c.g_eax & Beam::kSurfaceReacts) != 0) {
        c.icall_this(site(12), guest_addr::SceneNode_FindSceneObjectLink, ld32(query.addr() + SegmentQuery::kHitObject));
        if (c.g_eax != 0) c.vcall(site(13), c.g_eax, Beam::kSlotStruck, query.addr());
      }
    }
    bool veto = false;
    c.icall_this(site(14), guest_addr::RegisteredObject_GetResourceData, self, 0u, 0u);
    // Without resource data there is no veto. A veto suppresses only the contact call below; the
    // beam is still placed.
    if (c.g_eax != 0) {
      c.vcall(site(15), c.g_eax, Beam::kSlotVeto, start.addr, vec.addr);
      veto = c.al() != 0;
    }
    if (hit && !veto) {
      // The arguments go on the guest stack by hand, last one first. The hit value comes from a
      // virtual call made while the first push is already there, so that call must leave the stack
      // balanced.
      c.push(1u);
      c.vcall(site(16), self, Beam::kSlotHitValue);
      c.push(c.g_eax);
      c.push(Beam::kContactStrengthBits);
      // Both vectors are passed by value. Pushing w first and x last leaves x at the lowest
      // address, the normal order in memory.
      for (int k = 3; k >= 0; --k) c.push(ld32(facing.addr() + 4 * static_cast<uint32_t>(k)));
      for (int k = 3; k >= 0; --k) c.push(ld32(vec.addr + 4 * static_cast<uint32_t>(k)));
      c.push(1u);
      c.push(0u);
      c.push(Beam::kHitKind);
      // ECX is set only now, because the hit value call above uses it for the emitter.
      c.g_ecx = character;
      c.icall(site(17), ld32(ld32(character) + 4 * Beam::kSlotCharacterContact));
    }
    // Runs for each beam that was cast, whether or not it hit the character.
    c.icall_this(site(18), guest_addr::BeamEmitter_PlaceBeam, self, start.addr, vec.addr, i);
  }
}

}  // namespace

// EAX = 2 on every path.
GUEST_FUNCTION(0x8B7E0, BeamEmitter_Update) {
  beam_update_frame(c, site, c.g_ecx);
  c.g_eax = 2;
  c.ret(0);
}

// Calls BeamEmitter_Update directly, not through the vtable, so a derived class's own update is
// not reached from here.
GUEST_FUNCTION(0x8C1E0, BeamEmitter_Step) {
  c.call_this(site(1), BeamEmitter_Update, c.g_ecx);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x8BFA0, SweepingBeamEmitter_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    // The angles are computed from the absolute clock, not added up per frame, so the swing does
    // not depend on the frame rate.
    double clock = ldf32(guest_data::GameClock);
    uint8_t flags = ld8(self + GameObject::kWord952);
    if ((flags & Beam::kFlagSweepYaw) != 0) {
      double a = x87_step::fsin(c, c.fprec_mul(clock, ldf32(self + SweepingBeamEmitter::kYawFrequency)));
      // Yaw is home plus amplitude times sine: amplitude 0.5, frequency 2 and clock 0.785 give a
      // sine of about 1, so home + 0.5. Pitch uses the cosine instead, so with both flags and
      // equal frequencies the aim goes round a loop rather than along a line.
      double v = c.fprec_add(ldf32(self + GameObject::kHomeRotation + Vec4::kY),
                             c.fprec_mul(ldf32(self + SweepingBeamEmitter::kYawAmplitude), a));
      stf32(scene + SceneNode::kRotation + Vec4::kY, static_cast<float>(v));
      st8(scene + SceneNode::kWorldValid, 0);
    }
    if ((flags & Beam::kFlagSweepPitch) != 0) {
      double a = x87_step::fcos(c, c.fprec_mul(clock, ldf32(self + SweepingBeamEmitter::kPitchFrequency)));
      double v = c.fprec_add(ldf32(self + GameObject::kHomeRotation + Vec4::kX),
                             c.fprec_mul(ldf32(self + SweepingBeamEmitter::kPitchAmplitude), a));
      stf32(scene + SceneNode::kRotation + Vec4::kX, static_cast<float>(v));
      st8(scene + SceneNode::kWorldValid, 0);
    }
  }
  // Has to follow the rotation writes, since the cast builds its matrix from those angles; run
  // earlier, the beam would lag one frame behind.
  c.call_this(site(1), BeamEmitter_Update, self);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 when the segment reaches the active character: the report call, the position moved to
// the contact point and a spark there.
GUEST_FUNCTION(0x8C010, BeamEmitter_HitActiveCharacter) {
  uint32_t self = c.g_ecx;
  // Both arguments are addresses. On a hit the vector behind the first is overwritten; on a miss
  // this function's own code leaves it alone.
  uint32_t position = c.arg(0), delta = c.arg(1);
  GuestLocal record(c, BeamReportRecord::kSize);
  guest_fill(record.addr(), 0, BeamReportRecord::kSize);
  st32(record.addr() + BeamReportRecord::kMask, 0xFFFFFFFFu);
  st32(record.addr() + BeamReportRecord::kQueryFlags, 0);
  c.icall_std(site(1), guest_addr::Segment_HitActiveCharacter, position, delta);
  if (c.al() == 0) {
    // The local lives on the guest stack, so it is released before c.ret, which needs the stack
    // pointer back at the return address.
    record.release();
    // Only AL is cleared, so callers must test that byte and not the whole register.
    c.g_eax &= 0xFFFFFF00u;
    c.ret(8);
    return;
  }
  uint32_t character = ld32(guest_data::ActiveCharacter);
  c.push(1u);
  c.vcall(site(2), self, Beam::kSlotHitValue);
  c.push(c.g_eax);
  // This call takes the address of the report record where the contact call in beam_update_frame
  // takes two vectors and a strength.
  c.push(record.addr());
  c.push(1u);
  c.push(0u);
  c.push(Beam::kHitKind);
  c.g_ecx = character;
  c.icall(site(3), ld32(ld32(character) + 4 * Beam::kSlotCharacterReport));
  GuestVec4 p{position}, d{delta};
  // Uses the delta as it stands after the segment test: a start of (1, 2, 3) and a delta of (0, 0,
  // -4) give (1, 2, -1). The spark call needs this moved position, so it comes afterwards.
  for (int k = 0; k < 4; ++k) p.set(k, static_cast<float>(c.fprec_add(p.get(k), d.get(k))));
  c.icall_std(site(4), guest_addr::Beam_SpawnHitSpark, position);
  record.release();
  c.g_eax = 1;
  c.ret(8);
}
