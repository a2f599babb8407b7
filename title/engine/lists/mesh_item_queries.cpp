// The mesh item's queries: a ray pick, shape hit tests, level and model queries, the record
// visit, its bounds, and searches of the model's attachment points by ID.
#include "runtime/core/guest.h"
#include "title/common/layouts.h"
#include "title/engine/lists/mesh_item.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/platform.h"

namespace {

struct MeshModel {
  uint32_t entry;
  uint32_t model;
};

MeshModel mesh_model(GuestContext& c, uint32_t ret, uint32_t self) {
  c.icall_this(ret, guest_addr::PackageRef_Get100, self + MeshItem::kPackage);
  uint32_t entry = c.g_eax;
  return {entry, entry != 0 ? ld32(entry + MeshDraw::kEntryModel) : 0};
}

bool mesh_takes_queries(uint32_t model) {
  return model != 0 && (ld32(model + MeshQuery::kModelFlags) & MeshQuery::kModelQueries) != 0;
}

// The level selection for a request: the object may be replaced by its level object. A query
// proceeds when no level is requested, a level was found, or the request allows the object
// itself (bit 0 of the allowed bits).
bool mesh_select_level(GuestContext& c, uint32_t ret, uint32_t request, uint32_t* object) {
  GuestLocal pointer(c, 4, 4);
  st32(pointer.addr(), *object);
  c.icall_this(ret, guest_addr::TagSelector_Resolve, request, pointer.addr());
  uint8_t found = c.al();
  *object = ld32(pointer.addr());
  return ld32(request) == 0 || found != 0 || (ld32(request + MeshQuery::kLevelAllowed) & 1) != 0;
}

// The attachment-point table of the model (0 = none), its point count and first point (a table
// whose first-point offset is 0 has no points).
struct MeshPoints {
  uint32_t table;
  uint32_t count;
  uint32_t first;
};

MeshPoints mesh_points(GuestContext& c, uint32_t ret, uint32_t model) {
  if (model == 0) return {0, 0, 0};
  c.icall_this(ret, guest_addr::TaggedBlock_Find, model + MeshQuery::kModelTags,
               MeshQuery::kTagPoints);
  uint32_t table = c.g_eax;
  if (table == 0) return {0, 0, 0};
  int32_t offset = lds16(table + MeshQuery::kPointFirst);
  if (offset == 0) return {table, 0, 0};
  return {table, ld8(table + MeshQuery::kPointCount),
          table + MeshQuery::kPointFirst + static_cast<uint32_t>(offset)};
}

}  // namespace

// Picks the model with the ray (expressed in the item's space); the hit is recorded on the ray
// query. Without a model that takes queries, or an allowed level, the world-matrix-valid byte
// is cleared when flags bit 7 asks for it.
GUEST_FUNCTION(0x1F91B0, MeshItem_RayPick) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t ray = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  MeshModel m = mesh_model(c, site(1), self);
  uint32_t object = m.model;
  if (!mesh_takes_queries(m.model) ||
      !mesh_select_level(c, site(2), ray + MeshQuery::kRayLevel, &object)) {
    c.icall_this(site(3), guest_addr::SceneNode_InvalidateOnFlag, self, ld32(flags_slot));
    c.ret(12);
    return;
  }
  c.icall_this(site(4), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix, flags_slot);
  uint32_t world = c.g_eax;
  {
    GuestLocal locals(c, 64 + 16, 16);
    uint32_t inverse = locals.addr();
    uint32_t v = inverse + 64;
    c.icall_this(site(5), guest_addr::Matrix4_Inverse3x3, world, inverse);
    for (uint32_t n = 0; n < 3; ++n)
      stf32(v + 4 * n, ldf32(ray + MeshQuery::kRayWorldOrigin + 4 * n) -
                           ldf32(world + Matrix4::kTranslation + 4 * n));
    stf32(v + Vec4::kW, 0.0f);
    c.icall_std(site(6), guest_addr::Xgx_VectorTransform, ray + MeshQuery::kRayOrigin, v, inverse);
    c.icall_std(site(7), guest_addr::Xgx_VectorTransform, ray + MeshQuery::kRayDirection,
                ray + MeshQuery::kRayWorldDirection, inverse);
  }
  c.icall_this(site(8), guest_addr::Segment_UpdateLocalBounds, ray);
  c.vcall(site(9), object, MeshQuery::kSlotRay, ray, ld32(self + MeshItem::kLevelArrays), 0u);
  if (c.g_eax != 0) {
    c.icall_this(site(10), guest_addr::Segment_SetHitObject, ray, self);
  } else {
    c.g_eax = 0;
  }
  c.ret(12);
}

namespace {

// The shape block of the model, or 0 (the world-matrix-valid byte then cleared on request).
uint32_t mesh_shape_block(GuestContext& c, GuestSite site, uint32_t self, uint32_t flags_slot) {
  MeshModel m = mesh_model(c, site(1), self);
  uint32_t block = 0;
  if (m.model != 0) {
    c.icall_this(site(2), guest_addr::TaggedBlock_Find, m.model + MeshQuery::kModelTags,
                 MeshQuery::kTagShapes);
    block = c.g_eax;
  }
  if (block == 0)
    c.icall_this(site(3), guest_addr::SceneNode_InvalidateOnFlag, self, ld32(flags_slot));
  return block;
}

}  // namespace

// The shape block's hit test with the world matrix; a hit names this item in the query. AL.
GUEST_FUNCTION(0x1F93C0, MeshItem_ShapeHit) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  uint32_t block = mesh_shape_block(c, site, self, flags_slot);
  if (block == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(4), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix, flags_slot);
  uint32_t world = c.g_eax;
  c.icall_this(site(5), guest_addr::EdgeFaceMesh_FindNearest_Entry255D90, block, world, query);
  if (c.al() != 0) st32(query + MeshQuery::kShapeHitNode, self);
  c.ret(12);
}

// The shape block's test with the world matrix; EAX = its answer, 0 without a shape block.
GUEST_FUNCTION(0x1F9430, MeshItem_ShapeTest) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t query = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  uint32_t block = mesh_shape_block(c, site, self, flags_slot);
  if (block == 0) {
    c.g_eax = 0;
    c.ret(12);
    return;
  }
  c.icall_this(site(4), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix, flags_slot);
  uint32_t world = c.g_eax;
  c.icall_this(site(5), guest_addr::LargeObjectRoutine_Entry, block, world, query);
  c.ret(12);
}

// Slot 10 of the model (or its requested level object) with the record.
GUEST_FUNCTION(0x1F9490, MeshItem_LevelQuery) {
  uint32_t self = c.g_ecx;
  uint32_t record = c.arg(0);
  MeshModel m = mesh_model(c, site(1), self);
  uint32_t object = m.model;
  if (mesh_takes_queries(m.model) &&
      mesh_select_level(c, site(2), record + MeshQuery::kLevelQueryLevel, &object))
    c.vcall(site(3), object, MeshQuery::kSlotLevel, record);
  c.ret(4);
}

// The next attachment point with the ID after the one the cursor names (key = item << 8 | index),
// placed into out through the item's local matrix; EAX = its key. Without one, the children are
// asked when flags bit 7 says so.
GUEST_FUNCTION(0x1F94F0, MeshItem_FindAttachPoint) {
  uint32_t self = c.g_ecx;
  uint32_t point_id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t cursor = c.arg(3);
  MeshModel m = mesh_model(c, site(1), self);
  MeshPoints p = mesh_points(c, site(2), m.model);
  uint32_t answer = 0;
  for (uint32_t i = 0; i < p.count; ++i) {
    uint32_t point = p.first + MeshQuery::kPointSize * i;
    uint32_t key = (self << 8) | i;
    if (ld32(cursor) == 0 && ld32(point) == point_id) {
      GuestLocal locals(c, 64 + 16, 4);
      uint32_t matrix = locals.addr();
      uint32_t zero = matrix + 64;
      c.icall_this(site(3), guest_addr::SceneNode_BuildLocalMatrix, self, matrix);
      guest_fill(zero, 0, 16);
      c.icall_this(site(4), guest_addr::TransformRecord_SetRelative, out, point, zero, matrix);
      answer = key;
      break;
    }
    if (ld32(cursor) == key) st32(cursor, 0);
  }
  if (answer == 0 && p.table != 0 && (flags & MeshQuery::kFlagChildren) != 0) {
    c.icall_this(site(5), guest_addr::ItemList_SendUntilHandled, self, point_id, out, flags, cursor);
    answer = c.g_eax;
  }
  c.g_eax = answer;
  c.ret(16);
}

// out = the model's bounding box, or eight 0.0 floats.
GUEST_FUNCTION(0x1F9610, MeshItem_GetBounds) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  MeshModel m = mesh_model(c, site(1), self);
  for (uint32_t n = 0; n < 8; ++n)
    st32(out + 4 * n, m.model != 0 ? ld32(m.model + MeshQuery::kModelBounds + 4 * n) : 0u);
  c.ret(4);
}

// The bounds into a local box, then transformed (or merged) into out by this node. EAX = 1.
GUEST_FUNCTION(0x1F96A0, MeshItem_TransformBounds) {
  uint32_t self = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t flags = c.arg(1);
  {
    GuestLocal box(c, 32, 4);
    c.call_this(site(1), MeshItem_GetBounds, self, box.addr());
    c.icall_this(site(2), guest_addr::SceneNode_AccumulateBox, self, box.addr(), out, flags);
  }
  c.g_eax = 1;
  c.ret(8);
}

// The record gets the world matrix (brought up to date when transform is set) and goes to the
// model's slot 13 with the level-0 instances, unless its ID filter names another entry.
GUEST_FUNCTION(0x1F96D0, MeshItem_ModelQuery) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t record = c.arg(1);
  uint8_t transform = static_cast<uint8_t>(c.arg(2));
  MeshModel m = mesh_model(c, site(1), self);
  uint32_t filter = ld32(record + MeshQuery::kModelQueryFilter);
  if (m.entry != 0 && !(filter != 0 && filter != ld32(m.entry + MeshDraw::kEntryId)) &&
      m.model != 0) {
    GuestLocal flags(c, 4, 4);
    st32(flags.addr(), 0);
    uint32_t matrix = self + MeshDraw::kWorldMatrix;
    if (transform != 0) {
      c.icall_this(site(2), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix,
                   flags.addr());
      matrix = c.g_eax;
    }
    guest_copy(record + MeshQuery::kModelQueryMatrix, matrix, 64);
    c.vcall(site(3), m.model, MeshQuery::kSlotModel, record, ld32(self + MeshItem::kLevelArrays));
  }
  c.ret(12);
}

// The record visit: the model (or its level object) gets the record with this item and its
// world matrix; then the children through slot 18.
GUEST_FUNCTION(0x1F9750, MeshItem_Visit18) {
  uint32_t self = c.g_ecx;
  uint32_t parent_matrix = c.arg(0);
  uint32_t record = c.arg(1);
  uint32_t flags_slot = c.g_esp + 12;
  c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix, flags_slot);
  uint32_t world = c.g_eax;
  MeshModel m = mesh_model(c, site(2), self);
  uint32_t object = m.model;
  if (mesh_takes_queries(m.model) &&
      mesh_select_level(c, site(3), record + MeshQuery::kVisitLevel, &object)) {
    st32(record + MeshQuery::kVisitNode, self);
    guest_copy(record + MeshQuery::kVisitMatrix, world, 64);
    st32(record + MeshQuery::kVisitWord, 0);
    c.vcall(site(4), object, MeshQuery::kSlotVisit, record, ld32(self + MeshItem::kLevelArrays), 0u);
  }
  uint32_t link = ld32(self + MeshDraw::kFirstChild);
  if (link != 0 && link - 4 != 0) {
    c.icall_this(site(5), guest_addr::SceneNode_ApplyLocalTransform, self, parent_matrix,
                 flags_slot);
    world = c.g_eax;
    c.icall_this(site(6), guest_addr::ItemList_BroadcastSlot18, self, world, record,
                 ld32(flags_slot));
  }
  c.ret(12);
}

// Appends every attachment point with the ID to the array, placed through the item's local
// matrix (made once); then the children's collect when flags bit 7 says so.
GUEST_FUNCTION(0x1F9940, MeshItem_CollectAttachPoints) {
  uint32_t self = c.g_ecx;
  uint32_t point_id = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2) & 0xFF;
  MeshModel m = mesh_model(c, site(1), self);
  MeshPoints p = mesh_points(c, site(2), m.model);
  if (p.table == 0) {
    c.ret(12);
    return;
  }
  {
    GuestLocal locals(c, 64 + 16, 4);
    uint32_t matrix = locals.addr();
    uint32_t zero = matrix + 64;
    guest_fill(zero, 0, 16);
    bool built = false;
    for (uint32_t i = 0; i < p.count; ++i) {
      uint32_t point = p.first + MeshQuery::kPointSize * i;
      if (ld32(point) != point_id) continue;
      uint32_t n = ld32(out + MeshQuery::kArrayCount);
      c.icall_this(site(3), guest_addr::Array48_SetCount, out, 0xFFFFFFFFu, n + 1);
      uint32_t element = ld32(out + MeshQuery::kArrayData) + MeshQuery::kPointSize * n;
      if (!built) {
        c.icall_this(site(4), guest_addr::SceneNode_BuildLocalMatrix, self, matrix);
        built = true;
      }
      c.icall_this(site(5), guest_addr::TransformRecord_SetRelative, element, point, zero, matrix);
    }
  }
  if ((flags & MeshQuery::kFlagChildren) != 0)
    c.icall_this(site(6), guest_addr::ItemList_BroadcastSlot11, self, point_id, out, flags);
  c.ret(12);
}
