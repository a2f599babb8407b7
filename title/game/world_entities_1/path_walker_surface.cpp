// The path walker's surface alignment: a segment cast from its position finds the collision
// surface, the hit triangle's normal becomes its up axis and it is turned to face its target point
// along the surface. The set-up probes forward once; the surface step probes at the contact point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/path_walker.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

constexpr uint32_t kSurfaceQuerySize = 0xD0;  // the segment query record through its options
// Equals the rotation order that Setup writes to the model, so the angles are extracted in the
// order the node is set to use.
constexpr uint32_t kSurfaceRotationOrder = 4;

// The vectors the routine stores (the segment's start and extent, the offsets it writes, the
// two axes it hands to the basis routine) are four floats; the others (the probe end, the hit
// point, the triangle's edges, the normal, the side and facing axes) stay on the x87 stack, and
// so do the scalars between them.
struct SurfaceVec {
  // Going through this type rounds to float, as a store to memory does, so using it for a value
  // that should stay on the stack changes the last bits.
  float x, y, z, w;
};
struct SurfaceKept {
  double x, y, z, w;
};

SurfaceVec surface_load(uint32_t a) { return {ldf32(a + Vec4::kX), ldf32(a + Vec4::kY), ldf32(a + Vec4::kZ), ldf32(a + Vec4::kW)}; }
void surface_store(uint32_t a, const SurfaceVec& v) {
  stf32(a + Vec4::kX, v.x);
  stf32(a + Vec4::kY, v.y);
  stf32(a + Vec4::kZ, v.z);
  stf32(a + Vec4::kW, v.w);
}
// Widening to double is exact; the rounding happens in surface_stored.
SurfaceKept surface_kept(const SurfaceVec& v) { return {v.x, v.y, v.z, v.w}; }
SurfaceVec surface_stored(const SurfaceKept& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z),
          static_cast<float>(v.w)};
}

// Arithmetic goes through the context's fprec helpers, which round each step as the guest control
// word says. Plain double operators would skip that at 24-bit precision.
struct SurfaceMath {
  GuestContext& c;
  SurfaceKept minus(const SurfaceKept& a, const SurfaceKept& b) const {
    return {c.fprec_sub(a.x, b.x), c.fprec_sub(a.y, b.y), c.fprec_sub(a.z, b.z),
            c.fprec_sub(a.w, b.w)};
  }
  // a + k * v per component.
  SurfaceKept along(const SurfaceKept& a, double k, const SurfaceKept& v) const {
    // The product is rounded first and then the sum, so a fused multiply-add would give other
    // bits.
    return {c.fprec_add(a.x, c.fprec_mul(k, v.x)), c.fprec_add(a.y, c.fprec_mul(k, v.y)),
            c.fprec_add(a.z, c.fprec_mul(k, v.z)), c.fprec_add(a.w, c.fprec_mul(k, v.w))};
  }
  SurfaceKept scaled(const SurfaceKept& v, double k) const {
    return {c.fprec_mul(v.x, k), c.fprec_mul(v.y, k), c.fprec_mul(v.z, k), c.fprec_mul(v.w, k)};
  }
  // a * b - c * d.
  double cross_term(double a, double b, double p, double q) const {
    return c.fprec_sub(c.fprec_mul(a, b), c.fprec_mul(p, q));
  }
  // a^2 + b^2 + c^2 in that order.
  double squares(double a, double b, double d) const {
    // Rounded sums depend on their order, which is why callers pass the components in different
    // orders: y, x, z for the normal and x, z, y for the two axes.
    return c.fprec_add(c.fprec_add(c.fprec_mul(a, a), c.fprec_mul(b, b)), c.fprec_mul(d, d));
  }
};

}  // namespace

// Casts a segment, stores the offset from the position to the hit point, and, if a triangle is
// found, turns the model so that its up axis is the normal and its facing axis lies in the
// surface. A non-zero argument probes along the walker's own axis; zero probes again through the
// last stored offset.
GUEST_FUNCTION(0x163070, PathWalker322E60_AlignToSurface) {
  uint32_t self = c.g_ecx;
  bool forward = static_cast<uint8_t>(c.arg(0)) != 0;
  uint32_t model = ld32(self + RegisteredObject::kSceneObject);
  float kz = ldf32(guest_data::FloatZero);
  float k1 = ldf32(guest_data::FloatOne);
  float kmin = ldf32(guest_data::NormaliseMinLength_2F03A0);
  {
    // The called routines take these buffers by guest address. The block closes before c.ret, so
    // they are released before the guest return.
    GuestLocal q(c, kSurfaceQuerySize, 16);
    GuestLocal sv(c, 16, 4);
    GuestLocal dv(c, 16, 4);
    GuestLocal corners(c, 48, 4);
    GuestLocal attrs(c, 24, 4);
    GuestLocal rot(c, 64, 4);
    GuestLocal angles(c, 16, 4);
    const SurfaceMath m{c};
    SurfaceVec p = surface_load(model + SceneNode::kPosition);
    SurfaceVec s;
    SurfaceKept e;
    if (!forward) {
      SurfaceVec v = surface_load(self + PathWalker322E60::kSurfaceOffset);
      // The start lies as far behind the position as the old hit lay ahead. With offset (0, 0,
      // -5), position 0 and a factor of 2, the segment runs from z = 5 to z = -5. The start is
      // rounded to float before the end is computed from it.
      s = surface_stored(m.minus(surface_kept(p), surface_kept(v)));
      e = m.along(surface_kept(s), ldf32(guest_data::Float_2FD954), surface_kept(v));
    } else {
      // The axis is fetched twice: this copy stays in the object and later decides the normal's
      // sign, the second is used for the segment.
      c.icall_this(site(1), guest_addr::Character_GetRotatedNegZAxis, self, self + PathWalker322E60::kProbeDir);
      c.icall_this(site(2), guest_addr::Character_GetRotatedNegZAxis, self, dv.addr());
      SurfaceVec d2 = surface_load(dv.addr());
      s = p;
      e = m.along(surface_kept(p), ldf32(guest_data::FloatTen), surface_kept(d2));
    }
    // Segment_Set gets a start and an extent, not an end point.
    SurfaceVec delta = surface_stored(m.minus(e, surface_kept(s)));
    surface_store(sv.addr(), s);
    surface_store(dv.addr(), delta);
    // The record is stack memory with arbitrary contents, so the hit part is cleared before the
    // query.
    st32(q + SegmentQuery::kHitPart, 0);
    c.icall_this(site(3), guest_addr::Segment_Set, q.addr(), sv.addr(), dv.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(4), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, q.addr(), 0u);
    // The limit is the hit's fraction of the segment: start z = 5, extent -10 and limit 0.5 put
    // the hit at z = 0.
    SurfaceKept h = m.along(surface_kept(s), ldf32(q + SegmentQuery::kLimit), surface_kept(delta));
    // Written before the triangle is known, so the offset changes even when the rotation does not;
    // the next contact probe starts from it.
    surface_store(self + PathWalker322E60::kSurfaceOffset,
                  surface_stored(m.minus(h, surface_kept(p))));
    c.icall_this(site(5), guest_addr::EntryRef_GetTriangle, q + SegmentQuery::kHitPartRef, corners.addr(), attrs.addr());
    // Only the low byte of eax is the answer. Without a triangle the rotation and kToTarget stay
    // as they were.
    if (c.al() != 0) {
      SurfaceKept c0 = surface_kept(surface_load(corners.addr())),
                  c1 = surface_kept(surface_load(corners + 16)),
                  c2 = surface_kept(surface_load(corners + 32));
      SurfaceKept u = m.minus(c1, c0), w = m.minus(c2, c0);
      // The cross product of the two edges from corner 0: corners (0,0,0), (1,0,0), (0,0,1) give
      // (0, -1, 0).
      SurfaceKept n = {m.cross_term(u.y, w.z, u.z, w.y), m.cross_term(w.x, u.z, u.x, w.z),
                       m.cross_term(u.x, w.y, w.x, u.y), kz};
      double qn = m.squares(n.y, n.x, n.z);
      // Stays the up axis when the triangle has no area and the normal's length is 0.
      SurfaceKept nn = {1.0, 0.0, 0.0, 0.0};
      if (!(qn < kz)) {
        double r = x87_step::fsqrt(c, qn);
        if (!(r == kz)) nn = m.scaled(n, c.fprec(k1 / r));
      }
      SurfaceVec d = surface_load(self + PathWalker322E60::kProbeDir);
      double dot =
          c.fprec_add(c.fprec_add(c.fprec_add(c.fprec_mul(d.w, nn.w), c.fprec_mul(d.z, nn.z)),
                                  c.fprec_mul(d.y, nn.y)),
                      c.fprec_mul(d.x, nn.x));
      // The normal has to face against the probe: direction (0, -1, 0) with normal (0, -1, 0)
      // gives a dot of 1 and flips it to (0, 1, 0). A dot of 0 leaves it alone. The flip also
      // turns w into -0.
      if (dot > kz) nn = {-nn.x, -nn.y, -nn.z, -nn.w};
      SurfaceVec p2 = surface_load(ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition);
      // Points from the target to the walker: position 0 and target z = -5 give z = 5.
      SurfaceVec l = surface_stored(
          m.minus(surface_kept(p2), surface_kept(surface_load(self + PathWalker322E60::kTarget))));
      surface_store(self + PathWalker322E60::kToTarget, l);
      // Side axis, the normal crossed with that vector: (0, -1, 0) and (0, 0, 5) give (-5, 0, 0),
      // scaled to (-1, 0, 0).
      SurfaceKept cs = {m.cross_term(nn.y, l.z, nn.z, l.y), m.cross_term(l.x, nn.z, nn.x, l.z),
                        m.cross_term(nn.x, l.y, l.x, nn.y), 0.0};
      double qc = m.squares(cs.x, cs.z, cs.y);
      if (qc >= kz) {
        double len = x87_step::fsqrt(c, qc);
        // A length at or below the minimum is left unscaled, which avoids dividing by almost
        // nothing when the target lies straight along the normal.
        if (len > kmin) cs = m.scaled(cs, c.fprec(k1 / len));
      }
      // Side crossed with normal gives the target vector without its part along the normal; the
      // example ends at (0, 0, 1).
      SurfaceKept f = {m.cross_term(nn.z, cs.y, nn.y, cs.z), m.cross_term(nn.x, cs.z, cs.x, nn.z),
                       m.cross_term(cs.x, nn.y, nn.x, cs.y), kz};
      double qf = m.squares(f.x, f.z, f.y);
      if (qf >= kz) {
        double len = x87_step::fsqrt(c, qf);
        if (len > kmin) f = m.scaled(f, c.fprec(k1 / len));
      }
      // The segment is finished with, so its two buffers now carry the facing and up axes.
      surface_store(sv.addr(), surface_stored(f));
      surface_store(dv.addr(), surface_stored(nn));
      c.icall_cdecl(site(6), guest_addr::VectorRoutineB, rot.addr(), sv.addr(), dv.addr());
      c.icall_this(site(7), guest_addr::RotationToEuler, rot.addr(), angles.addr(), kSurfaceRotationOrder);
      model = ld32(self + RegisteredObject::kSceneObject);
      guest_copy(model + SceneNode::kRotation, angles.addr(), 16);
      // The new angles make the node's world data stale, so its valid byte is cleared after the
      // copy.
      st8(model + SceneNode::kWorldValid, 0);
    }
  }
  c.ret(4);
}
