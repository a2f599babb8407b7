// The part side of the model rig: finding and sizing the render records of a layer's parts,
// the list of hidden part IDs and each layer's hide mask rebuilt from it.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_engine_classes.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/game_objects_5.h"

// this = rig; (ID, out*, flag). Pops 12. EAX = the part object of layer 3's model whose ID
// matches, or 0; out = its first render record of layer 3 when the layer has records. With the
// flag the layer's current reference is read, else the rig's layer-3 reference.
GUEST_FUNCTION(0x2102F0, ModelRig_FindPartRecords) {
  uint32_t rig = c.g_ecx;
  uint32_t id = c.arg(0);
  uint32_t out = c.arg(1);
  bool current = (c.arg(2) & 0xFFu) != 0;
  uint32_t ref =
      current ? ld32(rig + ModelRig::kLayers + 4 * ModelRig::kEmbeddedSlot) + RigLayer::kCurrentRef
              : rig + ModelRig::kLayerRefs + 3 * RigPackageRef::kSize;
  c.icall_this(site(1), guest_addr::PackageRef_Get116, ref);
  uint32_t entry = c.g_eax;
  uint32_t def = entry != 0 ? ld32(entry + RigPackageRef::kEntryRecord) : 0;
  uint32_t package = ld32(ref + RigPackageRef::kPackage);
  uint32_t root = package != 0 ? ld32(package + RigPackage::kRoot) : 0;
  uint32_t found = 0;
  if (def != 0 && root != 0) {
    c.icall_this(site(2), guest_addr::DataTable20_FindEntry, root, 0u);
    uint32_t base = c.g_eax;
    uint32_t total = rig_part_total(def);
    if (base != 0 && total != 0) {
      uint32_t parts = model_def_table(def, ModelDef::kParts);
      uint32_t sum = 0;
      for (uint32_t j = 0; j < total; ++j) {
        uint32_t obj = ld32(rig_part_root_entry(base, parts + j * ModelDefPart::kSize) +
                            RigPartEntry::kObject);
        if (ld32(parts + j * ModelDefPart::kSize + ModelDefPart::kId) == id) {
          uint32_t records = ld32(rig + ModelRig::kEmbeddedRecords);
          if (records != 0) st32(out, records + sum * RigPartRecords::kRenderRecordSize);
          found = obj;
          break;
        }
        sum += rig_part_record_count(c, site(3), obj);
      }
    }
  }
  c.g_eax = found;
  c.ret(12);
}

// this = rig; (package root, ModelDef entry). Pops 8. The current layer's record array made for
// the record counts of all the model's parts.
GUEST_FUNCTION(0x2103F0, ModelRig_SizePartRecords) {
  uint32_t rig = c.g_ecx;
  uint32_t root = c.arg(0);
  uint32_t entry = c.arg(1);
  uint32_t def = ld32(entry + RigPackageRef::kEntryRecord);
  if (def == 0 || ld32(def + ModelDef::kParts) == 0) {
    c.ret(8);
    return;
  }
  c.icall_this(site(1), guest_addr::DataTable20_FindEntry, root, 0u);
  uint32_t base = c.g_eax;
  uint32_t parts = model_def_table(def, ModelDef::kParts);
  uint32_t total = rig_part_total(def);
  uint32_t sum = 0;
  for (uint32_t j = 0; j < total; ++j)
    sum += rig_part_record_count(
        c, site(2),
        ld32(rig_part_root_entry(base, parts + j * ModelDefPart::kSize) + RigPartEntry::kObject));
  c.icall_this(site(3), guest_addr::Array104Ext_Create,
               ld32(rig + ModelRig::kCurrentLayer) + RigLayer::kRecords, sum);
  c.ret(8);
}

// this = rig. The current layer's hide mask from the hidden-ID list: a part ID hides every part
// of that ID; a node key hides every node-attached part on the node with that key.
GUEST_FUNCTION(0x2104B0, ModelRig_UpdateLayerMask) {
  uint32_t rig = c.g_ecx;
  uint32_t layer = ld32(rig + ModelRig::kCurrentLayer);
  uint32_t mask = layer + RigLayer::kHideMask;
  guest_fill32(mask, 0u, 4);
  uint32_t count = ld32(rig + ModelRig::kPartIdCount);
  uint32_t ref = layer + RigLayer::kCurrentRef;
  uint32_t package = ld32(ref + RigPackageRef::kPackage);
  if (count == 0 || package == 0) {
    c.ret(0);
    return;
  }
  uint32_t root = ld32(package + RigPackage::kRoot);
  if (root == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(1), guest_addr::PackageRef_Get116, ref);
  uint32_t entry = c.g_eax;
  uint32_t def = entry != 0 ? ld32(entry + RigPackageRef::kEntryRecord) : 0;
  if (def == 0) {
    c.ret(0);
    return;
  }
  c.icall_this(site(2), guest_addr::DataTable20_FindEntry, root, 0u);
  uint32_t base = c.g_eax;
  uint32_t total = rig_part_total(def);
  uint32_t parts = model_def_table(def, ModelDef::kParts);
  uint32_t ids = ld32(rig + ModelRig::kPartIds);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t id = ld32(ids + 4 * i);
    if (id == 0) continue;
    uint32_t id_class = id & RigPartRecords::kIdClassMask;
    if (id_class == RigPartRecords::kPartIdClass) {
      for (uint32_t j = 0; j < total; ++j)
        if (ld32(rig_part_root_entry(base, parts + j * ModelDefPart::kSize) + RigPartEntry::kId) ==
            id)
          rig_mask_set(mask, j);
    } else if (id_class == RigPartRecords::kNodeKeyClass) {
      uint32_t key = id & 0xFFFFu;
      uint32_t e = model_def_table(def, ModelDef::kSortedKeys);
      for (;; e += ModelDefKey::kSize) {
        uint32_t k = ld16(e + ModelDefKey::kKey);
        if (k == ModelDefKey::kEnd || k == key) break;
      }
      if (ld16(e + ModelDefKey::kKey) == ModelDefKey::kEnd) continue;
      uint32_t node = ld16(e + ModelDefKey::kNode);
      uint32_t first = ld32(def + ModelDef::kPartCount1) + ld32(def + ModelDef::kPartCount2);
      uint32_t node_parts = model_def_table(def, ModelDef::kNodeParts);
      uint32_t r3 = ld32(def + ModelDef::kPartCount3);
      for (uint32_t r = 0; r < r3; ++r)
        if (ld32(node_parts + r * ModelDefPart::kSize + ModelDefPart::kId) == node)
          rig_mask_set(mask, first + r);
    }
  }
  c.ret(0);
}

// this = rig; (typed ID, remove). Pops 8. Adds the ID to the hidden list (once) or removes it;
// either change marks all four layers' hide masks stale.
GUEST_FUNCTION(0x2106A0, ModelRig_SetPartId) {
  uint32_t rig = c.g_ecx;
  uint32_t id = c.arg(0);
  bool remove = (c.arg(1) & 0xFFu) != 0;
  uint32_t count = ld32(rig + ModelRig::kPartIdCount);
  uint32_t ids = ld32(rig + ModelRig::kPartIds);
  uint32_t at = 0;
  while (at < count && ld32(ids + 4 * at) != id) ++at;
  bool found = at < count;
  if (found && remove) {
    guest_copy(ids + 4 * at, ids + 4 * at + 4, (count - at - 1) * 4);
    st32(rig + ModelRig::kPartIdCount, count - 1);
    st8(rig + ModelRig::kHideRebuildBits,
        ld8(rig + ModelRig::kHideRebuildBits) | RigPartRecords::kAllLayersStale);
  } else if (!found && !remove) {
    uint32_t capacity = ld32(rig + ModelRig::kPartIdCapacity);
    if (count + 1 > capacity) {
      uint32_t step = ld32(rig + ModelRig::kPartIdStep);
      do {
        capacity += step;
      } while (capacity < count + 1);
      c.icall_cdecl(site(1), guest_addr::MemRealloc, ids, capacity * 4);
      ids = c.g_eax;
      st32(rig + ModelRig::kPartIds, ids);
      st32(rig + ModelRig::kPartIdCapacity, capacity);
    }
    st32(ids + 4 * count, id);
    st32(rig + ModelRig::kPartIdCount, count + 1);
    st8(rig + ModelRig::kHideRebuildBits,
        ld8(rig + ModelRig::kHideRebuildBits) | RigPartRecords::kAllLayersStale);
  }
  c.ret(8);
}
