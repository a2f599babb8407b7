// Character A's decaying slide: animation 0x09000022 while the character keeps sliding the way it
// moved at entry, the slide decaying each frame and the stick steering the facing.
#include <cmath>

#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/game/character_a_states_2/character_a_states_2.h"
#include "title/game/character_base/character_object.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_a.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_a_states_2.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"

namespace {

namespace CO = CharacterObject;
namespace S2 = CharacterAStates2;

constexpr uint32_t kSlideAnim = 0x09000022;
constexpr uint32_t kSlideCheckedAnim = 0x09000067;
// Limit for the step counter kept in the scratch word: counts 0 to 9 are checked, 10 and above are
// not.
constexpr uint32_t kSlideCheckedFrames = 10;
constexpr uint32_t kSlideLeftFlag = 0x40;
constexpr uint8_t kSlideHoldMovement = 0x08;

void slide_state(GuestContext& c, uint32_t ret, uint32_t self, uint32_t state) {
  c.icall_this(ret, guest_addr::Character_SetBehaviourState, self, state, 0u, 0u);
}

// Phase 1: restarts the step counter and records the entry speed, the facing axis and the velocity
// that slide_step then decays.
void slide_enter(GuestContext& c, const GuestSite& site, uint32_t self) {
  c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, kSlideAnim);
  st32(self + S2::kStateScratch, 0);
  stf32(self + S2::kSlideWord1756, 0.0f);
  stf32(self + S2::kSlideWord1760, 1.0f);
  GuestVec4 mv{self + CO::kMoveVector};
  double scale = ldf32(self + CO::kMotionScale);
  // Only x and z count towards the speed, and the scale is applied inside the root: x = 3, z = 4
  // and scale 4 give sqrt(4 x 25) = 10. The steps are rounded as the x87 precision setting asks,
  // and to f32 only at the store.
  double sum = c.fprec(c.fprec(static_cast<double>(mv.get(0)) * mv.get(0)) +
                       c.fprec(static_cast<double>(mv.get(2)) * mv.get(2)));
  stf32(self + CharacterAState::kEntrySpeed, static_cast<float>(c.fprec(std::sqrt(c.fprec(scale * sum)))));
  {
    GuestLocal axis(c, Vec4::kSize, 4);
    c.icall_this(site(11), guest_addr::Character_GetRotatedNegZAxis, self, axis.addr());
    // The callee returns the address of its result in eax, so the copy is made from there, before
    // the local goes out of scope.
    guest_copy(self + S2::kSlideAxis, c.g_eax, Vec4::kSize);
  }
  GuestVec4 v{self + S2::kSlideVelocity};
  for (uint32_t i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec(scale * mv.get(i))));
  // Drops the vertical part but keeps the fourth word scaled: (3, 7, 4, 2) with scale 4 becomes
  // (12, 0, 16, 8).
  v.set(1, 0.0f);
}

bool reversal(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::CharacterA_TryStickReversalTurn, self, 0.0f);
  return c.al() != 0;
}

// Phase 0: steers first, so the facing is still updated on the frame that cancels the slide. The
// exits up to the one on bit 0 come before the decay and the push, so a step that takes one of
// them leaves the velocity as it was.
void slide_step(GuestContext& c, const GuestSite& site, uint32_t self) {
  auto al = [&] { return c.al() != 0; };
  c.icall_this(site(20), guest_addr::CharacterA_StickHeadingStep, self, 0.1f, 0.031415927f, 0.20943952f);
  if (ld32(self + CO::kEventFlags) & 0x4) return slide_state(c, site(21), self, 1);
  c.icall_this(site(22), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(23), guest_addr::Character_ReturnToDefaultState, self);
  if (al()) return;
  c.icall_this(site(24), guest_addr::CharacterA_TryAction0ToState8Guarded, self, 1u);
  if (al()) return;
  c.icall_this(site(25), guest_addr::Character_CheckState5Trigger, self, 10u);
  if (al()) return;
  c.icall_this(site(26), guest_addr::CharacterA_SelectObject41000053, self, 0.0f, 1.5f);
  if (al()) return slide_state(c, site(27), self, 58);
  c.icall_this(site(28), guest_addr::CharacterA_WasAction3PressedWithAbility8000, self);
  if (al()) return slide_state(c, site(29), self, 65);
  // Bit 0 ends the slide either way, but the reversal turn gets the first chance; state 1 is
  // requested only if it declines.
  if (ld32(self + CO::kEventFlags) & 0x1) {
    if (reversal(c, site(30), self)) return;
    return slide_state(c, site(31), self, 1);
  }
  GuestVec4 v{self + S2::kSlideVelocity};
  double k = ldf32(guest_data::Float_30E270);
  for (uint32_t i = 0; i < 4; ++i) v.set(i, static_cast<float>(c.fprec(v.get(i) * k)));
  // The velocity has already been decayed above, so this bit stops the movement without pausing
  // the decay.
  if ((ld8(self + CO::kEventFlagsSeen) & kSlideHoldMovement) == 0) {
    c.icall_this(site(32), guest_addr::Character_AddFrameScaledVecToAccumB, self, self + S2::kSlideVelocity);
  }
  uint32_t anim = ld32(ld32(self + CO::kSceneObject) + CharacterScene::kAnimationId);
  // The order of the conditions matters, because the reversal attempt runs only for this animation
  // and a count below 10. If it declines, the slide ends in state 1 and the count is not raised;
  // if it succeeds, the step carries on and counts.
  if (anim == kSlideCheckedAnim && ld32(self + S2::kStateScratch) < kSlideCheckedFrames &&
      !reversal(c, site(33), self)) {
    return slide_state(c, site(34), self, 1);
  }
  st32(self + S2::kStateScratch, ld32(self + S2::kStateScratch) + 1);
}

}  // namespace

// (phase, param); pops 8.
GUEST_FUNCTION(0xF50B0, CharacterA_DecayingSlideHandler) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 0) {
    slide_step(c, site, self);
  } else if (phase == 1) {
    slide_enter(c, site, self);
  } else if (phase == 2) {
    // Phase 2 adds its flag and keeps the others, so 0x1 becomes 0x41. Phases other than 0, 1 and
    // 2 just pop the arguments.
    st32(self + CO::kControlFlags, ld32(self + CO::kControlFlags) | kSlideLeftFlag);
  }
  c.ret(8);
}
