// An object's model from its resource node: the node's placement record names the model's type
// record and typed ID, and the scene item made for them is attached to the object's scene object.
#include "runtime/core/guest.h"
#include "title/game/object_core/model_query.h"
#include "title/game/object_core/node_table.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_resources.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_object_core.h"

// (node); EAX = the attached model item, or 0 when the record names none or nothing was made.
GUEST_FUNCTION(0x2B6F0, CreateModelForObject) {
  uint32_t self = c.g_ecx;
  uint32_t node = c.arg(0);
  c.icall_this(site(1), guest_addr::ResourceNode_GetIndexedRecord, node);
  uint32_t record = c.g_eax;
  c.icall_this(site(2), guest_addr::SmallObject_GetMember240, ld32(node + ResourceNode::kOwner));
  uint32_t table_owner = ld32(c.g_eax + NodeTable::kOwner);
  c.icall_this(site(3), guest_addr::ResourceObj_GetObject132, ld32(table_owner + SmallObjectLists::kPackageResource));
  uint32_t data = c.g_eax;
  uint32_t item = 0;
  {
    GuestLocal query(c, ModelQuery::kSize, 4);
    c.icall_this(site(4), guest_addr::ModelQuery_Construct, query.addr());
    c.icall_this(site(5), guest_addr::ModelQuery_Fill, query.addr(), record, data, node);
    uint32_t id = ld32(query + ModelQuery::kTypedId);
    if (id != 0) {
      uint32_t key = ld32(query + ModelQuery::kTypeKey);
      if (key != 0) {
        c.icall_cdecl(site(6), guest_addr::SortedKeyTable_Find, key);
      } else {
        c.icall_this(site(7), guest_addr::ResourceNode_FindTypeRecord, node);
      }
      c.icall_cdecl(site(8), guest_addr::CreateItemForTypedRecord, c.g_eax, id);
      item = c.g_eax;
      if (item != 0) c.icall_this(site(9), guest_addr::SceneObject_Attach, self, item);
    }
    c.icall_this(site(10), guest_addr::ModelQuery_Destruct, query.addr());
  }
  c.g_eax = item;
  c.ret(4);
}
