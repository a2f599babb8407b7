// Tests between pairs of collision volumes (box, sphere, capsule): the pair's kinds pick the
// test, and a contact fills the caller's hit record with a contact vector and value.
#include "title/game/gameplay_helpers/shape_pairs.h"

#include <array>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/collision_volume.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_geometry_queries.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/platform.h"

namespace {

double shape_k(uint32_t addr) { return ldf32(addr); }

// Clears x, y, z and the value but leaves the contact's w as it was.
void shape_clear_contact(uint32_t hit) {
  stf32(hit + ShapeHitRecord::kContact + Vec4::kX, 0.0f);
  stf32(hit + ShapeHitRecord::kContact + Vec4::kY, 0.0f);
  stf32(hit + ShapeHitRecord::kContact + Vec4::kZ, 0.0f);
  stf32(hit + ShapeHitRecord::kContactValue, 0.0f);
}

// A caller that needs no more than a yes or no sets this flag; the tests then report contact with
// a zeroed vector and value.
bool shape_no_vector(uint32_t hit) { return (ld8(hit + ShapeHitRecord::kFlags) & ShapeHitRecord::kNoContactVector) != 0; }

double shape_dot3(GuestContext& c, const std::array<double, 3>& d) {
  return c.fprec(c.fprec(c.fprec_mul(d[0], d[0]) + c.fprec_mul(d[1], d[1])) +
                 c.fprec_mul(d[2], d[2]));
}

// The contact pushing out along n (d scaled by k1 / len) by depth: -depth * n.
void shape_store_push(GuestContext& c, uint32_t hit, const std::array<double, 3>& d, double len, double depth) {
  // Callers check len against a small threshold first, as it is the divisor here. For d = (3, 0,
  // 4), len 5 and depth 2, the contact is (-1.2, 0, -1.6). Its w is not written.
  double inv = c.fprec(shape_k(guest_data::FloatOne) / len);
  for (uint32_t i = 0; i < 3; ++i) {
    double n = c.fprec_mul(d[i], inv);
    stf32(hit + ShapeHitRecord::kContact + 4 * i, static_cast<float>(c.fprec(-depth * n)));
  }
}

// dst = a + b over four floats.
void shape_add4(GuestContext& c, uint32_t dst, uint32_t a, uint32_t b) {
  for (uint32_t i = 0; i < 4; ++i)
    stf32(dst + 4 * i, static_cast<float>(c.fprec(static_cast<double>(ldf32(a + 4 * i)) + ldf32(b + 4 * i))));
}

}  // namespace

// Compares squared centre distance with the squared sum of radii, so a miss costs no square root.
// d runs from B to A, and the stored contact, being negated, points from A towards B.
GUEST_FUNCTION(0x1559E0, Sphere_TestSphere) {
  uint32_t a = c.arg(0), b = c.arg(1), hit = c.arg(2);
  double r = c.fprec(static_cast<double>(ldf32(a + SphereFrame::kRadius)) + ldf32(b + SphereFrame::kRadius));
  std::array<double, 3> d;
  for (uint32_t i = 0; i < 3; ++i) d[i] = c.fprec(static_cast<double>(ldf32(a + 4 * i)) - ldf32(b + 4 * i));
  double q = shape_dot3(c, d);
  // Spheres that just touch do not count: radii 1 and 2 at distance 3 give 9 < 9, which is false.
  // A NaN distance is a miss too.
  if (!(q < c.fprec(r * r))) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (shape_no_vector(hit)) {
    shape_clear_contact(hit);
    c.set_al(1);
    c.ret(0);
    return;
  }
  double k0 = shape_k(guest_data::FloatZero);
  double len = q >= k0 ? c.fprec_sqrt(q) : k0;
  // The overlap plus a small margin: radii 1 and 2 with centres 2.5 apart give 0.5 plus the
  // constant.
  double depth = c.fprec(shape_k(guest_data::FloatThousandth) + c.fprec(r - len));
  // Nearly coincident centres give no usable direction, so that contact is reported with zeros.
  // Otherwise the value stored is the sum of the radii, not the depth.
  if (len > shape_k(guest_data::FloatTenThousandth)) {
    stf32(hit + ShapeHitRecord::kContactValue, static_cast<float>(r));
    shape_store_push(c, hit, d, len, depth);
  } else {
    shape_clear_contact(hit);
  }
  c.set_al(1);
  c.ret(0);
}

// Reduces the segment to its point nearest the sphere's centre, then goes on as for two spheres.
// The segment record has a radius of its own, so this is also the capsule test. The contact points
// from the sphere towards the segment.
GUEST_FUNCTION(0x156C80, Sphere_TestSegment) {
  uint32_t s = c.arg(0), seg = c.arg(1), hit = c.arg(2);
  std::array<double, 3> d;
  {
    GuestLocal end(c, 16, 4);
    GuestLocal p(c, 16, 4);
    // The record holds a start and a vector, but the nearest-point routine takes two end points.
    shape_add4(c, end.addr(), seg + SegmentRecord::kStart, seg + SegmentRecord::kVector);
    c.icall_cdecl(site(1), guest_addr::VectorRoutineC, p.addr(), seg + SegmentRecord::kStart, end.addr(),
                  s + SphereFrame::kCentre);
    // The difference is taken inside the block because p's guest stack space is given back when it
    // closes.
    for (uint32_t i = 0; i < 3; ++i)
      d[i] = c.fprec(static_cast<double>(ldf32(s + SphereFrame::kCentre + 4 * i)) - ldf32(p + 4 * i));
  }
  double r = c.fprec(static_cast<double>(ldf32(seg + SegmentRecord::kRadius)) + ldf32(s + SphereFrame::kRadius));
  double q = shape_dot3(c, d);
  if (!(q < c.fprec(r * r))) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // Contact is already settled here; this exit skips the work on the direction.
  if (shape_no_vector(hit) || q < shape_k(guest_data::FloatZero)) {
    shape_clear_contact(hit);
    c.set_al(1);
    c.ret(0);
    return;
  }
  double len = c.fprec_sqrt(q);
  // The axis runs through the sphere's centre, or nearly so. There is no direction to divide out,
  // so the contact is reported with a zeroed record.
  if (!(len > shape_k(guest_data::FloatTenThousandth))) {
    shape_clear_contact(hit);
    c.set_al(1);
    c.ret(0);
    return;
  }
  // As in the sphere pair, the value is the sum of both radii, while the depth goes into the
  // vector's length.
  stf32(hit + ShapeHitRecord::kContactValue, static_cast<float>(r));
  double depth = c.fprec(shape_k(guest_data::FloatThousandth) + c.fprec(r - len));
  shape_store_push(c, hit, d, len, depth);
  c.set_al(1);
  c.ret(0);
}

// The matrix is the caller's copy: its fourth row is replaced by the default orientation row.
GUEST_FUNCTION(0x156E90, Sphere_TestOrientedBox) {
  // Asks for the box point nearest the sphere in the box's own axes, turns it back into the outer
  // space with the matrix, and builds the contact from the sphere's centre to that point.
  uint32_t s = c.arg(0), box = c.arg(1), matrix = c.arg(2), hit = c.arg(3);
  double radius = ldf32(s + SphereFrame::kRadius);
  GuestLocal local(c, 16 * 3, 4);  // p, then (lx, ly, lz, 0), then its transform
  uint32_t p = local.addr();
  uint32_t l = p + 16;
  uint32_t w = p + 32;
  guest_copy(p, s + SphereFrame::kCentre, 16);
  // Writes the box point's local coordinates through the three pointers and leaves the squared
  // distance on the x87 stack, from where it has to be popped.
  c.icall_cdecl(site(1), guest_addr::PointOrientedBox_SqrDistance, p, box, l + Vec4::kX, l + Vec4::kY, l + Vec4::kZ);
  double q = c.fpop();
  double k0 = shape_k(guest_data::FloatZero);
  double len = q >= k0 ? c.fprec_sqrt(q) : k0;
  if (!(len < radius)) {
    // The guest stack space is released before c.ret on each path here. Functions that keep their
    // locals in an inner block get the same order from the closing brace.
    local.release();
    c.set_al(0);
    c.ret(0);
    return;
  }
  if (shape_no_vector(hit)) {
    shape_clear_contact(hit);
    local.release();
    c.set_al(1);
    c.ret(0);
    return;
  }
  // The plain overlap, without the small margin that the sphere and segment tests add.
  double depth = c.fprec(radius - len);
  guest_copy(matrix + Matrix4::kTranslation, guest_data::DefaultOrientation, 16);
  stf32(matrix + Matrix4::kTranslation + Vec4::kW, 1.0f);
  // With w at 0 the vector counts as an offset: the matrix turns it, and the box centre is added
  // afterwards.
  stf32(l + Vec4::kW, 0.0f);
  c.icall_std(site(2), guest_addr::Xgx_VectorTransform, w, l, matrix);
  std::array<double, 4> n;
  for (uint32_t i = 0; i < 4; ++i) {
    // The box point stays on the x87 stack for the difference.
    double centre = c.fprec(static_cast<double>(ldf32(box + OrientedBoxRecord::kCentre + 4 * i)) + ldf32(w + 4 * i));
    // Runs from the sphere's centre to the box point, so multiplying by a positive depth gives the
    // same sense as the negated product in shape_store_push.
    n[i] = c.fprec_sub(centre, ldf32(s + SphereFrame::kCentre + 4 * i));
  }
  // The fourth component takes part in the length and is scaled with the others.
  double q2 = c.fprec(shape_dot3(c, {n[0], n[1], n[2]}) + c.fprec(n[3] * n[3]));
  if (q2 >= k0) {
    double len2 = c.fprec_sqrt(q2);
    // When the box point and the sphere's centre almost coincide, n stays unscaled. The contact
    // vector is then close to zero although contact is still reported.
    if (len2 > shape_k(guest_data::NormaliseMinLength)) {
      double inv = c.fprec(shape_k(guest_data::FloatOne) / len2);
      for (double& v : n) v = c.fprec_mul(v, inv);
    }
  }
  // All four floats of the contact are written, w included, unlike in the other tests.
  for (uint32_t i = 0; i < 4; ++i) {
    stf32(hit + ShapeHitRecord::kContact + 4 * i, static_cast<float>(c.fprec(depth * n[i])));
  }
  // The value is the depth here, where the sphere and segment tests store the sum of radii.
  stf32(hit + ShapeHitRecord::kContactValue, static_cast<float>(depth));
  local.release();
  c.set_al(1);
  c.ret(0);
}

// Gives a capsule as start, full axis vector and radius, and returns the out address in eax. One
// bit of the volume's mask picks between the engine's own segment query and an axis built along
// local z.
GUEST_FUNCTION(0x155880, Shape_GetCapsuleSegment) {
  uint32_t volume = c.arg(0), out = c.arg(1);
  if ((ld8(volume + CollisionVolume::kMask) & CollisionVolume::kCapsuleAxisZ) == 0) {
    c.icall_this(site(1), guest_addr::Volume_GetSegment, volume, out);
  } else {
    GuestLocal local(c, ShapePairs::kMatrixSize + 32, 4);
    uint32_t rot = local.addr();
    uint32_t axis = rot + ShapePairs::kMatrixSize;
    uint32_t u = axis + 16;
    c.icall_this(site(2), guest_addr::QuatToMatrix, rot, volume + CollisionVolume::kOrientation);
    // The first extent is half the axis length, laid along z. Its w of 0 makes the transform treat
    // it as a direction.
    GuestVec4{axis}.store({0.0f, 0.0f, ldf32(volume + CollisionVolume::kExtent0), 0.0f});
    c.icall_std(site(3), guest_addr::Xgx_VectorTransform, u, axis, rot);
    for (uint32_t i = 0; i < 4; ++i) {
      double ui = ldf32(u + 4 * i);
      // The start lies half an axis before the centre and the vector spans the whole axis. An
      // unrotated capsule at (1, 0, 0) with first extent 2 gets start (1, 0, -2) and vector (0, 0,
      // 4).
      stf32(out + SegmentRecord::kStart + 4 * i,
            static_cast<float>(c.fprec(static_cast<double>(ldf32(volume + CollisionVolume::kCentre + 4 * i)) - ui)));
      stf32(out + SegmentRecord::kVector + 4 * i, static_cast<float>(c.fprec(ui + ui)));
    }
    // The second extent is the radius, copied as raw bits and so not rounded.
    st32(out + SegmentRecord::kRadius, ld32(volume + CollisionVolume::kExtent1));
  }
  c.g_eax = out;
  c.ret(0);
}

// The contact of the sphere against the capsule's axis, turned to point from the capsule.
GUEST_FUNCTION(0x1570C0, Capsule_TestSphere) {
  // Argument 2 is the object, whose matrix is needed for boxes alone, so the hit record is read
  // from index 3.
  uint32_t capsule = c.arg(0), sphere = c.arg(1), hit = c.arg(3);
  uint8_t result;
  {
    GuestLocal seg(c, ShapePairs::kSegmentRecordSize, 4);
    GuestLocal frame(c, SphereFrame::kSize, 4);
    c.call_cdecl(site(1), Shape_GetCapsuleSegment, capsule, seg.addr());
    c.icall_this(site(2), guest_addr::Volume_GetSphere, sphere, frame.addr());
    c.call_cdecl(site(3), Sphere_TestSegment, frame.addr(), seg.addr(), hit);
    result = c.al();
  }
  if (result != 0) {
    // The value is negated along with the vector: radii 1 and 2 come out as -3. Without contact
    // the record is left as it was.
    for (uint32_t off : {ShapeHitRecord::kContact + Vec4::kX, ShapeHitRecord::kContact + Vec4::kY,
                         ShapeHitRecord::kContact + Vec4::kZ, ShapeHitRecord::kContactValue}) {
      stf32(hit + off, -ldf32(hit + off));
    }
  }
  // Nothing after the segment test changes al, so its answer is this function's answer.
  c.ret(0);
}

// The sphere of the capsule's radius at the point of its axis nearest the box centre.
GUEST_FUNCTION(0x157170, Capsule_TestBox) {
  uint32_t capsule = c.arg(0), box_volume = c.arg(1), object = c.arg(2), hit = c.arg(3);
  {
    GuestLocal seg(c, ShapePairs::kSegmentRecordSize, 4);
    GuestLocal box(c, ShapePairs::kOrientedBoxRecordSize, 4);
    GuestLocal end(c, 16, 4);
    GuestLocal sphere(c, SphereFrame::kSize, 4);
    GuestLocal matrix(c, ShapePairs::kMatrixSize, 4);
    c.call_cdecl(site(1), Shape_GetCapsuleSegment, capsule, seg.addr());
    c.icall_this(site(2), guest_addr::Volume_GetOrientedBox, box_volume, box.addr());
    // Needs the segment record filled above; the nearest-point call then takes start and end.
    shape_add4(c, end.addr(), seg + SegmentRecord::kStart, seg + SegmentRecord::kVector);
    c.icall_cdecl(site(3), guest_addr::VectorRoutineC, sphere + SphereFrame::kCentre, seg + SegmentRecord::kStart,
                  end.addr(), box + OrientedBoxRecord::kCentre);
    st32(sphere + SphereFrame::kRadius, ld32(seg + SegmentRecord::kRadius));
    // The box test overwrites the fourth row of the matrix it is given, so it gets a scratch copy
    // and the object's own matrix stays intact.
    guest_copy(matrix.addr(), object + ShapePairs::kObjectMatrix, ShapePairs::kMatrixSize);
    c.call_cdecl(site(4), Sphere_TestOrientedBox, sphere.addr(), box.addr(), matrix.addr(), hit);
  }
  c.ret(0);
}

// Only the sphere at the point of A's axis nearest B's start point is tested against B.
GUEST_FUNCTION(0x1572C0, Capsule_TestCapsule) {
  uint32_t a = c.arg(0), b = c.arg(1), hit = c.arg(3);
  {
    GuestLocal seg_a(c, ShapePairs::kSegmentRecordSize, 4);
    GuestLocal seg_b(c, ShapePairs::kSegmentRecordSize, 4);
    GuestLocal end_a(c, 16, 4);
    GuestLocal sphere(c, SphereFrame::kSize, 4);
    c.call_cdecl(site(1), Shape_GetCapsuleSegment, a, seg_a.addr());
    c.call_cdecl(site(2), Shape_GetCapsuleSegment, b, seg_b.addr());
    shape_add4(c, end_a.addr(), seg_a + SegmentRecord::kStart, seg_a + SegmentRecord::kVector);
    std::array<double, 3> v;
    for (uint32_t i = 0; i < 3; ++i)
      v[i] = c.fprec(static_cast<double>(ldf32(seg_a + SegmentRecord::kStart + 4 * i)) - ldf32(end_a + 4 * i));
    // The squared axis length is compared, not the length. An axis this short yields no contact,
    // and the hit record stays unchanged.
    if (shape_dot3(c, v) < shape_k(guest_data::FloatTenThousandth)) {
      c.set_al(0);
    } else {
      c.icall_cdecl(site(3), guest_addr::Segment_PointParameter, seg_a + SegmentRecord::kStart, end_a.addr(),
                    seg_b + SegmentRecord::kStart);
      double t = c.fpop();
      double k1 = shape_k(guest_data::FloatOne);
      double k0 = shape_k(guest_data::FloatZero);
      // Holds the point on A's axis: a parameter of 1.4 becomes 1 and -0.2 becomes 0.
      if (t > k1) {
        t = k1;
      } else if (t < k0) {
        t = k0;
      }
      for (uint32_t i = 0; i < 4; ++i) {
        double dir = ldf32(seg_a + SegmentRecord::kVector + 4 * i);
        // Start plus t times the axis vector: start 2, vector 4 and t 0.25 put the centre at 3.
        stf32(sphere + SphereFrame::kCentre + 4 * i,
              static_cast<float>(
                  c.fprec(static_cast<double>(ldf32(seg_a + SegmentRecord::kStart + 4 * i)) +
                          c.fprec_mul(dir, t))));
      }
      st32(sphere + SphereFrame::kRadius, ld32(seg_a + SegmentRecord::kRadius));
      // A's sphere goes in first, so the contact points from A towards B and needs no change of
      // sign.
      c.call_cdecl(site(4), Sphere_TestSegment, sphere.addr(), seg_b.addr(), hit);
    }
  }
  c.ret(0);
}

// Handles the pairs whose first volume is a box. The sphere and capsule tests take the box second,
// so the volumes change places in the calls below.
GUEST_FUNCTION(0x158030, ShapePair_TestBoxFirst) {
  uint32_t a = c.arg(0), b = c.arg(1), object = c.arg(2), hit = c.arg(3);
  {
    GuestLocal box(c, ShapePairs::kOrientedBoxRecordSize, 4);
    GuestLocal frame(c, SphereFrame::kSize, 4);
    GuestLocal matrix(c, ShapePairs::kMatrixSize, 4);
    c.icall_this(site(1), guest_addr::Volume_GetOrientedBox, a, box.addr());
    uint8_t kind_b = ld8(b + CollisionVolume::kKind);
    if (kind_b == CollisionVolume::kKindSphere) {
      c.icall_this(site(2), guest_addr::Volume_GetSphere, b, frame.addr());
      guest_copy(matrix.addr(), object + ShapePairs::kObjectMatrix, ShapePairs::kMatrixSize);
      c.call_cdecl(site(3), Sphere_TestOrientedBox, frame.addr(), box.addr(), matrix.addr(), hit);
    } else if (kind_b == CollisionVolume::kKindCapsule) {
      // Capsule first, box second: b and a are swapped here on purpose of the callee's argument
      // order.
      c.call_cdecl(site(4), Capsule_TestBox, b, a, object, hit);
    } else {
      // Two boxes, or a box with an unknown kind, report no contact and leave the hit record
      // alone.
      c.set_al(0);
    }
  }
  c.ret(0);
}

// Picks the test from the two kind bytes and hands back its al unchanged. The volumes are turned
// into the simpler records the tests expect, either here or in the capsule and box routines.
GUEST_FUNCTION(0x1580E0, ShapePair_Test) {
  uint32_t a = c.arg(0), b = c.arg(1), object = c.arg(2), hit = c.arg(3);
  uint8_t kind_a = ld8(a + CollisionVolume::kKind);
  uint8_t kind_b = ld8(b + CollisionVolume::kKind);
  if (kind_a == CollisionVolume::kKindBox) {
    c.call_cdecl(site(1), ShapePair_TestBoxFirst, a, b, object, hit);
  } else if (kind_a == CollisionVolume::kKindCapsule) {
    if (kind_b == CollisionVolume::kKindBox) {
      c.call_cdecl(site(2), Capsule_TestBox, a, b, object, hit);
    } else if (kind_b == CollisionVolume::kKindSphere) {
      c.call_cdecl(site(3), Capsule_TestSphere, a, b, object, hit);
    } else if (kind_b == CollisionVolume::kKindCapsule) {
      c.call_cdecl(site(4), Capsule_TestCapsule, a, b, object, hit);
    } else {
      c.set_al(0);
    }
  } else {
    // Any first kind other than box or capsule is handled as a sphere.
    GuestLocal frame_a(c, SphereFrame::kSize, 4);
    // One buffer serves three layouts, so it has to stay large enough for the biggest of them.
    GuestLocal record(c, ShapePairs::kOrientedBoxRecordSize, 4);  // B's box, sphere or segment
    GuestLocal matrix(c, ShapePairs::kMatrixSize, 4);
    c.icall_this(site(5), guest_addr::Volume_GetSphere, a, frame_a.addr());
    if (kind_b == CollisionVolume::kKindBox) {
      c.icall_this(site(6), guest_addr::Volume_GetOrientedBox, b, record.addr());
      guest_copy(matrix.addr(), object + ShapePairs::kObjectMatrix, ShapePairs::kMatrixSize);
      c.call_cdecl(site(7), Sphere_TestOrientedBox, frame_a.addr(), record.addr(), matrix.addr(), hit);
    } else if (kind_b == CollisionVolume::kKindSphere) {
      c.icall_this(site(8), guest_addr::Volume_GetSphere, b, record.addr());
      c.call_cdecl(site(9), Sphere_TestSphere, frame_a.addr(), record.addr(), hit);
    } else if (kind_b == CollisionVolume::kKindCapsule) {
      c.call_cdecl(site(10), Shape_GetCapsuleSegment, b, record.addr());
      c.call_cdecl(site(11), Sphere_TestSegment, frame_a.addr(), record.addr(), hit);
    } else {
      c.set_al(0);
    }
  }
  c.ret(0);
}

// Fetches one volume from each object, filters on B's mask and runs the pair test. The hit record
// is input as well as output: it supplies A's point ID, both sets of query flags and the mask to
// match.
GUEST_FUNCTION(0x158280, SceneObjectPair_TestVolumes) {
  uint32_t obj_a = c.arg(0), obj_b = c.arg(1), hit = c.arg(2), id_b = c.arg(3);
  bool found = false;
  {
    GuestLocal volume_a(c, CollisionVolume::kSize, 4);
    GuestLocal volume_b(c, CollisionVolume::kSize, 4);
    // One volume of an object: its linked game object answers for its own volumes, the
    // attachments for any other point ID.
    auto fetch = [&](int n, uint32_t object, uint32_t id, uint32_t volume, uint32_t flags) {
      // The two sources answer differently: this one in al alone, so the rest of eax must be
      // ignored, the attachment query in the whole of eax.
      if (id == ShapePairs::kObjectVolumesId) {
        c.icall_cdecl(site(n), guest_addr::InvokeLinked324Slot75, volume, object);
        return c.al() != 0;
      }
      c.icall_this(site(n + 1), guest_addr::SceneObject_QueryAttachments, object, id, volume, flags, 0u);
      return c.g_eax != 0;
    };
    // B is fetched first, and A is not queried if that fails. A fetch takes up two site numbers,
    // hence 1 and 3 here and 5 for the test.
    if (fetch(1, obj_b, id_b, volume_b.addr(), ld32(hit + ShapeHitRecord::kQueryFlagsB)) &&
        fetch(3, obj_a, ld32(hit + ShapeHitRecord::kPointIdA), volume_a.addr(),
              ld32(hit + ShapeHitRecord::kQueryFlagsA))) {
      uint32_t mask = ld16(volume_b + CollisionVolume::kMask);
      // A volume mask of 0 matches any request; otherwise one shared bit is enough. A request of 6
      // meets a mask of 4, a request of 1 does not.
      if (mask == 0 || (ld32(hit + ShapeHitRecord::kMask) & mask) != 0) {
        c.call_cdecl(site(5), ShapePair_Test, volume_a.addr(), volume_b.addr(), obj_b, hit);
        found = c.al() != 0;
        // A contact replaces the requested mask with B's own, so a caller reusing the record for
        // another pair has to set the mask again.
        if (found) st32(hit + ShapeHitRecord::kMask, mask);
      }
    }
  }
  c.set_al(found ? 1 : 0);
  c.ret(0);
}
