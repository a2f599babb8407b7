// Constructors and destructors of the object tree's common bases. Every constructor builds the
// TaskNode base (link fields, then TaskNode_InitFields) before it stores its own vtable.
#include "title/game/global_setup/object_tree.h"

#include "runtime/core/guest.h"
#include "title/common/deleting_dtor.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_screen_objects_2.h"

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
  deleting_dtor_vtable(c, site, guest_data::TaskNode_vtable);
}

// The last step of the screen-object constructor: serial -1, flag 0x10 and the words the release
// routine reads.
GUEST_FUNCTION(0x11700, ScreenObject_InitFields) {
  uint32_t self = c.g_ecx;
  st32(self + ScreenObject::kChildDescCount, 0);
  st32(self + ScreenObject::kChildDescs, 0);
  st32(self + TaskNode::kSerial, static_cast<uint32_t>(ScreenObject::kNoSerial));
  st32(self + ScreenObject::kSurfaceHost, 0);
  st32(self + ScreenObject::kChildTint, 0);
  st32(self + ScreenObject::kColour, ScreenObject::kColourInitial);
  stf32(self + ScreenObject::kFadeSpeed, 1.0f);
  st32(self + ScreenObject::kDrawTarget, 0);
  st32(self + TaskNode::kFlags, ld32(self + TaskNode::kFlags) | TaskNode::kFlagScreen);
  guest_fill32(self + ScreenObject::kMarginX, 0u, 4);
  c.ret(0);
}

// EAX = this.
GUEST_FUNCTION(0x125F0, ScreenObject_ctor) {
  uint32_t self = c.g_ecx;
  task_node_store_links(self);
  c.icall_this(site(1), guest_addr::TaskNode_InitFields, self);
  st32(self + TaskNode::kVtable, guest_data::ScreenObject_vtable);
  guest_fill32(self + ScreenObject::kLinkWords124, 0u, ScreenObject::kLinkWords124Count);
  guest_fill32(self + ScreenObject::kWords228, 0u, 3);
  guest_fill32(self + ScreenObject::kLayout, 0u, ScreenObject::kLayoutWords);
  st32(self + ScreenObject::kWord224, 0);
  stf32(self + ScreenObject::kRectWidth, ScreenObject::kScreenWidth);
  stf32(self + ScreenObject::kRectHeight, ScreenObject::kScreenHeight);
  guest_fill32(self + ScreenObject::kWords276, 0u, 3);
  guest_fill32(self + ScreenObject::kFitLayout, 0u, 6);
  stf32(self + ScreenObject::kRect2Height, ScreenObject::kScreenHeight);
  stf32(self + ScreenObject::kRect2Width, ScreenObject::kScreenWidth);
  st32(self + ScreenObject::kWord272, 0);
  st32(self + ScreenObject::kWord324, 0);
  guest_fill32(self + ScreenObject::kTint, 0u, 4);  // value, rate, counter and parent
  for (uint32_t i = 0; i < 3; ++i) stf32(self + ScreenObject::kScale312 + 4 * i, 1.0f);
  guest_fill32(self + ScreenObject::kFadeRamp, 0u, 3);
  st32(self + ScreenObject::kScreenFlags, 0);
  st32(self + ScreenObject::kSelfRef, self);
  st32(self + ScreenObject::kSiblingOwner, self);
  st32(self + ScreenObject::kChildListOwner, self + ScreenObject::kSelfRef);
  st32(self + ScreenObject::kOwnSurface, 0);
  c.call_this(site(2), ScreenObject_InitFields, self);
  c.g_eax = self;
  c.ret(0);
}

// A tail call of the screen-object base destructor (exit routines of global screen objects).
GUEST_FUNCTION(0x11410, ScreenObject_dtorForward) { c.ijump(guest_addr::ScreenBase_Destruct); }

// The base destructor, then MemFree(this) when bit 0 of flags is set; EAX = this.
GUEST_FUNCTION(0x12780, ScreenObject_DeletingDtor) {
  deleting_dtor(c, site, guest_addr::ScreenBase_Destruct);
}

// The placement routine of the member at +192 with (a, b, c); EAX = a whatever it answers.
GUEST_FUNCTION(0x11770, ScreenObject_ForwardMember192) {
  uint32_t self = c.g_ecx;
  uint32_t a = c.arg(0);
  uint32_t b = c.arg(1);
  uint32_t d = c.arg(2);
  c.icall_this(site(1), guest_addr::ScreenLayout_GetPlacementMatrix,
               self + ScreenObject::kLayout, a, b, d);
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
  guest_fill32(self + ScreenObjectA::kOutlineTint, 0u, 4);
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
  guest_fill32(self + ObjectParamBlock::kWords4, 0u, ObjectParamBlock::kWords4Count);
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
