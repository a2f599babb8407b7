// The projectile spawner: fires projectiles in bursts from its model point 0x10000005 at the
// object of its resource slot 0, at the camera owner's point or at the active character.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_6.h"

namespace {

namespace Spawner = WorldEntity330A00;

// Float constants are kept as bit patterns because they are stored with plain word writes.
constexpr uint32_t kSpawnerIntervalBits = 0x3F000000;  // 0.5
constexpr uint32_t kSpawnerVariant = 0x02000000;
constexpr uint32_t kSpawnerSecond = 0x04000000;
constexpr uint32_t kSpawnerArcBits = 0x43480000;       // 200.0
constexpr uint32_t kSpawnerPointId = 0x10000005;

// Sets the answer in eax and returns without popping arguments, as a getter with no stack
// parameters needs.
void spawner_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

// The active character's scene position, or zeros without one (the title reads it unchecked).
void spawner_character_point(uint32_t out) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  uint32_t scene = ch != 0 ? ld32(ch + RegisteredObject::kSceneObject) : 0;
  if (scene != 0) {
    GuestVec4{out}.copy_from(GuestVec4{scene + SceneNode::kPosition});
  } else {
    // Clears w as well as x, y and z, because the target lies in a stack local that would
    // otherwise keep old contents.
    guest_fill32(out, 0, 4);
  }
}

// Takes the offset of a field, not a time: the callers pass kPause or kInterval, and the float
// there is copied as a raw word. The current clock is stored with it so that the countdown starts
// from now.
void arm_spawner_timer(uint32_t self, uint32_t seconds_at) {
  st32(self + Spawner::kTimer + CountdownTimer::kRemaining, ld32(self + seconds_at));
  st32(self + Spawner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
}

}  // namespace

GUEST_FUNCTION(0x18C900, GetTypeDescriptor3309B4) { spawner_answer(c, guest_data::TypeDescriptor3309B4); }
GUEST_FUNCTION(0x18C910, GetTypeDescriptor3309C4) { spawner_answer(c, guest_data::TypeDescriptor3309C4); }

GUEST_FUNCTION(0x18D620, WorldEntity330A00_Create) {
  uint32_t eh = guest_eh_link(c, guest_addr::WorldEntityProjectile_ExceptionHandler);
  c.icall_cdecl(site(1), guest_addr::MemAlloc, Spawner::kSize, 0u);
  uint32_t block = c.g_eax;
  // A failed allocation skips the construction and comes back as 0. On success only the timer is
  // set up here; the burst settings wait for InitFromResource.
  if (block != 0) {
    // State 0 covers the time when the block exists but its base is not yet constructed, and -1
    // marks that no cleanup is pending.
    guest_eh_set_state(eh, 0);
    c.icall_this(site(2), guest_addr::GameObject_Construct, block);
    // Must follow the base constructor, so that the object ends up with this class's vtable.
    st32(block, guest_data::WorldEntity330A00_vtable);
    st32(block + Spawner::kTimer + CountdownTimer::kRemaining, 0);
    st32(block + Spawner::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
    guest_eh_set_state(eh, -1);
  }
  guest_eh_unlink(c, eh);
  c.g_eax = block;
  c.ret(0);
}
// No return of its own is needed: the creator works on the same context and already does it.
GUEST_FUNCTION(0x18D6A0, WorldEntity330A00_CreateJump) { WorldEntity330A00_Create(); }

GUEST_FUNCTION(0x18C000, WorldEntity330A00_InitFromResource) {
  uint32_t self = c.g_ecx;
  st32(self + Spawner::kTimer + CountdownTimer::kRemaining, 0);
  st32(self + Spawner::kShots, 0);
  st32(self + Spawner::kFired, 0);
  st32(self + Spawner::kPause, 0);
  // The defaults come first and stand if the scene or the node is missing. Speed, item parameter
  // and damage have no default here, so in that case they keep what the object held.
  st32(self + Spawner::kInterval, kSpawnerIntervalBits);
  st32(self + Spawner::kMode, 0);
  st32(self + Spawner::kVariant, kSpawnerVariant);
  st32(self + Spawner::kSecond, kSpawnerSecond);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0 && node != 0) {
    c.icall_this(site(1), guest_addr::CreateModelForObject, scene, node);
    // Pairs of node offset and object offset. Values are moved as raw words, so integers and
    // floats share one loop.
    const uint32_t words[][2] = {
        {Spawner::kNodeMode, Spawner::kMode},         {Spawner::kNodeVariant, Spawner::kVariant},
        {Spawner::kNodeSecond, Spawner::kSecond},     {Spawner::kNodeSpeed, Spawner::kSpeed},
        {Spawner::kNodeShots, Spawner::kShots},       {Spawner::kNodeInterval, Spawner::kInterval},
        {Spawner::kNodePause, Spawner::kPause},       {Spawner::kNodeItemParam, Spawner::kItemParam},
        {Spawner::kNodeDamage, Spawner::kDamage}};
    for (auto& w : words) st32(self + w[1], ld32(node + w[0]));
  }
  // The comparison is signed: modes below 3, including 0, fire without being asked, and modes from
  // 3 up wait for HandleMessage. It must come after the copy, which can change the mode.
  st8(self + Spawner::kArmed, lds32(self + Spawner::kMode) < 3 ? 1 : 0);
  c.vcall(site(2), self, EntitySlots::kSlot37, 0u, 0u);
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (message, parameter), pops 8: arms a message-driven spawner for one burst.
GUEST_FUNCTION(0x18BF30, WorldEntity330A00_HandleMessage) {
  uint32_t self = c.g_ecx;
  if (lds32(self + Spawner::kMode) >= 3) {
    uint8_t armed = ld8(self + Spawner::kArmed);
    // The flag's old value is the answer, read before the store below. In modes under 3 eax is
    // left untouched.
    c.set_al(armed);
    // Message 2 never arms the spawner, and the second parameter is not looked at.
    if (armed == 0 && c.arg(0) != 2) st8(self + Spawner::kArmed, 1);
  }
  c.ret(8);
}

// Finds the muzzle point, ticks the timer, and if the spawner is armed and the timer has run out
// builds a spawn order on the stack, picks a target by mode, spawns, and sets the timer for the
// next shot.
GUEST_FUNCTION(0x18C3C0, WorldEntity330A00_Update) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  GuestLocal locals(c, Vec4::kSize + SpawnOrder::kSize);
  uint32_t n = locals.addr();
  uint32_t order = n + Vec4::kSize;
  c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, kSpawnerPointId, n, 0u, 0u);
  c.icall_this(site(2), guest_addr::CountdownTimer_TickRunning, self + Spawner::kTimer);
  // The query and the tick have already run, so the timer counts down even while the spawner is
  // disarmed. The locals must be released before each return.
  if (c.al() != 0 || ld8(self + Spawner::kArmed) == 0) {
    locals.release();
    c.g_eax = 2;
    c.ret(0);
    return;
  }
  // The title reads the node and its owner unchecked; without them the key and flags are 0.
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  uint32_t owner = node != 0 ? ld32(node + Spawner::kNodeOwner) : 0;
  uint32_t key = owner != 0 ? ld32(owner + Spawner::kOwnerKey) : 0;
  st32(order + SpawnOrder::kSource, scene);
  GuestVec4{order + SpawnOrder::kStart}.copy_from(GuestVec4{n});
  st32(order + SpawnOrder::kArcDistance, kSpawnerArcBits);
  // The owner's one key serves as model type, end type and item key of the order.
  st32(order + SpawnOrder::kModelType, key);
  st32(order + SpawnOrder::kModelVariant, ld32(self + Spawner::kVariant));
  st32(order + SpawnOrder::kEndType, key);
  st32(order + SpawnOrder::kEndSecond, ld32(self + Spawner::kSecond));
  st32(order + SpawnOrder::kItemKey, key);
  st32(order + SpawnOrder::kItemParam, ld32(self + Spawner::kItemParam));
  // Only the low 16 bits of the damage are written; the upper half of that word in the order is
  // not set.
  st16(order + SpawnOrder::kDamage, ld16(self + Spawner::kDamage));
  st32(order + SpawnOrder::kSpeed, ld32(self + Spawner::kSpeed));
  uint32_t target = order + SpawnOrder::kTarget;
  // Unsigned, so mode 0 wraps to 0xFFFFFFFF and, like mode 6 and above, takes the character's
  // position. Modes 1 to 5 become table indices 0 to 4.
  uint32_t i = ld32(self + Spawner::kMode) - 1u;
  if (i > 4) {
    spawner_character_point(target);
  } else {
    // The guest's own table decides which mode gets which target; its entries are matched by their
    // distance from the function's start.
    uint32_t entry = ld32(guest_data::WorldEntity330A00_Update_JumpTable + 4 * i);
    const uint32_t base = guest_addr::WorldEntity330A00_Update;
    if (entry == base + 0xEC) {  // the object of resource slot 0
      c.icall_this(site(3), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
      if (c.g_eax == 0) {
        spawner_character_point(target);
      } else {
        c.icall_this(site(4), guest_addr::RegisteredObject_GetResourceData, self, 0u, 1u);
        uint32_t other = ld32(c.g_eax + RegisteredObject::kSceneObject);
        GuestVec4{target}.copy_from(GuestVec4{other + SceneNode::kPosition});
      }
    } else if (entry == base + 0x129) {  // the camera owner's point
      uint32_t owner_obj = ld32(guest_data::CameraOwnerPtr);
      GuestVec4{target}.copy_from(GuestVec4{owner_obj + Spawner::kCameraPoint});
    } else if (entry == base + 0x14C) {
      spawner_character_point(target);
    } else {
      locals.release();
      // An unknown entry is followed as a guest jump with the locals already released; nothing is
      // spawned or counted on this path.
      c.ijump(entry);
      return;
    }
  }
  c.icall_cdecl(site(5), guest_addr::SpawnConfiguredEntity, order,
                node != 0 ? ld32(node + Spawner::kNodeFlags) : 0u);
  st32(self + Spawner::kFired, ld32(self + Spawner::kFired) + 1);
  // With 3 shots, an interval of 0.5 and a pause of 4, shots one and two set the timer to 0.5, and
  // the third clears the count and sets it to 4. With 0 shots the count passes 1 without matching,
  // so firing goes on at the interval.
  if (ld32(self + Spawner::kFired) == ld32(self + Spawner::kShots)) {
    st32(self + Spawner::kFired, 0);
    arm_spawner_timer(self, Spawner::kPause);
    // Modes from 3 up get one burst per message, so they need a new message to fire again.
    if (lds32(self + Spawner::kMode) >= 3) st8(self + Spawner::kArmed, 0);
  } else {
    arm_spawner_timer(self, Spawner::kInterval);
  }
  locals.release();
  c.g_eax = 2;
  c.ret(0);
}
