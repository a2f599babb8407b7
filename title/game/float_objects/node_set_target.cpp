// The target of the node-set charge slot: which object the character aims at (the one it holds
// while it stays near and in front, else the nearest qualifying one), and the per-frame tracking
// of the aim point with its clip against the world.
#include <bit>

#include "title/common/class_chain.h"
#include "title/game/float_objects/float_objects_shared.h"
#include "title/symbols/game_objects_7.h"

namespace {

// The object's point, through the shared target-point routine.
void target_point_of(GuestContext& c, uint32_t ret, uint32_t out, uint32_t object) {
  c.icall_std(ret, guest_addr::Object_GetTargetPoint, out, object, SpawnedEffect::kScaleOne);
}

// Whether the object answers the kind query (virtual slot 45) with the active character's kind
// mask and the given bits; the mask is fetched for every query.
bool target_matches(GuestContext& c, uint32_t ret_mask, uint32_t ret_query, uint32_t object) {
  // The mask comes back in EAX and is read as an argument of the very next call, so no other guest
  // call may come between the two.
  c.icall_cdecl(ret_mask, guest_addr::GetActiveCharacterKindMask);
  c.vcall(ret_query, object, NodeSetChargeSlot::kSlotMatches, c.g_eax | NodeSetChargeSlot::kQueryBits);
  return c.al() != 0;
}

// D = a - b (four components, each rounded).
FloatObjectsVec target_diff(GuestContext& c, uint32_t a, uint32_t b) {
  FloatObjectsVec d;
  // All four components are taken, w too: two points with w = 1 give D.w = 0, and target_place
  // then leaves the base's w as it is.
  for (uint32_t i = 0; i < 4; ++i)
    d.v[i] = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(a + 4 * i)) - static_cast<double>(ldf32(b + 4 * i))));
  return d;
}

// D.x^2 + D.y^2 + D.z^2, compared as the x87 holds it.
double target_len2(GuestContext& c, const FloatObjectsVec& d) {
  // The sum goes back without a cast to float, because a cast could round a value just inside a
  // limit up onto it and turn the caller's strict comparison around. w takes no part.
  return c.fprec(c.fprec(c.fprec_mul(d.v[0], d.v[0]) + c.fprec_mul(d.v[1], d.v[1])) + c.fprec_mul(d.v[2], d.v[2]));
}

// The facing test: the normalised (D.x, D.y, D.z, 0) dotted with the four words of v.
double target_facing(GuestContext& c, const FloatObjectsVec& d, uint32_t v) {
  // D.w is replaced by zero so that it cannot lengthen the vector. With v a unit vector the result
  // is the cosine of the angle between the two: D = (0, 0, -6) against (0, 0, -1, 0) gives 1, and
  // D = (0, 0, 6) gives -1.
  FloatObjectsVec n = float_objects_normalise(c, {{d.v[0], d.v[1], d.v[2], static_cast<double>(ldf32(guest_data::FloatZero))}});
  double dot = 0.0;
  for (uint32_t i = 0; i < 4; ++i) {
    double p = c.fprec(static_cast<double>(static_cast<float>(n.v[i])) * static_cast<double>(ldf32(v + 4 * i)));
    dot = i == 0 ? p : c.fprec(dot + p);
  }
  return dot;
}

// out = base + s x D (four components).
void target_place(GuestContext& c, uint32_t out, uint32_t base, double s, const FloatObjectsVec& d) {
  for (uint32_t i = 0; i < 4; ++i)
    stf32(out + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(base + 4 * i)) +
                                                  c.fprec_mul(s, d.v[i]))));
}

// +1528 = hold base + hold spread x Random_Float.
void target_hold(GuestContext& c, uint32_t ret, uint32_t self) {
  double r = float_objects_random(c, ret);
  stf32(self + NodeSetChargeSlot::kHold,
        static_cast<float>(
            c.fprec(static_cast<double>(ldf32(guest_data::Float_2F0790)) +
                    c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTen)), r))));
}

}  // namespace

// EAX = the serial ID now targeted (0 when none), or 0 with nothing changed when the character's
// attachment point does not answer.
GUEST_FUNCTION(0x0E4710, NodeSetChargeSlot_SelectTarget) {
  uint32_t self = c.g_ecx;
  uint32_t result = 0;
  {
    GuestLocal rec(c, AttachPointQuery::kTransformSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal p(c, Vec4::kSize);
    GuestLocal deferred(c, Vec4::kSize);
    uint32_t ch = ld32(guest_data::ActiveCharacter);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, ld32(ch + RegisteredObject::kSceneObject),
                 SpawnedEffect::kAttachPoint, rec.addr(), 1u, 0u);
    if (c.g_eax != 0) {
      uint32_t f = rec.addr() + AttachPointQuery::kPoint;
      c.icall_std(site(2), guest_addr::ActiveCharacter_GetForwardAxis, v.addr());
      // The held object has to be looked up before its ID is cleared below. The early clear lets a
      // search without success end with ID 0, and lets the fallback step see whether an ordinary
      // object was chosen.
      uint32_t t = float_objects_find(c, site(3), ld32(self + NodeSetChargeSlot::kTargetId));
      guest_fill32(deferred.addr(), 0, 4);
      uint32_t deferred_id = 0;
      st32(self + NodeSetChargeSlot::kTargetId, 0);
      double r2 = static_cast<double>(ldf32(guest_data::FloatHundred));
      bool kept = false;
      if (t != 0) {
        target_point_of(c, site(4), p.addr(), t);
        FloatObjectsVec d = target_diff(c, p.addr(), f);
        // Both limits are strict, so an object exactly on one is let go. The range word is
        // compared with a squared length: 100 there means 10 units. A kept object does not get a
        // new hold value.
        if (target_matches(c, site(5), site(6), t) && target_len2(c, d) < r2 &&
            target_facing(c, d, v.addr()) > static_cast<double>(ldf32(guest_data::Float_2F7758))) {
          target_place(c, self + NodeSetChargeSlot::kTargetPoint, f, ldf32(self + NodeSetChargeSlot::kReach), d);
          st32(self + NodeSetChargeSlot::kTargetId, ld32(t + RegisteredObject::kSerialId));
          st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kTargeted));
          kept = true;
        }
      }
      if (!kept) {
        float best = std::bit_cast<float>(NodeSetChargeSlot::kFarthest);
        for (uint32_t node = ld32(guest_data::FlaggedObjectList); node != 0; node = ld32(node + FlaggedNode::kNext)) {
          uint32_t o = ld32(node + FlaggedNode::kObject);
          if (o == 0) continue;
          if (!target_matches(c, site(7), site(8), o)) continue;
          target_point_of(c, site(9), p.addr(), o);
          FloatObjectsVec d = target_diff(c, p.addr(), f);
          double q = target_len2(c, d);
          if (!(q < static_cast<double>(best))) continue;
          // Lowered before the range and facing tests, so a near object that fails the facing test
          // still shuts out farther ones after it. One out of range cannot shut out one in range,
          // since the best then stays at or above the limit. The value is narrowed to float but q
          // is not: 98.909992 is stored as about 98.909996, so a later object at the same distance
          // can still pass.
          best = static_cast<float>(q);
          if (!(q < r2)) continue;
          if (!(target_facing(c, d, v.addr()) > static_cast<double>(ldf32(guest_data::FloatHalf)))) continue;
          c.vcall(site(10), o, NodeSetChargeSlot::kSlotClass);
          // An object of this class or of one derived from it is only set aside, and a nearer one
          // replaces it. It has already lowered the best distance, so an ordinary object later in
          // the list must be nearer still to be looked at.
          if (class_chain_contains(c.g_eax, guest_data::InteractiveNpc_TypeDescriptorA_Record)) {
            target_place(c, deferred.addr(), f, ldf32(self + NodeSetChargeSlot::kReach), d);
            deferred_id = ld32(o + RegisteredObject::kSerialId);
            continue;
          }
          // Written at once and overwritten by each nearer ordinary object that passes, so the
          // last one stands. Every such choice draws a random number on the way.
          target_place(c, self + NodeSetChargeSlot::kTargetPoint, f, ldf32(self + NodeSetChargeSlot::kReach), d);
          st32(self + NodeSetChargeSlot::kTargetId, ld32(o + RegisteredObject::kSerialId));
          st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kTargeted));
          target_hold(c, site(11), self);
        }
        // An ordinary choice wins even over a nearer fallback: an ordinary object at 8 units
        // followed by a fallback at 4 keeps the one at 8.
        if (ld32(self + NodeSetChargeSlot::kTargetId) == 0 && deferred_id != 0) {
          guest_copy(self + NodeSetChargeSlot::kTargetPoint, deferred.addr(), Vec4::kSize);
          st32(self + NodeSetChargeSlot::kTargetId, deferred_id);
          st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kTargeted));
          target_hold(c, site(12), self);
        }
      }
      result = ld32(self + NodeSetChargeSlot::kTargetId);
    }
  }
  c.g_eax = result;
  c.ret(0);
}

// The per-frame step of the aim point: an anchor half a unit ahead of the attachment frame, the
// body of the state (+56) from the title's jump table, then the clip of the aim point against the
// world from the anchor. AL = 0 on every path.
GUEST_FUNCTION(0x0E4F60, NodeSetChargeSlot_TrackTarget) {
  uint32_t self = c.g_ecx;
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Carries the address of a foreign body out of the locals' scope, so that the jump is made after
  // the scope has closed.
  uint32_t jump_to = 0;
  {
    GuestLocal f(c, Vec4::kSize);
    GuestLocal a(c, Vec4::kSize);
    GuestLocal b(c, Vec4::kSize);
    GuestLocal w(c, Vec4::kSize);
    GuestLocal p(c, Vec4::kSize);
    GuestLocal tmp(c, Vec4::kSize);
    GuestLocal t(c, 4);
    GuestLocal rec(c, AttachPointQuery::kSize);
    c.icall_std(site(1), guest_addr::GetActiveCharacterPointPose, f.addr(), a.addr());
    if (c.al() == 0) goto done;
    float_objects_put4(tmp.addr(), 0.0f, 0.0f, std::bit_cast<float>(NodeSetChargeSlot::kAnchorZ), 0.0f);
    float_objects_rotate(c, site(2), b.addr(), tmp.addr(), a.addr());
    // The anchor is the pose point plus the rotated offset. TrackTarget measures its lengths and
    // starts its cast here, while SelectTarget measures from the attachment point it queries
    // itself.
    for (uint32_t i = 0; i < 4; ++i)
      stf32(b.addr() + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(f.addr() + 4 * i)) +
                                                         static_cast<double>(ldf32(b.addr() + 4 * i)))));
    {
      uint32_t state = ld32(self + NodeSetChargeSlot::kState);
      // The comparison is unsigned: a state of -1 reads as 0xFFFFFFFF and skips the table like any
      // state past its end. Both go on to the clip with the aim point as it stands.
      if (state < NodeSetChargeSlot::kTrackStates) {
        // The table is read from guest memory on each call and the body is picked by its address,
        // not by the state number, so a changed entry takes effect.
        uint32_t body = ld32(guest_data::NodeSetChargeSlot_TrackTarget_JumpTable + 4 * state);
        uint32_t base = guest_addr::NodeSetChargeSlot_TrackTarget;
        float ahead = std::bit_cast<float>(NodeSetChargeSlot::kAheadZ);
        double unit = static_cast<double>(ldf32(guest_data::FloatOne));
        if (body == base + NodeSetChargeSlot::kTrackBodyFixed) {
          // This body stores the raw offset, neither turned by the pose nor moved to the anchor.
          float_objects_put4(self + NodeSetChargeSlot::kTargetPoint, 0.0f, 0.0f, ahead, 0.0f);
        } else if (body == base + NodeSetChargeSlot::kTrackBodySearch) {
          double s = static_cast<double>(ldf32(self + NodeSetChargeSlot::kReach));
          double r = float_objects_random(c, site(3));
          float x = static_cast<float>(c.fprec(
              c.fprec(static_cast<double>(ldf32(guest_data::FloatThree)) * c.fprec_mul(s, r)) -
              static_cast<double>(ldf32(guest_data::FloatOneAndHalf))));
          float_objects_put4(tmp.addr(), x, 0.0f, ahead, 0.0f);
          float_objects_rotate(c, site(4), p.addr(), tmp.addr(), a.addr());
          for (uint32_t i = 0; i < 4; ++i)
            stf32(self + NodeSetChargeSlot::kTargetPoint + 4 * i,
                  static_cast<float>(c.fprec(static_cast<double>(ldf32(b.addr() + 4 * i)) +
                                             static_cast<double>(ldf32(p.addr() + 4 * i)))));
          if (s > static_cast<double>(ldf32(guest_data::Float_2F0AF0)))
            st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kTargeted));
          double r2 = float_objects_random(c, site(5));
          stf32(self + NodeSetChargeSlot::kHold,
                static_cast<float>(c.fprec(
                    unit + c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTen)), r2))));
          // Selection comes last: an object it finds overwrites the random aim point, and without
          // one the search values above stand.
          c.call_this(site(6), NodeSetChargeSlot_SelectTarget, self);
        } else if (body == base + NodeSetChargeSlot::kTrackBodyCheck) {
          c.call_this(site(7), NodeSetChargeSlot_SelectTarget, self);
          float_objects_put4(tmp.addr(), 0.0f, 0.0f, -1.0f, 0.0f);
          float_objects_rotate(c, site(8), w.addr(), tmp.addr(), a.addr());
          uint32_t obj = float_objects_find(c, site(9), ld32(self + NodeSetChargeSlot::kTargetId));
          // The length is measured to the object's own point, since the stored aim point lies only
          // the reach fraction of the way to it. Without an object the stored point is used.
          if (obj != 0) {
            target_point_of(c, site(10), p.addr(), obj);
          } else {
            guest_copy(p.addr(), self + NodeSetChargeSlot::kTargetPoint, Vec4::kSize);
          }
          FloatObjectsVec d = target_diff(c, p.addr(), b.addr());
          double q = target_len2(c, d);
          if (q > static_cast<double>(ldf32(guest_data::Float_30ADDC))) {
            st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kStarted));
          } else if (obj == 0 && q < static_cast<double>(ldf32(guest_data::Float_306484))) {
            st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kStarted));
          } else if (target_facing(c, d, w.addr()) < static_cast<double>(ldf32(guest_data::Float_2F7758))) {
            st32(self + NodeSetChargeSlot::kState, static_cast<uint32_t>(NodeSetChargeSlot::kStarted));
          }
        } else if (body == base + NodeSetChargeSlot::kTrackBodyIdle) {
          goto done;
        } else {
          jump_to = body;  // a body the routine does not hold: the title's code at that address
          goto done;
        }
      }
    }
    {
      // The segment clip from the anchor towards the aim point.
      uint32_t obj = float_objects_find(c, site(11), ld32(self + NodeSetChargeSlot::kTargetId));
      // Taken after the state body, so the cast runs to the aim point set in this step.
      FloatObjectsVec r = target_diff(c, self + NodeSetChargeSlot::kTargetPoint, b.addr());
      float_objects_store(tmp.addr(), r);
      c.icall_cdecl(site(12), guest_addr::World_CastSegment, ld32(b.addr() + Vec4::kX), ld32(b.addr() + Vec4::kY),
                    ld32(b.addr() + Vec4::kZ), ld32(b.addr() + Vec4::kW), ld32(tmp.addr() + Vec4::kX),
                    ld32(tmp.addr() + Vec4::kY), ld32(tmp.addr() + Vec4::kZ), ld32(tmp.addr() + Vec4::kW), t.addr());
      c.fpop();  // the float the cast leaves is not used
      double frac = static_cast<double>(ldf32(t.addr()));
      // Written in the negative so that a NaN fraction also leaves the aim point alone.
      if (!(frac < static_cast<double>(ldf32(guest_data::Float_2F3018)))) goto done;
      if (obj != 0) {
        c.icall_cdecl(site(13), guest_addr::InvokeLinked324Slot75, rec.addr(), ld32(obj + RegisteredObject::kSceneObject));
        if (c.al() == 0) goto done;
        double q = c.fprec(c.fprec(c.fprec_mul(r.v[0], r.v[0]) + c.fprec_mul(r.v[1], r.v[1])) +
                           c.fprec_mul(r.v[2], r.v[2]));
        // A sum of squares can fail this test only as NaN, which then counts as length zero.
        double l = q >= static_cast<double>(ldf32(guest_data::FloatZero)) ? x87_step::fsqrt(c, q)
                                                                           : static_cast<double>(ldf32(guest_data::FloatZero));
        double lhs = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FE094)) *
                             static_cast<double>(ldf32(rec.addr() + AttachPointQuery::kClearance)));
        // (1 - frac) x length is the stretch from the hit to the aim point, and it must exceed the
        // scaled clearance. With factor 2, clearance 1 and length 10, a hit at 0.5 leaves 5 and
        // clips; a hit at 0.85 leaves 1.5 and the object stays targeted.
        double rhs =
            c.fprec_mul(c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) - frac), l);
        if (!(lhs < rhs)) goto done;
      }
      st32(self + ChargeSlot::kFlags, ld32(self + ChargeSlot::kFlags) | NodeSetChargeSlot::kClipped);
      target_place(c, self + NodeSetChargeSlot::kTargetPoint, b.addr(), frac, r);
      // The object is dropped but the state is kept, so the next selection starts with no held
      // object and goes straight to the list.
      st32(self + NodeSetChargeSlot::kTargetId, 0);
      double rr = float_objects_random(c, site(14));
      // The factor multiplies the whole sum here: 4 x (1 + 0.5) = 6, where target_hold with base 1
      // and spread 4 gives 3.
      stf32(self + NodeSetChargeSlot::kHold,
            static_cast<float>(
                c.fprec(static_cast<double>(ldf32(guest_data::FloatTen)) *
                        c.fprec_add(static_cast<double>(ldf32(guest_data::FloatOne)), rr))));
    }
  done:;
  }
  if (jump_to != 0) {
    // AL is not set on this path; the code at that address has to make the return itself.
    c.ijump(jump_to);
    return;
  }
  c.set_al(0);
  c.ret(0);
}
