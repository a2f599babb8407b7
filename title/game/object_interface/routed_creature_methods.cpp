// The routed creature's methods: its two set-ups, the step towards a point, the typed object it
// leaves behind, the start of its model-driven animation, its move by the model's motion and the
// message handler that clears the event word.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_class_registry_b.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/platform.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_scene_setters.h"

namespace {

constexpr uint32_t kRcmSlot37 = 37;
constexpr uint32_t kRcmSlotSetup = 41;
constexpr uint32_t kRcmSlotEnd = 132;
constexpr uint32_t kRcmSlot136 = 136;
constexpr uint32_t kRcmSlot149 = 149;
constexpr uint32_t kRcmSlot151 = 151;
constexpr uint32_t kRcmSlot183 = 183;
constexpr uint32_t kRcmItemId = 0x0200005F;
constexpr uint32_t kRcmTypeId = 0x0100000D;
constexpr uint32_t kRcmRefBSize = 28;
// The float constants are kept as bit patterns because they are stored and passed as whole words:
// 0x42C80000 is 100.0, 0x40200000 is 2.5 and 0x3FC00000 is 1.5.
constexpr uint32_t kRcmHundred = 0x42C80000u;
constexpr uint32_t kRcmTwoAndHalf = 0x40200000u;
constexpr uint32_t kRcmOneAndHalf = 0x3FC00000u;
constexpr uint32_t kRcmOne = 0x3F800000u;
constexpr uint32_t kRcmMinusOne = 0xBF800000u;
constexpr uint32_t kRcmTenth = 0x3DCCCCCDu;
constexpr uint32_t kRcmDriveFast = 0x41200000u;  // 10.0
constexpr uint32_t kRcmDriveSlow = 0x3F19999Au;  // 0.6
constexpr uint32_t kRcmDriveState = 4;
constexpr uint32_t kRcmAnimDrive = 0x0900002A;
constexpr uint32_t kRcmDropModel = 0x01000098;
constexpr uint32_t kRcmDropType = 0x04000038;

// Widening a float to double is exact, so the rounding is left to the c.fprec calls around the
// arithmetic.
double rcm_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// EAX = 2, or -1 when the route list cannot be resolved. (The title guards the allocation of
// the route reference with an exception frame; no handler is given for it, so none is built.)
GUEST_FUNCTION(0x70580, RoutedCreature_Setup) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kRcmSlot37, 0u, 0u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, kRcmItemId, kRcmTypeId);
  st32(self + RoutedCreatureSetup::kWord1356, 0);
  st32(self + RoutedCreatureSetup::kWord1368, 0);
  st32(self + RoutedCreatureSetup::kFloat1400, kRcmHundred);
  st32(self + RoutedCreatureSetup::kFloat1376, kRcmTwoAndHalf);
  st32(self + RoutedCreatureSetup::kWord1364, 0);
  st32(self + RoutedCreatureSetup::kWord1404, 0);
  st32(self + RoutedCreatureSetup::kWord1384, 0);
  st32(self + RoutedCreatureSetup::kFloat1380, kRcmOneAndHalf);
  st32(self + RoutedCreatureSetup::kFloat1416, kRcmOneAndHalf);
  st32(self + GameObject::kQueryFlags, 0xFFFFFFFFu);
  // The timer gets 1.0 remaining and the present clock reading, which is copied as a word without
  // a float conversion.
  st32(self + RoutedCreatureSetup::kTimer + CountdownTimer::kRemaining, kRcmOne);
  st32(self + RoutedCreatureSetup::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // The asset id is read from the object, so it has to be in place before this set-up runs; the
  // same holds for the route id further down.
  c.icall_this(site(3), guest_addr::GameObject_CreateAssetRef1168, self,
               ld32(self + RoutedCreatureSetup::kAssetId));
  c.icall_this(site(4), guest_addr::GameObject_CallSlot128Zero, self);
  st32(self + RoutedCreature::kWalkerId, 0);
  st8(self + RoutedCreature::kSaveHome, 0);
  st8(self + RoutedCreatureSide::kSide, 0);
  c.icall_this(site(5), guest_addr::GameObject_SetLinkedWordBits, self, 3u);
  c.icall_cdecl(site(6), guest_addr::MemAlloc, kRcmRefBSize, 0u);
  // A null allocation skips both the constructor and the route look-up: null is stored as the
  // route and EAX stays 2.
  uint32_t ref = c.g_eax;
  if (ref != 0) {
    c.icall_this(site(7), guest_addr::AssetRefB_Construct, ref);
    ref = c.g_eax;
  }
  // Stored before the route is resolved, so a failed look-up returns -1 with the reference still
  // held by the object.
  st32(self + RoutedCreature::kRoute, ref);
  c.g_eax = 2;
  if (ref != 0) {
    c.icall_this(site(8), guest_addr::ListAsset_ResolveAndScale, ref, ld32(self + RoutedCreatureSetup::kRouteId));
    // Just AL counts. An answer of 0xFFFFFF00 has a zero AL and so gives -1.
    c.g_eax = c.al() != 0 ? 2u : 0xFFFFFFFFu;
  }
  c.ret(0);
}

// (ignored, record): EAX = +944 after the family set-up (slot 41).
GUEST_FUNCTION(0x706C0, RoutedCreature_SetupFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  // The route id has to be written before slot 41 runs, because RoutedCreature_Setup reads it from
  // the object to resolve the route.
  st32(self + RoutedCreatureSetup::kRouteId, ld32(record + RoutedCreatureSetup::kRecordRouteId));
  c.vcall(site(1), self, kRcmSlotSetup);
  st32(self + GameObject::kLifeWord, c.g_eax);
  // Raised after slot 41, since RoutedCreature_Setup clears this byte. RoutedCreature_Update later
  // acts on it once.
  st8(self + RoutedCreature::kSaveHome, 1);
  c.vcall(site(2), self, kRcmSlot136, kRcmMinusOne);
  // Read again instead of reusing the slot 41 result, because slot 136 may have changed it: if
  // slot 41 gives 2 and slot 136 stores 7, EAX is 7.
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(8);
}

// (point): without a fixed target point the target becomes the home point (slot 151); else the
// nearness flag, the arrival (slot 183), the steering query, the turn and the move.
GUEST_FUNCTION(0x70700, RoutedCreature_StepTowardsPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point = c.arg(0);
  GuestLocal p(c, Vec4::kSize);
  // The steering query below receives the address of this copy, so whatever it writes there does
  // not reach the caller's point. Slot 183 is still given the original.
  GuestVec4{p.addr()}.copy_from(GuestVec4{point});
  uint16_t mode = ld16(self + GameObject::kTargetModeFlags);
  if ((mode & GameObjectApi::kTargetFixedPoint) == 0) {
    st16(self + GameObject::kTargetModeFlags, static_cast<uint16_t>(mode & ~GameObjectApi::kTargetFixedPoint));
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{self + GameObject::kHomePosition});
    // A byte-wide update of the low half, so the flags in the high byte, such as the walker ones,
    // are untouched: 0x0101 becomes 0x0121.
    st8(self + GameObject::kTargetModeFlags,
        ld8(self + GameObject::kTargetModeFlags) | GameObjectApi::kTargetHomePoint);
    st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
    p.release();
    c.vcall(site(1), self, kRcmSlot151, 0u);
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // Height is left out: the distance is taken in x and z alone. Each difference, square and sum is
  // rounded by itself, so merging the steps could change the last bits.
  double dx = c.fprec(rcm_c(p + Vec4::kX) - rcm_c(scene + SceneObjectApi::kPosition + Vec4::kX));
  double dz = c.fprec(rcm_c(p + Vec4::kZ) - rcm_c(scene + SceneObjectApi::kPosition + Vec4::kZ));
  double d2 = c.fprec(c.fprec(dx * dx) + c.fprec(dz * dz));
  // Squared distance against a squared limit, so no root is needed. With a limit of 4.0, offsets
  // of 1.0 and 1.5 give 3.25 and the flag 1.0; a distance exactly at the limit also gives 1.0.
  stf32(self + RoutedCreature::kProximity, d2 > rcm_c(guest_data::Float_30C740) ? 0.0f : 1.0f);
  c.vcall(site(2), self, kRcmSlot183, point);
  // A zero AL marks the walker as pending, a bit RoutedCreature_Update consumes later, and holds
  // the walker if it can still be found. Steering, turning and moving follow in either case.
  if (c.al() == 0) {
    st8(self + RoutedCreature::kModeHigh, ld8(self + RoutedCreature::kModeHigh) | RoutedCreature::kWalkerPending);
    c.vcall(site(3), self, kRcmSlot149, kRcmOne);
    uint32_t walker_id = ld32(self + RoutedCreature::kWalkerId);
    if (walker_id != 0) {
      c.icall_cdecl(site(4), guest_addr::FindObjectByIdOfClass, walker_id);
      uint32_t walker = c.g_eax;
      // An id may outlive its object, so the look-up result is tested as well as the id.
      if (walker != 0) c.icall_this(site(5), guest_addr::PathWalker_BeginHold, walker, 0u);
    }
  }
  c.icall_this(site(6), guest_addr::GameObject_SteerQueryOnRecord, self, p.addr());
  c.icall_this(site(7), guest_addr::GameObject_TurnTowardsTarget, self, kRcmTenth);
  // The turn leaves its result on the x87 stack; popping it keeps that stack level.
  c.fpop();
  c.icall_this(site(8), guest_addr::GameObject_MoveLocalAndSnap, self);
  p.release();
  c.ret(4);
}

// (ignored): with a claimed walker, the carried object is left one unit behind; then slot 132.
GUEST_FUNCTION(0x70840, RoutedCreature_DropTypedObject) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RoutedCreature::kWalkerId) != 0) {
    st8(self + RoutedCreature::kModeHigh, ld8(self + RoutedCreature::kModeHigh) | RoutedCreature::kCarrying);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    uint32_t pos = scene + SceneObjectApi::kPosition;
    uint32_t rot = scene + SceneObjectApi::kRotation;
    double yaw = rcm_c(scene + SceneObjectApi::kYaw);
    c.fpush(yaw);
    x87_op_fsin(c);
    double sn = c.fpop();
    c.fpush(yaw);
    x87_op_fcos(c);
    double cs = c.fpop();
    // Subtracting (sin yaw, cos yaw) steps one unit back. At yaw 0, x 10 and z 12 become 10 and
    // 11. The difference is rounded at the working precision first and to float second.
    float x = static_cast<float>(c.fprec_sub(rcm_c(pos + Vec4::kX), sn));
    float z = static_cast<float>(c.fprec_sub(rcm_c(pos + Vec4::kZ), cs));
    // Height, w and the rotation go over as raw words, so they arrive bit for bit; x and z are the
    // two values computed here.
    c.icall_cdecl(site(1), guest_addr::CreateTypedObject, kRcmDropModel, kRcmDropType, x, ld32(pos + Vec4::kY), z,
                  ld32(pos + Vec4::kW), ld32(rot + Vec4::kX), ld32(rot + Vec4::kY), ld32(rot + Vec4::kZ),
                  ld32(rot + Vec4::kW), 0u, kRcmOne);
  }
  // Runs with or without a claimed walker.
  c.vcall(site(2), self, kRcmSlotEnd);
  c.ret(4);
}

// The drive animation, with model entry 0 bound to the drive value +1452.
GUEST_FUNCTION(0x70910, RoutedCreature_StartDriveAnimation) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kEventId, 0);
  bool fixed = (ld8(self + GameObject::kTargetModeFlags) & GameObjectApi::kTargetFixedPoint) != 0;
  // 10.0 with a fixed target point, otherwise 0.6. The field is filled before the animation
  // restarts and before its address is handed over.
  st32(self + RoutedCreature::kDrive, fixed ? kRcmDriveFast : kRcmDriveSlow);
  st32(self + GameObject::kStateParameter, kRcmDriveState);
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, kRcmAnimDrive);
  // Entry 0 is given the address of the drive field, not the number in it.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + RoutedCreature::kDrive, 0u);
  c.ret(0);
}

// The model's motion, mirrored in x on the side flag, turned into the scene rotation and applied.
GUEST_FUNCTION(0x70960, RoutedCreature_MoveByModelMotion) {
  uint32_t self = c.g_ecx;
  GuestLocal v(c, Vec4::kSize);
  GuestLocal matrix(c, Matrix4::kSize);
  GuestLocal w(c, Vec4::kSize);
  // Cleared first, so a component the model offset does not write counts as no motion.
  guest_fill32(v.addr(), 0, 4);
  c.icall_this(site(1), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(2), guest_addr::BuildRotationMatrix, matrix.addr(), scene + SceneObjectApi::kRotation,
               kObjectInterfaceRotationMode);
  // The mirroring has to come before the transform: here x is still the model's own sideways axis,
  // while afterwards it would be a scene axis.
  if (ld8(self + RoutedCreatureSide::kSide) != 0) stf32(v + Vec4::kX, -ldf32(v + Vec4::kX));
  c.icall_std(site(3), guest_addr::Xgx_VectorTransform, w.addr(), v.addr(), matrix.addr());
  c.icall_this(site(4), guest_addr::SceneObject_Translate, scene, w.addr());
  // The locals are given back last first, and before the return, so that the guest stack is at its
  // entry level again.
  w.release();
  matrix.release();
  v.release();
  c.ret(0);
}

// The event word is cleared; the timed-creature base handler does the rest (same arguments).
GUEST_FUNCTION(0x6F730, RoutedCreature_HandleMessage) {
  st32(c.g_ecx + GameObject::kEventId, 0);
  // A jump, not a call: the base handler returns straight to this routine's caller and removes the
  // 12 argument bytes, so no return may follow here.
  c.ijump(guest_addr::RegionCreature_ReactToHit, 12);
}
