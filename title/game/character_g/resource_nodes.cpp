// The resource-node classes of the level that add nothing but their table, the small methods
// the node classes here put in their tables, and their descriptor getters.
#include "runtime/core/guest.h"
#include "title/game/character_g/character_g.h"
#include "title/game/character_g/resource_nodes.h"
#include "title/game/object_core/resource_node.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_character_g.h"
#include "title/symbols/game_listeners.h"
#include "title/symbols/game_object_core.h"

// Runs on memory the allocator has just handed out, so the fields are zeroed here one by one, and
// ResourceNode_Init runs last because it must find them already clear. The table stored first is
// the base one, so a virtual call made during construction reaches the base methods, not those of
// the class being built.
void resource_node_construct_base(GuestContext& c, uint32_t ret_model, uint32_t ret_init, uint32_t self) {
  st32(self, guest_data::ResourceNode_vtable);
  c.icall_this(ret_model, guest_addr::ModelQuery_Construct, self + ResourceNode::kQuery);
  st32(self + ResourceNode::kExtraWord, 0);
  st32(self + ResourceNode::kSubRecords, 0);
  st16(self + ResourceNode::kHalf156, 0);
  c.icall_this(ret_init, guest_addr::ResourceNode_Init, self);
}

namespace {

// When the allocator answers 0, nothing is built and that 0 is still in EAX as the creator's
// answer. Otherwise EAX is set again at the end, because the construction calls leave their own
// values in it.
void plain_node_create(GuestContext& c, const GuestSite& site, uint32_t size, uint32_t vtable) {
  c.icall_cdecl(site(1), guest_addr::MemAlloc, size, 0u);
  uint32_t block = c.g_eax;
  if (block != 0) {
    resource_node_construct_base(c, site(2), site(3), block);
    // Replaces the base table, so it has to come after the base construction, which stores its
    // own.
    st32(block, vtable);
    c.g_eax = block;
  }
  c.ret(0);
}

// Removes no argument bytes, so it suits only methods that take nothing on the stack.
void node_answer(GuestContext& c, uint32_t value) {
  c.g_eax = value;
  c.ret(0);
}

}  // namespace

// The nine creators differ only in table and block size. Type6 alone asks for the wide block, 204
// bytes against 200, which leaves room for one word at +200.
GUEST_FUNCTION(0x134770, ResourceNodeType1_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType1_vtable); }
GUEST_FUNCTION(0x134800, ResourceNodeType2_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType2_vtable); }
GUEST_FUNCTION(0x134890, ResourceNodeType3_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType3_vtable); }
GUEST_FUNCTION(0x134920, ResourceNodeType4_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType4_vtable); }
GUEST_FUNCTION(0x1349B0, ResourceNodeType5_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType5_vtable); }
GUEST_FUNCTION(0x134A40, ResourceNodeType6_Create) { plain_node_create(c, site, NodeClass::kSizeWide, guest_data::ResourceNodeType6_vtable); }
GUEST_FUNCTION(0x134AD0, ResourceNodeType7_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType7_vtable); }
GUEST_FUNCTION(0x134B60, ResourceNodeType8_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType8_vtable); }
GUEST_FUNCTION(0x134BF0, ResourceNodeType9_Create) { plain_node_create(c, site, NodeClass::kSize, guest_data::ResourceNodeType9_vtable); }

GUEST_FUNCTION(0x134570, NodeMethod_CopyHighBit36) {
  uint32_t self = c.g_ecx;
  // Keeps bit 15 alone: 0x9234 gives 0x8000, which is both stored and answered. The store
  // overwrites the whole half-word at +200, and its upper byte is the +201 that
  // NodeMethod_QuerySlot5UnlessDisabled tests.
  uint16_t v = ld16(self + NodeClass::kQueryWord36) & NodeClass::kHighBit;
  st16(self + NodeClass::kClassField200, v);
  node_answer(c, v);
}

GUEST_FUNCTION(0x134590, NodeMethod_QuerySlot5UnlessDisabled) {
  uint32_t self = c.g_ecx;
  // A disabled node answers 4 without slot 5 being called, the same answer as when slot 5 gives 0.
  if ((ld8(self + NodeClass::kClassByte201) & NodeClass::kDisabled) != 0) return node_answer(c, 4);
  c.vcall(site(1), self, NodeClass::kSlotActivity5);
  node_answer(c, c.g_eax != 0 ? 1 : 4);
}

GUEST_FUNCTION(0x1345B0, NodeMethod_LoadChildAndAcquire) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ResourceNode_LoadChildren, self);
  // The jump hands over the registers as they stand, so the node goes back into ECX after the
  // call. The answer is then that of BeginLoad, and the one from LoadChildren is dropped.
  c.g_ecx = self;
  c.ijump(guest_addr::ResourceNode_BeginLoad);
}

// (keepChild), pops 4.
GUEST_FUNCTION(0x1345C0, NodeMethod_DestroyObject) {
  uint32_t self = c.g_ecx;
  uint32_t keep = c.arg(0);
  // Children are unloaded before the object is released, and only when the argument is 0. The
  // argument is also passed on, and the answer is whatever ReleaseObject leaves in EAX.
  if (keep == 0) c.icall_this(site(1), guest_addr::ResourceNode_UnloadChildren, self);
  c.icall_this(site(2), guest_addr::ResourceNode_ReleaseObject, self, keep);
  c.ret(4);
}

GUEST_FUNCTION(0x1345E0, NodeMethod_IsWithinInnerRange) {
  // A jump rather than a call: the target gets the same ECX, stack and return address, so its
  // answer goes straight to this method's caller.
  c.ijump(guest_addr::ResourceNode_IsInEnterRange);
}

GUEST_FUNCTION(0x1345F0, NodeMethod_PollChildCounted) {
  uint32_t self = c.g_ecx;
  // The counter stays raised while both questions are asked, so code running inside them can see
  // that a poll is under way.
  st32(guest_data::NodePollDepth, ld32(guest_data::NodePollDepth) + 1);
  c.icall_this(site(1), guest_addr::ResourceNode_IsActive, self);
  uint32_t answer = 0;
  // Children are asked only when the node itself is active; any non-zero answer from them becomes
  // 1.
  if (c.g_eax != 0) {
    c.icall_this(site(2), guest_addr::ResourceNode_AreChildrenActive, self);
    answer = c.g_eax != 0 ? 1 : 0;
  }
  // Reads the counter again instead of restoring a saved value, so polls nested inside this one
  // stay balanced.
  st32(guest_data::NodePollDepth, ld32(guest_data::NodePollDepth) - 1);
  node_answer(c, answer);
}

GUEST_FUNCTION(0x134630, NodeMethod_IsOutsideOuterRange) {
  c.ijump(guest_addr::ResourceNode_IsOutOfLeaveRange);
}
GUEST_FUNCTION(0x134640, NodeMethod_RadiusStep) {
  c.ijump(guest_addr::ResourceNode_StateFromSlot5);
}

GUEST_FUNCTION(0x134650, NodeMethod_CountedSlot7) {
  uint32_t self = c.g_ecx;
  // Unlike the poll depth, this count is not lowered afterwards, so each call leaves it one
  // higher.
  st32(guest_data::NodeWalkStamp, ld32(guest_data::NodeWalkStamp) + 1);
  c.vcall(site(1), self, NodeClass::kSlotActivity7);
  node_answer(c, c.g_eax != 0 ? 3 : 4);
}

GUEST_FUNCTION(0x134670, NodeMethod_TestActiveCharacterInRegion) {
  // ECX for the test is the word held at +200, not the node.
  c.icall_this(site(1), guest_addr::TestActiveCharacterAgainstRecord, ld32(c.g_ecx + NodeClass::kClassField200));
  // Only AL counts, widened with its sign: 0xFFFFFF01 answers 1, 0x100 answers 0.
  node_answer(c, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c.al()))));
}

GUEST_FUNCTION(0x134680, NodeMethod_TestActiveCharacterOutsideRegion) {
  c.icall_this(site(1), guest_addr::TestActiveCharacterAgainstRecord, ld32(c.g_ecx + NodeClass::kClassField200));
  node_answer(c, c.al() == 0 ? 1 : 0);
}

GUEST_FUNCTION(0x1346A0, NodeMethod_NotSlot5) {
  // Asks slot 5 without looking at the disabled bit.
  c.vcall(site(1), c.g_ecx, NodeClass::kSlotActivity5);
  node_answer(c, c.g_eax == 0 ? 1 : 0);
}

GUEST_FUNCTION(0x1346C0, NodeMethod_Return5) { node_answer(c, 5); }
GUEST_FUNCTION(0x134750, NodeMethod_Return4) { node_answer(c, 4); }

GUEST_FUNCTION(0x1346E0, NodeMethod_ClearFlag24Bit1) {
  uint32_t self = c.g_ecx;
  st8(self + NodeClass::kFlagsByte24, ld8(self + NodeClass::kFlagsByte24) & ~2u);
  c.ret(0);
}

GUEST_FUNCTION(0x134710, NodeMethod_LoadConstant2EFCAC) {
  // The answer goes on the floating-point stack, not in EAX, so the caller has to pop it.
  c.fpush(static_cast<double>(ldf32(guest_data::FloatHundred)));
  c.ret(0);
}

GUEST_FUNCTION(0x134C80, NodeMethod_PublishId52) {
  uint32_t self = c.g_ecx;
  uint32_t v = ld32(self + NodeClass::kId52);
  // All ones means no ID. Otherwise only the masked low part is compared: 0x0B00002A is stored in
  // the owner, 0x0B00002B is not. The ID is answered either way.
  if (v != 0xFFFFFFFFu && (v & NodeClass::kIdLowMask) <= NodeClass::kIdLowLimit) {
    st32(ld32(self + ResourceNode::kOwner) + NodeClass::kOwnerWord176, v);
  }
  node_answer(c, v);
}

GUEST_FUNCTION(0x1350C0, NodeMethod_AcquirePackage) { c.ijump(guest_addr::ResourceNode_BeginLoad); }
GUEST_FUNCTION(0x1350D0, NodeMethod_CreateObject) {
  // The 4 is the size of the caller's one argument word, which is removed even when the target
  // cannot be resolved.
  c.ijump(guest_addr::ResourceNode_EnsureObject, 4);
}

GUEST_FUNCTION(0x135260, NodeMethod_GetId56IfClass28) {
  uint32_t v = ld32(c.g_ecx + NodeClass::kId56);
  // The mask drops the top bit, so 0x28000005 and 0xA8000005 both pass unchanged, while 0x29000005
  // answers all ones.
  node_answer(c, ((v >> NodeClass::kClassShift) & NodeClass::kClassMask) == NodeClass::kClass28 ? v : 0xFFFFFFFFu);
}

// Each getter answers the guest address of its descriptor, not anything read from it.
GUEST_FUNCTION(0x1346B0, NodeDescriptorGetter_31F2A8) { node_answer(c, guest_data::NodeDescriptor_31F2A8); }
GUEST_FUNCTION(0x1346D0, NodeDescriptorGetter_31F2B8) { node_answer(c, guest_data::NodeDescriptor_31F2B8); }
GUEST_FUNCTION(0x1346F0, NodeDescriptorGetter_31F2C8) { node_answer(c, guest_data::NodeDescriptor_31F2C8); }
GUEST_FUNCTION(0x134700, NodeDescriptorGetter_31F2D8) { node_answer(c, guest_data::NodeDescriptor_31F2D8); }
GUEST_FUNCTION(0x134720, NodeDescriptorGetter_31F2E8) { node_answer(c, guest_data::NodeDescriptor_31F2E8); }
GUEST_FUNCTION(0x134730, NodeDescriptorGetter_31F2F8) { node_answer(c, guest_data::NodeDescriptor_31F2F8); }
GUEST_FUNCTION(0x134740, NodeDescriptorGetter_31F308) { node_answer(c, guest_data::NodeDescriptor_31F308); }
GUEST_FUNCTION(0x134760, NodeDescriptorGetter_31F318) { node_answer(c, guest_data::NodeDescriptor_31F318); }
GUEST_FUNCTION(0x134CF0, NodeDescriptorGetter_31F328) { node_answer(c, guest_data::NodeDescriptor_31F328); }
GUEST_FUNCTION(0x134ED0, NodeDescriptorGetter_31F338) { node_answer(c, guest_data::NodeDescriptor_31F338); }
GUEST_FUNCTION(0x135140, NodeDescriptorGetter_31F748) { node_answer(c, guest_data::NodeDescriptor_31F748); }
