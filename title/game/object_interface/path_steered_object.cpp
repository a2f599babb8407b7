// The path-steered object: its set-ups, the animation start and next-point choice, the hit
// handler, the steering step that turns and moves it towards its point, and the claim of a
// nearby walker; and two routed-creature methods (heading beside the target, doubled shape).
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/game_object_classes.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/platform.h"

namespace {

// The float settings below are kept as bit patterns, so they can be stored with st32 or passed as
// stack words without a conversion that might change them.
constexpr uint32_t kPsoVariant = 0x0300002E;
constexpr uint32_t kPsoModelType = 0x01000085;
constexpr uint32_t kPsoRate = 0x42700000u;  // 60.0
// In a resource node this ID means that no list is given, and the ID already on the object is
// kept.
constexpr uint32_t kPsoNoId = 0x0B000000;
constexpr uint32_t kPsoAssetRefSize = 8;
constexpr uint32_t kPsoAssetRefBSize = 28;
constexpr uint32_t kPsoOne = 0x3F800000u;
constexpr uint32_t kPsoAnimMoveVariant = 0x09000126;
constexpr uint32_t kPsoAnimMove = 0x09000025;
constexpr uint32_t kPsoAnimHit = 0x09000054;
// Slot numbers are vtable indexes, not byte offsets; with 4-byte entries, slot 41 is at byte 164.
constexpr uint32_t kPsoSlotAfterSetup = 41;
constexpr uint32_t kPsoSlotAcceptHit = 48;
constexpr uint32_t kPsoSlotPoint = 1;
constexpr uint32_t kPsoHitState = 4;
// The bits of the largest finite float, used as the starting best distance so that an ordinary
// measured distance is smaller.
constexpr uint32_t kPsoFarthest = 0x7F7FFFFF;
constexpr uint32_t kPsoReachBits = 0x40A38145u;  // 5.10953, |(-5.10953, 0)|
constexpr uint32_t kPsoRollClamp = 0x3F060A92u;  // 0.5235988
constexpr uint32_t kPsoRollClampNeg = 0xBF060A92u;
constexpr uint32_t kPsoEase = 0x41200000u;       // 10.0
constexpr uint32_t kPsoSteerRecordSize = 64;
// Byte offset of the replacement point in the 64-byte steering record; its four floats take up
// bytes 32 to 47.
constexpr uint32_t kPsoSteerPoint = 32;
constexpr uint32_t kPsoAnimFlap = 0x09000012;
constexpr uint32_t kPsoClaimTimer = 0x3E4CCCCDu;  // 0.2
constexpr uint32_t kPsoWalkerKind = 0x410000B7;
constexpr uint32_t kPsoWalkerVariant = 0x42000001;
constexpr uint32_t kPsoTurnShare = 0x3D4CCCCDu;   // 0.05

// Reads a guest float and widens it to double, which is exact. Rounding to the guest's precision
// is left to the fprec calls around the arithmetic.
double pso_c(uint32_t a) { return static_cast<double>(ldf32(a)); }

}  // namespace

// (value, state): the travelling animation (by bit 7 of +561) with the drive value.
GUEST_FUNCTION(0x70BB0, PathSteeredObject_StartMoveAnimation) {
  // The drive value arrives as float bits and is stored unconverted; Setup passes 0x3F800000,
  // which is 1.0.
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0);
  uint32_t state = c.arg(1);
  st32(self + GameObject::kEventId, 0);
  st32(self + PathSteeredObject::kDrive, value);
  uint32_t animation = (ld8(self + PathSteeredObject::kModeHigh) & PathSteeredObject::kVariant) != 0
                           ? kPsoAnimMoveVariant
                           : kPsoAnimMove;
  // SetModelEntryValue is given the address of the drive field, not its value, so the field has to
  // be written before that call.
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, animation);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self,
               self + PathSteeredObject::kDrive, 0u);
  st32(self + GameObject::kBehaviourState, state);
  c.ret(8);
}

// (state): a point other than the current one (and, with more than two, than the one before).
GUEST_FUNCTION(0x70C00, PathSteeredObject_PickNextPoint) {
  uint32_t self = c.g_ecx;
  uint32_t state = c.arg(0);
  uint32_t ref = ld32(self + PathSteeredObject::kPointList);
  uint32_t asset = ld32(ld32(ref + PathFollowerFields::kItem) + PathFollowerFields::kItemAsset);
  uint32_t count = ld32(asset + PointListAsset::kCount);
  uint32_t step = 0;
  // The random step runs from 0 to count - 3, so the index moves on by 1 to count - 2 places and
  // misses both the current point and its predecessor in the list. With 5 points, index 3 and step
  // 2, (2 + 3 + 1) % 5 gives 1; points 3 and 2 cannot come up. With two points the step stays 0,
  // the other point is taken and no random number is drawn.
  if (count != 2) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    step = c.g_eax % (count - 2);
  }
  int32_t index = static_cast<int32_t>(step + ld32(self + PathSteeredObject::kPointIndex) + 1) %
                  static_cast<int32_t>(count);
  st32(self + PathSteeredObject::kPointIndex, static_cast<uint32_t>(index));
  {
    GuestLocal buffer(c, Vec4::kSize);
    c.vcall(site(2), ref, kPsoSlotPoint, buffer.addr(), static_cast<uint32_t>(index));
    // The point is copied through the address the slot returns in EAX, not straight from the
    // buffer.
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{c.g_eax});
  }
  // The best distance belongs to the previous point and must start again with the new one.
  st32(self + PathSteeredObject::kBestDistance, kPsoFarthest);
  st32(self + GameObject::kBehaviourState, state);
  c.ret(4);
}

// EAX = 2 on success, -1 when the model, the lists or their references cannot be made.
GUEST_FUNCTION(0x70CA0, PathSteeredObject_Setup) {
  // Builds the object in dependent steps: model, node overrides, point list, steering list, then
  // animation and first target. A failure returns -1 at once and leaves what was already stored on
  // the object in place; the state and target are set up after the last step that can fail.
  uint32_t self = c.g_ecx;
  auto fail = [&]() {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
  };
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, kPsoVariant, kPsoModelType,
               0u, 0u, 1u);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  c.icall_this(site(2), guest_addr::RateNode_SetRate, item, kPsoRate);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  // The node is optional and overrides field by field: a list ID other than kPsoNoId, or a speed
  // or factor other than zero, replaces the object's value. What the node leaves out keeps the
  // value from before the call, such as the list IDs written by SetupFromRecord.
  if (node != 0) {
    uint32_t id = ld32(node + PathSteeredRecords::kNodePointList);
    if (id != kPsoNoId) st32(self + PathSteeredObject::kPointListId, id);
    id = ld32(node + PathSteeredRecords::kNodeSteerList);
    if (id != kPsoNoId) st32(self + PathSteeredObject::kSteerListId, id);
    float zero = ldf32(guest_data::FloatZero);
    if (ldf32(node + PathSteeredRecords::kNodeFactorDown) != zero) {
      st32(self + PathSteeredObject::kFactorDown, ld32(node + PathSteeredRecords::kNodeFactorDown));
    }
    if (ldf32(node + PathSteeredRecords::kNodeBaseSpeed) != zero) {
      st32(self + PathSteeredObject::kBaseSpeed, ld32(node + PathSteeredRecords::kNodeBaseSpeed));
    }
    if (ldf32(node + PathSteeredRecords::kNodeFactorUp) != zero) {
      st32(self + PathSteeredObject::kFactorUp, ld32(node + PathSteeredRecords::kNodeFactorUp));
    }
  }
  // The current and target speeds are taken from the base speed, so this must follow the node's
  // override of it.
  st32(self + PathSteeredObject::kSpeed, ld32(self + PathSteeredObject::kBaseSpeed));
  st32(self + PathSteeredObject::kTargetSpeed, ld32(self + PathSteeredObject::kBaseSpeed));
  c.icall_cdecl(site(3), guest_addr::MemAlloc, kPsoAssetRefSize, 0u);
  uint32_t ref = c.g_eax;
  // A failed allocation skips the constructor and stores a null reference, which then ends the
  // set-up. Otherwise the constructor's return value is the pointer that is kept.
  if (ref != 0) {
    c.icall_this(site(4), guest_addr::AssetRef_Construct, ref);
    ref = c.g_eax;
  }
  st32(self + PathSteeredObject::kPointList, ref);
  if (ref == 0) return fail();
  c.icall_this(site(5), guest_addr::AssetRef_Acquire, ref, ld32(self + PathSteeredObject::kPointListId));
  if (c.al() == 0) return fail();
  // The search needs the acquired list. It supplies the starting index from the object's position,
  // and PickNextPoint later moves on from that index.
  c.icall_this(site(6), guest_addr::PathFollower_FindPointForPosition, ref,
               scene + SceneObjectApi::kPosition);
  st32(self + PathSteeredObject::kPointIndex, c.g_eax);
  c.icall_cdecl(site(7), guest_addr::MemAlloc, kPsoAssetRefBSize, 0u);
  uint32_t steer = c.g_eax;
  if (steer != 0) {
    c.icall_this(site(8), guest_addr::AssetRefB_Construct, steer);
    steer = c.g_eax;
  }
  st32(self + PathSteeredObject::kSteerList, steer);
  if (steer == 0) return fail();
  c.icall_this(site(9), guest_addr::ListAsset_ResolveAndScale, steer,
               ld32(self + PathSteeredObject::kSteerListId));
  if (c.al() == 0) return fail();
  c.icall_this(site(10), guest_addr::Object_SetModelGroupMask, self, 1u);
  c.icall_this(site(11), guest_addr::GameObject_SetFlags, self, 1u);
  st32(self + PathSteeredObject::kWalkerId, 0);
  st32(self + PathSteeredObject::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + GameObject::kQueryFlags, 0xFFFFFFFFu);
  c.icall_this(site(12), guest_addr::PathSteeredObject_ResetFlap, self);
  // The height is the magnitude of the constant plus a half. ClaimNearbyWalker adds it to the
  // target's y, so the object aims above the walker's point.
  stf32(self + PathSteeredObject::kHeight,
        static_cast<float>(c.fprec_add(std::fabs(ldf64(guest_data::Double_30C748)),
                                       pso_c(guest_data::FloatHalf))));
  st32(self + PathSteeredObject::kReach, kPsoReachBits);
  c.call_this(site(13), PathSteeredObject_StartMoveAnimation, self, kPsoOne, 0u);
  // Has to come after the point list and index are ready, since it reads both. It fills in the
  // first target point and leaves the state at 0.
  c.call_this(site(14), PathSteeredObject_PickNextPoint, self, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// (ignored, record): the list IDs of a creation record, then the set-up through slot 41.
GUEST_FUNCTION(0x70F50, PathSteeredObject_SetupFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(1);
  // Set even when the record is null and the call returns -1.
  st8(self + PathSteeredObject::kSaveHome, 1);
  if (record == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(8);
    return;
  }
  st32(self + PathSteeredObject::kPointListId, ld32(record + PathSteeredRecords::kCreationPointList));
  st32(self + PathSteeredObject::kSteerListId, ld32(record + PathSteeredRecords::kCreationSteerList));
  // The slot reads the list IDs from the object, so they are stored first. Its EAX is kept in the
  // life word and is also what this method returns.
  c.vcall(site(1), self, kPsoSlotAfterSetup);
  st32(self + GameObject::kLifeWord, c.g_eax);
  c.ret(8);
}

// (other): EAX = 1; when slot 48 accepts the hit, the hit animation and state 4.
GUEST_FUNCTION(0x71530, PathSteeredObject_TakeHit) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kPsoSlotAcceptHit, c.arg(0));
  // A refused hit changes nothing here, but the caller still gets 1, so the result does not tell
  // whether the hit was accepted.
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::GameObject_LeaveFlaggedList, self);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) {
      c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 0u);
    }
    st32(self + GameObject::kEventId, 0);
    // The drive goes back to 1.0 because SteerStep may have eased it towards 0 during a descent.
    st32(self + PathSteeredObject::kDrive, kPsoOne);
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, kPsoAnimHit);
    c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self,
                 self + PathSteeredObject::kDrive, 0u);
    st32(self + GameObject::kBehaviourState, kPsoHitState);
  }
  c.g_eax = 1;
  c.ret(4);
}

// (ignored): EAX = 1 when bit 4 of +561 is clear.
GUEST_FUNCTION(0x71510, PathSteeredObject_IsMode561Bit4Clear) {
  c.g_eax = (ld8(c.g_ecx + PathSteeredObject::kModeHigh) & PathSteeredObject::kArrived) == 0 ? 1 : 0;
  c.ret(4);
}

GUEST_FUNCTION(0x70B90, PathSteeredObject_DeletingDestruct) {
  deleting_dtor(c, site, guest_addr::PathSteeredObject_Destruct);
}

// (pitchDivisor, yawDivisor, rollDivisor): one step of turning, banking, easing and moving.
GUEST_FUNCTION(0x70F90, PathSteeredObject_SteerStep) {
  // Eases a copy of the rotation towards the point, stores it, derives the speed from the new
  // pitch and then moves the object along the new heading. The position is computed from the one
  // read at the start of the step.
  uint32_t self = c.g_ecx;
  uint32_t pitch_div = c.arg(0);
  uint32_t yaw_div = c.arg(1);
  uint32_t roll_div = c.arg(2);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  {
    GuestLocal steer(c, kPsoSteerRecordSize);
    GuestLocal point(c, Vec4::kSize);
    GuestLocal rot(c, Vec4::kSize);
    GuestLocal origin(c, Vec4::kSize);
    GuestLocal v(c, Vec4::kSize);
    GuestLocal w(c, Vec4::kSize);
    GuestLocal matrix(c, Matrix4::kSize);
    uint32_t target = self + GameObject::kTargetPoint;
    GuestVec4{point.addr()}.copy_from(GuestVec4{target});
    // Unless the head-straight bit is set, the steering list may supply a substitute point. When
    // the query returns 0, the copied target stays in use; the target field itself is not changed.
    if ((ld8(self + PathSteeredObject::kModeHigh) & PathSteeredObject::kHeadStraight) == 0) {
      c.icall_this(site(1), guest_addr::PathAsset_SteerQuery, ld32(self + PathSteeredObject::kSteerList),
                   scene, target, steer.addr(), 1u);
      if (c.al() != 0) GuestVec4{point.addr()}.copy_from(GuestVec4{steer + kPsoSteerPoint});
    }
    GuestVec4{rot.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kRotation});
    // The yaw before easing is kept so that the turn made in this step can be measured for the
    // banking.
    double yaw0 = pso_c(scene + SceneObjectApi::kYaw);
    GuestVec4{origin.addr()}.copy_from(GuestVec4{scene + SceneObjectApi::kPosition});
    double d[4];
    // The difference runs from the point to the object, which makes yaw 0 face along negative z.
    // For a point 10 units away along -z, d is (0, 0, 10) and atan2(0, 10) is 0.
    for (uint32_t i = 0; i < 4; ++i) d[i] = c.fprec(pso_c(origin + 4 * i) - pso_c(point + 4 * i));
    c.fpush(d[0]);
    c.fpush(d[2]);
    x87_op_fpatan(c);
    float yaw_t = static_cast<float>(c.fpop());
    // Horizontal distance from x and z, used as the base of the pitch angle; the height difference
    // is left out.
    double q = c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[2] * d[2]));
    double h = 0.0;
    if (!(q < pso_c(guest_data::FloatZero))) {
      c.fpush(q);
      x87_op_fsqrt(c);
      h = c.fpop();
    }
    c.icall_cdecl(site(2), guest_addr::EaseAngleTowards, rot + Vec4::kY, yaw_t, yaw_div);
    c.fpush(d[1]);
    c.fpush(h);
    x87_op_fpatan(c);
    // The sign is turned so that a point above the object, where d[1] is negative, gives a
    // positive pitch.
    float pitch_t = static_cast<float>(-c.fpop());
    c.icall_cdecl(site(3), guest_addr::EaseAngleTowards, rot + Vec4::kX, pitch_t, pitch_div);
    // Wrapping keeps a turn across the end of the angle range from counting as almost a full
    // circle, which would throw the bank to its limit.
    float turned = static_cast<float>(c.fprec(pso_c(rot + Vec4::kY) - yaw0));
    c.icall_cdecl(site(4), guest_addr::WrapAngle, turned);
    double r = c.fprec_mul(c.fpop(), pso_c(guest_data::FloatFifty));
    uint32_t roll_bits;
    // The bank is proportional to the turn and limited to 0.5235988 either way. With FloatFifty at
    // 50, a turn of 0.005 gives 0.25 and is kept, while 0.02 gives 1.0 and is limited.
    if (r > pso_c(guest_data::FloatSixthPi)) {
      roll_bits = kPsoRollClamp;
    } else if (r < pso_c(guest_data::Float_306E64)) {
      roll_bits = kPsoRollClampNeg;
    } else {
      float rf = static_cast<float>(r);
      uint32_t tmp;
      std::memcpy(&tmp, &rf, 4);
      roll_bits = tmp;
    }
    c.icall_cdecl(site(5), guest_addr::EaseAngleTowards, rot + Vec4::kZ, roll_bits, roll_div);
    GuestVec4{scene + SceneObjectApi::kRotation}.copy_from(GuestVec4{rot.addr()});
    // The rotation has just changed, so the scene object's world data is marked as out of date.
    st8(scene + SceneObjectApi::kWorldValid, 0);
    // p is positive while the object points downwards, and that case selects kFactorUp;
    // kFactorDown serves the upward case. At exactly 0 the choice of factor does not matter,
    // because it is multiplied by 0.
    double p = -pso_c(rot + Vec4::kX);
    uint32_t s = self + PathSteeredObject::kBaseSpeed;
    uint32_t f_bits = kPsoOne;
    if (p < 0.0) {
      s = self + PathSteeredObject::kFactorDown;
    } else if (p > 0.0) {
      s = self + PathSteeredObject::kFactorUp;
      // In a steep enough descent the drive is eased towards 0 instead of 1. This test uses the
      // unlimited angle; the limits below apply just to the speed.
      if (p > pso_c(guest_data::Float_30C750)) f_bits = 0;
    }
    double qp = p;
    if (p > pso_c(guest_data::FloatSixthPi)) {
      qp = pso_c(guest_data::FloatSixthPi);
    } else if (p < pso_c(guest_data::Float_306E64)) {
      qp = pso_c(guest_data::Float_306E64);
    }
    // Target speed is the base plus limited angle times scale times factor. If angle times scale
    // came to 0.5, a base of 10 and a factor of 4 would give 12.
    double ts = c.fprec(pso_c(self + PathSteeredObject::kBaseSpeed) +
                        c.fprec(c.fprec(qp * pso_c(guest_data::Float_306E60)) * pso_c(s)));
    stf32(self + PathSteeredObject::kTargetSpeed, static_cast<float>(ts));
    // Drive and speed approach their goals gradually, so a change of pitch does not make either
    // jump. The move below uses the eased speed, not the target speed.
    c.icall_cdecl(site(6), guest_addr::EaseFloatTowards, self + PathSteeredObject::kDrive, f_bits, kPsoEase);
    c.icall_cdecl(site(7), guest_addr::EaseFloatTowards, self + PathSteeredObject::kSpeed,
                  ld32(self + PathSteeredObject::kTargetSpeed), kPsoEase);
    // The step is a vector along negative z in the object's own space, matching the yaw convention
    // above. Its w of 0 makes it a direction, so a translation in the matrix would add nothing.
    st32(v + Vec4::kX, 0);
    st32(v + Vec4::kY, 0);
    stf32(v + Vec4::kZ, static_cast<float>(-pso_c(self + PathSteeredObject::kSpeed)));
    st32(v + Vec4::kW, 0);
    if (ld32(self + GameObject::kCurrentAnimation) == kPsoAnimFlap) {
      c.icall_this(site(8), guest_addr::GameObject_ApplyModelOffset, self, v.addr(), 0u);
    }
    // Built from the eased rotation, so the object travels the way it now faces and curves towards
    // the point instead of sliding straight to it.
    c.icall_this(site(9), guest_addr::BuildRotationMatrix, matrix.addr(), rot.addr(),
                 kObjectInterfaceRotationMode);
    c.icall_std(site(10), guest_addr::Xgx_VectorTransform, w.addr(), v.addr(), matrix.addr());
    for (uint32_t i = 0; i < 4; ++i) {
      stf32(scene + SceneObjectApi::kPosition + 4 * i,
            static_cast<float>(c.fprec(pso_c(origin + 4 * i) + pso_c(w + 4 * i))));
    }
    // Cleared again because the position has changed since the rotation was stored.
    st8(scene + SceneObjectApi::kWorldValid, 0);
  }
  c.ret(12);
}

// AL = 1 when the nearest free walker within reach was claimed and its point made the target.
GUEST_FUNCTION(0x713E0, PathSteeredObject_ClaimNearbyWalker) {
  // Each way of failing, whether no ID, no object for the ID or a walker too far off, returns 0
  // before the target, timer or claim count is touched.
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneObjectApi::kPosition;
  c.icall_cdecl(site(1), guest_addr::PickNearestTargetByKeys, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kPsoWalkerKind, kPsoWalkerVariant,
                ld32(guest_data::CreatureSearchArgument), 0u);
  uint32_t id = c.g_eax;
  uint8_t claimed = 0;
  if (id != 0) {
    c.icall_cdecl(site(2), guest_addr::FindObjectByIdOfClass, id);
    uint32_t walker = c.g_eax;
    if (walker != 0) {
      GuestLocal point(c, Vec4::kSize);
      GuestLocal copy(c, Vec4::kSize);
      c.icall_this(site(3), guest_addr::PathWalker_GetPointBehind, walker, point.addr());
      GuestVec4{copy.addr()}.copy_from(GuestVec4{point.addr()});
      c.icall_this(site(4), guest_addr::GameObject_DistanceTo, self, copy.addr());
      double d = c.fpop();
      // A distance exactly at the limit still counts as within reach.
      if (!(d > pso_c(guest_data::FloatFifty))) {
        // The remaining time and the clock reading are set together, so the 0.2 is counted from
        // this moment and not from an earlier use of the timer.
        st32(self + PathSteeredObject::kTimer + CountdownTimer::kRemaining, kPsoClaimTimer);
        st32(self + PathSteeredObject::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
        st32(self + PathSteeredObject::kWalkerId, id);
        c.icall_this(site(5), guest_addr::PathWalker_GetPointBehind, walker, point.addr());
        // The target must be copied before kHeight is added, as the addition works on the stored
        // y. With a point at y 3 and a height of 2, the object aims for 5.
        GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{point.addr()});
        st32(self + GameObject::kBehaviourState, 1);
        uint32_t y = self + GameObject::kTargetPoint + Vec4::kY;
        stf32(y, static_cast<float>(c.fprec(pso_c(y) + pso_c(self + PathSteeredObject::kHeight))));
        // The walker carries a 16-bit count of claims, raised by one for each successful call
        // here.
        st16(walker + PathWalkerShared::kClaims, ld16(walker + PathWalkerShared::kClaims) + 1);
        claimed = 1;
      }
    }
  }
  c.set_al(claimed);
  c.ret(0);
}

// ST0 = the heading beside the target on the side nearer the active character's heading; the
// yaw turns a twentieth of the way to it.
GUEST_FUNCTION(0x70A30, RoutedCreature_HeadBesideTarget) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_YawFromTarget, self);
  float yaw_t = static_cast<float>(c.fpop());
  float yaw_c;
  {
    // The comparison heading is worked out from the active character's position, not from the way
    // the character faces.
    GuestLocal pos(c, Vec4::kSize);
    GuestVec4{pos.addr()}.copy_from(
        GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + SceneObjectApi::kPosition});
    c.icall_this(site(2), guest_addr::GameObject_YawFromPoint, self, pos.addr());
    yaw_c = static_cast<float>(c.fpop());
  }
  double k = pso_c(guest_data::FloatHalfPi);
  // The candidates lie a quarter turn to either side of the target's heading. For a target at 0
  // and a character at 1.0 they are about -1.571 and 1.571, with differences of 2.571 and 0.571,
  // so plus is the nearer.
  float minus = static_cast<float>(c.fprec(static_cast<double>(yaw_t) - k));
  float plus = static_cast<float>(c.fprec(static_cast<double>(yaw_t) + k));
  c.icall_cdecl(site(3), guest_addr::AngleDifference, yaw_c, minus);
  float d1 = static_cast<float>(std::fabs(c.fpop()));
  c.icall_cdecl(site(4), guest_addr::AngleDifference, yaw_c, plus);
  float d2 = static_cast<float>(std::fabs(c.fpop()));
  c.icall_cdecl(site(5), guest_addr::AngleDifference, d1, d2);
  double d3 = std::fabs(c.fpop());
  float chosen;
  // When both sides are almost equally near, the side remembered from an earlier call is kept.
  // Without this, small movements around the middle could make the creature switch sides from call
  // to call.
  if (d3 <= pso_c(guest_data::Float_30C744)) {
    chosen = ld8(self + RoutedCreatureSide::kSide) != 0 ? plus : minus;
  } else if (d1 < d2) {
    chosen = minus;
    st8(self + RoutedCreatureSide::kSide, 0);
  } else {
    chosen = plus;
    st8(self + RoutedCreatureSide::kSide, 1);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  // The stored yaw moves 0.05 of the way towards the chosen heading, whereas ST0 returns the full
  // chosen heading.
  c.icall_cdecl(site(6), guest_addr::AngleLerp, ldf32(scene + SceneObjectApi::kYaw), chosen,
                kPsoTurnShare);
  stf32(scene + SceneObjectApi::kYaw, static_cast<float>(c.fpop()));
  st8(scene + SceneObjectApi::kWorldValid, 0);
  c.fpush(static_cast<double>(chosen));
  c.ret(0);
}

// (out): AL = 1 with the object's shape and its second extent doubled.
GUEST_FUNCTION(0x70B60, RoutedCreature_GetShapeDoubled) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_GetShape, self, out);
  // When no shape is available, the extent is not doubled and the caller gets 0.
  if (c.al() == 0) {
    c.set_al(0);
  } else {
    uint32_t e = out + AttachPointRecord::kExtentY;
    // Doubled in place after GetShape has filled the record: an extent of 1.5 becomes 3.0, and the
    // other fields stay as they were returned.
    stf32(e, static_cast<float>(c.fprec(pso_c(e) + pso_c(e))));
    c.set_al(1);
  }
  c.ret(4);
}
