// Routines the behaviour routines of several family classes share: the contact query against the
// attachment points of nearby scene objects, the proximity notice to the active character, the
// points of the two trail ribbons, and the choice of a queued target.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"

using namespace family_fp;

namespace {

constexpr uint32_t kNoticeKind = 0x20;
constexpr uint32_t kNoticeMode = 2;
constexpr float kNoticeWeight = 0.5f;
constexpr uint32_t kCharacterSlotNotice = 122;
// The tail's frame: v lies at [ESP+8]..[ESP+20]; the epilogue gives back 0x28 bytes, then RET 8.
constexpr uint32_t kNoticeFrame = 0x28;
constexpr uint32_t kNoticeVector = 8;
constexpr uint32_t kTrailKeyA = 1;
constexpr uint32_t kTrailKeyB = 2;
constexpr uint32_t kMatrixSize = 64;

// The first node of the registry's group list 0 (node +4 next, node +8 the scene object).
uint32_t first_group_node() { return ld32(ld32(guest_data::AssetManager + GroupRegistry::kHeads)); }

// The squared distance between two scene positions under the test, summed x, then (z + y).
bool within_contact_range(GuestContext& c, uint32_t a, uint32_t b) {
  Vec d = sub4(c, load(a + FamilyScene::kPosition), load(b + FamilyScene::kPosition));
  double q = add(c, mul(c, d[0], d[0]), add(c, mul(c, d[2], d[2]), mul(c, d[1], d[1])));
  return q < ldf32(guest_data::FloatHundred);
}

// The notice: fourteen words to the active character's slot 122, q from the x87 stack (ST0 first),
// v from the frame. Shared by the routine and its second entry; AL = 1, the frame given back.
void notify_tail(GuestContext& c) {
  GuestSite tail{guest_addr::FamilyObject_NotifyActiveCharacterTail};
  float q[4];
  for (float& w : q) w = static_cast<float>(c.fpop());
  uint32_t v[4];
  for (uint32_t i = 0; i < 4; ++i) v[i] = ld32(c.g_esp + kNoticeVector + 4 * i);
  c.vcall(tail(1), ld32(guest_data::ActiveCharacter), kCharacterSlotNotice, kNoticeKind, 0u, kNoticeMode, q[0], q[1], q[2],
          q[3], v[0], v[1], v[2], v[3], kNoticeWeight, guest_data::FamilyProximityNoticeData, 0u);
  c.set_al(1);
  c.g_esp += kNoticeFrame;
  c.ret(8);
}

}  // namespace

// (radius, extents or 0): AL = 1 when a contact with an attachment point 0x10000005 of a nearby
// scene object was accepted by the object's contact handler.
GUEST_FUNCTION(0xCFFE0, FamilyObject_FindAttachmentContact) {
  uint32_t self = c.g_ecx;
  uint32_t radius = c.arg(0);
  uint32_t extents = c.arg(1);
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  uint8_t answer = 0;
  {
    GuestLocal shape(c, FamilyContactShape::kSize, 16);
    GuestLocal record(c, FamilyContactShape::kSize, 16);
    GuestLocal result(c, FamilyContactResult::kSize, 16);
    GuestLocal matrix(c, kMatrixSize, 16);
    GuestLocal out(c, 4, 4);
    c.vcall(site(1), self, FamilyObject::kSlotShape, shape.addr());
    if (c.al() == 0) {
      guest_copy(shape + FamilyContactShape::kCentre, so + FamilyScene::kPosition, Vec4::kSize);
      st8(shape + FamilyContactShape::kKind, FamilyContactShape::kKindSphere);
      st32(shape + FamilyContactShape::kRadius, radius);
    } else if ((ld8(shape + FamilyContactShape::kFlags) & FamilyContactShape::kFlagOriented) != 0 && extents != 0) {
      st8(shape + FamilyContactShape::kKind, FamilyContactShape::kKindOriented);
      {
        GuestLocal angles(c, Vec4::kSize, 4);
        guest_copy(angles.addr(), so + FamilyScene::kRotation, Vec4::kSize);
        c.icall_this(site(2), guest_addr::QuatFromEuler, shape + FamilyContactShape::kRotation, angles.addr(),
                     FamilyContactShape::kRotationOrder);
      }
      double e0 = ldf32(extents + Vec4::kX), e1 = ldf32(extents + Vec4::kY), e2 = ldf32(extents + Vec4::kZ);
      double e = add(c, mul(c, e2, e2), add(c, mul(c, e1, e1), mul(c, e0, e0)));
      double len = e >= k0() ? family_fp::sqrt(c, e) : k0();
      stf32(shape + FamilyContactShape::kRadius, static_cast<float>(mul(c, ldf32(guest_data::FloatHalf), len)));
    }
    for (uint32_t node = first_group_node(); node != 0 && answer == 0; node = ld32(node + GameObject::kLinkNext)) {
      uint32_t other = ld32(node + GameObject::kLinkOwner);
      if (other == 0 || other == so || other == ld32(guest_data::ActiveCharacterSceneObject)) continue;
      if (!within_contact_range(c, so, other)) continue;
      for (uint32_t link = ld32(other + FamilyScene::kAttachHead); link != 0;) {
        uint32_t item = link - FamilyAttachment::kNode;
        link = ld32(item + FamilyAttachment::kNext);
        if ((ld8(item + FamilyAttachment::kFlags) & FamilyAttachment::kFlagAnswers) == 0) continue;
        st32(out.addr(), 0);
        c.vcall(site(3), item, FamilyAttachment::kSlotQuery, FamilyPoint::kContact, record.addr(), 0u, out.addr());
        if (c.g_eax == 0) continue;
        c.icall_this(site(4), guest_addr::SceneNode_BuildLocalMatrix, other, matrix.addr());
        c.icall_this(site(5), guest_addr::TransformRecord_ApplyMatrix, record.addr(), matrix.addr());
        c.icall_cdecl(site(6), guest_addr::ShapePair_Test, shape.addr(), record.addr(), other, result.addr());
        if (c.al() == 0) continue;
        c.vcall(site(7), self, FamilyObject::kSlotContact, other, result.addr(), item);
        if (c.al() != 0) {
          answer = 1;
          break;
        }
      }
    }
  }
  c.set_al(answer);
  c.ret(8);
}

// (extra radius, unread word): AL = 1 when the active character lies within 1 + extra and was told.
GUEST_FUNCTION(0xD02A0, FamilyObject_NotifyActiveCharacterInRange) {
  uint32_t self = c.g_ecx;
  double extra = c.arg_f32(0);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  Vec q = load(ld32(character + FamilyObject::kSceneObject) + FamilyScene::kPosition);
  Vec v = round4(sub4(c, q, load(so + FamilyScene::kPosition)));
  double reach = add(c, ldf32(guest_data::FloatOne), extra);
  double d = add(c, mul(c, v[0], v[0]), add(c, mul(c, v[2], v[2]), mul(c, v[1], v[1])));
  if (!(d < mul(c, reach, reach))) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.g_esp -= kNoticeFrame;
  store(c.g_esp + kNoticeVector, v);
  for (int i = 3; i >= 0; --i) c.fpush(q[i]);
  notify_tail(c);
}

// The notice entered with q on the x87 stack and v in the frame of the routine above.
GUEST_FUNCTION(0xD036F, FamilyObject_NotifyActiveCharacterTail) { notify_tail(c); }

// (half width w, offset or 0, advance byte): the two points of the current row of the trail
// emitters 1 (across the yaw) and 2 (up and down), and a new row when asked.
GUEST_FUNCTION(0xD03E0, FamilyObject_UpdateTrailRibbons) {
  uint32_t self = c.g_ecx;
  double w = c.arg_f32(0);
  uint32_t offset = c.arg(1);
  uint8_t advance = static_cast<uint8_t>(c.arg(2));
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  c.icall_cdecl(site(1), guest_addr::FindEmitterByOwnerAndKey, so, kTrailKeyA);
  uint32_t e1 = c.g_eax;
  c.icall_cdecl(site(2), guest_addr::FindEmitterByOwnerAndKey, so, kTrailKeyB);
  uint32_t e2 = c.g_eax;
  Vec p = load(so + FamilyScene::kPosition);
  // The offset point stays on the x87 stack into the four points.
  if (offset != 0) p = add4(c, p, load(offset));
  double yaw = ldf32(so + FamilyScene::kYaw);
  double k = k0();
  auto across = [&](double side) {
    double s = x87_step::fsin(c, yaw), co = x87_step::fcos(c, yaw);
    Vec r = p;
    r[0] = add(c, p[0], add(c, mul(c, k, s), mul(c, side, co)));
    s = x87_step::fsin(c, yaw);
    co = x87_step::fcos(c, yaw);
    r[2] = add(c, p[2], sub(c, mul(c, k, co), mul(c, side, s)));
    return r;
  };
  auto upright = [&](double side) {
    double s = x87_step::fsin(c, yaw), co = x87_step::fcos(c, yaw);
    Vec r = p;
    r[0] = add(c, p[0], add(c, mul(c, k, co), mul(c, k, s)));
    r[1] = add(c, p[1], side);
    r[2] = add(c, p[2], sub(c, mul(c, k, co), mul(c, k, s)));
    return r;
  };
  {
    GuestLocal pts(c, 4 * Vec4::kSize, 4);
    store(pts.addr(), across(-w));
    store(pts + Vec4::kSize, across(w));
    store(pts + 2 * Vec4::kSize, upright(-w));
    store(pts + 3 * Vec4::kSize, upright(w));
    if (e1 != 0) {
      c.icall_this(site(3), guest_addr::PointGrid_SetPoint, e1, pts.addr(), 0u);
      c.icall_this(site(4), guest_addr::PointGrid_SetPoint, e1, pts + Vec4::kSize, 1u);
      if (advance != 0) c.icall_this(site(5), guest_addr::EmitterBase_StepLength, e1);
    }
    if (e2 != 0) {
      c.icall_this(site(6), guest_addr::PointGrid_SetPoint, e2, pts + 2 * Vec4::kSize, 0u);
      c.icall_this(site(7), guest_addr::PointGrid_SetPoint, e2, pts + 3 * Vec4::kSize, 1u);
      if (advance != 0) c.icall_this(site(8), guest_addr::EmitterBase_StepLength, e2);
    }
  }
  c.ret(12);
}

// (point P by value, height h): the head candidate becomes the target when a segment from P to
// it (raised by h) runs far enough; otherwise it is dropped. AL = 0 when one was dropped.
GUEST_FUNCTION(0xD07B0, FamilyObject_SelectQueuedTarget) {
  uint32_t self = c.g_ecx;
  uint32_t head = ld32(self + FamilyObject::kTargets + FamilyTargetSlot::kSerialId);
  if (ld32(self + FamilyObject::kChosenTarget) != 0 || head == 0) {
    c.set_al(1);
    c.ret(20);
    return;
  }
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, head, 0u);
  uint32_t target = c.g_eax;
  if (target != 0) {
    Vec p;
    for (int i = 0; i < 4; ++i) p[i] = c.arg_f32(static_cast<uint32_t>(i));
    Vec t = load(ld32(target + FamilyObject::kSceneObject) + FamilyScene::kPosition);
    t[1] = add(c, t[1], c.arg_f32(4));
    Vec d = round4(sub4(c, t, p));
    uint32_t h_at = c.arg_addr(4);
    c.icall_cdecl(site(2), guest_addr::World_CastSegment, static_cast<float>(p[0]), static_cast<float>(p[1]),
                  static_cast<float>(p[2]), static_cast<float>(p[3]), static_cast<float>(d[0]),
                  static_cast<float>(d[1]), static_cast<float>(d[2]), static_cast<float>(d[3]), h_at);
    c.fpop();  // the length it leaves is not used
    if (ldf32(h_at) > ldf32(guest_data::Float_2F3018)) {
      st32(self + FamilyObject::kChosenTarget, head);
      c.set_al(1);
      c.ret(20);
      return;
    }
  }
  guest_copy(self + FamilyObject::kTargets, self + FamilyObject::kTargets + FamilyTargetSlot::kSize,
             3 * FamilyTargetSlot::kSize);
  st32(self + FamilyObject::kTargets + 3 * FamilyTargetSlot::kSize + FamilyTargetSlot::kSerialId, 0);
  c.set_al(0);
  c.ret(20);
}
