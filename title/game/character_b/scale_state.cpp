// Character B's state of animation 0x09000124: while supported, the model's three axis scales
// ease towards their targets (a squash or stretch); leaving puts them back to 1.0.
#include "runtime/core/guest.h"
#include "title/game/character_b/character_b.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

inline constexpr uint32_t kAnim124 = 0x09000124u;
inline constexpr uint32_t kAnim113 = 0x09000113u;

// f = f + (t - f) x the easing fraction.
void scale_ease(GuestContext& c, uint32_t field, uint32_t target) {
  // The gap, the product and the sum each pass through fprec, and the value becomes a float only
  // at the store. Merging these steps could change the last bits. From 1.0 towards 0.25 with a
  // fraction of 0.5: -0.75 * 0.5 = -0.375, which stores 0.625.
  double f = ldf32(field);
  double step = c.fprec(c.fprec(static_cast<double>(ldf32(target)) - f) * ldf32(guest_data::PortalFadeScale));
  stf32(field, static_cast<float>(c.fprec(f + step)));
}

// Copies the raw 32-bit word, so the float is not rounded again, and clears byte 126 with each
// scale write, as the leave code does.
void scale_write(uint32_t scene, uint32_t at, uint32_t value) {
  st32(scene + at, value);
  st8(scene + CharacterBFrame::kSceneByte126, 0);
}

}  // namespace

// thiscall (code, param), 8 bytes released.
GUEST_FUNCTION(0x104520, CharacterB_Anim124ScaleState) {
  // Code 1 enters, 2 leaves and 0 runs a frame; other codes do nothing. Early returns must also
  // release the 8 bytes.
  uint32_t self = c.g_ecx;
  uint32_t code = c.arg(0);
  uint32_t scene = ld32(self + CharacterB::kSceneObject);
  if (code == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, kAnim124);
    // Only the character's own factors start at 1.0 here; the scene object gets them from the
    // first frame that reaches the writes below.
    stf32(self + CharacterBScaleState::kFactorY, 1.0f);
    stf32(self + CharacterBScaleState::kFactorX, 1.0f);
    stf32(self + CharacterBScaleState::kFactorZ, 1.0f);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
  } else if (code == 2) {
    stf32(scene + CharacterBScaleState::kSceneScaleX, 1.0f);
    stf32(scene + CharacterBScaleState::kSceneScaleY, 1.0f);
    stf32(scene + CharacterBScaleState::kSceneScaleZ, 1.0f);
    st8(scene + CharacterBFrame::kSceneByte126, 0);
    c.icall_this(site(3), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (code == 0) {
    // The three exits that follow return before the scale writes, so the model keeps its last
    // scale until the leave code runs.
    c.icall_this(site(4), guest_addr::Character_ReturnToDefaultState, self);
    if (c.al() != 0) {
      c.ret(8);
      return;
    }
    c.icall_this(site(5), guest_addr::Character_TestMotionCondition, self, 0u);
    // Lost support is handled before the event bits, so state 5 wins over state 1.
    if (c.al() == 0) {
      c.icall_this(site(6), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
      c.ret(8);
      return;
    }
    c.icall_this(site(7), guest_addr::Character_SetModelFlag, self, 1u, 0u);
    if ((ld32(self + CharacterBObject::kEventBits) & 1u) != 0) {
      c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
      c.ret(8);
      return;
    }
    if ((ld32(self + CharacterBScaleState::kEventBits2) & CharacterBScaleState::kEventTakeOver) != 0) {
      c.g_eax = 0;  // an unresolved slot answers 0
      c.vcall(site(9), self, CharacterBScaleState::kSlotTakeOver, 0u);
      if (c.al() != 0) {
        // A nonzero answer skips the ease, yet the unchanged factors are still written to the
        // scene below.
        c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, kAnim113);
        c.icall_cdecl(site(11), guest_addr::Character_ResetBoundedCounter);
      } else {
        scale_ease(c, self + CharacterBScaleState::kFactorY, guest_data::FloatOne);
        scale_ease(c, self + CharacterBScaleState::kFactorX, guest_data::FloatOne);
        scale_ease(c, self + CharacterBScaleState::kFactorZ, guest_data::FloatOne);
      }
    } else {
      // Y has its own target while X and Z share one, which keeps the two horizontal factors
      // equal.
      scale_ease(c, self + CharacterBScaleState::kFactorY, guest_data::FloatQuarter);
      scale_ease(c, self + CharacterBScaleState::kFactorX, guest_data::Float_3090D0);
      scale_ease(c, self + CharacterBScaleState::kFactorZ, guest_data::Float_3090D0);
    }
    scale_write(scene, CharacterBScaleState::kSceneScaleY, ld32(self + CharacterBScaleState::kFactorY));
    scale_write(scene, CharacterBScaleState::kSceneScaleX, ld32(self + CharacterBScaleState::kFactorX));
    scale_write(scene, CharacterBScaleState::kSceneScaleZ, ld32(self + CharacterBScaleState::kFactorZ));
  }
  c.ret(8);
}
