// Set-up of the turret and the twin turret (their parts created from the resource record, the
// yaw carried over into the parts, the recoil slots at rest) and the turret's break-apart into
// debris.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/class_factories/class_layouts.h"
#include "title/game/class_factories/turret_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace TurretSpawn {
inline constexpr uint32_t kBreakPackage = 0x01000040u;
inline constexpr uint32_t kBreakSpawn = 0x04000068u;
inline constexpr uint32_t kLeftSpawn = 0x040000BEu;
}  // namespace TurretSpawn

// CreateTypedObject(package, spawn, position, (0, 0, 0, 0), 0, 1.0) at the object's position.
void create_typed_at(GuestContext& c, uint32_t ret, uint32_t package, uint32_t spawn, uint32_t scene) {
  uint32_t pos = scene + SceneFields::kPosition;
  c.icall_cdecl(ret, guest_addr::CreateTypedObject, package, spawn, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), 0u, 0u, 0u, 0u, 0u, 1.0f);
}

// A part item built from the record under the key and attached to the scene object.
void create_part(GuestContext& c, GuestSite site, uint32_t first, uint32_t scene, uint32_t record, uint32_t key) {
  c.icall_cdecl(site(first), guest_addr::CreateItemForTypedRecord, record, key);
  uint32_t item = c.g_eax;
  if (item != 0) {
    c.icall_this(site(first + 1), guest_addr::SceneObject_Attach, scene, item);
    st8(item + SceneFields::kTransformFlags, TurretIds::kPartItemKind);
  }
}

// The scene object's yaw moves into the parts (the gun part also gets a pitch of pi/8); the
// scene object keeps only its w. Three call sites from `first`.
void transfer_yaw(GuestContext& c, GuestSite site, uint32_t first, uint32_t self, uint32_t scene) {
  uint32_t rot = scene + SceneFields::kRotation;
  uint32_t yaw = ld32(rot + Vec4::kY);
  uint32_t w = ld32(rot + Vec4::kW);
  struct TurretPart {
    uint32_t key_field, pitch;
  };
  uint32_t n = first;
  for (const TurretPart& p : {TurretPart{SlotObject::kPartKey1, TurretIds::kPitchEighthTurnBits}, TurretPart{SlotObject::kPartKey0, 0},
                        TurretPart{SlotObject::kPartKey2, 0}}) {
    c.icall_this(site(n++), guest_addr::SceneObject_FindAttachmentByKey, scene, ld32(self + p.key_field));
    uint32_t part = c.g_eax;
    if (part == 0) continue;
    uint32_t prot = part + SceneFields::kRotation;
    st32(prot + Vec4::kX, p.pitch);
    st32(prot + Vec4::kY, yaw);
    st32(prot + Vec4::kZ, 0);
    st32(prot + Vec4::kW, w);
    st8(part + SceneFields::kTransformValid, 0);
  }
  st32(rot + Vec4::kX, 0);
  st32(rot + Vec4::kY, 0);
  st32(rot + Vec4::kZ, 0);
  st32(rot + Vec4::kW, w);
  st8(scene + SceneFields::kTransformValid, 0);
}

// The common head of both set-ups: slot 121, the scene word +384; false when there is no node.
bool setup_head(GuestContext& c, GuestSite site, uint32_t self) {
  c.vcall(site(1), self, TurretObject::kSlotBeforeSetup);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) st32(scene + SceneFields::kOrder, TurretIds::kSceneOrder);
  return ld32(self + RegisteredObject::kResourceNode) != 0;
}

// Group mask, yaw transfer, flag 4, both slots at rest and slot 41. Call sites from `first` (six).
void setup_tail(GuestContext& c, GuestSite site, uint32_t first, uint32_t self) {
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.icall_this(site(first), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               TurretIds::kGroupMask);
  transfer_yaw(c, site, first + 1, self, scene);
  c.icall_this(site(first + 4), guest_addr::RegisteredObject_SetFlag4, self);
  st32(self + SlotObject::kSlot0State, SlotObject::kIdle);
  st32(self + SlotObject::kSlot1State, SlotObject::kIdle);
  c.vcall(site(first + 5), self, TurretObject::kSlotAfterSetup);
}

}  // namespace

GUEST_FUNCTION(0xA9750, TurretObject_Setup) {
  uint32_t self = c.g_ecx;
  if (!setup_head(c, site, self)) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, ld32(node + TurretRecord::kTypeId));
  uint32_t record = c.g_eax;
  st32(self + TurretObject::kBaseKey, TurretObject::kSetupBaseKey);
  st32(self + TurretObject::kGunKey, TurretObject::kSetupGunKey);
  if (record != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    create_part(c, site, 3, scene, record, TurretObject::kSetupGunKey);
    create_part(c, site, 5, scene, record, ld32(self + TurretObject::kBaseKey));
  }
  setup_tail(c, site, 7, self);
  uint32_t counter = ld32(guest_data::TurretFirePhaseCounter);
  st32(self + TurretObject::kFirePhase, counter & TurretObject::kFirePhaseMask);
  st32(guest_data::TurretFirePhaseCounter, counter + 1);
  stf32(self + TurretObject::kCooldown, TurretObject::kStartCooldown);
  c.icall_this(site(13), guest_addr::GameObject_SetFlags, self, 1u);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0xAA450, TwinTurretObject_Setup) {
  uint32_t self = c.g_ecx;
  if (!setup_head(c, site, self)) {
    c.g_eax = 0xFFFFFFFFu;
    return c.ret(0);
  }
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t type = ld32(node + TurretRecord::kTypeId);
  uint32_t n = 2;
  for (uint32_t key_field : {SlotObject::kPartKey0, SlotObject::kPartKey1, SlotObject::kPartKey2}) {
    c.icall_cdecl(site(n), guest_addr::SortedKeyTable_Find, type);
    uint32_t record = c.g_eax;
    if (record != 0) create_part(c, site, n + 1, ld32(self + RegisteredObject::kSceneObject), record, ld32(self + key_field));
    n += 3;
  }
  setup_tail(c, site, n, self);
  c.g_eax = 2;
  c.ret(0);
}

// Leaves two typed objects at its position, gives both parts random debris velocities and spins
// (nine draws) and switches to the debris state; only once.
GUEST_FUNCTION(0xA9930, TurretObject_BreakApart) {
  uint32_t self = c.g_ecx;
  if (ld32(self + TurretObject::kState) == TurretObject::kStateDebris) {
    c.g_eax = 0;
    return c.ret(4);
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  create_typed_at(c, site(1), TurretSpawn::kBreakPackage, TurretSpawn::kBreakSpawn, scene);

  uint32_t n = 2;
  auto draw = [&]() {
    c.icall_this(site(n++), guest_addr::Random_Float, guest_data::GameRandomSeed);
    return c.fpop();
  };
  const double zero = ldf32(guest_data::FloatZero);
  const double turn = ldf32(guest_data::FloatTwoPi);
  // (x, 0.5, zero, 0) turned about y by the angle: x' = zero sin + x cos, z' = zero cos - x sin.
  auto turned = [&](uint32_t out, double x, double angle) {
    c.fpush(angle);
    x87_op_fsincos(c);
    double cosv = c.fpop();
    double sinv = c.fpop();
    stf32(out + Vec4::kX,
          static_cast<float>(c.fprec(c.fprec_mul(zero, sinv) + c.fprec_mul(x, cosv))));
    stf32(out + Vec4::kY, 0.5f);
    stf32(out + Vec4::kZ,
          static_cast<float>(c.fprec(c.fprec_mul(zero, cosv) - c.fprec_mul(x, sinv))));
    stf32(out + Vec4::kW, 0.0f);
  };
  double r1 = static_cast<float>(draw());
  double a = c.fprec_mul(turn, draw());
  turned(self + TurretObject::kBaseVelocity, ldf32(guest_data::FloatHalf), a);
  double b = c.fprec_mul(turn, draw());
  turned(self + TurretObject::kGunVelocity, r1, b);

  auto spin = [&](uint32_t out, uint32_t last_constant) {
    stf32(out + Vec4::kY, static_cast<float>(c.fprec_mul(ldf32(guest_data::Float_3090CC), draw())));
    stf32(out + Vec4::kX, static_cast<float>(c.fprec_mul(ldf32(guest_data::Float_315CBC), draw())));
    stf32(out + Vec4::kZ, static_cast<float>(c.fprec_mul(ldf32(last_constant), draw())));
    stf32(out + Vec4::kW, 0.0f);
  };
  spin(self + TurretObject::kBaseSpin, guest_data::Float_315CB8);
  spin(self + TurretObject::kGunSpin, guest_data::Float_315CB4);
  st32(self + TurretObject::kState, TurretObject::kStateDebris);

  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t type = node != 0 ? ld32(node + TurretRecord::kTypeId) : TurretIds::kDefaultType;
  create_typed_at(c, site(n++), type, TurretSpawn::kLeftSpawn, scene);
  uint32_t left = c.g_eax;
  if (left != 0) {
    c.icall_this(site(n), guest_addr::SpawnedObject_BindToObjectById, left, ld32(self + RegisteredObject::kSerialId),
                 TurretIds::kMuzzlePoint, 0u, 0u);
    if (c.al() == 0) st32(left + GameObject::kFlags, ld32(left + GameObject::kFlags) | TurretIds::kBindFailed);
  }
  c.g_eax = 1;
  c.ret(4);
}
