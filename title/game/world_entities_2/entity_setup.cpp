// The Entity324E50 family's set-up variants and their common step, the idle, interaction and
// timer hooks, and the destruction of the member that holds a second object.
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;

constexpr uint32_t kAttachParam = 0x0200005Fu;
constexpr uint32_t kAttachType = 0x0100000Du;
constexpr uint32_t kCommonKind = 9;
// The two masks share no bit. Clearing and then setting turns 0xFFFF into 0xB727.
constexpr uint32_t kFlagsCleared = 0x48D8;
constexpr uint32_t kFlagsSet = 0x320;
constexpr uint32_t kCodeClear = 1;
constexpr uint32_t kCodeHoldOff = 256;
constexpr uint32_t kFlag1280Bit2 = 0x4;

// The range parameters a set-up variant writes; NaN marks a field it leaves alone.
struct EntityRanges {
  // Initialised by position, so the order here must match the brace lists in the set-up variants.
  // NaN is honoured for r1380, r1408 and hold; in the other four it would be stored like any
  // number.
  float r1356, r1368, r1400, reach, r1380, r1408, hold;
};

// A value compares unequal to itself when it is NaN, and that is how the optional fields are
// skipped. The test depends on the compiler honouring NaN comparisons. Ranges 1364, 1404 and 1384
// are zeroed for each variant.
void entity_write_ranges(uint32_t self, const EntityRanges& r) {
  stf32(self + AB::kRange1356, r.r1356);
  stf32(self + AB::kRange1368, r.r1368);
  stf32(self + AB::kRange1400, r.r1400);
  stf32(self + AB::kReach, r.reach);
  if (r.r1380 == r.r1380) stf32(self + AB::kRange1380, r.r1380);
  stf32(self + AB::kRange1364, 0.0f);
  stf32(self + AB::kRange1404, 0.0f);
  stf32(self + AB::kRange1384, 0.0f);
  if (r.r1408 == r.r1408) stf32(self + AB::kRange1408, r.r1408);
  if (r.hold == r.hold) stf32(self + AB::kHoldDuration, r.hold);
}

constexpr float kUnset = std::numeric_limits<float>::quiet_NaN();

// The caller passes its own site value, so the guest call is attributed to the set-up function and
// not to this helper.
void entity_ensure_attachment(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kAttachParam, kAttachType);
}

// Copies the clock as a raw word, so the float's bits arrive without conversion. Both words must
// be written together: a fresh duration beside an old clock reading would not describe a newly
// started timer.
void entity_start_timer(uint32_t timer, float seconds) {
  stf32(timer + CountdownTimer::kRemaining, seconds);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

// Restores this class's vtable first, so virtual calls made during teardown resolve here. The held
// object goes before the base destructor runs, and its field is zeroed so that nothing later sees
// a destroyed pointer. The exception state is 0 while this class's part is torn down and -1 once
// the base takes over; the link must be undone before returning.
GUEST_FUNCTION(0x167380, Entity324B60_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t eh = guest_eh_link(c, guest_addr::Entity324B60_Destruct_Unwind);
  guest_eh_set_state(eh, 0);
  st32(self, guest_data::Entity324B60_vtable);
  uint32_t held = ld32(self + EL::kHeld);
  if (held != 0) {
    c.icall_this(site(1), guest_addr::RegisteredObject_Destroy, held);
    st32(self + EL::kHeld, 0);
  }
  guest_eh_set_state(eh, -1);
  c.icall_this(site(2), guest_addr::AnimatedGameObjectBase_Destruct, self);
  guest_eh_unlink(c, eh);
  c.ret(0);
}

GUEST_FUNCTION(0x1673F0, Entity324B60_GetTypeDescriptor) {
  c.g_eax = guest_data::Entity324B60_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x167400, Entity324B60_DeletingDestructor) { deleting_dtor(c, site, Entity324B60_Destruct); }

// Finishes a set-up with random rate, hold, area record, timer, kind and flags. It sets no result
// of its own, so the caller supplies the answer. With an item there are two random draws, without
// one a single draw.
GUEST_FUNCTION(0x167420, Entity324E50_SetUpCommon) {
  uint32_t self = c.g_ecx;
  uint32_t item = placed_first_item(self);
  if (item != 0) {
    c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
    double r = c.fpop();
    // The rate is 0.75 + 0.5 * r, rounded after each step as the x87 control word asks: r = 0.5
    // gives 1.0.
    double v = c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatHalf)), r);
    v = c.fprec(static_cast<double>(ldf32(guest_data::FloatThreeQuarters)) + v);
    stf32(item + PlacedModelItem::kRate, static_cast<float>(v));
  }
  c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
  // The drawn value is not used, but it has to be popped or it would stay on the x87 stack. The
  // call itself remains part of the sequence of draws on the shared seed.
  c.fpop();
  stf32(self + AB::kHoldDuration, 0.5f);
  c.vcall(site(3), self, EL::kSlotMode, 10.0f);
  c.icall_this(site(4), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + AB::kId1196),
               ld32(self + AB::kId1200));
  st8(self + AB::kFlagByte1343, ld8(self + AB::kFlagByte1343) | AB::kListenerMember);
  entity_start_timer(self + AB::kActionTimer, 1.0f);
  st32(self + AB::kPlacementKind, kCommonKind);
  st32(self + AB::kWord976, 1);
  st32(self + PlacedObject2::kFlags, (ld32(self + PlacedObject2::kFlags) & ~kFlagsCleared) | kFlagsSet);
  c.ret(0);
}

// Writes all seven ranges, including the hold. Kind 0 skips the area record and the asset
// reference, yet the answer is 2 on both paths.
GUEST_FUNCTION(0x1672C0, Entity324E50_SetUpLarge) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, PlacedObject2::kSlotHook37, 0u, 0u);
  entity_write_ranges(self, {16.0f, 36.0f, 50.0f, 4.5f, 3.0f, 10.0f, 2.0f});
  entity_ensure_attachment(c, site(2), self);
  if (ld32(self + AB::kPlacementKind) != 0) {
    c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + AB::kId1196), 0u);
    c.icall_this(site(4), guest_addr::GameObject_CreateAssetRef1168, self, ld32(self + AB::kId1192));
  }
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x167C40, Entity324E50_SetUpSized) {
  uint32_t self = c.g_ecx;
  // Read before the hook and the other calls, so the scale written below is the size on entry even
  // if one of them changes the field. It is handled as raw float bits throughout.
  uint32_t s = ld32(self + EL::kCurrentSize);
  // The hit count picks a 4-byte float from the table: 1 hit reads the second entry.
  st32(self + EL::kTargetSize, ld32(guest_data::Entity324E50_SizeTable + 4 * ld32(self + EL::kHits)));
  c.vcall(site(1), self, PlacedObject2::kSlotHook37, 0u, 0u);
  entity_ensure_attachment(c, site(2), self);
  entity_write_ranges(self, {4.0f, 14.0f, 20.0f, 3.0f, kUnset, kUnset, kUnset});
  c.icall_this(site(3), guest_addr::GameObject_EnsureAreaRecord1176, self, ld32(self + AB::kId1196), 0u);
  st8(self + AB::kFlagByte1343, ld8(self + AB::kFlagByte1343) | AB::kListenerMember);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  st32(scene + SceneNode::kScale + Vec4::kX, s);
  st32(scene + SceneNode::kScale + Vec4::kY, s);
  st32(scene + SceneNode::kScale + Vec4::kZ, s);
  st32(scene + SceneNode::kScale + Vec4::kW, 0);
  // The scale has just changed, so the node's world data must no longer count as current.
  st8(scene + SceneNode::kWorldValid, 0);
  entity_start_timer(self + AB::kActionTimer, 1.0f);
  c.g_eax = 2;
  c.ret(0);
}

// Leaves the hold unset in its ranges because the common step writes 0.5 there. The answer is set
// after that call, which may leave anything in EAX.
GUEST_FUNCTION(0x167F90, Entity324E50_SetUpPlain) {
  uint32_t self = c.g_ecx;
  entity_ensure_attachment(c, site(1), self);
  entity_write_ranges(self, {10.0f, 14.0f, 20.0f, 6.0f, kUnset, kUnset, kUnset});
  c.call_this(site(2), Entity324E50_SetUpCommon, self);
  c.g_eax = 2;
  c.ret(0);
}

// (record by value): AL = 1 once the hold-off has run out, else the record test's answer.
GUEST_FUNCTION(0x167280, Entity324E50_TestInteraction) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObjectP_CheckTimedFlag, self);
  if (c.al() != 0) {
    c.set_al(1);
    c.ret(16);
    return;
  }
  // The 16-byte record sits in the argument area, so its address is passed on instead of a copy.
  // AL is left as the callee set it and becomes this function's answer.
  c.icall_this(site(2), guest_addr::GameObjectP_TestStepReach, self, c.arg_addr(0));
  c.ret(16);
}

GUEST_FUNCTION(0x1672B0, Entity324E50_OnInteraction) {
  c.icall_this(site(1), guest_addr::GameObjectP_OnContactWithHitTimer, c.g_ecx, c.arg(0));
  // The callee's result is discarded and the answer is 0 in each case.
  c.g_eax = 0;
  c.ret(4);
}

// The alarm bit chooses the entry: alarmed restarts the idle animation with entry value 0.5, calm
// requests it with 10.0 and refreshes the motion bit from the target test. The alarm is cleared at
// the end, after it has been used, so one alert affects one entry.
GUEST_FUNCTION(0x1674E0, Entity324E50_EnterIdle) {
  uint32_t self = c.g_ecx;
  {
    // The inner block bounds the life of this guest stack local; the calls after it no longer need
    // the vector.
    GuestLocal v(c, Vec4::kSize, 4);
    c.vcall(site(1), self, EL::kSlotReadVector, v.addr());
    if ((ld8(self + AB::kFlagByte1348) & AB::kAlarm) != 0) {
      c.icall_this(site(2), guest_addr::GameObject_RestartAnimation, self, kAnimIdle);
      stf32(self + AB::kEntryValue, 0.5f);
    } else {
      c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, kAnimIdle);
      c.icall_this(site(4), guest_addr::GameObjectP_UpdateTargetInReach, self, v.addr());
      uint8_t b = ld8(self + AB::kFlagByte1347);
      st8(self + AB::kFlagByte1347, c.al() != 0 ? (b | AB::kMotionResult) : (b & ~AB::kMotionResult));
      stf32(self + AB::kEntryValue, 10.0f);
    }
  }
  st32(self + AB::kWord1440, 0);
  st32(self + AB::kWord968, 0);
  c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, self + AB::kEntryValue, 0u);
  // The motion bit is inside the kept mask, so what was stored above survives while bit 0 is set.
  st8(self + AB::kFlagByte1347, (ld8(self + AB::kFlagByte1347) & AB::kKeep1347) | 1);
  st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) & ~AB::kAlarm);
  c.ret(4);
}

// Unlike EnterIdle it leaves bit 0 of byte 1347 clear after masking, and uses an entry value of 0.
GUEST_FUNCTION(0x167590, Entity324E50_StartAnimation117) {
  uint32_t self = c.g_ecx;
  entity_start_timer(self + EL::kEventTimer, 1.0f);
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kAnim117);
  st32(self + AB::kEntryValue, 0);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + AB::kEntryValue, 0u);
  st8(self + AB::kFlagByte1347, ld8(self + AB::kFlagByte1347) & AB::kKeep1347);
  st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) & ~AB::kAlarm);
  c.ret(0);
}

// (code, unused): code 1 clears a flag; code 256 arms a random hold-off while idle.
GUEST_FUNCTION(0x167940, Entity324E50_OnCode) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  if (code == kCodeClear) {
    st32(self + AB::kFlags1280, ld32(self + AB::kFlags1280) & ~kFlag1280Bit2);
  } else if (code == kCodeHoldOff) {
    // The armed bit keeps a repeated code from drawing again and restarting a hold-off that is
    // already running.
    if (ld32(self + AB::kCurrentAnimation) == kAnimIdle && (ld8(self + AB::kFlagByte1345) & AB::kHoldOffArmed) == 0) {
      st8(self + AB::kFlagByte1345, ld8(self + AB::kFlagByte1345) | AB::kHoldOffArmed);
      c.icall_this(site(1), guest_addr::Random_Float, guest_data::GameRandomSeed);
      stf32(self + AB::kHoldOffTimer + CountdownTimer::kRemaining, static_cast<float>(c.fpop()));
      st32(self + AB::kHoldOffTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    }
  }
  c.ret(8);
}

// (a, unused): AL = 1 with the alarm bit set when the character passes the object's point test.
GUEST_FUNCTION(0x167B50, Entity324E50_AlertIfCharacterNear) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  c.icall_this(site(1), guest_addr::Character_IsInState17Or18, ld32(guest_data::ActiveCharacter));
  if (c.al() != 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_TestActiveCharacterAtPoint, self, a, 0u);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(8);
    return;
  }
  st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) | AB::kAlarm);
  c.set_al(1);
  c.ret(8);
}
