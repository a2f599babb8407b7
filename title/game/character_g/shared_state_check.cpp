// The state-5 height check that every character's handlers share, and the selection record's
// reset and look-up.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_object_core.h"

namespace {
inline constexpr uint32_t kState5 = 5;
}  // namespace

// (limit), pops 4; AL = 1 when the character went into state 5.
GUEST_FUNCTION(0x12FC60, Character_CheckState5Trigger) {
  uint32_t self = c.g_ecx;
  int32_t limit = static_cast<int32_t>(c.arg(0));
  // Only an ordered less-than rejects: a NaN height passes on to the model test.
  if (ldf32(self + CharacterG::kHeightBelow) < ldf32(guest_data::FloatThree)) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t record = ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kLinkB);
  if (lds32(record + CharacterGScene::kMotionValue336) > limit) {
    c.icall_this(site(1), guest_addr::Character_SetBehaviourState, self, kState5, 0u, 0u);
    c.set_al(1);
  } else {
    c.set_al(0);
  }
  c.ret(4);
}

// Clears the selection and the four candidates' IDs (their values stay); EAX = 0.
GUEST_FUNCTION(0x12C7F0, SlotRecord_Clear) {
  uint32_t self = c.g_ecx;
  st32(self + SlotRecord::kSelectedId, 0);
  for (uint32_t k = 0; k < SlotRecord::kSlotCount; ++k) {
    st32(self + k * SlotRecord::kSlotSize + SlotRecord::kSlotId, 0);
  }
  c.g_eax = 0;
  c.ret(0);
}

// EAX = the category-0 object whose serial ID is the record's selection, or 0.
GUEST_FUNCTION(0x12EB50, LookupRegistryObjectByField56) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectById, guest_data::AssetManager,
               ld32(self + SlotRecord::kSelectedId), 0u);
  c.ret(0);
}
