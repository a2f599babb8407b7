// Constructors and destructors of the object tree's common bases. Every constructor builds the
// TaskNode base (link fields, then TaskNode_InitFields) before it stores its own vtable.
#include "title/game/global_setup/object_tree.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

namespace {

void object_tree_clear(uint32_t addr, uint32_t words) {
  for (uint32_t i = 0; i < words; ++i) st32(addr + 4 * i, 0);
}

}  // namespace

// TaskNode base construction; EAX = this.
GUEST_FUNCTION(0x12470, TaskNode_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  c.g_eax = self;
  c.ret(0);
}

// The TaskNode vtable again (the node has nothing to release), then MemFree(this) when bit 0 of
// flags is set; EAX = this.
GUEST_FUNCTION(0x115B0, TaskNode_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  st32(self + TaskNode::kVtable, guest_data::TaskNode_vtable);
  if ((flags & 1) != 0) c.icall_cdecl(site(1), guest_addr::MemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// The last step of the screen-object constructor: serial -1, flag 0x10 and the words the release
// routine reads.
GUEST_FUNCTION(0x11700, ScreenObject_InitFields) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenObject::kWord156, 0);
  st32(self + ScreenObject::kWord160, 0);
  st32(self + TaskNode::kSerial, static_cast<uint32_t>(ScreenObject::kNoSerial));
  st32(self + ScreenObject::kWord292, 0);
  st32(self + ScreenObject::kWord328, 0);
  st32(self + ScreenObject::kWord184, ScreenObject::kWord184Initial);
  stf32(self + ScreenObject::kScale344, 1.0f);
  st32(self + ScreenObject::kWord188, 0);
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagScreen);
  object_tree_clear(self + ScreenObject::kWords164, 4);
  c.ret(0);
}

// EAX = this.
GUEST_FUNCTION(0x125F0, ScreenObject_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self + TaskNode::kVtable, guest_data::ScreenObject_vtable);
  object_tree_clear(self + 124, 7);  // +124..+148
  object_tree_clear(self + 228, 3);  // +228..+236
  object_tree_clear(self + ScreenObject::kMember192, 6);
  st32(self + 224, 0);
  stf32(self + ScreenObject::kRectWidth, ScreenObject::kScreenWidth);
  stf32(self + ScreenObject::kRectHeight, ScreenObject::kScreenHeight);
  object_tree_clear(self + 276, 3);  // +276..+284
  object_tree_clear(self + 240, 6);  // +240..+260
  stf32(self + ScreenObject::kRect2Height, ScreenObject::kScreenHeight);
  stf32(self + ScreenObject::kRect2Width, ScreenObject::kScreenWidth);
  st32(self + 272, 0);
  st32(self + ScreenObject::kWord324, 0);
  object_tree_clear(self + ScreenObject::kFade, 4);  // the ramp and +308
  for (uint32_t i = 0; i < 3; ++i) stf32(self + ScreenObject::kScale312 + 4 * i, 1.0f);
  object_tree_clear(self + ScreenObject::kWords332, 3);
  st32(self + ScreenObject::kFlags180, 0);
  st32(self + ScreenObject::kSelfLink120, self);
  st32(self + ScreenObject::kSelfLink152, self);
  st32(self + ScreenObject::kLink136, self + ScreenObject::kSelfLink120);
  st32(self + ScreenObject::kMember288, 0);
  c.call_this(site(2), ScreenObject_InitFields, self);
  c.g_eax = self;
  c.ret(0);
}

// A tail call of the screen-object base destructor (exit routines of global screen objects).
GUEST_FUNCTION(0x11410, ScreenObject_dtorForward) { c.ijump(guest_addr::ScreenBase_Destruct); }

// The base destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x12780, ScreenObject_DeletingDtor) {
  uint32_t self = c.g_ecx;
  uint32_t flags = c.arg(0);
  c.icall_this(site(1), guest_addr::ScreenBase_Destruct, self);
  if ((flags & 1) != 0) c.icall_cdecl(site(2), guest_addr::MemFree, self);
  c.g_eax = self;
  c.ret(4);
}

// The placement routine of the member at +192 with (a, b, c); EAX = a whatever it answers.
GUEST_FUNCTION(0x11770, ScreenObject_ForwardMember192) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t d = c.arg(2);
  c.icall_this(site(1), guest_addr::ScreenLayout_GetPlacementMatrix,
               self + ScreenObject::kMember192, a, b, d);
  c.g_eax = a;
  c.ret(12);
}

// The guest keeps an exception frame (state 0) around the embedded block's construction; no
// exception ever reaches it, so it is left out. EAX = this.
GUEST_FUNCTION(0x127A0, ScreenObjectA_ctor) {
  uint32_t self = c.g_ecx;
  c.call_this(site(1), ScreenObject_ctor, self);
  st32(self + TaskNode::kVtable, guest_data::ScreenObjectA_vtable);
  c.call_this(site(2), ObjectParamBlock_ctor, self + ScreenObjectA::kParams);
  for (uint32_t i = 0; i < 3; ++i) stf32(self + ScreenObjectA::kScale712 + 4 * i, 1.0f);
  st32(self + ScreenObjectA::kWord724, 0);
  object_tree_clear(self + ScreenObjectA::kWords696, 4);
  c.icall_this(site(3), guest_addr::ScreenObject_InitModelBlock, self);
  c.g_eax = self;
  c.ret(0);
}

// The vtable, then a tail call of the screen-object base destructor.
GUEST_FUNCTION(0x11760, ScreenObjectA_dtor) {
  st32(c.g_ecx + TaskNode::kVtable, guest_data::ScreenObjectA_vtable);
  c.ijump(guest_addr::ScreenBase_Destruct);
}

GUEST_FUNCTION(0x117B0, ScreenObjectA_DeletingDtor) { deleting_dtor(c, site, ScreenObjectA_dtor); }

// EAX = this.
GUEST_FUNCTION(0x11660, ObjectParamBlock_ctor) {
  uint32_t self = c.g_ecx;
  object_tree_clear(self + ObjectParamBlock::kWords4, ObjectParamBlock::kWords4Count);
  stf32(self + ObjectParamBlock::kOne112, 1.0f);
  for (uint32_t i = 0; i < 3; ++i) stf32(self + ObjectParamBlock::kHalf100 + 4 * i, 0.5f);
  st32(self + ObjectParamBlock::kWord124, 0);
  st32(self + ObjectParamBlock::kWord128, 0);
  stf32(self + ObjectParamBlock::kHalf116, 0.5f);
  stf32(self + ObjectParamBlock::kFactor120, 0.08f);
  st32(self + ObjectParamBlock::kWord140, 0);
  st32(self + ObjectParamBlock::kWord136, 0);
  st32(self + ObjectParamBlock::kVtable, guest_data::ObjectParamBlock_vtable);
  st32(self + ObjectParamBlock::kWord132, 1);
  c.g_eax = self;
  c.ret(0);
}

// The constructor values of the last three words again; EAX = 0.
GUEST_FUNCTION(0x11640, ObjectParamBlock_ResetTail) {
  uint32_t self = c.g_ecx;
  st32(self + ObjectParamBlock::kWord132, 1);
  st32(self + ObjectParamBlock::kWord140, 0);
  st32(self + ObjectParamBlock::kWord136, 0);
  c.g_eax = 0;
  c.ret(0);
}
