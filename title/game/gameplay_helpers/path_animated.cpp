// The path-animated object's methods (set-up, start from a spawn record, animation rates, pauses
// at path points, stepping towards a position, events, spawning at itself) and the returning
// projectile's destructors.
#include "title/game/gameplay_helpers/path_animated.h"

#include "runtime/core/guest.h"
#include "title/common/random_step.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_float_objects.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_world_entities_1.h"

namespace {

namespace PAO = PathAnimatedObject;
namespace Ids = PathAnimatedIds;

// A float differs from the lower bound when it is strictly below or above it.
bool path_differs_from_zero(float v) {
  float k0 = ldf32(guest_data::FloatZero);
  // NaN fails both comparisons and so counts as zero, which a plain != would not give; -0.0 counts
  // as zero as well.
  return v < k0 || v > k0;
}

// The controlled character shows the flags that make path objects hold back.
bool path_character_flagged(GuestContext& c, uint32_t ret) {
  // With no active character the answer is false and no call is made. Otherwise the call
  // overwrites eax, so callers must keep what they need elsewhere.
  uint32_t character = ld32(guest_data::ActiveCharacter);
  if (character == 0) return false;
  c.icall_this(ret, guest_addr::Character_TestFlags, character, Ids::kCharacterFlags);
  return c.g_eax != 0;
}

}  // namespace

// Loads the object's settings from its setup record: defaults first, then the record's non-zero
// values over them. Without a record it answers 0 and leaves the object untouched; otherwise it
// answers the resulting count.
GUEST_FUNCTION(0x1583E0, PathAnimatedObject_ApplySetup) {
  uint32_t self = c.g_ecx;
  uint32_t r = ld32(self + PAO::kSetup);
  if (r == 0) {
    c.g_eax = 0;
    c.ret(0);
    return;
  }
  // These defaults must come before the copies below, which skip zeros: a record count of 0 leaves
  // 1 here, a count of 3 replaces it.
  st32(self + PAO::kCount, 1);
  st32(self + PAO::kThrowInterval, 0);
  st32(self + PAO::kBehaviour, ld32(r + PathSetupRecord::kBehaviour));
  st16(self + PAO::kSetupWord, ld16(r + PathSetupRecord::kWord52));
  st32(self + PAO::kValue1500, ld32(r + PathSetupRecord::kValue56));
  struct Copy {
    uint32_t from, to;
  };
  for (Copy k : {Copy{PathSetupRecord::kValue60, PAO::kValue1192}, Copy{PathSetupRecord::kValue64, PAO::kValue1196},
                 Copy{PathSetupRecord::kValue72, PAO::kValue1188}, Copy{PathSetupRecord::kValue68, PAO::kValue980},
                 Copy{PathSetupRecord::kCount, PAO::kCount}}) {
    uint32_t v = ld32(r + k.from);
    // Zero in the record means keep: the count stays at its default of 1, and the other four
    // fields hold whatever they had before.
    if (v != 0) st32(self + k.to, v);
  }
  float v80 = ldf32(r + PathSetupRecord::kValue80);
  bool has80 = path_differs_from_zero(v80);
  if (has80) stf32(self + PAO::kThrowInterval, v80);
  // Only the low three bits, stored as a float: a word of 0x1D gives 5.0.
  stf32(self + PAO::kSetupLowBits, static_cast<float>(ld16(r + PathSetupRecord::kWord52) & 7));
  // Taken after the copy loop so that it starts from the final count, not the default.
  st32(self + PAO::kCountLeft, ld32(self + PAO::kCount));
  stf32(self + PAO::kTimedValue, has80 ? v80 : 0.0f);
  stf32(self + PAO::kTimedValue2, has80 ? v80 : 0.0f);
  st32(self + PAO::kTimedClock, ld32(guest_data::GameClock));
  c.g_eax = ld32(self + PAO::kCount);
  c.ret(0);
}

// Starts the object from a spawn record: copies its values, runs two virtual slots, aims at the
// active character and lifts the object slightly. It needs an active character with a scene
// object, as both pointers are followed directly.
GUEST_FUNCTION(0x1584C0, PathAnimatedObject_StartFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  st32(self + PAO::kValue1500, 8);
  // Unlike in ApplySetup, these copies are unconditional, so a zero in the record does overwrite
  // the field.
  st32(self + PAO::kValue1196, ld32(record + PathSpawnRecord::kValue20));
  st32(self + PAO::kValue1192, ld32(record + PathSpawnRecord::kValue24));
  st32(self + PAO::kValue1200, ld32(record + PathSpawnRecord::kValue28));
  st32(self + PAO::kValue980, ld32(record + PathSpawnRecord::kValue12));
  c.vcall(site(1), self, PAO::kSlotStart41);
  // Saved at once because the calls that follow reuse eax; it is read back at the end as this
  // method's answer.
  st32(self + PAO::kSlot41Result, c.g_eax);
  c.vcall(site(2), self, PAO::kSlot137);
  st8(self + PAO::kSpawned, 1);
  stf32(self + PAO::kSpawnValue, 1.3f);
  st32(self + PAO::kSpawnClock, ld32(guest_data::GameClock));
  uint32_t character_scene = ld32(ld32(guest_data::ActiveCharacter) + PAO::kSceneObject);
  uint32_t pos = character_scene + SceneNode::kPosition;
  // The character's position goes by value as four raw words, which keeps the float bits exact.
  c.icall_this(site(3), guest_addr::GameObject_SetTargetPoint, self, ld32(pos + Vec4::kX), ld32(pos + Vec4::kY),
               ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW));
  uint32_t scene = ld32(self + PAO::kSceneObject);
  // The node's position is edited directly just below, so its kWorldValid byte is cleared along
  // with it.
  st8(scene + SceneNode::kWorldValid, 0);
  uint32_t y = scene + SceneNode::kPosition + Vec4::kY;
  stf32(y, static_cast<float>(c.fprec(static_cast<double>(ldf32(y)) + ldf32(guest_data::FloatThreeTenths))));
  c.g_eax = ld32(self + PAO::kSlot41Result);
  c.ret(4);
}

GUEST_FUNCTION(0x158590, PathAnimatedObject_SetRateAnimD3) {
  uint32_t self = c.g_ecx;
  uint32_t rate = c.arg(0);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, Ids::kAnimD3);
  // Stored before the next call, which receives the address of this field and not the rate itself.
  st32(self + PAO::kRateD3, rate);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + PAO::kRateD3, 0u);
  if ((ld16(self + PAO::kNotifyFlags) & Ids::kNotifyGroupBit) != 0) {
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
                 Ids::kNotifyGroup);
  }
  // The mask keeps bits 4 to 6 and clears the rest, then bits 2 and 4 are set: 0xFF becomes 0x74
  // and 0x00 becomes 0x14.
  st8(self + PAO::kAnimBits1347, static_cast<uint8_t>((ld8(self + PAO::kAnimBits1347) & 0x70) | 0x14));
  // Clears bit 4, the one StepTowards sets when the character is flagged.
  st8(self + PAO::kAnimBits1348, static_cast<uint8_t>(ld8(self + PAO::kAnimBits1348) & 0xEF));
  c.ret(4);
}

// At a path point, either starts a random pause and answers 0, or has a waypoint picked and
// answers the new target. The path entry's flags decide between the two.
GUEST_FUNCTION(0x1585F0, PathAnimatedObject_PickPause) {
  uint32_t self = c.g_ecx;
  st32(self + PAO::kTarget, 0);
  uint32_t entry, range, flags;
  {
    // The two out words live on the guest stack. They are copied to C++ locals before the scope
    // ends, so the space is given back before any later call.
    GuestLocal out(c, 8, 4);
    st32(out + WordPair::kFirst, 0);
    st32(out + WordPair::kSecond, 0);
    c.icall_this(site(1), guest_addr::GameObject_GetPathEntry1168, self, out + WordPair::kFirst, out + WordPair::kSecond,
                 ld32(self + PAO::kPathIndex));
    entry = c.g_eax;
    range = ld32(out + WordPair::kFirst);
    flags = ld32(out + WordPair::kSecond);
  }
  // Bit 0 is what counts: flags of 1 or 3 go on to the pause, while 0 or 2 pick a waypoint.
  if (entry == 0 || (flags & 15) == 0 || (flags & 1) == 0) {
    c.icall_this(site(2), guest_addr::GameObjectP_PickWaypoint, self);
    c.g_eax = ld32(self + PAO::kTarget);
    c.ret(0);
    return;
  }
  double lo = ld16(range + PathPointRange::kLow);
  uint32_t seed = next_random_seed(ld32(guest_data::RandomSeed));
  // The advanced seed is written back to the shared global, so an added or dropped draw here would
  // shift every later value taken from it.
  st32(guest_data::RandomSeed, seed);
  // Dropping one bit leaves at most 31, so the value stays non-negative even when viewed as
  // signed.
  double r = static_cast<double>(seed >> 1);
  // Subtracting as signed integers keeps a reversed range negative instead of wrapping: low 10 and
  // high 4 give -6.
  double span = static_cast<double>(static_cast<int32_t>(ld16(range + PathPointRange::kHigh)) -
                                    static_cast<int32_t>(ld16(range + PathPointRange::kLow)));
  double v = c.fprec_mul(span, r);
  v = c.fprec(v * static_cast<double>(ldf32(guest_data::RandomFloatScale)));
  // Low plus a scaled part of the span: with a range of 30 to 90, a scaled random value of 0.5
  // gives 30 + 60 * 0.5 = 60.
  stf32(self + PAO::kPause, static_cast<float>(c.fprec(v + lo)));
  st32(self + PAO::kPauseClock, ld32(guest_data::GameClock));
  c.g_eax = 0;
  c.ret(0);
}

GUEST_FUNCTION(0x1586B0, PathAnimatedObject_SetRateAnim2A) {
  uint32_t self = c.g_ecx;
  float rate = c.arg_f32(0);
  st32(self + PAO::kEvent, 0);
  // A flagged character forces 1.5, but only if the rate is not 1.5 already. Repeated calls asking
  // for 10 under a flagged character therefore alternate: 1.5, 10, 1.5.
  if (path_character_flagged(c, site(1)) && ldf32(self + PAO::kRate2A) != 1.5f) {
    stf32(self + PAO::kRate2A, 1.5f);
  } else if (!path_differs_from_zero(rate)) {
    c.icall_this(site(2), guest_addr::Random_Float, guest_data::GameRandomSeed);
    // The random float comes back on the x87 stack and has to be popped; a requested rate of zero
    // thus becomes ten times that draw.
    double random = c.fpop();
    stf32(self + PAO::kRate2A, static_cast<float>(c.fprec_mul(
                                   static_cast<double>(ldf32(guest_data::FloatTen)), random)));
  } else {
    stf32(self + PAO::kRate2A, rate);
  }
  st32(self + PAO::kAnimMode, 4);
  c.icall_this(site(3), guest_addr::GameObject_RequestAnimation, self, Ids::kAnim2A);
  c.icall_this(site(4), guest_addr::GameObject_SetModelEntryValue, self, self + PAO::kRate2A, 0u);
  st8(self + PAO::kAnimBits1348, static_cast<uint8_t>(ld8(self + PAO::kAnimBits1348) & 0xEF));
  c.ret(4);
}

// Makes one movement step towards a position. A flagged character or a clear 0x10 move flag ends
// the call early; on the step event further checks run first, and only then does the object steer
// and move.
GUEST_FUNCTION(0x158750, PathAnimatedObject_StepTowards) {
  uint32_t self = c.g_ecx;
  uint32_t position = c.arg(0);
  {
    GuestLocal p(c, 16, 4);
    guest_copy(p.addr(), position, 16);
    if (path_character_flagged(c, site(1))) {
      st8(self + PAO::kAnimBits1348, static_cast<uint8_t>(ld8(self + PAO::kAnimBits1348) | 0x10));
      c.vcall(site(2), self, PAO::kSlot149, 2.0f);
      // Each early return releases p by hand, as the end of the scope does on the full path, so
      // the local is off the guest stack before c.ret removes the argument.
      p.release();
      c.ret(4);
      return;
    }
    if ((ld16(self + PAO::kMoveFlags) & 0x10) == 0) {
      guest_copy(self + PAO::kTargetCopy, self + PAO::kNextTarget, 16);
      st16(self + PAO::kMoveFlags, static_cast<uint16_t>(ld16(self + PAO::kMoveFlags) | 0x20));
      // The target points into the object itself, so the copy above must be filled before anything
      // follows this pointer.
      st32(self + PAO::kTarget, self + PAO::kTargetCopy);
      c.vcall(site(3), self, PAO::kSlot151, 1u);
      p.release();
      c.ret(4);
      return;
    }
    if (ld32(self + PAO::kEvent) == Ids::kEventStep) {
      // With bit 0x20 a single test at 1.5 can end the step. Without it, two tests at 1.0 may each
      // call slot 149, and the movement below still happens.
      if ((ld32(self + PAO::kBehaviour) & 0x20) != 0) {
        c.vcall(site(4), self, PAO::kSlot181, position, 1.5f);
        if (c.al() != 0) {
          c.vcall(site(5), self, PAO::kSlot135, 1.0f);
          p.release();
          c.ret(4);
          return;
        }
      } else {
        c.vcall(site(6), self, PAO::kSlot177, position, 1.0f);
        if (c.al() != 0) c.vcall(site(7), self, PAO::kSlot149, 2.0f);
        c.vcall(site(8), self, PAO::kSlot181, position, 1.0f);
        if (c.al() != 0) c.vcall(site(9), self, PAO::kSlot149, 2.0f);
      }
      uint32_t path = ld32(self + PAO::kPathRecord);
      if (path != 0) {
        // The sense is reversed here: slot 149 is called when the position test answers zero. An
        // object without a path record skips the test.
        c.icall_this(site(10), guest_addr::PointListAsset_TestPosition, path, position);
        if (c.al() == 0) c.vcall(site(11), self, PAO::kSlot149, 2.0f);
      }
    }
    c.icall_this(site(12), guest_addr::GameObject_SteerQueryOnRecord, self, p.addr());
    c.vcall(site(13), self, PAO::kSlotSpeedGet, 0.1f);
    c.fpop();  // the value it answers is not used
    c.icall_this(site(14), guest_addr::GameObjectP_MoveInAreaByRootMotion, self);
  }
  c.ret(4);
}

GUEST_FUNCTION(0x1588F0, PathAnimatedObject_OnEvent17) {
  uint32_t self = c.g_ecx;
  // Runs on every call, whatever the event; the popped answer only keeps the x87 stack balanced.
  c.vcall(site(1), self, PAO::kSlotSpeedGet, 0.1f);
  c.fpop();
  if (ld32(self + PAO::kEvent) == Ids::kEvent17) {
    stf32(self + PAO::kTimedValue, 0.0f);
    uint32_t setup = ld32(self + PAO::kSetup);
    float v = 0.0f;
    if (setup != 0) {
      // The count is read as signed and becomes a float, so 3 gives 3.0. With no setup record, v
      // stays 0 and nothing is started below.
      v = static_cast<float>(static_cast<int32_t>(ld32(setup + PathSetupRecord::kCount)));
      stf32(self + PAO::kTimedValue, v);
    }
    if (path_differs_from_zero(v)) {
      stf32(self + PAO::kTimedValue2, v);
      st32(self + PAO::kTimedClock, ld32(guest_data::GameClock));
      // The requested 10 is not guaranteed: SetRateAnim2A may still put 1.5 in its place when the
      // character is flagged.
      c.call_this(site(2), PathAnimatedObject_SetRateAnim2A, self, 10.0f);
    }
  }
  c.ret(4);
}

GUEST_FUNCTION(0x158970, PathAnimatedObject_PlayAnim73) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, Ids::kAnim73);
  // Sets bit 3 and keeps the other flags.
  st32(self + PAO::kFlags956, ld32(self + PAO::kFlags956) | 8);
  c.ret(0);
}

// Acts on the object's current event and answers in al: 1 for the notify event, 0 for everything
// else. The event is loaded again before each test, so a change made by one of the calls in
// between is seen by the tests after it.
GUEST_FUNCTION(0x158990, PathAnimatedObject_HandleEvent) {
  uint32_t self = c.g_ecx;
  if (ld32(self + PAO::kEvent) == Ids::kEventSpawnAndSlot86) {
    c.icall_cdecl(site(1), guest_addr::SpawnTypedObjectAtObject, Ids::kSpawnType, ld32(self + PAO::kSceneObject), 0u);
    c.vcall(site(2), self, PAO::kSlot86);
  }
  if (ld32(self + PAO::kEvent) == Ids::kEventSpawn) {
    c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, Ids::kSpawnType, ld32(self + PAO::kSceneObject), 0u);
  }
  // Both bits must be set: a setup word of 0x3000 passes, 0x1000 does not.
  if (ld32(self + PAO::kEvent) == Ids::kEvent19 && ((ld16(self + PAO::kSetupWord) >> 8) & 0x30) == 0x30) {
    c.vcall(site(4), self, PAO::kSlot169);
  }
  if (ld32(self + PAO::kEvent) == Ids::kEventNotify) {
    if ((ld32(self + PAO::kBehaviour) & 4) != 0) {
      c.icall_this(site(5), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self, 1u, 0u);
    }
    // Replaces the slot 41 result that StartFromRecord saved, whether or not the listeners were
    // notified.
    st32(self + PAO::kSlot41Result, 0xFFFFFFFFu);
    c.set_al(1);
    c.ret(0);
    return;
  }
  if (ld32(self + PAO::kEvent) == Ids::kEventRestart) {
    c.icall_this(site(6), guest_addr::ArcThrower_ResetToIdle, self);
  }
  c.set_al(0);
  c.ret(0);
}

GUEST_FUNCTION(0x158A50, PathAnimatedObject_SpawnAtSelf) {
  uint32_t self = c.g_ecx;
  uint32_t pos = ld32(self + PAO::kSceneObject) + SceneNode::kPosition;
  uint32_t orient = guest_data::DefaultOrientation;
  // Position and default orientation are passed by value as eight words, read before slot 121 runs
  // on this object.
  c.icall_cdecl(site(1), guest_addr::CreateTypedObject, Ids::kSelfSpawnClass, Ids::kSelfSpawnId, ld32(pos + Vec4::kX),
                ld32(pos + Vec4::kY), ld32(pos + Vec4::kZ), ld32(pos + Vec4::kW), ld32(orient + Vec4::kX),
                ld32(orient + Vec4::kY), ld32(orient + Vec4::kZ), ld32(orient + Vec4::kW), 0u, 1.0f);
  c.vcall(site(2), self, PAO::kSlot121);
  c.g_eax = 2;
  c.ret(0);
}

// The title guards this body with the compiler's exception frame; its handler address is not
// known, and it carries no behaviour, so it is left out.
GUEST_FUNCTION(0x158350, ReturningProjectile_Destruct) {
  uint32_t self = c.g_ecx;
  // Puts this class's vtable back first, so virtual calls made during destruction resolve to this
  // class.
  st32(self, guest_data::ReturningProjectile_vtable);
  uint32_t owned = ld32(self + ReturningProjectile::kOwned);
  // Calls the owned object's slot 0 with 1, by the usual Microsoft C++ convention a deleting
  // destructor told to free the memory. This comes before the base destructor, while the object's
  // own fields are still intact.
  if (owned != 0) c.vcall(site(1), owned, 0, 1u);
  c.icall_this(site(2), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x1583B0, ReturningProjectile_GetDescriptor) {
  c.g_eax = guest_data::ReturningProjectile_Descriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x1583C0, ReturningProjectile_DeletingDestruct) {
  // The shared helper wraps the plain destructor above, so clean-up steps belong there and reach
  // both ways of destroying the object.
  deleting_dtor(c, site, ReturningProjectile_Destruct);
}
