// Character A's yaw-target state: the character turns towards a target yaw while a decaying drift
// carries it, plays one of two animations, and returns to the default state once its animation
// events or the stick allow it. The entry leaves an object at the given point.
#include <numbers>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_scene_setters.h"
#include "title/game/character_base/character_object.h"

namespace {
namespace CA = CharacterAState;
namespace CS = CharacterAScene;
namespace MR = CharacterMotionRecord;
namespace YT = YawTargetState;

constexpr uint32_t kYawAnimSet = 0x09000080;
constexpr uint32_t kYawAnimClear = 0x09000081;
constexpr uint32_t kYawPackage = 0x01000040;
constexpr uint32_t kYawItem = 0x0400005C;
// Bits of the character's event word: the first opens the early exits for the rest of the state,
// the second ends the state by itself.
constexpr uint32_t kYawEventOpen = 0x10;
constexpr uint32_t kYawEventEnd = 0x4;
constexpr float kYawRate = 60.0f;
constexpr float kYawTurnRate = 0.05f;
constexpr float kYawTurnLimit = std::numbers::pi_v<float>;
constexpr float kYawSpeedCap = 0.5f;

// The list head points at a link inside the node, so the link's offset is subtracted to get the
// node itself. Only the first node is set, and an empty list is left alone. The caller passes the
// finished return address because two different sites use this helper.
void yaw_rate_reset(GuestContext& c, uint32_t ret, uint32_t scene) {
  uint32_t head = ld32(scene + kCharacterASceneAttachments);
  if (head != 0) c.icall_this(ret, guest_addr::RateNode_SetRate, head - kCharacterAAttachmentLink, kYawRate);
}

// One step of the state: drift, turn, then animation and exits. Movement and turning happen even
// on a step that goes on to leave the state.
void yaw_step(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t scene, uint32_t model) {
  c.icall_this(site(1), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(2), guest_addr::Character_SetWord1720, self, 1.0f, 0u);
  {
    GuestLocal d(c, Vec4::kSize, 4);
    double step = ldf32(guest_data::FloatTenth);
    double decay = ldf32(guest_data::Float_30E270);
    // The displacement is taken from the drift before it decays. With a step of 0.1 and a decay of
    // 0.5, a drift of 2 moves the object by 0.2 now and by 0.1 on the next step.
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t at = self + YT::kDrift + 4 * k;
      stf32(d + 4 * k, static_cast<float>(c.fprec(step * ldf32(at))));
    }
    for (uint32_t k = 0; k < 4; ++k) {
      uint32_t at = self + YT::kDrift + 4 * k;
      stf32(at, static_cast<float>(c.fprec(static_cast<double>(ldf32(at)) * decay)));
    }
    c.icall_this(site(3), guest_addr::SceneObject_Translate, scene, d.addr());
  }
  c.icall_std(site(4), guest_addr::TurnAngleTowardsByMode, ldf32(scene + CS::kYaw), ldf32(self + YT::kTargetYaw),
              kYawTurnRate, kYawTurnLimit, 0u);
  // The callee returns the angle on the floating-point stack, so it has to be popped here to keep
  // that stack balanced.
  stf32(scene + CS::kYaw, static_cast<float>(c.fpop()));
  // The yaw was stored directly, so the flag that marks the transform as current is dropped with
  // it.
  st8(scene + CS::kTransformCurrent, 0);

  uint32_t anim = ld32(scene + CharacterScene::kAnimationId);
  // While neither animation is playing, the step only requests one and stops, so events from
  // another animation cannot open the exits or end the state.
  if (anim != kYawAnimSet && anim != kYawAnimClear) {
    yaw_rate_reset(c, site(5), scene);
    // Only the low bit counts: a parameter of 2 gives the clear animation, 3 the set one.
    uint32_t want = (ld32(self + YT::kParam) & 1) != 0 ? kYawAnimSet : kYawAnimClear;
    c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, want);
    return;
  }
  uint32_t events = ld32(self + CA::kEventBits);
  // This is a latch: once set, it stays until the state is entered again, even if later steps lack
  // the event bit.
  if ((events & kYawEventOpen) != 0) st32(self + YT::kExitsOpen, 1);
  bool ending = (events & kYawEventEnd) != 0;
  c.icall_this(site(7), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  bool stick = false;
  // Until the latch is set, neither the action nor the stick is tried, and the end event is the
  // only way to the exit below. The stick is sampled only when the action was not taken.
  if (ld32(self + YT::kExitsOpen) != 0) {
    c.icall_this(site(8), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
    if (c.al() != 0) return;
    c.icall_this(site(9), guest_addr::Character_TakeDelayedStickSample, self);
    stick = c.al() != 0;
  }
  if (!stick && !ending) {
    // Staying in the state sets bit 2 again on top of bit 1, which the handler sets on every call.
    st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 2);
    return;
  }
  c.icall_this(site(10), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
  // Runs after the state change, so it limits whatever speed that call leaves. With the compared
  // words at 0.5 and 0, a speed of 0.8 becomes 0.5, -0.2 becomes 0 and 0.3 stays.
  if (ldf32(self + CA::kForwardSpeed) > ldf32(guest_data::FloatHalf)) stf32(self + CA::kForwardSpeed, kYawSpeedCap);
  if (ldf32(self + CA::kForwardSpeed) < ldf32(guest_data::FloatZero)) stf32(self + CA::kForwardSpeed, 0.0f);
}

void yaw_enter(GuestContext& c, const GuestSite& site, uint32_t self, uint32_t model, uint32_t param) {
  // Values other than 0 and 1 request nothing here; the first step then picks an animation by the
  // low bit.
  if (param == 0) {
    c.icall_this(site(11), guest_addr::Character_RequestAnimation, self, kYawAnimClear);
  } else if (param == 1) {
    c.icall_this(site(12), guest_addr::Character_RequestAnimation, self, kYawAnimSet);
  }
  st32(self + YT::kParam, param);
  st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 2);
  // Closes the latch that an earlier run of the state may have left open.
  st32(self + YT::kExitsOpen, 0);
  st32(self + YT::kWord1744, 0);
  guest_fill32(self + YT::kWords2212, 0, 4);
  uint32_t p = self + YT::kPlacePoint;
  // The point and the yaw are loaded as raw words, so their float bits reach the callee without
  // conversion.
  c.icall_cdecl(site(13), guest_addr::CreateTypedObject, kYawPackage, kYawItem, ld32(p + Vec4::kX), ld32(p + Vec4::kY),
                ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0u, ld32(self + YT::kTargetYaw), 0u, 0u, 0u, 1.0f);
}
}  // namespace

// (code, param); pops 8. Every call first holds the model and clears the motion words.
GUEST_FUNCTION(0x100C50, CharacterA_YawTargetState) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CA::kSceneObject);
  uint32_t model = ld32(scene + kCharacterASceneMotionRecord);
  // This preparation runs for every code, even one that matches no branch below.
  st8(model + MR::kMotionFlags, ld8(model + MR::kMotionFlags) | 1);
  st32(model + MR::kVerticalSpeed, 0);
  guest_fill32(self + YT::kClearedWords, 0, YT::kClearedCount);
  st32(self + CA::kInputFlags, ld32(self + CA::kInputFlags) & ~1u);
  if (code == 0) {
    yaw_step(c, site, self, scene, model);
  } else if (code == 1) {
    yaw_enter(c, site, self, model, c.arg(1));
  } else if (code == 2) {
    // Leaving the state gives the first attachment the same rate as a step that has to request its
    // animation.
    yaw_rate_reset(c, site(14), scene);
  }
  c.ret(8);
}
