// Character G's pivot-turn state: it turns under the stick and is shifted after each turn so that
// it pivots about a point given by two attachment points of its model.
#include <bit>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_scene_setters.h"
#include "title/symbols/platform.h"

namespace {

// Requested on entry and asked for again when the stick is still held as a closing animation
// reaches its event. The two closing ids below are requested once the stick is released, and lead
// on to state 1.
inline constexpr uint32_t kTurnAnimation = 0x0900000Du;
inline constexpr uint32_t kCloseAnimationA = 0x0900010Du;
inline constexpr uint32_t kCloseAnimationB = 0x0900010Eu;
inline constexpr uint32_t kPointA = 0x1000002Du;
inline constexpr uint32_t kPointB = 0x10000039u;
inline constexpr uint32_t kPointFlags = 16;

// Narrows to float only at the store. Callers pass the difference through c.fprec first, so it is
// rounded at the current x87 precision and then once more here.
float pivot_f32(double v) { return static_cast<float>(v); }

}  // namespace

// (code, param), pops 8.
GUEST_FUNCTION(0x133F10, CharacterG_PivotTurnStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  uint32_t move_at = self + CharacterGHandlers::kMoveValue;
  // Only the low byte of the callee's result counts as its answer; the upper bytes of eax may hold
  // anything.
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state, uint32_t param) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, param);
  };
  auto request = [&](uint32_t n, uint32_t anim) {
    c.icall_this(site(n), guest_addr::Character_RequestAnimation, self, anim);
  };
  if (code == CharacterG::kPhaseEnter) {
    // A move value this small leaves for state 1 at once, with no animation requested and the
    // timers left as they were.
    if (ldf32(move_at) < ldf32(guest_data::FloatThousandth)) {
      set_state(1, 1, 0);
    } else {
      request(2, kTurnAnimation);
      // Values at or below the limit are raised to 0.2; larger ones are kept. The result goes to
      // both the move value and the timer.
      float v = ldf32(move_at) <= ldf32(guest_data::Float_2F61A0) ? 0.2f : ldf32(move_at);
      st32(self + CharacterGHandlers::kTimerB, 0);
      stf32(move_at, v);
      stf32(self + CharacterGHandlers::kTimer, v);
    }
  } else if (code == CharacterG::kPhaseStep) {
    // The step runs as a lambda called on the spot, so an early return skips the rest of the step
    // but still reaches c.ret(8).
    [&] {
      st32(self + CharacterGHandlers::kTimer, ld32(move_at));
      // Must be read before the heading step, which may turn the scene. The pivot shift below
      // compares this yaw with the one found afterwards.
      float old_yaw = ldf32(scene + CharacterGScene::kYaw);
      stf32(self + CharacterGHandlers::kSpeedTarget, 1.0f);
      stf32(self + CharacterGHandlers::kSpeedResponse, 1.0f);
      c.icall_this(site(3), guest_addr::CharacterG_StickHeadingStep, self,
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsA),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsB),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsC));
      // The checks run in priority order and the first to answer ends the step. The heading has
      // already been stepped by then, but no pivot shift is applied.
      if (ask(4, guest_addr::Character_ReturnToDefaultState)) return;
      if (ask(5, guest_addr::CharacterG_TryAction0ToState8, 1u)) return;
      if (ask(6, guest_addr::Character_CheckState5Trigger, 15u)) return;
      if (ask(7, guest_addr::Character_ApplyQueuedBehaviourState)) return;
      if (ask(8, guest_addr::Character_IsActionHeld, 0u)) {
        c.icall_this(site(9), guest_addr::Character_ConsumeAction, self, 0u);
        return set_state(10, 5, 0);
      }
      if (ask(11, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) {
        guest_fill32(self + CharacterGHandlers::kVelocity, 0, 4);
        return set_state(12, 26, 0);
      }
      if (ask(13, guest_addr::CharacterG_TestModelFlagBit5, 0u)) {
        guest_fill32(self + CharacterGHandlers::kVelocity, 0, 4);
        return set_state(14, 49, 0);
      }
      auto released = [&] { return ldf32(self + CharacterG::kStickMagnitude) < ldf32(guest_data::FloatTenth); };
      uint32_t anim = ld32(scene + CharacterGScene::kAnimationId);
      uint32_t events = ld32(self + CharacterG::kEventBits);
      if (anim == kTurnAnimation) {
        // Bit 0 is tested first, so it wins when both events arrive in one step. With the stick
        // still held, neither event changes the animation.
        if ((events & 1u) != 0 && released()) return request(15, kCloseAnimationB);
        if ((events & CharacterGHandlers::kEvent2) != 0 && released()) return request(16, kCloseAnimationA);
      } else if (anim == kCloseAnimationA || anim == kCloseAnimationB) {
        if ((events & 1u) != 0) {
          if (released()) return set_state(17, 1, 1);
          // Unlike the branches above, this one does not return, so the pivot shift is still made
          // in this step.
          request(18, kTurnAnimation);
        }
      }
      GuestLocal a(c, CharacterGHandlers::kPointRecordSize, 4);
      GuestLocal b(c, CharacterGHandlers::kPointRecordSize, 4);
      c.icall_this(site(19), guest_addr::SceneObject_QueryAttachments, scene, kPointA, a.addr(), kPointFlags, 0u);
      // The whole of eax is tested here, not just al. If either point can't be found the scene is
      // not moved.
      if (c.g_eax == 0) return;
      c.icall_this(site(20), guest_addr::SceneObject_QueryAttachments, scene, kPointB, b.addr(), kPointFlags, 0u);
      if (c.g_eax == 0) return;
      GuestLocal d(c, Vec4::kSize, 4);
      GuestLocal v(c, Vec4::kSize, 4);
      GuestLocal inverse(c, Matrix4::kSize, 4);
      for (int i = 0; i < 4; ++i) {
        GuestVec4{d.addr()}.set(i, pivot_f32(c.fprec(static_cast<double>(GuestVec4{a.addr()}.get(i)) -
                                                     GuestVec4{b.addr()}.get(i))));
      }
      // The inverse scene matrix takes the offset between the points out of the scene's space, so
      // that it can be turned by either yaw below.
      c.icall_this(site(21), guest_addr::Matrix4_Inverse, scene + CharacterGHandlers::kSceneMatrix, inverse.addr());
      c.icall_std(site(22), guest_addr::Xgx_VectorTransform, v.addr(), d.addr(), inverse.addr());
      GuestVec4 vv{v.addr()};
      GuestLocal r1(c, Vec4::kSize, 4);
      GuestLocal r2(c, Vec4::kSize, 4);
      // r1 is the offset at the current yaw, r2 the same offset at the yaw before the step.
      c.icall_cdecl(site(23), guest_addr::RotateVectorAboutY, r1.addr(), vv.get(0), vv.get(1), vv.get(2), vv.get(3),
                    ldf32(scene + CharacterGScene::kYaw));
      c.icall_cdecl(site(24), guest_addr::RotateVectorAboutY, r2.addr(), vv.get(0), vv.get(1), vv.get(2), vv.get(3),
                    old_yaw);
      GuestLocal delta(c, Vec4::kSize, 4);
      for (int i = 0; i < 4; ++i) {
        // Old minus new: with r2 = (1, 0, 0) and r1 = (0, 0, 1) the shift is (1, 0, -1), which
        // carries the turned offset back to where it was. An unchanged yaw gives a zero shift.
        GuestVec4{delta.addr()}.set(i, pivot_f32(c.fprec(static_cast<double>(GuestVec4{r2.addr()}.get(i)) -
                                                         GuestVec4{r1.addr()}.get(i))));
      }
      c.icall_this(site(25), guest_addr::SceneObject_Translate, scene, delta.addr());
    }();
  }
  c.ret(8);
}
