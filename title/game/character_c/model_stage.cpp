// Character C's model stage, chosen from its energy, and the collection of the objects it passes.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/game/character_c/character_c.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_angle_maths.h"
#include "title/symbols/game_character_c.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_object_interface.h"
#include "title/symbols/game_progress_flags.h"
#include "title/symbols/game_screen_objects_1.h"

// Maps energy to one of four stages and passes the matching entry on only when the stage changes.
// Without an attached item it returns before touching the stored stage, so the change is still
// noticed on a later call that finds one.
GUEST_FUNCTION(0x1110C0, CharacterC_UpdateModelStage) {
  uint32_t self = c.g_ecx;
  uint32_t head = ld32(ld32(self + CharacterC::kSceneObject) + CharacterCStage::kSceneAttachHead);
  // The head points at a node inside the item, so the node's offset is taken off to get the item's
  // start. A null head has to stay 0 instead of becoming a wrapped address.
  uint32_t item = head != 0 ? head - CharacterCStage::kAttachNode : 0;
  if (item == 0) {
    c.ret(0);
    return;
  }
  // Read as signed, so a negative energy falls into the lowest band and not into the highest.
  int32_t energy = lds32(self + CharacterC::kEnergy);
  uint32_t stage;
  uint32_t entry;
  // The bands are up to 64, 65 to 96, 97 to 128, and 129 upwards; 96 still gives stage 1 and 97
  // gives stage 2.
  if (energy >= 65) {
    if (energy <= 96) {
      stage = 1;
      entry = CharacterCStage::kEntryStage1;
    } else if (energy <= 128) {
      stage = 2;
      entry = CharacterCStage::kEntryStage2;
    } else {
      stage = 3;
      entry = CharacterCStage::kEntryStage3;
    }
  } else {
    // Stage 0 needs its progress bit. Without it the character keeps whatever stage it had, even
    // with the energy this low.
    if ((ld32(guest_data::ProgressDerivedBits) & CharacterCStage::kStage0Bit) == 0) {
      c.ret(0);
      return;
    }
    stage = 0;
    entry = CharacterCStage::kEntryStage0;
  }
  if (ld32(self + CharacterC::kModelStage) != stage) {
    st32(self + CharacterC::kModelStage, stage);
    c.icall_this(site(1), guest_addr::MarkMember260Dirty, self, item, entry);
  }
  c.ret(0);
}

// Walks the objects under the collect key, handing the current object back to the search to get
// the next, until it returns 0. An object is collected when it is near enough, lies on the right
// side of the camera offset vector and has a node.
GUEST_FUNCTION(0x111190, CharacterC_CollectNearbyObjects) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
               CharacterCStage::kCollectKey, CharacterCStage::kAnyFirstKey, 0u, 0u);
  uint32_t obj = c.g_eax;
  if (obj == 0) {
    c.ret(0);
    return;
  }
  GuestVec4 pos{ld32(self + CharacterC::kSceneObject) + CharacterCSetup::kScenePosition};
  // Copied once before the walk, so every object is measured from the same character position even
  // though guest functions run in between.
  const float p[4] = {pos.get(0), pos.get(1), pos.get(2), pos.get(3)};
  GuestVec4 v{self + CharacterC::kCameraOffsetGoal};
  while (obj != 0) {
    GuestVec4 op{ld32(obj + CharacterCStage::kObjectScene) + CharacterCSetup::kScenePosition};
    float d[4];
    for (int i = 0; i < 4; ++i) d[i] = static_cast<float>(c.fprec(static_cast<double>(p[i]) - op.get(i)));
    auto sq = [&](int i) { return c.fprec_mul(d[i], d[i]); };
    // A squared distance over x, y and z, with no root taken, so the bound it is compared with is
    // a square too: 100 means a radius of 10. An object exactly on the bound is left.
    double dist = c.fprec(sq(0) + c.fprec(sq(1) + sq(2)));
    if (dist < ldf32(guest_data::Float_315CC4)) {
      auto mul = [&](int i) { return c.fprec_mul(d[i], v.get(i)); };
      // Unlike the distance, this includes w. The difference runs from the object to the
      // character, so with a character at x = 10, an object at x = 5 and a vector along +x the
      // result is positive.
      double dot = c.fprec(c.fprec(c.fprec(mul(1) + mul(2)) + mul(3)) + mul(0));
      uint32_t node = ld32(obj + CharacterCStage::kObjectNode);
      if (dot > ldf32(guest_data::FloatZero) && node != 0) {
        // Recorded before the owner is looked up, so an object without an owner still counts as
        // the last one collected.
        st32(self + CharacterCStage::kLastCollected, ld32(node + CharacterCStage::kNodeValue));
        c.icall_this(site(2), guest_addr::RegisteredObject_GetResourceOwner, obj);
        uint32_t owner = c.g_eax;
        if (owner != 0) {
          c.icall_this(site(3), guest_addr::SmallObject_GetRecordWord0, owner);
          uint32_t value = ld32(node + CharacterCStage::kNodeRecordValue);
          // If the owner already holds this value, the record, the effect and the time bonus are
          // all skipped, but the object is still destroyed below.
          if (c.g_eax != value) {
            c.icall_this(site(4), guest_addr::SmallObject_SetRecordWord0, owner, value);
            GuestVec4 at{ld32(obj + CharacterCStage::kObjectScene) + CharacterCSetup::kScenePosition};
            c.icall_cdecl(site(5), guest_addr::CreateTypedObject, CharacterCStage::kEffectKey,
                          CharacterCStage::kEffectType, at.get(0), at.get(1), at.get(2), at.get(3), 0.0f, 0.0f,
                          0.0f, 0.0f, 0.0f, 1.0f);
            uint32_t screen = ld32(guest_data::GameStateInGameScreen);
            if (screen != 0) {
              c.icall_this(site(6), guest_addr::ScreenGroup_AddTimeBonus, screen,
                           ld32(node + CharacterCStage::kNodeScreenValue), 0u);
            }
          }
        }
        c.icall_this(site(7), guest_addr::RegisteredObject_RequestDestroy, obj);
      }
    }
    // The search continues from obj even after its destruction was requested, so that request must
    // leave it usable as a search position.
    c.icall_this(site(8), guest_addr::AssetManager_FindObjectByKeys, guest_data::AssetManager,
                 CharacterCStage::kCollectKey, CharacterCStage::kAnyFirstKey, obj, 0u);
    obj = c.g_eax;
  }
  c.ret(0);
}
