// Character G's impulse and take-off state handlers.
#include <bit>
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_scene_setters.h"

namespace {

inline constexpr uint32_t kImpulseAnimation = 0x090000F7u;
inline constexpr uint32_t kImpulseEndAnimation = 0x09000002u;
inline constexpr uint32_t kImpulseSpawnType = 0x0100008Au;
inline constexpr uint32_t kImpulseSpawn = 0x040000F0u;
inline constexpr uint32_t kRumbleStrength = 128;
inline constexpr uint32_t kImpulseRumbleFrames = 30;
inline constexpr uint32_t kTakeOffAnimation = 0x09000006u;
inline constexpr uint32_t kTakeOffAnimationB = 0x09000035u;
inline constexpr uint32_t kTakeOffType = 0x01000040u;
inline constexpr uint32_t kTakeOffSpawnGround = 0x0400003Cu;
inline constexpr uint32_t kTakeOffSpawnOther = 0x04000186u;

// Marks the places where a wider x87 value is rounded to single precision on its way to memory or
// into an argument.
float impulse_f32(double v) { return static_cast<float>(v); }

}  // namespace

// (code, param), pops 8.
GUEST_FUNCTION(0x132D80, CharacterG_ImpulseStateHandler) {
  // Enter computes a horizontal impulse and stores it in the character; each step then applies it,
  // damps it and looks for a way out. Any other code only pops its arguments.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  // Read before the phase is tested, so the scene pointer has to be valid for every code.
  uint32_t record = ld32(scene + SceneObject::kLinkB);
  double zero = ldf32(guest_data::FloatZero);
  // Calls a check with the character as this and keeps only AL, since the upper bytes of EAX are
  // not part of the answer.
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  auto set_state = [&](uint32_t n, uint32_t state) {
    c.icall_this(site(n), guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
  };
  if (code == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RestartAnimation, self, kImpulseAnimation);
    double s = ldf32(self + CharacterG::kFrameScale);
    double wy;  // W.y stays on the x87 stack into the vertical speed
    {
      GuestLocal out(c, Vec4::kSize, 4);
      c.icall_this(site(2), guest_addr::Character_GetOffsetPosition, self, out.addr());
      wy = c.fprec(static_cast<double>(GuestVec4{out.addr()}.get(1)) * s);
    }
    stf32(record + CharacterGScene::kMotionFloat124,
          impulse_f32(c.fprec_mul(wy, ldf32(guest_data::Float_2F0790))));
    GuestVec4 v{self + CharacterGHandlers::kVelocity};
    // Written to the character's own velocity, not to a copy, so the vertical part is gone
    // afterwards and h is a horizontal length.
    v.set(1, 0.0f);
    // Each product and sum is rounded to the current x87 precision in turn; regrouping the terms
    // can change the last bits.
    double q = c.fprec(c.fprec(c.fprec(static_cast<double>(v.get(0)) * v.get(0)) +
                               c.fprec(static_cast<double>(v.get(1)) * v.get(1))) +
                       c.fprec(static_cast<double>(v.get(2)) * v.get(2)));
    double h = q < zero ? zero : c.fprec_sqrt(q);
    // Below the limit the speed itself is the strength, otherwise 0.2 is. With a limit of 0.5, a
    // speed of 0.3 gives 0.3 and a speed of 0.8 gives 0.2. NaN is passed on.
    double m = static_cast<double>(ldf32(guest_data::Float_2F61A0)) > h || std::isnan(h) ? h
                                                                                          : static_cast<double>(0.2f);
    // The normalised direction stays on the x87 stack until I = D x m is stored.
    double d[3] = {ldf32(record + CharacterGHandlers::kMotionX), 0.0, ldf32(record + CharacterGHandlers::kMotionZ)};
    double w = zero;
    double dsq = c.fprec(c.fprec(c.fprec(d[0] * d[0]) + c.fprec(d[1] * d[1])) + c.fprec(d[2] * d[2]));
    // False for NaN, and a vector no longer than the minimum also skips the scaling, which avoids
    // dividing by zero. For (3, 0, 4) the length is 5 and k is 0.2, giving (0.6, 0, 0.8); a
    // strength of 0.2 then stores (0.12, 0, 0.16).
    if (dsq >= zero) {
      double len = c.fprec_sqrt(dsq);
      if (len > ldf32(guest_data::NormaliseMinLength_2F03A0)) {
        double k = c.fprec_div(static_cast<double>(ldf32(guest_data::FloatOne)), len);
        for (double& x : d) x = c.fprec_mul(x, k);
        w = c.fprec_mul(zero, k);
      }
    }
    GuestVec4 impulse{self + CharacterGHandlers::kImpulse};
    for (int i = 0; i < 3; ++i) impulse.set(i, impulse_f32(c.fprec_mul(d[i], m)));
    impulse.set(3, impulse_f32(c.fprec_mul(w, m)));
    GuestVec4 p{record + CharacterGHandlers::kMotionPoint};
    c.icall_cdecl(site(3), guest_addr::CreateTypedObject, kImpulseSpawnType, kImpulseSpawn, p.get(0), p.get(1),
                  p.get(2), p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    c.icall_this(site(4), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                 static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), kRumbleStrength, kImpulseRumbleFrames);
    // Bit 0 of this word is the latch that the step tests; left over from an earlier run, it would
    // end the new state at once.
    st32(self + CharacterGHandlers::kWord1776, 0);
  } else if (code == CharacterG::kPhaseStep) {
    // The lambda lets an early return end the step while still reaching c.ret, which has to run to
    // pop the arguments.
    [&] {
      stf32(self + CharacterGHandlers::kFloat1828, 150.0f);
      uint32_t impulse = self + CharacterGHandlers::kImpulse;
      // Added before the damping, so the first step uses the full stored impulse and the n-th one
      // the impulse times the factor to the power n - 1.
      c.icall_this(site(5), guest_addr::Character_AddFrameScaledVecToAccumB, self, impulse);
      double damping = ldf32(guest_data::Float_30E270);
      GuestVec4 iv{impulse};
      for (int i = 0; i < 4; ++i) iv.set(i, impulse_f32(c.fprec(iv.get(i) * damping)));
      // When either call answers yes the step stops, so none of the exits below can set a second
      // state over it.
      if (ask(6, guest_addr::Character_ReturnToDefaultState)) return;
      if (ask(7, guest_addr::Character_ApplyQueuedBehaviourState)) return;
      if ((ld32(self + CharacterG::kEventBits) & 1u) != 0) {
        c.icall_this(site(8), guest_addr::Character_RestartAnimation, self, kImpulseEndAnimation);
      }
      // The event is latched first and tested after the motion condition. If both hold in one
      // step, state 46 wins and the latch is cleared.
      if ((ld32(self + CharacterG::kEventBits) & CharacterGHandlers::kEvent2) != 0) {
        st32(self + CharacterGHandlers::kWord1776, ld32(self + CharacterGHandlers::kWord1776) | 1u);
      }
      if (ask(9, guest_addr::Character_TestMotionCondition, 0u)) {
        set_state(10, 46);
        st32(self + CharacterGHandlers::kWord1776, 0);
        return;
      }
      if ((ld32(self + CharacterGHandlers::kWord1776) & 1u) != 0) return set_state(11, 5);
      // The last two exits are tried in order, so state 49 is considered only when this check
      // declines.
      if (ask(12, guest_addr::CharacterG_TestModelFlagBit5Or6, 0u)) return set_state(13, 26);
      if (ask(14, guest_addr::CharacterG_TestModelFlagBit5, 0u)) set_state(15, 49);
    }();
  }
  c.ret(8);
}

// (code, param), pops 8.
GUEST_FUNCTION(0x133B40, CharacterG_TakeOffStateHandler) {
  // Enter requests the animation and may spawn an effect; each step steers, pushes and then looks
  // for the end of the take-off. Other codes only pop their arguments.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterG::kSceneObject);
  auto ask = [&](uint32_t n, uint32_t fn, auto... args) {
    c.icall_this(site(n), fn, self, args...);
    return c.al() != 0;
  };
  if (code == CharacterG::kPhaseEnter) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kTakeOffAnimation);
    // No effect is created unless this condition holds; the animation is requested either way.
    if (ask(2, guest_addr::Character_TestMotionCondition, 0u)) {
      bool other = ask(3, guest_addr::Character_TestModelFlags1Not8, 0u);
      // The second question is asked only when the first says no, and a yes to either selects the
      // other spawn.
      if (!other) {
        c.icall_this(site(4), guest_addr::IsSceneState3Sub1, self);
        other = c.al() != 0;
      }
      GuestVec4 p{scene + CharacterGScene::kPosition};
      if (!other) {
        c.icall_cdecl(site(5), guest_addr::CreateTypedObject, kTakeOffType, kTakeOffSpawnGround, p.get(0), p.get(1),
                      p.get(2), p.get(3), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
      } else {
        // This spawn is turned with the scene object; the one above gets a zero orientation.
        GuestVec4 o{scene + CharacterGScene::kOrientation};
        c.icall_cdecl(site(6), guest_addr::CreateTypedObject, kTakeOffType, kTakeOffSpawnOther, p.get(0), p.get(1),
                      p.get(2), p.get(3), o.get(0), o.get(1), o.get(2), o.get(3), 0.0f, 1.0f);
      }
    }
  } else if (code == CharacterG::kPhaseStep) {
    [&] {
      c.icall_this(site(7), guest_addr::CharacterG_StickHeadingStep, self,
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsA),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsB),
                   std::bit_cast<float>(CharacterGHandlers::kStepBitsC));
      c.icall_this(site(8), guest_addr::Character_SetWord1720, self, std::bit_cast<float>(CharacterGHandlers::kStepBitsA),
                   0u);
      // Steering comes before this and is unconditional, while the push needs the event bit. With
      // factor 2 and value 0.5 the third component passed is -1.
      if ((ld32(self + CharacterGHandlers::kEventBitsSeen) & CharacterGHandlers::kEvent11) != 0) {
        double push = c.fprec(static_cast<double>(ldf32(self + CharacterGHandlers::kMoveFactor)) *
                              ldf32(self + CharacterGHandlers::kMoveValue));
        c.icall_this(site(9), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, impulse_f32(-push));
      }
      if (ask(10, guest_addr::Character_ReturnToDefaultState)) return;
      if (ask(11, guest_addr::Character_ApplyQueuedBehaviourState)) return;
      uint32_t anim = ld32(scene + CharacterGScene::kAnimationId);
      // While another animation is showing, the step steers and pushes but cannot reach the exits
      // below.
      if (anim != kTakeOffAnimation && anim != kTakeOffAnimationB) return;
      uint32_t record = ld32(scene + SceneObject::kLinkB);
      if ((ld32(self + CharacterG::kEventBits) & CharacterGHandlers::kEvent11) != 0) {
        c.icall_this(site(12), guest_addr::SqrtScaledSpeed, record, 2.0f);
      }
      if ((ld32(self + CharacterG::kEventBits) & 1u) != 0) {
        c.icall_this(site(13), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
      }
      // Separate from the exit above, which does not return. This one needs the event bit in the
      // seen word and the motion value at or below the limit, so a NaN value does not pass.
      if ((ld32(self + CharacterGHandlers::kEventBitsSeen) & CharacterGHandlers::kEvent11) != 0 &&
          ldf32(record + CharacterGScene::kMotionFloat124) <= ldf32(guest_data::Float_3090D8)) {
        c.icall_this(site(14), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
      }
    }();
  }
  c.ret(8);
}
