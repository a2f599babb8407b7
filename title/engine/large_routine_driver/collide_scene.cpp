// The narrow phase of one moving body against the collected static scene: the proxy placed at
// the end pose or at the step's intermediate poses, the deepest contact kept per shape, the
// deepest shapes selected, a push-out direction built per shape, and one single-body contact
// record posted per selected shape.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/float_routines/constraint.h"
#include "title/engine/float_routines/rigid_body.h"
#include "title/engine/large_routine_driver/body_maths.h"
#include "title/engine/large_routine_driver/dynamics_world.h"
#include "title/engine/large_routine_driver/shapes.h"
#include "title/engine/scene_base/contact_query.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Gathers a proxy's scene contacts through a query record, reduces them to one depth and one
// push-out direction per shape, and appends a constraint record for the deepest shapes. The
// placement, centre and radius must be in the query record before each query, and the contact
// count and array are read back from it afterwards. An oriented body is queried at all its
// sub-step poses, with shapes already hit marked in their kind field; a body without orientation
// stops at the first pose that touches. The marks are taken off before the kinds are used to place
// the contact points.
constexpr uint32_t kSceneLanes[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
constexpr uint32_t kSlotSceneContact = 8;
constexpr uint32_t kAccumulator = 16;  // bytes per direction accumulator

// Components already rounded to float, as they are after a store to guest memory; the double form
// below keeps the extra x87 precision.
struct SV4 {
  float v[4];
};
SV4 sv_load(uint32_t a) { return {{ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}}; }
void sv_store(uint32_t a, const SV4& s) {
  for (int i = 0; i < 4; ++i) stf32(a + kSceneLanes[i], s.v[i]);
}
// A vector kept on the x87 stack, component by component.
struct KV4 {
  double v[4];
};
// Widening a float to double is exact, so this changes the type and not the value.
KV4 sv_kept(const SV4& s) { return {{s.v[0], s.v[1], s.v[2], s.v[3]}}; }
// a.b over the four components in the order x, y, z, w, kept on the x87 stack.
double kv_dot4(const GuestContext& c, const KV4& a, const SV4& b) {
  // The sums are nested in a fixed order and rounded at each step, so regrouping them could change
  // the result's last bits.
  double s = c.fprec_add(c.fprec_mul(a.v[0], b.v[0]), c.fprec_mul(a.v[1], b.v[1]));
  s = c.fprec_add(s, c.fprec_mul(a.v[2], b.v[2]));
  return c.fprec_add(s, c.fprec_mul(a.v[3], b.v[3]));
}

// An identity matrix whose row 3 is (x, y, z, 1).
void scene_translation_matrix(uint32_t m, float x, float y, float z) {
  float one = ldf32(guest_data::FloatOne);
  // Clearing all sixteen words first leaves just the diagonal and row 3 to fill in.
  guest_fill32(m, 0, 16);
  stf32(m, one);
  stf32(m + Matrix4::element(1, 1), one);
  stf32(m + Matrix4::element(2, 2), one);
  stf32(m + Matrix4::kTranslation + Vec4::kX, x);
  stf32(m + Matrix4::kTranslation + Vec4::kY, y);
  stf32(m + Matrix4::kTranslation + Vec4::kZ, z);
  stf32(m + Matrix4::kTranslation + Vec4::kW, one);
}

// A rotation matrix with row 3 = (x, y, z, 1).
void scene_pose_matrix(GuestContext& c, uint32_t ret, uint32_t m, uint32_t q, float x, float y, float z) {
  c.icall_this(ret, guest_addr::QuatToMatrix, m, q);
  stf32(m + Matrix4::kTranslation + Vec4::kX, x);
  stf32(m + Matrix4::kTranslation + Vec4::kY, y);
  stf32(m + Matrix4::kTranslation + Vec4::kZ, z);
  stf32(m + Matrix4::kTranslation + Vec4::kW, ldf32(guest_data::FloatOne));
}

// Gives the address rather than the value because the caller both tests the kind and rewrites it.
uint32_t shape_kind_addr(uint32_t proxy, uint32_t s) {
  return ld32(proxy + SweptProxy::kShapes) + ShapeRecord::kSize * s + ShapeRecord::kKind;
}

}  // namespace

// (proxy, query record, step): the proxy's contacts with the collected scene as records.
GUEST_FUNCTION(0x24CFD0, SweptProxy_CollideScene) {
  uint32_t p = c.g_ecx;
  uint32_t q = c.arg(0);
  uint32_t shape_count = ld32(p + SweptProxy::kShapeCount);
  // The count is cleared before the queries, since it is read afterwards to decide whether there
  // is anything to post.
  st32(q + ContactQuery::kContactCount, 0);
  st8(q + ContactQuery::kShapeCount, static_cast<uint8_t>(shape_count));
  st32(q + ContactQuery::kShapes, ld32(p + SweptProxy::kShapes));
  uint32_t poses = ld32(p + SweptProxy::kSubSteps);
  uint32_t b = ld32(p + SweptProxy::kOriented);
  uint32_t o = ld32(p + SweptProxy::kBody);
  // The oriented body is preferred, with the plain one as the fallback. Position, world and the
  // posted body all come from this choice.
  uint32_t body = b != 0 ? b : o;
  uint32_t placement = q + ContactQuery::kPlacement;
  float one = ldf32(guest_data::FloatOne);
  // The share of the step still to go at pose k, with k running from 1 to poses + 1. With 3
  // sub-steps, k = 1 gives 1 - 1/4 = 0.75 and k = 4 gives 0, the end pose.
  auto pose_fraction = [&](uint32_t k) {
    double t = c.fprec_div(static_cast<double>(k), (static_cast<double>(poses) + 1.0));
    return c.fprec(static_cast<double>(one) - t);
  };
  // Steps back from the body's current position by the remaining share of the displacement:
  // position 10, displacement 8 and u 0.75 give 10 - 6 = 4.
  auto swept_position = [&](double u, float x[4]) {
    for (int i = 0; i < 4; ++i) {
      double ud = c.fprec_mul(
          u, static_cast<double>(ldf32(p + SweptProxy::kDisplacement + kSceneLanes[i])));
      x[i] = static_cast<float>(c.fprec(static_cast<double>(ldf32(body + RigidBody::kPosition + kSceneLanes[i])) - ud));
    }
  };
  {
    GuestLocal quat(c, 16, 16), axis_angle(c, 16, 16), dq(c, 16, 16), v(c, 16, 16);
    // Without sub-steps there is a single query at the current pose, and the centre is the one the
    // proxy already holds. The sub-step branches work out a centre per pose from the proxy's
    // offset instead.
    if (poses == 0) {
      if (b != 0) {
        scene_pose_matrix(c, site(1), placement, b + RigidBody::kOrientation, ldf32(b + RigidBody::kPosition + Vec4::kX),
                          ldf32(b + RigidBody::kPosition + Vec4::kY), ldf32(b + RigidBody::kPosition + Vec4::kZ));
      } else {
        scene_translation_matrix(placement, ldf32(o + RigidBody::kPosition + Vec4::kX),
                                 ldf32(o + RigidBody::kPosition + Vec4::kY), ldf32(o + RigidBody::kPosition + Vec4::kZ));
      }
      guest_copy(q + ContactQuery::kCentre, p + SweptProxy::kCentre, 16);
      st32(q + ContactQuery::kRadius, ld32(p + SweptProxy::kRadius));
      c.icall_this(site(2), guest_addr::ContactQuery_ProcessInstances, q);
    } else if (b != 0) {
      // There is no early exit here: later poses are still queried after a hit, since another
      // shape may touch further along the step.
      for (uint32_t k = 1; k <= poses + 1; ++k) {
        double u = pose_fraction(k);
        float x[4];
        swept_position(u, x);
        // Copies only the axis; the angle follows negated and scaled by u, to turn the end
        // orientation back. An angle of 0.4 at u 0.75 becomes -0.3.
        guest_copy(axis_angle.addr(), p + SweptProxy::kRotation, 12);
        stf32(axis_angle + Vec4::kW,
              static_cast<float>(c.fprec(-u * static_cast<double>(ldf32(p + SweptProxy::kRotation + Vec4::kW)))));
        c.icall_this(site(3), guest_addr::QuatFromAxisAngleB, dq.addr(), axis_angle.addr());
        // Quaternion products depend on operand order: the body's orientation is the left operand
        // and the partial turn the right.
        driver_quat_store(quat.addr(),
                          driver_quat_mul_by_index(c, driver_quat_load(b + RigidBody::kOrientation),
                                                   driver_quat_load(dq.addr())));
        scene_pose_matrix(c, site(4), placement, quat.addr(), x[0], x[1], x[2]);
        guest_copy(v.addr(), p + SweptProxy::kOffset, 12);
        // The w of 1 makes the placement's translation row count in the transform. The centre's w
        // is cleared afterwards.
        stf32(v + Vec4::kW, one);
        c.icall_std(site(5), guest_addr::Xgx_VectorTransform, q + ContactQuery::kCentre, v.addr(), placement);
        st32(q + ContactQuery::kCentre + Vec4::kW, 0);
        st32(q + ContactQuery::kRadius, ld32(p + SweptProxy::kRadius));
        c.icall_this(site(6), guest_addr::ContactQuery_ProcessInstances, q);
        // Marks the shapes that have contacts by raising their kind. The walk restarts at entry 0
        // after each pose and a shape may own several contacts, so the range test stops a kind
        // from being raised twice.
        for (uint32_t e = 0; e < ld32(q + ContactQuery::kContactCount); ++e) {
          uint32_t entry = ld32(q + ContactQuery::kContacts) + SceneContact::kSize * e;
          uint32_t kind = shape_kind_addr(p, ld8(entry + SceneContact::kShape) & SceneContact::kShapeMask);
          if (lds32(kind) < static_cast<int32_t>(ShapeRecord::kKindTested)) st32(kind, ld32(kind) + ShapeRecord::kKindTested);
        }
      }
      // Takes the marks off again, restoring the kinds for later users. The segment test further
      // down compares the kind exactly, so a segment left marked would take the wrong branch
      // there.
      for (uint32_t i = 0; i < shape_count; ++i) {
        uint32_t kind = shape_kind_addr(p, i);
        if (lds32(kind) >= static_cast<int32_t>(ShapeRecord::kKindTested)) st32(kind, ld32(kind) - ShapeRecord::kKindTested);
      }
    } else {
      for (uint32_t k = 1; k <= poses + 1; ++k) {
        double u = pose_fraction(k);
        float x[4];
        swept_position(u, x);
        scene_translation_matrix(placement, x[0], x[1], x[2]);
        for (int i = 0; i < 4; ++i) {
          // The placement has no rotation here, so adding the offset to the position gives the
          // centre without a transform.
          stf32(q + ContactQuery::kCentre + kSceneLanes[i], x[i] + ldf32(p + SweptProxy::kOffset + kSceneLanes[i]));
        }
        st32(q + ContactQuery::kRadius, ld32(p + SweptProxy::kRadius));
        c.icall_this(site(7), guest_addr::ContactQuery_ProcessInstances, q);
        // Poses run from early to late in the step, so stopping here keeps the contacts of the
        // earliest touching pose.
        if (ld32(q + ContactQuery::kContactCount) != 0) break;
      }
    }
  }
  uint32_t contacts = ld32(q + ContactQuery::kContacts);
  uint32_t contact_count = ld32(q + ContactQuery::kContactCount);
  if (contact_count == 0) {
    c.ret(8);
    return;
  }
  // The deepest penetration per shape.
  uint32_t depths = ld32(p + SweptProxy::kDepths);
  float empty = ldf32(guest_data::ContactCandidate_EmptyDepth);
  // Resets the proxy's depth array, which would otherwise still carry values from an earlier call
  // into the maximum.
  for (uint32_t i = 0; i < shape_count; ++i) stf32(depths + 4 * i, empty);
  for (uint32_t e = 0; e < contact_count; ++e) {
    uint32_t entry = contacts + SceneContact::kSize * e;
    // The byte also carries the reversed flag, so the index has to be masked out before it is
    // used.
    uint32_t s = ld8(entry + SceneContact::kShape) & SceneContact::kShapeMask;
    float pen = ldf32(entry + SceneContact::kDepth);
    // Keeps the maximum per shape: contacts 0.1, 0.3 and 0.2 deep leave 0.3.
    if (ldf32(depths + 4 * s) < pen) stf32(depths + 4 * s, pen);
  }
  {
    GuestLocal list(c, ContactCandidate::kSize * ContactCandidate::kMaxCount, 4);
    GuestLocal acc(c, kAccumulator * ContactCandidate::kMaxCount, 16);
    GuestLocal w(c, 64, 16), g(c, 64, 16), rec(c, 64, 16), tmp(c, 16, 16);
    uint32_t limit = ld32(p + SweptProxy::kContactLimit);
    uint32_t k_max = limit > ContactCandidate::kMaxCount ? ContactCandidate::kMaxCount : limit;
    for (uint32_t k = 0; k < k_max; ++k) stf32(list + ContactCandidate::kSize * k + ContactCandidate::kDepth, empty);
    uint32_t positives = 0;
    for (uint32_t i = 0; i < shape_count; ++i) {
      float di = ldf32(depths + 4 * i);
      // Shapes without a positive depth neither enter the list nor count towards the number kept.
      if (!(di > 0.0f)) continue;
      ++positives;
      for (uint32_t k = 0; k < k_max; ++k) {
        uint32_t cand = list + ContactCandidate::kSize * k;
        // Strictly less, so of two equally deep shapes the lower index stays first.
        if (!(ldf32(cand + ContactCandidate::kDepth) < di)) continue;
        // Opens a gap from the tail upwards. With three slots holding 0.5 and 0.2, a new 0.4 stops
        // at slot 1: the 0.2 moves to slot 2 and the 0.4 takes its place.
        for (int32_t x = static_cast<int32_t>(k_max) - 2; x >= static_cast<int32_t>(k); --x) {
          uint32_t from = list + ContactCandidate::kSize * static_cast<uint32_t>(x);
          if (!(ldf32(from + ContactCandidate::kDepth) > ldf32(guest_data::FloatMinusOne))) continue;
          guest_copy(from + ContactCandidate::kSize, from, ContactCandidate::kSize);
        }
        stf32(cand + ContactCandidate::kDepth, di);
        st32(cand + ContactCandidate::kShapeA, i);
        break;
      }
    }
    // Entries past this count still hold the seed depth and no shape index, so the loops below
    // must stop here.
    uint32_t kept = positives < k_max ? positives : k_max;
    // Four words per kept shape, one for each component of its direction sum, which must start
    // from zero.
    guest_fill32(acc.addr(), 0, 4 * kept);
    float small = ldf32(guest_data::NormaliseMinLength_2F03A0);
    // A second pass over the contacts, now that the kept shapes are known. A shape is listed once
    // at most, so a contact adds to one accumulator or to none.
    for (uint32_t j = 0; j < contact_count; ++j) {
      uint32_t e = contacts + SceneContact::kSize * j;
      uint8_t shape_byte = ld8(e + SceneContact::kShape);
      for (uint32_t k = 0; k < kept; ++k) {
        uint32_t cand = list + ContactCandidate::kSize * k;
        if (ld32(cand + ContactCandidate::kShapeA) != (shape_byte & SceneContact::kShapeMask)) continue;
        // The direction, its length, the dot product and the reflection stay on the x87 stack
        // until the accumulator is stored.
        KV4 d = {{c.fprec(static_cast<double>(ldf32(e + SceneContact::kPointA + Vec4::kX)) -
                          ldf32(e + SceneContact::kPointB + Vec4::kX)),
                  c.fprec(static_cast<double>(ldf32(e + SceneContact::kPointA + Vec4::kY)) -
                          ldf32(e + SceneContact::kPointB + Vec4::kY)),
                  c.fprec(static_cast<double>(ldf32(e + SceneContact::kPointA + Vec4::kZ)) -
                          ldf32(e + SceneContact::kPointB + Vec4::kZ)),
                  0.0}};
        double l2 =
            c.fprec_add(c.fprec_add(c.fprec_mul(d.v[0], d.v[0]), c.fprec_mul(d.v[1], d.v[1])),
                        c.fprec_mul(d.v[2], d.v[2]));
        if (!(l2 < 0.0)) {
          double len = c.fprec_sqrt(l2);
          // A separation too short to normalise stays as it is, so it adds almost nothing to the
          // sum.
          if (len > small)
            d = {{c.fprec_div(d.v[0], len), c.fprec_div(d.v[1], len), c.fprec_div(d.v[2], len),
                  0.0}};
        }
        SV4 n = sv_load(e + SceneContact::kNormal);
        // A reversed contact has its normal turned round before the dot product, so the test below
        // and the reflection use the same side.
        if ((shape_byte & SceneContact::kReversed) != 0) n = {{-n.v[0], -n.v[1], -n.v[2], -n.v[3]}};
        double dot = kv_dot4(c, d, n);
        // A direction pointing far enough against the normal is mirrored across the surface,
        // unless the surface's flag forbids it.
        if (dot < ldf32(guest_data::SceneContact_ReflectLimit)) {
          uint32_t flag = ld32(e + SceneContact::kSurfaces) +
                          SceneContact::kSurfaceStride * ld16(e + SceneContact::kSurface) + SceneContact::kSurfaceFlag;
          if ((ld8(flag) & SceneContact::kNoReflect) == 0) {
            double k2 = c.fprec_mul(dot, ldf32(guest_data::FloatTwo));
            // Subtracts twice the part along the normal. For d (0, -1, 0) and n (0, 1, 0) the dot
            // is -1 and k2 is -2, so y becomes -1 + 2 = 1.
            for (int i = 0; i < 4; ++i) d.v[i] = c.fprec_sub(d.v[i], c.fprec_mul(k2, n.v[i]));
          }
        }
        float pen = ldf32(e + SceneContact::kDepth);
        uint32_t a = acc + kAccumulator * k;
        for (int i = 0; i < 4; ++i) {
          // Weighting by depth lets deeper contacts dominate: 0.2 along x and 0.1 along y sum to
          // (0.2, 0.1), which leans towards x.
          stf32(a + kSceneLanes[i], static_cast<float>(c.fprec_add(ldf32(a + kSceneLanes[i]),
                                                                   c.fprec_mul(pen, d.v[i]))));
        }
        // Each match overwrites the last, so the entry ends with its shape's final contact in
        // array order, not necessarily the deepest. That contact supplies the base point below.
        st32(cand + ContactCandidate::kShapeB, j);
      }
    }
    if (kept != 0) {
      if (b != 0) {
        // Called once per collision pass, with the contact stored for the deepest shape. The pose
        // is read after it, so the matrix follows the body as the call leaves it.
        c.vcall(site(8), b, kSlotSceneContact, contacts + SceneContact::kSize * ld32(list + ContactCandidate::kShapeB));
        scene_pose_matrix(c, site(9), w.addr(), b + RigidBody::kOrientation, ldf32(b + RigidBody::kPosition + Vec4::kX),
                          ldf32(b + RigidBody::kPosition + Vec4::kY), ldf32(b + RigidBody::kPosition + Vec4::kZ));
      } else {
        scene_translation_matrix(w.addr(), ldf32(o + RigidBody::kPosition + Vec4::kX),
                                 ldf32(o + RigidBody::kPosition + Vec4::kY), ldf32(o + RigidBody::kPosition + Vec4::kZ));
      }
      // Runs backwards, so the deepest shape's record is appended last. Testing before the
      // decrement ends the unsigned loop at zero without wrapping.
      for (uint32_t k = kept; k-- > 0;) {
        uint32_t cand = list + ContactCandidate::kSize * k;
        uint32_t a_addr = acc + kAccumulator * k;
        // The squared length and the length stay on the x87 stack; the direction is stored.
        SV4 a = sv_load(a_addr);
        double l2 = kv_dot4(c, sv_kept(a), a);
        if (l2 >= 0.0) {
          double len = c.fprec_sqrt(l2);
          // A sum this short, as when opposite pushes cancel, is left unscaled rather than divided
          // by nearly zero.
          if (len > ldf32(guest_data::NormaliseMinLength)) {
            for (float& x : a.v) x = static_cast<float>(c.fprec_div(x, len));
            sv_store(a_addr, a);
          }
        }
        uint32_t e = contacts + SceneContact::kSize * ld32(cand + ContactCandidate::kShapeB);
        uint32_t shape_index = ld32(cand + ContactCandidate::kShapeA);
        uint32_t s = ld32(p + SweptProxy::kShapes) + ShapeRecord::kSize * shape_index;
        float pen = ldf32(cand + ContactCandidate::kDepth);
        // The contact's own point on the shape side is the default base; a segment may replace it
        // with one of its ends.
        KV4 base = sv_kept(sv_load(e + SceneContact::kPointA));
        float r = 0.0f;
        if (ld32(s + ShapeRecord::kKind) == ShapeRecord::kKindSegment) {
          // Dispatching moves the shape in place, so a copy is placed in the world and the proxy's
          // stored shape keeps its local form.
          guest_copy(g.addr(), s, ShapeRecord::kSize);
          c.icall_this(site(10), guest_addr::Shape_DispatchByKind, g.addr(), w.addr());
          // The extent's squared length, length and unit vector stay on the x87 stack for the
          // cosine, which is stored across the calls below.
          SV4 gv = sv_load(g + ShapeRecord::kEdge0);
          // Only this second copy is normalised. The raw extent in gv is still needed to reach the
          // far end from the origin.
          KV4 gh = sv_kept(gv);
          double g2 = kv_dot4(c, gh, gv);
          if (!(g2 < ldf32(guest_data::FloatZero))) {
            double glen = c.fprec_sqrt(g2);
            if (glen > ldf32(guest_data::NormaliseMinLength)) {
              for (double& x : gh.v) x = c.fprec_div(x, glen);
            }
          }
          float cosine = static_cast<float>(kv_dot4(c, gh, a));
          c.icall_this(site(11), guest_addr::Shape_GetSize, g.addr());
          // The size less the penetration is the distance from the base back to the surface: size
          // 0.5 and depth 0.1 leave 0.4.
          r = static_cast<float>(c.fprec_sub(c.fpop(), static_cast<double>(pen)));
          // A push-out against the extent means the far end lies nearest the surface, so the base
          // is origin plus extent. For origin (0, 1, 0), extent (0, 2, 0) and push (0, -1, 0) the
          // cosine is -1 and the base (0, 3, 0).
          if (cosine < ldf32(guest_data::SceneContact_SegmentEndCos)) {
            c.icall_this(site(12), guest_addr::Shape_GetOrigin, g.addr(), tmp.addr());
            // Read through the returned address in g_eax, so this must come before another guest
            // call replaces it.
            SV4 o4 = sv_load(c.g_eax);
            for (int i = 0; i < 4; ++i) base.v[i] = c.fprec(static_cast<double>(o4.v[i]) + gv.v[i]);
          } else if (cosine > ldf32(guest_data::FloatHundredth)) {
            c.icall_this(site(13), guest_addr::Shape_GetOrigin, g.addr(), tmp.addr());
            base = sv_kept(sv_load(c.g_eax));
          }
        } else {
          // Other kinds need only their size, so the stored shape is asked without being placed.
          c.icall_this(site(14), guest_addr::Shape_GetSize, s);
          r = static_cast<float>(c.fprec_sub(c.fpop(), static_cast<double>(pen)));
        }
        for (int i = 0; i < 4; ++i) {
          // Goes back from the base against the push-out direction: base y 0.4, r 0.4 and
          // direction (0, 1, 0) put the point at y 0.
          stf32(rec + BodyContactRecord::kPoint + kSceneLanes[i],
                static_cast<float>(c.fprec_sub(base.v[i], c.fprec_mul(r, a.v[i]))));
          stf32(rec + BodyContactRecord::kNormal + kSceneLanes[i], a.v[i]);
        }
        st32(rec + ConstraintRecord::kBodyA, body);
        // Holds the index of the touching shape within the proxy; the scene has no body of its own
        // to name here.
        st32(rec + ConstraintRecord::kBodyB, shape_index);
        stf32(rec + BodyContactRecord::kWeight, ldf32(guest_data::FloatHalf));
        st32(rec + ConstraintRecord::kKind, ConstraintKind::kBodyContact);
        c.icall_this(site(15), guest_addr::ConstraintList_Append,
                     ld32(body + WorldBody::kWorld) + DynamicsWorld::kStepRecords, rec.addr(), 1u);
      }
    }
  }
  c.ret(8);
}
