// The movers' per-frame motion: the scene object placed at base + offset, the frame's own deltas
// in the motion record, the local velocity, placement on a parent node, and the carrying of the
// riders with the mover's translation and the displacement its turn causes about its pivot.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/lists.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/class_registry_b/mover_matrix.h"
#include "title/game/class_registry_b/object_chains.h"
#include "title/game/class_registry_b/timed_mover.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/platform.h"

// The carried-motion record of a kind-6 active character (its +4908).
namespace CarriedMotion {
inline constexpr uint32_t kCharacterKind = 1352;
inline constexpr uint32_t kRecord = 4908;
// This offset and the next are taken inside the record that kRecord points to, not inside the
// character.
inline constexpr uint32_t kPosition = 12;  // Vec4
inline constexpr uint32_t kRotation = 28;  // Vec4
inline constexpr uint32_t kCarriedKind = 6;
}  // namespace CarriedMotion

namespace {

// The three rider bits live in the rider's own flags halfword. This one is cleared below once the
// rider's chain link hangs on no list.
constexpr uint16_t kRiderLinkedBit = 0x0001;
constexpr uint16_t kRiderReattached = 0x0002;
constexpr uint16_t kRiderStays = 0x1000;
// Bit of the mover's state word, cleared at the start of each carry step and set again once a
// rider has been carried.
constexpr uint32_t kCarriedThisStep = 0x2000;
constexpr uint8_t kOnParent = 0x08;
constexpr uint8_t kLocalVelocity = 0x04;
constexpr uint32_t kSlotHookSetup = 33;
constexpr uint32_t kSlotHook125 = 125;
constexpr uint32_t kSlotHook127 = 127;

uint32_t motion_scene(uint32_t self) { return ld32(self + RegisteredObject::kSceneObject); }
// Neither pointer is tested, so a caller must know that the object has a scene object and that it
// has a record. TimedObject_UpdateWithHooks checks both for the mover, but nothing here checks
// them for a rider.
uint32_t motion_record(uint32_t self) { return ld32(motion_scene(self) + SceneObject::kLinkB); }

// out = a + b, four floats.
void motion_add4(uint32_t out, uint32_t a, uint32_t b) {
  // Each element is read before it is written, so out may be the same vector as a or b; the pivot
  // and delta sums rely on that. The fourth float is added too.
  for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, ldf32(a + 4 * i) + ldf32(b + 4 * i));
}

// out = a - b, four floats.
void motion_sub4(uint32_t out, uint32_t a, uint32_t b) {
  for (uint32_t i = 0; i < 4; ++i) stf32(out + 4 * i, ldf32(a + 4 * i) - ldf32(b + 4 * i));
}

// The last node of a chain has no next but still points back, so both links must be zero before a
// node counts as free.
bool motion_unlinked(uint32_t node) { return ld32(node + ListNode::kPrevious) == 0 && ld32(node + ListNode::kNext) == 0; }

}  // namespace

// Rebuilds the position from base and offset instead of adding to the old one, so repeated calls
// do not drift. The transform flag is cleared along with it because the position has changed.
GUEST_FUNCTION(0x94EB0, TimedObject_PlaceSceneObject) {
  uint32_t self = c.g_ecx;
  uint32_t scene = motion_scene(self);
  motion_add4(scene + MoverScene::kPosition, self + TimedMover::kBasePosition, self + TimedMover::kOffset);
  st8(scene + MoverScene::kTransformValid, 0);
  c.ret(0);
}

// Overwrites the record's own position delta with the current position less the snapshot, so the
// object must be placed first and anything added to the delta must come later.
GUEST_FUNCTION(0x93710, TimedObject_StorePositionDelta) {
  uint32_t self = c.g_ecx;
  motion_sub4(motion_record(self) + MoverDeltas::kOwnPosition, motion_scene(self) + MoverScene::kPosition,
              self + GameObject::kSnapshotPosition);
  c.ret(0);
}

GUEST_FUNCTION(0x937A0, TimedObject_StoreRotationDelta) {
  uint32_t self = c.g_ecx;
  motion_sub4(motion_record(self) + MoverDeltas::kOwnRotation, motion_scene(self) + MoverScene::kRotation,
              self + GameObject::kSnapshotRotation);
  c.ret(0);
}

// The local velocity turned by the current angles (a matrix with integer zeros) and added to the
// frame's own position delta.
GUEST_FUNCTION(0x93830, TimedObject_AddLocalVelocity) {
  uint32_t self = c.g_ecx;
  uint32_t scene = motion_scene(self);
  {
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal out(c, Vec4::kSize, 4);
    mover_rotation_matrix(c, m.addr(), ldf32(scene + MoverScene::kRotation + Vec4::kX),
                          ldf32(scene + MoverScene::kRotation + Vec4::kY), ldf32(scene + MoverScene::kRotation + Vec4::kZ), 0u);
    c.icall_std(site(1), guest_addr::Xgx_VectorTransform, out.addr(), self + TimedMover::kLocalVelocity, m.addr());
    // The sum goes onto the existing delta, so this must follow the routines that overwrite it and
    // precede the totals in TimedObject_MoveAndCarry.
    uint32_t delta = motion_record(self) + MoverDeltas::kOwnPosition;
    motion_add4(delta, delta, out.addr());
  }
  c.ret(0);
}

// (pivot out): the pivot and the scene object relative to the parent node, the deltas in world.
GUEST_FUNCTION(0x95550, TimedObject_PlaceOnParent) {
  uint32_t self = c.g_ecx;
  uint32_t pivot = c.arg(0);
  c.icall_this(site(1), guest_addr::TimedObject_FindParentNode, self);
  uint32_t parent = c.g_eax;
  // Leaves before writing anything: the pivot, the scene position and the record's deltas keep
  // what the caller had in them.
  if (parent == 0) {
    c.ret(4);
    return;
  }
  motion_add4(pivot, parent + MoverScene::kPosition, self + TimedMover::kBasePosition);
  motion_add4(pivot, pivot, self + TimedMover::kOffset);
  // The scene object receives base + offset without the parent. With the parent at x 100, base 1
  // and offset 1, the pivot is 102 and the scene position 2; a snapshot of 100 then gives a delta
  // of 2.
  c.call_this(site(2), TimedObject_PlaceSceneObject, self);
  uint32_t scene = motion_scene(self);
  uint32_t record = motion_record(self);
  // The world position and rotation stay on the x87 stack; only the deltas are stored.
  for (uint32_t i = 0; i < 4; ++i) {
    double world = c.fprec_add(ldf32(scene + MoverScene::kPosition + 4 * i), ldf32(parent + MoverScene::kPosition + 4 * i));
    stf32(record + MoverDeltas::kOwnPosition + 4 * i,
          static_cast<float>(c.fprec_sub(world, ldf32(self + GameObject::kSnapshotPosition + 4 * i))));
  }
  // Angles are added component by component, not composed as matrices: 0.25 on a parent at 0.5,
  // from a snapshot of 0, stores 0.75.
  for (uint32_t i = 0; i < 4; ++i) {
    double world = c.fprec_add(ldf32(scene + MoverScene::kRotation + 4 * i), ldf32(parent + MoverScene::kRotation + 4 * i));
    stf32(record + MoverDeltas::kOwnRotation + 4 * i,
          static_cast<float>(c.fprec_sub(world, ldf32(self + GameObject::kSnapshotRotation + 4 * i))));
  }
  c.ret(4);
}

GUEST_FUNCTION(0x95880, TimedObject_MoveAndCarry) {
  uint32_t self = c.g_ecx;
  st32(self + TimedMover::kState, ld32(self + TimedMover::kState) & ~kCarriedThisStep);
  uint32_t rider_head = self + MoverObject::kRiderChain;
  uint32_t carried_head = self + MoverObject::kCarriedChain;
  // Re-attach: the riders carried in the last step that stay go back on the rider chain.
  while (ld32(carried_head + ListNode::kNext) != 0) {
    // The head is read afresh each round because the node is unlinked at the end of the body; that
    // unlinking is what ends the loop.
    uint32_t node = ld32(carried_head + ListNode::kNext);
    uint32_t rider = ld32(node + ListNode::kOwner);
    if (rider != 0) {
      uint32_t flags_at = rider + MoverObject::kRiderFlags;
      uint32_t link = rider + MoverObject::kRiderChain;
      // The bit describes this pass only, so it is dropped before the tests. A free rider with
      // flags 0x1003 goes to 0x1001, then 0x1000, and ends as 0x1002 once linked again.
      st16(flags_at, static_cast<uint16_t>(ld16(flags_at) & ~kRiderReattached));
      if (motion_unlinked(link)) st16(flags_at, static_cast<uint16_t>(ld16(flags_at) & ~kRiderLinkedBit));
      // A rider whose link is already on a chain is left there, since one link cannot be in two
      // lists.
      if ((ld16(flags_at) & kRiderStays) && motion_unlinked(link)) {
        st16(flags_at, static_cast<uint16_t>(ld16(flags_at) | kRiderReattached));
        c.icall_this(site(1), guest_addr::ListNode_LinkAfter, link, rider_head, rider);
      }
    }
    c.icall_this(site(2), guest_addr::ListNode_Unlink, node);
  }
  uint32_t scene = motion_scene(self);
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  {
    GuestLocal pivot(c, Vec4::kSize, 4);
    GuestLocal m(c, Matrix4::kSize, 4);
    GuestLocal offset(c, Vec4::kSize, 4);
    GuestLocal turned(c, Vec4::kSize, 4);
    uint32_t v = pivot.addr();
    if ((ld8(self + MoverObject::kMoverFlags) & kOnParent) == 0) {
      motion_add4(v, self + TimedMover::kBasePosition, self + TimedMover::kOffset);
      c.call_this(site(3), TimedObject_PlaceSceneObject, self);
      // Both deltas read the scene object, so they come after it has been placed.
      c.call_this(site(4), TimedObject_StorePositionDelta, self);
      c.call_this(site(5), TimedObject_StoreRotationDelta, self);
    } else {
      // Without a parent node the pivot stays base + offset for the carry below.
      motion_add4(v, self + TimedMover::kBasePosition, self + TimedMover::kOffset);
      c.call_this(site(6), TimedObject_PlaceOnParent, self, v);
    }
    if (ld8(self + MoverObject::kMoverFlags) & kLocalVelocity) c.call_this(site(7), TimedObject_AddLocalVelocity, self);
    // The carried part is what another mover may have written into this mover's record, so motion
    // passes down a stack of movers: own 0.5 and carried 10 total 10.5.
    motion_add4(self + TimedMover::kTotalPosition, record + MoverDeltas::kOwnPosition, record + MoverDeltas::kCarriedPosition);
    motion_add4(self + TimedMover::kTotalRotation, record + MoverDeltas::kOwnRotation, record + MoverDeltas::kCarriedRotation);
    // Carry: each rider gets the totals plus the displacement of the turn about the pivot.
    for (uint32_t node = ld32(rider_head + ListNode::kNext); node != 0;) {
      uint32_t rider = ld32(node + ListNode::kOwner);
      uint32_t active = ld32(guest_data::ActiveCharacter);
      uint32_t pos, rot;
      // Only the active character with kind 6 is redirected to its separate record; every other
      // rider takes the carried fields of its motion record.
      if (active != 0 && rider == active && ld32(rider + CarriedMotion::kCharacterKind) == CarriedMotion::kCarriedKind) {
        uint32_t carried = ld32(rider + CarriedMotion::kRecord);
        pos = carried + CarriedMotion::kPosition;
        rot = carried + CarriedMotion::kRotation;
      } else {
        uint32_t rider_record = motion_record(rider);
        pos = rider_record + MoverDeltas::kCarriedPosition;
        rot = rider_record + MoverDeltas::kCarriedRotation;
      }
      // A copy, not a sum: whatever the rider's carried fields held before is replaced. It must
      // precede the matrix, which reads its angles from rot.
      GuestVec4{pos}.copy_from(GuestVec4{self + TimedMover::kTotalPosition});
      GuestVec4{rot}.copy_from(GuestVec4{self + TimedMover::kTotalRotation});
      motion_sub4(offset.addr(), motion_scene(rider) + MoverScene::kPosition, v);
      mover_rotation_matrix(c, m.addr(), ldf32(rot + Vec4::kX), ldf32(rot + Vec4::kY), ldf32(rot + Vec4::kZ),
                            ld32(guest_data::FloatZero));
      c.icall_std(site(8), guest_addr::Xgx_VectorTransform, turned.addr(), offset.addr(), m.addr());
      // The turn's displacement D' - D stays on the x87 stack until it is added.
      for (uint32_t i = 0; i < 4; ++i) {
        // For a quarter turn about z and a rider at (1, 0, 0) from the pivot, the turned offset is
        // about (0, 1, 0), so about (-1, 1, 0) is added to the position.
        double d = c.fprec_sub(ldf32(turned.addr() + 4 * i), ldf32(offset.addr() + 4 * i));
        stf32(pos + 4 * i, static_cast<float>(c.fprec_add(ldf32(pos + 4 * i), d)));
      }
      st32(self + TimedMover::kState, ld32(self + TimedMover::kState) | kCarriedThisStep);
      uint32_t carried_link = rider + MoverObject::kCarriedChain;
      // The carried chain uses a second link in the rider, so the rider chain stays intact while
      // it is walked. This chain is what the next step's re-attach loop reads.
      if (motion_unlinked(carried_link)) c.icall_this(site(9), guest_addr::ListNode_LinkAfter, carried_link, carried_head, rider);
      node = ld32(node + ListNode::kNext);
    }
  }
  while (ld32(rider_head + ListNode::kNext) != 0) c.icall_this(site(10), guest_addr::ListNode_Unlink, ld32(rider_head + ListNode::kNext));
  // The rider chain is empty by now. A rider is carried again next step only if it is linked anew
  // or has the stay bit when the carried chain is processed.
  c.ret(0);
}

GUEST_FUNCTION(0x961B0, TimedObject_UpdateWithHooks) {
  uint32_t self = c.g_ecx;
  uint32_t scene = motion_scene(self);
  // The helpers called below follow both pointers untested, so a missing one ends the update with
  // -1 before any hook runs.
  if (scene == 0 || ld32(scene + SceneObject::kLinkB) == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  {
    GuestLocal buffer(c, 16, 4);
    // The same buffer goes to slot 33 here and to slot 127 later, so it has to live across the
    // whole sequence.
    c.vcall(site(1), self, kSlotHookSetup, buffer.addr());
    st8(scene + MoverScene::kTransformValid, 0);
    // Taken before the timers, the hooks and the move, because the deltas are measured against the
    // snapshot fields.
    c.icall_this(site(2), guest_addr::GameObject_SnapshotTransform, self);
    // Eight words cover the own position and rotation deltas. The carried ones are left alone, as
    // the totals still need them. When no parent node is found, these zeros stand unless a hook
    // changes them.
    guest_fill32(motion_record(self) + MoverDeltas::kOwnPosition, 0, 8);
    if (ld8(self + MoverObject::kModeBits) & 0x01) c.icall_this(site(3), guest_addr::TimedObject_StepTimers, self);
    if (ld8(self + MoverObject::kMoverFlags) & 0x10) c.vcall(site(4), self, kSlotHook125);
    if (ld8(self + MoverObject::kModeBits) & 0x08) c.vcall(site(5), self, kSlotHook127, buffer.addr());
    c.call_this(site(6), TimedObject_MoveAndCarry, self);
  }
  c.g_eax = 2;
  c.ret(0);
}
