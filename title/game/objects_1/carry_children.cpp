// Children that ride rigidly on a moving, turning platform: each child's rest offset from the
// platform's pivot is turned by the platform's rotation away from its rest rotation and added to
// the platform's position; the platform's rotation change of the frame is added to the child's.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/object_core/resource_node.h"
#include "title/game/objects_1/object_classes.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// The two routines group the triple products of m00, m02, m10 and m12 differently.
enum class CarryGrouping { kShuttle, kPlatform };

float carry_f(uint32_t at) { return ldf32(at); }

// Walks the child slots and places each child afresh from its rest placement, so position errors
// do not build up. Rotation is different: the change since the snapshot is added to the child, so
// a second call in the same frame would add it twice. The platform needs a scene object and a
// resource node.
void carry_children(GuestContext& c, GuestSite site, uint32_t self, uint32_t slot_word,
                    uint32_t pivot, uint32_t load, CarryGrouping grouping) {
  const uint32_t parts[4] = {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW};
  for (uint32_t slot = 0; slot < CarriedChildren::kSlots; ++slot) {
    // A slot counts only if its bit is set in the object's slot word, starting at kFirstSlotBit.
    // Even then the lookup may give no child, and the slot is skipped.
    if ((ld32(self + slot_word) & (1u << (CarriedChildren::kFirstSlotBit + slot))) == 0) continue;
    c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, self, slot, load);
    uint32_t child = c.g_eax;
    if (child == 0) continue;
    uint32_t q_rec = ld32(child + CarriedChildren::kChildPlacement);
    uint32_t p = self + pivot;
    auto fsub = [&](double a, double b) { return static_cast<float>(c.fprec_sub(a, b)); };
    auto fadd = [&](double a, double b) { return static_cast<float>(c.fprec_add(a, b)); };
    float d[4], v[4];
    for (int i = 0; i < 3; ++i) d[i] = fsub(carry_f(q_rec + ResourceNode::kPosition + parts[i]), carry_f(p + parts[i]));
    d[3] = -carry_f(p + Vec4::kW);
    // Adding the pivot and taking it off again cancels out on paper, but each step rounds to a
    // float, so dropping the pair could change the last bits. For w the sum is 0 and the result is
    // minus the pivot's w.
    for (int i = 0; i < 4; ++i) {
      float e = fadd(carry_f(p + parts[i]), d[i]);
      v[i] = fsub(e, carry_f(p + parts[i]));
    }
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t node = ld32(self + RegisteredObject::kResourceNode);
    float a[3];
    for (int i = 0; i < 3; ++i) {
      // The angles by which the platform has turned from its rest rotation. With no turn they are
      // 0 and the matrix below is the identity.
      a[i] = fsub(carry_f(scene + SceneNode::kRotation + parts[i]),
                  carry_f(node + ResourceNode::kRotation + parts[i]));
    }
    auto sine = [&](double x) { c.fpush(x); x87_op_fsin(c); return c.fpop(); };
    auto cosine = [&](double x) { c.fpush(x); x87_op_fcos(c); return c.fpop(); };
    double sx = sine(a[0]), cx = cosine(a[0]);
    double sy = sine(a[1]), cy = cosine(a[1]);
    double sz = sine(a[2]), cz = cosine(a[2]);
    auto mul = [&](double x, double y) { return c.fprec_mul(x, y); };
    auto add = [&](double x, double y) { return c.fprec_add(x, y); };
    auto sub = [&](double x, double y) { return c.fprec_sub(x, y); };
    double m00, m02, m10, m12;
    // Both branches compute the same terms and differ in the order of the operands. For example,
    // m00 is cy*cz + sx*sy*sz in each.
    if (grouping == CarryGrouping::kShuttle) {
      m00 = add(mul(cy, cz), mul(mul(sz, sy), sx));
      m02 = sub(mul(sx, mul(cy, sz)), mul(cz, sy));
      m10 = sub(mul(mul(cz, sy), sx), mul(cy, sz));
      m12 = add(mul(sz, sy), mul(sx, mul(cy, cz)));
    } else {
      m00 = add(mul(cy, cz), mul(sx, mul(sz, sy)));
      m02 = sub(mul(mul(cy, sz), sx), mul(sy, cz));
      m10 = sub(mul(sx, mul(sy, cz)), mul(cy, sz));
      m12 = add(mul(sz, sy), mul(mul(cy, cz), sx));
    }
    {
      GuestLocal m(c, Matrix4::kSize, 16);
      GuestLocal vin(c, Vec4::kSize, 16);
      GuestLocal o(c, Vec4::kSize, 16);
      GuestLocal delta(c, Vec4::kSize, 16);
      GuestMat4 mat{m.addr()};
      // For row vectors this turns about z, then x, then y. A quarter turn about y alone takes (0,
      // 0, 1) to (1, 0, 0).
      const double rows[4][4] = {{m00, mul(sz, cx), m02, 0.0},
                                 {m10, mul(cx, cz), m12, 0.0},
                                 {mul(cx, sy), -sx, mul(cy, cx), 0.0},
                                 {0.0, 0.0, 0.0, 1.0}};
      for (uint32_t r = 0; r < 4; ++r) {
        for (uint32_t col = 0; col < 4; ++col) mat.set(r, col, static_cast<float>(rows[r][col]));
      }
      for (int i = 0; i < 4; ++i) stf32(vin + parts[i], v[i]);
      c.icall_std(site(2), guest_addr::Xgx_VectorTransform, o.addr(), vin.addr(), m.addr());
      float q[4];
      // With no turn, a pivot at x 4, a child resting at x 6 and the platform now at x 10, the
      // turned offset is 2 and the child goes to x 12.
      for (int i = 0; i < 4; ++i) q[i] = fadd(carry_f(scene + SceneNode::kPosition + parts[i]), carry_f(o + parts[i]));
      for (int i = 0; i < 4; ++i) {
        // Depends on the snapshot having been taken before the platform turned in this frame;
        // otherwise the change comes out as 0.
        stf32(delta + parts[i], fsub(carry_f(scene + SceneNode::kRotation + parts[i]),
                                     carry_f(self + GameObject::kSnapshotRotation + parts[i])));
      }
      uint32_t child_scene = ld32(child + CarriedChildren::kChildScene);
      c.icall_this(site(3), guest_addr::SceneObject_AddVector216, child_scene, delta.addr());
      for (int i = 0; i < 4; ++i) stf32(child_scene + SceneNode::kPosition + parts[i], q[i]);
      // Cleared after both the rotation and the position have changed, so the child's world
      // transform is not reused from before.
      st8(child_scene + SceneNode::kWorldValid, 0);
      uint32_t linked = ld32(child_scene + CarriedChildren::kLinked);
      // The linked object is optional. When there is one, it gets a copy of the same new position.
      if (linked != 0) {
        for (int i = 0; i < 4; ++i) stf32(linked + CarriedChildren::kLinkedCopy + parts[i], q[i]);
      }
    }
  }
}

}  // namespace

// Takes no stack argument and passes a fixed 1 as the load value for the child lookup.
GUEST_FUNCTION(0x3C030, PathShuttle_CarryChildren) {
  carry_children(c, site, c.g_ecx, CarriedChildren::kShuttleSlots, CarriedChildren::kShuttlePivot, 1u,
                 CarryGrouping::kShuttle);
  c.ret(0);
}

// The caller chooses the load value here, and its four bytes are popped on return.
GUEST_FUNCTION(0x3CDD0, RidePlatform_CarryChildren) {
  carry_children(c, site, c.g_ecx, CarriedChildren::kPlatformSlots, CarriedChildren::kPlatformPivot,
                 c.arg(0), CarryGrouping::kPlatform);
  c.ret(4);
}
