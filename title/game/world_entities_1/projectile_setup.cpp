// The arc projectile's set-up from its creator: the creator's serial ID, a model item made from the
// creator's model record, the start at the creator's attachment point, a motion record, scene group
// 1, the arc path to the target point, its countdown and a white model at its fade value.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_1/arc_projectile.h"
#include "title/game/world_entities_1/world_entity.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_objects_1.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/game_world_entities_1.h"
#include "title/symbols/game_gameplay_helpers.h"

namespace {

// Constants with a Bits suffix are f32 bit patterns, stored with st32 so that no host float
// conversion takes part.
constexpr uint32_t kSetupFadeBits = 0x3DCCCCCDu;    // 0.1
constexpr uint32_t kSetupScaleBits = 0x3C23D70Au;   // 0.01
constexpr uint32_t kSetupItemId = 0x0200014Du;
constexpr uint32_t kSetupPoint = 0x1000001Bu;
constexpr uint32_t kSetupQuerySize = 48;
constexpr uint8_t kSetupRotationMode = 5;
constexpr uint32_t kSetupMotionSlot = 1;
constexpr uint8_t kSetupMotionBits = 0x03;
constexpr uint32_t kSetupCountdownBits = 0x40200000u;  // 2.5
constexpr uint32_t kSetupValueBits = 0x41200000u;      // 10.0
constexpr uint8_t kSetupItemFlag = 0x02;
constexpr uint8_t kSetupItemMode = 0x13;
constexpr uint32_t kProjectileSetupFailed = 0xFFFFFFFFu;

}  // namespace

// thiscall (creator, target x, y, z, w by value), pops 20.
GUEST_FUNCTION(0x161200, Entity322558_Setup) {
  // All arguments are read up front as raw words. target_addr is the address of the same four
  // words on the guest stack, which the path builder reads later, so they must stay there until
  // the final ret.
  uint32_t self = c.g_ecx;
  uint32_t creator = c.arg(0);
  uint32_t target_addr = c.arg_addr(1);
  uint32_t target[4] = {c.arg(1), c.arg(2), c.arg(3), c.arg(4)};
  // These four stores come before any check, so a refused call still resets the serial, fade,
  // scale and shrink byte.
  st32(self + Entity322558::kCreatorSerial, 0);
  st32(self + Entity322558::kFade, kSetupFadeBits);
  st32(self + Entity322558::kScale, kSetupScaleBits);
  st8(self + Entity322558::kShrinking, 0);
  // Every refusal has to pop the same 20 bytes as success, or the caller's stack pointer would be
  // off.
  auto fail = [&]() {
    c.g_eax = kProjectileSetupFailed;
    c.ret(20);
  };
  // A null creator leaves the old target in place; the later refusals happen after the target has
  // been overwritten.
  if (creator == 0) return fail();
  for (uint32_t k = 0; k < 4; ++k) st32(self + Entity322558::kTarget + 4 * k, target[k]);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) return fail();
  // Stored before the item is made, so a failed item creation leaves the creator's serial behind
  // in the object.
  st32(self + Entity322558::kCreatorSerial, ld32(creator + RegisteredObject::kSerialId));
  uint32_t cscene = ld32(creator + RegisteredObject::kSceneObject);
  // A creator without a scene object or model item is treated as a failed item creation.
  uint32_t head = cscene != 0 ? ld32(cscene + SceneObject::kAttachHead) : 0;
  if (head == 0) return fail();
  // The list head points at a node embedded in the model item; subtracting the node's offset gives
  // the item's start, from which the model record is read.
  uint32_t record = ld32(head - EntityModelItem::kListNode + ProjectileModelColour::kModelRecord);
  c.icall_cdecl(site(1), guest_addr::CreateItemForTypedRecord, record, kSetupItemId);
  uint32_t item = c.g_eax;
  if (item == 0) return fail();
  uint32_t result = 2;
  {
    // The buffers live in guest memory because the callees take guest addresses. The block ends
    // their lifetime before ret pops the arguments.
    GuestLocal p(c, 16, 4);
    GuestLocal q(c, kSetupQuerySize, 4);
    GuestLocal zero(c, 16, 4);
    // The creator's position is the fallback start, replaced below if the attachment query
    // succeeds.
    guest_copy(p.addr(), cscene + SceneNode::kPosition, 16);
    c.icall_this(site(2), guest_addr::SceneObject_QueryAttachments, cscene, kSetupPoint, q.addr(), 0u, 0u);
    // When the query answers 0 the scene object is not moved, yet the path still starts at the
    // creator's position held in p.
    if (c.g_eax != 0) {
      // Just the first 16 of the 48 bytes the query may fill are used, as the start point.
      guest_copy(p.addr(), q.addr(), 16);
      c.icall_this(site(3), guest_addr::SceneObject_SetPosition, scene, p.addr());
    }
    c.icall_this(site(4), guest_addr::SceneObject_Attach, scene, item);
    stf32(self + Entity322558::kAngleA, 0.0f);
    stf32(self + Entity322558::kAngleC, 0.0f);
    stf32(self + Entity322558::kAngleB, 0.0f);
    c.icall_cdecl(site(5), ld32(guest_data::ReturningProjectile_MotionCreator));
    uint32_t motion = c.g_eax;
    // Without a motion record this block is skipped, but the set-up goes on and still answers 2.
    if (motion != 0) {
      st8(scene + SceneNode::kRotationMode, kSetupRotationMode);
      st8(scene + SceneNode::kWorldValid, 0);
      c.icall_this(site(6), guest_addr::SceneObject_SetLink328, scene, motion);
      c.vcall(site(7), motion, kSetupMotionSlot);
      guest_fill32(zero.addr(), 0, 4);
      c.icall_this(site(8), guest_addr::MotionRecord_SetFromVector, motion, zero.addr());
      st32(motion + ArcShotMotion::kWord128, 0);
      uint32_t pos = scene + SceneNode::kPosition;
      // Read back from the scene object after SetPosition, so with an attachment point at (4, 5,
      // 6) the motion record is seeded with (4, 5, 6).
      c.icall_this(site(9), guest_addr::Record_SetVector76, motion, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
                   ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
      // Or-ed in so that the record's other flag bits survive.
      st8(motion + ArcShotMotion::kFlags, ld8(motion + ArcShotMotion::kFlags) | kSetupMotionBits);
    }
    c.icall_this(site(10), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    c.icall_this(site(11), guest_addr::ArcProjectile_BuildArcPath, self, p.addr(), target_addr);
  }
  // Cleared a second time, so the angle is 0 here whatever the path builder did to it.
  stf32(self + Entity322558::kAngleB, 0.0f);
  st32(self + Entity322558::kTimer + CountdownTimer::kRemaining, kSetupCountdownBits);
  // The remaining time and the clock reading are set as a pair, so the countdown of 2.5 is
  // measured from now.
  st32(self + Entity322558::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  st32(self + Entity322558::kWord1028, kSetupValueBits);
  st8(item + ProjectileModelColour::kFlags100, ld8(item + ProjectileModelColour::kFlags100) | kSetupItemFlag);
  // Copied from the object's own fade, so model and object agree before the first update.
  st32(item + ProjectileModelColour::kA, ld32(self + Entity322558::kFade));
  stf32(item + ProjectileModelColour::kR, 1.0f);
  stf32(item + ProjectileModelColour::kG, 1.0f);
  stf32(item + ProjectileModelColour::kB, 1.0f);
  st8(item + ProjectileModelColour::kMode124, kSetupItemMode);
  c.g_eax = result;
  c.ret(20);
}
