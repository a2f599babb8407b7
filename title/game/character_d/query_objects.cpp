// Character D's object query: every object of group 0 is asked whether character D's query hits
// it; the base class's point-target handler takes the hits, and the hit kind picks the reaction.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_base/character_object.h"
#include "title/game/character_d/character_d.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_sound.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_d.h"
#include "title/symbols/game_gameplay_helpers.h"
#include "title/symbols/game_progress_flags.h"

// The base query runs first, then the walk over group 0, then at most one reaction, however many
// objects were hit.
GUEST_FUNCTION(0x11ABF0, CharacterD_QueryObjects) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::Character_QueryObjects, self);
  // Cleared after the base query, so a value left by that call cannot trigger a reaction below.
  st32(self + CharacterD::kQueryResult, 0);
  if (ld32(self + CharacterD::kQueryMaskB) != 0) {
    // Both buffers are shared by all objects in the walk, so they are filled again before each
    // use.
    GuestLocal record(c, ObjectQueryRecord::kSize, 4);
    GuestLocal zero(c, 16, 4);
    // Two loads: the registry holds a pointer to the array of list heads, and the first entry of
    // that array is group 0.
    uint32_t node = ld32(ld32(guest_data::AssetManager + GroupRegistry::kHeads));
    while (node != 0) {
      uint32_t object = ld32(node + ObjectListNode::kOwner);
      if (object != 0) {
        c.icall_cdecl(site(2), guest_addr::GetActiveCharacterKindMask);
        // The mask is built anew for each object, since it is zeroed after a hit; 0x4000 with
        // 0x100 gives 0x4100.
        uint32_t mask = c.g_eax | ld32(self + CharacterD::kQueryMaskB);
        uint32_t r = record.addr();
        st32(r + ObjectQueryRecord::kWord0, 0);
        st32(r + ObjectQueryRecord::kKind, CharacterDQuery::kKind);
        st32(r + ObjectQueryRecord::kWord56, CharacterDQuery::kWord56);
        st32(r + ObjectQueryRecord::kStopAtFirst, CharacterDQuery::kStopAtFirst);
        st32(r + ObjectQueryRecord::kMask, mask);
        st32(r + ObjectQueryRecord::kWord68, 0);
        // The question goes to the object's linked sub-object, while the handler and the sound
        // below use the object itself.
        c.vcall(site(3), ld32(object + SceneObject::kLinkA), CharacterDQuery::kSlotAsk, r);
        if (c.al() != 0) {
          // The handler must see a zero mask, not the one used for asking.
          st32(r + ObjectQueryRecord::kMask, 0);
          c.icall_this(site(4), guest_addr::Character_HandlePointTarget, self, object, r);
          // A hit makes a sound only if the handler accepts it.
          if (c.al() != 0) {
            guest_fill32(zero.addr(), 0, 4);
            uint32_t model = ld32(self + CharacterD::kModelRecord);
            c.icall_cdecl(site(5), guest_addr::Sound_StartEx,
                          ld32(model + CharacterDModelRecord::kBlock + CharacterDMoveBlock::kImpactSound),
                          object + SceneNode::kPosition, zero.addr(), CharacterDQuery::kSoundVolume,
                          CharacterDQuery::kSoundRange, CharacterDQuery::kSoundWord5, CharacterDQuery::kSoundWord6);
          }
        }
      }
      // The link is read after the calls, so the node has to stay valid while its object is being
      // handled.
      node = ld32(node + ObjectListNode::kNext);
    }
  }
  uint32_t react = ld32(self + CharacterD::kQueryMaskA);
  // Compared as whole values, not as bits: 3 gives no reaction.
  if (react == 1 || react == 2) {
    uint32_t kind = ld32(self + CharacterD::kQueryResult);
    if (kind == CharacterDQuery::kReactRumble) {
      c.icall_this(site(6), guest_addr::PadManager_RequestRumble, ld32(guest_data::PadManagerObject),
                   static_cast<uint32_t>(ld8(guest_data::ActivePadIndex)), CharacterDQuery::kRumbleStrength,
                   CharacterDQuery::kRumbleDuration);
    } else if (kind == CharacterDQuery::kReactState2 || kind == CharacterDQuery::kReactState4) {
      c.icall_this(site(7), guest_addr::Character_SetBehaviourState, self, CharacterDQuery::kHitState, 0u, 0u);
    }
  }
  c.ret(0);
}
