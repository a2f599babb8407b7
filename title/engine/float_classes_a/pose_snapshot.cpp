// The pose snapshot layer: a pose layer that holds a fixed pose, captured once from the rig's
// current node transforms or from the blend of a layer list, then written into the rig's pose
// target and asked for its stored records.
#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/float_classes_a/pose_layers.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_lists.h"

namespace {

// The full PoseLayer start with key -1, the snapshot's vtable and no buffer.
void snapshot_construct(uint32_t layer) {
  const uint32_t one = ld32(guest_data::FloatOne);
  st32(layer + PoseLayer::kVtable, guest_data::PoseSnapshotLayer_vtable);
  st32(layer + PoseLayer::kWord20, 0xFFFFFFFFu);
  st32(layer + PoseLayer::kWord24, 0);
  st32(layer + PoseLayer::kFlags, 0);
  st32(layer + PoseLayer::kWeightPtr, layer + PoseLayer::kWeight);
  st32(layer + PoseLayer::kRatePtr, layer + PoseLayer::kRate);
  st32(layer + PoseLayer::kKey, 0xFFFFFFFFu);
  st32(layer + PoseLayer::kNodeOwner, 0);
  st32(layer + PoseLayer::kWord28, 0);
  st32(layer + PoseLayer::kEaseCurve, 0);
  stf32(layer + PoseLayer::kValue40, 0.0f);
  st32(layer + PoseLayer::kWeight, one);
  stf32(layer + PoseLayer::kRate, 0.0f);
  st32(layer + PoseLayer::kValue44, one);
  st32(layer + PoseSnapshotLayer::kBuffer, 0);
  st32(layer + PoseSnapshotLayer::kRecords, 0);
  st32(layer + PoseSnapshotLayer::kNodeCount, 0);
  st32(layer + PoseSnapshotLayer::kRecordCount, 0);
}

uint32_t snapshot_buffer_size(uint32_t layer) {
  return ld32(layer + PoseSnapshotLayer::kRecordCount) * PoseSnapshotLayer::kRecordSize +
         ld32(layer + PoseSnapshotLayer::kNodeCount) * PoseSnapshotLayer::kEntrySize;
}

// Fills record j of the layer from the query's answer for the item's key j.
void fill_records(GuestContext& c, uint32_t ret, uint32_t layer, uint32_t item, uint32_t query,
                  uint32_t list, bool with_list) {
  for (uint32_t j = 0; j < ld32(layer + PoseSnapshotLayer::kRecordCount); ++j) {
    uint32_t key = ld32(ld32(item + SnapshotItem::kRecordKeys) + 4 * j);
    uint32_t record =
        ld32(layer + PoseSnapshotLayer::kRecords) + j * PoseSnapshotLayer::kRecordSize;
    if (with_list) {
      c.icall_this(ret, query, item, list, key, record, 1u);
    } else {
      c.icall_this(ret, query, item, key, record, 1u);
    }
    st32(record + PoseSnapshotLayer::kRecordKey, c.g_eax != 0 ? key : 0xFFFFFFFFu);
  }
}

}  // namespace

// this = layer; (source layer). Pops 4. The source's counts and a copy of its buffer.
GUEST_FUNCTION(0x20D700, PoseSnapshotLayer_CopyFrom) {
  uint32_t layer = c.g_ecx;
  uint32_t source = c.arg(0);
  st32(layer + PoseSnapshotLayer::kNodeCount, ld32(source + PoseSnapshotLayer::kNodeCount));
  st32(layer + PoseSnapshotLayer::kRecordCount, ld32(source + PoseSnapshotLayer::kRecordCount));
  uint32_t size = snapshot_buffer_size(layer);
  if (size != 0) {
    c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
    uint32_t buffer = c.g_eax;
    if (buffer == 0) title_precondition_stop("PoseSnapshotLayer_CopyFrom: no buffer", site.entry);
    st32(layer + PoseSnapshotLayer::kBuffer, buffer);
    st32(layer + PoseSnapshotLayer::kRecords,
         buffer + ld32(layer + PoseSnapshotLayer::kNodeCount) * PoseSnapshotLayer::kEntrySize);
    guest_copy(buffer, ld32(source + PoseSnapshotLayer::kBuffer), size);
  }
  c.ret(4);
}

// this = layer; (item, source, RigPose*, written). Pops 16; AL = 1 when the pose was written.
GUEST_FUNCTION(0x20D760, PoseSnapshotLayer_ApplyToPose) {
  uint32_t layer = c.g_ecx;
  uint32_t rig = ld32(c.arg(0) + SnapshotItem::kRig);
  uint32_t pose = c.arg(2);
  uint32_t buffer = ld32(layer + PoseSnapshotLayer::kBuffer);
  if (rig == 0 || buffer == 0) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  guest_copy(ld32(pose + RigPose::kEntries), buffer,
             ld32(rig + ModelRig::kNodeCount) * PoseSnapshotLayer::kEntrySize);
  guest_fill32(pose, 0xFFFFFFFFu, 4);
  c.set_al(1);
  c.ret(16);
}

// this = layer. EAX = layer.
GUEST_FUNCTION(0x20D9F0, PoseSnapshotLayer_ctor) {
  snapshot_construct(c.g_ecx);
  c.g_eax = c.g_ecx;
  c.ret(0);
}

GUEST_FUNCTION(0x20DA60, PoseSnapshotLayer_GetTypeDescriptor) {
  c.g_eax = guest_data::PoseSnapshotLayer_TypeDescriptor;
  c.ret(0);
}

// this = layer; (item). Pops 4; AL = 1 with a buffer for the item's rig nodes and records, 0
// without a rig. A buffer held before is not released.
GUEST_FUNCTION(0x20DA70, PoseSnapshotLayer_AllocateFor) {
  uint32_t layer = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t rig = ld32(item + SnapshotItem::kRig);
  if (rig == 0) {
    c.set_al(0);
    c.ret(4);
    return;
  }
  uint32_t n = ld32(rig + ModelRig::kNodeCount);
  st32(layer + PoseSnapshotLayer::kNodeCount, n);
  st32(layer + PoseSnapshotLayer::kRecordCount, ld32(item + SnapshotItem::kRecordCount));
  c.icall_cdecl(site(1), guest_addr::MemAlloc, snapshot_buffer_size(layer), 0u);
  uint32_t buffer = c.g_eax;
  st32(layer + PoseSnapshotLayer::kBuffer, buffer);
  if (buffer == 0) title_precondition_stop("PoseSnapshotLayer_AllocateFor: no buffer", site.entry);
  st32(layer + PoseSnapshotLayer::kRecords, buffer + n * PoseSnapshotLayer::kEntrySize);
  c.set_al(1);
  c.ret(4);
}

// this = layer; (item). Pops 4. The rig's current node transforms and the item's records.
GUEST_FUNCTION(0x20DAD0, PoseSnapshotLayer_Capture) {
  uint32_t layer = c.g_ecx;
  uint32_t item = c.arg(0);
  c.vcall(site(1), item, SnapshotItem::kSlotRefresh);
  c.vcall(site(2), layer, PoseSnapshotLayer::kSlotPrepare, item);
  if (c.al() != 0) {
    uint32_t rig = ld32(item + SnapshotItem::kRig);
    uint32_t buffer = ld32(layer + PoseSnapshotLayer::kBuffer);
    for (uint32_t i = 0; i < ld32(layer + PoseSnapshotLayer::kNodeCount); ++i) {
      uint32_t node = ld32(rig + ModelRig::kNodeBlock) + i * RigNode::kSize;
      uint32_t entry = buffer + i * PoseSnapshotLayer::kEntrySize;
      guest_copy(entry + RigPoseEntry::kTranslation, node + RigNode::kTranslation, 16);
      guest_copy(entry + RigPoseEntry::kRotation, node + RigNode::kRotation, 16);
    }
    fill_records(c, site(3), layer, item, guest_addr::AnimatedModel_QueryBlendedPoint, 0, false);
  }
  c.ret(4);
}

// this = layer; (item, list, stop layer or 0). Pops 12. The blend of the list's layers from the
// bottom up to the stop layer; the rest pose when none wrote; the records blended by the list.
GUEST_FUNCTION(0x20DBD0, PoseSnapshotLayer_CaptureBlend) {
  uint32_t layer = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t list = c.arg(1);
  uint32_t stop = c.arg(2);
  c.vcall(site(1), layer, PoseSnapshotLayer::kSlotPrepare, item);
  if (c.al() == 0) {
    c.ret(12);
    return;
  }
  {
    GuestLocal pose(c, 20);
    guest_fill32(pose.addr(), 0xFFFFFFFFu, 4);
    st32(pose + RigPose::kEntries, ld32(layer + PoseSnapshotLayer::kBuffer));
    uint32_t written = 0;
    for (uint32_t node = ld32(list + PoseLayerList::kTail); node != 0; node = ld32(node)) {
      uint32_t l = node - PoseLayer::kNode;
      c.vcall(site(2), l, PoseSnapshotLayer::kSlotWritePose, item, list, pose.addr(), written);
      if (c.al() != 0) ++written;
      if (l == stop) break;
    }
    if (written == 0) {
      const uint32_t one = ld32(guest_data::FloatOne);
      uint32_t buffer = ld32(layer + PoseSnapshotLayer::kBuffer);
      for (uint32_t i = 0; i < ld32(layer + PoseSnapshotLayer::kNodeCount); ++i) {
        uint32_t entry = buffer + i * PoseSnapshotLayer::kEntrySize;
        guest_fill32(entry, 0u, 7);
        st32(entry + RigPoseEntry::kRotation + Vec4::kW, one);
      }
    }
  }
  fill_records(c, site(3), layer, item, guest_addr::AnimatedModel_QueryChannelPoint, list, true);
  c.ret(12);
}

// EAX = a new snapshot layer, or 0.
GUEST_FUNCTION(0x20DE10, PoseSnapshotLayer_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, PoseSnapshotLayer::kSize, 0u);
  uint32_t layer = c.g_eax;
  if (layer != 0) snapshot_construct(layer);
  c.g_eax = layer;
  c.ret(0);
}

// this = layer; (flags). Pops 4; EAX = layer. The buffer freed, then the layer when bit 0 is set.
GUEST_FUNCTION(0x20DE40, PoseSnapshotLayer_Delete) {
  deleting_dtor_with(c, site, [&](uint32_t layer) {
    st32(layer + PoseLayer::kVtable, guest_data::PoseSnapshotLayer_vtable);
    uint32_t buffer = ld32(layer + PoseSnapshotLayer::kBuffer);
    if (buffer != 0) c.icall_cdecl(site(1), guest_addr::MemFree, buffer);
    st32(layer + PoseLayer::kVtable, guest_data::PoseLayer_vtable);
  });
}

// this = layer; (item). Pops 4; EAX = layer. Constructed and captured from the item's rig.
GUEST_FUNCTION(0x20DE80, PoseSnapshotLayer_ctorFromItem) {
  uint32_t layer = c.g_ecx;
  snapshot_construct(layer);
  c.call_this(site(1), PoseSnapshotLayer_Capture, layer, c.arg(0));
  c.g_eax = layer;
  c.ret(4);
}

// this = layer; (item, list). Pops 8; EAX = layer. Constructed and captured from the list's blend.
GUEST_FUNCTION(0x20DF00, PoseSnapshotLayer_ctorFromList) {
  uint32_t layer = c.g_ecx;
  snapshot_construct(layer);
  c.call_this(site(1), PoseSnapshotLayer_CaptureBlend, layer, c.arg(0), c.arg(1), 0u);
  c.g_eax = layer;
  c.ret(8);
}

// this = layer; (unused, key, out*, unused). Pops 16; EAX = the stored record with the key (its
// 48 bytes copied to out), or 0.
GUEST_FUNCTION(0x20DF80, PoseSnapshotLayer_FindRecord) {
  uint32_t layer = c.g_ecx;
  uint32_t key = c.arg(1);
  uint32_t out = c.arg(2);
  uint32_t found = 0;
  for (uint32_t j = 0; j < ld32(layer + PoseSnapshotLayer::kRecordCount); ++j) {
    uint32_t record =
        ld32(layer + PoseSnapshotLayer::kRecords) + j * PoseSnapshotLayer::kRecordSize;
    if (ld32(record + PoseSnapshotLayer::kRecordKey) == key) {
      guest_copy(out, record, PoseSnapshotLayer::kRecordKey);
      found = record;
      break;
    }
  }
  c.g_eax = found;
  c.ret(16);
}
