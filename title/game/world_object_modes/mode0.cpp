// Mode 0: the companion roams about the active character between spots near it, and looks for a
// target (mode 6) or an offered point (mode 5) on odd frames.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_base/character_object.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/game/world_object_modes/thirteen_mode_object.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_2.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_world_entities_2.h"
#include "title/symbols/game_world_object_modes.h"

namespace {

// Loaded on enter and lowered once per step. The search part stays off until it reaches 0, so the
// 30th step after entering is the first that may search.
constexpr uint32_t kMode0StartCountdown = 30;
constexpr float kMode0FirstClearLength = 4.0f;
constexpr uint32_t kMode0TimerBase = 50;
constexpr uint32_t kMode0TimerStep = 60;
constexpr uint32_t kMode0TimerChoices = 5;
// Stored as the reach when the line to the spot is free. It is meant to exceed the distance to the
// spot, so that the smaller of the two is the distance itself.
constexpr float kMode0FreeLine = 10000.0f;
constexpr float kMode0Margin = 0.5f;
constexpr uint32_t kMode0ClampFlag = 0;
constexpr float kMode0HeightTall = 3.0f;
constexpr float kMode0HeightFour = 1.5f;
constexpr float kMode0Height = 0.5f;
constexpr uint32_t kMode0KindTall = 2;
constexpr uint32_t kMode0KindFour = 4;
constexpr float kMode0LeastSpeed = 0.25f;
constexpr float kMode0SearchRadius = 15.0f;
constexpr float kMode0AheadY = 1.0f;
constexpr float kMode0AheadZ = -10.0f;
constexpr uint32_t kMode0ProgressLimit = 128;
constexpr int32_t kMode0SearchState7 = 7;
constexpr int32_t kMode0SearchState8 = 8;
constexpr uint32_t kMode0SearchIdle = 1;
constexpr int32_t kMode0Chase = 6;
constexpr int32_t kMode0Visit = 5;
constexpr uint32_t kMode0SpotMask = 7;

float m0_f32(double v) { return static_cast<float>(v); }

// Stores the new mode before calling SetMode with the enter argument, so the callee already reads
// the new number. When the object is in that mode already, nothing is stored and the enter code
// does not run again.
void m0_enter(GuestContext& c, uint32_t ret, uint32_t self, int32_t mode) {
  if (lds32(self + ThirteenModeObject::kMode) == mode) return;
  st32(self + ThirteenModeObject::kMode, static_cast<uint32_t>(mode));
  c.icall_this(ret, guest_addr::ThirteenModeObject_SetMode, self, ThirteenModeObject::kArgEnter);
}

// The modulo is unsigned, so a random word with the top bit set still gives a choice from 0 to 4.
// The results are 50, 110, 170, 230 or 290 steps; a draw of 7 leaves 2 and gives 170.
uint32_t m0_timer(uint32_t n) { return kMode0TimerBase + kMode0TimerStep * (n % kMode0TimerChoices); }

GuestVec4 m0_character_position() {
  return GuestVec4{ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kPosition};
}

}  // namespace

// thiscall (arg), pops 4: 1 = enter, 0 = one step, anything else nothing.
GUEST_FUNCTION(0x0A38E0, ThirteenModeObject_Mode0) {
  uint32_t self = c.g_ecx;
  uint32_t arg = c.arg(0);
  if (arg == ThirteenModeObject::kArgEnter) {
    c.icall_this(site(1), guest_addr::Random_Int, guest_data::GameRandomSeed);
    uint32_t n = c.g_eax;
    st32(self + ThirteenModeObject::kCounter, kMode0StartCountdown);
    stf32(self + ThirteenModeObject::kReach, kMode0FirstClearLength);
    st32(self + ThirteenModeObject::kStepCounter, m0_timer(n));
    c.ret(4);
    return;
  }
  if (arg != ThirteenModeObject::kArgStep) {
    c.ret(4);
    return;
  }
  float yaw = ldf32(ld32(guest_data::ActiveCharacterSceneObject) + CharacterScene::kYaw);
  c.icall_this(site(2), guest_addr::ThirteenModeObject_SettleIdleAnimation, self, 0u);
  uint32_t timer = ld32(self + ThirteenModeObject::kStepCounter);
  // The decrement happens inside the store, so the step that takes the timer from 1 to 0 can
  // redraw at once. At 0 the timer holds and does not wrap, and the redraw waits until the idle
  // event is the current one.
  if (timer != 0) st32(self + ThirteenModeObject::kStepCounter, --timer);
  if (timer == 0 && ld32(self + ThirteenModeObject::kItemEvent) == CompanionIds::kIdleEvent) {
    c.icall_this(site(3), guest_addr::Random_Int, guest_data::GameRandomSeed);
    // Only the low three bits are replaced, because mode 11 keeps its own index in bits 4 to 6 of
    // the same word. With 0xF0 stored and a draw ending in 5, the word becomes 0xF5.
    st32(self + ThirteenModeObject::kSpotBits,
         (ld32(self + ThirteenModeObject::kSpotBits) & ~kMode0SpotMask) | (c.g_eax & kMode0SpotMask));
    c.icall_this(site(4), guest_addr::Random_Int, guest_data::GameRandomSeed);
    st32(self + ThirteenModeObject::kStepCounter, m0_timer(c.g_eax));
  }
  {
    // The four vectors live on the guest stack only inside this block. Callees write or read them
    // by address, and they are gone before the search part below runs.
    GuestLocal spot(c, 16, 4);
    GuestLocal ahead(c, 16, 4);
    GuestLocal second(c, 16, 4);
    GuestLocal chase(c, 16, 4);
    c.icall_this(site(5), guest_addr::ComputeSpotAroundActiveCharacter, self, spot.addr(),
                 ld32(self + ThirteenModeObject::kSpotBits) & kMode0SpotMask);
    GuestVec4 s{spot.addr()};
    c.icall_cdecl(site(6), guest_addr::RotateVectorAboutY, ahead.addr(), 0.0f, kMode0AheadY,
                  kMode0AheadZ, 0.0f, yaw);
    GuestVec4 a = m0_character_position();
    GuestVec4 r{ahead.addr()};
    GuestVec4 b{second.addr()};
    // The second point is the character's position plus the offset (0, 1, -10, 0) turned by the
    // character's yaw. Each sum is rounded to a float when stored.
    for (uint32_t i = 0; i < 4; ++i) b.set(i, m0_f32(c.fprec(static_cast<double>(a.get(i)) + r.get(i))));
    float d[4];
    // The difference is rounded to floats here, and both the distance and the direction further
    // down are built from these rounded values.
    for (uint32_t i = 0; i < 4; ++i) d[i] = m0_f32(c.fprec(static_cast<double>(s.get(i)) - a.get(i)));
    double z = ldf32(guest_data::FloatZero);
    // The squares are added in the order z, y, x, while the direction below adds x, y, z. Rounding
    // depends on the order, so the two sums must not be merged into one.
    double q = c.fprec(static_cast<double>(d[2]) * d[2]);
    q = c.fprec(q + c.fprec(static_cast<double>(d[1]) * d[1]));
    q = c.fprec(q + c.fprec(static_cast<double>(d[0]) * d[0]));
    double dist = q < z ? z : c.fprec_sqrt(q);

    GuestVec4 v{chase.addr()};
    // The lookup picks one of three ways to get the chase point. Without the object the line is
    // clamped every step; with it, even frames clamp and measure, and odd frames reuse the
    // measured length.
    c.icall_this(site(7), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 SummonedObject::kKey, SummonedObject::kAnyKey42, 0u, 0u);
    if (c.g_eax == 0) {
      uint32_t kind = ld32(ld32(guest_data::ActiveCharacter) + CharacterObject::kKind);
      float h = kind == kMode0KindTall ? kMode0HeightTall
                                       : kind == kMode0KindFour ? kMode0HeightFour : kMode0Height;
      c.icall_cdecl(site(8), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1),
                    s.get(2), s.get(3), chase.addr(), kMode0Margin, h, kMode0ClampFlag);
    } else if ((ld32(guest_data::SteppedFrameCount) & 1u) == 0) {
      c.icall_cdecl(site(9), guest_addr::ActiveCharacterKindValue);
      // The height comes back on the x87 stack and must be popped before the next call.
      float h = m0_f32(c.fpop());
      c.icall_cdecl(site(10), guest_addr::ClampToClearLineFromActiveCharacter, s.get(0), s.get(1),
                    s.get(2), s.get(3), chase.addr(), kMode0Margin, h, kMode0ClampFlag);
      // A nonzero result means the line was cut short. The reach then becomes the distance from
      // the character to the clamped point, kept for the next odd frame.
      if (c.al() != 0) {
        GuestVec4 a2 = m0_character_position();
        double e[3];  // not stored
        for (uint32_t i = 0; i < 3; ++i) e[i] = c.fprec_sub(v.get(i), a2.get(i));
        double qe = c.fprec_mul(e[0], e[0]);
        qe = c.fprec_add(qe, c.fprec_mul(e[1], e[1]));
        qe = c.fprec_add(qe, c.fprec_mul(e[2], e[2]));
        stf32(self + ThirteenModeObject::kReach, m0_f32(qe < z ? z : c.fprec_sqrt(qe)));
      } else {
        stf32(self + ThirteenModeObject::kReach, kMode0FreeLine);
      }
    } else {
      float reach = ldf32(self + ThirteenModeObject::kReach);
      // Takes the smaller of the stored reach and the real distance, so the point never lies
      // beyond the spot. With D = (3, 0, 4) and reach 2.5, the distance 5 is cut to 2.5 and the
      // point is the character's position plus (1.5, 0, 2).
      double len = static_cast<double>(reach) <= dist ? reach : dist;
      double n[4] = {d[0], d[1], d[2], z};  // the direction is not stored; V is
      double qn = c.fprec(static_cast<double>(d[0]) * d[0]);
      qn = c.fprec(qn + c.fprec(static_cast<double>(d[1]) * d[1]));
      qn = c.fprec(qn + c.fprec(static_cast<double>(d[2]) * d[2]));
      if (!(qn < z)) {
        double l = c.fprec_sqrt(qn);
        // A difference no longer than the minimum stays unscaled, which avoids dividing by a
        // length near zero.
        if (l > static_cast<double>(ldf32(guest_data::NormaliseMinLength_2F03A0))) {
          double f = c.fprec(static_cast<double>(ldf32(guest_data::FloatOne)) / l);
          for (int i = 0; i < 3; ++i) n[i] = c.fprec_mul(d[i], f);
          n[3] = c.fprec_mul(z, f);
        }
      }
      GuestVec4 a2 = m0_character_position();
      for (uint32_t i = 0; i < 4; ++i) {
        v.set(i, m0_f32(c.fprec(static_cast<double>(a2.get(i)) + c.fprec_mul(len, n[i]))));
      }
    }
    c.icall_this(site(11), guest_addr::Character_DistanceToPoint2164, ld32(guest_data::ActiveCharacter));
    double t = c.fpop();
    // The speed is compared as the x87 holds it and stored as a float argument.
    double u = c.fprec_mul(static_cast<double>(ldf32(guest_data::Float_3090D0)), t);
    // The limit itself still counts as slow: when u equals it, the least speed is used. Only a
    // larger u becomes the speed.
    float speed = static_cast<double>(ldf32(guest_data::FloatQuarter)) >= u ? kMode0LeastSpeed : m0_f32(u);
    c.icall_this(site(12), guest_addr::ThirteenModeObject_MoveAroundCharacter, self, chase.addr(),
                 second.addr(), speed);
    // The returned value is not used, but it has to leave the x87 stack to keep the stack
    // balanced.
    c.fpop();
  }
  uint32_t countdown = ld32(self + ThirteenModeObject::kCounter);
  if (countdown != 0) {
    // Going from 2 to 1 ends the step here, while going from 1 to 0 falls through and searches in
    // the same step.
    st32(self + ThirteenModeObject::kCounter, --countdown);
    if (countdown != 0) {
      c.ret(4);
      return;
    }
  }
  if ((ld32(self + ThirteenModeObject::kFlags) & ThirteenModeObject::kHidden) != 0 ||
      (ld32(guest_data::SteppedFrameCount) & 1u) == 0) {
    c.ret(4);
    return;
  }
  // The limit is inclusive: 128 still allows a target search and 129 goes straight to the point
  // search.
  if (ld32(guest_data::ProgressClampedValue) <= kMode0ProgressLimit) {
    int32_t state = lds32(self + ThirteenModeObject::kSearchState);
    if (state == kMode0SearchState7 || state == kMode0SearchState8) {
      GuestVec4 p{ld32(self + ThirteenModeObject::kSceneObject) + SceneObjectApi::kPosition};
      c.icall_cdecl(site(13), guest_addr::FindNearestTargetInCameraView, p.get(0), p.get(1),
                    p.get(2), p.get(3), kMode0SearchRadius);
      uint32_t target = c.g_eax;
      if (target != 0) {
        // The search state is reset, the target is remembered by serial number and not by address,
        // and the target gets its mark. All three are written before mode 6 is entered, so its
        // enter code finds them in place.
        st32(self + ThirteenModeObject::kSearchState, kMode0SearchIdle);
        st32(self + ThirteenModeObject::kTargetSerial, ld32(target + RegisteredObject::kSerialId));
        st32(target + GameObject::kWord952,
             ld32(target + GameObject::kWord952) | ThirteenModeObject::kTakenMark);
        m0_enter(c, site(14), self, kMode0Chase);
        c.ret(4);
        return;
      }
    }
  }
  // Reached when no target was taken, whether the target search failed or was not allowed. A
  // nonzero result leads to mode 5.
  c.icall_this(site(15), guest_addr::ThirteenModeObject_SearchPointInView, self);
  if (c.g_eax != 0) m0_enter(c, site(16), self, kMode0Visit);
  c.ret(4);
}
