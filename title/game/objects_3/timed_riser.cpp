// The timed riser: message 8 raises it by its offset height, message 16 starts the game-state
// screen's countdown, and the end of that countdown lowers it again. A looping sound plays on its
// own list while it moves and a second sound marks each arrival.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/objects_3.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_screen_objects_1.h"

namespace {

namespace TR = TimedRiserFields;

// The height is the Y part of the placement offset. The two step functions change it, and the
// update then asks for the object to be placed.
constexpr uint32_t kHeight = RiserPlacement::kOffset + Vec4::kY;

// The pointer is read from guest memory at each use, so a screen replaced by a call in between is
// picked up.
uint32_t screen() { return ld32(guest_data::GameStateInGameScreen); }

// Stops the moving sound when any item of the list still plays.
void stop_if_active(GuestContext& c, uint32_t ask_site, uint32_t stop_site, uint32_t list) {
  c.icall_this(ask_site, guest_addr::SoundList_IsAnyActive, list);
  if (c.al() != 0) c.icall_this(stop_site, guest_addr::Sound_StopList, list);
}

// Replaces the whole word, so entering one state leaves the one before, even though the update
// tests the states as bit masks.
void set_state(uint32_t self, uint32_t state) { st32(self + GameObject::kBehaviourState, state); }

}  // namespace

// The exception frame the title opens here has no documented handler and stays out.
GUEST_FUNCTION(0x58340, TimedRiserObject_Destruct) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + TR::kSoundList;
  // The class's own table goes back first, so that virtual calls made during the teardown resolve
  // to this class and not to a derived one.
  st32(self, guest_data::TimedRiserObject_vtable);
  stop_if_active(c, site(1), site(2), list);
  // The screen is touched only while this riser has its own countdown running. Otherwise the
  // destructor would clear the display flags without having set them, and would need a screen to
  // be there.
  if (ld8(self + TR::kCountdownRunning) != 0) {
    st8(screen() + CountdownScreen::kCountdownShown, 0);
    st8(screen() + CountdownScreen::kSecondFlag, 0);
  }
  // The list lies inside the object, so it is stopped before the base destructor runs.
  c.icall_this(site(3), guest_addr::SoundList_Stop, list, 0u);
  c.icall_this(site(4), guest_addr::GameObject_Destruct, self);
  c.ret(0);
}

GUEST_FUNCTION(0x58790, TimedRiserObject_Delete) {
  deleting_dtor(c, site, TimedRiserObject_Destruct);
}

// Answers -1 without a scene object, before anything has been changed. Otherwise the model
// transform and the snapshot are taken first, and the object is placed at its offset only as the
// last step.
GUEST_FUNCTION(0x583F0, TimedRiserObject_Setup) {
  uint32_t self = c.g_ecx;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  if (scene == 0) {
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::SceneObject_SetGroupMask, scene, guest_data::AssetManager,
               TR::kGroupMask);
  c.icall_this(site(2), guest_addr::Object_SaveModelTransform, self);
  c.icall_this(site(3), guest_addr::GameObject_SnapshotTransform, self);
  // This call comes before the parameters are read, so a handler behind it still sees the earlier
  // heights and rates. Whatever it stores in those four fields is replaced by any non-zero word of
  // the node.
  c.vcall(site(4), self, PlacedSlots::kSetupDone, 0u, 0u);
  uint32_t node = ld32(self + RegisteredObject::kResourceNode);
  if (node != 0) {
    st32(self + GameObject::kWord952, ld32(node + PlacedParamWords::kPlacementFlags));
    struct Copy {
      uint32_t from, to;
    } copies[] = {{PlacedParamWords::kWord52, TR::kRaiseHeight},
                  {PlacedParamWords::kWord56, TR::kRaiseRate},
                  {PlacedParamWords::kWord60, TR::kLowerRate},
                  {PlacedParamWords::kWord64, TR::kCountdown}};
    // A zero word keeps the value the object already has, so a placement needs to give only the
    // parameters it wants to change.
    for (const Copy& k : copies) {
      uint32_t v = ld32(node + k.from);
      if (v != 0) st32(self + k.to, v);
    }
  }
  c.icall_this(site(5), guest_addr::GameObject_AttachModelResource, self, TR::kModel, 0u, 0u, 0u,
               1u);
  // The limits for the two step functions are set after the copies, so a height from the node is
  // taken into account. The steps read these limits and not the raise height itself.
  st32(self + TR::kRampHeight, ld32(self + TR::kRaiseHeight));
  st32(self + TR::kLoweredHeight, 0);
  c.icall_this(site(6), guest_addr::TimedRiserObject_PlaceAtOffset, self);
  c.g_eax = 2;
  c.ret(0);
}

// AL = 1 once the height has reached the raised height (it is then clamped to it).
GUEST_FUNCTION(0x584C0, TimedRiserObject_RaiseStep) {
  uint32_t self = c.g_ecx;
  float top = ldf32(self + TR::kRampHeight);
  // The arrival test follows the step, so an overshoot is cut back in the same call. With a top of
  // 2.0, a height of 1.9 and a step of 0.25, the sum of 2.15 becomes 2.0 and AL is 1. A height
  // already at the top takes no step and also answers 1.
  if (ldf32(self + kHeight) < top) {
    // The product stays on the x87 stack for the sum; only the height is stored.
    const double step = c.fprec_mul(ldf32(self + TR::kRaiseRate), ldf32(guest_data::BaseOverFrameRate));
    stf32(self + kHeight, static_cast<float>(c.fprec_add(ldf32(self + kHeight), step)));
  }
  bool arrived = ldf32(self + kHeight) >= top;
  if (arrived) stf32(self + kHeight, top);
  // Only AL is set and the rest of EAX keeps its earlier content, so callers must test AL alone.
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// AL = 1 once the height has come down to the lowered height (it is then clamped to it).
GUEST_FUNCTION(0x58510, TimedRiserObject_LowerStep) {
  uint32_t self = c.g_ecx;
  float bottom = ldf32(self + TR::kLoweredHeight);
  // The rate is subtracted, so it has to be positive for the riser to come down. With a bottom of
  // 0, a height of 0.1 and a step of 0.25, the result of -0.15 is clamped to 0.
  if (ldf32(self + kHeight) > bottom) {
    const double step = c.fprec_mul(ldf32(self + TR::kLowerRate), ldf32(guest_data::BaseOverFrameRate));
    stf32(self + kHeight, static_cast<float>(c.fprec_sub(ldf32(self + kHeight), step)));
  }
  bool arrived = ldf32(self + kHeight) <= bottom;
  if (arrived) stf32(self + kHeight, bottom);
  c.set_al(arrived ? 1 : 0);
  c.ret(0);
}

// Works in a fixed order: the pending message, the end of the countdown, one raise step, one lower
// step, then the placement. Each part reads the state again, so a change made early takes effect
// in the same call. It answers 2, or -1 after a message it does not handle.
GUEST_FUNCTION(0x58560, TimedRiserObject_Update) {
  uint32_t self = c.g_ecx;
  uint32_t list = self + TR::kSoundList;
  uint32_t scene = ld32(self + RegisteredObject::kSceneObject);
  uint32_t state = ld32(self + GameObject::kBehaviourState);
  uint32_t message = ld32(self + RiserPlacement::kPendingMessage);
  if (message == TR::kMessageRaise) {
    // A raise is ignored while the riser is up or on its way up. During lowering it is accepted,
    // and since the height is not reset, the riser turns round where it is.
    if ((state & (TR::kStateRaised | TR::kStateRaising)) == 0) {
      stop_if_active(c, site(1), site(2), list);
      c.icall_this(site(3), guest_addr::Sound_StartOnListAtObject, list,
                   ld32(self + TR::kMovingSound), scene);
      set_state(self, TR::kStateRaising);
    }
  } else if (message == TR::kMessageCountdown) {
    // The state is not tested here, so a countdown may start while the riser is down. Its end then
    // has no effect until the riser is raising or raised.
    c.icall_this(site(4), guest_addr::ScreenObject_SetScaledFloat568B, screen(),
                 ldf32(self + TR::kCountdown));
    c.icall_this(site(5), guest_addr::ScreenGroup_SelectElement, screen(),
                 CountdownScreen::kSelectCountdown);
    st8(self + TR::kCountdownRunning, 1);
    st8(screen() + CountdownScreen::kSecondFlag, 1);
    st8(screen() + CountdownScreen::kCountdownShown, 1);
  } else if (message != 0) {
    // Any other non-zero message takes down the countdown display and leaves at once, without a
    // step, without placing the object and without clearing the message.
    st8(screen() + CountdownScreen::kCountdownShown, 0);
    st8(screen() + CountdownScreen::kSecondFlag, 0);
    set_state(self, TR::kStateStopped);
    c.g_eax = 0xFFFFFFFFu;
    c.ret(0);
    return;
  }
  // Read again because the raise message may have just changed it.
  state = ld32(self + GameObject::kBehaviourState);
  if (ld8(self + TR::kCountdownRunning) != 0 &&
      (state & (TR::kStateRaised | TR::kStateRaising)) != 0 &&
      ldf32(screen() + CountdownScreen::kRemainingTime) == ldf32(guest_data::FloatZero)) {
    // Cleared at once so that one countdown starts one lowering. Otherwise a later raise would
    // meet the remaining time still at its end and be turned back.
    st8(self + TR::kCountdownRunning, 0);
    stop_if_active(c, site(6), site(7), list);
    c.icall_this(site(8), guest_addr::Sound_StartOnListAtObject, list,
                 ld32(self + TR::kMovingSound), ld32(self + RegisteredObject::kSceneObject));
    set_state(self, TR::kStateLowering);
    st8(screen() + CountdownScreen::kCountdownShown, 0);
  }
  if ((ld32(self + GameObject::kBehaviourState) & TR::kStateRaising) != 0) {
    c.call_this(site(9), TimedRiserObject_RaiseStep, self);
    if (c.al() == 1) {
      // On arrival the moving sound is stopped before the arrival sound starts. That second sound
      // is started without the list, so later stops of the list do not address it.
      stop_if_active(c, site(10), site(11), list);
      c.icall_cdecl(site(12), guest_addr::Sound_StartAtObject, ld32(self + TR::kArrivedSound),
                    ld32(self + RegisteredObject::kSceneObject));
      set_state(self, TR::kStateRaised);
    }
  }
  // A lowering begun by the countdown above takes its first step in this same call.
  if ((ld32(self + GameObject::kBehaviourState) & TR::kStateLowering) != 0) {
    c.call_this(site(13), TimedRiserObject_LowerStep, self);
    if (c.al() == 1) {
      stop_if_active(c, site(14), site(15), list);
      c.icall_cdecl(site(16), guest_addr::Sound_StartAtObject, ld32(self + TR::kArrivedSound),
                    ld32(self + RegisteredObject::kSceneObject));
      set_state(self, TR::kStateLowered);
    }
  }
  // Clears the message so that it is handled once. The placement after it runs on each call that
  // gets this far, even when the height has not changed.
  st32(self + RiserPlacement::kPendingMessage, 0);
  c.icall_this(site(17), guest_addr::TimedRiserObject_PlaceAtOffset, self);
  c.g_eax = 2;
  c.ret(0);
}
