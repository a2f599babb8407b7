// Small methods of the animated entities: placement, three set-up variants, the base-animation
// reset, leaving the scene's groups and the listener-chain test.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;

constexpr uint32_t kAnimatedKind9 = 9;
constexpr uint32_t kTypedId1184 = 0x14000024u;
constexpr uint32_t kWord1184 = 1184;
constexpr uint32_t kFlag1324 = 1324;
constexpr uint32_t kRange1388 = 1388;
constexpr uint32_t kRange1392 = 1392;
constexpr uint32_t kTimedTimer = 1504;       // CountdownTimer of the timed variant
constexpr uint32_t kTimedWord = 1512;
constexpr uint32_t kWord564 = GameObject::kBoundAssetId;  // a float here
// Bit of +1280 that asks for the alternative animation; the timed set-up turns it into
// kAltAnimation.
constexpr uint32_t kFlag1280Bit13 = 0x2000;
constexpr uint32_t kAltAnimation = 0x100;    // in +956
constexpr uint32_t kTimedFlag952 = 0x4;
constexpr uint32_t kAnimAlt = 0x090000ECu;
constexpr uint32_t kAnimBase = 0x09000029u;
constexpr uint32_t kGroupMessage = 0x100;

// Byte offsets in the placement record. The ids are not in field order: +20 goes to +1196 and +24
// to +1192.
struct AnimatedPlacement {
  static constexpr uint32_t kCategories = 12;
  static constexpr uint32_t kId1196 = 20;
  static constexpr uint32_t kId1192 = 24;
  static constexpr uint32_t kId1200 = 28;
};

// The caller passes its own site number, so each call keeps a distinct return address. Four
// argument words go with the call.
void animated_ensure_attachment(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, 0x0200005Fu, 0x0100000Du);
}

}  // namespace

// Copies the record into the entity and then runs its virtual set-up. The copies come first
// because a set-up such as AnimatedEntity_SetUpFar reads the kind and the three ids. Of the two
// arguments popped, just the first is read.
GUEST_FUNCTION(0x169FE0, AnimatedEntity_ApplyPlacementKind9) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  st32(self + AB::kPlacementKind, kAnimatedKind9);
  st32(self + AB::kId1196, ld32(r + AnimatedPlacement::kId1196));
  st32(self + AB::kId1192, ld32(r + AnimatedPlacement::kId1192));
  st32(self + AB::kId1200, ld32(r + AnimatedPlacement::kId1200));
  st32(self + PlacedObject2::kCategories, ld32(r + AnimatedPlacement::kCategories));
  c.vcall(site(1), self, Entity324E50Layout::kSlotSetUp);
  // The set-up's answer becomes the life state and also stays in eax as this method's result.
  st32(self + AB::kLifeState, c.g_eax);
  c.ret(8);
}

// Sets the flag, then jumps rather than calls: ecx still holds the entity, and the shared set-up
// returns straight to this method's caller with its own result.
GUEST_FUNCTION(0x16A030, AnimatedEntity_SetUpFlagged) {
  st32(c.g_ecx + kFlag1324, 1);
  c.ijump(guest_addr::TimedAnimatedObjectB_SetUp);
}

GUEST_FUNCTION(0x16A0D0, AnimatedEntity_SetUpFar) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, PlacedObject2::kSlotHook37, 0u, 0u);
  animated_ensure_attachment(c, site(2), self);
  stf32(self + AB::kRange1356, 28.0f);
  stf32(self + AB::kRange1368, 28.0f);
  stf32(self + AB::kRange1380, 6.0f);
  stf32(self + kRange1392, 6.0f);
  // Read as signed, so a negative kind takes the mode branch below.
  int32_t kind = lds32(self + AB::kPlacementKind);
  st32(self + kFlag1324, 1);
  st32(self + AB::kHoldDuration, 0);
  st32(self + kWord1184, kTypedId1184);
  stf32(self + AB::kRange1400, 40.0f);
  stf32(self + AB::kReach, 8.0f);
  stf32(self + kRange1388, 20.0f);
  // Kind 0 gets neither branch. Kinds 8 to 10 build their area record and asset reference from the
  // placement ids; others, such as 7, 11 or -1, switch the mode instead.
  if (kind != 0) {
    if (kind >= 8 && kind <= 10) {
      c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + AB::kId1196),
                   ld32(self + AB::kId1200));
      c.icall_this(site(4), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + AB::kId1192));
    } else {
      c.vcall(site(5), self, Entity324E50Layout::kSlotMode, Entity324E50Layout::kModeValue);
    }
  }
  // AnimatedEntity_ResetAnimation tests this bit before it notifies the listener group.
  st8(self + AB::kFlagByte1343, ld8(self + AB::kFlagByte1343) | AB::kListenerMember);
  c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
  uint32_t obj = c.g_eax;
  // The check must come before the offset is added: a null object plus the link offset would look
  // like a valid address. The receiver is the other object's link, the argument this entity's.
  if (obj != 0)
    c.icall_this(site(7), guest_addr::ListNode_InsertBeforeIfUnlinked, obj + GameObject::kGroupLink,
                 self + GameObject::kGroupLink);
  c.g_eax = 2;
  c.ret(0);
}

// Answers 1 for every object; no field is read.
GUEST_FUNCTION(0x16A1D0, GameObject_CheckLinkChain884) {
  c.g_eax = 1;
  c.ret(0);
}

// Set-up with a countdown and shorter ranges. Unlike AnimatedEntity_SetUpFar it switches the mode
// whatever the placement kind is.
GUEST_FUNCTION(0x16A210, AnimatedEntity_SetUpTimed) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, PlacedObject2::kSlotHook37, 0u, 0u);
  // The remaining time and the clock reading are set together, so the countdown starts from now.
  // With the clock at 12.5 the timer holds 5.0 and 12.5.
  stf32(self + kTimedTimer + CountdownTimer::kRemaining, 5.0f);
  st32(self + kTimedTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + kTimedWord, 0);
  stf32(self + AB::kRange1356, 8.0f);
  stf32(self + AB::kRange1368, 18.0f);
  stf32(self + AB::kRange1400, 26.0f);
  stf32(self + AB::kReach, 6.0f);
  stf32(self + AB::kRange1380, 3.0f);
  stf32(self + AB::kRange1364, 0.0f);
  stf32(self + AB::kRange1404, 0.0f);
  stf32(self + AB::kRange1384, 0.0f);
  // The data object is fetched just when a resource child exists. If bit 0 of its state is set,
  // the request for the alternative animation is withdrawn.
  c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceChild, self, 0u);
  if (c.g_eax != 0) {
    c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
    uint32_t obj = c.g_eax;
    if (obj != 0 && (ld8(obj + PlacedObject2::kState) & 1) != 0)
      st32(self + AB::kFlags1280, ld32(self + AB::kFlags1280) & ~kFlag1280Bit13);
  }
  // Has to follow the block above, which may have cleared the bit. With 0x2000 still set, +956
  // gains 0x100 and keeps its other bits.
  if ((ld32(self + AB::kFlags1280) & kFlag1280Bit13) != 0)
    st32(self + PlacedObject2::kState, ld32(self + PlacedObject2::kState) | kAltAnimation);
  st32(self + PlacedObject2::kFlags, ld32(self + PlacedObject2::kFlags) | kTimedFlag952);
  st32(self + kFlag1324, 1);
  stf32(self + kWord564, 3.0f);
  animated_ensure_attachment(c, site(4), self);
  c.vcall(site(5), self, Entity324E50Layout::kSlotMode, Entity324E50Layout::kModeValue);
  c.g_eax = 2;
  c.ret(0);
}

// Restarts the entity's animation. The alternative one plays once: its bit is cleared after the
// request, so the next reset takes the base animation.
GUEST_FUNCTION(0x16A3F0, AnimatedEntity_ResetAnimation) {
  uint32_t self = c.g_ecx;
  if ((ld32(self + PlacedObject2::kState) & kAltAnimation) != 0) {
    c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kAnimAlt);
    st32(self + PlacedObject2::kState, ld32(self + PlacedObject2::kState) & ~kAltAnimation);
  } else {
    c.icall_this(site(2), guest_addr::GameObject_RequestAnimation, self, kAnimBase);
  }
  // Zeroed before the call, which is given the address of this word and not its value.
  st32(self + AB::kEntryValue, 0);
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + AB::kEntryValue, 0u);
  if ((ld8(self + AB::kFlagByte1343) & AB::kListenerMember) != 0)
    c.icall_this(site(4), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self, kGroupMessage);
  // Keeps bits 4 to 6, sets bits 0, 4 and 5, and clears the rest: 0xFF becomes 0x71.
  st8(self + AB::kFlagByte1347, (ld8(self + AB::kFlagByte1347) & 0x70) | 0x31);
  st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) & ~AB::kAlarm);
  c.ret(4);
}

// Clears the scene object's group mask, then continues in the linked-object reset. Without a scene
// object just the reset runs.
GUEST_FUNCTION(0x16A470, AnimatedEntity_Deactivate) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  // The jump target expects the entity in ecx, and the call above used that register for the scene
  // object.
  c.g_ecx = self;
  c.ijump(guest_addr::GameObject_ResetLinkedObject);
}
