// Character D's mode-1 step: the speed handed to the model record's path motion, eased towards a
// target from the stick and the buttons, the gauge with its display, the effect at the feet and
// the exit from mode 1 when the path motion ends.
#include <cmath>
#include <cstring>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/core/pad_manager.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_camera_modes.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_character_d_step.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_properties.h"

namespace {

double character_d_mode1_f(uint32_t at) { return static_cast<double>(ldf32(at)); }

// Writes all four display fields on each call, so no value from an earlier step is left behind
// when the gauge goes off.
void character_d_mode1_display(uint32_t screen, bool on, float value) {
  st8(screen + CharacterDGauge::kOn, on ? 1 : 0);
  st8(screen + CharacterDGauge::kOff, 0);
  st32(screen + CharacterDGauge::kWord612, 0);
  stf32(screen + CharacterDGauge::kValue, value);
}

}  // namespace

// Chooses a target speed r and a divisor k, lets the gauge override both, moves the stored rate
// part of the way to r and passes it to the path motion. A zero result from that motion triggers
// the exit, so the step in which the path ends still runs the gauge and the easing.
GUEST_FUNCTION(0x11F2A0, CharacterD_Mode1Step) {
  uint32_t self = c.g_ecx;
  uint32_t settings = ld32(guest_data::SettingsBlockPointer);
  uint32_t t0 = CharacterDMode1::kTargetSlowBits;
  uint32_t t1 = CharacterDMode1::kTargetFastBits;
  float k = CharacterDMode1::kDivisor;
  // Handed to the path motion; it drops to 0 only while the gauge is filling and the stored rate
  // is already small.
  uint32_t flag = 1;
  if (ld8(settings + CharacterDSettings::kPadShortcuts) != 0) {
    t1 = ld32(settings + CharacterDSettings::kMode1TargetB);
    t0 = ld32(settings + CharacterDSettings::kMode1TargetA);
  }
  uint32_t scene = ld32(self + CharacterD::kSceneObject);
  uint32_t flags = ld32(scene + SceneObject::kLinkB) + CharacterDModelRecord::kFlags;
  // Both path bits are set again on each step, and the exit at the bottom clears them.
  st8(flags, ld8(flags) | CharacterDModelRecord::kFlagPath1);
  st8(flags, ld8(flags) | CharacterDModelRecord::kFlagPath0);

  uint32_t pad = ld32(guest_data::PadManagerObject);
  uint32_t held = ld32(pad + PadManagerBase::kHeld + 4 * static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)));
  float angle = ldf32(self + CharacterD::kStickAngle);
  double r;
  // The buttons take priority over the stick, and the divisor stays at kDivisor.
  if ((held & CharacterDMode1::kBoostButtons) != 0) {
    r = character_d_mode1_f(guest_data::Float_31D844);
  } else if (angle == ldf32(guest_data::FloatZero)) {
    r = character_d_mode1_f(guest_data::Float_31D840);
  } else {
    uint32_t t = t1;
    // An angle of less than half pi to either side takes the first target and the quicker divisor;
    // other non-zero angles keep the second target.
    if (std::fabs(angle) < ldf32(guest_data::FloatHalfPi)) {
      t = t0;
      k = CharacterDMode1::kQuickDivisor;
    }
    float tf;
    // The target is held as raw float bits, so it is copied and not converted.
    std::memcpy(&tf, &t, 4);
    double base = character_d_mode1_f(guest_data::Float_31D840);
    // Blends from the base speed to the target by stick magnitude: 0 gives the base, 0.5 the
    // midpoint and 1 the target.
    r = c.fprec(static_cast<double>(tf) - base);
    r = c.fprec(r * character_d_mode1_f(self + CharacterD::kStickMagnitude));
    r = c.fprec(r + base);
  }

  uint32_t model = ld32(self + CharacterD::kModelRecord);
  uint32_t gauge = self + CharacterD::kRampTimer;
  uint32_t screen = ld32(guest_data::GameStateInGameScreen);
  double ft = character_d_mode1_f(guest_data::BaseOverFrameRate);
  // Filling needs the buttons, ground contact and a clear full flag, so holding the buttons after
  // the gauge fills does not keep this branch going.
  bool fill = (held & CharacterDMode1::kGaugeButtons) != 0 && ld8(model + CharacterDModelRecord::kOnGround) != 0 &&
              (ld32(self + CharacterD::kMode) & CharacterD::kModeGaugeFull) == 0;
  if (!fill) {
    if ((ld32(self + CharacterD::kMode) & CharacterD::kModeGaugeFull) == 0) {
      // Moves the gauge towards zero by one frame step without crossing it. With a step of 1, a
      // gauge of 3 goes to 2 and one of 0.5 goes to 0, as the step is cut to the remaining amount.
      double x = character_d_mode1_f(gauge);
      double s = ft;
      if (std::fabs(ft) > std::fabs(x)) s = -x;
      if (-x < character_d_mode1_f(guest_data::FloatZero)) s = -std::fabs(s);
      stf32(gauge, static_cast<float>(c.fprec(x + s)));
    } else {
      // While the full flag is set the gauge counts upwards instead. At the limit the flag is
      // cleared and the gauge goes back to kGaugeFull, from where later steps drain it.
      double g = c.fprec(character_d_mode1_f(gauge) + ft);
      stf32(gauge, static_cast<float>(g));
      if (!(g < character_d_mode1_f(guest_data::PanCentreSectorStart))) {
        st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) & ~CharacterD::kModeGaugeFull);
        stf32(gauge, CharacterDMode1::kGaugeFull);
      }
    }
    if (ldf32(gauge) > ldf32(guest_data::FloatZero)) {
      double shown = c.fprec(character_d_mode1_f(gauge) * character_d_mode1_f(guest_data::Float_2F6B4C));
      // The cap matters in the full phase, where the gauge runs on past kGaugeFull; a NaN is
      // passed through.
      float value = character_d_mode1_f(guest_data::FloatHundred) > shown || std::isnan(shown)
                        ? static_cast<float>(shown)
                        : CharacterDMode1::kGaugeShownMax;
      character_d_mode1_display(screen, true, value);
    } else {
      character_d_mode1_display(screen, false, 0.0f);
    }
  } else {
    // The result comes back on the x87 stack, so it has to be popped and written to the gauge
    // here.
    c.icall_cdecl(site(1), guest_addr::MoveFloatTowards, gauge, CharacterDMode1::kGaugeFull, static_cast<float>(ft));
    stf32(gauge, static_cast<float>(c.fpop()));
    character_d_mode1_display(
        screen, true,
        static_cast<float>(c.fprec(character_d_mode1_f(gauge) * character_d_mode1_f(guest_data::Float_2F6B4C))));
    float full = CharacterDMode1::kGaugeFull;
    uint32_t full_bits;
    std::memcpy(&full_bits, &full, 4);
    // Full means a bit-for-bit match, so a gauge one unit below kGaugeFull does not set the flag.
    if (ld32(gauge) == full_bits) {
      st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) | CharacterD::kModeGaugeFull);
    }
    // Replaces the speed picked from buttons or stick above.
    r = character_d_mode1_f(guest_data::Float_2F0AA4);
    k = CharacterDMode1::kQuickDivisor;
    // This is still the rate left by the previous step, since the easing comes further down.
    if (std::fabs(ldf32(self + CharacterD::kMode1Rate)) <= ldf32(guest_data::Float_3150BC)) {
      flag = 0;
      model = ld32(self + CharacterD::kModelRecord);
      if (ld8(model + CharacterDModelRecord::kOnGround) != 0) {
        c.icall_cdecl(site(2), guest_addr::SortedKeyTable_Find, CharacterDSetup::kPackageKey);
        uint32_t key = c.g_eax;
        GuestLocal p(c, 16, 4);
        c.icall_this(site(3), guest_addr::CharacterDModelRecord_GetVector136, model, p.addr());
        GuestVec4 q{p.addr()};
        GuestVec4 pos{ld32(self + CharacterD::kSceneObject) + SceneNode::kPosition};
        double drop = character_d_mode1_f(guest_data::FloatOneAndHalf);
        float v[4];
        for (int i = 0; i < 4; ++i) {
          // Steps back from the scene position along the model's vector: with a factor of 1.5, a
          // vector of (0, 1, 0, 0) and a height of 10, the effect appears at 8.5.
          v[i] = static_cast<float>(
              c.fprec(static_cast<double>(pos.get(i)) - c.fprec(static_cast<double>(q.get(i)) * drop)));
        }
        c.icall_cdecl(site(4), guest_addr::SpawnAtPosition, key, CharacterDMode1::kEffect, v[0], v[1], v[2], v[3],
                      0u, 0u, 0u, 0u, CharacterDNormal::kSpawnOwner, CharacterDNormal::kSpawnValue);
        // Raised only together with the effect, so it repeats on each step that spawns one.
        st8(self + CharacterD::kSoundRequest, 1);
      }
    }
  }

  // Closes 1/k of the gap per step: with k at 4, a rate of 2 and a target of 10, the rate becomes
  // 4 and then 5.5, slowing as it nears the target.
  uint32_t rate = self + CharacterD::kMode1Rate;
  double cur = character_d_mode1_f(rate);
  double diff = c.fprec(r - cur);
  double quot = c.fprec(character_d_mode1_f(guest_data::FloatOne) / static_cast<double>(k));
  stf32(rate, static_cast<float>(c.fprec(c.fprec(quot * diff) + cur)));

  // The masks are set ahead of the object query that follows.
  c.icall_this(site(5), guest_addr::Character_SetQueryMasks, self, CharacterDNormal::kMaskA,
               CharacterDNormal::kMaskScaled);
  c.icall_this(site(6), guest_addr::CharacterD_QueryObjects, self);
  // Fetched again because the calls above may have run code that touches the character.
  model = ld32(self + CharacterD::kModelRecord);
  c.icall_this(site(7), guest_addr::CharacterDModelRecord_FollowPath, model, ldf32(rate), flag,
               ldf32(self + CharacterD::kStickAngle));
  // Only the low byte of the result counts; the upper bits of eax are ignored.
  if (c.al() == 0) {
    st32(self + CharacterD::kBehaviourFlags, ld32(self + CharacterD::kBehaviourFlags) | CharacterD::kBehaviourCamera9);
    st32(self + CharacterD::kHoldTimer, 0);
    c.icall_cdecl(site(8), guest_addr::CameraCreateByType, CharacterDSetup::kCameraHold,
                  CharacterDSetup::kCameraModePlain, ld32(self + CharacterD::kSceneObject), 0u, 0u);
    // Clears just the path bit, so a gauge-full flag in the same word outlives the exit.
    st32(self + CharacterD::kMode, ld32(self + CharacterD::kMode) & ~CharacterD::kModePath);
    uint32_t mflags = ld32(self + CharacterD::kModelRecord) + CharacterDModelRecord::kFlags;
    st8(mflags, ld8(mflags) & ~CharacterDModelRecord::kFlagPath1);
    st8(mflags, ld8(mflags) & ~CharacterDModelRecord::kFlagPath0);
    // Called last, when the mode word and the model's path bits already show that the path is
    // over.
    c.vcall(site(9), self, CharacterD::kSlot126, 1u);
  }
  c.ret(0);
}
