// Character F's two dash states: both start with a speed taken from the horizontal motion, push
// the character forward while that speed decays, trail a ground effect while it is high, and end
// as soon as the model no longer moves along the facing. The first follows its own animation chain
// and transition list; the second hands the rest to the common transition checks.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_f_states/character_f_states.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_b_states.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_f.h"
#include "title/symbols/game_character_f_states.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_interface.h"

namespace {

namespace F = CharacterFStateFields;
namespace S = CharacterFStateScene;
namespace M = CharacterFStateModel;

constexpr uint32_t kDashAnimStart = 0x090000B5;
constexpr uint32_t kDashAnimMid = 0x090000B6;
constexpr uint32_t kDashAnimEnd = 0x090000B7;
constexpr uint32_t kDashEffectPlain = 0x0400003C;
constexpr uint32_t kDashEffectShaped = 0x04000186;
constexpr float kDashDriveCap = 0.8f;
constexpr float kDashDriveB = 0.5f;
constexpr float kDashSmoothCap = 0.5f;
// Tested in the kEventBitsSeen word, whereas the hand-over bit is tested in kEventBits.
constexpr uint32_t kDashSeenLate = 0x800;

bool dash_al(GuestContext& c) { return c.al() != 0; }

// Each state change that a dash requests itself goes through here with both trailing arguments
// zero; `ret` is the site value the caller picked.
void dash_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Strictly above the bound, so a stick equal to it, or a NaN, counts as not pushed.
bool dash_pushed(uint32_t self) { return ldf32(self + F::kStickMagnitude) > ldf32(guest_data::FloatTenth); }

// Takes the four sites n to n + 3. Entry passes 2 and the frame passes 14, so 6 and 18 are the
// next numbers in use there and a fifth call here would collide with them.
void dash_spawn(GuestContext& c, const GuestSite& site, uint32_t n, uint32_t self) {
  c.icall_this(site(n), guest_addr::Character_TestModelFlags1Not8, self, 0u);
  bool plain = !dash_al(c);
  // The plain effect needs a no from both tests, and the scene is asked only after the model flags
  // said no.
  if (plain) {
    c.icall_cdecl(site(n + 1), guest_addr::IsSceneState3Sub1);
    plain = !dash_al(c);
  }
  uint32_t scene = ld32(self + F::kSceneObject);
  uint32_t p = scene + S::kPosition;
  if (plain) {
    // The four zeros stand where the other branch passes the orientation, so both calls push
    // twelve words in the same layout.
    c.icall_cdecl(site(n + 2), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, kDashEffectPlain,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), 0.0f, 0.0f, 0.0f,
                  0.0f, 0u, 1.0f);
  } else {
    uint32_t o = scene + S::kOrientation;
    c.icall_cdecl(site(n + 3), guest_addr::CreateTypedObject, CharacterFStateEffects::kPackage, kDashEffectShaped,
                  ld32(p + Vec4::kX), ld32(p + Vec4::kY), ld32(p + Vec4::kZ), ld32(p + Vec4::kW), ld32(o + Vec4::kX),
                  ld32(o + Vec4::kY), ld32(o + Vec4::kZ), ld32(o + Vec4::kW), 0u, 1.0f);
  }
}

void dash_enter_spawn(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(1), guest_addr::Character_TestMotionCondition, self, 0u);
  if (dash_al(c)) dash_spawn(c, site, 2, self);
}

// The scale sits under the root: k = 1, x = 3, z = 4 gives 5, and k = 4 gives 10, not 20.
float dash_speed(GuestContext& c, uint32_t self) {
  double k = ldf32(self + F::kSpeedScale);
  double x = ldf32(self + F::kMoveX), z = ldf32(self + F::kMoveZ);
  // The grouping (k * x) * x and the rounding after each step fix the last bits of the speed; k *
  // (x * x) could round differently.
  double sum = c.fprec(c.fprec(c.fprec(k * x) * x) + c.fprec(c.fprec(k * z) * z));
  return static_cast<float>(c.fprec_sqrt(sum));
}

// The capped smoothed stick a dash leaves with.
float dash_cap(uint32_t self) {
  // A stick of 0.4 stays 0.4 and 0.6 becomes 0.5. A NaN fails the comparison and also gives 0.5.
  float m = ldf32(self + F::kStickMagnitude);
  return m <= ldf32(guest_data::FloatHalf) ? m : kDashSmoothCap;
}

// Steps 1 to 4 of both frames; true when the facing test ended the state. `cap` sets +1712 first.
bool dash_move(GuestContext& c, const GuestSite& site, uint32_t self, bool cap) {
  c.icall_this(site(10), guest_addr::CharacterF_SteerWithStick, self, 0.1f, 0.06283186f, 0.20943952f);
  c.icall_this(site(11), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  // Scaled once per frame and stored before use: with a factor of 0.5, 4.0 becomes 2.0, then 1.0.
  // The push and the effect test below reread the stored f32, so both see the decayed speed.
  double speed = c.fprec(static_cast<double>(ldf32(self + F::kLocal1752)) * ldf32(guest_data::ReverbDefaultMode));
  stf32(self + F::kLocal1752, static_cast<float>(speed));
  // Forward is negative z, the same axis that serves as the facing below.
  c.icall_this(site(12), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, 0.0f, -ldf32(self + F::kLocal1752));
  if (ldf32(self + F::kLocal1752) > ldf32(guest_data::Float_2F0AA4)) {
    c.icall_this(site(13), guest_addr::Character_TestMotionCondition, self, 0u);
    if (dash_al(c)) dash_spawn(c, site, 14, self);
  }
  uint32_t model = ld32(ld32(self + F::kSceneObject) + S::kModel);
  double dot;
  {
    // The scope ends the scratch vector's lifetime before a state change is requested.
    GuestLocal axis(c, Vec4::kSize, 4);
    c.icall_this(site(18), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    // Summed from w to x with each step rounded. The result stays a double up to the comparison,
    // because storing it as a float could move it across the bound.
    dot = c.fprec(static_cast<double>(ldf32(axis + Vec4::kW)) * ldf32(model + M::kMotion + Vec4::kW));
    dot = c.fprec(dot + c.fprec(static_cast<double>(ldf32(axis + Vec4::kZ)) * ldf32(model + M::kMotion + Vec4::kZ)));
    dot = c.fprec(dot + c.fprec(static_cast<double>(ldf32(axis + Vec4::kY)) * ldf32(model + M::kMotion + Vec4::kY)));
    dot = c.fprec(dot + c.fprec(static_cast<double>(ldf32(axis + Vec4::kX)) * ldf32(model + M::kMotion + Vec4::kX)));
  }
  // Facing and motion both (0, 0, -1, 0) give 1; motion (1, 0, 0, 0) gives 0, which ends the dash
  // under a bound of 0.5. A NaN is not below the bound, so the dash goes on.
  if (dot < ldf32(guest_data::Float_308ECC)) {
    // Written before the state change here, while the exits in the frame functions write this
    // field after it.
    if (cap) stf32(self + F::kSmoothedStick, dash_cap(self));
    dash_state(c, site(19), self, dash_pushed(self) ? 16 : 1);
    return true;
  }
  return false;
}

// Asks in order of priority and stops at the first yes. The caller must then return without
// requesting a state of its own.
bool dash_shared_exits(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(30), guest_addr::Character_ReturnToDefaultState, self);
  if (dash_al(c)) return true;
  c.icall_this(site(31), guest_addr::Character_TryAction0ToState8, self, 1u);
  if (dash_al(c)) return true;
  c.icall_this(site(32), guest_addr::Character_CheckState5Trigger, self, 15u);
  return dash_al(c);
}

// When several exits apply in one frame the earlier step wins: facing, animation chain, shared
// exits, stick, then the check table.
void dash_a_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (dash_move(c, site, self, false)) return;
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  bool ended = (ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0;
  // At the hand-over these two go to state 1 whatever the stick does; before it they fall through
  // to the checks below.
  if (anim == kDashAnimStart || anim == kDashAnimEnd) {
    if (ended) {
      dash_state(c, site(20), self, 1);
      return;
    }
  } else if (anim == kDashAnimMid) {
    // A push leaves at once, without waiting for the hand-over, and the countdown keeps its value.
    if (dash_pushed(self)) {
      dash_state(c, site(21), self, 16);
      stf32(self + F::kSmoothedStick, 1.0f);
      return;
    }
    if (ended) {
      // The zero test keeps the unsigned countdown from wrapping. A 2 becomes 1 and waits, a 1
      // becomes 0 and requests the end animation in the same frame, and a 0 requests it straight
      // away. The state is kept, so the checks below still run.
      if (ld32(self + F::kEndCountdown) != 0) st32(self + F::kEndCountdown, ld32(self + F::kEndCountdown) - 1);
      if (ld32(self + F::kEndCountdown) == 0) {
        c.icall_this(site(22), guest_addr::Character_RequestAnimation, self, kDashAnimEnd);
      }
    }
  }
  if (dash_shared_exits(c, site, self)) return;
  if (dash_pushed(self)) {
    dash_state(c, site(33), self, 16);
    // Copied uncapped as a raw word: 0.6 stays 0.6, where dash_cap would give 0.5.
    st32(self + F::kSmoothedStick, ld32(self + F::kStickMagnitude));
    return;
  }
  struct Check { uint32_t target; uint32_t arg; uint32_t state; };
  // Row order is priority: if the first two would both say yes, state 32 wins and the second is
  // not asked.
  const Check checks[] = {
      {guest_addr::Character_TestPoint10000010, 1, 32},
      {guest_addr::Character_IsActionHeld, 3, 72},
      {guest_addr::CharacterF_Step12AB20, 0, 70},
      {guest_addr::CharacterF_Step12A900, 0, 71},
      {guest_addr::CharacterF_WasAction1Pressed, 0, 17},
  };
  // Each row uses one site for its test and the next for its state change, so five rows fill 34 to
  // 43.
  uint32_t n = 34;
  for (const Check& k : checks) {
    c.icall_this(site(n), k.target, self, k.arg);
    if (dash_al(c)) {
      dash_state(c, site(n + 1), self, k.state);
      return;
    }
    n += 2;
  }
}

void dash_b_frame(GuestContext& c, const GuestSite& site, uint32_t self) {
  if (dash_move(c, site, self, true)) return;
  uint32_t anim = ld32(ld32(self + F::kSceneObject) + S::kAnimationId);
  if (anim == kDashAnimStart) {
    if ((ld32(self + F::kEventBits) & CharacterFEventBits::kHandOver) != 0) {
      if (dash_pushed(self)) {
        dash_state(c, site(23), self, 16);
        stf32(self + F::kSmoothedStick, dash_cap(self));
      } else {
        dash_state(c, site(24), self, 1);
      }
      return;
    }
    // With this bit seen, a pushed stick can leave before the hand-over; otherwise the dash keeps
    // running.
    if ((ld32(self + F::kEventBitsSeen) & kDashSeenLate) != 0 && dash_pushed(self)) {
      dash_state(c, site(25), self, 16);
      stf32(self + F::kSmoothedStick, dash_cap(self));
      return;
    }
  }
  if (dash_shared_exits(c, site, self)) return;
  c.icall_this(site(44), guest_addr::CharacterF_CheckCommonTransitions, self, 0u);
}

}  // namespace

// thiscall (phase, param), pops 8: the dash with its own animation chain.
GUEST_FUNCTION(0x12B5C0, CharacterF_StateHandler12B5C0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    dash_enter_spawn(c, site, self);
    stf32(self + F::kLocal1752, dash_speed(c, self));
    c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, kDashAnimStart);
    // With a factor of 0.5 and an offset of 1, a speed of 2.5 gives v = 0.75 and a speed of 5
    // gives 2. The speed must be stored before this reads it.
    double v = c.fprec(static_cast<double>(ldf32(guest_data::Float_2FF598)) *
                       c.fprec(std::fabs(static_cast<double>(ldf32(self + F::kLocal1752))) -
                               ldf32(guest_data::Float_31C9F4)));
    stf32(self + F::kLocal1748, static_cast<float>(v));
    // The unrounded v is compared here, while the floor below rereads the stored float.
    if (v > ldf32(guest_data::Float_2F0AF0)) stf32(self + F::kLocal1748, kDashDriveCap);
    if (ldf32(self + F::kLocal1748) < ldf32(guest_data::FloatZero)) stf32(self + F::kLocal1748, 0.0f);
    double w = ldf32(self + F::kLocal1748);
    // The held value is squared and offset: 0.75 with an offset of 0.25 gives 0.8125.
    stf32(self + F::kLocal1748, static_cast<float>(c.fprec(c.fprec(w * w) + ldf32(guest_data::Float_2F61A0))));
    // Receives the field's address, not its value, so the drive has to be final by now.
    c.icall_this(site(7), guest_addr::GameObject_SetModelEntryValue, self, self + F::kLocal1748, 0u);
  } else if (phase == 0) {
    dash_a_frame(c, site, self);
  }
  c.ret(8);
}

// thiscall (phase, param), pops 8: the dash that ends in the common transition checks.
GUEST_FUNCTION(0x12BAB0, CharacterF_StateHandler12BAB0) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    dash_enter_spawn(c, site, self);
    c.icall_this(site(6), guest_addr::Character_RequestAnimation, self, kDashAnimStart);
    // This dash has a fixed drive, so unlike the other handler nothing here depends on the speed.
    stf32(self + F::kLocal1748, kDashDriveB);
    st32(self + F::kLocal1776, 0);
    stf32(self + F::kLocal1752, dash_speed(c, self));
    c.icall_this(site(7), guest_addr::GameObject_SetModelEntryValue, self, self + F::kLocal1748, 0u);
  } else if (phase == 0) {
    dash_b_frame(c, site, self);
  }
  c.ret(8);
}
