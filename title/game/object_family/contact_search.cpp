// The contact search of a moving family object, the choice of targets in a cone ahead of it, the
// distance a ray travels before it meets the world, and the reflection of a vector about a normal.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/engine/scene_base/segment_query.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"

using namespace family_fp;

// (radius, extents or 0): AL = 1 when the object's contact handler accepted a touching pair with
// a nearby scene object.
GUEST_FUNCTION(0xD3D10, FamilyObject_FindContact) {
  uint32_t self = c.g_ecx;
  uint32_t radius = c.arg(0);
  uint32_t extents = c.arg(1);
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  uint32_t node = ld32(ld32(guest_data::AssetManager + GroupRegistry::kHeads));
  uint8_t answer = 0;
  bool own_query = false;
  {
    GuestLocal shape(c, FamilyContactShape::kSize, 16);
    GuestLocal other_shape(c, FamilyContactShape::kSize, 16);
    GuestLocal result(c, FamilyContactResult::kSize, 16);
    c.vcall(site(1), self, FamilyObject::kSlotShape, shape.addr());
    if (c.al() == 0) {
      // AL = 0 means the slot gave no shape, so a sphere is built at the scene position. Flags and
      // kind are written over whatever the slot left there.
      guest_copy(shape + FamilyContactShape::kCentre, so + FamilyScene::kPosition, Vec4::kSize);
      st32(shape + FamilyContactShape::kRadius, radius);
      st16(shape + FamilyContactShape::kFlags, 0);
      st8(shape + FamilyContactShape::kKind, FamilyContactShape::kKindSphere);
    } else {
      // The own-query flag takes precedence over orientation. With neither flag, or oriented
      // without extents, the shape goes on as the slot filled it.
      uint8_t flags = ld8(shape + FamilyContactShape::kFlags);
      if ((flags & FamilyContactShape::kFlagOwnQuery) != 0) {
        own_query = true;
      } else if ((flags & FamilyContactShape::kFlagOriented) != 0 && extents != 0) {
        st8(shape + FamilyContactShape::kKind, FamilyContactShape::kKindOriented);
        {
          GuestLocal angles(c, Vec4::kSize, 4);
          guest_copy(angles.addr(), so + FamilyScene::kRotation, Vec4::kSize);
          c.icall_this(site(2), guest_addr::QuatFromEuler, shape + FamilyContactShape::kRotation, angles.addr(),
                       FamilyContactShape::kRotationOrder);
        }
        // The old radius must be saved before it is overwritten below. With radius 9 and extents
        // (2, 3, 6), the second size becomes 9 and the radius 7 x 0.5 = 3.5.
        st32(shape + FamilyContactShape::kSecondSize, ld32(shape + FamilyContactShape::kRadius));
        double ex = ldf32(extents + Vec4::kX), ey = ldf32(extents + Vec4::kY), ez = ldf32(extents + Vec4::kZ);
        double q = sq3(c, ex, ey, ez);
        double r = q < k0() ? k0() : family_fp::sqrt(c, q);
        stf32(shape + FamilyContactShape::kRadius, static_cast<float>(mul(c, r, ldf32(guest_data::FloatHalf))));
      }
    }
    if (!own_query) {
      for (; node != 0; node = ld32(node + GameObject::kLinkNext)) {
        uint32_t other = ld32(node + GameObject::kLinkOwner);
        if (other == 0 || other == so || other == ld32(guest_data::ActiveCharacterSceneObject)) continue;
        if ((ld8(other + FamilyScene::kFlags) & FamilyScene::kFlagContacts) == 0) continue;
        uint32_t link = ld32(other + FamilyScene::kAttachHead);
        if (link == 0) continue;
        // The list links point inside the item, so the node offset is taken off to get its start.
        // Only this first item decides whether the object is considered.
        uint32_t item = link - FamilyAttachment::kNode;
        if (item == 0 || (ld8(item + FamilyAttachment::kFlags) & FamilyAttachment::kFlagAnswers) == 0) continue;
        Vec d = sub4(c, load(so + FamilyScene::kPosition), load(other + FamilyScene::kPosition));
        // Both sides are squared distances and the test is strict, so an object exactly 10 away is
        // skipped. The negated form skips a NaN as well.
        if (!(sq3(c, d[1], d[2], d[0]) < ldf32(guest_data::FloatHundred))) continue;
        c.icall_cdecl(site(3), guest_addr::InvokeLinked324Slot75, other_shape.addr(), other);
        if (c.al() == 0) continue;
        c.icall_cdecl(site(4), guest_addr::ShapePair_Test, shape.addr(), other_shape.addr(), other, result.addr());
        if (c.al() == 0) continue;
        // A refused pair, like one that does not touch, only moves the search on to the next node;
        // the first accepted pair ends it.
        c.vcall(site(5), self, FamilyObject::kSlotContact, other, result.addr(), 0.0f);
        if (c.al() != 0) {
          answer = 1;
          break;
        }
      }
    }
  }
  if (own_query) {
    // Runs after the block of locals has closed and passes the original arguments on, so the shape
    // filled above is not used.
    c.icall_this(site(6), guest_addr::FamilyObject_FindAttachmentContact, self, radius, extents);
    answer = c.al();
  }
  c.set_al(answer);
  c.ret(8);
}

// (mask, aim point, aim direction, wanted count, range, cosine limit): the target table holds the
// flagged objects in range and in the cone, best aligned first, at most four.
GUEST_FUNCTION(0xD3FB0, FamilyObject_SelectTargetsInCone) {
  uint32_t self = c.g_ecx;
  uint32_t node = ld32(guest_data::FlaggedObjectList);
  // An empty list returns before the table is cleared, so the earlier targets stay. The 48 bytes
  // are the twelve argument words.
  if (node == 0) {
    c.ret(48);
    return;
  }
  uint32_t mask = c.arg(0);
  Vec aim, dir;
  for (uint32_t i = 0; i < 4; ++i) {
    aim[static_cast<int>(i)] = c.arg_f32(1 + i);
    dir[static_cast<int>(i)] = c.arg_f32(5 + i);
  }
  int32_t n = static_cast<int32_t>(c.arg(9));
  // The count is signed: zero or less keeps the insertion loop from running, and the table is just
  // cleared.
  if (n > FamilyTargetSlot::kCandidates) n = FamilyTargetSlot::kCandidates;
  double range = c.arg_f32(10);
  double limit = c.arg_f32(11);
  const uint32_t table = self + FamilyObject::kTargets;
  // An ID of 0 is what marks an entry as empty; the old cosine and distance stay behind and mean
  // nothing without an ID.
  for (uint32_t i = 0; i < FamilyTargetSlot::kCount; ++i) st32(table + i * FamilyTargetSlot::kSize + FamilyTargetSlot::kSerialId, 0);
  double r2 = mul(c, range, range);
  Vec aim_dir = dir;
  // The caller's fourth direction word has no effect: it is replaced here, and the length is taken
  // from x, y and z.
  aim_dir[3] = k0();
  bool scaled = false;
  aim_dir = normalise_by(c, aim_dir, sq3(c, dir[2], dir[1], dir[0]), &scaled);
  if (!scaled) aim_dir[3] = 0.0;
  for (; node != 0; node = ld32(node + GameObject::kLinkNext)) {
    uint32_t g = ld32(node + GameObject::kLinkOwner);
    if (g == 0) continue;
    c.vcall(site(1), g, FamilyObject::kSlotAcceptsStrike, mask);
    if (c.al() == 0) continue;
    uint32_t gso = ld32(g + FamilyObject::kSceneObject);
    if (gso == 0) continue;
    Vec d = sub4(c, load(gso + FamilyScene::kPosition), aim);
    double q = sq3(c, d[1], d[2], d[0]);
    if (!(q < r2)) continue;
    Vec dn = normalise(c, d);
    // The order of these sums matters: the steps round to the precision the control word sets, so
    // reordering them can change the stored bits.
    double cosine =
        add(c, add(c, add(c, mul(c, dn[2], aim_dir[2]), mul(c, dn[1], aim_dir[1])), mul(c, dn[3], aim_dir[3])),
            mul(c, dn[0], aim_dir[0]));
    if (!(cosine > limit)) continue;
    for (int32_t i = 0; i < n; ++i) {
      uint32_t entry = table + static_cast<uint32_t>(i) * FamilyTargetSlot::kSize;
      bool empty = ld32(entry + FamilyTargetSlot::kSerialId) == 0;
      // The new cosine must exceed the stored float, so one equal to it goes behind.
      if (!empty && !(cosine > ldf32(entry + FamilyTargetSlot::kCosine))) continue;
      if (!empty && i < n - 1) {
        // With n = 4 and i = 1, entries 1 and 2 move to 2 and 3, and the old entry 3 is lost.
        // Source and destination overlap, so the copy has to act like memmove.
        guest_copy(entry + FamilyTargetSlot::kSize, entry, static_cast<uint32_t>(n - 1 - i) * FamilyTargetSlot::kSize);
      }
      stf32(entry + FamilyTargetSlot::kCosine, static_cast<float>(cosine));
      stf32(entry + FamilyTargetSlot::kDistanceSq, static_cast<float>(q));
      st32(entry + FamilyTargetSlot::kSerialId, ld32(g + FamilyObject::kSerialId));
      break;
    }
  }
  c.ret(48);
}

// (start, direction, length, unread word): ST0 = the distance a segment from start along the
// direction runs before the world stops it (the length when nothing does).
GUEST_FUNCTION(0xD43C0, RayCast_HitDistance) {
  uint32_t start = c.arg(0);
  Vec dir = load(c.arg(1));
  double length = c.arg_f32(2);
  double travelled = length;
  {
    GuestLocal query(c, FamilySegmentQuery::kSize, 16);
    GuestLocal vector(c, Vec4::kSize, 4);
    st32(query + SegmentQuery::kHitPart, 0);
    // Direction (0, 3, 4) with length 10 becomes the vector (0, 6, 8).
    store(vector.addr(), scale4(c, normalise(c, dir), length));
    c.icall_this(site(1), guest_addr::Segment_Set, query.addr(), start, vector.addr(), 0u, 0u, 0u, 0u);
    c.icall_this(site(2), guest_addr::AssetManager_SegmentQueryPackage, guest_data::AssetManager, query.addr(), 0u);
    c.icall_this(site(3), guest_addr::AssetManager_SegmentQueryObjects, guest_data::AssetManager, query.addr());
    // The limit is used as a fraction of the segment: 0.25 with length 10 gives 2.5. It is read
    // only after both queries have run on the shared record.
    if (ld8(query + SegmentQuery::kResult) != 0) travelled = mul(c, ldf32(query + SegmentQuery::kLimit), length);
  }
  c.fpush(travelled);
  c.ret(16);
}

// cdecl (result, normal, vector): result = vector reflected about the plane of the normal; both
// inputs are read whole before the result is written. EAX = result.
GUEST_FUNCTION(0xD4950, Vector_ReflectAboutNormal) {
  uint32_t out = c.arg(0);
  Vec n = normalise(c, load(c.arg(1)));
  Vec v = load(c.arg(2));
  double t = add(c, add(c, add(c, mul(c, n[1], v[1]), mul(c, n[0], v[0])), mul(c, n[2], v[2])), mul(c, n[3], v[3]));
  Vec p = scale4(c, n, t);
  // Subtracts p twice instead of doubling it, rounding after each step. For n = (0, 1, 0, 0) and v
  // = (1, -1, 2, 7), t = -1 and p = (0, -1, 0, 0), which gives (1, 1, 2, 7).
  store(out, sub4(c, sub4(c, v, p), p));
  c.g_eax = out;
  c.ret(0);
}
