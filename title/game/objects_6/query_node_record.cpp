// The query node record: a 200-byte resource record with a model query member, made by its
// creator from the title's class tables.
#include "runtime/core/guest.h"
#include "title/game/objects_6/objects_6.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_object_core.h"
#include "title/symbols/game_objects_6.h"

// EAX = the new record (base vtable, model query, cleared words, resource-node words, then the
// record's own vtable), or 0 when the heap has no block.
GUEST_FUNCTION(0x82D70, QueryNodeRecord_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, QueryNodeRecord::kSize, 0u);
  uint32_t rec = c.g_eax;
  if (rec == 0) {
    c.ret(0);
    return;
  }
  st32(rec, guest_data::ResourceNode_vtable);
  c.icall_this(site(2), guest_addr::ModelQuery_Construct, rec + QueryNodeRecord::kQuery);
  st32(rec + QueryNodeRecord::kWord144, 0);
  st32(rec + QueryNodeRecord::kWord152, 0);
  st16(rec + QueryNodeRecord::kHalf156, 0);
  c.icall_this(site(3), guest_addr::ResourceNode_Init, rec);
  st32(rec, guest_data::QueryNodeRecord_vtable);
  c.g_eax = rec;
  c.ret(0);
}
