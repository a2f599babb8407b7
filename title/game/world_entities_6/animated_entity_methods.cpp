// Methods of the animated world entity 330E08: set-up, reset, events, contacts and hits, its
// animation starters and its movement steps.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/common/random_step.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_6/world_entities_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_object_core.h"

namespace {

namespace Anim = WorldEntity330E08;

// Raw single-precision patterns, stored or passed as words: 1.0, 10.0, 0.5, 2.0, 1.5 and 0.1 in
// this order.
constexpr uint32_t kAnimOneBits = 0x3F800000;
constexpr uint32_t kAnimTenBits = 0x41200000;
constexpr uint32_t kAnimHalfBits = 0x3F000000;
constexpr uint32_t kAnimTwoBits = 0x40000000;
constexpr uint32_t kAnimOneAndHalfBits = 0x3FC00000;
constexpr uint32_t kAnimTenthBits = 0x3DCCCCCD;
// The kAnimSlot constants are vtable entry numbers for c.vcall, not byte offsets.
constexpr uint32_t kAnimSlotSetUp = 41;
constexpr uint32_t kAnimSlotSpawned = 137;
constexpr uint32_t kAnimSlotRequested = 127;
constexpr uint32_t kAnimSlotTouched = 79;
constexpr uint32_t kAnimSlotHit = 153;
constexpr uint32_t kAnimSlotEnded = 86;
constexpr uint32_t kAnimSlotPlacement = 169;
constexpr uint32_t kAnimSlotIdleTest = 184;
constexpr uint32_t kAnimSlotLeave = 149;
constexpr uint32_t kAnimSlotHome = 151;
constexpr uint32_t kAnimSlotReach = 181;
constexpr uint32_t kAnimSlotClose = 177;
constexpr uint32_t kAnimSlotArrived = 135;
constexpr uint32_t kAnimSlotTurn = 34;
constexpr uint32_t kAnimSlotLook = 176;

// Passes the address of the field, not its value, so callers store the value before they bind it.
void anim_bind_param(GuestContext& c, GuestSite site, int n, uint32_t self, uint32_t field) {
  c.icall_this(site(n), guest_addr::GameObject_SetModelEntryValue, self, self + field, 0u);
}

// The active character's scene position, or zeros without one.
void anim_character_position(uint32_t words[4]) {
  uint32_t scene = ld32(guest_data::ActiveCharacterSceneObject);
  for (uint32_t k = 0; k < 4; ++k) words[k] = scene != 0 ? ld32(scene + SceneNode::kPosition + 4 * k) : 0;
}

// Without an active character the answer is false and no call is made.
bool anim_character_flagged(GuestContext& c, GuestSite site, int n, uint32_t flags) {
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  if (ch == 0) return false;
  c.icall_this(site(n), guest_addr::Character_TestFlags, ch, flags);
  return c.g_eax != 0;
}

// The result arrives on the x87 stack and is popped here, so callers need not balance it. This
// draws from GameRandomSeed, a different seed from the RandomSeed that ReceiveEvent and
// StartPointWait advance themselves.
double anim_random_float(GuestContext& c, GuestSite site, int n) {
  c.icall_this(site(n), guest_addr::Random_Float, guest_data::GameRandomSeed);
  return c.fpop();
}

}  // namespace

// --- set-up, reset, events and hits ---------------------------------------------------------------

GUEST_FUNCTION(0x18D7C0, WorldEntity330E08_InitFromResource) {
  // Loads the object's settings from its resource node. Without a node it returns 0 and leaves the
  // object unchanged; otherwise it returns the spawn reload value.
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (r == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // Defaults of one spawn per cycle and a pause of 2.0, which stay in place when the node holds
  // zero for them.
  st32(self + Anim::kSpawnReload, 1);
  st32(self + Anim::kPause, kAnimTwoBits);
  st32(self + GameObject::kWord952, ld32(r + Anim::kNodeFlags));
  st16(self + Anim::kPlacement, ld16(r + Anim::kNodePlacement));
  st32(self + Anim::kMode, ld32(r + Anim::kNodeMode));
  const uint32_t words[][2] = {{Anim::kNodeAssetKey, Anim::kAssetRefKey},
                               {Anim::kNodeHandleA, Anim::kHandleA},
                               {Anim::kNodeAssetId, Anim::kAssetRefId},
                               {Anim::kNodeQuery, GameObject::kQueryFlags},
                               {Anim::kNodeReload, Anim::kSpawnReload}};
  // A zero word in the node means that the object keeps what it has, so a node cannot use this
  // table to clear a field.
  for (auto& w : words) {
    uint32_t v = ld32(r + w[0]);
    if (v != 0) st32(self + w[1], v);
  }
  // Compared as a float, so a pause of -0.0 also counts as not given, although its word is
  // nonzero.
  if (ldf32(r + Anim::kNodePause) != ldf32(guest_data::FloatZero)) {
    st32(self + Anim::kPause, ld32(r + Anim::kNodePause));
  }
  // Copied only after the overrides, so that the first cycle already uses the node's count.
  st32(self + Anim::kSpawnCount, ld32(self + Anim::kSpawnReload));
  // The low three bits of the placement word are the starting health, 0 to 7: a word ending in 5
  // gives 5.0.
  stf32(self + Anim::kHealth, static_cast<float>(ld32(r + Anim::kNodePlacement) & 7u));
  // The first wait is a full pause, with its timer started at the current clock.
  st32(self + Anim::kWait, ld32(self + Anim::kPause));
  st32(self + Anim::kWaitTimer + CountdownTimer::kRemaining, ld32(self + Anim::kPause));
  st32(self + Anim::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.g_eax = ld32(self + Anim::kSpawnReload);
  c.ret(0);
}

// thiscall (spawn record), pops 4.
GUEST_FUNCTION(0x18D8A0, WorldEntity330E08_InitAsSpawned) {
  // Sets the object up from a spawn record instead of a resource node, and returns the value that
  // the set-up slot gave.
  uint32_t self = c.g_ecx;
  uint32_t s = c.arg(0);
  // Reset creates the area record and the asset reference only for a nonzero mode, from the
  // handles and the key stored here, so these are written before any slot runs.
  st32(self + Anim::kMode, 8);
  st32(self + Anim::kHandleA, ld32(s + EntitySpawnRecord::kHandleA));
  st32(self + Anim::kAssetRefKey, ld32(s + EntitySpawnRecord::kAssetKey));
  st32(self + Anim::kHandleB, ld32(s + EntitySpawnRecord::kHandleB));
  st32(self + GameObject::kQueryFlags, ld32(s + EntitySpawnRecord::kQuery));
  // 0x43 includes bit 0, which the test below reads back from the object after the call in
  // between.
  st32(self + GameObject::kWord952, ld32(self + GameObject::kWord952) | 0x43u);
  c.icall_this(site(1), guest_addr::GameObject_SetLinkedWordBits, self, 2u);
  if ((ld32(self + GameObject::kWord952) & 1u) != 0) {
    c.icall_this(site(2), guest_addr::GameObject_SetLinkedWordBits, self, 0xFu);
  }
  c.vcall(site(3), self, kAnimSlotSetUp);
  st32(self + GameObject::kLifeWord, c.g_eax);
  // Reset clears both this flag and kBlocked. Setting them after the set-up slot keeps them even
  // if that slot resets the object.
  st8(self + Anim::kPoolFlag, 1);
  c.vcall(site(4), self, kAnimSlotSpawned);
  // While this is nonzero ReactToHit returns at once, so a freshly spawned object shows no hit
  // reaction. The timer beside it starts at 0.5.
  st8(self + Anim::kBlocked, 1);
  st32(self + Anim::kTimer + CountdownTimer::kRemaining, kAnimHalfBits);
  st32(self + Anim::kTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  uint32_t p[4];
  anim_character_position(p);
  // Aims at the place where the active character is now; without a character the target is four
  // zero words.
  c.icall_this(site(5), guest_addr::GameObject_SetTargetPoint, self, p[0], p[1], p[2], p[3]);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t y = scene + SceneNode::kPosition + Vec4::kY;
  // Lifts the scene node by FloatThreeTenths. The position is written directly, so kWorldValid is
  // cleared afterwards to mark the node's world data as out of date.
  stf32(y, static_cast<float>(c.fprec(static_cast<double>(ldf32(y)) +
                                      ldf32(guest_data::FloatThreeTenths))));
  st8(scene + SceneNode::kWorldValid, 0);
  c.g_eax = ld32(self + GameObject::kLifeWord);
  c.ret(4);
}

GUEST_FUNCTION(0x18DA00, WorldEntity330E08_ReturnToIdle) {
  // Puts the object back into its idle animation and resets the flags that the other animation
  // starters leave behind.
  uint32_t self = c.g_ecx;
  uint32_t p[4];
  anim_character_position(p);
  c.vcall(site(1), self, kAnimSlotIdleTest, p[0], p[1], p[2], p[3]);
  // The slot's answer is kept here because the restart below may overwrite AL.
  bool r = c.al() != 0;
  c.icall_this(site(2), guest_addr::GameObject_RestartAnimation, self, Anim::kAnimIdle);
  if (r) st8(self + Anim::kFlags1347, ld8(self + Anim::kFlags1347) | 0x20u);
  // An entry value of 10.0 and a count of 4 belong together: ReceiveEvent lowers the count with
  // each action message and draws a random entry value when it finds 0.
  st32(self + Anim::kEntryValue, kAnimTenBits);
  st32(self + Anim::kParam1440, 0);
  st32(self + Anim::kIdleCount, 4);
  anim_bind_param(c, site, 3, self, Anim::kEntryValue);
  // 0x78 keeps bits 3 to 6, so the 0x20 just set survives. With a positive slot answer, flags of
  // 0x86 become 0xA6, then 0x20 and finally 0x21.
  st8(self + Anim::kFlags1347, (ld8(self + Anim::kFlags1347) & 0x78u) | 0x01u);
  // Drops bit 4, which ApproachPoint sets to steer the next PlayAnimation2A.
  st8(self + Anim::kFlags1348, ld8(self + Anim::kFlags1348) & 0xEFu);
  c.ret(0);
}

GUEST_FUNCTION(0x18E210, WorldEntity330E08_Reset) {
  // Brings the object to its starting state: tuning values, timers, followed object, scale and
  // first animation. The return value is 2 on every path.
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, EntitySlots::kSlot37, 0u, 0u);
  c.icall_this(site(2), guest_addr::GameObject_EnsureAttachment, self, 0u, 0u, 0x0200005Fu,
               0x0100000Du);
  st32(self + Anim::kTune1356, 0x41C80000);  // 25.0
  st32(self + Anim::kTune1368, 0x41C80000);
  st8(self + Anim::kPoolFlag, 0);
  // This is -1.0; ReactToHit changes it to 1.0 for a hit with a flag in 0x11.
  st32(self + Anim::kShrink, 0xBF800000);
  st32(self + Anim::kTune1400, 0x41F00000);  // 30.0
  st32(self + Anim::kTune1388, 0x41700000);  // 15.0
  st32(self + Anim::kTune1376, 0x40400000);  // 3.0
  st32(self + Anim::kTune1364, 0);
  st32(self + Anim::kTune1404, 0);
  st32(self + Anim::kTune1384, 0);
  st8(self + Anim::kBlocked, 0);
  st32(self + Anim::kRestTimer + CountdownTimer::kRemaining, kAnimOneBits);
  st32(self + Anim::kRestTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  // Mode 0 skips the area record and the asset reference. For other modes ReturnToIdle runs here
  // and may run again at the end.
  if (ld32(self + Anim::kMode) != 0) {
    c.call_this(site(3), WorldEntity330E08_ReturnToIdle, self);
    c.icall_this(site(4), guest_addr::GameObject_EnsureAreaRecord1176, self,
                 ld32(self + Anim::kHandleA), ld32(self + Anim::kHandleB));
    c.icall_this(site(5), guest_addr::GameObject_CreateAssetRef1168, self,
                 ld32(self + Anim::kAssetRefKey));
  }
  st8(self + Anim::kResetFlags, ld8(self + Anim::kResetFlags) | 1u);
  uint32_t ch = ld32(guest_data::ActiveCharacter);
  // The active character is the default to follow, with 0 if there is none. An object found
  // through the resource data below replaces it.
  st32(self + Anim::kFollowId, ch != 0 ? ld32(ch + RegisteredObject::kSerialId) : 0u);
  c.icall_this(site(6), guest_addr::RegisteredObject_GetResourceData, self, 7u, 1u);
  if (c.g_eax != 0) st32(self + Anim::kFollowId, ld32(c.g_eax + RegisteredObject::kSerialId));
  // The scale is 1.0 unless the node gives a positive one. An object without a scene keeps this
  // value and skips the limits.
  st32(self + Anim::kScale, kAnimOneBits);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t r = ld32(self + RegisteredObject::kResourceNode);
  if (scene != 0) {
    if (r != 0 && ldf32(r + Anim::kNodeScale) > ldf32(guest_data::FloatZero)) {
      st32(self + Anim::kScale, ld32(r + Anim::kNodeScale));
    }
    // Limits the scale to the range 0.1 to 5.0: a node value of 8.0 ends as 5.0, and 0.05 as 0.1.
    if (ldf32(self + Anim::kScale) > ldf32(guest_data::FloatFive)) st32(self + Anim::kScale, 0x40A00000);
    if (ldf32(self + Anim::kScale) < ldf32(guest_data::FloatTenth)) st32(self + Anim::kScale, kAnimTenthBits);
    uint32_t scale = ld32(self + Anim::kScale);
    uint32_t s = scene + SceneNode::kScale;
    // The same word goes into x, y and z, so the scaling is uniform, while w stays 1.0. The object
    // keeps its own copy of x, y and z.
    st32(s + Vec4::kX, scale);
    st32(s + Vec4::kY, scale);
    st32(s + Vec4::kZ, scale);
    st32(s + Vec4::kW, kAnimOneBits);
    st8(scene + SceneNode::kWorldValid, 0);
    st32(self + Anim::kScaleCopy + Vec4::kX, scale);
    st32(self + Anim::kScaleCopy + Vec4::kY, scale);
    st32(self + Anim::kScaleCopy + Vec4::kZ, scale);
  }
  // With bit 0x200 the object starts in a requested animation instead of idle; the ID is stored
  // before the slot runs so that the slot can read it.
  if (r != 0 && (ld32(r + Anim::kNodeExtra) & 0x200u) != 0) {
    st32(self + Anim::kRequested, 0x09000117);
    c.vcall(site(7), self, kAnimSlotRequested);
  } else {
    c.call_this(site(8), WorldEntity330E08_ReturnToIdle, self);
  }
  c.g_eax = 2;
  c.ret(0);
}

// thiscall (record, parameter), pops 8: keeps the event; the action message also sets the idle
// count and the model parameter.
GUEST_FUNCTION(0x18DAA0, WorldEntity330E08_ReceiveEvent) {
  // Stores the event ID that HandleSpawnEvents, HandleAnimationEvents, ApproachPoint and IdleStep
  // compare later, so those see only the latest event.
  uint32_t self = c.g_ecx;
  uint32_t id = ld32(c.arg(0) + EntityEvents::kRecordId);
  st32(self + GameObject::kEventId, id);
  st32(self + EntityEvents::kEventWord592, 0);
  if (id == EntityEvents::kAction) {
    if (ld32(self + Anim::kIdleCount) == 0) {
      uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
      // The shift by one keeps the seed non-negative as a signed integer before it is scaled to a
      // float.
      double v = c.fprec_mul(static_cast<double>(static_cast<int32_t>(seed >> 1)),
                             ldf32(guest_data::RandomFloatScale));
      stf32(self + Anim::kEntryValue, static_cast<float>(v));
      // A second step of the generator, so that the new count does not come from the same number
      // as the entry value. Only this last seed is stored.
      seed = next_random_seed(seed);
      st32(guest_data::RandomSeed, seed);
      // The low two bits give a count from 5 to 8; for example, bits of 2 give 7.
      st32(self + Anim::kIdleCount, (seed & 3u) + 5u);
    } else {
      st32(self + Anim::kIdleCount, ld32(self + Anim::kIdleCount) - 1);
      st32(self + Anim::kEntryValue, kAnimTenBits);
    }
  }
  c.g_eax = 0;
  c.ret(8);
}

GUEST_FUNCTION(0x18E160, WorldEntity330E08_HandleAnimationEvents) {
  // Acts on the stored event ID, read once at the top, so the calls below cannot switch to another
  // branch. AL is 1 only for the event that ends the object.
  uint32_t self = c.g_ecx;
  uint32_t event = ld32(self + GameObject::kEventId);
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (event == 0x16000016u) {
    // The list pointer points inside a tree node, so the offset is taken off before the second
    // null test. The object is spawned only if both tests pass.
    uint32_t head = ld32(scene + SceneObject::kAttachHead);
    if (head != 0 && head - TreeNode::kListNode != 0) {
      c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, 0x0400006Au, scene, 0u);
    }
  }
  // Both bits of 0x3000 must be set; one alone does not call the slot.
  if (event == 0x16000019u && (ld16(self + Anim::kPlacement) & 0x3000u) == 0x3000u) {
    c.vcall(site(2), self, kAnimSlotPlacement);
  }
  if (event == 0x16000020u) {
    c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, 0x0400006Au,
                  ld32(self + RegisteredObject::kSceneObject), 0u);
    c.vcall(site(4), self, kAnimSlotEnded);
    // Written after slot 86 has run, so nothing that slot stores here can replace it.
    st32(self + GameObject::kLifeWord, 0xFFFFFFFFu);
    c.set_al(1);
    c.ret(0);
    return;
  }
  // This also puts the idle count back to 4, whatever ReceiveEvent had made of it.
  if (event == EntityEvents::kAction) c.call_this(site(5), WorldEntity330E08_ReturnToIdle, self);
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x18D740, WorldEntity330E08_OnContact) {
  // Passes a contact on as a hit reaction and answers 2 for flags without any bit of 0x8FF, else
  // 0. Unlike OnHit, it neither lowers the health nor uses a cooldown.
  uint32_t self = c.g_ecx;
  uint32_t w = ld32(c.arg(0) + EntityContact::kFlags);
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  // During the hurt or death animation no new reaction is started, but the answer stays the same.
  bool reacting = anim == Anim::kAnimHurt || anim == Anim::kAnimDeath;
  uint32_t result;
  if ((w & 0x8FFu) == 0) {
    if (!reacting) c.vcall(site(1), self, kAnimSlotHit, kAnimHalfBits, 0u, w);
    // Bit 0x8000 turns a contact with a flag in 0x11 into a call of slot 79. This is not held back
    // by a running reaction.
    result = 2;
  } else if ((ld32(self + GameObject::kWord952) & 0x8000u) != 0 && (w & 0x11u) != 0) {
    c.vcall(site(2), self, kAnimSlotTouched);
    result = 0;
  } else {
    if (!reacting) c.vcall(site(3), self, kAnimSlotHit, kAnimHalfBits, 0u, w);
    result = 0;
  }
  c.g_eax = result;
  c.ret(4);
}

// thiscall (f32 value, byte flag, mask), pops 12: hurt while health lasts, else die.
GUEST_FUNCTION(0x18DFB0, WorldEntity330E08_ReactToHit) {
  // Chooses the reaction to a hit from the mask and the health. The health is only read here, so a
  // caller that deals damage must lower it first, as OnHit does before calling slot 153.
  uint32_t self = c.g_ecx;
  uint32_t value = c.arg(0), flag = c.arg(1) & 0xFFu, mask = c.arg(2);
  uint8_t blocked = ld8(self + Anim::kBlocked);
  if (blocked != 0) {
    c.set_al(blocked);
    c.ret(12);
    return;
  }
  uint32_t anim = ld32(self + GameObject::kCurrentAnimation);
  bool dead = (ld8(self + GameObject::kBehaviourState) & 8u) != 0;
  // Once the death bit is set, a hit during either animation changes nothing, so the death
  // animation is not started over.
  if (dead && (anim == Anim::kAnimDeath || anim == Anim::kAnimHurt)) {
    c.ret(12);
    return;
  }
  if ((mask & 0x11u) != 0) st32(self + Anim::kShrink, kAnimOneBits);
  // Keeps bits 4 to 6 and clears the rest, ending the states that ReturnToIdle and PlayAnimationD3
  // mark in the low bits.
  st8(self + Anim::kFlags1347, ld8(self + Anim::kFlags1347) & 0x70u);
  // A 16-bit access that clears only bit 4; the byte after kFlags1348 keeps its value.
  st16(self + Anim::kFlags1348, ld16(self + Anim::kFlags1348) & 0xFFEFu);
  uint8_t low = static_cast<uint8_t>(mask);
  // The three groups are tested in a fixed order and the first match wins: a mask of 0xCC calls
  // slot 56 and never reaches slot 52. None of them looks at the health, so these hits cannot
  // start the death animation below.
  if ((low & 0x88u) != 0) {
    c.vcall(site(1), self, 56, mask);
    c.ret(12);
    return;
  }
  if ((low & 0x44u) != 0) {
    c.vcall(site(2), self, 52);
    c.ret(12);
    return;
  }
  if ((low & 0x22u) != 0) {
    c.vcall(site(3), self, 57, mask);
    c.ret(12);
    return;
  }
  if (ldf32(self + Anim::kHealth) > ldf32(guest_data::FloatZero)) {
    // The argument is the bit pattern of a float and is stored as it came, before the field is
    // bound to the animation.
    st32(self + Anim::kEntryValue, value);
    c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, Anim::kAnimHurt);
    if (flag != 0) st8(self + Anim::kFlags1348, ld8(self + Anim::kFlags1348) | 1u);
    anim_bind_param(c, site, 5, self, Anim::kEntryValue);
    c.ret(12);
    return;
  }
  // No health is left, so the object dies. The entry value is 0 for a hit with a flag in 0x11 and
  // 1.0 for others.
  st32(self + Anim::kEntryValue, (mask & 0x11u) != 0 ? 0u : kAnimOneBits);
  // The object at the place of death is created only while the death bit is clear. The bit is set
  // further down, so a later pass through here does not create a second one.
  if ((ld8(self + GameObject::kBehaviourState) & 8u) == 0) {
    uint32_t p = ld32(self + RegisteredObject::kSceneObject) + SceneNode::kPosition;
    uint32_t q = guest_data::DefaultOrientation;
    c.icall_cdecl(site(6), guest_addr::CreateTypedObject, 0x01000040u, 0x04000068u,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW),
                  ld32(q + Vec4::kX), ld32(q + Vec4::kY), ld32(q + Vec4::kZ), ld32(q + Vec4::kW),
                  0u, kAnimOneBits);
  }
  c.icall_this(site(7), guest_addr::GameObject_RequestAnimation, self, Anim::kAnimDeath);
  st8(self + GameObject::kBehaviourState, ld8(self + GameObject::kBehaviourState) | 8u);
  anim_bind_param(c, site, 8, self, Anim::kEntryValue);
  c.ret(12);
}

// --- animation starters and movement steps --------------------------------------------------------

GUEST_FUNCTION(0x18DC50, WorldEntity330E08_PlayAnimation2A) {
  // Picks the entry value in one of three ways, then requests the animation. It clears the event
  // ID first, so the event that led here is not handled again.
  uint32_t self = c.g_ecx;
  float v = c.arg_f32(0);
  st32(self + GameObject::kEventId, 0);
  uint32_t p = self + Anim::kEntryValue;
  // Bit 4 is set by ApproachPoint when it finds the active character flagged; without it the
  // argument decides.
  if ((ld8(self + Anim::kFlags1348) & 0x10u) == 0) {
    // An argument of 0 asks for a random value, FloatTen times the draw; any other value is used
    // as it is.
    if (v == ldf32(guest_data::FloatZero)) {
      double r = anim_random_float(c, site, 1);
      stf32(p,
            static_cast<float>(c.fprec_mul(static_cast<double>(ldf32(guest_data::FloatTen)), r)));
    } else {
      stf32(p, v);
    }
  } else if (anim_character_flagged(c, site, 2, 0x203)) {
    // The character is still flagged, so no draw is made and the value is 1.5.
    st32(p, kAnimOneAndHalfBits);
  } else {
    double f = c.fprec_add(anim_random_float(c, site, 3), ldf32(guest_data::FloatHalf));
    stf32(p, static_cast<float>(f));
    // Sums above 0.75 and up to 1.0 are rounded to 1.0: a draw of 0.4 gives 0.9 and becomes 1.0.
    // The check against Float_2FE094 then reads the stored value, not the sum.
    if (f > ldf32(guest_data::FloatThreeQuarters) && f <= ldf32(guest_data::FloatOne)) {
      st32(p, kAnimOneBits);
    }
    if (ldf32(p) > ldf32(guest_data::Float_2FE094)) st32(p, kAnimOneAndHalfBits);
  }
  st32(self + Anim::kIdleCount, 4);
  c.icall_this(site(4), guest_addr::GameObject_RequestAnimation, self, Anim::kAnim2A);
  c.icall_this(site(5), guest_addr::GameObject_SetModelEntryValue, self, p, 0u);
  // Cleared last, since the choice above depends on it; the bit works for one start only.
  st8(self + Anim::kFlags1348, ld8(self + Anim::kFlags1348) & 0xEFu);
  c.ret(4);
}

GUEST_FUNCTION(0x18D9A0, WorldEntity330E08_PlayAnimationD3) {
  // Restarts the animation with the argument's raw word as its parameter, and tells the listeners
  // if the object belongs to the group.
  uint32_t self = c.g_ecx;
  uint32_t v = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, Anim::kAnimD3);
  st32(self + Anim::kParamD3, v);
  anim_bind_param(c, site, 2, self, Anim::kParamD3);
  // Bit 10 is the same value as the 0x400 passed to the listeners.
  if ((ld16(self + Anim::kGroupFlags) & (1u << 10)) != 0) {
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry,
                 self, 0x400u);
  }
  // Keeps bits 4 to 6 and sets bits 2 and 4. Bit 3 is lost here, whereas ReturnToIdle keeps it.
  st8(self + Anim::kFlags1347, (ld8(self + Anim::kFlags1347) & 0x70u) | 0x14u);
  st8(self + Anim::kFlags1348, ld8(self + Anim::kFlags1348) & 0xEFu);
  c.ret(4);
}

GUEST_FUNCTION(0x18DB40, WorldEntity330E08_CountEngagedPeers) {
  // Walks the list that the object's peer node belongs to and returns how many other objects have
  // peer flag bit 10 set.
  uint32_t self = c.g_ecx;
  uint32_t node = self + Anim::kPeerNode;
  uint32_t n = 0;
  // With both links 0 the node is in no list, and the count is 0 without a walk.
  if (ld32(node + GameObject::kLinkNext) != 0 || ld32(node + GameObject::kLinkPrevious) != 0) {
    c.icall_std(site(1), guest_addr::ListNode_FirstPayload, node);
    uint32_t p = c.g_eax;
    while (p != 0) {
      if (p != self && (ld16(p + Anim::kPeerFlags) & (1u << 10)) != 0) ++n;
      // The payload is the object itself, so the next step starts from the peer node inside it.
      // This relies on every object in the list having that node at the same offset.
      c.icall_std(site(2), guest_addr::ListNode_NextPayload, p + Anim::kPeerNode);
      p = c.g_eax;
    }
  }
  c.g_eax = n;
  c.ret(0);
}

GUEST_FUNCTION(0x18DB90, WorldEntity330E08_StartPointWait) {
  // Either starts a random wait at the current path point and returns 0, or picks a waypoint and
  // returns its target pointer. An object with the death bit set does neither.
  uint32_t self = c.g_ecx;
  if ((ld8(self + GameObject::kBehaviourState) & 8u) != 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // Cleared first, so no old target remains while the object waits, and the value returned after
  // PickWaypoint is not a stale one.
  st32(self + GameObject::kTargetPointer, 0);
  uint32_t range, flags, r;
  {
    // The callee writes its two results to guest memory, so they need a guest local. The inner
    // scope releases it before the later calls.
    GuestLocal outs(c, 2 * 4);
    st32(outs.addr() + WordPair::kFirst, 0);
    st32(outs.addr() + WordPair::kSecond, 0);
    c.icall_this(site(1), guest_addr::GameObject_GetPathEntry1168, self,
                 outs.addr() + WordPair::kFirst, outs.addr() + WordPair::kSecond,
                 ld32(self + Anim::kPointIndex));
    r = c.g_eax;
    range = ld32(outs.addr() + WordPair::kFirst);
    flags = ld32(outs.addr() + WordPair::kSecond);
  }
  // Only bit 0 of the entry's flags matters here; without it, or without an entry, there is no
  // wait.
  if (r == 0 || ((flags & 0xFu) & 1u) == 0) {
    c.icall_this(site(2), guest_addr::GameObjectP_PickWaypoint, self);
    c.g_eax = ld32(self + GameObject::kTargetPointer);
    c.ret(0);
    return;
  }
  double lo = ld16(range + EntityPointRange::kLow), hi = ld16(range + EntityPointRange::kHigh);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  st32(guest_data::RandomSeed, seed);
  // Shifting the seed right by one keeps the converted integer non-negative, so the wait does not
  // fall below the low end.
  double v = static_cast<int32_t>(seed >> 1);
  // The wait is the range times the scaled draw plus the low end: for 2 to 6 and a scaled draw of
  // 0.5 it is 4. Each step is rounded separately, so regrouping the factors can change the result.
  double t = c.fprec_mul(c.fprec(hi - lo), v);
  t = c.fprec(c.fprec(t * ldf32(guest_data::RandomFloatScale)) + lo);
  stf32(self + Anim::kPointTimer + CountdownTimer::kRemaining, static_cast<float>(t));
  st32(self + Anim::kPointTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  c.g_eax = 0;
  c.ret(0);
}

// thiscall (point), pops 4: one step toward the point, or one of the leave and home reactions.
GUEST_FUNCTION(0x18DD50, WorldEntity330E08_ApproachPoint) {
  uint32_t self = c.g_ecx;
  uint32_t x = c.arg(0);
  GuestLocal local(c, Vec4::kSize);
  uint32_t p = local.addr();
  // The steering query gets this copy and its point is read back from it below, while the slots
  // and the area test use the caller's point.
  GuestVec4{p}.copy_from(GuestVec4{x});
  // Only calls the slot; it does not end the step. A caller that wants to stop has to call finish
  // and return.
  auto leave = [&](int n) { c.vcall(site(n), self, kAnimSlotLeave, kAnimTwoBits); };
  auto finish = [&] {
    local.release();
    c.ret(4);
  };
  if (anim_character_flagged(c, site, 1, 0x203)) {
    // Leaves a note for PlayAnimation2A, which then picks its entry value for a flagged character.
    // It is set before the slot runs so that an animation started there sees it.
    st8(self + Anim::kFlags1348, ld8(self + Anim::kFlags1348) | 0x10u);
    leave(2);
    finish();
    return;
  }
  if ((ld16(self + GameObject::kTargetModeFlags) & 0x10u) == 0) {
    st16(self + GameObject::kTargetModeFlags, ld16(self + GameObject::kTargetModeFlags) & ~0x10u);
    // Without bit 4 in the mode flags the object heads home: the home position is copied into its
    // own target point, and the target pointer is set to that field rather than to the caller's
    // vector.
    GuestVec4{self + GameObject::kTargetPoint}.copy_from(GuestVec4{self + GameObject::kHomePosition});
    st8(self + GameObject::kTargetModeFlags, ld8(self + GameObject::kTargetModeFlags) | 0x20u);
    st32(self + GameObject::kTargetPointer, self + GameObject::kTargetPoint);
    c.vcall(site(3), self, kAnimSlotHome, 1u);
    finish();
    return;
  }
  // The distance and area tests run only on this event; on other steps the object just steers and
  // moves.
  if (ld32(self + GameObject::kEventId) == 0x16000008u) {
    bool test_area = true;
    // With bit 0x20 the object looks for arrival within 1.5, and success ends the step through
    // slot 135. Without it, closeness is a reason to leave.
    if ((ld32(self + GameObject::kWord952) & 0x20u) != 0) {
      c.vcall(site(4), self, kAnimSlotReach, x, kAnimOneAndHalfBits);
      if (c.g_eax != 0) {
        c.vcall(site(5), self, kAnimSlotArrived, kAnimOneBits);
        finish();
        return;
      }
    } else {
      c.vcall(site(6), self, kAnimSlotClose, x, kAnimOneBits);
      // No return follows, so the leave slot can be called up to three times in one step, and the
      // object still moves afterwards.
      if (c.g_eax != 0) leave(7);
      c.vcall(site(8), self, kAnimSlotReach, x, kAnimOneBits);
      if (c.g_eax != 0) leave(9);
    }
    uint32_t area = ld32(self + WorldEntity330E08::kAreaRecord);
    if (test_area && area != 0) {
      c.icall_this(site(10), guest_addr::PointListAsset_TestPosition, area, x);
      // Leaves when the point lies outside the area record; an object without a record is not
      // tested.
      if (c.al() == 0) leave(11);
    }
  }
  c.icall_this(site(12), guest_addr::GameObject_SteerQueryOnRecord, self, p);
  // On success the object faces the point as the query left it in the copy; otherwise it only
  // turns through slot 34 with 0.1. Both calls return a float that must be popped.
  if (c.al() != 0) {
    c.icall_this(site(13), guest_addr::GameObject_SetTargetPoint, self, ld32(p + Vec4::kX),
                 ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW));
    c.icall_this(site(14), guest_addr::GameObject_FaceTargetGuarded, self, kAnimOneBits);
    c.fpop();
  } else {
    c.vcall(site(15), self, kAnimSlotTurn, kAnimTenthBits);
    c.fpop();
  }
  // Runs after either kind of turn, so the root motion follows the new facing.
  c.icall_this(site(16), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  finish();
}

GUEST_FUNCTION(0x18DF30, WorldEntity330E08_IdleStep) {
  // Turns and looks while idle, and on event 0x16000017 starts the next wait together with
  // animation 2A. The one argument is popped but not read.
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, kAnimSlotTurn, kAnimTenthBits);
  c.fpop();
  c.vcall(site(2), self, kAnimSlotLook, 0x20u, 0u);
  if (ld32(self + GameObject::kEventId) == 0x16000017u) {
    // The wait is FloatOne plus a random draw, so a draw of 0.25 gives 1.25.
    double t = c.fprec_add(static_cast<double>(ldf32(guest_data::FloatOne)),
                           anim_random_float(c, site, 3));
    stf32(self + Anim::kWait, static_cast<float>(t));
    // Tests the rounded single that was stored, not the wider sum; a wait of zero starts neither
    // the timer nor the animation.
    if (static_cast<float>(t) != ldf32(guest_data::FloatZero)) {
      stf32(self + Anim::kWaitTimer + CountdownTimer::kRemaining, static_cast<float>(t));
      st32(self + Anim::kWaitTimer + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
      // 10.0 is not zero, so PlayAnimation2A uses it directly unless bit 4 of its flags is set.
      c.call_this(site(4), WorldEntity330E08_PlayAnimation2A, self, kAnimTenBits);
    }
  }
  c.ret(4);
}

// thiscall (f32 t), pops 4: turns the yaw toward the targeted object; ST0 = the heading, or the
// zero constant when there is no target or it is too close.
GUEST_FUNCTION(0x18E420, WorldEntity330E08_TurnTowardTarget) {
  uint32_t self = c.g_ecx;
  float t = c.arg_f32(0);
  uint32_t target = ld32(self + Anim::kTargetObject);
  // Loaded once as the lower bound for the squared distance and as the result for the cases that
  // do not turn.
  double zero = ldf32(guest_data::FloatZero);
  if (target == 0) {
    c.fpush(zero);
    c.ret(4);
    return;
  }
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t own = scene + SceneNode::kPosition;
  uint32_t other = ld32(target + RegisteredObject::kSceneObject) + SceneNode::kPosition;
  // The differences are own position minus target, and y is left out, so height affects neither
  // the distance nor the heading.
  double dx = c.fprec(static_cast<double>(ldf32(own + Vec4::kX)) - ldf32(other + Vec4::kX));
  double dz = c.fprec(static_cast<double>(ldf32(own + Vec4::kZ)) - ldf32(other + Vec4::kZ));
  double h2 = c.fprec(c.fprec(dz * dz) + c.fprec(dx * dx));
  // The negated comparison rejects a NaN as well as a distance of FloatOne or less. A heading
  // taken at such short range would swing with small movements.
  if (h2 < zero || !(c.fprec_sqrt(h2) > ldf32(guest_data::FloatOne))) {
    c.fpush(zero);
    c.ret(4);
    return;
  }
  // fpatan divides the value pushed first by the one on top, so the order matters: this gives the
  // angle of dx over dz. With dx 3 and dz 0 the result is a quarter turn, about 1.571.
  c.fpush(dx);
  c.fpush(dz);
  x87_op_fpatan(c);
  double y = c.fpop();
  uint32_t yaw = scene + SceneNode::kRotation + Vec4::kY;
  // Moves the current yaw toward the heading by the fraction t; the new yaw comes back on the x87
  // stack.
  c.icall_cdecl(site(1), guest_addr::AngleLerp, ldf32(yaw), static_cast<float>(y), t);
  stf32(yaw, static_cast<float>(c.fpop()));
  // The yaw was written straight into the node, so its world data has to be marked as out of date.
  st8(scene + SceneNode::kWorldValid, 0);
  // Returns the full heading, not the blended yaw, so a caller can tell how far there is still to
  // turn.
  c.fpush(y);
  c.ret(4);
}
