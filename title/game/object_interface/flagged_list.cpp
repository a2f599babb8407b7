// Object flags and the flagged-object list: the query-category bits of a game object, whose first
// marking enlists the object at the tail of the list that the category scans walk.
#include "runtime/core/guest.h"
#include "title/game/object_core/game_object.h"
#include "title/game/object_interface/object_interface.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/game_object_interface.h"

// (mask): enlists an unlisted object, then ORs the mask into +980.
GUEST_FUNCTION(0x7A8B0, GameObject_SetFlags) {
  uint32_t self = c.g_ecx;
  uint32_t mask = c.arg(0);
  uint32_t link = self + GameObject::kFlaggedLink;
  bool listed = ld32(link + ChainLink::kPrevious) != 0 || ld32(link + ChainLink::kNext) != 0 ||
                ld32(guest_data::FlaggedObjectList + WordPair::kFirst) == link;
  if (!listed) {
    c.icall_this(site(1), guest_addr::List_PushBackItem, guest_data::FlaggedObjectList, link, self);
  }
  st32(self + GameObject::kQueryFlags, ld32(self + GameObject::kQueryFlags) | mask);
  c.ret(4);
}

// Takes a listed object off the list; the flag word stays.
GUEST_FUNCTION(0x76CC0, GameObject_LeaveFlaggedList) {
  uint32_t self = c.g_ecx;
  uint32_t link = self + GameObject::kFlaggedLink;
  c.icall_this(site(1), guest_addr::List_Contains, guest_data::FlaggedObjectList, link);
  if (c.al() != 0) {
    c.icall_this(site(2), guest_addr::List_Remove, guest_data::FlaggedObjectList, link);
  }
  c.ret(0);
}
