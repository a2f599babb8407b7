// The element shape queries of a model instance: each eligible element's object is asked with
// the element's world matrix and its run of shape state entries.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_b/package_root.h"
#include "title/common/layouts.h"
#include "title/engine/core/typed_id.h"
#include "title/engine/data_packages/data_package.h"
#include "title/engine/float_classes_b/model_instance.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_b.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

namespace {

// The stored offset counts from its own field, and the entries begin after a header. A stored 0
// gives address 0, not an empty table, so the matching count must then be 0: the walks go by the
// counts and do not test the table.
uint32_t shape_table(uint32_t data, uint32_t field) {
  uint32_t offset = ld32(data + field);
  return offset == 0 ? 0 : data + field + offset + ModelShapeData::kTableHeader;
}

// Only the index bits of the element's ID choose the root entry. The base must be the entry of
// index 0, and the result is the object pointer stored in the chosen entry.
uint32_t shape_object(uint32_t base, uint32_t entry) {
  uint32_t k = ld32(entry + ModelShapeData::kId) & TypedId::kIndexMask;
  return ld32(base + k * ShapeObject::kRootEntrySize + ShapeObject::kRootEntryObject);
}

// One bit per element, 32 to a word: element 37 is bit 5 of word 1. The number runs on across the
// element groups.
bool shape_excluded(uint32_t slot, uint32_t i) {
  return ((ld32(slot + ModelLodSlot::kExclusion + 4 * (i / 32)) >> (i % 32)) & 1u) != 0;
}

// The element's model-space matrix times the model matrix, into out.
void element_world_matrix(GuestContext& c, uint32_t ret, uint32_t self, uint32_t slot, uint32_t entry,
                          uint32_t model, uint32_t out) {
  uint32_t n = ld32(entry + ModelShapeData::kElement);
  uint32_t remap = ld32(slot + ModelLodSlot::kRemap);
  // The map holds one byte per element number, so a remapped number lies between 0 and 255.
  // Without a map the number is used unchanged.
  if (remap != 0) n = ld8(remap + n);
  uint32_t element = ld32(self + ModelInstance::kElements) + n * ElementRecord::kSize;
  c.icall_std(ret, guest_addr::Xgx_MatrixMultiply, out, ld32(element + ElementRecord::kMatrix), model);
}

// The object's entry count, filled from its own slot when still unknown.
uint32_t shape_state_count(GuestContext& c, uint32_t ret, uint32_t obj) {
  // The count is read again after the call because the object stores it in itself. A later query
  // then finds it and skips the call.
  if (ld16(obj + ShapeObject::kStateCount) == 0) c.icall_this(ret, guest_addr::Object_QuerySlot14Short, obj);
  return ld16(obj + ShapeObject::kStateCount);
}

}  // namespace

// Activates the detail slot, finds its shape data and walks all groups as one run, calling each
// eligible object. Every exit pops the same three arguments.
GUEST_FUNCTION(0x2129C0, ModelInstance_QueryShapes) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t query = c.arg(1);
  uint32_t value = c.arg(2);
  c.icall_this(site(1), guest_addr::ModelInstance_ActivateLodSlot, self, 0u);
  if (c.al() == 0) {
    c.ret(12);
    return;
  }
  uint32_t start = self + ModelInstance::kSlotRefs + ld32(self + ModelInstance::kSlotIndex) * PackageRef::kSize;
  c.icall_this(site(2), guest_addr::PackageRef_Get116, start);
  uint32_t entry = c.g_eax;
  uint32_t data = entry == 0 ? 0 : ld32(entry + ModelLodRecord::kData);
  uint32_t r = ld32(self + ModelInstance::kSlotRecord);
  // Each object receives a pointer into the state array, so without that array there is nothing to
  // ask, even if shape data exists.
  if (data == 0 || ld32(r + ModelLodSlot::kShapeStates) == 0) {
    c.ret(12);
    return;
  }
  uint32_t package = ld32(start + PackageRef::kPackage);
  uint32_t root = package_file_root(package);
  c.icall_this(site(3), guest_addr::DataTable20_FindEntry, root, 0u);
  uint32_t base = c.g_eax;
  // All groups are read from this one table. With counts of 1, 1 and 1 the second-group element is
  // i = 2, the third entry here.
  uint32_t table = shape_table(data, ModelShapeData::kTable);
  int32_t first = lds32(data + ModelShapeData::kCountA) + lds32(data + ModelShapeData::kCountB);
  int32_t total = first + lds32(data + ModelShapeData::kCountSecond);
  // Counts states, not elements. Objects with 2, 3 and 1 states start at j = 0, 2 and 5.
  uint32_t j = 0;
  for (int32_t i = 0; i < total; ++i) {
    uint32_t e = table + static_cast<uint32_t>(i) * ModelShapeData::kEntrySize;
    uint32_t obj = shape_object(base, e);
    if (!shape_excluded(r, static_cast<uint32_t>(i)) && (ld32(obj + ShapeObject::kFlags) & ShapeObject::kQueried) != 0) {
      uint32_t flag = 1;
      if (i < first) {
        // The query block is shared by all calls, so its matrix, owner and word 48 are written
        // anew before each one. First-group elements use the model matrix itself and pass flag 1.
        guest_copy(query + ShapeQuery::kMatrix, model, Matrix4::kSize);
      } else {
        element_world_matrix(c, site(4), self, r, e, model, query + ShapeQuery::kMatrix);
        flag = 0;
      }
      st32(query + ShapeQuery::kOwner, ld32(self + ModelInstance::kOwner));
      st32(query + ShapeQuery::kWord48, 0);
      c.vcall(site(5), obj, ShapeObject::kSlotQuery, query,
              ld32(r + ModelLodSlot::kShapeStates) + j * ShapeObject::kStateSize, flag, value);
    }
    // This must also run for elements that were left out, since their states still take up room in
    // the array. Otherwise every later object would get the wrong entries.
    j += shape_state_count(c, site(6), obj);
  }
  c.ret(12);
}

// Works on the fixed default slot and does not activate it. The model matrix goes into the query
// before the data check, so the query changes even when no object is asked.
GUEST_FUNCTION(0x212410, ModelInstance_QueryShapesFiltered) {
  uint32_t self = c.g_ecx;
  uint32_t model = c.arg(0);
  uint32_t query = c.arg(1);
  guest_copy(query + ShapeQuery::kFilteredMatrix, model, Matrix4::kSize);
  uint32_t r = ld32(self + ModelInstance::kSlotRecords + 4 * ModelInstance::kDefaultSlot);
  uint32_t loaded = r + ModelLodSlot::kLoaded;
  c.icall_this(site(1), guest_addr::PackageRef_Get116, loaded);
  uint32_t entry = c.g_eax;
  uint32_t data = entry == 0 ? 0 : ld32(entry + ModelLodRecord::kData);
  if (data == 0) {
    c.ret(8);
    return;
  }
  uint32_t package = ld32(loaded + PackageRef::kPackage);
  uint32_t root = package_file_root(package);
  c.icall_cdecl(site(2), guest_addr::IdTable_Find, 0u, root + ShapeObject::kRootTable, ShapeObject::kRootEntrySize);
  int32_t index = static_cast<int32_t>(c.g_eax);
  uint32_t base = index < 0 ? 0
                            : id_table_entry_base(root + ShapeObject::kRootTable) +
                                  static_cast<uint32_t>(index) * ShapeObject::kRootEntrySize;
  uint32_t filter = ld32(query + ShapeQuery::kFilter);
  uint32_t states = ld32(r + ModelLodSlot::kShapeStates);
  uint32_t count = ld32(r + ModelLodSlot::kShapeStateCount);
  uint32_t j = 0;
  uint32_t i = 0;
  // i and j are captured by reference and run on across both calls, while t starts again for each
  // table. The exclusion bits and the states therefore continue where the first table ended.
  auto walk = [&](uint32_t table, int32_t n, bool own_matrix) {
    for (int32_t t = 0; t < n; ++t, ++i) {
      uint32_t e = table + static_cast<uint32_t>(t) * ModelShapeData::kEntrySize;
      uint32_t k = ld32(e + ModelShapeData::kId) & TypedId::kIndexMask;
      uint32_t obj = shape_object(base, e);
      // The filter is compared with the ID in the root entry, not with the element's own ID word.
      // A filter of 0 accepts every element.
      bool wanted = filter == 0 || filter == ld32(base + k * ShapeObject::kRootEntrySize);
      if (wanted && !shape_excluded(r, i)) {
        if (own_matrix) element_world_matrix(c, site(3), self, r, e, model, query + ShapeQuery::kFilteredMatrix);
        c.vcall(site(4), obj, ShapeObject::kSlotQueryFiltered, query, states + j * ShapeObject::kStateSize);
      }
      j += shape_state_count(c, site(5), obj);
    }
    // Tested once after each table, on the running total. A total equal to the slot's count
    // passes, while 2 + 3 states against a count of 4 stop here.
    if (j > count)
      title_precondition_stop("ModelInstance_QueryShapesFiltered: more shape states than the slot holds", site.entry);
  };
  // The first table has to come first: it relies on the model matrix copied at the start, which
  // the second walk overwrites for each element it asks.
  walk(shape_table(data, ModelShapeData::kTable),
       lds32(data + ModelShapeData::kCountA) + lds32(data + ModelShapeData::kCountB), false);
  walk(shape_table(data, ModelShapeData::kSecondTable), lds32(data + ModelShapeData::kCountSecond), true);
  c.ret(8);
}
