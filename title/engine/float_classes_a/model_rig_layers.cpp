// The model rig's layer slots: setting the slot references, selecting the current layer (made on
// first use), the rig's flag bytes, and mapping a layer model's nodes onto the rig's nodes.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"

namespace {

uint32_t slot_ref(uint32_t rig, uint32_t slot) {
  return rig + ModelRig::kLayerRefs + slot * RigPackageRef::kSize;
}

// A slot reference changed through `setter` (PackageRef_Init or PackageRef_SetId) with the
// routine's argument; the slot's bit set and the per-slot sources refreshed. Pops 4.
void set_slot_ref(GuestContext& c, GuestSite site, uint32_t slot, uint32_t setter, uint8_t bit) {
  uint32_t rig = c.g_ecx;
  c.icall_this(site(1), setter, slot_ref(rig, slot), c.arg(0));
  st8(rig + ModelRig::kSetupFlags, ld8(rig + ModelRig::kSetupFlags) | bit);
  c.icall_this(site(2), guest_addr::ModelRig_RefreshLayerSources, rig);
  c.ret(4);
}

}  // namespace

// this = rig; (source {package, ID}*). Pops 4. Slot 3's reference from the source.
GUEST_FUNCTION(0x20F920, ModelRig_SetLayer3Ref) {
  set_slot_ref(c, site, 3, guest_addr::PackageRef_Init, ModelRig::kSlot3RefSet);
}

// this = rig; (typed ID). Pops 4. Slot 3's reference takes the ID, keeping its package.
GUEST_FUNCTION(0x20F950, Object_MarkDirty15) {
  set_slot_ref(c, site, 3, guest_addr::PackageRef_SetId, ModelRig::kSlot3RefSet);
}

// this = rig; (source {package, ID}*). Pops 4. Slot 0's reference from the source.
GUEST_FUNCTION(0x20F980, ModelRig_SetLayer0Ref) {
  set_slot_ref(c, site, 0, guest_addr::PackageRef_Init, ModelRig::kSlot0RefSet);
}

// this = rig; (slot, unused word). Pops 8. The slot becomes current, its layer made on first use;
// EAX = the layer, 0 when it could not be allocated.
GUEST_FUNCTION(0x20F9B0, ModelRig_SelectLayer) {
  uint32_t rig = c.g_ecx;
  uint32_t slot = c.arg(0);
  uint32_t pointer = rig + ModelRig::kLayers + 4 * slot;
  if (ld32(pointer) == 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, RigLayer::kSize, 0u);
    uint32_t block = c.g_eax;
    if (block != 0) {
      c.icall_this(site(2), guest_addr::RigLayer_ctor, block);
      block = c.g_eax;
    }
    st32(pointer, block);
  }
  st32(rig + ModelRig::kCurrentSlot, slot);
  uint32_t layer = ld32(pointer);
  st32(rig + ModelRig::kCurrentLayer, layer);
  c.g_eax = layer;
  c.ret(8);
}

// this = rig. EAX = 0.
GUEST_FUNCTION(0x20FA00, ModelRig_ClearFlags14And16) {
  uint32_t rig = c.g_ecx;
  st8(rig + ModelRig::kMatricesReady, 0);
  st8(rig + ModelRig::kStateFlags, 0);
  c.g_eax = 0;
  c.ret(0);
}

// this = rig. Every slot's hide mask to be rebuilt.
GUEST_FUNCTION(0x20FA10, Object_SetLowFlags13) {
  uint32_t rig = c.g_ecx;
  st8(rig + ModelRig::kHideRebuildBits,
      ld8(rig + ModelRig::kHideRebuildBits) | RigPartRecords::kAllLayersStale);
  c.ret(0);
}

// this = rig; (package root, unused; the layer model's table entry or 0). Pops 8. The current
// layer uses the rig's node indices when its model is the rig's own or has the same node set;
// otherwise it gets a node map built by key (unmatched nodes take their parent's rig node) and
// the node mask of the matched nodes and their ancestors.
GUEST_FUNCTION(0x20E8C0, ModelRig_MapLayerNodes) {
  uint32_t rig = c.g_ecx;
  uint32_t entry = c.arg(1);
  uint32_t layer = ld32(rig + ModelRig::kCurrentLayer);
  uint32_t def = entry != 0 ? ld32(entry + RigPackageRef::kEntryRecord) : 0;
  if (def == 0) {
    c.ret(8);
    return;
  }
  uint32_t own_ref = rig + ModelRig::kModelRef;
  bool same = ld32(own_ref + RigPackageRef::kPackage) ==
                  ld32(layer + RigLayer::kCurrentRef + RigPackageRef::kPackage) &&
              ld32(own_ref + RigPackageRef::kId) == ld32(entry + RigPackageRef::kEntryBaseId);
  if (!same) {
    c.icall_this(site(1), guest_addr::PackageRef_Get116, own_ref);
    uint32_t rig_entry = c.g_eax;
    uint32_t rig_def = rig_entry != 0 ? ld32(rig_entry + RigPackageRef::kEntryRecord) : 0;
    if (rig_def == 0) {
      c.ret(8);
      return;
    }
    same = true;
    for (uint32_t i = 0; i < ModelDef::kSignatureSize; ++i) {
      if (ld8(def + ModelDef::kNodeSignature + i) != ld8(rig_def + ModelDef::kNodeSignature + i)) {
        same = false;
        break;
      }
    }
    if (!same) {
      c.icall_cdecl(site(2), guest_addr::MemAlloc, ld32(def + ModelDef::kNodeCount), 0u);
      uint32_t map = c.g_eax;
      st32(layer + RigLayer::kNodeMap, map);
      if (map != 0)
        c.icall_std(site(3), guest_addr::ModelDef_BuildNodeMap, def, rig_def, map,
                    layer + RigLayer::kNodeMask, 1u);
      c.ret(8);
      return;
    }
  }
  c.icall_this(site(4), guest_addr::Mask128_SetRange, layer + RigLayer::kNodeMask, 0u,
               ld32(def + ModelDef::kNodeCount));
  c.ret(8);
}
