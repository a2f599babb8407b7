// The contact handlers that strike the object a family object touches, and the strike of every
// flagged object around a family object.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_family/family_maths.h"
#include "title/game/object_family/family_object.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"

namespace {

// Bit 17 is ORed in by the radius strike, while the three sphere handlers at the end carry the
// same bit in their constants (0x20101, 0x20001, 0x20004).
constexpr uint32_t kStrikeAround = 1u << 17;
constexpr uint8_t kModeKeyedTargets = 0x08;
constexpr uint32_t kKeyAny = 0x41000001;
constexpr uint32_t kKeyStruck = 0x42000039;
constexpr uint32_t kSlotStruckBy = 123;
constexpr float kContactSphereRadius = 1.0f;

// What a direct handler does beyond the shared procedure.
struct DirectStrike {
  // It is joined with the active character's kind mask before slot 45 sees it: 0x10004 with mask
  // 0x2000 gives 0x12004.
  uint32_t flags;          // the class constant K
  bool push_out;
  uint32_t except;         // a descriptor whose objects are never struck, or 0
  bool refused;            // the answer when slot 45 refuses
  bool delivered_bit;      // the record carries F with the delivered bit (bit 19)
};

// Ends a three-argument contact handler: the result goes out in AL and the return drops 12 bytes
// of arguments. Each path must reach it exactly once and leave straight after.
void answer(GuestContext& c, bool value) {
  c.set_al(value ? 1 : 0);
  c.ret(12);
}

// The strike record: code 0, no push-out, the striker's motion and position, the flags.
void build_strike_record(uint32_t record, uint32_t so, uint32_t flags) {
  // Five fields are set and the others in the record keep what the buffer held, which matters when
  // the gated handler passes the caller's own record.
  st32(record + FamilyContactResult::kCode, 0);
  guest_fill32(record + FamilyContactResult::kPushOut, 0, 4);
  // The velocity is reached through the motion pointer in the scene object, whereas the position
  // below lies in the scene object itself.
  guest_copy(record + FamilyContactResult::kMotion, ld32(so + FamilyScene::kMotion) + FamilyMotionRecord::kVelocity,
             Vec4::kSize);
  guest_copy(record + FamilyContactResult::kPosition, so + FamilyScene::kPosition, Vec4::kSize);
  st32(record + FamilyContactResult::kFlags, flags);
}

// (other, contact, unread f32): the shared procedure of the direct handlers.
void direct_strike(GuestContext& c, GuestSite site, const DirectStrike& k) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  uint32_t contact = c.arg(1);
  uint32_t so = ld32(self + FamilyObject::kSceneObject);
  // This runs before the target is even looked up, so the object stays moved when the strike is
  // spared or refused, and the record later carries the corrected position. Position (1, 2, 3, 4)
  // with push-out (0.5, -1, 2) becomes (0.5, 3, 1, 4); W is left alone.
  if (k.push_out) {
    uint32_t pos = so + FamilyScene::kPosition;
    for (uint32_t i = 0; i < 3; ++i) {
      double back = -static_cast<double>(ldf32(contact + FamilyContactResult::kPushOut + 4 * i));
      stf32(pos + 4 * i, static_cast<float>(family_fp::add(c, ldf32(pos + 4 * i), back)));
    }
    // The position has changed, so the matrix built from the old one must no longer count as
    // valid.
    st8(so + FamilyScene::kMatrixValid, 0);
  }
  c.icall(site(1), guest_addr::GetActiveCharacterKindMask);
  uint32_t flags = k.flags | c.g_eax;
  c.icall_this(site(2), guest_addr::SceneObject_GetLink324, other);
  uint32_t target = c.g_eax;
  // The class test comes ahead of slot 45, so a spared object is never asked, and the answer is
  // false whatever k.refused says.
  if (k.except != 0) {
    c.vcall(site(3), target, FamilyObject::kSlotDescriptor);
    if (class_chain_contains(c.g_eax, k.except)) return answer(c, false);
  }
  c.vcall(site(4), target, FamilyObject::kSlotAcceptsStrike, flags);
  if (c.al() == 0) return answer(c, k.refused);
  {
    // The record is a local, so the caller's contact record stays as it was; the block ends its
    // life before the handler returns, so its address holds only during the call.
    GuestLocal record(c, FamilyContactResult::kSize, 4);
    // Bit 19 is added for the record alone; slot 45 has already judged the flags without it.
    build_strike_record(record.addr(), so, k.delivered_bit ? flags | FamilyContactResult::kFlagDelivered : flags);
    c.vcall(site(5), target, FamilyObject::kSlotTakeStrike, record.addr());
  }
  // The answer is true once the strike is handed over; nothing slot 49 returns is read.
  answer(c, true);
}

// (other, contact, unread f32): the strike through the sphere test around this object.
void sphere_strike(GuestContext& c, GuestSite site, uint32_t k, bool report) {
  uint32_t self = c.g_ecx;
  uint32_t other = c.arg(0);
  c.icall(site(1), guest_addr::GetActiveCharacterKindMask);
  uint32_t flags = k | c.g_eax;
  // The owner is read straight from the touched scene object, and one without an owner ends the
  // handler with false before any slot is called.
  uint32_t target = ld32(other + FamilyScene::kOwner);
  if (target == 0) return answer(c, false);
  // The reporting variant spares the object that launched this one, matching serial id against
  // shooter id, so a shooter 0x77 is not struck by its own shot.
  if (report && ld32(target + FamilyObject::kSerialId) == ld32(self + FamilyObject::kShooterId)) return answer(c, false);
  c.vcall(site(2), target, FamilyObject::kSlotAcceptsStrike, flags);
  if (c.al() == 0) return answer(c, false);
  uint32_t pos = ld32(self + FamilyObject::kSceneObject) + FamilyScene::kPosition;
  // The coordinates go over as raw words, which keeps their bits exact. What the sphere call
  // returns is not read, so the answer is true once the target has accepted the flags.
  c.icall_cdecl(site(3), guest_addr::GameObject_HitWithSphere, target, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), kContactSphereRadius, flags);
  // The shooter is told after the strike and gets the struck object's serial id. It is found by id
  // each time, and an id of 0 or a failed search just skips the notice.
  if (report) {
    uint32_t shooter = ld32(self + FamilyObject::kShooterId);
    if (shooter != 0) {
      c.icall_this(site(4), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, shooter, 0u);
      if (c.g_eax != 0) c.vcall(site(5), c.g_eax, FamilyObject::kSlotShooterNotice, ld32(target + FamilyObject::kSerialId));
    }
  }
  answer(c, true);
}

}  // namespace

// (flags, radius): every flagged object that accepts the flags is struck in the sphere around this
// object; with mode bit 3 the key-matched objects within radius x 4 are told as well.
GUEST_FUNCTION(0xCFEE0, FamilyObject_StrikeInRadius) {
  uint32_t self = c.g_ecx;
  float radius = c.arg_f32(1);
  c.icall(site(1), guest_addr::GetActiveCharacterKindMask);
  // With argument 4 and mask 0x2000 the flags are 0x22004, the same value for every target in the
  // walk.
  uint32_t flags = c.arg(0) | kStrikeAround | c.g_eax;
  for (uint32_t node = ld32(guest_data::FlaggedObjectList); node != 0; node = ld32(node + GameObject::kLinkNext)) {
    uint32_t target = ld32(node + GameObject::kLinkOwner);
    // A node without an owner is passed over; the walk ends only at a zero link.
    if (target == 0) continue;
    c.vcall(site(2), target, FamilyObject::kSlotAcceptsStrike, flags);
    if (c.al() == 0) continue;
    // The position is read again for each target, so a strike that moves this object shifts the
    // centre for the next one.
    uint32_t pos = ld32(self + FamilyObject::kSceneObject) + FamilyScene::kPosition;
    c.icall_cdecl(site(3), guest_addr::GameObject_HitWithSphere, target, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                  ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), radius, flags);
  }
  if ((ld8(self + FamilyObject::kMode) & kModeKeyedTargets) != 0) {
    // The reach is worked out when the first keyed object turns up and then reused, so an empty
    // search does no floating-point work. A radius of 2.5 with factor 4 gives 10.
    float reach = 0.0f;
    bool formed = false;
    uint32_t prev = 0;
    for (;;) {
      // The last object found is the cursor: 0 starts the search, and passing an object back asks
      // for the one after it, until 0 comes back.
      c.icall_this(site(4), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, kKeyAny, kKeyStruck, prev, 0u);
      uint32_t p = c.g_eax;
      if (p == 0) break;
      if (!formed) {
        reach = static_cast<float>(family_fp::mul(c, radius, ldf32(guest_data::FloatFour)));
        formed = true;
      }
      // The range test takes the found object's scene object, while the slot call below takes the
      // object itself.
      c.icall_this(site(5), guest_addr::Object_IsWithinRange, self, ld32(p + FamilyObject::kSceneObject), reach);
      if (c.al() != 0) c.vcall(site(6), p, kSlotStruckBy, self);
      // The cursor moves on for objects out of range too; otherwise the search would be asked for
      // the same object again.
      prev = p;
    }
  }
  c.ret(8);
}

GUEST_FUNCTION(0xD1030, FamilyObject_ContactPushOutStrike) {
  direct_strike(c, site, DirectStrike{0x10004, true, 0, false, true});
}

// The two reasons for not striking answer differently here: an object of the excepted class gives
// false, a refusal by slot 45 gives true.
GUEST_FUNCTION(0xD1500, FamilyObject_ContactStrikeExcept) {
  direct_strike(c, site, DirectStrike{0x10101, false, guest_data::FamilyClassDescriptor04, true, true});
}

GUEST_FUNCTION(0xD1780, FamilyObject_ContactPushOutStrike2) {
  direct_strike(c, site, DirectStrike{0x10301, true, 0, true, true});
}

GUEST_FUNCTION(0xD1AC0, FamilyObject_ContactStrike) {
  direct_strike(c, site, DirectStrike{0x10800, false, 0, false, true});
}

// Uses the same flags as FamilyObject_ContactStrike, with a class exception added.
GUEST_FUNCTION(0xD1D80, FamilyObject_ContactStrikeExcept2) {
  direct_strike(c, site, DirectStrike{0x10800, false, guest_data::FamilyClassDescriptor07, false, true});
}

GUEST_FUNCTION(0xD2160, FamilyObject_ContactStrike2) {
  direct_strike(c, site, DirectStrike{0x10101, false, 0, true, true});
}

// Alone among the direct handlers it leaves bit 19 out, so slot 45 and the record see identical
// flags.
GUEST_FUNCTION(0xD2810, FamilyObject_ContactStrike3) {
  direct_strike(c, site, DirectStrike{0x1010101, false, 0, true, false});
}

// The gated handler: closed while +1064 is above the floor; the strike record is written over the
// caller's contact record.
GUEST_FUNCTION(0xD2B70, FamilyObject_ContactStrikeGated) {
  uint32_t self = c.g_ecx;
  // The gate is tested before any call, so a closed handler has no effect at all. A value equal to
  // the floor is open: 0.5 above a floor of 0 is closed, 0 is not.
  if (ldf32(self + FamilyObject::kGate) > ldf32(guest_data::FloatZero)) return answer(c, false);
  uint32_t other = c.arg(0);
  uint32_t contact = c.arg(1);
  c.icall(site(1), guest_addr::GetActiveCharacterKindMask);
  uint32_t flags = 0x810101u | c.g_eax;
  c.icall_this(site(2), guest_addr::SceneObject_GetLink324, other);
  uint32_t target = c.g_eax;
  c.vcall(site(3), target, FamilyObject::kSlotAcceptsStrike, flags);
  if (c.al() == 0) return answer(c, true);
  // Writing waits until slot 45 has accepted, so a refused contact keeps its contents. After it
  // the push-out is zero and the original contact data in the five fields is gone.
  build_strike_record(contact, ld32(self + FamilyObject::kSceneObject), flags);
  c.vcall(site(4), target, FamilyObject::kSlotTakeStrike, contact);
  answer(c, true);
}

GUEST_FUNCTION(0xD25C0, FamilyObject_ContactSphereStrike) { sphere_strike(c, site, 0x20101, false); }

GUEST_FUNCTION(0xD2E20, FamilyObject_ContactSphereStrike2) { sphere_strike(c, site, 0x20001, false); }

// The one sphere handler that spares the shooter and reports the hit to it.
GUEST_FUNCTION(0xD3060, FamilyObject_ContactSphereStrikeReport) { sphere_strike(c, site, 0x20004, true); }
