// The projectile: created and configured by the spawn routine from a caller's spawn record; it
// attaches its model and an optional model item and ends by landing, timing out or hitting.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Shot = WorldEntity330BE8;
namespace PF = ProjectileFlags;

// Builds projectiles and handles the events that end them. SpawnConfiguredEntity gets an object
// from the factory, stores its target point and flags, then attaches model and item and applies
// the optional values the flags select. After that the behaviour state drives control: AttachModel
// sets 1, the per-frame update launches the shot and sets 2, and ComeToRest sets 3. Touches and
// character hits both go through Finish, which removes the item, may spawn an end object and calls
// the ended slot. Several steps read the flags word, so it must be stored before the model is
// attached.
constexpr uint32_t kShotDefaultLifeBits = 0x40400000;  // 3.0
constexpr uint32_t kShotDefaultSpeedBits = 0x3ECCCCCD; // 0.4
constexpr uint32_t kShotDefaultDamage = 32;
// Floats are kept as raw bit patterns because they are stored and passed as 32-bit guest words.
// This one is the rest countdown, which the update lowers by BaseOverFrameRate per call.
constexpr uint32_t kShotRestBits = 0x42480000;         // 50.0
constexpr uint32_t kShotShakeBits = 0x41F00000;        // 30.0
constexpr uint32_t kShotHalfBits = 0x3F000000;         // 0.5
constexpr uint32_t kShotOneBits = 0x3F800000;
constexpr uint32_t kShotQueryFlags = 0x3F;
constexpr uint8_t kShotItemFlags = 0x13;
constexpr uint32_t kShotCharacterState = 1352;         // character word; 2 skips the progress test
constexpr uint32_t kShotCharacterFlag = 0x10;
constexpr uint32_t kShotProgressFlag = 0x44000179;
constexpr uint32_t kShotHitBlockSize = 76;
// The four floats fill bytes 20 to 35 of the 76-byte block.
constexpr uint32_t kShotHitPosition = 20;              // Vec4 of the hit block
constexpr uint32_t kShotMarkBit = 0x2;
constexpr uint32_t kShotRecordWord60 = 60;
constexpr uint32_t kShotMotionRest = 0x4;              // motion record flag byte bit
constexpr uint32_t kShotItemShown = 16;                // byte of the first attachment; bit 0

// Reads guest memory at each call, so a test made after another guest call sees any change that
// call made to the flags.
uint32_t shot_flags(uint32_t self) { return ld32(self + Shot::kFlags); }

}  // namespace

// Returns the new object in eax, or 0 when the allocation fails; the exception link is removed on
// both paths.
GUEST_FUNCTION(0x18D6B0, WorldEntity330BE8_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityProjectile_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Shot::kSize, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    // State 0 covers the two constructor calls, so an exception there unwinds with the block known
    // to exist; -1 afterwards means nothing is left to clean up.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Stored after the base constructor has run, so that this class's table is the one left in the
    // object.
    st32(block, guest_data::WorldEntity330BE8_vtable);
    c.icall_this(site(3), guest_addr::ObjectParamBlock_ctor, block + Shot::kCameraAxes);
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}
GUEST_FUNCTION(0x18D730, WorldEntity330BE8_CreateJump) { WorldEntity330BE8_Create(); }

// Puts the shot back to state 0, in which the update neither launches nor moves it. The defaults
// for life, damage and speed survive a spawn whose flags do not replace them. The item, the end
// object's keys, the spin and the notify id are left untouched here.
GUEST_FUNCTION(0x18BF60, WorldEntity330BE8_ResetFields) {
  uint32_t self = c.g_ecx;
  st32(self + GameObject::kBehaviourState, 0);
  st32(self + Shot::kTravelled, 0);
  st32(self + Shot::kFlags, 0);
  st32(self + Shot::kLandKey2, 0xFFFFFFFFu);
  // All ones in the first landing key means that no object is created on landing; zero would count
  // as a real key.
  st32(self + Shot::kLandKey1, 0xFFFFFFFFu);
  st32(self + Shot::kTimeLeft, kShotDefaultLifeBits);
  st32(self + Shot::kDamage, kShotDefaultDamage);
  st32(self + Shot::kSpeed, kShotDefaultSpeedBits);
  c.g_eax = 2;
  c.ret(0);
}

GUEST_FUNCTION(0x18BFB0, WorldEntity330BE8_TestFlag200) {
  // Bit 9 (0x200) is moved to bit 0. Only the low byte is the answer: flags 0x20200 give 0x101, so
  // a caller must test al and not the whole register.
  uint32_t v = shot_flags(c.g_ecx) >> 9;
  c.g_eax = (v & 0xFFFFFF00u) | (v & 1u);
  c.ret(4);
}

// True only in state 2, between launch and rest. As in the test above, the upper 24 bits are
// leftovers, here from the flags word.
GUEST_FUNCTION(0x18BFC0, WorldEntity330BE8_IsFlyingWithFlag200) {
  uint32_t self = c.g_ecx;
  uint32_t flags = shot_flags(self);
  bool yes = (flags & PF::kQueryable) != 0 && ld32(self + GameObject::kBehaviourState) == 2;
  c.g_eax = (flags & 0xFFFFFF00u) | (yes ? 1u : 0u);
  c.ret(4);
}

// Sets the mark bit in the caller's record whatever the state is; the low byte of the result then
// tells whether the shot is in flight. The record must not be null, as it is read at once.
GUEST_FUNCTION(0x18BFE0, WorldEntity330BE8_MarkRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(record + kShotRecordWord60, ld32(record + kShotRecordWord60) | kShotMarkBit);
  c.g_eax = (record & 0xFFFFFF00u) | (ld32(self + GameObject::kBehaviourState) == 2 ? 1u : 0u);
  c.ret(4);
}

// thiscall (type ID, variant ID), pops 8.
GUEST_FUNCTION(0x18C0E0, WorldEntity330BE8_AttachModel) {
  uint32_t self = c.g_ecx;
  uint32_t type = c.arg(0), variant = c.arg(1);
  // The resource call takes the variant before the type, the reverse of this method's own argument
  // order.
  c.icall_this(site(1), guest_addr::GameObject_AttachModelResource, self, variant, type, 0u, 0u, 1u);
  if (c.g_eax != 0 && ld32(self + RegisteredObject::kSceneObject) != 0) {
    // Both flag tests read the object's stored flags, which is why the spawn routine writes them
    // before it calls this method.
    if ((shot_flags(self) & PF::kQueryable) != 0) {
      c.icall_this(site(2), guest_addr::GameObject_SetFlags, self, kShotQueryFlags);
    }
    if ((shot_flags(self) & PF::kNoCameraAxes) == 0) {
      c.vcall(site(3), self, WorldEntity32EAF0::kSlotParams, self + Shot::kCameraAxes);
    }
    // State 1 is what makes the next update launch the shot. It is set only when the model call
    // succeeded and a scene object exists; otherwise the old state stays, and a shot still in
    // state 0 never launches.
    st32(self + GameObject::kBehaviourState, 1);
  }
  c.ret(8);
}

// thiscall (key, parameter), pops 8: the optional model item.
GUEST_FUNCTION(0x18C220, WorldEntity330BE8_AttachItem) {
  uint32_t self = c.g_ecx;
  uint32_t key = c.arg(0), param = c.arg(1);
  // Cleared first, so that a missing key, an empty record or a failed creation leaves 0, the value
  // Finish and the update take as "no item".
  st32(self + Shot::kItem, 0);
  c.icall_cdecl(site(1), guest_addr::SortedKeyTable_Find, key);
  uint32_t rec = c.g_eax;
  if (rec != 0 && ld32(rec + WorldEntity32EAF0::kNodeFlags) != 0) {
    c.icall_cdecl(site(2), guest_addr::CreateItemForTypedRecord, rec, param);
    uint32_t item = c.g_eax;
    st32(self + Shot::kItem, item);
    if (item != 0) {
      c.icall_this(site(3), guest_addr::SceneObject_Attach,
                   ld32(self + RegisteredObject::kSceneObject), item);
      // The launch step looks for an item whose mode word is 1 and moves it on to mode 2.
      c.icall_this(site(4), guest_addr::ModelItem_SetMode, item, 1u);
      st8(item + SceneNode::kTransformFlags, kShotItemFlags);
    }
  }
  c.ret(8);
}

// thiscall (forceSpawn in the low byte of a word), pops 4: removes the model item; with the
// end-spawn flag or forced, spawns the typed object and answers 2, else -1.
GUEST_FUNCTION(0x18C150, WorldEntity330BE8_Finish) {
  uint32_t self = c.g_ecx;
  // Only the low byte counts: 1 forces the spawn, 0x100 does not.
  bool force = (c.arg(0) & 0xFFu) != 0;
  uint32_t item = ld32(self + Shot::kItem);
  if (item != 0) {
    c.icall_this(site(1), guest_addr::SceneObject_DestroyAttachment,
                 ld32(self + RegisteredObject::kSceneObject), item);
    // Forgetting the item keeps a second Finish from destroying the same attachment again.
    st32(self + Shot::kItem, 0);
  }
  // The end object is skipped only if the flag is clear and the caller did not force it; the ended
  // slot is still called on this path.
  if ((shot_flags(self) & PF::kEndSpawn) == 0 && !force) {
    c.vcall(site(2), self, Shot::kSlotEnded);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(4);
    return;
  }
  // The position is read and the end object created before the ended slot runs, while the scene
  // object is still attached to the shot.
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  uint32_t q = guest_data::DefaultOrientation;
  c.icall_cdecl(site(3), guest_addr::CreateTypedObject, ld32(self + Shot::kEndType),
                ld32(self + Shot::kEndSecond), ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(q + Vec4::kX), ld32(q + Vec4::kY),
                ld32(q + Vec4::kZ), ld32(q + Vec4::kW), 0u, kShotOneBits);
  c.vcall(site(4), self, Shot::kSlotEnded);
  c.g_eax = 2;
  c.ret(4);
}

// Lets the virtual touch slot decide: a nonzero low byte finishes the shot with a forced spawn,
// even without the end-spawn flag. The result is 1 either way, so Finish's own answer is dropped.
GUEST_FUNCTION(0x18C5E0, WorldEntity330BE8_OnTouch) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, Shot::kSlotTouch, c.arg(0));
  if (c.al() != 0) c.call_this(site(2), WorldEntity330BE8_Finish, self, 1u);
  c.g_eax = 1;
  c.ret(4);
}

// Shakes the camera, finishes the shot and only then deals with the character. The scene object
// and damage are read again after Finish, so whatever the ended slot does must leave them
// readable.
GUEST_FUNCTION(0x18C610, WorldEntity330BE8_OnHitCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  c.icall_cdecl(site(1), guest_addr::CameraShakeAndRumbleAt, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), kShotShakeBits, kShotHalfBits, 1u);
  c.call_this(site(2), WorldEntity330BE8_Finish, self, 1u);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // Without an active character there is nobody to hurt (the title reads through it unchecked).
  if (ch == 0) {
    c.g_eax = 0;
    c.ret(4);
    return;
  }
  // In state 2 the hit is delivered directly. In other states, a character with flag 0x10 and a
  // shot with kProgressOnHit set the progress flag instead, and no damage is dealt.
  if (ld32(ch + kShotCharacterState) != 2) {
    c.icall_this(site(3), guest_addr::Character_TestFlags, ch, kShotCharacterFlag);
    if (c.g_eax != 0 && (shot_flags(self) & PF::kProgressOnHit) != 0) {
      c.icall_this(site(4), guest_addr::SetProgressFlag, guest_data::ProgressFlags,
                   kShotProgressFlag);
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  {
    // The block lives on the guest stack and must outlast both the hit call and the notification,
    // which is why they share one scope.
    GuestLocal hit(c, kShotHitBlockSize);
    uint32_t h = hit.addr();
    p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    GuestVec4{h + kShotHitPosition}.copy_from(GuestVec4{p});
    c.vcall(site(5), self, EntitySlots::kSlot32, 0u);
    uint32_t v = c.g_eax;
    c.vcall(site(6), ch, EntitySlots::kCharacterHit, ld32(self + Shot::kDamage), 2u, 1u, h, v);
    // An id of 0 means nobody is to be told; the spawn routine stores 0 when kNotify is clear.
    uint32_t id = ld32(self + Shot::kNotifyId);
    if (id != 0) {
      c.icall_this(site(7), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id,
                   0u);
      uint32_t t = c.g_eax;
      if (t != 0) c.vcall(site(8), t, Shot::kSlotTold, h - 4);
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// Stops the motion by setting the rest bit and giving the record a zero vector, then hands the
// shot to the update's state 3 countdown.
GUEST_FUNCTION(0x18C730, WorldEntity330BE8_ComeToRest) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  st8(m + SceneObject::kLinkFlags, ld8(m + SceneObject::kLinkFlags) | kShotMotionRest);
  {
    GuestLocal zero(c, Vec4::kSize);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::MotionRecord_SetFromVector, m, zero.addr());
  }
  // The title takes the item before the first node unchecked; without an attachment it would
  // write into low guest memory, so an empty list is skipped.
  uint32_t head = ld32(ld32(self + RegisteredObject::kSceneObject) + SceneObject::kAttachHead);
  if (head != 0) {
    // The list head points at the node embedded in the item, so the node's offset is taken off to
    // reach the item's start.
    uint32_t item = head - TreeNode::kListNode;
    st8(item + kShotItemShown, ld8(item + kShotItemShown) & 0xFEu);
  }
  st32(self + GameObject::kBehaviourState, 3);
  // A queryable shot gets 0 and is over at the next update. Others get 50.0: with a frame step of
  // 1.0 the fiftieth update reaches 0 and reports the end.
  st32(self + Shot::kTimeLeft, (shot_flags(self) & PF::kQueryable) != 0 ? 0u : kShotRestBits);
  c.g_eax = shot_flags(self);
  c.ret(0);
}

// cdecl (spawn record, flags): creates a projectile through the object factory and configures it.
GUEST_FUNCTION(0x18C290, SpawnConfiguredEntity) {
  uint32_t order = c.arg(0), flags = c.arg(1);
  uint32_t o;
  {
    // The factory takes the rotation by address, so it is copied to a guest local that is released
    // right after the call.
    GuestLocal rot(c, Vec4::kSize);
    uint32_t source = ld32(order + SpawnOrder::kSource);
    GuestVec4{rot.addr()}.copy_from(GuestVec4{source + SceneNode::kRotation});
    c.icall_this(site(1), guest_addr::ObjectFactory_Create, guest_data::ObjectFactory,
                 Shot::kFactoryKey1, Shot::kFactoryKey2, order + SpawnOrder::kStart, rot.addr(), 0u);
    o = c.g_eax;
  }
  if (o == 0) {
    c.ret(0);
    return;
  }
  st32(o + Shot::kArcDistance, ld32(order + SpawnOrder::kArcDistance));
  uint32_t t = order + SpawnOrder::kTarget;
  c.icall_this(site(2), guest_addr::GameObject_SetTargetPoint, o, ld32(t + Vec4::kX),
               ld32(t + Vec4::kY), ld32(t + Vec4::kZ), ld32(t + Vec4::kW));
  // Must precede AttachModel, which tests these flags.
  st32(o + Shot::kFlags, flags);
  c.call_this(site(3), WorldEntity330BE8_AttachModel, o, ld32(order + SpawnOrder::kModelType),
              ld32(order + SpawnOrder::kModelVariant));
  st32(o + Shot::kEndType, ld32(order + SpawnOrder::kEndType));
  st32(o + Shot::kEndSecond, ld32(order + SpawnOrder::kEndSecond));
  c.call_this(site(4), WorldEntity330BE8_AttachItem, o, ld32(order + SpawnOrder::kItemKey),
              ld32(order + SpawnOrder::kItemParam));
  // The 16-bit value is zero-extended, so 0xFFFF means 65535 and not -1. Without the flag the
  // damage already in the object stays.
  if ((flags & PF::kDamage) != 0) st32(o + Shot::kDamage, ld16(order + SpawnOrder::kDamage));
  // A ballistic shot needs the record's speed too, because its launch multiplies that value by the
  // square root of the distance.
  if ((flags & (PF::kSpeed | PF::kBallistic)) != 0) {
    st32(o + Shot::kSpeed, ld32(order + SpawnOrder::kSpeed));
  }
  st32(o + Shot::kSpin, (flags & PF::kSpinRate) != 0 ? ld32(order + SpawnOrder::kSpin)
                                                     : ld32(guest_data::Float_315CBC));
  st32(o + Shot::kNotifyId, (flags & PF::kNotify) != 0 ? ld32(order + SpawnOrder::kNotifyId) : 0u);
  // Without kLanding the keys keep their earlier values, which ResetFields makes all ones.
  if ((flags & PF::kLanding) != 0) {
    st32(o + Shot::kLandKey1, ld32(order + SpawnOrder::kLandKey1));
    st32(o + Shot::kLandKey2, ld32(order + SpawnOrder::kLandKey2));
  }
  c.ret(0);
}
