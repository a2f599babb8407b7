// BindingPoseLayer: its creator, type descriptor and deleting destructor, and the pose it
// writes: every bound rig node takes its body's transform expressed in its parent's frame,
// walking the rig's node tree from the root with each parent's world matrix.
#include "title/engine/effects/binding_pose_layer.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_float_classes_a.h"
#include "title/symbols/engine_scene_base.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/platform.h"

namespace {

// Row 3 of the matrix at m: (x, y, z, ONE) from the three floats at xyz.
void binding_translation_row(uint32_t m, uint32_t xyz) {
  st32(m + Matrix4::element(3, 0), ld32(xyz + Vec4::kX));
  st32(m + Matrix4::element(3, 1), ld32(xyz + Vec4::kY));
  st32(m + Matrix4::element(3, 2), ld32(xyz + Vec4::kZ));
  st32(m + Matrix4::element(3, 3), ld32(guest_data::FloatOne));
}

}  // namespace

GUEST_FUNCTION(0x257820, BindingPoseLayer_GetTypeDescriptor) {
  c.g_eax = guest_data::BindingPoseLayer_TypeDescriptor;
  c.ret(0);
}

// The record array is released (and released again through its own clean-up, then 0), the
// owner's back reference cleared, and the pose layer's table stored.
DELETING_DTOR_BODY(binding_pose_layer_dtor, BindingPoseLayer_Delete) {
  uint32_t self = c.g_ecx;
  st32(self, guest_data::BindingPoseLayer_vtable);
  uint32_t records = ld32(self + BindingPoseLayer::kRecords);
  if (records != 0) c.icall_cdecl(site(1), guest_addr::MemFree, records);
  st32(self + BindingPoseLayer::kRecords, 0);
  st32(self + BindingPoseLayer::kCapacity, 0);
  st32(self + BindingPoseLayer::kCount, 0);
  uint32_t owner = ld32(self + BindingPoseLayer::kOwner);
  if (owner != 0) st32(owner + BindingPoseLayer::kOwnerBackRef, 0);
  c.icall_cdecl(site(2), guest_addr::MemFree, ld32(self + BindingPoseLayer::kRecords));
  st32(self, guest_data::PoseLayer_vtable);
  c.ret(0);
}

GUEST_FUNCTION(0x257830, BindingPoseLayer_Delete) { deleting_dtor(c, site, binding_pose_layer_dtor); }

GUEST_FUNCTION(0x257BE0, BindingPoseLayer_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, BindingPoseLayer::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    st32(self + BindingPoseLayer::kWord24, 0);
    st32(self + BindingPoseLayer::kWord20, 0xFFFFFFFFu);
    st32(self + BindingPoseLayer::kFlags, 0);
    st32(self + BindingPoseLayer::kWeightPtr, self + BindingPoseLayer::kWeightPtr + 4);
    st32(self + BindingPoseLayer::kRatePtr, self + BindingPoseLayer::kRatePtr + 4);
    st32(self, guest_data::BindingPoseLayer_vtable);
    st32(self + BindingPoseLayer::kCapacity, 0);
    st32(self + BindingPoseLayer::kCount, 0);
    st32(self + BindingPoseLayer::kRecords, 0);
    st32(self + BindingPoseLayer::kGrowth, BindingPoseLayer::kGrowthStep);
    st32(self + BindingPoseLayer::kOwner, 0);
  }
  c.g_eax = self;
  c.ret(0);
}

// (parent world matrix M by value, node, entries): the node's records in array order write its
// pose entry (the last one wins), then its world matrix from the entry times M goes to each child.
GUEST_FUNCTION(0x257890, BindingPoseLayer_PoseNode) {
  uint32_t self = c.g_ecx;
  uint32_t m = c.g_esp + 4;  // the matrix argument on the stack
  uint32_t node = c.arg(16);
  uint32_t entries = c.arg(17);
  uint32_t k = ld16(node + BindingRig::kNodeIndex);
  uint32_t entry = entries + BindingRig::kEntrySize * k;
  {
    GuestLocal locals(c, 192, 16);
    uint32_t l = locals.addr();
    uint32_t inverse = locals + 64;
    uint32_t w = locals + 128;
    uint32_t count = ld32(self + BindingPoseLayer::kCount);
    uint32_t records = ld32(self + BindingPoseLayer::kRecords);
    for (uint32_t i = 0; i < count; ++i) {
      uint32_t r = records + BindingRecord::kSize * i;
      if (ld32(r + BindingRecord::kNode) != k) continue;
      uint32_t body = ld32(r + BindingRecord::kSource);
      c.icall_this(site(1), guest_addr::QuatToMatrix, l, body + BindingSource::kRotation);
      binding_translation_row(l, body + BindingSource::kPosition);
      c.icall_std(site(2), guest_addr::Xgx_MatrixMultiply, l, r + BindingRecord::kOffset, l);
      c.icall_this(site(3), guest_addr::Matrix4_InverseRigid, m, inverse);
      c.icall_std(site(4), guest_addr::Xgx_MatrixMultiply, l, l, inverse);
      GuestVec4{entry}.copy_from(GuestVec4{l + Matrix4::kTranslation});
      c.icall_this(site(5), guest_addr::Matrix_GetQuat, l, entry + BindingRig::kEntryRotation);
    }
    c.icall_this(site(6), guest_addr::QuatToMatrix, w, entry + BindingRig::kEntryRotation);
    binding_translation_row(w, entry);
    c.icall_std(site(7), guest_addr::Xgx_MatrixMultiply, w, w, m);
    for (uint32_t child = ld32(node + BindingRig::kNodeChildren); child != 0;
         child = ld32(child + BindingRig::kNodeNext)) {
      c.push(entries);
      c.push(child);
      c.g_esp -= 64;
      guest_copy(c.g_esp, w, 64);
      c.g_ecx = self;
      c.call(site(8), BindingPoseLayer_PoseNode);
    }
  }
  c.set_al(1);
  c.ret(72);
}

// (item, source, pose, written): the first record's body places the whole tree; without records
// or body nothing is written.
GUEST_FUNCTION(0x257AE0, BindingPoseLayer_ApplyToPose) {
  uint32_t self = c.g_ecx;
  uint32_t item = c.arg(0);
  uint32_t pose = c.arg(2);
  uint32_t written = c.arg(3);
  uint32_t body = 0;
  uint32_t scene_node = 0;
  if (ld32(self + BindingPoseLayer::kCount) != 0) {
    body = ld32(ld32(self + BindingPoseLayer::kRecords) + BindingRecord::kSource);
    if (body != 0) scene_node = ld32(body + BindingSource::kSceneNode);
  }
  if (scene_node == 0) {
    c.set_al(0);
    c.ret(16);
    return;
  }
  uint8_t answer = 0;
  {
    GuestLocal root(c, 64, 16);
    c.icall_this(site(1), guest_addr::BuildRotationMatrix, root.addr(), scene_node + SceneNode::kRotation,
                 static_cast<uint32_t>(ld8(scene_node + SceneNode::kRotationMode)));
    binding_translation_row(root.addr(), scene_node + SceneNode::kPosition);
    uint32_t rig = ld32(item + BindingRig::kItemRig);
    // The bind pose needs the rig: without one the title would write it through a null rig.
    if (written == 0 && rig != 0) c.icall_this(site(2), guest_addr::ModelRig_WriteBindPose, rig, pose);
    if (rig != 0) {
      c.push(ld32(pose + BindingRig::kPoseEntries));
      c.push(ld32(rig + BindingRig::kNodes));
      c.g_esp -= 64;
      guest_copy(c.g_esp, root.addr(), 64);
      c.g_ecx = self;
      c.call(site(3), BindingPoseLayer_PoseNode);
      st32(guest_data::PoseUpdateFlags, ld32(guest_data::PoseUpdateFlags) | BindingRig::kPoseWritten);
      answer = 1;
    }
  }
  c.set_al(answer);
  c.ret(16);
}
