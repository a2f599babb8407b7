// The patrol thrower: construction, set-up from the placement, reset, the throw at the active
// character and the behaviour step, which runs the mode's own step and then the animation switch
// both modes share.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_class_factories.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_world_entities_6.h"
#include "title/symbols/game_world_entities_8.h"

namespace {

namespace PT = PatrolThrower;

// The handlers of the shared switch, as offsets from the step's entry.
constexpr uint32_t kThrowerWake = 0x57;
// The update of the shared switch compares table entries with the step's entry plus these offsets,
// so they must agree with the addresses stored in the jump table.
constexpr uint32_t kThrowerStrike = 0xE5;
constexpr uint32_t kThrowerRearm = 0x162;
constexpr uint32_t kThrowerFlinch = 0x1A9;
constexpr uint32_t kThrowerLast = 0x1FB;
// Also the handler for animations outside the range the case table covers.
constexpr uint32_t kThrowerOther = 0x20D;

}  // namespace

// The base constructor runs first and this class's vtable goes in last, so the object ends with
// the right table whatever the base call stored. The pointer is returned in eax, where the creator
// picks it up.
GUEST_FUNCTION(0x19D0A0, PatrolThrowerObject_Construct) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_Construct, self);
  c.icall_this(site(2), guest_addr::ObjectParamBlock_ctor, self + PT::kParamBlock);
  for (uint32_t at : {PT::kProgressFlag, PT::kEndSpawn, PT::kEndFlags, PT::kWord1216, PT::kPath, PT::kPointIndex,
                      PT::kPointCount, PT::kHomeYaw})
    st32(self + at, 0u);
  st32(self, guest_data::PatrolThrowerObject_vtable);
  c.g_eax = self;
  c.ret(0);
}

// Answers 0 when the allocation fails, without running the constructor.
GUEST_FUNCTION(0x19D100, PatrolThrowerObject_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PT::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), PatrolThrowerObject_Construct, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}

// Another entry address for the same creator.
GUEST_FUNCTION(0x19D160, PatrolThrowerObject_CreateEntry) { PatrolThrowerObject_Create(); }

GUEST_FUNCTION(0x19D0F0, PatrolThrowerObject_GetTypeDescriptor) {
  c.g_eax = guest_data::PatrolThrowerObject_TypeDescriptor;
  c.ret(0);
}

// Clears the path and its counters first, so a thrower with no node, or set up a second time,
// starts without a route. The scene object must already be there, because its yaw becomes the home
// heading the guard mode turns back to.
GUEST_FUNCTION(0x19BFC0, PatrolThrowerObject_Setup) {
  uint32_t self = c.g_ecx;
  st32(self + PT::kPath, 0u);
  st32(self + PT::kPointCount, 0u);
  st32(self + PT::kPointIndex, 0u);
  st32(self + PT::kHomeYaw, ld32(ld32(self + RegisteredObject::kSceneObject) + EntityScene::kYaw));
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    c.icall_this(site(1), guest_addr::HitDropObject_ReadRecordFields, self);
    st32(self + PT::kEndSpawn, ld32(node + PT::kNodeEndSpawn));
    st32(self + PT::kMode, ld32(node + PT::kNodeMode));
    st32(self + PT::kRadius, ld32(node + PT::kNodeRadius));
    // The delay is a whole number in the node and is converted to a float, unlike the radius,
    // which is copied as raw bits.
    stf32(self + PT::kDelay, static_cast<float>(lds32(node + PT::kNodeDelay)));
    st32(self + PT::kPath, ld32(node + PT::kNodePath));
    st32(self + PT::kInnerRadius, ld32(node + PT::kNodeInner));
    // The node's word for no path becomes 0, the value Reset tests for. The end spawn gets the
    // same treatment below.
    if (ld32(self + PT::kPath) == PT::kNoPath) st32(self + PT::kPath, 0u);
    // This constant serves twice: as the factor for the fallback and as the smallest inner radius
    // accepted. Taking it as 0.5, a radius of 12 gives a fallback of 6, used for an inner radius
    // of 0.2 (too small) or 20 (larger than the radius).
    double half = ldf32(guest_data::FloatHalf);
    double radius = ldf32(node + PT::kNodeRadius);
    float fallback = static_cast<float>(c.fprec(half * radius));
    if (ldf32(node + PT::kNodeInner) < half) stf32(self + PT::kInnerRadius, fallback);
    if (ldf32(self + PT::kInnerRadius) > radius) stf32(self + PT::kInnerRadius, fallback);
    if (ld32(self + PT::kEndSpawn) == PT::kNoSpawn) st32(self + PT::kEndSpawn, 0u);
  }
  c.ret(0);
}

// Relies on the mode and path that Setup stored. A patrol with a path looks up its asset, a guard
// is put into kRest, and any other combination only gets its model recreated. The answer is 2 in
// every case.
GUEST_FUNCTION(0x19C0B0, PatrolThrowerObject_Reset) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Object_RecreateModelAndReset, self);
  uint32_t mode = ld32(self + PT::kMode);
  if (mode == PT::kModePatrol && ld32(self + PT::kPath) != 0) {
    c.icall_this(site(2), guest_addr::AssetManager_Find, guest_data::AssetManager, ld32(self + PT::kPath));
    uint32_t asset = c.g_eax;
    if (asset != 0) {
      // Adds the bound bit and leaves the other signals as they are; the point count comes from
      // the asset, not the placement.
      st32(self + PT::kSignals, ld32(self + PT::kSignals) | PT::kPathBound);
      st32(self + PT::kPointCount, ld32(asset + WaveLeader::kAssetCount));
    } else {
      // A path whose asset is not found is dropped, so later tests see a thrower without one.
      st32(self + PT::kPath, 0u);
    }
  } else if (mode == PT::kModeGuard) {
    c.icall_this(site(3), guest_addr::Object_RequestAnimationWithPhase, self, PT::kRest, 0.0f, 0u);
  }
  c.g_eax = 2;
  c.ret(0);
}

// Throws from the launch point of the model. Nothing is spawned if there is no scene object or the
// attachment query answers 0, and the caller is not told.
GUEST_FUNCTION(0x19C370, PatrolThrowerObject_LaunchAtCharacter) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene != 0) {
    GuestLocal point(c, Hurler::kQueryRecordSize);
    GuestLocal block(c, Hurler::kLaunchBlockSize);
    c.icall_this(site(1), guest_addr::SceneObject_QueryAttachments, scene, Hurler::kLaunchPoint, point.addr(),
                 Hurler::kQueryFlags, 0u);
    if (c.g_eax != 0) {
      st32(block + Hurler::kBlockScene, scene);
      guest_copy(block + Hurler::kBlockPoint, point.addr(), Vec4::kSize);
      stf32(block + Hurler::kBlockSpeed, Hurler::kLaunchSpeed);
      // The target is a copy of the active character's position at this moment, so the block does
      // not follow the character afterwards.
      guest_copy(block + Hurler::kBlockTarget, ld32(guest_data::ActiveCharacterSceneObject) + EntityScene::kPosition,
                 Vec4::kSize);
      // The same model word goes into two places of the block, here and at kBlockWord48; a change
      // of model has to reach both.
      st32(block + Hurler::kBlockModelType, PT::kLaunchModel);
      st32(block + Hurler::kBlockModelVariant, PT::kLaunchVariant);
      st32(block + Hurler::kBlockWord48, PT::kLaunchModel);
      st32(block + Hurler::kBlockWord52, PT::kLaunchEffect);
      c.icall_cdecl(site(2), guest_addr::SpawnConfiguredEntity, block.addr(), PT::kLaunchFlags);
    }
  }
  c.ret(0);
}

// Gives the mode's own step the first say. When that step answers that it knew the animation, this
// one returns 2 at once; otherwise, or in any other mode, the switch below handles the animation.
GUEST_FUNCTION(0x19CDF0, PatrolThrowerObject_BehaviourStep) {
  uint32_t self = c.g_ecx;
  uint32_t mode = ld32(self + PT::kMode);
  if (mode == PT::kModePatrol || mode == PT::kModeGuard) {
    // Guest stack space for the argument the mode step takes. It is released by hand because the
    // early return lies inside this scope, and the stack must be back in place before c.ret runs.
    GuestLocal scratch(c, 4);
    c.icall_this(site(1), mode == PT::kModePatrol ? guest_addr::PatrolThrowerObject_PatrolStep
                                                   : guest_addr::PatrolThrowerObject_GuardStep,
                 self, scratch.addr());
    bool handled = c.al() != 0;
    scratch.release();
    if (handled) {
      c.g_eax = 2;
      c.ret(0);
      return;
    }
  }
  auto request = [&](uint32_t at, uint32_t id, float phase) {
    c.icall_this(at, guest_addr::Object_RequestAnimationWithPhase, self, id, phase, 0u);
  };
  // As in the guard step, a true answer from react or hit means the rest of the handler is
  // skipped.
  auto react = [&](uint32_t at) {
    c.icall_this(at, guest_addr::WanderingShooter_CheckCharacterFlags, self);
    return c.al() != 0;
  };
  auto hit = [&](uint32_t at) {
    c.icall_this(at, guest_addr::HitDropObject_UpdateHitAnimation, self);
    return c.al() != 0;
  };
  auto step34 = [&](uint32_t at) {
    c.vcall(at, self, GuardStep::kSlotStep, 0.1f);
    c.fpop();  // the value it answers is not used
  };
  // Read after the mode step has run, so the switch works on the values that step left behind.
  bool ended = ld8(self + PT::kEnded) != 0;
  uint32_t base = guest_addr::PatrolThrowerObject_BehaviourStep;
  uint32_t id = ld32(self + PT::kAnimation);
  uint32_t handler = base + kThrowerOther;
  // Two tables are used: the id less kSwitchFirst picks a byte, and that byte picks a four-byte
  // handler address. The range test keeps the first lookup inside its table.
  if (id >= PT::kSwitchFirst && id <= PT::kSwitchLast)
    handler = ld32(guest_data::PatrolThrowerObject_BehaviourStep_JumpTable +
                   4 * ld8(guest_data::PatrolThrowerObject_BehaviourStep_CaseIndex + (id - PT::kSwitchFirst)));
  int32_t result = 2;
  if (handler == base + kThrowerWake) {
    if (!react(site(2)) && !hit(site(3))) {
      // Phase splits this handler in two: the lower half is stepped and leads to kWatch, the upper
      // half is left to play and leads to kIdle.
      if (ldf32(self + PT::kPhase) < ldf32(guest_data::FloatHalf)) {
        step34(site(4));
        if (ended) request(site(5), PT::kWatch, 0.0f);
      } else if (ended) {
        request(site(6), PT::kIdle, 0.0f);
      }
    }
  } else if (handler == base + kThrowerStrike) {
    if (!hit(site(7))) {
      step34(site(8));
      // The blow needs both the strike event and a character within reach at that moment. A miss
      // changes nothing else: kWatch still follows when the animation ends.
      if (ld32(self + PT::kEvent) == PT::kEventStrike &&
          ldf32(self + PT::kDistance) < ldf32(guest_data::Float_2F7754))
        c.icall_this(site(9), guest_addr::Object_SendDirectionToActiveCharacter, self, GuardStep::kHitCode,
                     GuardStep::kHitStrength, ldf32(self + PT::kHeading));
      if (ended) request(site(10), PT::kWatch, PT::kRandomPhase);
    }
  } else if (handler == base + kThrowerRearm) {
    if (!react(site(11)) && !hit(site(12)) && ended) request(site(13), PT::kRearm, PT::kRandomPhase);
  } else if (handler == base + kThrowerFlinch) {
    // The end is tested first, so react is not even called while the flinch is playing, and hit is
    // not asked at all.
    if (ended && !react(site(14))) {
      // If the part is still switched off, kRearm comes next; otherwise the thrower goes back to
      // kWatch.
      bool off = (ld32(self + PT::kSignals) & PT::kPartOff) != 0;
      request(site(15), off ? PT::kRearm : PT::kWatch, PT::kRandomPhase);
    }
  } else if (handler == base + kThrowerLast) {
    // The one handler that answers -1, and only once its animation has ended; until then it
    // answers 2 like the rest.
    if (ended) result = -1;
  } else if (handler == base + kThrowerOther) {
    if (ended) c.icall_this(site(16), guest_addr::Object_SetPhase1028, self, PT::kRandomPhase);
  } else {
    // An address that matches none of the handlers above is run as guest code, and the result is
    // then left to that code.
    c.ijump(handler);
    return;
  }
  c.g_eax = static_cast<uint32_t>(result);
  c.ret(0);
}
