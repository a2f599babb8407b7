// Character A's probe-float state: an animation during which the character floats on the surface
// the probe reports, pushed up by a force from the probe's offset and its own height, with a
// marker placed at the probed height on entry and once more in the middle band.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_3/character_a_states_3.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_a_states_3.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_objects_3.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_scene_setters.h"

namespace {
namespace S3 = CharacterAStates3;
namespace CA = CharacterAState;
namespace MR = CharacterMotionRecord;

constexpr uint32_t kFloatAnim = 0x09000094;
constexpr uint32_t kFloatEndSlot = 133;
constexpr uint32_t kFloatMarkerPlaced = 1;  // bit 0 of +1776
constexpr float kFloatStartSpeed = 1.5f;
constexpr float kFloatHoldTime = 60.0f;

// The third argument of the state call is fixed at 0 here; param reaches the new state as its last
// argument, and only the change to state 48 passes one other than 0.
void float_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t s, uint32_t param = 0) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, s, 0u, param);
}

// The height is the probe offset as it stands at the call. The last four arguments are addresses
// of fields in the character, not their values.
void float_marker(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_cdecl(ret, guest_addr::CharacterA_SpawnMarkerAtActiveCharacter, 0.0f, ldf32(self + S3::kProbeOffset), 0.0f,
                0.0f, self + S3::kMarkerNew, self + S3::kMarkerOld, self + S3::kMarkerWord1800,
                self + S3::kMarkerWord1804);
}

// Runs in order: refresh the timer, handle the probe hit, then look at event bit 0. Only the
// change to state 16 returns before the event check, so a step makes at most one state change.
void float_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  stf32(self + CA::kFlagBitTimer, kFloatHoldTime);
  if (ld8(self + S3::kProbeHit) != 0) {
    GuestLocal l(c, Vec4::kSize, 4);
    c.icall_this(site(5), guest_addr::Character_GetOffsetPosition, self, l.addr());
    // The motion test is asked only below this limit. If it fails, the step carries on as for a
    // higher offset.
    if (ldf32(self + S3::kProbeOffset) < ldf32(guest_data::Float_2F7758)) {
      c.icall_this(site(6), guest_addr::Character_TestMotionCondition, self, 0u);
      if (c.al() != 0) {
        float_state(c, site(7), self, 16);
        return;
      }
    }
    // Only x, y and z are cleared; the fourth component keeps its value. The exit to state 16
    // above leaves all of them untouched.
    stf32(self + CA::kTailMotion + Vec4::kX, 0.0f);
    stf32(self + CA::kTailMotion + Vec4::kY, 0.0f);
    stf32(self + CA::kTailMotion + Vec4::kZ, 0.0f);
    uint32_t model = character_a_motion_record(self);
    double offset = ldf32(self + S3::kProbeOffset);
    double low = ldf32(guest_data::Float_2F0AF0);
    // Both comparisons are strict, and a NaN offset fails them, so no force is added at exactly
    // the low constant or while the vertical speed is 0 or more.
    if (offset > low && ldf32(model + MR::kVerticalSpeed) < ldf32(guest_data::FloatZero)) {
      if ((ld32(self + S3::kStateWord) & kFloatMarkerPlaced) == 0 && offset > low &&
          offset < ldf32(guest_data::FloatTwo)) {
        float_marker(c, site(8), self);
        st32(self + S3::kStateWord, ld32(self + S3::kStateWord) | kFloatMarkerPlaced);
      }
      // The downward speed is cancelled before the push, so the next step adds force only if the
      // speed has become negative again.
      stf32(model + MR::kVerticalSpeed, 0.0f);
      offset = ldf32(self + S3::kProbeOffset);
      // With L.y = 3, scale 0.5, factors 0.5 and 4, a low constant of 0.5 and offset 1, lift is
      // 0.75 and band is 2, giving y = 2.75. The sum is rounded to a float only once, at y.
      double lift = c.fprec(c.fprec(static_cast<double>(ldf32(l + Vec4::kY)) * ldf32(self + CA::kSpeedScale)) *
                            ldf32(guest_data::Float_30E270));
      double band = c.fprec(c.fprec(offset - ldf32(guest_data::Float_2F0AF0)) * ldf32(guest_data::Float_2F0AA0));
      float y = static_cast<float>(c.fprec(lift + band));
      c.icall_this(site(9), guest_addr::Character_AddFrameScaledXyzToAccumA, self, 0.0f, y, 0.0f);
    }
  }
  // Reached with or without a probe hit; until the bit is set the character stays in this state.
  if ((ld32(self + CA::kEventBits) & 1) == 0) return;
  c.vcall(site(10), self, kFloatEndSlot, 0u);
  if (c.al() != 0) {
    float_state(c, site(11), self, 54);
  } else {
    // Forward speed is dropped only on the way to state 48; the change to state 54 keeps it.
    stf32(self + CA::kForwardSpeed, 0.0f);
    float_state(c, site(12), self, 48, 4);
  }
}
}  // namespace

// (phase, param); pops 8. Param is read only on entry.
GUEST_FUNCTION(0xFA520, CharacterA_ProbeFloatStateHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  // Phase 1 is entry and phase 0 is the step; other values do nothing but still pop the 8 bytes.
  if (phase == 1) {
    if ((ld32(guest_data::ProgressDerivedBits) & S3::kProgressIgnoreSurface) == 0 &&
        (ld32(self + CA::kInputFlags) & S3::kSurfaceBit13) != 0) {
      float_state(c, site(1), self, 36);
    } else {
      c.icall_this(site(2), guest_addr::Character_RequestAnimation, self, kFloatAnim);
      if (c.arg(1) == 0) {
        c.icall_this(site(3), guest_addr::SqrtScaledSpeed, character_a_motion_record(self), kFloatStartSpeed);
        float_marker(c, site(4), self);
      }
      // Clearing the word after the entry marker leaves bit 0 free, so a stay entered with param 0
      // can place a second marker in the middle band.
      st32(self + S3::kStateWord, 0);
    }
  } else if (phase == 0) {
    float_step(c, site, self);
  }
  c.ret(8);
}
