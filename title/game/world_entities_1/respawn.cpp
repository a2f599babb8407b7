// The world entity's way back from removal, its send-off state with a random target point near
// the centre of its wander record, and its marker attachment.
#include "runtime/core/guest.h"
#include "title/common/x87_steps.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/common/layouts.h"

namespace {

constexpr uint32_t kRespawnGroupMask = 1;
constexpr uint32_t kSendOffState = 4;
constexpr uint32_t kRaiseYawBelow = 2;  // remainders 0 and 1 of ten raise the yaw
constexpr uint32_t kRefused = 0xFFFFFFFFu;

}  // namespace

GUEST_FUNCTION(0x15DAA0, WorldEntity_Respawn) {
  uint32_t self = c.g_ecx;
  if (ld32(self + RegisteredObject::kSceneObject) == 0) {
    c.g_eax = kRefused;
    c.ret(0);
    return;
  }
  c.vcall(site(1), self, WorldEntity::kSlotSetup41);
  if (c.g_eax == kRefused) {
    c.g_eax = kRefused;
    c.ret(0);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0)
    c.icall_this(site(2), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, kRespawnGroupMask);
  c.icall_this(site(3), guest_addr::RegisteredObject_SetFlag4, self);
  c.icall_this(site(4), guest_addr::WorldEntity_EnterState0, self);
  st32(self + WorldEntity::kLastStride, 0);
  st8(self + WorldEntity::kSentOff, 0);
  st8(self + WorldEntity::kStatus0, 0);
  st8(self + WorldEntity::kSelected, 0);
  st8(self + WorldEntity::kGroupGone, 0);
  c.vcall(site(5), self, WorldEntity::kSlotStride35);
  c.fpop();  // the slot's x87 result is dropped
  c.g_eax = 2;
  c.ret(0);
}

// Turns the stored yaw by a fixed angle (up one time in five, else down) and picks a point at a
// random distance along it from the wander centre, at a random height.
GUEST_FUNCTION(0x15DB20, WorldEntity_PickRandomTargetPoint) {
  uint32_t self = c.g_ecx;
  uint32_t rec = ld32(self + WorldEntity::kWanderRecord);
  c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
  uint32_t n = c.g_eax;
  double k = static_cast<double>(ldf32(guest_data::Float_306C70));
  double yaw = static_cast<double>(ldf32(self + GameObject::kHomeRotation + Vec4::kY));
  yaw = (n % 10 < kRaiseYawBelow) ? c.fprec(yaw + k) : c.fprec(yaw - k);
  stf32(self + GameObject::kHomeRotation + Vec4::kY, static_cast<float>(yaw));

  c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r1 = c.fpop();
  double y = c.fprec_mul(r1, static_cast<double>(ldf32(rec + WanderRecord::kHeightRange)));
  y = c.fprec(static_cast<double>(ldf32(rec + WanderRecord::kCentreY)) + y);
  stf32(self + GameObject::kTargetPoint + Vec4::kY, static_cast<float>(y));

  c.icall_this(site(3), guest_addr::Random_Float, guest_data::GameRandomSeed);
  double r2 = c.fpop();
  double lo = static_cast<double>(ldf32(rec + WanderRecord::kMinDistance));
  double span = c.fprec(static_cast<double>(ldf32(rec + WanderRecord::kMaxDistance)) - lo);
  double d = c.fprec(lo + c.fprec_mul(r2, span));

  double a = static_cast<double>(ldf32(self + GameObject::kHomeRotation + Vec4::kY));
  double x = c.fprec(static_cast<double>(ldf32(rec + WanderRecord::kCentre)) -
                     c.fprec_mul(d, x87_step::fsin(c, a)));
  double z = c.fprec(static_cast<double>(ldf32(rec + WanderRecord::kCentreZ)) -
                     c.fprec_mul(d, x87_step::fcos(c, a)));
  stf32(self + GameObject::kTargetPoint + Vec4::kX, static_cast<float>(x));
  stf32(self + GameObject::kTargetPoint + Vec4::kZ, static_cast<float>(z));
  c.ret(0);
}

GUEST_FUNCTION(0x15DBE0, WorldEntity_EnterState4) {
  uint32_t self = c.g_ecx;
  st8(self + WorldEntity::kSelected, 0);
  st8(self + WorldEntity::kSentOff, 1);
  c.call_this(site(1), WorldEntity_PickRandomTargetPoint, self);
  st32(self + GameObject::kBehaviourState, kSendOffState);
  c.ret(0);
}

namespace {

constexpr uint32_t kMarkerItemArgument = 0x0200005Fu;
constexpr uint32_t kMarkerType = 0x0100000Du;
constexpr uint32_t kMarkerOptionsSlot = 4;
constexpr uint32_t kMarkerOptionsParam = 0x14;

}  // namespace

// The record the owned object's slot 1 answers: its word +4 is the attachment's parameter.
GUEST_FUNCTION(0x15CC30, WorldEntity_EnsureMarkerAttachment) {
  uint32_t self = c.g_ecx;
  uint32_t mask = c.arg(0);
  uint8_t use_owned = static_cast<uint8_t>(c.arg(1));
  c.icall_this(site(1), guest_addr::GameObject_SetSlotFromFlag, self, mask);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, kMarkerOptionsSlot, 0u, kMarkerItemArgument,
                 kMarkerType);
  } else if (use_owned != 0 && ld32(self + WorldEntity::kOwned) != 0) {
    // Without an owned object the guest would call through a null pointer: nothing is done.
    uint32_t param = 0;
    {
      GuestLocal buf(c, 16, 4);
      c.vcall(site(3), ld32(self + WorldEntity::kOwned), WorldEntity::kSlotOwnedQuery, buf.addr(), 0u);
      param = ld32(c.g_eax + OwnedMarkerRecord::kParameter);
    }
    c.icall_this(site(4), guest_addr::GameObject_EnsureAttachment, self, kMarkerOptionsParam, param,
                 kMarkerItemArgument, kMarkerType);
  }
  c.ret(8);
}
