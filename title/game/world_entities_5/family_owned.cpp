// The owned objects of TimedAnimatedObjectB and EntityE1 and their destructors, the family's
// hit reactions and its small forwarding methods.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/world_entities_5/world_entities_5.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

constexpr uint32_t kHitKindMask = 0x8FF;
constexpr uint32_t kHitKindTouch = 0x11;        // bits 0 and 4 of the kind word
constexpr uint32_t kHeldReaction = 0x8000;      // bit 15 of +952
constexpr uint32_t kNoReactAnimationA = 0x09000028u;
constexpr uint32_t kNoReactAnimationB = 0x09000073u;
constexpr float kLightHit = 0.5f;
constexpr float kHardHit = 2.0f;

// The kind word of a hit record.
namespace HitRecord {
inline constexpr uint32_t kKind = 64;
}  // namespace HitRecord

// Slot 153 with (strength, 0, 0) unless one of the two animations runs.
void owned_react(GuestContext& c, uint32_t ret, uint32_t self, float strength) {
  uint32_t anim = ld32(self + EntityFamilyE::kCurrentAnimation);
  if (anim == kNoReactAnimationA || anim == kNoReactAnimationB) return;
  c.vcall(ret, self, EntityFamilyE::kSlotReaction, strength, 0u, 0u);
}

}  // namespace

// (The title keeps an exception-unwind frame around both destructors; no document gives its
// handler, so none is linked here.)
GUEST_FUNCTION(0x17EC60, TimedAnimatedObjectB_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::AnimatedChildHolder_vtable);
  we5_destroy_owned(c, site(1), self + TimedAnimatedObjectB::kEffectObject);
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17ECD0, EntityE1_Destruct) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::EntityE1_vtable);
  we5_destroy_owned(c, site(1), self + EntityE1::kMarkerObject);
  c.call_this(site(2), TimedAnimatedObjectB_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x17EE60, EntityE1_DeletingDestruct) { deleting_dtor(c, site, EntityE1_Destruct); }

GUEST_FUNCTION(0x17EE50, EntityFamilyE_GetDescriptor2) {
  c.g_eax = guest_data::EntityFamilyE_TypeDescriptor2;
  c.ret(0);
}

GUEST_FUNCTION(0x17ED40, EntityFamilyE_ReactToHitA) {
  uint32_t self = c.g_ecx;
  uint32_t kind = ld32(c.arg(0) + HitRecord::kKind);
  float strength = kLightHit;
  if ((kind & kHitKindMask) != 0) {
    if ((ld32(self + EntityFamilyE::kObjectBits) & kHeldReaction) != 0 && (kind & kHitKindTouch) != 0) {
      c.vcall(site(1), self, EntityFamilyE::kSlotReact79);
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    strength = kHardHit;
  }
  owned_react(c, site(2), self, strength);
  c.g_eax = 0;
  c.ret(4);
}

GUEST_FUNCTION(0x17EDD0, EntityFamilyE_ReactToHitB) {
  uint32_t self = c.g_ecx;
  uint32_t kind = ld32(c.arg(0) + HitRecord::kKind);
  float strength = kLightHit;
  if ((kind & kHitKindMask) != 0) {
    if ((kind & kHitKindTouch) != 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
    strength = kHardHit;
  }
  owned_react(c, site(1), self, strength);
  c.g_eax = 0;
  c.ret(4);
}

// A jump through the object's slot 182: the caller's frame stays as it is.
GUEST_FUNCTION(0x17EDC0, EntityFamilyE_ForwardToSlot182) {
  uint32_t vt = ld32(c.g_ecx);
  c.ijump(ld32(vt + 4 * EntityFamilyE::kSlotForward182));
}

GUEST_FUNCTION(0x17EE40, EntityFamilyE_ReleaseControllerTarget) {
  c.ijump(guest_addr::GameObject_ReleaseControllerTarget);
}
