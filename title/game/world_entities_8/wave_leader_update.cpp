// The wave leader's per-frame behaviour: the wave bookkeeping, the action of its behaviour state
// (read from the title's table of ten actions), the activation, the hop, the loading of the
// next route point and the wave trigger.
#include <limits>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/world_entities_8/world_entities_8.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_world_entities_8.h"
#include "title/symbols/engine_data_packages.h"

namespace {

namespace WL = WaveLeader;

// Offsets of the actions from the update's entry, as the title's table names them.
constexpr uint32_t kActionActivate = 0x8D;
constexpr uint32_t kActionApproach = 0xA1;
// Has a branch of its own in Update although it does nothing; without it, states with this action
// would fall through to the indirect jump.
constexpr uint32_t kActionNothing = 0xBC;
constexpr uint32_t kActionHopEnd = 0xD1;
constexpr uint32_t kActionWatch = 0x112;
constexpr uint32_t kActionRelease = 0x1B6;

constexpr float kUpdateStepArgument = 0.1f;
// StartHop singles out phase zero, and this non-zero phase leaves the scene object where it is.
constexpr float kHopInPlace = 1.0f;
// Given to EnterState11 as its first argument.
constexpr float kFarRange = std::numeric_limits<float>::max();

// Zero when there is no in-game screen, so callers test the result before writing to it.
uint32_t leader_screen() { return ld32(guest_data::GameStateInGameScreen); }

}  // namespace

// Stores the phase, asks for the hop animation and, at phase zero, moves the scene object onto the
// target point. The target must therefore be loaded before a hop with phase 0.
GUEST_FUNCTION(0x199000, WaveLeaderObject_StartHop) {
  uint32_t self = c.g_ecx;
  float phase = c.arg_f32(0);
  stf32(self + WL::kHopPhase, phase);
  // Drops the last animation event; otherwise Update could take an old hop end for the end of this
  // hop.
  st32(self + WL::kEventId, 0u);
  c.icall_this(site(1), guest_addr::GameObject_RequestAnimation, self, WL::kHopAnimation);
  // The address of the phase field is passed, not its value, so the field has to hold the new
  // phase by now.
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + WL::kHopPhase, 0u);
  if (phase == ldf32(guest_data::FloatZero)) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4{scene + EntityScene::kPosition}.copy_from(GuestVec4{self + WL::kTargetPoint});
    // The position was just written directly, so the flag is cleared, as Activate does after
    // writing the scale.
    st8(scene + EntityScene::kWorldValid, 0);
    c.icall_cdecl(site(3), guest_addr::SpawnTypedObjectAtObject, WL::kHopEffect, scene, 0.0f);
    st32(self + WL::kState, WL::kStateHopped);
  } else {
    st32(self + WL::kState, WL::kStateHopping);
  }
  c.ret(4);
}

// Attaches the model, shows the counter and starts the first hop; without a model the object
// stays inactive.
GUEST_FUNCTION(0x1990B0, WaveLeaderObject_Activate) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::GameObject_AttachAnimatedModel, self, WL::kModelVariant, WL::kModelType, 0u, 1u);
  // A failed attach leaves flags and state as this function found them, so Update's activation
  // action can try again on a later frame.
  if (c.g_eax != 0) {
    uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
    GuestVec4 scale{scene + EntityScene::kScale};
    scale.set(0, WL::kModelScale);
    scale.set(1, WL::kModelScale);
    scale.set(2, WL::kModelScale);
    scale.set(3, 1.0f);
    st8(scene + EntityScene::kWorldValid, 0);
    c.icall_this(site(2), guest_addr::GameObject_SetModeAndStep, self, 0u);
    uint32_t screen = leader_screen();
    if (screen != 0) {
      st8(screen + WL::kScreenShown, 1);
      st32(screen + WL::kScreenKind, ld32(self + WL::kKind));
      st32(screen + WL::kScreenDone, 0u);
      // Read as 16 bits because another 16-bit count shares the same word.
      st32(screen + WL::kScreenTotal, ld16(self + WL::kTotal));
    }
    scene = ld32(self + RegisteredObject::kSceneObject);
    if (scene != 0) c.icall_this(site(3), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager, 1u);
    // Update does its wave bookkeeping only while this flag is set.
    st32(self + WL::kFlags, ld32(self + WL::kFlags) | WL::kFlagActive);
    c.call_this(site(4), WaveLeaderObject_StartHop, self, 0.0f);
  }
  c.ret(0);
}

// Answers in AL. The low two bits of the word have to be exactly 1: 1 and 5 pass, 0 and 3 do not,
// and missing resource data counts as not ready.
GUEST_FUNCTION(0x199180, WaveLeaderObject_IsSlot3Ready) {
  c.icall_this(site(1), guest_addr::RegisteredObject_GetResourceData, c.g_ecx, WL::kReadySlot, 1u);
  uint32_t data = c.g_eax;
  c.set_al(data != 0 && (ld32(data + WL::kParamBlock) & 3u) == 1u ? 1 : 0);
  c.ret(0);
}

// Asks for the next wave but spawns nothing itself. It marks the wave pending, and Update calls
// the spawn slot once the wave is also released. With no waves left it ends the leader's run
// instead.
GUEST_FUNCTION(0x199250, WaveLeaderObject_TriggerWave) {
  uint32_t self = c.g_ecx;
  // Clearing this stops Update's watch action from triggering again. While the wave is pending
  // Update skips the count, so the flag stays clear until the wave has spawned.
  st8(self + WL::kWaveCleared, 0);
  st8(self + WL::kWavePending, 1);
  // Also true for 0 == 0, so a leader without waves finishes at its first trigger.
  if (ld32(self + WL::kWavesSpawned) == ld32(self + WL::kWaveCount)) {
    uint32_t screen = leader_screen();
    if (screen != 0) {
      st8(screen + WL::kScreenShown, 0);
      st32(screen + WL::kScreenKind, 0u);
    }
    c.call_this(site(1), WaveLeaderObject_StartHop, self, kHopInPlace);
    st32(self + WL::kFlags, ld32(self + WL::kFlags) | WL::kFlagFinished);
  } else if ((ld32(self + WL::kFlags) & WL::kFlagAutoRelease) != 0) {
    st8(self + WL::kWaveReleased, 1);
  } else {
    // Without the auto-release flag the release has to come from an event, which Update's release
    // action turns into kWaveReleased.
    c.icall_this(site(2), guest_addr::BehaviourObject_EnterState12, self, 0.0f);
  }
  c.ret(0);
}

// (index): the route point of that index becomes the target; AL = 1 when it loaded.
GUEST_FUNCTION(0x199640, WaveLeaderObject_LoadPoint) {
  uint32_t self = c.g_ecx;
  int32_t index = static_cast<int32_t>(c.arg(0));
  c.icall_cdecl(site(1), guest_addr::LookupIdOrNone, ld32(self + WL::kRouteId));
  uint32_t asset = c.g_eax;
  // The index equal to the count is already past the end: with 3 points, index 3 takes the failure
  // path.
  if (asset != 0 && index < lds32(asset + WL::kAssetCount)) {
    int32_t count = lds32(asset + WL::kAssetCount);
    // The asset stores the distance from the field to the entries, not an absolute address, so it
    // has to be resolved from the field's own address.
    uint32_t entry = guest_self_relative(asset + WL::kAssetEntries) + static_cast<uint32_t>(index) * WL::kEntrySize;
    float zero = ldf32(guest_data::FloatZero);
    float approach = static_cast<float>(ld16(entry + WL::kEntryHalf20));
    // A radius of 0 in the entry means that none was given, and the default is used.
    stf32(self + WL::kApproachRadius, approach == zero ? WL::kDefaultApproach : approach);
    float trigger = static_cast<float>(ld16(entry + WL::kEntryHalf22));
    stf32(self + WL::kTriggerRadius, trigger == zero ? WL::kDefaultTrigger : trigger);
    int32_t next = lds16(entry + WL::kEntryNext);
    // The successor is kept within 0 to count. With 3 points, 7 becomes 3 and -2 becomes 0. The
    // count itself is allowed, and loading it later fails, which ends the route.
    if (next > count) next = count;
    if (next < 0) next = 0;
    st32(self + WL::kNextPoint, static_cast<uint32_t>(next));
    st32(self + WL::kTargetPoint + Vec4::kX, ld32(entry + Vec4::kX));
    st32(self + WL::kTargetPoint + Vec4::kY, ld32(entry + Vec4::kY));
    st32(self + WL::kTargetPoint + Vec4::kZ, ld32(entry + Vec4::kZ));
    stf32(self + WL::kTargetPoint + Vec4::kW, 0.0f);
    uint32_t flags = ld32(entry + WL::kEntryFlags);
    st32(self + WL::kPointFlags, flags);
    // The finished flag is set as soon as the final point is loaded, not when the leader gets
    // there.
    if ((flags & WL::kPointFinal) != 0) st32(self + WL::kFlags, ld32(self + WL::kFlags) | WL::kFlagFinished);
    c.set_al(1);
  } else {
    // The largest negative float is below any distance, so neither radius can be met afterwards.
    // The target point and the next index keep their old values.
    st32(self + WL::kApproachRadius, WL::kNearNoneBits);
    st32(self + WL::kTriggerRadius, WL::kNearNoneBits);
    st32(self + WL::kPointFlags, 0u);
    c.set_al(0);
  }
  c.ret(4);
}

// Runs the base step, then the bookkeeping, then the action of the current state, then the camera
// step. EAX is 2 normally and 0xFFFFFFFF when the spawn slot fails or a finished leader's hop
// ends; those two exits skip the camera step.
GUEST_FUNCTION(0x199780, WaveLeaderObject_Update) {
  uint32_t self = c.g_ecx;
  c.vcall(site(1), self, WL::kSlotUpdateStep, kUpdateStepArgument);
  // The pop is still needed, because the value would otherwise stay on the x87 stack and fill it
  // up over the frames.
  c.fpop();  // the value it answers is not used
  if ((ld32(self + WL::kFlags) & WL::kFlagActive) != 0) {
    if (ld8(self + WL::kWavePending) == 0) {
      c.icall_this(site(2), guest_addr::WaveLeaderObject_CountLinked, self);
      // The answer is in the low byte alone: a return of 0x100 means that nothing is linked.
      if ((c.g_eax & 0xFFu) == 0) {
        st8(self + WL::kWaveCleared, 1);
      } else if (ld32(self + WL::kMarked) == 0xFFFFFFFFu) {
        c.icall_this(site(3), guest_addr::WaveLeaderObject_MarkNearestLinked, self);
      }
    } else if (ld8(self + WL::kWaveReleased) != 0) {
      c.vcall(site(4), self, WL::kSlotSpawnWave);
      // EAX already holds the failure code that Update passes on. Both wave flags stay set because
      // the wave did not spawn.
      if (c.g_eax == 0xFFFFFFFFu) {
        c.ret(0);
        return;
      }
      st8(self + WL::kWavePending, 0);
      st8(self + WL::kWaveReleased, 0);
    }
  }
  uint32_t state = ld32(self + WL::kState);
  // Keeps the table index in range; states outside the table have no action but still reach the
  // camera step.
  if (state >= WL::kStateApproach && state < WL::kStateApproach + WL::kActionStates) {
    uint32_t base = guest_addr::WaveLeaderObject_Update;
    uint32_t target = ld32(guest_data::WaveLeaderObject_Update_JumpTable + 4 * (state - WL::kStateApproach));
    // Read once before the actions, since StartHop and the release action clear the field.
    uint32_t event = ld32(self + WL::kEventId);
    auto approach = [&] {
      if (event == WL::kEventHopEnd)
        c.icall_this(site(5), guest_addr::BehaviourObject_EnterState11, self, kFarRange, 0u);
    };
    if (target == base + kActionActivate) {
      c.call_this(site(6), WaveLeaderObject_IsSlot3Ready, self);
      if (c.al() != 0) c.call_this(site(7), WaveLeaderObject_Activate, self);
    } else if (target == base + kActionApproach) {
      approach();
    } else if (target == base + kActionNothing) {
    } else if (target == base + kActionHopEnd) {
      if (event == WL::kEventHopEnd) {
        // The effect appears at the old position, before StartHop moves the object and spawns
        // another at the target.
        c.icall_cdecl(site(8), guest_addr::SpawnTypedObjectAtObject, WL::kHopEffect,
                      ld32(self + RegisteredObject::kSceneObject), 0.0f);
        if ((ld32(self + WL::kFlags) & WL::kFlagFinished) != 0) {
          c.icall_this(site(9), guest_addr::ListenerRegistry_NotifyMaskBits, guest_data::ListenerRegistry, self,
                       WL::kFinishedMessage, 0u);
          c.g_eax = 0xFFFFFFFFu;
          c.ret(0);
          return;
        }
        c.call_this(site(10), WaveLeaderObject_StartHop, self, 0.0f);
      }
    } else if (target == base + kActionWatch) {
      uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
      c.icall_cdecl(site(11), guest_addr::DistanceFromActiveCharacter, scene + EntityScene::kPosition, 0.0f);
      double d = c.fpop();
      uint32_t point_flags = ld32(self + WL::kPointFlags);
      // While this point is due to trigger the next wave, the trigger radius alone counts; neither
      // the approach radius nor a cleared wave has any effect.
      if ((point_flags & WL::kPointTrigger) != 0 &&
          ld32(self + WL::kNextPoint) == ld32(self + WL::kWavesSpawned) + 1) {
        if (d <= static_cast<double>(ldf32(self + WL::kTriggerRadius))) {
          // Cleared first, so that a loaded point triggers its wave once and not on each frame the
          // character stays near.
          st32(self + WL::kPointFlags, point_flags & ~WL::kPointTrigger);
          c.call_this(site(12), WaveLeaderObject_TriggerWave, self);
        }
      } else if (d <= static_cast<double>(ldf32(self + WL::kApproachRadius))) {
        // LoadPoint replaces the target, the radii and the next index. If it fails, no hop starts
        // and the impossible radii leave the cleared-wave test below as the way on.
        c.call_this(site(13), WaveLeaderObject_LoadPoint, self, ld32(self + WL::kNextPoint));
        if (c.al() != 0) c.call_this(site(14), WaveLeaderObject_StartHop, self, kHopInPlace);
      } else if (ld8(self + WL::kWaveCleared) != 0) {
        c.call_this(site(15), WaveLeaderObject_TriggerWave, self);
      }
    } else if (target == base + kActionRelease) {
      if (event == WL::kEventRelease) {
        // The event is consumed here so that it releases one wave. The spawn follows in the next
        // Update, because this frame's bookkeeping is already over.
        st32(self + WL::kEventId, 0u);
        st8(self + WL::kWaveReleased, 1);
      } else {
        approach();
      }
    } else {
      // An address in the table that is none of the known actions is jumped to directly, and the
      // code there takes over the rest of the call.
      c.ijump(target);
      return;
    }
  }
  c.icall_this(site(16), guest_addr::GameObject_ApplyCameraAxes, self, self + WL::kParamBlock);
  c.g_eax = 2;
  c.ret(0);
}
