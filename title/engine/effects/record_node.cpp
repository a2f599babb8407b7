// RecordNode and ViewNode: construction, creators, initialisation from a package record, the
// record query and collection of the scene traversals, and the view node's transform pass.
#include "title/engine/effects/record_node.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/common/layouts.h"
#include "title/engine/scene_base/scene_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_effects.h"
#include "title/symbols/engine_large_routine_driver.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_scene_base.h"

namespace {

// The record node's own stores after the base constructor: its table, the record cleared by a
// string store (following the direction flag, as the guest's does) and the key -1. EDI is kept
// for the caller.
void record_node_fields(GuestContext& c, uint32_t self) {
  st32(self, guest_data::RecordNode_vtable);
  uint32_t edi = c.g_edi;
  uint32_t eax = c.g_eax;
  c.g_edi = self + RecordNode::kRecord;
  c.g_ecx = RecordNode::kRecordWords;
  c.g_eax = 0;
  x86_rep_stosd(c);
  c.g_edi = edi;
  c.g_eax = eax;
  st32(self + RecordNode::kKey, 0xFFFFFFFFu);
}

// The view values and the rectangle that the constructor and the reset share, in their order;
// the constructor stores its table between them.
void view_node_values(uint32_t self, bool with_table) {
  st32(self + ViewNode::kValue264, ld32(guest_data::Float_33B398));
  st32(self + ViewNode::kRectX, 0);
  st32(self + ViewNode::kRectY, 0);
  if (with_table) st32(self, guest_data::ViewNode_vtable);
  st32(self + ViewNode::kValue260, ld32(guest_data::FloatOne));
  st32(self + ViewNode::kValue268, ld32(guest_data::Float_3157F4));
  st32(self + ViewNode::kValue272, ld32(guest_data::FloatOne));
  st32(self + ViewNode::kRectWidth, ViewNode::kScreenWidth);
  st32(self + ViewNode::kRectHeight, ViewNode::kScreenHeight);
}

}  // namespace

// A second entry of another subsystem's large routine: it goes on there with the registers and
// the stack as they are.
GUEST_FUNCTION(0x257110, LargeObjectRoutine_Entry) {
  c.ijump(guest_addr::EdgeFaceMesh_CollectWithin, 8);
}

// ---------------------------------------------------------------------------------------------
// RecordNode
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x257120, RecordNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  record_node_fields(c, self);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x257150, RecordNode_GetTypeA) {
  c.g_eax = guest_data::RecordNode_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x257160, RecordNode_GetTypeB) {
  c.g_eax = guest_data::RecordNode_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x257170, RecordNode_GetSize) {
  c.g_eax = RecordNode::kSize;
  c.ret(0);
}

// The class has no destructor body of its own: the rate node's.
GUEST_FUNCTION(0x257180, RecordNode_DeletingDtor) { deleting_dtor(c, site, guest_addr::RateNode_dtor); }

GUEST_FUNCTION(0x2571A0, RecordNode_InitFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  uint32_t r = self + RecordNode::kRecord;
  for (uint32_t off : {NodeRecord48::kFloat12, NodeRecord48::kFloat8, NodeRecord48::kFloat4,
                       NodeRecord48::kFloat0, NodeRecord48::kFloat24, NodeRecord48::kFloat20,
                       NodeRecord48::kFloat16}) {
    stf32(r + off, 0.0f);
  }
  st32(r + NodeRecord48::kWeight, ld32(guest_data::FloatOne));
  st16(r + NodeRecord48::kHalf44, 0);
  st8(r + NodeRecord48::kByte46, 0);
  st8(r + NodeRecord48::kByte47, ld8(rec + NodeInitRecord::kByte16));
  st32(r + NodeRecord48::kVector + Vec4::kX, ld32(rec + NodeInitRecord::kValue20));
  st32(r + NodeRecord48::kVector + Vec4::kY, ld32(rec + NodeInitRecord::kValue24));
  st32(r + NodeRecord48::kVector + Vec4::kZ, ld32(rec + NodeInitRecord::kValue28));
  uint32_t key = ld32(rec + NodeInitRecord::kKey);
  st32(self + RecordNode::kKey, key);
  c.g_eax = key;
  c.ret(4);
}

// The world matrix is rebuilt without scale, and the scale vector becomes the record's vector.
GUEST_FUNCTION(0x257230, RecordNode_TakeScale) {
  uint32_t self = c.g_ecx;
  st8(self + SceneNode::kTransformFlags,
      ld8(self + SceneNode::kTransformFlags) & static_cast<uint8_t>(~TransformFlags::kScale));
  uint32_t r = self + RecordNode::kRecord;
  st32(r + NodeRecord48::kVector + Vec4::kX, ld32(self + SceneNode::kScale + Vec4::kX));
  st32(r + NodeRecord48::kVector + Vec4::kY, ld32(self + SceneNode::kScale + Vec4::kY));
  st32(r + NodeRecord48::kVector + Vec4::kZ, ld32(self + SceneNode::kScale + Vec4::kZ));
  c.icall_this(site(1), guest_addr::SceneNode_ComputeWorldMatrix, self);
  c.ret(4);
}

GUEST_FUNCTION(0x257260, RecordNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, RecordNode::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.icall_this(site(2), guest_addr::RateNode_ctor, self);
    record_node_fields(c, self);
  }
  c.g_eax = self;
  c.ret(0);
}

// Answers the record (its address) unless the asker already holds it; children are asked only
// when this node gave no answer and the flags pass the query on.
GUEST_FUNCTION(0x2572B0, RecordNode_Query) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t out = c.arg(1);
  uint32_t flags = c.arg(2);
  uint32_t key = c.arg(3);
  uint32_t r = self + RecordNode::kRecord;
  uint32_t answer = 0;
  if (ld32(key) != r) {
    guest_copy(out, r, NodeRecord48::kHalf44);
    st16(out + NodeRecord48::kHalf44, ld16(r + NodeRecord48::kHalf44));
    st8(out + NodeRecord48::kByte46, ld8(r + NodeRecord48::kByte46));
    st8(out + NodeRecord48::kByte47, ld8(r + NodeRecord48::kByte47));
    answer = r;
  }
  if (answer == 0 && (flags & RecordNode::kChildFlag) != 0) {
    c.icall_this(site(1), guest_addr::ItemList_SendUntilHandled, self, a, out, flags, key);
    answer = c.g_eax;
  }
  c.g_eax = answer;
  c.ret(16);
}

GUEST_FUNCTION(0x257370, RecordNode_Collect) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t array = c.arg(1);
  uint32_t flags = c.arg(2);
  c.icall_this(site(1), guest_addr::Array48_Append, array, self + RecordNode::kRecord, 1u);
  if ((flags & RecordNode::kChildFlag) != 0) {
    c.icall_this(site(2), guest_addr::ItemList_BroadcastSlot11, self, a, array, flags);
  }
  c.ret(12);
}

// ---------------------------------------------------------------------------------------------
// ViewNode
// ---------------------------------------------------------------------------------------------

GUEST_FUNCTION(0x2573B0, ViewNode_InitFromRecord) {
  uint32_t self = c.g_ecx;
  uint32_t rec = c.arg(0);
  st32(self + ViewNode::kValue260, ld32(rec + NodeInitRecord::kValue28));
  st32(self + ViewNode::kValue264, ld32(rec + NodeInitRecord::kValue20));
  st32(self + ViewNode::kValue268, ld32(rec + NodeInitRecord::kValue24));
  st32(self + ViewNode::kValue272, ld32(rec + NodeInitRecord::kValue32));
  st32(self + ViewNode::kRectX, 0);
  st32(self + ViewNode::kRectY, 0);
  st32(self + ViewNode::kRectWidth, ViewNode::kScreenWidth);
  st32(self + ViewNode::kRectHeight, ViewNode::kScreenHeight);
  c.ret(4);
}

// Unlike the scene node's pass, the node's own active bit is not asked, and the answer is 1.
GUEST_FUNCTION(0x257400, ViewNode_PassTransform) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t c_slot = c.g_esp + 12;  // the third argument's stack slot
  if ((ld8(guest_data::VisitMode) & TraversalPass::kTransform) != 0) {
    c.icall_this(site(1), guest_addr::SceneNode_ApplyLocalTransform, self, a, c_slot);
  }
  c.g_eax = 1;
  c.ret(12);
}

GUEST_FUNCTION(0x257420, ViewNode_UpdateWorld) {
  c.icall_this(site(1), guest_addr::SceneNode_ComputeWorldMatrix, c.g_ecx);
  c.ret(4);
}

GUEST_FUNCTION(0x257430, ViewNode_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::RateNode_ctor, self);
  view_node_values(self, true);
  c.g_eax = self;
  c.ret(0);
}

GUEST_FUNCTION(0x2574A0, ViewNode_GetTypeA) {
  c.g_eax = guest_data::ViewNode_ClassDescriptor;
  c.ret(0);
}

GUEST_FUNCTION(0x2574B0, ViewNode_GetTypeB) {
  c.g_eax = guest_data::ViewNode_TypeRecord;
  c.ret(0);
}

GUEST_FUNCTION(0x2574C0, ViewNode_GetSize) {
  c.g_eax = ViewNode::kSize;
  c.ret(0);
}

GUEST_FUNCTION(0x2574D0, ViewNode_Reset) {
  view_node_values(c.g_ecx, false);
  c.set_al(1);
  c.ret(8);
}

GUEST_FUNCTION(0x257530, ViewNode_Create) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, ViewNode::kSize, 0u);
  uint32_t self = c.g_eax;
  if (self != 0) {
    c.call_this(site(2), ViewNode_ctor, self);
    self = c.g_eax;
  }
  c.g_eax = self;
  c.ret(0);
}
