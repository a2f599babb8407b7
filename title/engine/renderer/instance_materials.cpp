// The per-instance material table of a mesh whose group materials are positions in its material
// list: each list entry resolved to a material of the draw owner's record blocks, through the
// record's material override set when it has one.
#include "runtime/core/guest.h"
#include "title/engine/data_packages/record_override.h"
#include "title/engine/lists/entry_ref.h"
#include "title/engine/renderer/mesh_block.h"
#include "title/engine/renderer/mesh_instance.h"
#include "title/engine/renderer/record_draw.h"
#include "title/engine/renderer/render_record.h"
#include "title/engine/vector_maths/effect_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_renderer.h"

namespace {

// Material list of a mesh block: u16 count, then count u16 material indices.
inline constexpr uint32_t kMaterialListCount = 0;
inline constexpr uint32_t kMaterialListIndices = 2;
// Material table: word 0 the override set's change counter it was built with, then one material
// per list entry.
inline constexpr uint32_t kTableMaterials = 4;

}  // namespace

// (record) on the mesh: the instance's table is built when it has none, and built again when
// the record's override set is not the one it was built with (its change counter differs). A
// mesh without a material list gets an empty table, and a table the heap cannot give is not
// written, so that nothing is read or written at address 0.
GUEST_UNPLACED(MeshBlock_BuildInstanceMaterials) {
  uint32_t mesh = c.g_ecx;
  uint32_t record = c.arg(0);
  uint32_t instance = ld32(record + RenderRecord::kInstance);
  uint32_t override_set = ld32(record + RenderRecord::kParams + RenderParams::kWord20);
  uint32_t table = ld32(instance + MeshInstance::kMaterialTable);
  bool build = override_set == 0
                   ? table == 0
                   : table == 0 || ld32(table) != ld32(override_set + KeyedArray16::kChanges);
  if (!build) {
    c.ret(4);
    return;
  }
  uint32_t list = guest_self_relative(mesh + MeshBlock::kMaterialList);
  uint32_t count = list != 0 ? ld16(list + kMaterialListCount) : 0;
  if (table == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, count * 4 + kTableMaterials, 0u);
    table = c.g_eax;
    st32(instance + MeshInstance::kMaterialTable, table);
    if (table == 0) {
      c.ret(4);
      return;
    }
  }
  uint32_t owner = ld32(record + RenderRecord::kOwner);
  bool mapped = override_set != 0 && ld32(override_set + KeyedArray16::kCount) != 0;
  if (override_set != 0) st32(table, ld32(override_set + KeyedArray16::kChanges));
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t material = owner_material(owner, ld16(list + kMaterialListIndices + 2 * i));
    if (mapped) {
      c.icall_this(site(2), guest_addr::KeyedArray16_MapRecord, override_set, material);
      material = c.g_eax;
    }
    st32(table + kTableMaterials + 4 * i, material);
  }
  c.ret(4);
}
