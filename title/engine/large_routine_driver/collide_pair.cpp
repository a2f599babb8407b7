// The narrow phase between two bodies: every shape pair placed in world space and measured, the
// deepest penetrations kept sorted, both bodies woken by a deep one, and the kept pairs posted as
// two-body contacts or as one body's contacts against the other's resting surface.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"

namespace {

// Compares the placed shapes of two proxies pair by pair and turns the deepest overlaps into
// constraint records for the solver's step list. The list keeps shape indices and depths, so the
// shapes are placed again from the same two body matrices when a one-body contact needs their
// geometry. Waking sits between measuring and posting, since the active flags read after it choose
// the record kind. Placing works on stack copies, because the move changes the shape it is given.
constexpr uint32_t kPairLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};

// The body matrix: its orientation's rotation with the position as row 3.
void pair_body_matrix(GuestContext& c, uint32_t ret, uint32_t m, uint32_t body) {
  c.icall_this(ret, guest_addr::QuatToMatrix, m, body + RigidBody::kOrientation);
  // The position goes in after the call, so row 3 holds it whatever the rotation call wrote there.
  stf32(m + Matrix4::kTranslation + Vec4::kX, ldf32(body + RigidBody::kPosition + Vec4::kX));
  stf32(m + Matrix4::kTranslation + Vec4::kY, ldf32(body + RigidBody::kPosition + Vec4::kY));
  stf32(m + Matrix4::kTranslation + Vec4::kZ, ldf32(body + RigidBody::kPosition + Vec4::kZ));
  stf32(m + Matrix4::kTranslation + Vec4::kW, ldf32(guest_data::FloatOne));
}

// A copy of shape k of a proxy, moved by m.
void pair_place_shape(GuestContext& c, uint32_t ret, uint32_t dst, uint32_t proxy, uint32_t k, uint32_t m) {
  // A fresh copy per call keeps one move from being applied on top of another when the same shape
  // is placed again.
  guest_copy(dst, ld32(proxy + SweptProxy::kShapes) + ShapeRecord::kSize * k, ShapeRecord::kSize);
  c.icall_this(ret, guest_addr::Shape_DispatchByKind, dst, m);
}

// The size comes back on the x87 stack and must be popped once per call to keep that stack
// balanced.
double pair_size(GuestContext& c, uint32_t ret, uint32_t shape) {
  c.icall_this(ret, guest_addr::Shape_GetSize, shape);
  return c.fpop();
}

// The origin is read out of tmp at once, so callers can pass the same tmp to the next call.
void pair_centre(GuestContext& c, uint32_t ret, uint32_t shape, uint32_t tmp, float out[4]) {
  c.icall_this(ret, guest_addr::Shape_GetOrigin, shape, tmp);
  for (int i = 0; i < 4; ++i) out[i] = ldf32(tmp + kPairLanes[i]);
}

// Wakes a body and its linked body (slot 21 with 1 when not active already).
void pair_wake(GuestContext& c, uint32_t ret, uint32_t body) {
  st8(body + WorldBody::kActive, 1);
  // The body's own flag is stored directly, but the linked body is told through its virtual
  // method. A null link is skipped.
  uint32_t linked = ld32(body + WorldBody::kLinked);
  if (linked != 0 && ld8(linked + WorldBody::kActive) != 1) {
    c.vcall(ret, linked, OrientedBodyExt::kSlotSetActive, 1u);
  }
}

}  // namespace

// (proxyA, proxyB): the contacts of two bodies whose spheres overlap.
GUEST_FUNCTION(0x24E7C0, SweptProxy_CollidePair) {
  uint32_t pa = c.g_ecx;
  uint32_t pb = c.arg(0);
  uint32_t a = ld32(pa + SweptProxy::kOriented);
  uint32_t b = ld32(pb + SweptProxy::kOriented);
  {
    GuestLocal ma(c, 64, 16), mb(c, 64, 16), sa(c, 64, 16), sb(c, 64, 16);
    GuestLocal list(c, ContactCandidate::kSize * ContactCandidate::kMaxCount, 4);
    GuestLocal out1(c, 16, 16), out2(c, 16, 16), tmp(c, 16, 16), rec(c, 64, 16);
    pair_body_matrix(c, site(1), ma.addr(), a);
    pair_body_matrix(c, site(2), mb.addr(), b);
    uint32_t limit = ld32(pa + SweptProxy::kContactLimit);
    // The proxy's limit may lower the list size but not raise it past the array: 20 counts as 8
    // when the maximum is 8, and 3 stays 3.
    uint32_t k_max = limit < ContactCandidate::kMaxCount ? limit : ContactCandidate::kMaxCount;
    for (uint32_t k = 0; k < k_max; ++k) {
      // Seeds the depths so that the first real penetration compares greater than an unfilled
      // entry.
      stf32(list + ContactCandidate::kSize * k + ContactCandidate::kDepth, ldf32(guest_data::ContactCandidate_EmptyDepth));
    }
    uint32_t pairs = 0;
    for (uint32_t i = 0; i < ld32(pa + SweptProxy::kShapeCount); ++i) {
      pair_place_shape(c, site(3), sa.addr(), pa, i, ma.addr());
      for (uint32_t j = 0; j < ld32(pb + SweptProxy::kShapeCount); ++j) {
        pair_place_shape(c, site(4), sb.addr(), pb, j, mb.addr());
        c.icall_this(site(5), guest_addr::ShapePair_Query, sa.addr(), sb.addr(), out1.addr(), out2.addr());
        double d = c.fpop();
        double rb = pair_size(c, site(6), sb.addr());
        double ra = pair_size(c, site(7), sa.addr());
        double r = c.fprec_add(rb, ra);
        // Compares squares to avoid a root for separate shapes. Touching is not a contact: sizes 1
        // and 1 give 4, and a squared distance of 4 is skipped.
        if (c.fprec(r * r) <= d) continue;
        // Counts overlaps even when the list has no room for them, so it has to be clamped to
        // k_max before the entries are walked.
        ++pairs;
        double dist = 0.0;
        // A negative squared distance counts as zero, which makes the penetration the full sum of
        // sizes: 1 and 1 with -1 give 2.
        if (!(d < 0.0)) {
          c.fpush(d);
          x87_op_fsqrt(c);
          dist = c.fpop();
        }
        float p = static_cast<float>(c.fprec_sub(r, dist));
        for (uint32_t k = 0; k < k_max; ++k) {
          uint32_t entry = list + ContactCandidate::kSize * k;
          // The strict comparison puts an equally deep pair after the earlier one, so ties stay in
          // the order measured.
          if (!(p > ldf32(entry + ContactCandidate::kDepth))) continue;
          // Moves entries down from the tail so none is overwritten before it is copied; the last
          // one falls off. With k_max 3 and an insert at 0, entry 1 goes to 2, then 0 to 1. The
          // index is signed because k_max 1 starts it at -1.
          for (int32_t x = static_cast<int32_t>(k_max) - 2; x >= static_cast<int32_t>(k); --x) {
            uint32_t from = list + ContactCandidate::kSize * static_cast<uint32_t>(x);
            if (!(ldf32(from + ContactCandidate::kDepth) > ldf32(guest_data::FloatMinusOne))) continue;
            guest_copy(from + ContactCandidate::kSize, from, ContactCandidate::kSize);
          }
          stf32(entry + ContactCandidate::kDepth, p);
          st32(entry + ContactCandidate::kShapeA, i);
          st32(entry + ContactCandidate::kShapeB, j);
          break;
        }
      }
    }
    if (pairs != 0) {
      uint32_t n = pairs > k_max ? k_max : pairs;
      uint32_t world = ld32(a + WorldBody::kWorld);
      // The list is sorted, so its first entry holds the greatest depth and one comparison settles
      // the waking of both bodies.
      if (ldf32(list + ContactCandidate::kDepth) > ldf32(world + DynamicsWorld::kWakeThreshold)) {
        pair_wake(c, site(8), a);
        pair_wake(c, site(9), b);
      }
      // Read after the waking, so a body woken just above already counts as moving. When both
      // rest, A is taken as the resting surface and B receives the contact.
      bool a_rests = ld8(a + WorldBody::kActive) == 0;
      bool b_rests = !a_rests && ld8(b + WorldBody::kActive) == 0;
      for (uint32_t k = 0; k < n; ++k) {
        uint32_t entry = list + ContactCandidate::kSize * k;
        uint32_t i = ld32(entry + ContactCandidate::kShapeA);
        uint32_t j = ld32(entry + ContactCandidate::kShapeB);
        if (!a_rests && !b_rests) {
          // A two-body record carries the bodies and shape indices without a point or normal.
          st32(rec + ConstraintKind::kPairFirst, a);
          st32(rec + ConstraintKind::kPairSecond, b);
          st32(rec + PairContactRecord::kShapeA, i);
          st32(rec + PairContactRecord::kShapeB, j);
          st32(rec + ConstraintRecord::kKind, ConstraintKind::kPairContact);
          c.icall_this(site(10), guest_addr::ConstraintList_Append, world + DynamicsWorld::kStepRecords, rec.addr(), 1u);
          continue;
        }
        // The shape buffers still hold whatever was placed last, so the kept pair is placed again
        // from its indices.
        pair_place_shape(c, site(11), sa.addr(), pa, i, ma.addr());
        pair_place_shape(c, site(12), sb.addr(), pb, j, mb.addr());
        // The moving body's shape (own), the resting body's shape (other).
        uint32_t own = a_rests ? sb.addr() : sa.addr();
        uint32_t other = a_rests ? sa.addr() : sb.addr();
        float co[4], cn[4], n4[4];
        pair_centre(c, site(13), own, tmp.addr(), co);
        pair_centre(c, site(14), other, tmp.addr(), cn);
        // Points from the resting shape's centre towards the moving one's, which becomes the
        // contact normal.
        for (int q = 0; q < 4; ++q) n4[q] = co[q] - cn[q];
        // The squared length, the length and its reciprocal stay on the x87 stack; the normal is
        // stored (it lives across the calls below), the point is one chain before its store.
        auto sq = [&](int q) { return c.fprec_mul(n4[q], n4[q]); };
        // The order of the additions differs with the resting side. Each sum is rounded at the
        // current x87 precision, so swapping the order can change the last bits of the normal.
        double l2 = a_rests ? c.fprec_add(c.fprec_add(c.fprec_add(sq(0), sq(1)), sq(2)), sq(3))
                            : c.fprec_add(c.fprec_add(c.fprec_add(sq(1), sq(2)), sq(3)), sq(0));
        if (!(l2 < ldf32(guest_data::FloatZero))) {
          c.fpush(l2);
          x87_op_fsqrt(c);
          double len = c.fpop();
          // At or below the minimum length the difference is left unscaled, which avoids dividing
          // by a length near zero.
          if (len > ldf32(guest_data::NormaliseMinLength)) {
            double scale = c.fprec_div(ldf32(guest_data::FloatOne), len);
            for (float& v : n4) v = static_cast<float>(c.fprec_mul(v, scale));
          }
        }
        pair_centre(c, site(15), other, tmp.addr(), cn);
        double radius = pair_size(c, site(16), other);
        for (int q = 0; q < 4; ++q) {
          // The point lies on the resting shape's surface: centre 0, normal x 1 and size 0.5 give
          // x 0.5.
          stf32(rec + BodyContactRecord::kPoint + kPairLanes[q],
                static_cast<float>(c.fprec_add(cn[q], c.fprec_mul(n4[q], radius))));
          stf32(rec + BodyContactRecord::kNormal + kPairLanes[q], n4[q]);
        }
        uint32_t body = a_rests ? b : a;
        st32(rec + ConstraintRecord::kBodyA, body);
        // In a one-body record this field holds the moving body's own shape index, not a second
        // body.
        st32(rec + ConstraintRecord::kBodyB, a_rests ? j : i);
        stf32(rec + BodyContactRecord::kWeight, ldf32(guest_data::FloatHalf));
        st32(rec + ConstraintRecord::kKind, ConstraintKind::kBodyContact);
        c.icall_this(site(17), guest_addr::ConstraintList_Append,
                     ld32(body + WorldBody::kWorld) + DynamicsWorld::kStepRecords, rec.addr(), 1u);
      }
    }
  }
  c.ret(4);
}
