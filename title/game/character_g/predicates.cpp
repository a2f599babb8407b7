// Character G's small predicates (actions 0, 4 or 1 held; two model-record flag tests that
// depend on the area the active character stands in) and the message pair to its model item.
#include "runtime/core/guest.h"
#include "title/engine/scene_base/scene_object.h"
#include "title/game/character_g/character_g.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/game_character_base.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_game_state.h"

namespace {

uint8_t predicate_model_flags(uint32_t self) {
  uint32_t record = ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kLinkB);
  return ld8(record + CharacterGScene::kMotionFlags10);
}

// Whether the active character stands in an area of the special type.
bool predicate_in_special_area(GuestContext& c, uint32_t ret) {
  c.icall_cdecl(ret, guest_addr::FindSmallObjectAtCharacter, 0u);
  uint32_t area = c.g_eax;
  return area != 0 && ld32(area + CharacterGPredicates::kAreaType) == CharacterGPredicates::kAreaTypeSpecial;
}

}  // namespace

// (unused), pops 4; AL = action 0, 4 or 1 held.
GUEST_FUNCTION(0x12FBF0, CharacterG_IsAction0Or4Or1Held) {
  uint32_t self = c.g_ecx;
  uint32_t n = 0;
  bool held = false;
  for (uint32_t action : {0u, 4u, 1u}) {
    c.icall_this(site(++n), guest_addr::Character_IsActionHeld, self, action);
    held = c.al() != 0;
    if (held) break;
  }
  c.set_al(held ? 1 : 0);
  c.ret(4);
}

// (unused), pops 4; AL = bit 5 of the model flags, false inside the special area.
GUEST_FUNCTION(0x12FDB0, CharacterG_TestModelFlagBit5) {
  uint32_t self = c.g_ecx;
  bool result = !predicate_in_special_area(c, site(1)) &&
                (predicate_model_flags(self) & CharacterGPredicates::kModelBit5) != 0;
  c.set_al(result ? 1 : 0);
  c.ret(4);
}

// (unused), pops 4; AL = bit 5 of the model flags inside the special area, bit 6 elsewhere.
GUEST_FUNCTION(0x12FDF0, CharacterG_TestModelFlagBit5Or6) {
  uint32_t self = c.g_ecx;
  uint8_t bit = predicate_in_special_area(c, site(1)) ? CharacterGPredicates::kModelBit5
                                                      : CharacterGPredicates::kModelBit6;
  c.set_al((predicate_model_flags(self) & bit) != 0 ? 1 : 0);
  c.ret(4);
}

// (flag), pops 4: the two messages to the model item's slot 19, then its sub-object's flags.
GUEST_FUNCTION(0x1305A0, CharacterG_SendModelMessagePair) {
  uint32_t self = c.g_ecx;
  uint32_t flag = c.arg(0);
  uint32_t head = ld32(ld32(self + CharacterG::kSceneObject) + SceneObject::kAttachHead);
  uint32_t item = head != 0 ? head - CharacterGScene::kItemListNode : 0;
  if (item != 0) {
    c.vcall(site(1), item, CharacterGPredicates::kSlotMessage, CharacterGPredicates::kMessageA, flag);
    c.vcall(site(2), item, CharacterGPredicates::kSlotMessage, CharacterGPredicates::kMessageB, flag);
    uint32_t sub = ld32(item + CharacterGPredicates::kItemSubObject);
    if (sub != 0) c.icall_this(site(3), guest_addr::Object_SetLowFlags13, sub);
  }
  c.ret(4);
}
