// Small routines of the model rig and its layers: the 128-bit range setter of the node masks, the
// per-slot layer sources, the union of the layers' node masks, the chain of rigs, the layer
// constructor, the rig's destructor body, its pair of level bytes, and the node map that relates a
// layer's model to the rig's model.
#include "runtime/core/guest.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_lists.h"
#include "title/symbols/engine_resources.h"

namespace {

constexpr uint32_t kMaskWords = 4;

// Word k's bits below bit n of the 128-bit mask: all 32 when n is past the word, none when n is
// at or before its start.
uint32_t mask_bits_below(uint32_t n, uint32_t k) {
  if (n >= 32 * k + 32) return 0xFFFFFFFFu;
  if (n <= 32 * k) return 0;
  return (1u << (n - 32 * k)) - 1u;
}

uint32_t layer_ref(uint32_t rig, uint32_t slot) {
  return rig + ModelRig::kLayerRefs + RigPackageRef::kSize * slot;
}

uint32_t layer_at(uint32_t rig, uint32_t slot) { return ld32(rig + ModelRig::kLayers + 4 * slot); }

}  // namespace

// this = a 128-bit mask; (a, b). Pops 8. a = b sets bit a; otherwise the bits from min(a, b) up to
// max(a, b) - 1, as each word's bits below a XOR those below b.
GUEST_FUNCTION(0x20E350, Mask128_SetRange) {
  uint32_t mask = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  if (a == b) {
    rig_mask_set(mask, a);
  } else {
    for (uint32_t k = 0; k < kMaskWords; ++k)
      st32(mask + 4 * k, ld32(mask + 4 * k) | (mask_bits_below(a, k) ^ mask_bits_below(b, k)));
  }
  c.ret(8);
}

// this = rig. Slots 2, 1, 0: the source of each is 3 when its reference has no package, else the
// first later slot (up to 2) with the same package and ID, else the slot itself.
GUEST_FUNCTION(0x20E3E0, ModelRig_RefreshLayerSources) {
  uint32_t rig = c.g_ecx;
  for (int32_t s = 2; s >= 0; --s) {
    uint32_t ref = layer_ref(rig, static_cast<uint32_t>(s));
    uint32_t package = ld32(ref + RigPackageRef::kPackage);
    uint8_t source = static_cast<uint8_t>(s);
    if (package == 0) {
      source = ModelRig::kEmptySource;
    } else {
      for (uint32_t j = static_cast<uint32_t>(s) + 1; j <= 2; ++j) {
        uint32_t other = layer_ref(rig, j);
        if (ld32(other + RigPackageRef::kPackage) == package &&
            ld32(other + RigPackageRef::kId) == ld32(ref + RigPackageRef::kId)) {
          source = static_cast<uint8_t>(j);
          break;
        }
      }
    }
    st8(rig + ModelRig::kLayerSources + static_cast<uint32_t>(s), source);
  }
  c.ret(0);
}

// this = rig. EAX = the node map of the current slot's layer, 0 without a layer.
GUEST_FUNCTION(0x20E440, ModelRig_GetCurrentNodeMap) {
  uint32_t rig = c.g_ecx;
  uint32_t layer = layer_at(rig, ld32(rig + ModelRig::kCurrentSlot));
  c.g_eax = layer != 0 ? ld32(layer + RigLayer::kNodeMap) : 0;
  c.ret(0);
}

// this = rig; (out mask, restrict). Pops 8. out = the union of the layers' node masks, cut down to
// the rig's mask source when restrict is set and the owner allows it.
GUEST_FUNCTION(0x20E460, ModelRig_CollectLayerMask) {
  uint32_t rig = c.g_ecx;
  uint32_t out = c.arg(0);
  uint32_t restrict_mask = c.arg(1);
  guest_fill32(out, 0u, kMaskWords);
  for (uint32_t s = 0; s < ModelRig::kSlots; ++s) {
    uint32_t layer = layer_at(rig, s);
    if (layer == 0) continue;
    for (uint32_t k = 0; k < kMaskWords; ++k)
      st32(out + 4 * k, ld32(out + 4 * k) | ld32(layer + RigLayer::kNodeMask + 4 * k));
  }
  if (restrict_mask != 0 &&
      (ld8(ld32(rig + ModelRig::kOwner) + RigOwner::kMaskFlags) & RigOwner::kRestrictMask) != 0) {
    uint32_t source = ld32(rig + ModelRig::kMaskSource) + RigMaskSource::kMask;
    for (uint32_t k = 0; k < kMaskWords; ++k)
      st32(out + 4 * k, ld32(out + 4 * k) & ld32(source + 4 * k));
  }
  c.ret(8);
}

// this = rig; (target, with rest). Pops 8. Deletes target from the chain through +72: alone (the
// rigs after it stay chained) or with the rigs after it. A target not on the chain is left alone.
GUEST_FUNCTION(0x20E500, ModelRig_RemoveChained) {
  uint32_t cur = c.g_ecx;
  uint32_t target = c.arg(0);
  bool with_rest = (c.arg(1) & 0xFFu) != 0;
  while (ld32(cur + ModelRig::kChained) != target) {
    cur = ld32(cur + ModelRig::kChained);
    if (cur == 0) {
      c.ret(8);
      return;
    }
  }
  if (target == 0) {  // the chain's end reached: target is not on it
    c.ret(8);
    return;
  }
  if (!with_rest) {
    uint32_t rest = ld32(target + ModelRig::kChained);
    st32(target + ModelRig::kChained, 0);
    c.vcall(site(1), target, ModelRig::kSlotDelete, 1u);
    st32(cur + ModelRig::kChained, rest);
  } else {
    c.vcall(site(2), target, ModelRig::kSlotDelete, 1u);
    st32(cur + ModelRig::kChained, 0);
  }
  c.ret(8);
}

// this = rig; ({package, ID}*). Pops 4. EAX = the first rig after this one on the chain whose
// layer 3 reference holds that package and ID, or 0.
GUEST_FUNCTION(0x20E570, ModelRig_FindChained) {
  uint32_t ref = c.arg(0);
  uint32_t package = ld32(ref + RigPackageRef::kPackage);
  uint32_t id = ld32(ref + RigPackageRef::kId);
  uint32_t rig = ld32(c.g_ecx + ModelRig::kChained);
  while (rig != 0) {
    uint32_t own = layer_ref(rig, 3);
    if (ld32(own + RigPackageRef::kPackage) == package && ld32(own + RigPackageRef::kId) == id)
      break;
    rig = ld32(rig + ModelRig::kChained);
  }
  c.g_eax = rig;
  c.ret(4);
}

// this = layer. EAX = layer. Empty masks, records and references (generation -1), no node map,
// the stamp one behind the frame counter.
GUEST_FUNCTION(0x20E5B0, RigLayer_ctor) {
  uint32_t layer = c.g_ecx;
  st32(layer + RigLayer::kRecords, 0);
  st32(layer + RigLayer::kRecordExtras, 0);
  st32(layer + RigLayer::kRecordCount, 0);
  st32(layer + RigLayer::kRequestedEntry, 0);
  st32(layer + RigLayer::kRequestedGeneration, 0xFFFFFFFFu);
  st32(layer + RigLayer::kCurrentGeneration, 0xFFFFFFFFu);
  st32(layer + RigLayer::kCurrentEntry, 0);
  st32(layer + RigLayer::kNodeMap, 0);
  guest_fill32(layer + RigLayer::kNodeMask, 0u, kMaskWords);
  guest_fill32(layer + RigLayer::kHideMask, 0u, kMaskWords);
  st32(layer + RigLayer::kCurrentGeneration, 0xFFFFFFFFu);
  st32(layer + RigLayer::kCurrentRef, 0);
  st32(layer + RigLayer::kCurrentId, 0);
  st32(layer + RigLayer::kRequestedGeneration, 0xFFFFFFFFu);
  st32(layer + RigLayer::kRequestedRef, 0);
  st32(layer + RigLayer::kRequestedId, 0);
  st32(layer + RigLayer::kStamp, ld32(guest_data::ModelFrameCounter) - 1u);
  st8(layer + RigLayer::kFlag, 0);
  c.g_eax = layer;
  c.ret(0);
}

// this = rig. The destructor body: each layer's node map and part records, the allocated layers
// of slots 0 to 2 (slot 3's is part of the rig), the chained rigs, the node block when owned, the
// part-ID list and the embedded layer's record array.
GUEST_FUNCTION(0x20E610, ModelRig_dtor) {
  uint32_t rig = c.g_ecx;
  st32(rig + ModelRig::kVtable, guest_data::ModelRig_vtable);
  for (uint32_t s = 0; s < ModelRig::kSlots; ++s) {
    uint32_t slot = rig + ModelRig::kLayers + 4 * s;
    uint32_t layer = ld32(slot);
    if (layer != 0) {
      uint32_t map = ld32(layer + RigLayer::kNodeMap);
      if (map != 0) {
        c.icall_cdecl(site(1), guest_addr::MemFree, map);
        st32(layer + RigLayer::kNodeMap, 0);
      }
      c.icall_this(site(2), guest_addr::Array104Ext_Clear, layer + RigLayer::kRecords);
    }
    if (s < 3 && ld32(slot) != 0) {
      c.icall_this(site(3), guest_addr::Array104Ext_ClearAlias, ld32(slot) + RigLayer::kRecords);
      c.icall_cdecl(site(4), guest_addr::MemFree, ld32(slot));
      st32(slot, 0);
    }
  }
  uint32_t chained = ld32(rig + ModelRig::kChained);
  if (chained != 0) {
    c.vcall(site(5), chained, ModelRig::kSlotDelete, 1u);
    st32(rig + ModelRig::kChained, 0);
  }
  if (ld8(rig + ModelRig::kOwnsNodes) != 0 && ld32(rig + ModelRig::kNodeBlock) != 0)
    c.icall_cdecl(site(6), guest_addr::MemFree, ld32(rig + ModelRig::kNodeBlock));
  c.icall_cdecl(site(7), guest_addr::MemFree, ld32(rig + ModelRig::kPartIds));
  c.icall_this(site(8), guest_addr::Array104Ext_ClearAlias, rig + ModelRig::kEmbeddedRecords);
  st32(rig + ModelRig::kVtable, guest_data::CompactBase_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x20E6D0, ModelRig_GetTypeDescriptor) {
  c.g_eax = guest_data::ModelRig_TypeDescriptor;
  c.ret(0);
}

// this = rig; (n). Pops 4. The low level, at most 10; the high level raised to it.
GUEST_FUNCTION(0x20E6E0, ModelRig_SetRangeLow) {
  uint32_t rig = c.g_ecx;
  uint32_t n = c.arg(0);
  uint8_t low = static_cast<uint8_t>(n < ModelRig::kLevelMax ? n : ModelRig::kLevelMax);
  st8(rig + ModelRig::kLevelLow, low);
  if (ld8(rig + ModelRig::kLevelHigh) < low) st8(rig + ModelRig::kLevelHigh, low);
  c.ret(4);
}

// this = rig; (n). Pops 4. The high level, at most 10; the low level lowered to it.
GUEST_FUNCTION(0x20E720, ModelRig_SetRangeHigh) {
  uint32_t rig = c.g_ecx;
  uint32_t n = c.arg(0);
  uint8_t high = static_cast<uint8_t>(n < ModelRig::kLevelMax ? n : ModelRig::kLevelMax);
  st8(rig + ModelRig::kLevelHigh, high);
  if (ld8(rig + ModelRig::kLevelLow) > high) st8(rig + ModelRig::kLevelLow, high);
  c.ret(4);
}

// (layer's ModelDef, rig's ModelDef, map, mask, fill). Pops 20; ECX unused. Walks the two sorted
// key lists together: each shared key maps the layer's node onto the rig's node and marks that
// rig node and its ancestors in the mask. With fill, unmatched layer nodes take their parent's
// entry (in index order), roots 0.
GUEST_FUNCTION(0x20E760, ModelDef_BuildNodeMap) {
  uint32_t layer_def = c.arg(0);
  uint32_t rig_def = c.arg(1);
  uint32_t map = c.arg(2);
  uint32_t mask = c.arg(3);
  bool fill = (c.arg(4) & 0xFFu) != 0;
  uint32_t count = ld32(layer_def + ModelDef::kNodeCount);
  guest_fill(map, RigLayer::kNoNode, count);
  guest_fill32(mask, 0u, kMaskWords);
  uint32_t kg = model_def_table(layer_def, ModelDef::kSortedKeys);
  uint32_t kl = model_def_table(rig_def, ModelDef::kSortedKeys);
  uint32_t rig_nodes = model_def_table(rig_def, ModelDef::kNodes);
  while (ld16(kg + ModelDefKey::kKey) != ModelDefKey::kEnd) {
    int32_t key_g = ld16(kg + ModelDefKey::kKey);
    int32_t key_l = ld16(kl + ModelDefKey::kKey);
    if (key_g == key_l) {
      uint32_t node = ld16(kl + ModelDefKey::kNode);
      st8(map + ld16(kg + ModelDefKey::kNode), static_cast<uint8_t>(node));
      for (;;) {
        rig_mask_set(mask, node);
        uint32_t parent = ld16(rig_nodes + node * ModelDefNode::kSize + ModelDefNode::kParent);
        if (parent == RigNode::kNoParent) break;
        node = parent;
      }
      kg += ModelDefKey::kSize;
      kl += ModelDefKey::kSize;
    } else if (key_g < key_l) {
      kg += ModelDefKey::kSize;
    } else {
      kl += ModelDefKey::kSize;
    }
  }
  if (fill) {
    uint32_t layer_nodes = model_def_table(layer_def, ModelDef::kNodes);
    for (uint32_t i = 0; i < count; ++i) {
      if (ld8(map + i) != RigLayer::kNoNode) continue;
      uint32_t parent = ld16(layer_nodes + i * ModelDefNode::kSize + ModelDefNode::kParent);
      st8(map + i, parent == RigNode::kNoParent ? 0 : ld8(map + parent));
    }
  }
  c.ret(20);
}
