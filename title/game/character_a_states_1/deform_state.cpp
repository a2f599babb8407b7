// Character A's handler EBC90: the model is deformed while the state lasts. Three scale factors
// ease towards their targets every frame and are copied into the scene object's scale; an
// accumulated event bit switches the targets, and the character's own query may then end the
// deformation with an animation and a reset of the bounded progress counter.
#include "runtime/core/guest.h"
#include "title/game/character_a_states_1/character_a_states.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/game_character_a_states_1.h"
#include "title/symbols/game_character_b.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_world_entities_2.h"

namespace {

namespace CA = CharacterAState;
namespace CS = CharacterAScene;

constexpr uint32_t kSlotReleaseQuery = 133;
constexpr uint32_t kSlotEnterHook = 134;
constexpr uint8_t kEventEnd = 0x1;
constexpr uint8_t kEventRelease = 0x8;

// x + (target - x) * rate, each operation in single precision.
float ease(float x, float target, float rate) {
  float d = target - x;
  float m = d * rate;
  return x + m;
}

void ease_all(uint32_t self, float target_y, float target_xz) {
  float rate = ldf32(guest_data::PortalFadeScale);
  stf32(self + CA::kDeformY, ease(ldf32(self + CA::kDeformY), target_y, rate));
  stf32(self + CA::kDeformX, ease(ldf32(self + CA::kDeformX), target_xz, rate));
  stf32(self + CA::kDeformZ, ease(ldf32(self + CA::kDeformZ), target_xz, rate));
}

void set_scale(uint32_t scene, uint32_t field, float v) {
  stf32(scene + field, v);
  st8(scene + CS::kTransformCurrent, 0);
}

void deform_step(GuestContext& c, GuestSite site, uint32_t self) {
  c.icall_this(site(4), guest_addr::Character_SetModelFlag, self, 1u, 0u);
  c.icall_this(site(5), guest_addr::Character_ReturnToDefaultState, self);
  if (c.al() != 0) return;
  c.icall_this(site(6), guest_addr::Character_TestMotionCondition, self, 0u);
  if (c.al() == 0) {
    c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, 5u, 0u, 0u);
    return;
  }
  if ((ld8(self + CA::kEventBits) & kEventEnd) != 0) {
    c.icall_this(site(8), guest_addr::Character_SetBehaviourState, self, 1u, 0u, 0u);
    return;
  }
  if ((ld8(self + CA::kEventBitsSeen) & kEventRelease) == 0) {
    ease_all(self, ldf32(guest_data::FloatQuarter), ldf32(guest_data::Float_3090D0));
  } else {
    c.vcall(site(9), self, kSlotReleaseQuery, 0u);
    if (c.al() != 0) {
      c.icall_this(site(10), guest_addr::Character_RequestAnimation, self, 0x09000113u);
      c.icall_this(site(11), guest_addr::Character_ResetBoundedCounter, self);
    } else {
      float one = ldf32(guest_data::FloatOne);
      ease_all(self, one, one);
    }
  }
  uint32_t scene = ld32(self + CA::kSceneObject);
  set_scale(scene, CS::kScaleY, ldf32(self + CA::kDeformY));
  set_scale(scene, CS::kScaleX, ldf32(self + CA::kDeformX));
  set_scale(scene, CS::kScaleZ, ldf32(self + CA::kDeformZ));
}

}  // namespace

// Thiscall (phase, param), pops 8.
GUEST_FUNCTION(0xEBC90, CharacterA_HandlerEBC90) {
  uint32_t self = c.g_ecx;
  uint32_t phase = c.arg(0);
  if (phase == 1) {
    c.icall_this(site(1), guest_addr::Character_RequestAnimation, self, 0x09000124u);
    stf32(self + CA::kDeformY, 1.0f);
    stf32(self + CA::kDeformX, 1.0f);
    stf32(self + CA::kDeformZ, 1.0f);
    c.icall_this(site(2), guest_addr::Character_SetFlag1504OrController, self, 0u, 0u);
    c.vcall(site(3), self, kSlotEnterHook);
  } else if (phase == 2) {
    uint32_t scene = ld32(self + CA::kSceneObject);
    stf32(scene + CS::kScaleX, 1.0f);
    stf32(scene + CS::kScaleY, 1.0f);
    stf32(scene + CS::kScaleZ, 1.0f);
    st8(scene + CS::kTransformCurrent, 0);
    c.icall_this(site(12), guest_addr::Character_SetFlag1504OrController, self, 1u, 0u);
  } else if (phase == 0) {
    deform_step(c, site, self);
  }
  c.ret(8);
}
