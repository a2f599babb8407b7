// Object2f0400's constructor, the camera menu's placeholder small object with the one-line
// methods beside it, the TaskNode part's destructor and the buffer header's clear.
#include "title/game/global_setup/owner_bases.h"

#include "runtime/core/guest.h"
#include "title/game/global_setup/screen_registry.h"
#include "title/symbols/engine_core.h"
#include "title/symbols/engine_debug_tools.h"
#include "title/symbols/engine_renderer_front.h"
#include "title/symbols/engine_vector_maths.h"
#include "title/symbols/game_game_state.h"
#include "title/symbols/game_global_setup.h"
#include "title/symbols/game_scene_setters.h"

// EAX = this.
GUEST_FUNCTION(0x19800, Object2f0400_ctor) {
  uint32_t self = c.g_ecx;
  c.icall_this(site(1), guest_addr::ArrayHost_ctor, self);
  guest_fill32(self + Object2f0400Init::kWords624, 0u, 3);  // +624..+632
  st32(self, guest_data::Object2f0400_vtable);
  guest_fill32(self + Object2f0400Init::kWords636, 0u, 4);  // +636..+648
  c.icall_this(site(2), guest_addr::ScreenView_ctor, self + Object2f0400::kScreenView);
  st32(self + Object2f0400Init::kRecordPtr, self + Object2f0400::kScreenView);
  st8(self + Object2f0400::kPairSet, 0);
  st16(self + Object2f0400::kWord1206, 0);
  c.g_eax = self;
  c.ret(0);
}

// (key1, w140, w144, key2); EAX = this.
GUEST_FUNCTION(0x19990, PlaceholderSmallObject_ctor) {
  uint32_t self = c.g_ecx;
  uint32_t key1 = c.arg(0);
  uint32_t w140 = c.arg(1);
  uint32_t w144 = c.arg(2);
  uint32_t key2 = c.arg(3);
  c.icall_this(site(1), guest_addr::SmallObject_ctor, self);
  st32(self + PlaceholderSmallObject::kKey1, key1);
  st32(self + PlaceholderSmallObject::kNumberB, w144);
  st32(self, guest_data::PlaceholderSmallObject_vtable);
  st32(self + PlaceholderSmallObject::kKey2, key2);
  st32(self + PlaceholderSmallObject::kNumberA, w140);
  c.g_eax = self;
  c.ret(16);
}

GUEST_FUNCTION(0x19940, Method_ReturnField76) {
  c.g_eax = ld32(c.g_ecx + TaskNodeTree::kAssetId);
  c.ret(0);
}

// A tail jump through virtual slot 32 of this.
GUEST_FUNCTION(0x19950, Method_ForwardToSlot32) {
  c.ijump(ld32(ld32(c.g_ecx) + 4 * TaskNodeTree::kForwardSlot));
}

// EAX = the camera menu's code of the object's registry slot.
GUEST_FUNCTION(0x19960, SmallObject_MenuCommandCode) {
  c.g_eax = ld32(c.g_ecx + PlaceholderSmallObject::kSlot) + PlaceholderSmallObject::kMenuGroup;
  c.ret(0);
}

GUEST_FUNCTION(0x19970, Method_ReturnStatic2F2854) {
  c.g_eax = guest_data::StaticRecord_2F2854;
  c.ret(0);
}

// ST0 = the float constant.
GUEST_FUNCTION(0x19980, Method_ReturnFloat2EE790) {
  c.fpush(x87_load_f32(guest_data::FloatZero));
  c.ret(0);
}

GUEST_FUNCTION(0x199D0, Method_ReturnStatic2F2C74) {
  c.g_eax = guest_data::StaticRecord_2F2C74;
  c.ret(0);
}

// The buffer's block freed, the header cleared, the resource handle released, the TaskNode
// vtable back.
GUEST_FUNCTION(0x19890, TaskNode_dtor) {
  uint32_t self = c.g_ecx;
  uint32_t buffer = self + TaskNodeTree::kBuffer;
  uint32_t block = ld32(buffer + BufferHeader::kBlock);
  if (block != 0) c.icall_cdecl(site(1), guest_addr::MemFree, block);
  st32(buffer + BufferHeader::kWord0, 0);
  st32(buffer + BufferHeader::kWord4, 0);
  st32(buffer + BufferHeader::kWord12, 0);
  st32(buffer + BufferHeader::kBlock, 0);
  c.icall_this(site(2), guest_addr::ResourceHandle_Release, self + TaskNodeTree::kResource);
  st32(self, guest_data::TaskNode_vtable);
  c.ret(0);
}

// The owned block freed, then the four words cleared.
GUEST_FUNCTION(0x18FB0, BufferHeader_Clear) {
  uint32_t self = c.g_ecx;
  uint32_t block = ld32(self + BufferHeader::kBlock);
  if (block != 0) c.icall_cdecl(site(1), guest_addr::MemFree, block);
  for (uint32_t off :
       {BufferHeader::kWord0, BufferHeader::kWord4, BufferHeader::kBlock, BufferHeader::kWord12}) {
    st32(self + off, 0);
  }
  c.ret(0);
}
