// The Entity324E50 family's event reactions: the child spawn and its alarm, the hit that splits
// the entity, the masked signal handler, the placement, two set-up variants, and the held object
// of Entity324B60.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/world_entities_2/entity_324e50.h"

namespace {

namespace AB = AnimBase2;
namespace EL = Entity324E50Layout;
namespace CL = Entity3262E0Layout;

constexpr uint32_t kChildKey41 = 0x41000072u;
constexpr uint32_t kChildKey42 = 0x42000075u;
constexpr uint32_t kHitEffect = 0x0400006Au;
constexpr uint32_t kAlertPoint = 32;
// The count is raised before it is compared, so hits 1 and 2 split the entity and hit 3 takes the
// exit slot.
constexpr uint32_t kHitsBeforeExit = 3;
constexpr uint32_t kSlotExit = 86;
constexpr uint32_t kSlotSignal88 = 56;
constexpr uint32_t kSlotSignal44 = 52;
constexpr uint32_t kSlotSignal22 = 57;
constexpr uint32_t kPlacementKind = 9;
constexpr uint32_t kPlacementId = 0x20000040u;
constexpr uint32_t kPlacementAnim = 0x090000EBu;
constexpr float kPlacementDelay = 1.3f;
constexpr uint32_t kHeldPoint = 0x10000006u;
constexpr uint32_t kHeldTypeGrip = 0x04000085u;
constexpr uint32_t kHeldTypeLoose = 0x040000B7u;
constexpr uint32_t kHeldEventWord = 556;       // the held object's last event
constexpr uint32_t kHeldQueryRecord = 48;
constexpr float kGripSeconds = 6.0f;
// Clears bits 4 and 5 of the target mode flags, after which kEventTargetFixed sets bit 4 alone:
// 0x30 becomes 0x10, and the other bits are kept.
constexpr uint16_t kEventTargetMask = 0xFFCF;
constexpr uint16_t kEventTargetFixed = 0x10;

// Byte offsets into the guest record. The IDs do not lie in the order of their fields in the
// entity: offset 20 goes to field 1196 and offset 24 to field 1192.
struct PlacementRecord {
  static constexpr uint32_t kCategories = 12;
  static constexpr uint32_t kId1196 = 20;
  static constexpr uint32_t kId1192 = 24;
  static constexpr uint32_t kId1200 = 28;
};

// Writes the remaining seconds together with the current game clock. The clock goes over as a raw
// word, so its bits are unchanged.
void events_start_timer(uint32_t timer, float seconds) {
  stf32(timer + CountdownTimer::kRemaining, seconds);
  st32(timer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Reloads the hold timer from the entity's own duration field, copying the float as a raw word.
void events_restart_hold(uint32_t self) {
  st32(self + AB::kHoldTimer + CountdownTimer::kRemaining, ld32(self + AB::kHoldDuration));
  st32(self + AB::kHoldTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

// Slots 34 and 176, then for the spawn event the target point above p.
void events_preamble(GuestContext& c, GuestSite site, uint32_t self, uint32_t p) {
  // Slot 34 answers with a float on the FPU stack. The answer is unused, so it has to be popped to
  // leave the stack balanced.
  c.vcall(site(1), self, EL::kSlotTurn, EL::kTurnRate);
  c.fpop();
  c.vcall(site(2), self, EL::kSlotPrepare, EL::kPrepareCode, 0.0f);
  // The event is read after both slot calls, so a change they make to it counts here.
  if (ld32(self + PlacedObject2::kEvent) == kEventSpawn) {
    // The sum is formed in double, passed through fprec and then narrowed to float. With p.y 2.0
    // and an offset of 0.5 the target gets y 2.5.
    float y = static_cast<float>(
        c.fprec(static_cast<double>(ldf32(p + Vec4::kY)) + static_cast<double>(ldf32(guest_data::Float_30B7E0))));
    c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ldf32(p + Vec4::kX), y, ldf32(p + Vec4::kZ),
                 ldf32(p + Vec4::kW));
  }
}

// The masked signal: forwarded to slot 56, 52 or 57 (alarm cleared) once the event timer has run
// out, else the group mask cleared, the action step and the action timer. `on22` runs before slot
// 57. EAX is the forwarded answer in the forwarding cases.
template <class On22>
void events_signal(GuestContext& c, GuestSite site, uint32_t first, On22 on22) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0), b = c.arg(1), mask = c.arg(2);
  c.icall_this(site(first), guest_addr::CountdownTimer_Update, self + EL::kEventTimer);
  // While the timer has not run out the signal is dropped with no other change. Three arguments
  // are popped here as on the other paths.
  if (c.al() == 0) {
    c.ret(12);
    return;
  }
  // Passes on the whole mask but not a and b. Nothing is called after the slot, so its EAX stays
  // as this handler's answer.
  auto forward = [&](uint32_t slot, uint32_t n) {
    st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) & ~AB::kAlarm);
    c.vcall(site(n), self, slot, mask);
    c.ret(12);
  };
  // The order of the tests settles masks with several bits: 0x82 matches 0x88 and 0x22 but goes to
  // slot 56, and 0x06 goes to slot 52 ahead of 57.
  if ((mask & 0x88) != 0) return forward(kSlotSignal88, first + 1);
  if ((mask & 0x44) != 0) return forward(kSlotSignal44, first + 2);
  if ((mask & 0x22) != 0) {
    on22(self);
    return forward(kSlotSignal22, first + 3);
  }
  // Reached by masks with none of the tested bits, such as 0x11. The alarm bit stays as it was,
  // and a missing scene object skips just the group mask.
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(first + 4), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
  c.icall_this(site(first + 5), guest_addr::GameObjectP_ActionStep, self, a, b, mask);
  events_start_timer(self + AB::kActionTimer, 1.0f);
  c.ret(12);
}

// Places the held object at the point 0x10000006 of this object's model with this object's
// rotation, when an attachment answers for the point.
bool events_query_point(GuestContext& c, uint32_t ret, uint32_t scene, uint32_t record) {
  // The answer is written into the caller's record, whose first 16 bytes are then used as the
  // position. The record must not be read when this returns false.
  c.icall_this(ret, guest_addr::SceneObject_QueryAttachments, scene, kHeldPoint, record, 0u, 0u);
  return c.g_eax != 0;
}

void events_place_held(GuestContext& c, uint32_t ret1, uint32_t ret2, uint32_t self, uint32_t held, uint32_t record) {
  uint32_t held_scene = ld32(held + RegisteredObject::kSceneObject);
  // A held object without a scene object is left unplaced, but its owner still keeps it.
  if (held_scene == 0) return;
  c.icall_this(ret1, guest_addr::SceneObject_SetPosition, held_scene, record);
  // The rotation is copied to guest stack memory, so the callee gets the address of a copy and not
  // of this object's own scene node.
  GuestLocal rot(c, Vec4::kSize, 4);
  guest_copy(rot.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kRotation, Vec4::kSize);
  c.icall_this(ret2, guest_addr::SceneObject_SetVector216, ld32(held + RegisteredObject::kSceneObject), rot.addr());
}

// Clearing the field after the destroy keeps the owner from using the pointer again, and makes a
// second drop do nothing.
void events_drop_held(GuestContext& c, uint32_t ret, uint32_t self) {
  uint32_t held = ld32(self + EL::kHeld);
  if (held == 0) return;
  c.icall_this(ret, guest_addr::RegisteredObject_Destroy, held);
  st32(self + EL::kHeld, 0);
}

}  // namespace

// Runs the common preamble, then reacts to the spawn or the reach event. The event field is read
// anew before each test instead of being kept in a local, so a change made by an earlier step is
// seen.
GUEST_FUNCTION(0x1682F0, Entity324E50_OnAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  events_preamble(c, site, self, p);
  if (ld32(self + PlacedObject2::kEvent) == kEventSpawn) c.call_this(site(4), Entity324E50_SpawnChild, self);
  if (ld32(self + PlacedObject2::kEvent) == kEventReach) {
    c.vcall(site(5), self, 177, p, 2.0f);
    // A signed comparison of the live children with the limit. With a limit of 2, one live child
    // frees the target and two switch the mode instead.
    if (lds32(self + AB::kLiveChildren) < lds32(self + AB::kChildLimit)) {
      st32(self + GameObject::kTargetPointer, 0);
      st16(self + GameObject::kTargetModeFlags,
           static_cast<uint16_t>((ld16(self + GameObject::kTargetModeFlags) & kEventTargetMask) | kEventTargetFixed));
      c.vcall(site(6), self, EL::kSlotFreeTarget);
    } else {
      c.vcall(site(7), self, EL::kSlotMode, EL::kModeValue);
    }
    // Both branches restart the hold timer; the spawn event does not.
    events_restart_hold(self);
  }
  c.ret(4);
}

// Creates the child at the entity's scene position, attaches it to the entity and links it into
// the child list. Returns the child in EAX, or 0 when the factory gives none, in which case
// nothing is attached or linked.
GUEST_FUNCTION(0x168270, Entity324E50_SpawnChild) {
  uint32_t self = c.g_ecx;
  uint32_t child;
  {
    // The inner scope gives the guest stack space back before c.ret runs, which needs the stack
    // pointer where it was on entry.
    GuestLocal q(c, Vec4::kSize, 4);
    guest_copy(q.addr(), ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition, Vec4::kSize);
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kChildKey41, kChildKey42,
                 q.addr(), 0.0f, 0.0f);
    child = c.g_eax;
  }
  if (child != 0) {
    c.icall_this(site(2), guest_addr::StretchSegment_AttachToOwner, child, self);
    // This link is what Entity3262E0_AlertSpawner later follows back from the child's node to find
    // the spawner.
    c.icall_this(site(3), guest_addr::ListNode_InsertAfterIfUnlinked, self + EL::kChildren, child + CL::kNode);
  }
  c.g_eax = child;
  c.ret(0);
}

// this = a child: raises the alarm bit of its spawner when the character passes its point test.
GUEST_FUNCTION(0x168410, Entity3262E0_AlertSpawner) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_IsInState17Or18, ld32(guest_data::ActiveCharacter));
  if (c.al() != 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::GameObject_TestActiveCharacterAtPoint, self, kAlertPoint, 0u);
  if (c.al() == 0) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  // The spawner is reached through the list node and may be null. AL is 1 even then, because it
  // reports the point test and not whether an alarm was raised.
  c.icall_std(site(3), guest_addr::ListNode_PrevPayload, self + CL::kNode);
  uint32_t spawner = c.g_eax;
  if (spawner != 0) st8(spawner + AB::kFlagByte1348, ld8(spawner + AB::kFlagByte1348) | AB::kAlarm);
  c.set_al(1);
  c.ret(0);
}

// Handles the hit event alone; for other events it returns AL 0 and changes nothing. A hit spawns
// the effect, raises the count, then either shrinks the entity and makes two clones or calls the
// exit slot.
GUEST_FUNCTION(0x1688E0, Entity324E50_OnHitEvent) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PlacedObject2::kEvent) != kEventHit) {
    c.set_al(0);
    c.ret(0);
    return;
  }
  c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, kHitEffect, ld32(self + RegisteredObject::kSceneObject),
                0.0f);
  uint32_t hits = ld32(self + EL::kHits) + 1;
  st32(self + EL::kHits, hits);
  if (hits < kHitsBeforeExit) {
    // The new count is the table index, so the first hit takes entry 1 and the second entry 2. The
    // third hit leaves the size as it is.
    st32(self + EL::kTargetSize, ld32(guest_data::Entity324E50_SizeTable + 4 * hits));
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal v(c, Vec4::kSize, 4);
    GuestLocal out(c, Vec4::kSize, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    c.icall_this(site(2), guest_addr::BuildRotationMatrix, m.addr(), scene + SceneNode::kRotation, 4u);
    // Numbers the call sites across the loop: 3 and 4 for the first side, 5 and 6 for the second.
    // Site 7 is left for the exit slot.
    uint32_t n = 3;
    // One clone on each side, one unit along the entity's local x axis.
    for (float side : {1.0f, -1.0f}) {
      stf32(v.addr() + Vec4::kX, side);
      stf32(v.addr() + Vec4::kY, 0.0f);
      stf32(v.addr() + Vec4::kZ, 0.0f);
      // With w 0 the vector is a direction, so a translation in the matrix adds nothing, and the
      // sum below keeps the w of the position.
      stf32(v.addr() + Vec4::kW, 0.0f);
      c.icall_std(site(n++), guest_addr::Xgx_VectorTransform, out.addr(), v.addr(), m.addr());
      // Looked up again for each side, because a clone has been spawned in between.
      uint32_t pos = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
      for (uint32_t k = 0; k < Vec4::kSize; k += 4)
        stf32(out.addr() + k, static_cast<float>(c.fprec(static_cast<double>(ldf32(pos + k)) + ldf32(out.addr() + k))));
      c.icall_this(site(n++), guest_addr::Entity324E50_SpawnClone, self, out.addr());
    }
  } else {
    c.vcall(site(7), self, kSlotExit);
  }
  // Set after a split as well as after the exit.
  st32(self + AB::kLifeState, 0xFFFFFFFFu);
  c.set_al(1);
  c.ret(0);
}

// Uses the shared handler with no extra work before slot 57.
GUEST_FUNCTION(0x168830, Entity324E50_OnSignal) { events_signal(c, site, 1, [](uint32_t) {}); }

// (record, unused): the placement's IDs and flags, the set-up, the placement animation.
GUEST_FUNCTION(0x168610, Entity324E50_ApplyPlacement) {
  uint32_t self = c.g_ecx;
  uint32_t r = c.arg(0);
  st32(self + AB::kPlacementKind, kPlacementKind);
  st32(self + AB::kId1196, ld32(r + PlacementRecord::kId1196));
  st32(self + AB::kId1192, ld32(r + PlacementRecord::kId1192));
  st32(self + AB::kId1200, ld32(r + PlacementRecord::kId1200));
  st32(self + PlacedObject2::kCategories, ld32(r + PlacementRecord::kCategories));
  st32(self + AB::kId1188, kPlacementId);
  // The IDs and categories are stored first, so the set-up slot can already read them. Its EAX
  // becomes the life state.
  c.vcall(site(1), self, EL::kSlotSetUp);
  st32(self + AB::kLifeState, c.g_eax);
  // Holds signals back: the signal handler drops them until this timer has run out.
  events_start_timer(self + EL::kEventTimer, kPlacementDelay);
  c.icall_this(site(2), guest_addr::GameObject_RestartAnimation, self, kPlacementAnim);
  st32(self + AB::kEntryValue, 0);
  // Takes the address of the value, so the zero must be stored before the call.
  c.icall_this(site(3), guest_addr::GameObject_SetModelEntryValue, self, self + AB::kEntryValue, 0u);
  st8(self + AB::kFlagByte1347, ld8(self + AB::kFlagByte1347) & AB::kKeep1347);
  st8(self + AB::kFlagByte1348, ld8(self + AB::kFlagByte1348) & ~AB::kAlarm);
  // Loaded again because the calls since the set-up may have overwritten EAX.
  c.g_eax = ld32(self + AB::kLifeState);
  c.ret(8);
}

namespace {

// Shared body of the two set-ups. The ranges are written before the common set-up runs, so it
// finds the values of the chosen variant. Returns 2 in EAX.
void events_setup(GuestContext& c, GuestSite site, float r1356, float reach, bool wide) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, 0x0200005Fu, 0x0100000Du);
  stf32(self + AB::kRange1356, r1356);
  stf32(self + AB::kRange1368, 14.0f);
  stf32(self + AB::kRange1400, 20.0f);
  stf32(self + AB::kReach, reach);
  stf32(self + AB::kRange1364, 0.0f);
  stf32(self + AB::kRange1404, 0.0f);
  stf32(self + AB::kRange1384, 0.0f);
  c.icall_this(site(2), guest_addr::Entity324E50_SetUpCommon, self);
  if (wide) c.icall_this(site(3), guest_addr::CameraOwner_RegisterKey17000008, self);
  c.g_eax = 2;
  c.ret(0);
}

}  // namespace

GUEST_FUNCTION(0x168450, Entity324E50_SetUpWide) { events_setup(c, site, 10.0f, 6.0f, true); }
GUEST_FUNCTION(0x1685A0, Entity324E50_SetUpNarrow) { events_setup(c, site, 4.0f, 2.0f, false); }

// Shares the preamble with Entity324E50, but its spawn event makes a held object, and its reach
// event switches the mode without counting children.
GUEST_FUNCTION(0x169880, Entity324B60_OnAnimationEvent) {
  uint32_t self = c.g_ecx;
  uint32_t p = c.arg(0);
  events_preamble(c, site, self, p);
  if (ld32(self + PlacedObject2::kEvent) == kEventSpawn) c.call_this(site(4), Entity324B60_SpawnHeldObject, self);
  if (ld32(self + PlacedObject2::kEvent) == kEventReach) {
    c.vcall(site(5), self, EL::kSlotMode, EL::kModeValue);
    events_restart_hold(self);
  }
  c.ret(4);
}

// Spawns the held object at the model point and returns it in EAX. Without an attached item or an
// answer for the point it returns 0 and leaves the held field alone.
GUEST_FUNCTION(0x168E10, Entity324B60_SpawnHeldObject) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t item = game_scene_first_attachment(scene);
  if (item == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  {
    GuestLocal r(c, kHeldQueryRecord, 4);
    if (!events_query_point(c, site(1), scene, r.addr())) {
      // The local is still in scope at this early return, so its stack space is given back by hand
      // before c.ret.
      r.release();
      c.g_eax = 0;
      c.ret(0);
      return;
    }
    c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + EL::kHeldTimer);
    // The timer is the one Entity324B60_OnSignal starts at 6 seconds; an answer of exactly 1
    // selects the grip type.
    uint32_t type = c.al() == 1 ? kHeldTypeGrip : kHeldTypeLoose;
    uint32_t p = r.addr();
    uint32_t o = guest_data::DefaultOrientation;
    // Position and orientation are passed as raw words, so the float bits reach the callee
    // unchanged.
    c.icall_cdecl(site(3), guest_addr::SpawnAtPosition, ld32(item + PlacedModelItem::kModelRecord), type,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0.0f, 1.0f);
    st32(self + EL::kHeld, c.g_eax);
    // The object was spawned with the default orientation, so it is placed once more to take this
    // object's rotation.
    if (c.g_eax != 0) events_place_held(c, site(4), site(5), self, c.g_eax, p);
  }
  c.g_eax = ld32(self + EL::kHeld);
  c.ret(0);
}

// Keeps the held object on the model point. It is destroyed once its own last event is the spawn
// event, and stays where it is when the point gives no answer.
GUEST_FUNCTION(0x1684D0, Entity324B60_UpdateHeldObject) {
  uint32_t self = c.g_ecx;
  uint32_t held = ld32(self + EL::kHeld);
  if (held == 0) {
    c.ret(0);
    return;
  }
  if (ld32(held + kHeldEventWord) == kEventSpawn) {
    events_drop_held(c, site(1), self);
    c.ret(0);
    return;
  }
  {
    GuestLocal r(c, kHeldQueryRecord, 4);
    if (events_query_point(c, site(2), ld32(self + RegisteredObject::kSceneObject), r.addr()))
      events_place_held(c, site(3), site(4), self, ld32(self + EL::kHeld), r.addr());
  }
  c.ret(0);
}

GUEST_FUNCTION(0x168D30, Entity324B60_OnSignal) {
  // The drop comes before the timer check, so even a signal that is then ignored loses the held
  // object. Site 10 keeps clear of the sites 1 to 6 used by events_signal.
  events_drop_held(c, site(10), c.g_ecx);
  // Runs before slot 57 is called, so the slot's handler finds the timer already started.
  events_signal(c, site, 1, [](uint32_t self) { events_start_timer(self + Entity324E50Layout::kHeldTimer, kGripSeconds); });
}
