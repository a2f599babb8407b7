// Character B's idle state: the character stands and waits for input. Every frame it eases a
// model blend by the progress count and tries the transitions in a fixed order; from time to
// time it plays one of three idle animations and lets a world object react.
#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/game/character_base/character_object.h"
#include "title/game/progress_flags/progress_record.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_types.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_object_properties.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

namespace ID = CharacterBIdle;

// Uses two call sites, at and at + 1, so callers must keep the next number free: 3 also takes 4,
// 11 takes 12 and 28 takes 29.
void idle_stand(GuestContext& c, const GuestSite& site, uint32_t self, int at) {
  c.icall_this(site(at), guest_addr::Character_RequestAnimation, self, ID::kAnimStand);
  c.icall_this(site(at + 1), guest_addr::GameObject_SetModelEntryValue, self, self + ID::kBlend, 0u);
}

// Reads the event byte afresh on every call. The update relies on this, because guest calls made
// between two tests may change it.
bool idle_ended(uint32_t self) { return (ld8(self + ID::kEventBits) & 1u) != 0; }

// The per-frame update; it ends at the first test that changes the state.
void idle_update(GuestContext& c, const GuestSite& site, uint32_t self) {
  uint32_t scene = ld32(self + CharacterObject::kSceneObject);
  c.icall_this(site(5), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  // The count is read as signed, so one above the full value gives a negative result instead of a
  // huge one. The higher the count, the lower the blend target; the clamp below keeps it within 0
  // to 1.
  int32_t count = lds32(guest_data::GameProgressRecord + GameProgressRecord::kClampedInt);
  double t = c.fprec_mul(static_cast<double>(static_cast<int32_t>(ID::kProgressFull) - count),
                         ldf32(guest_data::Float_30D630));
  if (t > ldf32(guest_data::FloatOne)) {
    t = 1.0;
  } else if (t < ldf32(guest_data::FloatZero)) {
    t = 0.0;
  }
  c.icall_cdecl(site(6), guest_addr::MoveFloatTowards, self + ID::kBlend, static_cast<float>(t), 0.01f);
  c.fpop();  // the value is stored; the copy it answers is not used
  c.icall_cdecl(site(7), guest_addr::ActivePadIsIdle);
  // Input puts the countdown back to its base value. Since an idle animation needs a countdown of
  // zero, activity on the pad postpones it.
  if (c.al() == 0) st32(self + ID::kCountdown, ID::kCountdownBase);
  // From here on, a true answer has to end the update. If it ran on, a later test could request
  // another state in the same frame and override the first.
  c.icall_this(site(8), guest_addr::CharacterB_CheckLineCrossingToState91, self);
  if (c.al() != 0) return;
  c.icall_this(site(9), guest_addr::Character_CameraRelativeStep, self, 0.0f);
  if (c.al() != 0) {
    c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, 23u, 0u, 1u);
    return;
  }
  // During this animation the blend is forced back to zero, undoing the easing done above. When it
  // ends, the stand animation takes over and the blend rises from zero.
  if (ld32(scene + CharacterScene::kAnimationId) == ID::kAnimD2) {
    stf32(self + ID::kBlend, 0.0f);
    if (idle_ended(self)) idle_stand(c, site, self, 11);
  }
  // The movement step runs before the stick test below, so that test sees whatever the step leaves
  // in the magnitude field.
  c.icall_this(site(13), guest_addr::CharacterB_StickMoveStep, self, CharacterBBlendStates::kFastRate,
               CharacterBBlendStates::kFastMin, CharacterBBlendStates::kFastMax, 1u);
  c.icall_this(site(14), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  // A magnitude exactly at the threshold still counts as standing.
  if (ldf32(self + ID::kStickMagnitude) > ldf32(guest_data::Float_2F61A0)) {
    c.icall_this(site(15), guest_addr::Character_SetBehaviourState, self, 16u, 0u, 0u);
    return;
  }
  c.icall_this(site(16), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (c.al() != 0) return;
  c.icall_this(site(17), guest_addr::Character_TryAction0ToState8, self, 1u);
  if (c.al() != 0) return;
  c.icall_this(site(18), guest_addr::Character_ApplyQueuedBehaviourState, self);
  if (c.al() != 0) return;
  c.icall_this(site(19), guest_addr::CharacterB_TestAction4Or8, self, 0u, 3u);
  if (c.al() != 0) {
    c.icall_this(site(20), guest_addr::Character_SetBehaviourState, self, 78u, 0u, 0u);
    return;
  }
  c.icall_this(site(21), guest_addr::Character_WasAction1Pressed, self);
  if (c.al() != 0) {
    c.icall_this(site(22), guest_addr::Character_SetBehaviourState, self, 81u, 0u, 0u);
    return;
  }
  c.icall_this(site(23), guest_addr::Character_TestPoint10000010, self, 1u);
  if (c.al() != 0) {
    c.icall_this(site(24), guest_addr::Character_SetBehaviourState, self, 32u, 0u, 0u);
    return;
  }
  c.icall_this(site(25), guest_addr::CharacterB_CheckPushProbeToState87, self);
  if (c.al() != 0) return;
  c.icall_this(site(26), guest_addr::Character_WasAction3Pressed, self);
  if (c.al() != 0) {
    c.icall_this(site(27), guest_addr::Character_SetBehaviourState, self, 82u, 0u, 0u);
    return;
  }
  // The rest runs only on a frame where the current animation has ended and no transition was
  // taken.
  if (!idle_ended(self)) return;
  // If one of the idle animations has just finished, the character goes back to standing. The end
  // bit is then read again, because the request may have changed it.
  if (ld32(scene + CharacterScene::kAnimationId) != ID::kAnimStand) idle_stand(c, site, self, 28);
  if (!idle_ended(self)) return;
  if (ld32(self + ID::kCountdown) != 0) return;
  // Set again before the new animation starts, so the next one has to wait for this countdown as
  // well.
  st32(self + ID::kCountdown, ID::kCountdownIdle);
  c.icall_this(site(30), guest_addr::Random_Int, guest_data::GameRandomSeed);
  // The unsigned remainder keeps the index within 0 to 2 for any random value; 7, for example,
  // picks entry 1.
  c.icall_this(site(31), guest_addr::Character_RequestAnimation, self, ID::kIdleAnims[c.g_eax % 3u]);
  c.icall_this(site(32), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager, ID::kReactKey41,
               ID::kReactKey42, 0u, 0u);
  uint32_t object = c.g_eax;
  // The object may be absent, in which case the idle animation plays without a reaction.
  if (object != 0) c.icall_this(site(33), guest_addr::ThirteenModeObject_ReactRandomly, object);
}

}  // namespace

// thiscall (phase, param), 8 bytes released. param on entry: non-zero starts 0x090000D2.
GUEST_FUNCTION(0x10A530, CharacterB_IdleStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Set on every call, before the phase is looked at, so entering and leaving set the bit as well.
  st32(self + ID::kStateBlockFlags, ld32(self + ID::kStateBlockFlags) | 1u);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // The mask limits the random part to between 0 and the spread, so the first wait is never
    // shorter than the base and varies from one entry to the next.
    st32(self + ID::kCountdown, (c.g_eax & ID::kCountdownSpread) + ID::kCountdownBase);
    if (c.arg(1) != 0) {
      // This branch does not hand the blend to the model. That happens when the animation ends and
      // the update calls idle_stand.
      c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, ID::kAnimD2);
    } else {
      idle_stand(c, site, self, 3);
    }
    // Starting from zero lets the per-frame update ease the blend in, whichever animation was
    // requested.
    stf32(self + ID::kBlend, 0.0f);
    c.icall_this(site(34), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 2) {
    // Leaving makes the same call with the same arguments as entering.
    c.icall_this(site(35), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    idle_update(c, site, self);
  }
  c.ret(8);
}
