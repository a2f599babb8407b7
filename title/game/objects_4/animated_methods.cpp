// Short methods of the animated game-object classes: the child holder's set-up and jumps, a query
// flag test, two steps that prepare the base family's step, and the watch-animation restarts.
#include "runtime/core/guest.h"
#include "title/game/object_core/countdown_timer.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_core/registered_object.h"
#include "title/game/objects_3/animated_base.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/common/layouts.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_objects_4.h"
#include "title/symbols/game_objects_6.h"
#include "title/symbols/game_world_entities_5.h"

namespace {

namespace AnimatedWatch {
inline constexpr uint32_t kNotifyFlags = 1343;   // byte, bit 0: notify the group on a restart
inline constexpr uint32_t kAnimFlags = 1347;     // byte
inline constexpr uint32_t kRangeValue = 1412;    // f32
inline constexpr uint32_t kWatchSlot = 1452;     // f32 that model entry 0 refers to
inline constexpr uint32_t kWatchAnimation = 0x09000029;
inline constexpr uint32_t kNotifyMessage = 256;
inline constexpr uint8_t kNotifyBit = 0x01;
inline constexpr uint8_t kKeepBits = 0x70;
inline constexpr uint8_t kSetBits = 0x31;
inline constexpr uint8_t kKeepBitsFull = 0x40;
inline constexpr uint8_t kSetBitsFull = 0x01;
inline constexpr uint8_t kTimerStartBit = 0x10;  // of the base flags +1348
inline constexpr float kSetupRange = 25.0f;
inline constexpr float kStartDelay = 8.0f;
inline constexpr uint32_t kQueryShift = 20;
inline constexpr uint32_t kQueryKeep = 0xFFFFFF00u;
}  // namespace AnimatedWatch

namespace AW = AnimatedWatch;

void restart_watch(GuestContext& c, GuestSite site, uint32_t self, float value) {
  c.icall_this(site(1), guest_addr::GameObject_RestartAnimation, self, AW::kWatchAnimation);
  stf32(self + AW::kWatchSlot, value);
  c.icall_this(site(2), guest_addr::GameObject_SetModelEntryValue, self, self + AW::kWatchSlot, 0u);
}

void clear_timer_start(uint32_t self) {
  uint32_t f = self + AnimatedGameObjectBase::kFlags1348;
  st8(f, ld8(f) & static_cast<uint8_t>(~AW::kTimerStartBit));
}

}  // namespace

// EAX = the child holder's set-up result, kept in the result word.
GUEST_FUNCTION(0x63750, AnimatedChildHolderB_Setup) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::TimedAnimatedObjectB_SetUp, self);
  uint32_t v = c.g_eax;
  st32(self + GameObject::kLifeWord, v);
  stf32(self + AW::kRangeValue, AW::kSetupRange);
  c.g_eax = v;
  c.ret(0);
}

GUEST_FUNCTION(0x63770, AnimatedChildHolderB_UpdateJump) {
  c.ijump(guest_addr::TimedAnimatedObjectB_EnterState2);
}

GUEST_FUNCTION(0x63780, GameObjectP_ActionStepJump) {
  c.ijump(guest_addr::GameObjectP_ActionStep, 12);
}

// Low byte 1 exactly when bit 20 of the flags is clear; the upper bytes keep the shifted flags.
GUEST_FUNCTION(0x63790, Object_MatchQueryFlags) {
  uint32_t h = c.arg(0) >> AW::kQueryShift;
  c.g_eax = (h & AW::kQueryKeep) | ((h & 1u) == 0 ? 1u : 0u);
  c.ret(4);
}

// The step argument becomes 1.0 when the active character is at most the limit above this
// object, else 0.0; the base step runs with it.
GUEST_FUNCTION(0x637A0, GameObject_StepWithHeightFlag) {
  uint32_t self = c.g_ecx;
  uint32_t own = ld32(self + RegisteredObject::kSceneObject);
  uint32_t other = ld32(guest_data::ActiveCharacterSceneObject);
  double d = c.fprec_sub(ldf32(other + SceneNode::kPosition + Vec4::kY), ldf32(own + SceneNode::kPosition + Vec4::kY));
  c.fcom(d, ldf32(guest_data::FloatFive));
  c.fnstsw_ax();
  stf32(c.arg_addr(0), c.g_fpu_cmp == 1 ? 0.0f : 1.0f);
  c.g_ecx = self;
  c.ijump(guest_addr::GameObjectP_RequestAnim1308, 4);
}

// Starts the +1224 countdown at 8 seconds when the base flags ask for it, then the base step.
GUEST_FUNCTION(0x637E0, GameObject_StepWithTimerStart) {
  uint32_t self = c.g_ecx;
  uint8_t al = static_cast<uint8_t>(ld8(self + AnimatedGameObjectBase::kFlags1348) >> 4);
  c.set_al(al);
  if ((al & 1u) != 0) {
    stf32(self + AnimatedGameObjectBase::kTimer1224 + CountdownTimer::kRemaining, AW::kStartDelay);
    st32(self + AnimatedGameObjectBase::kTimer1224 + CountdownTimer::kLastClock, ld32(guest_data::GameClock));
  }
  c.ijump(guest_addr::GameObjectP_StepAnim1300, 4);
}

GUEST_FUNCTION(0x63810, AnimatedObject_RestartWatchAnimation) {
  uint32_t self = c.g_ecx;
  restart_watch(c, site, self, 0.0f);
  if ((ld8(self + AW::kNotifyFlags) & AW::kNotifyBit) != 0) {
    c.icall_this(site(3), guest_addr::ListenerRegistry_NotifyGroup, guest_data::ListenerRegistry, self,
                 AW::kNotifyMessage);
  }
  st8(self + AW::kAnimFlags, (ld8(self + AW::kAnimFlags) & AW::kKeepBits) | AW::kSetBits);
  clear_timer_start(self);
  c.ret(0);
}

GUEST_FUNCTION(0x63870, AnimatedObject_RestartWatchAnimationFull) {
  uint32_t self = c.g_ecx;
  restart_watch(c, site, self, 1.0f);
  st8(self + AW::kAnimFlags, (ld8(self + AW::kAnimFlags) & AW::kKeepBitsFull) | AW::kSetBitsFull);
  clear_timer_start(self);
  c.ret(0);
}
