// Drawing of a model rig's visible parts: range-1/2 parts item by item with their own render
// records, node-attached parts under their node's matrix combined with the caller's matrix and
// the renderer's base matrix.
#include "runtime/core/guest.h"
#include "title/common/class_chain.h"
#include "title/engine/float_classes_a/model_rig.h"
#include "title/engine/vector_maths/matrix4.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_data_packages.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/game_objects_5.h"
#include "title/symbols/platform.h"

// this = rig; (caller's Matrix4*). Pops 4. Parts whose hide-mask bit is set are skipped but still
// advance the record index by their record count.
GUEST_FUNCTION(0x2107A0, ModelRig_DrawParts) {
  uint32_t rig = c.g_ecx;
  uint32_t caller_matrix = c.arg(0);
  uint32_t layer = ld32(rig + ModelRig::kCurrentLayer);
  // This is the address of the reference inside the layer, not a loaded pointer, because
  // PackageRef_Get116 takes it as its this pointer.
  uint32_t ref = layer + RigLayer::kCurrentRef;
  uint32_t package = ld32(ref + RigPackageRef::kPackage);
  // A missing package counts as a missing root, so both leave through the same return before
  // anything is called.
  uint32_t root = package != 0 ? ld32(package + RigPackage::kRoot) : 0;
  if (root == 0) {
    c.ret(4);
    return;
  }
  c.icall_this(site(1), guest_addr::PackageRef_Get116, ref);
  uint32_t def = c.g_eax != 0 ? ld32(c.g_eax + RigPackageRef::kEntryRecord) : 0;
  if (def == 0) {
    c.ret(4);
    return;
  }
  uint32_t renderer = ld32(guest_data::RendererObject);
  c.icall_this(site(2), guest_addr::DataTable20_FindEntry, root, 0u);
  uint32_t base = c.g_eax;
  uint32_t parts = guest_self_relative(def + ModelDef::kParts);
  uint32_t records = ld32(layer + RigLayer::kRecords);
  if (records == 0) {
    c.ret(4);
    return;
  }
  uint32_t extras = ld32(layer + RigLayer::kRecordExtras);
  uint32_t hide = layer + RigLayer::kHideMask;
  // Index of the current part's first record. It runs on through both loops, so the node parts'
  // records follow those of the front parts.
  uint32_t r = 0;
  uint32_t front = ld32(def + ModelDef::kPartCount1) + ld32(def + ModelDef::kPartCount2);
  for (uint32_t j = 0; j < front; ++j) {
    uint32_t part = parts + j * ModelDefPart::kSize;
    uint32_t obj = ld32(rig_part_root_entry(base, part) + RigPartEntry::kObject);
    if (!rig_mask_bit(hide, j)) {
      // The class decides what an item is: a part whose class chain contains GroupNode has a table
      // of self-relative offsets, one per item, while another part is drawn itself once per item.
      c.vcall(site(3), obj, RigPartObject::kSlotDescriptor);
      bool multi = class_chain_contains(c.g_eax, guest_data::GroupNode_TypeDescriptor);
      uint32_t items = ld32(part + ModelDefPart::kItemCount);
      for (uint32_t t = 0; t < items; ++t) {
        uint32_t item = multi ? guest_self_relative(obj + RigPartObject::kItems + 4 * t) : obj;
        // The 20-byte record reaches the draw call through this global, not as an argument, so it
        // must be set before each call.
        st32(guest_data::PartDrawRecord,
             extras != 0 ? extras + (r + t) * RigPartRecords::kExtraRecordSize : 0);
        c.vcall(site(4), item, RigPartObject::kSlotDraw,
                records + (r + t) * RigPartRecords::kRenderRecordSize, RigPartObject::kDrawItem);
      }
    }
    // The step is the object's record count, not the part's item count: a part with 2 items and 3
    // records starting at 0 puts the next part at record 3.
    r += rig_part_record_count(c, site(5), obj);
  }
  // Node parts are drawn without an extra record, so the last item's pointer must not stay in the
  // global.
  st32(guest_data::PartDrawRecord, 0);
  uint32_t remap = ld32(layer + RigLayer::kNodeMap);
  uint32_t node_parts = guest_self_relative(def + ModelDef::kNodeParts);
  uint32_t count3 = ld32(def + ModelDef::kPartCount3);
  for (uint32_t k = 0; k < count3; ++k) {
    uint32_t part = node_parts + k * ModelDefPart::kSize;
    uint32_t obj = ld32(rig_part_root_entry(base, part) + RigPartEntry::kObject);
    // Node parts continue the bit numbering of the front parts: with 3 front parts, node part 1 is
    // bit 4.
    if (!rig_mask_bit(hide, front + k)) {
      // For node parts this field holds a node index of the layer's model; the byte map, when
      // there is one, turns it into the rig's index.
      uint32_t n = ld32(part + ModelDefPart::kId);
      if (remap != 0) n = ld8(remap + n);
      uint32_t node_matrix =
          ld32(ld32(rig + ModelRig::kNodeBlock) + n * RigNode::kSize + RigNode::kMatrix);
      {
        GuestLocal m1(c, RigNode::kMatrixSize);
        GuestLocal m2(c, RigNode::kMatrixSize);
        // With row vectors the leftmost matrix applies first: node, then caller, then base.
        c.icall_std(site(6), guest_addr::Xgx_MatrixMultiply, m1.addr(), node_matrix, caller_matrix);
        c.icall_std(site(7), guest_addr::Xgx_MatrixMultiply, m2.addr(), m1.addr(),
                    guest_data::DrawBaseMatrix);
        matrix4_copy(guest_data::WorldMatrix, m2.addr());
      }
      // Matrix and flag must both be in place before the renderer's slot is called, and that call
      // must precede the draw.
      st8(guest_data::DrawMatrixDirty, 1);
      c.vcall(site(8), renderer, RigPartRecords::kRendererSlotMatrix);
      // A node part is drawn once, with its first record, whatever its item count.
      c.vcall(site(9), obj, RigPartObject::kSlotDraw,
              records + r * RigPartRecords::kRenderRecordSize, RigPartObject::kDrawOnNode);
    }
    r += rig_part_record_count(c, site(10), obj);
  }
  c.ret(4);
}
