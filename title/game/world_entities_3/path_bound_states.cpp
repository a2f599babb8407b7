// The path-bound object's state entries and queries, its reactions (facing, the event check, a
// hit, the orientation of its linked object) and its respawn at the marker point.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_3/entity_calls.h"
#include "title/game/world_entities_3/world_entities_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_world_entities_3.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/game_world_object_modes.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

using namespace entity_calls;
namespace PB = PathBoundObject;

constexpr uint32_t kBoundAnimWait = 0x090000AEu;
constexpr uint32_t kBoundAnimIdle = 0x09000003u;
constexpr uint32_t kBoundAnimWalk = 0x09000025u;
constexpr uint32_t kBoundAnimFace = 0x09000054u;
constexpr uint32_t kBoundEventEnd = 0x16000004u;
constexpr uint32_t kBoundMarkerRecord = 0x01000013u;
constexpr uint32_t kBoundMarkerEffect = 0x0400006Au;
constexpr uint32_t kBoundMarkerModel = 0x0300002Bu;
constexpr uint32_t kBoundSubObject = 0x0D000003u;
constexpr uint32_t kBoundCompanionType = 0x040000B5u;
constexpr uint32_t kBoundLinkedAttach = 0x0200005Fu;
constexpr uint32_t kBoundLinkedType = 0x0100000Du;
constexpr uint8_t kBoundLinkNoForward = 0x20;
constexpr uint8_t kBoundLinkMarked = 0x01;
constexpr uint32_t kBoundLinkedWord = 124;
constexpr uint32_t kBoundUnplaced = 0x20;
constexpr uint32_t kBoundRecordFlags = 60;
constexpr uint32_t kBoundRecordLate = 0x2;
constexpr uint32_t kBoundItemPackage = 28;
constexpr uint32_t kBoundItemSlotInit = 6;

double bound_f(uint32_t addr) { return static_cast<double>(ldf32(addr)); }

// The old event is cleared before the new animation is requested, so an end event left over from
// the previous one cannot finish the new state at once. kStateParam has to be set beforehand,
// because its address is passed on here. The state itself is left to the caller.
void bound_enter(GuestContext& c, uint32_t ret_anim, uint32_t ret_entry, uint32_t self, uint32_t anim) {
  st32(self + GameObject::kEventId, 0);
  c.icall_this(ret_anim, guest_addr::GameObject_RequestAnimation, self, anim);
  c.icall_this(ret_entry, guest_addr::GameObject_SetModelEntryValue, self, self + PB::kStateParam, 0u);
}

// The answer goes in AL, and pops is the number of argument bytes the guest callee removes from
// the stack. It must match what the caller pushed.
void bound_bool(GuestContext& c, bool v, uint32_t pops) {
  c.set_al(v ? 1 : 0);
  c.ret(pops);
}

uint32_t bound_state(uint32_t self) { return ld32(self + GameObject::kBehaviourState); }

}  // namespace

// Enters state 9 with twice the range and a count of 3, the same values the update of states 9 to
// 21 uses when a wait returns to 9.
GUEST_FUNCTION(0x173270, PathBoundObject_EnterState9Wide) {
  uint32_t self = c.g_ecx;
  float range = static_cast<float>(c.fprec(bound_f(self + PB::kRange) * 2.0));
  c.icall_this(site(1), guest_addr::BehaviourObject_EnterState9, self, range, 3u);
  c.ret(0);
}

// (a, b): waits in state 17 with the parameter a and the return state b.
GUEST_FUNCTION(0x173290, PathBoundObject_EnterState17) {
  uint32_t self = c.g_ecx;
  // Both arguments are copied as raw words, so the float parameter keeps its exact bits. It is
  // stored before bound_enter, which passes on the address of this field.
  st32(self + PB::kStateParam, c.arg(0));
  st32(self + PB::kReturnState, c.arg(1));
  bound_enter(c, site(1), site(2), self, kBoundAnimWait);
  st32(self + GameObject::kBehaviourState, 17);
  c.ret(8);
}

// Unlike the state entries here, this leaves kBehaviourState alone, so a caller that wants a new
// state writes it itself. The update does so with 19 after a wait and with 21 after the turn away.
GUEST_FUNCTION(0x1732E0, PathBoundObject_RestartIdle) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  st32(self + PB::kStateParam, 0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, kBoundAnimIdle);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PB::kStateParam, 0u);
  c.ret(0);
}

GUEST_FUNCTION(0x173580, PathBoundObject_EnterState22) {
  uint32_t self = c.g_ecx;
  // The integer 0 is also the bit pattern of 0.0f, so the parameter starts at zero before its
  // address is handed over.
  st32(self + PB::kStateParam, 0);
  bound_enter(c, site(1), site(2), self, kBoundAnimWalk);
  st32(self + GameObject::kBehaviourState, 22);
  c.ret(0);
}

// One argument is removed from the stack although it is not read, because the caller pushes it.
// The comparison is unsigned.
GUEST_FUNCTION(0x173320, PathBoundObject_IsBeforeState24) { bound_bool(c, bound_state(c.g_ecx) < 24, 4); }
GUEST_FUNCTION(0x1735E0, PathBoundObject_IsBeforeState22) { bound_bool(c, bound_state(c.g_ecx) < 22, 4); }

// (record): from state 24 on, marks the record late.
GUEST_FUNCTION(0x173330, PathBoundObject_FlagRecordIfLate) {
  // Before state 24 the record is not touched and the answer is 0. State 24 itself already counts
  // as late.
  if (bound_state(c.g_ecx) < 24) return bound_bool(c, false, 4);
  uint32_t record = c.arg(0);
  st32(record + kBoundRecordFlags, ld32(record + kBoundRecordFlags) | kBoundRecordLate);
  bound_bool(c, true, 4);
}

// Moves any state from 24 up to 28 and answers 1; lower states are kept and answer 0. Neither the
// event nor the animation is reset here.
GUEST_FUNCTION(0x173350, PathBoundObject_ForceState28) {
  if (bound_state(c.g_ecx) < 24) return bound_bool(c, false, 0);
  st32(c.g_ecx + GameObject::kBehaviourState, 28);
  bound_bool(c, true, 0);
}

// States 25 and 26 count unconditionally, while 27 counts only for a class without the
// kClassState27Quiet flag.
GUEST_FUNCTION(0x173370, PathBoundObject_IsInState25To27) {
  uint32_t state = bound_state(c.g_ecx);
  bool yes = state == 25 || state == 26 ||
             (state == 27 && (ld32(c.g_ecx + PB::kClassFlags) & PB::kClassState27Quiet) == 0);
  bound_bool(c, yes, 0);
}

// The choice of a roaming point writes only X and Z of the target. This gives the target the
// height of the home point, copied as raw bits.
GUEST_FUNCTION(0x1735C0, PathBoundObject_CopyPathHeight) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kTargetPoint + Vec4::kY, ld32(self + GameObject::kHomePosition + Vec4::kY));
  c.ret(0);
}

// (arg): EAX = 2 once the linked object exists (made now or before), -1 when it could not be.
GUEST_FUNCTION(0x1737B0, PathBoundObject_CreateLinked) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_CreateLinkedObject, self, c.arg(0), 1u);
  uint32_t r = c.g_eax;
  // A result of 0 means there is no linked object, so the routine leaves before the flag and the
  // attachment are touched.
  if (r == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  // Only a result of 1 sets the created flag. Other nonzero results skip it but still go on to the
  // attachment, so both cases end with 2.
  if (r == 1) st32(self + PB::kFlags, ld32(self + PB::kFlags) | PB::kFlagLinkedCreated);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kBoundLinkedAttach, kBoundLinkedType);
  c.g_eax = 2;
  c.ret(4);
}

// (v): state 24, turning to face the direction v; +1212 = 0 when already within a quarter turn.
GUEST_FUNCTION(0x173800, PathBoundObject_EnterState24Facing) {
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The arc tangent of X over Z plus pi is the yaw that faces along v, in the convention where
  // forward is minus sine and minus cosine. Taking off the present yaw leaves the turn still to be
  // made.
  double h = x87_step::fpatan(c, bound_f(v + Vec4::kX), bound_f(v + Vec4::kZ));
  h = c.fprec(c.fprec_add(h, bound_f(guest_data::FloatPi)) -
              bound_f(scene + SceneNode::kRotation + Vec4::kY));
  // The difference can lie more than half a turn away, so it is narrowed to float and wrapped
  // before its size is judged.
  double w = wrap_angle(c, site(1), static_cast<float>(h));
  // With a limit of about 0.785 radians, a turn of 0.5 either way stores 0 and a turn of 1.0
  // stores 1. A turn of exactly the limit stores 1, as the comparison is strict. This comes before
  // bound_enter, which passes the field's address on.
  stf32(self + PB::kStateParam, std::fabs(w) < bound_f(guest_data::FloatQuarterPi) ? 0.0f : 1.0f);
  bound_enter(c, site(2), site(3), self, kBoundAnimFace);
  st32(self + GameObject::kBehaviourState, 24);
  c.ret(4);
}

// AL = 1 when the animation's end event came (it is consumed), the state parameter has eased
// low enough and the active character is far enough away.
GUEST_FUNCTION(0x173880, PathBoundObject_CheckEventAndDistance) {
  uint32_t self = c.g_ecx;
  // Eases on every call, with or without an event, so the parameter keeps falling towards zero
  // while the animation runs.
  ease_float(c, site(1), self + PB::kStateParam, 0.0f, ldf32(self + PB::kEaseDivisor));
  if (ld32(self + GameObject::kEventId) != kBoundEventEnd) return bound_bool(c, false, 0);
  // Consumed before the remaining tests, so if one of them fails the caller has to wait for the
  // next end event to get a yes.
  st32(self + GameObject::kEventId, 0);
  if (!(bound_f(self + PB::kStateParam) <= bound_f(guest_data::Float_2F61A0))) return bound_bool(c, false, 0);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t chr = ld32(guest_data::ActiveCharacterSceneObject);
  double d;
  if (chr == 0) {
    // With no active character the sentinel stands in for the squared distance and goes through
    // the same comparison.
    d = bound_f(guest_data::LargeDistanceSentinel);
  } else {
    double dx = c.fprec(bound_f(scene + SceneNode::kPosition + Vec4::kX) - bound_f(chr + SceneNode::kPosition + Vec4::kX));
    double dz = c.fprec(bound_f(scene + SceneNode::kPosition + Vec4::kZ) - bound_f(chr + SceneNode::kPosition + Vec4::kZ));
    // The distance is squared and ignores height, so kNearSq has to be a squared range too.
    // Offsets of 3 and 4 give 25, which passes a kNearSq of 17; an equal distance does not pass.
    d = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  }
  bound_bool(c, d > bound_f(self + PB::kNearSq), 0);
}

// The scene object's rotation follows the linked object, or its height stays on the path.
GUEST_FUNCTION(0x173920, PathBoundObject_SyncOrientation) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t linked = ld32(scene + SceneObject::kLinkB);
  if (linked != 0) {
    // This flag bit is cleared before the rotated direction is asked for, and is not set again
    // here.
    st8(linked + SceneObject::kLinkFlags, ld8(linked + SceneObject::kLinkFlags) & ~kBoundLinkNoForward);
    // Room on the guest stack for the callee's result. The vector is then read through the pointer
    // returned in EAX, and must be copied while this local is alive.
    GuestLocal out(c, Vec4::kSize, 4);
    c.icall_this(site(1), guest_addr::SmoothedMotionBody_RotatedDirection, linked, out.addr(),
                 ldf32(scene + SceneNode::kRotation + Vec4::kY));
    uint32_t r = c.g_eax;
    for (uint32_t k : {Vec4::kX, Vec4::kY, Vec4::kZ, Vec4::kW}) st32(scene + SceneNode::kRotation + k, ld32(r + k));
  } else {
    // Without a linked object the rotation is left alone and only the height is put back.
    st32(scene + SceneNode::kPosition + Vec4::kY, ld32(self + PB::kPathHeight));
  }
  // Both branches wrote to the scene object directly, so the flag is cleared for either one.
  st8(scene + SceneNode::kWorldValid, 0);
  c.ret(0);
}

// (record): knocked back along the hit's direction by a random distance, faces it (state 24)
// and sets the class's progress flag. EAX = 1.
GUEST_FUNCTION(0x1739A0, PathBoundObject_React) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t flags = ld32(record + PathBoundHit::kFlags);
  // One draw serves both kinds of hit; the strong flag only selects which scale and base turn it
  // into a distance.
  double r = draw_float(c, site(1));
  if ((flags & PathBoundHit::kFlagStrong) != 0)
    r = c.fprec(c.fprec_mul(r, bound_f(guest_data::RandomPushScale)) +
                bound_f(guest_data::Float_328DBC));
  else
    r = c.fprec(c.fprec_mul(r, bound_f(guest_data::RandomRateSpanB)) +
                bound_f(guest_data::Float_315098));
  // X and Z of the target point receive the push itself, direction times distance, with no
  // position added. Y keeps its old value. Code reading the target after a hit must treat these
  // two as an offset.
  stf32(self + GameObject::kTargetPoint + Vec4::kX,
        static_cast<float>(c.fprec_mul(bound_f(record + PathBoundHit::kDirection + Vec4::kX), r)));
  stf32(self + GameObject::kTargetPoint + Vec4::kZ,
        static_cast<float>(c.fprec_mul(bound_f(record + PathBoundHit::kDirection + Vec4::kZ), r)));
  // The hit's flags are passed to the test, and the action runs only on a nonzero AL. Both calls
  // come before state 24 is entered, so they still see the previous state.
  c.vcall(site(2), self, PB::kSlotExitTest, flags);
  if (c.al() != 0) c.vcall(site(3), self, PB::kSlotExitAction, 0.5f);
  c.call_this(site(4), PathBoundObject_EnterState24Facing, self, record + PathBoundHit::kDirection);
  uint32_t flag = ld32(self + PB::kProgressFlag);
  // A class without a progress flag holds the marker value kNoProgressFlag, which must not be
  // passed on as an index.
  if (flag != PB::kNoProgressFlag) c.icall_this(site(5), guest_addr::SetProgressFlag, guest_data::ProgressFlags, flag);
  c.g_eax = 1;
  c.ret(4);
}

// Puts the object back at its marker point with the marker's model, an effect there and, when
// the class has one, a companion placed on it.
GUEST_FUNCTION(0x173A40, PathBoundObject_RespawnAtMarker) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  // The list head points at the node inside the attached item, so the node's offset is taken off
  // to reach the item. An empty list stays 0 instead of wrapping to a bogus address.
  uint32_t item = head != 0 ? head - TreeNode::kListNode : 0;
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, kBoundMarkerRecord);
  uint32_t marker = c.g_eax;
  // Both the marker record and an attached item are needed. If either is absent, the object is
  // left as it was.
  if (marker != 0 && item != 0) {
    uint32_t linked = ld32(scene + SceneObject::kLinkB);
    if (linked != 0) {
      st8(linked + SceneObject::kLinkFlags, ld8(linked + SceneObject::kLinkFlags) | kBoundLinkMarked);
      st32(linked + kBoundLinkedWord, 0);
    }
    GuestLocal p(c, Vec4::kSize, 4);
    // The position is taken once, before anything is moved. The effect and the four stored points
    // below all use this copy.
    c.icall_this(site(2), guest_addr::GameObject_GetPointPosition, self, p.addr());
    uint32_t orient = guest_data::DefaultOrientation;
    // The effect comes from the package the item holds now, so this runs before the virtual call
    // below hands the item the marker record.
    c.icall_cdecl(site(3), guest_addr::SpawnAtPosition, ld32(item + kBoundItemPackage), kBoundMarkerEffect,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                  ld32(orient + Vec4::kX), ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ), ld32(orient + Vec4::kW),
                  0u, 1.0f);
    c.vcall(site(4), item, kBoundItemSlotInit, marker, kBoundMarkerModel);
    uint32_t cls = ld32(self + PB::kClassFlags);
    // The overlay needs the first class flag set and the second clear, so kClassNoSubObject
    // overrides kClassSubObject.
    if ((cls & PB::kClassSubObject) != 0 && (cls & PB::kClassNoSubObject) == 0)
      c.icall_this(site(5), guest_addr::AnimatedModel_SetOverlayId, item, kBoundSubObject);
    c.icall_this(site(6), guest_addr::GameObject_SetModeAndStep, self, 0u);
    // Position, target, anchor and home all start from the same point. The target's X and Z are
    // moved again further down, which therefore has to come after this loop.
    for (uint32_t to : {scene + SceneNode::kPosition, self + GameObject::kTargetPoint, self + PB::kAnchor,
                        self + GameObject::kHomePosition}) {
      GuestVec4{to}.copy_from(GuestVec4{p.addr()});
      if (to == scene + SceneNode::kPosition) st8(scene + SceneNode::kWorldValid, 0);
    }
    // The choice of a roaming point adds to this angle, so after a respawn it counts from zero
    // again.
    stf32(self + PB::kRoamAngle, 0.0f);
    float yaw = ldf32(scene + SceneNode::kRotation + Vec4::kY);
    stf32(self + PB::kStartYaw, yaw);
    double k = bound_f(guest_data::FloatOneAndHalf);
    // Sets the target one and a half units in front of the anchor. At yaw 0 the sine is 0 and the
    // cosine 1, so X stays and Z drops by 1.5. Y keeps the height copied in the loop.
    stf32(self + GameObject::kTargetPoint + Vec4::kX,
          static_cast<float>(c.fprec(bound_f(self + PB::kAnchor + Vec4::kX) -
                                     c.fprec_mul(k, x87_step::fsin(c, yaw)))));
    stf32(self + GameObject::kTargetPoint + Vec4::kZ,
          static_cast<float>(c.fprec(bound_f(self + PB::kAnchor + Vec4::kZ) -
                                     c.fprec_mul(k, x87_step::fcos(c, yaw)))));
    c.icall_this(site(7), guest_addr::GameObject_RemoveAttachment, self);
    if ((cls & PB::kClassCompanion) != 0) {
      uint32_t pos = scene + SceneNode::kPosition;
      // The companion is created from the marker record at the scene position just written, with
      // its components passed as raw float words.
      c.icall_cdecl(site(8), guest_addr::SpawnAtPosition, marker, kBoundCompanionType, ld32(pos + Vec4::kX),
                    ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(orient + Vec4::kX),
                    ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ), ld32(orient + Vec4::kW), 1u, 1.0f);
      uint32_t o = c.g_eax;
      // If nothing could be created, kCompanion keeps its earlier value.
      if (o != 0) {
        c.icall_this(site(9), guest_addr::SpawnedObject_PlaceAtObjectById, o, ld32(self + RegisteredObject::kSerialId),
                     ld32(orient + Vec4::kX), ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ), ld32(orient + Vec4::kW));
        // On success the companion is remembered by its serial id and not by its address. If the
        // placing fails, the new object stays but gets the unplaced flag, and kCompanion is not
        // changed.
        if (c.al() != 0)
          st32(self + PB::kCompanion, ld32(o + RegisteredObject::kSerialId));
        else
          st32(o + GameObject::kFlags, ld32(o + GameObject::kFlags) | kBoundUnplaced);
      }
    }
  }
  c.ret(0);
}
