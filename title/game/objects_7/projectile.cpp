// The projectile class: its creator and type getter, the spawners from a launch record, and the
// small methods that start and end a flight; the emitter pair of its trail.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_7/beam_emitter.h"
#include "title/game/objects_7/projectile.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_family.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_7.h"

namespace {

namespace Proj = Projectile;

constexpr uint32_t kProjectileKey41 = 0x410000F2u;
constexpr uint32_t kProjectileKey42 = 0x42000056u;
constexpr uint32_t kProjectileAnyKey42 = 0x42000001u;
constexpr uint32_t kProjectileHitKind = 0x20;
constexpr uint32_t kProjectileHitCode = 2;
constexpr uint32_t kProjectileCharacterKind = 1352;
// A character of this kind skips the shield test, so the hit reaches it even when it is shielded.
constexpr uint32_t kProjectileKindExempt = 2;
constexpr uint32_t kProjectileCharacterShielded = 0x10;
// The bit pattern of 1.0f, needed because the argument is pushed as a raw word.
constexpr uint32_t kProjectileSparkOneBits = 0x3F800000u;
constexpr uint8_t kProjectileItemVisible = 0x01;
// A byte offset into the item, whereas kProjectileItemVisible is the mask applied to the byte
// found there.
constexpr uint32_t kProjectileItemFlags = 16;

// Creates a projectile at the record's position with the launcher's rotation, and returns 0 if the
// factory does. The rotation is copied to guest stack space because the factory takes its address.
// The record itself goes along as the last argument. The call site comes in as ret, since two
// guest functions share this helper.
uint32_t projectile_spawn(GuestContext& c, uint32_t ret, uint32_t record, uint32_t key42) {
  GuestLocal r(c, Vec4::kSize);
  GuestVec4{r.addr()}.copy_from(GuestVec4{ld32(record + ProjectileLaunchRecord::kLauncherScene) + SceneNode::kRotation});
  c.icall_this(ret, guest_addr::ObjectFactory_Create, guest_data::ObjectFactory, kProjectileKey41, key42,
               record + ProjectileLaunchRecord::kPosition, r.addr(), record);
  return c.g_eax;
}

}  // namespace

GUEST_FUNCTION(0x8C4C0, Projectile_GetTypeDescriptor) {
  c.g_eax = guest_data::Projectile_TypeDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x8C4D0, Projectile_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::Projectile_Create_Unwind);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Proj::kSize, 0u);
  uint32_t self = c.g_eax;
  guest_eh_set_state(eh, 0);
  // A failed allocation skips the set-up and is returned as 0. Otherwise the base constructor runs
  // first, and the projectile's vtable is stored after it so that it is the one that remains. Only
  // the flown distance and the speed are cleared here.
  if (self != 0) {
    c.icall_this(site(2), guest_addr::GameObject_Construct, self);
    st32(self, guest_data::Projectile_vtable);
    stf32(self + Proj::kFlown, 0.0f);
    stf32(self + Proj::kSpeed, 0.0f);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = self;
  c.ret(0);
}

// Joins group 0 only, then continues in the object's slot 41 with the caller's stack.
GUEST_FUNCTION(0x8C490, Projectile_RestrictToGroup0) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
  // The group call put the scene object in ECX, and the slot 41 method expects the projectile
  // there. There is no ret here because that method returns straight to the caller.
  c.g_ecx = self;
  c.ijump(ld32(ld32(self) + 4 * Proj::kSlotRestricted));
}

// Sets the mark on the record whatever the state, keeping its other bits, and then answers whether
// the projectile is flying. Only the low byte of EAX is the answer; the upper bytes are left over
// from the state word. State 0 gives 1 and state 1 gives 0.
GUEST_FUNCTION(0x8C550, Projectile_MarkRecordAndTestActive) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(record + ProjectileLaunchRecord::kMarks,
       ld32(record + ProjectileLaunchRecord::kMarks) | ProjectileLaunchRecord::kMarkAccepted);
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  c.g_eax = (state & 0xFFFFFF00u) | (state == Proj::kStateFlying ? 1u : 0u);
  c.ret(4);
}

GUEST_FUNCTION(0x8C660, Projectile_SpawnFromRecord) {
  c.g_eax = projectile_spawn(c, site(1), c.arg(0), kProjectileKey42);
  c.ret(0);
}

GUEST_FUNCTION(0x8C6B0, Projectile_SpawnFromRecordHalfSpeed) {
  uint32_t obj = projectile_spawn(c, site(1), c.arg(0), kProjectileAnyKey42);
  // Written after the factory has returned, so it replaces the speed that creation left. A failed
  // creation is passed on as 0 without a write.
  if (obj != 0) stf32(obj + Proj::kSpeed, Proj::kHalfSpeed);
  c.g_eax = obj;
  c.ret(0);
}

// The impact spark at the position, the end through slot 121, the trail emitters removed; EAX = 2.
GUEST_FUNCTION(0x8C710, Projectile_Finish) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  c.push(kProjectileSparkOneBits);
  c.push(0u);
  // Arguments are pushed last to first, so both vectors go from component 3 down to 0 and lie in
  // normal order in memory.
  for (int k = 3; k >= 0; --k) c.push(ld32(guest_data::DefaultOrientation + 4 * static_cast<uint32_t>(k)));
  for (int k = 3; k >= 0; --k) c.push(ld32(scene + SceneNode::kPosition + 4 * static_cast<uint32_t>(k)));
  c.push(BeamHitSpark::kVariantId);
  c.push(BeamHitSpark::kTypeId);
  c.icall(site(1), guest_addr::CreateTypedObject);
  // The callee leaves its arguments on the stack: 2 words, two vectors of 4 and 2 IDs make 12
  // words, or 48 bytes.
  c.g_esp += 48;
  c.vcall(site(2), self, Proj::kSlotEnd);
  c.icall_this(site(3), guest_addr::GameObject_RemoveEmitterPair19, self);
  c.g_eax = 2;
  c.ret(0);
}

// Halts the projectile without ending it: the motion record is flagged and given a zero vector,
// the first attached item is hidden, and the timer restarts at 50 in the stopped state. The scene
// object must have a motion record linked, since it is used without a test.
GUEST_FUNCTION(0x8D750, Projectile_Stop) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t m = ld32(scene + SceneObject::kLinkB);
  st8(m + ProjectileMotionRecord::kFlags, ld8(m + ProjectileMotionRecord::kFlags) | ProjectileMotionRecord::kFlagStopped);
  {
    GuestLocal zero(c, Vec4::kSize);
    guest_fill32(zero.addr(), 0, 4);
    c.icall_this(site(1), guest_addr::MotionRecord_SetFromVector, m, zero.addr());
  }
  uint32_t head = ld32(scene + SceneObject::kAttachHead);
  if (head != 0) {
    // The list head points 4 bytes into the item, so the base is the head less 4.
    uint32_t item = head - 4;
    st8(item + kProjectileItemFlags, ld8(item + kProjectileItemFlags) & ~kProjectileItemVisible);
  }
  stf32(self + Proj::kLifeTimer, Proj::kStopTimer);
  st32(self + GameObject::kBehaviourState, Proj::kStateStopped);
  c.ret(0);
}

// Ends the flight; unless the character is shielded, the hit call on it and the notice to the
// object +1044. EAX = 0.
GUEST_FUNCTION(0x8D680, Projectile_HitActiveCharacter) {
  uint32_t self = c.g_ecx;
  // The end comes before the shield test, so the projectile is used up even when the character
  // takes no hit.
  c.vcall(site(1), self, Proj::kSlotEnd);
  c.icall_this(site(2), guest_addr::GameObject_RemoveEmitterPair19, self);
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (ld32(character + kProjectileCharacterKind) != kProjectileKindExempt) {
    c.icall_this(site(3), guest_addr::Character_TestFlags, character, kProjectileCharacterShielded);
    if (c.g_eax != 0) {
      c.g_eax = 0;
      c.ret(4);
      return;
    }
  }
  {
    GuestLocal rec(c, ProjectileHitRecord::kSize), answer(c, 4);
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{rec.addr() + ProjectileHitRecord::kPosition}.copy_from(GuestVec4{scene + SceneNode::kPosition});
    // This 1 is the last argument of the character call further down. It waits on the stack while
    // slot 32 is asked for the hit value, so that method has to leave the stack as it found it.
    c.push(1u);
    c.vcall(site(4), self, Proj::kSlotHitValue);
    c.push(c.g_eax);
    c.push(rec.addr());
    c.push(1u);
    c.push(kProjectileHitCode);
    c.push(kProjectileHitKind);
    // Set only now, because the slot 32 call used ECX for the projectile.
    c.g_ecx = character;
    c.icall(site(5), ld32(ld32(character) + 4 * BeamEmitter::kSlotCharacterReport));
    uint32_t id = ld32(self + Proj::kNotifyId);
    if (id != 0) {
      // The object is looked up by ID at the moment of the hit, so one that can no longer be found
      // is simply not told.
      c.icall_this(site(6), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager, id, 0u);
      if (c.g_eax != 0) c.vcall(site(7), c.g_eax, Proj::kSlotNotified, answer.addr());
    }
  }
  c.g_eax = 0;
  c.ret(4);
}

// Spawns both trail emitters on the scene object under the model type, with keys 1 and 2. Each
// call pushes 7 words that stay on the stack, and the 56 bytes of both are released together after
// the loop.
GUEST_FUNCTION(0x8C570, GameObject_SpawnEmitterPair19) {
  uint32_t self = c.g_ecx;
  uint32_t key = ld32(self + GameObject::kModelTypeId);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t n = 0;
  for (uint32_t id : {EmitterPair19::kFirstId, EmitterPair19::kSecondId}) {
    c.push(EmitterPair19::kWord7);
    c.push(EmitterPair19::kWord6);
    c.push(EmitterPair19::kWord5);
    c.push(id == EmitterPair19::kFirstId ? EmitterPair19::kFirstKey : EmitterPair19::kSecondKey);
    c.push(scene);
    c.push(id);
    c.push(key);
    c.icall(site(++n), guest_addr::SpawnEmitterByKey);
  }
  c.g_esp += 56;
  c.ret(0);
}

// Looks up both emitters by ID and scene object before removing either. One that is not found is
// skipped, so the call also works when the trail is already gone. The effect set is fetched again
// through the camera owner before each use.
GUEST_FUNCTION(0x8C5C0, GameObject_RemoveEmitterPair19) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  auto effect_set = [&](uint32_t ret) {
    c.icall_this(ret, guest_addr::Object_EnsureSub216, ld32(guest_data::CameraOwnerPtr));
    return c.g_eax;
  };
  uint32_t set = effect_set(site(1));
  c.icall_this(site(2), guest_addr::EffectSet_FindEmitter, set, EmitterPair19::kFirstId, scene);
  uint32_t e1 = c.g_eax;
  set = effect_set(site(3));
  c.icall_this(site(4), guest_addr::EffectSet_FindEmitter, set, EmitterPair19::kSecondId, scene);
  uint32_t e2 = c.g_eax;
  if (e1 != 0) {
    set = effect_set(site(5));
    c.vcall(site(6), set, EmitterPair19::kSlotRemove, e1);
  }
  if (e2 != 0) {
    set = effect_set(site(7));
    c.vcall(site(8), set, EmitterPair19::kSlotRemove, e2);
  }
  c.ret(0);
}

// Returns a vector by value in the guest convention: the caller passes the address for the result,
// and the same address comes back in EAX.
GUEST_FUNCTION(0x8C630, MotionRecord_GetVector232) {
  uint32_t out = c.arg(0);
  GuestVec4{out}.copy_from(GuestVec4{c.g_ecx + ProjectileMotionRecord::kMotion});
  c.g_eax = out;
  c.ret(4);
}
